// The motif loader over the kit's default motif, the screen sizing, the storyboard loop's
// skip logic and the match layer of the frame loop over the stand-in match, each with a
// recording loop context.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/characters/player.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/match/match.h"
#include "engine/match/palfxlist.h"
#include "engine/match/roster.h"
#include "engine/match/training.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/screens/matchscreens.h"
#include "engine/runtime/screens/storyboardloop.h"
#include "engine/runtime/screens/titlescreen.h"
#include "engine/runtime/base/timer.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "tests/common/testfight.h"
#include "tests/graphics/sprdata_sffwriter.h"
#include "tests/runtime/shell_test_support.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

// A match that plays no fight: it reports its begin and finish through the trace hook and, once
// loaded, ends after g_fakeMatchFrames ticks (-1 never) with side 1 the winner and the loop
// finishing with its fade-out. Its tick and picture report themselves too; the picture is the
// match's own.
int g_fakeMatchFrames = 60;
int g_fakeMatchTickResult = 0;
void FakeTrace(const char *step) {
    if (g_MatchTrace) g_MatchTrace(step);
}
void FakeBegin(MatchState *) {
    FakeTrace("Match_LoadAssets");
}
void FakeFinish(MatchState *) {
    FakeTrace("Match_Finish");
}
int FakeTick(MatchState *, MatchLoop *loop, int, const int *, int) {
    FakeTrace("exports.tick");
    if (g_fakeMatchFrames >= 0 && !*loop->exitFlag && loop->frame + 1 >= g_fakeMatchFrames) {
        GameVars->match->winningSide = 1;
        *loop->exitFlag = 1;
    }
    return g_fakeMatchTickResult;
}
void FakeDraw(MatchState *ms, const MatchDrawRequest *r) {
    FakeTrace("exports.draw");
    Match_Draw(ms, r);
}
const MatchExports kFakeMatch = {.version = MATCH_EXPORTS_VERSION,
                                 .begin = FakeBegin,
                                 .tick = FakeTick,
                                 .draw = FakeDraw,
                                 .finish = FakeFinish};

struct FastClock {
    static int64_t now;
    static int64_t Counter() { return now += 20000; }
    static void Sleep(int ms) { now += (int64_t)ms * 1000; }
};
int64_t FastClock::now = 0;

class MotifLayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::string("motif_") + info->name();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::copy(
            TK_GAME_DIR, dir,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        GameVarsRec *g = GameVars;
        g->gameWidth = 320;
        g->gameHeight = 240;
        g->gameWidthF = 320;
        g->gameHeightF = 240;
        g->depth = 16;
        g->frameSkipLimit = -1;
        g->hideDevBanner = 1;
        g->speedup = 1;
        ASSERT_EQ(Render_Init(), 1);
        Render_SelectBackend(0);
        ASSERT_EQ(Video_SetMode(320, 0, 240, 320, 240, 16), 1);
        g->screenBuffer = RenderTarget_Create(16, 320, 240);
        ASSERT_NE(g->screenBuffer, nullptr);
        Render_SelectTarget(g->screenBuffer, 0);
        g->sprLayer1 = SprList_Create(32);
        ASSERT_EQ(KeyEventRing_Create(&g->input->keyEvents, 32), 1);
        Keys_SetDefaults();
        Keyboard_Init();
        ASSERT_EQ(Input_Init(), 1);
        g_CloseWindow = 0;
        TimerClock c{.counter = FastClock::Counter,
                     .frequency = 1000000,
                     .highResolution = 1,
                     .sleepMs = FastClock::Sleep};
        Timer_SetClock(&c);
        Timer_Init();
        TTF_Init();
        g->systemFont[0] = Font_Load("font/sys-small.def", 0);
        g->systemFont[1] = Font_Load("font/sys-large.def", 0);
        std::snprintf(g->motif->motifDir, sizeof g->motif->motifDir, "data/");
        std::snprintf(g->motif->motifFile, sizeof g->motif->motifFile, "system.def");
        GameVars->matchExports = &kFakeMatch;
        g_MatchTrace = Record;
        g_fakeMatchFrames = 60;
        g_fakeMatchTickResult = 0;
        trace.clear();
    }
    void TearDown() override {
        GameVarsRec *g = GameVars;
        g_MatchTrace = nullptr;
        GameVars->matchExports = Match_Exports();
        Motif_Unload(&tkt::Match());
        Font_Free(g->systemFont[0]);
        Font_Free(g->systemFont[1]);
        TTF_Quit();
        Input_Shutdown();
        Keyboard_Release();
        KeyEventRing_Free(&g->input->keyEvents);
        SprList_Free(g->sprLayer1);
        Render_SelectTarget(nullptr, 0);
        SprSet_Free(g->screenBuffer);
        Render_PrePresentHook = nullptr;
        Render_Shutdown();
        Timer_SetClock(nullptr);
        ASSERT_EQ(chdir(".."), 0);
    }

    // Replaces `from` by `to` in data/system.def.
    void EditMotif(const std::string &from, const std::string &to) {
        std::string text = shelltest::ReadFile("data/system.def");
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        shelltest::WriteFile("data/system.def", text);
    }

    static std::vector<std::string> trace;
    static void Record(const char *step) { trace.push_back(step); }

    std::string dir;
    shelltest::ScopedGameVars vars;
};
std::vector<std::string> MotifLayerTest::trace;

// ---- motif ----------------------------------------------------------------------

