// Input devices: event pump, keyboard, joysticks, remapping and merging.
#include "engine/runtime/input/input.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/runtime/base/gamevars.h"
#include "engine/graphics/render.h"
#include "engine/support/log.h"
#include "engine/audio/bgm.h"
#include "engine/graphics/backends/opengl.h"
#include "engine/runtime/base/timer.h"

ActivationCallback g_ActivationCallback = nullptr;
int g_UserPause = 0;
int g_CloseWindow = 0;
int g_KeyModifiers = 0;
int g_KeyQueuePressOnly = 0;

namespace {

// Fixed-size queue of ints; the oldest entry is dropped when full.
struct IntQueue {
    int items[INPUT_QUEUE_SIZE];
    int first = 0;
    int count = 0;
    void Clear() { first = count = 0; }
    void Push(int v) {
        if (count == INPUT_QUEUE_SIZE) {
            first = (first + 1) % INPUT_QUEUE_SIZE;
            --count;
        }
        items[(first + count) % INPUT_QUEUE_SIZE] = v;
        ++count;
    }
    int Pop() {
        if (!count) return 0;
        int v = items[first];
        first = (first + 1) % INPUT_QUEUE_SIZE;
        --count;
        return v;
    }
};

struct JoyRecord {
    SDL_Joystick *handle;
    int attached; // a device or a described layout
    int codeCount;
    int firstHat;
    int firstButton;
};

unsigned char g_rawKeys[513];
IntQueue g_keyQueue;
// The modifiers each key of the key queue came with, entry by entry.
IntQueue g_keyModifierQueue;
int g_keyboardSetUp = 0;
int g_keyRepeat = 0;
InputKeyHook g_keyHook = nullptr;
InputTextHook g_textHook = nullptr;

JoyRecord g_joys[JOY_MAX];
int g_joyOpen = 0;
int g_joyCount = 0;
unsigned char g_rawJoy[129];
IntQueue g_joyQueue;
InputKeyHook g_joyHook = nullptr;
int g_joyActivity = 0;

int *g_remap = nullptr;
unsigned char g_merged[INPUT_CODE_COUNT];
IntQueue *g_inputQueue = nullptr;
// The presses of the input queue again, each kept until a frame takes it for the menus
// (Input_PressPop): a press released before the frame that reads it is still seen once.
IntQueue *g_pressQueue = nullptr;

const KeySet kDefaultKeys[2] = {
    // -, Jump, Right, Crouch, Left, A, B, C, X, Y, Z, Start, spare
    {0, 273, 275, 274, 276, 44, 46, 47, 108, 59, 39, 13, KEY_NONE_KEYBOARD},
    {0, 119, 100, 115, 97, 102, 103, 104, 114, 116, 121, 117, KEY_NONE_KEYBOARD},
};

int MapCode(int code) {
    if (code < 0 || code >= INPUT_CODE_COUNT) return 0;
    return g_remap ? g_remap[code] : code;
}

void MergedChange(int code, int bit, int pressed) {
    if (code <= 0 || code >= INPUT_CODE_COUNT) return;
    int before = g_merged[code];
    if (pressed)
        g_merged[code] = (unsigned char)(before | bit);
    else
        g_merged[code] = (unsigned char)(before & ~bit);
    int after = g_merged[code];
    if ((before != 0) != (after != 0) && g_inputQueue && (g_keyboardSetUp || g_joyOpen)) {
        g_inputQueue->Push(after ? code : code | INPUT_RELEASE);
        if (after && g_pressQueue) g_pressQueue->Push(code);
    }
}

// A joystick code changed its held state: hook, queue and raw state.
void JoyCodeChange(int j, int k, int pressed) {
    if (k < 1 || k >= JOY_CODES) return;
    int code = j * JOY_CODES + k;
    if ((g_rawJoy[code] != 0) == (pressed != 0)) return;
    if (g_joyHook) g_joyHook(code, pressed);
    Joy_QueuePush(pressed ? code : code + 256);
    g_rawJoy[code] = (unsigned char)(pressed ? 1 : 0);
    g_joyActivity = 1;
}

// A configured code counts only inside its range; anything else is "none".
int ConfiguredKeyInRange(int code) {
    int base = code & ~KEY_NONE_KEYBOARD;
    return code >= 0 && code < 1024 && base >= 1 && base <= 511;
}

int ConfiguredJoyInRange(int code) {
    int base = code & ~256;
    return code >= 0 && code < 512 && base >= 1 && base <= 127;
}

} // namespace

