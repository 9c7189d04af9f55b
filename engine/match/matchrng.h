// The match's generator, kept in the round's values (RoundState::rng, a MatchRng: its seed,
// state, modulus and multiplier): seeded at a match's start and between a survival series'
// opponents, drawn by the arcade rules, the victory quote and the triggers' random value. The
// match's own Match_Seed and Match_Rand (match.h, matchown.h) run it on the match's round. Main
// thread only.
#pragma once

#include <cstdint>

#include "engine/records/fight.h"

// The generator seeded with `seed`, or for 0 with (the low 32 bits of sessionState + 1) modulo
// `modulus` (0: 2^31 - 1); its seed logged ("Match RNG seed: %u"); the seed stored (1 for 0 or
// one at or past the modulus) and answered.
unsigned MatchRng_Seed(MatchRng *rng, unsigned seed, uint64_t sessionState, uint64_t modulus);
// The generator's next number.
int MatchRng_Next(MatchRng *rng);
