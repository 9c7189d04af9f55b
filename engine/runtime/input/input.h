// Input devices: keyboard and up to four joysticks read through SDL's event
// queue, remapped onto each player's default keyboard codes, and delivered as
// a raw key queue, a queue of remapped events and a table of merged states.
#pragma once
#include <cstdint>

// Thirteen-slot key set: 1 Jump, 2 Right, 3 Crouch, 4 Left, 5 A, 6 B, 7 C,
// 8 X, 9 Y, 10 Z, 11 Start, 12 spare; slot 0 unused.
enum { KEYSET_SLOTS = 13, KEY_NONE_KEYBOARD = 512, KEY_NONE_JOYSTICK = 128 };
typedef int KeySet[KEYSET_SLOTS];

// The frame's ring of input events (32 entries).
struct KeyEventRing {
    int *entries;
    int first; // oldest event
    int next;  // where the next event goes
    int capacity;
    int count; // events held (at most capacity)
};

// Input configuration (read from the configuration) and the frame's event ring:
// GameVars->input.
struct InputVars {
    KeySet keysConfigured[2];
    KeySet keysDefault[2];
    KeySet joyConfigured[2];
    KeySet joyActive[2];
    int usesKeyboard[2];
    int usesJoystick[2];
    int joystickType[2];
    int forceFeedback;
    int psxDelay;
    int anyKeyUnpauses;
    KeyEventRing keyEvents;
};

union SDL_Event;

// Code space of remapped and merged codes: 1..511 keyboard keys,
// 512 + j*32 + k joystick j code k (1..31), 640 "none".
enum {
    INPUT_CODE_NONE = 640,
    INPUT_CODE_COUNT = 641,
    INPUT_RELEASE = 0x1000,
    INPUT_QUEUE_SIZE = 256,
    JOY_MAX = 4,
    JOY_CODES = 32,
};

// SDL key codes the engine reacts to.
enum { KEY_RETURN = 13, KEY_ESCAPE = 27, KEY_PAUSE = 19, KEY_F12 = 293 };

typedef void (*InputKeyHook)(int code, int pressed);
// The text hook (the developer console) sees every key event first; for a press it answers 1
// when it takes the key, which then goes nowhere else (not to the key queue, the held states or
// the input queue).
typedef int (*InputTextHook)(int unicode, int key, int pressed);
typedef void (*ActivationCallback)(int gained);

// Called by the event pump on every focus change (installed by start-up).
extern ActivationCallback g_ActivationCallback;

// Flipped by every press of the Pause key.
extern int g_UserPause;
// Set by the window's close event.
extern int g_CloseWindow;
// SDL modifier keys of the last key event (as the event gave them) or at the last focus event;
// KeyQueue_Pop sets them to those the key it returns came with.
extern int g_KeyModifiers;
// 1 while the key queue stores presses only.
extern int g_KeyQueuePressOnly;

// The event pump. A run without a window to type in (a test) ends by itself: with the
// environment variable TK_TEST_QUIT_TICK=n the pump asks to close the window, as its close
// button does, once the game tick reaches n and the music worker has run the commands queued
// until then (waiting up to 30 s); with TK_TEST_KEYS="tick:key,tick:key:held,..." it
// types each key (an SDL key code; "^code" with Ctrl held, "~code" with Alt, "*code" tapped:
// down and up within one poll, with its modifiers down before and up after it in that poll) once
// the game tick reaches its tick: down then, up on the next poll or after `held` ticks.
void Input_PollEvents(void);

// What the pump does with a key event (SDL key code, Unicode character, pressed, the modifiers
// held with it as the event gives them, which become g_KeyModifiers): a press the
// engine takes as its own combination (Alt+Enter: HandleFullscreenKey) or the text hook takes
// (a key bound to a console command, any key but F12 and Pause typed while the console is
// shown) goes no further; any other press goes to Keyboard_OnKey. A release goes to the text
// hook, and to Keyboard_OnKey when the game holds the key.
void Keyboard_Event(int code, int character, int pressed, int modifiers);

int Keyboard_Init(void);
void Keyboard_Release(void);
int Keyboard_IsSetUp(void);
void Keyboard_Resync(void);
void Keyboard_OnKey(int code, int type, int pressed);
int Keyboard_SetTextHook(InputTextHook hook);
int Keyboard_KeyHeld(int code);
void KeyQueue_Clear(void);
int KeyQueue_Pop(void); // 0 when empty; sets g_KeyModifiers to those of the key it returns
int KeyQueue_Count(void);

int Joy_OpenAll(void);
void Joy_CloseAll(void);
int Joy_IsOpen(void);
void Joy_OnEvent(const SDL_Event *ev);
void Joy_QueuePush(int value);
int Joy_QueuePop(void);
int Joy_EventQueued(void);
void Joy_QueueClear(void);
// Describes joystick j as if it were opened with that many axes, hats and
// buttons, without a device (for tests of the joystick path).
void Joy_AttachLayout(int j, int axes, int hats, int buttons);

int Input_Init(void);
void Input_Shutdown(void);
void Input_OnKey(int code, int pressed);
void Input_OnJoy(int code, int pressed);
void Input_MergeKeyStates(void);
int Input_KeyQueued(void);
int Input_QueuePop(void); // 0 when empty
// Empties the input queue and the queue of presses for the menus.
void Input_QueueClear(void);
// The oldest press (a remapped code) of the input queue not taken yet, or 0: each press is taken
// once, also one released within the frame that reads it.
int Input_PressPop(void);
// Merged state of a remapped code: bit 1 keyboard, bit 2 joystick.
int Input_MergedState(int code);
// The remap table (641 entries), or null before the first RemapKeys.
const int *Input_RemapTable(void);

int KeyCode_Normalize(int code);
int JoyCode_Normalize(int code);
void Keys_SetDefaults(void);
int KeyEventRing_Create(KeyEventRing *ring, int capacity);
void KeyEventRing_Free(KeyEventRing *ring);
void KeyEventRing_Push(KeyEventRing *ring, int value);
void KeyEventRing_Clear(KeyEventRing *ring);
int RemapKeys(void);
void Input_ReinitPads(void);
uint64_t MenuCommand_FromKey(const KeySet *sets, int setCount, int eventValue);
// Alt (either) held with Return: the engine's full-screen key. The key is consumed (set to 0),
// the full-screen setting flips ("Fullscreen toggle %i"), and a window of render mode 2 that is
// not in a full-screen video mode switches to or from borderless full screen. Any other key is
// left as it is.
void HandleFullscreenKey(int *key);
