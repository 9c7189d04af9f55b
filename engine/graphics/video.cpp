// Video mode, backend table, render targets, clip rectangle and present.
#include <SDL/SDL.h>
#include <SDL/SDL_opengl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/render_gl.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/util.h"

// The software members (prims.cpp).
extern const RenderBackend g_RenderSoftwareTable;

int g_RenderMode = RENDERMODE_SYSTEM;
RenderBackend g_Render;
RenderTargetState g_RenderTarget;
RenderClip g_RenderClip;
VideoState g_Video;
RenderPrePresentHook Render_PrePresentHook = nullptr;

namespace {

RenderBackend s_tables[RENDERMODE_COUNT];
bool s_tableSet[RENDERMODE_COUNT];
RenderGLHooks s_gl;

// Mode 1 screen texture.
GLuint s_screenTex = 0;
int s_screenTexW = 0, s_screenTexH = 0;
bool s_screenTexReset = false;

int bytesForDepth(int depth) {
    switch (depth) {
    case 8:
        return 1;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 2;
    }
}

// ---- hooks the sprite module calls back through ----
int hookRenderMode() {
    return g_RenderMode;
}
int hookTargetDepth() {
    return g_RenderTarget.depth;
}
SDL_Surface *hookTargetSurface() {
    if (!g_RenderTarget.set) return nullptr;
    return RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index);
}

void installSpriteHooks() {
    g_SpriteBackend.renderMode = hookRenderMode;
    g_SpriteBackend.targetDepth = hookTargetDepth;
    g_SpriteBackend.targetSurface = hookTargetSurface;
    if (g_RenderMode == RENDERMODE_OPENGL) {
        g_SpriteBackend.drawSoftware = nullptr;
    } else {
        g_SpriteBackend.drawSoftware = SW_DrawSprite;
    }
}

