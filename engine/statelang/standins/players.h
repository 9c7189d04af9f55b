// What the state controllers and the state runner call of a player, declared under the
// names, arguments and results the characters module gives them. The player record's own
// operations (state and animation changes, life and power setters, turning, unit
// conversion, whether a player is enabled) and its drawing are the characters module's real
// functions (engine/characters/player.h, playerinput.h, playerdraw.h). The rest are STAND-INS until their
// parts of the characters module land, one group (object file) each, recorded in the call log (calls.h) and
// doing only what the caller needs to go on:
//   hits.cpp     Player_LifeAdd
//   queries.cpp  Player_ScaleDamage, Player_DistX, Player_PosTypeOrigin, Player_InGuardDist
//   bounds.cpp   Player_ClampToStage, Player_ClampToScreen (called by the state machine)
#ifndef TK_STATELANG_STANDINS_PLAYERS_H
#define TK_STATELANG_STANDINS_PLAYERS_H

#include "engine/records/playerref.h"

struct PlayerRec;

// ---- real (engine/characters) ----
// Enters a state; 1 when it exists in the table the player runs (state 0 always).
int Player_ChangeState(int state, PlayerRec *p);
void Player_ChangeAnim(PlayerRec *p, int action);
void Player_ChangeAnimSelf(PlayerRec *p, int action);
void Player_ChangeAnimElem(PlayerRec *p, int action, int element);
void Player_ChangeAnim2(PlayerRec *p, int action);
void Player_ChangeAnim2Elem(PlayerRec *p, int action, int element);
void Player_SetLife(int value, PlayerRec *p);
void Player_SetPower(PlayerRec *p, int value);
void Player_Turn(PlayerRec *p);
void Player_TurnToEnemy(PlayerRec *p, PlayerRec *enemy);
void Player_SyncInputFacing(PlayerRec *p);
// Local units of the player (or of its custom-state owner) to game units.
double Player_LocalToGame(PlayerRec *p, double value);
// 1 when p exists and its enabled flag is set.
int Player_IsEnabled(const PlayerRec *p);
// Rebuilds the player's drawing parameters (screen position, scale, flip); with clamp, the
// player is first kept on screen.
void Player_UpdateDrawParams(PlayerRec *p, int clamp);
// A hit or guard spark at (x, y) in stage space: the explod slot, or -1.
int Player_SpawnHitSpark(int spark, PlayerRec *p, int x, int y, int own, int flip, int guard);

// ---- stand-ins ----
// hits.cpp: recorded only.
void Player_LifeAdd(PlayerRec *p, int damage, int kill, int absolute);
// queries.cpp: the damage as given (recorded).
int Player_ScaleDamage(PlayerRec *p, int damage);
// queries.cpp: horizontal distance to q in game units, positive in front of p; not recorded.
float Player_DistX(PlayerRec *p, PlayerRec *q);
// queries.cpp: origin of a position type (0 p1, 1 front, 2 back, 3 left, 4 right, 5 p2,
// -1 none): the position and facing of p2 for p2 (of p without one), of p otherwise;
// offsets 0; the reference is left as it is. Recorded.
void Player_PosTypeOrigin(PlayerRef *ref, PlayerRec *p, int posType, PlayerRec *p2, int screenSpace,
                          float *originX, float *originY, float *offsetX, float *offsetY, int *facing);
// queries.cpp: whether p stands in front of the attacker within its HitDef's guard.dist
// (the attacker attacking); not recorded. The stand-in leaves the attacker's projectiles
// out.
int Player_InGuardDist(PlayerRec *attacker, PlayerRec *p);
// bounds.cpp: recorded only (the player stays where it is).
void Player_ClampToStage(PlayerRec *p);
void Player_ClampToScreen(PlayerRec *p);

#endif
