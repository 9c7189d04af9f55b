// STAND-IN for the players of the characters module: what the state controllers and the
// state runner call of a player (state and animation changes, life and power setters,
// turning, unit conversion, placement origins, drawing refresh, sparks), declared under the
// names, arguments and results the characters module gives them. The stand-ins record each
// call (calls.h) and do only what the caller needs to go on (see each line); the real
// module replaces them (calls.h says how).
#ifndef TK_STATELANG_STANDINS_PLAYERS_H
#define TK_STATELANG_STANDINS_PLAYERS_H

#include "engine/records/playerref.h"

struct PlayerRec;

// Stand-in: previous state = state; state = the new one; state time 0; 1 when the state
// exists in the table the player runs (state 0 always), else 0.
int Player_ChangeState(int state, PlayerRec *p);
// Stand-ins: recorded only (the animation instance is the characters module's).
void Player_ChangeAnim(PlayerRec *p, int action);
void Player_ChangeAnimSelf(PlayerRec *p, int action);
void Player_ChangeAnimElem(PlayerRec *p, int action, int element);
void Player_ChangeAnim2(PlayerRec *p, int action);
void Player_ChangeAnim2Elem(PlayerRec *p, int action, int element);
// Stand-in: life = value within 0 .. life max.
void Player_SetLife(int value, PlayerRec *p);
// Stand-in: recorded only.
void Player_LifeAdd(PlayerRec *p, int damage, int kill, int absolute);
// Stand-in: the power value the player's power pointer addresses = value within
// 0 .. the power maximum.
void Player_SetPower(PlayerRec *p, int value);
// Stand-in: the damage as given.
int Player_ScaleDamage(PlayerRec *p, int damage);
// Stand-in: facing = -facing.
void Player_Turn(PlayerRec *p);
// Stand-ins: recorded only.
void Player_TurnToEnemy(PlayerRec *p, PlayerRec *enemy);
void Player_SyncInputFacing(PlayerRec *p);
// Local units of the player (or of its custom-state owner) to game units. Stand-in: the
// inverse of the triggers' conversion (Trig_GameToLocal); not recorded.
double Player_LocalToGame(PlayerRec *p, double value);
// Horizontal distance to q in game units, positive in front of p. Stand-in, not recorded.
float Player_DistX(PlayerRec *p, PlayerRec *q);
// Origin of a position type (0 p1, 1 front, 2 back, 3 left, 4 right, 5 p2, -1 none).
// Stand-in: the position and facing of p2 for p2 (of p without one), of p otherwise;
// offsets 0; the reference is left as it is.
void Player_PosTypeOrigin(PlayerRef *ref, PlayerRec *p, int posType, PlayerRec *p2, int screenSpace,
                          float *originX, float *originY, float *offsetX, float *offsetY, int *facing);
// Stand-ins: recorded only (the spark returns -1, no explod).
void Player_UpdateDrawParams(PlayerRec *p, int clamp);
int Player_SpawnHitSpark(int spark, PlayerRec *p, int x, int y, int own, int flip, int guard);
// 1 when p exists and its enabled flag is set.
int Player_IsEnabled(PlayerRec *p);

#endif
