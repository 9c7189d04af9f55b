// Fonts: the bitmap font file and its colour banks, definitions, measuring, alignment,
// wrapping, TrueType lines, the text rings on screen, and the kit's own fonts as drawn by the
// software renderer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/render_fixture.h"

namespace {

using tkt::Picture;
using tkt::Rgb;

// Colour i of the fixture strip's palette.
Rgb FixtureColour(int i) {
    return Rgb{(uint8_t)i, (uint8_t)(255 - i), (uint8_t)((i * 7) & 255)};
}

uint16_t To565(Rgb c) {
    return (uint16_t)(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}

struct FontFile {
    int version = 0x100;
    bool signature = true;
    std::string def = "size = 4,8\nspacing = 1,0\ncolors = 16\noffset = 0,0\n";
    std::string map;
    // Strip: glyphs "abcdef" side by side, 4 x 8 each, pixel 241, with a column of 240 and a
    // column of 17 in 'f' (both transparent once the banks are made).
    int stripW = 24;
    long pcxOffsetDelta = 0;
    size_t cutAt = 0; // keep only this many bytes (0: all)
};

std::string Bytes(const FontFile &f) {
    Picture p;
    p.width = f.stripW;
    p.height = 8;
    p.pixels.assign((size_t)p.width * 8, 0);
    for (int g = 0; g < 6; ++g)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                if (g * 4 + x < p.width) p.pixels[(size_t)y * p.width + g * 4 + x] = 241;
    for (int y = 0; y < 8; ++y) {
        p.pixels[(size_t)y * p.width + 21] = 240;
        p.pixels[(size_t)y * p.width + 22] = 17;
    }
    for (int i = 0; i < 256; ++i)
        p.palette.push_back(FixtureColour(i));
    tkt::WritePCX("strip.pcx", p);
    std::string pcx = tkt::ReadFile("strip.pcx");
    std::string map = f.map.empty() ? "a\nb\nc\nd\ne\nf\n" : f.map;
    std::string text = "[Def]\n" + f.def + "[Map]\n" + map;
    std::string out(64, '\0');
    if (f.signature) std::memcpy(&out[0], "VandelorFnt", 12);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = (char)((v >> (8 * i)) & 0xFF);
    };
    put32(12, (uint32_t)f.version);
    put32(16, (uint32_t)(64 + f.pcxOffsetDelta));
    put32(24, (uint32_t)(64 + pcx.size()));
    out += pcx + text;
    if (f.cutAt) out.resize(f.cutAt);
    return out;
}

Font *LoadFixture(const FontFile &f, const char *name = "fixture.fnt") {
    tkt::WriteFile(name, Bytes(f));
    return Font_Load(name, 0);
}

class FontEnv : public rt::RenderEnv {
  protected:
    static void SetUpTestSuite() {
        rt::RenderEnv::SetUpTestSuite();
        TTF_Init();
    }
    static void TearDownTestSuite() {
        TTF_Quit();
        rt::RenderEnv::TearDownTestSuite();
    }
    void SetUp() override {
        rt::RenderEnv::SetUp();
        Font_SetWrapMode(FONT_WRAP_OFF);
    }
    void TearDown() override {
        Font_SetWrapMode(FONT_WRAP_OFF);
        rt::RenderEnv::TearDown();
    }
};

TEST_F(FontEnv, ColourBanksMapTheTopColoursOfTheStrip) {
    Font *f = LoadFixture(FontFile{});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, FONT_BITMAP);
    // Sixteen colours: sixteen banks of sixteen, bank 0 from colours 240..255, bank 15 from 0..15.
    ASSERT_EQ(SprSet_PaletteCount(f->glyphs), 16);
    for (int k : {0, 15}) {
        Palette *pal = SprSet_FindPalette(f->glyphs, 0, k);
        ASSERT_NE(pal, nullptr) << k;
        ASSERT_EQ(pal->colourCount, 16);
        const uint8_t *c = Pal_Colours(pal);
        Rgb want = FixtureColour(256 - (k + 1) * 16 + 1);
        EXPECT_EQ(c[4], want[0]);
        EXPECT_EQ(c[5], want[1]);
        EXPECT_EQ(c[6], want[2]);
        EXPECT_EQ(c[3], 0) << "the first colour of a bank is transparent";
    }
    const uint16_t bg = rt::rgb(0, 0, 8);
    struct Case {
        int bank;
        int colour; // strip colour that pixel 241 shows
    } cases[] = {{0, 241}, {3, 256 - 4 * 16 + 1}, {15, 1}, {99, 241}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bank);
        fillTarget(bg);
        Font_Print("af", f, 10, 27, FONT_ALIGN_LEFT, c.bank, 255, 255, 255);
        // 'a' covers x 10..13, rows 20..27; 'f' starts at 15 with its 240 and 17 columns at 16, 17.
        EXPECT_EQ(px(10, 20), To565(FixtureColour(c.colour)));
        EXPECT_EQ(px(13, 27), To565(FixtureColour(c.colour)));
        EXPECT_EQ(px(15, 22), To565(FixtureColour(c.colour)));
        EXPECT_EQ(px(16, 22), bg) << "pixel 240 is transparent";
        EXPECT_EQ(px(17, 22), bg) << "pixel 17 is transparent";
        EXPECT_EQ(px(10, 19), bg);
        EXPECT_EQ(px(10, 28), bg);
    }
    Font_Free(f);

    FontFile five;
    five.def = "size = 4,8\nspacing = 1,0\ncolors = 5\n";
    f = LoadFixture(five);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(SprSet_PaletteCount(f->glyphs), 32);
    EXPECT_EQ(SprSet_FindPalette(f->glyphs, 0, 31)->colourCount, 8);
    Font_Free(f);
}

