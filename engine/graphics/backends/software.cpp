// Render mode 0, "system": software drawing on SDL surfaces, the frame blitted to the SDL
// screen surface. Also the members it shares with mode 1 (software.h).
#include "engine/graphics/backends/software.h"

#include <SDL/SDL.h>

#include <cstring>
#include <new>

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

// The conversion of 16-bit frames into a 32-bit window: the window's value of every 16-bit
// pixel, made once for the pair of formats by SDL's own blit (so the window shows exactly what
// that blit gives), then one look-up a pixel; SDL converts these formats pixel by pixel through
// its generic path, which costs many times more.
struct FrameConversion {
    SDL_PixelFormat from{}, to{};
    bool ready = false;
    Uint32 value[65536];
};
FrameConversion *s_conversion = nullptr;

bool SameFormat(const SDL_PixelFormat &a, const SDL_PixelFormat &b) {
    return a.BitsPerPixel == b.BitsPerPixel && a.Rmask == b.Rmask && a.Gmask == b.Gmask &&
           a.Bmask == b.Bmask && a.Amask == b.Amask;
}

// The table for a frame of surf's format into window's; null when it cannot be made.
const FrameConversion *ConversionFor(SDL_Surface *surf, SDL_Surface *window) {
    FrameConversion *c = s_conversion;
    if (c && c->ready && SameFormat(c->from, *surf->format) && SameFormat(c->to, *window->format)) return c;
    if (!c) c = s_conversion = new (std::nothrow) FrameConversion;
    if (!c) return nullptr;
    c->ready = false;
    const SDL_PixelFormat *f = surf->format, *w = window->format;
    SDL_Surface *all =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 16, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    SDL_Surface *out =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, w->Rmask, w->Gmask, w->Bmask, w->Amask);
    if (all && out) {
        for (int v = 0; v < 65536; ++v)
            reinterpret_cast<Uint16 *>(static_cast<Uint8 *>(all->pixels) + (v >> 8) * all->pitch)[v & 255] =
                static_cast<Uint16>(v);
        if (SDL_BlitSurface(all, nullptr, out, nullptr) == 0) {
            for (int v = 0; v < 65536; ++v)
                c->value[v] = reinterpret_cast<const Uint32 *>(static_cast<const Uint8 *>(out->pixels) +
                                                               (v >> 8) * out->pitch)[v & 255];
            c->from = *f;
            c->to = *w;
            c->ready = true;
        }
    }
    if (all) SDL_FreeSurface(all);
    if (out) SDL_FreeSurface(out);
    return c->ready ? c : nullptr;
}

// Converts the 16-bit frame at (x, y) of the 32-bit window through the table; false when the
// frame is not of that kind (SDL's blit is used then).
bool ConvertFrame(SDL_Surface *surf, SDL_Surface *window, int x, int y) {
    if (surf->format->BytesPerPixel != 2 || window->format->BytesPerPixel != 4 ||
        (surf->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) || x < 0 || y < 0 || x + surf->w > window->w ||
        y + surf->h > window->h)
        return false;
    const FrameConversion *c = ConversionFor(surf, window);
    if (!c) return false;
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return false;
    for (int row = 0; row < surf->h; ++row) {
        const Uint16 *from =
            reinterpret_cast<const Uint16 *>(static_cast<const Uint8 *>(surf->pixels) + row * surf->pitch);
        Uint32 *to =
            reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(window->pixels) + (y + row) * window->pitch) + x;
        for (int i = 0; i < surf->w; ++i)
            to[i] = c->value[from[i]];
    }
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    return true;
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
    if (!s_window || !ConvertFrame(surf, window, dst.x, dst.y)) {
        // The target's own clip rectangle must not limit what reaches the window.
        SDL_Rect windowClip;
        SDL_GetClipRect(window, &windowClip);
        SDL_SetClipRect(window, nullptr);
        SDL_BlitSurface(surf, nullptr, window, &dst);
        SDL_SetClipRect(window, &windowClip);
    }
    SDL_UpdateRect(window, 0, 0, 0, 0);
    if ((g_Video.flags & VIDEOFLAG_DOUBLEBUF) && (window->flags & SDL_DOUBLEBUF)) SDL_Flip(window);
}

void SystemShutdown() {
    FreeOwnScreen();
    delete s_conversion;
    s_conversion = nullptr;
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
const RenderBootstrap g_SystemBootstrap = {
    .name = "system", .mode = RENDERMODE_SYSTEM, .available = SystemAvailable, .create = SystemCreate};