// Mode 1: the window shows one textured quad; 2D projection with (0, 0) top-left.
void screenGLProjection(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

void screenTexFree() {
    if (s_screenTex) glDeleteTextures(1, &s_screenTex);
    s_screenTex = 0;
    s_screenTexW = s_screenTexH = 0;
}

int nextPow2(int v) {
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

void presentGLScreen(SDL_Surface *surf) {
    const int w = surf->w, h = surf->h;
    uint8_t *buf = static_cast<uint8_t *>(malloc(static_cast<size_t>(w) * h * 4));
    if (!buf) {
        SetOutOfMemory();
        return;
    }
    for (int y = 0; y < h; ++y) {
        const uint16_t *src =
            reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(surf->pixels) + y * surf->pitch);
        uint8_t *d = buf + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const uint16_t p = src[x];
            d[0] = static_cast<uint8_t>(((p >> 11) & 0x1F) * 8);
            d[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) * 4);
            d[2] = static_cast<uint8_t>((p & 0x1F) * 8);
            d[3] = 255;
            d += 4;
        }
    }
    if (!s_screenTex || s_screenTexReset || s_screenTexW < w || s_screenTexH < h) {
        screenTexFree();
        s_screenTexW = nextPow2(w);
        s_screenTexH = nextPow2(h);
        glGenTextures(1, &s_screenTex);
        glBindTexture(GL_TEXTURE_2D, s_screenTex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s_screenTexW, s_screenTexH, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        s_screenTexReset = false;
    }
    glBindTexture(GL_TEXTURE_2D, s_screenTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float tu = static_cast<float>(w) / s_screenTexW, tv = static_cast<float>(h) / s_screenTexH;
    const float W = static_cast<float>(g_Video.windowWidth), H = static_cast<float>(g_Video.windowHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(tu, 0);
    glVertex2f(W, 0);
    glTexCoord2f(tu, tv);
    glVertex2f(W, H);
    glTexCoord2f(0, tv);
    glVertex2f(0, H);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glFlush();
    free(buf);
}

} // namespace

// ================================================================== backend table ==

void Render_RegisterBackend(int mode, const RenderBackend *table) {
    if (mode < 0 || mode >= RENDERMODE_COUNT || !table) return;
    s_tables[mode] = *table;
    s_tableSet[mode] = true;
}

void Render_SetGLHooks(const RenderGLHooks *hooks) {
    if (hooks)
        s_gl = *hooks;
    else
        s_gl = RenderGLHooks{};
}

void Render_SelectBackend(int mode) {
    if (mode < 0 || mode >= RENDERMODE_COUNT) mode = RENDERMODE_SYSTEM;
    g_RenderMode = mode;
    if (s_tableSet[mode])
        g_Render = s_tables[mode];
    else if (mode != RENDERMODE_OPENGL)
        g_Render = g_RenderSoftwareTable;
    else
        g_Render = RenderBackend{}; // the OpenGL members have not been registered
    installSpriteHooks();
}

int Render_Init(void) {
    if (!SineTable_Build()) {
        ErrorCause_Set(3);
        return 0;
    }
    PalFX_ResetGlobalChecked();
    return 1;
}

int Render_Shutdown(void) {
    if (g_RenderMode == RENDERMODE_OPENGLSCREEN) screenTexFree();
    if ((g_RenderMode == RENDERMODE_OPENGLSCREEN || g_RenderMode == RENDERMODE_OPENGL) && s_gl.shutdown)
        s_gl.shutdown();
    SineTable_Free();
    return 1;
}

// ================================================================== video mode ==

int Video_SetMode(int gameWidth, int flags, int gameHeight, int windowWidth, int windowHeight, int depth) {
    if (g_RenderMode != RENDERMODE_OPENGL) {
        windowWidth = gameWidth;
        windowHeight = gameHeight;
    }
    g_Video.screen = nullptr;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        ErrorCause_Set(4);
        return 0;
    }
    Uint32 sdlFlags;
    if (g_RenderMode == RENDERMODE_SYSTEM) {
        sdlFlags = SDL_HWSURFACE;
    } else {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (flags & VIDEOFLAG_DOUBLEBUF) SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        sdlFlags = SDL_OPENGL | SDL_HWSURFACE | SDL_HWACCEL;
        if ((flags & VIDEOFLAG_RESIZABLE) && !(flags & VIDEOFLAG_FULLSCREEN)) sdlFlags |= SDL_RESIZABLE;
        if (g_Video.swapControl) SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    }
    if (flags & VIDEOFLAG_FULLSCREEN) sdlFlags |= SDL_FULLSCREEN;
    if (flags & VIDEOFLAG_DOUBLEBUF) sdlFlags |= SDL_DOUBLEBUF;
    if (!(flags & VIDEOFLAG_FULLSCREEN)) {
        setenv("SDL_VIDEO_WINDOW_POS", "center", 1);
        setenv("SDL_VIDEO_CENTERED", "1", 1);
    }
    // The DirectX driver flag has no meaning on this platform: the driver SDL picked stays.
    SDL_Surface *screen = SDL_SetVideoMode(windowWidth, windowHeight, depth, sdlFlags);
    if (!screen && g_RenderMode == RENDERMODE_SYSTEM) {
        sdlFlags &= ~static_cast<Uint32>(SDL_HWSURFACE | SDL_HWACCEL);
        screen = SDL_SetVideoMode(windowWidth, windowHeight, depth, sdlFlags);
    }
    if (!screen) {
        ErrorCause_Set(4);
        return 0;
    }
    g_Video.gameWidth = gameWidth;
    g_Video.gameHeight = gameHeight;
    g_Video.gamePixels = gameWidth * gameHeight;
    g_Video.windowWidth = windowWidth;
    g_Video.windowHeight = windowHeight;
    g_Video.depth = screen->format->BitsPerPixel;
    g_Video.bytesPerPixel = bytesForDepth(g_Video.depth);
    g_Video.flags = flags;
    g_Video.sdlFlags = sdlFlags;
    g_Video.screen = screen;
    if (!(flags & VIDEOFLAG_FULLSCREEN)) SDL_ShowCursor(SDL_ENABLE);
    if (g_RenderMode == RENDERMODE_OPENGLSCREEN) {
        if (s_gl.init && !s_gl.init(0)) return 0;
        screenGLProjection(windowWidth, windowHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    } else if (g_RenderMode == RENDERMODE_OPENGL) {
        if (!s_gl.init || !s_gl.init(1)) return 0;
    }
    Render_SelectTarget(nullptr, 0);
    return 1;
}

void Video_Resize(int width, int height) {
    Log_Printf(9, "Video resize event %ix%i\n", width, height);
    if (g_RenderMode == RENDERMODE_SYSTEM) {
        SDL_Surface *s = SDL_SetVideoMode(width, height, g_Video.depth, g_Video.sdlFlags);
        if (!s) return;
        g_Video.screen = s;
        g_Video.gameWidth = width;
        g_Video.gameHeight = height;
        g_Video.gamePixels = width * height;
        g_Video.windowWidth = width;
        g_Video.windowHeight = height;
        if (!g_RenderTarget.set) Render_SelectTarget(nullptr, 0);
    } else if (g_RenderMode == RENDERMODE_OPENGLSCREEN) {
        SDL_Surface *s = SDL_SetVideoMode(width, height, g_Video.depth, g_Video.sdlFlags);
        if (!s) return;
        g_Video.screen = s;
        g_Video.windowWidth = width;
        g_Video.windowHeight = height;
        screenGLProjection(width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s_screenTexReset = true;
    } else {
        g_Video.windowWidth = width;
        g_Video.windowHeight = height;
    }
}

int Video_SetBorderlessFullscreen(int on) {
    if ((on != 0) == (g_Video.borderless != 0)) return 1;
    // No native window handle is reachable through SDL 1.2 here.
    return 0;
}

uint32_t Video_MapRGB(int r, int g, int b) {
    if (g_RenderMode == RENDERMODE_OPENGL)
        return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
               static_cast<uint32_t>(b & 0xFF) << 16;
    SDL_Surface *s = g_RenderTarget.set ? RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index)
                                        : g_Video.screen;
    if (!s) return 0;
    return SDL_MapRGB(s->format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
}

void Video_SetSwapControl(int value) {
    if (value == g_Video.swapControl) return;
    if (g_RenderMode == RENDERMODE_OPENGLSCREEN || g_RenderMode == RENDERMODE_OPENGL)
        SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, value ? 1 : 0);
    g_Video.swapControl = value;
}

// ================================================================== targets ==

SprSet *RenderTarget_Create(int depth, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SprSet *set = SprSet_Create(1, 1);
    if (!set) {
        SetOutOfMemory();
        return nullptr;
    }
    SpriteRec rec;
    memset(&rec, 0, sizeof(rec));
    rec.width = width;
    rec.height = height;
    rec.depth = depth;
    rec.colourCount = depth <= 8 ? (1 << depth) : 0;
    rec.paletteSlot = -1;
    rec.scaleX = rec.scaleY = 1.0f;
    if (g_RenderMode == RENDERMODE_OPENGL) {
        void *tex = s_gl.vbufAlloc ? s_gl.vbufAlloc(width, height) : nullptr;
        if (!tex) {
            SprSet_Free(set);
            return nullptr;
        }
        rec.kind = SPRKIND_GLTARGET;
        rec.data = tex;
        rec.size = 4;
        rec.ownsData = 1;
    } else {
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
        if (!s) {
            SprSet_Free(set);
            return nullptr;
        }
        SDL_SetClipRect(s, nullptr);
        int32_t *rows = static_cast<int32_t *>(Mem_Calloc(height, sizeof(int32_t)));
        if (!rows) {
            SDL_FreeSurface(s);
            SprSet_Free(set);
            return nullptr;
        }
        // Rows follow the surface's pitch, which may be wider than width x bytes per pixel.
        for (int y = 0; y < height; ++y)
            rows[y] = y * s->pitch;
        rec.kind = SPRKIND_SURFACE;
        rec.data = s;
        rec.size = s->pitch * height;
        rec.ownsData = 1;
        rec.rows = rows;
        rec.ownsRows = 1;
    }
    if (!SprSet_AddSprite(set, &rec, 0, 0)) {
        Sprite_Free(&rec);
        SprSet_Free(set);
        return nullptr;
    }
    return set;
}

SDL_Surface *RenderTarget_GetSurface(SprSet *set, int index) {
    SpriteRec *rec = set ? SprSet_GetSprite(set, index) : nullptr;
    if (!rec || rec->kind != SPRKIND_SURFACE) return nullptr;
    return static_cast<SDL_Surface *>(rec->data);
}

int Render_SelectTarget(SprSet *set, int index) {
    if (!set) {
        const bool changed = g_RenderTarget.set != nullptr;
        g_RenderTarget.set = nullptr;
        g_RenderTarget.index = 0;
        g_RenderTarget.width = g_Video.windowWidth;
        g_RenderTarget.height = g_Video.windowHeight;
        g_RenderTarget.depth = g_Video.depth;
        g_RenderTarget.bytesPerPixel = g_Video.bytesPerPixel;
        g_RenderTarget.pixelCount = 0;
        if (g_RenderMode == RENDERMODE_OPENGL && changed && s_gl.bindScreen) s_gl.bindScreen();
        Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
        return 1;
    }
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec) return 0;
    if (rec->kind != SPRKIND_RAW && rec->kind != SPRKIND_SURFACE && rec->kind != SPRKIND_GLTARGET) return 0;
    if (rec->kind == SPRKIND_GLTARGET && (!s_gl.bindTarget || !s_gl.bindTarget(rec->data))) return 0;
    g_RenderTarget.set = set;
    g_RenderTarget.index = index;
    g_RenderTarget.width = rec->width;
    g_RenderTarget.height = rec->height;
    g_RenderTarget.depth = rec->depth;
    g_RenderTarget.bytesPerPixel = (rec->depth + 7) / 8;
    g_RenderTarget.pixelCount = rec->width * rec->height;
    Render_SetClip(0, 0, rec->width, rec->height);
    return 1;
}