TEST_F(FontEnv, TintScalesTheGlyphColours) {
    Font *f = LoadFixture(FontFile{});
    ASSERT_NE(f, nullptr);
    fillTarget(0);
    Font_Print("a", f, 10, 27, FONT_ALIGN_LEFT, 0, 0, 255, 255);
    Rgb c = FixtureColour(241);
    EXPECT_EQ(px(11, 22), To565(Rgb{0, c[1], c[2]}));
    // The caller's extra effect is back in place afterwards.
    EXPECT_EQ(g_PalFXCurrent, nullptr);
    Font_Free(f);
}

TEST_F(FontEnv, MapLinesAndStripEdges) {
    FontFile f;
    // 'a' takes the running x (0) and the size width (4); 'b' is given x 8 and width 2; 'c'
    // reaches 2 columns left of the strip and keeps the 2 inside it; 'd' lies beyond the strip;
    // 'e' by code in hexadecimal; a Latin-1 letter (0xC8) takes its glyph, and codes of 256 and
    // above are ignored (0x1C8 is no 0xC8).
    f.map = "a\nb 8 2\nc -2 4\nd 30 4\n0x65 12 3\n0xC8 0 3\n0x1C8 0 1\n";
    Font *font = LoadFixture(f);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Font_CharWidth('a', font), 4);
    EXPECT_EQ(Font_CharWidth('b', font), 2);
    EXPECT_EQ(Font_CharWidth('c', font), 2);
    EXPECT_EQ(Font_CharWidth('d', font), 4) << "no glyph: drawn as a blank of the size width";
    EXPECT_EQ(Font_CharWidth('e', font), 3);
    EXPECT_EQ(Font_CharWidth(0xC8, font), 3);
    EXPECT_EQ(Font_CharWidth(' ', font), 4);
    EXPECT_EQ(Font_TextWidth("ab\nabc", font), 4 + 1 + 2 + 1 + 2);
    // A missing glyph advances by the size width and draws nothing.
    fillTarget(0);
    Font_Print("dd", font, 10, 27, FONT_ALIGN_LEFT, 0, 255, 255, 255);
    EXPECT_EQ(countNot(0), 0);
    Font_Free(font);
}

