// The match's generator: seeded at a match's start (and between a survival series' opponents),
// drawn by the arcade rules, the victory quote and the triggers' random value (see matchown.h).
#include "engine/match/matchstate.h"

#include "engine/support/log.h"

unsigned Match_Seed(MatchState *ms, unsigned seed) {
    RoundState &rs = ms->round;
    unsigned given = seed;
    uint64_t state = ms->imports.sessionNext ? ms->imports.sessionNext() : 0;
    if (seed == 0) {
        uint64_t m = ms->config.sessionModulus ? ms->config.sessionModulus : 2147483647u;
        seed = (unsigned)((((uint64_t)(uint32_t)state) + 1) % m);
    }
    unsigned stored = seed == 0 || seed >= 2147483647u ? 1u : seed;
    rs.rngSeed = rs.rngState = stored;
    rs.rngModulus = 2147483647;
    rs.rngMultiplier = 16807;
    StatusLog_Printf("Match RNG seed: %u\n", given == 0 ? seed : given);
    rs.rngOpen = 1;
    return stored;
}

int Match_Rand(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.rngState = rs.rngState * 16807u % 2147483647u;
    return (int)(uint32_t)rs.rngState;
}
