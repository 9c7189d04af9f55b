// kelbin2: command line, archive bytes, linking, cropping, colour removal,
// palettes, list conversion, statistics and failure handling. Built archives
// are also read back through the engine's reader and compared with the sources.
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <sys/stat.h>
#include <zlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/graphics/codecs.h"
#include "tests/tools/engine_reader.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/bytes.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

using namespace tkt;
using namespace tooltest;

namespace {

const char *kBanner = "Kelbin ver 2.01beta  (2026-11-02)\n";

const char *kUsage = "\n"
                     "Usage: kelbin2 [options] [-o <out_file>] <in_file>\n"
                     "Options: c - automatically crop images and adjust axes\n"
                     "         f - link duplicate files\n"
                     "         o - override output filename\n"
                     "         p - link duplicate successive palettes\n"
                     "         q - quiet mode (except warnings & errors)\n"
                     "         Q - very quiet mode (no errors)\n"
                     "         v - verbose mode (reports linked/cropped/etc sprites and palettes)\n"
                     "         V - very verbose mode (reports everything)\n"
                     "         txt2def - convert in_file (sff1 .txt) to out_file (sff2 .def)\n"
                     "\n"
                     "Use -c -f -p to generate the smallest file.\n"
                     "Command-line options may be overridden by options specified in the def file.\n"
                     "\n";

struct Built {
    ToolRun run;
    SffFile sff;
    bool parsed = false;
};

// Writes the definition as in.def in dir and runs kelbin2 on it there.
Built Build(const std::string &dir, const std::string &def, std::vector<std::string> args = {},
            const std::string &output = "out.sff") {
    WriteFile(dir + "/in.def", def);
    args.push_back("in.def");
    Built b;
    b.run = RunTool("kelbin2", args, dir);
    b.parsed = ParseSff(ReadFile(dir + "/" + output), &b.sff);
    return b;
}

std::string Data(const SffFile &f, size_t sprite) {
    return f.SpriteData(sprite);
}

std::string Bytes(const std::vector<uint8_t> &v) {
    return std::string(v.begin(), v.end());
}

// The palette as the archive stores it: RGBA, colour 0 transparent.
std::string StoredPalette(const std::vector<Rgb> &pal, int first = 0, int last = 255) {
    std::string s;
    for (int i = first; i <= last; i++) {
        const Rgb &c = pal.at(size_t(i));
        s += char(c[0]);
        s += char(c[1]);
        s += char(c[2]);
        s += char(i == first ? 0 : 255);
    }
    return s;
}

// Compares the engine's view of a sprite with its source picture.
void ExpectSpriteEquals(const EngineSprite &s, const Picture &p) {
    ASSERT_EQ(s.width, p.width);
    ASSERT_EQ(s.height, p.height);
    if (p.bpp == 8) {
        EXPECT_LE(s.depth, 8);
        EXPECT_EQ(s.pixels, p.pixels);
        ASSERT_EQ(s.palette.size(), 1024u);
        for (size_t i = 0; i < 256; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s.palette[i * 4], p.palette.at(i)[0]);
            EXPECT_EQ(s.palette[i * 4 + 1], p.palette.at(i)[1]);
            EXPECT_EQ(s.palette[i * 4 + 2], p.palette.at(i)[2]);
        }
    } else {
        EXPECT_EQ(s.depth, p.bpp);
        EXPECT_EQ(s.pixels, p.pixels);
    }
}

const char *kHead = "[Output]\nfilename = out.sff\n";

} // namespace

// ---- command line ----------------------------------------------------------------

TEST(Kelbin2Cli, UsageAndArgumentErrors) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out; // after the banner
        std::string err;
    };
    std::vector<Case> cases = {
        {{}, 0, kUsage, ""},
        {{"-h"}, 0, kUsage, ""},
        {{"-?", "in.def"}, 0, kUsage, ""},
        {{"-x"}, 1, "", "Error: Invalid option -x\n\n"},
        {{"-txt"}, 1, "", "Error: Invalid option -txt\n\n"},
        {{"-o"}, 1, "", "Error: Output filename needed for -o\n\n"},
        {{"-o", "out.sff"}, 0, kUsage, ""}, // no input file
        {{"-txt2def"}, 0, kUsage, ""},      // no input file
        // a conversion writes the file -o names: without it nothing is converted
        {{"-txt2def", "list.txt"},
         1,
         "",
         "Error: Output filename needed for -txt2def: kelbin2 -txt2def -o <out_file> list.txt\n\n"},
        {{"-txt2def", "list.txt", "out.def"},
         1,
         "",
         "Error: Output filename needed for -txt2def: kelbin2 -txt2def -o <out_file> list.txt\n\n"},
        {{"-c", "-f", "-p", "-v"}, 0, kUsage, ""}, // options alone
    };
    std::string dir = ScratchDir();
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        ToolRun r = RunTool("kelbin2", c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, kBanner + c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{}) << "a refused command line writes nothing";
}

TEST(Kelbin2Cli, VerbosityGatesMessagesAndFailureExitsOne) {
    std::string dir = ScratchDir();
    // A definition that fails: the sprite file is missing. A group the builder
    // does not know gives a warning.
    std::string def = std::string(kHead) + "[Extra]\n[Sprite]\n0,0, missing.png, 0, 0\n";
    struct Case {
        std::vector<std::string> args;
        bool warning, error, info;
    };
    std::vector<Case> cases = {
        {{}, true, true, false},
        {{"-q"}, false, true, false},
        {{"-Q"}, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "default" : c.args[0]);
        Built b = Build(dir, def, c.args);
        EXPECT_EQ(b.run.exitCode, 1);
        EXPECT_EQ(b.run.out.find("Unrecognised group: [Extra]\n") != std::string::npos, c.warning)
            << b.run.out;
        const std::string error = "Error reading png file missing.png: No such file or directory\n";
        EXPECT_EQ(b.run.err.find(error) != std::string::npos, c.error) << b.run.err;
        EXPECT_EQ(b.run.err.find("\nThere was an error making the SFF file: " + error) != std::string::npos,
                  c.error);
        if (c.args == std::vector<std::string>{"-Q"}) {
            EXPECT_EQ(b.run.out, kBanner);
            EXPECT_EQ(b.run.err, "");
        }
        EXPECT_FALSE(FileExists(dir + "/out.sff"));
    }
}

TEST(Kelbin2Cli, FlagsAloneOrTogether) {
    std::string dir = ScratchDir();
    Picture p = MakeIndexed(6, 6, 3);
    for (int x = 0; x < 6; x++)
        p.pixels[size_t(x)] = 0; // an empty first row
    WritePNG(dir + "/a.png", p);
    WritePNG(dir + "/b.png", p);
    // Flags given together are the separate flags: -cf is -c -f (cropped, equal files linked),
    // as is -c -f; -c alone links nothing. A second plain argument is ignored.
    WriteFile(dir + "/in.def", std::string(kHead) + "[Sprite]\n0,0, a.png, 0, 0\n0,1, b.png, 0, 0\n");
    const struct {
        std::vector<std::string> args;
        bool linked;
    } cases[] = {{{"-cf", "in.def", "other.def"}, true},
                 {{"-c", "-f", "in.def"}, true},
                 {{"-qfc", "in.def"}, true},
                 {{"-c", "in.def"}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        unlink((dir + "/out.sff").c_str());
        ToolRun r = RunTool("kelbin2", c.args, dir);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        SffFile f;
        ASSERT_TRUE(ParseSff(ReadFile(dir + "/out.sff"), &f));
        EXPECT_EQ(f.sprites[0].height, 5);
        EXPECT_EQ(f.sprites[1].length == 0, c.linked);
    }
    // A group holding a letter that is no flag is refused whole, before anything is built; so
    // is -o anywhere but last in a group (its file name is the next argument).
    for (const char *bad : {"-cZ", "-fp-", "-oc", "-cfx"}) {
        SCOPED_TRACE(bad);
        unlink((dir + "/out.sff").c_str());
        ToolRun r = RunTool("kelbin2", {bad, "in.def"}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, std::string("Error: Invalid option ") + bad + "\n\n");
        EXPECT_FALSE(FileExists(dir + "/out.sff"));
    }
    ToolRun r = RunTool("kelbin2", {"-co", "named.sff", "in.def"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(FileExists(dir + "/named.sff"));
}

TEST(Kelbin2Cli, VeryVerboseReportsEverything) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(6, 5, 3));
    WritePNG(dir + "/t.png", MakeTrueColour(3, 2, 24, 3));
    WriteACT(dir + "/p.act", MakePalette(1));
    WriteFile(dir + "/in.def",
              std::string(kHead) + "[Pal]\n3,3, p.act\n[Sprite]\n0,0, a.png, 0, 0\n0,1, t.png, 0, 0\n");
    ToolRun r = RunTool("kelbin2", {"-V", "in.def"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char *line :
         {"Scanned a.png: 6x5x8\n", "Auto pal for a.png\n", "Scanned t.png: 3x2x24\n",
          "Reading palette from ACT file p.act.\n", "Reading palette from PNG file a.png.\n",
          "Processing sprites: done.                                      \n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.out.find("Auto pal for t.png"), std::string::npos);
    // Without -V none of the detail shows.
    r = RunTool("kelbin2", {"in.def"}, dir);
    EXPECT_EQ(r.out.find("Scanned"), std::string::npos);
}

// ---- archive bytes ---------------------------------------------------------------

TEST(Kelbin2Archive, HeaderNodesAndData) {
    std::string dir = ScratchDir();
    Picture a = MakeIndexed(5, 3, 1), b = MakeIndexed(7, 2, 2), c = MakeTrueColour(3, 3, 24, 3),
            d = MakeTrueColour(4, 2, 32, 4);
    WritePNG(dir + "/a.png", a);
    WritePCX(dir + "/b.pcx", b);
    WritePNG(dir + "/c.png", c);
    WritePNG(dir + "/d.png", d);
    Built r = Build(
        dir, std::string(kHead) +
                 "[Option]\nsprite.compress.8 = rle8\nsprite.compress.24 = none\nsprite.compress.32 = png32\n"
                 "[Sprite]\n1,0, a.png, 10, 20\n1,1, b.pcx, -3, 4\n2,0, c.png, 0, 0\n2,1, d.png, 5, 5\n");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    const SffFile &f = r.sff;
    EXPECT_EQ(f.version, 0x02000100u);
    EXPECT_EQ(f.compatVersion, 0x02000100u); // true-colour sprites need 2.01
    EXPECT_EQ(f.palOffset, 512u);
    EXPECT_EQ(f.palCount, 2u);
    EXPECT_EQ(f.spriteOffset, 512u + 2 * 16);
    EXPECT_EQ(f.spriteCount, 4u);
    EXPECT_EQ(f.ldataOffset, 512u + 2 * 16 + 4 * 28);
    EXPECT_EQ(f.tdataOffset, f.ldataOffset + f.ldataLength);
    EXPECT_EQ(f.tdataLength, 0u);
    EXPECT_EQ(f.bytes.size(), size_t(f.tdataOffset));
    // Every byte of the header that has no field is zero.
    for (size_t i = 16; i < 512; i++) {
        if (i < 24 || (i >= 28 && i < 36) || i >= 68) {
            ASSERT_EQ(f.bytes[i], 0) << i;
        }
    }

    // Automatic palettes, one per 8-bit sprite, 256 colours each.
    ASSERT_EQ(f.pals.size(), 2u);
    EXPECT_EQ(f.pals[0].group, 1);
    EXPECT_EQ(f.pals[0].index, 0);
    EXPECT_EQ(f.pals[0].colours, 256);
    EXPECT_EQ(f.pals[0].link, 0);
    EXPECT_EQ(f.pals[0].offset, 0u);
    EXPECT_EQ(f.pals[0].length, 1024u);
    EXPECT_EQ(f.pals[1].group, 1);
    EXPECT_EQ(f.pals[1].index, 1);
    EXPECT_EQ(f.pals[1].offset, 1024u);
    EXPECT_EQ(f.PaletteData(0), StoredPalette(a.palette));
    EXPECT_EQ(f.PaletteData(1), StoredPalette(b.palette));

    struct Want {
        int group, index, width, height, axisX, axisY, format, bpp, palette;
        const Picture *pic;
    };
    Want want[] = {{1, 0, 5, 3, 10, 20, 2, 8, 0, &a},
                   {1, 1, 7, 2, -3, 4, 2, 8, 1, &b},
                   {2, 0, 3, 3, 0, 0, 0, 24, 0, &c},
                   {2, 1, 4, 2, 5, 5, 12, 32, 0, &d}};
    uint32_t offset = 2048;
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const SffSprite &s = f.sprites[i];
        const Want &w = want[i];
        EXPECT_EQ(s.group, w.group);
        EXPECT_EQ(s.index, w.index);
        EXPECT_EQ(s.width, w.width);
        EXPECT_EQ(s.height, w.height);
        EXPECT_EQ(s.axisX, w.axisX);
        EXPECT_EQ(s.axisY, w.axisY);
        EXPECT_EQ(s.link, 0);
        EXPECT_EQ(s.format, w.format);
        EXPECT_EQ(s.bpp, w.bpp);
        EXPECT_EQ(s.offset, offset);
        EXPECT_EQ(s.palette, w.palette);
        EXPECT_EQ(s.flags, 0);
        std::string data = Data(f, i);
        // Every record leads with its decoded size, raw ones too.
        EXPECT_EQ(GetU32(data, 0), uint32_t(w.width * w.height * (w.bpp / 8)));
        if (w.format == 0) {
            EXPECT_EQ(data.substr(4), Bytes(w.pic->pixels));
        }
        offset += s.length;
    }
    EXPECT_EQ(offset, f.ldataLength);

    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ASSERT_EQ(read.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].group, want[i].group);
        EXPECT_EQ(read[i].index, want[i].index);
        EXPECT_EQ(read[i].axisX, want[i].axisX);
        EXPECT_EQ(read[i].axisY, want[i].axisY);
        ExpectSpriteEquals(read[i], *want[i].pic);
    }
}

TEST(Kelbin2Archive, EmptyDefinitionGivesBareHeader) {
    std::string dir = ScratchDir();
    Built r = Build(dir, kHead);
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.sff.bytes.size(), 512u);
    EXPECT_EQ(r.sff.spriteOffset, 512u);
    EXPECT_EQ(r.sff.spriteCount, 0u);
    EXPECT_EQ(r.sff.palCount, 0u);
    EXPECT_EQ(r.sff.ldataOffset, 512u);
    EXPECT_EQ(r.sff.tdataOffset, 512u);
    EXPECT_EQ(r.sff.compatVersion, 0x02000000u);
}

