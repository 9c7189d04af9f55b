// What the projectile controller and the players call of a player's projectile array,
// declared under the names, arguments and results the characters module gives them (the real
// functions: engine/characters/projectile.h, which declares the rest of the projectile
// operations).
#ifndef TK_STATELANG_STANDINS_PROJECTILES_H
#define TK_STATELANG_STANDINS_PROJECTILES_H

#include "engine/records/projectile.h"

struct PlayerRec;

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

#endif
