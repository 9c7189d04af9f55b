// Game-flow state machine and engine-wide helpers: loop-mode test,
// coordinate conversions, version-string parsers, session random generator.
#pragma once
#include <cstdint>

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

int IsVersionNumber(const char *text);
int ParseVersionTriple(const char *text);
// Packed version code of a tarkoversion text: 1.1 gives 0x01010000, a date
// yyyy,mm,dd a value below 0x01000000; 0 when the text is not a version.
uint32_t ParseTarkoVersion(const char *text);
uint32_t ParseTarkoVersionStrict(const char *text);

uint32_t SessionRng_Seed(uint32_t seed);
uint32_t SessionRng_Next(void);
