// The screen tests' fixture: the kit's default motif and configuration copied from the game
// folder the build lays out, a software video mode with a 640 x 480 screen, input and a fast
// clock; a script that runs a whole screen through the frame loop and keeps the pictures of given
// frames; a driver for one frame of a screen's callbacks with the input a test gives.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "engine/graphics/decomppool.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/match/match.h"
#include "engine/match/roster.h"
#include "engine/runtime/config/config.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/runtime/base/timer.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/screens/gameflow.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "tests/common/testmatch.h"
#include "tests/runtime/shell_test_support.h"

namespace screentest {

constexpr uint64_t kUp = 0x1, kRight = 0x2, kDown = 0x4, kLeft = 0x8, kA = 0x10, kStart = 0x400;
constexpr uint64_t kPlayer2 = 1ull << 32;

// The screen context the screens of a test share, as the game flow's is shared by the screens of
// a run (made afresh for each test).
inline ScreenContext &SharedScreen() {
    static ScreenContext screen;
    return screen;
}
// The shared context with the loop mode of the state's row, as the game flow hands it.
inline ScreenContext *ScreenFor(GameflowState state) {
    ScreenContext &screen = SharedScreen();
    screen.loopMode = Gameflow_Row(state)->loopMode;
    screen.motif = GameVars->motif;
    return &screen;
}

struct FastClock {
    static inline int64_t now = 0;
    static int64_t Counter() { return now += 20000; }
    static void Sleep(int ms) { now += (int64_t)ms * 1000; }
};

// A whole-screen run's script: what happens before the logic of given frames, and the frames
// whose pictures are kept (as they are presented).
struct Script {
    std::map<int, std::function<void(LoopContext *)>> at;
    std::map<int, SDL_Surface *> shots; // frame -> picture (null until presented)
    LoopCallback logic = nullptr;
    LoopContext *ctx = nullptr;
    int presents = 0;

    static inline Script *current = nullptr;
    static int Logic(LoopContext *ctx, void *user) {
        Script *s = current;
        s->ctx = ctx;
        // A screen with a match layer installs its overlay hook (frame rate, pause box): the
        // script's takes its place, so that the pictures hold the screen alone.
        Render_PrePresentHook = Present;
        auto it = s->at.find(ctx->frameCount);
        if (it != s->at.end()) it->second(ctx);
        return s->logic(ctx, user);
    }
    // Frames are counted by the loop's frame counter, or by presents when no loop context runs
    // (the key configuration's own loop).
    static void Present(void *, SprSet *set, int index) {
        Script *s = current;
        int frame = s->ctx ? s->ctx->frameCount : s->presents;
        ++s->presents;
        auto it = s->shots.find(frame);
        if (it == s->shots.end() || it->second) return;
        SDL_Surface *surface = RenderTarget_GetSurface(set, index);
        if (surface) it->second = SDL_ConvertSurface(surface, surface->format, SDL_SWSURFACE);
    }
    // Runs a screen whose context is filled: its logic wrapped by the script.
    void Run(LoopContext *c) {
        logic = c->logic;
        c->logic = Logic;
        RunLoop(c);
        std::free(c->user);
        ctx = nullptr;
        Render_PrePresentHook = Present;
    }
    void Expect(int frame, const char *golden) {
        ASSERT_NE(shots[frame], nullptr) << golden;
        rt::expectGolden(golden, shots[frame], "match/golden");
    }
    explicit Script(std::initializer_list<int> frames) {
        for (int f : frames)
            shots[f] = nullptr;
        current = this;
        Render_PrePresentHook = Present;
    }
    ~Script() {
        Render_PrePresentHook = nullptr;
        for (auto &shot : shots)
            if (shot.second) SDL_FreeSurface(shot.second);
        current = nullptr;
    }
};

class ScreenFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, "."));
        original = tkt::ReadFile("data/tarko.cfg");
        GameVarsRec *g = GameVars;
        SharedScreen() = Gameflow_ScreenContext(GAMEFLOW_START, &shelltest::Running());
        ASSERT_EQ(ReadConfig(), 1) << shelltest::ErrorText();
        g->gameWidth = 640;
        g->gameHeight = 480;
        g->gameWidthF = 640;
        g->gameHeightF = 480;
        g->depth = 16;
        g->frameSkipLimit = -1;
        g->hideDevBanner = 1;
        g->speedup = 1;
        g->firstRun = 0;
        ASSERT_EQ(Render_Init(), 1);
        // Compressed sprites (the characters' portraits) decode into the pool.
        g_DecompPool = DecompPool_Create(1u << 20);
        ASSERT_NE(g_DecompPool, nullptr);
        Render_SelectBackend(0);
        ASSERT_EQ(Video_SetMode(640, 0, 480, 640, 480, 16), 1);
        g->screenBuffer = RenderTarget_Create(16, 640, 480);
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
        Options_SetDefaults();
        Options_Load();
        ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1) << shelltest::ErrorText();
        ASSERT_EQ(SetScreenAspect(320, 240, 0), 1);
        ASSERT_EQ(Roster_Init(g->matchHost), 1);
        shelltest::TakeLog();
    }
    void TearDown() override {
        GameVarsRec *g = GameVars;
        Options_FreeFont();
        CharInfo_Free();
        Motif_Unload(&tkt::Match());
        Font_Free(g->systemFont[0]);
        Font_Free(g->systemFont[1]);
        TTF_Quit();
        Input_Shutdown();
        Keyboard_Release();
        Joy_CloseAll();
        KeyEventRing_Free(&g->input->keyEvents);
        SprList_Free(g->sprLayer1);
        Render_SelectTarget(nullptr, 0);
        SprSet_Free(g->screenBuffer);
        Render_PrePresentHook = nullptr;
        Render_Shutdown();
        DecompPool_Free(g_DecompPool);
        g_DecompPool = nullptr;
        Timer_SetClock(nullptr);
        g_CloseWindow = 0;
    }

    std::string original; // data/tarko.cfg as the game folder has it
    shelltest::ScopedGameVars vars;
};

