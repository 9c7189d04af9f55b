// STAND-IN for the explods of the characters module (see explods.h).
#include "engine/statelang/standins/explods.h"

#include <cstring>

#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"

// Logs each explod request, and keeps the parameters of the latest spawn or modify for
// StandIn_LastExplodParams. Only the pointer is kept, so it can be read only while the
// controller's record lives.
static const ExplodParams *g_lastParams = nullptr;

void Explod_Spawn(PlayerRec *p, const ExplodParams *params, PlayerRelations *ctx, const StateController *c) {
    StandIn_Record("Explod_Spawn(p%d)", p->id);
    g_lastParams = params;
}

void Explod_Modify(PlayerRec *p, const ExplodParams *params, PlayerRelations *ctx, const StateController *c) {
    StandIn_Record("Explod_Modify(p%d)", p->id);
    g_lastParams = params;
}

void Explod_RemoveById(ExplodList *list, int ownerId, int id) {
    StandIn_Record("Explod_RemoveById(%d, %d)", ownerId, id);
}

void Explod_SetBindTime(ExplodList *list, int bindTime, int id, int ownerId) {
    StandIn_Record("Explod_SetBindTime(%d, %d, %d)", bindTime, id, ownerId);
}

void Explod_RemoveOnGetHit(ExplodList *list, int ownerId) {
    StandIn_Record("Explod_RemoveOnGetHit(%d)", ownerId);
}

// Takes the first inactive slot and returns its index, or -1 when the list is absent, has no items
// or is full.
int Explod_AllocAnim(SprSet *sprites, ExplodList *list, int action, AnimSet *anims) {
    StandIn_Record("Explod_AllocAnim(%d)", action);
    if (!list || !list->items) return -1;
    for (int i = 0; i < list->capacity; i++) {
        Explod *e = &list->items[i];
        if (e->active) continue;
        // The slot's animation pointer is carried over the memset, which would otherwise lose it.
        AnimInst *keep = e->anim;
        memset(e, 0, sizeof *e);
        e->anim = keep;
        e->active = 1;
        e->kind = 1;
        e->sprites = sprites;
        list->count++;
        return i;
    }
    return -1;
}

const ExplodParams *StandIn_LastExplodParams(void) {
    return g_lastParams;
}
