// What the state controllers and the state runner call of a player, declared under the
// names, arguments and results the characters module gives them. The player record's own
// operations (state and animation changes, life and power setters, turning, unit
// conversion, whether a player is enabled), the hit damage (Player_LifeAdd,
// engine/characters/playerhits.h), the queries (Player_ScaleDamage, Player_DistX,
// Player_PosTypeOrigin, Player_InGuardDist, playerqueries.h) and the bounds
// (Player_ClampToStage, Player_ClampToScreen, playerbounds.h) and the drawing (playerdraw.h)
// are the characters module's real functions: every call declared here is real.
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

// ---- real (engine/characters: playerhits.h, playerqueries.h, playerbounds.h) ----
// The LifeAdd controller's change of life: the value is added (a negative one through the
// defence unless absolute; never below 1 life unless kill).
void Player_LifeAdd(PlayerRec *p, int value, int kill, int absolute);
// Damage scaled by the attack multiplier.
int Player_ScaleDamage(PlayerRec *p, int damage);
// Horizontal distance to q in game units, positive in front of p.
float Player_DistX(PlayerRec *p, PlayerRec *q);
// Origin of a position type (0 p1, 1 front, 2 back, 3 left, 4 right, 5 p2, -1 none).
void Player_PosTypeOrigin(PlayerRef *ref, PlayerRec *p, int posType, PlayerRec *p2, int screenSpace,
                          float *originX, float *originY, float *offsetX, float *offsetY, int *facing);
// Whether p stands within the guard distance in front of the attacker or its projectiles.
int Player_InGuardDist(PlayerRec *attacker, PlayerRec *p);
// Stage and screen bounds (the state machine calls the first).
void Player_ClampToStage(PlayerRec *p);
void Player_ClampToScreen(PlayerRec *p);

#endif
