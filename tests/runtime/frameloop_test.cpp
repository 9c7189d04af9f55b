// Frame loop with a recording loop context, frame skipping behind a clock the
// test drives, F12 screenshots, the game flow over the screens' stand-ins, and
// the loop's and the focus handling's music calls through the music host.
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "engine/audio/bgm.h"
#include "engine/audio/sound.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/motif/motif.h"
#include "engine/match/matchhost.h"
#include "engine/match/matchown.h"
#include "engine/match/matchstate.h"
#include "engine/match/roster.h"
#include "engine/runtime/input/input.h"
#include "engine/support/platform.h"
#include "engine/runtime/startup/startup.h"
#include "engine/support/stream.h"
#include "engine/runtime/base/timer.h"
#include "engine/support/txtparse.h"
#include "tests/runtime/shell_test_support.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/match/match.h"
#include "engine/records/fight.h"

namespace {

// Microsecond clock that moves 1 us per read and by the slept time.
struct TestClock {
    static int64_t now;
    static int64_t Counter() { return now++; }
    static void Sleep(int ms) { now += (int64_t)ms * 1000; }
    static void Install() {
        now = 5000000;
        TimerClock c{.counter = Counter, .frequency = 1000000, .highResolution = 1, .sleepMs = Sleep};
        Timer_SetClock(&c);
        Timer_Init();
    }
};
int64_t TestClock::now = 0;

// prefix + the number in three digits + suffix.
std::string Numbered(const char *prefix, int n, const char *suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03i%s", prefix, n, suffix);
    return name;
}

class LoopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::string("loop_") + info->name();
        mkdir(dir.c_str(), 0755);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (int i = 0; i < 100; ++i) { // screenshots of an earlier run
            char name[32];
            std::snprintf(name, sizeof name, "tarko%03i.png", i);
            std::remove(name);
        }
        GameVarsRec *g = GameVars;
        g->gameWidth = 64;
        g->gameHeight = 48;
        g->keepAspect = 1;
        g->frameSkipLimit = -1;
        g->hideDevBanner = 1;
        ASSERT_EQ(Render_Init(), 1);
        Render_SelectBackend(0);
        ASSERT_EQ(Video_SetMode(64, 0, 48, 64, 48, 16), 1);
        g->screenBuffer = RenderTarget_Create(16, 64, 48);
        ASSERT_NE(g->screenBuffer, nullptr);
        g->sprLayer1 = SprList_Create(32);
        ASSERT_EQ(KeyEventRing_Create(&g->input->keyEvents, 32), 1);
        Keys_SetDefaults();
        Keyboard_Init();
        ASSERT_EQ(Input_Init(), 1);
        g_CloseWindow = 0;
        TestClock::Install();
    }
    void TearDown() override {
        GameVarsRec *g = GameVars;
        Gameflow_Free();
        Input_Shutdown();
        Keyboard_Release();
        KeyEventRing_Free(&g->input->keyEvents);
        SprList_Free(g->sprLayer1);
        Render_SelectTarget(nullptr, 0);
        SprSet_Free(g->screenBuffer);
        Render_Shutdown();
        Timer_SetClock(nullptr);
        ASSERT_EQ(chdir(".."), 0);
    }

    std::string dir;
    shelltest::ScopedGameVars vars;
};

