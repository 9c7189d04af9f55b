// The posing of a side's players on the screens after a match (see match.h).
#include "engine/characters/player.h"
#include "engine/match/match.h"
#include "engine/match/matchstate.h"

// The side is 1 or 2, and its partner stands two slots on: side 1 uses slots 1 and 3.
void Match_PoseSide(MatchState *ms, int side, int state, float distance, bool activate, bool noCommands) {
    PlayerRec *leader = Match_RootPlayer(ms, side), *partner = Match_RootPlayer(ms, side + 2);
    const float d = distance;
    if (leader) {
        if (activate) Player_SetActive(&ms->players, side, 1);
        Player_Reset(leader);
        Player_ChangeState(state, leader);
        // Placed after the reset and the state change, so neither can move the leader off the
        // camera's centre.
        leader->pos.x = ms->camera.x;
        if (noCommands) leader->noCommandState = 1;
    }
    if (partner) {
        if (activate) Player_SetActive(&ms->players, side + 2, 1);
        Player_Reset(partner);
        Player_ChangeState(state, partner);
        const int facing = leader ? leader->facing : 1;
        partner->pos.x = ms->camera.x + d * facing;
        // With the camera at 100, distance 30 and a leader facing 1, the partner stands at 130 and
        // the leader at 70; this turn makes them face each other.
        if (partner->facing == facing) Player_Turn(partner);
        if (noCommands) partner->noCommandState = 1;
        // A leader without a partner stays in the centre.
        if (leader) leader->pos.x -= d * leader->facing;
    }
}

void Match_DeactivateSide(MatchState *ms, int side) {
    PlayerTable *t = &ms->players;
    Player_SetActive(t, side, 0);
    Player_SetActive(t, side + 2, 0);
}
