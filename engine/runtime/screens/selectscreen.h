// Select screen: one or two players choose the teams of the next match (team mode, characters,
// palettes) and, in some game modes, the stage. Each player works through a small script of
// actions written for the game mode (team menu, character select, team set-up, stage select);
// the screen is finished when both scripts have ended, and hands both teams, the stage and the
// arcade opponents to the match. It runs through the frame-loop runner from game-flow state 7
// and answers 8 (match preparation), or 4 (title) when it was canceled. In demo mode or a
// stress test it chooses by itself. Main thread only.
#pragma once

#include "engine/runtime/screens/gameflow.h"

#include "engine/records/teams.h"

struct LoopContext;
struct MatchState;
struct ScreenContext;
struct SelectInfo;

enum {
    SELECT_SCRIPT_ACTIONS = 10,
    SELECT_MENU_ITEMS = 4,
    SELECT_FLASH_TIME = 4,
};

// Action kinds of a script.
enum {
    SELECT_NONE = 0,
    SELECT_TEAM_MENU = 1,
    SELECT_CHARACTERS = 2,
    SELECT_TEAM_SETUP = 3,
    SELECT_STAGE = 4,
};

// A step of a script: its kind and parameters 1..9 (p[0] unused). Team menu: p[6] item flags
// (1 Single, 2 Simul, 4 Tag, 8 Turns), p[7] first item, p[8] the side configured, p[9] the action
// the choice rewrites. Character select and team set-up: p[1] side, p[2] team mode, p[3] count,
// p[4] partner control.
struct SelectAction {
    int kind;
    int p[10];
};

struct SelectScript {
    SelectAction actions[SELECT_SCRIPT_ACTIONS];
    int count, index;
    int firstFrame; // the current action runs its first frame
    int frame;      // frames of the current action
};

// A member slot of a character select.
struct SelectSlot {
    int side;
    int computer;    // the member is computer-controlled
    int controller;  // the side whose controls play it
    int inputPlayer; // the player whose input moves the cursor for it
    int startColumn, startRow;
};

// A player's cursor during a character select.
struct SelectCursor {
    int side;
    int column, row;     // the cursor
    int hlColumn, hlRow; // the highlighted cell
    int member, memberCount;
    int countdown; // automatic choice
    SelectAction *action;
    SelectSlot slots[TEAM_MEMBERS];
};

struct TeamMenuItem {
    int kind; // 0 Single, 1 Simul, 2 Tag, 3 Turns
    const char *name;
    int value, min, max;
};

struct SelectTeamMenu {
    int active, side;
    int item, itemCount;
    TeamMenuItem items[SELECT_MENU_ITEMS];
};

// What is drawn of one member's cursor.
struct SelectCursorShown {
    int column, row;     // cursor cell (for a chosen member: the chosen cell)
    int hlColumn, hlRow; // highlighted cell
    float x, y;          // smoothed position
    int placed;          // the smoothed position has been set
    int state;           // 0 none, 1 active, 2 done
    int player;
};

struct SelectFlash {
    int column, row;
    int counter, duration;
};

// The screen's working record (zeroed at init and at exit).
struct SelectState {
    SelectScript scripts[2];
    TeamSide teams[2];
    int teamDone[2];
    int stage;       // chosen stage, -1 random
    int stageChosen; // a stage was chosen
    int stageShown;  // the stage line shows
    SelectCursor cursors[2];
    SelectTeamMenu menus[2];
    SelectCursorShown shown[2][TEAM_MEMBERS];
    SelectFlash flashes[2];
    int phase; // 0 selecting, 1 both scripts ended, 2 flashes over
    int phaseFrame;
    int scriptEnded[2];
    int automatic;  // demo mode or a stress test: the screen chooses by itself
    int switchTime; // frames between random highlights
    int canceled;
    int fading;        // the fade-out has started
    int continued;     // the player continued after a lost arcade match
    int gameMode;      // the game mode the scripts were built for (TitleItem)
    MatchState *match; // the match the screen sets up (the loop context's)
    // The motif the screen was handed: its sounds, fonts and scale, and the screen's settings
    // in it (Select_Info).
    const MotifVars *motif;
    SelectInfo *info;
};

// "Entering character select.\n", then the screen: the stage choice when both teams are
// complete, the title when it was canceled ("Canceled character select.\n") or the runner failed.
// The screen context's game mode and starting side choose the scripts; the kind of match they
// set up is left in it.
GameflowState Select_Run(ScreenContext &screen);
// Fills the loop context (the screen context's loop mode, 60 frames a second, fades 10 and 10,
// the callbacks below) with a new zeroed SelectState as its user record (freed by the caller): 1,
// or 0 when memory runs out.
int Select_InitContext(LoopContext *ctx, ScreenContext *screen);
int Select_Init(LoopContext *ctx, void *user);
// Hands the teams, the stage and the arcade opponents on; the context's result becomes 1 when
// the screen was canceled (or its loop ended before both scripts did), else 0.
int Select_Exit(LoopContext *ctx, void *user);
int Select_Logic(LoopContext *ctx, void *user);
int Select_Update(LoopContext *ctx, void *user);
int Select_Draw(LoopContext *ctx, void *user);
// Both players' scripts for a game mode (0 Arcade .. 8 Watch) and the starting side.
void Select_BuildScript(SelectState *s, int gameMode, int side);
// 1 and the cell of the roster entry when a cell holds it, else 0.
int Select_FindCell(int rosterIndex, int *column, int *row);
// The stage choice after a stage-cursor move (left -1, right +1, up -10, down +10) over
// `count` stages (-1: random).
int Select_MoveStageCursor(int stage, int move, int count);
// The screen's title for a game mode ("Arcade" .. "Watch Mode").
const char *Select_ModeTitle(int gameMode);
