// STAND-IN for the hit damage of the characters module (see players.h).
#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"
#include "engine/statelang/standins/players.h"

void Player_LifeAdd(PlayerRec *p, int damage, int kill, int absolute) {
    StandIn_Record("Player_LifeAdd(p%d, %d, %d, %d)", p->id, damage, kill, absolute);
}
