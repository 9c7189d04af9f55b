// The game-flow state machine: runs each state's step (a screen, a storyboard, a set-up) from
// the row of its table and goes on to the state it answers. Every step gets the run's screen
// context (screenctx.h).
#pragma once

#include "engine/records/modes.h"
#include "engine/runtime/base/flowstate.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/motif/motif.h"

struct RunningMatch;
struct ScreenContext;

// How the loop of a screen around a match runs (matchscreens.h): its name in the log, whether it
// poses the last match's players over its scene (else it draws over its own background without
// the match layer), the motif's switch that shows it (null: always shown), the motif's fades
// (null: the loop's), and the callbacks of its loop. A row that runs no such screen has none
// (name null).
struct MatchScreenLoop {
    const char *name;
    bool posesPlayers;
    int (*shown)(MotifVars *motif);
    void (*fades)(MotifVars *motif, int *fadeIn, int *fadeOut);
    LoopCallback init, exit, logic, update, draw;
};

// A row of the game flow's table: a state, the loop mode of the screen it runs, its step (a
// screen, a storyboard, a set-up), which answers the next state, the reader of its group of the
// motif (null: none), and for a screen around a match how its loop runs.
struct ScreenRow {
    GameflowState state;
    LoopMode loopMode;
    GameflowState (*run)(ScreenContext &screen);
    MotifSectionReader readSection;
    MatchScreenLoop around;
};

// Runs the state machine over the run's match until it reaches GAMEFLOW_EXIT.
void RunGameflow(RunningMatch *match);
// Frees the game-flow state holder (after RunGameflow returned).
void Gameflow_Free(void);
// The table's row of a state; null for the exit and for a state the table does not know.
const ScreenRow *Gameflow_Row(GameflowState state);
// The readers of the table's rows that have one, in the table's order, ended by a null reader:
// what LoadMotif reads the screens' groups with.
const MotifSectionReader *Gameflow_MotifSections(void);
// A screen context as a run starts, with the loop mode of the state's row (none for a state
// without one): the motif of GameVars, the run's match, nothing chosen yet, a continuing player
// choosing again.
ScreenContext Gameflow_ScreenContext(GameflowState state, RunningMatch *match);
// Current state (GAMEFLOW_START before the holder exists).
GameflowState Gameflow_State(void);
