// Software sprite rasteriser: selection, pixel operations, unscaled, scaled and rotated blits.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"
#include "tests/common/render_fixture.h"

namespace {

using rt::rgb;

// Palette whose colour i is given by a table of RGB565 values (written as 8-bit channels so
// that the colour table holds exactly these values).
std::vector<uint8_t> paletteOf(const std::vector<uint16_t> &c565) {
    // Zero fill means that colours beyond the end of c565 stay black with alpha 0.
    std::vector<uint8_t> rgba(1024, 0);
    for (size_t i = 0; i < c565.size() && i < 256; ++i) {
        // The field goes into the top bits of the channel byte, so cutting the byte back to 5 bits
        // returns the same number: 31 becomes 248, and 248 >> 3 is 31 again. Green keeps 6 bits
        // and so shifts by 2.
        rgba[i * 4 + 0] = static_cast<uint8_t>(((c565[i] >> 11) & 31) << 3);
        rgba[i * 4 + 1] = static_cast<uint8_t>(((c565[i] >> 5) & 63) << 2);
        rgba[i * 4 + 2] = static_cast<uint8_t>((c565[i] & 31) << 3);
        // Entry 0 gets alpha 0 but keeps its colour channels, which is what lets the opaque test
        // below see index 0 drawn in red.
        rgba[i * 4 + 3] = i ? 255 : 0;
    }
    return rgba;
}

// Sprite whose pixel (u, v) is colour index 1 + u + v * w (so every pixel tells where it came
// from), with colour i mapped to RGB565 value i.
std::vector<uint8_t> indexPixels(int w, int h) {
    // The index is stored in one byte, so w * h must stay at or below 255 for the pixels to be
    // told apart. Bigger sprites wrap, and pixel number 256 becomes index 0. That is harmless only
    // in tests that don't read the source position back.
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
            p[v * w + u] = static_cast<uint8_t>(1 + u + v * w);
    return p;
}
std::vector<uint8_t> identityPalette() {
    // With value i behind index i, a target pixel read back after a normal draw is the sprite's
    // index itself. Value 0 then means that nothing was drawn there.
    std::vector<uint16_t> c(256);
    for (int i = 0; i < 256; ++i)
        c[i] = static_cast<uint16_t>(i);
    return paletteOf(c);
}
// Source pixel (u, v) of an indexPixels sprite from a target value.
int srcU(uint16_t v, int w) {
    // Undoes 1 + u + v * w. With w = 10, value 34 gives (34 - 1) % 10 = 3. An undrawn 0 gives -1
    // for w above 1, which matches no column.
    return (v - 1) % w;
}
int srcV(uint16_t v, int w) {
    // Value 34 with w = 10 gives 33 / 10 = 3. Division truncates toward zero, so an undrawn 0 also
    // gives row 0 when w is above 1; a row 0 result says something only where the pixel is known
    // to be drawn.
    return (v - 1) / w;
}

// Fixture that owns one sprite, made on demand by make and released after the test. Tests that
// build their own SprSet hold it in a local and free it themselves.
class Raster : public rt::RenderEnv {
  protected:
    SprSet *spr = nullptr;
    void TearDown() override {
        // The sprite goes before the base fixture takes down its environment. In tests that never
        // call make, spr is still null here.
        SprSet_Free(spr);
        rt::RenderEnv::TearDown();
    }
    // Overwrites spr without freeing the old sprite, so a test that calls it again must free spr
    // first. The ASSERT leaves only this helper, not the calling test.
    void make(int w, int h, int ax, int ay) {
        spr = rt::makeSprite(w, h, indexPixels(w, h), ax, ay, identityPalette());
        ASSERT_NE(spr, nullptr);
    }
    // Resets the whole struct before setting the position, so a test states just the settings it
    // cares about and nothing carries over from an earlier draw.
    DrawParams params(float x, float y) {
        DrawParams p;
        DrawParams_Init(&p);
        p.offsetX = x;
        p.offsetY = y;
        return p;
    }
};

// ------------------------------------------------------------------ pixel operations --

TEST_F(Raster, PixelOperations) {
    // Both paths must give the same result for each row, so one expected value serves the
    // axis-aligned and the rotated code.
    struct Case {
        const char *name;
        int op; // blend operation
        // Weights in 256ths. Each product is cut to an integer before the two are added: with 64
        // and 192, red 31 * 64 / 256 gives 7 and red 16 * 192 / 256 gives 12, so 19. Likewise 128
        // and 128 turn 31 over 31 into 15 + 15 = 30, not 31.
        int srcF, dstF;
        uint16_t target, colour, want;
    } cases[] = {
        {"add saturates per field", 1, 256, 256, rgb(31, 0, 31), rgb(1, 2, 1), rgb(31, 2, 31)},
        {"add green no carry", 1, 256, 256, rgb(0, 1, 0), rgb(0, 63, 0), rgb(0, 63, 0)},
        {"subtract clamps", 2, 256, 256, rgb(1, 2, 1), rgb(31, 63, 31), rgb(0, 0, 0)},
        {"subtract", 2, 256, 256, rgb(31, 63, 31), rgb(1, 1, 1), rgb(30, 62, 30)},
        {"weighted 128 128", 1, 128, 128, rgb(31, 63, 31), rgb(31, 63, 31), rgb(30, 62, 30)},
        {"weighted 256 128 limit", 1, 256, 128, rgb(31, 0, 0), rgb(31, 0, 0), rgb(31, 0, 0)},
        {"weighted 256 128", 1, 256, 128, rgb(0, 0, 31), rgb(31, 0, 0), rgb(31, 0, 15)},
        {"weighted 64 192", 1, 64, 192, rgb(16, 32, 16), rgb(31, 63, 31), rgb(7 + 12, 15 + 24, 7 + 12)},
        {"weighted 0 256 draws nothing", 1, 0, 256, rgb(3, 4, 5), rgb(31, 63, 31), rgb(3, 4, 5)},
        {"weighted 256 0 is normal", 1, 256, 0, rgb(3, 4, 5), rgb(9, 9, 9), rgb(9, 9, 9)},
        {"weighted 128 0", 1, 128, 0, rgb(3, 4, 5), rgb(31, 63, 31), rgb(15, 31, 15)},
        {"weighted 300 300 limits", 1, 300, 300, rgb(20, 40, 20), rgb(20, 40, 20), rgb(31, 63, 31)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The single pixel has index 1, because index 0 would be skipped as transparent. The
        // colour under test therefore sits in the second palette entry.
        SprSet *s = rt::makeSprite(1, 1, {1}, 0, 0, paletteOf({0, c.colour}));
        ASSERT_NE(s, nullptr);
        for (int rotated = 0; rotated < 2; ++rotated) {
            SCOPED_TRACE(rotated ? "rotated path" : "axis path");
            // Set again for each path, since the first pass has already blended into this pixel.
            setPx(10, 10, c.target);
            DrawParams p = params(10, 10);
            p.blendOp = c.op;
            // Dividing by 256 is exact in a float, so the factor carries no rounding error. 300
            // becomes 1.171875, which tests a factor above one.
            p.srcFactor = c.srcF / 256.0f;
            p.dstFactor = c.dstF / 256.0f;
            // A quarter turn of a one-pixel sprite lands on the same pixel.
            if (rotated) p.angle = 90.0f;
            SW_DrawSprite(&p, s, 0);
            EXPECT_EQ(px(10, 10), c.want);
        }
        SprSet_Free(s);
    }
}

// Factors 256 and 0 must equal a normal draw, and 256 and 256 must equal an add, compared over the
// whole target so that placement and edges count too.
TEST_F(Raster, WeightedShortcutsMatchNormalAndAdd) {
    make(6, 5, 2, 1);
    // A background with red and green in it keeps the two operations apart. The sprite's values 1
    // to 30 fill only the blue field, so a normal draw wipes the red and green while an add keeps
    // them.
    const uint16_t bg = rgb(5, 10, 5);
    // Refills the target before each draw and returns a copy of it, so the frames compared below
    // start from the same state.
    auto frame = [&](auto draw) {
        fillTarget(bg);
        draw();
        std::vector<uint16_t> out;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                out.push_back(px(x, y));
        return out;
    };
    for (int flip = 0; flip < 2; ++flip) {
        SCOPED_TRACE(flip);
        auto wNormal = frame([&] {
            (flip ? SW_BlitWeightedScaledFlipH : SW_BlitWeightedScaled)(spr, 0, 50.3f, 40.6f, 10.2f, 11.0f,
                                                                        256, 0);
        });
        auto normal = frame([&] {
            (flip ? SW_BlitNormalScaledFlipH : SW_BlitNormalScaled)(spr, 0, 50.3f, 40.6f, 10.2f, 11.0f);
        });
        EXPECT_EQ(wNormal, normal);
        auto wAdd = frame([&] {
            (flip ? SW_BlitWeightedScaledFlipH : SW_BlitWeightedScaled)(spr, 0, 50.3f, 40.6f, 10.2f, 11.0f,
                                                                        256, 256);
        });
        auto add = frame(
            [&] { (flip ? SW_BlitAddScaledFlipH : SW_BlitAddScaled)(spr, 0, 50.3f, 40.6f, 10.2f, 11.0f); });
        EXPECT_EQ(wAdd, add);
        // Guards the two checks above: if nothing were drawn at all, the frames would be equal and
        // those checks would pass without proving anything.
        EXPECT_NE(add, normal);
        auto rw = frame([&] {
            (flip ? SW_BlitWeightedRotatedMirror : SW_BlitWeightedRotated)(spr, 0, 80, 60, 33, 1.5f, 1, 1, 1,
                                                                           256, 256);
        });
        auto ra = frame(
            [&] { (flip ? SW_BlitAddRotatedMirror : SW_BlitAddRotated)(spr, 0, 80, 60, 33, 1.5f, 1, 1, 1); });
        EXPECT_EQ(rw, ra);
        auto uw = frame([&] { (flip ? SW_BlitWeightedFlipH : SW_BlitWeighted)(spr, 0, 80, 60, 256, 0); });
        auto un = frame([&] { (flip ? SW_BlitNormalFlipH : SW_BlitNormal)(spr, 0, 80, 60); });
        EXPECT_EQ(uw, un);
    }
}

TEST_F(Raster, IndexZeroAndOpaque) {
    // Colour 0 is red in the table; a 2 x 1 sprite of indices 0 and 1.
    SprSet *s = rt::makeSprite(2, 1, {0, 1}, 0, 0, paletteOf({rgb(31, 0, 0), rgb(0, 63, 0)}));
    ASSERT_NE(s, nullptr);
    struct Case {
        const char *name;
        int alpha, flip;
        float angle;
        // Index 0 is written only with alphaBlend 0, no flip and no turn. The flipped and turned
        // draws skip it even when opaque is asked for.
        bool writesZero;
    } cases[] = {
        {"normal", 1, 0, 0, false},
        {"opaque unflipped", 0, 0, 0, true},
        {"opaque flipped", 0, DP_FLIP_H, 0, false},
        {"opaque rotated", 0, 0, 180.0f, false},
        {"opaque turned", 0, 0, 90.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This blue matches neither sprite colour, so each pixel that differs from it was written
        // by the draw.
        fillTarget(rgb(0, 0, 9));
        DrawParams p = params(100, 100);
        p.alphaBlend = c.alpha;
        p.flip = c.flip;
        p.angle = c.angle;
        SW_DrawSprite(&p, s, 0);
        EXPECT_EQ(countNot(rgb(0, 0, 9)), c.writesZero ? 2 : 1);
        int n = 0;
        // The count alone can't say which pixel was written. Finding red near the position shows
        // that the extra one is index 0.
        for (int y = 95; y < 105; ++y)
            for (int x = 95; x < 105; ++x)
                n += px(x, y) == rgb(31, 0, 0);
        EXPECT_EQ(n, c.writesZero ? 1 : 0);
    }
    SprSet_Free(s);
}

TEST_F(Raster, UnknownBlendOperationDrawsNothing) {
    make(4, 4, 0, 0);
    for (int op : {3, -1, 7}) {
        // Angle 0 takes the axis-aligned code and 30 the rotated scan, so both have to reject the
        // unknown operation.
        for (float angle : {0.0f, 30.0f}) {
            SCOPED_TRACE(op);
            DrawParams p = params(50, 50);
            p.blendOp = op;
            p.angle = angle;
            SW_DrawSprite(&p, spr, 0);
            EXPECT_EQ(countNot(0), 0);
        }
    }
}

// A sprite whose palette does not resolve is skipped rather than drawn through no table.
TEST_F(Raster, SpriteWithoutPaletteIsSkipped) {
    SprSet *s = rt::makeSpriteNoPalette(4, 4, indexPixels(4, 4));
    ASSERT_NE(s, nullptr);
    // The settings build up within one pass: first a plain draw, then one stretched by 2, then one
    // that is also weighted. Each angle thus meets several kinds of blit.
    for (float angle : {0.0f, 45.0f}) {
        DrawParams p = params(20, 20);
        p.angle = angle;
        SW_DrawSprite(&p, s, 0);
        p.scaleX = 2;
        SW_DrawSprite(&p, s, 0);
        p.blendOp = 1;
        p.srcFactor = 0.3f;
        SW_DrawSprite(&p, s, 0);
    }
    // These calls go round SW_DrawSprite, so the blits themselves must cope with the missing
    // palette.
    SW_BlitNormal(s, 0, 20, 20);
    SW_BlitWeightedScaled(s, 0, 20, 20, 9, 9, 100, 100);
    SW_BlitSubRotated(s, 0, 20, 20, 30, 1, 1, 1, 1);
    EXPECT_EQ(countNot(0), 0);
    // A palette slot beyond the set's palettes.
    SprSet_GetSprite(s, 0)->paletteSlot = 5;
    SW_BlitNormal(s, 0, 20, 20);
    EXPECT_EQ(countNot(0), 0);
    SprSet_Free(s);
}

// ------------------------------------------------------------------ unscaled blits --

TEST_F(Raster, UnscaledPlacementAndFlips) {
    // The axis point (3, 1) is off centre, so a flip moves the covered area and the bounds can
    // tell the cases apart.
    make(10, 4, 3, 1);
    struct Case {
        const char *name;
        int flip;
        // Inclusive bounds. Plain, the columns start at 100 - 3 = 97 and end at 106. Flipped,
        // source column 0 lands at 100 + 3 = 103 and column 9 at 94, because the mirror turns
        // about the axis.
        int x1, x2, y1, y2;
        bool mirrorU, mirrorV;
    } cases[] = {
        {"plain", 0, 97, 106, 49, 52, false, false},
        {"flip h", DP_FLIP_H, 94, 103, 49, 52, true, false},
        {"flip v", DP_FLIP_V, 97, 106, 48, 51, false, true},
        {"flip hv", DP_FLIP_H | DP_FLIP_V, 94, 103, 48, 51, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fillTarget(0);
        DrawParams p = params(100, 50);
        p.flip = c.flip;
        SW_DrawSprite(&p, spr, 0);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(x2, c.x2);
        EXPECT_EQ(y1, c.y1);
        EXPECT_EQ(y2, c.y2);
        // The axis pixel lands on the position both ways.
        EXPECT_EQ(srcU(px(100, 50), 10), 3);
        EXPECT_EQ(srcV(px(100, 50), 10), 1);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                // For a horizontal flip x1 is 94, so x = 100 gives 9 - 6 = 3, the axis column.
                const int u = c.mirrorU ? 9 - (x - x1) : x - x1;
                const int v = c.mirrorV ? 3 - (y - y1) : y - y1;
                ASSERT_EQ(px(x, y), 1 + u + v * 10) << x << "," << y;
            }
    }
}

TEST_F(Raster, UnscaledClipKeepsSourceMapping) {
    make(10, 6, 0, 0);
    // The right and bottom edges are exclusive: the last column and row that can be drawn are both
    // 99.
    Render_SetClip(50, 30, 100, 100);
    // Unclipped, the sprite would cover columns 46..55 and rows 27..32. Cutting the left and top
    // must also advance the source start, so pixel (50, 30) shows source (4, 3) and not (0, 0).
    SW_BlitNormal(spr, 0, 46, 27); // starts 4 columns left and 3 rows above the clip
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 50);
    EXPECT_EQ(y1, 30);
    EXPECT_EQ(x2, 55);
    EXPECT_EQ(y2, 32);
    EXPECT_EQ(srcU(px(50, 30), 10), 4);
    EXPECT_EQ(srcV(px(50, 30), 10), 3);
    fillTarget(0);
    // With the axis at column 0 the mirrored sprite runs left from column 100 to 91. Only row 99
    // of its six rows lies inside the clip.
    SW_BlitNormalFlipH(spr, 0, 100, 99); // mostly right of and below the clip
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x2, 99);
    EXPECT_EQ(y2, 99);
    EXPECT_EQ(srcU(px(99, 99), 10), 1); // mirrored: column 100 would show source column 0
    fillTarget(0);
    SW_BlitNormal(spr, 0, 100, 50); // wholly right of the clip
    SW_BlitNormal(spr, 0, 40, 50);  // ends just left of it (columns 40..49)
    EXPECT_EQ(countNot(0), 0);
}

// ------------------------------------------------------------------ scaled blits --

TEST_F(Raster, ScaledRowsFromFractionalTop) {
    // Drawn at twice its size. The expected rows run from the top edge rounded up to the bottom
    // edge rounded up, less one: top 10.3 ends at 30.3 and so covers 11..30, while top 10.0 covers
    // 10..29.
    make(10, 10, 0, 0);
    struct Case {
        float top;
        int first, last;
    } cases[] = {{10.3f, 11, 30}, {10.0f, 10, 29}, {10.7f, 11, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.top);
        fillTarget(0);
        SW_BlitNormalScaled(spr, 0, 50.0f, c.top, 20.0f, 20.0f);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(y1, c.first);
        EXPECT_EQ(y2, c.last);
        EXPECT_EQ(x1, 50);
        EXPECT_EQ(x2, 69);
    }
    fillTarget(0);
    SW_BlitNormalScaled(spr, 0, 50.0f, 10.3f, 20.0f, 20.0f);
    // The source row is the distance from the fractional top divided by 2 and rounded down: row 12
    // gives 1.7 / 2 = 0.85, so 0, and row 13 gives 2.7 / 2 = 1.35, so 1. Measuring from a rounded
    // top would shift these pairs.
    const int want[][2] = {{11, 0}, {12, 0}, {13, 1}, {14, 1}, {29, 9}, {30, 9}};
    for (const auto &w : want)
        EXPECT_EQ(srcV(px(50, w[0]), 10), w[1]) << "row " << w[0];
}

TEST_F(Raster, ScaledNearOneUsesTheUnscaledBlit) {
    make(10, 4, 0, 0);
    // The width ratio is 1.00005, close enough to 1 for the unscaled blit, which cuts the position
    // toward zero: -2.7 becomes -2. Rounding down would give -3 and end at column 6.
    SW_BlitNormalScaled(spr, 0, -2.7f, 20.0f, 10.0005f, 4.0f);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 7); // drawn at x = -2: columns -2..7
    EXPECT_EQ(srcU(px(0, 20), 10), 2);
    fillTarget(0);
    // The ratio is now 1.0005, which already counts as scaled. The left edge 30.5 rounds up to 31,
    // where the unscaled blit would start at 30.
    SW_BlitNormalScaled(spr, 0, 30.5f, 20.0f, 10.005f, 4.0f); // truly scaled: placed at 30.5
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 31);
}

