// tolvek: the sound archive built from an answer list on standard input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/common/bytes.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

using namespace tkt;

namespace {

// A file of n bytes whose contents depend on the seed (any bytes: the builder
// copies WAV files without examining them).
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = char((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
    return s;
}

struct Sound {
    std::string name;
    std::string bytes;
    int32_t group;
    int32_t sample;
};

// Checks the archive against the sounds in order.
void ExpectArchive(const std::string &a, const std::vector<Sound> &sounds) {
    ASSERT_GE(a.size(), 512u);
    EXPECT_EQ(a.substr(0, 12), std::string("VandelorSnd\0", 12));
    EXPECT_EQ(GetU32(a, 12), 4u);
    EXPECT_EQ(GetU32(a, 16), sounds.size());
    EXPECT_EQ(GetU32(a, 20), 512u);
    EXPECT_EQ(a.substr(24, 512 - 24), std::string(512 - 24, '\0'));
    size_t pos = 512;
    for (const Sound &s : sounds) {
        SCOPED_TRACE(s.name);
        ASSERT_LE(pos + 16 + s.bytes.size(), a.size());
        EXPECT_EQ(GetU32(a, pos), pos + 16 + s.bytes.size());
        EXPECT_EQ(GetU32(a, pos + 4), s.bytes.size());
        EXPECT_EQ(int32_t(GetU32(a, pos + 8)), s.group);
        EXPECT_EQ(int32_t(GetU32(a, pos + 12)), s.sample);
        EXPECT_EQ(a.substr(pos + 16, s.bytes.size()), s.bytes);
        pos += 16 + s.bytes.size();
    }
    EXPECT_EQ(pos, a.size());
}

} // namespace

TEST(Tolvek, BuildsArchiveFromAnswerList) {
    std::string dir = ScratchDir();
    std::vector<Sound> sounds = {
        {"a.wav", Bytes(100, 1), 0, 0}, {"b.wav", Bytes(200, 2), 5, 1}, {"c.wav", Bytes(300, 3), -7, 65535}};
    for (const Sound &s : sounds)
        WriteFile(dir + "/" + s.name, s.bytes);
    // Comment lines are skipped wherever an answer is expected; the list uses
    // Windows line ends as the editor's export may.
    std::string answers = "out.snd\r\n"
                          ";first sound\r\n"
                          "a.wav\r\n0\r\n0\r\n"
                          "b.wav\r\n; group\r\n5\r\n;sample\r\n1\r\n"
                          ";\r\nc.wav\r\n-7\r\n65535\r\n"
                          "\r\n";
    ToolRun r = RunTool("tolvek", {}, dir, answers);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string a = ReadFile(dir + "/out.snd");
    EXPECT_EQ(a.size(), 1160u);
    ExpectArchive(a, sounds);
    EXPECT_EQ(GetU32(a, 512), 628u);
    EXPECT_EQ(GetU32(a, 628), 844u);
    EXPECT_EQ(GetU32(a, 844), 1160u);
    // One prompt per answer: a skipped comment line does not prompt again.
    EXPECT_EQ(r.out, "Tolvek ver 1.02  (2010-05-04)\n"
                     "Running in interactive mode.\n"
                     "Enter filename of output SND file:  "
                     "\nOpening new file...\n"
                     "\nEnter name of input WAV file:  Group no:  Sample no:  "
                     "\nEnter name of input WAV file:  Group no:  Sample no:  "
                     "\nEnter name of input WAV file:  Group no:  Sample no:  "
                     "\nEnter name of input WAV file:  "
                     "\nWriting out new header...\n"
                     "Total number of sounds:  3\n");
    // Only the archive is left: no temporary file stays in the folder.
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "out.snd"}));
}

