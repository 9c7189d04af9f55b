// Palettes, palette effects, colour arrays and the sprite decompression buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "animedit/base/datastream.h"
#include "animedit/data/decodecache.h"
#include "animedit/data/paletteentry.h"

namespace {
std::vector<uint8_t> RgbaList(std::initializer_list<std::array<int, 3>> colours) {
    std::vector<uint8_t> v;
    for (auto &c : colours) {
        v.push_back(uint8_t(c[0]));
        v.push_back(uint8_t(c[1]));
        v.push_back(uint8_t(c[2]));
        v.push_back(255);
    }
    return v;
}
} // namespace

TEST(Palette, DeviceColoursOfTheColourCountOnly) {
    std::vector<uint8_t> c(256 * 4, 0xFF);
    c[0] = 255, c[1] = 0, c[2] = 0;  // pure red
    c[4] = 0, c[5] = 255, c[6] = 0;  // pure green
    c[8] = 8, c[9] = 4, c[10] = 255; // low bits dropped
    PaletteEntry p;
    memset(&p, 0xAB, sizeof p);
    ASSERT_EQ(PaletteEntry_Init(&p, 32, c.data(), 0), 1);
    EXPECT_EQ(p.device[0], 0xF800);
    EXPECT_EQ(p.device[1], 0x07E0);
    EXPECT_EQ(p.device[2], (1 << 11) | (1 << 5) | 31);
    EXPECT_EQ(p.device[31], 0xFFFF);
    EXPECT_EQ(p.device[32], 0); // entries past the count are not computed
    EXPECT_EQ(p.colours, c.data());
    EXPECT_EQ(p.ownsColours, 0);
    EXPECT_EQ(p.flags, PAL_EFFECT_UNTOUCHED);
    PaletteEntry owned;
    ASSERT_EQ(PaletteEntry_Copy(&owned, &p, 1), 1);
    EXPECT_NE(owned.colours, p.colours);
    EXPECT_EQ(owned.ownsColours, 1);
    EXPECT_EQ(memcmp(owned.colours, c.data(), 32 * 4), 0);
    EXPECT_EQ(PaletteEntry_SetColours(&owned, 4, c.data()), 0); // refused: it owns its colours
    PaletteEntry_FreeColours(&owned);
    EXPECT_EQ(owned.colours, nullptr);
}

