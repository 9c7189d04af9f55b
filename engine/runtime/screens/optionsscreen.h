// Options screen: edits the game options of GameVars (difficulty, life, time limit, game speed,
// volumes, joystick use, the team-mode rules), loads or saves them through the configuration
// file's [Options], [Sound] and [Input] groups, and opens the key and joystick configuration.
// Entered from the title screen (game-flow state 5), it returns to the title (state 4). It draws
// its own box and texts with the options font over the motif's options background and plays no
// music. Main thread only.
#pragma once

#include "engine/runtime/screens/gameflow.h"

struct LoopContext;
struct ScreenContext;
struct Font;
struct TxtParse;

// The options screen's settings of the motif ([Option Info]).
struct OptionInfo {
    int fadeInTime, fadeOutTime;
    MotifSound cursorMove, cursorDone, cancel;
    DisplayElem title;
};
// The options screen's settings in the motif record (zeroed until [Option Info] is read).
OptionInfo &Options_Info(MotifVars *motif);
// Reads [Option Info], which is required, into the motif's options settings: 1, or 0 with "Can't
// access [Option Info]" in the error ring.
int Options_ReadMotif(TxtParse *parser, MotifVars *motif);

enum { OPTIONS_PAGE_MAIN = 0, OPTIONS_PAGE_INPUT = 1, OPTIONS_PAGE_TEAM = 2 };

// Items of the pages, in their order.
enum {
    OPT_DIFFICULTY,
    OPT_LIFE,
    OPT_TIME,
    OPT_SPEED,
    OPT_MASTER_VOLUME,
    OPT_WAV_VOLUME,
    OPT_BGM_VOLUME,
    OPT_INPUT_CONFIG,
    OPT_TEAM_CONFIG,
    OPT_LOAD_SAVE,
    OPT_DEFAULTS,
    OPT_RETURN_MAIN,
    OPT_MAIN_ITEMS
};
enum { OPT_KEY_CONFIG, OPT_JOYSTICK, OPT_JOY_CONFIG, OPT_INPUT_DEFAULTS, OPT_INPUT_RETURN, OPT_INPUT_ITEMS };
enum { OPT_TEAM_LIFE, OPT_TEAM_KO, OPT_TEAM_DEFAULTS, OPT_TEAM_RETURN, OPT_TEAM_ITEMS };

// The dialogs: none, "Reset default values?", the Load/Save message.
enum { OPT_DIALOG_NONE = 0, OPT_DIALOG_DEFAULTS = 1, OPT_DIALOG_MESSAGE = 2 };

enum { OPT_KEY_F1 = 282, OPT_KEY_F2 = 283 };

// The screen's working record (zeroed at init and exit).
struct OptionsState {
    Font *font;
    int lineHeight, charWidth, lineGap;
    int boxX, boxY, boxWidth, boxHeight, lineStep, columnWidth;
    unsigned fillColour, borderColour;
    int page, itemCount, columns;
    int cursor[2];
    int savedCursor[2]; // the main page's cursors while a sub-page is open
    int chosen, chosenBefore, chooser;
    int dialog, dialogAnswer, dialogAnswered;
    int swallow;         // frames whose input is dropped
    int pageChanged;     // nothing is drawn on the first frame of a page
    int loadSave;        // 0 load, 1 save
    char saveError[512]; // why the last save was refused ("" when it was saved)
};

// "Entering options screen.\n", then the screen: the title, or the exit when the runner fails.
GameflowState Options_Run(ScreenContext &screen);
// Fills the loop context (the screen context's loop mode, 60 frames a second, fades 10 and 10,
// the callbacks below) with a new zeroed OptionsState as its user record (freed by the caller):
// 1, or 0 out of memory.
int Options_InitContext(LoopContext *ctx, ScreenContext *screen);
int Options_Init(LoopContext *ctx, void *user);
int Options_Exit(LoopContext *ctx, void *user);
int Options_Logic(LoopContext *ctx, void *user);
int Options_Draw(LoopContext *ctx, void *user);

// The options font: "font/options.def" at size 10 (game height x 10 / 240 above 240 lines),
// loaded once; the engine's system font when it cannot be loaded.
Font *Options_GetFont(void);
// Frees the options font (engine shutdown).
void Options_FreeFont(void);

// The time limit one step left (direction -1) or right (+1): 20, 40, 60, 80, 99, then -1 (none).
int Options_StepTime(int time, int direction);
// The text an item shows for its value (player: the column of the input page).
void Options_ValueText(int page, int item, int player, char *out, int size);
