// Render mode 1, "openglscreen": software drawing as in mode 0, the finished frame uploaded
// to an OpenGL texture and drawn as one quad over the window.
#include <SDL/SDL.h>
#include <SDL/SDL_opengl.h>

#include <cstdlib>

#include "engine/graphics/backends/opengl.h"
#include "engine/graphics/backends/software.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"
#include "engine/support/util.h"

namespace {

// Presents software-drawn frames through OpenGL by widening each 16-bit frame to RGBA and
// stretching it over the window as a texture. kScreen takes its drawing members from the software
// backend, then sets its own for the window and for presenting. ScreenOpenWindow creates the GL
// context that ScreenWindowReady and all later GL calls depend on. The window size in g_Video
// links the rest: ScreenResize updates it together with the projection, and PresentTexture draws
// the quad to it.
int TargetDepth() {
    return g_RenderTarget.depth;
}

// Null stands for the screen itself, when no sprite set is selected as the target.
SDL_Surface *TargetSurface() {
    if (!g_RenderTarget.set) return nullptr;
    return RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index);
}

// Sprites stay in system memory, decoded as the archive loads; indexed sprites go through the
// software rasteriser.
const SpriteBackend kScreenSprites = [] {
    // Value initialisation leaves the members not named below at zero or null.
    SpriteBackend b{};
    b.decodeAtLoad = 1;
    b.drawSoftware = SW_DrawSprite;
    b.targetDepth = TargetDepth;
    b.targetSurface = TargetSurface;
    return b;
}();

// The window shows one textured quad; 2D projection with (0, 0) top-left.
void ScreenProjection(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing h as the bottom and 0 as the top makes y grow downwards.
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

// The frame (16-bit 5-6-5) as RGBA bytes into the screen texture, drawn over the window.
void PresentTexture(SDL_Surface *surf) {
    const int w = surf->w, h = surf->h;
    uint8_t *buf = static_cast<uint8_t *>(malloc(static_cast<size_t>(w) * h * 4));
    if (!buf) {
        SetOutOfMemory();
        return;
    }
    for (int y = 0; y < h; ++y) {
        // Rows are found through the pitch, which counts bytes and may exceed w * 2.
        const uint16_t *src =
            reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(surf->pixels) + y * surf->pitch);
        uint8_t *d = buf + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const uint16_t p = src[x];
            // The 5 and 6 bit channels are shifted up with their low bits left zero: 0xF800
            // becomes (248, 0, 0) and 0xFFFF becomes (248, 252, 248).
            d[0] = static_cast<uint8_t>(((p >> 11) & 0x1F) * 8);
            d[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) * 4);
            d[2] = static_cast<uint8_t>((p & 0x1F) * 8);
            d[3] = 255;
            d += 4;
        }
    }
    // The height comes before the width in this call, unlike in the draw below.
    GL_ScreenTexUpdate(h, w, buf);
    GL_ScreenTexDraw(g_Video.windowWidth, g_Video.windowHeight);
    free(buf);
}

SDL_Surface *ScreenOpenWindow(int width, int height, int depth, int flags, uint32_t *sdlFlags) {
    // SDL 1.2 applies GL attributes when the video mode is set, so all of them must precede
    // SDL_SetVideoMode.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (flags & VIDEOFLAG_DOUBLEBUF) SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 f = SDL_OPENGL | SDL_HWSURFACE | SDL_HWACCEL;
    // A full-screen request wins over a resizable one.
    if ((flags & VIDEOFLAG_RESIZABLE) && !(flags & VIDEOFLAG_FULLSCREEN)) f |= SDL_RESIZABLE;
    if (g_Video.swapControl) SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    if (flags & VIDEOFLAG_FULLSCREEN) f |= SDL_FULLSCREEN;
    if (flags & VIDEOFLAG_DOUBLEBUF) f |= SDL_DOUBLEBUF;
    *sdlFlags = f;
    return SDL_SetVideoMode(width, height, depth, f);
}

int ScreenWindowReady(void) {
    if (!GL_Init(0)) return 0;
    ScreenProjection(g_Video.windowWidth, g_Video.windowHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return 1;
}

void ScreenResize(int width, int height) {
    SDL_Surface *s = SDL_SetVideoMode(width, height, g_Video.depth, g_Video.sdlFlags);
    // On failure the old size and projection stay as they were.
    if (!s) return;
    g_Video.screen = s;
    g_Video.windowWidth = width;
    g_Video.windowHeight = height;
    // GL does not move the viewport with the window, so it is set again for the new size.
    ScreenProjection(width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Render_MarkSurfaceChanged();
}

void ScreenSetSwapControl(int value) {
    // The attribute takes effect with the next SDL_SetVideoMode and not on the running context.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, value ? 1 : 0);
}

// The position and size arguments are ignored, because the frame always covers the whole window.
void ScreenPresent(SprSet *set, int index, float, float, int, int) {
    SDL_Surface *surf = SoftwareBackend_FrameSurface(set, index);
    // PresentTexture reads two bytes a pixel, so frames of another depth are not shown.
    if (!surf || surf->format->BytesPerPixel != 2) return;
    PresentTexture(surf);
    // The capture comes before the frame is shown, since a double-buffered swap leaves the back
    // buffer undefined.
    GL_DeliverCapture();
    GL_ShowFrame();
}

const RenderBackend kScreen = [] {
    RenderBackend t{};
    t.apiVersion = RENDER_API_VERSION;
    t.name = "openglscreen";
    // Must run before the assignments below, so that this mode's own members have the last word.
    SoftwareBackend_Fill(&t);
    t.Present = ScreenPresent;
    t.CaptureNextPresent = GL_CaptureNextPresent;
    t.OpenWindow = ScreenOpenWindow;
    t.WindowReady = ScreenWindowReady;
    t.Resize = ScreenResize;
    t.SetSwapControl = ScreenSetSwapControl;
    t.Shutdown = GL_Shutdown;
    t.sprites = &kScreenSprites;
    return t;
}();

int ScreenAvailable(void) {
    return 1;
}

const RenderBackend *ScreenCreate(int apiVersion) {
    // A caller built for another interface version gets null instead of a table whose layout may
    // differ.
    return apiVersion == RENDER_API_VERSION ? &kScreen : nullptr;
}

} // namespace

// A const object at namespace scope is private to its file in C++; this declaration makes it
// visible to the linker.
extern const RenderBootstrap g_OpenGLScreenBootstrap;
const RenderBootstrap g_OpenGLScreenBootstrap = {.name = "openglscreen",
                                                 .mode = RENDERMODE_OPENGLSCREEN,
                                                 .available = ScreenAvailable,
                                                 .create = ScreenCreate};