TEST_F(FontEnv, MalformedFilesAreRefused) {
    struct Case {
        const char *name;
        FontFile file;
    };
    std::vector<Case> cases;
    {
        FontFile f;
        f.version = 0x101;
        cases.push_back({"other version", f});
    }
    {
        FontFile f;
        f.signature = false;
        cases.push_back({"no signature, no [FNT v2]", f});
    }
    {
        FontFile f;
        f.def = "size = 4,8\ncolors = 0\n";
        cases.push_back({"no colours", f});
    }
    {
        FontFile f;
        f.def = "size = 4,8\ncolors = 300\n";
        cases.push_back({"more colours than a palette", f});
    }
    {
        FontFile f;
        f.def = "size = 4,8\ncolors = -3\n";
        cases.push_back({"negative colours", f});
    }
    {
        FontFile f;
        f.def = "size = 0,8\ncolors = 16\n";
        cases.push_back({"no width", f});
    }
    {
        FontFile f;
        f.def = "size = 4,8\ncolors = 16\nspacing = 2000000000,0\n";
        cases.push_back({"spacing beyond any screen", f});
    }
    {
        FontFile f;
        f.cutAt = 100;
        cases.push_back({"cut inside the picture", f});
    }
    {
        FontFile f;
        f.pcxOffsetDelta = 1 << 30;
        cases.push_back({"picture offset beyond the end", f});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Font *f = LoadFixture(c.file);
        EXPECT_EQ(f, nullptr);
        Font_Free(f);
    }
    // A file holding only the header's first bytes, and an empty file.
    tkt::WriteFile("short.fnt", std::string("VandelorFnt\0\0\1", 15));
    EXPECT_EQ(Font_Load("short.fnt", 0), nullptr);
    tkt::WriteFile("empty.fnt", "");
    EXPECT_EQ(Font_Load("empty.fnt", 0), nullptr);
    EXPECT_EQ(Font_Load("missing.fnt", 0), nullptr);
}

TEST_F(FontEnv, DefinitionsVersion2) {
    struct Case {
        const char *name;
        std::string text;
        bool loads;
    } cases[] = {
        {"no FNT v2 group", "[Def]\ntype = truetype\nfile = DejaVuSans.ttf\n", false},
        {"no Def group", "[FNT v2]\nname = x\n", false},
        {"bad type", "[FNT v2]\n[Def]\ntype = vector\nfile = DejaVuSans.ttf\n", false},
        {"bad bank type", "[FNT v2]\n[Def]\nbanktype = colour\nfile = x.sff\n", false},
        {"no file", "[FNT v2]\n[Def]\ntype = truetype\nsize = 8,12\n", false},
        {"missing glyph archive", "[FNT v2]\n[Def]\nfile = none.sff\n", false},
        {"TrueType",
         "[FNT v2]\nname = \"Sans\"\n[Def]\ntype = TrueType\nsize = 12,24\nfile = DejaVuSans.ttf\n", true},
    };
    std::string ttf = tkt::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(ttf.empty());
    tkt::WriteFile("DejaVuSans.ttf", ttf);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tkt::WriteFile("v2.def", c.text);
        Font *f = Font_Load("v2.def", 0);
        EXPECT_EQ(f != nullptr, c.loads);
        if (f) {
            EXPECT_EQ(f->type, FONT_TRUETYPE);
            EXPECT_STREQ(f->name, "Sans");
            EXPECT_EQ(f->sizeWidth, 12);
            EXPECT_EQ(f->sizeHeight, 24);
        }
        Font_Free(f);
    }
    // A height override rescales a TrueType font: 12, 24 with 12 gives 6, 12.
    Font *f = Font_Load("v2.def", 12);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sizeWidth, 6);
    EXPECT_EQ(f->sizeHeight, 12);
    Font_Free(f);
}

TEST_F(FontEnv, AlignmentPlacesTheLine) {
    Font *f = LoadFixture(FontFile{});
    ASSERT_NE(f, nullptr);
    // "abc" is 4 + 1 + 4 + 1 + 4 = 14 wide.
    ASSERT_EQ(Font_TextWidth("abc", f), 14);
    struct Case {
        int alignment;
        int left, right;
    } cases[] = {{FONT_ALIGN_LEFT, 100, 113}, {FONT_ALIGN_RIGHT, 87, 100}, {FONT_ALIGN_CENTER, 93, 106}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alignment);
        fillTarget(0);
        Font_Print("abc", f, 100, 50, c.alignment, 0, 255, 255, 255);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(x1, c.left);
        EXPECT_EQ(x2, c.right);
        EXPECT_EQ(y1, 43);
        EXPECT_EQ(y2, 50);
    }
    // Several lines: each aligned on its own, the next (size height + spacing y) lower.
    fillTarget(0);
    Font_Print("a\nabc", f, 100, 50, FONT_ALIGN_RIGHT, 0, 255, 255, 255);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 87);
    EXPECT_EQ(y2, 58);
    EXPECT_NE(px(97, 45), 0);
    EXPECT_EQ(px(96, 45), 0);
    Font_Free(f);
}

