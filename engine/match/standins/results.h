// STAND-IN for what the match set-up keeps of a series and of the last match (its RoundState,
// series counters and victory quote buffer), until the match lands: the fields the select,
// versus, victory, continue, result and win screens read and write. The match replaces this
// record with its own; each field names what it stands for.
#pragma once

enum { RESULTS_QUOTE_SIZE = 1024, RESULTS_PATH_SIZE = 512 };

struct MatchResultsStandin {
    int matchNumber;  // the number of the match in the series (1 for the first)
    int continued;    // the series' continued flag: the continue screen's choice
    int winner;       // match winner: 0 none, 1, 2
    int winnerRecord; // the winner's team record index
    char victoryQuote[RESULTS_QUOTE_SIZE];
    int seriesRoundWins[2];            // round wins of each side over the series (survival)
    int sideInput[2];                  // the input assignment of each side (0 or 1)
    char stagePath[RESULTS_PATH_SIZE]; // the next match's stage, when the select screen chose one
};

// Zero at start, except the input assignment (side 1 plays with input 0, side 2 with input 1).
extern MatchResultsStandin g_MatchResults;
