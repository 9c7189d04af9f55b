// STAND-IN for the built-in AI of the characters module (see ai.h).
#include "engine/statelang/standins/ai.h"

#include <cstdlib>

#include "engine/records/chardata.h"
#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"

// The stand-in's AI block: the player's own hints only.
struct AIBlock {
    AIHints hints;
};

void AI_RecordState(PlayerRec *p) {
    StandIn_Record("AI_RecordState(p%d)", p->id);
}

void AI_PostObservation(PlayerRec *p) {
    StandIn_Record("AI_PostObservation(p%d)", p->id);
}

int AI_Enable(PlayerRec *p) {
    StandIn_Record("AI_Enable(p%d)", p->id);
    AIBlock *b = (AIBlock *)calloc(1, sizeof(AIBlock));
    if (!b) return 0;
    p->ai = b;
    p->aiLevel = 4;
    return 1;
}

AIHints *AI_PlayerHints(PlayerRec *p) {
    return p->ai ? &p->ai->hints : nullptr;
}

void AI_Release(PlayerRec *p) {
    if (!p->ai) return;
    free(p->ai);
    p->ai = nullptr;
}

void AI_ResetBlock(PlayerRec *p) {
    StandIn_Record("AI_ResetBlock(p%d)", p->id);
}

void AI_ApplyForcedCommands(PlayerRec *p) {
    StandIn_Record("AI_ApplyForcedCommands(p%d)", p->id);
}