TEST_F(Raster, ShrinkSamplesEveryOtherColumn) {
    // Ten columns squeezed into five step by 2 from source column 0, so the columns shown are 0,
    // 2, 4, 6 and 8.
    make(10, 2, 0, 0);
    SW_BlitNormalScaled(spr, 0, 0.0f, 5.0f, 5.0f, 2.0f);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(srcU(px(x, 5), 10), 2 * x) << x;
    EXPECT_EQ(px(5, 5), 0);
}

TEST_F(Raster, ScaledEdgeLessThanHalfAPixelIntoTheClipDrawsNothing) {
    // This limit belongs to the clip edge, not to the sprite's own edge:
    // ScaledRowsFromFractionalTop expects row 30 to be drawn for a bottom edge at 30.3.
    make(10, 10, 0, 0);
    Render_SetClip(0, 100, 320, 240);
    SW_BlitNormalScaled(spr, 0, 10.0f, 80.4f, 20.0f, 20.0f); // bottom edge at 100.4
    EXPECT_EQ(countNot(0), 0);
    SW_BlitNormalScaled(spr, 0, 10.0f, 80.6f, 20.0f, 20.0f); // bottom edge at 100.6: row 100
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(y1, 100);
    EXPECT_EQ(y2, 100);
}

TEST_F(Raster, NegativeScalesFlip) {
    make(10, 4, 0, 0);
    DrawParams p = params(100, 100);
    // The sprite grows leftward from its axis column: 20 columns ending at 100 start at 81, with
    // source column 0 on the right.
    p.scaleX = -2.0f;
    SW_DrawSprite(&p, spr, 0);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x2, 100);
    EXPECT_EQ(x1, 81);
    EXPECT_EQ(srcU(px(100, 100), 10), 0);
    EXPECT_EQ(srcU(px(81, 100), 10), 9);
    // Zero scale: nothing.
    fillTarget(0);
    p.scaleX = 0.0f;
    SW_DrawSprite(&p, spr, 0);
    EXPECT_EQ(countNot(0), 0);
}

