// Projectiles: every player record owns a projectile array (ProjArray, engine/records/
// projectile.h) of the projectiles its projectile controller fired. Each flies, runs its
// animation and ends (out of its bounds or its remove time: removing; its hits used up in a
// clash: cancelled; on a player: hit), plays its ending animation once and is freed. The
// array's creation, spawning and removal are below (the projectile controller spawns them);
// the hit phase's projectile steps (Player_ResolveHits, playerhits.h) are at the end.
//
// The match runs Proj_Update for every player's array after the state machines, then
// Proj_UpdateDrawParams, and draws through Proj_Draw, Proj_DrawShadows and Proj_DrawDebug. What
// the projectiles read of the camera and the pauses comes through the fight record handed in (a player's
// own). Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PROJECTILE_H
#define TK_ENGINE_CHARACTERS_PROJECTILE_H

#include "engine/records/projrec.h"

struct FightRec;
struct PlayerRec;

// One tick of every projectile of the array, in slot order.
void Proj_Update(const FightRec *fight, ProjArray *array);
// Rebuilds the drawing parameters of the projectiles in states 1-4.
void Proj_UpdateDrawParams(const FightRec *fight, ProjArray *array);
// Draws the projectiles in states 1-4 with their palette effects and remap lists.
void Proj_Draw(ProjArray *array);
void Proj_DrawShadows(const FightRec *fight, ProjArray *array);
// The collision boxes of every projectile (body boxes blue, attack boxes red); mode 2 fills.
void Proj_DrawDebug(const FightRec *fight, ProjArray *array, int mode);
// Projectiles in state 1, all of them or those with that projectile id.
int Proj_Count(const ProjArray *array);
int Proj_CountById(const ProjArray *array, int id);

// Copies the record into the first free slot of the array (key (0, 0)), gives it a copy of
// the owner's animation instance playing `action` of the owner's character's animation set
// from its first element, and returns its slot index; -1 without an array or when it is full.
int Proj_Spawn(ProjArray *array, PlayerRec *owner, const ProjRec *rec, int action);
// A player's projectile array of that capacity over the animation and sprite sets, every slot
// with an identity palette effect and an empty remap list; null when memory runs out.
ProjArray *ProjArray_Create(int capacity, AnimSet *anims, SprSet *sprites);
// Frees the slot array and the record; null ignored.
void Proj_FreeArray(ProjArray *array);
// Gives the projectile's afterimage back to the pool and frees the slot.
void Proj_Remove(int slot, ProjArray *array);

// ---------------------------------------------------------------- the hit phase's steps

// The attacker's HitDef with hitflag P destroys hits of the owner's projectiles.
void Hit_AttackProjectiles(PlayerRec *attacker, PlayerRec *owner);
// The owner's projectiles hit or are guarded by the defender.
void Hit_ProjectilesOnPlayer(PlayerRec *owner, PlayerRec *defender);
// The projectiles of the player marked hit in this phase take their results.
void Proj_ApplyHitResults(PlayerRec *player);
// The projectiles of two players clash.
void Proj_CancelPair(PlayerRec *first, PlayerRec *second);

#endif
