// tolvek: the sound archive built from an answer list on standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/common/bytes.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

using namespace tkt;

namespace {

// A PCM WAV file of exactly n bytes (n even, at least 44) whose samples depend on the seed.
std::string Wav(size_t n, unsigned seed) {
    sfxtest::Bytes samples(n - 44);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = uint8_t((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
    const sfxtest::Bytes wav = sfxtest::MakeWav(8000, 8, 1, samples);
    return std::string(wav.begin(), wav.end());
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
        {"a.wav", Wav(100, 1), 0, 0}, {"b.wav", Wav(200, 2), 5, 1}, {"c.wav", Wav(300, 3), 7, 65535}};
    for (const Sound &s : sounds)
        WriteFile(dir + "/" + s.name, s.bytes);
    // Comment lines are skipped wherever an answer is expected; the list uses
    // Windows line ends as the editor's export may.
    std::string answers = "out.snd\r\n"
                          ";first sound\r\n"
                          "a.wav\r\n0\r\n0\r\n"
                          "b.wav\r\n; group\r\n5\r\n;sample\r\n1\r\n"
                          ";\r\nc.wav\r\n7\r\n65535\r\n"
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
    EXPECT_EQ(r.out, "Tolvek ver 1.02  (2026-11-16)\n"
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
    std::string w = Wav(64, 9);
    std::vector<Case> cases = {
        {"name only, end of input", "out.snd\n", 0, {}},
        {"name only, empty line", "out.snd\n\n", 0, {}},
        {"last answers missing", "out.snd\nw.wav\n3", 0, {{"w.wav", w, 3, 0}}},
        {"refused numbers, then the end of input: zero", "out.snd\nw.wav\nx\n?\n", 0, {{"w.wav", w, 0, 0}}},
        {"empty answers keep the previous numbers",
         "out.snd\nw.wav\n4\n9\nw.wav\nnone\n\n",
         0,
         {{"w.wav", w, 4, 9}, {"w.wav", w, 4, 9}}},
        // answers follow the empty ones, so that the end of input keeps nothing for them
        {"empty and blank answers before more sounds keep the previous numbers",
         "out.snd\nw.wav\n4\n9\nw.wav\n\n\nw.wav\n \t\n7\n\n",
         0,
         {{"w.wav", w, 4, 9}, {"w.wav", w, 4, 9}, {"w.wav", w, 4, 7}}},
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
        EXPECT_NE(r.out.find("Enter filename of output SND file:  "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "Canceled.\n");
        EXPECT_TRUE(ListDir(dir).empty());
    }
}

TEST(Tolvek, FailureLeavesNoFileAndKeepsExistingArchive) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Wav(50, 1));
    // Missing WAV after one good sound: no partial archive appears.
    ToolRun r = RunTool("tolvek", {}, dir, "new.snd\na.wav\n1\n2\nmissing.wav\n1\n1\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\nNo such file: missing.wav\n"), std::string::npos) << r.err;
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
    ExpectArchive(ReadFile(dir + "/old.snd"), {{"a.wav", Wav(50, 1), 1, 2}});

    // A folder that does not exist cannot hold the archive: the message names the file and why.
    r = RunTool("tolvek", {}, dir, "nofolder/x.snd\na.wav\n1\n2\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("create failure: nofolder/x.snd: No such file or directory\n"), std::string::npos)
        << r.err;
}

// A WAV answer that names no regular file is refused with what it is (a device is not "No such
// device"), without waiting on it, and no archive appears.
TEST(Tolvek, UnreadableWavFails) {
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/sub.wav").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.wav").c_str(), 0666), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.wav").c_str()), 0);
    const struct {
        const char *name, *message;
    } cases[] = {
        {"sub.wav", "\nCan't open sub.wav: not a regular file (folder)\n"},
        {"pipe.wav", "\nCan't open pipe.wav: not a regular file (FIFO)\n"},
        {"zero.wav", "\nCan't open zero.wav: not a regular file (character device)\n"},
        {"/dev/null", "\nCan't open /dev/null: not a regular file (character device)\n"},
    };
    ToolOptions options;
    options.timeoutSeconds = 20; // a FIFO opened for reading would wait for a writer
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        options.input = std::string("out.snd\n") + c.name + "\n1\n1\n";
        ToolRun r = RunTool("tolvek", {}, dir, options);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"pipe.wav", "sub.wav", "zero.wav"}));
    }
}

