// Render mode 1: software drawing presented through an OpenGL texture. Needs an X display
// with OpenGL (the test run provides a virtual one); skipped without.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_opengl.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"

// The X and GL client libraries keep allocations until exit.
extern "C" const char *__lsan_default_options() {
    return "detect_leaks=0";
}

namespace {

TEST(RenderScreen, ModeOnePresentsTheFrameThroughATexture) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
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

} // namespace
