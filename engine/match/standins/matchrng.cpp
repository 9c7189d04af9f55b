// STAND-IN for the match random generator (see matchrng.h).
#include "engine/match/standins/matchrng.h"

#include <cstdint>

namespace {
uint64_t g_state = 1;
}

unsigned Match_Seed(unsigned seed) {
    g_state = seed == 0 || seed >= 2147483647u ? 1 : seed;
    return seed;
}

unsigned Match_Rand(void) {
    g_state = g_state * 16807u % 2147483647u;
    return (unsigned)g_state;
}
