// STAND-IN for the projectiles of the characters module (see projectiles.h).
#include "engine/statelang/standins/projectiles.h"

#include <cstdlib>

#include "engine/records/player.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/standins/calls.h"

// Keeps projectile records in a slot array that belongs to its ProjArray, from creation through
// spawning and removal to freeing. The animation and sprite sets are only pointed to and are not
// freed with it.
int Proj_Spawn(ProjArray *array, PlayerRec *owner, const ProjRec *rec, int action) {
    StandIn_Record("Proj_Spawn(p%d, %d)", owner->id, action);
    if (!array || !array->projs) return -1;
    return SlotArray_Add(array->projs, rec, 0, 0);
}

ProjArray *ProjArray_Create(int capacity, AnimSet *anims, SprSet *sprites) {
    StandIn_Record("ProjArray_Create(%d)", capacity);
    ProjArray *a = (ProjArray *)calloc(1, sizeof(ProjArray));
    if (!a) return nullptr;
    // A capacity of 0 or less still yields one slot.
    a->projs = SlotArray_Create(capacity < 1 ? 1 : capacity, (int)sizeof(ProjRec));
    if (!a->projs) {
        free(a);
        return nullptr;
    }
    a->anims = anims;
    a->sprites = sprites;
    return a;
}

void Proj_FreeArray(ProjArray *array) {
    if (!array) return;
    // Goes first, because the pointer to the slots lies in the record freed next.
    SlotArray_Free(array->projs);
    free(array);
}

void Proj_Remove(int slot, ProjArray *array) {
    if (array && array->projs) SlotArray_Remove(slot, array->projs);
}