// Every compression name, with the depth it serves; the engine decodes each
// sprite back to its source.
TEST(Kelbin2Archive, EveryCompressionName) {
    struct Case {
        const char *key;
        const char *name;
        int code;
        int bpp;
        uint32_t compat;
    };
    std::vector<Case> cases = {
        {"8", "none", 0, 8, 0x02000000u},     {"8", "RLE8", 2, 8, 0x02000000u},
        {"8", "rle5", 3, 8, 0x02000000u},     {"8", "Lz5", 4, 8, 0x02000000u},
        {"8", "PNG8", 10, 8, 0x02000100u},    {"24", "png24", 11, 24, 0x02000100u},
        {"32", "png32", 12, 32, 0x02000100u}, {"32", "none", 0, 32, 0x02000100u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        std::string dir = ScratchDir() + "/" + std::to_string(&c - cases.data());
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        // 5-bit codecs get colours 0..31 only.
        Picture p = c.bpp == 8 ? MakeIndexed(33, 17, 7, c.code == 3 || c.code == 4 ? 32 : 256)
                               : MakeTrueColour(33, 17, c.bpp, 7);
        WritePNG(dir + "/s.png", p);
        Built r = Build(dir, std::string(kHead) + "[Option]\nsprite.compress." + c.key + " = " + c.name +
                                 "\n[Sprite]\n3,4, s.png, 1, 2\n");
        ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
        ASSERT_TRUE(r.parsed);
        ASSERT_EQ(r.sff.sprites.size(), 1u);
        EXPECT_EQ(r.sff.sprites[0].format, c.code);
        EXPECT_EQ(r.sff.compatVersion, c.compat);
        std::vector<EngineSprite> read;
        ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
        ASSERT_EQ(read.size(), 1u);
        ExpectSpriteEquals(read[0], p);
    }
}

TEST(Kelbin2Archive, CompressionRefusals) {
    struct Case {
        std::string option;
        Picture pic;
        std::string message;
    };
    std::vector<Case> cases = {
        {"sprite.compress.8 = zip", MakeIndexed(4, 4, 1), "Invalid sprite.compress.8\n"},
        // A 5-bit codec cannot hold colours above 31: refused, not cut.
        {"sprite.compress.8 = lz5", MakeIndexed(4, 4, 1), "Error compressing sprite s.png\n"},
        {"sprite.compress.24 = png8", MakeTrueColour(4, 4, 24, 1), "Error compressing sprite s.png\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        std::string dir = ScratchDir() + "/" + std::to_string(&c - cases.data());
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        WritePNG(dir + "/s.png", c.pic);
        Built r = Build(dir, std::string(kHead) + "[Option]\n" + c.option + "\n[Sprite]\n0,0, s.png, 0, 0\n");
        EXPECT_EQ(r.run.exitCode, 1);
        EXPECT_NE(r.run.err.find(c.message), std::string::npos) << r.run.err;
        EXPECT_FALSE(r.parsed);
    }
}

// The five-bit codecs hold colours 0 to 31: a sprite whose colours stay within them is stored and
// the engine draws it as it was; one that uses any colour from 32 up is refused with the reason,
// never stored with its high bits cut (colour 32 would be drawn as colour 0, transparent).
TEST(Kelbin2Archive, FiveBitCodecsTakeColoursUpTo31Only) {
    const struct {
        const char *codec;
        int top; // the sprite's highest colour
        bool stored;
    } cases[] = {
        {"rle5", 31, true},  {"lz5", 31, true},  {"rle5", 32, false}, {"lz5", 32, false},
        {"rle5", 63, false}, {"lz5", 63, false}, {"rle5", 64, false}, {"lz5", 200, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.codec) + ", colours up to " + std::to_string(c.top));
        const std::string dir = ScratchDir() + "/" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        Picture p = MakeIndexed(9, 7, 5, 32);
        p.pixels[20] = uint8_t(c.top);
        WritePNG(dir + "/s.png", p);
        Built r = Build(dir, std::string(kHead) + "[Option]\nsprite.compress.8 = " + c.codec +
                                 "\n[Sprite]\n0,0, s.png, 0, 0\n");
        if (!c.stored) {
            EXPECT_EQ(r.run.exitCode, 1);
            EXPECT_NE(r.run.err.find(std::string("Error: compression ") + c.codec +
                                     " cannot store the 8-bit sprite s.png (colors above 31)\n"),
                      std::string::npos)
                << r.run.err;
            EXPECT_FALSE(r.parsed) << "no archive is written";
            continue;
        }
        ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
        ASSERT_TRUE(r.parsed);
        std::vector<EngineSprite> read;
        ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
        ASSERT_EQ(read.size(), 1u);
        ExpectSpriteEquals(read[0], p);
    }
}

TEST(Kelbin2Archive, DecompressOnLoadGoesToTdata) {
    std::string dir = ScratchDir();
    Picture a = MakeIndexed(9, 9, 3), b = MakeIndexed(9, 9, 4);
    WritePNG(dir + "/a.png", a);
    WritePNG(dir + "/b.png", b);
    Built r = Build(dir, std::string(kHead) +
                             "[Option]\nsprite.compress.8 = rle8\nsprite.decompressonload = 1\n"
                             "[Sprite]\n0,0, a.png, 0, 0\n0,1, b.png, 0, 0 ?decompressonload = 0\n");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.sff.sprites[0].flags, 1);
    EXPECT_EQ(r.sff.sprites[0].offset, 0u);
    EXPECT_EQ(r.sff.tdataLength, r.sff.sprites[0].length);
    EXPECT_EQ(r.sff.sprites[1].flags, 0);
    EXPECT_EQ(r.sff.sprites[1].offset, 2048u); // after the two palettes
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ExpectSpriteEquals(read[0], a);
    ExpectSpriteEquals(read[1], b);
}

// ---- linking -----------------------------------------------------------------------

TEST(Kelbin2Link, ByNameAndByContents) {
    std::string dir = ScratchDir();
    Picture a = MakeIndexed(6, 4, 11), b = MakeIndexed(6, 4, 12);
    WritePNG(dir + "/a.png", a);
    WritePNG(dir + "/copy.png", a); // same bytes, another name
    WritePNG(dir + "/b.png", b);
    std::string sprites = "[Sprite]\n"
                          "0,0, a.png, 1, 1\n"
                          "0,1, b.png, 2, 2\n"
                          "0,2, a.png, 3, 3\n"     // same name: linked even without detection
                          "0,3, copy.png, 4, 4\n"; // same contents: linked only with detection
    struct Case {
        const char *what;
        std::vector<std::string> args;
        int copyLink; // -1: stored on its own
    };
    std::vector<Case> cases = {{"detection off", {}, -1}, {"detection by -f", {"-f"}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Built r = Build(
            dir, std::string(kHead) + "[Option]\nsprite.usepal = 9,0\n[Pal]\n9,0, a.png\n" + sprites, c.args);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
        ASSERT_TRUE(r.parsed);
        const std::vector<SffSprite> &s = r.sff.sprites;
        EXPECT_EQ(s[2].link, 0);
        EXPECT_EQ(s[2].length, 0u);
        EXPECT_EQ(s[2].offset, s[0].offset);
        EXPECT_EQ(s[2].axisX, 3);
        EXPECT_EQ(s[2].axisY, 3);
        if (c.copyLink < 0) {
            EXPECT_NE(s[3].length, 0u);
        } else {
            EXPECT_EQ(s[3].link, c.copyLink);
            EXPECT_EQ(s[3].length, 0u);
            EXPECT_EQ(s[3].axisX, 4);
        }
        std::vector<EngineSprite> read;
        ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
        ASSERT_EQ(read.size(), 4u);
        for (size_t i : {0u, 2u, 3u})
            EXPECT_EQ(read[i].pixels, a.pixels) << i;
        EXPECT_EQ(read[1].pixels, b.pixels);
        EXPECT_EQ(read[3].axisX, 4);
    }
    // Verbose mode reports the links.
    Built r = Build(dir, std::string(kHead) + "[Option]\nsprite.usepal = 9,0\n[Pal]\n9,0, a.png\n" + sprites,
                    {"-f", "-v"});
    EXPECT_NE(r.run.out.find("Linking sprite a.png (0,2): same name as (0,0)\n"), std::string::npos)
        << r.run.out;
    EXPECT_NE(r.run.out.find("Linking sprite copy.png (0,3): same as a.png (0,0)\n"), std::string::npos);
}

TEST(Kelbin2Link, HandCroppedSpritesNeverShareData) {
    std::string dir = ScratchDir();
    Picture a = MakeIndexed(8, 8, 21);
    WritePNG(dir + "/a.png", a);
    WritePNG(dir + "/same.png", a);
    // (0,0) is hand-cropped: neither (0,1) by name nor (0,2) by contents may
    // take its cropped pixels.
    Built r =
        Build(dir, std::string(kHead) +
                       "[Option]\nsprite.detectduplicates = 1\nsprite.usepal = 9,0\n[Pal]\n9,0, a.png\n"
                       "[Sprite]\n0,0, a.png, 0, 0 ?crop = 2,2,5,5\n0,1, a.png, 0, 0\n0,2, same.png, 0, 0\n"
                       "0,3, a.png, 0, 0 ?crop = 0,0,3,3\n");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    EXPECT_NE(r.sff.sprites[0].length, 0u);
    EXPECT_NE(r.sff.sprites[1].length, 0u);
    EXPECT_EQ(r.sff.sprites[2].length, 0u); // same contents as the whole (0,1)
    EXPECT_EQ(r.sff.sprites[2].link, 1);
    EXPECT_NE(r.sff.sprites[3].length, 0u);
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    EXPECT_EQ(read[0].width, 4);
    EXPECT_EQ(read[1].pixels, a.pixels);
    EXPECT_EQ(read[2].pixels, a.pixels);
    EXPECT_EQ(read[3].width, 4);
}

// ---- every core --------------------------------------------------------------------

namespace {

// kelbin2 in dir, bound to the first processor this test may use (the program takes the
// binding over), or with workers on the others: as many as it may use beside its own thread, at
// least one (TK_TEST_KELBIN2_WORKERS: kelbin2 itself starts them only where they pay, which a
// busy machine never is).
ToolRun RunKelbin2On(bool oneCore, const std::vector<std::string> &args, const std::string &dir) {
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) != 0) throw std::runtime_error("sched_getaffinity");
    ToolOptions options;
    options.oneProcessor = oneCore;
    if (!oneCore)
        options.env.push_back("TK_TEST_KELBIN2_WORKERS=" + std::to_string(std::max(1, CPU_COUNT(&all) - 1)));
    return RunTool("kelbin2", args, dir, options);
}

