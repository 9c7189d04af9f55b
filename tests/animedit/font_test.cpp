// The bitmap font reader: definition, character map and palette banks.
#include <gtest/gtest.h>

#include <string>

#include "animedit/data/bitmapfont.h"
#include "tests/animedit/fixtures.h"

using namespace aetest;

namespace {

const char *kDef = "[Def]\nsize = 6,8\nspacing = 1,2\ncolors = 3\noffset = 0,1\ntype = variable\n";

BitmapFont *LoadFont(const std::string &text, int colours = 256, const char *name = "font.fnt") {
    Bytes px = MakePixels(64, 8, 3, colours);
    WriteBytes(name, MakeFont(MakePcx(64, 8, px, MakeRgbPalette(4)), text));
    return Font_LoadFile(name);
}

} // namespace

TEST(Font, DefinitionAndMapLines) {
    BitmapFont *f = LoadFont(std::string(kDef) + "[Map]\nA\nB 10 4\n0x43 20 5\n0x44\nE 30\n; 40 2\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sizeW, 6);
    EXPECT_EQ(f->sizeH, 8);
    EXPECT_EQ(f->spacingX, 1);
    EXPECT_EQ(f->spacingY, 2);
    EXPECT_EQ(f->colours, 3);
    EXPECT_EQ(f->offsetY, 1);
    EXPECT_EQ(f->variable, 1);
    struct Want {
        int code, start, width;
    } want[] = {
        {'A', 0, 6},  // a line of the character alone: the running x and size w
        {'B', 10, 4}, // start and width after the character and a blank
        {'C', 20, 5}, // a code written in hexadecimal
        {'D', 15, 6}, // hexadecimal without numbers: the running x (10 + 5 after B and C)
        {'E', 30, 6}, // one number: the start; the width is size w
        {';', 40, 2}, // map lines are raw lines: ";" is a character here
        {' ', 0, 6},  // the space is always size w wide
    };
    for (const Want &w : want) {
        SCOPED_TRACE(char(w.code));
        EXPECT_EQ(f->start[w.code], w.start);
        EXPECT_EQ(f->width[w.code], w.width);
    }
    Font_Free(f);
}

// The tables have 256 entries: a hexadecimal code past 255 is skipped instead of being
// written past them, and characters 128..255 index the tables as unsigned bytes.
TEST(Font, MapCodesOutsideTheTablesAreSkipped) {
    std::string map = "[Map]\n0x100 11 12\n0x1FF 13 14\n0xFFFFFFFFFF 15 16\n0x 17 18\n\xE9 21 3\nA 1 2\n";
    BitmapFont *f = LoadFont(std::string(kDef) + map);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->start[0], 0);
    EXPECT_EQ(f->width[0], 0);
    EXPECT_EQ(f->start[255], 0);
    EXPECT_EQ(f->width[255], 0);
    EXPECT_EQ(f->start[0xE9], 21);
    EXPECT_EQ(f->width[0xE9], 3);
    EXPECT_EQ(f->start['A'], 1);
    EXPECT_EQ(f->width['A'], 2);
    EXPECT_EQ(f->width['0'], 0); // "0x 17 18" names no code
    Font_Free(f);
}

TEST(Font, PaletteBanks) {
    // three colours: banks of four, the glyph colours 253..255 become 1..3
    BitmapFont *f = LoadFont(std::string(kDef) + "[Map]\nA\n");
    ASSERT_NE(f, nullptr);
    SpriteEntry *glyph = SpriteSet_SpriteAt(f->glyphs, 0);
    EXPECT_EQ(glyph->colourCount, 4);
    EXPECT_EQ(SpriteSet_PaletteCount(f->glyphs), 256 / 4 + 1);
    Bytes src = MakePixels(64, 8, 3, 256);
    for (size_t i = 0; i < src.size(); i++) {
        int p = src[i];
        int want = p == 0 ? 0 : (p + 4) % 256 < 4 ? (p + 4) % 256 : 0;
        ASSERT_EQ(glyph->data[i], want) << i;
    }
    // bank k shares the full palette's colours from 256 - 4 (k + 1) on; the last is the full one
    PaletteEntry *full = SpriteSet_GetPalette(f->glyphs, 0, 64);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->count, 256);
    EXPECT_EQ(full->ownsColours, 1);
    PaletteEntry *bank0 = SpriteSet_GetPalette(f->glyphs, 0, 0),
                 *bank1 = SpriteSet_GetPalette(f->glyphs, 0, 1);
    EXPECT_EQ(bank0->count, 4);
    EXPECT_EQ(bank0->colours, full->colours + 252 * 4);
    EXPECT_EQ(bank1->colours, full->colours + 248 * 4);
    EXPECT_EQ(bank0->device[1], full->device[253]);
    Font_Free(f);
    // one colour: palette and glyph image stay as they are
    f = LoadFont("[Def]\nsize = 6,8\ncolors = 1\ntype = Fixed\n[Map]\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->variable, 0);
    EXPECT_EQ(SpriteSet_PaletteCount(f->glyphs), 1);
    glyph = SpriteSet_SpriteAt(f->glyphs, 0);
    EXPECT_EQ(Bytes(glyph->data, glyph->data + src.size()), src);
    Font_Free(f);
}

TEST(Font, Refusals) {
    EXPECT_EQ(LoadFont("[Map]\nA\n"), nullptr);                               // no def group
    EXPECT_EQ(LoadFont(std::string(kDef)), nullptr);                          // no map group
    EXPECT_EQ(LoadFont("[Def]\nsize = 0,8\ncolors = 3\n[Map]\n"), nullptr);   // no width
    EXPECT_EQ(LoadFont("[Def]\nsize = 6,8\n[Map]\n"), nullptr);               // no colours
    EXPECT_EQ(LoadFont("[Def]\nsize = 6,8\ncolors = 300\n[Map]\n"), nullptr); // more than 256
    Bytes good =
        MakeFont(MakePcx(8, 8, MakePixels(8, 8, 1, 256), MakeRgbPalette(1)), std::string(kDef) + "[Map]\n");
    Bytes badVersion = good;
    Set32(badVersion, 12, 0x101);
    WriteBytes("bad.fnt", badVersion);
    EXPECT_EQ(Font_LoadFile("bad.fnt"), nullptr);
    Bytes badOffset = good;
    Set32(badOffset, 24, 0x7FFFFFFF);
    WriteBytes("bad.fnt", badOffset);
    EXPECT_EQ(Font_LoadFile("bad.fnt"), nullptr);
    EXPECT_EQ(Font_LoadFile("missing.fnt"), nullptr);
    Font_Free(nullptr);
}
