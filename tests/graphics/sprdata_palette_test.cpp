// Palettes, palette effects and remap lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/graphics/palette.h"
#include "engine/support/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks palette loading and ownership, the colour arithmetic of palette effects, and the lists
// that remap one palette to another. Colour tables hold 16-bit 565 values, so expected 8-bit
// colours are packed here the same way before comparing, which drops the low three bits of red and
// blue and two of green. Tests that change the global effect hold a GlobalScope, because that
// state outlives a single test.
uint16_t Rgb565(int r, int g, int b) {
    return uint16_t(((r & 0xF8) << 8) | ((g >> 2) << 5) | (b >> 3));
}

// Resetting on entry as well gives a neutral start whatever ran before. Clearing the pointers on
// exit matters because a test may aim g_PalFXCurrent at a local variable.
struct GlobalScope { // restores the global effect state after a test
    GlobalScope() { PalFX_ResetGlobal(), g_PalFXCurrent = nullptr, g_PalRemapCurrent = nullptr; }
    ~GlobalScope() { PalFX_ResetGlobal(), g_PalFXCurrent = nullptr, g_PalRemapCurrent = nullptr; }
};

TEST(Palette, ReadsActFilesBackwards) {
    Bytes act(768);
    for (int i = 0; i < 768; i++)
        act[i] = uint8_t(i * 7);
    // An exact file, one with trailing bytes, one a byte short and an empty one: at least 768
    // bytes are required and extra ones are ignored.
    for (size_t size : {size_t(768), size_t(800), size_t(767), size_t(0)}) {
        SCOPED_TRACE(size);
        Bytes file = act;
        file.resize(size, 0xAB);
        Stream *s = Stream_OpenMemory(file.data(), long(file.size()));
        uint8_t rgba[1024] = {};
        int ok = Pal_ReadACT(s, rgba);
        Stream_Close(s);
        EXPECT_EQ(ok, size >= 768 ? 1 : 0);
        if (!ok) continue;
        EXPECT_EQ(rgba[255 * 4 + 0], act[0]); // the first triplet is colour 255
        EXPECT_EQ(rgba[255 * 4 + 2], act[2]);
        // The last triplet, at 255 x 3 = 765, becomes colour 0, the one entry checked for alpha 0;
        // colour 1 is opaque.
        EXPECT_EQ(rgba[0], act[765]);
        EXPECT_EQ(rgba[3], 0);
        EXPECT_EQ(rgba[7], 255);
    }
}

TEST(Palette, InitCopiesRefersOrOwnsAndRefusesOverlongTables) {
    Bytes colours(16 * 4, 0x80);
    colours[0] = 0xFF;
    Palette p;
    ASSERT_EQ(Pal_Init(&p, 16, colours.data(), PAL_COPY), 1);
    EXPECT_EQ(p.owns, 1);
    EXPECT_NE(p.data, (void *)colours.data());
    EXPECT_EQ(p.colourTable[0], Rgb565(0xFF, 0x80, 0x80));
    Pal_Free(&p);
    EXPECT_EQ(p.data, nullptr);
    // Without a flag the palette only refers to the caller's colours, which must therefore outlive
    // it.
    ASSERT_EQ(Pal_Init(&p, 16, colours.data(), 0), 1);
    EXPECT_EQ(p.owns, 0);
    EXPECT_EQ(p.data, (void *)colours.data());
    Pal_Free(&p);
    // Ownership passes to the palette, so the test does not free this buffer itself.
    uint8_t *owned = (uint8_t *)malloc(16 * 4);
    ASSERT_EQ(Pal_Init(&p, 16, owned, PAL_OWN), 1);
    EXPECT_EQ(p.owns, 1);
    Pal_Free(&p);
    ASSERT_EQ(Pal_Init(&p, 0, nullptr, 0), 1);
    EXPECT_EQ(p.colourCount, 0);
    // more colours than the 256-entry table
    std::vector<uint8_t> big(300 * 4);
    // The buffer really holds 300 colours, so it is the count that gets refused, not a short
    // source.
    EXPECT_EQ(Pal_Init(&p, 300, big.data(), PAL_COPY), 0);
    EXPECT_EQ(Pal_Init(&p, -1, big.data(), PAL_COPY), 0);
}

// An effect, one input colour and the expected 8-bit result, which is compared only after packing
// to 565.
struct Transform {
    const char *name;
    PalFX fx;
    uint8_t in[3];
    uint8_t out[3];
};

