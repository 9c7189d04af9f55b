// dravik: command line, PNG names, the definition file text, forced palettes,
// pixel-exact PNGs and the files it cannot write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/engine_reader.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/bytes.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

using namespace tkt;
using namespace tooltest;

namespace {

const char *kBanner = "\nDRAVIK v0.2  (2010-07-12)\n";
const char *kUsage = "\n"
                     "Usage: dravik [options] <infilename[.sff]> <outfilestr>\n"
                     "\n"
                     "Note: <outfilestr> should not have an extension.\n"
                     "Warning: DRAVIK will overwrite files without confirmation.\n"
                     "\n"
                     "Options:\n"
                     " -h -?  Prints this help message\n"
                     " -f[n]  Forces all files to have the palette of the nth frame (n defaults to 0)\n";

std::string DefHead(const std::string &prefix) {
    return "[Output]\n"
           "filename = " +
           prefix +
           ".sff\n"
           "\n[Option]\n"
           "input.dir =\n"
           "sprite.compress.5 = lz5 ;none/lz5/rle5\n"
           "sprite.compress.8 = png8 ;none/rle8/png8\n"
           "sprite.compress.24 = png24 ;none/png24\n"
           "sprite.compress.32 = png32 ;none/png32\n"
           "sprite.decompressonload = 0 ;0/1\n"
           "sprite.detectduplicates = 0 ;0/1\n"
           "sprite.autocrop = 1 ;0/1\n"
           "pal.detectduplicates = 1 ;0/1\n"
           "pal.discardduplicates = 1 ;0/1\n\n"
           "\n[Pal]\n"
           ";Enter pals here (png or act files)\n"
           ";0,0, filename.png, 0,255 ;grp,idx, fname, startcol,endcol\n"
           "\n[Option]\n"
           "sprite.usepal = -1 ;Set this to the right pal\n"
           "\n[Sprite]\n";
}

// One sprite line of the definition file.
std::string Line(int group, int index, const char *name, int x, int y) {
    char buf[512];
    snprintf(buf, sizeof buf, "%4i,%2i, %20s, %3i,%3i\n", group, index, name, x, y);
    return buf;
}

// Builds dir/a.sff with kelbin2 from the definition's [Sprite] lines.
void BuildArchive(const std::string &dir, const std::string &body) {
    WriteFile(dir + "/a.def", "[Output]\nfilename = a.sff\n" + body);
    ToolRun r = RunTool("kelbin2", {"a.def"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// Checks a PNG written by the extractor against the engine's sprite.
void ExpectPngIsSprite(const std::string &path, const EngineSprite &s, const std::vector<uint8_t> *palette) {
    Picture p;
    ASSERT_TRUE(ReadPNG(path, &p)) << path;
    EXPECT_EQ(p.width, s.width);
    EXPECT_EQ(p.height, s.height);
    EXPECT_EQ(p.pixels, s.pixels);
    if (s.depth <= 8) {
        EXPECT_EQ(p.bpp, 8);
        ASSERT_NE(palette, nullptr);
        ASSERT_GE(p.palette.size() * 4, palette->size());
        for (size_t i = 0; i * 4 < palette->size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(p.palette[i][0], (*palette)[i * 4]);
            EXPECT_EQ(p.palette[i][1], (*palette)[i * 4 + 1]);
            EXPECT_EQ(p.palette[i][2], (*palette)[i * 4 + 2]);
        }
    } else {
        EXPECT_EQ(p.bpp, s.depth);
    }
}

} // namespace

TEST(DravikCli, UsageAndOptionErrors) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out; // after the banner
    };
    std::vector<Case> cases = {
        {{}, 0, kUsage},
        {{"-h"}, 0, kUsage},
        {{"-?", "a.sff", "x"}, 0, kUsage},
        {{"a.sff"}, 0, kUsage}, // no output prefix
        {{"-x", "a.sff", "x"}, 1, "Error: Invalid option -x\n\n"},
        {{"-q"}, 1, "Error: Invalid option -q\n\n"},
    };
    std::string dir = ScratchDir();
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        ToolRun r = RunTool("dravik", c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, kBanner + c.out);
    }
}

