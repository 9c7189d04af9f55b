/*
 * Turns a status log into a MatchLog and judges whether its one round was properly played out.
 * ReadMatchLog files each line under the first pattern it fits and skips the rest.
 * WholeMatchProblem then checks in playing order and returns the first problem only, so an early
 * one hides those after it.
 */
#include "tests/common/match_log.h"

#include <cstdio>
#include <sstream>

namespace tkt {

namespace {

// The round's end waits for the fighters to stand with control (or lie defeated) at most this
// many ticks; a round that waits that long had a fighter stuck in some state.
const int kReadyWait = 900;

} // namespace

// A state logged twice in a round counts with its first tick.
int MatchLog::TickOf(int round, int state) const {
    for (const Step &s : steps)
        if (s.round == round && s.state == state) return s.tick;
    return -1;
}

MatchLog ReadMatchLog(const std::string &log) {
    MatchLog m;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        MatchLog::Step s;
        int side = 0;
        char how[64];
        // sscanf returns the number of fields read, so 3 means that all were there. In the
        // patterns below, %63[^)] stops before the bracket and leaves room in `how` for the ending
        // zero.
        if (std::sscanf(line.c_str(), "Round %d state %d at tick %d", &s.round, &s.state, &s.tick) == 3)
            m.steps.push_back(s);
        else if (std::sscanf(line.c_str(), "Round %d won by side %d (%63[^)])", &s.round, &side, how) == 3 ||
                 std::sscanf(line.c_str(), "Round %d drawn (%63[^)])", &s.round, how) == 2)
            m.results.push_back(line);
        else if (std::sscanf(line.c_str(), "Match won by side %d", &side) == 1)
            m.matchWinner = side, ++m.matchWinnerLines;
        else if (line == "End of match loop")
            m.loopEnded = true;
    }
    return m;
}

std::string WholeMatchProblem(const MatchLog &m) {
    const int fight = m.TickOf(1, 2), decided = m.TickOf(1, 3), over = m.TickOf(1, 4);
    if (fight < 0) return "the round never reached the fight (state 2)";
    if (decided < 0) return "the fight was never decided (state 3)";
    if (over < 0) return "the round never went over to the poses (state 4)";
    // Decided at tick 2000, a round that goes over at 2899 passes; at 2900 the wait of 900 is
    // reported.
    if (over - decided >= kReadyWait)
        return "the fighters were not ready for their poses: the round waited " +
               std::to_string(over - decided) + " ticks";
    if (m.results.size() != 1)
        return "one round result was expected, " + std::to_string(m.results.size()) + " found";
    const std::string &r = m.results[0];
    int round = 0, side = 0;
    char how[64] = "";
    // A drawn round yields only its number here, 1 field instead of 3, and so is reported as
    // having no winner.
    if (std::sscanf(r.c_str(), "Round %d won by side %d (%63[^)])", &round, &side, how) != 3)
        return "the round had no winner: " + r;
    if (std::string(how) != "KO" && std::string(how) != "time over") return "the round ended otherwise: " + r;
    if (m.matchWinner != side) return "the match was not won by the round's winner: " + r;
    if (m.matchWinnerLines != 1)
        return "the match's winner was named " + std::to_string(m.matchWinnerLines) + " times";
    if (!m.loopEnded) return "the match loop did not end";
    return "";
}

} // namespace tkt