TEST_F(MotifLayerTest, DefaultMotifLoads) {
    shelltest::TakeLog();
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1) << shelltest::ErrorText();
    // The screens' groups are read in the order the game flow's table gives, each once.
    const std::string log = shelltest::TakeLog();
    std::string groups;
    for (size_t p = log.find("Load ["); p != std::string::npos; p = log.find("Load [", p + 1))
        groups += log.substr(p + 6, log.find(']', p) - p - 6) + ",";
    EXPECT_EQ(groups, "Title Info,Option Info,Select Info,VS Screen,Victory Screen,Demo Mode,Continue Screen,"
                      "Game Over Screen,Win Screen,Survival Results Screen,Default Ending,End Credits,");
    MotifVars *m = GameVars->motif;
    EXPECT_EQ(m->motifLocalW, 320);
    EXPECT_EQ(m->motifLocalH, 240);
    EXPECT_EQ(m->localCenterX, 159);
    EXPECT_EQ(m->motifScale, 1.0);
    EXPECT_EQ(m->loaded, 1);
    ASSERT_NE(m->sprites, nullptr);
    EXPECT_GE(SprSet_FindSprite(m->sprites, 0, 0), 0);
    EXPECT_EQ(m->sounds, nullptr) << "no sound set while the mixer is closed";
    for (int i : {1, 2, 3, 4})
        EXPECT_NE(m->fonts[i], nullptr) << i;
    EXPECT_EQ(m->fonts[0], nullptr);
    EXPECT_EQ(m->fonts[3]->type, FONT_TRUETYPE);
    for (int i = 0; i < MOTIF_BG_COUNT; ++i)
        EXPECT_NE(m->backgrounds[i], nullptr) << i;
    EXPECT_STREQ(Title_Info(m).itemNames[0], "ARCADE");
    EXPECT_STREQ(Title_Info(m).itemNames[10], "EXIT");
    EXPECT_EQ(Title_Info(m).itemFont.index, 1);
    EXPECT_EQ(Title_Info(m).itemActiveFont.bank, 1);
    EXPECT_EQ(Title_Info(m).cursorMove.group, 100);
    EXPECT_EQ(Title_Info(m).boxCursor[0], -70);
    EXPECT_EQ(m->demo.titleWaitTime, -1) << "read only when the demo is enabled";
    EXPECT_EQ(Continue_Info(m).enabled, 1);
    EXPECT_EQ(Continue_Info(m).cont.kind, ELEM_TEXT);
    EXPECT_STREQ(Continue_Info(m).cont.text, "CONTINUE?");
    EXPECT_EQ(Versus_Info(m).player[0].kind, ELEM_SPRITE) << "the character's portrait by default";
    EXPECT_EQ(Versus_Info(m).player[1].facing, -1);
    EXPECT_NE(std::string(m->infoboxText).find("\n\nCharacters"), std::string::npos) << m->infoboxText;
    EXPECT_STREQ(m->selectPath, "select.def");
}

// A screen's settings stay in the motif record between loads: the next load reads its group over
// them, and an optional group the next motif lacks leaves the settings the last one gave.
TEST_F(MotifLayerTest, ScreenSettingsLastAcrossLoads) {
    MotifVars *m = GameVars->motif;
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1) << shelltest::ErrorText();
    ASSERT_EQ(WinScreen_Info(m).poseTime, 300);
    ASSERT_EQ(Title_Info(m).menuPosY, 150);
    Motif_Unload(&tkt::Match());
    EditMotif("[Win Screen]", "[No Win Screen]");
    EditMotif("menu.pos = 159,150", "menu.pos = 159,120");
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1) << shelltest::ErrorText();
    EXPECT_EQ(WinScreen_Info(m).poseTime, 300) << "kept: the group is absent";
    EXPECT_EQ(WinScreen_Info(m).fadeInTime, 32);
    EXPECT_EQ(Title_Info(m).menuPosY, 120) << "read over";
    EXPECT_EQ(Title_Info(m).fadeInTime, 10);
}

// A screen's settings record is made zeroed on its first use in the size of the screen's type and
// found again by the screen's state; asked for in another size, it is refused: the program stops
// with the reason rather than hand a record too small for the type asked for.
TEST(MotifScreenSettings, ARecordIsFoundByItsStateAndRefusedInAnotherSize) {
    MotifVars motif{};
    struct Small {
        int a;
    };
    struct Large {
        int a, b[16];
    };
    Small &first = Motif_Settings<Small>(&motif, 7);
    EXPECT_EQ(first.a, 0);
    first.a = 5;
    EXPECT_EQ(&Motif_Settings<Small>(&motif, 7), &first);
    EXPECT_EQ(Motif_Settings<Large>(&motif, 8).b[15], 0) << "another state, another record";
    EXPECT_EXIT(Motif_Settings<Large>(&motif, 7), ::testing::ExitedWithCode(1),
                "The settings of screen 7 are 4 bytes, not 68");
    EXPECT_EQ(Motif_Settings<Small>(&motif, 7).a, 5);
    Motif_FreeScreenSettings(&motif);
}