// ------------------------------------------------------------------ rotated blits --

TEST_F(Raster, QuarterTurn) {
    make(10, 4, 0, 0);
    struct Case {
        const char *name;
        int screenFlip;
        int x1, x2;
        int bottomLeftX;
    } cases[] = {{"turned", 0, 100, 103, 103}, {"mirrored", DP_FLIP_H, 97, 100, 97}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fillTarget(0);
        DrawParams p = params(100, 100);
        p.angle = 90.0f;
        p.screenFlip = c.screenFlip;
        SW_DrawSprite(&p, spr, 0);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(x2, c.x2);
        EXPECT_EQ(y1, 91);
        EXPECT_EQ(y2, 100);
        // The bounds are 4 by 10, so 40 written pixels show that the turned sprite has no holes.
        EXPECT_EQ(countNot(0), 40);
        EXPECT_EQ(px(100, 100), 1);                // source (0, 0)
        EXPECT_EQ(px(100, 91), 1 + 9);             // source (9, 0)
        EXPECT_EQ(px(c.bottomLeftX, 100), 1 + 30); // source (0, 3)
    }
}

TEST_F(Raster, NearZeroAndHalfTurnAngles) {
    make(10, 4, 0, 0);
    // Angle 0.1 draws axis-aligned at the unrounded position with the product of the scales.
    DrawParams p = params(100.6f, 100.0f);
    // The sprite's own scale and the screen scale multiply to 3, so the direct blit used for
    // comparison is 10 * 3 = 30 wide at the same fractional position.
    p.angle = 0.1f;
    p.scaleX = 2.0f;
    p.screenScaleX = 1.5f;
    SW_DrawSprite(&p, spr, 0);
    std::vector<uint16_t> rotated;
    for (int i = 0; i < 320 * 240; ++i)
        rotated.push_back(px(i % 320, i / 320));
    fillTarget(0);
    SW_BlitNormalScaled(spr, 0, 100.6f, 100.0f, 30.0f, 4.0f);
    for (int i = 0; i < 320 * 240; ++i)
        ASSERT_EQ(px(i % 320, i / 320), rotated[i]) << i;

    // Angle 180.05: flipped both ways.
    fillTarget(0);
    p = params(100, 100);
    // The axis pixel stays at (100, 100) and the sprite extends left and up from it, giving
    // 91..100 and 97..100.
    p.angle = 180.05f;
    SW_DrawSprite(&p, spr, 0);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 91);
    EXPECT_EQ(x2, 100);
    EXPECT_EQ(y1, 97);
    EXPECT_EQ(y2, 100);
    EXPECT_EQ(px(100, 100), 1);

    // Angle 0.125 takes the rotated scan: anchored at the rounded position.
    fillTarget(0);
    p = params(100.6f, 100.0f);
    // The switch to the rotated scan lies above 0.1 and at or below 0.125. That scan rounds 100.6
    // to 101, so column 100 stays empty.
    p.angle = 0.125f;
    SW_DrawSprite(&p, spr, 0);
    EXPECT_EQ(px(101, 100), 1);
    EXPECT_EQ(px(100, 100), 0);
}

