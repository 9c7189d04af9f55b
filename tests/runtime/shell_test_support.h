// Helpers shared by the engine-shell tests: a GameVars record for one test,
// the status log's text, and small file writers.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/bgm.h"
#include "engine/match/match.h"
#include "engine/match/matchhost.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/startup/gamevarsalloc.h"
#include "engine/support/log.h"
#include "tests/common/files.h"
#include "tests/common/testmatch.h"

namespace shelltest {

// The match the tests run the runtime with: the test program's match state (tkt::Match) and the
// runtime's record beside it, as start-up hands them to the game flow, the Lua state and the
// console.
inline RunningMatch &Running() {
    static RunningMatch match = RunningMatch_Make(&tkt::Match());
    return match;
}

// A zero-filled GameVars for the duration of a test (freed without the
// engine's shutdown, which the unit tests never start), with the runtime's match record as a
// run starts.
struct ScopedGameVars {
    ScopedGameVars() {
        GameVars = GameVars_Alloc();
        // The runtime and the test share the test program's match state, which asks the
        // runtime what the runtime's own would.
        tkt::Match().imports = MatchRun_Imports(GameVars->matchHost);
        Running() = RunningMatch_Make(&tkt::Match());
        if (!StatusLog_Get()) StatusLog_Open();
        Log_SetMessageRing(StatusLog_Ring());
        errorRing = TextRing_Create(32, 1024);
        Log_SetErrorRing(errorRing);
        GameVars->errorRing = nullptr;
    }
    ~ScopedGameVars() {
        Log_SetErrorRing(nullptr);
        TextRing_Free(errorRing);
        BGMFreePluginList(GameVars->musicPlugins);
        tkt::Match().imports = MatchImports{};
        tkt::Match().imports.host = MatchHost_Neutral();
        GameVars_Release(GameVars);
        GameVars = nullptr;
    }
    TextRing *errorRing;
};

inline std::string RingText(const TextRing *ring) {
    static char buffer[200000];
    buffer[0] = '\0';
    if (ring) TextRing_CopyTail((int)sizeof buffer, -1, ring, buffer);
    return buffer;
}

// Everything logged since the last call.
inline std::string TakeLog() {
    std::string text = RingText(StatusLog_Ring());
    TextRing_SetPrintf("%s", StatusLog_Ring(), "");
    return text;
}

inline std::string ErrorText() {
    return RingText(Log_ErrorRing());
}

inline void ClearErrors() {
    if (Log_ErrorRing()) TextRing_SetPrintf("%s", Log_ErrorRing(), "");
}

using tkt::ReadFile;
using tkt::WriteFile;

} // namespace shelltest
