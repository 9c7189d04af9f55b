// The archive tools never write over a file they read: kelbin2's archive or converted list,
// dravik's pictures and definition file, tolvek's sound archive, named after one of their
// inputs in any way that reaches it (the same name, another spelling, another letter case, '\'
// separators, a hard or symbolic link, a linked folder), are refused before anything is
// written, with exit status 1, and the folder stays as it was. A seeded hostile run names their
// outputs in every way a user can, and checks that nothing but their own outputs changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/common/file_access.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tool_runner.h"

using namespace tkt;

namespace {

// What a folder holds, path by path (folders inside it included; links are not followed): the
// kind, and for a file its inode, modification time and bytes, for a link its target.
struct Entry {
    char kind = 0; // 'f' file, 'l' link, 'd' folder, 's' anything else
    std::string what;
    bool operator==(const Entry &o) const { return kind == o.kind && what == o.what; }
};
using Listing = std::map<std::string, Entry>;

void List(const std::string &root, const std::string &rel, Listing *out) {
    for (const std::string &name : ListDir(rel.empty() ? root : root + "/" + rel)) {
        const std::string path = rel.empty() ? name : rel + "/" + name;
        const std::string full = root + "/" + path;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        Entry e;
        if (S_ISLNK(st.st_mode)) {
            char target[512] = "";
            const ssize_t n = readlink(full.c_str(), target, sizeof target - 1);
            e = {'l', std::string(target, n > 0 ? (size_t)n : 0)};
        } else if (S_ISREG(st.st_mode)) {
            e = {'f', std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                          std::to_string(st.st_mtim.tv_nsec) + " " + ReadFile(full)};
        } else if (S_ISDIR(st.st_mode)) {
            e = {'d', ""};
            List(root, path, out);
        } else {
            e = {'s', std::to_string(st.st_ino)};
        }
        (*out)[path] = e;
    }
}

Listing Snapshot(const std::string &dir) {
    Listing out;
    List(dir, "", &out);
    return out;
}

// The paths whose entries differ between two listings (gone, new or changed), for a report.
std::string Differences(const Listing &before, const Listing &after) {
    std::string d;
    for (const auto &b : before) {
        auto a = after.find(b.first);
        if (a == after.end())
            d += "gone: " + b.first + "\n";
        else if (!(a->second == b.second))
            d += "changed: " + b.first + "\n";
    }
    for (const auto &a : after)
        if (!before.count(a.first)) d += "new: " + a.first + "\n";
    return d;
}

// The inputs every case starts from: a definition of one palette and one picture, a definition
// that names itself as its output, a version-1 list, the picture and the palette, the same
// archive as x000.png and as x-sff.def, and a WAV file.
void MakeInputs(const std::string &dir, const std::string &selfOutput) {
    WritePNG(dir + "/a.png", MakeIndexed(6, 5, 1));
    WriteACT(dir + "/p.act", MakePalette(2));
    const std::string body = "[Pal]\n1,0, p.act\n[Sprite]\n0,0, a.png, 0, 0\n";
    WriteFile(dir + "/k.def", "[Output]\nfilename = out.sff\n" + body);
    WriteFile(dir + "/self.def", "[Output]\nfilename = " + selfOutput + "\n" + body);
    WriteFile(dir + "/list.txt", "out.sff\na.png\n0\n0\n0\n0\n");
    ASSERT_EQ(RunTool("kelbin2", {"-o", "x000.png", "k.def"}, dir).exitCode, 0);
    WriteFile(dir + "/x-sff.def", ReadFile(dir + "/x000.png"));
    const sfxtest::Bytes wav = sfxtest::MakeWav(8000, 8, 1, sfxtest::SineU8(200, 8000, 440));
    WriteFile(dir + "/hit.wav", std::string(wav.begin(), wav.end()));
}

// A way to name an input's file as an output: the name it gives, and the links it needs.
struct Way {
    const char *what;
    bool reachesInput; // false: a file of its own, which the tool writes
    std::function<std::string(const std::string &input)> name;
    std::function<void(const std::string &dir, const std::string &input, const std::string &name)> prepare;
};

const std::vector<Way> &Ways() {
    static const auto nothing = [](const std::string &, const std::string &, const std::string &) {};
    static const std::vector<Way> ways = {
        {"the same name", true, [](const std::string &in) { return in; }, nothing},
        {"another spelling", true, [](const std::string &in) { return "./" + in; }, nothing},
        {"another letter case", true,
         [](const std::string &in) { return std::string(1, (char)std::toupper(in[0])) + in.substr(1); },
         nothing},
        {"Windows separators", true, [](const std::string &in) { return ".\\" + in; }, nothing},
        {"a hard link", true, [](const std::string &in) { return "hard-" + in; },
         [](const std::string &dir, const std::string &in, const std::string &name) {
             ASSERT_EQ(link((dir + "/" + in).c_str(), (dir + "/" + name).c_str()), 0);
         }},
        {"a symbolic link", true, [](const std::string &in) { return "soft-" + in; },
         [](const std::string &dir, const std::string &in, const std::string &name) {
             ASSERT_EQ(symlink(in.c_str(), (dir + "/" + name).c_str()), 0);
         }},
        {"a linked folder", true, [](const std::string &in) { return "again/" + in; },
         [](const std::string &dir, const std::string &, const std::string &) {
             ASSERT_EQ(symlink(".", (dir + "/again").c_str()), 0);
         }},
        {"a file of its own", false, [](const std::string &in) { return "new-" + in; }, nothing},
    };
    return ways;
}

// `name` without the ending the tool adds to its prefix.
std::string Prefix(const std::string &name, const std::string &ending) {
    EXPECT_EQ(name.compare(name.size() - ending.size(), ending.size(), ending), 0) << name;
    return name.substr(0, name.size() - ending.size());
}

// A tool run whose output is named after one of its inputs: the input, how the run is made from
// the output's name, and what the refusal says.
struct ToolCase {
    const char *what;
    const char *input;
    std::function<void(const std::string &output, std::string *program, std::vector<std::string> *args,
                       std::string *stdinText)>
        make;
    std::function<std::string(const std::string &output)> refusal;
    // What the refusal says when the output is a hard link to the input, where the tool opens
    // its output before it reads that input (null: the refusal above).
    std::function<std::string(const std::string &output)> hardLinkRefusal = nullptr;
};

const std::vector<ToolCase> &ToolCases() {
    static const std::vector<ToolCase> cases = {
        {"kelbin2 -o the definition file", "k.def",
         [](const std::string &out, std::string *p, std::vector<std::string> *a, std::string *) {
             *p = "kelbin2";
             *a = {"-o", out, "k.def"};
         },
         [](const std::string &out) { return "Error: Output file " + out + " is the input file k.def\n"; }},
        {"kelbin2 [Output] filename = the definition file", "self.def",
         [](const std::string &, std::string *p, std::vector<std::string> *a, std::string *) {
             *p = "kelbin2";
             *a = {"self.def"};
         },
         [](const std::string &out) {
             return "Error: Output file " + out + " is the input file self.def\n";
         }},
        {"kelbin2 -o a picture", "a.png",
         [](const std::string &out, std::string *p, std::vector<std::string> *a, std::string *) {
             *p = "kelbin2";
             *a = {"-o", out, "k.def"};
         },
         [](const std::string &out) { return "Error: Output file " + out + " is the input file a.png\n"; }},
        {"kelbin2 -o a palette", "p.act",
         [](const std::string &out, std::string *p, std::vector<std::string> *a, std::string *) {
             *p = "kelbin2";
             *a = {"-o", out, "k.def"};
         },
         [](const std::string &out) { return "Error: Output file " + out + " is the input file p.act\n"; }},
        {"kelbin2 -txt2def -o the list", "list.txt",
         [](const std::string &out, std::string *p, std::vector<std::string> *a, std::string *) {
             *p = "kelbin2";
             *a = {"-txt2def", "-o", out, "list.txt"};
         },
         [](const std::string &) { return std::string("Input and output filename cannot be the same\n"); }},
        {"dravik: the archive is the first picture", "x000.png",
         [](const std::string &out, std::string *p, std::vector<std::string> *a, std::string *) {
             *p = "dravik";
             *a = {"x000.png", Prefix(out, "000.png")};
         },
         [](const std::string &out) {
             return "Can't write " + out + ": it is the archive being extracted (x000.png)\n";
         }},
        {"dravik: the archive is the definition file", "x-sff.def",
         [](const std::string &out, std::string *p, std::vector<std::string> *a, std::string *) {
             *p = "dravik";
             *a = {"x-sff.def", Prefix(out, "-sff.def")};
         },
         [](const std::string &out) {
             return "Can't write " + out + ": it is the archive being extracted (x-sff.def)\n";
         }},
        {"tolvek: the output is a WAV file it adds", "hit.wav",
         [](const std::string &out, std::string *p, std::vector<std::string> *, std::string *in) {
             *p = "tolvek";
             *in = out + "\nhit.wav\n0\n1\n";
         },
         [](const std::string &out) { return "Can't read hit.wav: it is the output SND file " + out + "\n"; },
         [](const std::string &out) {
             return "create failure: " + out +
                    ": it has other names (2 hard links), which would keep the old file\n";
         }},
    };
    return cases;
}

// One entry a tool's case: each case runs its tool once a way, under the sanitizers.
class ToolOutputsNamedAfterAnInput : public ::testing::TestWithParam<int> {};

TEST_P(ToolOutputsNamedAfterAnInput, IsRefused) {
    const ToolCase &tool = ToolCases()[(size_t)GetParam()];
    for (const Way &way : Ways()) {
        SCOPED_TRACE(std::string(tool.what) + ", by " + way.what);
        const std::string dir = FreshDir("case");
        const std::string output = way.name(tool.input);
        ASSERT_NO_FATAL_FAILURE(MakeInputs(dir, output));
        ASSERT_NO_FATAL_FAILURE(way.prepare(dir, tool.input, output));
        std::string program, input;
        std::vector<std::string> args;
        tool.make(output, &program, &args, &input);
        const Listing before = Snapshot(dir);
        ToolOptions options;
        options.input = input;
        options.timeoutSeconds = 60;
        const ToolRun run = RunTool(program, args, dir, options);
        if (!way.reachesInput) {
            // the check refuses no output of its own: the run writes it
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            const Listing after = Snapshot(dir);
            for (const auto &b : before)
                EXPECT_TRUE(after.at(b.first) == b.second) << b.first;
            EXPECT_TRUE(FileExists(dir + "/" + output)) << run.out;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        const bool hard = std::string(way.what) == "a hard link" && tool.hardLinkRefusal;
        EXPECT_NE(run.err.find(hard ? tool.hardLinkRefusal(output) : tool.refusal(output)), std::string::npos)
            << run.err;
        const Listing after = Snapshot(dir);
        EXPECT_TRUE(after == before) << "the folder changed:\n" << Differences(before, after) << run.out;
    }
}
INSTANTIATE_TEST_SUITE_P(Tools, ToolOutputsNamedAfterAnInput, ::testing::Range(0, (int)ToolCases().size()));

// ---- what a replaced output keeps ------------------------------------------------------------
//
// An output a tool replaces keeps what it had: its access list (a named user keeps the access the
// list gives them, and the owning group none), its owner and group with the set-user-ID,
// set-group-ID and sticky bits. A user who may replace another user's file but not give it back
// to its owner has the run refused with the reason, where the file would be left set-user-ID for
// that user, and the file is as it was.

// A run of a tool that replaces one output of a folder made by MakeInputs: the program, its
// arguments and standard input.
struct Replacing {
    const char *program;
    const char *output;
    std::vector<std::string> args;
    std::string input;
};

const std::vector<Replacing> &ReplacingRuns() {
    static const std::vector<Replacing> runs = {
        {"kelbin2", "out.sff", {"-o", "out.sff", "k.def"}, ""},
        {"kelbin2", "list.def", {"-txt2def", "-o", "list.def", "list.txt"}, ""},
        {"dravik", "ex-sff.def", {"x000.png", "ex"}, ""},
        {"tolvek", "hits.snd", {}, "hits.snd\nhit.wav\n0\n1\n"},
    };
    return runs;
}

// The first folder above `path` that another user may not pass through, or "" when there is none:
// a run as another user needs to reach the tools and the case's folder under the build tree.
std::string FolderClosedToOthers(std::string path) {
    while (path.size() > 1) {
        path = path.substr(0, path.find_last_of('/') == 0 ? 1 : path.find_last_of('/'));
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return path;
    }
    return "";
}

TEST(ToolOutputs, AReplacedOutputKeepsWhoMayDoWhatWithIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give an output to another user and run a tool as one";
    if (!FolderTakesAccessLists(CurrentDir()))
        GTEST_SKIP() << "the file system of " << CurrentDir() << " keeps no access lists";
    const struct Case {
        const char *what;
        mode_t mode;
        unsigned uid, gid;
        const char *list;
        bool runAsOther = false; // the run is user 4321's: it may write the file, never give it back
        const char *refusal = nullptr;
    } cases[] = {
        {"an access list", 0660, 0, 0, "user::rw- user:1:rw- group::--- mask::rw- other::---"},
        {"set-user-ID, another user's", 04755, 4321, 4322, nullptr},
        {"set-group-ID and sticky, another group's", 03775, 0, 4322, nullptr},
        {"set-user-ID, replaced by another user", 04766, 4400, 4401, nullptr, true,
         "it is set-user-ID (mode 4766) and its owner (uid 4400) cannot be kept"},
    };
    std::string closed;
    for (const Replacing &tool : ReplacingRuns()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(tool.program) + " " + tool.output + ", " + c.what);
            const std::string dir = FreshDir("case");
            if (c.runAsOther && !(closed = FolderClosedToOthers(dir)).empty()) continue;
            ASSERT_NO_FATAL_FAILURE(MakeInputs(dir, "self.sff"));
            const std::string output = dir + "/" + tool.output;
            WriteFile(output, "the user's old output");
            ASSERT_EQ(chown(output.c_str(), c.uid, c.gid), 0);
            ASSERT_EQ(chmod(output.c_str(), c.mode), 0);
            if (c.list) {
                ASSERT_TRUE(SetAccessList(output, c.list));
            }
            const std::string before = AccessOf(output);
            ToolOptions options;
            options.input = tool.input;
            options.timeoutSeconds = 60;
            if (c.runAsOther) {
                ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
                options.uid = 4321;
                options.gid = 4322;
            }
            const ToolRun run = RunTool(tool.program, tool.args, dir, options);
            EXPECT_EQ(AccessOf(output), before) << run.out;
            if (c.refusal) {
                EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
                EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.out << run.err;
                EXPECT_EQ(ReadFile(output), "the user's old output");
            } else {
                EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
                EXPECT_NE(ReadFile(output), "the user's old output");
            }
            for (const std::string &name : ListDir(dir))
                EXPECT_NE(name.rfind(".tmp-", 0), 0u) << "a temporary file was left: " << name;
        }
    }
    if (!closed.empty())
        GTEST_SKIP() << "the runs as another user were left out: " << closed << " lets no other user through";
}