// An 8-bit picture of colours 1 to 31 (what lz5 stores) with a transparent border.
Picture FiveBit(int w, int h, int border, unsigned seed) {
    Picture p = MakeIndexed(w, h, seed, 31);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t &v = p.pixels[size_t(y * w + x)];
            const bool inside = x >= border && y >= border && x < w - border && y < h - border;
            v = inside ? uint8_t(v + 1) : 0;
        }
    return p;
}

} // namespace

// The sprites are encoded by workers on other processors: the archive, the messages and the first
// error are those of a build on one processor. The first sprite takes longest, so the later ones are done
// before it; duplicates by name and by contents come right after the sprites they link to; crops move axes;
// true-colour sprites and sprites kept in the data loaded at start lie among the others.
TEST(Kelbin2Cores, EveryCoreBuildsWhatOneCoreBuilds) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor only: nothing to compare a build on one core with";
    const std::string dir = ScratchDir();
    WritePNG(dir + "/p.png", MakeIndexed(4, 4, 1));
    std::string lines;
    auto line = [&](int k, const std::string &file, const std::string &options = "") {
        lines += "0," + std::to_string(k) + ", " + file + ", " + std::to_string(k % 7) + ", " +
                 std::to_string(-k) + options + "\n";
    };
    WritePNG(dir + "/big.png", FiveBit(400, 300, 9, 1));
    line(0, "big.png", " ?autocrop = 1");
    for (int k = 1; k < 64; k++) {
        const std::string name = "s" + std::to_string(k) + ".png";
        switch (k % 8) {
        case 0:
            line(k, "s" + std::to_string(k - 3) + ".png"); // the same name as three lines before
            break;
        case 1:
            WritePNG(dir + "/" + name, MakeTrueColour(9 + k, 7, 24, unsigned(k)));
            line(k, name);
            break;
        case 2:
            WritePNG(dir + "/" + name, MakeTrueColour(5, 6 + k, 32, unsigned(k)));
            line(k, name, " ?decompressonload = 1");
            break;
        case 4:
            WriteFile(dir + "/" + name,
                      ReadFile(dir + "/s" + std::to_string(k - 1) + ".png")); // same contents
            line(k, name);
            break;
        case 6:
            WritePNG(dir + "/" + name, FiveBit(30 + k, 20, 2, unsigned(k)));
            line(k, name, " ?crop = 3,1,20,15");
            break;
        default:
            WritePNG(dir + "/" + name, FiveBit(k % 3 ? 12 + k : 150, 10 + k, 3, unsigned(k)));
            line(k, name, k % 5 ? " ?autocrop = 1" : "");
        }
    }
    WriteFile(dir + "/in.def",
              std::string(kHead) +
                  "[Option]\nsprite.compress.8 = lz5\nsprite.compress.24 = png24\n"
                  "sprite.compress.32 = png32\nsprite.usepal = 9,0\n[Pal]\n9,0, p.png\n[Sprite]\n" +
                  lines);
    ToolRun one = RunKelbin2On(true, {"-f", "-v", "in.def"}, dir);
    ASSERT_EQ(one.exitCode, 0) << one.out << one.err;
    const std::string oneCore = ReadFile(dir + "/out.sff");
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ASSERT_EQ(read.size(), 64u);
    EXPECT_NE(one.out.find("Linking sprite s4.png (0,4): same as s3.png (0,3)\n"), std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("Linking sprite s5.png (0,8): same name as (0,5)\n"), std::string::npos);
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE("every core, round " + std::to_string(round));
        ASSERT_EQ(unlink((dir + "/out.sff").c_str()), 0);
        ToolRun many = RunKelbin2On(false, {"-f", "-v", "in.def"}, dir);
        ASSERT_EQ(many.exitCode, 0) << many.out << many.err;
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        ASSERT_TRUE(ReadFile(dir + "/out.sff") == oneCore) << "the archive differs from the one-core build's";
    }

    // A failing build says what the one-core build says: the first sprite that fails (colours
    // above 31 for lz5), not a later one whose file is missing or damaged, and leaves no archive.
    WritePNG(dir + "/wide.png", MakeIndexed(20, 20, 5));
    WriteFile(dir + "/cut.png", ReadFile(dir + "/s3.png").substr(0, 60));
    WriteFile(dir + "/bad.def", "[Output]\nfilename = bad.sff\n[Option]\nsprite.compress.8 = lz5\n"
                                "sprite.usepal = 9,0\n[Pal]\n9,0, p.png\n[Sprite]\n"
                                "0,0, big.png, 0, 0\n0,1, s3.png, 0, 0\n0,2, wide.png, 0, 0\n"
                                "0,3, missing.png, 0, 0\n0,4, cut.png, 0, 0\n0,5, s5.png, 0, 0\n");
    ToolRun oneBad = RunKelbin2On(true, {"bad.def"}, dir);
    EXPECT_EQ(oneBad.exitCode, 1);
    EXPECT_NE(oneBad.err.find("Error: compression lz5 cannot store the 8-bit sprite"), std::string::npos)
        << oneBad.err;
    EXPECT_EQ(oneBad.out.find("missing.png"), std::string::npos) << oneBad.out;
    ToolRun manyBad = RunKelbin2On(false, {"bad.def"}, dir);
    EXPECT_EQ(manyBad.exitCode, 1);
    EXPECT_EQ(manyBad.out, oneBad.out);
    EXPECT_EQ(manyBad.err, oneBad.err);
    EXPECT_FALSE(FileExists(dir + "/bad.sff"));
}

// ---- cropping ----------------------------------------------------------------------

namespace {

// An 8-bit picture with a transparent border around a visible block.
Picture Bordered(int w, int h, int left, int top, int right, int bottom, unsigned seed) {
    Picture p = MakeIndexed(w, h, seed);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t &v = p.pixels[size_t(y * w + x)];
            bool inside = x >= left && x <= right && y >= top && y <= bottom;
            v = inside ? uint8_t(v % 255 + 1) : 0;
        }
    return p;
}

std::vector<uint8_t> Crop(const Picture &p, int x1, int y1, int x2, int y2) {
    const int bytes = p.bpp / 8;
    std::vector<uint8_t> out;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            for (int k = 0; k < bytes; k++)
                out.push_back(p.pixels[size_t(y * p.width + x) * bytes + size_t(k)]);
    return out;
}

// The archive kelbin2 built of the one sprite s.png, axis 40, -30, holds the rectangle x1, y1 to
// x2, y2 of the picture, its axis moved with the rectangle's corner.
void ExpectKeptRectangle(const std::string &archive, const Picture &pic, int x1, int y1, int x2, int y2) {
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(archive, &read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].width, x2 - x1 + 1);
    EXPECT_EQ(read[0].height, y2 - y1 + 1);
    EXPECT_EQ(read[0].axisX, 40 - x1);
    EXPECT_EQ(read[0].axisY, -30 - y1);
    EXPECT_EQ(read[0].pixels, Crop(pic, x1, y1, x2, y2));
}

} // namespace

TEST(Kelbin2Crop, AutocropAndHandCrop) {
    struct Case {
        const char *what;
        Picture pic;
        const char *option; // sprite line options
        int x1, y1, x2, y2; // kept rectangle of the source
    };
    Picture allZero = MakeIndexed(10, 4, 1);
    std::fill(allZero.pixels.begin(), allZero.pixels.end(), 0);
    std::vector<Case> cases = {
        {"autocrop border", Bordered(12, 9, 3, 2, 7, 6, 5), "?autocrop = 1", 3, 2, 7, 6},
        {"autocrop nothing to crop", Bordered(5, 5, 0, 0, 4, 4, 6), "?autocrop = 1", 0, 0, 4, 4},
        {"autocrop empty picture keeps one pixel", allZero, "?autocrop = 1", 9, 0, 9, 0},
        {"hand crop", MakeIndexed(10, 10, 7), "?crop = 2,3,6,8", 2, 3, 6, 8},
        {"hand crop swapped and clamped", MakeIndexed(10, 10, 8), "?crop = 12,-4,7,5", 7, 0, 9, 5},
        {"hand crop then autocrop", Bordered(12, 12, 4, 4, 8, 8, 9), "?crop = 2,2,9,9 ?autocrop = 1", 4, 4, 8,
         8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = ScratchDir() + "/" + std::to_string(&c - cases.data());
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        WritePNG(dir + "/s.png", c.pic);
        Built r = Build(dir, std::string(kHead) + "[Sprite]\n0,0, s.png, 40, -30 " + c.option + "\n", {"-v"});
        ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
        ExpectKeptRectangle(dir + "/out.sff", c.pic, c.x1, c.y1, c.x2, c.y2);
    }
}

// kelbin2 -c on pictures whose visible pixels touch one edge or corner only: the kept rectangle
// reaches exactly that edge (the first and last row and column included), in 8-bit pictures
// (index 0 empty) and 32-bit ones (alpha 0 empty, whatever the colour).
TEST(Kelbin2Crop, AutocropKeepsTheVisiblePixelsAtEachEdge) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, int>> visible; // in a 9 x 7 picture
        int x1, y1, x2, y2;                       // the kept rectangle
    };
    const std::vector<Case> cases = {
        {"the top row only", {{2, 0}, {5, 0}}, 2, 0, 5, 0},
        {"the bottom row only", {{1, 6}, {6, 6}}, 1, 6, 6, 6},
        {"the left column only", {{0, 1}, {0, 4}}, 0, 1, 0, 4},
        {"the right column only", {{8, 2}, {8, 6}}, 8, 2, 8, 6},
        {"one pixel in the middle of the bottom row", {{4, 6}}, 4, 6, 4, 6},
        {"one pixel in the middle of the right column", {{8, 3}}, 8, 3, 8, 3},
        {"the top left corner", {{0, 0}}, 0, 0, 0, 0},
        {"the top right corner", {{8, 0}}, 8, 0, 8, 0},
        {"the bottom left corner", {{0, 6}}, 0, 6, 0, 6},
        {"the bottom right corner", {{8, 6}}, 8, 6, 8, 6},
        {"the bottom row and the right column", {{3, 6}, {8, 4}}, 3, 4, 8, 6},
        {"the top row and the left column", {{4, 0}, {0, 5}}, 0, 0, 4, 5},
        {"two opposite corners: nothing to crop", {{8, 0}, {0, 6}}, 0, 0, 8, 6},
    };
    const int w = 9, h = 7;
    for (int bpp : {8, 32}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bpp == 8 ? ", 8 bits" : ", 32 bits"));
            const int bytes = bpp / 8;
            Picture pic = bpp == 8 ? MakeIndexed(w, h, 11) : MakeTrueColour(w, h, 32, 12);
            auto visible = [&](int x, int y) {
                for (const auto &v : c.visible)
                    if (v.first == x && v.second == y) return true;
                return false;
            };
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    uint8_t *px = &pic.pixels[size_t(y * w + x) * bytes];
                    if (bpp == 8)
                        px[0] = visible(x, y) ? uint8_t(1 + (x + y) % 200) : 0;
                    else
                        px[3] = visible(x, y) ? uint8_t(1 + 20 * y + x) : 0; // colour kept either way
                }
            std::string dir =
                ScratchDir() + "/" + std::to_string(bpp) + "_" + std::to_string(&c - cases.data());
            ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
            WritePNG(dir + "/s.png", pic);
            Built r = Build(dir, std::string(kHead) + "[Sprite]\n0,0, s.png, 40, -30\n", {"-c"});
            ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
            ExpectKeptRectangle(dir + "/out.sff", pic, c.x1, c.y1, c.x2, c.y2);
        }
    }
}

