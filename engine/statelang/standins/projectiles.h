// STAND-IN for the projectiles of the characters module: a player's projectile array and
// adding a filled projectile record to it, under the name, arguments and result the characters module gives
// it. Recorded (calls.h); the real module replaces it (calls.h says how).
#ifndef TK_STATELANG_STANDINS_PROJECTILES_H
#define TK_STATELANG_STANDINS_PROJECTILES_H

#include "engine/records/projectile.h"

struct PlayerRec;

// Stand-in: copies the record into the first free slot of the array (key (0, 0)) and
// returns its slot index; -1 without an array or when it is full. The animation instance
// of the record is left as the controller filled it.
int Proj_Spawn(ProjArray *array, PlayerRec *owner, const ProjRec *rec, int action);
// A player's projectile array of that capacity over the animation and sprite sets, or null.
// Stand-in: a slot array of ProjRec records (recorded).
ProjArray *ProjArray_Create(int capacity, AnimSet *anims, SprSet *sprites);
// Stand-in: frees the slot array and the record; null ignored.
void Proj_FreeArray(ProjArray *array);
// Gives the projectile's afterimage back and frees the slot. Stand-in: frees the slot.
void Proj_Remove(int slot, ProjArray *array);

#endif