// ---- keyboard ----------------------------------------------------------

int Keyboard_Init(void) {
    if (g_keyboardSetUp) return 0;
    std::memset(g_rawKeys, 0, sizeof g_rawKeys);
    g_keyHook = nullptr;
    if (!g_keyRepeat) SDL_EnableKeyRepeat(0, 0);
    g_keyQueue.Clear();
    g_keyModifierQueue.Clear();
    g_keyboardSetUp = 1;
    return 1;
}

void Keyboard_Release(void) {
    if (!g_keyboardSetUp) return;
    std::memset(g_rawKeys, 0, sizeof g_rawKeys);
    g_keyQueue.Clear();
    g_keyModifierQueue.Clear();
    g_keyHook = nullptr;
    if (g_textHook) SDL_EnableUNICODE(0);
    g_textHook = nullptr;
    g_keyboardSetUp = 0;
}

int Keyboard_IsSetUp(void) {
    return g_keyboardSetUp;
}

void Keyboard_Resync(void) {
    int count = 0;
    Uint8 *state = SDL_GetKeyState(&count);
    if (!state) return;
    if (count > 323) count = 323;
    for (int i = 0; i < count && i < 513; ++i)
        g_rawKeys[i] = state[i] ? 1 : 0;
}

void Keyboard_OnKey(int code, int type, int pressed) {
    if (code <= 0 || code > 511) return;
    if (pressed && code == KEY_PAUSE) g_UserPause = !g_UserPause;
    g_rawKeys[code] = (unsigned char)(pressed ? 1 : 0);
    if (pressed || !g_KeyQueuePressOnly) {
        g_keyQueue.Push(pressed ? code : code + 512);
        g_keyModifierQueue.Push(g_KeyModifiers);
    }
    if (g_keyHook) g_keyHook(code, pressed);
}

int Keyboard_SetTextHook(InputTextHook hook) {
    if (g_textHook && hook) return 0;
    g_textHook = hook;
    if (hook) SDL_EnableUNICODE(1);
    return 1;
}

int Keyboard_KeyHeld(int code) {
    return code > 0 && code < 513 ? g_rawKeys[code] : 0;
}

void KeyQueue_Clear(void) {
    g_keyQueue.Clear();
    g_keyModifierQueue.Clear();
}
int KeyQueue_Pop(void) {
    if (!g_keyQueue.count) return 0;
    g_KeyModifiers = g_keyModifierQueue.Pop();
    return g_keyQueue.Pop();
}
int KeyQueue_Count(void) {
    return g_keyQueue.count;
}

// ---- joysticks ---------------------------------------------------------

static void Joy_Describe(JoyRecord *r, int axes, int hats, int buttons) {
    int count = axes * 2 + hats * 4 + buttons;
    r->codeCount = count > JOY_CODES ? JOY_CODES : count;
    r->firstHat = axes * 2;
    r->firstButton = axes * 2 + hats * 4;
    r->attached = 1;
}

int Joy_OpenAll(void) {
    int first = 0;
    int n = SDL_NumJoysticks();
    if (n > JOY_MAX) n = JOY_MAX;
    g_joyCount = 0;
    for (int j = 0; j < n; ++j) {
        SDL_Joystick *h = SDL_JoystickOpen(j);
        if (!h) continue;
        JoyRecord &r = g_joys[j];
        r.handle = h;
        Joy_Describe(&r, SDL_JoystickNumAxes(h), SDL_JoystickNumHats(h), SDL_JoystickNumButtons(h));
        if (j == 0) first = r.codeCount;
        ++g_joyCount;
    }
    std::memset(g_rawJoy, 0, sizeof g_rawJoy);
    if (first) {
        g_joyOpen = 1;
        SDL_JoystickEventState(SDL_ENABLE);
    }
    return first;
}

