// The one table that scripts/bench prints: path, project, peer, ratio, target.
//
// A row compares the project's time on some work with a peer doing the same work, measured in
// the same run: the two are timed in alternating rounds (so that a change of machine load hits
// both alike) and each side's median over the rounds is kept. Rows go to the file named by the
// environment variable TK_BENCH_TABLE (scripts/bench sets it) as tab-separated lines, and to the
// benchmark's counters ("ratio", "project_us", "peer_us").
#ifndef TK_BENCH_BENCH_TABLE_H
#define TK_BENCH_BENCH_TABLE_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tkb {

// What a side's time is read from: the wall clock, or the processor time of this process (every
// thread's, user and system: what the work itself took, without the time the machine gave to
// other programs while it ran).
enum class Timer { Wall, Processor };

// Seconds on the timer since an unspecified start.
double Now(Timer timer);

// Median seconds of one call of each side.
struct Timing {
    double project = 0;
    double peer = 0;
    double Ratio() const { return peer > 0 ? project / peer : 0; }
};

// The median of the values (0 for none).
double Median(std::vector<double> v);

// Seconds of one call of fn, over enough calls to last minSeconds on the timer (at least one call;
// in the short mode of bench_main.h at most a millisecond's worth).
double SecondsPerCall(const std::function<void()> &fn, double minSeconds, Timer timer = Timer::Wall);

// Alternating rounds of project and peer; the medians of each side. A side whose single call
// lasts longer than minSeconds is called once a round. One round in the short mode.
Timing Compare(const std::function<void()> &project, const std::function<void()> &peer, int rounds = 9,
               double minSeconds = 0.02, Timer timer = Timer::Wall);

// Medians of `rounds` single timed calls of each side (for work measured in whole programs); one
// in the short mode.
Timing CompareOnce(const std::function<void()> &project, const std::function<void()> &peer, int rounds = 5);

// A row: the limit is the largest ratio (project / peer) that meets the target.
struct Row {
    std::string path;    // what is measured, e.g. "engine: unscaled 8-bit sprite -> RGB565"
    std::string project; // the project's side, e.g. "SW_DrawSprite"
    std::string peer;    // the peer, e.g. "SDL_BlitSurface 8->565, colour key"
    std::string target;  // as printed, e.g. "< 1" or "<= 4"
    double limit = 0;    // 0: no target
    bool strict = false; // the ratio must be below the limit rather than at most it
};

// Writes the row with the timing (per-call times as given; `unit` names what one call is, e.g.
// "per sprite", empty for "per call") and sets the state's counters.
void Report(benchmark::State &state, const Row &row, const Timing &t, const std::string &unit = "");

// A row whose value is not a time ratio but a plain ratio of two numbers (growth rows).
void ReportRatio(benchmark::State &state, const Row &row, double projectValue, double peerValue,
                 const std::string &valueText);

} // namespace tkb

#endif
