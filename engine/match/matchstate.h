// The match's state: one record owns the round, the camera, the stage, the two sides' teams
// and their copies in play, the configuration with the rules, the fight record (the requests
// the controllers make of the match), the palette-effect list, the fight screen and the
// training menu. The players, their controllers and the triggers read it through the fight
// record they are handed; the screens through their context.
// Main thread only.
#pragma once

#include "engine/match/arcade.h"
#include "engine/match/camera.h"
#include "engine/match/fightscreen.h"
#include "engine/match/match.h"
#include "engine/match/palfxlist.h"
#include "engine/match/stage.h"
#include "engine/match/training.h"

struct MatchState {
    RoundState round;
    CameraVars camera = {.zoom = 1.0f, .zoomFactor = 1.0f};
    StageVars stage;
    MatchTeams teams;      // the two sides' team lists (teams.side[0], teams.side[1])
    TeamRec teamCopies[2]; // the match copy of each side's record in play
    TeammateFaces teammateFaces[2];
    MatchConfig config;
    FightRec fight; // what the players, controllers and triggers read of the match
    PalFXList palFX;
    FightVars fightScreen;
    TrainingMenu training; // kept from match to match for the whole run
};

extern MatchState g_Match;