TEST(Dravik, NamesDefinitionAndPixels) {
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/out").c_str(), 0777), 0);
    Picture a = MakeIndexed(5, 3, 1), b = MakeIndexed(7, 2, 2), c = MakeTrueColour(3, 3, 24, 3),
            d = MakeTrueColour(4, 2, 32, 4);
    WritePNG(dir + "/a.png", a);
    WritePNG(dir + "/b.png", b);
    WritePNG(dir + "/c.png", c);
    WritePNG(dir + "/d.png", d);
    BuildArchive(dir, "[Option]\nsprite.compress.8 = rle8\nsprite.compress.24 = png24\n[Sprite]\n"
                      "10,0, a.png, 10, 20\n10,1, b.png, -3, 4\n10,2, a.png, 1, 1\n2000,30, c.png, 0, "
                      "-100\n65535,65535, d.png, 5, 5\n");
    // The archive name's extension is cut and tried again with it.
    ToolRun r = RunTool("dravik", {"a.sff", "out/x"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, std::string(kBanner) + "Loading... done.\n" +
                         "Writing out/x000.png...\n done.\n"
                         "Writing out/x001.png...\n done.\n"
                         "Writing out/x002.png...\n done.\n"
                         "Writing out/x003.png...\n done.\n"
                         "Writing out/x004.png...\n done.\n");
    EXPECT_EQ(ReadFile(dir + "/out/x-sff.def"),
              DefHead("out/x") + Line(10, 0, "out/x000.png", 10, 20) + Line(10, 1, "out/x001.png", -3, 4) +
                  Line(10, 2, "out/x002.png", 1, 1) + Line(2000, 30, "out/x003.png", 0, -100) +
                  Line(65535, 65535, "out/x004.png", 5, 5));
    std::vector<EngineSprite> sprites;
    ASSERT_TRUE(EngineReadArchive(dir + "/a.sff", &sprites));
    ASSERT_EQ(sprites.size(), 5u);
    for (size_t k = 0; k < sprites.size(); k++) {
        SCOPED_TRACE(k);
        char name[64];
        snprintf(name, sizeof name, "/out/x%03zu.png", k);
        ExpectPngIsSprite(dir + name, sprites[k], &sprites[k].palette);
    }
    // The linked sprite (10,2) was written as a PNG of its own.
    EXPECT_EQ(ReadFile(dir + "/out/x002.png"), ReadFile(dir + "/out/x000.png"));
}

TEST(Dravik, ForcedPalette) {
    std::string dir = ScratchDir();
    Picture a = MakeIndexed(4, 4, 1), b = MakeIndexed(4, 4, 2), t = MakeTrueColour(2, 2, 24, 3);
    WritePNG(dir + "/a.png", a);
    WritePNG(dir + "/b.png", b);
    WritePNG(dir + "/t.png", t);
    BuildArchive(dir, "[Sprite]\n0,0, a.png, 0, 0\n0,1, b.png, 0, 0\n0,2, t.png, 0, 0\n");
    std::vector<EngineSprite> sprites;
    ASSERT_TRUE(EngineReadArchive(dir + "/a.sff", &sprites));
    struct Case {
        const char *option;
        int paletteOf; // sprite whose palette every indexed PNG carries, -1 its own
    };
    for (Case c : {Case{"-f1", 1}, Case{"-f", 0}, Case{"-f5", -1}, Case{"-f2", -1}}) {
        SCOPED_TRACE(c.option);
        ToolRun r = RunTool("dravik", {c.option, "a", "x"}, dir);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        for (size_t k = 0; k < 3; k++) {
            SCOPED_TRACE(k);
            const std::vector<uint8_t> &pal =
                c.paletteOf < 0 ? sprites[k].palette : sprites[size_t(c.paletteOf)].palette;
            char name[32];
            snprintf(name, sizeof name, "/x%03zu.png", k);
            ExpectPngIsSprite(dir + name, sprites[k], &pal);
        }
    }
}

TEST(Dravik, FourDigitNamesFromSprite1000) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/p.png", MakeIndexed(1, 1, 5));
    std::string lines = "[Sprite]\n";
    for (int k = 0; k < 1001; k++)
        lines += "1," + std::to_string(k) + ", p.png, 0, 0\n";
    BuildArchive(dir, lines);
    ToolRun r = RunTool("dravik", {"a.sff", "x"}, dir);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(FileExists(dir + "/x999.png"));
    EXPECT_TRUE(FileExists(dir + "/x1000.png"));
    EXPECT_FALSE(FileExists(dir + "/x0999.png"));
    std::string def = ReadFile(dir + "/x-sff.def");
    EXPECT_NE(def.find(Line(1, 999, "x999.png", 0, 0) + Line(1, 1000, "x1000.png", 0, 0)), std::string::npos);
}