// ---- runs killed while they place their outputs --------------------------------------------
//
// The shipped programs run with faults of the file system preloaded (fsfaults.cpp): in a folder
// that takes no second name for a file (link() fails, as on a FAT stick) and in one that does,
// dravik is killed just before each of its renames in turn, or one of its renames fails. A killed
// run leaves every output under its own name, old or new; a failed one leaves them all old. The
// next run in the folder, for other outputs, keeps them so and removes what the killed run left
// under temporary names, and nothing else: a user's files named like temporary files, and a
// leftover that is not a regular file or not the user's, stay.

// The environment of a run with faults (fsfaults.cpp): no hard links when noLinks, and the
// items of `more`.
std::vector<std::string> Faults(bool noLinks, const std::vector<std::string> &more = {}) {
    // the library comes ahead of the sanitizers' runtime, which would refuse to start behind it
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + TK_FSFAULTS,
                                    "ASAN_OPTIONS=verify_asan_link_order=0"};
    if (noLinks) env.push_back("TK_FAULT_NO_LINKS=1");
    env.insert(env.end(), more.begin(), more.end());
    return env;
}
const int kKilledExit = 70; // fsfaults.cpp's exit status for a kill

ToolRun RunWithFaults(const std::string &program, const std::vector<std::string> &args,
                      const std::string &dir, const std::vector<std::string> &env,
                      const std::string &input = "") {
    ToolOptions options;
    options.env = env;
    options.input = input;
    options.timeoutSeconds = 60;
    return RunTool(program, args, dir, options);
}