TEST_F(FontEnv, WrapModes) {
    Font *f = LoadFixture(FontFile{});
    ASSERT_NE(f, nullptr);
    // Five characters fit in 24 columns (4 + 1 ... + 4).
    Render_SetClip(0, 0, 24, 240);
    EXPECT_EQ(Font_FitChars("abc def", f, 24, 0), 5);
    EXPECT_EQ(Font_FitChars("abc def", f, 24, 1), 4);
    // Without white space or a hyphen before it the cut stays where it was.
    EXPECT_EQ(Font_FitChars("abcdefab", f, 24, 1), 5);
    EXPECT_EQ(Font_FitChars("ab-cdef", f, 24, 1), 3);
    EXPECT_EQ(Font_FitChars("ab\ncd", f, 24, 0), 3);
    // A tab moves to the next multiple of four cells (20 columns).
    EXPECT_EQ(Font_FitChars("a\tb", f, 24, 0), 2);

    Font_SetWrapMode(FONT_WRAP_WORD);
    fillTarget(0);
    Font_Print("abc def", f, 0, 7, FONT_ALIGN_LEFT, 0, 255, 255, 255);
    EXPECT_EQ(Font_LinesDrawn(), 2);
    // First line: "abc" without the blank (columns 0..13); second line "def" 8 rows lower.
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(y2, 15);
    for (int x = 0; x < 24; ++x) {
        EXPECT_EQ(px(x, 3) != 0, x < 14 && (x % 5) != 4) << x;
        // 'f' has its transparent columns at 1 and 2.
        EXPECT_EQ(px(x, 11) != 0, x < 14 && (x % 5) != 4 && x != 11 && x != 12) << x;
    }
    Font_SetWrapMode(FONT_WRAP_CHAR);
    fillTarget(0);
    Font_Print("abc def", f, 0, 7, FONT_ALIGN_LEFT, 0, 255, 255, 255);
    EXPECT_EQ(Font_LinesDrawn(), 2);
    EXPECT_NE(px(20, 3), 0) << "mode 1 cuts after the fifth character";
    Font_Free(f);
}

TEST_F(FontEnv, TextRingLinesWrapAndStack) {
    Font *f = LoadFixture(FontFile{});
    ASSERT_NE(f, nullptr);
    TextRing *ring = TextRing_Create(4, 64);
    TextRing_Append(ring, "ab\nabc def\nfe");
    Render_SetClip(0, 0, 34, 240);
    fillTarget(0);
    Font_SetWrapMode(FONT_WRAP_CHAR);
    TextRing_Draw(ring, -1, f, 20);
    EXPECT_EQ(Font_GetWrapMode(), FONT_WRAP_CHAR) << "the caller's wrap mode is restored";
    // Lines at x 10: "ab" (row 20), "abc" and "def" wrapped (rows 28, 36), then "fe" (row 44).
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 13);
    EXPECT_EQ(y2, 44);
    EXPECT_NE(px(10, 36), 0);
    EXPECT_NE(px(10, 44), 0);
    // The last line before the current one, and the current one.
    fillTarget(0);
    TextRing_Draw(ring, 1, f, 20);
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(y1, 13);
    EXPECT_EQ(y2, 36);
    TextRing_Free(ring);
    Font_Free(f);
}

TEST_F(FontEnv, NothingDrawnForNoFontNoScaleNoText) {
    Font *f = LoadFixture(FontFile{});
    ASSERT_NE(f, nullptr);
    fillTarget(0);
    Font_Print("abc", nullptr, 10, 20, 1, 0, 255, 255, 255);
    Font_Print("", f, 10, 20, 1, 0, 255, 255, 255);
    Font_PrintScaled("abc", f, 10, 20, 0.0f, 1.0f, 1, 0, 255, 255, 255);
    Font_PrintScaled("abc", f, 10, 20, 1.0f, -1.0f, 1, 0, 255, 255, 255);
    // Beyond the clip rectangle's right or bottom edge.
    Font_Print("abc", f, 320, 20, 1, 0, 255, 255, 255);
    Font_Print("abc", f, 10, 247, 1, 0, 255, 255, 255);
    EXPECT_EQ(countNot(0), 0);
    Font_Free(f);
}

