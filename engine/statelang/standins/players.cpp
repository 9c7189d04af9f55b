// STAND-IN for the players of the characters module (see players.h).
#include "engine/statelang/standins/players.h"

#include "engine/records/player.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/standins/calls.h"
#include "engine/statelang/statedef.h"

// Answers the player calls by recording them with the player's id, and carries out only simple
// effects on the record: state, life, power and facing are written, while animation changes,
// LifeAdd and drawing updates are recorded and go no further. Most calls read the id at once, so
// the player must not be null. Distance and unit conversion are computed from the record without
// being recorded.
int Player_ChangeState(int state, PlayerRec *p) {
    StandIn_Record("Player_ChangeState(%d, p%d)", state, p->id);
    // Must come before stateno is overwritten; re-entering state 200 from 200 leaves both fields
    // at 200.
    p->prevstateno = p->stateno;
    p->stateno = state;
    p->stateTime = 0;
    // The fields above have already changed, even when the table lacks the state; only the result
    // tells the caller. State 0 counts as found without a lookup.
    return state == 0 || State_Find(Player_StateTable(p), state) != nullptr;
}

void Player_ChangeAnim(PlayerRec *p, int action) {
    StandIn_Record("Player_ChangeAnim(p%d, %d)", p->id, action);
}
void Player_ChangeAnimSelf(PlayerRec *p, int action) {
    StandIn_Record("Player_ChangeAnimSelf(p%d, %d)", p->id, action);
}
void Player_ChangeAnimElem(PlayerRec *p, int action, int element) {
    StandIn_Record("Player_ChangeAnimElem(p%d, %d, %d)", p->id, action, element);
}
void Player_ChangeAnim2(PlayerRec *p, int action) {
    StandIn_Record("Player_ChangeAnim2(p%d, %d)", p->id, action);
}
void Player_ChangeAnim2Elem(PlayerRec *p, int action, int element) {
    StandIn_Record("Player_ChangeAnim2Elem(p%d, %d, %d)", p->id, action, element);
}

void Player_SetLife(int value, PlayerRec *p) {
    StandIn_Record("Player_SetLife(%d, p%d)", value, p->id);
    // Clamped to 0..lifeMax: with lifeMax 1000, 1200 becomes 1000 and -5 becomes 0.
    p->life = value < 0 ? 0 : value > p->lifeMax ? p->lifeMax : value;
}

void Player_LifeAdd(PlayerRec *p, int damage, int kill, int absolute) {
    StandIn_Record("Player_LifeAdd(p%d, %d, %d, %d)", p->id, damage, kill, absolute);
}

void Player_SetPower(PlayerRec *p, int value) {
    StandIn_Record("Player_SetPower(p%d, %d)", p->id, value);
    if (!p->power) return;
    // Without a powerMax the value serves as its own limit, so only the lower bound of 0 applies.
    int max = p->powerMax ? *p->powerMax : value;
    *p->power = value < 0 ? 0 : value > max ? max : value;
}

int Player_ScaleDamage(PlayerRec *p, int damage) {
    StandIn_Record("Player_ScaleDamage(p%d, %d)", p->id, damage);
    return damage;
}

void Player_Turn(PlayerRec *p) {
    StandIn_Record("Player_Turn(p%d)", p->id);
    p->facing = -p->facing;
}

void Player_TurnToEnemy(PlayerRec *p, PlayerRec *enemy) {
    StandIn_Record("Player_TurnToEnemy(p%d, p%d)", p->id, enemy ? enemy->id : -1);
}

void Player_SyncInputFacing(PlayerRec *p) {
    StandIn_Record("Player_SyncInputFacing(p%d)", p->id);
}

double Player_LocalToGame(PlayerRec *p, double value) {
    // The factor is what one game unit measures locally, so dividing by it inverts the conversion:
    // with k 0.5, 10 local units are 20 game units. A factor of 0 returns the value unchanged.
    double k = Trig_GameToLocal(p, 1.0);
    return k != 0 ? value / k : value;
}

float Player_DistX(PlayerRec *p, PlayerRec *q) {
    // Facing gives the sign: p at 80 facing -1 and q at 50 give 30, in front.
    return (float)((q->pos.x - p->pos.x) * p->facing);
}

void Player_PosTypeOrigin(PlayerRef *ref, PlayerRec *p, int posType, PlayerRec *p2, int screenSpace,
                          float *originX, float *originY, float *offsetX, float *offsetY, int *facing) {
    StandIn_Record("Player_PosTypeOrigin(p%d, %d, %d)", p->id, posType, screenSpace);
    // Only type 5 with a p2 takes p2's position and facing; every other type falls back on p
    // itself.
    PlayerRec *o = posType == 5 && p2 ? p2 : p;
    if (originX) *originX = (float)o->pos.x;
    if (originY) *originY = (float)o->pos.y;
    if (offsetX) *offsetX = 0;
    if (offsetY) *offsetY = 0;
    if (facing) *facing = o->facing;
}

void Player_UpdateDrawParams(PlayerRec *p, int clamp) {
    StandIn_Record("Player_UpdateDrawParams(p%d, %d)", p->id, clamp);
}

int Player_SpawnHitSpark(int spark, PlayerRec *p, int x, int y, int own, int flip, int guard) {
    StandIn_Record("Player_SpawnHitSpark(%d, p%d, %d, %d, %d, %d, %d)", spark, p->id, x, y, own, flip, guard);
    return -1;
}

int Player_IsEnabled(PlayerRec *p) {
    return p && p->enabled;
}