TEST(Kelbin2Crop, AutocropMessagesAndTrueColour) {
    std::string dir = ScratchDir();
    Picture rgba = MakeTrueColour(6, 5, 32, 3);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++)
            rgba.pixels[size_t(y * 6 + x) * 4 + 3] =
                (x == 0 || y == 4) ? 0 : 200; // transparent left column and bottom row
    Picture rgb = MakeTrueColour(4, 4, 24, 4);
    WritePNG(dir + "/a.png", Bordered(10, 4, 2, 1, 5, 2, 3));
    WritePNG(dir + "/rgba.png", rgba);
    WritePNG(dir + "/rgb.png", rgb);
    Built r = Build(
        dir, std::string(kHead) + "[Sprite]\n0,0, a.png, 0, 0\n0,1, rgba.png, 0, 0\n0,2, rgb.png, 0, 0\n",
        {"-c", "-v"});
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    EXPECT_NE(r.run.out.find("Autocrop sprite a.png (0,0) 10x4 to 4x2\n"), std::string::npos) << r.run.out;
    EXPECT_NE(r.run.out.find("Autocrop sprite rgba.png (0,1) 6x5 to 5x4\n"), std::string::npos);
    EXPECT_NE(r.run.out.find("Autocrop not supported for bit depth 24.\n"), std::string::npos);
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    EXPECT_EQ(read[1].width, 5);
    EXPECT_EQ(read[1].axisX, -1);
    EXPECT_EQ(read[2].pixels, rgb.pixels); // stored uncropped
    EXPECT_NE(r.run.out.find("2 sprite(s) cropped; 72 bytes (42 pixels) eliminated\n"), std::string::npos)
        << r.run.out;
}

TEST(Kelbin2Crop, AxisMovedOutOfRangeIsRefused) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/s.png", Bordered(10, 10, 3, 3, 6, 6, 1));
    // Cropping 3 columns moves the axis 3 to the left: from -32768 it would wrap
    // (here for the sprite that links to the cropped one).
    Built r =
        Build(dir, std::string(kHead) + "[Sprite]\n0,0, s.png, -32765, 0\n0,1, s.png, -32768, 0\n", {"-c"});
    EXPECT_EQ(r.run.exitCode, 1);
    EXPECT_NE(r.run.err.find("axis -32771,-3 after cropping lies outside -32768..32767"), std::string::npos)
        << r.run.err;
    EXPECT_FALSE(FileExists(dir + "/out.sff"));
    r = Build(dir, std::string(kHead) + "[Sprite]\n0,0, s.png, -32765, 32767\n", {"-c"});
    EXPECT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.sff.sprites[0].axisX, -32768);
    EXPECT_EQ(r.sff.sprites[0].axisY, 32764);
}

TEST(Kelbin2Crop, RectangleOutsideThePictureIsRefused) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/s.png", MakeIndexed(10, 10, 1));
    for (const char *crop : {"0,-5,10,-3", "12,0,20,5", "0,0,5"}) {
        SCOPED_TRACE(crop);
        Built r = Build(dir, std::string(kHead) + "[Sprite]\n0,0, s.png, 0, 0 ?crop = " + crop + "\n");
        EXPECT_EQ(r.run.exitCode, 1) << r.run.out;
        EXPECT_FALSE(FileExists(dir + "/out.sff"));
    }
}

// ---- colour removal ----------------------------------------------------------------

TEST(Kelbin2Colors, RemoveColors) {
    std::string dir = ScratchDir();
    Picture p = MakeIndexed(16, 16, 1);
    for (size_t i = 0; i < 256; i++)
        p.pixels[i] = uint8_t(i);
    WritePNG(dir + "/s.png", p);
    // 32 colours are left: the sprite is 5-bit, takes sprite.compress.5 and a
    // 32-colour palette.
    WriteACT(dir + "/p.act", MakePalette(5));
    Built r = Build(
        dir, std::string(kHead) +
                 "[Option]\nsprite.removecolors = 0,223\nsprite.compress.5 = rle5\nsprite.usepal = 1,0\n"
                 "[Pal]\n1,0, p.act, 0, 31\n[Sprite]\n0,0, s.png, 0, 0\n");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    EXPECT_NE(r.run.out.find("s.png: 224 pixels removed in color reduction\n"), std::string::npos)
        << r.run.out;
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.sff.sprites[0].bpp, 5);
    EXPECT_EQ(r.sff.sprites[0].format, 3);
    EXPECT_EQ(r.sff.pals[0].colours, 32);
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ASSERT_EQ(read.size(), 1u);
    for (size_t i = 0; i < 256; i++)
        ASSERT_EQ(read[0].pixels[i], i < 224 ? 0 : i - 224) << i;

    // Option values that are refused.
    struct Bad {
        const char *value;
        const char *message;
    };
    std::vector<Bad> bad = {
        {"224,255", "Invalid sprite.removecolors: number of colors left must be a power of 2\n"},
        {"5", "Invalid sprite.removecolors\n"},
        {"40,10", "Invalid sprite.removecolors\n"},
        {"0,255", "Invalid sprite.removecolors: number of colors left must be a power of 2\n"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.value);
        Built e = Build(dir, std::string(kHead) + "[Option]\nsprite.removecolors = " + b.value +
                                 "\n[Sprite]\n0,0, s.png, 0, 0\n");
        EXPECT_EQ(e.run.exitCode, 1);
        EXPECT_NE(e.run.err.find(b.message), std::string::npos) << e.run.err;
    }
    // True-colour pictures have no colour indices to remove.
    WritePNG(dir + "/t.png", MakeTrueColour(3, 3, 24, 1));
    Built t = Build(dir, std::string(kHead) +
                             "[Option]\nsprite.removecolors = 32,255\n[Sprite]\n0,0, t.png, 0, 0\n");
    EXPECT_EQ(t.run.exitCode, 1) << t.run.out;
}

// ---- palettes ----------------------------------------------------------------------