TEST_F(MotifLayerTest, MissingRequiredPartsGiveTheirMessage) {
    struct Case {
        const char *from, *to, *message;
    } cases[] = {
        {"[Files]", "[NoFiles]", "Can't access [Files]\n"},
        {"spr = system.sff", "", "Missing spr file name in [Files]\n"},
        {"spr = system.sff", "spr = none.sff", "Can't find file none.sff"},
        {"spr = system.sff", "spr = system.def", "Can't load system.def: not a sprite archive\n"},
        {"spr = system.sff", "spr = /dev/zero",
         "Can't read file /dev/zero: not a regular file (character device)"},
        {"[Title Info]", "[NoTitle]", "Can't access [Title Info]\n"},
        {"[Option Info]", "[NoOption]", "Can't access [Option Info]\n"},
        {"[Select Info]", "[NoSelect]", "Can't access [Select Info]\n"},
        {"rows = 2", "rows = 0",
         "Select grid needs at least one row and one column (rows = 0, columns = 6)\n"},
        {"columns = 6", "", "Select grid needs at least one row and one column (rows = 2, columns = 0)\n"},
        {"[VS Screen]", "[NoVS]", "Can't access [VS Screen]\n"},
        {"[TitleBG Back]", "[NoTitleBG]", "Error loading TitleBG\n"},
        {"[VersusBG Back]", "[NoVersusBG]", "Error loading VersusBG\n"},
        {"[SelectBG Back]", "[NoSelectBG]", "Error loading SelectBG\n"},
        {"[OptionBG Back]", "[NoOptionBG]", "Error loading OptionBG\n"},
        {"fight = fight.def", "fight = nofight.def", "Error loading fight data: nofight.def\n"},
    };
    std::string original = shelltest::ReadFile("data/system.def");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        shelltest::WriteFile("data/system.def", original);
        EditMotif(c.from, c.to);
        shelltest::ClearErrors();
        EXPECT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 0);
        EXPECT_NE(shelltest::ErrorText().find(c.message), std::string::npos) << shelltest::ErrorText();
        // A failed load leaves nothing behind (the leak check of the sanitizer build).
        EXPECT_EQ(GameVars->motif->sprites, nullptr);
        EXPECT_EQ(GameVars->motif->fonts[1], nullptr);
    }
    shelltest::WriteFile("data/system.def", original);
    std::remove("data/system.def");
    shelltest::ClearErrors();
    EXPECT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 0);
    EXPECT_NE(shelltest::ErrorText().find("Can't open data/system.def: No such file or directory\n"),
              std::string::npos);
}

TEST_F(MotifLayerTest, MissingVictoryBackgroundStillLoadsAndReloads) {
    EditMotif("[VictoryBG Back]", "[NoVictoryBG]");
    shelltest::TakeLog();
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1) << shelltest::ErrorText();
    EXPECT_EQ(GameVars->motif->backgrounds[MOTIF_BG_VICTORY], nullptr);
    EXPECT_NE(shelltest::TakeLog().find("VictoryBG...Error loading VictoryBG\nSelectBG..."),
              std::string::npos);
    // Unload for a match and reload: the sprites and backgrounds come back; twice over, nothing
    // is left behind.
    for (int round = 0; round < 2; ++round) {
        Motif_UnloadForMatch();
        EXPECT_EQ(GameVars->motif->loaded, 0);
        EXPECT_EQ(GameVars->motif->sprites, nullptr);
        EXPECT_EQ(GameVars->motif->backgrounds[MOTIF_BG_TITLE], nullptr);
        Motif_Reload();
        EXPECT_EQ(GameVars->motif->loaded, 1);
        EXPECT_NE(GameVars->motif->sprites, nullptr);
        EXPECT_NE(GameVars->motif->backgrounds[MOTIF_BG_TITLE], nullptr);
    }
    std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Unloading system background data...sprite data...OK\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Reloading system sprite data...Reloading system background data...OK\n"),
              std::string::npos)
        << log;
    Motif_Unload(&tkt::Match());
    Motif_Unload(&tkt::Match());
    // Loaded afresh after an unload.
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1);
}

TEST_F(MotifLayerTest, LocalSpaceAndScreenAspect) {
    EditMotif("localcoord = 320,240", "localcoord = 0,0");
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1);
    EXPECT_EQ(GameVars->motif->motifLocalW, 1);
    EXPECT_EQ(GameVars->motif->motifLocalH, 1);
    GameVars->gameWidth = 640;
    GameVars->gameHeight = 480;
    struct Case {
        double w, h;
        int fit;
        int width, height;
    } cases[] = {{4, 3, 1, 640, 480}, {16, 9, 1, 640, 360}, {1, 10, 1, 410, 4096}, {16, 9, 0, 640, 480}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_EQ(SetScreenAspect(c.w, c.h, c.fit), 1);
        EXPECT_EQ(GameVars->gameWidthF, c.width);
        EXPECT_EQ(GameVars->gameHeightF, c.height);
        EXPECT_EQ(g_RenderTarget.width, c.width);
        EXPECT_EQ(g_RenderTarget.height, c.height);
        EXPECT_EQ(GameVars->currentTarget, GameVars->screenBuffer);
    }
}

TEST_F(MotifLayerTest, FontSpecsRead) {
    std::string text = "[G]\na = 3,2,-1,10,20,30\nb = 12\nc = 4\n";
    shelltest::WriteFile("spec.def", text);
    TxtParse *tp = TP_Open("spec.def");
    ASSERT_NE(tp, nullptr);
    ASSERT_GE(TP_FindGroup(tp, "G"), 0);
    FontSpec s;
    EXPECT_EQ(FontSpec_Read(&s, tp, "a"), 1);
    EXPECT_EQ(s.index, 3);
    EXPECT_EQ(s.bank, 2);
    EXPECT_EQ(s.alignment, -1);
    EXPECT_EQ(s.blue, 30);
    EXPECT_EQ(FontSpec_Read(&s, tp, "b"), 1);
    EXPECT_EQ(s.index, -1) << "outside 0..9";
    EXPECT_EQ(FontSpec_Read(&s, tp, "c"), 1);
    EXPECT_EQ(s.red, 256);
    EXPECT_EQ(FontSpec_Read(&s, tp, "none"), 0);
    EXPECT_EQ(s.index, -1);
    TP_Free(tp);
}

