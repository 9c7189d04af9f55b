// What the developer console's services and the engine's Lua module switch in the match: the
// training switch (the match set-up takes it over) and the training values it clears, the fight
// screen's bar display and the collision-box display mode. The max-power switch is the match's
// fight record's own (FightRec::fullPower); the round's own values (its timer, the full round
// time) are the match's (the match state's round, engine/match/matchstate.h; Match_FullRoundTimer).
#pragma once

#include "engine/records/modes.h"

struct ScriptMatch {
    MatchMode matchMode; // ordinary or training
    int barDisplay;      // 1: the fight screen's bars are shown
    int clsnDisplay;     // collision-box display mode 0, 1, 2
    int trainingValue;   // the training value cleared by the training switch
    int trainingValueP2; // its counterpart of the second player
    int trainingExtra[2];
    int trainingFromMatch; // 1: the switch went into training while a match was running
};

// Zero at start except barDisplay 1.
extern ScriptMatch g_ScriptMatch;
