// STAND-IN for the records of the match set-up and the round state machine (see matchstate.h).
#include "engine/match/standins/matchstate.h"

RoundState g_RoundState;
TeamSideStandin g_TeamSides[2];
int g_StandinMatchOver = 0;

int Match_IsOver(void) {
    return g_StandinMatchOver;
}
