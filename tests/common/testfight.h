// A fight record for tests of the players and the state language: the record with the round,
// team records, player table and camera it points at; a test hands `&fight` to the players and
// functions it runs. As made, it is the neutral record of a match (FightRec_Init: no round running) with
// its own rules, the neutral ones (MatchRules_InitNeutral), with no camera (a view of the game width centred
// on x 0) and no player table; a test points fight.camera at `camera` or fight.players at `players` when it
// needs them.
#pragma once

#include "engine/records/fight.h"

namespace tkt {

struct TestFight {
    FightRec fight{};
    MatchRules rules{};
    RoundState round{};
    CameraVars camera{};
    TeamRec teams[2]{};
    PlayerTable players{};

    TestFight() {
        round.pauseIndex = -1;
        camera.zoom = 1.0f;
        players.lastActive = -1;
        fight.round = &round;
        fight.teams = teams;
        MatchRules_InitNeutral(&rules);
        fight.rules = &rules;
        FightRec_Init(&fight);
    }
    TestFight(const TestFight &) = delete;
    TestFight &operator=(const TestFight &) = delete;
};

} // namespace tkt
