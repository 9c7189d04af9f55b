// STAND-IN for the match RNG (see match.h): the triggers' world's random source. Kept apart
// from the other match calls so that a program with the real fight screen links only this.
#include "engine/statelang/standins/match.h"

#include "engine/records/player.h"
#include "engine/statelang/expr.h"

int Match_Rand(void) {
    TrigWorld *w = Trig_GetWorld();
    return w && w->rand ? w->rand() : 0;
}