void Joy_AttachLayout(int j, int axes, int hats, int buttons) {
    if (j < 0 || j >= JOY_MAX) return;
    g_joys[j].handle = nullptr;
    Joy_Describe(&g_joys[j], axes, hats, buttons);
    g_joyOpen = 1;
}

void Joy_CloseAll(void) {
    if (!g_joyOpen) return;
    g_joyHook = nullptr;
    std::memset(g_rawJoy, 0, sizeof g_rawJoy);
    g_joyQueue.Clear();
    SDL_JoystickEventState(SDL_IGNORE);
    for (JoyRecord &r : g_joys) {
        if (r.handle) SDL_JoystickClose(r.handle);
        r = JoyRecord{};
    }
    g_joyOpen = 0;
    g_joyCount = 0;
}

int Joy_IsOpen(void) {
    return g_joyOpen;
}

void Joy_OnEvent(const SDL_Event *ev) {
    if (!g_joyOpen || !ev) return;
    switch (ev->type) {
    case SDL_JOYHATMOTION: {
        int j = ev->jhat.which;
        if (j < 0 || j >= JOY_MAX || !g_joys[j].attached) return;
        static const int bits[4] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
        int base = g_joys[j].firstHat + ev->jhat.hat * 4;
        for (int d = 0; d < 4; ++d) {
            int k = base + d + 1;
            if (k >= JOY_CODES) break; // pads with many axes: hat codes past 31 are not kept
            JoyCodeChange(j, k, (ev->jhat.value & bits[d]) != 0);
        }
        break;
    }
    case SDL_JOYAXISMOTION: {
        int j = ev->jaxis.which;
        if (j < 0 || j >= JOY_MAX || !g_joys[j].attached) return;
        int axis = ev->jaxis.axis;
        if (axis == 0)
            axis = 1;
        else if (axis == 1)
            axis = 0;
        // Codes past 31 (pads with many axes) are dropped in JoyCodeChange.
        int neg = axis * 2 + 1;
        int pos = axis * 2 + 2;
        int v = ev->jaxis.value;
        int dir = v < -16000 ? -1 : (v > 16000 ? 1 : 0);
        if (dir >= 0) JoyCodeChange(j, neg, 0);
        if (dir <= 0) JoyCodeChange(j, pos, 0);
        if (dir < 0) JoyCodeChange(j, neg, 1);
        if (dir > 0) JoyCodeChange(j, pos, 1);
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        int j = ev->jbutton.which;
        if (j < 0 || j >= JOY_MAX || !g_joys[j].attached) return;
        int k = g_joys[j].firstButton + ev->jbutton.button + 1;
        if (k >= JOY_CODES) return;
        JoyCodeChange(j, k, ev->type == SDL_JOYBUTTONDOWN);
        break;
    }
    default:
        break;
    }
}

void Joy_QueuePush(int value) {
    if (g_joyOpen) g_joyQueue.Push(value);
}
int Joy_QueuePop(void) {
    return g_joyOpen ? g_joyQueue.Pop() : 0;
}
int Joy_EventQueued(void) {
    return g_joyOpen && g_joyQueue.count > 0;
}
void Joy_QueueClear(void) {
    g_joyQueue.Clear();
}

// ---- input engine ------------------------------------------------------

int Input_Init(void) {
    if (!g_inputQueue) {
        g_inputQueue = new (std::nothrow) IntQueue();
        if (!g_inputQueue) return 0;
    }
    if (!g_pressQueue) {
        g_pressQueue = new (std::nothrow) IntQueue();
        if (!g_pressQueue) return 0;
    }
    if (g_keyHook || g_joyHook) return 0;
    g_keyHook = Input_OnKey;
    g_joyHook = Input_OnJoy;
    std::memset(g_merged, 0, sizeof g_merged);
    g_inputQueue->Clear();
    g_pressQueue->Clear();
    Input_MergeKeyStates();
    return 1;
}

