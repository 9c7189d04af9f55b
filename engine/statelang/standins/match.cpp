// STAND-IN for the match module (see match.h).
#include "engine/statelang/standins/match.h"

#include "engine/records/player.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/standins/calls.h"

// Turns each combo counter and win icon call into a record of its arguments; nothing is counted or
// shown here, and sides and types pass through unchecked.
void Fight_ComboAdd(int side, int hits) {
    StandIn_Record("Fight_ComboAdd(%d, %d)", side, hits);
}

void Fight_AddWinIcon(int side, int loserSide, int attr) {
    StandIn_Record("Fight_AddWinIcon(%d, %d, %d)", side, loserSide, attr);
}

void Fight_SetWinIconType(int side, int type, int flag) {
    StandIn_Record("Fight_SetWinIconType(%d, %d, %d)", side, type, flag);
}
