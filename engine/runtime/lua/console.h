// Developer console: an overlay pane over any screen with a scroll-back of output lines, an edit
// line with a prompt, a history of typed lines, a command table of thirteen commands, key
// bindings that queue command lines, and a Lua mode in which typed and bound lines run as Lua
// chunks. Lines are queued and run once per frame (Console_RunPending). Also the small services
// the commands and the engine's Lua module share: typed access to a player's variables, the
// life, power and time reset, clearing the debug clipboards and the training-mode switch.
//
// Main thread only: the input callback, the frame loop and the Lua functions all run there.
#pragma once

#include <stdint.h>

#include "engine/runtime/lua/keybind.h"
#include "engine/runtime/lua/textbuf.h"

struct Font;
struct GrowArray;
struct CmdTable;
struct RunningMatch;

enum { CONSOLE_HISTORY_LIMIT = 64, CONSOLE_OUTPUT_LINES = 64, CONSOLE_EDIT_BYTES = 512 };

struct ConsoleRec {
    int visible;
    int created;
    GrowArray *history; // char * (owned); 0 is the line being edited, 1 ... older, newest first
    int historyLimit;
    int historyPos;
    int luaMode; // 1: lines run as Lua chunks (prompt "$> "); 0: commands (prompt "> ")
    struct {
        float x, y, width, height, extraSpacing;
        Font *font;
        int ownsFont;
        GrowArray *lines; // TextBuf * (owned), oldest first
    } pane;
    TextBuf *edit;
    TextPos cursor;
    CmdTable *commands;
    KeyBindTable *bindings;
    int blink;
    GrowArray *pending; // char * (owned), queued lines
    TextBuf *scratch;
    RunningMatch *match; // the run's match, which the commands read and switch
};

// The console, or null before Console_Create and after Console_Destroy.
extern ConsoleRec *g_Console;

// Makes the console over the run's match (kept in the console's record).
int Console_Create(RunningMatch *match);
void Console_Destroy(void);
void Console_Toggle(void);
// 1 while the pane is shown (the screen's logic, the match's debug keys and the players'
// keyboard are held then).
int Console_IsOpen(void);
void Console_Draw(void);
// The keyboard callback of the input module (character, SDL key symbol, pressed): fires the key
// bindings and, while the pane is shown, types. 1 when it takes a press as its own, which then
// reaches neither the screens nor the players: a key that runs a bound command (Ctrl+T), and
// while the pane is shown every key but F12 and Pause.
int Console_OnKey(int character, int key, int pressed);
void Console_Submit(const char *line);
int Console_RunPending(void);
void Console_Print(const char *text);
void Console_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Console_Clear(void);
void ConsoleHistory_Add(const char *line);
void ConsoleHistory_Step(int direction);
// Raised once per frame while the pane is shown (by the match layer of the frame loop).
void Console_TickBlink(void);

// Variable access descriptor: kind 1 char, 2 int, 3 float, 4 double; the variables read where
// they live.
struct VarDesc {
    int kind;
    const void *base;
    int first;
    int count;
};
// A value of a descriptor's kind.
union VarValue {
    signed char c;
    int32_t i;
    float f;
    double d;
};
// The variables of the match's active player at a slot (kind 0 when there is none).
VarDesc VarAccess(const RunningMatch *match, int playerIndex);
double ValGet(int index, const VarDesc *desc);
// The value turned into the descriptor's kind in *out (char and int through DoubleToChar and
// DoubleToInt): 0; -2 (out untouched) outside the descriptor's range, with a warning, or for an
// unknown kind. Whoever owns the variables stores it: a player's through the match
// (Match_SetPlayerVar).
int ValSet(int index, const VarDesc *desc, double value, VarValue *out);
// Store the truncated value; -1 and a warning in the status log when the value is not whole.
int DoubleToChar(double value, signed char *out);
int DoubleToInt(double value, int32_t *out);

// The match's life, power and round-time reset, its players' debug clipboards cleared, its
// training switch.
void ResetLifePowerTime(RunningMatch *match);
void ClearClipboards(const RunningMatch *match);
void ToggleTrainingMode(RunningMatch *match);