// ---- storyboard loop --------------------------------------------------------------

// Wraps the storyboard's logic: at given frames it sets the frame's menu commands, key or
// pause flag before the storyboard's own logic runs, and records the frames.
struct StoryboardDriver {
    int pressAt = -1;   // frame with an action button
    int escapeAt = -1;  // frame with Escape
    int pauseFrom = -1; // frames from here on are paused
    int pauseTo = -1;   // ... until this one
    int finishAt = -1;  // frame where the test ends the loop itself
    int frames = 0;
    int pressedFrame = -1;
    static StoryboardDriver *current;
    static int Logic(LoopContext *ctx, void *user) {
        StoryboardDriver *d = current;
        int frame = d->frames++;
        GameVars->paused = d->pauseFrom >= 0 && frame >= d->pauseFrom && frame < d->pauseTo;
        if (frame == d->pressAt) ctx->menuCommands |= 0x10;
        if (frame == d->escapeAt) ctx->key = KEY_ESCAPE, ctx->quitRequested = 1; // as the runner does
        if (frame == d->finishAt || frame > 100) ctx->finishing = 1, ctx->fadeOutCount = 0;
        int before = ctx->finishing;
        Storyboard_LoopLogic(ctx, user);
        if (!before && ctx->finishing) d->pressedFrame = frame;
        return 1;
    }
};
StoryboardDriver *StoryboardDriver::current = nullptr;

TEST_F(MotifLayerTest, StoryboardSkips) {
    struct Case {
        const char *name;
        StoryboardDriver driver;
        int frames; // frames the loop ran
    };
    std::vector<Case> cases;
    {
        StoryboardDriver d;
        d.pressAt = 3;
        // The button's frame and four more: five frames of fade.
        cases.push_back({"a button fades for 5 frames", d, 3 + 5});
    }
    {
        StoryboardDriver d;
        d.pressAt = 3;
        d.escapeAt = 5;
        cases.push_back({"Escape during the fade ends on the next frame", d, 6});
    }
    {
        StoryboardDriver d;
        d.escapeAt = 2;
        cases.push_back({"Escape first starts the same fade", d, 2 + 5});
    }
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        GameVars->paused = 0;
        LoopContext ctx;
        LoopCtx_InitStoryboard(&ctx, nullptr, &shelltest::Running());
        EXPECT_EQ(ctx.mode, LoopMode::Storyboard);
        EXPECT_EQ(ctx.match, &shelltest::Running()) << "the loop runs over the run's match";
        EXPECT_EQ(ctx.frameRate, 60);
        EXPECT_EQ(ctx.needsMotif, 1);
        EXPECT_EQ(ctx.fadeOutTime, 0);
        EXPECT_EQ(ctx.update, nullptr);
        EXPECT_EQ(ctx.logic, Storyboard_LoopLogic);
        ctx.noMatchLayer = 1;
        ctx.logic = StoryboardDriver::Logic;
        StoryboardDriver::current = &c.driver;
        RunLoop(&ctx);
        EXPECT_EQ(c.driver.frames, c.frames);
        EXPECT_EQ(GameVars->fade->fadeOut, 1);
        EXPECT_EQ(GameVars->fade->duration, 5);
    }
    // Paused frames ignore buttons; once unpaused the storyboard runs on.
    StoryboardDriver d;
    d.pressAt = 3;
    d.pauseFrom = 1;
    d.pauseTo = 8;
    d.finishAt = 12;
    GameVars->paused = 0;
    LoopContext ctx;
    LoopCtx_InitStoryboard(&ctx, nullptr, &shelltest::Running());
    ctx.noMatchLayer = 1;
    ctx.logic = StoryboardDriver::Logic;
    StoryboardDriver::current = &d;
    RunLoop(&ctx);
    EXPECT_EQ(d.pressedFrame, -1) << "the button was ignored";
    EXPECT_EQ(d.frames, 13);
    GameVars->paused = 0;
}

