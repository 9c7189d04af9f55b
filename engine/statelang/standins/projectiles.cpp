// STAND-IN for the projectiles of the characters module (see projectiles.h).
#include "engine/statelang/standins/projectiles.h"

#include "engine/records/player.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/standins/calls.h"

int Proj_Spawn(ProjArray *array, PlayerRec *owner, const ProjRec *rec, int action) {
    StandIn_Record("Proj_Spawn(p%d, %d)", owner->id, action);
    if (!array || !array->projs) return -1;
    return SlotArray_Add(array->projs, rec, 0, 0);
}
