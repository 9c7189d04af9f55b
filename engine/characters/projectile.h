// Projectiles: every player record owns a projectile array (ProjArray, engine/records/
// projectile.h) of the projectiles its projectile controller fired. Each flies, runs its
// animation and ends (out of its bounds or its remove time: removing; its hits used up in a
// clash: cancelled; on a player: hit), plays its ending animation once and is freed. The
// array's creation, spawning and removal are declared with the controllers' calls
// (engine/statelang/standins/projectiles.h); the hit phase's projectile steps are reversal.h's.
//
// The match runs Proj_Update for every player's array after the state machines, then
// Proj_UpdateDrawParams, and draws through Proj_Draw, Proj_DrawShadows and Proj_DrawDebug. What
// the projectiles read of the camera and the pauses comes through PlayerWorld and PlayerArena.
// Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PROJECTILE_H
#define TK_ENGINE_CHARACTERS_PROJECTILE_H

#include "engine/records/projectile.h"
#include "engine/statelang/standins/projectiles.h"

// One tick of every projectile of the array, in slot order.
void Proj_Update(ProjArray *array);
// Rebuilds the drawing parameters of the projectiles in states 1-4.
void Proj_UpdateDrawParams(ProjArray *array);
// Draws the projectiles in states 1-4 with their palette effects and remap lists.
void Proj_Draw(ProjArray *array);
void Proj_DrawShadows(ProjArray *array);
// The collision boxes of every projectile (body boxes blue, attack boxes red); mode 2 fills.
void Proj_DrawDebug(ProjArray *array, int mode);
// Projectiles in state 1, all of them or those with that projectile id.
int Proj_Count(ProjArray *array);
int Proj_CountById(ProjArray *array, int id);

#endif