int Render_TargetPixels(uint8_t **base, const int32_t **rows, int *pitch) {
    if (!g_RenderTarget.set) {
        SDL_Surface *s = g_Video.screen;
        if (!s || !s->pixels || g_RenderMode == RENDERMODE_OPENGL) return 0;
        *base = static_cast<uint8_t *>(s->pixels);
        *rows = nullptr;
        *pitch = s->pitch;
        return 1;
    }
    SpriteRec *rec = SprSet_GetSprite(g_RenderTarget.set, g_RenderTarget.index);
    if (!rec) return 0;
    if (rec->kind == SPRKIND_SURFACE) {
        SDL_Surface *s = static_cast<SDL_Surface *>(rec->data);
        if (!s || !s->pixels) return 0;
        *base = static_cast<uint8_t *>(s->pixels);
        if (rec->rows) {
            *rows = rec->rows;
            *pitch = 0;
        } else {
            *rows = nullptr;
            *pitch = s->pitch;
        }
        return 1;
    }
    if (rec->kind == SPRKIND_RAW) {
        if (!rec->data) return 0;
        *base = static_cast<uint8_t *>(rec->data);
        *rows = rec->rows;
        *pitch = rec->width * ((rec->depth + 7) / 8);
        return 1;
    }
    return 0;
}

