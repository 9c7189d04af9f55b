// Screen fades of the frame loop.
#include "engine/runtime/loop/fade.h"

#include <cstdint>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"

// Turns a frame count into progress from 0 to 1, which either scales the global palette or places
// black bars closing from top and bottom. The step must run before the bars are drawn, since they
// read the progress it stores.
void Fade_Step(ScreenFadeRec *fade, int advance) {
    if (!fade || fade->kind == 0) return;
    if (fade->duration != 0 && fade->frame < fade->duration) {
        float progress = static_cast<float>(fade->frame) / static_cast<float>(fade->duration);
        if (fade->fadeOut == 0) progress = 1.0f - progress;
        fade->progress = progress;
        if (fade->kind == 1) {
            // A 20-frame fade-in at frame 5 has progress 0.75, so v is 64. This repeats even when
            // paused because EndFrame resets the global effect.
            const int v = static_cast<int>((1.0f - progress) * 256.0f);
            PalFX_ScaleGlobalMul(v, v, v);
        }
        if (advance) fade->frame += 1;
        return;
    }
    fade->kind = 0;
    fade->value = 256;
    fade->fadeOut = 0;
    fade->duration = 0;
    fade->band = 0;
    fade->frame = 0;
    fade->progress = 0.0f;
}

void Fade_DrawBars(ScreenFadeRec *fade) {
    if (!fade || !g_Render.Fill || !g_Render.FillWeighted) return;
    const int W = g_RenderTarget.width, H = g_RenderTarget.height;
    const int b = fade->band;
    // With H 240 and band 24, f runs from -24 (band wholly off screen) to 120, mid-screen.
    int f = static_cast<int>(static_cast<float>(H / 2 + b) * fade->progress - static_cast<float>(b));
    const uint32_t black = Video_MapRGB(0, 0, 0);
    // Before the bars have come in (f < 0) there is nothing to cover: a corner at a negative
    // row would otherwise paint the first row.
    if (f >= 0) {
        g_Render.Fill(0, 0, W, f, black);
        g_Render.Fill(0, H - f, W, H, black);
    }
    const int n = b / 12;
    if (n <= 0) return;
    for (int k = 0; k < 12; ++k) {
        // Rises from 0 beside the bar to 234 at the twelfth strip.
        const int dst = 256 * k / 12;
        const int r0 = f, r1 = f + n - 1;
        if (r1 >= 0) {
            g_Render.FillWeighted(0, r0 < 0 ? 0 : r0, W, r1, black, 256, dst);
            g_Render.FillWeighted(0, H - 1 - r1, W, H - 1 - (r0 < 0 ? 0 : r0), black, 256, dst);
        }
        f += n;
    }
}
