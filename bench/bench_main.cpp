/*
 * Runs a program's benchmarks and turns anything that could not measure into a non-zero exit
 * status. Failures arrive by two paths: Fail adds to a shared list, while runs skipped with an
 * error are picked up by the reporter. RunBenchmarks reads both after the library has shut down.
 * One mutex guards the shared lists.
 */
#include "bench/bench_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace tkb {

namespace {

std::mutex g_lock;
std::vector<std::string> g_failures;
// A deque, because push_back leaves existing strings where they are. Skip hands out c_str()
// pointers into it, which a growing vector would invalidate.
std::deque<std::string> g_reasons;

} // namespace

bool Short() {
    // The environment is read once, on the first call. Unset, empty and "0" mean off; any other
    // value means on.
    static const bool on = [] {
        const char *v = std::getenv("TK_BENCH_SHORT");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

void Fail(const std::string &why) {
    std::fprintf(stderr, "benchmark failure: %s\n", why.c_str());
    std::lock_guard<std::mutex> hold(g_lock);
    g_failures.push_back(why);
}

void Skip(benchmark::State &state, const std::string &why) {
    const char *kept;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_reasons.push_back(why);
        kept = g_reasons.back().c_str();
    }
    state.SkipWithError(kept);
}

void Reporter::ReportRuns(const std::vector<Run> &runs) {
    for (const Run &r : runs)
        if (r.error_occurred) failed.push_back(r.benchmark_name() + ": " + r.error_message);
    ConsoleReporter::ReportRuns(runs);
}

int RunBenchmarks(int argc, char **argv, Reporter *reporter) {
    // the short mode's minimum time, unless the command line sets one
    std::vector<char *> args(argv, argv + argc);
    static char shortTime[] = "--benchmark_min_time=0.001";
    bool timeGiven = false;
    for (char *a : args)
        if (std::strncmp(a, "--benchmark_min_time", 20) == 0) timeGiven = true;
    // Inserted after the program name, which must stay first. The count is taken before the
    // closing null is added, so it excludes that null.
    if (Short() && !timeGiven) args.insert(args.begin() + (args.empty() ? 0 : 1), shortTime);
    int n = (int)args.size();
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    Reporter plain;
    Reporter *r = reporter ? reporter : &plain;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(r);
    benchmark::Shutdown();
    int status = 0;
    if (ran == 0) {
        std::fprintf(stderr, "%s: no benchmark was selected\n", argv[0]);
        status = 1;
    }
    for (const std::string &f : r->failed) {
        std::fprintf(stderr, "%s: could not run %s\n", argv[0], f.c_str());
        status = 1;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    for (const std::string &f : g_failures) {
        std::fprintf(stderr, "%s: failed: %s\n", argv[0], f.c_str());
        status = 1;
    }
    return status;
}

} // namespace tkb