// A screen that records its callbacks and ends after `frames` updates.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<int> drawSkipped; // skip-drawing flag seen by each draw
    int frames = 5;
    int updates = 0;
    int updateResult = 1;
    int initResult = 1;
    int paintRed = 0;
    std::vector<std::pair<int, int64_t>> jumps; // (update number, clock ticks to add)
    std::vector<std::pair<int, int>> keys;      // (update number, SDL key pressed then)
    std::vector<int> marksAfterFrame;

    static Recorder *Of(void *user) { return (Recorder *)user; }
    static int Init(LoopContext *, void *u) {
        Of(u)->calls.push_back("init");
        return Of(u)->initResult;
    }
    static int Exit(LoopContext *, void *u) {
        Of(u)->calls.push_back("exit");
        return 1;
    }
    std::vector<uint64_t> menu; // menu commands seen by each logic call
    std::vector<int> idle;      // idle frames seen by each logic call
    static int Logic(LoopContext *ctx, void *u) {
        Of(u)->calls.push_back("logic");
        Of(u)->menu.push_back(ctx->menuCommands);
        Of(u)->idle.push_back(ctx->idleFrames);
        return 1;
    }
    static int Update(LoopContext *ctx, void *u) {
        Recorder *r = Of(u);
        r->calls.push_back("update");
        ++r->updates;
        for (auto &j : r->jumps)
            if (j.first == r->updates) TestClock::now += j.second;
        for (auto &k : r->keys) {
            if (k.first != r->updates) continue;
            SDL_Event ev;
            std::memset(&ev, 0, sizeof ev);
            ev.type = SDL_KEYDOWN;
            ev.key.keysym.sym = (SDLKey)k.second;
            SDL_PushEvent(&ev);
        }
        if (r->updates >= r->frames) ctx->finishing = 1;
        return r->updateResult;
    }
    static int Draw(LoopContext *, void *u) {
        if (Of(u)->paintRed) g_Render.Fill(10, 10, 20, 20, Video_MapRGB(255, 0, 0));
        Of(u)->calls.push_back("draw");
        Of(u)->drawSkipped.push_back(GameVars->skipDrawing);
        return 1;
    }
    static int PostDraw(LoopContext *, void *u) {
        Of(u)->calls.push_back("postdraw");
        Of(u)->marksAfterFrame.push_back(g_Timer.markCount);
        return 1;
    }

    LoopContext Context() {
        LoopContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.match = &shelltest::Running();
        ctx.mode = LoopMode::Title;
        ctx.user = this;
        ctx.frameRate = 60;
        ctx.noMatchLayer = 1;
        ctx.backgroundScale = 1.0f;
        ctx.init = Init;
        ctx.exit = Exit;
        ctx.logic = Logic;
        ctx.update = Update;
        ctx.draw = Draw;
        ctx.postDraw = PostDraw;
        return ctx;
    }
};

TEST_F(LoopTest, CallbacksRunInFrameOrder) {
    Recorder r;
    r.frames = 3;
    LoopContext ctx = r.Context();
    GameVars->gameTick = 10;
    EXPECT_EQ(RunLoop(&ctx), 1);
    std::vector<std::string> expected = {"init"};
    for (int i = 0; i < 3; ++i)
        for (const char *c : {"logic", "update", "draw", "postdraw"})
            expected.push_back(c);
    expected.push_back("exit");
    EXPECT_EQ(r.calls, expected);
    EXPECT_EQ(ctx.frameCount, 3);
    EXPECT_EQ(GameVars->gameTick, 13u);
    EXPECT_EQ(ctx.startTick, 10u);
    EXPECT_EQ(ctx.endTick, 13u);
    EXPECT_EQ(GameVars->loopMode, LoopMode::Title);
    // One frame at 60 fps is 16667 us: three frames take two waits.
    EXPECT_GE(ctx.endTime - ctx.startTime, 3);
}

TEST_F(LoopTest, FailedInitSkipsTheFrames) {
    Recorder r;
    r.initResult = 0;
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    EXPECT_EQ(r.calls, std::vector<std::string>({"init", "exit"}));
}

TEST_F(LoopTest, UpdateReturningZeroEndsTheFrameEarly) {
    Recorder r;
    r.frames = 4;
    r.updateResult = 0;
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    EXPECT_EQ(GameVars->gameTick, 0u);
    EXPECT_EQ(ctx.frameCount, 0);
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "draw"), 0);
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "update"), 4);
}

TEST_F(LoopTest, ThreeFramesBehindSkipsTheNextDraw) {
    Recorder r;
    r.frames = 8;
    // In frame 3 the clock jumps so that the timer counts 3 frames more than
    // were done (before the jump it counts one fewer: the current frame).
    r.jumps = {{3, 5 * 16667 + 10}};
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    ASSERT_EQ(r.drawSkipped.size(), 8u);
    EXPECT_EQ(r.drawSkipped[0], 0);
    EXPECT_EQ(r.drawSkipped[1], 0);
    EXPECT_EQ(r.drawSkipped[2], 0);
    EXPECT_EQ(r.drawSkipped[3], 1); // the frame after the jump is not drawn
    EXPECT_EQ(r.drawSkipped[7], 0); // and the loop catches up
    EXPECT_GE(ctx.skippedFrames, 1);
    EXPECT_EQ(ctx.frameCount, 8); // logic ran every frame
}

TEST_F(LoopTest, SixFramesBehindReMarksTheTimer) {
    Recorder r;
    r.frames = 6;
    r.jumps = {{3, 8 * 16667 + 10}}; // 6 frames behind
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    ASSERT_EQ(r.marksAfterFrame.size(), 6u);
    EXPECT_EQ(r.marksAfterFrame[3], r.marksAfterFrame[2] + 1); // the backlog is dropped
    for (int skipped : r.drawSkipped)
        EXPECT_EQ(skipped, 0);
    EXPECT_EQ(ctx.skippedFrames, 0);
}

