// Presenting into an X window: render mode 1 (software drawing presented through an OpenGL
// texture) and render mode 0 into a window of another depth than the game's. Mode 1 reads back
// what the X server shows, on a virtual display of its own (Xvfb); mode 0 needs an X display
// (the test run provides one). Each is skipped, with the reason, without its display or OpenGL.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_opengl.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "tests/common/display_probe.h"
#include "tests/common/virtualdisplay.h"

// The X and GL client libraries keep allocations until exit.
extern "C" const char *__lsan_default_options() {
    return "detect_leaks=0";
}

namespace {

TEST(RenderScreen, ModeOnePresentsTheFrameThroughATexture) {
    // What the X server gives back for a part of a window that another window covers is
    // undefined: on a display shared with other tests' windows the frame read back could be
    // theirs. The window has a display of its own.
    VirtualDisplay display(96, "xvfb.log");
    if (display.name().empty()) GTEST_SKIP() << "no virtual X display: Xvfb did not start (see xvfb.log)";
    struct Restore { // the display of the tests that follow in this process
        std::string was = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        ~Restore() { was.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", was.c_str(), 1); }
    } restore;
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(Render_Init(), 1);
    Render_SelectBackend(RENDERMODE_OPENGLSCREEN);
    if (!Video_SetMode(160, 0, 120, 640, 480, 16)) {
        SDL_Quit();
        GTEST_SKIP() << "no OpenGL window: " << SDL_GetError();
    }
    // The window takes the game size in the software modes.
    EXPECT_EQ(g_Video.windowWidth, 160);
    EXPECT_EQ(g_Video.windowHeight, 120);
    SprSet *target = RenderTarget_Create(16, 160, 120);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(Render_SelectTarget(target, 0), 1);
    g_Render.Fill(0, 0, 159, 119, 0x001F);   // blue
    g_Render.Fill(10, 20, 29, 39, 0xF800);   // red square
    g_Render.Fill(100, 60, 109, 69, 0x07E0); // green square
    g_Render.Present(target, 0, 0, 0, 160, 120);

    // What the window shows, read from the X server. The window was opened without page
    // flipping (video flag 0x4 clear), and SDL still gives it a double-buffered context: a
    // frame left in the back buffer would leave the window black.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_GT(SDL_GetWMInfo(&info), 0);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    info.info.x11.lock_func();
    XSync(info.info.x11.display, False);
    XImage *shown =
        XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, 160, 120, AllPlanes, ZPixmap);
    info.info.x11.unlock_func();
    ASSERT_NE(shown, nullptr);
    auto at = [&](int x, int y) {
        const unsigned long p = XGetPixel(shown, x, y);
        return std::array<uint8_t, 3>{(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p};
    };
    struct Probe {
        int x, y;
        uint8_t r, g, b;
    } probes[] = {{0, 0, 0, 0, 248}, {15, 25, 248, 0, 0}, {105, 65, 0, 252, 0}, {159, 119, 0, 0, 248}};
    for (const Probe &p : probes) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(at(p.x, p.y)[0], p.r);
        EXPECT_EQ(at(p.x, p.y)[1], p.g);
        EXPECT_EQ(at(p.x, p.y)[2], p.b);
    }
    XDestroyImage(shown);
    Render_SelectTarget(nullptr, 0);
    SprSet_Free(target);
    Render_Shutdown();
    SDL_Quit();
}

// Mode 0 on a display whose depth is not the game's 16 bits: the game still draws into a 16-bit
// screen, and the frame is converted into the window's own format as it is presented (the
// window's surface, which screenshots read, is the display's format, with no 16-bit copy of
// the screen between).
TEST(RenderScreen, ModeZeroConvertsTheFrameIntoTheWindowOfTheDisplaysDepth) {
    if (const std::string missing = tkt::NoXDisplay(); !missing.empty()) GTEST_SKIP() << missing;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const int displayDepth = SDL_GetVideoInfo()->vfmt->BitsPerPixel;
    if (displayDepth == 16) {
        SDL_Quit();
        GTEST_SKIP() << "the display is 16-bit already";
    }
    ASSERT_EQ(Render_Init(), 1);
    Render_SelectBackend(RENDERMODE_SYSTEM);
    for (int round = 0; round < 2; round++) { // the second time over an open window
        SCOPED_TRACE(round);
        ASSERT_EQ(Video_SetMode(160, 0, 120, 160, 120, 16), 1) << SDL_GetError();
        EXPECT_EQ(g_Video.depth, 16);
        ASSERT_NE(g_Video.screen, nullptr);
        EXPECT_EQ(g_Video.screen->format->BitsPerPixel, 16);
        SDL_Surface *window = SDL_GetVideoSurface();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->format->BitsPerPixel, displayDepth);
        SprSet *target = RenderTarget_Create(16, 160, 120);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(Render_SelectTarget(target, 0), 1);
        g_Render.Fill(0, 0, 159, 119, 0x001F);   // blue
        g_Render.Fill(10, 20, 29, 39, 0xF800);   // red square
        g_Render.Fill(100, 60, 109, 69, 0x07E0); // green square
        g_Render.Present(target, 0, 0, 0, 160, 120);
        const struct {
            int x, y;
            uint8_t r, g, b;
        } probes[] = {{0, 0, 0, 0, 248}, {15, 25, 248, 0, 0}, {105, 65, 0, 252, 0}, {159, 119, 0, 0, 248}};
        ASSERT_EQ(SDL_LockSurface(window), 0);
        for (const auto &p : probes) {
            SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
            const uint8_t *at =
                (const uint8_t *)window->pixels + p.y * window->pitch + p.x * window->format->BytesPerPixel;
            Uint32 v = 0;
            std::memcpy(&v, at, window->format->BytesPerPixel);
            Uint8 r, g, b;
            SDL_GetRGB(v, window->format, &r, &g, &b);
            EXPECT_EQ(r, p.r);
            EXPECT_EQ(g, p.g);
            EXPECT_EQ(b, p.b);
        }
        // Every pixel value reaches the window as SDL's own blit into the window's format gives it.
        SDL_Surface *frame = (SDL_Surface *)SprSet_GetSprite(target, 0)->data;
        ASSERT_NE(frame, nullptr);
        for (int yy = 0; yy < 120; ++yy)
            for (int xx = 0; xx < 160; ++xx)
                reinterpret_cast<Uint16 *>(static_cast<Uint8 *>(frame->pixels) + yy * frame->pitch)[xx] =
                    Uint16((yy * 160 + xx) * 409 + round * 7);
        g_Render.Present(target, 0, 0, 0, 160, 120);
        const SDL_PixelFormat *wf = window->format;
        SDL_Surface *expected = SDL_CreateRGBSurface(SDL_SWSURFACE, 160, 120, wf->BitsPerPixel, wf->Rmask,
                                                     wf->Gmask, wf->Bmask, wf->Amask);
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(SDL_BlitSurface(frame, nullptr, expected, nullptr), 0);
        int differ = 0;
        for (int yy = 0; yy < 120; ++yy)
            differ += std::memcmp(static_cast<const Uint8 *>(window->pixels) + yy * window->pitch,
                                  static_cast<const Uint8 *>(expected->pixels) + yy * expected->pitch,
                                  size_t(160) * wf->BytesPerPixel) != 0;
        EXPECT_EQ(differ, 0);
        SDL_FreeSurface(expected);
        SDL_UnlockSurface(window);
        Render_SelectTarget(nullptr, 0);
        SprSet_Free(target);
    }
    Render_Shutdown();
    SDL_Quit();
}

} // namespace