SDL_Surface *Render_CaptureScreen(void) {
    if (g_RenderMode == RENDERMODE_OPENGL) {
        if (!g_Render.ReadScreen) return nullptr;
        uint8_t *buf = g_Render.ReadScreen();
        if (!buf) return nullptr;
        const int w = g_RenderTarget.width, h = g_RenderTarget.height;
        SDL_Surface *s =
            SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
        if (s) {
            for (int y = 0; y < h; ++y)
                memcpy(static_cast<uint8_t *>(s->pixels) + y * s->pitch, buf + static_cast<size_t>(y) * w * 4,
                       static_cast<size_t>(w) * 4);
        }
        free(buf);
        return s;
    }
    if (!g_RenderTarget.set) return g_Video.screen;
    return RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index);
}

void Render_PresentSoftware(SprSet *set, int index, float x, float y, int width, int height) {
    (void)width;
    (void)height;
    if (Render_PrePresentHook) {
        SprSet *prevSet = g_RenderTarget.set;
        const int prevIndex = g_RenderTarget.index;
        const RenderClip prevClip = g_RenderClip;
        Render_PrePresentHook(set, index);
        Render_SelectTarget(prevSet, prevIndex);
        Render_SetClip(prevClip.x1, prevClip.y1, prevClip.x2, prevClip.y2);
    }
    SDL_Surface *surf = RenderTarget_GetSurface(set, index);
    if (!surf || !g_Video.screen) return;
    if (g_RenderMode == RENDERMODE_SYSTEM) {
        SDL_Rect dst;
        dst.x = static_cast<Sint16>(static_cast<int>(x));
        dst.y = static_cast<Sint16>(static_cast<int>(y));
        dst.w = 0;
        dst.h = 0;
        // The target's own clip rectangle must not limit what reaches the window.
        SDL_Rect saved;
        SDL_GetClipRect(surf, &saved);
        SDL_Rect screenClip;
        SDL_GetClipRect(g_Video.screen, &screenClip);
        SDL_SetClipRect(g_Video.screen, nullptr);
        SDL_BlitSurface(surf, nullptr, g_Video.screen, &dst);
        SDL_SetClipRect(g_Video.screen, &screenClip);
        SDL_UpdateRect(g_Video.screen, 0, 0, 0, 0);
    } else if (g_RenderMode == RENDERMODE_OPENGLSCREEN) {
        if (surf->format->BytesPerPixel != 2) return;
        presentGLScreen(surf);
    }
    if (g_Video.flags & VIDEOFLAG_DOUBLEBUF) {
        if (g_RenderMode == RENDERMODE_OPENGLSCREEN) {
            int doubleBuffered = 0;
            if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered) == 0 && doubleBuffered)
                SDL_GL_SwapBuffers();
        } else if (g_Video.screen->flags & SDL_DOUBLEBUF) {
            SDL_Flip(g_Video.screen);
        }
    }
}