// The storyboard player fits the storyboard's space into the motif's, centred: a 320 x 120
// storyboard on the 320 x 240 motif shown at 640 x 480 is drawn at scale 2 from 60 motif units
// down, 120 pixels.
TEST_F(MotifLayerTest, StoryboardPlaysFittedToTheScreen) {
    GameVarsRec *g = GameVars;
    g->gameWidth = g->gameWidthF = 640;
    g->gameHeight = g->gameHeightF = 480;
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1) << shelltest::ErrorText();
    ASSERT_EQ(g->motif->motifScale, 2.0);
    sfftest::Bytes rgba(1024, 0);
    rgba[5 * 4] = 255, rgba[5 * 4 + 3] = 255; // colour 5 is red
    sfftest::Pal2 pal;
    pal.group = pal.number = 1;
    pal.colours = 256;
    pal.rgba = rgba;
    sfftest::Spr2 square;
    square.group = square.number = 0;
    square.width = square.height = 4;
    square.axisX = square.axisY = 0;
    square.format = 0; // raw
    square.depth = 8;
    square.pixels = sfftest::Bytes(16, 5);
    sfftest::Bytes sff = sfftest::WriteV2(0x02000100u, {pal}, {square});
    shelltest::WriteFile("data/fit.sff", std::string(sff.begin(), sff.end()));
    shelltest::WriteFile("data/fit.sb", "[Info]\nlocalcoord = 320,120\n[SceneDef]\nspr = fit.sff\n"
                                        "[Scene 1]\nlayer0.anim = 1\nend.time = 3\n"
                                        "[Begin Action 1]\n0,0, 0,0, -1\n");
    shelltest::TakeLog();
    Storyboard_Play(GameVars->motif, "data/fit.sb", &shelltest::Running());
    std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Playing storyboard data/fit.sb: scene\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Finished playing storyboard data/fit.sb: scene\n"), std::string::npos) << log;
    SDL_Surface *screen = RenderTarget_GetSurface(g->screenBuffer, 0);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->w, 640);
    auto at = [&](int x, int y) {
        return ((const uint16_t *)((const uint8_t *)screen->pixels + y * screen->pitch))[x];
    };
    EXPECT_EQ(at(0, 120), 0xF800) << "the layer's corner at the storyboard's corner";
    EXPECT_EQ(at(7, 127), 0xF800) << "4 x 4 drawn at scale 2";
    EXPECT_NE(at(8, 128), 0xF800);
    EXPECT_NE(at(0, 60), 0xF800) << "offsets in screen pixels, not motif units";
    // It fits into the motif it is handed: on a motif of the storyboard's own 320 x 120 space the
    // layer's corner is the screen's.
    MotifVars wide = *g->motif; // a copy that shares the loaded data: nothing of it is freed
    wide.motifLocalH = 120;
    Storyboard_Play(&wide, "data/fit.sb", &shelltest::Running());
    EXPECT_EQ(at(0, 0), 0xF800) << "fitted into the motif handed";
    EXPECT_NE(at(0, 120), 0xF800);
    // A missing file and one that does not load are logged, and nothing plays.
    Storyboard_Play(GameVars->motif, "data/none.sb", &shelltest::Running());
    shelltest::WriteFile("data/bad.sb", "[SceneDef]\nspr = fit.sff\n");
    Storyboard_Play(GameVars->motif, "data/bad.sb", &shelltest::Running());
    log = shelltest::TakeLog();
    EXPECT_NE(log.find("Storyboard file not found: data/none.sb\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error loading storyboard: Need at least one [Scene] type act\nCutscene error reading "
                       "./data/bad.sb\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Finished playing storyboard data/bad.sb"), std::string::npos);
}

// ---- match layer ------------------------------------------------------------------

SDL_Event JoyButton(int joystick, int button, bool down) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    ev.jbutton.which = (Uint8)joystick;
    ev.jbutton.button = (Uint8)button;
    ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return ev;
}

SDL_Event Key(int sym) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.sym = (SDLKey)sym;
    return ev;
}

// The match screen's context, its screen context set up for a match of the kind given.
ScreenContext &MatchScreen(MatchMode mode = MatchMode::Ordinary) {
    static ScreenContext screen;
    screen = Gameflow_ScreenContext(GAMEFLOW_MATCH, &shelltest::Running());
    screen.matchMode = mode;
    return screen;
}

LoopContext MatchContext(int frames, MatchMode mode = MatchMode::Ordinary) {
    g_fakeMatchFrames = frames;
    LoopContext ctx;
    MatchLoop_Setup(&ctx, &MatchScreen(mode));
    return ctx;
}

TEST_F(MotifLayerTest, MatchLayerDrawOrder) {
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1);
    GameVars->sysDataPresent = 1;
    shelltest::Running().debugDisplay = 1;
    LoopContext ctx = MatchContext(1);
    RunLoop(&ctx);
    std::free(ctx.user);
    // The first frame: the tick, then the match picture in the layer's order (the fight
    // screen's passes between them are the fight screen's own); the runtime reaches the match
    // through the table it holds.
    std::vector<std::string> want = {
        "Match_LoadAssets",    "MatchRun_Tick",           "exports.tick",
        "exports.draw",        "Match_DrawShadows",       "Match_DrawPersistentAnims 2",
        "Match_DrawPlayers",   "Match_DrawExplods 0",     "Match_DrawAfterImages",
        "Match_DrawExplods 1", "Match_DrawSystemExplods", "Match_DrawPersistentAnims 1",
        "Match_DrawExplods 2", "Match_DrawClsn",
    };
    ASSERT_GE(trace.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + (long)want.size()), want);
    EXPECT_EQ(trace.back(), "Match_Finish");
    // The match ran its frames: the fade-out of 10 after the match's one tick.
    EXPECT_EQ(ctx.frameCount, 11);
    EXPECT_EQ(Render_PrePresentHook, nullptr) << "the overlay goes with the layer";
}

// The match asks the runtime where the screen's reference point stands on the stage (the
// animations it places on the screen keep their place there as the camera moves): the answer
// comes from the camera of the match that asks, whichever it is.
TEST_F(MotifLayerTest, TheCameraOriginIsThatOfTheMatchThatAsks) {
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1);
    const MatchImports imports = MatchRun_Imports(GameVars->matchHost);
    ASSERT_NE(imports.cameraOrigin, nullptr);
    MatchState *other = MatchState_Create(&imports);
    ASSERT_NE(other, nullptr);
    MatchState *ms = &tkt::Match();
    const CameraVars saved = ms->camera;
    auto place = [](MatchState *m, float drawOffsetX, float x, float y) {
        m->camera.drawOffsetX = drawOffsetX;
        m->camera.x = x;
        m->camera.screenOffsetY = 0.0f;
        m->camera.zoom = 1.0f;
        m->camera.y = y;
    };
    place(ms, 0.5f, 10.0f, 3.0f);
    place(other, 0.25f, -20.0f, 7.0f);
    double first[2] = {-1, -1}, second[2] = {-1, -1};
    imports.cameraOrigin(ms, &first[0], &first[1]);
    imports.cameraOrigin(other, &second[0], &second[1]);
    EXPECT_DOUBLE_EQ(first[0], 170.0); // 320 units across the screen: 320 * 0.5 + 10
    EXPECT_DOUBLE_EQ(first[1], 3.0);
    EXPECT_DOUBLE_EQ(second[0], 60.0); // 320 * 0.25 - 20
    EXPECT_DOUBLE_EQ(second[1], 7.0);
    MatchState_Free(other);
    ms->camera = saved;
}

