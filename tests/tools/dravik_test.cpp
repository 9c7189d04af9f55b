// dravik: command line, PNG names, the definition file text, forced palettes,
// pixel-exact PNGs and the files it cannot write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/decomppool.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "tests/tools/engine_reader.h"
#include "tools/dravik/dravik.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/bytes.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"
#include "tests/common/sff_versions.h"
#include "tests/graphics/sprdata_sffwriter.h"

using namespace tkt;
using namespace tooltest;

namespace {

const char *kBanner = "\nDRAVIK v0.2  (2026-11-09)\n";
const char *kUsage = "\n"
                     "Usage: dravik [options] <infilename[.sff]> <outfilestr>\n"
                     "\n"
                     "Note: <outfilestr> should not have an extension.\n"
                     "      <infilename> may be a character's .def: its archive is unpacked with the\n"
                     "      character's colour 1 (pal1), as the engine draws it.\n"
                     "Warning: DRAVIK will overwrite files without confirmation.\n"
                     "\n"
                     "Options:\n"
                     " -h -?  Prints this help message\n"
                     " -f[n]  Forces all files to have the palette of the nth frame (n defaults to 0)\n";

// What a failed run said, in order: standard output up to the failure, then its reason on
// standard error.
std::string Said(const ToolRun &r) {
    return r.out + r.err;
}

// The head of the definition dravik writes, up to its sprite lines; `pals` are the [Pal] lines of
// the archive's palettes.
std::string DefHead(const std::string &prefix, const std::string &pals = "") {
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
           ";0,0, filename.png, 0,255 ;grp,idx, fname, startcol,endcol\n" +
           pals +
           "\n[Option]\n"
           "sprite.usepal = -1 ;Set this to the right pal\n"
           "\n[Sprite]\n";
}

void PutU16(std::string *b, size_t at, uint32_t v) {
    (*b)[at] = char(v & 0xFF);
    (*b)[at + 1] = char((v >> 8) & 0xFF);
}
void PutU32(std::string *b, size_t at, uint32_t v) {
    PutU16(b, at, v & 0xFFFF);
    PutU16(b, at + 2, v >> 16);
}

// One sprite line of the definition file; an indexed sprite names its palette (usepal).
std::string Line(int group, int index, const char *name, int x, int y, const char *usepal = nullptr) {
    char buf[512];
    snprintf(buf, sizeof buf, "%4i,%2i, %20s, %3i,%3i", group, index, name, x, y);
    return std::string(buf) + (usepal ? std::string(" ?usepal = ") + usepal : std::string()) + "\n";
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
        std::string err;
    };
    std::vector<Case> cases = {
        // A missing name: the usage, what is missing, and the status of a wrong command line.
        {{}, 2, kUsage, "Error: Archive and output prefix needed\n\n"},
        {{"-h"}, 0, kUsage, ""},
        {{"-?", "a.sff", "x"}, 0, kUsage, ""},
        {{"a.sff"}, 2, kUsage, "Error: Output prefix needed: dravik [options] a.sff <outfilestr>\n\n"},
        {{"-x", "a.sff", "x"}, 1, "", "Error: Invalid option -x\n\n"},
        {{"-q"}, 1, "", "Error: Invalid option -q\n\n"},
        {{"-fx", "a.sff", "x"},
         1,
         "",
         "Error: Invalid option -fx: -f takes a sprite number (-f, -f0, -f12)\n\n"},
        {{"-f-1", "a.sff", "x"},
         1,
         "",
         "Error: Invalid option -f-1: -f takes a sprite number (-f, -f0, -f12)\n\n"},
        {{"--help"}, 0, kUsage, ""}, // the usual spelling of the help shows the usage too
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
        EXPECT_EQ(r.err, c.err);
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
              DefHead("out/x", "10,0, out/xpal10_0.act, 0,255\n10,1, out/xpal10_1.act, 0,255\n"
                               "10,2, out/xpal10_2.act, 0,255\n") +
                  Line(10, 0, "out/x000.png", 10, 20, "10,0") + Line(10, 1, "out/x001.png", -3, 4, "10,1") +
                  Line(10, 2, "out/x002.png", 1, 1, "10,2") + Line(2000, 30, "out/x003.png", 0, -100) +
                  Line(65535, 65535, "out/x004.png", 5, 5));
    // each palette of the archive as an ACT file (its first triplet colour 255)
    for (const char *pal : {"10_0", "10_1", "10_2"})
        EXPECT_EQ(ReadFile(dir + "/out/xpal" + pal + ".act").size(), 768u) << pal;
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

namespace {

// The blocks of the pool that hold some sprite's decoded pixels.
int OwnedBlocks(const DecompPool *pool) {
    int owned = 0;
    for (uint32_t at = 0; at + DECOMP_HEADER <= pool->size;) {
        DecompBlock b;
        memcpy(&b, pool->area + at, sizeof b);
        if (b.size == 0) break;
        owned += b.owner != 0;
        at += b.size;
    }
    return owned;
}

} // namespace

// Each sprite is unpacked once: the writer hands its decoded pixels back to the pool, which then
// never fills up with sprites that will not be drawn again (a full pool makes every later sprite
// pay for finding room).
TEST(Dravik, DecodedPixelsGoBackToThePool) {
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/out").c_str(), 0777), 0);
    std::string sprites;
    for (int k = 0; k < 12; k++) {
        const std::string name = "p" + std::to_string(k) + ".png";
        WritePNG(dir + "/" + name, MakeIndexed(6 + k, 5, k + 1));
        sprites += "1," + std::to_string(k) + ", " + name + ", 0, 0\n";
    }
    // both compressed kinds of indexed sprites, each decoded through the pool
    for (const char *codec : {"rle8", "png8"}) {
        SCOPED_TRACE(codec);
        BuildArchive(dir, std::string("[Option]\nsprite.compress.8 = ") + codec + "\n[Sprite]\n" + sprites);
        SprSet *set = SFF_Load((dir + "/a.sff").c_str());
        ASSERT_NE(set, nullptr);
        DecompPool *saved = g_DecompPool;
        g_DecompPool = DecompPool_Create(1u << 20);
        ASSERT_NE(g_DecompPool, nullptr);
        int written = 0;
        for (int slot = 0; slot < SprSet_SpriteCapacity(set); slot++) {
            const SpriteRec *rec = SprSet_GetSprite(set, slot);
            if (!rec) continue;
            SCOPED_TRACE(slot);
            // the count sees a decoded sprite in the pool
            ASSERT_NE(Sprite_GetPixels(set, slot), nullptr);
            ASSERT_EQ(OwnedBlocks(g_DecompPool), 1);
            const std::string path = dir + "/out/s" + std::to_string(slot) + ".png";
            char why[300] = "";
            const Palette *pal = rec->paletteSlot >= 0 ? SprSet_GetPalette(set, rec->paletteSlot) : nullptr;
            EXPECT_EQ(WriteSpritePNG(set, slot, rec, pal, path.c_str(), nullptr, why, sizeof why), 1) << why;
            EXPECT_EQ(OwnedBlocks(g_DecompPool), 0);
            written++;
        }
        EXPECT_EQ(written, 12);
        DecompPool_Free(g_DecompPool);
        g_DecompPool = saved;
        SprSet_Free(set);
    }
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

namespace {

// A palette of 256 colours, colour 1 (r, g, b) and the rest black: in the order of its entries (a
// PCX picture's) or reversed (an ACT file's, whose first triplet is colour 255).
sfftest::Bytes ColourOneOf(uint8_t r, uint8_t g, uint8_t b, bool reversed) {
    sfftest::Bytes p(768, 0);
    const size_t at = reversed ? 3 * 254 : 3;
    p[at] = r, p[at + 1] = g, p[at + 2] = b;
    return p;
}

// A version-1.01 archive of a character: sprite 0,0 with colour 1 red, the portrait 9000,0 with a
// palette of its own (colour 1 green), sprite 5,0 taking the portrait's, and sprite 6,0 with a
// palette of its own (colour 1 blue). Each a 2x2 picture of colour 1.
std::string CharacterArchiveV1() {
    std::vector<sfftest::Spr1> sprites;
    const struct {
        int group;
        sfftest::Bytes palette;
        bool same;
    } rows[] = {{0, ColourOneOf(200, 0, 0, false), false},
                {9000, ColourOneOf(0, 200, 0, false), false},
                {5, ColourOneOf(0, 0, 0, false), true},
                {6, ColourOneOf(0, 0, 200, false), false}};
    for (const auto &row : rows) {
        sfftest::Spr1 sp;
        sp.group = uint16_t(row.group), sp.number = 0, sp.axisX = 1, sp.axisY = 2;
        sp.w = 2, sp.h = 2;
        sp.pixels.assign(4, 1);
        sp.palette = row.palette;
        sp.samePalette = row.same;
        sprites.push_back(sp);
    }
    const sfftest::Bytes bytes = sfftest::WriteV1(sprites);
    return std::string(bytes.begin(), bytes.end());
}

// Colour 1 of an archive's sprite as the engine reads it.
std::vector<uint8_t> ColourOneOfSprite(const EngineSprite &s) {
    return s.palette.size() >= 8 ? std::vector<uint8_t>(s.palette.begin() + 4, s.palette.begin() + 7)
                                 : std::vector<uint8_t>();
}

} // namespace

// Given a character's definition in place of its archive, dravik unpacks the archive the
// definition names (its names read as the engine reads them: any letter case, either separator),
// and of a version-1.01 archive lists colour 1 as the engine draws it: the definition's pal1, as
// palette 1,1, which the sprites sharing the palette of sprite 0,0 or of the portrait 9000,0 name.
// kelbin2 builds an archive whose sprites the engine draws in those colours. Given the archive
// alone, colour 1 is the palette of sprite 0,0, and dravik names the step that takes pal1.
TEST(Dravik, ACharactersDefinitionGivesItsColourOne) {
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/c").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir + "/c/colours").c_str(), 0777), 0);
    WriteFile(dir + "/c/hero.sff", CharacterArchiveV1());
    const sfftest::Bytes pink = ColourOneOf(230, 40, 150, true);
    WriteFile(dir + "/c/colours/one.act", std::string(pink.begin(), pink.end()));
    WriteFile(dir + "/c/hero.def",
              "[Info]\nname = \"hero\"\n[Files]\nsprite = HERO.sff\npal1 = colours\\one.act\n");
    const std::string step = "give dravik the character's definition in place of its archive";
    const struct Case {
        const char *input, *prefix;
        std::string said;
        std::vector<uint8_t> colourOne; // of the sprites drawn in the character's colour
    } cases[] = {
        {"c/hero.def",
         "out/d",
         "Colour 1 of c/hero.def is its pal1, colours\\one.act: it is listed as palette 1,1, the number "
         "colour 1 has in a version-2 archive, and the sprites the engine draws in it name it.\n",
         {230, 40, 150}},
        {"c/hero.sff",
         "out/a",
         "Palette 0,0 of the version-1.01 archive (that of sprite 0,0: the character's own palette, colour "
         "1) is listed as palette 1,1, the number colour 1 has in a version-2 archive.\n",
         {200, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        ToolRun r = RunTool("dravik", {c.input, c.prefix}, dir);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(step) != std::string::npos,
                  std::string(c.input).find(".sff") != std::string::npos)
            << r.out;
        const std::string p = c.prefix;
        const std::string pal11 = p + "pal1_1.act, 0,255\n";
        // palette 0,0 takes the number 1,1; the others keep theirs
        EXPECT_EQ(ReadFile(dir + "/" + p + "-sff.def"),
                  DefHead(p, "1,1, " + pal11 + "0,1, " + p + "pal0_1.act, 0,255\n0,2, " + p +
                                 "pal0_2.act, 0,255\n") +
                      Line(0, 0, (p + "000.png").c_str(), 1, 2, "1,1") +
                      Line(9000, 0, (p + "001.png").c_str(), 1, 2, "1,1") +
                      Line(5, 0, (p + "002.png").c_str(), 1, 2, "1,1") +
                      Line(6, 0, (p + "003.png").c_str(), 1, 2, "0,2"));
        // the PNG of a sprite drawn in colour 1 carries its colours
        Picture first;
        ASSERT_TRUE(ReadPNG(dir + "/" + p + "002.png", &first));
        ASSERT_GE(first.palette.size(), 2u);
        EXPECT_EQ(std::vector<uint8_t>(first.palette[1].begin(), first.palette[1].begin() + 3), c.colourOne);
        // built again, the engine draws them in those colours, and sprite 6,0 in its own
        std::string def = ReadFile(dir + "/" + p + "-sff.def");
        ToolRun built = RunTool("kelbin2", {p + "-sff.def"}, dir);
        ASSERT_EQ(built.exitCode, 0) << built.out;
        std::vector<EngineSprite> sprites;
        ASSERT_TRUE(EngineReadArchive(dir + "/" + p + ".sff", &sprites));
        ASSERT_EQ(sprites.size(), 4u);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(ColourOneOfSprite(sprites[size_t(k)]), c.colourOne) << k;
        EXPECT_EQ(ColourOneOfSprite(sprites[3]), (std::vector<uint8_t>{0, 0, 200}));
    }
    // pal1's file is listed as it was read: the same 256 colours
    EXPECT_EQ(ReadFile(dir + "/out/dpal1_1.act"), std::string(pink.begin(), pink.end()));
}

// A definition that cannot give what the run needs stops it before anything is written, with
// the reason: no such file, no [Files], no sprite archive named, an archive or a pal1 that is not
// there or too short, an output that is the definition.
TEST(Dravik, ADefinitionThatCannotBeUsedIsNamed) {
    std::string dir = ScratchDir();
    ASSERT_EQ(mkdir((dir + "/c").c_str(), 0777), 0);
    WriteFile(dir + "/c/hero.sff", CharacterArchiveV1());
    WriteFile(dir + "/c/short.act", std::string(700, '\x10'));
    const struct Case {
        const char *name;
        const char *text; // of c/x.def, or null for none
        const char *prefix;
        std::string said; // after the banner
    } cases[] = {
        {"no definition", nullptr, "out/x", "Can't read c/x.def: "},
        {"no [Files]", "[Info]\nname = \"x\"\n", "out/x",
         "Can't read c/x.def: it has no [Files] group, which names a character's files\n"},
        {"no sprite archive", "[Files]\ncmd = x.cmd\n", "out/x",
         "Can't read c/x.def: its [Files] group names no sprite archive (sprite)\n"},
        {"archive not there", "[Files]\nsprite = gone.sff\n", "out/x",
         "Loading...Can't load c/gone.sff (the sprite archive of c/x.def): no such file\n"},
        {"pal1 not there", "[Files]\nsprite = hero.sff\npal1 = gone.act\n", "out/x",
         "Loading... done.\nCan't read c/gone.act (pal1 of c/x.def, its colour 1): "},
        {"pal1 too short", "[Files]\nsprite = hero.sff\npal1 = short.act\n", "out/x",
         "Loading... done.\nCan't read c/short.act (pal1 of c/x.def, its colour 1): it holds less than the "
         "256 "
         "colours (768 bytes) of a palette\n"},
        {"the output is the definition", "[Files]\nsprite = hero.sff\n", "c/x",
         "Loading... done.\nCan't write c/x-sff.def: it is c/x-sff.def, which this run reads\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string def =
            std::string("c/x") + (std::strcmp(c.prefix, "c/x") == 0 ? "-sff" : "") + ".def";
        RemoveTree(dir + "/c/x.def");
        RemoveTree(dir + "/c/x-sff.def");
        if (c.text) WriteFile(dir + "/" + def, c.text);
        ToolRun r = RunTool("dravik", {def, c.prefix}, dir);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        const std::string expected = kBanner + c.said;
        EXPECT_EQ(Said(r).compare(0, expected.size(), expected), 0) << Said(r);
        EXPECT_EQ(r.err.back(), '\n') << r.err;
        EXPECT_EQ(r.out.find("Can't"), std::string::npos) << r.out;
        EXPECT_FALSE(FileExists(dir + "/out")) << r.out;
        if (c.text) {
            EXPECT_EQ(ReadFile(dir + "/" + def), c.text);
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
    // each sprite names its own palette node, as the archive holds one for each
    EXPECT_NE(def.find(Line(1, 999, "x999.png", 0, 0, "1,999") + Line(1, 1000, "x1000.png", 0, 0, "1,1000")),
              std::string::npos)
        << def;
}

// dravik unpacks the versions every reader takes (tests/common/sff_versions.h) and says why it
// refuses the others, on the line that names the archive.
TEST(Dravik, TakesTheVersionsEveryReaderTakes) {
    std::string dir = ScratchDir();
    for (const sfftest::VersionCase &c : sfftest::kVersionCases) {
        SCOPED_TRACE(c.name);
        const sfftest::Bytes file = sfftest::VersionCaseFile(c);
        WriteFile(dir + "/case.sff", std::string(file.begin(), file.end()));
        ToolRun r = RunTool("dravik", {"case.sff", "x"}, dir);
        EXPECT_EQ(r.exitCode, c.taken ? 0 : 1) << r.out;
        if (c.taken) {
            EXPECT_TRUE(FileExists(dir + "/x000.png"));
            continue;
        }
        const char *why = c.badSignature ? "case.sff is not a sprite archive"
                          : c.word == 0x02000000u
                              ? "case.sff: SFF version not supported: 02000000 (compatver 02000200)"
                              : "case.sff is a sprite archive of an unknown version (";
        // The reason follows on the line: the whole output is the banner and that one line.
        const std::string line = std::string(kBanner) + "Loading...Can't load case: ";
        ASSERT_EQ(Said(r).compare(0, line.size(), line), 0) << Said(r);
        EXPECT_EQ(r.out, std::string(kBanner) + "Loading...");
        const std::string reason = Said(r).substr(line.size());
        EXPECT_EQ(reason.find(why), 0u) << Said(r);
        EXPECT_EQ(reason.find('\n'), reason.size() - 1) << Said(r);
    }
}

// kelbin2 reads no archive; the one it writes is of a version every reader takes, and one the
// table of versions says kelbin2 writes.
TEST(Dravik, Kelbin2WritesAVersionEveryReaderTakes) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(3, 3, 1));
    BuildArchive(dir, "[Sprite]\n0,0, a.png, 0, 0\n");
    const std::string built = ReadFile(dir + "/a.sff");
    for (int reader = 0; reader < SFF_READERS; reader++) {
        const SffIdentity id = Sff_Identify((const uint8_t *)built.data(), built.size(), SffReader(reader));
        EXPECT_EQ(id.verdict, SFF_KNOWN) << reader;
        EXPECT_EQ(id.version, uint32_t(SFF_VERSION_201)) << reader;
    }
    const SffVersionRow *row = Sff_VersionRow(Sff_Version((const uint8_t *)built.data()));
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->writers & (1u << SFF_WRITER_KELBIN2), 0u);
}

// An archive that cannot be loaded keeps its line, "Can't load" with the name as given (its
// extension cut), and says why: no such file, not a sprite archive, empty, cut short (at which
// byte), or what the archive reader found.
TEST(Dravik, WhyAnArchiveCannotBeLoaded) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(3, 3, 1));
    WritePNG(dir + "/b.png", MakeIndexed(3, 3, 2));
    BuildArchive(dir, "[Sprite]\n0,0, a.png, 0, 0\n0,1, b.png, 0, 0\n");
    const std::string good = ReadFile(dir + "/a.sff");
    ASSERT_GT(good.size(), 600u);
    WriteFile(dir + "/cut.sff", good.substr(0, 600));
    WriteFile(dir + "/short.sff", good.substr(0, 100));
    WriteFile(dir + "/sig.sff", good.substr(0, 5));
    WriteFile(dir + "/empty.sff", "");
    WriteFile(dir + "/picture.sff", ReadFile(dir + "/a.png"));
    std::string version = good;
    version[15] = 9; // version 9.x
    WriteFile(dir + "/version.sff", version);
    ASSERT_EQ(mkdir((dir + "/folder.sff").c_str(), 0777), 0);
    // Whole archives whose headers announce more nodes than the file holds: 1000 sprite nodes
    // of 28 bytes (the count at byte 40), 1000 palette nodes of 16 bytes (the count at byte 48).
    SffFile head;
    ASSERT_TRUE(ParseSff(good, &head));
    std::string sprites = good, palettes = good;
    PutU32(&sprites, 40, 1000);
    PutU32(&palettes, 48, 1000);
    WriteFile(dir + "/sprites.sff", sprites);
    WriteFile(dir + "/palettes.sff", palettes);
    const struct {
        const char *input;
        std::string line;
    } cases[] = {
        {"missing.sff", "Can't load missing: no such file (tried missing and missing.sff)"},
        {"picture.sff", "Can't load picture: picture.sff is not a sprite archive"},
        {"empty", "Can't load empty: empty.sff is empty"},
        {"sig.sff", "Can't load sig: sig.sff is truncated at byte 5 (the header alone is 512 bytes)"},
        {"short.sff", "Can't load short: short.sff is truncated at byte 100 (the header alone is 512 bytes)"},
        {"cut", "Can't load cut: cut.sff is truncated at byte 600 (its header asks for " +
                    std::to_string(good.size()) + " bytes)"},
        {"sprites", "Can't load sprites: sprites.sff is truncated at byte " + std::to_string(good.size()) +
                        " (its header asks for " + std::to_string(head.spriteOffset + 1000 * 28) + " bytes)"},
        {"palettes", "Can't load palettes: palettes.sff is truncated at byte " + std::to_string(good.size()) +
                         " (its header asks for " + std::to_string(head.palOffset + 1000 * 16) + " bytes)"},
        {"version.sff", "Can't load version: version.sff is a sprite archive of an unknown version (9.01)"},
        {"folder.sff", "Can't load folder: folder.sff: not a regular file (folder)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        ToolRun r = RunTool("dravik", {c.input, "x"}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, std::string(kBanner) + "Loading...");
        EXPECT_EQ(r.err, c.line + "\n");
    }
    // Damage the reader finds inside the archive: its own words.
    std::string linked = good;
    const SffFile parsed = [&] {
        SffFile f;
        EXPECT_TRUE(ParseSff(good, &f));
        return f;
    }();
    PutU16(&linked, parsed.spriteOffset + 28 + 12, 5); // sprite 1 links to sprite 5
    PutU32(&linked, parsed.spriteOffset + 28 + 20, 0);
    WriteFile(dir + "/linked.sff", linked);
    // A palette of no colours and no data.
    ASSERT_GE(parsed.palCount, 1u);
    std::string empty = good;
    PutU16(&empty, parsed.palOffset + 4, 0);
    PutU32(&empty, parsed.palOffset + 12, 0);
    WriteFile(dir + "/nocolours.sff", empty);
    // A version-1 archive whose second subfile names itself as the next one, with as many
    // subfiles announced as the file has room for: each would be its 200 x 150 picture again.
    sfftest::Spr1 picture{0, 0, 0, 0, 200, 150, sfftest::Bytes(200 * 150, 7), sfftest::Bytes(768, 9)};
    sfftest::Bytes round = sfftest::WriteV1({picture, picture});
    const uint32_t second = uint32_t(round[512]) | uint32_t(round[513]) << 8;
    sfftest::set32(round, second, second);
    sfftest::set32(round, 20, uint32_t((round.size() - 512) / 32));
    WriteFile(dir + "/round.sff", std::string(round.begin(), round.end()));
    // A sprite of the area decoded as the archive loads, its PNG damaged inside its picture data:
    // the PNG library's complaint comes before the reader's own words, which are the reason.
    sfftest::Spr2 png{};
    png.width = 4;
    png.height = 2;
    png.format = CODEC_PNG8;
    png.depth = 8;
    png.flags = 1;
    png.pixels = sfftest::Bytes{1, 2, 3, 4, 5, 6, 7, 8};
    png.rawRecord = sfftest::EncodeRecord(CODEC_PNG8, png.pixels, 4, 2);
    ASSERT_GT(png.rawRecord.size(), 40u);
    png.rawRecord[png.rawRecord.size() - 20] ^= 0xFF; // a byte of the picture data: its check fails
    sfftest::Pal2 colours{};
    colours.group = colours.number = 1;
    colours.colours = 256;
    colours.rgba.assign(256 * 4, 255);
    const sfftest::Bytes badpng = sfftest::WriteV2(SFF_VERSION_201, {colours}, {png});
    WriteFile(dir + "/badpng.sff", std::string(badpng.begin(), badpng.end()));
    const struct {
        const char *input;
        std::string says;
    } damaged[] = {
        {"linked", "sprite 0,1 (#2) linked to #6, which is not an earlier sprite"},
        {"nocolours", "palette 0 has no colours (0 colours and no colour data)"},
        {"round", "subfile 2 at offset " + std::to_string(second) +
                      " is subfile 1 again: the chain of subfiles goes round"},
        {"badpng", "sprite 0,0 (#1) cannot be decoded"},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.input);
        ToolRun r = RunTool("dravik", {c.input, "x"}, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, std::string(kBanner) + "Loading...");
        EXPECT_EQ(r.err,
                  std::string("Can't load ") + c.input + ": " + c.input + ".sff: SFF: " + c.says + "\n");
    }
    // Nothing was written.
    EXPECT_FALSE(FileExists(dir + "/x-sff.def"));
    EXPECT_FALSE(FileExists(dir + "/x000.png"));
}

TEST(Dravik, FailuresAreReported) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(3, 3, 1));
    WritePNG(dir + "/b.png", MakeIndexed(3, 3, 2));
    BuildArchive(dir, "[Sprite]\n0,0, a.png, 0, 0\n0,1, b.png, 0, 0\n");

    // The folders of the prefix are made; a file in a folder's place is named, and every
    // message ends its line.
    ToolRun r = RunTool("dravik", {"a", "new/folder/x"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(FileExists(dir + "/new/folder/x001.png"));
    EXPECT_NE(ReadFile(dir + "/new/folder/x-sff.def").find("new/folder/x001.png"), std::string::npos);
    WriteFile(dir + "/plain", "not a folder");
    r = RunTool("dravik", {"a", "plain/x"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Can't create folder plain: a file of that name is there\n"), std::string::npos)
        << r.err;
    r = RunTool("dravik", {"missing", "x"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.back(), '\n') << r.err;

    // A PNG that cannot be written is reported with its reason and makes the run fail: nothing
    // is written, not the PNGs before it nor a definition.
    ASSERT_EQ(mkdir((dir + "/y001.png").c_str(), 0777), 0);
    WriteFile(dir + "/y000.png", "the user's own picture");
    r = RunTool("dravik", {"a", "y"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Can't write y001.png: not a regular file (folder)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Nothing was written: the files that were there are as they were.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(dir + "/y000.png"), "the user's own picture");
    EXPECT_FALSE(FileExists(dir + "/y-sff.def"));
}

// The definition file and the PNGs are written over regular files only: a FIFO (or a link to
// one) or a folder in their place is refused with its kind, left as it was and never opened.
TEST(Dravik, OutputsThatAreNoRegularFilesAreRefused) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(3, 3, 1));
    BuildArchive(dir, "[Sprite]\n0,0, a.png, 0, 0\n");
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0666), 0);
    ASSERT_EQ(symlink("pipe", (dir + "/d-sff.def").c_str()), 0);
    ASSERT_EQ(symlink("pipe", (dir + "/p000.png").c_str()), 0);
    ToolOptions options;
    options.timeoutSeconds = 20;
    ToolRun r = RunTool("dravik", {"a", "d"}, dir, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, std::string(kBanner) + "Loading... done.\n");
    EXPECT_EQ(r.err, "Can't create d-sff.def: not a regular file (FIFO)\n"
                     "Nothing was written: the files that were there are as they were.\n");
    r = RunTool("dravik", {"a", "p"}, dir, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Can't write p000.png: not a regular file (FIFO)\n"), std::string::npos) << r.err;
    struct stat st;
    for (const char *link : {"d-sff.def", "p000.png"}) {
        ASSERT_EQ(lstat((dir + "/" + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    ASSERT_EQ(lstat((dir + "/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A disk that fills up, wherever the run is when it does: every output waits under a temporary
// name until the whole run has succeeded, so the files that were there (PNGs and definition)
// stay as they were, none of the new ones is left, nor a temporary file or a folder the run
// made, and the failure carries its reason.
TEST(Dravik, AFullDiskLeavesEveryFileAsItWas) {
    std::string dir = ScratchDir();
    std::string lines = "[Sprite]\n";
    for (int k = 0; k < 40; k++) {
        WritePNG(dir + "/s" + std::to_string(k) + ".png", MakeTrueColour(2, 2, 24, unsigned(k)));
        lines += "0," + std::to_string(k) + ", s" + std::to_string(k) + ".png, 0, 0\n";
    }
    BuildArchive(dir, lines);
    WritePNG(dir + "/big.png", MakeTrueColour(40, 40, 24, 7));
    WriteFile(dir + "/big.def",
              "[Output]\nfilename = big.sff\n[Sprite]\n0,0, s0.png, 0, 0\n0,1, big.png, 0, 0\n");
    ASSERT_EQ(RunTool("kelbin2", {"big.def"}, dir).exitCode, 0);
    const struct Case {
        const char *what;
        const char *archive, *prefix;
        bool oldFiles;      // a definition and PNGs of the prefix are there before the run
        const char *reason; // what the run says
    } cases[] = {
        // each PNG fits, the definition of 40 lines does not
        {"the definition does not fit", "a", "x", true, "Can't write x-sff.def: File too large\n"},
        {"the definition does not fit, nothing there before", "a", "x", false,
         "Can't write x-sff.def: File too large\n"},
        // the second PNG does not fit
        {"a PNG does not fit", "big", "z", true, "Can't write z001.png: File too large\n"},
        {"a PNG does not fit in folders the run makes", "big", "fresh/deeper/z", false,
         "Can't write fresh/deeper/z001.png: File too large\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefix = dir + "/" + c.prefix;
        const std::string def = prefix + "-sff.def";
        if (c.oldFiles) {
            WriteFile(def, "[Output]\nfilename = x.sff\n; the user's own definition\n");
            WriteFile(prefix + "000.png", "the user's own first picture");
        }
        const std::vector<std::string> before = ListDir(dir);
        ToolOptions full;
        full.fileSizeLimit = 1500;  // the captured output too: it stays small here
        full.fileSizeSignal = true; // the limit as a shell sets it: the tool must not be killed
        ToolRun r = RunTool("dravik", {c.archive, c.prefix}, dir, full);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(ListDir(dir), before) << "new files, temporary files or folders were left";
        if (c.oldFiles) {
            EXPECT_EQ(ReadFile(def), "[Output]\nfilename = x.sff\n; the user's own definition\n");
            EXPECT_EQ(ReadFile(prefix + "000.png"), "the user's own first picture");
            EXPECT_FALSE(FileExists(prefix + "001.png"));
            unlink(def.c_str());
            unlink((prefix + "000.png").c_str());
        }
    }
    // Without the limit the same runs write everything.
    ToolRun r = RunTool("dravik", {"big", "fresh/deeper/z"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(ReadFile(dir + "/fresh/deeper/z-sff.def").find("fresh/deeper/z001.png"), std::string::npos);
}

// A run killed before its outputs take their places leaves them under temporary names beside
// their places, which the next run over the same outputs removes. The run is killed once it has
// written ten pictures: its standard output is a pipe of 4 kilobytes that is no longer read from
// then, so it stops (unable to tell of the next pictures) long before its 600 pictures are
// written, let alone placed.
TEST(Dravik, TheNextRunRemovesWhatAKilledRunLeft) {
    const std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(4, 4, 1));
    std::string lines = "[Sprite]\n";
    for (int k = 0; k < 600; k++)
        lines += "0," + std::to_string(k) + ", a.png, 0, 0\n";
    BuildArchive(dir, lines);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const int size = fcntl(out[0], F_SETPIPE_SZ, 4096);
    ASSERT_GT(size, 0);
    ASSERT_LE(size, 8192) << "a pipe this size would take the whole run's words";
    const std::string exe = std::string(TK_BIN_DIR) + "/dravik";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(exe.c_str(), exe.c_str(), "a.sff", "x", (char *)nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n;
         said.find("Writing x010.png") == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(n));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    ASSERT_NE(said.find("Writing x010.png"), std::string::npos) << said;
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    int left = 0;
    for (const std::string &name : ListDir(dir))
        left += name.rfind(".tmp-dravik-" + std::to_string(pid) + "-", 0) == 0;
    EXPECT_GE(left, 11) << "the killed run's pictures and definition wait under temporary names";
    EXPECT_FALSE(FileExists(dir + "/x-sff.def"));
    EXPECT_FALSE(FileExists(dir + "/x000.png"));

    ToolRun r = RunTool("dravik", {"a.sff", "x"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const std::string &name : ListDir(dir))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "a temporary file stayed: " << name;
    EXPECT_TRUE(FileExists(dir + "/x599.png"));
    EXPECT_NE(ReadFile(dir + "/x-sff.def").find("x599.png"), std::string::npos);
}

// The 60 damaged archives run in three shards, each its own test (side by side on a test run with
// several jobs): every shard draws the whole sequence of damage and runs dravik on the rounds of
// its own share, so that together they run every round. Fifteen more rounds take a version-1.01
// archive of four pictures whose chain of subfiles goes round (a subfile names itself or an
// earlier one as the next, with as many subfiles announced as the file has room for): refused
// with the reason. Six more give one palette of the archive no colours and no data (linked to no
// earlier palette): refused as a palette of no colours.
class DravikFuzz : public ::testing::TestWithParam<int> {};
constexpr int kDravikFuzzShards = 3;

TEST_P(DravikFuzz, DamagedArchivesNeverCrash) {
    std::string dir = ScratchDir();
    WritePNG(dir + "/a.png", MakeIndexed(9, 7, 1));
    WritePNG(dir + "/t.png", MakeTrueColour(5, 3, 32, 2));
    BuildArchive(dir,
                 "[Option]\nsprite.compress.32 = png32\n[Sprite]\n0,2, t.png, 0, 0\n"
                 "[Option]\nsprite.removecolors = 32,255\nsprite.compress.5 = lz5\n[Pal]\n1,0, a.png, 0, 31\n"
                 "[Option]\nsprite.usepal = 1,0\n[Sprite]\n0,0, a.png, 1, 1\n0,1, a.png, 2, 2\n");
    const std::string good = ReadFile(dir + "/a.sff");
    ASSERT_GT(good.size(), 512u);
    std::vector<sfftest::Spr1> pictures;
    for (uint16_t k = 0; k < 4; k++)
        pictures.push_back(
            {0, k, 0, 0, 30 + k, 20, sfftest::Bytes((30 + k) * 20, uint8_t(k)), sfftest::Bytes(768, 3)});
    const sfftest::Bytes v1 = sfftest::WriteV1(pictures);
    std::vector<uint32_t> subfiles;
    for (uint32_t at = 512; subfiles.size() < pictures.size();
         at = uint32_t(v1[at]) | uint32_t(v1[at + 1]) << 8 | uint32_t(v1[at + 2]) << 16)
        subfiles.push_back(at);
    SffFile parsed;
    ASSERT_TRUE(ParseSff(good, &parsed));
    ASSERT_GE(parsed.palCount, 1u);
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 81; round++) {
        std::string bytes = good;
        const bool chain = round >= 60 && round < 75, noColours = round >= 75;
        if (noColours) {
            const uint32_t k = next() % parsed.palCount, at = parsed.palOffset + 16 * k;
            PutU16(&bytes, at + 4, 0);
            PutU16(&bytes, at + 6, uint16_t(k + next() % 3));
            PutU32(&bytes, at + 12, 0);
        } else if (chain) {
            sfftest::Bytes b = v1;
            const size_t from = next() % subfiles.size(), to = next() % (from + 1);
            sfftest::set32(b, subfiles[from], subfiles[to]);
            sfftest::set32(b, 20, uint32_t((b.size() - 512) / 32));
            bytes.assign(b.begin(), b.end());
        } else if (round % 5 == 4) {
            bytes.resize(next() % bytes.size()); // truncated
        } else {
            for (int e = 0, n = 1 + int(next() % 6); e < n; e++)
                bytes[next() % bytes.size()] = char(next() & 0xFF);
        }
        if (round % kDravikFuzzShards != GetParam()) continue;
        WriteFile(dir + "/bad.sff", bytes);
        ToolRun r = RunTool("dravik", {"bad.sff", "x"}, dir);
        SCOPED_TRACE(round);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode;
        ASSERT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        ASSERT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        if (chain) {
            EXPECT_EQ(r.exitCode, 1) << r.out;
            EXPECT_NE(r.err.find("again: the chain of subfiles goes round"), std::string::npos) << r.err;
        }
        if (noColours) {
            EXPECT_EQ(r.exitCode, 1) << r.out;
            EXPECT_NE(r.err.find("has no colours (0 colours and no colour data)"), std::string::npos)
                << r.err;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Shards, DravikFuzz, ::testing::Range(0, kDravikFuzzShards));
