// Input devices with events pushed into SDL's queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "engine/runtime/config/config.h"
#include "engine/runtime/input/input.h"
#include "engine/support/txtparse.h"
#include "tests/runtime/shell_test_support.h"

namespace {

class InputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(64, 48, 16, SDL_SWSURFACE), nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        Keys_SetDefaults();
        for (int p = 0; p < 2; ++p) {
            for (int s = 0; s < KEYSET_SLOTS; ++s) {
                GameVars->input->keysConfigured[p][s] = GameVars->input->keysDefault[p][s];
                GameVars->input->joyConfigured[p][s] = KEY_NONE_JOYSTICK;
                GameVars->input->joyActive[p][s] = KEY_NONE_JOYSTICK;
            }
        }
        Keyboard_Init();
        g_UserPause = 0;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
    }
    void TearDown() override {
        Input_Shutdown();
        Joy_CloseAll();
        Keyboard_Release();
    }

    void Remap() {
        ASSERT_EQ(RemapKeys(), 1);
        Input_QueueClear();
        KeyQueue_Clear();
    }

    // A key event with the modifiers held at its time, as SDL gives them in the event.
    static void PushKey(int sym, bool down, int modifiers = KMOD_NONE) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.sym = (SDLKey)sym;
        ev.key.keysym.mod = (SDLMod)modifiers;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    static void PushButton(int joy, int button, bool down) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        ev.jbutton.which = (Uint8)joy;
        ev.jbutton.button = (Uint8)button;
        ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    static void PushAxis(int joy, int axis, int value) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = SDL_JOYAXISMOTION;
        ev.jaxis.which = (Uint8)joy;
        ev.jaxis.axis = (Uint8)axis;
        ev.jaxis.value = (Sint16)value;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    static void PushHat(int joy, int hat, int value) {
        SDL_Event ev;
        std::memset(&ev, 0, sizeof ev);
        ev.type = SDL_JOYHATMOTION;
        ev.jhat.which = (Uint8)joy;
        ev.jhat.hat = (Uint8)hat;
        ev.jhat.value = (Uint8)value;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    static std::vector<int> DrainInput() {
        std::vector<int> out;
        while (Input_KeyQueued())
            out.push_back(Input_QueuePop());
        return out;
    }
    static std::vector<int> DrainJoy() {
        std::vector<int> out;
        while (Joy_EventQueued())
            out.push_back(Joy_QueuePop());
        return out;
    }

    shelltest::ScopedGameVars vars;
};

TEST_F(InputTest, ConfiguredKeyArrivesAsTheDefaultCode) {
    GameVars->input->keysConfigured[0][1] = 119; // player 1 jumps with w
    GameVars->input->keysConfigured[1][1] = 105; // player 2 with i
    Remap();
    PushKey(119, true);
    Input_PollEvents();
    EXPECT_EQ(DrainInput(), std::vector<int>({273}));
    EXPECT_EQ(Input_MergedState(273), 1);
    EXPECT_TRUE(Keyboard_KeyHeld(119));
    PushKey(119, false);
    Input_PollEvents();
    EXPECT_EQ(DrainInput(), std::vector<int>({273 | INPUT_RELEASE}));
    EXPECT_EQ(Input_MergedState(273), 0);
    // The raw key queue keeps the keyboard's own codes, releases with 512.
    EXPECT_EQ(KeyQueue_Pop(), 119);
    EXPECT_EQ(KeyQueue_Pop(), 119 + 512);
    EXPECT_EQ(KeyQueue_Pop(), 0);
}

TEST_F(InputTest, KeyboardAndJoystickMergeIntoOneHold) {
    Joy_AttachLayout(0, 2, 0, 8);                // buttons start at code 5
    GameVars->input->keysConfigured[0][5] = 122; // A on z
    GameVars->input->joyActive[0][5] = 5;        // A on button 0
    Remap();
    const int A = GameVars->input->keysDefault[0][5]; // 44
    PushKey(122, true);
    PushButton(0, 0, true);
    PushKey(122, false);
    Input_PollEvents();
    EXPECT_EQ(DrainInput(), std::vector<int>({A})); // only the first press
    EXPECT_EQ(Input_MergedState(A), 2);             // still held on the pad
    PushButton(0, 0, false);
    Input_PollEvents();
    EXPECT_EQ(DrainInput(), std::vector<int>({A | INPUT_RELEASE}));
    EXPECT_EQ(DrainJoy(), std::vector<int>({5, 5 + 256}));
}

