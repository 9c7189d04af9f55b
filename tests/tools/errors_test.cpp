// What the three archive tools say when a run fails, as a user running them in a terminal or a
// script meets it: the reason on standard error and not on standard output (which a caller may
// keep as a log or read for what was done), and an exit status that is not 0. The usage asked
// for goes to standard output with status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tool_runner.h"

using namespace tkt;

namespace {

// A failing run: the program, its arguments, its answers on standard input, the exit status and
// the words of the reason.
struct Failing {
    const char *program;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string reason;
};

std::string CommandLine(const Failing &c) {
    std::string text = c.program;
    for (const std::string &a : c.args)
        text += " " + a;
    if (!c.input.empty()) text += "  (answers: " + c.input + ")";
    return text;
}

// In dir: a picture, a definition that builds it, the archive built from it (a.sff), a definition
// naming a picture that is not there, a text file, a folder, a file in a folder's place and WAV
// files, one of them no WAV.
void MakeInputs(const std::string &dir) {
    WritePNG(dir + "/a.png", MakeIndexed(3, 3, 1));
    WriteFile(dir + "/a.def",
              "[Output]\nfilename = a.sff\n[Option]\nsprite.usepal = -1\n[Sprite]\n0,0, a.png, 0, 0\n");
    const ToolRun built = RunTool("kelbin2", {"a.def"}, dir);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    WriteFile(dir + "/gone.def", "[Output]\nfilename = gone.sff\n[Sprite]\n0,0, gone.png, 0, 0\n");
    WriteFile(dir + "/badline.def", "[Output]\nfilename = bad.sff\n[Sprite]\n70000,0, a.png, 0, 0\n");
    WriteFile(dir + "/list.txt", "out.sff\na.png\n0\n0\n0\n0\n");
    WriteFile(dir + "/text.sff", "these are not the bytes of a sprite archive\n");
    WriteFile(dir + "/empty.sff", "");
    WriteFile(dir + "/plain", "a file where a folder would be");
    // the archive under the name of dravik's first picture
    WriteFile(dir + "/x000.png", ReadFile(dir + "/a.sff"));
    ASSERT_EQ(mkdir((dir + "/folder.def").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir + "/folder.wav").c_str(), 0777), 0);
    const sfxtest::Bytes wav = sfxtest::MakeWav(22050, 8, 1, sfxtest::Bytes(200, 128));
    sfxtest::WriteFile(dir + "/hit.wav", wav);
    WritePNG(dir + "/picture.wav", MakeIndexed(4, 4, 2));
    // a WAV the engine would not play: 3 channels
    sfxtest::WriteFile(dir + "/three.wav", sfxtest::MakeWav(22050, 16, 3, sfxtest::Bytes(600, 0)));
}

} // namespace

