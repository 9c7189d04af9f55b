// The GameVars record's pointer and the process-wide values beside it, the posing-screen test and
// the session random generator. The record and its regions are allocated by start-up
// (engine/runtime/startup/gamevarsalloc.h).
#include "engine/runtime/base/gamevars.h"

#include <ctime>

GameVarsRec *GameVars = nullptr;
char g_FontsFolder[512];
char *g_FontsFolderPtr = nullptr;

uint32_t GetGameTick(void) {
    return GameVars ? GameVars->gameTick : 0;
}

int InPostMatchScreen(void) {
    return GameVars->playersPosed;
}

uint32_t SessionRng_Seed(uint32_t seed) {
    uint32_t given = seed;
    if (seed == 0) given = seed = (uint32_t)std::time(nullptr);
    if (seed == 0 || seed >= 2147483647u) seed = 1;
    SessionRng &r = GameVars->sessionRng;
    r.seed = seed;
    r.seedHigh = 0;
    r.state = seed;
    r.modulus = 2147483647u;
    r.multiplier = 16807u;
    return given;
}

uint32_t SessionRng_Next(void) {
    SessionRng &r = GameVars->sessionRng;
    if (!r.modulus) SessionRng_Seed(1);
    r.state = (r.multiplier * r.state) % r.modulus;
    return (uint32_t)r.state;
}