TEST_F(Raster, RotatedAnchorRoundsHalfUp) {
    make(1, 1, 0, 0);
    DrawParams p = params(100.5f, 50.0f);
    p.angle = 45.0f;
    SW_DrawSprite(&p, spr, 0);
    EXPECT_EQ(px(101, 50), 1);
    fillTarget(0);
    // The negative half tells the rounding rules apart: half up gives 0, which is on the target,
    // whereas half away from zero would give -1, which is off it.
    p = params(-0.5f, 50.0f);
    p.angle = 45.0f;
    SW_DrawSprite(&p, spr, 0);
    EXPECT_EQ(px(0, 50), 1);
}

TEST_F(Raster, RotatedScales) {
    make(10, 4, 0, 0);
    DrawParams p = params(100, 100);
    p.angle = 30.0f;
    p.scaleX = 0.0009f;
    SW_DrawSprite(&p, spr, 0);
    EXPECT_EQ(countNot(0), 0);
    // The sprite's scale is restored first, so the zero screen scale alone must account for the
    // empty result.
    p.scaleX = 1.0f;
    p.screenScaleX = 0.0f;
    SW_DrawSprite(&p, spr, 0);
    EXPECT_EQ(countNot(0), 0);

    // Screen scale 0.5 both ways: a quarter turn of a 10 x 4 sprite covers 2 x 5 pixels, each
    // stepping two pixels through the sprite.
    p = params(100, 100);
    p.angle = 90.0f;
    p.screenScaleX = 0.5f;
    p.screenScaleY = 0.5f;
    SW_DrawSprite(&p, spr, 0);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x2 - x1 + 1, 2);
    EXPECT_EQ(y2 - y1 + 1, 5);
    EXPECT_EQ(px(100, 100), 1);
    // Half size steps two source rows per target column, so one column to the right shows row 2,
    // value 1 + 2 * 10 = 21.
    EXPECT_EQ(px(101, 100), 1 + 20); // source (0, 2)
}

