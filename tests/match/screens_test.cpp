// The menu screens over the kit's default motif and configuration (copied from the game folder
// the build lays out): the title screen, the options screen and the key configuration. Their
// callbacks are driven frame by frame with the input a test gives; whole runs go through the
// frame loop with the software renderer and a frame of each is compared with a golden picture.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/records/fight.h"
#include "engine/match/matchown.h"
#include "engine/match/roster.h"
#include "engine/runtime/config/config.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/screens/keyconfig.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/runtime/screens/selectinfo.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/timer.h"
#include "engine/runtime/screens/titlescreen.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "tests/match/screen_fixture.h"
#include "tests/runtime/shell_test_support.h"

namespace {

using namespace screentest;

class ScreensTest : public ScreenFixture {};

// ---- title screen -------------------------------------------------------------------

struct TitleRun {
    LoopContext ctx;
    TitleState *state() { return (TitleState *)ctx.user; }
    TitleRun() {
        EXPECT_EQ(Title_InitContext(&ctx, ScreenFor(GAMEFLOW_TITLE)), 1);
        EXPECT_EQ(Title_Init(&ctx, ctx.user), 1);
    }
    ~TitleRun() {
        Title_Exit(&ctx, ctx.user);
        std::free(ctx.user);
    }
};

void HideItems(std::initializer_list<int> items) {
    for (int i : items)
        Title_Info(GameVars->motif).itemNames[i][0] = 0;
}

// Up and down skip hidden items and wrap; the first item is the last mode stored, or the next
// visible one; a button chooses for the player who pressed it and the screen fades out.
TEST_F(ScreensTest, TitleMenu) {
    HideItems({1, 2, 9});
    SharedScreen().gameMode = 1;
    {
        TitleRun t;
        EXPECT_EQ(t.state()->current, 3) << "a hidden last mode moves on to the next visible item";
        EXPECT_EQ(t.state()->items[9], nullptr);
        EXPECT_STREQ(t.state()->items[10], "EXIT");
        const struct {
            uint64_t menu;
            int current;
        } moves[] = {{kUp, 0}, {kUp, 10}, {kDown, 0}, {kDown, 3}, {kDown, 4}, {kUp, 3}, {kUp, 0}};
        for (const auto &m : moves) {
            Frame(&t.ctx, m.menu);
            EXPECT_EQ(t.state()->current, m.current);
        }
        Frame(&t.ctx, kDown);
        Frame(&t.ctx, kStart | kPlayer2);
        EXPECT_EQ(t.state()->chosen, 1);
        EXPECT_EQ(t.state()->player, 2);
        EXPECT_EQ(t.ctx.finishing, 1);
        EXPECT_EQ(t.ctx.fadeOutCount, Title_Info(GameVars->motif).fadeOutTime - 1);
        EXPECT_EQ(GameVars->fade->fadeOut, 1);
        // F1 and other input during the fade change nothing.
        Frame(&t.ctx, kDown, TITLE_KEY_F1);
        EXPECT_EQ(t.state()->current, 3);
        EXPECT_EQ(t.state()->box.shown, 0);
    }
    EXPECT_EQ(SharedScreen().gameMode, 3);
    EXPECT_EQ(SharedScreen().startSide, 1);
    EXPECT_NE(shelltest::TakeLog().find("Mode select init\nEnd of mode select loop\n"), std::string::npos);
}

// Escape chooses exit; Escape during the fade-out ends it at once. The title clears the select
// screen's remembered choices.
TEST_F(ScreensTest, TitleEscape) {
    Select_Info(GameVars->motif).rememberedCell[1][2][0] = 4;
    Select_Info(GameVars->motif).rememberedTeamMenu[0][1] = 3;
    TitleRun t;
    EXPECT_EQ(Select_Info(GameVars->motif).rememberedCell[1][2][0], -1);
    EXPECT_EQ(Select_Info(GameVars->motif).rememberedTeamMenu[0][1], -1);
    Frame(&t.ctx, 0, KEY_ESCAPE);
    EXPECT_EQ(t.state()->current, TITLE_ITEM_EXIT);
    EXPECT_EQ(t.ctx.finishing, 1);
    EXPECT_GT(t.ctx.fadeOutCount, 0);
    Frame(&t.ctx, 0, KEY_ESCAPE);
    EXPECT_EQ(t.ctx.fadeOutCount, 0);
}

// With every item hidden the title ends at once: a demo of VS mode when there are characters,
// the end of the program when there are none.
TEST_F(ScreensTest, TitleWithoutItems) {
    for (auto &name : Title_Info(GameVars->motif).itemNames)
        name[0] = 0;
    EXPECT_EQ(Title_Run(*ScreenFor(GAMEFLOW_TITLE)), 20);
    EXPECT_EQ(GameVars->match->demoMode, 0);
    Roster_Writable()->count = 1;
    EXPECT_EQ(Title_Run(*ScreenFor(GAMEFLOW_TITLE)), 6);
    EXPECT_EQ(GameVars->match->demoMode, 1);
    EXPECT_EQ(SharedScreen().gameMode, 1);
    EXPECT_EQ(SharedScreen().startSide, 0);
    // A closing window ends the program even with characters.
    g_CloseWindow = 1;
    EXPECT_EQ(Title_Run(*ScreenFor(GAMEFLOW_TITLE)), 20);
    EXPECT_EQ(GameVars->match->demoMode, 0);
    Roster_Writable()->count = 0;
}

// The demo starts after the motif's idle time (only with characters); input starts the count
// again; after a demo the next title starts on the first item.
TEST_F(ScreensTest, TitleIdleDemo) {
    GameVars->motif->demo.titleWaitTime = 600;
    Roster_Writable()->count = 1;
    {
        TitleRun t;
        for (int i = 0; i < 300; ++i)
            Frame(&t.ctx);
        Frame(&t.ctx, kDown);
        EXPECT_EQ(t.state()->current, 1);
        for (int i = 0; i < 600; ++i)
            Frame(&t.ctx);
        EXPECT_EQ(t.state()->chosen, 0) << "600 idle frames are not yet more than 600";
        Frame(&t.ctx);
        EXPECT_EQ(t.state()->chosen, 1);
        EXPECT_EQ(t.state()->current, TITLE_ITEM_VERSUS);
        EXPECT_EQ(GameVars->match->demoMode, 1);
        EXPECT_EQ(t.ctx.finishing, 1);
    }
    GameVars->motif->demo.titleWaitTime = -1;
    TitleRun t;
    EXPECT_EQ(t.state()->current, 0);
    EXPECT_EQ(GameVars->match->demoMode, 0);
    for (int i = 0; i < 2000; ++i)
        Frame(&t.ctx);
    EXPECT_EQ(t.state()->chosen, 0) << "no demo with a wait time of -1";
    Roster_Writable()->count = 0;
}

// F1 opens the information box (the menu is locked while it shows) and closes it again; on the
// first title of a run FirstRun opens it by itself.
TEST_F(ScreensTest, TitleInfoBox) {
    GameVars->firstRun = 1;
    {
        TitleRun t;
        EXPECT_EQ(t.state()->box.x, (640 - TITLE_BOX_WIDTH) / 2);
        EXPECT_EQ(t.state()->box.shownY, (480 - TITLE_BOX_HEIGHT) / 2);
        Frame(&t.ctx);
        EXPECT_EQ(t.state()->box.shown, 1) << "FirstRun opens the box";
        for (int i = 0; i < 60; ++i)
            Frame(&t.ctx);
        EXPECT_EQ(t.state()->box.y, t.state()->box.shownY);
        EXPECT_FLOAT_EQ(t.state()->box.progress, 1.0f);
        Frame(&t.ctx, kDown);
        Frame(&t.ctx, kA);
        EXPECT_EQ(t.state()->current, 0);
        EXPECT_EQ(t.state()->chosen, 0);
        Frame(&t.ctx, 0, TITLE_KEY_F1);
        EXPECT_EQ(t.state()->box.shown, 0);
        EXPECT_EQ(t.state()->box.moving, 1);
        for (int i = 0; i < 60; ++i)
            Frame(&t.ctx);
        EXPECT_EQ(t.state()->box.y, TITLE_BOX_HIDDEN_Y);
        EXPECT_EQ(t.state()->box.moving, 0);
        EXPECT_FLOAT_EQ(t.state()->box.progress, 0.0f);
    }
    TitleRun again;
    Frame(&again.ctx);
    EXPECT_EQ(again.state()->box.shown, 0) << "only the first title of a run";
}

// The item window scrolls by the item spacing to keep the current item in view; the shown offset
// follows smoothly.
TEST_F(ScreensTest, TitleScroll) {
    TitleRun t;
    const TitleInfo &info = Title_Info(GameVars->motif);
    for (int i = 0; i < 6; ++i)
        Frame(&t.ctx, kDown);
    EXPECT_EQ(t.state()->current, 6);
    EXPECT_FLOAT_EQ(t.state()->scrollTarget, 2.0f * info.itemSpacingY);
    EXPECT_LT(t.state()->scrollShown, t.state()->scrollTarget);
    for (int i = 0; i < 30; ++i)
        Frame(&t.ctx);
    EXPECT_FLOAT_EQ(t.state()->scrollShown, t.state()->scrollTarget);
    for (int i = 0; i < 4; ++i)
        Frame(&t.ctx, kDown);
    EXPECT_FLOAT_EQ(t.state()->scrollTarget, 6.0f * info.itemSpacingY);
    // Back to the first item: the window moves at most two items a frame.
    Frame(&t.ctx, kDown);
    EXPECT_EQ(t.state()->current, 0);
    EXPECT_FLOAT_EQ(t.state()->scrollTarget, 4.0f * info.itemSpacingY);
    Frame(&t.ctx);
    Frame(&t.ctx);
    EXPECT_FLOAT_EQ(t.state()->scrollTarget, 0.0f);
}

// The title through the frame loop: its picture once the fade-in is over, with the information
// box open, and scrolled down to the sixth item (the window shows whole items: no bottom rows of
// the item above it); Escape ends it.
TEST_F(ScreensTest, TitlePictures) {
    Script script({20, 80, 140});
    script.at[30] = [](LoopContext *ctx) { ctx->key = TITLE_KEY_F1; };
    script.at[90] = [](LoopContext *ctx) { ctx->key = TITLE_KEY_F1; };
    for (int f = 100; f < 112; f += 2)
        script.at[f] = [](LoopContext *ctx) { ctx->menuCommands = kDown; };
    script.at[160] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
    LoopContext ctx;
    ASSERT_EQ(Title_InitContext(&ctx, ScreenFor(GAMEFLOW_TITLE)), 1);
    script.Run(&ctx);
    EXPECT_EQ(SharedScreen().gameMode, TITLE_ITEM_EXIT);
    script.Expect(20, "title");
    script.Expect(80, "title_info");
    script.Expect(140, "title_scrolled");
}

// ---- options screen -----------------------------------------------------------------

struct OptionsRun {
    LoopContext ctx;
    OptionsState *state() { return (OptionsState *)ctx.user; }
    OptionsRun() {
        EXPECT_EQ(Options_InitContext(&ctx, ScreenFor(GAMEFLOW_OPTIONS)), 1);
        EXPECT_EQ(Options_Init(&ctx, ctx.user), 1);
    }
    ~OptionsRun() {
        Options_Exit(&ctx, ctx.user);
        std::free(ctx.user);
    }
};

std::string ValueText(int page, int item, int player = 0) {
    char text[64];
    Options_ValueText(page, item, player, text, (int)sizeof text);
    return text;
}

TEST_F(ScreensTest, TimeLimitSteps) {
    struct Case {
        int time, direction, result;
    } cases[] = {{20, -1, 20}, {40, -1, 20}, {99, -1, 80}, {-1, -1, 99}, {30, -1, 10}, {10, -1, 10},
                 {-1, 1, -1},  {30, 1, 50},  {60, 1, 80},  {80, 1, 99},  {99, 1, -1},  {85, 1, 85}};
    for (const Case &c : cases)
        EXPECT_EQ(Options_StepTime(c.time, c.direction), c.result) << c.time << " " << c.direction;
    // Through the screen (Time Limit is the third item of the main page): from a value the
    // configuration file gave, the steps keep its offset; from 80 they reach "None".
    GameVars->rules->timeOption = 30;
    OptionsRun o;
    Frame(&o.ctx, kDown);
    Frame(&o.ctx, kDown);
    const struct {
        uint64_t menu;
        int time;
    } steps[] = {{kRight, 50}, {kRight, 70}, {kRight, 90}, {kRight, 90}, {kLeft, 70}};
    for (const auto &step : steps) {
        Frame(&o.ctx, step.menu);
        EXPECT_EQ(GameVars->rules->timeOption, step.time);
    }
    GameVars->rules->timeOption = 80;
    Frame(&o.ctx, kRight);
    EXPECT_EQ(GameVars->rules->timeOption, 99);
    Frame(&o.ctx, kRight);
    EXPECT_EQ(GameVars->rules->timeOption, -1);
    EXPECT_EQ(ValueText(OPTIONS_PAGE_MAIN, OPT_TIME), "None");
    Frame(&o.ctx, kRight);
    EXPECT_EQ(GameVars->rules->timeOption, -1);
    Frame(&o.ctx, kLeft);
    EXPECT_EQ(GameVars->rules->timeOption, 99);
}

TEST_F(ScreensTest, OptionValueTexts) {
    GameVarsRec *g = GameVars;
    struct Case {
        int *value;
        int set;
        int page, item, player;
        const char *text;
    } cases[] = {
        {&g->rules->difficulty, 2, OPTIONS_PAGE_MAIN, OPT_DIFFICULTY, 0, "Easy 2"},
        {&g->rules->difficulty, 3, OPTIONS_PAGE_MAIN, OPT_DIFFICULTY, 0, "Medium 3"},
        {&g->rules->difficulty, 6, OPTIONS_PAGE_MAIN, OPT_DIFFICULTY, 0, "Hard 6"},
        {&g->rules->lifeOption, 150, OPTIONS_PAGE_MAIN, OPT_LIFE, 0, "150%"},
        {&g->rules->timeOption, 99, OPTIONS_PAGE_MAIN, OPT_TIME, 0, "99"},
        {&g->gameSpeedOption, 0, OPTIONS_PAGE_MAIN, OPT_SPEED, 0, "Normal"},
        {&g->gameSpeedOption, 3, OPTIONS_PAGE_MAIN, OPT_SPEED, 0, "Fast 3"},
        {&g->gameSpeedOption, -2, OPTIONS_PAGE_MAIN, OPT_SPEED, 0, "Slow 2"},
        {&g->optMasterVolume, -1, OPTIONS_PAGE_MAIN, OPT_MASTER_VOLUME, 0, "Off"},
        {&g->optWavVolume, 101, OPTIONS_PAGE_MAIN, OPT_WAV_VOLUME, 0, "Max"},
        {&g->optBgmVolume, 0, OPTIONS_PAGE_MAIN, OPT_BGM_VOLUME, 0, "0"},
        {&g->optBgmVolume, 100, OPTIONS_PAGE_MAIN, OPT_BGM_VOLUME, 0, "100"},
        {&g->input->joystickType[0], 0, OPTIONS_PAGE_INPUT, OPT_JOYSTICK, 0, "Disabled"},
        {&g->input->joystickType[1], 1, OPTIONS_PAGE_INPUT, OPT_JOYSTICK, 1, "Enabled"},
        {&g->input->joystickType[1], 6, OPTIONS_PAGE_INPUT, OPT_JOYSTICK, 1, "6 button"},
        {&g->input->joystickType[0], 20, OPTIONS_PAGE_INPUT, OPT_JOYSTICK, 0, "Pad A"},
        {&g->input->joystickType[0], 23, OPTIONS_PAGE_INPUT, OPT_JOYSTICK, 0, "Pad D"},
        {&g->rules->team1VS2Life, 200, OPTIONS_PAGE_TEAM, OPT_TEAM_LIFE, 0, "200%"},
        {&g->rules->teamLoseOnKO, 0, OPTIONS_PAGE_TEAM, OPT_TEAM_KO, 0, "Team loses"},
        {&g->rules->teamLoseOnKO, 1, OPTIONS_PAGE_TEAM, OPT_TEAM_KO, 0, "AI keeps fighting"},
        {&g->rules->teamLoseOnKO, 2, OPTIONS_PAGE_TEAM, OPT_TEAM_KO, 0, "Control AI"},
    };
    for (const Case &c : cases) {
        *c.value = c.set;
        EXPECT_EQ(ValueText(c.page, c.item, c.player), c.text);
    }
}

// Left and right keep every value in its range; both cursors of a one-column page move together.
TEST_F(ScreensTest, OptionsMainValues) {
    GameVarsRec *g = GameVars;
    g->rules->difficulty = 7;
    g->rules->lifeOption = 290;
    g->optMasterVolume = 100;
    OptionsRun o;
    for (int i = 0; i < 3; ++i)
        Frame(&o.ctx, kRight);
    EXPECT_EQ(g->rules->difficulty, 8);
    for (int i = 0; i < 10; ++i)
        Frame(&o.ctx, kLeft);
    EXPECT_EQ(g->rules->difficulty, 1);
    Frame(&o.ctx, kDown | kPlayer2);
    EXPECT_EQ(o.state()->cursor[0], 1);
    EXPECT_EQ(o.state()->cursor[1], 1);
    Frame(&o.ctx, kRight);
    Frame(&o.ctx, kRight);
    EXPECT_EQ(g->rules->lifeOption, 300);
    for (int i = 0; i < 30; ++i)
        Frame(&o.ctx, kLeft);
    EXPECT_EQ(g->rules->lifeOption, 30);
    Frame(&o.ctx, kDown);
    Frame(&o.ctx, kDown);
    for (int i = 0; i < 12; ++i)
        Frame(&o.ctx, kLeft);
    EXPECT_EQ(g->gameSpeedOption, -9);
    Frame(&o.ctx, kDown);
    Frame(&o.ctx, kRight);
    Frame(&o.ctx, kRight);
    EXPECT_EQ(g->optMasterVolume, 101);
    EXPECT_EQ(ValueText(OPTIONS_PAGE_MAIN, OPT_MASTER_VOLUME), "Max");
    Frame(&o.ctx, kUp);
    Frame(&o.ctx, kUp);
    Frame(&o.ctx, kUp);
    Frame(&o.ctx, kUp);
    Frame(&o.ctx, kUp);
    EXPECT_EQ(o.state()->cursor[0], 11) << "up from the first item wraps to the last";
    EXPECT_EQ(o.ctx.finishing, 0);
}

// F1 and F2 open the input and team pages; Escape on a sub-page returns to the main page with its
// cursor, Escape on the main page leaves the screen.
TEST_F(ScreensTest, OptionsPages) {
    GameVarsRec *g = GameVars;
    OptionsRun o;
    Frame(&o.ctx, kDown);
    Frame(&o.ctx, kDown);
    Frame(&o.ctx, 0, OPT_KEY_F2);
    EXPECT_EQ(o.state()->page, OPTIONS_PAGE_TEAM);
    EXPECT_EQ(o.state()->cursor[0], 0);
    g->rules->team1VS2Life = 290;
    Frame(&o.ctx, kRight);
    Frame(&o.ctx, kRight);
    EXPECT_EQ(g->rules->team1VS2Life, 300);
    Frame(&o.ctx, kDown);
    g->rules->teamLoseOnKO = 2; // only the configuration file gives 2
    Frame(&o.ctx, kRight);
    EXPECT_EQ(g->rules->teamLoseOnKO, 2);
    Frame(&o.ctx, kLeft);
    EXPECT_EQ(g->rules->teamLoseOnKO, 1);
    Frame(&o.ctx, kLeft);
    Frame(&o.ctx, kLeft);
    EXPECT_EQ(g->rules->teamLoseOnKO, 0);
    Frame(&o.ctx, kDown);
    Frame(&o.ctx, kA);
    EXPECT_EQ(g->rules->team1VS2Life, 200);
    EXPECT_EQ(g->rules->teamLoseOnKO, 0);
    Frame(&o.ctx, 0, KEY_ESCAPE);
    EXPECT_EQ(o.state()->page, OPTIONS_PAGE_MAIN);
    EXPECT_EQ(o.state()->cursor[0], OPT_TEAM_CONFIG) << "the main page's cursor comes back where F2 put it";
    EXPECT_EQ(o.ctx.finishing, 0);
    Frame(&o.ctx, 0, OPT_KEY_F1);
    EXPECT_EQ(o.state()->page, OPTIONS_PAGE_INPUT);
    Frame(&o.ctx, kDown); // Return to Options by the last item
    Frame(&o.ctx, kUp);
    Frame(&o.ctx, kUp);
    Frame(&o.ctx, kA);
    EXPECT_EQ(o.state()->page, OPTIONS_PAGE_MAIN);
    Frame(&o.ctx, 0, KEY_ESCAPE);
    EXPECT_EQ(o.state()->cursor[0], OPT_RETURN_MAIN);
    EXPECT_EQ(o.ctx.finishing, 1);
    EXPECT_EQ(o.ctx.fadeOutCount, Options_Info(GameVars->motif).fadeOutTime - 1);
}

// "Default Values" asks first: No keeps the values, Yes resets them; Escape in the dialog answers
// No and does not leave the screen.
TEST_F(ScreensTest, OptionsDefaultsDialog) {
    GameVarsRec *g = GameVars;
    OptionsRun o;
    Frame(&o.ctx, kUp);
    Frame(&o.ctx, kUp);
    ASSERT_EQ(o.state()->cursor[0], OPT_DEFAULTS);
    const struct {
        std::vector<std::pair<uint64_t, int>> input;
        int reset;
    } cases[] = {
        {{{kA, 0}, {kRight, 0}, {kA, 0}}, 1},
        {{{kA, 0}, {kRight, 0}, {kLeft, 0}, {kStart, 0}}, 0},
        {{{kA, 0}, {kRight, 0}, {0, KEY_ESCAPE}}, 0},
    };
    for (const auto &c : cases) {
        g->rules->difficulty = 8;
        g->rules->lifeOption = 200;
        for (const auto &in : c.input)
            Frame(&o.ctx, in.first, in.second);
        EXPECT_EQ(o.state()->dialog, OPT_DIALOG_NONE);
        EXPECT_EQ(g->rules->difficulty, c.reset ? 4 : 8);
        EXPECT_EQ(g->rules->lifeOption, c.reset ? 100 : 200);
        EXPECT_EQ(o.ctx.finishing, 0);
    }
}

// Save writes the options into data/tarko.cfg in place (comments and columns kept, nothing else
// changed); Load reads them back.
TEST_F(ScreensTest, OptionsSaveThenLoad) {
    GameVarsRec *g = GameVars;
    std::string cfg = original;
    auto replace = [](std::string &text, const std::string &from, const std::string &to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace(cfg, "Life = 100\n", "Life = 100           ; percent of the fighters' life\n");
    ASSERT_TRUE(tkt::WriteFile("data/tarko.cfg", cfg));
    Options_Load();
    g->rules->difficulty = 7;
    g->rules->lifeOption = 150;
    g->rules->timeOption = 60;
    g->gameSpeedOption = -2;
    g->optMasterVolume = 80;
    g->optWavVolume = -1;
    g->optBgmVolume = 101;
    g->rules->team1VS2Life = 200;
    g->rules->teamLoseOnKO = 1;
    OptionsRun o;
    for (int i = 0; i < 3; ++i)
        Frame(&o.ctx, kUp);
    ASSERT_EQ(o.state()->cursor[0], OPT_LOAD_SAVE);
    EXPECT_EQ(ValueText(OPTIONS_PAGE_MAIN, OPT_LOAD_SAVE), "");
    Frame(&o.ctx, kRight);
    EXPECT_EQ(o.state()->loadSave, 1);
    Frame(&o.ctx, kA);
    EXPECT_EQ(o.state()->dialog, OPT_DIALOG_MESSAGE);

    std::string want = cfg;
    const std::string options = want.substr(want.find("[Options]"));
    std::string changed = options;
    replace(changed, "Difficulty = 4\n", "Difficulty = 7\n");
    replace(changed, "Life = 100           ; percent", "Life = 150           ; percent");
    replace(changed, "Time = 99\n", "Time = 60\n");
    replace(changed, "GameSpeed = 0\n", "GameSpeed = -2\n");
    replace(changed, "Team.1VS2Life = 150\n", "Team.1VS2Life = 200\n");
    replace(changed, "Team.LoseOnKO = 0\n", "Team.LoseOnKO = 1\n");
    replace(want, options, changed);
    replace(want, "MasterVolume = 100\n", "MasterVolume = 80\n");
    replace(want, "WavVolume = 80\n", "WavVolume = 0\n");
    replace(want, "BGMVolume = 70\n", "BGMVolume = 100\n");
    EXPECT_EQ(tkt::ReadFile("data/tarko.cfg"), want);

    // The next frame's input is dropped; a button closes the message; Load reads the file back.
    Frame(&o.ctx, kLeft);
    EXPECT_EQ(o.state()->loadSave, 1);
    Frame(&o.ctx, kA);
    EXPECT_EQ(o.state()->dialog, OPT_DIALOG_NONE);
    Frame(&o.ctx, kLeft);
    EXPECT_EQ(o.state()->loadSave, 0);
    g->rules->difficulty = 1;
    g->rules->lifeOption = 30;
    g->rules->timeOption = 20;
    g->gameSpeedOption = 5;
    g->optMasterVolume = 3;
    g->rules->team1VS2Life = 100;
    Frame(&o.ctx, kA);
    EXPECT_EQ(o.state()->dialog, OPT_DIALOG_MESSAGE);
    EXPECT_EQ(g->rules->difficulty, 7);
    EXPECT_EQ(g->rules->lifeOption, 150);
    EXPECT_EQ(g->rules->timeOption, 60);
    EXPECT_EQ(g->gameSpeedOption, -2);
    EXPECT_EQ(g->optMasterVolume, 80);
    EXPECT_EQ(g->optWavVolume, -1);
    EXPECT_EQ(g->optBgmVolume, 101);
    EXPECT_EQ(g->rules->team1VS2Life, 200);
    EXPECT_EQ(g->rules->teamLoseOnKO, 1);
    EXPECT_EQ(o.ctx.finishing, 0);
}

// A save the configuration file refuses (a symbolic link, another name of the file, a
// write-protected file) leaves every file as it was and the game running: the message box says
// the options are not saved and why, the status log has the reason, a button closes the box and
// the screen goes on.
TEST_F(ScreensTest, RefusedOptionsSaveShowsWhyAndGoesOn) {
    const struct Case {
        const char *what;
        std::function<void()> make;
        const char *reason;
    } cases[] = {
        {"a symbolic link",
         [] {
             ASSERT_EQ(rename("data/tarko.cfg", "data/real.cfg"), 0);
             ASSERT_EQ(symlink("real.cfg", "data/tarko.cfg"), 0);
         },
         "Can't write data/tarko.cfg: a symbolic link (to real.cfg)"},
        {"a hard link", [] { ASSERT_EQ(link("data/tarko.cfg", "data/twin.cfg"), 0); },
         "Can't write data/tarko.cfg: a hard link: the file has 2 names"},
        {"write-protected", [] { ASSERT_EQ(chmod("data/tarko.cfg", 0444), 0); },
         "Can't write data/tarko.cfg: it is write-protected (mode 0444)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system("rm -f data/tarko.cfg data/real.cfg data/twin.cfg"), 0);
        ASSERT_TRUE(tkt::WriteFile("data/tarko.cfg", original));
        c.make();
        const std::string before = tkt::FileFingerprint("data/tarko.cfg") +
                                   tkt::FileFingerprint("data/real.cfg") +
                                   tkt::FileFingerprint("data/twin.cfg");
        shelltest::TakeLog();
        GameVars->rules->difficulty = 7;
        OptionsRun o;
        for (int i = 0; i < 3; ++i)
            Frame(&o.ctx, kUp);
        Frame(&o.ctx, kRight);
        Frame(&o.ctx, kA);
        EXPECT_EQ(o.state()->dialog, OPT_DIALOG_MESSAGE);
        EXPECT_STREQ(o.state()->saveError, c.reason);
        EXPECT_NE(shelltest::TakeLog().find(std::string(c.reason) + "; the options are not saved\n"),
                  std::string::npos);
        EXPECT_EQ(tkt::FileFingerprint("data/tarko.cfg") + tkt::FileFingerprint("data/real.cfg") +
                      tkt::FileFingerprint("data/twin.cfg"),
                  before);
        Frame(&o.ctx);
        Frame(&o.ctx, kA);
        EXPECT_EQ(o.state()->dialog, OPT_DIALOG_NONE);
        Frame(&o.ctx, kDown);
        EXPECT_EQ(o.state()->cursor[0], OPT_DEFAULTS) << "the screen goes on";
        EXPECT_EQ(o.ctx.finishing, 0);
        chmod("data/tarko.cfg", 0644);
    }
    // What the box shows, through the frame loop.
    ASSERT_EQ(std::system("rm -f data/tarko.cfg data/real.cfg data/twin.cfg"), 0);
    ASSERT_TRUE(tkt::WriteFile("data/real.cfg", original));
    ASSERT_EQ(symlink("real.cfg", "data/tarko.cfg"), 0);
    Script script({30});
    script.at[20] = [](LoopContext *ctx) { ctx->menuCommands = kUp; };
    script.at[21] = [](LoopContext *ctx) { ctx->menuCommands = kUp; };
    script.at[22] = [](LoopContext *ctx) { ctx->menuCommands = kUp; };
    script.at[23] = [](LoopContext *ctx) { ctx->menuCommands = kRight; };
    script.at[24] = [](LoopContext *ctx) { ctx->menuCommands = kA; };
    script.at[40] = [](LoopContext *ctx) { ctx->menuCommands = kA; };
    script.at[45] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
    LoopContext ctx;
    ASSERT_EQ(Options_InitContext(&ctx, ScreenFor(GAMEFLOW_OPTIONS)), 1);
    script.Run(&ctx);
    script.Expect(30, "options_save_refused");
    EXPECT_EQ(tkt::ReadFile("data/real.cfg"), original);
}

// The input page: each player's joystick type; "Joystick Config" does nothing while no player
// uses a joystick; the key and joystick configurations run from here and come back.
TEST_F(ScreensTest, OptionsInputPage) {
    GameVarsRec *g = GameVars;
    OptionsRun o;
    Frame(&o.ctx, 0, OPT_KEY_F1);
    ASSERT_EQ(o.state()->page, OPTIONS_PAGE_INPUT);
    Frame(&o.ctx, kDown | kPlayer2);
    EXPECT_EQ(o.state()->cursor[0], 0);
    EXPECT_EQ(o.state()->cursor[1], 1);
    // No joystick here: asking for one leaves the type, but nobody uses a joystick.
    Frame(&o.ctx, kRight | kPlayer2);
    EXPECT_EQ(g->input->joystickType[1], 1);
    EXPECT_EQ(g->input->usesJoystick[1], 0);
    shelltest::TakeLog();
    Frame(&o.ctx, 0, OPT_KEY_F2);
    EXPECT_EQ(shelltest::TakeLog().find("Config pads menu"), std::string::npos);
    Frame(&o.ctx, kLeft | kPlayer2);
    EXPECT_EQ(g->input->joystickType[1], 0);

    // With a joystick: the type gives player 2 its joystick keys.
    Joy_AttachLayout(0, 0, 1, 12);
    Frame(&o.ctx, kRight | kPlayer2);
    EXPECT_EQ(g->input->usesJoystick[1], 1);
    EXPECT_EQ(std::memcmp(g->input->joyActive[1], g->input->joyConfigured[1], sizeof(KeySet)), 0);
    EXPECT_EQ(g->input->joyActive[0][5], KEY_NONE_JOYSTICK);
    PushKey(KEY_ESCAPE);
    Frame(&o.ctx, 0, OPT_KEY_F2);
    PushKey(KEY_ESCAPE);
    Frame(&o.ctx, 0, OPT_KEY_F1);
    EXPECT_NE(shelltest::TakeLog().find("Config pads menu\nSetting up input\n"), std::string::npos);
    // "Default Values" turns the player's joystick off.
    Frame(&o.ctx, kDown | kDown | kPlayer2);
    Frame(&o.ctx, kDown | kPlayer2);
    ASSERT_EQ(o.state()->cursor[1], OPT_INPUT_DEFAULTS);
    Frame(&o.ctx, kA | kPlayer2);
    EXPECT_EQ(g->input->joystickType[1], 0);
    EXPECT_EQ(g->input->usesJoystick[1], 0);
    EXPECT_EQ(Joy_IsOpen(), 0) << "nobody uses a joystick: closed";
    Frame(&o.ctx, 0, KEY_ESCAPE);
    EXPECT_EQ(o.state()->page, OPTIONS_PAGE_MAIN);
}

// The options screen through the frame loop: the main page with its "Default Values" question,
// and the input page.
TEST_F(ScreensTest, OptionsPictures) {
    Script script({30, 60});
    script.at[20] = [](LoopContext *ctx) { ctx->menuCommands = kUp; };
    script.at[21] = [](LoopContext *ctx) { ctx->menuCommands = kUp; };
    script.at[22] = [](LoopContext *ctx) { ctx->menuCommands = kA; };
    script.at[40] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
    script.at[45] = [](LoopContext *ctx) { ctx->key = OPT_KEY_F1; };
    script.at[70] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
    script.at[75] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
    LoopContext ctx;
    ASSERT_EQ(Options_InitContext(&ctx, ScreenFor(GAMEFLOW_OPTIONS)), 1);
    script.Run(&ctx);
    script.Expect(30, "options");
    script.Expect(60, "options_input");
    const std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Options screen init\n"), std::string::npos);
    EXPECT_NE(log.find("End of options screen loop\n"), std::string::npos);
}

// ---- key configuration ---------------------------------------------------------------

std::vector<int> Entries(const int *set) {
    std::vector<int> out;
    for (int slot : kKeyConfigSlots)
        out.push_back(set[slot]);
    return out;
}

// Escape in the middle of "Config all" gives the player's eleven entries back; Escape then leaves.
TEST_F(ScreensTest, KeyConfigEscapeRestores) {
    const std::vector<int> before = Entries(GameVars->input->keysConfigured[0]);
    for (int key : {282, (int)'a', (int)'b', (int)KEY_ESCAPE, (int)KEY_ESCAPE})
        PushKey(key);
    EXPECT_EQ(KeyConfig_Run(GameVars->motif, &tkt::Match(), 0, 100), 108) << "eight frames before the exit";
    EXPECT_EQ(Entries(GameVars->input->keysConfigured[0]), before);
    EXPECT_NE(shelltest::TakeLog().find("Setting up input\n"), std::string::npos);
}

// "Config all" for player 2 assigns the eleven entries in the menu's order (space: not used);
// F3 gives player 1 its default keys.
TEST_F(ScreensTest, KeyConfigAssigns) {
    PushKey(283);
    for (int key : {'q', 'w', 'e', 'r', 't', ' ', 'u', 'i', 'o', 'p', '['})
        PushKey(key);
    PushKey(284);
    PushKey(KEY_ESCAPE);
    KeyConfig_Run(GameVars->motif, &tkt::Match(), 0, 0);
    const std::vector<int> p2 = {'q', 'w', 'e', 'r', 't', KEY_NONE_KEYBOARD, 'u', 'i', 'o', 'p', '['};
    EXPECT_EQ(Entries(GameVars->input->keysConfigured[1]), p2);
    const int *set = GameVars->input->keysConfigured[1];
    EXPECT_EQ(set[1], 'q') << "Up is the jump slot";
    EXPECT_EQ(set[2], 'r') << "Right is slot 2";
    const std::vector<int> p1 = {273, 274, 276, 275, 44, 46, 47, 108, 59, 39, 13};
    EXPECT_EQ(Entries(GameVars->input->keysConfigured[0]), p1);
    // The key names shown.
    char text[64];
    struct Case {
        int joystick, code;
        const char *text;
    } cases[] = {{0, 273, "up"},
                 {0, 'q', "q"},
                 {0, 322, SDL_GetKeyName((SDLKey)322)},
                 {0, 323, ""},
                 {0, 400, ""},
                 {0, KEY_NONE_KEYBOARD, "Not used"},
                 {1, KEY_NONE_JOYSTICK, "Not used"},
                 {1, 33, "B-01"},
                 {1, 43, "B-11"},
                 {1, 5, "A-05"}};
    for (const Case &c : cases) {
        KeyConfig_CodeText(c.joystick, c.code, text, (int)sizeof text);
        EXPECT_STREQ(text, c.text) << c.code;
    }
}

// The joystick menu: "Default" for player 2 gives 33..43; joystick presses assign (keyboard keys
// other than space and Escape do not), and the players who use a joystick get the new set.
TEST_F(ScreensTest, KeyConfigJoystick) {
    GameVarsRec *g = GameVars;
    Joy_AttachLayout(0, 0, 1, 16);
    g->input->usesJoystick[0] = 1;
    PushKey(285);
    PushKey(KEY_ESCAPE);
    KeyConfig_Run(GameVars->motif, &tkt::Match(), 1, 0);
    const std::vector<int> b = {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
    EXPECT_EQ(Entries(g->input->joyConfigured[1]), b);

    // Joystick only: a button chooses "Config all", eleven buttons assign, the hat goes down to
    // "Exit" and a button leaves.
    PushJoyButton(0, 0);
    for (int button = 1; button <= 11; ++button)
        PushJoyButton(0, button);
    PushKey('x');
    for (int i = 0; i < 2; ++i) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = SDL_JOYHATMOTION;
        ev.jhat.value = SDL_HAT_DOWN;
        SDL_PushEvent(&ev);
        ev.jhat.value = SDL_HAT_CENTERED;
        SDL_PushEvent(&ev);
    }
    PushJoyButton(0, 0);
    KeyConfig_Run(GameVars->motif, &tkt::Match(), 1, 0);
    const std::vector<int> a = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Entries(g->input->joyConfigured[0]), a);
    EXPECT_EQ(Entries(g->input->joyActive[0]), a) << "player 1 uses a joystick";
    EXPECT_NE(Entries(g->input->joyActive[1]), b) << "player 2 does not";

    // Space stores "not used".
    PushKey(282);
    for (int i = 0; i < 11; ++i)
        PushKey(' ');
    PushKey(KEY_ESCAPE);
    KeyConfig_Run(GameVars->motif, &tkt::Match(), 1, 0);
    EXPECT_EQ(Entries(g->input->joyConfigured[0]), std::vector<int>(11, KEY_NONE_JOYSTICK));
}

// The key configuration's picture while player 1's second entry waits for its key.
TEST_F(ScreensTest, KeyConfigPicture) {
    Script script({3});
    for (int key : {282, (int)'a', (int)KEY_ESCAPE, (int)KEY_ESCAPE})
        PushKey(key);
    KeyConfig_Run(GameVars->motif, &tkt::Match(), 0, 0);
    script.Expect(3, "keyconfig");
}

} // namespace
