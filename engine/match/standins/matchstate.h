// STAND-IN for the records of the match set-up and the round state machine that the fight
// screen reads, until they land in engine/match: the round and match variables (RoundState,
// under the names the match set-up gives its fields), what the fight screen reads of each
// side's team list (the number of team records, the one in play, the wins it needs, the
// teammates' faces) and the end-of-match test. Zero at start; tests set what they need. The
// match set-up's issue deletes this header and its .cpp and the fight screen reads its records
// instead (RoundState, the TeamSide records and the teammate-face sets), with no other change
// than the names of the two globals below.
#pragma once

struct SprSet;

struct RoundState {
    int roundNo; // from 1
    int wins[3]; // indexed by winner: wins[1] side 1, wins[2] side 2
    int resultCounted;
    int drawCount;
    int slowTimer;
    int slowRate, slowPhase;
    int introCounter;
    int overMark;
    int roundEndTick;
    int state; // 0 pre-intro, 1 intro, 2 fight, 3 pre-over, 4 over
    int winner;
    int winType; // 0 none, 1 KO, 2 double KO, 3 time over
    int stateTimer;
    int tickCount;
    int roundTimer; // ticks left; -1 no time limit
    int fightTicks;
    int introSkip, overSkip;
    int winIcons[2][10]; // win icon type of each win of a side, -1 none
    int perfect[2][10];  // 8 perfect, -1 none
    int matchCount;
    int matchWinner;
    int winnerRecord;
    int matchOver;
};
extern RoundState g_RoundState;

// What the fight screen reads of a side (index 0 or 1).
struct TeamSideStandin {
    int count;                // team records in the list, 1..4 (0 reads as 1)
    int current;              // the record in play
    int winsNeeded;           // rounds to win
    int survivalOpponents;    // this side is the opponent list of a survival side
    SprSet *teammateFaces[4]; // the teammate-face sprite set of each record (not owned)
    float teammateFaceScale[4];
};
extern TeamSideStandin g_TeamSides[2];

// Whether the match is over: 0, or the winning side (the stand-in answers g_StandinMatchOver).
int Match_IsOver(void);
extern int g_StandinMatchOver;
