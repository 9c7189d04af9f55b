// Draw parameters: composition, folding, transparency names and the sine table.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/graphics/drawparams.h"

namespace {

// Checks the arithmetic on draw-parameter records: composing one onto another, folding signs and
// flips away, and turning blend kinds and transparency names into factors. Two helpers, the sine
// table and the RGBA conversion, are tested alongside. The record tests start from an initialised
// record with a full part mask, then narrow or clear that mask to say which parts count. The sine
// table must be built before it is read.
DrawParams Fresh() {
    DrawParams p;
    DrawParams_Init(&p);
    return p;
}

TEST(DrawParams, InitDefaults) {
    DrawParams p = Fresh();
    EXPECT_EQ(p.partMask, 0xffff);
    EXPECT_EQ(p.scaleX, 1.0f);
    EXPECT_EQ(p.screenScaleY, 1.0f);
    EXPECT_EQ(p.topAnchor, 0.5f);
    EXPECT_EQ(p.tileTopCount, 1.0f);
    EXPECT_EQ(p.alphaBlend, 1);
    EXPECT_EQ(p.srcFactor, 1.0f);
    EXPECT_EQ(p.dstFactor, 0.0f);
}

// Both masks are full, so the tile part is combined too: counts multiply, keeping 1 x 1 at 1,
// while offsets add up.
TEST(DrawParams, ComposingCompleteRecordsKeepsOneTile) {
    // an element record composed onto an object record, both complete
    DrawParams target = Fresh(), element = Fresh();
    element.tileTopOffset = 0.25f;
    target.tileTopOffset = 0.5f;
    DrawParams_Compose(&target, &element);
    EXPECT_EQ(target.tileTopCount, 1.0f);
    EXPECT_EQ(target.tileBottomCount, 1.0f);
    EXPECT_EQ(target.tileTopOffset, 0.75f);
    // counts multiply
    DrawParams tiles = Fresh();
    tiles.partMask = DP_TILE;
    tiles.tileTopCount = 3;
    tiles.tileBottomCount = 2;
    DrawParams_Compose(&target, &tiles);
    DrawParams_Compose(&target, &tiles);
    EXPECT_EQ(target.tileTopCount, 9.0f);
    EXPECT_EQ(target.tileBottomCount, 4.0f);
}

TEST(DrawParams, ComposeRules) {
    DrawParams target = Fresh();
    target.partMask = DP_OFFSET;
    target.offsetX = 10;
    target.scaleX = 7; // stale: the scale part is absent
    DrawParams empty = Fresh();
    empty.partMask = 0;
    empty.offsetX = 99;
    DrawParams before = target;
    DrawParams_Compose(&target, &empty);
    // The comparison is byte for byte, so an empty source mask must leave even the stale scale
    // untouched.
    EXPECT_EQ(memcmp(&before, &target, sizeof target), 0);

    DrawParams scale = Fresh();
    scale.partMask = DP_SCALE | DP_MARK1000;
    scale.scaleX = 2;
    scale.scaleY = -3;
    DrawParams_Compose(&target, &scale);
    // The target lacked a scale part, so its stale 7 is replaced, not multiplied: the result is 2,
    // not 14.
    EXPECT_EQ(target.scaleX, 2.0f);
    EXPECT_EQ(target.scaleY, -3.0f);
    EXPECT_EQ(target.partMask, DP_OFFSET | DP_SCALE | DP_MARK1000);

    DrawParams offset = Fresh();
    offset.partMask = DP_OFFSET | DP_FLIP | DP_ANGLE | DP_BLEND;
    offset.offsetX = 5;
    offset.flip = DP_FLIP_H;
    offset.angle = 30;
    offset.srcFactor = 0.5f;
    offset.dstFactor = 0.25f;
    offset.blendOp = BLENDOP_ADD;
    offset.alphaBlend = 0;
    DrawParams_Compose(&target, &offset);
    DrawParams_Compose(&target, &offset);
    // Offsets accumulate, 10 + 5 + 5 = 20. Blend factors do not: multiplying them over two passes
    // would leave 0.25 instead of 0.5.
    EXPECT_EQ(target.offsetX, 20.0f);
    EXPECT_EQ(target.flip, 0); // exclusive or twice
    EXPECT_EQ(target.angle, 60.0f);
    EXPECT_EQ(target.srcFactor, 0.5f);
    EXPECT_EQ(target.blendOp, BLENDOP_ADD);
    EXPECT_EQ(target.alphaBlend, 1); // never composed

    // an offset composed onto a target without one is exactly the source's
    DrawParams bare = Fresh();
    bare.partMask = DP_SCALE;
    bare.offsetX = 1234;
    DrawParams just = Fresh();
    just.partMask = DP_OFFSET;
    just.offsetX = 3;
    DrawParams_Compose(&bare, &just);
    EXPECT_EQ(bare.offsetX, 3.0f);
}

// The parent's object and screen values both act on the child's offset: 10 x 2, negated by the
// horizontal flip, is -20, and 4 x 3, negated by the vertical screen flip, is -12.
TEST(DrawParams, TransformOffset) {
    DrawParams child = Fresh();
    child.offsetX = 10;
    child.offsetY = 4;
    DrawParams parent = Fresh();
    parent.scaleX = 2;
    parent.screenScaleY = 3;
    parent.flip = DP_FLIP_H;
    parent.screenFlip = DP_FLIP_V;
    DrawParams_TransformOffset(&child, &parent);
    EXPECT_EQ(child.offsetX, -20.0f);
    EXPECT_EQ(child.offsetY, -12.0f);
}

// One input record with its expected angle and screen flip; expectations shared by the whole table
// sit in the loop.
struct Fold {
    const char *name;
    float sx, sy, ssx, ssy;
    int flip, screenFlip;
    float angle;
    float wantAngle;
    int wantScreenFlip;
};

// Moving a single mirror out to the screen reverses the rotation, so 30 degrees becomes 360 - 30 =
// 330. Two negative scales amount to a half turn: 30 + 180 = 210. Angles end up from 0 to just
// under 360, so -360 and 720 both give 0.
TEST(DrawParams, FoldIntoAngle) {
    const Fold cases[] = {
        {"negative scale x", -1, 1, 1, 1, 0, 0, 30, 330, DP_FLIP_H},
        {"both scales negative", -1, -1, 1, 1, 0, 0, 30, 210, 0},
        {"flip h", 1, 1, 1, 1, DP_FLIP_H, 0, 90, 270, DP_FLIP_H},
        {"flip v", 1, 1, 1, 1, DP_FLIP_V, 0, 0, 180, DP_FLIP_H},
        {"screen flip v", 1, 1, 1, 1, 0, DP_FLIP_V, 10, 170, DP_FLIP_H},
        {"screen flip h stays", 1, 1, 1, 1, 0, DP_FLIP_H, 10, 10, DP_FLIP_H},
        {"negative screen scale y", 1, 1, 1, -1, 0, 0, 10, 190, DP_FLIP_H},
        {"negative screen scale x", 1, 1, -2, 1, 0, 0, 10, 10, DP_FLIP_H},
        {"-360", 1, 1, 1, 1, 0, 0, -360, 0, 0},
        {"720", 1, 1, 1, 1, 0, 0, 720, 0, 0},
        {"359.5", 1, 1, 1, 1, 0, 0, 359.5f, 359.5f, 0},
        {"-30", 1, 1, 1, 1, 0, 0, -30, 330, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DrawParams p = Fresh();
        p.partMask = 0;
        p.scaleX = c.sx, p.scaleY = c.sy, p.screenScaleX = c.ssx, p.screenScaleY = c.ssy;
        p.flip = c.flip, p.screenFlip = c.screenFlip, p.angle = c.angle;
        DrawParams_FoldIntoAngle(&p);
        EXPECT_FLOAT_EQ(p.angle, c.wantAngle);
        EXPECT_EQ(p.screenFlip, c.wantScreenFlip);
        EXPECT_EQ(p.flip, 0);
        EXPECT_GE(p.scaleX, 0);
        EXPECT_GE(p.scaleY, 0);
        EXPECT_GE(p.screenScaleX, 0);
        EXPECT_GE(p.screenScaleY, 0);
        // The mask began empty, so the fold sets both bits itself, even where angle and flip stay
        // the same, as with 359.5.
        EXPECT_EQ(p.partMask, DP_SCREENFLIP | DP_ANGLE);
    }
}

// Unlike the fold into the angle, this keeps the 45 degrees and trades minus signs for flip bits.
// Negative scaleX toggles the horizontal bit that was already set, which clears it, and negative
// scaleY sets the vertical one.
TEST(DrawParams, FoldNegativeScalesIntoFlips) {
    DrawParams p = Fresh();
    p.partMask = 0;
    p.scaleX = -2, p.scaleY = -1, p.screenScaleX = -1, p.screenScaleY = 3;
    p.flip = DP_FLIP_H;
    p.angle = 45;
    DrawParams_FoldNegativeScales(&p);
    EXPECT_EQ(p.scaleX, 2.0f);
    EXPECT_EQ(p.flip, DP_FLIP_V);
    EXPECT_EQ(p.screenFlip, DP_FLIP_H);
    EXPECT_EQ(p.angle, 45.0f);
    EXPECT_EQ(p.partMask, DP_FLIP | DP_SCREENFLIP);
}

TEST(DrawParams, BlendKindsAndTransparencyNames) {
    // Arguments a and b count in 256ths, so 128 gives 0.5. Plain add and subtract ignore them and
    // get factors of 1.
    struct Kind {
        int kind, a, b;
        float src, dst;
        int op;
    } kinds[] = {{BLEND_NONE, 0, 0, 1, 0, 0},
                 {BLEND_ADD, 0, 0, 1, 1, 1},
                 {BLEND_SUB, 0, 0, 1, 1, 2},
                 {BLEND_ADDFACTORS, 128, 64, 0.5f, 0.25f, 1}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        DrawParams p = Fresh();
        p.partMask = 0;
        DrawParams_SetBlend(&p, k.kind, k.a, k.b);
        EXPECT_EQ(p.srcFactor, k.src);
        EXPECT_EQ(p.dstFactor, k.dst);
        EXPECT_EQ(p.blendOp, k.op);
        EXPECT_EQ(p.partMask, DP_BLEND);
    }
    DrawParams p = Fresh();
    p.partMask = 0;
    DrawParams_SetBlend(&p, 7, 0, 0);
    EXPECT_EQ(p.partMask, 0);

    struct Name {
        const char *name;
        int kind, src, dst;
    } names[] = {{"none", 0, 256, 0},     {"add", 3, 256, 256},    {"AddAlpha", 3, 256, 0},
                 {"ADD1", 3, 256, 128},   {"Sub", 2, 256, 256},    {"", -1, 256, 0},
                 {"default", -1, 256, 0}, {"DEFAULT", -1, 256, 0}, {"additive", -2, 256, 0},
                 {"ad", -2, 256, 0}};
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        // The -7 proves that both outputs are written even for unknown names, which get 256 and 0.
        // Case is ignored, but the whole name must match: "ad" and "additive" both return -2.
        int src = -7, dst = -7;
        EXPECT_EQ(Render_ParseTrans(n.name, &src, &dst), n.kind);
        EXPECT_EQ(src, n.src);
        EXPECT_EQ(dst, n.dst);
    }
    int src, dst;
    EXPECT_EQ(Render_ParseTrans(nullptr, &src, &dst), -1);
}

TEST(DrawParams, SineTable) {
    ASSERT_EQ(SineTable_Build(), 1);
    ASSERT_NE(g_SineTable, nullptr);
    EXPECT_EQ(g_SineTable[0], 0);
    EXPECT_EQ(g_SineTable[1], 2);
    EXPECT_EQ(g_SineTable[720], 1024);
    EXPECT_EQ(g_SineTable[1440], 0);
    EXPECT_EQ(g_SineTable[2160], -1024);
    EXPECT_EQ(g_SineTable[2880], 0);
    // A full turn takes 2880 entries, 8 to a degree, so index 240 is 30 degrees.
    EXPECT_NEAR(g_SineTable[240], 512, 1); // sin 30 degrees
    // The table runs on past one turn: entry 3599 repeats entry 719, so a cosine can be read 720
    // entries after the sine.
    EXPECT_NEAR(g_SineTable[3599], g_SineTable[3599 - 2880], 1);
    for (int i = 0; i < SINETABLE_SIZE; i++)
        ASSERT_LE(std::abs(g_SineTable[i]), 1024);
    SineTable_Free();
    EXPECT_EQ(g_SineTable, nullptr);
}

TEST(DrawParams, SurfaceToRgba32CopiesAndRestoresAlpha) {
    ASSERT_EQ(SDL_Init(0), 0);
    SDL_Surface *src = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(src, nullptr);
    SDL_FillRect(src, nullptr, SDL_MapRGB(src->format, 10, 20, 30));
    // A blit with this flag set would mix colours at strength 77, so the conversion has to copy
    // without it and then put both flag and value back.
    SDL_SetAlpha(src, SDL_SRCALPHA, 77);
    SDL_Surface *out = Surface_ToRGBA32(src);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->w, 3);
    EXPECT_EQ(out->format->Rmask, 0x000000FFu);
    EXPECT_EQ(out->format->Amask, 0xFF000000u);
    uint32_t px = ((uint32_t *)out->pixels)[0];
    EXPECT_EQ(px & 0xFFFFFF, 10u | 20u << 8 | 30u << 16); // copied, not blended with alpha 77
    EXPECT_TRUE(src->flags & SDL_SRCALPHA);
    EXPECT_EQ(src->format->alpha, 77);
    SDL_FreeSurface(out);
    SDL_FreeSurface(src);
    EXPECT_EQ(Surface_ToRGBA32(nullptr), nullptr);
}

} // namespace