TEST_F(InputTest, AxisCrossingReleasesThenPresses) {
    Joy_AttachLayout(0, 2, 1, 4);
    GameVars->input->joyActive[0][4] = 3; // Left
    GameVars->input->joyActive[0][2] = 4; // Right
    Remap();
    PushAxis(0, 0, -32000);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({3}));
    EXPECT_EQ(DrainInput(), std::vector<int>({276}));
    PushAxis(0, 0, 32000);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({3 + 256, 4}));
    EXPECT_EQ(DrainInput(), std::vector<int>({276 | INPUT_RELEASE, 275}));
    PushAxis(0, 0, 100);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({4 + 256}));
    // Axis 1 is the vertical one: codes 1 (up) and 2 (down).
    PushAxis(0, 1, 20000);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({2}));
    // The hat follows the axes: codes 5 to 8 are up, down, left, right.
    PushHat(0, 0, SDL_HAT_UP | SDL_HAT_RIGHT);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({5, 8}));
}

TEST_F(InputTest, CodesPastThirtyOneAreIgnored) {
    // 16 axes take codes 1..32: the last axis keeps its negative code 31;
    // its positive code, the hat and the buttons lie past 31.
    Joy_AttachLayout(0, 16, 1, 10);
    Remap();
    PushAxis(0, 15, -32000);
    PushAxis(0, 15, 32000);
    PushHat(0, 0, SDL_HAT_UP | SDL_HAT_DOWN | SDL_HAT_LEFT | SDL_HAT_RIGHT);
    PushButton(0, 0, true);
    PushButton(0, 200, true);
    PushAxis(0, 200, 32000);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({31, 31 + 256}));
    // 14 axes: the hat gets 29, 30, 31 and loses right (32).
    Joy_AttachLayout(1, 14, 1, 0);
    PushHat(1, 0, SDL_HAT_UP | SDL_HAT_DOWN | SDL_HAT_LEFT | SDL_HAT_RIGHT);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({32 + 29, 32 + 30, 32 + 31}));
    // Joystick 3 with many buttons: code 127 is the highest kept.
    Joy_AttachLayout(3, 2, 0, 40);
    PushButton(3, 26, true);
    PushButton(3, 27, true);
    Input_PollEvents();
    EXPECT_EQ(DrainJoy(), std::vector<int>({3 * 32 + 31}));
    // Events of a joystick that is not open are ignored.
    PushButton(2, 0, true);
    Input_PollEvents();
    EXPECT_TRUE(DrainJoy().empty());
}

TEST_F(InputTest, PauseKeyTogglesOnEveryPress) {
    Remap();
    for (int i = 0; i < 3; ++i) {
        PushKey(KEY_PAUSE, true);
        PushKey(KEY_PAUSE, false);
    }
    PushKey(KEY_PAUSE, true);
    Input_PollEvents();
    EXPECT_EQ(g_UserPause, 0); // four presses
    PushKey(KEY_PAUSE, true);
    Input_PollEvents();
    EXPECT_EQ(g_UserPause, 1);
}

TEST_F(InputTest, PressOnlyQueueDropsReleases) {
    g_KeyQueuePressOnly = 1;
    PushKey(97, true);
    PushKey(97, false);
    Input_PollEvents();
    g_KeyQueuePressOnly = 0;
    EXPECT_EQ(KeyQueue_Pop(), 97);
    EXPECT_EQ(KeyQueue_Pop(), 0);
}

TEST_F(InputTest, OutOfRangeConfiguredCodesCountAsNone) {
    GameVars->input->keysConfigured[0][1] = 5000;
    GameVars->input->keysConfigured[0][2] = -3;
    GameVars->input->keysConfigured[1][5] = 511; // the highest key
    GameVars->input->joyActive[0][5] = 200;      // past joystick 3
    GameVars->input->joyActive[1][6] = -1;
    shelltest::TakeLog();
    Remap();
    std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("[p1 keys] slot 1 has key code 5000 out of range"), std::string::npos) << log;
    EXPECT_NE(log.find("[p1 keys] slot 2 has key code -3 out of range"), std::string::npos) << log;
    EXPECT_NE(log.find("[P1 joystick] slot 5 has key code 200 out of range"), std::string::npos) << log;
    EXPECT_NE(log.find("[P2 joystick] slot 6 has key code -1 out of range"), std::string::npos) << log;
    EXPECT_EQ(log.find("key code 511"), std::string::npos);
    const int *table = Input_RemapTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[511], GameVars->input->keysDefault[1][5]);
    // Unassigned and rejected slots all land on the "none" entry, the last of 641.
    EXPECT_NE(table[INPUT_CODE_NONE], 0);
}