TEST_F(Raster, RotatedAboveTheClipDrawsNothing) {
    make(10, 10, 5, 5);
    Render_SetClip(0, 120, 320, 240);
    DrawParams p = params(100, 50);
    p.angle = 33.0f;
    // The corners lie about 5 * 1.42 * 3 = 21 pixels from the axis point, so the sprite reaches
    // down to about row 72, well above the clip's top at 120.
    p.scaleX = p.scaleY = 3.0f;
    SW_DrawSprite(&p, spr, 0);
    EXPECT_EQ(countNot(0), 0);
}

// Random draws of every kind: nothing outside the clip rectangle changes, and (under the
// address sanitizer) no read leaves the sprite.
TEST_F(Raster, RandomDrawsStayInsideTheClip) {
    // The fixed seed repeats the same draws from run to run. The standard leaves the
    // distributions' algorithm open, so another standard library may produce a different sequence.
    std::mt19937 rng(1234);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const uint16_t sentinel = rgb(1, 2, 3);
    for (int iter = 0; iter < 600; ++iter) {
        // Needed on each pass because make replaces the pointer without freeing it. Clearing it
        // keeps the fixture from holding a freed sprite.
        SprSet_Free(spr);
        spr = nullptr;
        const int w = 1 + pick(23), h = 1 + pick(17);
        // The axis ranges from -5 to w + 4 and from -5 to h + 4, so it can lie outside the sprite.
        // Up to 23 * 17 = 391 pixels wrap the index byte, which is fine as only the written
        // positions matter here.
        make(w, h, pick(w + 10) - 5, pick(h + 10) - 5);
        fillTarget(sentinel);
        const int cx1 = pick(200), cy1 = pick(150);
        // At least one pixel each way. The largest right edge is 199 + 1 + 119 = 319 and the
        // largest bottom edge 149 + 1 + 89 = 239, so the rectangle stays within 320 x 240.
        Render_SetClip(cx1, cy1, cx1 + 1 + pick(120), cy1 + 1 + pick(90));
        // Reads back the rectangle in force, so the checks below follow what the drawing code
        // uses.
        const RenderClip cl = g_RenderClip;
        for (int y = cl.y1; y < cl.y2; ++y)
            for (int x = cl.x1; x < cl.x2; ++x)
                setPx(x, y, 0);
        DrawParams p = params(uni(-40, 360), uni(-40, 280));
        // Both random entries are drawn on every pass, whether picked or not, and the list mixes
        // exact scales with arbitrary and very small ones.
        const float scales[] = {1.0f, -1.0f, 0.5f, 2.0f, uni(-4, 4), uni(0.05f, 0.3f)};
        p.scaleX = scales[pick(6)];
        p.scaleY = scales[pick(6)];
        if (pick(3) == 0) p.screenScaleX = uni(0.2f, 3);
        if (pick(3) == 0) p.screenScaleY = uni(0.2f, 3);
        p.flip = pick(4);
        p.screenFlip = pick(4);
        const float angles[] = {0.0f, 90.0f, 180.0f, 270.0f, uni(-720, 720), 0.05f, 180.1f};
        p.angle = angles[pick(7)];
        p.blendOp = pick(3);
        p.alphaBlend = pick(2);
        p.srcFactor = pick(256) / 256.0f;
        p.dstFactor = pick(256) / 256.0f;
        SCOPED_TRACE(::testing::Message()
                     << "iter " << iter << " w " << w << " h " << h << " at " << p.offsetX << "," << p.offsetY
                     << " scale " << p.scaleX << "," << p.scaleY << " angle " << p.angle);
        SW_DrawSprite(&p, spr, 0);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (x < cl.x1 || x >= cl.x2 || y < cl.y1 || y >= cl.y2) {
                    ASSERT_EQ(px(x, y), sentinel) << x << "," << y;
                }
    }
}

