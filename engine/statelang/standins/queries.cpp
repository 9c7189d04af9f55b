// STAND-IN for the player queries of the characters module (see players.h).
#include "engine/records/chardata.h"
#include "engine/records/player.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/standins/calls.h"
#include "engine/statelang/standins/players.h"

// Answers the player queries from positions, facing and the HitDef, leaving the players unchanged.
// Damage comes back unscaled, and position types other than 5 use the player's own position.
int Player_ScaleDamage(PlayerRec *p, int damage) {
    StandIn_Record("Player_ScaleDamage(p%d, %d)", p->id, damage);
    return damage;
}

float Player_DistX(PlayerRec *p, PlayerRec *q) {
    return (float)((q->pos.x - p->pos.x) * p->facing);
}

void Player_PosTypeOrigin(PlayerRef *ref, PlayerRec *p, int posType, PlayerRec *p2, int screenSpace,
                          float *originX, float *originY, float *offsetX, float *offsetY, int *facing) {
    StandIn_Record("Player_PosTypeOrigin(p%d, %d, %d)", p->id, posType, screenSpace);
    PlayerRec *o = posType == 5 && p2 ? p2 : p;
    if (originX) *originX = (float)o->pos.x;
    if (originY) *originY = (float)o->pos.y;
    if (offsetX) *offsetX = 0;
    if (offsetY) *offsetY = 0;
    if (facing) *facing = o->facing;
}

int Player_InGuardDist(PlayerRec *a, PlayerRec *p) {
    if (a->moveType != 1) return 0;
    double local = a->chr && a->chr->localcoordW > 0 ? a->chr->localcoordW : 320.0;
    // Scales the guard distance from the attacker's local width to the world's: 1280 over 320
    // gives 4, so a guardDist of 160 reaches 640.
    double k = (Trig_GetWorld()->coordScale > 0 ? Trig_GetWorld()->coordScale : 320.0) / local;
    double d = (p->pos.x - a->pos.x) * a->facing;
    // Standing exactly on the attacker counts as in range; behind it, or exactly at the limit,
    // does not.
    return d >= 0 && d < a->hitDef.guardDist * k;
}