TEST_F(InputTest, NormalizedCodes) {
    const struct {
        int code;
        int keyboard;
        int joystick;
    } cases[] = {
        {0, 640, 0},
        {512, 640, 640},
        {128, 128, 640},
        {97, 97, 512 + 97},
        {512 + 97, 97 + 0x1000, 640},
        {256 + 5, 256 + 5, 512 + 5 + 0x1000},
        {1023, 511 + 0x1000, 640},
        {1024, 640, 640},
        {-5, 640, 640},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KeyCode_Normalize(c.code), c.keyboard);
        EXPECT_EQ(JoyCode_Normalize(c.code), c.joystick);
    }
}

TEST_F(InputTest, MenuCommandsFromDefaultSets) {
    const KeySet *sets = GameVars->input->keysDefault;
    EXPECT_EQ(MenuCommand_FromKey(sets, 2, 44), 16u);                // p1 A
    EXPECT_EQ(MenuCommand_FromKey(sets, 2, 13), 1024u);              // p1 Start
    EXPECT_EQ(MenuCommand_FromKey(sets, 2, 119), 1u | (1ull << 32)); // p2 Jump
    EXPECT_EQ(MenuCommand_FromKey(sets, 2, 44 | INPUT_RELEASE), 0u);
    EXPECT_EQ(MenuCommand_FromKey(sets, 2, 0), 0u);
    EXPECT_EQ(MenuCommand_FromKey(sets, 1, 119), 0u);
}

// The shipped joystick sets with two pads of two axes, a hat and twelve buttons (buttons from
// code 9): every pad event reaches the match as the code of the same slot in its player's
// default keyboard set (the in-match key set every device is remapped onto, which the
// players' command input maps to slots), never as a code of the other player's set; what the
// pads hold shows in the merged states under those codes.
TEST_F(InputTest, ShippedPadSetsArriveAsThePlayersDefaultKeys) {
    TxtParse *cfg = TP_Open(TK_SOURCE_DIR "/data/tarko.cfg");
    ASSERT_NE(cfg, nullptr);
    ASSERT_EQ(KeySet_Read("P1 joystick", GameVars->input->joyActive[0], cfg), 1);
    ASSERT_EQ(KeySet_Read("P2 joystick", GameVars->input->joyActive[1], cfg), 1);
    TP_Free(cfg);
    Joy_AttachLayout(0, 2, 1, 12);
    Joy_AttachLayout(1, 2, 1, 12);
    Remap();
    enum { UP = 1, RIGHT = 2, DOWN = 3, LEFT = 4, A = 5, C = 7, Z = 10, START = 11 };
    struct Step {
        const char *what;
        void (*push)();
        int player;             // whose pad
        std::vector<int> slots; // the slots of the events, in order (negative: a release)
    };
    const Step steps[] = {
        {"stick left", [] { PushAxis(0, 0, -32000); }, 0, {LEFT}},
        {"stick back to the centre", [] { PushAxis(0, 0, 0); }, 0, {-LEFT}},
        {"stick up", [] { PushAxis(0, 1, -32000); }, 0, {UP}},
        {"stick from up to down", [] { PushAxis(0, 1, 32000); }, 0, {-UP, DOWN}},
        {"first button", [] { PushButton(0, 0, true); }, 0, {A}},
        {"first button released", [] { PushButton(0, 0, false); }, 0, {-A}},
        {"sixth button", [] { PushButton(0, 5, true); }, 0, {Z}},
        {"ninth button", [] { PushButton(0, 8, true); }, 0, {START}},
        {"second pad, stick right", [] { PushAxis(1, 0, 32000); }, 1, {RIGHT}},
        {"second pad, third button", [] { PushButton(1, 2, true); }, 1, {C}},
        {"the hat is not in the shipped sets", [] { PushHat(0, 0, SDL_HAT_UP); }, 0, {}},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        st.push();
        Input_PollEvents();
        const int *own = GameVars->input->keysDefault[st.player];
        const int *other = GameVars->input->keysDefault[1 - st.player];
        std::vector<int> want;
        for (int slot : st.slots)
            want.push_back(slot > 0 ? own[slot] : own[-slot] | INPUT_RELEASE);
        std::vector<int> got = DrainInput();
        EXPECT_EQ(got, want);
        for (int code : got)
            for (int slot = 1; slot <= 11; ++slot)
                EXPECT_NE(code & ~INPUT_RELEASE, other[slot]) << "the other player's slot " << slot;
    }
    // Held now: down, Z and Start on the first pad, right and C on the second, on the pads alone.
    for (int p = 0; p < 2; ++p)
        for (int slot = 1; slot <= 11; ++slot) {
            const bool held =
                p == 0 ? (slot == DOWN || slot == Z || slot == START) : (slot == RIGHT || slot == C);
            EXPECT_EQ(Input_MergedState(GameVars->input->keysDefault[p][slot]), held ? 2 : 0)
                << "player " << p + 1 << " slot " << slot;
        }
}