TEST(Dravik, FailuresAreReported) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(3, 3, 1));
    WritePNG(dir + "/b.png", MakeIndexed(3, 3, 2));
    BuildArchive(dir, "[Sprite]\n0,0, a.png, 0, 0\n0,1, b.png, 0, 0\n");

    ToolRun r = RunTool("dravik", {"missing.sff", "x"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, std::string(kBanner) + "Loading...Can't load missing");

    WriteFile(dir + "/bad.sff", "VandelorSpr"); // truncated header
    r = RunTool("dravik", {"bad.sff", "x"}, dir);
    EXPECT_EQ(r.exitCode, 1);

    r = RunTool("dravik", {"a", "nofolder/x"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Can't create nofolder/x-sff.def"), std::string::npos) << r.out;

    // A PNG that cannot be written is reported, makes the run fail and is not
    // listed in the definition file.
    ASSERT_EQ(mkdir((dir + "/y001.png").c_str(), 0777), 0);
    r = RunTool("dravik", {"a", "y"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Can't write y001.png\n"), std::string::npos) << r.out;
    std::string def = ReadFile(dir + "/y-sff.def");
    EXPECT_NE(def.find("y000.png"), std::string::npos);
    EXPECT_EQ(def.find("y001.png"), std::string::npos);

    // A write that fails on the way (a full disk) is caught as well, and the
    // half-written file is removed.
    if (FileExists("/dev/full")) {
        ASSERT_EQ(symlink("/dev/full", (dir + "/z000.png").c_str()), 0);
        r = RunTool("dravik", {"a", "z"}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.out.find("Can't write z000.png\n"), std::string::npos) << r.out;
        EXPECT_EQ(ReadFile(dir + "/z-sff.def").find("z000.png"), std::string::npos);
        EXPECT_FALSE(FileExists(dir + "/z000.png"));
    }
}

TEST(DravikFuzz, DamagedArchivesNeverCrash) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(9, 7, 1));
    WritePNG(dir + "/t.png", MakeTrueColour(5, 3, 32, 2));
    BuildArchive(dir,
                 "[Option]\nsprite.compress.32 = png32\n[Sprite]\n0,2, t.png, 0, 0\n"
                 "[Option]\nsprite.removecolors = 32,255\nsprite.compress.5 = lz5\n[Pal]\n1,0, a.png, 0, 31\n"
                 "[Option]\nsprite.usepal = 1,0\n[Sprite]\n0,0, a.png, 1, 1\n0,1, a.png, 2, 2\n");
    const std::string good = ReadFile(dir + "/a.sff");
    ASSERT_GT(good.size(), 512u);
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 60; round++) {
        std::string bytes = good;
        if (round % 5 == 4) {
            bytes.resize(next() % bytes.size()); // truncated
        } else {
            for (int e = 0, n = 1 + int(next() % 6); e < n; e++)
                bytes[next() % bytes.size()] = char(next() & 0xFF);
        }
        WriteFile(dir + "/bad.sff", bytes);
        ToolRun r = RunTool("dravik", {"bad.sff", "x"}, dir);
        SCOPED_TRACE(round);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode;
        ASSERT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        ASSERT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }
}