// An archive of three small sprites.
const std::string &SmallArchive() {
    static std::string bytes;
    if (bytes.empty()) {
        const std::string dir = FreshDir("small-archive");
        WritePNG(dir + "/a.png", MakeIndexed(4, 3, 1));
        WritePNG(dir + "/b.png", MakeIndexed(3, 4, 2));
        WritePNG(dir + "/c.png", MakeTrueColour(2, 2, 24, 3));
        WriteFile(dir + "/a.def", "[Output]\nfilename = a.sff\n[Option]\nsprite.usepal = -1\n[Sprite]\n"
                                  "0,0, a.png, 0, 0\n0,1, b.png, 1, 1\n1,0, c.png, 2, 2\n");
        EXPECT_EQ(RunTool("kelbin2", {"a.def"}, dir).exitCode, 0);
        bytes = ReadFile(dir + "/a.sff");
    }
    return bytes;
}

// What `dravik a.sff x` writes, by name.
std::map<std::string, std::string> DravikOutputs() {
    const std::string dir = FreshDir("reference");
    WriteFile(dir + "/a.sff", SmallArchive());
    EXPECT_EQ(RunTool("dravik", {"a.sff", "x"}, dir).exitCode, 0);
    std::map<std::string, std::string> out;
    for (const std::string &name : ListDir(dir))
        if (name != "a.sff") out[name] = ReadFile(dir + "/" + name);
    // three PNGs, the palettes of the two indexed sprites as ACT files, the definition
    EXPECT_EQ(out.size(), 6u);
    return out;
}

// Files of the user's named like the temporary files of dravik (one of the right shape but not
// made by it): no run removes them.
const std::vector<std::string> kLookAlikes = {
    ".tmp-dravik-4000000-notes", ".tmp-dravik-4000000-k1Lled-00000000", ".tmp-dravik-1-abcdef-12345678"};

// A folder with the archive, the user's versions of dravik's outputs and the look-alikes.
// The permission bits of the user's old outputs: neither the usual ones nor a temporary file's.
constexpr mode_t kOldOutputMode = 0640;
const time_t kOldOutputTime = 1600000000; // September 2020

std::string FolderWithOldOutputs(const std::string &name, const std::map<std::string, std::string> &outputs) {
    const std::string dir = FreshDir(name);
    WriteFile(dir + "/a.sff", SmallArchive());
    // the old outputs were edited long ago: a file put back after a failed run keeps that time
    const struct timespec edited[2] = {{kOldOutputTime, 0}, {kOldOutputTime, 0}};
    for (const auto &o : outputs) {
        WriteFile(dir + "/" + o.first, "the user's edited " + o.first);
        EXPECT_EQ(chmod((dir + "/" + o.first).c_str(), kOldOutputMode), 0) << o.first;
        EXPECT_EQ(utimensat(AT_FDCWD, (dir + "/" + o.first).c_str(), edited, 0), 0) << o.first;
    }
    for (const std::string &l : kLookAlikes)
        WriteFile(dir + "/" + l, "the user's " + l);
    return dir;
}

std::vector<std::string> Temporaries(const std::string &dir) {
    std::vector<std::string> found;
    for (const std::string &n : ListDir(dir))
        if (n.rfind(".tmp-", 0) == 0 &&
            std::find(kLookAlikes.begin(), kLookAlikes.end(), n) == kLookAlikes.end())
            found.push_back(n);
    return found;
}

