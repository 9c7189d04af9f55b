// Text drawing: a 40-character line drawn with the kit's large bitmap font and with its
// TrueType font into a 640 x 480 16-bit target, in microseconds a line, each against one
// unscaled software blit of an indexed sprite covering the same area as the line (counter
// "vs_blit": the line's time divided by the blit's; run the baselines along).
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"

namespace {

const char *kLine = "The quick brown fox jumps over a lazy dog"; // 41 characters: cut to 40 below

struct Env {
    SprSet *target = nullptr;
    Font *bitmap = nullptr;
    Font *ttf = nullptr;
    std::string line = std::string(kLine).substr(0, 40);
    Env() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO);
        TTF_Init();
        Render_Init();
        Render_SelectBackend(RENDERMODE_SYSTEM);
        Video_SetMode(640, 0, 480, 640, 480, 16);
        target = RenderTarget_Create(16, 640, 480);
        Render_SelectTarget(target, 0);
        bitmap = Font_Load(TK_GAME_DIR "/font/sys-large.def", 0);
        ttf = Font_Load(TK_GAME_DIR "/font/sans.def", 0);
    }
    // An indexed sprite of the area the font's line covers.
    SprSet *Block(const Font *f) {
        int w = Font_TextWidth(line.c_str(), f);
        int h = f->type == FONT_TRUETYPE ? TTF_FontHeight(f->ttf) : f->sizeHeight;
        std::vector<uint8_t> pix((size_t)w * h);
        for (size_t i = 0; i < pix.size(); ++i)
            pix[i] = (uint8_t)(1 + i % 200);
        std::vector<uint8_t> rgba(1024, 255);
        Palette pal;
        Pal_Init(&pal, 256, rgba.data(), PAL_COPY | PAL_SYSMEM);
        SprSet *s = SprSet_FromPixels(8, pix.data(), w, h, &pal, SPR_COPY);
        Pal_Free(&pal);
        return s;
    }
};
Env &E() {
    static Env env;
    return env;
}

void Line(benchmark::State &state, bool truetype) {
    Env &e = E();
    const Font *f = truetype ? e.ttf : e.bitmap;
    if (!f) {
        state.SkipWithError("the kit's fonts are missing from the game folder");
        return;
    }
    for (auto _ : state)
        Font_Print(e.line.c_str(), f, 20, 100, FONT_ALIGN_LEFT, 0, 255, 255, 255);
}

void Blit(benchmark::State &state, bool truetype) {
    Env &e = E();
    const Font *f = truetype ? e.ttf : e.bitmap;
    if (!f) {
        state.SkipWithError("the kit's fonts are missing from the game folder");
        return;
    }
    SprSet *block = e.Block(f);
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = 20;
    p.offsetY = 100;
    for (auto _ : state)
        Sprite_Draw(&p, 0, block);
    SprSet_Free(block);
}

void BM_LineBitmap(benchmark::State &s) {
    Line(s, false);
}
void BM_BlitSameAreaBitmap(benchmark::State &s) {
    Blit(s, false);
}
void BM_LineTrueType(benchmark::State &s) {
    Line(s, true);
}
void BM_BlitSameAreaTrueType(benchmark::State &s) {
    Blit(s, true);
}

} // namespace

BENCHMARK(BM_BlitSameAreaBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitSameAreaTrueType)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineTrueType)->Unit(benchmark::kMicrosecond);
TKB_MAIN()