void Input_Shutdown(void) {
    g_keyHook = nullptr;
    g_joyHook = nullptr;
    std::free(g_remap);
    g_remap = nullptr;
    delete g_inputQueue;
    g_inputQueue = nullptr;
    delete g_pressQueue;
    g_pressQueue = nullptr;
}

void Input_OnKey(int code, int pressed) {
    if (code <= 0 || code > 511) return;
    MergedChange(MapCode(code), 1, pressed);
}

void Input_OnJoy(int code, int pressed) {
    if (code < 0 || code >= 128) return;
    MergedChange(MapCode(512 + code), 2, pressed);
}

void Input_MergeKeyStates(void) {
    std::memset(g_merged, 0, sizeof g_merged);
    for (int c = 1; c <= 511; ++c) {
        if (!g_rawKeys[c]) continue;
        int m = MapCode(c);
        if (m > 0 && m < INPUT_CODE_COUNT) g_merged[m] |= 1;
    }
    for (int c = 0; c < 128; ++c) {
        if (!g_rawJoy[c]) continue;
        int m = MapCode(512 + c);
        if (m > 0 && m < INPUT_CODE_COUNT) g_merged[m] |= 2;
    }
}

int Input_KeyQueued(void) {
    return (g_keyboardSetUp || g_joyOpen) && g_inputQueue && g_inputQueue->count > 0;
}

int Input_QueuePop(void) {
    return g_inputQueue ? g_inputQueue->Pop() : 0;
}
void Input_QueueClear(void) {
    if (g_inputQueue) g_inputQueue->Clear();
    if (g_pressQueue) g_pressQueue->Clear();
}

int Input_PressPop(void) {
    return (g_keyboardSetUp || g_joyOpen) && g_pressQueue ? g_pressQueue->Pop() : 0;
}

int Input_MergedState(int code) {
    return code > 0 && code < INPUT_CODE_COUNT ? g_merged[code] : 0;
}

const int *Input_RemapTable(void) {
    return g_remap;
}

int KeyCode_Normalize(int code) {
    if (code == 0 || code == KEY_NONE_KEYBOARD) return INPUT_CODE_NONE;
    if (!ConfiguredKeyInRange(code)) return INPUT_CODE_NONE;
    if (code & KEY_NONE_KEYBOARD) return (code & ~KEY_NONE_KEYBOARD) + INPUT_RELEASE;
    return code;
}

int JoyCode_Normalize(int code) {
    if (code == KEY_NONE_JOYSTICK) return INPUT_CODE_NONE;
    if (code == 0) return 0;
    if (!ConfiguredJoyInRange(code)) return INPUT_CODE_NONE;
    int v = 512 + (code & ~256);
    if (code & 256) v += INPUT_RELEASE;
    return v;
}

void Keys_SetDefaults(void) {
    if (!GameVars) return;
    std::memcpy(GameVars->input->keysDefault, kDefaultKeys, sizeof kDefaultKeys);
}

int KeyEventRing_Create(KeyEventRing *ring, int capacity) {
    std::memset(ring, 0, sizeof *ring);
    if (capacity <= 0) return 0;
    ring->entries = (int *)std::calloc((size_t)capacity, sizeof(int));
    if (!ring->entries) return 0;
    ring->capacity = capacity;
    return 1;
}

void KeyEventRing_Free(KeyEventRing *ring) {
    std::free(ring->entries);
    std::memset(ring, 0, sizeof *ring);
}

void KeyEventRing_Clear(KeyEventRing *ring) {
    ring->first = ring->next = ring->count = 0;
}

// A full ring drops its oldest event to keep the newest.
void KeyEventRing_Push(KeyEventRing *ring, int value) {
    if (!ring->entries || ring->capacity <= 0) return;
    ring->entries[ring->next] = value;
    ring->next = (ring->next + 1) % ring->capacity;
    if (ring->count == ring->capacity)
        ring->first = (ring->first + 1) % ring->capacity;
    else
        ++ring->count;
}