// The match tells the engine of each demo fight's end: once [Demo Mode] intro.waitcycles of them
// have ended, the title plays its intro again and the count starts afresh.
TEST_F(MotifLayerTest, TheTitlePlaysItsIntroAgainAfterTheDemosCycles) {
    GameVarsRec *g = GameVars;
    const MatchImports imports = MatchRun_Imports(g->matchHost);
    ASSERT_NE(imports.demoFightEnded, nullptr);
    const int savedCycles = g->motif->demo.introWaitCycles;
    g->motif->demo.introWaitCycles = 2;
    g->match->demoMatchCount = 0;
    g->motif->introPlayed = 1;
    imports.demoFightEnded();
    EXPECT_EQ(g->match->demoMatchCount, 1);
    EXPECT_EQ(g->motif->introPlayed, 1) << "one cycle is not yet the wait";
    imports.demoFightEnded();
    EXPECT_EQ(g->match->demoMatchCount, 0);
    EXPECT_EQ(g->motif->introPlayed, 0) << "the second cycle lets the title play its intro";
    g->motif->demo.introWaitCycles = savedCycles;
}

// A match reload starts the next match afresh: the variables both sides kept between matches
// are cleared before the match loads again.
TEST_F(MotifLayerTest, AMatchReloadClearsThePersistentVariables) {
    for (int side = 1; side <= 2; ++side) {
        PersistBlock *b = Player_PersistBlock(&tkt::Match().persist, side, 0, 0);
        ASSERT_NE(b, nullptr);
        b->var[3] = 7;
        b->fvar[2] = 1.5f;
    }
    shelltest::Running().matchReloadRequest = 1;
    LoopContext ctx = MatchContext(1);
    RunLoop(&ctx);
    std::free(ctx.user);
    EXPECT_EQ(shelltest::Running().matchReloadRequest, 0);
    for (int side = 1; side <= 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_EQ(Player_PersistBlock(&tkt::Match().persist, side, 0, 0)->var[3], 0);
        EXPECT_EQ(Player_PersistBlock(&tkt::Match().persist, side, 0, 0)->fvar[2], 0.0f);
    }
}

// A SuperPause that darkens the screen: in the match's frame the stage's and the fight
// screen's records are darkened most, every other player's less, the pausing player's not at
// all; a pause without darkening changes nothing.
TEST_F(MotifLayerTest, ADarkeningPauseDarkensTheRecords) {
    MatchState *ms = &tkt::Match();
    PalFX stage{}, fight{}, pauser{}, other{};
    const uint32_t stageMask[PALFX_MASK_WORDS] = {PALFX_MASK_BG, 0, 0, 0, 0};
    const uint32_t fightMask[PALFX_MASK_WORDS] = {PALFX_MASK_ALL, 0, 0, 0, 0};
    const uint32_t pauserMask[PALFX_MASK_WORDS] = {0, 1u << 0, 0, 0, 0};
    const uint32_t otherMask[PALFX_MASK_WORDS] = {0, 1u << 1, 0, 0, 0};
    for (int darken = 1; darken >= 0; --darken) {
        SCOPED_TRACE(darken);
        PalFXList_Clear(&ms->palFX, &ms->stage);
        ASSERT_EQ(PalFXList_Add(&ms->palFX, &stage, stageMask), 1);
        ASSERT_EQ(PalFXList_Add(&ms->palFX, &fight, fightMask), 1);
        ASSERT_EQ(PalFXList_Add(&ms->palFX, &pauser, pauserMask), 1);
        ASSERT_EQ(PalFXList_Add(&ms->palFX, &other, otherMask), 1);
        PauseRec &pause = ms->fight.pause[1];
        std::memset(&pause, 0, sizeof pause);
        pause.time = 30;
        pause.darken = darken;
        // What the SuperPause controller of the player in slot 1 leaves: every player but it.
        for (int i = 0; i < PALFX_MASK_WORDS; ++i)
            pause.darkenMask[i] = i == 1 || i == 3 ? ~pauserMask[i] : pauserMask[i];
        Match_BeginLoop(ms);
        int exitFlag = 0, exitValue = 0;
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, 0, 0};
        Match_Exports()->tick(ms, &loop, 0, nullptr, 0);
        const int dark = darken ? 80 : 256, blueDark = darken ? 128 : 256;
        const int held = darken ? 128 : 256, blueHeld = darken ? 192 : 256;
        for (const PalFX *fx : {&stage, &fight}) {
            EXPECT_EQ(fx->mulR, dark);
            EXPECT_EQ(fx->mulG, dark);
            EXPECT_EQ(fx->mulB, blueDark);
        }
        EXPECT_EQ(other.mulR, held);
        EXPECT_EQ(other.mulB, blueHeld);
        EXPECT_EQ(pauser.mulR, 256);
        EXPECT_EQ(pauser.mulB, 256);
    }
    PalFXList_Clear(&ms->palFX, &ms->stage);
    std::memset(&ms->fight.pause[1], 0, sizeof ms->fight.pause[1]);
}

