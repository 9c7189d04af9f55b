// STAND-IN for the stage and screen bounds of the characters module (see players.h).
#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"
#include "engine/statelang/standins/players.h"

void Player_ClampToStage(PlayerRec *p) {
    StandIn_Record("Player_ClampToStage(p%d)", p->id);
}

void Player_ClampToScreen(PlayerRec *p) {
    StandIn_Record("Player_ClampToScreen(p%d)", p->id);
}