TEST(Palette, EffectConversions) {
    auto c = RgbaList({{255, 0, 0}, {10, 200, 30}, {255, 255, 255}, {0, 0, 0}});
    struct Case {
        const char *name;
        PaletteEffect e;
        std::vector<uint16_t> want;
    };
    PaletteEffect id;
    PaletteEffect_Identity(&id);
    PaletteEffect grey = id, add = id, mul = id, inv = id, half = id;
    grey.colour = 0;
    add.addR = 100, add.addG = -100, add.addB = 300;
    mul.mulR = 128, mul.mulG = 512, mul.mulB = 0;
    inv.invert = 1;
    half.colour = 128;
    auto g = [](int r, int gg, int b) {
        int y = (5 * r + 7 * gg + 4 * b) >> 4;
        return Colour_Pack565(y, y, y);
    };
    auto h = [](int r, int gg, int b) {
        int y = (5 * r + 7 * gg + 4 * b) >> 4;
        return Colour_Pack565((r * 128 + y * 128) >> 8, (gg * 128 + y * 128) >> 8, (b * 128 + y * 128) >> 8);
    };
    Case cases[] = {
        {"identity", id, {0xF800, Colour_Pack565(10, 200, 30), 0xFFFF, 0}},
        {"grey", grey, {g(255, 0, 0), g(10, 200, 30), 0xFFFF, 0}},
        {"add",
         add,
         {Colour_Pack565(255, 0, 255), Colour_Pack565(110, 100, 255), Colour_Pack565(255, 155, 255),
          Colour_Pack565(100, 0, 255)}},
        {"mul", mul, {Colour_Pack565(127, 0, 0), Colour_Pack565(5, 255, 0), Colour_Pack565(127, 255, 0), 0}},
        {"invert", inv, {Colour_Pack565(0, 255, 255), Colour_Pack565(245, 55, 225), 0, 0xFFFF}},
        {"half colour", half, {h(255, 0, 0), h(10, 200, 30), 0xFFFF, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        uint16_t out[4] = {};
        Palette_ToDeviceWithEffect(c.data(), &k.e, out, 0, 3);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(out[i], k.want[size_t(i)]) << i;
    }
    PaletteEffect both;
    PaletteEffect_Combine(&add, &mul, &both);
    EXPECT_EQ(both.addB, 300);
    EXPECT_EQ(both.mulR, 128);
    EXPECT_EQ(both.mulG, 512);
    EXPECT_EQ(both.colour, 256);
    EXPECT_FALSE(PaletteEffect_Equal(&both, &id));
}

TEST(Palette, PrepareConvertsOnlyWhenSomethingChanged) {
    ASSERT_EQ(GlobalEffect_Create(), 1);
    auto c = RgbaList({{200, 100, 50}, {0, 0, 0}});
    PaletteEntry p;
    PaletteEntry_Init(&p, 2, c.data(), 0);
    uint16_t plain = p.device[0];
    PaletteEntry_Prepare(&p); // takes the global stamp
    EXPECT_EQ(p.device[0], plain);
    PaletteEntry_AddEffect(&p, 0, 0, 0); // changes nothing
    EXPECT_EQ(p.flags & PAL_EFFECT_CHANGED, 0);
    PaletteEntry_InvertEffect(&p, 1);
    EXPECT_EQ(p.flags & (PAL_EFFECT_CHANGED | PAL_EFFECT_UNTOUCHED), PAL_EFFECT_CHANGED);
    PaletteEntry_Prepare(&p);
    EXPECT_EQ(p.device[0], Colour_Pack565(55, 155, 205));
    EXPECT_EQ(p.flags & (PAL_EFFECT_CHANGED | PAL_COLOURS_CHANGED), 0);
    // changing the colours under the palette converts again
    c[0] = 0;
    PaletteEntry_MarkChanged(&p);
    PaletteEntry_Prepare(&p);
    EXPECT_EQ(p.device[0], Colour_Pack565(255, 155, 205));
    PaletteEntry_ResetEffect(&p);
    PaletteEntry_Prepare(&p);
    EXPECT_EQ(p.device[0], Colour_Pack565(0, 100, 50));
    // the global effect counts once its stamp moves
    GlobalEffect_SetColour(0);
    GlobalEffect_BeginFrame();
    GlobalEffect_Commit();
    PaletteEntry_Prepare(&p);
    int y = (7 * 100 + 4 * 50) >> 4;
    EXPECT_EQ(p.device[0], Colour_Pack565(y, y, y));
    EXPECT_EQ(Colour_ApplyGlobalEffect(0xF800),
              Colour_Pack565((5 * 248) >> 4, (5 * 248) >> 4, (5 * 248) >> 4));
    GlobalEffect_Reset();
    EXPECT_EQ(Colour_ApplyGlobalEffect(0xF800), 0xF800);
    GlobalEffect_Destroy();
}

TEST(Palette, ColourArraysAndActFiles) {
    auto src = RgbaList({{100, 200, 250}, {0, 10, 20}});
    std::vector<uint8_t> dst(8, 0);
    Rgba_Scale(src.data(), dst.data(), 0, 1, 512);
    EXPECT_EQ(dst[0], 200);
    EXPECT_EQ(dst[1], 255);
    Rgba_Add(src.data(), dst.data(), 0, 1, -15);
    EXPECT_EQ(dst[4], 0);
    EXPECT_EQ(dst[5], 0);
    EXPECT_EQ(dst[6], 5);
    Rgba_Invert(src.data(), dst.data(), 0, 0);
    EXPECT_EQ(dst[0], 155);
    EXPECT_EQ(dst[3], 255);
    Rgba_Desaturate(src.data(), dst.data(), 0, 0, 0);
    int y = (5 * 100 + 7 * 200 + 4 * 250) >> 4;
    EXPECT_EQ(dst[0], y);
    EXPECT_EQ(dst[2], y);
    Rgba_Desaturate(src.data(), dst.data(), 0, 1, 256);
    EXPECT_EQ(dst, src);
    uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    Rgba_FromRgb(dst.data(), rgb, 2, 1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 255}));
    std::vector<uint8_t> act(768);
    for (int i = 0; i < 768; i++)
        act[size_t(i)] = uint8_t(i / 3);
    std::vector<uint8_t> pal(1024, 9);
    DataStream *s = DataStream_OpenMemory(act.data(), act.size());
    ASSERT_EQ(Act_Read(s, pal.data()), 1);
    DataStream_Close(s);
    EXPECT_EQ(pal[255 * 4], 0); // the first triplet is colour 255
    EXPECT_EQ(pal[0], 255);
    EXPECT_EQ(pal[3], 9); // fourth bytes left as they were
    s = DataStream_OpenMemory(act.data(), 767);
    EXPECT_EQ(Act_Read(s, pal.data()), 0);
    DataStream_Close(s);
    EXPECT_EQ(Act_LoadFile("missing.act", pal.data()), 0);
}