TEST_F(MotifLayerTest, PauseAndFrameStep) {
    // Pause on the first frame does nothing; later it pauses; Scroll Lock steps one frame.
    struct KeyAt {
        int frame, key;
    };
    static std::vector<KeyAt> keys;
    static std::vector<int> paused;
    keys = {{3, KEY_PAUSE}, {6, 302}, {9, KEY_PAUSE}};
    paused.clear();
    LoopContext ctx = MatchContext(-1);
    static int frame;
    frame = 0;
    // A Pause waiting when the loop starts reaches the first frame.
    ctx.init = [](LoopContext *c, void *u) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = (SDLKey)KEY_PAUSE;
        SDL_PushEvent(&ev);
        return MatchLoop_Init(c, u);
    };
    // The keys pushed in frame k's update are the frame key of frame k (counted from 0).
    ctx.logic = [](LoopContext *c, void *) {
        paused.push_back(GameVars->paused);
        if (frame++ > 14) c->quitRequested = 1;
        return 1;
    };
    ctx.update = [](LoopContext *c, void *u) {
        for (const KeyAt &k : keys)
            if (k.frame == frame) {
                SDL_Event ev;
                std::memset(&ev, 0, sizeof ev);
                ev.type = SDL_KEYDOWN;
                ev.key.keysym.sym = (SDLKey)k.key;
                SDL_PushEvent(&ev);
            }
        return MatchLoop_Update(c, u);
    };
    RunLoop(&ctx);
    std::free(ctx.user);
    ASSERT_GE(paused.size(), 12u);
    // Frame 0 read the first Pause (no frame had run: ignored); frame 3 paused; frame 6 stepped
    // one frame and paused again; frame 9 ended the pause.
    std::vector<int> want = {0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<int>(paused.begin(), paused.begin() + 12), want);
    GameVars->paused = 0;
}

// A pad has no Pause key: in a training match the Start button of a pad a player plays with
// (its code in the player's joystick set, here the shipped one: button 9 of a pad with two axes
// and a hat) pauses the match, which opens the training menu, as Pause does on the keyboard; the
// keyboard's Pause still does. Not in another match, not the Start of a pad nobody plays with,
// not a release, and not before the first frame has run.
TEST_F(MotifLayerTest, APadsStartPausesATrainingMatch) {
    GameVarsRec *g = GameVars;
    InputVars *in = g->input;
    const struct Case {
        const char *name;
        MatchMode matchMode;
        int player;                   // the player who plays with the pad (-1: nobody)
        std::vector<SDL_Event> press; // pushed on frame 3, read on frame 4
        int pausedFrom;               // -1: never
    } cases[] = {
        {"training, player 1's pad",
         MatchMode::Training,
         0,
         {JoyButton(0, 8, true), JoyButton(0, 8, false)},
         4},
        {"training, player 2's pad", MatchMode::Training, 1, {JoyButton(1, 8, true)}, 4},
        {"training, the keyboard's Pause", MatchMode::Training, -1, {Key(KEY_PAUSE)}, 4},
        {"training, another button of the pad", MatchMode::Training, 0, {JoyButton(0, 0, true)}, -1},
        {"training, a pad nobody plays with", MatchMode::Training, -1, {JoyButton(0, 8, true)}, -1},
        {"another match", MatchMode::Ordinary, 0, {JoyButton(0, 8, true)}, -1},
    };
    static std::vector<int> paused;
    static const Case *now;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        now = &c;
        paused.clear();
        for (int p = 0; p < 2; ++p) {
            in->usesJoystick[p] = p == c.player;
            for (int slot = 0; slot < KEYSET_SLOTS; ++slot)
                in->joyActive[p][slot] = KEY_NONE_JOYSTICK;
            if (p == c.player) in->joyActive[p][KEYSLOT_START] = p * 32 + 17;
        }
        Joy_AttachLayout(0, 2, 1, 12);
        Joy_AttachLayout(1, 2, 1, 12);
        LoopContext ctx = MatchContext(-1, c.matchMode);
        // Frames are counted here: a paused loop holds its own frame counter.
        ctx.logic = [](LoopContext *l, void *u) {
            const int frame = (int)paused.size();
            paused.push_back(GameVars->paused);
            if (frame == 3)
                for (SDL_Event ev : now->press)
                    SDL_PushEvent(&ev);
            const int r = MatchLoop_Logic(l, u);
            // A paused loop does not fade out: the pause ends with the case.
            if (frame >= 8) {
                GameVars->paused = 0;
                l->quitRequested = 1;
            }
            return r;
        };
        RunLoop(&ctx);
        std::free(ctx.user);
        ASSERT_GE(paused.size(), 8u);
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(paused[f], c.pausedFrom >= 0 && f >= c.pausedFrom) << "frame " << f;
        if (c.pausedFrom >= 0) {
            EXPECT_EQ(shelltest::Running().trainingMenuActive && Training_MenuShown(&tkt::Match()),
                      c.matchMode == MatchMode::Training);
        }
        g->paused = 0;
        g_UserPause = 0;
        Joy_CloseAll();
    }
    // The press that pauses is not also the menu's (where Start ends the pause); on the first
    // frame no frame has run, so nothing pauses.
    in->usesJoystick[0] = 1;
    in->joyActive[0][KEYSLOT_START] = 17;
    shelltest::Running().trainingMenuActive = 1;
    LoopContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.match = &shelltest::Running();
    ctx.joyEvent = 17;
    ctx.lastInput = KEY_RETURN;
    MatchLayer_Keys(&ctx);
    EXPECT_EQ(g->paused, 0) << "the first frame";
    ctx.frameCount = 1;
    MatchLayer_Keys(&ctx);
    EXPECT_EQ(g->paused, 1);
    EXPECT_EQ(ctx.lastInput, 0);
    g->paused = 0;
    g_UserPause = 0;
    shelltest::Running().trainingMenuActive = 0;
    in->usesJoystick[0] = 0;
}

