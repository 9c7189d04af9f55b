// Golden-image scenes drawn in render mode 0 into a 320 x 240 RGB565 target and compared
// with the committed PNGs in tests/graphics/golden/. A failing frame is written as
// <scene>.actual.png in the test's working directory. Run with TK_UPDATE_GOLDEN=1 to
// rewrite the goldens after a deliberate change (and look at every one before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"
#include "tests/common/render_fixture.h"

namespace {

using rt::rgb;

// Draws fixed scenes through the sprite blitters and the g_Render table, then hands the finished
// surface to rt::expectGolden. A scene starts with background(), builds DrawParams with at(),
// changes a few fields and draws; later shapes land on earlier ones, so the order of calls is part
// of the expected picture. The clip rectangle, g_PalFXCurrent and g_PalFXGlobal are shared state
// that outlives a single draw. Scenes that change the palette effects therefore undo them before
// comparing.
class Golden : public rt::SceneEnv {};

TEST_F(Golden, Rotation) {
    background();
    DrawParams p = at(30, 60);
    p.angle = 90;
    SW_DrawSprite(&p, bar, 0);
    // Assigning a fresh at() overwrites the whole struct, so the angle, flip, scale or blend of
    // the previous draw cannot carry over. Editing p without this line would mix two cases.
    p = at(60, 60);
    p.angle = 90;
    p.screenFlip = DP_FLIP_H;
    SW_DrawSprite(&p, bar, 0);
    p = at(90, 60);
    p.angle = 180.05f;
    SW_DrawSprite(&p, bar, 0);
    p = at(110, 60);
    p.angle = 30;
    p.scaleX = p.scaleY = 2;
    SW_DrawSprite(&p, bar, 0);
    const float angles[] = {15, 45, 120, 200, 300};
    for (int i = 0; i < 5; ++i) {
        // The five figures stand 60 pixels apart, at x = 40, 100, 160, 220 and 280, one for each
        // angle.
        p = at(40 + i * 60.0f, 140);
        p.angle = angles[i];
        SW_DrawSprite(&p, figure, 0);
    }
    p = at(200, 70);
    p.angle = 45;
    p.scaleX = 2;
    p.screenFlip = DP_FLIP_H;
    SW_DrawSprite(&p, figure, 0);
    p = at(270, 70);
    p.angle = 60;
    p.screenScaleX = 0.5f;
    p.screenScaleY = 1.5f;
    p.blendOp = BLENDOP_ADD;
    SW_DrawSprite(&p, figure, 0);
    rt::expectGolden("rotation", surface);
}

TEST_F(Golden, Scaling) {
    background();
    // These three blits differ in column and in the fraction of the top (.3, .0, .7). A difference
    // between their rows in the golden therefore comes from how the fraction is handled.
    SW_BlitNormalScaled(bar, 0, 10, 10.3f, 20, 8); // x2 from a fractional top
    SW_BlitNormalScaled(bar, 0, 40, 10.0f, 20, 8);
    SW_BlitNormalScaled(bar, 0, 70, 10.7f, 20, 8);
    const float sx[] = {2, 0.5f, 1.5f, -1, -2, 1};
    const float sy[] = {2, 0.5f, 0.75f, 1, -1, -1.5f};
    // Pairs sx[i] with sy[i], so both arrays must keep the same length as the loop. The first
    // three pairs enlarge, shrink and mix the two; the last three have a negative factor, for
    // example -2 by -1 at x = 230.
    for (int i = 0; i < 6; ++i) {
        DrawParams p = at(30 + i * 50.0f, 150);
        p.scaleX = sx[i];
        p.scaleY = sy[i];
        SW_DrawSprite(&p, figure, 0);
    }
    DrawParams p = at(200.4f, 60.6f);
    p.scaleX = 3.3f;
    p.scaleY = 1.2f;
    p.screenScaleY = 0.5f;
    SW_DrawSprite(&p, bar, 0);
    rt::expectGolden("scaling", surface);
}

TEST_F(Golden, Clipping) {
    background();
    // Clip examples: each clip rectangle is filled so that its result shows.
    const int clips[][4] = {{50, 40, 10, 5}, {500, 0, 600, 10}, {-20, 0, -5, 10}};
    const uint16_t colours[] = {rgb(31, 0, 31), rgb(31, 31, 0), rgb(0, 31, 31)};
    for (int i = 0; i < 3; ++i) {
        // The fill below covers the whole target, so the visible block is the clip itself. The
        // first rectangle has swapped corners and becomes 10,5 to 50,40; the second is reduced to
        // the single column 319; the third has no width and leaves no colour behind.
        Render_SetClip(clips[i][0], clips[i][1], clips[i][2], clips[i][3]);
        g_Render.Fill(0, 0, 319, 239, colours[i]);
    }
    Render_SetClip(0, 0, 320, 240);
    // Drawn under the full clip, this frame lies one pixel outside the next one on every side:
    // that clip covers columns 80 to 239 and rows 60 to 179. A sprite or line that strays past an
    // edge shows as damage to the frame.
    g_Render.Rect(79, 59, 240, 180, rgb(31, 63, 31));
    Render_SetClip(80, 60, 240, 180);
    DrawParams p = at(85, 90); // across the left edge
    SW_DrawSprite(&p, figure, 0);
    p = at(160, 70); // across the top edge, scaled
    p.scaleX = p.scaleY = 2;
    SW_DrawSprite(&p, figure, 0);
    p = at(238, 120); // across the right edge, rotated
    p.angle = 30;
    SW_DrawSprite(&p, figure, 0);
    p = at(150, 170); // across the bottom edge, flipped
    p.flip = DP_FLIP_V;
    SW_DrawSprite(&p, figure, 0);
    SW_BlitNormal(bar, 0, 76, 170); // starts 4 columns left of the clip
    // Both lines start and end outside the clip and cross it from side to side, so each needs
    // cutting at two edges.
    g_Render.Line(40, 40, 300, 220, rgb(31, 0, 0));
    g_Render.Line(300, 30, 20, 200, rgb(31, 63, 0));
    rt::expectGolden("clipping", surface);
}

TEST_F(Golden, Blends) {
    background();
    // The factors are fractions of one; the notes beside the entries give them in 256ths, so 0.5
    // is 128.
    struct B {
        int op;
        float src, dst;
    } blends[] = {
        {0, 1, 0},                       // normal
        {1, 1, 1},                       // add
        {2, 1, 1},                       // subtract
        {1, 1, 0.5f},                    // add1 (256, 128)
        {1, 0.5f, 0.5f},                 // (128, 128)
        {1, 0.25f, 0.75f}, {1, 0, 0.5f}, // shadow: the target halved under the figure
    };
    for (int i = 0; i < 7; ++i) {
        for (int row = 0; row < 2; ++row) {
            // One column per blend, 45 pixels apart from x = 24. The upper row is unrotated and
            // the lower one turned by 20 degrees, so the same blend is seen with and without
            // rotation.
            DrawParams p = at(24 + i * 45.0f, row ? 200.0f : 100.0f);
            p.blendOp = blends[i].op;
            p.srcFactor = blends[i].src;
            p.dstFactor = blends[i].dst;
            if (row) p.angle = 20;
            SW_DrawSprite(&p, figure, 0);
        }
    }
    // Shadow through a palette effect: a grey figure subtracted.
    PalFX shadow;
    PalFX_Init(&shadow, nullptr);
    shadow.colour = 0;
    shadow.mulR = shadow.mulG = shadow.mulB = 96;
    g_PalFXCurrent = &shadow;
    DrawParams p = at(300, 100);
    p.blendOp = BLENDOP_SUB;
    p.scaleY = -0.5f;
    SW_DrawSprite(&p, figure, 0);
    // shadow is a local, so the global pointer must be cleared before the test returns or a later
    // draw would read a dead object.
    g_PalFXCurrent = nullptr;
    rt::expectGolden("blends", surface);
}

TEST_F(Golden, Flips) {
    background();
    const int flips[] = {0, DP_FLIP_H, DP_FLIP_V, DP_FLIP_H | DP_FLIP_V};
    for (int f = 0; f < 4; ++f) {
        for (int op = 0; op < 4; ++op) {
            DrawParams p = at(30 + f * 75.0f, 45 + op * 40.0f);
            p.flip = flips[f];
            // Rows 0 to 2 use their own number as the operation. Row 3 is a second additive case,
            // op 1 with the target weighted by 0.5 instead of 1.
            p.blendOp = op < 3 ? op : 1;
            p.srcFactor = 1;
            p.dstFactor = op == 0 ? 0 : (op == 3 ? 0.5f : 1);
            if (op == 0) p.alphaBlend = 0; // opaque where unflipped
            SW_DrawSprite(&p, figure, 0);
            // The bar reuses p, so it gets the same flip and blend as the figure beside it. In the
            // first cell it moves from (30, 45) to (65, 25).
            p.offsetX += 35;
            p.offsetY -= 20;
            SW_DrawSprite(&p, bar, 0);
        }
    }
    rt::expectGolden("flips", surface);
}

TEST_F(Golden, PaletteEffects) {
    background();
    for (int i = 0; i < 8; ++i) {
        // Starts each column from a neutral global effect, since the cases change single fields
        // and would otherwise pile up. Column 0 matches no case and serves as the unchanged
        // reference.
        PalFX_ResetGlobal();
        PalFX fx;
        PalFX_Init(&fx, nullptr);
        switch (i) {
        case 1:
            g_PalFXGlobal.invert = 1;
            break;
        case 2:
            g_PalFXGlobal.colour = 0;
            break;
        case 3:
            g_PalFXGlobal.colour = 128;
            break;
        case 4:
            g_PalFXGlobal.addR = 100;
            break;
        case 5:
            PalFX_ScaleGlobalMul(256, 96, 96);
            break;
        case 6: // the object's own effect combined with the global one
            fx.addB = 120;
            fx.mulR = 64;
            g_PalFXCurrent = &fx;
            break;
        case 7:
            PalFX_ScaleGlobalMul(128, 128, 128);
            break;
        }
        // The cases above write fields of the global effect directly, so a new stamp is given
        // here, after the change and before the draws that use it.
        g_PalFXGlobal.stamp = PalFX_NewStamp();
        DrawParams p = at(24 + i * 38.0f, 110);
        SW_DrawSprite(&p, figure, 0);
        // Plain primitives take the global effect as well.
        g_Render.Fill(10 + i * 38, 130, 38 + i * 38, 150, rgb(31, 32, 0));
        // fx ends with this pass of the loop, so the pointer set in case 6 must not survive it.
        g_PalFXCurrent = nullptr;
    }
    PalFX_ResetGlobal();
    rt::expectGolden("palfx", surface);
}

TEST_F(Golden, Primitives) {
    background();
    g_Render.Rect(10, 10, 60, 40, rgb(31, 63, 31));
    g_Render.RectAdd(70, 10, 120, 40, rgb(12, 0, 0));
    g_Render.RectWeighted(130, 10, 180, 40, rgb(0, 30, 0), 256, 128);
    g_Render.RectSub(190, 10, 240, 40, rgb(10, 20, 10));
    g_Render.Fill(10, 50, 60, 80, rgb(31, 40, 0));
    g_Render.FillAdd(70, 50, 120, 80, rgb(12, 0, 12));
    // The target weights 64 and 200 lie on either side of a step that BlendArithmetic pins down:
    // there 128 halves the target while 129 leaves it whole.
    g_Render.FillWeighted(130, 50, 180, 80, rgb(0, 0, 20), 256, 64);
    g_Render.FillWeighted(185, 50, 235, 80, rgb(0, 0, 20), 256, 200);
    g_Render.FillSub(240, 50, 300, 200, rgb(8, 16, 8));
    for (int i = 0; i < 16; ++i) {
        // Sixteen steps of an eighth of pi make a full turn, so lines of every slope direction
        // leave the centre (80, 130). Green falls from 63 to 3 and blue rises from 0 to 30, which
        // stays within the 6 and 5 bits of the channels.
        const float a = static_cast<float>(i) * 3.14159265f / 8;
        g_Render.Line(80, 130, 80 + 45 * std::cos(a), 130 + 45 * std::sin(a), rgb(31, 63 - i * 4, i * 2));
    }
    g_Render.LineAdd(140, 100, 220, 100, rgb(20, 0, 0));
    g_Render.LineAdd(140, 100, 220, 160, rgb(20, 0, 0)); // diagonal: nothing
    // Crosses the horizontal red line at (150, 100), where red and green both add to the
    // background.
    g_Render.LineAdd(150, 90, 150, 160, rgb(0, 40, 0));
    for (int i = 0; i < 40; ++i) {
        // Every second column is left untouched, so a write to a neighbouring pixel would show in
        // the gaps.
        g_Render.Pixel(140 + i * 2, 170, rgb(31, 63, 31));
        g_Render.PixelAdd(140 + i * 2, 174, rgb(0, 0, 31));
        g_Render.PixelInvert(140 + i * 2, 178);
    }
    rt::expectGolden("primitives", surface);
}

} // namespace
