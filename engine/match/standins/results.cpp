// STAND-IN for the series and match results (see results.h).
#include "engine/match/standins/results.h"

MatchResultsStandin g_MatchResults = {0, 0, 0, 0, {0}, {0, 0}, {0, 1}, {0}};
