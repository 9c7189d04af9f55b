// The examples of docs/tools.md, run as written: the worked definition file builds the archive
// the page describes, the version-1 list converts to the definition it shows, dravik prints and
// writes what it shows and its output rebuilds the same pictures, tolvek answers the piped list
// as shown, and the error messages read as shown. Pictures, palettes and sounds are made here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/common/bytes.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tool_runner.h"
#include "tests/tools/engine_reader.h"

using namespace tkt;
using namespace tooltest;

namespace {

std::string Page() {
    static const std::string page = ReadFile(TK_SOURCE_DIR "/docs/tools.md");
    return page;
}

// The fenced block after "<!-- example: name -->", without its fences.
std::string Example(const std::string &name) {
    const std::string page = Page();
    const std::string mark = "<!-- example: " + name + " -->\n";
    size_t at = page.find(mark);
    if (at == std::string::npos) {
        ADD_FAILURE() << "docs/tools.md has no example " << name;
        return std::string();
    }
    at = page.find('\n', at + mark.size()); // the opening fence line
    const size_t end = page.find("\n```\n<!-- end -->", at);
    if (at == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "example " << name << " is not closed";
        return std::string();
    }
    return page.substr(at + 1, end - at); // up to and with the last line's line break
}

std::string Replace(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The pictures and palettes the worked example names, in art/.
struct Art {
    Picture stand, punch, portrait, glow, shadow;
    std::vector<Rgb> fighter, alt;
};

Art MakeArt(const std::string &dir) {
    Art a;
    MakeDirs(dir + "/art");
    a.fighter = MakePalette(1);
    a.alt = MakePalette(2);
    WriteACT(dir + "/art/fighter.act", a.fighter);
    WriteACT(dir + "/art/alt.act", a.alt);
    // 40 x 60 with its top 12 rows empty: autocrop keeps 40 x 48 and moves the axis up 12.
    a.stand = MakeIndexed(40, 60, 3);
    for (size_t i = 0; i < a.stand.pixels.size(); i++)
        a.stand.pixels[i] = i < 40 * 12 ? 0 : uint8_t(1 + a.stand.pixels[i] % 255);
    WritePCX(dir + "/art/stand.pcx", a.stand);
    WriteFile(dir + "/art/stand-copy.pcx", ReadFile(dir + "/art/stand.pcx"));
    // 60 x 60 with its right 10 columns empty.
    a.punch = MakeIndexed(60, 60, 4);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 60; x++) {
            uint8_t &v = a.punch.pixels[size_t(y * 60 + x)];
            v = x >= 50 ? 0 : uint8_t(1 + v % 255);
        }
    WritePNG(dir + "/art/punch.png", a.punch);
    a.portrait = MakeIndexed(16, 16, 5);
    for (uint8_t &v : a.portrait.pixels)
        v = uint8_t(1 + v % 255);
    WritePNG(dir + "/art/portrait.png", a.portrait);
    // RGBA 64 x 64, invisible outside the 48 x 40 rectangle at 8, 16.
    a.glow = MakeTrueColour(64, 64, 32, 6);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            uint8_t &alpha = a.glow.pixels[size_t(y * 64 + x) * 4 + 3];
            alpha = (x >= 8 && x < 56 && y >= 16 && y < 56) ? uint8_t(1 + alpha % 255) : 0;
        }
    WritePNG(dir + "/art/glow.png", a.glow);
    // 60 x 8 in colours 225..255 (1..31 once 0..223 are removed), with a few 224s inside.
    a.shadow = MakeIndexed(60, 8, 7);
    for (size_t i = 0; i < a.shadow.pixels.size(); i++)
        a.shadow.pixels[i] = uint8_t(225 + a.shadow.pixels[i] % 31);
    a.shadow.pixels[60 * 4 + 30] = 224;
    WritePCX(dir + "/art/shadow.pcx", a.shadow);
    return a;
}

// The rectangle of a picture, rows top to bottom.
std::vector<uint8_t> Crop(const Picture &p, int x0, int y0, int w, int h) {
    const int bytes = p.bpp / 8;
    std::vector<uint8_t> out;
    for (int y = y0; y < y0 + h; y++)
        out.insert(out.end(), p.pixels.begin() + (size_t(y) * size_t(p.width) + size_t(x0)) * size_t(bytes),
                   p.pixels.begin() + (size_t(y) * size_t(p.width) + size_t(x0 + w)) * size_t(bytes));
    return out;
}

std::string Stored(const std::vector<Rgb> &pal, int first, int last) {
    std::string s;
    for (int i = first; i <= last; i++) {
        s += char(pal[size_t(i)][0]);
        s += char(pal[size_t(i)][1]);
        s += char(pal[size_t(i)][2]);
        s += char(i == first ? 0 : 255);
    }
    return s;
}

} // namespace