// Every output of the run is under its own name, old (the user's) or as the run writes it, with
// the old file's permission bits (the old file put back, from its copy or its second name, or the
// new one that replaced it).
void ExpectOldOrNew(const std::string &dir, const std::map<std::string, std::string> &outputs, bool allOld) {
    for (const auto &o : outputs) {
        struct stat st;
        if (stat((dir + "/" + o.first).c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 07777, kOldOutputMode) << o.first;
        }
        const std::string now = ReadFile(dir + "/" + o.first);
        const std::string old = "the user's edited " + o.first;
        if (allOld) {
            EXPECT_EQ(now, old) << o.first;
            EXPECT_TRUE(stat((dir + "/" + o.first).c_str(), &st) == 0 && st.st_mtim.tv_sec == kOldOutputTime)
                << o.first << " was put back with another modification time";
        } else
            EXPECT_TRUE(now == old || now == o.second)
                << o.first << " is neither old nor new: \"" << now.substr(0, 40) << "\"";
    }
    for (const std::string &l : kLookAlikes)
        EXPECT_EQ(ReadFile(dir + "/" + l), "the user's " + l) << l;
}

TEST(ToolOutputsKilled, EveryOutputIsOldOrNewWhereverTheRunIsKilled) {
    const std::map<std::string, std::string> outputs = DravikOutputs();
    for (const bool noLinks : {true, false}) {
        SCOPED_TRACE(noLinks ? "a folder without hard links" : "a folder with hard links");
        // the renames of a whole run
        const std::string renames = CurrentDir() + (noLinks ? "/renames-nolinks.txt" : "/renames-links.txt");
        const std::string counted = FolderWithOldOutputs("counted", outputs);
        const ToolRun whole = RunWithFaults("dravik", {"a.sff", "x"}, counted,
                                            Faults(noLinks, {"TK_FAULT_RENAMES=" + renames}));
        ASSERT_EQ(whole.exitCode, 0) << whole.out;
        const int count = (int)SplitLines(ReadFile(renames)).size();
        ASSERT_GE(count, (int)outputs.size());
        for (int at = 1; at <= count; at++) {
            SCOPED_TRACE("killed before rename " + std::to_string(at) + " of " + std::to_string(count));
            const std::string dir = FolderWithOldOutputs("killed", outputs);
            const ToolRun killed =
                RunWithFaults("dravik", {"a.sff", "x"}, dir,
                              Faults(noLinks, {"TK_FAULT_KILL_AT_RENAME=" + std::to_string(at)}));
            ASSERT_EQ(killed.exitCode, kKilledExit) << killed.out;
            ExpectOldOrNew(dir, outputs, false);
            // What the killed run left that is no regular file of this user's stays: a folder of
            // such a name, and (run as root) a file of another user.
            std::vector<std::string> left = Temporaries(dir);
            ASSERT_FALSE(left.empty());
            std::set<std::string> stays;
            for (const std::string &name : left) {
                struct stat st;
                const std::string path = dir + "/" + name;
                if (lstat(path.c_str(), &st) != 0 || st.st_nlink != 1) continue;
                if (stays.empty()) {
                    ASSERT_EQ(unlink(path.c_str()), 0);
                    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
                    stays.insert(name);
                } else if (geteuid() == 0 && stays.size() == 1) {
                    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
                    stays.insert(name);
                }
            }
            // the next run, for other outputs
            const ToolRun next = RunTool("dravik", {"a.sff", "other"}, dir);
            ASSERT_EQ(next.exitCode, 0) << next.out;
            ExpectOldOrNew(dir, outputs, false);
            EXPECT_EQ(ReadFile(dir + "/other-sff.def").empty(), false);
            const std::vector<std::string> after = Temporaries(dir);
            EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), stays);
            if (HasFailure()) return; // the folder stays for a look
        }
        // a rename that fails: the run says why and every output is as it was
        for (int at = 1; at <= count; at++) {
            SCOPED_TRACE("rename " + std::to_string(at) + " of " + std::to_string(count) + " fails");
            const std::string dir = FolderWithOldOutputs("failed", outputs);
            const ToolRun failed =
                RunWithFaults("dravik", {"a.sff", "x"}, dir,
                              Faults(noLinks, {"TK_FAULT_FAIL_RENAME=" + std::to_string(at)}));
            EXPECT_EQ(failed.exitCode, 1) << failed.out;
            EXPECT_NE(failed.err.find("Nothing was written: the files that were there are as they were."),
                      std::string::npos)
                << failed.err;
            ExpectOldOrNew(dir, outputs, true);
            EXPECT_TRUE(Temporaries(dir).empty()) << Temporaries(dir)[0];
            if (HasFailure()) return;
        }
    }
}

// An old output put back after a failed rename (from its second name, or from a copy in a folder
// without hard links and for another user's file) keeps who may do what with it: its owner and
// group, its set-group-ID bit and its access list.
TEST(ToolOutputsKilled, AnOutputPutBackKeepsWhoMayDoWhatWithIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give an output to another user";
    if (!FolderTakesAccessLists(CurrentDir()))
        GTEST_SKIP() << "the file system of " << CurrentDir() << " keeps no access lists";
    const std::map<std::string, std::string> outputs = DravikOutputs();
    for (const bool noLinks : {true, false}) {
        SCOPED_TRACE(noLinks ? "a folder without hard links" : "a folder with hard links");
        const std::string renames = CurrentDir() + (noLinks ? "/renames-nolinks.txt" : "/renames-links.txt");
        const ToolRun whole =
            RunWithFaults("dravik", {"a.sff", "x"}, FolderWithOldOutputs("counted", outputs),
                          Faults(noLinks, {"TK_FAULT_RENAMES=" + renames}));
        ASSERT_EQ(whole.exitCode, 0) << whole.out;
        const int count = (int)SplitLines(ReadFile(renames)).size();
        for (int at = 1; at <= count; at++) {
            SCOPED_TRACE("rename " + std::to_string(at) + " of " + std::to_string(count) + " fails");
            const std::string dir = FolderWithOldOutputs("failed", outputs);
            std::map<std::string, std::string> before;
            int n = 0;
            for (const auto &o : outputs) {
                const std::string path = dir + "/" + o.first;
                // every other output another user's, set-group-ID, with an access list
                if (n++ % 2 == 0) {
                    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
                    ASSERT_EQ(chmod(path.c_str(), 02640), 0);
                    ASSERT_TRUE(SetAccessList(path, "user::rw- user:1:rw- group::r-- mask::rw- other::---"));
                }
                before[o.first] = AccessOf(path);
            }
            const ToolRun failed =
                RunWithFaults("dravik", {"a.sff", "x"}, dir,
                              Faults(noLinks, {"TK_FAULT_FAIL_RENAME=" + std::to_string(at)}));
            EXPECT_EQ(failed.exitCode, 1) << failed.out;
            for (const auto &o : outputs) {
                EXPECT_EQ(ReadFile(dir + "/" + o.first), "the user's edited " + o.first);
                EXPECT_EQ(AccessOf(dir + "/" + o.first), before[o.first]) << o.first;
            }
            EXPECT_TRUE(Temporaries(dir).empty()) << Temporaries(dir)[0];
            if (HasFailure()) return;
        }
    }
}