TEST(Kelbin2Palettes, SourcesRangesAndDuplicates) {
    std::string dir = ScratchDir();
    std::vector<Rgb> pal = MakePalette(3);
    Picture pcx = MakeIndexed(4, 4, 3);
    pcx.palette = pal;
    WritePCX(dir + "/p.pcx", pcx);
    WriteACT(dir + "/p.act", pal);
    WriteACT(dir + "/q.act", MakePalette(4));
    Picture png = MakeIndexed(4, 4, 3);
    png.palette = pal;
    WritePNG(dir + "/p.png", png);

    // Same colours from three kinds of file, and the same ACT file twice.
    std::string pals =
        "[Pal]\n1,0, p.act\n1,1, p.act\n1,2, p.pcx\n1,3, p.png\n1,4, q.act\n1,5, p.act, 16, 31\n";
    struct Case {
        const char *what;
        std::string options;
        std::vector<int> lengths; // palette node data lengths in order (0 = linking node)
        std::vector<int> links;
        std::vector<std::string> args;
    };
    std::vector<Case> cases = {
        // The same file with another colour range is another palette.
        {"no detection: only the same file links",
         "",
         {1024, 0, 1024, 1024, 1024, 64},
         {0, 0, 0, 0, 0, 0},
         {}},
        {"detection by colours",
         "pal.detectduplicates = 1\n",
         {1024, 0, 0, 0, 1024, 64},
         {0, 0, 0, 0, 0, 0},
         {}},
        {"detection by -p", "", {1024, 0, 0, 0, 1024, 64}, {0, 0, 0, 0, 0, 0}, {"-p"}},
        {"detection and discarding",
         "pal.detectduplicates = 1\npal.discardduplicates = 1\n",
         {1024, 1024, 64},
         {0, 0, 0},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.push_back("-v");
        Built r = Build(dir, std::string(kHead) + "[Option]\n" + c.options + pals, args);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
        ASSERT_TRUE(r.parsed);
        ASSERT_EQ(r.sff.pals.size(), c.lengths.size());
        for (size_t i = 0; i < c.lengths.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(int(r.sff.pals[i].length), c.lengths[i]);
            EXPECT_EQ(r.sff.pals[i].link, c.links[i]);
        }
    }
    // Discarded palettes are reported and counted.
    Built r = Build(
        dir, std::string(kHead) + "[Option]\npal.detectduplicates = 1\npal.discardduplicates = 1\n" + pals,
        {"-v"});
    EXPECT_NE(r.run.out.find("Discarding palette p.act (1,1): same as (1,0).\n"), std::string::npos)
        << r.run.out;
    EXPECT_NE(r.run.out.find("Discarding palette p.pcx (1,2): same as (1,0).\n"), std::string::npos);
    EXPECT_NE(r.run.out.find("Discarding palette p.png (1,3): same as (1,0).\n"), std::string::npos);
    EXPECT_NE(r.run.out.find("0 sprites (0 unique), 3 palettes (3 unique, 3 discarded)\n"),
              std::string::npos);

    // Colour data: ranges start with a transparent colour; the files agree.
    Built plain = Build(dir, std::string(kHead) + pals);
    ASSERT_TRUE(plain.parsed);
    std::string full = StoredPalette(pal);
    EXPECT_EQ(plain.sff.PaletteData(0), full);
    EXPECT_EQ(plain.sff.PaletteData(2), full);
    EXPECT_EQ(plain.sff.PaletteData(3), full);
    EXPECT_EQ(plain.sff.PaletteData(4), StoredPalette(MakePalette(4)));
}

TEST(Kelbin2Palettes, RangeReversalAndShortPalettes) {
    std::string dir = ScratchDir();
    std::vector<Rgb> pal = MakePalette(8);
    WriteACT(dir + "/p.act", pal);
    WriteACT(dir + "/copy.act", pal);
    Picture shortPal = MakeIndexed(3, 3, 2, 16);
    shortPal.palette.resize(16);
    WritePNG(dir + "/short.png", shortPal);
    Built r =
        Build(dir, std::string(kHead) +
                       "[Pal]\n1,0, p.act, 16, 31\n1,1, short.png\n[Option]\npal.reverseact = 1\n[Pal]\n1,2, "
                       "copy.act\n");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    // 16 colours from 16 on, the first one transparent.
    EXPECT_EQ(r.sff.pals[0].colours, 16);
    EXPECT_EQ(r.sff.PaletteData(0), StoredPalette(pal, 16, 31));
    // A PNG palette of 16 colours: the other 240 are opaque black, never unset.
    std::vector<Rgb> padded = shortPal.palette;
    padded.resize(256, Rgb{0, 0, 0});
    EXPECT_EQ(r.sff.PaletteData(1), StoredPalette(padded));
    // reverseact undoes the reader's reversal: file order, colour 255 opaque.
    std::vector<Rgb> fileOrder(pal.rbegin(), pal.rend());
    EXPECT_EQ(r.sff.PaletteData(2), StoredPalette(fileOrder));

    // A PCX file too short for a palette.
    WriteFile(dir + "/tiny.pcx", std::string(100, '\x0a'));
    Built e = Build(dir, std::string(kHead) + "[Pal]\n1,0, tiny.pcx\n", {"-v"});
    EXPECT_EQ(e.run.exitCode, 1);
    EXPECT_NE(e.run.err.find("Unexpected end of file reading PCX file tiny.pcx.\n"), std::string::npos)
        << e.run.err;
    EXPECT_NE(
        e.run.err.find("Error reading palette file tiny.pcx: 100 bytes, too short to end with a 768-byte "
                       "palette\n"),
        std::string::npos)
        << e.run.err;
}

// pal.reversepng takes a PNG's palette in the reverse order and the pixels of its 8-bit sprites as
// 255 less their value: the engine draws every pixel in the colour the picture gives it. The
// picture's colour 255 becomes colour 0 (transparent), its colour 0 becomes colour 255 (opaque).
TEST(Kelbin2Palettes, ReversePngTurnsThePaletteAndThePixelsAlike) {
    std::string dir = ScratchDir();
    Picture picture;
    picture.width = picture.height = 16;
    for (int i = 0; i < 256; i++)
        picture.pixels.push_back(uint8_t((i * 7 + 3) % 256)); // every index once
    picture.palette = MakePalette(11);
    WritePNG(dir + "/a.png", picture);
    Built r = Build(dir, std::string(kHead) + "[Option]\npal.reversepng = 1\n[Sprite]\n0,0, a.png, 0, 0\n");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ASSERT_EQ(read.size(), 1u);
    const EngineSprite &s = read[0];
    ASSERT_EQ(s.pixels.size(), 256u);
    ASSERT_EQ(s.palette.size(), 1024u);
    for (size_t i = 0; i < 256; i++) {
        SCOPED_TRACE("pixel " + std::to_string(i));
        const int source = picture.pixels[i], stored = s.pixels[i];
        EXPECT_EQ(stored, 255 - source);
        const Rgb &want = picture.palette.at(size_t(source));
        EXPECT_EQ(s.palette[size_t(stored) * 4], want[0]);
        EXPECT_EQ(s.palette[size_t(stored) * 4 + 1], want[1]);
        EXPECT_EQ(s.palette[size_t(stored) * 4 + 2], want[2]);
        EXPECT_EQ(s.palette[size_t(stored) * 4 + 3], stored == 0 ? 0 : 255) << "only colour 0 is transparent";
    }
}

// A palette line's colour range runs from its first to its last colour, both taken: one colour
// (5,5) is a range too. A range that ends before it starts, or leaves 0 to 255, is refused.
TEST(Kelbin2Palettes, ColourRangesTakeBothEnds) {
    std::vector<Rgb> pal = MakePalette(6);
    const struct {
        const char *range;
        int first, last; // -1: refused
    } cases[] = {
        {"5, 5", 5, 5},     {"0, 0", 0, 0},   {"255, 255", 255, 255}, {"5, 6", 5, 6},
        {"0, 255", 0, 255}, {"6, 5", -1, -1}, {"0, 256", -1, -1},     {"-1, 3", -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        const std::string dir = ScratchDir() + "/" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        WriteACT(dir + "/p.act", pal);
        Built r = Build(dir, std::string(kHead) + "[Pal]\n1,0, p.act, " + c.range + "\n");
        if (c.first < 0) {
            EXPECT_EQ(r.run.exitCode, 1);
            EXPECT_NE(r.run.err.find("Pal start and end color indices must be numbers from 0 to 255.\n"),
                      std::string::npos)
                << r.run.err;
            EXPECT_FALSE(r.parsed);
            continue;
        }
        ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
        ASSERT_TRUE(r.parsed);
        ASSERT_EQ(r.sff.pals.size(), 1u);
        EXPECT_EQ(r.sff.pals[0].colours, c.last - c.first + 1);
        EXPECT_EQ(r.sff.PaletteData(0), StoredPalette(pal, c.first, c.last));
    }
}

TEST(Kelbin2Palettes, UsePal) {
    std::string dir = ScratchDir();
    Picture a = MakeIndexed(4, 4, 1), b = MakeIndexed(4, 4, 2);
    WritePNG(dir + "/a.png", a);
    WritePNG(dir + "/b.png", b);
    WriteACT(dir + "/p.act", MakePalette(9));
    WriteACT(dir + "/small.act", MakePalette(9));
    struct Case {
        const char *what;
        std::string def;
        int exitCode;
        std::string message;
        std::vector<int> palettes; // palette position per sprite
    };
    std::vector<Case> cases = {
        {"shared palette",
         "[Option]\nsprite.usepal = 5,0\n[Pal]\n5,0, p.act\n[Sprite]\n0,0, a.png,0,0\n0,1, b.png,0,0\n",
         0,
         "",
         {0, 0}},
        {"own palettes with -1",
         "[Option]\nsprite.usepal = -1\n[Sprite]\n0,0, a.png,0,0\n0,1, b.png,0,0\n",
         0,
         "",
         {0, 1}},
        {"per line",
         "[Pal]\n5,0, p.act\n[Sprite]\n0,0, a.png,0,0\n0,1, b.png,0,0 ?usepal = 5,0\n",
         0,
         "",
         {1, 0}},
        {"single number", "[Option]\nsprite.usepal = 3\n", 1, "Invalid sprite.usepal\n", {}},
        {"missing palette",
         "[Option]\nsprite.usepal = 7,7\n[Sprite]\n0,0, a.png,0,0\n",
         1,
         "Palette 7,7 not found.\n",
         {}},
        {"palette of another depth",
         "[Option]\nsprite.usepal = 5,0\n[Pal]\n5,0, small.act, 0, 15\n[Sprite]\n0,0, a.png,0,0\n",
         1,
         "Sprite 0,0 (8-bit) different color depth from palette 5,0 (4-bit).\n",
         {}},
        {"automatic palette collides",
         "[Pal]\n0,0, p.act\n[Sprite]\n0,0, a.png,0,0\n",
         1,
         "An error occurred while auto-adding palette for a sprite.\n",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Built r = Build(dir, std::string(kHead) + c.def);
        EXPECT_EQ(r.run.exitCode, c.exitCode) << r.run.out;
        if (!c.message.empty()) {
            EXPECT_NE(r.run.err.find(c.message), std::string::npos) << r.run.err;
        }
        if (c.exitCode != 0) continue;
        ASSERT_TRUE(r.parsed);
        ASSERT_EQ(r.sff.sprites.size(), c.palettes.size());
        for (size_t i = 0; i < c.palettes.size(); i++)
            EXPECT_EQ(r.sff.sprites[i].palette, c.palettes[i]) << i;
        unlink((dir + "/out.sff").c_str());
    }
}

// ---- definition file -------------------------------------------------------------

// Every error of the definition says what is wrong, and the closing message names the line of
// the file it was found on (the line of the group for a group-wide error).
TEST(Kelbin2Def, ParseErrors) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(2, 2, 1));
    struct Case {
        std::string def;
        std::string message;
        int line; // 0: no one line
    };
    std::string longName(300, 'n');
    const std::string head = kHead; // two lines
    std::vector<Case> cases = {
        {"[Sprite]\n0,0, a.png, 0, 0\n", "[Output] group not found.", 0},
        {"[Output]\n[Sprite]\n0,0, a.png, 0, 0\n", "[Output] group has no filename.", 1},
        {head + "[Sprite]\n0,0, a.png, 0\n", "Sprite: Too few arguments.", 4},
        {head + "[Sprite]\n0,70000, a.png, 0, 0\n", "Sprite group and index must be numbers from 0 to 65535.",
         4},
        {head + "[Sprite]\n0,0, a.png, 40000, 0\n", "Sprite axis must be numbers from -32768 to 32767.", 4},
        {head + "[Sprite]\n; first\n0,0, a.png, 0, 0\n\n0,0, a.png, 1, 1\n",
         "Sprite does not have a unique group/index pair.", 7},
        {head + "[Sprite]\n0,0, a.png, 0, 0 ?flip = 1\n", "Invalid option: flip = 1", 4},
        {head + "[Sprite]\n0,0, a.png, 0, 0 ?\n", "No option specified.", 4},
        {head + "[Pal]\n1\n", "Pal: Too few arguments.", 4},
        {head + "[Pal]\n1,-1, p.act\n", "Pal group and index must be numbers from 0 to 65535.", 4},
        {head + "[Pal]\n1,1, p.act, 5, 2\n", "Pal start and end color indices must be numbers from 0 to 255.",
         4},
        {head + "[Pal]\n1,1, p.act\n1,1, q.act\n", "Pal does not have a unique group/index pair.", 5},
        {head + "[Option]\nsprite.autocrop = 1\nsprite.compress.8 = zip\n", "Invalid sprite.compress.8", 5},
        {head + "[Option]\nsprite.usepal = 3\n", "Invalid sprite.usepal", 4},
        {head + "\n[Option]\nsprite.removecolors = 224,255\n",
         "Invalid sprite.removecolors: number of colors left must be a power of 2", 5},
        // Names that do not fit the path fields are refused, not cut.
        {head + "[Pal]\n1,1, " + longName + ".act\n", "File path too long: " + longName + ".act", 4},
        {"[Output]\nfilename = " + longName + ".sff\n", "File path too long: " + longName + ".sff", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.def);
        Built r = Build(dir, c.def);
        EXPECT_EQ(r.run.exitCode, 1);
        EXPECT_NE(r.run.err.find(c.message + "\n"), std::string::npos) << r.run.err;
        const std::string closing = c.line ? "\nThere was an error parsing in.def, line " +
                                                 std::to_string(c.line) + ": " + c.message + "\n"
                                           : "\nThere was an error parsing in.def: " + c.message + "\n";
        EXPECT_NE(r.run.err.find(closing), std::string::npos) << r.run.err;
        EXPECT_FALSE(FileExists(dir + "/out.sff"));
    }
}

// A definition whose sprite lines stand in a group the builder does not read (a misspelt
// [Sprites]) yields no sprite: that is an error naming the group and the line, not an empty
// archive. Other unknown groups only warn.
TEST(Kelbin2Def, SpriteLinesInAnUnknownGroupGiveNoEmptyArchive) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(2, 2, 1));
    Built r =
        Build(dir, std::string(kHead) + "[Notes]\nmade by hand\n[Sprites]\n; the stand\n0,0, a.png, 0, 0\n");
    EXPECT_EQ(r.run.exitCode, 1);
    EXPECT_NE(r.run.out.find("Unrecognised group: [Sprites]\n"), std::string::npos) << r.run.out;
    EXPECT_NE(
        r.run.err.find("\nThere was an error parsing in.def, line 7: Sprite lines in group [Sprites] are "
                       "not read (sprites go in [Sprite]); no sprite was defined.\n"),
        std::string::npos)
        << r.run.err;
    EXPECT_FALSE(FileExists(dir + "/out.sff"));

    // With the group spelt right the same lines build; an unknown group of notes only warns,
    // and a definition that names no sprite at all still gives the empty archive.
    for (const std::string &def : {std::string(kHead) + "[Notes]\nmade by hand\n[Sprite]\n0,0, a.png, 0, 0\n",
                                   std::string(kHead) + "[Notes]\nmade by hand\n"}) {
        SCOPED_TRACE(def);
        Built ok = Build(dir, def);
        EXPECT_EQ(ok.run.exitCode, 0) << ok.run.out;
        EXPECT_TRUE(ok.parsed);
        EXPECT_NE(ok.run.out.find("Unrecognised group: [Notes]\n"), std::string::npos);
    }
}

TEST(Kelbin2Def, OptionsOutputAndPaths) {
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/Art").c_str(), 0777), 0);
    Picture a = MakeIndexed(3, 3, 1);
    WritePNG(dir + "/Art/A.png", a);
    // -o wins over [Output]; names written on Windows ('\', other case) resolve;
    // an [Option] group after the sprites changes nothing for them.
    Built r = Build(dir,
                    "[Output]\nfilename = ignored.sff\n[Option]\ninput.dir = art\nsprite.compress.8 = rle8\n"
                    "[Sprite]\n0,0, a.PNG, 0, 0\n[Option]\nsprite.compress.8 = png8\n",
                    {"-o", "other.sff"}, "other.sff");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    EXPECT_FALSE(FileExists(dir + "/ignored.sff"));
    EXPECT_EQ(r.sff.sprites[0].format, 2);
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/other.sff", &read));
    ExpectSpriteEquals(read[0], a);

    Built w =
        Build(dir, "[Output]\nfilename = ART\\win.sff\n[Sprite]\n0,0, Art\\a.png, 0, 0\n", {}, "Art/win.sff");
    EXPECT_EQ(w.run.exitCode, 0) << w.run.out;
    EXPECT_TRUE(w.parsed);
}

// ---- statistics --------------------------------------------------------------------