int RemapKeys(void) {
    if (!GameVars) return 0;
    int table[INPUT_CODE_COUNT];
    std::memset(table, 0, sizeof table);
    static const char *const kSetNames[2][2] = {{"p1 keys", "p2 keys"}, {"P1 joystick", "P2 joystick"}};
    for (int joy = 0; joy < 2; ++joy) {
        for (int p = 0; p < 2; ++p) {
            const int *set = joy ? GameVars->input->joyActive[p] : GameVars->input->keysConfigured[p];
            for (int slot = 1; slot <= 11; ++slot) {
                int cfg = set[slot];
                int none = joy ? KEY_NONE_JOYSTICK : KEY_NONE_KEYBOARD;
                int code;
                if (cfg == none || cfg == 0) {
                    code = INPUT_CODE_NONE;
                } else if (joy ? !ConfiguredJoyInRange(cfg) : !ConfiguredKeyInRange(cfg)) {
                    StatusLog_Message("Warning: [%s] slot %i has key code %i out of range, using none\n",
                                      kSetNames[joy][p], slot, cfg);
                    code = INPUT_CODE_NONE;
                } else {
                    code = joy ? JoyCode_Normalize(cfg) : KeyCode_Normalize(cfg);
                }
                if (code < 0 || code >= INPUT_CODE_COUNT) continue; // releases stay out
                int def = KeyCode_Normalize(GameVars->input->keysDefault[p][slot]);
                table[code] = def < INPUT_CODE_COUNT ? def : 0;
            }
        }
    }
    StatusLog_Printf("Remapping keys...");
    if (!g_remap) {
        g_remap = (int *)std::calloc(INPUT_CODE_COUNT, sizeof(int));
        if (!g_remap) return 0;
    }
    std::memcpy(g_remap, table, sizeof table);
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Reinitializing input engine...");
    g_keyHook = nullptr;
    g_joyHook = nullptr;
    if (!Input_Init()) return 0;
    StatusLog_Printf("OK\n");
    return 1;
}

void Input_ReinitPads(void) {
    if (!GameVars) return;
    for (int p = 0; p < 2; ++p) {
        if (GameVars->input->usesJoystick[p]) {
            std::memcpy(GameVars->input->joyActive[p], GameVars->input->joyConfigured[p], sizeof(KeySet));
        } else {
            for (int s = 0; s < KEYSET_SLOTS; ++s)
                GameVars->input->joyActive[p][s] = KEY_NONE_JOYSTICK;
        }
    }
    if (g_joyOpen) {
        StatusLog_Printf("Deinitializing pads\n");
        Joy_CloseAll();
    }
    if ((GameVars->input->usesJoystick[0] || GameVars->input->usesJoystick[1]) && !GameVars->joyOff) {
        StatusLog_Printf("Initializing pads...");
        if (g_joyOpen || !Joy_OpenAll()) {
            GameVars->input->usesJoystick[0] = GameVars->input->usesJoystick[1] = 0;
            StatusLog_Printf("failed\n");
        } else {
            StatusLog_Printf("OK\n");
        }
    }
    StatusLog_Printf("Reinitializing input engine...");
    g_keyHook = nullptr;
    g_joyHook = nullptr;
    if (!Input_Init()) FatalErrorf("Can't init input\n");
    StatusLog_Printf("OK\n");
}

uint64_t MenuCommand_FromKey(const KeySet *sets, int setCount, int eventValue) {
    if (!sets || (eventValue & INPUT_RELEASE)) return 0;
    for (int s = 0; s < setCount; ++s) {
        for (int slot = 1; slot <= 12; ++slot) {
            if (KeyCode_Normalize(sets[s][slot]) == eventValue)
                return (uint64_t)(1u << (slot - 1)) | ((uint64_t)(uint32_t)s << 32);
        }
    }
    return 0;
}

