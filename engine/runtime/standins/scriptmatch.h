// STAND-IN for what the developer console's services and the engine's Lua module read and
// write of the match, the round and the players, until the match tick (engine/match) and the
// players (engine/characters) land: the round timer and its settings, the match mode, the
// training values, the debug display switches, the max-power mode, and the one player call
// that the life, power and time reset makes, under the name the characters module gives it.
// The round number, round state, match number, winner and camera come from the triggers' world
// (Trig_GetWorld) and the camera (engine/match/camera.h). The match (engine/runtime/
// matchrun.cpp) feeds the round timer and its settings from its records after every tick and
// takes a round timer written here into the round before the next; the rest stays here until
// the training menu and the debug display land.
#pragma once

struct PlayerRec;

struct ScriptMatchStandin {
    int matchMode;       // 0 normal; 1 and 3 have no round time limit (3 is training)
    int roundTimer;      // ticks left in the round, -1 unlimited
    int roundTime;       // the round time setting in counts
    int ticksPerCount;   // ticks of one count of the round timer
    int unlimitedTime;   // 1: the round time is unlimited
    int barDisplay;      // 1: the fight screen's bars are shown
    int clsnDisplay;     // collision-box display mode 0, 1, 2
    int maxPowerMode;    // 1: power is held at its maximum
    int trainingValue;   // the training value cleared by the training switch
    int trainingValueP2; // its counterpart of the second player
    int trainingExtra[2];
    int trainingFromMatch; // 1: the switch went into training while a match was running
};

// Zero at start except ticksPerCount 60, barDisplay 1 and roundTimer -1.
extern ScriptMatchStandin g_ScriptMatch;

// The players' state change: previous state = state, state = the new one, state time 0;
// 1 (the stand-in knows no state tables and writes no warning).
#include "engine/characters/player.h" // Player_ChangeState
