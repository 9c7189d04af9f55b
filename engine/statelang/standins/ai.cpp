// STAND-IN for the built-in AI of the characters module (see ai.h).
#include "engine/statelang/standins/ai.h"

#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"

void AI_RecordState(PlayerRec *p) {
    StandIn_Record("AI_RecordState(p%d)", p->id);
}

void AI_PostObservation(PlayerRec *p) {
    StandIn_Record("AI_PostObservation(p%d)", p->id);
}