void HandleFullscreenKey(int *key) {
    if (!key || !GameVars) return;
    if (!(g_KeyModifiers & KMOD_ALT) || *key != KEY_RETURN) return;
    // The combination is the engine's: the key goes no further, whether the window could change
    // or not (only a window of render mode 2 can).
    *key = 0;
    GameVars->fullscreen = !GameVars->fullscreen;
    StatusLog_Printf("Fullscreen toggle %i\n", GameVars->fullscreen);
    if (!Video_HasBorderlessFullscreen()) return;
    SDL_Surface *screen = SDL_GetVideoSurface();
    if (screen && (screen->flags & SDL_FULLSCREEN)) return;
    if (!Video_SetBorderlessFullscreen(GameVars->fullscreen)) return;
    Render_MarkSurfaceChanged();
    if (GameVars->musicHostUp)
        BGMSetBackgroundMode(GameVars->fullscreen ? 0 : GameVars->bgmBackgroundConfigured);
    GameVars->frameSkipCounter = 0;
    GameVars->skipDrawing = 0;
    Timer_MarkFrame();
}

void Keyboard_Event(int code, int character, int pressed, int modifiers) {
    // The modifiers the event came with: SDL's state of the modifiers at the time the event is
    // read has let them go already when the keys of a combination all went down and up before
    // it (a macro's or a remote desktop's Ctrl+T within a millisecond).
    g_KeyModifiers = modifiers;
    if (!pressed) {
        if (g_textHook) g_textHook(character, code, 0);
        // Only a key the game holds is released to it: the presses the engine or the console
        // took never reached it.
        if (Keyboard_KeyHeld(code)) Keyboard_OnKey(code, SDL_KEYUP, 0);
        return;
    }
    if (!(GameVars && GameVars->safeMode)) {
        int key = code;
        HandleFullscreenKey(&key);
        if (!key) return;
    }
    if (g_textHook && g_textHook(character, code, 1)) return;
    Keyboard_OnKey(code, SDL_KEYDOWN, 1);
}

// ---- event pump --------------------------------------------------------

// The game tick at which a test run asks to close the window (TK_TEST_QUIT_TICK), -1 never.
static long QuitTick(void) {
    static long tick = -2;
    if (tick == -2) {
        const char *v = std::getenv("TK_TEST_QUIT_TICK");
        char *end = nullptr;
        long n = v ? std::strtol(v, &end, 10) : -1;
        tick = v && end != v && *end == 0 && n >= 0 ? n : -1;
    }
    return tick;
}

// The key presses a test run types (TK_TEST_KEYS="tick:key,tick:key:held,..."): each key goes
// down into the event queue once the game tick reaches its tick and up on the next poll, as a
// typed key would, or, with a third number, once it has been held that many ticks (as a player
// holds a direction). Before the key, "^" holds Ctrl and "~" holds Alt with it, and "*" taps it:
// down and up in the same poll, a press shorter than a frame; a tapped key's modifiers go down
// before it and up after it in that poll too, as a macro or a remote desktop sends a combination
// (SDL's state of the modifiers has let them go by the time the events are read; each event
// carries those held at its time). A key below 128 carries its character as a typed key does (a
// control character with Ctrl). At most 64 are read; a malformed list types nothing past the
// malformed entry.
struct TestKey {
    long tick;
    int key;
    long held; // ticks held; 0: up on the next poll
    int modifiers;
    int tap;
    int stage; // 0 waiting, 1 down sent, 2 done
};
static TestKey g_testKeys[64];
static int g_testKeyCount = -1;

static const struct {
    int modifier, key;
} kTestModifierKeys[] = {{KMOD_LCTRL, SDLK_LCTRL}, {KMOD_LALT, SDLK_LALT}};

static void PushTestKey(int key, int down, int modifiers) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.type = ev.type;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = (SDLKey)key;
    ev.key.keysym.mod = (SDLMod)modifiers;
    if (down && key < 128) ev.key.keysym.unicode = (Uint16)((modifiers & KMOD_CTRL) ? key & 0x1F : key);
    SDL_PushEvent(&ev);
}

