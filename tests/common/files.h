// Files and folders for the tests and the benchmarks: whole-file reads and writes, folder
// trees, listings and the scratch folder of the running test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tkt {

// Removes a file or a folder with everything in it (links are removed, not followed).
void RemoveTree(const std::string &path);
// Creates every missing folder of the path.
void MakeDirs(const std::string &path);
// Copies the folder `from` with everything in it to `to` (created; files there are
// overwritten); a symbolic link is copied as the link (the game folder's link to the built
// engine names the same program in every copy). False when something could not be copied.
bool CopyTree(const std::string &from, const std::string &to);
// Whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string &path);
// Writes the bytes, creating the folders of the path; false when it cannot be written.
bool WriteFile(const std::string &path, const std::string &bytes);
bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
bool FileExists(const std::string &path);
// The text's lines without their line ends (a last line without one counts too), and lines
// joined again, each ended by a line end.
std::vector<std::string> SplitLines(const std::string &text);
std::string JoinLines(const std::vector<std::string> &lines);
// Whether the text is UTF-8 throughout: every character whole and in its shortest form.
bool IsUtf8(const std::string &text);
// Names in the folder (without "." and ".."), sorted.
std::vector<std::string> ListDir(const std::string &dir);
// The current working folder: in a test program, the running test's own scratch folder.
std::string CurrentDir();
// The folder for temporary files: TMPDIR (in a test program, the running test's own
// temporary folder in the build tree), else the working folder.
std::string TempFolder();
// A new empty file made from the pattern (ending in "XXXXXX") in TempFolder(), open for
// reading and writing; its descriptor, -1 when it cannot be made. `path` gets its name.
int MakeTempFile(const std::string &pattern, std::string *path);
// A fresh, empty folder of the given name inside the working folder; its absolute path.
std::string FreshDir(const std::string &name);
// Number of open file descriptors of this process.
int OpenFdCount();

// A fresh folder "tmp" in the working folder (the test's own scratch folder), removed at the
// end. Its path is relative, as the tests give it to the code under test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &rel) const { return path_ + "/" + rel; }

  private:
    std::string path_;
};

} // namespace tkt

namespace tkt {

// The race of a hostile user against a program that writes a file under a name of its own: a
// thread of its own swaps `name` between nothing and a link to `victim` as fast as it can, from
// the start until the object is destroyed (the name is then left as nothing, or as whatever the
// program last put there). A symbolic link's text is `victim` as given; a hard link (HardLink)
// is another name of the file at the path `victim` (from the working folder), which the program
// may find with one name or two as the loop takes it away. The loop takes away its own link
// only: a file the program put at the name stays there (gone from the name for a moment while
// the loop looks at it). Whatever the program's writes meet at the name at any moment, the
// victim must keep its bytes.
class LinkSwapLoop {
  public:
    enum Kind { SymbolicLink, HardLink };
    LinkSwapLoop(const std::string &name, const std::string &victim, Kind kind = SymbolicLink);
    ~LinkSwapLoop();
    LinkSwapLoop(const LinkSwapLoop &) = delete;
    LinkSwapLoop &operator=(const LinkSwapLoop &) = delete;
    // How many times a link was planted so far.
    long planted() const;

  private:
    struct State;
    State *state_;
};

// What identifies a file as it was: its kind, inode, size, modification time and, for a regular
// file, its bytes ("" when there is nothing of that name; a link is not followed), to tell that a
// file was not written at all.
std::string FileFingerprint(const std::string &path);

} // namespace tkt