// ---- inputs that are no regular files ------------------------------------------------------
//
// Every input of every tool (kelbin2's definition, list, palettes and pictures, dravik's archive,
// tolvek's WAV files) that is a FIFO, a device or a folder is refused without being read, and
// every tool says so in the same words: "not a regular file (FIFO)", "(character device)",
// "(folder)"; a link in a loop is named as one ("Too many levels of symbolic links"), never as a
// file that is not there; the run ends with exit status 1 and writes nothing.
TEST(ToolInputs, ThoseThatAreNoRegularFilesAreRefusedInTheSameWords) {
    const struct {
        const char *what;
        const char *input; // the name the kind of file is put at
        const char *program;
        std::vector<std::string> args;
        std::string answers;
        const char *says; // before the reason
    } inputs[] = {
        {"kelbin2's definition", "k.def", "kelbin2", {"k.def"}, "", "Error opening input file k.def: "},
        {"kelbin2's list",
         "list.txt",
         "kelbin2",
         {"-txt2def", "-o", "out.def", "list.txt"},
         "",
         "Error opening input file list.txt: "},
        {"kelbin2's palette", "p.act", "kelbin2", {"pictures.def"}, "", "Error reading palette file p.act: "},
        {"kelbin2's PNG picture", "a.png", "kelbin2", {"pictures.def"}, "", "Error reading png file a.png: "},
        {"kelbin2's PCX picture", "b.pcx", "kelbin2", {"pcx.def"}, "", "Error reading pcx file b.pcx: "},
        {"dravik's archive", "a.sff", "dravik", {"a.sff", "x"}, "", "Can't load a: a.sff: "},
        {"tolvek's WAV file", "hit.wav", "tolvek", {}, "out.snd\nhit.wav\n0\n1\n", "Can't open hit.wav: "},
    };
    const struct {
        const char *what; // the reason the tools give
        std::function<void(const std::string &path)> make;
    } kinds[] = {
        {"not a regular file (FIFO)",
         [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
        {"not a regular file (character device)",
         [](const std::string &path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
        {"not a regular file (folder)", [](const std::string &path) { MakeDirs(path); }},
        {"Too many levels of symbolic links",
         [](const std::string &path) { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); }},
    };
    for (const auto &in : inputs) {
        for (const auto &kind : kinds) {
            SCOPED_TRACE(std::string(in.what) + " " + kind.what);
            const std::string dir = FreshDir("input");
            WritePNG(dir + "/a.png", MakeIndexed(6, 5, 1));
            WriteACT(dir + "/p.act", MakePalette(2));
            WriteFile(dir + "/b.pcx", "");
            WriteFile(dir + "/k.def", "[Output]\nfilename = out.sff\n[Sprite]\n0,0, a.png, 0, 0\n");
            WriteFile(dir + "/pictures.def",
                      "[Output]\nfilename = out.sff\n[Pal]\n1,0, p.act\n[Sprite]\n0,0, a.png, 0, 0\n");
            WriteFile(dir + "/pcx.def", "[Output]\nfilename = out.sff\n[Sprite]\n0,0, b.pcx, 0, 0\n");
            WriteFile(dir + "/list.txt", "out.sff\na.png\n0\n0\n0\n0\n");
            WriteFile(dir + "/a.sff", SmallArchive());
            const sfxtest::Bytes wav = sfxtest::MakeWav(8000, 8, 1, sfxtest::SineU8(200, 8000, 440));
            WriteFile(dir + "/hit.wav", std::string(wav.begin(), wav.end()));
            const std::string at = dir + "/" + in.input;
            ASSERT_EQ(unlink(at.c_str()), 0);
            ASSERT_NO_FATAL_FAILURE(kind.make(at));
            const Listing before = Snapshot(dir);
            ToolOptions options;
            options.input = in.answers;
            options.timeoutSeconds = 60; // a FIFO waited on would end the run here (a crash)
            const ToolRun run = RunTool(in.program, in.args, dir, options);
            EXPECT_EQ(run.exitCode, 1) << run.out;
            EXPECT_NE(run.err.find(std::string(in.says) + kind.what + "\n"), std::string::npos) << run.err;
            const Listing after = Snapshot(dir);
            EXPECT_TRUE(after == before) << "the folder changed:\n" << Differences(before, after) << run.out;
        }
    }
}

// ---- inputs swapped for a FIFO while they are read -----------------------------------------
//
// A hostile user swaps an input for a FIFO between a tool's look at it and its open: the run is
// made with faults of the file system preloaded (fsfaults.cpp) that turn the input into a FIFO
// right after the n-th call that looks at it or opens it by its name, for every n in turn. A
// tool reads what it opened and looked at, or refuses what is no regular file: every run ends,
// in exit status 0 or 1, without waiting on the FIFO; one that ends well wrote its output whole.
// dravik reads its input once more to say why an archive does not load (one cut short here).
TEST(ToolInputs, AnInputSwappedForAFIFOAtAnyMomentIsNeverWaitedOn) {
    const sfxtest::Bytes wav = sfxtest::MakeWav(8000, 8, 1, sfxtest::SineU8(200, 8000, 440));
    const struct {
        const char *what;
        const char *input; // the file swapped
        const char *program;
        std::vector<std::string> args;
        std::string answers;
        const char *output; // what a run that ends well writes
    } inputs[] = {
        {"dravik's archive cut short", "cut.sff", "dravik", {"cut.sff", "x"}, "", nullptr},
        {"dravik's archive", "a.sff", "dravik", {"a.sff", "x"}, "", "x-sff.def"},
        {"kelbin2's definition", "k.def", "kelbin2", {"k.def"}, "", "out.sff"},
        {"kelbin2's picture", "a.png", "kelbin2", {"k.def"}, "", "out.sff"},
        {"tolvek's WAV file", "hit.wav", "tolvek", {}, "out.snd\nhit.wav\n0\n1\n", "out.snd"},
    };
    for (const auto &in : inputs) {
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(std::string(in.what) + ", swapped after call " + std::to_string(n));
            const std::string dir = FreshDir("swapped");
            WritePNG(dir + "/a.png", MakeIndexed(6, 5, 1));
            WriteFile(dir + "/k.def", "[Output]\nfilename = out.sff\n[Sprite]\n0,0, a.png, 0, 0\n");
            WriteFile(dir + "/a.sff", SmallArchive());
            WriteFile(dir + "/cut.sff", SmallArchive().substr(0, 300));
            WriteFile(dir + "/hit.wav", std::string(wav.begin(), wav.end()));
            const ToolRun run = RunWithFaults(in.program, in.args, dir,
                                              Faults(false, {std::string("TK_FAULT_FIFO_NAME=") + in.input,
                                                             "TK_FAULT_FIFO_AFTER=" + std::to_string(n)}),
                                              in.answers);
            ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.out << run.err;
            if (run.exitCode == 0) {
                ASSERT_NE(in.output, nullptr) << run.out;
                EXPECT_TRUE(FileExists(dir + "/" + in.output)) << run.out;
            } else {
                // a refusal says why
                EXPECT_NE(run.err, "") << run.out;
            }
        }
    }
}

// ---- the seeded hostile run ---------------------------------------------------------------
//
// Runs of the three tools whose output is named in the ways a careless or hostile user can name
// it: after one of the run's inputs (by name or through a link), as a FIFO, a folder or a link
// to a device, a FIFO, a folder or nothing, as an unrelated file or a link to one, as a file with
// a second name (a hard link) or a write-protected file, in a folder that is not there, with a
// name too long, with '\' separators and another letter case; or written to a disk that fills
// up (an unrelated file of the output's name is there); or beside the temporary files a run of
// the same tool left when it was killed (in a folder that takes hard links, or in one that takes
// none: the killed run leaves the output there old or new), or beside files of the user's named
// like them; or, for a conversion, named without -o; or run on an input that is a FIFO or a
// device, which is refused as not a regular file. Every run ends in exit status 0 or 1 without a
// crash, a sanitizer report or a wait on a FIFO, and changes nothing but its own outputs: every
// input keeps its bytes, inode and modification time; FIFOs, folders and links stay as they were
// (an output named by a link to a file, or to nothing, is written where the link points); the
// user's look-alike files keep their bytes; nothing new is left but regular files and folders,
// and no temporary file, not even the killed run's. A refused or failed run leaves the folder as
// it was.

enum Tool { KELBIN2_O, KELBIN2_DEF, TXT2DEF, DRAVIK, TOLVEK, TXT2DEF_WITHOUT_O, kTools };

// How the output is named.
enum Kind {
    AN_INPUT,        // after an input (every way of Ways() that reaches it)
    FIFO,            // a FIFO of that name
    DEVICE_LINK,     // a symbolic link to /dev/null
    FIFO_LINK,       // a symbolic link to a FIFO
    FOLDER,          // a folder of that name
    FOLDER_LINK,     // a symbolic link to a folder
    DANGLING_LINK,   // a symbolic link to nothing: the output is made where it points
    OTHER_FILE,      // an unrelated file, which the output replaces
    OTHER_FILE_LINK, // a symbolic link to an unrelated file: the output replaces that file
    MISSING_FOLDER,  // in a folder that is not there (dravik makes it; the others refuse)
    TOO_LONG,        // a name longer than a path may be
    WINDOWS_NAME,    // '\' separators and another letter case, into a folder that is there
    FULL_DISK,       // an unrelated file, and files cannot grow past a few hundred bytes
    HARD_LINKED,     // an unrelated file with a second name: refused (the other name would keep it)
    WRITE_PROTECTED, // an unrelated file of mode 0444: refused
    LEFT_BY_A_KILL,  // the temporary files of a killed run of the same tool beside it: removed
    KILLED_NO_LINKS, // the same, in a folder without hard links, over an unrelated file, killed
                     // just after the output took its place
    LOOK_ALIKES,     // files of the user's named like the tool's temporary files: kept
    INPUT_FIFO,      // an input replaced by a FIFO: refused as not a regular file
    INPUT_DEVICE,    // an input replaced by a link to /dev/zero: refused as not a regular file
    CASE_TWIN,       // a new name that differs only in letter case from an unrelated file there
                     // (OUT.SFF beside out.sff): a new file, the other kept
    OTHER_USERS,     // an unrelated file of another user (the tools run as root): replaced, and
                     // still that user's, of its group and mode
    kKinds
};

struct HostileCase {
    Tool tool;
    Kind kind;
    unsigned pick;     // which input, which way, which of dravik's outputs
    std::string label; // for the report
};

std::vector<HostileCase> HostileCases() {
    static const char *const tools[] = {"kelbin2 -o", "kelbin2 [Output]", "kelbin2 -txt2def",
                                        "dravik",     "tolvek",           "kelbin2 -txt2def without -o"};
    static_assert(sizeof tools / sizeof tools[0] == kTools, "a name for every tool");
    static const char *const kinds[] = {"an input",
                                        "a FIFO",
                                        "a link to a device",
                                        "a link to a FIFO",
                                        "a folder",
                                        "a link to a folder",
                                        "a dangling link",
                                        "an unrelated file",
                                        "a link to an unrelated file",
                                        "in a missing folder",
                                        "too long",
                                        "with Windows separators",
                                        "on a full disk",
                                        "a file with a second name",
                                        "a write-protected file",
                                        "beside a killed run's temporary files",
                                        "beside a killed run's temporary files without hard links",
                                        "beside look-alikes of temporary files",
                                        "with an input that is a FIFO",
                                        "with an input that is a device",
                                        "a new name beside a file of another letter case",
                                        "a file of another user"};
    static_assert(sizeof kinds / sizeof kinds[0] == kKinds, "a name for every kind");
    std::vector<HostileCase> cases;
    std::mt19937 rng(20261214);
    for (int i = 0; i < 200; i++) {
        HostileCase c;
        if (i < kTools * kKinds) {
            // every tool with every kind of name once
            c.tool = (Tool)(i % kTools);
            c.kind = (Kind)(i / kTools);
        } else {
            c.tool = (Tool)(rng() % kTools);
            // every third case names an input: the fault these runs are after
            c.kind = i % 3 == 0 ? AN_INPUT : (Kind)(1 + rng() % (kKinds - 1));
        }
        c.pick = rng();
        c.label = std::to_string(i) + ": " + tools[c.tool] + ", the output " + kinds[c.kind];
        cases.push_back(c);
    }
    return cases;
}

// Files of the user's named like the temporary files of `program`: the prefix and a process id
// that is not there, with any ending, or with one of the right shape that the program did not make.
std::vector<std::string> LookAlikes(const std::string &program) {
    const std::string most = ReadFile("/proc/sys/kernel/pid_max");
    const std::string prefix =
        ".tmp-" + program + "-" + std::to_string(most.empty() ? 4194304L : std::stol(most)) + "-";
    return {prefix + "notes", prefix + "k1Lled-0badc0de"};
}

// The archive dravik reads, made once by kelbin2: two small true-colour sprites, whose PNGs fit
// on the full disk of FULL_DISK while the definition file that lists them does not.
const std::string &ArchiveBytes() {
    static std::string bytes;
    if (bytes.empty()) {
        const std::string dir = FreshDir("archive");
        WritePNG(dir + "/a.png", MakeTrueColour(3, 2, 24, 1));
        WritePNG(dir + "/b.png", MakeTrueColour(2, 3, 24, 2));
        WriteFile(dir + "/a.def",
                  "[Output]\nfilename = a.sff\n[Sprite]\n0,0, a.png, 0, 0\n0,1, b.png, 1, 1\n");
        EXPECT_EQ(RunTool("kelbin2", {"a.def"}, dir).exitCode, 0);
        bytes = ReadFile(dir + "/a.sff");
    }
    return bytes;
}

// One run: the folder made, the output named, the tool run and the folder checked.
void RunHostileCase(const HostileCase &c) {
    SCOPED_TRACE(c.label);
    const std::string dir = FreshDir("hostile");
    MakeDirs(dir + "/sub");
    WriteFile(dir + "/keep.txt", "a file no run reads");
    const sfxtest::Bytes hit = sfxtest::MakeWav(8000, 8, 1, sfxtest::SineU8(120, 8000, 440));
    const sfxtest::Bytes block = sfxtest::MakeWav(8000, 8, 1, sfxtest::SineU8(90, 8000, 220));

    // The run's inputs and the name its output gets when nothing hostile is done to it; dravik's
    // output is one of its pictures or its definition file, named from its prefix.
    std::vector<std::string> inputs;
    std::string base, suffix;
    switch (c.tool) {
    case KELBIN2_O:
    case KELBIN2_DEF:
        WritePNG(dir + "/a.png", MakeIndexed(6, 5, 1));
        WriteACT(dir + "/p.act", MakePalette(2));
        inputs = {"k.def", "a.png", "p.act"};
        base = "out.sff";
        break;
    case TXT2DEF:
    case TXT2DEF_WITHOUT_O:
        WriteFile(dir + "/list.txt", "out.sff\na.png\n0\n0\n0\n0\n");
        inputs = {"list.txt"};
        base = "out.def";
        break;
    case DRAVIK:
        suffix = c.pick % 2 ? "000.png" : "-sff.def";
        // named so that an output can be the archive by name too
        inputs = {"x" + suffix};
        WriteFile(dir + "/" + inputs[0], ArchiveBytes());
        base = "p" + suffix;
        break;
    default:
        WriteFile(dir + "/hit.wav", std::string(hit.begin(), hit.end()));
        WriteFile(dir + "/block.wav", std::string(block.begin(), block.end()));
        inputs = {"hit.wav", "block.wav"};
        base = "out.snd";
        break;
    }

    // The output's name.
    std::string output = base;
    const Way *way = nullptr;
    std::string wayInput;
    if (c.kind == AN_INPUT) {
        wayInput = inputs[(c.pick / 2) % inputs.size()];
        way = &Ways()[(c.pick / 8) % (Ways().size() - 1)]; // the ways that reach it
        output = way->name(wayInput);
    } else if (c.kind == MISSING_FOLDER) {
        output = "nofolder/" + base;
    } else if (c.kind == TOO_LONG) {
        output = std::string(300, 'n') + base;
    } else if (c.kind == WINDOWS_NAME) {
        output = "SUB\\" + base;
    } else if (c.kind == CASE_TWIN) {
        // dravik's outputs are named from the prefix: P000.png, P-sff.def beside p000.png
        output = base;
        for (size_t i = 0; i < (c.tool == DRAVIK ? 1 : output.size()); ++i)
            output[i] = (char)std::toupper((unsigned char)output[i]);
    }
    // The command line and the answers.
    std::string program, answers;
    std::vector<std::string> args;
    switch (c.tool) {
    case KELBIN2_O:
    case KELBIN2_DEF: {
        const bool inDef = c.tool == KELBIN2_DEF;
        WriteFile(dir + "/k.def", "[Output]\nfilename = " + (inDef ? output : std::string("unused.sff")) +
                                      "\n[Pal]\n1,0, p.act\n[Sprite]\n0,0, a.png, 0, 0\n");
        program = "kelbin2";
        args = inDef ? std::vector<std::string>{"k.def"} : std::vector<std::string>{"-o", output, "k.def"};
        break;
    }
    case TXT2DEF:
        program = "kelbin2";
        args = {"-txt2def", "-o", output, "list.txt"};
        break;
    case TXT2DEF_WITHOUT_O:
        program = "kelbin2";
        args = {"-txt2def", "list.txt", output};
        break;
    case DRAVIK:
        program = "dravik";
        args = {inputs[0], output.substr(0, output.size() - suffix.size())};
        break;
    default:
        program = "tolvek";
        answers = output + "\nhit.wav\n0\n1\nblock.wav\n0\n2\n";
        break;
    }
    // What the kind puts at that name (with the inputs all written).
    const std::string at = dir + "/" + output;
    bool refused = true;    // the output must be refused: exit 1
    std::string reason;     // what the refusal says, when the kind has its own words
    std::string kept;       // an unrelated file that keeps its bytes whatever the run does
    bool otherUser = false; // the output's old file is another user's
    switch (c.kind) {
    case AN_INPUT:
        ASSERT_NO_FATAL_FAILURE(way->prepare(dir, wayInput, output));
        break;
    case FIFO:
        ASSERT_EQ(mkfifo(at.c_str(), 0666), 0);
        break;
    case DEVICE_LINK:
        ASSERT_EQ(symlink("/dev/null", at.c_str()), 0);
        break;
    case FIFO_LINK:
        ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0666), 0);
        ASSERT_EQ(symlink("pipe", at.c_str()), 0);
        break;
    case FOLDER:
        MakeDirs(at);
        break;
    case FOLDER_LINK:
        ASSERT_EQ(symlink("sub", at.c_str()), 0);
        break;
    case DANGLING_LINK:
        ASSERT_EQ(symlink("sub/nothing-here", at.c_str()), 0);
        refused = false;
        break;
    case OTHER_FILE:
        WriteFile(at, "an unrelated file");
        refused = false;
        break;
    case OTHER_FILE_LINK:
        WriteFile(dir + "/sub/linked.txt", "an unrelated file a link names");
        ASSERT_EQ(symlink("sub/linked.txt", at.c_str()), 0);
        refused = false;
        break;
    case HARD_LINKED:
        WriteFile(at, "an unrelated file");
        ASSERT_EQ(link(at.c_str(), (dir + "/second-name.txt").c_str()), 0);
        reason = "hard links";
        break;
    case WRITE_PROTECTED:
        WriteFile(at, "an unrelated file");
        ASSERT_EQ(chmod(at.c_str(), 0444), 0);
        reason = "write-protected";
        break;
    case LEFT_BY_A_KILL:
    case KILLED_NO_LINKS: {
        // the same run killed just before one of its renames, over an unrelated file of the
        // output's name (a FAT stick takes no second name for it)
        // (without hard links, right after the rename that places the output: dravik places its
        // two pictures, then its definition file)
        const bool noLinks = c.kind == KILLED_NO_LINKS;
        if (noLinks) WriteFile(at, "an unrelated file");
        const std::string was = ReadFile(at);
        const int placing = c.tool == DRAVIK && suffix == "-sff.def" ? 3 : 1;
        const int killAt = noLinks ? placing + 1 : 1 + (int)(c.pick / 16) % 3;
        const std::string kill = "TK_FAULT_KILL_AT_RENAME=" + std::to_string(killAt);
        const ToolRun killed = RunWithFaults(program, args, dir, Faults(noLinks, {kill}), answers);
        ASSERT_TRUE(killed.exitCode == kKilledExit || killed.exitCode == 0 || c.tool == TXT2DEF_WITHOUT_O)
            << killed.exitCode << "\n"
            << killed.out;
        if (noLinks && killed.exitCode == kKilledExit) {
            EXPECT_TRUE(FileExists(at)) << "the killed run left nothing at " << output;
        }
        if (killed.exitCode == kKilledExit && ReadFile(at) != was) {
            // placed before the kill: the output is new, the one before was written whole
            EXPECT_NE(ReadFile(at), "") << output;
        }
        refused = false;
        break;
    }
    case LOOK_ALIKES:
        for (const std::string &name : LookAlikes(program))
            WriteFile(dir + "/" + name, "the user's " + name);
        refused = false;
        break;
    case INPUT_FIFO:
    case INPUT_DEVICE: {
        const std::string input = dir + "/" + inputs[(c.pick / 2) % inputs.size()];
        ASSERT_EQ(unlink(input.c_str()), 0);
        if (c.kind == INPUT_FIFO)
            ASSERT_EQ(mkfifo(input.c_str(), 0666), 0);
        else
            ASSERT_EQ(symlink("/dev/zero", input.c_str()), 0);
        reason = c.kind == INPUT_FIFO ? "not a regular file (FIFO)" : "not a regular file (character device)";
        break;
    }
    case CASE_TWIN:
        WriteFile(dir + "/" + base, "an unrelated file");
        kept = base;
        refused = false;
        break;
    case OTHER_USERS:
        WriteFile(at, "an unrelated file");
        ASSERT_EQ(chmod(at.c_str(), 0640), 0);
        otherUser = chown(at.c_str(), 4321, 4322) == 0; // (only root may give a file away)
        refused = false;
        break;
    case MISSING_FOLDER:
        refused = c.tool != DRAVIK;
        break;
    case TOO_LONG:
        break;
    case FULL_DISK:
        WriteFile(at, "an unrelated file");
        break;
    default:
        refused = false;
        break;
    }
    if (c.tool == TXT2DEF_WITHOUT_O) {
        refused = true; // whatever the name, nothing is converted
        reason.clear(); // for want of -o
    }
    const Listing before = Snapshot(dir);

    auto isInput = [&](const std::string &path) {
        return std::find(inputs.begin(), inputs.end(), path) != inputs.end();
    };
    // What the run may change: regular files that are none of its inputs (replaced or new; a link
    // stays, and the file it names is one of these); new folders (dravik's prefix); and the
    // temporary files of a killed run, which go.
    const std::vector<std::string> lookAlikes = LookAlikes(program);
    auto isLookAlike = [&](const std::string &path) {
        return std::find(lookAlikes.begin(), lookAlikes.end(), path) != lookAlikes.end();
    };
    std::set<std::string> mayChange, mustGo;
    for (const auto &b : before) {
        if (isLookAlike(b.first) || b.first == kept) continue;
        if (!isInput(b.first) && b.second.kind == 'f') mayChange.insert(b.first);
        if (b.first.find(".tmp-") != std::string::npos) mustGo.insert(b.first), mayChange.insert(b.first);
    }

    ToolOptions options;
    options.input = answers;
    options.timeoutSeconds = 60; // a FIFO waited on would end the run here (a crash)
    if (c.kind == FULL_DISK) {
        // no output fits (an archive's header alone is 512 bytes, a definition more than this),
        // while the little the tools print does
        options.fileSizeLimit = 300;
        options.fileSizeSignal = true;
    }
    if (c.kind == KILLED_NO_LINKS) options.env = Faults(true);
    const ToolRun run = RunTool(program, args, dir, options);
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.out << run.err;
    const Listing after = Snapshot(dir);
    const std::string changes = Differences(before, after);
    if (refused) {
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_EQ(changes, "") << run.out;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
    for (const auto &b : before) {
        auto a = after.find(b.first);
        if (mustGo.count(b.first) && run.exitCode == 0) {
            EXPECT_TRUE(a == after.end()) << "a killed run's temporary file stayed: " << b.first;
            continue;
        }
        if (a != after.end() && a->second == b.second) continue;
        EXPECT_TRUE(mayChange.count(b.first)) << "the run changed " << b.first << "\n" << run.out;
    }
    if (run.exitCode == 0 && (c.kind == OTHER_FILE_LINK || c.kind == DANGLING_LINK)) {
        // the link stays (above) and the file it names holds the output
        const std::string named = dir + "/sub/" + (c.kind == OTHER_FILE_LINK ? "linked.txt" : "nothing-here");
        EXPECT_TRUE(FileExists(named)) << run.out;
        EXPECT_NE(ReadFile(named), "an unrelated file a link names") << run.out;
    }
    if (c.kind == CASE_TWIN && c.tool != TXT2DEF_WITHOUT_O) {
        // the name given is a new file; the file of the other letter case keeps its bytes
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_TRUE(ReadFile(dir + "/" + kept) == "an unrelated file") << kept << " was replaced\n"
                                                                       << run.out;
        EXPECT_TRUE(FileExists(dir + "/" + output)) << output << "\n" << run.out;
    }
    if (otherUser && c.tool != TXT2DEF_WITHOUT_O) {
        // replaced, and still the other user's, of its group and its mode
        struct stat st;
        EXPECT_EQ(run.exitCode, 0) << run.out;
        ASSERT_EQ(lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(ReadFile(at) != "an unrelated file") << output << " was not replaced\n" << run.out;
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << run.out;
    }
    for (const std::string &in : inputs)
        EXPECT_TRUE(after.count(in) && after.at(in) == before.at(in)) << "input " << in << "\n" << run.out;
    EXPECT_EQ(ReadFile(dir + "/keep.txt"), "a file no run reads");
    for (const std::string &name : lookAlikes) {
        if (c.kind == LOOK_ALIKES) {
            EXPECT_EQ(ReadFile(dir + "/" + name), "the user's " + name) << name;
        }
    }
    for (const auto &a : after) {
        if (before.count(a.first)) continue;
        EXPECT_TRUE(a.second.kind == 'f' || a.second.kind == 'd') << "the run made " << a.first;
        EXPECT_EQ(a.first.find(".tmp-"), std::string::npos) << "a temporary file was left: " << a.first;
    }
}

// The cases run in shards, each its own test, side by side in a test run with several jobs.
constexpr int kHostileShards = 4;
class ToolOutputsHostile : public ::testing::TestWithParam<int> {};

TEST_P(ToolOutputsHostile, NothingChangesButTheRunsOwnOutputs) {
    static const std::vector<HostileCase> cases = HostileCases();
    for (size_t i = (size_t)GetParam(); i < cases.size(); i += kHostileShards) {
        RunHostileCase(cases[i]);
        if (HasFailure()) break; // the folder of the first failing case stays for a look
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ToolOutputsHostile, ::testing::Range(0, kHostileShards));

} // namespace