TEST(Tolvek, OverlongAnswerIsNotSplitIntoTwo) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/w.wav", Wav(50, 4));
    // The rest of a line past the answer limit must not be taken as the group.
    std::string longName = "w.wav" + std::string(600, '7');
    ToolRun r = RunTool("tolvek", {}, dir, "out.snd\n" + longName + "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Can't open w.wav777"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("7: File name too long\n"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir + "/out.snd"));
}

TEST(Tolvek, WindowsFileNamesResolve) {
    // Answer lists written on Windows name files with '\\' and in any case.
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/Sounds").c_str(), 0777), 0);
    std::string hit = Wav(60, 6);
    WriteFile(dir + "/Sounds/Hit.wav", hit);
    ToolRun r = RunTool("tolvek", {}, dir, "SOUNDS\\out.snd\nsounds\\HIT.WAV\n1\n2\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ExpectArchive(ReadFile(dir + "/Sounds/out.snd"), {{"Hit.wav", hit, 1, 2}});
}

TEST(Tolvek, HelpNamesThePromptsAndBadOptionsAreRefused) {
    std::string dir = ScratchDir();
    for (const char *arg : {"-h", "-?", "--help"}) {
        SCOPED_TRACE(arg);
        // The usage comes at once: no answer is read (one given here would name an archive).
        ToolRun r = RunTool("tolvek", {arg}, dir, "out.snd\n");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.rfind("Tolvek ver 1.02  (2026-11-16)\n\nUsage: tolvek [-h]\n", 0), 0u) << r.out;
        for (const char *prompt :
             {"Enter filename of output SND file:", "Enter name of input WAV file:", "Group no:",
              "Sample no:", "printf 'out.snd\\nhit.wav\\n0\\n1\\n' | tolvek"})
            EXPECT_NE(r.out.find(prompt), std::string::npos) << prompt;
        EXPECT_EQ(r.out.find("Running in interactive mode."), std::string::npos);
        EXPECT_TRUE(ListDir(dir).empty());
    }
    ToolRun r = RunTool("tolvek", {"-x"}, dir, "out.snd\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error: Invalid option -x\n"), std::string::npos) << r.err;
    EXPECT_TRUE(ListDir(dir).empty());
}

// Group and sample numbers are whole numbers the archive's signed 32-bit fields hold; another
// answer is refused and the question asked again (an empty answer keeps the previous number).
// Negative groups are the editor's (its sound export writes them).
TEST(Tolvek, NumbersOutOfRangeAreAskedAgain) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/w.wav", Wav(60, 1));
    ToolOptions options;
    options.input = "out.snd\nw.wav\nabc\n7x\n- 5\n99999999999\n2147483648\n-2147483649\n 12 \n2147483647\n"
                    "w.wav\n+3\n-2147483648\nw.wav\n-5\n\n\n";
    const char *refused = "Not a number from -2147483648 to 2147483647: ";
    // each refusal on standard error, the prompts on standard output
    ToolRun apart = RunTool("tolvek", {}, dir, options);
    EXPECT_EQ(apart.exitCode, 0) << apart.err;
    EXPECT_EQ(apart.out.find(refused), std::string::npos) << apart.out;
    EXPECT_NE(apart.err.find(std::string(refused) + "-2147483649\n"), std::string::npos) << apart.err;
    // both together, in the order they came
    options.mergeErr = true;
    ToolRun r = RunTool("tolvek", {}, dir, options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("Enter name of input WAV file:  Group no:  ") + refused + "abc\n" +
                         "Group no:  " + refused + "7x\n" + "Group no:  " + refused + "- 5\n" +
                         "Group no:  " + refused + "99999999999\n" + "Group no:  " + refused +
                         "2147483648\n" + "Group no:  " + refused + "-2147483649\n" +
                         "Group no:  Sample no:  \n"),
              std::string::npos)
        << r.out;
    ExpectArchive(ReadFile(dir + "/out.snd"), {{"w.wav", Wav(60, 1), 12, 2147483647},
                                               {"w.wav", Wav(60, 1), 3, -2147483647 - 1},
                                               {"w.wav", Wav(60, 1), -5, -2147483647 - 1}});
}

