// tovrin's software blitters: an 8-bit indexed sprite of 64 x 96 pixels (a quarter of them
// transparent) drawn into a 320 x 240 16-bit target, each against a peer doing the same work
// in the same run: SDL 1.2's colour-keyed blit of the same sprite into a 16-bit surface for
// the plain draw, and SDL_gfx's rotozoom (which makes the turned picture) followed by that
// blit for the rotated one. Counter "vs_peer": tovrin's time divided by the peer's (run the
// peers along).
#include <SDL/SDL.h>
#include <SDL/SDL_rotozoom.h>
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "animedit/data/paletteentry.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/draw.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/target.h"

namespace {

const int W = 64, H = 96;

std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> px(W * H);
    for (int i = 0; i < W * H; i++)
        px[size_t(i)] = (i * 7 + i / W) % 4 == 0 ? 0 : uint8_t(1 + (i * 13) % 250);
    return px;
}

struct Env {
    SpriteSet *target = nullptr, *sprite = nullptr;
    SDL_Surface *screen16 = nullptr, *sdlSprite = nullptr;
    Env() {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        g_gfx.sine = Gfx_BuildSineTable();
        target = Bitmap_CreateEx(320, 240, 16);
        Target_Select(target, 0);
        std::vector<uint8_t> px = Pixels(), rgba(1024);
        for (int i = 0; i < 1024; i++)
            rgba[size_t(i)] = uint8_t(i * 5);
        sprite = SpriteSet_Create(1, 1);
        PaletteEntry pal;
        PaletteEntry_Init(&pal, 256, rgba.data(), 1);
        SpriteSet_AddPalette(sprite, &pal, 0, 0);
        SpriteEntry s;
        SpriteEntry_Init(&s, SPR_RAW, px.data(), W * H, 1, W, H, 8, W / 2, H - 1);
        s.palette = 0;
        SpriteSet_AddSprite(sprite, &s, 0, 0);

        SDL_Init(0);
        screen16 = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
        sdlSprite = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 8, 0, 0, 0, 0);
        SDL_Color colours[256];
        for (int i = 0; i < 256; i++)
            colours[i] = SDL_Color{rgba[size_t(i * 4)], rgba[size_t(i * 4 + 1)], rgba[size_t(i * 4 + 2)], 0};
        SDL_SetColors(sdlSprite, colours, 0, 256);
        for (int y = 0; y < H; y++)
            memcpy((uint8_t *)sdlSprite->pixels + y * sdlSprite->pitch, px.data() + y * W, W);
        SDL_SetColorKey(sdlSprite, SDL_SRCCOLORKEY, 0);
    }
};

Env &E() {
    static Env env;
    return env;
}

// Nanoseconds an iteration of the loop that `run` times.
template <class Body> double TimeLoop(benchmark::State &state, Body &&body) {
    auto start = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
        n++;
    }
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return n ? spent.count() / double(n) : 0.0;
}

double g_peerBlit = 0, g_peerRotate = 0;

void BM_PeerSdlColourKeyBlit(benchmark::State &state) {
    Env &e = E();
    g_peerBlit = TimeLoop(state, [&] {
        SDL_Rect r{128, 72, 0, 0};
        SDL_BlitSurface(e.sdlSprite, nullptr, e.screen16, &r);
    });
}

void BM_TovrinBlit(benchmark::State &state) {
    Env &e = E();
    double ns = TimeLoop(state, [&] { SpriteSet_Draw(e.sprite, 0, 160, 167); });
    if (g_peerBlit > 0) state.counters["vs_peer"] = ns / g_peerBlit;
}

void BM_PeerSdlGfxRotozoomBlit(benchmark::State &state) {
    Env &e = E();
    g_peerRotate = TimeLoop(state, [&] {
        SDL_Surface *turned = rotozoomSurface(e.sdlSprite, 30.0, 1.0, 0);
        SDL_Rect r{100, 50, 0, 0};
        SDL_BlitSurface(turned, nullptr, e.screen16, &r);
        SDL_FreeSurface(turned);
    });
}

void BM_TovrinRotate(benchmark::State &state) {
    Env &e = E();
    double ns =
        TimeLoop(state, [&] { SpriteSet_DrawRotated(e.sprite, 0, 160.0f, 167.0f, 30.0f, 1.0f, 1.0f); });
    if (g_peerRotate > 0) state.counters["vs_peer"] = ns / g_peerRotate;
}

} // namespace

BENCHMARK(BM_PeerSdlColourKeyBlit);
BENCHMARK(BM_TovrinBlit);
BENCHMARK(BM_PeerSdlGfxRotozoomBlit);
BENCHMARK(BM_TovrinRotate);

TKB_MAIN()