TEST(Kelbin2Stats, StatisticsText) {
    std::string dir = ScratchDir();
    Picture a = Bordered(10, 10, 1, 1, 8, 8, 1);
    WritePNG(dir + "/a.png", a);
    WritePNG(dir + "/same.png", a);
    WritePNG(dir + "/t.png", MakeTrueColour(2, 2, 24, 1));
    Built r = Build(
        dir, std::string(kHead) +
                 "[Option]\nsprite.compress.8 = none\nsprite.detectduplicates = 1\nsprite.autocrop = 1\n"
                 "pal.detectduplicates = 1\npal.discardduplicates = 1\n"
                 "[Sprite]\n0,0, a.png, 0, 0\n0,1, a.png, 0, 0\n0,2, same.png, 0, 0\n0,3, t.png, 0, 0\n");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
    ASSERT_TRUE(r.parsed);
    // Sprites: a (8x8 after cropping: 64 bytes and the size word) stored once,
    // linked twice; t raw 12 bytes and the size word.
    // Palettes: (0,0) kept; (0,1) same file, (0,2) same colours: both discarded.
    size_t fileSize = r.sff.bytes.size();
    int ldata = 1024 + 68 + 16;
    EXPECT_EQ(int(r.sff.ldataLength), ldata);
    int mem = (1 + 1) * 544 + 4 * 76 + (8 + 2) * 4 + 0 + ldata;
    std::string want = std::string("\nStats\n") +
                       "4 sprites (2 unique), 1 palettes (1 unique, 2 discarded)\n"
                       "1 unique 8-bit sprite(s)\n"
                       "1 unique 24-bit sprite(s)\n"
                       "ldata   : " +
                       std::to_string(ldata) +
                       " bytes \ttdata   : 0 bytes\n"
                       "filesize: " +
                       std::to_string(fileSize) +
                       " bytes (136 bytes saved by optimization before cropping)\n"
                       "mem use : " +
                       std::to_string(mem) +
                       " bytes\n"
                       "\n"
                       "2 duplicate sprite(s) removed (1 by name, 1 by contents)\n"
                       "136 bytes saved (68 by name, 68 by contents)\n"
                       "1 sprite(s) cropped; 36 bytes (36 pixels) eliminated\n";
    size_t at = r.run.out.find("\nStats\n");
    ASSERT_NE(at, std::string::npos) << r.run.out;
    EXPECT_EQ(r.run.out.substr(at), want);

    Built c =
        Build(dir, std::string(kHead) + "[Option]\nsprite.compress.8 = rle8\n[Sprite]\n0,0, a.png, 0, 0\n");
    ASSERT_TRUE(c.parsed);
    double stored = c.sff.sprites[0].length;
    char line[128];
    snprintf(line, sizeof line, "1 sprite(s) compressed; %i bytes saved; avg compression %0.2f%%\n",
             int(100 - stored), stored * 100 / 100);
    EXPECT_NE(c.run.out.find(line), std::string::npos) << c.run.out;
}

// ---- failures ----------------------------------------------------------------------

TEST(Kelbin2Failure, FailedBuildKeepsOldArchive) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(4, 4, 1));
    std::string old = "the archive the user already had";
    WriteFile(dir + "/out.sff", old);
    struct Case {
        const char *what;
        std::string def;
        std::string message;
    };
    std::vector<Case> cases = {
        // Each file is named with its own kind and the reason.
        {"missing image", "[Sprite]\n0,0, a.png, 0, 0\n0,1, missing.png, 0, 0\n",
         "Error reading png file missing.png: No such file or directory\n"},
        {"missing picture", "[Sprite]\n0,1, missing.pcx, 0, 0\n",
         "Error reading pcx file missing.pcx: No such file or directory\n"},
        {"unsupported file", "[Sprite]\n0,0, a.bmp, 0, 0\n",
         "Error: Only PCX and PNG files supported as input image formats: a.bmp\n"},
        {"unreadable image", "[Sprite]\n0,0, in.png, 0, 0\n", "Error reading image file in.png: "},
        {"missing palette file", "[Pal]\n1,0, nothere.act\n",
         "Error reading palette file nothere.act: No such file or directory\n"},
        // what the file is, not "No such device"; a size, not "cannot be read whole"
        {"device as image", "[Sprite]\n0,0, dev.png, 0, 0\n",
         "Error reading png file dev.png: not a regular file (character device)\n"},
        {"device as palette", "[Pal]\n1,0, dev.act\n",
         "Error reading palette file dev.act: not a regular file (character device)\n"},
        {"huge image", "[Sprite]\n0,0, big.png, 0, 0\n",
         "Error reading png file big.png: too large: 3221225472 bytes, more than the 1024 MB a file read "
         "whole "
         "may hold\n"},
    };
    ASSERT_EQ(symlink("/dev/zero", (dir + "/dev.png").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/dev.act").c_str()), 0);
    WriteFile(dir + "/big.png", "");
    ASSERT_EQ(truncate((dir + "/big.png").c_str(), 3LL << 30), 0); // sparse: no disk is used
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "unreadable image") WriteFile(dir + "/in.png", "not a png");
        Built r = Build(dir, std::string(kHead) + c.def);
        EXPECT_EQ(r.run.exitCode, 1);
        EXPECT_NE(r.run.err.find(c.message), std::string::npos) << r.run.err;
        EXPECT_NE(r.run.err.find("\nThere was an error making the SFF file: " + c.message),
                  std::string::npos);
        EXPECT_EQ(ReadFile(dir + "/out.sff"), old);
        // No temporary file stays behind.
        std::vector<std::string> names = ListDir(dir);
        for (const std::string &n : names)
            EXPECT_TRUE(n == "a.png" || n == "in.def" || n == "out.sff" || n == "in.png" || n == "dev.png" ||
                        n == "dev.act" || n == "big.png")
                << n;
    }
    // A successful build replaces it and says so.
    Built r = Build(dir, std::string(kHead) + "[Sprite]\n0,0, a.png, 0, 0\n");
    EXPECT_EQ(r.run.exitCode, 0);
    EXPECT_TRUE(r.parsed);
    EXPECT_NE(r.run.out.find("Overwriting output file: out.sff\n"), std::string::npos) << r.run.out;
}

TEST(Kelbin2Failure, PlantedLinkIsNotFollowed) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(4, 4, 1));
    // Names a temporary file could have had point at a file that must stay intact.
    WriteFile(dir + "/victim", "keep");
    for (const char *name : {"_tmp0", "_tmp1", ".kelbin2-tmp"})
        ASSERT_EQ(symlink("victim", (dir + "/" + name).c_str()), 0);
    Built r = Build(dir, std::string(kHead) + "[Sprite]\n0,0, a.png, 0, 0\n");
    EXPECT_EQ(r.run.exitCode, 0) << r.run.out;
    EXPECT_TRUE(r.parsed);
    EXPECT_EQ(ReadFile(dir + "/victim"), "keep");
}

TEST(Kelbin2Failure, OutputInAnotherFolderOrFileSystem) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(4, 4, 1));
    // The output folder is a file system of its own where the machine allows it: a memory file
    // system mounted over a folder of the scratch folder, in a mount namespace of the run, where
    // a rename from the working folder would fail. The run copies the archive out and lists the
    // folder before the namespace ends. Elsewhere the folder stays on the working folder's file
    // system.
    const std::string other = dir + "/elsewhere";
    MakeDirs(other);
    WriteFile(dir + "/in.def", "[Output]\nfilename = " + other + "/out.sff\n[Sprite]\n0,0, a.png, 0, 0\n");
    const char *script =
        "mount -t tmpfs tmpfs \"$1\" && [ \"$(stat -c %d \"$1\")\" != \"$(stat -c %d .)\" ] || exit 0\n"
        "touch mounted\n"
        "\"$2\" in.def || exit\n"
        "cp \"$1/out.sff\" out.sff; ls -A \"$1\" > listing\n";
    ToolRun r = RunTool(
        "/usr/bin/unshare",
        {"--mount", "--map-root-user", "sh", "-c", script, "sh", other, std::string(TK_BIN_DIR) + "/kelbin2"},
        dir);
    std::string out = dir + "/out.sff", listing;
    if (FileExists(dir + "/mounted")) {
        listing = ReadFile(dir + "/listing");
    } else {
        // No mount namespace here: the same run on one file system.
        r = RunTool("kelbin2", {"in.def"}, dir);
        out = other + "/out.sff";
        for (const std::string &name : ListDir(other))
            listing += name + "\n";
    }
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(listing, "out.sff\n");
    SffFile f;
    EXPECT_TRUE(ParseSff(ReadFile(out), &f));
}

// The archive (and a converted list) is written over regular files only: a FIFO, a folder or a
// symbolic link to a FIFO named as the output is refused with its kind before any work, left as
// it was, and never opened (opening a FIFO would wait for a reader for ever).
TEST(Kelbin2Failure, OutputsThatAreNoRegularFilesAreRefused) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(4, 4, 1));
    WriteFile(dir + "/in.def", std::string(kHead) + "[Sprite]\n0,0, a.png, 0, 0\n");
    WriteFile(dir + "/list.txt", "out.sff\na.png\n0\n0\n0\n0\n");
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0666), 0);
    ASSERT_EQ(symlink("pipe", (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0777), 0);
    const struct {
        const char *target;
        const char *kind;
    } targets[] = {{"pipe", "FIFO"}, {"link", "FIFO"}, {"folder", "folder"}};
    ToolOptions options;
    options.timeoutSeconds = 20;
    for (const auto &t : targets) {
        for (bool convert : {false, true}) {
            SCOPED_TRACE(std::string(t.target) + (convert ? " -txt2def" : ""));
            std::vector<std::string> args = {"-o", t.target, convert ? "list.txt" : "in.def"};
            if (convert) args.insert(args.begin(), "-txt2def");
            ToolRun r = RunTool("kelbin2", args, dir, options);
            EXPECT_EQ(r.exitCode, 1) << r.out;
            const std::string error =
                std::string("Error writing to ") + t.target + ": not a regular file (" + t.kind + ")\n";
            EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("Overwriting output file"), std::string::npos) << r.out;
        }
    }
    struct stat st;
    ASSERT_EQ(lstat((dir + "/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat((dir + "/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ListDir(dir),
              (std::vector<std::string>{"a.png", "folder", "in.def", "link", "list.txt", "pipe"}));
}

// A disk that fills up while the archive or a converted list is written: the failure says so
// with its reason, exits with 1, and the file that was there stays whole.
TEST(Kelbin2Failure, FullDiskKeepsTheOldFile) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeTrueColour(40, 40, 24, 1)); // 4800 bytes stored raw
    WriteFile(dir + "/in.def", std::string(kHead) + "[Sprite]\n0,0, a.png, 0, 0\n");
    std::string list = "out.sff\n";
    for (int i = 0; i < 200; i++)
        list += "sprite" + std::to_string(i) + ".pcx\n0\n" + std::to_string(i) + "\n0\n0\n";
    WriteFile(dir + "/list.txt", list);
    const std::string old = "the file the user already had";
    ToolOptions full;
    full.fileSizeLimit = 3000;
    full.fileSizeSignal = true; // the limit as a shell sets it: the tool must not be killed
    const struct {
        std::vector<std::string> args;
        const char *output;
    } cases[] = {{{"in.def"}, "out.sff"}, {{"-txt2def", "-o", "out.def", "list.txt"}, "out.def"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        WriteFile(dir + "/" + c.output, old);
        ToolRun r = RunTool("kelbin2", c.args, dir, full);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.err.find(std::string("Error writing to ") + c.output + ": File too large\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(dir + "/" + c.output), old);
        for (const std::string &n : ListDir(dir))
            EXPECT_NE(n.rfind(".tmp-", 0), 0u) << n;
    }
}

namespace {

// A PNG of 16-bit channels written with libpng: grey (1 channel), grey with alpha (2), RGB (3).
void WritePNG16(const std::string &path, int w, int h, int channels, const std::vector<uint16_t> &samples) {
    PngLayout layout;
    layout.width = w;
    layout.height = h;
    layout.bitDepth = 16;
    layout.colourType = channels == 1   ? PNG_COLOR_TYPE_GRAY
                        : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                                        : PNG_COLOR_TYPE_RGB;
    std::vector<uint8_t> row(size_t(w) * size_t(channels) * 2);
    WritePNGRows(path, layout, [&](int y) {
        for (size_t i = 0; i < row.size() / 2; i++) {
            const uint16_t v = samples[size_t(y) * row.size() / 2 + i];
            row[i * 2] = uint8_t(v >> 8); // big-endian samples
            row[i * 2 + 1] = uint8_t(v);
        }
        return row.data();
    });
}

} // namespace

// PNG pictures of 16-bit channels are taken like the 16-bit RGB case: the channels are cut to
// 8 bits. A grey picture becomes an 8-bit sprite with a grey palette (never one with no palette,
// which the engine would show black); grey with alpha becomes RGBA.
TEST(Kelbin2Sprites, SixteenBitPngPictures) {
    std::string dir = ScratchDir();
    const int w = 5, h = 3;
    std::vector<uint16_t> grey, greyAlpha, rgb;
    for (int i = 0; i < w * h; i++) {
        grey.push_back(uint16_t(i * 4099 + 7));
        greyAlpha.push_back(uint16_t(i * 3001));
        greyAlpha.push_back(uint16_t(65535 - i * 1000));
        for (int c = 0; c < 3; c++)
            rgb.push_back(uint16_t(i * 2003 + c * 17000));
    }
    WritePNG16(dir + "/grey.png", w, h, 1, grey);
    WritePNG16(dir + "/greyalpha.png", w, h, 2, greyAlpha);
    WritePNG16(dir + "/rgb.png", w, h, 3, rgb);
    Built b = Build(dir,
                    std::string(kHead) + "[Sprite]\n0,0, grey.png, 0, 0\n0,1, greyalpha.png, 0, 0\n"
                                         "0,2, rgb.png, 0, 0\n",
                    {"-V"});
    ASSERT_EQ(b.run.exitCode, 0) << b.run.out;
    EXPECT_NE(b.run.out.find("Scanned grey.png: 5x3x16\nAuto pal for grey.png\n"), std::string::npos)
        << b.run.out;
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ASSERT_EQ(read.size(), 3u);
    // Grey: 8-bit indices (the high bytes) with the grey palette i -> (i, i, i).
    EXPECT_EQ(read[0].depth, 8);
    ASSERT_EQ(read[0].pixels.size(), size_t(w * h));
    for (int i = 0; i < w * h; i++)
        EXPECT_EQ(read[0].pixels[size_t(i)], grey[size_t(i)] >> 8) << i;
    ASSERT_EQ(read[0].palette.size(), 1024u);
    for (int i = 1; i < 256; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[0].palette[size_t(i) * 4], i);
        EXPECT_EQ(read[0].palette[size_t(i) * 4 + 1], i);
        EXPECT_EQ(read[0].palette[size_t(i) * 4 + 2], i);
    }
    // Grey with alpha: RGBA with the grey in each colour channel.
    EXPECT_EQ(read[1].depth, 32);
    ASSERT_EQ(read[1].pixels.size(), size_t(w * h * 4));
    for (int i = 0; i < w * h; i++) {
        EXPECT_EQ(read[1].pixels[size_t(i) * 4], greyAlpha[size_t(i) * 2] >> 8) << i;
        EXPECT_EQ(read[1].pixels[size_t(i) * 4 + 3], greyAlpha[size_t(i) * 2 + 1] >> 8) << i;
    }
    // RGB: 24 bits.
    EXPECT_EQ(read[2].depth, 24);
    ASSERT_EQ(read[2].pixels.size(), size_t(w * h * 3));
    for (size_t i = 0; i < rgb.size(); i++)
        EXPECT_EQ(read[2].pixels[i], rgb[i] >> 8) << i;
}

