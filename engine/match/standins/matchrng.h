// STAND-IN for the match random generator of the match set-up, until the match lands: the
// generator itself (state x 16807 mod 2^31 - 1 in 64-bit unsigned arithmetic, as the match
// specifies it), seeded by the caller. The match set-up's Match_Seed (the session generator's
// turn for a seed of 0, its log line, the open flag) replaces this file.
#pragma once

// Seeds the generator: seed 0 or a seed of 2147483647 and more becomes 1. Returns the seed.
unsigned Match_Seed(unsigned seed);
// The next value: state = state x 16807 mod 2147483647; the low 32 bits of the state.
unsigned Match_Rand(void);
