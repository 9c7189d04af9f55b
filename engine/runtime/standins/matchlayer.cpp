// STAND-IN for the match layer of the frame loop (see matchlayer.h).
#include "engine/runtime/standins/matchlayer.h"

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/standins/match.h"
#include "engine/runtime/standins/screens.h"

// The match runs one second of a blank match loop; a quick versus then ends
// the run, anything else returns to the series start.
int Match_Run(void) {
    RunPlaceholderScreen(LOOP_MATCH, 60, 1);
    return GameVars->match->quickVersus ? 20 : 6;
}
void MatchLayer_Init(LoopContext *) {}
void MatchLayer_Keys(LoopContext *) {}
void MatchLayer_Tick(LoopContext *) {}
void MatchLayer_Draw(LoopContext *) {}
void MatchLayer_Exit(LoopContext *) {}