// Positions, scales and angles far outside anything a game uses: nothing crashes, nothing
// is written outside the clip rectangle.
TEST_F(Raster, ExtremeValuesAreSafe) {
    make(7, 5, 3, 2);
    const uint16_t sentinel = rgb(1, 2, 3);
    fillTarget(sentinel);
    Render_SetClip(40, 30, 280, 210);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Besides the huge and non-finite values, 39.5 and 280.49 sit right at the clip's side edges
    // of 40 and 280.
    const float positions[] = {160.0f, -1e9f, 1e9f, 3e38f, -3e38f, inf, nan, 39.5f, 280.49f};
    const float scales[] = {1.0f, 1e-7f, -1e-7f, 1e6f, -1e6f, 3e38f, inf, nan, 1e-3f};
    const float angles[] = {0.0f, 45.0f, 1e9f, -1e9f, inf, nan, 359.99f};
    // Counts the draws and also varies them: every third draw keeps scaleY at 1, every fifth
    // repeats the scale as the screen scale, and the blend operation cycles through 0, 1 and 2.
    int draws = 0;
    for (float x : positions)
        for (float sc : scales)
            for (float a : angles) {
                DrawParams p = params(x, 120.0f);
                p.scaleX = sc;
                p.scaleY = (draws % 3) ? sc : 1.0f;
                // Applying the same scale twice pushes the product further out: 3e38 times 3e38
                // overflows a float to infinity.
                p.screenScaleX = (draws % 5) ? 1.0f : sc;
                p.angle = a;
                p.blendOp = draws % 3;
                p.srcFactor = 0.5f;
                p.dstFactor = 0.5f;
                SW_DrawSprite(&p, spr, 0);
                ++draws;
            }
    // Checked once after all 9 * 9 * 7 = 567 draws, so a failure names the pixel but not the draw
    // that wrote it.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < 40 || x >= 280 || y < 30 || y >= 210) {
                ASSERT_EQ(px(x, y), sentinel) << x << "," << y;
            }
}

TEST(RasterHelpers, CeilToInt) {
    // An exact 29.0 must stay 29, or edges on whole pixels would move by one. For -0.5 the answer
    // is 0, where cutting the fraction and adding one would give 1.
    EXPECT_EQ(CeilToInt(29.3f), 30);
    EXPECT_EQ(CeilToInt(29.0f), 29);
    EXPECT_EQ(CeilToInt(-0.5f), 0);
    EXPECT_EQ(CeilToInt(-1.0f), -1);
}

} // namespace