// The range of group and sample numbers as the help (tolvek -h) and docs/tools.md give it is the
// range tolvek takes: the archive's signed 32-bit fields, both ends taken, a number past either
// refused and asked again.
namespace {
struct Range {
    long long low = 1, high = 0; // empty until read
};
// The range "A to B" after `label` on its line of the text; empty when the line has none.
Range RangeAfter(const std::string &text, const std::string &label) {
    Range r;
    const size_t at = text.find(label);
    if (at == std::string::npos) return r;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    const size_t to = line.rfind(" to ");
    if (to == std::string::npos) return r;
    const size_t start = line.find_last_of(' ', to - 1) + 1;
    r.low = std::stoll(line.substr(start, to - start));
    r.high = std::stoll(line.substr(to + 4));
    return r;
}
} // namespace

TEST(Tolvek, TheHelpAndThePageGiveTheNumbersItTakes) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/w.wav", Wav(60, 1));
    const ToolRun help = RunTool("tolvek", {"-h"}, dir);
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const std::string page = ReadFile(TK_SOURCE_DIR "/docs/tools.md");
    const struct {
        const char *what;
        Range range;
    } said[] = {
        {"the help's group", RangeAfter(help.out, "  Group no:")},
        {"the help's sample", RangeAfter(help.out, "  Sample no:")},
        {"the page's group", RangeAfter(page, "| `Group no:` |")},
        {"the page's sample", RangeAfter(page, "| `Sample no:` |")},
    };
    for (const auto &s : said) {
        SCOPED_TRACE(s.what);
        // the archive's fields are signed 32-bit numbers (the editor writes negative groups)
        EXPECT_EQ(s.range.low, -2147483648LL) << help.out;
        EXPECT_EQ(s.range.high, 2147483647LL) << help.out;
    }
    // What tolvek takes: each end of the range the help gives, and nothing past them.
    const Range given = said[0].range;
    ASSERT_LE(given.low, given.high) << help.out;
    const std::string low = std::to_string(given.low), high = std::to_string(given.high);
    const std::string belowLow = std::to_string(given.low - 1), aboveHigh = std::to_string(given.high + 1);
    const ToolRun r =
        RunTool("tolvek", {}, dir,
                "out.snd\nw.wav\n" + belowLow + "\n" + low + "\n" + aboveHigh + "\n" + high + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char *refused = "Not a number from -2147483648 to 2147483647: ";
    EXPECT_NE(r.err.find(refused + belowLow + "\n"), std::string::npos)
        << "the help says " << low << " is the least, yet " << belowLow << " was taken\n"
        << r.err;
    EXPECT_NE(r.err.find(refused + aboveHigh + "\n"), std::string::npos)
        << "the help says " << high << " is the most, yet " << aboveHigh << " was taken\n"
        << r.err;
    ExpectArchive(ReadFile(dir + "/out.snd"),
                  {{"w.wav", Wav(60, 1), int32_t(given.low), int32_t(given.high)}});
}

// Only WAV files go into a sound archive: anything else is refused by name, no archive is
// left and an archive already there stays as it was.
TEST(Tolvek, FilesThatAreNoWavAreRefused) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Wav(50, 1));
    WritePNG(dir + "/picture.png", MakeIndexed(4, 4, 1));
    WritePNG(dir + "/renamed.wav", MakeIndexed(4, 4, 2));
    WriteFile(dir + "/empty.wav", "");
    // the head of a video: a RIFF file of another kind than WAVE, with a chunk list
    static const char avi[] = "RIFF\x1c\0\0\0AVI LIST\x10\0\0\0hdrlavih\x04\0\0\0\0\0\0\0";
    WriteFile(dir + "/riff.wav", std::string(avi, sizeof avi - 1));
    const std::string old = Wav(50, 7);
    for (const char *name : {"picture.png", "renamed.wav", "empty.wav", "riff.wav"}) {
        SCOPED_TRACE(name);
        WriteFile(dir + "/old.snd", old);
        ToolRun r = RunTool("tolvek", {}, dir, std::string("old.snd\na.wav\n1\n1\n") + name + "\n1\n2\n");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(std::string("\nNot a WAV file: ") + name + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir + "/old.snd"), old);
        for (const std::string &f : ListDir(dir))
            EXPECT_NE(f.rfind(".tmp-", 0), 0u) << f;
    }
}

