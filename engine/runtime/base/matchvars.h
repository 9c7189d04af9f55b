// The runtime's series and mode record (GameVars->match): the kind of match the screens set up
// (demo, quick versus, the human side, the matches of the session, the ending storyboard) and the
// series the arcade and survival screens run. The match itself is engine/match's (match.h); what
// the runtime keeps of the running match is its record (runningmatch.h); the runtime's side of
// the match is matchrun.h and matchlayer.h.
#pragma once

struct MatchVars {
    // Mode.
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
};
