// STAND-IN for the match module (see match.h).
#include "engine/statelang/standins/match.h"

#include "engine/records/player.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/standins/calls.h"

int Match_Rand(void) {
    TrigWorld *w = Trig_GetWorld();
    return w && w->rand ? w->rand() : 0;
}

void Fight_ComboAdd(int side, int hits) {
    StandIn_Record("Fight_ComboAdd(%d, %d)", side, hits);
}

int PlayerRef_Init(PlayerRef *ref, PlayerRec *p, int value) {
    StandIn_Record("PlayerRef_Init(p%d, %d)", p ? p->id : -1, value);
    if (!p || !p->enabled) return 0;
    ref->valid = 1;
    ref->id = p->id;
    ref->slot = p->index;
    ref->value = value;
    return 1;
}
