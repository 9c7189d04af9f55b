// The software rasteriser against the rasteriser it replaced (tests/graphics/softrender_reference):
// random sprites drawn with random placement, scale, flips, turns, blend operations and clip
// rectangles must leave the target exactly as the old rows left it, with and without the AVX2
// gathering rows.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"
#include "tests/common/render_fixture.h"

namespace softref {
void SW_DrawSprite(const DrawParams *params, SprSet *set, int index);
}

namespace {

class RasterReference : public rt::RenderEnv {
  protected:
    void TearDown() override {
        g_SWAllowAvx2 = -1;
        rt::RenderEnv::TearDown();
    }
    // The whole target, row by row.
    std::vector<uint16_t> frame() const {
        std::vector<uint16_t> out(320 * 240);
        for (int y = 0; y < 240; ++y)
            memcpy(&out[static_cast<size_t>(y) * 320],
                   static_cast<const uint8_t *>(surface->pixels) + y * surface->pitch, 320 * 2);
        return out;
    }
    void background(const std::vector<uint16_t> &bg) {
        for (int y = 0; y < 240; ++y)
            memcpy(static_cast<uint8_t *>(surface->pixels) + y * surface->pitch,
                   &bg[static_cast<size_t>(y) * 320], 320 * 2);
    }
};

// Pixels in one of four styles: runs of background and body (most sprites), scattered holes,
// every pixel random, or no transparent pixel at all.
std::vector<uint8_t> randomPixels(std::mt19937 &rng, int w, int h, int colours) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    const int style = static_cast<int>(rng() % 4);
    uint8_t c = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        switch (style) {
        case 0:
            if (rng() % 9 == 0) c = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng() % colours);
            px[i] = c;
            break;
        case 1:
            px[i] = rng() % 7 == 0 ? 0 : static_cast<uint8_t>(1 + rng() % (colours - 1));
            break;
        case 2:
            px[i] = static_cast<uint8_t>(rng() % colours);
            break;
        default:
            px[i] = static_cast<uint8_t>(1 + rng() % (colours - 1));
        }
    }
    return px;
}

// The 1500 draws run in three shards, each its own test (side by side on a test run with several
// jobs): every shard draws the whole sequence of sprites and settings and rasterises its own
// share of the draws.
class RasterReferenceDraws : public RasterReference, public ::testing::WithParamInterface<int> {};
constexpr int kRasterShards = 3;

TEST_P(RasterReferenceDraws, RandomDrawsMatchTheOldRasteriser) {
    std::mt19937 rng(20240517);
    const float scales[] = {1.0f, 1.0f, 2.0f, 2.0f, 0.5f, 3.0f, 1.0004f, 1.7f, 0.33f, -1.0f, -2.0f, -0.8f};
    const int factors[][2] = {{256, 0},   {256, 256}, {0, 256}, {128, 128}, {128, 0},
                              {256, 128}, {100, 200}, {64, 64}, {0, 0},     {300, 300}};
    int drawn = 0;
    for (int sprite = 0; sprite < 60; ++sprite) {
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 50);
        const int colours = rng() % 2 ? 256 : 32;
        std::vector<uint8_t> rgba(1024);
        for (uint8_t &b : rgba)
            b = static_cast<uint8_t>(rng());
        SprSet *s =
            rt::makeSprite(w, h, randomPixels(rng, w, h, colours), static_cast<int>(rng() % (w + 4)) - 2,
                           static_cast<int>(rng() % (h + 4)) - 2, rgba);
        ASSERT_NE(s, nullptr);
        for (int draw = 0; draw < 25; ++draw) {
            DrawParams p;
            DrawParams_Init(&p);
            p.offsetX = static_cast<float>(static_cast<int>(rng() % 420) - 50) + (rng() % 3 ? 0.0f : 0.37f);
            p.offsetY = static_cast<float>(static_cast<int>(rng() % 340) - 50) + (rng() % 3 ? 0.0f : 0.61f);
            p.scaleX = scales[rng() % (sizeof scales / sizeof scales[0])];
            p.scaleY = rng() % 2 ? p.scaleX : scales[rng() % (sizeof scales / sizeof scales[0])];
            p.flip = static_cast<int>(rng() % 4);
            p.screenFlip = rng() % 5 == 0 ? static_cast<int>(rng() % 4) : 0;
            p.angle = rng() % 8 == 0 ? static_cast<float>(rng() % 360) : 0.0f;
            p.blendOp = static_cast<int>(rng() % 3);
            p.alphaBlend = static_cast<int>(rng() % 2);
            const int *f = factors[rng() % (sizeof factors / sizeof factors[0])];
            p.srcFactor = f[0] / 256.0f;
            p.dstFactor = f[1] / 256.0f;
            const bool clip = rng() % 3 == 0;
            const int cx1 = static_cast<int>(rng() % 200), cy1 = static_cast<int>(rng() % 150);
            const int cx2 = cx1 + static_cast<int>(rng() % 200), cy2 = cy1 + static_cast<int>(rng() % 150);
            std::vector<uint16_t> bg(320 * 240);
            for (uint16_t &v : bg)
                v = static_cast<uint16_t>(rng());
            if ((sprite * 25 + draw) % kRasterShards != GetParam()) continue;
            for (int avx2 = 0; avx2 < 2; ++avx2) {
                SCOPED_TRACE("sprite " + std::to_string(sprite) + " draw " + std::to_string(draw) +
                             (avx2 ? " (AVX2 rows allowed)" : " (portable rows)"));
                g_SWAllowAvx2 = avx2;
                Render_SelectTarget(target, 0);
                if (clip) Render_SetClip(cx1, cy1, cx2, cy2);
                background(bg);
                softref::SW_DrawSprite(&p, s, 0);
                const std::vector<uint16_t> want = frame();
                background(bg);
                SW_DrawSprite(&p, s, 0);
                ASSERT_EQ(frame(), want);
            }
            ++drawn;
        }
        SprSet_Free(s);
    }
    EXPECT_EQ(drawn, 60 * 25 / kRasterShards);
}
INSTANTIATE_TEST_SUITE_P(Shards, RasterReferenceDraws, ::testing::Range(0, kRasterShards));

} // namespace
