/*
 * Times a project function against a peer and writes the result as a table row. SecondsPerCall
 * finds a repeat count long enough to measure, Compare alternates the two sides over several
 * rounds, and Median reduces each side to one number. Report and ReportRatio format the values,
 * pass them to Write for the table file and set the benchmark's counters.
 */
#include "bench/bench_table.h"

#include "bench/bench_main.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tkb {

namespace {

using Clock = std::chrono::steady_clock;

// Picks the largest unit that keeps the number at 1 or more, down to nanoseconds: 0.0025 becomes
// "2.5 ms".
std::string Time(double s) {
    char buf[64];
    if (s >= 1)
        snprintf(buf, sizeof buf, "%.3g s", s);
    else if (s >= 1e-3)
        snprintf(buf, sizeof buf, "%.3g ms", s * 1e3);
    else if (s >= 1e-6)
        snprintf(buf, sizeof buf, "%.3g us", s * 1e6);
    else
        snprintf(buf, sizeof buf, "%.3g ns", s * 1e9);
    return buf;
}

void Write(const Row &row, const std::string &project, const std::string &peer, double ratio) {
    // A ratio of exactly 1 against a limit of 1 misses a strict target and meets a plain one.
    // Without a limit the target column shows "-".
    bool met = row.limit <= 0 || (row.strict ? ratio < row.limit : ratio <= row.limit);
    // two decimals, or two significant digits for the small shares of a frame
    char r[32];
    snprintf(r, sizeof r, ratio >= 0.1 || ratio == 0 ? "%.2f" : "%.2g", ratio);
    std::string target = row.limit > 0 ? row.target + (met ? "  met" : "  MISSED") : "-";
    std::string line = row.path + "\t" + row.project + " " + project + "\t" + row.peer + " " + peer + "\t" +
                       r + "\t" + target + "\n";
    // Opened for appending, so rows from successive calls and programs collect in one file.
    // Without the variable no row is written.
    const char *file = getenv("TK_BENCH_TABLE");
    if (file && *file) {
        if (FILE *f = fopen(file, "a")) {
            fputs(line.c_str(), f);
            fclose(f);
        }
    }
}

} // namespace

// The two timers count from unrelated starts, so only differences between readings of the same
// timer mean anything.
double Now(Timer timer) {
    if (timer == Timer::Wall) return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the mean of
// the middle two.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Repeats whole batches with a growing count, and only the last batch gives the result. With a
// minimum of 0.02 s, 1000 calls taking 1 ms lead to a batch of about 24001; a batch of 0.2 ms or
// less just grows tenfold.
double SecondsPerCall(const std::function<void()> &fn, double minSeconds, Timer timer) {
    if (Short()) minSeconds = std::min(minSeconds, 0.001);
    long reps = 1;
    for (;;) {
        const double t0 = Now(timer);
        for (long i = 0; i < reps; i++)
            fn();
        double s = Now(timer) - t0;
        if (s >= minSeconds || reps >= (1L << 40)) return s / (double)reps;
        // aim a little past the minimum in one step once a measurable time is seen
        long next = s > minSeconds / 100 ? (long)((double)reps * minSeconds * 1.2 / s) + 1 : reps * 10;
        // Forces the count up by at least one, so the search cannot stall on the same batch size.
        reps = next > reps ? next : reps + 1;
    }
}

Timing Compare(const std::function<void()> &project, const std::function<void()> &peer, int rounds,
               double minSeconds, Timer timer) {
    if (Short()) rounds = 1;
    std::vector<double> a, b;
    project(); // warm both (caches, lazily built tables)
    peer();
    for (int r = 0; r < rounds; r++) {
        b.push_back(SecondsPerCall(peer, minSeconds, timer));
        a.push_back(SecondsPerCall(project, minSeconds, timer));
    }
    Timing t;
    t.project = Median(a);
    t.peer = Median(b);
    return t;
}

// Unlike Compare, there is no warm-up call and no repetition within a round, so each function runs
// exactly once a round. The middle clock reading ends the peer's time and starts the project's.
Timing CompareOnce(const std::function<void()> &project, const std::function<void()> &peer, int rounds) {
    if (Short()) rounds = 1;
    std::vector<double> a, b;
    for (int r = 0; r < rounds; r++) {
        auto t0 = Clock::now();
        peer();
        auto t1 = Clock::now();
        project();
        auto t2 = Clock::now();
        b.push_back(std::chrono::duration<double>(t1 - t0).count());
        a.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    Timing t;
    t.project = Median(a);
    t.peer = Median(b);
    return t;
}

void Report(benchmark::State &state, const Row &row, const Timing &t, const std::string &unit) {
    std::string u = unit.empty() ? "" : " " + unit;
    Write(row, Time(t.project) + u, Time(t.peer) + u, t.Ratio());
    state.counters["ratio"] = t.Ratio();
    state.counters["project_us"] = t.project * 1e6;
    state.counters["peer_us"] = t.peer * 1e6;
}

void ReportRatio(benchmark::State &state, const Row &row, double projectValue, double peerValue,
                 const std::string &valueText) {
    // A peer value of zero or less gives a ratio of 0 instead of a division by it.
    double ratio = peerValue > 0 ? projectValue / peerValue : 0;
    char a[64], b[64];
    snprintf(a, sizeof a, "%.4g %s", projectValue, valueText.c_str());
    snprintf(b, sizeof b, "%.4g %s", peerValue, valueText.c_str());
    Write(row, a, b, ratio);
    state.counters["ratio"] = ratio;
}

} // namespace tkb
