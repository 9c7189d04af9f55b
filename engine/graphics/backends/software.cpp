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

// The window's own surface when its pixel format is not the screen's: the game draws into a
// screen of the configured depth (ours), and each frame is converted into the window's format
// once, as it is presented, straight from the frame's target. Without this SDL would keep a
// screen of the configured depth itself and convert that whole screen into the window on
// every update, after the frame had been copied into it. Null when the window has the screen's
// format (the window's surface is the screen then).
SDL_Surface *s_window = nullptr;
SDL_Surface *s_ownScreen = nullptr; // g_Video.screen when s_window is set

void FreeOwnScreen() {
    if (s_ownScreen && g_Video.screen == s_ownScreen) g_Video.screen = nullptr;
    if (s_ownScreen) SDL_FreeSurface(s_ownScreen);
    s_ownScreen = nullptr;
    s_window = nullptr;
}

// Sets the video mode; the screen the game draws into, or null.
SDL_Surface *OpenScreen(int width, int height, int depth, Uint32 f) {
    FreeOwnScreen();
    // Any format of the window is taken for true-colour depths: the screen of the asked depth
    // is then made here (as SDL would make it); an indexed depth keeps SDL's own handling.
    SDL_Surface *window = SDL_SetVideoMode(width, height, depth, depth > 8 ? f | SDL_ANYFORMAT : f);
    if (!window || depth <= 8 || window->format->BitsPerPixel == depth) return window;
    SDL_Surface *screen = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, 0, 0, 0, 0);
    if (!screen) return SDL_SetVideoMode(width, height, depth, f);
    s_window = window;
    s_ownScreen = screen;
    return screen;
}

SDL_Surface *SystemOpenWindow(int width, int height, int depth, int flags, uint32_t *sdlFlags) {
    Uint32 f = SDL_HWSURFACE;
    if (flags & VIDEOFLAG_FULLSCREEN) f |= SDL_FULLSCREEN;
    if (flags & VIDEOFLAG_DOUBLEBUF) f |= SDL_DOUBLEBUF;
    // The DirectX driver flag has no meaning on this platform: the driver SDL picked stays.
    SDL_Surface *screen = OpenScreen(width, height, depth, f);
    if (!screen) {
        f &= ~static_cast<Uint32>(SDL_HWSURFACE | SDL_HWACCEL);
        screen = OpenScreen(width, height, depth, f);
    }
    *sdlFlags = f;
    return screen;
}

void SystemResize(int width, int height) {
    SDL_Surface *s = OpenScreen(width, height, g_Video.depth, g_Video.sdlFlags);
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
    SDL_Surface *window = s_window ? s_window : g_Video.screen;
    SDL_Rect dst;
    dst.x = static_cast<Sint16>(static_cast<int>(x));
    dst.y = static_cast<Sint16>(static_cast<int>(y));
    dst.w = 0;
    dst.h = 0;
    // The target's own clip rectangle must not limit what reaches the window.
    SDL_Rect windowClip;
    SDL_GetClipRect(window, &windowClip);
    SDL_SetClipRect(window, nullptr);
    SDL_BlitSurface(surf, nullptr, window, &dst);
    SDL_SetClipRect(window, &windowClip);
    SDL_UpdateRect(window, 0, 0, 0, 0);
    if ((g_Video.flags & VIDEOFLAG_DOUBLEBUF) && (window->flags & SDL_DOUBLEBUF)) SDL_Flip(window);
}

void SystemShutdown() {
    FreeOwnScreen();
}

const RenderBackend kSystem = [] {
    RenderBackend t{};
    t.apiVersion = RENDER_API_VERSION;
    t.name = "system";
    SoftwareBackend_Fill(&t);
    t.Present = SystemPresent;
    t.OpenWindow = SystemOpenWindow;
    t.Resize = SystemResize;
    t.Shutdown = SystemShutdown;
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
