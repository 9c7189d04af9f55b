// The runtime's match record (GameVars->match): the kind of match the screens set up (modes,
// demo, quick versus), the series the arcade and survival screens run, the pauses and drawing
// switches of the match layer, the training menu and the debug display. The match itself is
// engine/match's (match.h); the runtime's side of it is matchrun.h and matchlayer.h.
#pragma once

struct MatchVars {
    // Rules.
    int gameType;
    // Match and round.
    int matchLoaded;
    int roundResetRequest;
    int matchReloadRequest;
    int demoMode;
    int demoMatchCount; // demo matches played since the demo started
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
