// The game-flow state machine: runs each state's step (a screen, a storyboard, a set-up) from
// the row of its table and goes on to the state it answers. Every step gets the run's screen
// context (screenctx.h).
#pragma once

#include "engine/records/modes.h"
#include "engine/runtime/base/flowstate.h"
#include "engine/runtime/motif/motif.h"

struct RunningMatch;
struct ScreenContext;

// A row of the game flow's table: a state, the loop mode of the screen it runs, its step (a
// screen, a storyboard, a set-up), which answers the next state, and the reader of its group of
// the motif (null: none).
struct ScreenRow {
    GameflowState state;
    LoopMode loopMode;
    GameflowState (*run)(ScreenContext &screen);
    MotifSectionReader readSection;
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
