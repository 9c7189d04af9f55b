// The runtime's match record (modes, series, pauses of the layer, debug switches); the match
// itself is engine/match's (match.h), the runtime's side of it matchrun.h.
#pragma once

#include <cstddef>

struct LoopContext;

// Match and round state, camera and rules: GameVars->match.
struct MatchVars {
    // Rules.
    int gameType;
    float attackLifeToPowerMul;
    float getHitLifeToPowerMul;
    float superTargetDefenceMul;
    // Match and round.
    int matchLoaded;
    int roundResetRequest;
    int matchReloadRequest;
    int demoMode;
    int demoMatchCount;   // demo matches played since the demo started
    int demoFightPlayBgm; // fight.playbgm of the demo
    int demoFightStopBgm; // fight.stopbgm of the demo
    int musicHold;
    int humanSide;
    int quickVersus;
    int sessionMatches;
    char endingStoryboard[512];
    // Series.
    int seriesRunning;
    int survival;
    int winningSide;
    int seriesWins, seriesMatches;
    int opponentsLeft;
    int nextTeamSize;
    int quitMatch; // the player quit the match
    // Pauses (Pause and SuperPause), slow motion, screen colour and drawing switches.
    struct PauseRec {
        int time;
        int darken;
        int mask[5];
    } pause[2];
    int activePause; // -1 none
    int slowMotionStep, slowMotionAcc;
    int envColourTime, envColourUnder, envColour;
    int clearScreen, shadowHold, frontHold, barHide;
    // Training pause menu and the debug display.
    int trainingMenuActive;
    int trainingMenuValue[2];
    int debugDisplay;
    int overlayPlayer;
    int activePlayers; // player slots 1.. that are active
};
