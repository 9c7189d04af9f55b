// What a match told tarko's status log (tarko.log): the round states it reached with their
// ticks, the rounds' results and the match's winner; and the check that a one-round match was
// played out: the round reached the fight, was decided, both fighters were ready for their win
// and lose poses, and the match ended with a winner.
#pragma once

#include <string>
#include <vector>

namespace tkt {

struct MatchLog {
    struct Step {
        int round, state, tick; // "Round <round> state <state> at tick <tick>"
    };
    std::vector<Step> steps;
    // "Round <n> won by side <s> (<how>)" or "Round <n> drawn (<how>)", without the line end.
    std::vector<std::string> results;
    int matchWinner = 0;      // "Match won by side <n>", 0 when there is no such line
    int matchWinnerLines = 0; // how many such lines there are
    bool loopEnded = false;   // "End of match loop"

    // The tick at which the round reached the state, -1 when it did not.
    int TickOf(int round, int state) const;
};

MatchLog ReadMatchLog(const std::string &log);

// Why the log is not that of a whole one-round match: the round reached the fight, ended by KO
// or time over with a winner (not a draw), the fighters were ready for the win and lose poses
// before the engine stopped waiting for them (900 ticks), the poses played to the round's end,
// and the match was won by the round's winner. Empty when it is.
std::string WholeMatchProblem(const MatchLog &match);

} // namespace tkt