TEST(Tolvek, EndOfInputAndEmptyAnswers) {
    struct Case {
        const char *what;
        std::string answers;
        int exitCode;
        std::vector<Sound> sounds; // expected contents; exit 1 means no archive
    };
    std::string w = Bytes(33, 9);
    std::vector<Case> cases = {
        {"name only, end of input", "out.snd\n", 0, {}},
        {"name only, empty line", "out.snd\n\n", 0, {}},
        {"last answers missing", "out.snd\nw.wav\n3", 0, {{"w.wav", w, 3, 0}}},
        {"unreadable numbers start at zero", "out.snd\nw.wav\nx\n?\n", 0, {{"w.wav", w, 0, 0}}},
        {"unreadable numbers keep the previous ones",
         "out.snd\nw.wav\n4\n9\nw.wav\nnone\n\n",
         0,
         {{"w.wav", w, 4, 9}, {"w.wav", w, 4, 9}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = ScratchDir() + "/" + std::to_string(&c - cases.data());
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        WriteFile(dir + "/w.wav", w);
        ToolRun r = RunTool("tolvek", {}, dir, c.answers);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        ExpectArchive(ReadFile(dir + "/out.snd"), c.sounds);
    }
}

TEST(Tolvek, CancelledWithoutOutputName) {
    for (std::string answers : {"", "\n", "\r\n"}) {
        SCOPED_TRACE(answers.size());
        std::string dir = ScratchDir();
        ToolRun r = RunTool("tolvek", {}, dir, answers);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.out.find("Enter filename of output SND file:  Canceled."), std::string::npos) << r.out;
        EXPECT_TRUE(ListDir(dir).empty());
    }
}

TEST(Tolvek, FailureLeavesNoFileAndKeepsExistingArchive) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Bytes(50, 1));
    // Missing WAV after one good sound: no partial archive appears.
    ToolRun r = RunTool("tolvek", {}, dir, "new.snd\na.wav\n1\n2\nmissing.wav\n1\n1\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\nNo such file: missing.wav\n"), std::string::npos) << r.out;
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"a.wav"});

    // An archive already in place stays byte-identical when the run fails.
    std::string old = "an archive the user already had";
    WriteFile(dir + "/old.snd", old);
    r = RunTool("tolvek", {}, dir, "old.snd\na.wav\n1\n2\nmissing.wav\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(ReadFile(dir + "/old.snd"), old);
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"a.wav", "old.snd"}));

    // A successful run replaces it.
    r = RunTool("tolvek", {}, dir, "old.snd\na.wav\n1\n2\n");
    EXPECT_EQ(r.exitCode, 0);
    ExpectArchive(ReadFile(dir + "/old.snd"), {{"a.wav", Bytes(50, 1), 1, 2}});

    // A folder that does not exist cannot hold the archive.
    r = RunTool("tolvek", {}, dir, "nofolder/x.snd\na.wav\n1\n2\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("create failure"), std::string::npos) << r.out;
}

TEST(Tolvek, UnreadableWavFails) {
    // A folder opens for reading but cannot be read as a file.
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/sub.wav").c_str(), 0777), 0);
    ToolRun r = RunTool("tolvek", {}, dir, "out.snd\nsub.wav\n1\n1\n");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_FALSE(FileExists(dir + "/out.snd"));
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"sub.wav"});
}

TEST(Tolvek, OverlongAnswerIsNotSplitIntoTwo) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/w.wav", Bytes(10, 4));
    // The rest of a line past the answer limit must not be taken as the group.
    std::string longName = "w.wav" + std::string(600, '7');
    ToolRun r = RunTool("tolvek", {}, dir, "out.snd\n" + longName + "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("No such file: w.wav777"), std::string::npos);
    EXPECT_FALSE(FileExists(dir + "/out.snd"));
}

TEST(Tolvek, WindowsFileNamesResolve) {
    // Answer lists written on Windows name files with '\\' and in any case.
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/Sounds").c_str(), 0777), 0);
    std::string hit = Bytes(40, 6);
    WriteFile(dir + "/Sounds/Hit.wav", hit);
    ToolRun r = RunTool("tolvek", {}, dir, "SOUNDS\\out.snd\nsounds\\HIT.WAV\n1\n2\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ExpectArchive(ReadFile(dir + "/Sounds/out.snd"), {{"Hit.wav", hit, 1, 2}});
}

// The sound archive builder is a C-runtime program: neither SDL nor a zip library is loaded
// with it.
TEST(Tolvek, LinksNeitherSdlNorZip) {
    ToolRun r = RunTool("/usr/bin/ldd", {std::string(TK_BIN_DIR) + "/tolvek"}, CurrentDir());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
    for (const char *lib : {"libSDL", "libminizip", "libz.so", "libzip"})
        EXPECT_EQ(r.out.find(lib), std::string::npos) << lib << " in\n" << r.out;
}