TEST_F(LoopTest, FixedSkipLimitDrawsOneFrameInLimitPlusOne) {
    Recorder r;
    r.frames = 9;
    GameVars->frameSkipLimit = 2;
    GameVars->speedup = 1;
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    EXPECT_EQ(r.drawSkipped, std::vector<int>({0, 1, 1, 0, 1, 1, 0, 1, 1}));
    GameVars->frameSkipLimit = 0;
    Recorder every;
    every.frames = 4;
    every.jumps = {{1, 10 * 16667}};
    LoopContext ctx2 = every.Context();
    RunLoop(&ctx2);
    EXPECT_EQ(every.drawSkipped, std::vector<int>({0, 0, 0, 0}));
}

TEST_F(LoopTest, MenuCommandsAndIdleFramesFollowTheKeys) {
    Recorder r;
    r.frames = 5;
    r.keys = {{2, 44}, {3, 119}}; // p1 A, then p2 Jump
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    ASSERT_EQ(r.menu.size(), 5u);
    EXPECT_EQ(r.menu, std::vector<uint64_t>({0, 0, 16, 1 | (1ull << 32), 0}));
    EXPECT_EQ(r.idle, std::vector<int>({0, 1, 0, 0, 1}));
    EXPECT_EQ(ctx.idleFrames, 2);
    // The frame's event ring holds the last frame's events only.
    EXPECT_EQ(GameVars->input->keyEvents.count, 0);
}

TEST_F(LoopTest, PausedFramesAndFrameSteps) {
    GameVarsRec *g = GameVars;
    g->frameStepRequest = 1; // one frame runs, then the game pauses again
    shelltest::Running().roundResetRequest = 1;
    Recorder r;
    r.frames = 4;
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    EXPECT_EQ(g->paused, 1);
    EXPECT_EQ(g->frameStepRequest, 0);
    EXPECT_EQ(shelltest::Running().roundResetRequest, 0);
    EXPECT_EQ(ctx.frameCount, 1);
    EXPECT_EQ(g->gameTick, 1u);
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "draw"), 4); // paused frames are still drawn
    g->paused = 0;
}

TEST_F(LoopTest, SpeedTestEndsAtTick30000) {
    GameVars->speedTest = 1;
    GameVars->gameTick = 29997;
    Recorder r;
    r.frames = 100;
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    EXPECT_EQ(ctx.frameCount, 3);
    EXPECT_EQ(GameVars->gameTick, 30000u);
    EXPECT_EQ(GameVars->frameSkipLimit, 2000);
    EXPECT_EQ(GameVars->speedup, 1);
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "exit"), 1);
}