// With debug mode allowed and a match loaded, Ctrl+D steps the debug overlay through the active
// players of the table (slots 1 and 5 here, slot 2 empty) and past the last one turns the
// overlay and the debug display off; without a match it only switches the display.
TEST_F(MotifLayerTest, CtrlDStepsTheOverlayThroughTheActivePlayers) {
    MatchState *ms = &tkt::Match();
    static PlayerRec one{}, helper{};
    one.fight = helper.fight = &ms->fight;
    PlayerTable *t = &tkt::Match().players;
    t->slots[1] = &one;
    t->slots[5] = &helper;
    Player_SetActive(&tkt::Match().players, 1, 1);
    Player_SetActive(&tkt::Match().players, 5, 1);
    GameVarsRec *g = GameVars;
    g->allowDebugMode = 1;
    RunningMatch *m = &shelltest::Running();
    m->matchLoaded = 1;
    g_KeyModifiers = KMOD_LCTRL;
    LoopContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.match = m;
    ctx.key = 'd';
    std::vector<int> overlay, display;
    for (int i = 0; i < 3; ++i) {
        DebugKeys_Handle(&ctx);
        overlay.push_back(m->overlayPlayer);
        display.push_back(m->debugDisplay);
    }
    EXPECT_EQ(overlay, (std::vector<int>{1, 5, 0}));
    EXPECT_EQ(display, (std::vector<int>{1, 1, 0}));
    m->matchLoaded = 0;
    DebugKeys_Handle(&ctx);
    EXPECT_EQ(m->overlayPlayer, 0);
    EXPECT_EQ(m->debugDisplay, 1) << "no match: the display alone";
    g->allowDebugMode = 0;
    DebugKeys_Handle(&ctx);
    EXPECT_EQ(m->debugDisplay, 1) << "not allowed: nothing";
    g_KeyModifiers = 0;
    m->debugDisplay = 0;
    Player_SetActive(&tkt::Match().players, 1, 0);
    Player_SetActive(&tkt::Match().players, 5, 0);
    t->slots[1] = t->slots[5] = nullptr;
}

TEST_F(MotifLayerTest, CtrlFCyclesTheFrameSkipLimit) {
    GameVars->allowDebugKeys = 1;
    GameVars->speedup = 1;
    g_KeyModifiers = KMOD_LCTRL;
    LoopContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.match = &shelltest::Running();
    ctx.key = 'f';
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        DebugKeys_Handle(&ctx);
        seen.push_back(GameVars->frameSkipLimit);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2000, -1, 0}));
    // Without speed-up a limit of 2000 falls back to automatic.
    GameVars->frameSkipLimit = 2;
    GameVars->speedup = 0;
    DebugKeys_Handle(&ctx);
    EXPECT_EQ(GameVars->frameSkipLimit, -1);
    EXPECT_EQ(GameVars->rules->soundOn, 1);
    // Without Ctrl nothing changes.
    g_KeyModifiers = 0;
    DebugKeys_Handle(&ctx);
    EXPECT_EQ(GameVars->frameSkipLimit, -1);
    GameVars->speedup = 1;
}

TEST_F(MotifLayerTest, MatchRunResults) {
    struct Case {
        const char *name;
        void (*set)(MatchVars *);
        int result;
        int reload; // the console asked for the match again
    } cases[] = {
        {"reload", [](MatchVars *) {}, 11, 1},
        {"quick versus", [](MatchVars *m) { m->quickVersus = 1; }, 20, 0},
        {"demo", [](MatchVars *m) { m->demoMode = 1; }, 4, 0},
        {"survival", [](MatchVars *m) { m->seriesRunning = 1, m->survival = 1; }, 15, 0},
        {"human lost", [](MatchVars *m) { m->seriesRunning = 1, m->humanSide = 2; }, 13, 0},
        {"human won, opponents left",
         [](MatchVars *m) { m->seriesRunning = 1, m->humanSide = 1, m->opponentsLeft = 3; }, 12, 0},
        {"human won the last match, no ending",
         [](MatchVars *m) { m->seriesRunning = 1, m->humanSide = 1, m->opponentsLeft = 1; }, 16, 0},
        {"no series", [](MatchVars *) {}, 12, 0},
    };
    int32_t order[4] = {0, 1, 2, -1};
    int32_t *savedOrder = Roster_Writable()->order.entries;
    Roster_Writable()->order.entries = order;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchVars *m = GameVars->match;
        std::memset(m, 0, sizeof *m);
        c.set(m);
        const int reload = c.reload;
        shelltest::Running().matchReloadRequest = reload;
        g_fakeMatchFrames = 2;
        trace.clear();
        // A reload request reaches the layer's tick, which ends the loop; it stays set for the
        // game flow.
        if (reload)
            g_MatchTrace = [](const char *step) {
                if (std::strcmp(step, "MatchRun_Tick") == 0) shelltest::Running().matchReloadRequest = 1;
            };
        Roster_Writable()->order.position = 0;
        EXPECT_EQ(MatchLayer_Run(MatchScreen()), c.result);
        if (c.result == 12 || c.result == 16) {
            EXPECT_EQ(Roster_Writable()->order.position, m->seriesRunning ? 1 : 0)
                << "a won arcade match moves the list on";
        }
        g_MatchTrace = Record;
        if (!reload) {
            EXPECT_NE(std::find(trace.begin(), trace.end(), "MatchRun_Tick"), trace.end());
        }
    }
    Roster_Writable()->order.entries = savedOrder;
    Roster_Writable()->order.position = 0;
}

} // namespace
