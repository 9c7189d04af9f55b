// The match's generator (see matchrng.h).
#include "engine/match/matchrng.h"

#include "engine/support/log.h"

unsigned MatchRng_Seed(MatchRng *rng, unsigned seed, uint64_t sessionState, uint64_t modulus) {
    MatchRng &rs = *rng;
    unsigned given = seed;
    if (seed == 0) {
        uint64_t m = modulus ? modulus : 2147483647u;
        // Added in 64 bits, so a state of 0xFFFFFFFF does not wrap to 0: 4294967296 modulo
        // 2147483647 gives 2.
        seed = (unsigned)((((uint64_t)(uint32_t)sessionState) + 1) % m);
    }
    // A state of 0 would stay 0 at every multiplication, so it is never stored.
    unsigned stored = seed == 0 || seed >= 2147483647u ? 1u : seed;
    rs.seed = rs.state = stored;
    rs.modulus = 2147483647;
    rs.multiplier = 16807;
    StatusLog_Printf("Match RNG seed: %u\n", given == 0 ? seed : given);
    rs.open = 1;
    return stored;
}

int MatchRng_Next(MatchRng *rng) {
    MatchRng &rs = *rng;
    // From a state of 1 the draws are 16807, then 282475249. The constants are written out here,
    // so changing the record's modulus or multiplier has no effect.
    rs.state = rs.state * 16807u % 2147483647u;
    return (int)(uint32_t)rs.state;
}