TEST(DocsExamples, WorkedDefinitionBuildsTheArchiveThePageDescribes) {
    const std::string dir = ScratchDir();
    const Art art = MakeArt(dir);
    WriteFile(dir + "/fighter.def", Example("fighter.def"));
    ToolRun r = RunTool("kelbin2", {"fighter.def"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    SffFile f;
    ASSERT_TRUE(ParseSff(ReadFile(dir + "/fighter.sff"), &f));

    // Four palettes: 1,0, 1,1, 2,0 (32 colours) and 9000,0 (portrait.png's own); 1,2 left out.
    ASSERT_EQ(f.pals.size(), 4u);
    const int palKeys[4][2] = {{1, 0}, {1, 1}, {2, 0}, {9000, 0}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(f.pals[i].group, palKeys[i][0]) << i;
        EXPECT_EQ(f.pals[i].index, palKeys[i][1]) << i;
    }
    EXPECT_EQ(f.PaletteData(0), Stored(art.fighter, 0, 255));
    EXPECT_EQ(f.PaletteData(1), Stored(art.alt, 0, 255));
    EXPECT_EQ(f.PaletteData(2), Stored(art.fighter, 224, 255));
    EXPECT_EQ(f.PaletteData(3), Stored(art.portrait.palette, 0, 255));

    struct Want {
        int group, index, width, height, axisX, axisY, link, format, bpp, palette, flags;
    };
    const Want want[] = {
        {0, 0, 40, 48, 20, 46, 0, 2, 8, 0, 0},  {0, 1, 40, 48, 24, 46, 0, 2, 8, 0, 0},
        {0, 2, 40, 48, 20, 46, 0, 2, 8, 0, 0},  {0, 3, 40, 48, 20, 46, 0, 2, 8, 0, 0},
        {5, 0, 40, 60, 18, 58, 0, 2, 8, 0, 0},  {5, 1, 50, 60, 18, 58, 0, 2, 8, 1, 1},
        {9000, 0, 16, 16, 0, 0, 0, 2, 8, 3, 0}, {9000, 1, 48, 40, 24, 16, 0, 12, 32, 0, 0},
        {6, 0, 60, 8, 30, 4, 0, 4, 5, 2, 0},
    };
    ASSERT_EQ(f.sprites.size(), 9u);
    for (size_t i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        const SffSprite &s = f.sprites[i];
        const Want &w = want[i];
        EXPECT_EQ(s.group, w.group);
        EXPECT_EQ(s.index, w.index);
        EXPECT_EQ(s.width, w.width);
        EXPECT_EQ(s.height, w.height);
        EXPECT_EQ(s.axisX, w.axisX);
        EXPECT_EQ(s.axisY, w.axisY);
        EXPECT_EQ(s.link, w.link);
        EXPECT_EQ(s.format, w.format);
        EXPECT_EQ(s.bpp, w.bpp);
        EXPECT_EQ(s.palette, w.palette);
        EXPECT_EQ(s.flags, w.flags);
        EXPECT_EQ(s.length == 0, i >= 1 && i <= 3); // 0,1 to 0,3 are links
    }

    // The engine reads the pictures as drawn.
    std::vector<EngineSprite> read;
    ASSERT_TRUE(EngineReadArchive(dir + "/fighter.sff", &read));
    ASSERT_EQ(read.size(), 9u);
    EXPECT_EQ(read[0].pixels, Crop(art.stand, 0, 12, 40, 48));
    EXPECT_EQ(read[4].pixels, Crop(art.punch, 0, 0, 40, 60));
    EXPECT_EQ(read[5].pixels, Crop(art.punch, 0, 0, 50, 60));
    EXPECT_EQ(read[6].pixels, art.portrait.pixels);
    EXPECT_EQ(read[7].pixels, Crop(art.glow, 8, 16, 48, 40));
    std::vector<uint8_t> shadow = art.shadow.pixels;
    for (uint8_t &v : shadow)
        v = uint8_t(v - 224);
    EXPECT_EQ(read[8].pixels, shadow);
}

TEST(DocsExamples, ErrorsReadAsShown) {
    const std::string dir = ScratchDir();
    MakeArt(dir);
    // A sprite line cut short.
    WriteFile(dir + "/fighter.def",
              Replace(Example("fighter.def"), "0,0, stand.pcx, 20, 58\n", "0,0, stand.pcx, 20\n"));
    ToolRun r = RunTool("kelbin2", {"fighter.def"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(Example("error: line")), std::string::npos) << r.err;
    // A missing picture.
    WriteFile(dir + "/fighter.def", Example("fighter.def"));
    ASSERT_EQ(unlink((dir + "/art/punch.png").c_str()), 0);
    r = RunTool("kelbin2", {"fighter.def"}, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(Example("error: missing file")), std::string::npos) << r.err;
}

TEST(DocsExamples, VersionOneListConvertsAsShown) {
    const std::string dir = ScratchDir();
    WriteFile(dir + "/list.txt", Example("list.txt"));
    ToolRun r = RunTool("kelbin2", {"-txt2def", "-o", "fighter.def", "list.txt"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Converting list.txt (sff1 .txt) to fighter.def (sff2 .def)\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir + "/fighter.def"), Example("converted fighter.def"));
}

TEST(DocsExamples, ExtractedArchiveRebuildsTheSamePictures) {
    const std::string dir = ScratchDir();
    MakeArt(dir);
    WriteFile(dir + "/fighter.def", Example("fighter.def"));
    ASSERT_EQ(RunTool("kelbin2", {"fighter.def"}, dir).exitCode, 0);
    MakeDirs(dir + "/out");
    ToolRun r = RunTool("dravik", {"fighter.sff", "out/fighter"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, Example("dravik output"));
    const std::string def = ReadFile(dir + "/out/fighter-sff.def");
    EXPECT_EQ(def.rfind(Example("dravik definition"), 0), 0u) << def;

    // kelbin2 from the same folder rebuilds out/fighter.sff with the same pictures, keys and
    // axes (the 5-bit sprite comes back as an 8-bit one with the same colour numbers).
    r = RunTool("kelbin2", {"out/fighter-sff.def"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<EngineSprite> before, after;
    ASSERT_TRUE(EngineReadArchive(dir + "/fighter.sff", &before));
    ASSERT_TRUE(EngineReadArchive(dir + "/out/fighter.sff", &after));
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].group, before[i].group);
        EXPECT_EQ(after[i].index, before[i].index);
        EXPECT_EQ(after[i].width, before[i].width);
        EXPECT_EQ(after[i].height, before[i].height);
        EXPECT_EQ(after[i].axisX, before[i].axisX);
        EXPECT_EQ(after[i].axisY, before[i].axisY);
        EXPECT_EQ(after[i].pixels, before[i].pixels);
        EXPECT_EQ(after[i].depth, before[i].depth == 5 ? 8 : before[i].depth);
        // Indexed sprites keep their colours.
        const size_t n = before[i].palette.size();
        ASSERT_LE(n, after[i].palette.size());
        for (size_t k = 4; k < n; k++) { // colour 0 is the transparent one
            if (k % 4 == 3) continue;    // alpha
            EXPECT_EQ(after[i].palette[k], before[i].palette[k]) << k;
        }
    }
}

TEST(DocsExamples, SoundBuilderAnswersAsShown) {
    const std::string dir = ScratchDir();
    // The answers between the quotes of the printf line, with its \n made line breaks.
    const std::string line = Example("tolvek answers");
    const size_t open = line.find('\''), close = line.rfind('\'');
    ASSERT_TRUE(open != std::string::npos && close > open) << line;
    std::string answers;
    for (size_t i = open + 1; i < close; i++) {
        if (line[i] == '\\' && i + 1 < close && line[i + 1] == 'n') {
            answers += '\n';
            i++;
        } else {
            answers += line[i];
        }
    }
    const sfxtest::Bytes hit = sfxtest::MakeWav(22050, 8, 1, sfxtest::SineU8(300, 22050, 440));
    const sfxtest::Bytes block = sfxtest::MakeWav(22050, 8, 1, sfxtest::SineU8(200, 22050, 220));
    sfxtest::WriteFile(dir + "/hit.wav", hit);
    sfxtest::WriteFile(dir + "/block.wav", block);
    ToolRun r = RunTool("tolvek", {}, dir, answers);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, Example("tolvek output"));
    const std::string snd = ReadFile(dir + "/sounds.snd");
    ASSERT_EQ(snd.size(), 512 + 16 + hit.size() + 16 + block.size());
    EXPECT_EQ(GetU32(snd, 16), 2u);
    EXPECT_EQ(GetU32(snd, 512 + 8), 0u);
    EXPECT_EQ(GetU32(snd, 512 + 12), 1u);
    EXPECT_EQ(snd.substr(512 + 16, hit.size()), std::string(hit.begin(), hit.end()));
    const size_t second = 512 + 16 + hit.size();
    EXPECT_EQ(GetU32(snd, second + 8), 0u);
    EXPECT_EQ(GetU32(snd, second + 12), 2u);
}
