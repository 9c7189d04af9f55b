// Shared pieces of the character tests: the generated character copied from the game folder,
// the status log and the error ring captured, small file edits.
#pragma once

#include <string>

struct TextRing;

namespace chartest {

// Copies the generated character (game folder chars/basic) to `to` in the working folder.
void CopyBasic(const std::string &to = "chars/basic");
// The game folder's common states file copied to data/common.cns in the working folder.
void CopyDataCommon();
// The generated character's files packed into a zip (members at its root), leaving out
// the names in `skip` (comma-separated).
void ZipBasic(const std::string &zipPath, const std::string &skip = "");

std::string ReadText(const std::string &path);
void WriteText(const std::string &path, const std::string &text);
// Replaces the first `from` in the file by `to` (the test fails when it is absent).
void Replace(const std::string &path, const std::string &from, const std::string &to);

// The status log (tarko.log in the working folder) and the error and message rings, set up
// for one test. Log() is what the status log holds after its banner.
class Capture {
  public:
    Capture();
    ~Capture();
    std::string Log();
    std::string Errors();
    std::string Messages();
    void ClearErrors();

  private:
    TextRing *errors_;
    TextRing *messages_;
    long bannerEnd_ = 0;
};

} // namespace chartest