// A WAV file the engine would not play is refused with the reason the engine's log gives for it
// (the kit's one check of a WAV file): rates of 0 and 1 Hz, 0 and 256 channels, a sample size,
// a format other than plain PCM, a data chunk past the end of the file. No archive is left, and
// one already there stays as it was.
TEST(Tolvek, WavFilesTheEngineWouldNotPlayAreRefusedWithTheirReason) {
    using sfxtest::MakeWav;
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Wav(50, 1));
    sfxtest::Bytes pastEnd = MakeWav(22050, 16, 1, sfxtest::Bytes(100, 0));
    sfxtest::PatchU32(&pastEnd, pastEnd.size() - 100 - 4, 1000);
    const struct {
        const char *name;
        sfxtest::Bytes wav;
        const char *reason;
    } cases[] = {
        {"rate0.wav", MakeWav(0, 16, 1, sfxtest::Bytes(100, 0)),
         "Unsupported sample rate (0 Hz; sounds of 1000 to 384000 Hz are played)"},
        {"rate1.wav", MakeWav(1, 16, 1, sfxtest::Bytes(24000, 0)),
         "Unsupported sample rate (1 Hz; sounds of 1000 to 384000 Hz are played)"},
        {"none.wav", MakeWav(22050, 16, 0, sfxtest::Bytes(100, 0)),
         "Unsupported number of channels (only mono or stereo supported) (0 channels)"},
        {"many.wav", MakeWav(22050, 8, 256, sfxtest::Bytes(512, 0)),
         "Unsupported number of channels (only mono or stereo supported) (256 channels)"},
        {"deep.wav", MakeWav(22050, 24, 1, sfxtest::Bytes(99, 0)),
         "Unsupported sample size (only 8-bit or 16-bit supported) (24 bits)"},
        {"wide.wav",
         sfxtest::Riff({sfxtest::Chunk("fmt ", sfxtest::FmtBody(96000, 16, 2, 0xFFFE, 22)),
                        sfxtest::Chunk("data", sfxtest::Bytes(400, 0))}),
         "Unsupported sample format (only PCM supported) (format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it "
         "as plain PCM, format tag 1)"},
        {"cut.wav", pastEnd,
         "Corrupted or unrecognized WAV file (its data chunk says 1000 bytes; the file holds 100 after its "
         "start)"},
    };
    const std::string old = Wav(50, 7);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sfxtest::WriteFile(dir + "/" + c.name, c.wav));
        WriteFile(dir + "/old.snd", old);
        ToolRun r = RunTool("tolvek", {}, dir, std::string("old.snd\na.wav\n1\n1\n") + c.name + "\n1\n2\n");
        EXPECT_EQ(r.exitCode, 1);
        const std::string line =
            std::string("\nNot a sound the engine plays: ") + c.name + ": " + c.reason + "\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
        EXPECT_EQ(ReadFile(dir + "/old.snd"), old);
        for (const std::string &f : ListDir(dir))
            EXPECT_NE(f.rfind(".tmp-", 0), 0u) << f;
    }
}

// The archive is written over regular files only: a FIFO, a folder, or a symbolic link to a
// FIFO named as the archive is refused with its kind, and left as it was.
TEST(Tolvek, TargetsThatAreNoRegularFilesAreRefused) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Wav(50, 1));
    ASSERT_EQ(mkfifo((dir + "/pipe.snd").c_str(), 0666), 0);
    ASSERT_EQ(symlink("pipe.snd", (dir + "/link.snd").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/folder.snd").c_str(), 0777), 0);
    const struct {
        const char *name;
        const char *kind;
    } cases[] = {{"pipe.snd", "FIFO"}, {"link.snd", "FIFO"}, {"folder.snd", "folder"}};
    ToolOptions options;
    options.timeoutSeconds = 20; // a FIFO opened for writing would block
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        options.input = std::string(c.name) + "\na.wav\n1\n2\n";
        ToolRun r = RunTool("tolvek", {}, dir, options);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(
            r.err.find(std::string("create failure: ") + c.name + ": not a regular file (" + c.kind + ")\n"),
            std::string::npos)
            << r.err;
    }
    struct stat st;
    ASSERT_EQ(lstat((dir + "/pipe.snd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat((dir + "/link.snd").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"a.wav", "folder.snd", "link.snd", "pipe.snd"}));
}

// A disk that fills up while the archive is written: the write failure is reported with its
// reason and the archive that was there stays whole.
TEST(Tolvek, FullDiskKeepsTheOldArchive) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Wav(20000, 1)); // more than the stream buffers: the copy itself fails
    const std::string old = "an archive the user already had";
    WriteFile(dir + "/old.snd", old);
    ToolOptions full;
    full.fileSizeLimit = 2000;
    full.fileSizeSignal = true; // the limit as a shell sets it: the tool must not be killed
    full.input = "old.snd\na.wav\n1\n2\n";
    ToolRun r = RunTool("tolvek", {}, dir, full);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\nError writing to "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("old.snd: File too large\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir + "/old.snd"), old);
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"a.wav", "old.snd"}));
}