TEST(PaletteEffects, ColourArithmeticEdgeValues) {
    // In an effect 256 stands for 1.0. Sums are not clamped before multiplying: (250 + 100) x 128
    // / 256 = 175, where an early clamp would give 127. A colour value of 128 goes halfway to
    // grey: red 255 has grey 79, so it becomes (255 + 79) / 2 = 167 and the other channels 39.
    const Transform cases[] = {
        {"identity", {256, 0, 0, 0, 256, 256, 256, 0, 0, 0}, {10, 200, 30}, {10, 200, 30}},
        {"invert black", {256, 0, 0, 0, 256, 256, 256, 0, 1, 0}, {0, 0, 0}, {255, 255, 255}},
        {"grey red", {0, 0, 0, 0, 256, 256, 256, 0, 0, 0}, {255, 0, 0}, {79, 79, 79}},
        {"add then multiply", {256, 100, 100, 100, 128, 128, 128, 0, 0, 0}, {250, 250, 250}, {175, 175, 175}},
        {"plain add clamps", {256, 100, -300, 0, 256, 256, 256, 0, 0, 0}, {200, 200, 7}, {255, 0, 7}},
        {"half colour", {128, 0, 0, 0, 256, 256, 256, 0, 0, 0}, {255, 0, 0}, {167, 39, 39}},
        {"huge multiplier", {256, 0, 0, 0, 0x7FFFFFFF, 256, 256, 0, 0, 0}, {100, 1, 1}, {255, 1, 1}},
        {"extreme adds",
         {256, 0x7FFFFFFF, -0x7FFFFFFF - 1, 5, 256, 256, 256, 0, 0, 0},
         {9, 9, 9},
         {255, 0, 14}},
        {"extreme adds and multipliers",
         {100, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0x7FFFFFFF, -0x7FFFFFFF - 1, 256, 0, 1, 0},
         {9, 9, 9},
         {255, 0, 246}},
        {"negative multiplier", {256, 0, 0, 0, -256, 256, 256, 0, 0, 0}, {100, 1, 1}, {0, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t rgba[4] = {c.in[0], c.in[1], c.in[2], 255};
        uint16_t out = 0;
        Pal_TransformColours(&c.fx, rgba, 0, &out);
        EXPECT_EQ(out, Rgb565(c.out[0], c.out[1], c.out[2]));
    }
}

TEST(PaletteEffects, GlobalRgbaClampsBetweenSteps) {
    GlobalScope scope;
    g_PalFXGlobal.addR = g_PalFXGlobal.addG = g_PalFXGlobal.addB = 100;
    g_PalFXGlobal.mulR = g_PalFXGlobal.mulG = g_PalFXGlobal.mulB = 128;
    uint8_t in[4] = {250, 250, 250, 9}, out[4];
    PalFX_ApplyGlobalRGBA(in, out);
    // Here the sum is clamped before the multiply, unlike in Pal_TransformColours: 350 becomes
    // 255, and 255 x 128 / 256 rounds down to 127. Alpha passes through.
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[3], 9);
    PalFX_ResetGlobal();
    g_PalFXGlobal.mulR = 512;
    uint8_t bright[4] = {128, 10, 10, 1};
    PalFX_ApplyGlobalRGBA(bright, out);
    EXPECT_EQ(out[0], 255); // 128 x 512 reaches 65536
    EXPECT_EQ(out[1], 10);
}

TEST(PaletteEffects, CombiningExtremeEffectsSaturates) {
    // The lowest 32-bit value is written as a subtraction because 0x80000000 would be an unsigned
    // literal.
    PalFX a = {256, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0, 0x7FFFFFFF, 256, 256, 0, 0, 0};
    PalFX b = {0x7FFFFFFF, 10, -10, 0, 0x7FFFFFFF, 512, 256, 0, 1, 0};
    PalFX out = {};
    PalFX_Combine(&a, &b, &out);
    EXPECT_EQ(out.addR, 0x7FFFFFFF);
    EXPECT_EQ(out.addG, -0x7FFFFFFF - 1);
    EXPECT_EQ(out.mulR, 0x7FFFFFFF);
    // Multipliers combine as a product over 256: 256 x 512 / 256 = 512. Only results beyond the
    // 32-bit range are pinned to its ends.
    EXPECT_EQ(out.mulG, 512);
    EXPECT_EQ(out.colour, 0x7FFFFFFF);
    EXPECT_EQ(out.invert, 1);
    PalFX_ScaleMul(&a, 0x7FFFFFFF, 256, 256);
    EXPECT_EQ(a.mulR, 0x7FFFFFFF);
    uint8_t in[4] = {1, 2, 3, 4}, o[4];
    PalFX_AddRGBA(0x7FFFFFFF, -0x7FFFFFFF - 1, 0, in, o);
    EXPECT_EQ(o[0], 255);
    EXPECT_EQ(o[1], 0);
    EXPECT_EQ(o[2], 3);
}

TEST(PaletteEffects, StampsAndScaling) {
    GlobalScope scope;
    int32_t stamp = g_PalFXGlobal.stamp;
    PalFX_ScaleGlobalMul(256, 256, 256);
    // Scaling by 1.0 changes nothing, so the stamp must stay; a real change has to give a new one.
    EXPECT_EQ(g_PalFXGlobal.stamp, stamp);
    PalFX_ScaleGlobalMul(128, 256, 64);
    EXPECT_NE(g_PalFXGlobal.stamp, stamp);
    EXPECT_EQ(g_PalFXGlobal.mulR, 128);
    EXPECT_EQ(g_PalFXGlobal.mulG, 256);
    EXPECT_EQ(g_PalFXGlobal.mulB, 64);
    PalFX a, b;
    PalFX_Init(&a, nullptr);
    PalFX_Init(&b, &a);
    // An effect initialised from another gets a stamp of its own, so the two can be told apart.
    EXPECT_NE(a.stamp, b.stamp);
    EXPECT_EQ(b.mulR, 256);
}

TEST(PaletteEffects, EffectiveEffectAndRecompute) {
    GlobalScope scope;
    Bytes colours = {0, 0, 0, 0, 200, 100, 50, 255};
    Palette p;
    ASSERT_EQ(Pal_Init(&p, 2, colours.data(), 0), 1);
    EXPECT_EQ(p.colourTable[1], Rgb565(200, 100, 50));
    PalFX extra;
    PalFX_Init(&extra, nullptr);
    extra.invert = 1;
    g_PalFXCurrent = &extra;
    g_PalFXGlobal.mulR = g_PalFXGlobal.mulG = g_PalFXGlobal.mulB = 128;
    int before = Pal_RecomputeCount();
    Pal_ApplyPalFX(&p);
    EXPECT_EQ(Pal_RecomputeCount(), before + 1);
    // global halves, extra inverts: (255 - c) / 2
    EXPECT_EQ(p.colourTable[1], Rgb565(27, 77, 102));
    EXPECT_EQ(p.colourTable[0], Rgb565(127, 127, 127));
    EXPECT_EQ(PalFX_IsExtraOwned(), 1);
    // The shared scratch effect does not count as an extra one, although the pointer is set.
    g_PalFXCurrent = &g_PalFXScratch;
    EXPECT_EQ(PalFX_IsExtraOwned(), 0);
    // primitives go through the global effect alone
    EXPECT_EQ(PalFX_ApplyToRGB565(Rgb565(200, 100, 48)), Rgb565(100, 50, 24));
    Pal_Free(&p);
}

TEST(PaletteRemap, EightEntriesCompactionAndLookup) {
    PalRemapList list = {};
    for (int i = 0; i < 8; i++) {
        PalRemapEntry e = {1, i, 2, i};
        ASSERT_EQ(PalRemap_Set(&list, &e), 1);
    }
    PalRemapEntry ninth = {1, 8, 2, 8};
    EXPECT_EQ(PalRemap_Set(&list, &ninth), 0);
    EXPECT_EQ(list.count, 8);
    PalRemapEntry retarget = {1, 3, 5, 5};
    // A full list still accepts a known key, since its entry is overwritten in place.
    EXPECT_EQ(PalRemap_Set(&list, &retarget), 1);
    EXPECT_EQ(list.count, 8);
    int g, n;
    PalRemap_Lookup(&list, 1, 3, &g, &n);
    EXPECT_EQ(g, 5);
    EXPECT_EQ(n, 5);
    // mapping a palette to itself removes the entry, and the rest moves down
    PalRemapEntry identity = {1, 2, 1, 2};
    EXPECT_EQ(PalRemap_Set(&list, &identity), 1);
    EXPECT_EQ(list.count, 7);
    // Slot 2 held key 2 and now holds key 3, so order is kept.
    EXPECT_EQ(list.entries[2].srcNumber, 3);
    // A target group of -1 removes the entry as well.
    PalRemapEntry none = {1, 0, -1, 0};
    EXPECT_EQ(PalRemap_Set(&list, &none), 1);
    EXPECT_EQ(list.count, 6);
    EXPECT_EQ(list.entries[0].srcNumber, 1);
    PalRemap_Lookup(&list, 1, 0, &g, &n); // no entry: the key itself
    EXPECT_EQ(g, 1);
    EXPECT_EQ(n, 0);
    PalRemapList any = {};
    // A source group of -1 matches any palette, here 3, 4, whatever the source number says.
    PalRemapEntry all = {-1, 0, 7, 7};
    PalRemap_Set(&any, &all);
    PalRemap_Lookup(&any, 3, 4, &g, &n);
    EXPECT_EQ(g, 7);
    EXPECT_EQ(n, 7);
    PalRemapList damaged = {};
    damaged.count = 1000; // never read past the eight entries
    PalRemap_Lookup(&damaged, 3, 4, &g, &n);
    EXPECT_EQ(g, 3);
}

} // namespace
