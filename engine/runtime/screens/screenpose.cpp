// The posing of a side's players (see screenpose.h).
#include "engine/runtime/screens/screenpose.h"

#include "engine/characters/player.h"
#include "engine/match/camera.h"
#include "engine/runtime/base/screencoords.h"
#include "engine/match/matchstate.h"

namespace {

// The root player of match slot 1..4: the match keeps it at table index `slot` (index 0 stays
// empty).
PlayerRec *PlayerOfSlot(const MatchState *ms, int slot) {
    const PlayerTable *t = &ms->players;
    return slot >= 1 && slot <= 4 ? t->slots[slot] : nullptr;
}

} // namespace

// The partner is handled second because its place and facing are read from the leader, which
// Player_Reset has just put back. With the camera at x 0, a leader facing 1 and a distance of 50,
// the partner ends at 50 and the leader at -50.
void Screen_PoseSide(MatchState *ms, int side, int state, bool activate, bool noCommands,
                     PlayerRec **leaderOut, PlayerRec **partnerOut) {
    PlayerRec *leader = PlayerOfSlot(ms, side), *partner = PlayerOfSlot(ms, side + 2);
    const float d = ScaleFrom320(50.0f);
    if (leader) {
        if (activate) Player_SetActive(&ms->players, side, 1);
        Player_Reset(leader);
        Player_ChangeState(state, leader);
        leader->pos.x = ms->camera.x;
        if (noCommands) leader->noCommandState = 1;
    }
    if (partner) {
        if (activate) Player_SetActive(&ms->players, side + 2, 1);
        Player_Reset(partner);
        Player_ChangeState(state, partner);
        // Without a leader the partner is posed as if one faced right (1).
        const int facing = leader ? leader->facing : 1;
        partner->pos.x = ms->camera.x + d * facing;
        // Turning only when both face the same way leaves the two face to face.
        if (partner->facing == facing) Player_Turn(partner);
        if (noCommands) partner->noCommandState = 1;
        // The leader gives way only when there is a partner; alone it stays at the camera's x.
        if (leader) leader->pos.x -= d * leader->facing;
    }
    if (leaderOut) *leaderOut = leader;
    if (partnerOut) *partnerOut = partner;
}

void Screen_DeactivateSide(MatchState *ms, int side) {
    PlayerTable *t = &ms->players;
    Player_SetActive(t, side, 0);
    Player_SetActive(t, side + 2, 0);
}