namespace {

// A palette PNG of `depth` bits a pixel written with libpng: its indices, its palette (as many
// colours as given), the alphas of its first colours (a tRNS chunk, when any) and, with
// `interlaced`, in seven passes.
void WritePalettePNG(const std::string &path, int w, int h, int depth, const std::vector<uint8_t> &indices,
                     const std::vector<Rgb> &palette, const std::vector<uint8_t> &alphas, bool interlaced) {
    PngLayout layout;
    layout.width = w;
    layout.height = h;
    layout.bitDepth = depth;
    layout.colourType = PNG_COLOR_TYPE_PALETTE;
    layout.interlaced = interlaced;
    layout.palette = palette;
    layout.alphas = alphas;
    layout.packing = true; // (rows of one index a byte, for depths below 8)
    WritePNGRows(path, layout, [&](int y) { return indices.data() + size_t(y) * size_t(w); });
}

} // namespace

// Palette PNG pictures of every kind become 8-bit sprites with the indices and colours they hold,
// each with its own palette: a short palette, a full one, an interlaced picture, one transparent
// colour, 4 bits a pixel. One whose palette has colours of partial alpha loads as RGBA: a sprite
// of its colours and alphas, and no palette of its own to give (refused as one).
TEST(Kelbin2Sprites, PalettePngPictures) {
    struct Case {
        const char *name;
        int depth, colours;
        std::vector<uint8_t> alphas;
        bool interlaced;
    };
    const std::vector<Case> cases = {
        {"short palette", 8, 7, {}, false},   {"full palette", 8, 256, {}, false},
        {"interlaced", 8, 12, {}, true},      {"one transparent colour", 8, 9, {255, 0, 255}, false},
        {"4 bits a pixel", 4, 16, {}, false}, {"colours of partial alpha", 8, 9, {0, 128, 200}, false},
    };
    const std::string dir = ScratchDir();
    const int w = 13, h = 9;
    std::vector<std::vector<uint8_t>> indices;
    std::vector<std::vector<Rgb>> palettes;
    std::string lines;
    for (size_t k = 0; k < cases.size(); k++) {
        const Case &c = cases[k];
        std::vector<uint8_t> px(size_t(w * h));
        for (int i = 0; i < w * h; i++)
            px[size_t(i)] = uint8_t((i * 7 + int(k) * 3 + i / w) % c.colours);
        indices.push_back(px);
        palettes.push_back(MakePalette(unsigned(k) + 11, c.colours));
        const std::string name = "p" + std::to_string(k) + ".png";
        WritePalettePNG(dir + "/" + name, w, h, c.depth, px, palettes.back(), c.alphas, c.interlaced);
        if (k + 1 < cases.size()) lines += "0," + std::to_string(k) + ", " + name + ", 0, 0\n";
    }
    Built b = Build(dir, std::string(kHead) + "[Sprite]\n" + lines);
    ASSERT_EQ(b.run.exitCode, 0) << b.run.out;
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ASSERT_EQ(read.size(), cases.size() - 1);
    for (size_t k = 0; k < read.size(); k++) {
        const Case &c = cases[k];
        SCOPED_TRACE(c.name);
        const EngineSprite &s = read[k];
        EXPECT_EQ(s.width, w);
        EXPECT_EQ(s.height, h);
        EXPECT_EQ(s.depth, 8);
        EXPECT_EQ(s.pixels, indices[k]);
        ASSERT_EQ(s.palette.size(), 1024u);
        for (int i = 0; i < c.colours; i++)
            for (int ch = 0; ch < 3; ch++)
                ASSERT_EQ(s.palette[size_t(i * 4 + ch)], palettes[k][size_t(i)][size_t(ch)])
                    << "colour " << i;
    }
    const size_t last = cases.size() - 1;
    const std::string name = "p" + std::to_string(last) + ".png";
    Built own = Build(dir, std::string(kHead) + "[Sprite]\n0,0, " + name + ", 0, 0\n");
    EXPECT_EQ(own.run.exitCode, 1);
    EXPECT_NE(own.run.err.find("the 32-bit picture has no palette"), std::string::npos) << own.run.err;
    Built rgba =
        Build(dir, std::string(kHead) + "[Option]\nsprite.usepal = 9,0\n[Pal]\n9,0, p0.png\n[Sprite]\n0,0, " +
                       name + ", 0, 0\n");
    ASSERT_EQ(rgba.run.exitCode, 0) << rgba.run.out;
    ASSERT_TRUE(EngineReadArchive(dir + "/out.sff", &read));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].depth, 32);
    ASSERT_EQ(read[0].pixels.size(), size_t(w * h * 4));
    const Case &c = cases[last];
    for (int i = 0; i < w * h; i++) {
        const uint8_t v = indices[last][size_t(i)];
        const Rgb &colour = palettes[last][v];
        const std::vector<uint8_t> want = {colour[0], colour[1], colour[2],
                                           v < c.alphas.size() ? c.alphas[v] : uint8_t(255)};
        ASSERT_EQ(std::vector<uint8_t>(read[0].pixels.begin() + i * 4, read[0].pixels.begin() + i * 4 + 4),
                  want)
            << "pixel " << i;
    }
}

// A PNG whose header announces a picture its bytes cannot hold (rows of more than 1032 bytes
// for every byte of the file) is refused before the image loader allocates it, as a sprite and
// as a palette.
TEST(Kelbin2Sprites, PngAnnouncingAHugePictureIsRefused) {
    std::string dir = ScratchDir();
    // A real PNG of 4 x 4 whose header is changed to 16000 x 16000 (with its checksum).
    WritePNG(dir + "/small.png", MakeTrueColour(4, 4, 24, 1));
    std::string png = ReadFile(dir + "/small.png");
    ASSERT_GT(png.size(), 33u);
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 4; i++)
            png[size_t(16 + k * 4 + i)] = char((16000u >> (24 - 8 * i)) & 0xFF);
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(png.data() + 12), 17);
    for (int i = 0; i < 4; i++)
        png[size_t(29 + i)] = char((crc >> (24 - 8 * i)) & 0xFF);
    WriteFile(dir + "/huge.png", png);
    const std::string announced =
        "a picture of 16000x16000 announced by " + std::to_string(png.size()) + " bytes";
    const struct {
        const char *def;
        std::string message;
    } cases[] = {
        {"[Sprite]\n0,0, huge.png, 0, 0\n", "Error reading image file huge.png: " + announced + "\n"},
        {"[Pal]\n1,0, huge.png\n", "Error reading palette file huge.png: " + announced + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.def);
        Built b = Build(dir, std::string(kHead) + c.def);
        EXPECT_EQ(b.run.exitCode, 1) << b.run.out;
        EXPECT_NE(b.run.err.find(c.message), std::string::npos) << b.run.err;
    }
}

// A PNG cut short before its pixel data (at a chunk's end, or inside a chunk) is refused with
// the reason, as a sprite and as a palette: the image loader would read past its end for ever.
// Cut inside or after the pixel data, it ends with an error or builds, never hangs.
TEST(Kelbin2Sprites, PngCutBeforeItsPixelDataIsRefused) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/whole.png", MakeIndexed(6, 5, 3));
    const std::string png = ReadFile(dir + "/whole.png");
    const size_t idat = png.find("IDAT") - 4, iend = png.find("IEND") - 4;
    ASSERT_LT(idat, iend);
    ToolOptions options;
    options.timeoutSeconds = 30;
    for (size_t cut : {size_t(33), size_t(33 + 8), idat - 5, idat, idat + 20, iend}) {
        SCOPED_TRACE(cut);
        WriteFile(dir + "/cut.png", png.substr(0, cut));
        const std::string reason =
            "the file is cut short before its pixel data (" + std::to_string(cut) + " bytes)";
        for (const char *def :
             {"[Pal]\n1,1, whole.png\n[Option]\nsprite.usepal = 1,1\n[Sprite]\n0,0, cut.png, 0, 0\n",
              "[Pal]\n1,1, cut.png\n[Option]\nsprite.usepal = 1,1\n[Sprite]\n0,0, whole.png, 0, 0\n"}) {
            SCOPED_TRACE(def);
            WriteFile(dir + "/in.def", std::string(kHead) + def);
            ToolRun r = RunTool("kelbin2", {"in.def"}, dir, options);
            ASSERT_NE(r.exitCode, -1) << "kelbin2 did not end";
            if (cut > idat) continue; // the pixel data is there, whole or cut: the loader's own verdict
            EXPECT_EQ(r.exitCode, 1) << r.out;
            const std::string what = std::string(def).find("1,1, cut") == std::string::npos
                                         ? "Error reading image file cut.png: "
                                         : "Error reading palette file cut.png: ";
            EXPECT_NE(r.err.find(what + reason + "\n"), std::string::npos) << r.err;
        }
    }
}

// ---- version-1 list conversion -----------------------------------------------------

