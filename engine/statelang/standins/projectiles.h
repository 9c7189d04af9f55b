// STAND-IN for the projectiles of the characters module: adding a filled projectile record
// to its owner's array, under the name, arguments and result the characters module gives
// it. Recorded (calls.h); the real module replaces it (calls.h says how).
#ifndef TK_STATELANG_STANDINS_PROJECTILES_H
#define TK_STATELANG_STANDINS_PROJECTILES_H

#include "engine/records/projectile.h"

struct PlayerRec;

// Stand-in: copies the record into the first free slot of the array (key (0, 0)) and
// returns its slot index; -1 without an array or when it is full. The animation instance
// of the record is left as the controller filled it.
int Proj_Spawn(ProjArray *array, PlayerRec *owner, const ProjRec *rec, int action);

#endif