// Every failing command line of every tool: a missing file, a bad option, a bad value, an input
// that cannot be read or is not what it should be, an output that cannot be written.
TEST(ToolErrors, EveryFailureSaysWhyOnStandardError) {
    const std::string dir = ScratchDir();
    ASSERT_NO_FATAL_FAILURE(MakeInputs(dir));
    const std::string longName(400, 'n');
    const std::vector<Failing> cases = {
        // kelbin2: the command line
        {"kelbin2", {"-x", "a.def"}, "", 1, "Error: Invalid option -x"},
        {"kelbin2", {"-txt", "a.def"}, "", 1, "Error: Invalid option -txt"},
        {"kelbin2", {"a.def", "-o"}, "", 1, "Error: Output filename needed for -o"},
        {"kelbin2", {"-txt2def", "list.txt"}, "", 1, "Error: Output filename needed for -txt2def"},
        {"kelbin2", {longName + ".def"}, "", 1, "Error: Path too long: nnn"},
        // kelbin2: the build
        {"kelbin2",
         {"missing.def"},
         "",
         1,
         "Error opening input file missing.def: No such file or directory"},
        {"kelbin2",
         {"folder.def"},
         "",
         1,
         "Error opening input file folder.def: not a regular file (folder)"},
        {"kelbin2", {"gone.def"}, "", 1, "Error reading png file gone.png: No such file or directory"},
        {"kelbin2", {"-v", "gone.def"}, "", 1, "There was an error making the SFF file: Error reading png"},
        {"kelbin2", {"-q", "gone.def"}, "", 1, "Error reading png file gone.png"},
        {"kelbin2", {"badline.def"}, "", 1, "Sprite group and index must be numbers from 0 to 65535."},
        {"kelbin2", {"-o", "a.def", "a.def"}, "", 1, "Error: Output file a.def is the input file a.def"},
        {"kelbin2", {"-o", "plain/x.sff", "a.def"}, "", 1, "Error writing to plain/x.sff: "},
        // kelbin2: the conversion
        {"kelbin2",
         {"-txt2def", "-o", "x.def", "missing.txt"},
         "",
         1,
         "Error opening input file missing.txt: No such file or directory"},
        {"kelbin2",
         {"-txt2def", "-o", "list.txt", "list.txt"},
         "",
         1,
         "Input and output filename cannot be the same"},
        // dravik
        {"dravik", {}, "", 2, "Error: Archive and output prefix needed"},
        {"dravik", {"a.sff"}, "", 2, "Error: Output prefix needed: dravik [options] a.sff <outfilestr>"},
        {"dravik", {"-x", "a.sff", "x"}, "", 1, "Error: Invalid option -x"},
        {"dravik", {"-fx", "a.sff", "x"}, "", 1, "Error: Invalid option -fx: -f takes a sprite number"},
        {"dravik", {longName, "x"}, "", 1, "Error: Name too long: nnn"},
        {"dravik", {"missing.sff", "x"}, "", 1, "Can't load missing"},
        {"dravik", {"text.sff", "x"}, "", 1, "Can't load text: text.sff is not a sprite archive"},
        {"dravik", {"empty.sff", "x"}, "", 1, "Can't load empty: "},
        {"dravik", {"folder.def", "x"}, "", 1, "Can't read folder.def: "},
        {"dravik", {"a.sff", "plain/x"}, "", 1, "Can't create folder plain: a file of that name is there"},
        {"dravik", {"x000.png", "x"}, "", 1, "Can't write x000.png: it is the archive being extracted"},
        // tolvek: the command line and the answers
        {"tolvek", {"-x"}, "", 1, "Error: Invalid option -x"},
        {"tolvek", {}, "", 1, "Canceled."},
        {"tolvek", {}, "\n", 1, "Canceled."},
        {"tolvek", {}, "out.snd\nmissing.wav\n", 1, "No such file: missing.wav"},
        {"tolvek", {}, "out.snd\nfolder.wav\n", 1, "Can't open folder.wav: not a regular file (folder)"},
        {"tolvek", {}, "out.snd\npicture.wav\n", 1, "Not a WAV file: picture.wav"},
        {"tolvek", {}, "out.snd\nthree.wav\n1\n1\n", 1, "Not a sound the engine plays: three.wav: "},
        {"tolvek", {}, "hit.wav\nhit.wav\n", 1, "Can't read hit.wav: it is the output SND file hit.wav"},
        {"tolvek",
         {},
         "folder.wav\nhit.wav\n1\n1\n",
         1,
         "create failure: folder.wav: not a regular file (folder)"},
        {"tolvek", {}, "plain/x.snd\nhit.wav\n1\n1\n", 1, "create failure: plain/x.snd: "},
    };
    for (const Failing &c : cases) {
        SCOPED_TRACE(CommandLine(c));
        ToolOptions options;
        options.input = c.input;
        options.timeoutSeconds = 60;
        const ToolRun r = RunTool(c.program, c.args, dir, options);
        EXPECT_EQ(CrashReason(r), "") << r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << "standard error:\n"
                                                           << r.err << "\nstandard output:\n"
                                                           << r.out;
        EXPECT_EQ(r.out.find(c.reason), std::string::npos) << "standard output:\n" << r.out;
        // a reason ends its line, so that what comes after it (a shell's prompt) stands apart
        EXPECT_EQ(r.err.empty() ? '\n' : r.err.back(), '\n') << r.err;
    }
    // nothing was written in the user's folder but the archive the fixtures built
    for (const char *made : {"x-sff.def", "x001.png", "x.def", "out.snd", "bad.sff", "gone.sff"})
        EXPECT_FALSE(FileExists(dir + "/" + made)) << made;
}

// The usage asked for, and kelbin2 run without arguments, go to standard output with status 0.
TEST(ToolErrors, TheUsageGoesToStandardOutput) {
    const std::string dir = ScratchDir();
    const struct {
        const char *program;
        std::vector<std::string> args;
        const char *usage;
    } cases[] = {
        {"kelbin2", {"-h"}, "Usage: kelbin2 [options] [-o <out_file>] <in_file>\n"},
        {"kelbin2", {"-?"}, "Usage: kelbin2 [options] [-o <out_file>] <in_file>\n"},
        {"kelbin2", {}, "Usage: kelbin2 [options] [-o <out_file>] <in_file>\n"},
        {"dravik", {"-h"}, "Usage: dravik [options] <infilename[.sff]> <outfilestr>\n"},
        {"dravik", {"-?"}, "Usage: dravik [options] <infilename[.sff]> <outfilestr>\n"},
        {"dravik", {"--help"}, "Usage: dravik [options] <infilename[.sff]> <outfilestr>\n"},
        {"tolvek", {"-h"}, "Usage: tolvek [-h]\n"},
        {"tolvek", {"-?"}, "Usage: tolvek [-h]\n"},
        {"tolvek", {"--help"}, "Usage: tolvek [-h]\n"},
    };
    for (const auto &c : cases) {
        std::string what = c.program;
        for (const std::string &a : c.args)
            what += " " + a;
        SCOPED_TRACE(what);
        const ToolRun r = RunTool(c.program, c.args, dir);
        EXPECT_EQ(CrashReason(r), "") << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}