// One frame of a screen driven by hand, as the runner orders its callbacks.
inline void Frame(LoopContext *ctx, uint64_t menu = 0, int key = 0) {
    ctx->menuCommands = menu;
    ctx->key = key;
    if (menu || key) ctx->idleFrames = 0;
    if (ctx->logic) ctx->logic(ctx, ctx->user);
    if (ctx->finishing && ctx->fadeOutCount > 0) --ctx->fadeOutCount;
    if (ctx->update) ctx->update(ctx, ctx->user);
    ++ctx->frameCount;
    ++ctx->idleFrames;
}

inline void PushKey(int sym) {
    for (Uint8 type : {(Uint8)SDL_KEYDOWN, (Uint8)SDL_KEYUP}) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = type;
        ev.key.keysym.sym = (SDLKey)sym;
        SDL_PushEvent(&ev);
    }
}

// One key event (down or up) into SDL's queue, for the runner to read on its next frame.
inline void PushKeyEvent(int sym, bool down) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = (SDLKey)sym;
    SDL_PushEvent(&ev);
}

inline void PushJoyButton(int joystick, int button) {
    for (Uint8 type : {(Uint8)SDL_JOYBUTTONDOWN, (Uint8)SDL_JOYBUTTONUP}) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = type;
        ev.jbutton.which = (Uint8)joystick;
        ev.jbutton.button = (Uint8)button;
        SDL_PushEvent(&ev);
    }
}

// The roster read again from the game folder's select.def, the definition of the kit's second
// character (the second cell) giving it the display name `name`.
inline void RenameSecond(const std::string &name) {
    std::string def = tkt::ReadFile("chars/second/second.def");
    const size_t at = def.find("\ndisplayname = ");
    ASSERT_NE(at, std::string::npos) << def;
    def.replace(at + 1, def.find('\n', at + 1) - at - 1, "displayname = \"" + name + "\"");
    ASSERT_TRUE(tkt::WriteFile("chars/second/second.def", def));
    SelectScreen_Free();
    CharInfo_Free();
    ASSERT_EQ(Roster_Init(GameVars->matchHost), 1);
    ASSERT_EQ(Select_LoadDef("select.def"), 1) << shelltest::ErrorText();
    ASSERT_EQ(Roster_Read(tkt::Match().imports.host), 1) << shelltest::ErrorText();
    ASSERT_EQ(Roster_Writable()->cells[1].rosterIndex, 1);
}

} // namespace screentest
