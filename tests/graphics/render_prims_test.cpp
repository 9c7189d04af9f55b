// Software render primitives, clip rectangle, targets, present and fades (render mode 0).
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <vector>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "tests/common/render_fixture.h"

namespace {

using rt::rgb;

// Checks the g_Render table and the calls around it pixel by pixel on a 320 x 240 16-bit target. A
// typical test clears the frame with fillTarget, draws, then reads single pixels with px or
// measures the whole frame with countNot and bounds, so stray pixels are noticed too. g_Render,
// g_RenderClip, g_RenderTarget and g_Video are global, and drawing depends on the target and clip
// selected last. Tests that move to another target, video mode or backend select the fixture's
// target again before they end. The last two tests cover how a backend is registered, checked for
// its version and installed.
class Prims : public rt::RenderEnv {};

TEST_F(Prims, BackendTableIsInstalled) {
    const void *slots[] = {
        reinterpret_cast<void *>(g_Render.Clear),        reinterpret_cast<void *>(g_Render.Pixel),
        reinterpret_cast<void *>(g_Render.PixelAdd),     reinterpret_cast<void *>(g_Render.PixelInvert),
        reinterpret_cast<void *>(g_Render.Line),         reinterpret_cast<void *>(g_Render.LineAdd),
        reinterpret_cast<void *>(g_Render.Rect),         reinterpret_cast<void *>(g_Render.RectAdd),
        reinterpret_cast<void *>(g_Render.RectWeighted), reinterpret_cast<void *>(g_Render.RectSub),
        reinterpret_cast<void *>(g_Render.Fill),         reinterpret_cast<void *>(g_Render.FillAdd),
        reinterpret_cast<void *>(g_Render.FillWeighted), reinterpret_cast<void *>(g_Render.FillSub),
        reinterpret_cast<void *>(g_Render.Present)};
    for (const void *s : slots)
        EXPECT_NE(s, nullptr);
    // ReadScreen is an optional slot, null in this mode, so a caller has to test it before
    // calling. BuiltInBackends expects it to be filled by the opengl backend.
    EXPECT_EQ(g_Render.ReadScreen, nullptr);
    EXPECT_EQ(g_Video.windowWidth, 320);
    EXPECT_EQ(g_Video.windowHeight, 240);
    EXPECT_EQ(g_Video.depth, 16);
}

TEST_F(Prims, ClipRectangle) {
    // The first four values go in, the w values are wanted back. Corners are put in order and then
    // limited: a start to 0..319 across, an end to 0..320, with x2 and y2 exclusive. So 500..600
    // becomes 319..320, one column wide, while -20..-5 becomes 0..0, an empty clip.
    struct Case {
        int x1, y1, x2, y2;
        int wx1, wy1, wx2, wy2;
    } cases[] = {
        {50, 40, 10, 5, 10, 5, 50, 40},
        {500, 0, 600, 10, 319, 0, 320, 10},
        {-20, 0, -5, 10, 0, 0, 0, 10},
        {0, 0, 320, 240, 0, 0, 320, 240},
        {-100, -100, 1000, 1000, 0, 0, 320, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
        Render_SetClip(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(g_RenderClip.x1, c.wx1);
        EXPECT_EQ(g_RenderClip.y1, c.wy1);
        EXPECT_EQ(g_RenderClip.x2, c.wx2);
        EXPECT_EQ(g_RenderClip.y2, c.wy2);
        EXPECT_EQ(g_RenderClip.width, c.wx2 - c.wx1);
        // rowSkip is the number of pixels from the end of one clipped row to the start of the
        // next. For the clip 10..50 the width is 40 and the skip 280.
        EXPECT_EQ(g_RenderClip.rowSkip, 320 - (c.wx2 - c.wx1));
        SDL_Rect r;
        // The SDL surface carries its own clip rectangle, which has to follow g_RenderClip or
        // SDL's blits would be cut differently from the primitives.
        SDL_GetClipRect(surface, &r);
        EXPECT_EQ(r.x, c.wx1);
        EXPECT_EQ(r.w, c.wx2 - c.wx1);
    }
    // The scaled edges are rounded to the nearest pixel, not cut down: 10.2 * 2 = 20.4 gives 20,
    // 20.5 * 1 gives 21, and 100 * 2 gives 200.
    Render_SetClipScaled(10.2f, 20.5f, 100.0f, 50.0f, 2.0f, 1.0f);
    EXPECT_EQ(g_RenderClip.x1, 20);
    EXPECT_EQ(g_RenderClip.y1, 21);
    EXPECT_EQ(g_RenderClip.x2, 200);
    // Selecting a target resets the clip to the whole target.
    Render_SelectTarget(target, 0);
    EXPECT_EQ(g_RenderClip.x2, 320);
    EXPECT_EQ(g_RenderClip.y1, 0);
}

TEST_F(Prims, FillCornersAndClip) {
    // Corners may come in any order and both are inclusive, unlike the far edge of the clip. 10
    // down to 5 is six columns by six rows, hence 36 pixels.
    g_Render.Fill(10, 10, 5, 5, rgb(1, 1, 1));
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(countNot(0), 36);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(x2, 10);
    fillTarget(0);
    Render_SetClip(0, 0, 100, 100);
    g_Render.Fill(150, 10, 160, 20, rgb(1, 1, 1));
    EXPECT_EQ(countNot(0), 0);
    // The fill asks for columns 90 to 160, but the clip ends before 100, so 90 to 99 remain: 10
    // columns by the 11 rows from 10 to 20.
    g_Render.Fill(90, 10, 160, 20, rgb(1, 1, 1));
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x2, 99);
    EXPECT_EQ(countNot(0), 10 * 11);
}

TEST_F(Prims, BlendArithmetic) {
    // Channels are computed apart and limited to their own range. Green 1 + 63 stays 63 and does
    // not carry into red; 20 - 30 gives 0 and does not borrow from a neighbour. In the weighted
    // cases a target weight of 129 keeps the 10, giving 11, and 128 halves it to 5, giving 6.
    struct Case {
        const char *name;
        int kind; // 0 add, 1 sub, 2 weighted
        int dstAlpha;
        uint16_t target, colour, want;
    } cases[] = {
        {"add full red", 0, 0, 0xF800, 0xF800, 0xF800},
        {"add green no carry", 0, 0, 0x0020, 0x07E0, 0x07E0},
        {"sub red from blue", 1, 0, 0x001F, 0xF800, 0x001F},
        {"sub", 1, 0, rgb(10, 20, 30), rgb(3, 30, 1), rgb(7, 0, 29)},
        {"weighted 129 adds", 2, 129, rgb(10, 10, 10), rgb(1, 1, 1), rgb(11, 11, 11)},
        {"weighted 128 halves", 2, 128, rgb(10, 10, 10), rgb(1, 1, 1), rgb(6, 6, 6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A filled rectangle, and the middle of an outline's edge (hit once).
        for (int shape = 0; shape < 2; ++shape) {
            fillTarget(c.target);
            if (shape == 0) {
                if (c.kind == 0) g_Render.FillAdd(4, 4, 6, 6, c.colour);
                if (c.kind == 1) g_Render.FillSub(4, 4, 6, 6, c.colour);
                if (c.kind == 2) g_Render.FillWeighted(4, 4, 6, 6, c.colour, 256, c.dstAlpha);
            } else {
                // The outline's top edge runs along row 5 from column 0 to 9, so (5, 5) lies
                // between the corners and is blended once.
                if (c.kind == 0) g_Render.RectAdd(0, 5, 9, 9, c.colour);
                if (c.kind == 1) g_Render.RectSub(0, 5, 9, 9, c.colour);
                // The source weight is 0 here and 256 for the fill, yet both shapes must reach the
                // same value: the colour is added whole either way.
                if (c.kind == 2) g_Render.RectWeighted(0, 5, 9, 9, c.colour, 0, c.dstAlpha);
            }
            EXPECT_EQ(px(5, 5), c.want) << "shape " << shape;
        }
        if (c.kind == 0) {
            fillTarget(c.target);
            g_Render.PixelAdd(5, 5, c.colour);
            EXPECT_EQ(px(5, 5), c.want);
        }
    }
}

TEST_F(Prims, BlendedOutlinesHitCornersTwice) {
    fillTarget(0);
    // Horizontal and vertical edges both include the corner pixels, so an additive outline adds
    // its colour there twice: 1 + 1 = 2 at (10, 10), but 1 in the middle of an edge.
    g_Render.RectAdd(10, 10, 20, 15, rgb(1, 1, 1));
    EXPECT_EQ(px(10, 10), rgb(2, 2, 2));
    EXPECT_EQ(px(15, 10), rgb(1, 1, 1));
    EXPECT_EQ(px(20, 15), rgb(2, 2, 2));
    EXPECT_EQ(px(15, 12), 0);
    fillTarget(0);
    g_Render.Rect(10, 10, 20, 15, rgb(1, 1, 1));
    EXPECT_EQ(px(10, 10), rgb(1, 1, 1));
    // Two rows of 11 pixels, columns 10 to 20, plus two sides of 4 pixels, rows 11 to 14. The
    // corners are counted once, and a plain outline hides the double write because it overwrites.
    EXPECT_EQ(countNot(0), 2 * 11 + 2 * 4);
}

TEST_F(Prims, Lines) {
    // A diagonal additive line draws nothing; a plain one draws every step.
    g_Render.LineAdd(0, 0, 10, 10, rgb(1, 1, 1));
    EXPECT_EQ(countNot(0), 0);
    g_Render.Line(0, 0, 10, 5, rgb(1, 1, 1));
    // One pixel per step along the longer axis, both ends included: x runs from 0 to 10, so there
    // are 11 pixels although y covers just 6 rows.
    EXPECT_EQ(countNot(0), 11);
    EXPECT_EQ(px(0, 0), rgb(1, 1, 1));
    EXPECT_EQ(px(10, 5), rgb(1, 1, 1));
    // Both ends above the clip: nothing.
    fillTarget(0);
    Render_SetClip(50, 50, 150, 150);
    g_Render.Line(0, 10, 300, 40, rgb(1, 1, 1));
    EXPECT_EQ(countNot(0), 0);
    // Crossing the clip: only the inside part, end to end across it.
    g_Render.Line(0, 0, 200, 200, rgb(1, 1, 1));
    int x1, y1, x2, y2;
    // The clip 50..150 excludes its far edge, so the diagonal keeps the points from (50, 50) to
    // (149, 149), exactly 100 pixels.
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 50);
    EXPECT_EQ(y1, 50);
    EXPECT_EQ(x2, 149);
    EXPECT_EQ(y2, 149);
    EXPECT_EQ(countNot(0), 100);
    // Horizontal and vertical runs are clamped to the clip.
    fillTarget(0);
    g_Render.Line(0, 60, 300, 60, rgb(1, 1, 1));
    // Drawn from the bottom up, so reversed ends are covered as well. Each run keeps 100 pixels
    // inside the clip and they share (60, 60), which makes 199.
    g_Render.Line(60, 300, 60, 0, rgb(1, 1, 1));
    EXPECT_EQ(countNot(0), 199);
    // Random lines never leave the clip.
    fillTarget(0);
    // The products with i scatter the end points but are the same on every run, so a failure can
    // be repeated. Starts range from -100 to 399 across and -80 to 319 down, which puts ends
    // beyond each side of the clip.
    for (int i = 0; i < 500; ++i) {
        const float a = static_cast<float>((i * 7919) % 500 - 100),
                    b = static_cast<float>((i * 104729) % 400 - 80);
        const float c = static_cast<float>((i * 31) % 450 - 60), d = static_cast<float>((i * 17) % 380 - 70);
        g_Render.Line(a, b, c, d, rgb(31, 0, 0));
    }
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    EXPECT_GE(x1, 50);
    EXPECT_GE(y1, 50);
    EXPECT_LE(x2, 149);
    EXPECT_LE(y2, 149);
}

TEST_F(Prims, PixelAndInvertAndClear) {
    g_Render.Pixel(3, 4, rgb(5, 6, 7));
    EXPECT_EQ(px(3, 4), rgb(5, 6, 7));
    g_Render.PixelInvert(3, 4);
    // The operator ~ widens its operand to int, so the result is cut back to 16 bits before it is
    // compared.
    EXPECT_EQ(px(3, 4), static_cast<uint16_t>(~rgb(5, 6, 7)));
    Render_SetClip(10, 10, 20, 20);
    g_Render.Pixel(3, 4, 0);
    EXPECT_EQ(px(3, 4), static_cast<uint16_t>(~rgb(5, 6, 7)));
    g_Render.Clear(rgb(1, 2, 3)); // a surface target: limited to its clip rectangle
    // The clip 10..20 holds 10 x 10 cleared pixels; the extra one is the inverted pixel at (3, 4),
    // outside the clip and therefore untouched.
    EXPECT_EQ(countNot(0), 100 + 1);
    EXPECT_EQ(px(10, 10), rgb(1, 2, 3));
}

// The global palette effect reaches the plain primitives but not the blended ones.
TEST_F(Prims, PaletteEffectOnPlainMembers) {
    g_PalFXGlobal.invert = 1;
    // The invert flag is written straight into the global effect, so a new stamp goes with it
    // before anything is drawn.
    g_PalFXGlobal.stamp = PalFX_NewStamp();
    g_Render.Pixel(1, 1, 0);
    g_Render.Fill(2, 2, 2, 2, 0);
    g_Render.FillAdd(3, 3, 3, 3, rgb(1, 1, 1));
    EXPECT_EQ(px(1, 1), 0xFFFF);
    EXPECT_EQ(px(2, 2), 0xFFFF);
    // An inverted colour would have added far more than 1 to each channel of the black target, so
    // this value shows that the effect was left out.
    EXPECT_EQ(px(3, 3), rgb(1, 1, 1));
}

// A raw 16-bit target (no surface): clear writes exactly its pixels.
TEST_F(Prims, ClearRawTarget) {
    SprSet *raw = SprSet_Create(0, 1);
    ASSERT_NE(raw, nullptr);
    std::vector<uint16_t> block(7 * 5 + 8, 0xABCD);
    SpriteRec rec;
    // The size is in bytes: 7 columns by 5 rows of 2-byte pixels, 70 in all. The vector is 8
    // elements longer than the image.
    ASSERT_EQ(Sprite_Init(SPR_COPY, &rec, SPRITE_RAW, block.data(), 7 * 5 * 2, 7, 5, 16, 0, 0), 1);
    ASSERT_EQ(SprSet_AddSprite(raw, &rec, 0, 0), 1);
    ASSERT_EQ(Render_SelectTarget(raw, 0), 1);
    EXPECT_EQ(g_RenderTarget.pixelCount, 35);
    g_Render.Clear(rgb(1, 1, 1));
    // Results are read from the sprite held by the set, since that is what was selected as the
    // target. The pointer is used up to the free at the end of the test.
    const uint16_t *pix = static_cast<const uint16_t *>(SprSet_GetSprite(raw, 0)->data);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(pix[i], rgb(1, 1, 1)) << i;
    // The rectangle is far larger than the target, so the fill has to stop at the 7 x 5 bounds.
    // Index 34 is the last pixel, row 4 and column 6: 4 * 7 + 6.
    g_Render.Fill(0, 0, 100, 100, rgb(2, 2, 2));
    EXPECT_EQ(pix[34], rgb(2, 2, 2));
    // Selects another target before the set is freed, so the renderer does not go on pointing at
    // released memory.
    Render_SelectTarget(target, 0);
    SprSet_Free(raw);
}

TEST_F(Prims, SelectTargetRefusesWhatCannotBeDrawnInto) {
    EXPECT_EQ(Render_SelectTarget(target, 5), 0);
    // A null set is no error: it selects the screen, which is why the capture below returns
    // g_Video.screen. An index without a sprite, as above, gives 0.
    EXPECT_EQ(Render_SelectTarget(nullptr, 0), 1);
    EXPECT_EQ(g_RenderTarget.width, 320);
    EXPECT_EQ(g_RenderTarget.pixelCount, 0);
    EXPECT_EQ(Render_CaptureScreen(), g_Video.screen);
    ASSERT_EQ(Render_SelectTarget(target, 0), 1);
    EXPECT_EQ(Render_CaptureScreen(), surface); // the very surface being drawn
    // In the 5-6-5 layout full red is 0xF800 and full blue 0x001F, which together make 0xF81F.
    EXPECT_EQ(Video_MapRGB(255, 0, 255), 0xF81Fu);
}

TEST_F(Prims, PresentBlitsTheFrameAndRunsTheHook) {
    g_Render.Fill(0, 0, 319, 239, rgb(0, 0, 31));
    g_Render.Fill(10, 20, 30, 40, rgb(31, 0, 0));
    // The hook is a plain function pointer, so its lambda cannot capture locals and reports
    // through statics. Statics survive a repeated run of the test, hence the counter is set to 0
    // by hand.
    static int hookCalls;
    static SprSet *hookSet;
    static void *hookUser;
    hookCalls = 0;
    int installer = 0; // whoever installs the hook hands it its data
    Render_PrePresentUser = &installer;
    Render_PrePresentHook = [](void *user, SprSet *set, int) {
        ++hookCalls;
        hookSet = set;
        hookUser = user;
        Render_SelectTarget(nullptr, 0); // the hook may change the target
        // Blackens the screen's corner pixel. The check of (0, 0) at the end still wants blue, so
        // the frame has to be copied after the hook has run.
        g_Render.Fill(0, 0, 0, 0, 0);
    };
    // A small clip set before presenting must come back afterwards, although the hook selects
    // another target. It must not cut the presented frame either: (300, 200) lies outside it and
    // is still expected to be blue.
    Render_SetClip(5, 5, 50, 50);
    g_Render.Present(target, 0, 0, 0, 320, 240);
    Render_PrePresentHook = nullptr;
    // installer is a local, so neither its address nor the hook may stay installed after this
    // test.
    Render_PrePresentUser = nullptr;
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookSet, target);
    EXPECT_EQ(hookUser, &installer);
    EXPECT_EQ(g_RenderTarget.set, target); // restored
    EXPECT_EQ(g_RenderClip.x1, 5);
    SDL_Surface *screen = g_Video.screen;
    ASSERT_NE(screen, nullptr);
    // Rows are found by pitch, which counts bytes and may exceed twice the width; x is then
    // applied in 16-bit pixels.
    auto spx = [&](int x, int y) {
        return reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(screen->pixels) +
                                                  y * screen->pitch)[x];
    };
    EXPECT_EQ(spx(15, 25), rgb(31, 0, 0));
    EXPECT_EQ(spx(300, 200), rgb(0, 0, 31));
    EXPECT_EQ(spx(0, 0), rgb(0, 0, 31));
}

TEST_F(Prims, VideoModeZeroIgnoresTheWindowSize) {
    // The window request of 640 x 480 is accepted but has no effect in this mode: the window takes
    // the game size of 320 x 240.
    ASSERT_EQ(Video_SetMode(320, 0, 240, 640, 480, 16), 1);
    EXPECT_EQ(g_Video.windowWidth, 320);
    EXPECT_EQ(g_Video.windowHeight, 240);
    // Setting a mode drops the selected set and leaves the screen as target, so the fixture's
    // target has to be selected again after it.
    EXPECT_EQ(g_RenderTarget.set, nullptr);
    Render_SelectTarget(target, 0);
}

TEST_F(Prims, ResizeInModeZeroTakesTheNewSize) {
    Video_Resize(200, 150);
    EXPECT_EQ(g_Video.gameWidth, 200);
    EXPECT_EQ(g_Video.windowHeight, 150);
    ASSERT_NE(g_Video.screen, nullptr);
    // The surface is read through g_Video.screen after each resize, because a pointer kept from
    // before may no longer be the current screen.
    EXPECT_EQ(g_Video.screen->w, 200);
    Video_Resize(320, 240);
    EXPECT_EQ(g_Video.screen->w, 320);
}

// A renderer built apart registers its backend for a mode; selecting a mode installs that
// backend's table and sprite services, and callers see only the table.
TEST_F(Prims, BackendsAreSelectedByMode) {
    static int cleared;
    cleared = 0;
    // Static, because the lambdas below use it without a capture and the registered entry hands
    // out its address. The empty braces leave unset slots null, which is why Fill and the software
    // sprite call are expected to be null once this table is installed.
    static RenderBackend gl{};
    gl.apiVersion = RENDER_API_VERSION;
    gl.name = "opengl";
    gl.Clear = [](uint32_t c) { cleared = static_cast<int>(c); };
    gl.MapRGB = [](int r, int g, int b) {
        return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
               static_cast<uint32_t>(b & 0xFF) << 16;
    };
    static const RenderBootstrap entry = {.name = "opengl",
                                          .mode = RENDERMODE_OPENGL,
                                          .available = [] { return 1; },
                                          .create = [](int version) -> const RenderBackend * {
                                              return version == RENDER_API_VERSION ? &gl : nullptr;
                                          }};
    ASSERT_EQ(Render_RegisterBackend(&entry), 1);
    ASSERT_EQ(Render_SelectBackend(RENDERMODE_OPENGL), 1);
    EXPECT_STREQ(g_Render.name, "opengl");
    EXPECT_EQ(g_Render.Fill, nullptr);
    // This backend packs red into the lowest byte, so 1, 2, 3 becomes 0x030201. The matching value
    // shows that Video_MapRGB goes through the installed table; under the same packing, red 9
    // reaches Clear as plain 9.
    EXPECT_EQ(Video_MapRGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(g_SpriteBackend.drawSoftware, nullptr);
    g_Render.Clear(Video_MapRGB(9, 0, 0));
    EXPECT_EQ(cleared, 9);
    // A backend built for another version of the table is not used: a table of another
    // version, or a create() that refuses the version asked for.
    gl.apiVersion = RENDER_API_VERSION + 1;
    EXPECT_EQ(Render_SelectBackend(RENDERMODE_OPENGL), 0);
    // A failed selection leaves an empty table and not the previous one, so the return value must
    // be checked before anything is drawn.
    EXPECT_EQ(g_Render.Clear, nullptr);
    gl.apiVersion = RENDER_API_VERSION;
    static const RenderBootstrap old = {"opengl", RENDERMODE_OPENGL, [] { return 1; },
                                        [](int) -> const RenderBackend * { return nullptr; }};
    // A second entry for the same mode takes the place of the first. gl has its proper version
    // again by now, so the refusal that follows can come only from the new create().
    ASSERT_EQ(Render_RegisterBackend(&old), 1);
    EXPECT_EQ(Render_SelectBackend(RENDERMODE_OPENGL), 0);
    EXPECT_EQ(g_Render.Clear, nullptr);
    // With no usable backend installed, setting a video mode fails as well.
    EXPECT_EQ(Video_SetMode(320, 0, 240, 320, 240, 16), 0);

    // Brings the system backend back in the order it needs: table first, then the video mode, then
    // the target, since setting a mode drops the target.
    ASSERT_EQ(Render_SelectBackend(RENDERMODE_SYSTEM), 1);
    EXPECT_STREQ(g_Render.name, "system");
    EXPECT_NE(g_Render.Fill, nullptr);
    EXPECT_NE(g_SpriteBackend.drawSoftware, nullptr);
    EXPECT_EQ(g_SpriteBackend.usesTextures, 0);
    EXPECT_EQ(g_SpriteBackend.decodeAtLoad, 0);
    ASSERT_EQ(Video_SetMode(320, 0, 240, 320, 240, 16), 1);
    Render_SelectTarget(target, 0);
}

// Every built-in backend speaks the table's version and names its mode; the software modes
// share the primitives and keep sprites in system memory, mode 1 decoding them at load.
TEST_F(Prims, BuiltInBackends) {
    // The software modes share the software primitives; mode 2 has its own and textures.
    const struct {
        const char *name;
        int mode;
        int decodeAtLoad;
        bool software;
    } expected[] = {{"system", RENDERMODE_SYSTEM, 0, true},
                    {"openglscreen", RENDERMODE_OPENGLSCREEN, 1, true},
                    {"opengl", RENDERMODE_OPENGL, 1, false}};
    int n = 0;
    // The list ends with a null pointer. The check on n comes before expected[n] is read, so an
    // additional backend fails the test instead of reading past the array.
    for (const RenderBootstrap *const *b = g_RenderBootstraps; *b; ++b, ++n) {
        ASSERT_LT(n, 3);
        SCOPED_TRACE((*b)->name);
        EXPECT_STREQ((*b)->name, expected[n].name);
        EXPECT_EQ((*b)->mode, expected[n].mode);
        // create() has to refuse a version it was not built for, which is what lets
        // Render_SelectBackend turn such a backend away.
        EXPECT_EQ((*b)->create(RENDER_API_VERSION + 1), nullptr);
        const RenderBackend *t = (*b)->create(RENDER_API_VERSION);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->apiVersion, RENDER_API_VERSION);
        EXPECT_STREQ(t->name, expected[n].name);
        // Compares with the table installed at the moment, so the test relies on a software mode
        // being active when it starts.
        EXPECT_EQ(t->Fill == g_Render.Fill, expected[n].software);
        EXPECT_NE(t->Present, nullptr);
        EXPECT_NE(t->OpenWindow, nullptr);
        EXPECT_EQ(t->windowIsGameSize, expected[n].software ? 1 : 0);
        EXPECT_EQ(t->ReadScreen != nullptr, !expected[n].software);
        EXPECT_EQ(t->SetBorderlessFullscreen == nullptr, expected[n].software);
        ASSERT_NE(t->sprites, nullptr);
        EXPECT_EQ(t->sprites->usesTextures, expected[n].software ? 0 : 1);
        EXPECT_EQ(t->sprites->decodeAtLoad, expected[n].decodeAtLoad);
    }
    // Catches a list that is too short, which the loop alone would pass without complaint.
    EXPECT_EQ(n, 3);
}

} // namespace
