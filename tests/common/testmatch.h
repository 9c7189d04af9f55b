// The match state of the tests: one per test program, made on first use. A test that sets up
// the game variables hands it to them (GameVars->matchState), so that the runtime and the test
// read and write the same state.
#pragma once

#include <cstdlib>

#include "engine/match/matchstate.h"

namespace tkt {

inline MatchState &Match() {
    static MatchState *state = [] {
        MatchState *s = MatchState_Create(nullptr);
        if (!s) std::abort();
        return s;
    }();
    return *state;
}

} // namespace tkt
