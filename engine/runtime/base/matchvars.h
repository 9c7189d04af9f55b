// The runtime's match record (GameVars->match): the kind of match the screens set up (modes,
// demo, quick versus), the series the arcade and survival screens run, the pauses and drawing
// switches of the match layer, the training menu and the debug display. The match itself is
// engine/match's (match.h); the runtime's side of it is matchrun.h and matchlayer.h.
#pragma once

struct MatchVars {
    // Match and round.
    int matchLoaded;
    int roundResetRequest;
    int matchReloadRequest;
    int demoMode;
    int demoMatchCount; // demo matches played since the demo started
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
    // Training pause menu and the debug display.
    int trainingMenuActive;
    int debugDisplay;
    int overlayPlayer;
};
