// Screen fades of the frame loop: stepping a palette fade, and the closing bars drawn over a
// software target (one golden scene, tests/runtime/golden/fades.png).
#include <gtest/gtest.h>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/runtime/loop/fade.h"
#include "tests/common/render_fixture.h"

namespace {

using rt::rgb;

class Prims : public rt::RenderEnv {};
class Golden : public rt::SceneEnv {};

TEST_F(Prims, Fades) {
    ScreenFadeRec fade{};
    fade.kind = 1;
    fade.duration = 4;
    fade.fadeOut = 1;
    fade.frame = 2;
    Fade_Step(&fade, 1);
    EXPECT_FLOAT_EQ(fade.progress, 0.5f);
    EXPECT_EQ(fade.frame, 3);
    EXPECT_EQ(g_PalFXGlobal.mulR, 128);
    PalFX_ResetGlobal();
    fade.frame = 4; // expired: reset at once, palette untouched
    Fade_Step(&fade, 1);
    EXPECT_EQ(fade.kind, 0);
    EXPECT_EQ(fade.value, 256);
    EXPECT_EQ(fade.duration, 0);
    EXPECT_EQ(g_PalFXGlobal.mulR, 256);

    // Closing bars at progress 1 cover the whole target.
    fillTarget(rgb(31, 63, 31));
    ScreenFadeRec bars{};
    bars.kind = 2;
    bars.band = 24;
    bars.progress = 1.0f;
    Fade_DrawBars(&bars);
    EXPECT_EQ(countNot(0), 0);
    // Progress 0: nothing covered yet.
    fillTarget(rgb(31, 63, 31));
    bars.progress = 0.0f;
    Fade_DrawBars(&bars);
    EXPECT_EQ(countNot(rgb(31, 63, 31)), 0);
}

// A palette fade half-way in (figures and plain fills darkened through the global effect),
// then closing bars half-way with their graded bands.
TEST_F(Golden, Fades) {
    background();
    ScreenFadeRec fade{};
    fade.kind = 1;
    fade.duration = 8;
    fade.frame = 4;
    Fade_Step(&fade, 1);
    g_PalFXGlobal.stamp = PalFX_NewStamp();
    for (int i = 0; i < 5; ++i) {
        DrawParams p = at(40 + i * 60.0f, 150);
        SW_DrawSprite(&p, figure, 0);
        g_Render.Fill(25 + i * 60, 155, 55 + i * 60, 165, rgb(31, 63, 31));
    }
    PalFX_ResetGlobal();
    ScreenFadeRec bars{};
    bars.kind = 2;
    bars.band = 48;
    bars.progress = 0.5f;
    Fade_DrawBars(&bars);
    rt::expectGolden("fades", surface, "runtime/golden");
}

} // namespace