// ================================================================== clip ==

void Render_SetClip(int x1, int y1, int x2, int y2) {
    const int w = g_RenderTarget.width, h = g_RenderTarget.height;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x1 > w - 1) x1 = w - 1;
    if (y1 > h - 1) y1 = h - 1;
    if (x1 < 0) x1 = 0; // an empty target
    if (y1 < 0) y1 = 0;
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
    if (x2 > w) x2 = w;
    if (y2 > h) y2 = h;
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
    g_RenderClip.x1 = x1;
    g_RenderClip.y1 = y1;
    g_RenderClip.x2 = x2;
    g_RenderClip.y2 = y2;
    g_RenderClip.width = x2 - x1;
    g_RenderClip.height = y2 - y1;
    g_RenderClip.rowSkip = w - (x2 - x1);
    SDL_Surface *s = nullptr;
    if (g_RenderMode != RENDERMODE_OPENGL)
        s = g_RenderTarget.set ? RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index)
                               : g_Video.screen;
    if (s) {
        SDL_Rect r;
        r.x = static_cast<Sint16>(x1);
        r.y = static_cast<Sint16>(y1);
        r.w = static_cast<Uint16>(x2 - x1);
        r.h = static_cast<Uint16>(y2 - y1);
        SDL_SetClipRect(s, &r);
    }
    if (g_RenderMode == RENDERMODE_OPENGL && s_gl.applyClip) s_gl.applyClip();
}

void Render_SetClipScaled(float x1, float y1, float x2, float y2, float sx, float sy) {
    auto r = [](float v, float s) { return static_cast<int>(std::floor(static_cast<float>(v * s) + 0.5f)); };
    Render_SetClip(r(x1, sx), r(y1, sy), r(x2, sx), r(y2, sy));
}
