// The match's generator (see matchrng.h).
#include "engine/match/matchrng.h"

#include "engine/support/log.h"

unsigned MatchRng_Seed(RoundState *round, unsigned seed, uint64_t sessionState, uint64_t modulus) {
    RoundState &rs = *round;
    unsigned given = seed;
    if (seed == 0) {
        uint64_t m = modulus ? modulus : 2147483647u;
        seed = (unsigned)((((uint64_t)(uint32_t)sessionState) + 1) % m);
    }
    unsigned stored = seed == 0 || seed >= 2147483647u ? 1u : seed;
    rs.rngSeed = rs.rngState = stored;
    rs.rngModulus = 2147483647;
    rs.rngMultiplier = 16807;
    StatusLog_Printf("Match RNG seed: %u\n", given == 0 ? seed : given);
    rs.rngOpen = 1;
    return stored;
}

int MatchRng_Next(RoundState *round) {
    RoundState &rs = *round;
    rs.rngState = rs.rngState * 16807u % 2147483647u;
    return (int)(uint32_t)rs.rngState;
}
