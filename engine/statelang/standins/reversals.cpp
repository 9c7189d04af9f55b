// STAND-IN for the reversals and projectile hits of the characters module (see reversals.h).
#include "engine/statelang/standins/reversals.h"

#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"

int Hit_CanReverse(PlayerRec *, PlayerRec *) {
    return 0;
}

void Hit_ApplyReversal(PlayerRec *r, PlayerRec *a) {
    StandIn_Record("Hit_ApplyReversal(p%d, p%d)", r->id, a->id);
}

void Hit_AttackProjectiles(PlayerRec *, PlayerRec *) {}

void Hit_ProjectilesOnPlayer(PlayerRec *, PlayerRec *) {}

void Proj_ApplyHitResults(PlayerRec *) {}

void Proj_CancelPair(PlayerRec *, PlayerRec *) {}