// The summary a match loop writes when it ends (the speed test's report): the loop's times are
// read from the timer in hundredths of a second, so a run of 322 s on the test's clock (which
// counts microseconds) must say 322 s, with the rates over that time.
TEST_F(LoopTest, MatchSummaryReportsSecondsAndRatesOverThem) {
    const struct {
        int64_t microseconds;
        uint32_t frames, skipped;
        const char *report;
    } cases[] = {
        {322000000, 100360, 360,
         "Total time: 322.00s\nTotal frames: 100360 \tSkipped frames: 360\nAvg game rate: 311.68\n"
         "Avg frame rate: 310.56\n"},
        {2500000, 150, 0,
         "Total time: 2.50s\nTotal frames: 150 \tSkipped frames: 0\nAvg game rate: 60.00\n"
         "Avg frame rate: 60.00\n"},
        {0, 0, 0,
         "Total time: 0.00s\nTotal frames: 0 \tSkipped frames: 0\nAvg game rate: 0.00\n"
         "Avg frame rate: 0.00\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        LoopContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.startTime = (int)Timer_Now();
        ctx.startTick = 1000;
        TestClock::now += c.microseconds;
        ctx.endTime = (int)Timer_Now();
        ctx.endTick = 1000 + c.frames;
        ctx.skippedFrames = c.skipped;
        shelltest::TakeLog();
        MatchLoop_Exit(&ctx, nullptr);
        EXPECT_EQ(shelltest::TakeLog(), std::string("End of match loop\n") + c.report + "\n");
    }
}

TEST_F(LoopTest, StressTestSetsTheSkipLimitOfMatches) {
    GameVars->stressTest = 7;
    Recorder title;
    title.frames = 1;
    LoopContext ctx = title.Context();
    RunLoop(&ctx);
    EXPECT_EQ(GameVars->frameSkipLimit, -1);
    Recorder match;
    match.frames = 1;
    LoopContext ctx2 = match.Context();
    ctx2.mode = LoopMode::Match;
    RunLoop(&ctx2);
    EXPECT_EQ(GameVars->frameSkipLimit, 7);
    EXPECT_EQ(GameVars->speedup, 1);
}

TEST_F(LoopTest, F12WritesScreenshots) {
    Recorder r;
    r.frames = 3;
    r.paintRed = 1;
    r.keys = {{1, SDLK_F12}};
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    // The picture is the window's: 64 x 48, black with the red square.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, "tarko000.png")) << image.message;
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 48u);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    auto at = [&](int x, int y) { return &pixels[(size_t)(y * 64 + x) * 3]; };
    EXPECT_EQ(at(15, 15)[0], 255);
    EXPECT_EQ(at(15, 15)[1], 0);
    EXPECT_EQ(at(15, 15)[2], 0);
    EXPECT_EQ(at(2, 2)[0], 0);
    EXPECT_EQ(at(40, 30)[0], 0);
    // The next screenshot takes the next free name.
    Recorder again;
    again.frames = 3;
    again.keys = {{1, SDLK_F12}};
    LoopContext ctx2 = again.Context();
    RunLoop(&ctx2);
    EXPECT_FALSE(shelltest::ReadFile("tarko001.png").empty());
}

TEST_F(LoopTest, FailedScreenshotLeavesNoFile) {
    Recorder r;
    r.frames = 1;
    LoopContext ctx = r.Context();
    RunLoop(&ctx); // a window to take the picture of
    // Files may not grow past 64 bytes: the picture cannot be written whole.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 64;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int ok = TakeScreenshot();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ok, 0);
    // no picture (whatever number it took) and no temporary file is left behind
    for (const std::string &name : tkt::ListDir(".")) {
        EXPECT_NE(name.rfind("tarko", 0), 0u) << "a half-written screenshot was left behind: " << name;
        EXPECT_NE(name.rfind(".tmp-", 0), 0u) << "a temporary file was left behind: " << name;
    }
    const std::string logged = shelltest::TakeLog();
    EXPECT_NE(logged.find("Can't write the screenshot tarko"), std::string::npos) << logged;
    EXPECT_NE(logged.find(".png: File too large\n"), std::string::npos) << logged;
}

