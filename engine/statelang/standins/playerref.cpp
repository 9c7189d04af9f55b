// STAND-IN for the match module's player references (see match.h). A group of its own: the
// match module defines PlayerRef_Init, and a program that links it never pulls this file in.
#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"
#include "engine/statelang/standins/match.h"

int PlayerRef_Init(PlayerRef *ref, PlayerRec *p, int value) {
    StandIn_Record("PlayerRef_Init(p%d, %d)", p ? p->id : -1, value);
    if (!p || !p->enabled) return 0;
    ref->valid = 1;
    ref->id = p->id;
    ref->slot = p->index;
    ref->value = value;
    return 1;
}
