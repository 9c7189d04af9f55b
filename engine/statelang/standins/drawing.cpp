// STAND-IN for the player drawing of the characters module (see players.h).
#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"
#include "engine/statelang/standins/players.h"

void Player_UpdateDrawParams(PlayerRec *p, int clamp) {
    StandIn_Record("Player_UpdateDrawParams(p%d, %d)", p->id, clamp);
}

int Player_SpawnHitSpark(int spark, PlayerRec *p, int x, int y, int own, int flip, int guard) {
    StandIn_Record("Player_SpawnHitSpark(%d, p%d, %d, %d, %d, %d, %d)", spark, p->id, x, y, own, flip, guard);
    return -1;
}
