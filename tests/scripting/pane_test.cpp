// The console pane drawn by the software renderer: the weighted red fill over the screen, the
// output lines from the newest upward, the prompt with the edit line and the caret, compared
// with a golden picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "tests/common/render_fixture.h"
#include "tests/scripting/scripting_support.h"

namespace {

class PaneEnv : public rt::SceneEnv {
  protected:
    void SetUp() override {
        rt::SceneEnv::SetUp();
        GameVars->gameWidthF = 320;
        GameVars->gameHeightF = 240;
        font = Font_Load(TK_GAME_DIR "/font/sys-small.def", 0);
        ASSERT_NE(font, nullptr);
        GameVars->consoleFont = font;
        ASSERT_EQ(Console_Create(&shelltest::Running()), 1);
        ASSERT_EQ(g_Console->pane.font, font);
        ASSERT_EQ(g_Console->pane.ownsFont, 0);
        // The pane is 300 pixels high, made for the 480 lines of the default game; here it is
        // cut to fit the 240 lines of the test's screen.
        EXPECT_EQ(g_Console->pane.height, 300);
        EXPECT_EQ(g_Console->pane.width, 300);
        g_Console->pane.height = 200;
    }
    void TearDown() override {
        Console_Destroy();
        GameVars->consoleFont = nullptr;
        Font_Free(font);
        rt::SceneEnv::TearDown();
    }
    // Pixels in white, the colour of the text and the caret.
    int whites() const {
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                n += px(x, y) == 0xFFFF;
        return n;
    }
    shelltest::ScopedGameVars vars;
    Font *font = nullptr;
};

TEST_F(PaneEnv, DrawsOverTheScreen) {
    background();
    std::vector<uint16_t> before(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            before[y * 320 + x] = px(x, y);
    Console_Draw(); // hidden: nothing
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 5)
            ASSERT_EQ(px(x, y), before[y * 320 + x]);
    for (int i = 1; i <= 30; ++i)
        Console_Printf("output line %d", i);
    Console_Print("help - Displays a list of commands\n");
    Console_Toggle();
    for (const char *c = "tarko.log(1)"; *c; ++c)
        scripting::Key((unsigned char)*c, (unsigned char)*c);
    for (int i = 0; i < 4; ++i)
        scripting::Key(276); // the caret before "(1)"
    Console_Draw();
    rt::expectGolden("console_pane", surface, "scripting/golden");
    // Outside the pane (10, 10) .. (309, 209) the screen is as it was; inside, away from the
    // text, the background is darkened under the red.
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3) {
            uint16_t was = before[y * 320 + x], now = px(x, y);
            bool inside = x >= 10 && x < 310 && y >= 10 && y < 210;
            if (!inside) {
                ASSERT_EQ(now, was) << x << "," << y;
            } else if (x > 250) {
                ASSERT_LE(now & 0x07E0, was & 0x07E0) << x << "," << y;
                ASSERT_LE(now & 0x001F, was & 0x001F) << x << "," << y;
            }
        }
    // The clip is the whole target again afterwards.
    EXPECT_EQ(g_RenderClip.x1, 0);
    EXPECT_EQ(g_RenderClip.y1, 0);
    EXPECT_EQ(g_RenderClip.x2, 320);
    EXPECT_EQ(g_RenderClip.y2, 240);
}

// The caret blinks: 30 frames shown, 30 hidden.
TEST_F(PaneEnv, CaretBlinks) {
    Console_Toggle();
    fillTarget(0);
    Console_Draw();
    int withCaret = whites();
    for (int i = 0; i < 30; ++i)
        Console_TickBlink();
    fillTarget(0);
    Console_Draw();
    int without = whites();
    EXPECT_LT(without, withCaret);
    for (int i = 0; i < 30; ++i)
        Console_TickBlink();
    fillTarget(0);
    Console_Draw();
    EXPECT_EQ(whites(), withCaret);
    // A key press shows the caret at once.
    for (int i = 0; i < 30; ++i)
        Console_TickBlink();
    scripting::Key(278);
    fillTarget(0);
    Console_Draw();
    EXPECT_EQ(whites(), withCaret);
}

} // namespace
