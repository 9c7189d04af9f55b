// STAND-IN for the round values (see round.h).
#include "engine/match/standins/round.h"

RoundStandin g_RoundStandin = {0, 0, 0, 0};