// A screenshot takes the first name that nothing has: a FIFO, a link to nothing and a picture
// written with another letter case keep their names and are never opened.
TEST_F(LoopTest, ScreenshotsTakeTheFirstFreeName) {
    Recorder r;
    r.frames = 1;
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    // the number the next screenshot takes (the numbers go on from the earlier tests')
    ASSERT_EQ(TakeScreenshot(), 1);
    const std::vector<std::string> first = tkt::ListDir(".");
    ASSERT_EQ(first.size(), 1u);
    const int n = std::atoi(first[0].c_str() + 5);
    ASSERT_EQ(first[0], Numbered("tarko", n, ".png"));
    ASSERT_EQ(std::remove(first[0].c_str()), 0);
    ASSERT_EQ(mkfifo(Numbered("tarko", n, ".png").c_str(), 0666), 0);
    ASSERT_EQ(symlink("nothing-here", Numbered("tarko", n + 1, ".png").c_str()), 0);
    shelltest::WriteFile(Numbered("TARKO", n + 2, ".PNG"), "the user's picture");
    ASSERT_EQ(TakeScreenshot(), 1);
    EXPECT_FALSE(shelltest::ReadFile(Numbered("tarko", n + 3, ".png")).empty());
    struct stat st;
    ASSERT_EQ(lstat(Numbered("tarko", n, ".png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(Numbered("tarko", n + 1, ".png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(shelltest::ReadFile(Numbered("TARKO", n + 2, ".PNG")), "the user's picture");
}

// A screenshot never goes through a link: with a link to a file of the user's put at the name the
// next screenshot takes and taken away again as fast as a thread can, screenshot after
// screenshot, the user's file keeps its bytes every time. A screenshot that met the link takes
// the next free name or says why in the log.
TEST_F(LoopTest, AScreenshotNeverGoesThroughALinkPutAtItsName) {
    Recorder r;
    r.frames = 1;
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    ASSERT_EQ(TakeScreenshot(), 1);
    std::vector<std::string> made = tkt::ListDir(".");
    ASSERT_EQ(made.size(), 1u);
    int next = std::atoi(made[0].c_str() + 5);
    ASSERT_EQ(unlink(made[0].c_str()), 0);
    ASSERT_EQ(mkdir("away", 0777), 0);
    shelltest::WriteFile("away/notes.txt", "the user's notes");
    const std::string victim = tkt::FileFingerprint("away/notes.txt");
    int written = 0;
    for (int i = 0; i < 150; i++) {
        {
            tkt::LinkSwapLoop swap(Numbered("tarko", next, ".png"), "away/notes.txt");
            if (TakeScreenshot()) ++written;
        }
        ASSERT_EQ(tkt::FileFingerprint("away/notes.txt"), victim)
            << "written through the link, screenshot " << i;
        for (const std::string &name : tkt::ListDir(".")) {
            if (name.rfind("tarko", 0) != 0) continue;
            next = std::atoi(name.c_str() + 5);
            ASSERT_EQ(unlink(name.c_str()), 0);
        }
    }
    EXPECT_GT(written, 0);
    const std::string logged = shelltest::TakeLog();
    for (const std::string &line : tkt::SplitLines(logged)) {
        if (line.rfind("Can't write the screenshot ", 0) == 0) {
            EXPECT_NE(line.find(": a symbolic link"), std::string::npos) << line;
        }
    }
    for (const std::string &name : tkt::ListDir("."))
        EXPECT_NE(name.rfind(".tmp-", 0), 0u) << "a temporary file was left: " << name;
}

TEST_F(LoopTest, EscapeRequestsQuitAndCloseEndsTheLoop) {
    Recorder r;
    r.frames = 3;
    r.keys = {{1, SDLK_ESCAPE}};
    LoopContext ctx = r.Context();
    RunLoop(&ctx);
    EXPECT_EQ(ctx.quitRequested, 1);
    EXPECT_EQ(ctx.frameCount, 3); // the screen decides when to end

    // A close event ends a loop that is fading out without waiting for the fade.
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_QUIT;
    Recorder fading;
    fading.frames = 1000;
    LoopContext ctx2 = fading.Context();
    ctx2.finishing = 1;
    ctx2.fadeOutCount = 500;
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
    RunLoop(&ctx2);
    EXPECT_EQ(ctx2.frameCount, 1);
    EXPECT_EQ(ctx2.quitRequested, 1);
    g_CloseWindow = 0;
}

TEST_F(LoopTest, FocusChangesPauseAndMute) {
    GameVarsRec *g = GameVars;
    g->pauseOnDefocus = 1;
    g->sfxBackgroundMode = 0; // mute in the background
    g->windowActive = 1;
    g_ActivationCallback = OnWindowActivate;
    auto focus = [](int gain) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = SDL_ACTIVEEVENT;
        ev.active.gain = (Uint8)gain;
        ev.active.state = SDL_APPINPUTFOCUS;
        SDL_PushEvent(&ev);
        Input_PollEvents();
    };
    focus(0);
    EXPECT_EQ(g->windowActive, 0);
    EXPECT_EQ(g->paused, 1);
    EXPECT_EQ(g->sfxMutedInBackground, 1);
    focus(1);
    EXPECT_EQ(g->windowActive, 1);
    EXPECT_EQ(g->paused, 0);
    EXPECT_EQ(g->sfxMutedInBackground, 0);
    // The user's own pause outlives the focus change.
    g_UserPause = 1;
    focus(0);
    focus(1);
    EXPECT_EQ(g->paused, 1);
    g_UserPause = 0;
    g_ActivationCallback = nullptr;
}

// The match the runtime holds asks the runtime through the table it was made with: a match
// seed left to chance is drawn from the session generator, which moves on.
TEST_F(LoopTest, TheMatchSeedComesFromTheSessionGenerator) {
    GameVarsRec *g = GameVars;
    MatchState *ms = &tkt::Match();
    const RoundState saved = ms->round;
    SessionRng_Seed(12345);
    const uint64_t before = g->sessionRng.state;
    const unsigned seed = Match_Seed(ms, 0);
    EXPECT_NE(g->sessionRng.state, before) << "the generator moved on";
    EXPECT_EQ(seed, (unsigned)((g->sessionRng.state + 1) % 2147483647u));
    ms->round = saved;
}

TEST_F(LoopTest, QuickVersusVisitsItsStates) {
    GameVars->match->quickVersus = 1;
    // A match without fighters that ends on its first tick: the flow is what is tested here, and
    // the loop mode the match runs in.
    static LoopMode tickedIn;
    tickedIn = LoopMode::None;
    const MatchExports empty = {.version = MATCH_EXPORTS_VERSION,
                                .begin = [](MatchState *) {},
                                .tick =
                                    [](MatchState *, MatchLoop *loop, int, const int *, int) {
                                        tickedIn = GameVars->loopMode;
                                        *loop->exitFlag = 1;
                                        return 0;
                                    },
                                .draw = Match_Draw,
                                .finish = [](MatchState *) {}};
    GameVars->matchExports = &empty;
    shelltest::TakeLog();
    RunGameflow(&shelltest::Running());
    GameVars->matchExports = Match_Exports();
    std::string log = shelltest::TakeLog();
    std::string states;
    for (size_t p = log.find("Gameflow "); p != std::string::npos; p = log.find("Gameflow ", p + 1))
        states += log.substr(p + 9, log.find('\n', p) - p - 9) + ",";
    EXPECT_EQ(states, "0,1,2,3,6,8,9,10,11,");
    EXPECT_EQ(tickedIn, LoopMode::Match);
    EXPECT_EQ(Gameflow_State(), GAMEFLOW_EXIT);
    EXPECT_EQ(log.find("Entering versus screen."), std::string::npos);
}

// The runtime drives the match only by an export table of its own version: one of another
// version ends the run as the match would begin, with the reason.
TEST_F(LoopTest, AnExportTableOfAnotherVersionEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameVars->match->quickVersus = 1;
    MatchExports other = *Match_Exports();
    for (int version : {0, (int)MATCH_EXPORTS_VERSION + 1}) {
        other.version = version;
        GameVars->matchExports = &other;
        EXPECT_EXIT(RunGameflow(&shelltest::Running()), ::testing::ExitedWithCode(1),
                    "The match's export table is of version " + std::to_string(version) +
                        "; the engine drives version " + std::to_string(MATCH_EXPORTS_VERSION));
    }
    GameVars->matchExports = Match_Exports();
}

// Without a motif the title has no item and, with an empty roster, ends the run at once.
TEST_F(LoopTest, TitleExitEndsTheGameFlow) {
    shelltest::WriteFile("select.def", "[Characters]\n[Options]\n");
    std::snprintf(GameVars->motif->selectPath, sizeof GameVars->motif->selectPath, "select.def");
    shelltest::TakeLog();
    RunGameflow(&shelltest::Running());
    std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Gameflow 0\nGameflow 1\nGameflow 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Gameflow 3\nGameflow 4\nEntering mode select.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Gameflow 6"), std::string::npos);
    CharInfo_Free();
}

// ---- music ---------------------------------------------------------------------
// A sine-tone test plug-in (built beside the programs, named in a [Music]
// group) plays through the music host, its worker and the mixer into SDL's
// dummy audio driver; its exported counters show what reached it.

struct SineStats { // the plug-in's own record
    int inits, creates, destroys, opens, closes, plays, stops, formatQueries;
    long reads;
    long bytes;
    double lastVolume;
    int volumeCalls;
    char lastSetting[64];
};

struct SineApi {
    void (*stats)(SineStats *) = nullptr;
    void (*reset)(void) = nullptr;
    int (*waitStops)(int, int) = nullptr;
    int (*waitBytes)(long, int) = nullptr;
} g_Sine;

// Music-host queries answer from the worker's state: polled until they hold.
template <class Pred> bool MusicReaches(Pred pred) {
    for (int i = 0; i < 10000; ++i) {
        if (pred()) return true;
        SDL_Delay(1);
    }
    return false;
}

void Focus(int gain) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_ACTIVEEVENT;
    ev.active.gain = (Uint8)gain;
    ev.active.state = SDL_APPINPUTFOCUS;
    SDL_PushEvent(&ev);
    Input_PollEvents();
}

class LoopMusicTest : public LoopTest {
  protected:
    static void SetUpTestSuite() {
        LoopTest::SetUpTestSuite();
        void *lib = Platform_LoadLibrary(TK_BIN_DIR "/libmusic_sine.so");
        ASSERT_NE(lib, nullptr) << Platform_LibraryError();
        g_Sine.stats = reinterpret_cast<void (*)(SineStats *)>(Platform_GetProc(lib, "sine_stats"));
        g_Sine.reset = reinterpret_cast<void (*)(void)>(Platform_GetProc(lib, "sine_reset"));
        g_Sine.waitStops = reinterpret_cast<int (*)(int, int)>(Platform_GetProc(lib, "sine_wait_stops"));
        g_Sine.waitBytes = reinterpret_cast<int (*)(long, int)>(Platform_GetProc(lib, "sine_wait_bytes"));
        ASSERT_TRUE(g_Sine.stats && g_Sine.reset && g_Sine.waitStops && g_Sine.waitBytes);
    }

    void SetUp() override {
        LoopTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(g_Sine.reset, nullptr);
        g_Sine.reset();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(Sound_Init(8, 44100, 1, 0, 10, 2, 16), 1);
        // The group as the configuration reader hands it over.
        std::string cfg = "[Music]\nplugin = sine, " TK_BIN_DIR "/music_sine.dll\n";
        Stream *st = Stream_OpenMemory(cfg.data(), (long)cfg.size());
        TxtParse *tp = TP_Load(st, 0);
        Stream_Close(st);
        ASSERT_NE(tp, nullptr);
        ASSERT_GE(TP_FindGroup(tp, "Music"), 0);
        GameVarsRec *g = GameVars;
        g->musicPlugins = BGMReadPluginList(tp);
        TP_Free(tp);
        ASSERT_NE(g->musicPlugins, nullptr);
        BGMSetTimeSource(GetGameTick);
        ASSERT_EQ(BGMInit(g->musicPlugins, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
        g->musicHostUp = BGMIsRunning();
        ASSERT_EQ(g->musicHostUp, 1);
        // 100 seconds of 440 Hz: the track plays until it is unloaded.
        shelltest::WriteFile("tone.sine", "440 4410000 44100\n");
        BGMDesc_Clear(&track);
        std::snprintf(track.path, sizeof track.path, "tone.sine");
    }
    void TearDown() override {
        BGMDeinit();
        Sound_Shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        LoopTest::TearDown();
    }

    SineStats Stats() {
        SineStats st;
        g_Sine.stats(&st);
        return st;
    }
    // Runs a screen of `n` frames that starts the track (posing the players: as a screen after a
    // match does).
    void RunMusicScreen(LoopMode mode, int n, int matchLayer, int posesPlayers = 0) {
        Recorder r;
        r.frames = n;
        LoopContext ctx = r.Context();
        ctx.mode = mode;
        ctx.noMatchLayer = matchLayer ? 0 : 1;
        ctx.posesPlayers = posesPlayers;
        ctx.music = &track;
        RunLoop(&ctx);
    }

    BGMDesc track;
};

TEST_F(LoopMusicTest, ContextMusicStartsWithTheLoopAndIsNotRestarted) {
    shelltest::TakeLog();
    RunMusicScreen(LoopMode::Title, 3, 0);
    ASSERT_EQ(g_Sine.waitBytes(1, 20000), 1) << "the track never played";
    SineStats st = Stats();
    EXPECT_EQ(st.opens, 1);
    EXPECT_EQ(st.plays, 1);
    // The next screen with the same track goes on with it.
    RunMusicScreen(LoopMode::Select, 3, 0);
    ASSERT_TRUE(MusicReaches([] { return !BGMIsPaused(); }));
    ASSERT_EQ(g_Sine.waitBytes(Stats().bytes + 1, 20000), 1) << "the track stopped";
    EXPECT_EQ(Stats().opens, 1);
    EXPECT_EQ(Stats().stops, 0);
    EXPECT_EQ(shelltest::TakeLog().find("Could not load BGM"), std::string::npos);
}

TEST_F(LoopMusicTest, MatchLayerHoldsTheMusicAndTheMatchEndUnloadsIt) {
    // A win screen posing the players over the match layer pauses the music...
    RunMusicScreen(LoopMode::Win, 3, 1, 1);
    ASSERT_EQ(g_Sine.waitBytes(1, 20000), 1) << "the track never played";
    EXPECT_TRUE(MusicReaches([] { return BGMCurrentPauseReason() == BGM_REASON_GAME; }));
    // ...a screen without it resumes the music...
    RunMusicScreen(LoopMode::Title, 3, 0);
    EXPECT_TRUE(MusicReaches([] { return !BGMIsPaused(); }));
    // ...the match's music hold (AssertSpecial NoMusic) pauses it again, and the match's end
    // unloads it.
    uint8_t &noMusic = Match_FightInForce(&tkt::Match())->specialFlags[ASSERT_NOMUSIC];
    noMusic = 1;
    RunMusicScreen(LoopMode::Match, 3, 1);
    EXPECT_EQ(g_Sine.waitStops(1, 20000), 1) << "the track was not unloaded";
    EXPECT_TRUE(MusicReaches([this] { return Stats().closes == 1; }));
    EXPECT_EQ(Stats().opens, 1);
    noMusic = 0;
}

// The motif's [Demo Mode] decides the music of a demo fight: with neither "fight.playbgm" nor
// "fight.stopbgm" the title's music goes on after the fight and the stage keeps silent; either
// one ends it, as any match's end does outside the demo.
TEST_F(LoopMusicTest, DemoFightMusicFollowsTheMotif) {
    GameVarsRec *g = GameVars;
    struct Case {
        int demo, playBgm, stopBgm;
        bool unloaded;
    } cases[] = {{1, 0, 0, false}, {1, 0, 1, true}, {1, 1, 0, true}, {0, 0, 0, true}};
    int stops = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "demo " << c.demo << " fight.playbgm " << c.playBgm
                                        << " fight.stopbgm " << c.stopBgm);
        RunMusicScreen(LoopMode::Title, 3, 0);
        ASSERT_TRUE(MusicReaches([] { return !BGMIsPaused(); }));
        ASSERT_EQ(g_Sine.waitBytes(Stats().bytes + 1, 20000), 1) << "the track is not playing";
        g->match->demoMode = c.demo;
        g->motif->demo.fightPlayBgm = c.playBgm;
        g->motif->demo.fightStopBgm = c.stopBgm;
        // The stage reads the same setting through the match's host.
        EXPECT_EQ(Host_DemoFightPlayBgm(tkt::Match().imports.host), c.playBgm);
        uint8_t &noMusic = Match_FightInForce(&tkt::Match())->specialFlags[ASSERT_NOMUSIC];
        noMusic = 1;
        RunMusicScreen(LoopMode::Match, 3, 1);
        noMusic = 0;
        if (c.unloaded) {
            ++stops;
            EXPECT_EQ(g_Sine.waitStops(stops, 20000), 1) << "the track was not unloaded";
        } else {
            EXPECT_TRUE(MusicReaches([] { return !BGMIsPaused(); })) << "the track was not resumed";
            // A volume change queued after the fight's end has run: so has what the end queued.
            const int volumeCalls = Stats().volumeCalls;
            BGMSetVolume(100);
            EXPECT_TRUE(MusicReaches([&] { return Stats().volumeCalls > volumeCalls; }));
            EXPECT_EQ(Stats().stops, stops) << "the track was unloaded";
        }
    }
    g->match->demoMode = 0;
}

TEST_F(LoopMusicTest, FocusLossPausesOrMutesByTheBackgroundMode) {
    GameVarsRec *g = GameVars;
    g->windowActive = 1;
    g_ActivationCallback = OnWindowActivate;
    RunMusicScreen(LoopMode::Title, 2, 0);
    ASSERT_EQ(g_Sine.waitBytes(1, 20000), 1) << "the track never played";

    g->bgmBackgroundMode = BGM_BACKGROUND_PAUSE;
    Focus(0);
    EXPECT_TRUE(MusicReaches([] { return BGMCurrentPauseReason() == BGM_REASON_FOCUS; }));
    Focus(0); // already paused for the focus: nothing more is queued
    Focus(1);
    EXPECT_TRUE(MusicReaches([] { return BGMCurrentPauseReason() == 0; }));

    g->bgmBackgroundMode = BGM_BACKGROUND_MUTE;
    Focus(0);
    EXPECT_TRUE(MusicReaches([] { return BGMIsMuted() == 1; }));
    EXPECT_EQ(BGMCurrentPauseReason(), 0);
    Focus(1);
    EXPECT_TRUE(MusicReaches([] { return BGMIsMuted() == 0; }));

    g->bgmBackgroundMode = BGM_BACKGROUND_PLAY;
    Focus(0);
    Focus(1);
    // A volume change queued after them has run: so has anything they queued.
    const int volumeCalls = Stats().volumeCalls;
    BGMSetVolume(50);
    EXPECT_TRUE(MusicReaches([&] { return Stats().volumeCalls > volumeCalls; }));
    EXPECT_EQ(BGMCurrentPauseReason(), 0);
    EXPECT_EQ(BGMIsMuted(), 0);
    g_ActivationCallback = nullptr;
}

} // namespace