TEST(Kelbin2Txt2Def, ExactOutput) {
    std::string dir = ScratchDir();
    WriteFile(dir + "/list.txt", "; a version-1 list\r\n"
                                 "#skipped\nalso\nskipped\n"
                                 "out.sff\n"
                                 "\n"
                                 "stand.pcx\n0\n0\n30\n95\n"
                                 "; comment between entries\n"
                                 "a_very_long_sprite_file_name.pcx\n5000\n12\n-4\n7\n");
    ToolRun r = RunTool("kelbin2", {"-txt2def", "-o", "out.def", "list.txt"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, std::string(kBanner) + "Converting list.txt (sff1 .txt) to out.def (sff2 .def)\n");
    EXPECT_EQ(ReadFile(dir + "/out.def"), "[Output]\n"
                                          "filename = out.sff\n"
                                          "\n[Option]\n"
                                          "input.dir =\n"
                                          "sprite.compress.5 = lz5 ;none/lz5/rle5\n"
                                          "sprite.compress.8 = rle8 ;none/rle8\n"
                                          "sprite.compress.24 = none ;none\n"
                                          "sprite.decompressonload = 0 ;0/1\n"
                                          "sprite.detectduplicates = 0 ;0/1\n"
                                          "sprite.autocrop = 1 ;0/1\n"
                                          "pal.detectduplicates = 1 ;0/1\n"
                                          "pal.discardduplicates = 1 ;0/1\n\n"
                                          "\n[Pal]\n"
                                          ";Enter pals here\n"
                                          ";0,0, filename.act, 0,255 ;grp,idx, fname, startcol,endcol\n"
                                          "\n[Sprite]\n"
                                          "   0, 0,            stand.pcx,  30, 95\n"
                                          "5000,12, a_very_long_sprite_file_name.pcx,  -4,  7\n");
}

TEST(Kelbin2Txt2Def, RefusesToOverwriteItsInput) {
    std::string dir = ScratchDir();
    std::string list = "out.sff\na.pcx\n0\n0\n0\n0\n";
    WriteFile(dir + "/list.txt", list);
    ASSERT_EQ(symlink("list.txt", (dir + "/link.txt").c_str()), 0);
    for (const char *out : {"list.txt", "./list.txt", "link.txt"}) {
        SCOPED_TRACE(out);
        ToolRun r = RunTool("kelbin2", {"-txt2def", "-o", out, "list.txt"}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("Input and output filename cannot be the same\n"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir + "/list.txt"), list);
    }
    ToolRun r = RunTool("kelbin2", {"-txt2def", "-o", "x.def", "missing.txt"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error opening input file missing.txt: No such file or directory\n\nThere was an "
                         "error converting the file: Error opening input file missing.txt: No such file or "
                         "directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(FileExists(dir + "/x.def"));
}

// ---- damaged definitions -----------------------------------------------------------

// The 120 mutated definitions run in four shards, each its own test (side by side on a test run
// with several jobs): every shard draws the whole sequence of mutations and runs kelbin2 on the
// rounds of its own share, so that together they run every round.
class Kelbin2Fuzz : public ::testing::TestWithParam<int> {};
constexpr int kKelbin2FuzzShards = 4;

TEST_P(Kelbin2Fuzz, MutatedDefinitionsNeverCrash) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(9, 7, 1));
    WritePNG(dir + "/t.png", MakeTrueColour(4, 3, 32, 2));
    WriteACT(dir + "/p.act", MakePalette(3));
    const std::string base =
        std::string(kHead) +
        "[Option]\nsprite.compress.8 = rle8\nsprite.removecolors = 0,127\nsprite.usepal = -1\n"
        "pal.detectduplicates = 1\n[Pal]\n1,0, p.act, 0, 127\n[Sprite]\n"
        "0,0, a.png, 3, 4 ?crop = 1,1,5,5 ?autocrop = 1\n0,1, a.png, -3, 2\n"
        "0,2, t.png, 0, 0 ?usepal = -1\n";
    const char *pieces[] = {",", "?", "=", "-", "9",  "99999",      "-1",
                            "[", "]", ";", " ", "\n", "0x7fffffff", "%s%n"};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 120; round++) {
        std::string def = base;
        int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; e++) {
            size_t at = next() % def.size();
            switch (next() % 3) {
            case 0:
                def[at] = char(next() & 0xFF);
                break;
            case 1:
                def.insert(at, pieces[next() % (sizeof pieces / sizeof *pieces)]);
                break;
            default:
                def.erase(at, 1 + next() % 8);
                break;
            }
        }
        if (round % kKelbin2FuzzShards != GetParam()) continue;
        SCOPED_TRACE(def);
        WriteFile(dir + "/in.def", def);
        ToolRun r = RunTool("kelbin2", {"in.def"}, dir);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode;
        ASSERT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        ASSERT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }
}
INSTANTIATE_TEST_SUITE_P(Shards, Kelbin2Fuzz, ::testing::Range(0, kKelbin2FuzzShards));

// ---- the bytes of whole archives -------------------------------------------------------

namespace {

// An archive as bytes that do not depend on the PNG library: unless it holds PNG-coded sprites,
// the file itself; else its header without the data areas' offsets and lengths, each node
// without its offset and length, and after each sprite node its record with a PNG picture
// decoded to its pixels.
std::string Comparable(const std::string &bytes) {
    SffFile f;
    if (!ParseSff(bytes, &f)) return "unreadable: " + bytes;
    bool png = false;
    for (const SffSprite &s : f.sprites)
        png = png || (s.format >= 10 && s.format <= 12);
    if (!png) return bytes;
    std::string out = bytes.substr(0, 52) + bytes.substr(68, 512 - 68);
    for (size_t i = 0; i < f.pals.size(); i++)
        out += bytes.substr(512 + 16 * i, 8) + f.PaletteData(i);
    for (size_t i = 0; i < f.sprites.size(); i++) {
        const SffSprite &s = f.sprites[i];
        const size_t at = f.spriteOffset + 28 * i;
        out += bytes.substr(at, 16) + bytes.substr(at + 24, 4);
        std::string record = f.SpriteData(i);
        if (s.format >= 10 && s.format <= 12 && record.size() > 4) {
            std::vector<uint8_t> pixels(size_t(s.width) * size_t(s.height) * 4);
            const long n = Codec_DecodeSprite(s.format, (const uint8_t *)record.data(), record.size(),
                                              pixels.data(), pixels.size(), s.width, s.height);
            record =
                n < 0 ? "undecodable" : record.substr(0, 4) + std::string(pixels.begin(), pixels.begin() + n);
        }
        out += record;
    }
    return out;
}

} // namespace

// What kelbin2 writes, byte for byte, and what it reports while it writes (-v), for definitions
// of every kind: pictures from PCX and PNG files in each code, true colour, sprites linked by
// name and by contents (a link to a link, a link to a sprite of the second data block, to a
// true-colour one, and with a palette of its own), several palettes from each kind of file with
// colour ranges, linked and discarded duplicates, colour removal, cropping and an empty
// archive. The goldens were written by kelbin2 as it stood before its archive writer moved to
// the shared version-2 core; TK_UPDATE_GOLDENS=1 writes them anew.
TEST(Kelbin2Archive, ArchivesAndReportsKeepTheirBytes) {
    struct Case {
        const char *name;
        std::string def;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"indexed",
         "[Option]\nsprite.compress.8 = none\n[Sprite]\n1,0, a.pcx, 10, 20\n"
         "[Option]\nsprite.compress.8 = rle8\n[Sprite]\n1,1, b.png, -3, 4\n"
         "[Option]\nsprite.compress.8 = rle5\n[Sprite]\n1,2, c32.png, 0, -7\n"
         "[Option]\nsprite.compress.8 = lz5\n[Sprite]\n1,3, d32.pcx, 300, -300\n",
         {"-v"}},
        {"truecolour",
         "[Option]\nsprite.compress.24 = none\nsprite.compress.32 = none\n"
         "[Sprite]\n2,0, t24.png, 1, 1\n2,1, t32.png, -1, -1\n"
         "[Option]\nsprite.compress.8 = png8\nsprite.compress.24 = png24\nsprite.compress.32 = png32\n"
         "[Sprite]\n3,0, b.png, 0, 0\n3,1, u24.png, 2, 2\n3,2, u32.png, 3, 3\n",
         {"-v"}},
        {"links",
         "[Option]\nsprite.compress.8 = rle8\nsprite.usepal = 9,0\n[Pal]\n9,0, b.png\n"
         "[Sprite]\n0,0, b.png, 1, 1\n0,1, copy.png, 2, 2\n0,2, copy.png, 3, 3\n"
         "0,3, a.pcx, 4, 4 ?decompressonload = 1\n0,4, a.pcx, 5, 5\n"
         "[Option]\nsprite.usepal = -1\n[Sprite]\n1,0, t32.png, 0, 0\n1,1, t32.png, 6, 6\n"
         "1,2, b.png, 7, 7 ?crop = 0,0,2,1\n1,3, b.png, 8, 8\n",
         {"-f", "-v"}},
        {"palettes",
         "[Pal]\n1,0, p.act\n1,1, p.act\n1,2, p.pcx\n1,3, p.png\n1,4, q.act\n1,5, p.act, 16, 31\n"
         "[Option]\npal.detectduplicates = 1\npal.discardduplicates = 1\n"
         "[Pal]\n2,0, q.act\n2,1, r.act, 0, 15\n"
         "[Option]\nsprite.usepal = 2,0\n[Sprite]\n0,0, b.png, 0, 0\n"
         "[Option]\nsprite.removecolors = 16,255\n"
         "[Sprite]\n0,1, s16.png, 0, 0 ?usepal = 2,1\n0,2, s16.png, 1, 1 ?usepal = 1,5\n",
         {"-p", "-v"}},
        {"crop",
         "[Option]\nsprite.autocrop = 1\nsprite.compress.8 = rle8\nsprite.usepal = 9,0\n[Pal]\n9,0, p.act\n"
         "[Sprite]\n0,0, border.png, 40, -30\n0,1, border.png, 0, 0 ?crop = 1,1,6,5\n"
         "0,2, tb.png, 5, 5\n0,3, border.png, -2, 2 ?autocrop = 0\n",
         {"-c", "-v"}},
    };
    const std::string goldens = std::string(TK_SOURCE_DIR) + "/tests/tools/kelbin2_golden/";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = ScratchDir() + "/" + c.name;
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        WritePCX(dir + "/a.pcx", MakeIndexed(5, 3, 1));
        WritePNG(dir + "/b.png", MakeIndexed(7, 2, 2));
        WritePNG(dir + "/copy.png", MakeIndexed(7, 2, 2));
        WritePNG(dir + "/c32.png", MakeIndexed(9, 4, 3, 32));
        WritePCX(dir + "/d32.pcx", MakeIndexed(6, 6, 4, 32));
        WritePNG(dir + "/s16.png", MakeIndexed(4, 3, 5, 16));
        WritePNG(dir + "/t24.png", MakeTrueColour(3, 3, 24, 6));
        WritePNG(dir + "/t32.png", MakeTrueColour(4, 2, 32, 7));
        WritePNG(dir + "/u24.png", MakeTrueColour(5, 4, 24, 8));
        WritePNG(dir + "/u32.png", MakeTrueColour(2, 5, 32, 9));
        WritePNG(dir + "/border.png", Bordered(10, 8, 2, 1, 7, 6, 10));
        Picture tb = MakeTrueColour(6, 5, 32, 11);
        for (int y = 0; y < tb.height; y++)
            for (int x = 0; x < tb.width; x++)
                if (x == 0 || y == 0 || x == tb.width - 1) tb.pixels[size_t(y * tb.width + x) * 4 + 3] = 0;
        WritePNG(dir + "/tb.png", tb);
        Picture p = MakeIndexed(4, 4, 12);
        p.palette = MakePalette(12);
        WritePCX(dir + "/p.pcx", p);
        WritePNG(dir + "/p.png", p);
        WriteACT(dir + "/p.act", p.palette);
        WriteACT(dir + "/q.act", MakePalette(13));
        WriteACT(dir + "/r.act", MakePalette(14));
        Built r = Build(dir, std::string(kHead) + c.def, c.args);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.out;
        ASSERT_TRUE(r.parsed);
        const std::string written = ReadFile(dir + "/out.sff");
        const std::string archive = goldens + c.name + ".sff", report = goldens + c.name + ".txt";
        if (getenv("TK_UPDATE_GOLDENS")) {
            WriteFile(archive, written);
            WriteFile(report, r.run.out);
        }
        const std::string golden = ReadFile(archive);
        ASSERT_FALSE(golden.empty()) << "missing golden " << archive;
        EXPECT_TRUE(Comparable(written) == Comparable(golden))
            << "the archive differs from " << archive << "; kelbin2 wrote " << dir << "/out.sff";
        EXPECT_EQ(r.run.out, ReadFile(report));
    }
}