// Presses reach the menus one by one in the order they came, each once, also a press let go
// before the poll that reads it: two keys tapped within one poll are two presses.
TEST_F(InputTest, EveryPressIsTakenOnceInOrder) {
    Remap();
    PushKey(274, true);
    PushKey(274, false);
    PushKey(13, true);
    PushKey(13, false);
    Input_PollEvents();
    EXPECT_EQ(Input_PressPop(), 274);
    EXPECT_EQ(Input_PressPop(), 13);
    EXPECT_EQ(Input_PressPop(), 0);
    // the input queue holds every event as before
    EXPECT_EQ(DrainInput(), std::vector<int>({274, 274 | INPUT_RELEASE, 13, 13 | INPUT_RELEASE}));
    PushKey(13, true);
    Input_PollEvents();
    Input_QueueClear();
    EXPECT_EQ(Input_PressPop(), 0);
    PushKey(13, false);
    Input_PollEvents();
}

// Alt+Enter is the engine's full-screen key, whole: its Return is neither in the key queue nor
// in the input queue, pressed or let go, whatever the window could do with it. The Alt is the
// one the key's event carries: a combination whose keys all went down and up before the events
// are read (as a macro sends it) has SDL's state of the modifiers let go already.
TEST_F(InputTest, AltEnterIsTheEnginesKeyAlone) {
    Remap();
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "all keys within one poll" : "held");
        GameVars->fullscreen = 0;
        SDL_SetModState(atOnce ? KMOD_NONE : KMOD_LALT);
        PushKey(13, true, KMOD_LALT);
        if (!atOnce) Input_PollEvents();
        SDL_SetModState(KMOD_NONE);
        PushKey(13, false, atOnce ? KMOD_LALT : KMOD_NONE);
        Input_PollEvents();
        EXPECT_EQ(GameVars->fullscreen, 1);
        EXPECT_EQ(KeyQueue_Pop(), 0);
        EXPECT_TRUE(DrainInput().empty());
        EXPECT_EQ(Input_PressPop(), 0);
    }
    // Return alone is Return, also while SDL's state holds an Alt the event does not carry.
    SDL_SetModState(KMOD_LALT);
    PushKey(13, true);
    Input_PollEvents();
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(GameVars->fullscreen, 1);
    EXPECT_EQ(KeyQueue_Pop(), 13);
    EXPECT_EQ(DrainInput(), std::vector<int>({13}));
    PushKey(13, false);
    Input_PollEvents();
}

// A press the text hook takes goes nowhere else, and its release neither; a key the game held
// before the hook took the keyboard is still let go in the game.
TEST_F(InputTest, APressTheTextHookTakesGoesNowhereElse) {
    Remap();
    static std::vector<int> seen;
    seen.clear();
    PushKey(275, true); // held before
    Input_PollEvents();
    DrainInput();
    KeyQueue_Clear();
    ASSERT_EQ(Keyboard_SetTextHook([](int, int key, int pressed) {
                  seen.push_back(pressed ? key : -key);
                  return pressed;
              }),
              1);
    PushKey(116, true);
    PushKey(116, false);
    PushKey(275, false);
    Input_PollEvents();
    EXPECT_EQ(seen, std::vector<int>({116, -116, -275}));
    EXPECT_EQ(DrainInput(), std::vector<int>({275 | INPUT_RELEASE}));
    EXPECT_EQ(KeyQueue_Pop(), 275 + 512);
    EXPECT_EQ(KeyQueue_Pop(), 0);
    EXPECT_EQ(Keyboard_KeyHeld(116), 0);
    EXPECT_EQ(Input_MergedState(275), 0);
    Keyboard_SetTextHook(nullptr);
}

TEST_F(InputTest, KeyEventRingKeepsTheNewest) {
    KeyEventRing ring;
    ASSERT_EQ(KeyEventRing_Create(&ring, 4), 1);
    for (int v = 1; v <= 6; ++v)
        KeyEventRing_Push(&ring, v);
    std::vector<int> held;
    for (int i = 0; i < ring.count; ++i)
        held.push_back(ring.entries[(ring.first + i) % ring.capacity]);
    EXPECT_EQ(held, std::vector<int>({3, 4, 5, 6}));
    KeyEventRing_Free(&ring);
}

} // namespace
