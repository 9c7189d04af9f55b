// Software rasteriser against SDL doing the same work in the same run, into the same 640 x 480
// RGB565 target:
//  - an unscaled indexed sprite, colour 0 transparent, against SDL_BlitSurface of an 8-bit
//    surface with a colour key (the output is checked to be bit-identical first);
//  - the sprite scaled x2 against SDL_gfx zoomSurface (no smoothing) followed by that blit;
//  - the sprite turned 30 degrees against SDL_gfx rotozoomSurface followed by that blit.
// Two sprites: a character (160 x 240, most of it transparent background) and a dense 128 x 128
// pattern with scattered transparent pixels. Each row goes to the table of scripts/bench.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <SDL/SDL_rotozoom.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_pictures.h"
#include "bench/bench_table.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"

namespace {

struct Sprite {
    std::string name;
    int w = 0, h = 0;
    SprSet *set = nullptr;       // ours
    SDL_Surface *surf = nullptr; // the peer's: 8-bit, same colours, colour key 0
};

struct Env {
    SprSet *target = nullptr;
    SDL_Surface *screen = nullptr;
    Sprite character, dense;
    std::vector<uint8_t> rgba;
    bool up = false; // everything above was made

    Env() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || !Render_Init() || !Render_SelectBackend(RENDERMODE_SYSTEM) ||
            !Video_SetMode(640, 0, 480, 640, 480, 16))
            return;
        target = RenderTarget_Create(16, 640, 480);
        if (!target) return;
        Render_SelectTarget(target, 0);
        screen = RenderTarget_GetSurface(target, 0);
        rgba.resize(1024);
        for (int i = 0; i < 1024; ++i)
            rgba[i] = static_cast<uint8_t>(i * 13 + i / 7);
        character = Make("character 160x240", 160, 240, tkb::CharacterPicture(256, 160, 240));
        std::vector<uint8_t> pix(128 * 128);
        for (int i = 0; i < 128 * 128; ++i)
            pix[i] = static_cast<uint8_t>((i * 7 + i / 128) & 0xFF);
        for (int i = 0; i < 128 * 128; i += 9)
            pix[i] = 0; // some transparent pixels
        dense = Make("dense 128x128", 128, 128, pix);
        up = screen && character.set && character.surf && dense.set && dense.surf;
    }

    Sprite Make(const char *name, int w, int h, std::vector<uint8_t> pix) {
        Sprite s;
        s.name = name;
        s.w = w;
        s.h = h;
        Palette pal;
        Pal_Init(&pal, 256, rgba.data(), PAL_COPY);
        s.set = SprSet_FromPixels(8, pix.data(), w, h, &pal, SPR_COPY);
        Pal_Free(&pal);
        s.surf = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
        if (!s.set || !s.surf) return s;
        SprSet_GetSprite(s.set, 0)->axisX = w / 2;
        SprSet_GetSprite(s.set, 0)->axisY = h / 2;
        SDL_Color colours[256];
        for (int i = 0; i < 256; i++)
            colours[i] = SDL_Color{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], 0};
        SDL_SetColors(s.surf, colours, 0, 256);
        SDL_LockSurface(s.surf);
        for (int y = 0; y < h; y++)
            memcpy(static_cast<uint8_t *>(s.surf->pixels) + y * s.surf->pitch, &pix[size_t(y) * w], w);
        SDL_UnlockSurface(s.surf);
        SDL_SetColorKey(s.surf, SDL_SRCCOLORKEY, 0);
        return s;
    }

    void Clear() { SDL_FillRect(screen, nullptr, 0x39E7); }
    std::vector<uint16_t> Pixels() {
        std::vector<uint16_t> v(640 * 480);
        for (int y = 0; y < 480; y++)
            memcpy(&v[size_t(y) * 640], static_cast<uint8_t *>(screen->pixels) + y * screen->pitch, 640 * 2);
        return v;
    }
};

Env &env() {
    static Env e;
    return e;
}

// The set-up, or false with the benchmark skipped.
bool Ready(benchmark::State &state) {
    if (env().up) return true;
    state.SkipWithError("the renderer, its target or the sprites cannot be made");
    return false;
}

const float kX = 320, kY = 240; // where the axis lands

