// Render mode 0, "system": software drawing on SDL surfaces, the frame blitted to the SDL
// screen surface. Also the members it shares with mode 1 (software.h).
#include "engine/graphics/backends/software.h"

#include <SDL/SDL.h>

#include <cstring>

#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"
#include "engine/support/util.h"

// ================================================================ shared members ==

namespace {

int TargetDepth() {
    return g_RenderTarget.depth;
}

SDL_Surface *TargetSurface() {
    if (!g_RenderTarget.set) return nullptr;
    return RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index);
}

} // namespace

uint32_t SoftwareBackend_MapRGB(int r, int g, int b) {
    SDL_Surface *s = g_RenderTarget.set ? RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index)
                                        : g_Video.screen;
    if (!s) return 0;
    return SDL_MapRGB(s->format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
}

int SoftwareBackend_CreateTarget(SpriteRec *rec, int depth, int width, int height) {
    Uint32 rm = 0xF800, gm = 0x07E0, bm = 0x001F, am = 0;
    if (g_Video.screen && g_Video.screen->format->BitsPerPixel == depth) {
        rm = g_Video.screen->format->Rmask;
        gm = g_Video.screen->format->Gmask;
        bm = g_Video.screen->format->Bmask;
        am = g_Video.screen->format->Amask;
    } else if (depth == 32 || depth == 24) {
        rm = 0xFF0000;
        gm = 0x00FF00;
        bm = 0x0000FF;
    } else if (depth == 8) {
        rm = gm = bm = 0;
    }
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, rm, gm, bm, am);
    if (!s) return 0;
    SDL_SetClipRect(s, nullptr);
    int32_t *rows = static_cast<int32_t *>(Mem_Calloc(height, sizeof(int32_t)));
    if (!rows) {
        SDL_FreeSurface(s);
        return 0;
    }
    // Rows follow the surface's pitch, which may be wider than width x bytes per pixel.
    for (int y = 0; y < height; ++y)
        rows[y] = y * s->pitch;
    rec->kind = SPRKIND_SURFACE;
    rec->data = s;
    rec->size = s->pitch * height;
    rec->ownsData = 1;
    rec->rows = rows;
    rec->ownsRows = 1;
    return 1;
}

int SoftwareBackend_ScreenPixels(uint8_t **base, int *pitch) {
    SDL_Surface *s = g_Video.screen;
    if (!s || !s->pixels) return 0;
    *base = static_cast<uint8_t *>(s->pixels);
    *pitch = s->pitch;
    return 1;
}

void SoftwareBackend_ApplyClip(void) {
    SDL_Surface *s = g_RenderTarget.set ? RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index)
                                        : g_Video.screen;
    if (!s) return;
    SDL_Rect r;
    r.x = static_cast<Sint16>(g_RenderClip.x1);
    r.y = static_cast<Sint16>(g_RenderClip.y1);
    r.w = static_cast<Uint16>(g_RenderClip.x2 - g_RenderClip.x1);
    r.h = static_cast<Uint16>(g_RenderClip.y2 - g_RenderClip.y1);
    SDL_SetClipRect(s, &r);
}

SDL_Surface *SoftwareBackend_FrameSurface(SprSet *set, int index) {
    Render_RunPrePresentHook(set, index);
    SDL_Surface *surf = RenderTarget_GetSurface(set, index);
    if (!surf || !g_Video.screen) return nullptr;
    return surf;
}

void SoftwareBackend_Fill(RenderBackend *t) {
    SoftwareBackend_FillPrimitives(t);
    t->windowIsGameSize = 1;
    t->MapRGB = SoftwareBackend_MapRGB;
    t->CreateTarget = SoftwareBackend_CreateTarget;
    t->ScreenPixels = SoftwareBackend_ScreenPixels;
    t->ApplyClip = SoftwareBackend_ApplyClip;
}

// ================================================================ mode 0 ==

namespace {

// Sprites stay in system memory, compressed until drawn; indexed sprites go through the
// software rasteriser.
const SpriteBackend kSystemSprites = [] {
    SpriteBackend b{};
    b.drawSoftware = SW_DrawSprite;
    b.targetDepth = TargetDepth;
    b.targetSurface = TargetSurface;
    return b;
}();

SDL_Surface *SystemOpenWindow(int width, int height, int depth, int flags, uint32_t *sdlFlags) {
    Uint32 f = SDL_HWSURFACE;
    if (flags & VIDEOFLAG_FULLSCREEN) f |= SDL_FULLSCREEN;
    if (flags & VIDEOFLAG_DOUBLEBUF) f |= SDL_DOUBLEBUF;
    // The DirectX driver flag has no meaning on this platform: the driver SDL picked stays.
    SDL_Surface *screen = SDL_SetVideoMode(width, height, depth, f);
    if (!screen) {
        f &= ~static_cast<Uint32>(SDL_HWSURFACE | SDL_HWACCEL);
        screen = SDL_SetVideoMode(width, height, depth, f);
    }
    *sdlFlags = f;
    return screen;
}

void SystemResize(int width, int height) {
    SDL_Surface *s = SDL_SetVideoMode(width, height, g_Video.depth, g_Video.sdlFlags);
    if (!s) return;
    g_Video.screen = s;
    g_Video.gameWidth = width;
    g_Video.gameHeight = height;
    g_Video.gamePixels = width * height;
    g_Video.windowWidth = width;
    g_Video.windowHeight = height;
    if (!g_RenderTarget.set) Render_SelectTarget(nullptr, 0);
}

void SystemPresent(SprSet *set, int index, float x, float y, int, int) {
    SDL_Surface *surf = SoftwareBackend_FrameSurface(set, index);
    if (!surf) return;
    SDL_Rect dst;
    dst.x = static_cast<Sint16>(static_cast<int>(x));
    dst.y = static_cast<Sint16>(static_cast<int>(y));
    dst.w = 0;
    dst.h = 0;
    // The target's own clip rectangle must not limit what reaches the window.
    SDL_Rect screenClip;
    SDL_GetClipRect(g_Video.screen, &screenClip);
    SDL_SetClipRect(g_Video.screen, nullptr);
    SDL_BlitSurface(surf, nullptr, g_Video.screen, &dst);
    SDL_SetClipRect(g_Video.screen, &screenClip);
    SDL_UpdateRect(g_Video.screen, 0, 0, 0, 0);
    if ((g_Video.flags & VIDEOFLAG_DOUBLEBUF) && (g_Video.screen->flags & SDL_DOUBLEBUF))
        SDL_Flip(g_Video.screen);
}

const RenderBackend kSystem = [] {
    RenderBackend t{};
    t.apiVersion = RENDER_API_VERSION;
    t.name = "system";
    SoftwareBackend_Fill(&t);
    t.Present = SystemPresent;
    t.OpenWindow = SystemOpenWindow;
    t.Resize = SystemResize;
    t.sprites = &kSystemSprites;
    return t;
}();

int SystemAvailable(void) {
    return 1;
}

const RenderBackend *SystemCreate(int apiVersion) {
    return apiVersion == RENDER_API_VERSION ? &kSystem : nullptr;
}

} // namespace

extern const RenderBootstrap g_SystemBootstrap;
const RenderBootstrap g_SystemBootstrap = {"system", RENDERMODE_SYSTEM, SystemAvailable, SystemCreate};
