// The archive tools never write over a file they read: kelbin2's archive or converted list,
// dravik's pictures and definition file, tolvek's sound archive, named after one of their
// inputs in any way that reaches it (the same name, another spelling, another letter case, '\'
// separators, a hard or symbolic link, a linked folder), are refused before anything is
// written, with exit status 1, and the folder stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tool_runner.h"

using namespace tkt;

namespace {

// What a folder holds, name by name: the kind, the modification time and the bytes (a link: its
// target). Links are not followed.
std::map<std::string, std::string> Snapshot(const std::string &dir) {
    std::map<std::string, std::string> out;
    for (const std::string &name : ListDir(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
        if (S_ISLNK(st.st_mode)) {
            char target[512] = "";
            const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            what += "link " + std::string(target, n > 0 ? (size_t)n : 0);
        } else if (S_ISREG(st.st_mode)) {
            what += "file " + ReadFile(path);
        } else {
            what += "other";
        }
        out[name] = what;
    }
    return out;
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
         [](const std::string &out) {
             return "Can't read hit.wav: it is the output SND file " + out + "\n";
         }},
    };
    return cases;
}

TEST(ToolOutputs, AnOutputNamedAfterAnInputIsRefused) {
    for (const ToolCase &tool : ToolCases()) {
        for (const Way &way : Ways()) {
            SCOPED_TRACE(std::string(tool.what) + ", by " + way.what);
            const std::string dir = FreshDir("case");
            const std::string output = way.name(tool.input);
            ASSERT_NO_FATAL_FAILURE(MakeInputs(dir, output));
            ASSERT_NO_FATAL_FAILURE(way.prepare(dir, tool.input, output));
            std::string program, input;
            std::vector<std::string> args;
            tool.make(output, &program, &args, &input);
            const std::map<std::string, std::string> before = Snapshot(dir);
            ToolOptions options;
            options.input = input;
            options.timeoutSeconds = 60;
            const ToolRun run = RunTool(program, args, dir, options);
            if (!way.reachesInput) {
                // the check refuses no output of its own: the run writes it
                EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
                const std::map<std::string, std::string> after = Snapshot(dir);
                for (const auto &b : before)
                    EXPECT_EQ(after.at(b.first), b.second) << b.first;
                EXPECT_TRUE(FileExists(dir + "/" + output)) << run.out;
                continue;
            }
            EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
            EXPECT_NE(run.out.find(tool.refusal(output)), std::string::npos) << run.out;
            EXPECT_EQ(Snapshot(dir), before) << "the folder changed:\n" << run.out;
        }
    }
}

} // namespace
