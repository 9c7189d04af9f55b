// Game-flow state machine and engine-wide helpers: loop-mode test,
// coordinate conversions, version-string parsers, session random generator.
#pragma once
#include <cstdint>

#include "engine/support/version.h" // the version parsers

enum { GAMEFLOW_EXIT = 20 };

// Runs the state machine until it reaches state 20.
void RunGameflow(void);
// Frees the game-flow state holder (after RunGameflow returned).
void Gameflow_Free(void);
// Current state (0 before the holder exists).
int Gameflow_State(void);

int InPostMatchScreen(void);
float ScaleFrom320(float value);
float Camera_OriginX(void);
float Camera_OriginY(void);
float Camera_CenterX(void);
float Camera_CenterY(void);

uint32_t SessionRng_Seed(uint32_t seed);
uint32_t SessionRng_Next(void);
