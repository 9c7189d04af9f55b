// STAND-IN for the helpers of the characters module (see helpers.h).
#include "engine/statelang/standins/helpers.h"

#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"

// Records helper spawns and destructions instead of carrying them out, and keeps the parameter
// pointer of the latest spawn for StandIn_LastHelperParams. The block is not copied, so it must
// still exist when read.
static const HelperParams *g_lastParams = nullptr;

PlayerRec *Helper_Spawn(PlayerRec *parent, const HelperParams *params, PlayerRelations *ctx,
                        const StateController *c) {
    StandIn_Record("Helper_Spawn(p%d)", parent->id);
    g_lastParams = params;
    return nullptr;
}

void Helper_Destroy(PlayerRec *helper, int recursive, int removeExplods) {
    // Only kind 1 is recorded; for another kind the call leaves no trace.
    if (helper->kind != 1) return;
    StandIn_Record("Helper_Destroy(p%d, %d, %d)", helper->id, recursive, removeExplods);
}

const HelperParams *StandIn_LastHelperParams(void) {
    return g_lastParams;
}
