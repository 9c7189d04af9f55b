// What every benchmark program runs its benchmarks with.
//
// A benchmark that cannot measure is a failure: a run that skipped with an error
// (State::SkipWithError), a failure a benchmark's own code reports (Fail), or a program whose
// filter selects no benchmark makes the program exit non-zero, naming what failed on stderr.
//
// The short mode (the environment variable TK_BENCH_SHORT set to 1; the test set runs every
// benchmark program once so) measures each row once with small sizes: it shows that every row
// can run, not what it measures. Rows are written as usual; their ratios mean nothing.
#ifndef TK_BENCH_BENCH_MAIN_H
#define TK_BENCH_BENCH_MAIN_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tkb {

// True in the short mode.
bool Short();
// `full`, or `small` in the short mode.
template <typename T> T Sized(T full, T small) {
    return Short() ? small : full;
}

// Reports a failure of a benchmark's own code (a file that does not load, a tool that fails):
// written to stderr at once, and the program exits non-zero at its end.
void Fail(const std::string &why);

// Ends the benchmark with `why` as its reason (State::SkipWithError keeps only the pointer, read
// after the benchmark returns: the text is kept here for the run's life).
void Skip(benchmark::State &state, const std::string &why);

// The console reporter that notes the runs that skipped with an error. A program with a
// reporter of its own derives it from this one and calls ReportRuns of this class.
class Reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override;
    std::vector<std::string> failed; // "name: reason"
};

// Initializes the library from the command line (in the short mode with a minimum time of one
// millisecond a benchmark, unless the command line gives one), runs the benchmarks it selects
// with the reporter (a plain Reporter when null) and shuts the library down. 0 when every
// selected benchmark measured and nothing failed; otherwise 1, with what failed on stderr.
int RunBenchmarks(int argc, char **argv, Reporter *reporter = nullptr);

} // namespace tkb

// The main function of a benchmark program without set-up of its own.
#define TKB_MAIN()                                                                                           \
    int main(int argc, char **argv) {                                                                        \
        return tkb::RunBenchmarks(argc, argv);                                                               \
    }

#endif