static void TypeTestKeys(void) {
    if (g_testKeyCount < 0) {
        g_testKeyCount = 0;
        const char *v = std::getenv("TK_TEST_KEYS");
        while (v && *v && g_testKeyCount < (int)(sizeof g_testKeys / sizeof g_testKeys[0])) {
            char *end = nullptr;
            long tick = std::strtol(v, &end, 10);
            if (end == v || *end != ':' || tick < 0) break;
            v = end + 1;
            int modifiers = 0, tap = 0;
            for (;; ++v) {
                if (*v == '^')
                    modifiers |= KMOD_LCTRL;
                else if (*v == '~')
                    modifiers |= KMOD_LALT;
                else if (*v == '*')
                    tap = 1;
                else
                    break;
            }
            long key = std::strtol(v, &end, 10);
            if (end == v || key <= 0 || key >= SDLK_LAST) break;
            long held = 0;
            if (*end == ':') {
                v = end + 1;
                held = std::strtol(v, &end, 10);
                if (end == v || held < 0 || held > 1000000) break;
            }
            g_testKeys[g_testKeyCount++] = TestKey{tick, (int)key, held, modifiers, tap, 0};
            if (*end != ',') break;
            v = end + 1;
        }
    }
    if (!GameVars) return;
    for (int i = 0; i < g_testKeyCount; ++i) {
        TestKey &k = g_testKeys[i];
        if (k.stage == 1 && (long)GameVars->gameTick >= k.tick + k.held) {
            if (k.modifiers) SDL_SetModState(KMOD_NONE);
            PushTestKey(k.key, 0, k.modifiers);
            k.stage = 2;
        } else if (k.stage == 0 && (long)GameVars->gameTick >= k.tick && k.tap) {
            int held = 0;
            for (const auto &m : kTestModifierKeys)
                if (k.modifiers & m.modifier) PushTestKey(m.key, 1, held |= m.modifier);
            PushTestKey(k.key, 1, held);
            PushTestKey(k.key, 0, held);
            for (const auto &m : kTestModifierKeys)
                if (k.modifiers & m.modifier) PushTestKey(m.key, 0, held &= ~m.modifier);
            k.stage = 2;
        } else if (k.stage == 0 && (long)GameVars->gameTick >= k.tick) {
            if (k.modifiers) SDL_SetModState((SDLMod)k.modifiers);
            PushTestKey(k.key, 1, k.modifiers);
            k.stage = 1;
        }
    }
}

// A test run asks to close at its quit tick once the music worker has run what it was asked
// before (the game's clock stands while it waits): what the worker logs, such as a track it
// cannot play, is then in the log however busy the machine is.
static void AskTestQuit(void) {
    static bool waited = false;
    if (!waited) {
        waited = true;
        if (GameVars->musicHostUp && !BGMWaitForWorker(30000))
            StatusLog_Message(
                "Warning: the music worker had not run its commands 30 s after the quit tick\n");
    }
    g_CloseWindow = 1;
}

void Input_PollEvents(void) {
    const long quitTick = QuitTick();
    if (quitTick >= 0 && GameVars && (long)GameVars->gameTick >= quitTick) AskTestQuit();
    // SIGTERM or SIGINT: the program closes as when its window is closed.
    if (const int signal = Log_EndRequested()) {
        static bool said = false;
        if (!said) StatusLog_Printf("%s: the program closes.\n", Log_SignalName(signal));
        said = true;
        g_CloseWindow = 1;
    }
    TypeTestKeys();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_ACTIVEEVENT:
            if (ev.active.state & SDL_APPINPUTFOCUS) {
                int gained = ev.active.gain != 0;
                if (gained) g_KeyModifiers = (int)SDL_GetModState();
                SDL_Surface *screen = SDL_GetVideoSurface();
                if (gained && screen && (screen->flags & SDL_FULLSCREEN))
                    SDL_ShowCursor(SDL_DISABLE);
                else
                    SDL_ShowCursor(SDL_ENABLE);
                if (g_ActivationCallback) g_ActivationCallback(gained);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            Keyboard_Event((int)ev.key.keysym.sym, (int)ev.key.keysym.unicode, ev.type == SDL_KEYDOWN,
                           (int)ev.key.keysym.mod);
            break;
        case SDL_JOYAXISMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            Joy_OnEvent(&ev);
            break;
        case SDL_QUIT:
            g_CloseWindow = 1;
            break;
        case SDL_VIDEORESIZE:
            Video_Resize(ev.resize.w, ev.resize.h);
            break;
        default:
            break;
        }
    }
}