// A line with letters the font has no glyphs for (this one holds "abcdef": "ä" and "Ω" of a
// display name "Bäsic Ωmega" in UTF-8) shows the letters it has where they belong and a blank for
// each of the others, and the status log names those letters with the line and the font, once
// however often the line is drawn; a byte that starts no UTF-8 sequence is a Latin-1 letter, named
// in UTF-8 as the line is.
TEST_F(FontEnv, LettersBeyondAsciiAreNamedOnceInTheStatusLog) {
    Font *f = LoadFixture(FontFile{}, "named.fnt");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(StatusLog_Open());
    const char *const name = "ab\xC3\xA4"
                             "c \xCE\xA9"
                             "d";
    for (int i = 0; i < 3; ++i) {
        fillTarget(0);
        Font_Print(name, f, 10, 20, 1, 0, 255, 255, 255);
    }
    Font_Print("e\xFF"
               "f",
               f, 10, 60, 1, 0, 255, 255, 255);
    Font_Print("abcd", f, 10, 100, 1, 0, 255, 255, 255);
    StatusLog_Close();
    // a letter beyond ASCII is one blank of the space's width, the rest as ASCII lays it out
    Font_Print("ab c  d", f, 10, 40, 1, 0, 255, 255, 255);
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 8; ++y)
            ASSERT_EQ(px(10 + x, 13 + y), px(10 + x, 33 + y)) << x << "," << y;
    const std::string log = tkt::ReadFile("tarko.log");
    const std::string said =
        "Font \"named.fnt\" has no letters \"\xC3\xA4\", \"\xCE\xA9\" of \"" + std::string(name) + "\"";
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(said, at + 1), std::string::npos) << "said once: " << log;
    EXPECT_NE(log.find("has no letters \"\xC3\xBF\" of \"e\xC3\xBF"
                       "f\": they show as blanks\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("of \"abcd\""), std::string::npos) << log;
    Font_Free(f);
}

// A line of a bitmap font is as wide as what is drawn of it, whatever it holds: a letter of two,
// three or four bytes of UTF-8 is one blank of the size width, as a byte of another code page, a
// broken sequence's byte and a glyph the font lacks are; a tab is four cells and a carriage
// return nothing. So right-aligned at x the line ends at x and starts at x - width + 1 (each case
// starts and ends with a glyph), and a letter is never cut in two when a line is fitted or
// wrapped.
TEST_F(FontEnv, ALineIsAsWideAsWhatIsDrawnOfIt) {
    Font *f = LoadFixture(FontFile{}, "measured.fnt");
    ASSERT_NE(f, nullptr);
    const struct Case {
        const char *what;
        const char *text;
        int width; // a glyph and a blank: 4 + 1 each, less the last spacing
    } cases[] = {
        {"ASCII", "abc", 14},
        {"UTF-8 of two bytes",
         "a\xC3\xA4"
         "c",
         14},
        {"UTF-8 of three bytes",
         "a\xE2\x82\xAC"
         "c",
         14},
        {"UTF-8 of four bytes",
         "a\xF0\x9F\x98\x80"
         "c",
         14},
        {"a name",
         "a\xC3\xA4"
         "b \xCE\xA9"
         "c",
         29},
        {"a Latin-1 byte",
         "a\xE4"
         "c",
         14},
        {"a broken sequence",
         "a\xC3"
         "c\xA4"
         "b",
         24},
        {"a glyph the font lacks", "agc", 14},
        {"a tab", "a\tc", 29},
        {"a carriage return", "a\rc", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Font_TextWidth(c.text, f), c.width);
        fillTarget(0);
        Font_Print(c.text, f, 100, 50, FONT_ALIGN_RIGHT, 0, 255, 255, 255);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(x2, 100) << "the line ends where it is aligned";
        EXPECT_EQ(x1, 100 - c.width + 1);
    }
    // "aäc" in 9 columns: "a" and "ä" fit (4 + 1 + 4), never the first byte of "ä" alone.
    EXPECT_EQ(Font_FitChars("a\xC3\xA4"
                            "c",
                            f, 9, 0),
              3);
    EXPECT_EQ(Font_FitChars("a\xC3\xA4"
                            "c",
                            f, 8, 0),
              1);
    // Wrapped at any letter in a width narrower than one: a line per letter, "ä" one of them.
    Render_SetClip(0, 0, 3, 240);
    Font_SetWrapMode(FONT_WRAP_CHAR);
    Font_Print("\xC3\xA4"
               "a",
               f, 0, 7, FONT_ALIGN_LEFT, 0, 255, 255, 255);
    EXPECT_EQ(Font_LinesDrawn(), 2);
    Font_SetWrapMode(FONT_WRAP_OFF);
    Font_Free(f);
}

