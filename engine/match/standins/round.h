// STAND-IN for the round state machine and the pauses of the match tick, until they land in
// engine/match: the four values the camera and the stage's background step read. The match
// tick's issue replaces this header with its own records.
#pragma once

struct RoundStandin {
    int roundTime;       // ticks since the round reset: the camera follows from tick 2
    int roundState;      // 0 before the intro, 1 intro, 2 fight, 3 before the end, 4 over
    int pauseFreezesBG;  // the active Pause or SuperPause holds the background
    int slowMotionPhase; // non-zero on ticks that slow motion holds
};

// Zero at start (round state 0, tick 0, nothing held); tests set what they need.
extern RoundStandin g_RoundStandin;
