// The match state of the tests: one per test program, made on first use. A test that runs the
// runtime hands it to it (the runtime's match record, tests/runtime/shell_test_support.h), so
// that the runtime and the test read and write the same state.
#pragma once

#include <cstdlib>

#include "engine/match/matchown.h"
#include "engine/match/matchstate.h"
#include "engine/match/sides.h"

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