// A letter is read the same way wherever a text comes from: a valid UTF-8 sequence is one
// letter, a byte that starts none a Latin-1 letter of its own. With a glyph for "ä" (0xE4, two
// columns wide), "aäc" in UTF-8 and in Latin-1 measures and draws alike, the glyph in its place;
// "Ω" (beyond Latin-1) is a blank as wide as a space, and so is a sequence cut short or an
// overlong form, each of whose bytes is a letter of its own. A TrueType line takes the Latin-1
// letter as the UTF-8 one.
TEST_F(FontEnv, ALetterReadsTheSameInUtf8AndLatin1) {
    FontFile file;
    file.map = "a\nb\nc\n0xE4 12 2\n";
    // the same glyph mapped by the letter itself, written in UTF-8 or in Latin-1
    for (const char *byLetter : {"a\nb\nc\n\xC3\xA4 12 2\n", "a\nb\nc\n\xE4 12 2\n"}) {
        FontFile mapped;
        mapped.map = byLetter;
        Font *m = LoadFixture(mapped, "mapped.fnt");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Font_CharWidth(0xE4, m), 2) << byLetter;
        Font_Free(m);
    }
    Font *f = LoadFixture(file, "latin.fnt");
    ASSERT_NE(f, nullptr);
    // The picture of a line drawn left-aligned at (10, 20), and its columns.
    auto drawn = [&](const char *text) {
        fillTarget(0);
        Font_Print(text, f, 10, 20, FONT_ALIGN_LEFT, 0, 255, 255, 255);
        std::vector<uint16_t> out;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x)
                out.push_back(px(x, y));
        return out;
    };
    const struct Case {
        const char *what, *text, *same; // `same` draws and measures as `text`
        int width;
    } cases[] = {
        {"UTF-8",
         "a\xC3\xA4"
         "c",
         "a\xE4"
         "c",
         4 + 1 + 2 + 1 + 4},
        {"beyond Latin-1",
         "a\xCE\xA9"
         "c",
         "a c", 4 + 1 + 4 + 1 + 4},
        {"a sequence cut short",
         "a\xC3"
         "c",
         "a c", 4 + 1 + 4 + 1 + 4},
        {"an overlong form of 'a'", "\xC1\xA1", "  ", 4 + 1 + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Font_TextWidth(c.text, f), c.width);
        EXPECT_EQ(Font_TextWidth(c.same, f), c.width);
        EXPECT_TRUE(drawn(c.text) == drawn(c.same));
    }
    // the glyph of "ä" is drawn: two columns of colour 1 of bank 0 after "a" and its spacing
    drawn("\xC3\xA4");
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(x2, 11);
    Font_Free(f);

    Font *sans = Font_Load(TK_GAME_DIR "/font/sans.def", 0);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(Font_TextWidth("\xE4", sans), Font_TextWidth("\xC3\xA4", sans));
    EXPECT_GT(Font_TextWidth("\xE4", sans), 0);
    EXPECT_EQ(Font_FitChars("\xE4\xE4\xE4", sans, Font_TextWidth("\xC3\xA4\xC3\xA4", sans), 0), 2);
    fillTarget(0);
    Font_Print("\xC3\xA4", sans, 10, 30, FONT_ALIGN_LEFT, 0, 255, 255, 255);
    const int utf8 = countNot(0);
    std::vector<uint16_t> first;
    for (int i = 0; i < 60 * 40; ++i)
        first.push_back(px(i % 60, i / 60));
    fillTarget(0);
    Font_Print("\xE4", sans, 10, 30, FONT_ALIGN_LEFT, 0, 255, 255, 255);
    EXPECT_GT(utf8, 0);
    for (int i = 0; i < 60 * 40; ++i)
        ASSERT_EQ(px(i % 60, i / 60), first[(size_t)i]) << i % 60 << "," << i / 60;
    Font_Free(sans);
}

