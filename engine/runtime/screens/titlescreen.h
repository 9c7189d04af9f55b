// Title screen (mode select): the engine's main menu of up to eleven items (nine game modes,
// options, exit) over the motif's title background, with an information box that F1 opens and
// closes, and the attract (demo) mode that starts after the motif's idle time. It runs through
// the frame-loop runner from the game flow's title state and answers the next state: the series
// start for the chosen game mode (TitleItem), the options screen, or the exit. Main thread only.
#pragma once

#include "engine/runtime/screens/gameflow.h"

struct LoopContext;
struct ScreenContext;
struct TxtParse;

// The title screen's answer (ScreenContext::gameMode): the item chosen, in the menu's order: the
// nine game modes, then the options and the exit.
enum TitleItem {
    TITLE_ITEM_ARCADE = 0,
    TITLE_ITEM_VERSUS = 1,
    TITLE_ITEM_TEAM_ARCADE = 2,
    TITLE_ITEM_TEAM_VERSUS = 3,
    TITLE_ITEM_TEAM_COOP = 4,
    TITLE_ITEM_SURVIVAL = 5,
    TITLE_ITEM_SURVIVAL_COOP = 6,
    TITLE_ITEM_TRAINING = 7,
    TITLE_ITEM_WATCH = 8,
    TITLE_ITEM_OPTIONS = 9,
    TITLE_ITEM_EXIT = 10,
    TITLE_ITEMS = 11,
};

enum {
    TITLE_BOX_WIDTH = 600,
    TITLE_BOX_HEIGHT = 400,
    TITLE_BOX_HIDDEN_Y = -405,
    TITLE_KEY_F1 = 282,
};

// The title screen's settings of the motif ([Title Info]).
struct TitleInfo {
    int fadeInTime, fadeOutTime;
    int menuPosX, menuPosY;
    FontSpec itemFont, itemActiveFont;
    int itemSpacingX, itemSpacingY;
    char itemNames[11][32]; // arcade .. exit
    int windowMarginTop, windowMarginBottom;
    int visibleItems;
    int boxCursorVisible;
    int boxCursor[4];
    MotifSound cursorMove, cursorDone, cancel;
};
// The title screen's settings in the motif record (zeroed until [Title Info] is read).
TitleInfo &Title_Info(MotifVars *motif);
// Reads [Title Info], which is required, into the motif's title settings: 1, or 0 with "Can't
// access [Title Info]" in the error ring.
int Title_ReadMotif(TxtParse *parser, MotifVars *motif);

// The screen's working record (zeroed at init and exit).
struct TitleState {
    const char *items[TITLE_ITEMS];  // the motif's item names; null: hidden
    int current;                     // current item
    int chosen;                      // an item was chosen
    int player;                      // who chose it, 1-based
    float scrollTarget, scrollShown; // window scroll, pixels
    char info[4096];                 // the engine's information text
    // The information box, in screen pixels.
    struct InfoBox {
        float x, y, hiddenY, shownY, width, height;
        int moving, shown;
        float target;
        int direction;  // 1 down (opening), -1 up
        float progress; // 0 hidden .. 1 shown
    } box;
    int autoOpen; // the box opens by itself once (FirstRun)
};

// "Entering mode select.\n", then the screen; the next game-flow state: the exit when the runner
// fails or exit was chosen, the options for options, else the series start (the chosen game mode
// is stored in the screen context).
GameflowState Title_Run(ScreenContext &screen);
// Fills the loop context (the screen context's loop mode, 60 frames a second, fades 10 and 10,
// the callbacks below) with a new zeroed TitleState as its user record (freed by the caller): 1,
// or 0 when memory runs out.
int Title_InitContext(LoopContext *ctx, ScreenContext *screen);
int Title_Init(LoopContext *ctx, void *user);
// Stores the current item as the screen context's game mode and the chooser as its starting side.
int Title_Exit(LoopContext *ctx, void *user);
int Title_Logic(LoopContext *ctx, void *user);
int Title_Update(LoopContext *ctx, void *user);
int Title_Draw(LoopContext *ctx, void *user);
