// The game-flow state machine: runs each state's step (a screen, a storyboard, a set-up) and
// goes on to the state it answers.
#pragma once

#include "engine/runtime/base/flowstate.h"

// Runs the state machine until it reaches GAMEFLOW_EXIT.
void RunGameflow(void);
// Frees the game-flow state holder (after RunGameflow returned).
void Gameflow_Free(void);
// Current state (GAMEFLOW_START before the holder exists).
GameflowState Gameflow_State(void);