// The kit's fonts, as laid out in the game folder by the build: each alphabet, the banks of
// the menu font, alignment, a scaled line and a TrueType line.
TEST_F(FontEnv, KitFontsGolden) {
    const std::string dir = TK_GAME_DIR "/font/";
    Font *small = Font_Load((dir + "sys-small.def").c_str(), 0);
    Font *large = Font_Load((dir + "sys-large.def").c_str(), 0);
    Font *menu = Font_Load((dir + "menu.fnt").c_str(), 0);
    Font *sans = Font_Load((dir + "sans.def").c_str(), 0);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(sans, nullptr);
    fillTarget(rt::rgb(2, 4, 6));
    Font_Print("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", small, 4, 8, 1, 0, 255, 255, 255);
    Font_Print("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", small, 4, 16, 1, 0, 255, 255, 255);
    Font_Print("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", large, 4, 30, 1, 0, 255, 255, 255);
    Font_Print("abcdefghijklmnopqrstuvwxyz", large, 4, 42, 1, 0, 255, 255, 255);
    Font_Print("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", large, 4, 54, 1, 0, 255, 255, 255);
    Font_Print("ARCADE", menu, 4, 80, 1, 0, 255, 255, 255);
    Font_Print("VS MODE", menu, 316, 80, -1, 1, 255, 255, 255);
    Font_Print("Options", menu, 160, 100, 0, 2, 255, 255, 255);
    Font_Print("Green 3", menu, 4, 120, 1, 3, 255, 255, 255);
    Font_Print("Blue 4", menu, 316, 120, -1, 4, 255, 255, 255);
    Font_Print("tinted", menu, 160, 140, 0, 0, 255, 128, 0);
    Font_PrintScaled("Scaled x2", large, 160, 170, 2.0f, 2.0f, 0, 1, 255, 255, 255);
    Font_Print("The quick brown fox jumps over the lazy dog.", sans, 4, 196, 1, 0, 255, 255, 255);
    Font_Print("Right aligned TrueType", sans, 316, 216, -1, 0, 255, 200, 80);
    Font_PrintScaled("x2", sans, 4, 236, 2.0f, 1.0f, 1, 0, 128, 255, 128);
    rt::expectGolden("kit_fonts", surface);
    Font_Free(small);
    Font_Free(large);
    Font_Free(menu);
    Font_Free(sans);
}

// The kit's fonts draw the Latin-1 letters from A grave to y diaeresis (the multiplication and
// division signs among them): each alphabet's capitals and small letters (the 3 x 5 one's small
// letters are its capitals, with their accents above the cell), then a name written in UTF-8 in
// each font, as they stand in the game folder.
TEST_F(FontEnv, KitFontsLatin1Golden) {
    const std::string dir = TK_GAME_DIR "/font/";
    Font *small = Font_Load((dir + "sys-small.def").c_str(), 0);
    Font *large = Font_Load((dir + "sys-large.def").c_str(), 0);
    Font *menu = Font_Load((dir + "menu.fnt").c_str(), 0);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(menu, nullptr);
    // the letters of codes from..to, in Latin-1
    auto letters = [](int from, int to) {
        std::string out;
        for (int c = from; c <= to; ++c)
            out += (char)c;
        return out;
    };
    const char *const name = "\xC3\x89lodie \xC3\x91"
                             "and\xC3\xBA";
    fillTarget(rt::rgb(2, 4, 6));
    Font_Print(letters(0xC0, 0xDF).c_str(), small, 4, 10, 1, 0, 255, 255, 255);
    Font_Print(letters(0xE0, 0xFF).c_str(), small, 4, 22, 1, 0, 255, 255, 255);
    Font_Print(letters(0xC0, 0xDF).c_str(), large, 4, 38, 1, 0, 255, 255, 255);
    Font_Print(letters(0xE0, 0xFF).c_str(), large, 4, 50, 1, 0, 255, 255, 255);
    for (int k = 0; k < 4; ++k)
        Font_Print(letters(0xC0 + 16 * k, 0xCF + 16 * k).c_str(), menu, 4, 76 + 20 * k, 1, k == 0 ? 0 : 1,
                   255, 255, 255);
    Font_Print(name, small, 4, 170, 1, 0, 255, 255, 255);
    Font_Print(name, large, 4, 186, 1, 0, 255, 255, 255);
    Font_Print(name, menu, 4, 214, 1, 0, 255, 255, 255);
    rt::expectGolden("kit_fonts_latin1", surface);
    Font_Free(small);
    Font_Free(large);
    Font_Free(menu);
}

} // namespace