// Runs tolvek in dir on a terminal of its own, typing the input; returns what the terminal showed
// and the exit status.
struct TerminalRun {
    int exitCode = -1;
    std::string screen;
};
TerminalRun RunAtTerminal(const std::string &dir, const std::string &typed) {
    TerminalRun run;
    int master = -1;
    const std::string exe = std::string(TK_BIN_DIR) + "/tolvek";
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(exe.c_str(), exe.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid < 0) return run;
    if (write(master, typed.data(), typed.size()) != ssize_t(typed.size())) ADD_FAILURE() << "typing failed";
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
            run.screen.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break; // EIO: the program ended and closed the terminal
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    close(master);
    return run;
}

// Typed at a terminal, the name of an archive that exists is replaced only when the user says
// yes; an answer list piped in replaces it without asking (the editor's export relies on it).
TEST(Tolvek, ExistingArchiveAsksAtATerminal) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Wav(50, 1));
    const std::string old = "an archive the user already had";
    const struct {
        const char *answer;
        bool replaced;
    } cases[] = {{"n", false}, {"", false}, {"no", false}, {"y", true}, {"yes", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        WriteFile(dir + "/old.snd", old);
        TerminalRun r = RunAtTerminal(dir, std::string("old.snd\n") + c.answer + "\na.wav\n1\n2\n\n");
        EXPECT_NE(r.screen.find("old.snd exists. Replace it? (y/n)  "), std::string::npos) << r.screen;
        if (c.replaced) {
            EXPECT_EQ(r.exitCode, 0) << r.screen;
            ExpectArchive(ReadFile(dir + "/old.snd"), {{"a.wav", Wav(50, 1), 1, 2}});
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.screen;
            EXPECT_NE(r.screen.find("Canceled."), std::string::npos) << r.screen;
            EXPECT_EQ(ReadFile(dir + "/old.snd"), old);
        }
        EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"a.wav", "old.snd"}));
    }
    // A new archive is not asked about.
    TerminalRun r = RunAtTerminal(dir, "new.snd\na.wav\n3\n4\n\n");
    EXPECT_EQ(r.exitCode, 0) << r.screen;
    EXPECT_EQ(r.screen.find("Replace it?"), std::string::npos) << r.screen;
    ExpectArchive(ReadFile(dir + "/new.snd"), {{"a.wav", Wav(50, 1), 3, 4}});
}

// Typed at a terminal, Enter alone at the group or sample prompt keeps the previous number and
// goes on to the next question (each is asked once). The typing ends with the terminal's end of
// input (^D), so that a tool that asked again would still come to an end.
TEST(Tolvek, EmptyAnswersAtATerminalKeepThePreviousNumbers) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/a.wav", Wav(50, 1));
    TerminalRun r = RunAtTerminal(dir, "new.snd\na.wav\n4\n9\na.wav\n\n\na.wav\n  \n7\n\n\x04");
    EXPECT_EQ(r.exitCode, 0) << r.screen;
    ExpectArchive(ReadFile(dir + "/new.snd"),
                  {{"a.wav", Wav(50, 1), 4, 9}, {"a.wav", Wav(50, 1), 4, 9}, {"a.wav", Wav(50, 1), 4, 7}});
    size_t asked = 0;
    for (size_t at = r.screen.find("Group no:"); at != std::string::npos;
         at = r.screen.find("Group no:", at + 1))
        ++asked;
    EXPECT_EQ(asked, 3u) << r.screen;
    EXPECT_EQ(r.screen.find("Not a number"), std::string::npos) << r.screen;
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