// ---- decompression buffer ------------------------------------------------------------------------

TEST(DecodeCache, SizesRequestsAndReset) {
    EXPECT_EQ(DecodeCache_Create(0), nullptr);
    DecodeCache *c = DecodeCache_Create(1000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->total, 1024u);
    EXPECT_EQ(c->blocks, 1u);
    // larger than the whole buffer: fails without touching it
    std::vector<uint8_t> before(c->block, c->block + c->total);
    EXPECT_EQ(DecodeCache_Get(c, 1024, 1, 1024), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(c->block, c->block + c->total), before);
    // exactly the free size fits when nothing else is stored
    uint8_t *all = DecodeCache_Get(c, 1024 - 32, 1, 10);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all, c->block + 16);
    EXPECT_EQ(c->freeBlocks, 0u);
    EXPECT_EQ(c->usedBlocks, 1u);
    EXPECT_EQ(DecodeCache_CheckEnd(c), 0);
    // after a reset the first allocation is cut from the single free block
    DecodeCache_Reset(c);
    uint8_t *a = DecodeCache_Get(c, 100, 2, 100);
    ASSERT_EQ(a, c->block + 16);
    EXPECT_EQ(c->blocks, 2u);
    EXPECT_EQ(c->freeBlocks, 1u);
    EXPECT_EQ(DecodeCache_BlockCapacity(a), 100u);
    // a hit returns the same block and counts
    EXPECT_EQ(DecodeCache_Get(c, 100, 2, 100), a);
    EXPECT_EQ(c->hits, 1u);
    EXPECT_EQ(c->misses, 2u); // a reset keeps the counts
    // the end header stays zero while blocks are used
    memset(a, 0xFF, 100);
    EXPECT_EQ(DecodeCache_CheckEnd(c), 0);
    c->block[c->total - 3] = 1;
    EXPECT_EQ(DecodeCache_CheckEnd(c), 1);
    c->block[c->total - 3] = 0;
    DecodeCache_Destroy(c);
}

TEST(DecodeCache, EvictsTheCheapestRunAndMergesFreedBlocks) {
    DecodeCache *c = DecodeCache_Create(1024);
    // three blocks of 300 bytes (316 with their headers): 948 of the 1008 usable bytes
    uint8_t *a = DecodeCache_Get(c, 300, 0xA, 900); // expensive
    uint8_t *b = DecodeCache_Get(c, 300, 0xB, 10);  // cheap
    uint8_t *d = DecodeCache_Get(c, 300, 0xD, 500);
    ASSERT_TRUE(a && b && d);
    EXPECT_EQ(c->freeBlocks, 1u);
    // 500 bytes need two neighbours: a+b costs 910, b+d 510 (the cheapest), d+free 500 is
    // cheaper still but runs into the end
    uint8_t *e = DecodeCache_Get(c, 500, 0xE, 500);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(c->evictions, 1u + 1u);
    EXPECT_EQ(e, b);
    EXPECT_EQ(c->inflation, 510u);
    // a survived, b and d are gone
    EXPECT_EQ(DecodeCache_Get(c, 300, 0xA, 900), a);
    EXPECT_EQ(c->hits, 1u);
    // a block of the same key that is too small is freed and allocated again
    uint8_t *a2 = DecodeCache_Get(c, 380, 0xA, 380);
    ASSERT_NE(a2, nullptr);
    EXPECT_GE(DecodeCache_BlockCapacity(a2), 380u);
    // releasing a key frees its block and merges it with free neighbours
    DecodeCache_Release(c, 0xA);
    DecodeCache_Release(c, 0xE);
    EXPECT_EQ(c->usedBlocks, 0u);
    EXPECT_EQ(c->blocks, 1u);
    EXPECT_EQ(c->freeBlocks, 1u);
    EXPECT_EQ(c->usedBytes, 0u);
    EXPECT_NE(DecodeCache_Get(c, 1024 - 32, 0xF, 1), nullptr);
    DecodeCache_Destroy(c);
}

TEST(DecodeCache, ProgramCache) {
    EXPECT_EQ(SpriteCache_Get(10, 1, 10), nullptr); // none yet
    ASSERT_EQ(SpriteCache_Create(1048576), 1);
    EXPECT_EQ(SpriteCache_Instance()->total, 1048576u);
    uint8_t *p = SpriteCache_Get(10, 1, 10);
    ASSERT_NE(p, nullptr);
    SpriteCache_Release(1);
    EXPECT_EQ(SpriteCache_Instance()->usedBlocks, 0u);
    SpriteCache_Reset();
    SpriteCache_Destroy();
    EXPECT_EQ(SpriteCache_Instance(), nullptr);
}