DrawParams At(float scale, float angle) {
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = kX;
    p.offsetY = kY;
    p.scaleX = p.scaleY = scale;
    p.angle = angle;
    return p;
}

// The peer's blit of surf with its top-left corner at (x, y).
void PeerBlit(SDL_Surface *surf, int x, int y) {
    SDL_Rect at{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(surf, nullptr, env().screen, &at);
}

// Both sides draw the sprite unscaled into the screen, colour 0 left out: SW_DrawSprite, and
// SDL_BlitSurface of the 8-bit surface with its colour key.
void BM_Unscaled(benchmark::State &state, Sprite Env::*which) {
    if (!Ready(state)) return;
    Env &e = env();
    Sprite &s = e.*which;
    DrawParams p = At(1, 0);
    const int left = static_cast<int>(kX) - s.w / 2, top = static_cast<int>(kY) - s.h / 2;
    e.Clear();
    SW_DrawSprite(&p, s.set, 0);
    std::vector<uint16_t> ours = e.Pixels();
    e.Clear();
    PeerBlit(s.surf, left, top);
    if (ours != e.Pixels()) {
        state.SkipWithError("the software blit and SDL_BlitSurface differ");
        return;
    }
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare([&] { SW_DrawSprite(&p, s.set, 0); }, [&] { PeerBlit(s.surf, left, top); });
    tkb::Report(state,
                {"engine: unscaled 8-bit sprite -> RGB565, " + s.name, "SW_DrawSprite",
                 "SDL_BlitSurface 8->565 colour key", "< 1", 1.0, true},
                t, "per draw");
}
BENCHMARK_CAPTURE(BM_Unscaled, character, &Env::character)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Unscaled, dense, &Env::dense)->Iterations(1)->Unit(benchmark::kMillisecond);

// Both sides draw the sprite twice as large: SW_DrawSprite scaling as it draws, and zoomSurface
// (no smoothing) followed by the keyed blit.
void BM_Scaled2(benchmark::State &state, Sprite Env::*which) {
    if (!Ready(state)) return;
    Env &e = env();
    Sprite &s = e.*which;
    DrawParams p = At(2, 0);
    const int left = static_cast<int>(kX) - s.w, top = static_cast<int>(kY) - s.h;
    auto peer = [&] {
        SDL_Surface *z = zoomSurface(s.surf, 2.0, 2.0, SMOOTHING_OFF);
        PeerBlit(z, left, top);
        SDL_FreeSurface(z);
    };
    e.Clear();
    SW_DrawSprite(&p, s.set, 0);
    std::vector<uint16_t> ours = e.Pixels();
    e.Clear();
    peer();
    if (ours != e.Pixels()) {
        state.SkipWithError("the scaled blit and zoomSurface + SDL_BlitSurface differ");
        return;
    }
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare([&] { SW_DrawSprite(&p, s.set, 0); }, peer);
    tkb::Report(state,
                {"engine: sprite scaled x2, " + s.name, "SW_DrawSprite",
                 "SDL_gfx zoomSurface + SDL_BlitSurface", "<= 0.7", 0.7},
                t, "per draw");
}
BENCHMARK_CAPTURE(BM_Scaled2, character, &Env::character)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scaled2, dense, &Env::dense)->Iterations(1)->Unit(benchmark::kMillisecond);

// Turned 30 degrees: the two round differently at the edges, so only the work is the same.
void BM_Rotated30(benchmark::State &state, Sprite Env::*which) {
    if (!Ready(state)) return;
    Env &e = env();
    Sprite &s = e.*which;
    DrawParams p = At(1, 30);
    auto peer = [&] {
        SDL_Surface *r = rotozoomSurface(s.surf, 30.0, 1.0, SMOOTHING_OFF);
        PeerBlit(r, static_cast<int>(kX) - r->w / 2, static_cast<int>(kY) - r->h / 2);
        SDL_FreeSurface(r);
    };
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare([&] { SW_DrawSprite(&p, s.set, 0); }, peer);
    tkb::Report(state,
                {"engine: sprite turned 30 degrees, " + s.name, "SW_DrawSprite",
                 "SDL_gfx rotozoomSurface + SDL_BlitSurface", "", 0},
                t, "per draw");
}
BENCHMARK_CAPTURE(BM_Rotated30, character, &Env::character)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rotated30, dense, &Env::dense)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
