// TXTPARSE load of a 1 MB definition file against reading the same bytes line by line with fgets.
// Each iteration runs both; the counter "ratio" is load time / fgets time.
#include "bench/bench_main.h"
#include "engine/support/txtparse.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {
const char *kPath = "support_bench_1mb.def";

// The library may call the benchmark function several times while it settles on an iteration
// count, so the flag keeps the file to one write per process.
void MakeDefinitionFile() {
    static bool made = false;
    if (made) return;
    FILE *f = fopen(kPath, "w");
    size_t written = 0;
    // The size is tested only between blocks, so the file ends on a whole block, at or just past 1
    // MiB. The counter fills all three numbers: pass 7 gives Statedef 7, anim 7 and State 7.
    for (int state = 0; written < (1u << 20); ++state) {
        written += (size_t)fprintf(f,
                                   "; ---------------------------------------------------------\n"
                                   "[Statedef %d]\ntype    = S\nmovetype= A\nphysics = S\n"
                                   "anim = %d ; the animation\nvelset = 0,0\nctrl = 0\n\n"
                                   "[State %d, Hit]\ntype = HitDef\ntrigger1 = AnimElem = 3\n"
                                   "attr = S, NA\ndamage = 23, 0\nanimtype = Light\n"
                                   "guardflag = MA\nhitflag = MAF\npriority = 3, Hit\n"
                                   "pausetime = 8, 8\nsparkxy = -10, -76\n"
                                   "hitsound = 5, 0\nguardsound = 6, 0\n"
                                   "ground.velocity = -4\nair.velocity = -1.3,-3\n\n",
                                   state, state, state);
    }
    fclose(f);
    made = true;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Summing the first character of each line gives a result that depends on the data read, which the
// caller hands to DoNotOptimize.
size_t ReadWithFgets() {
    FILE *f = fopen(kPath, "rt");
    char line[16384];
    size_t n = 0;
    while (fgets(line, sizeof line, f))
        n += line[0];
    fclose(f);
    return n;
}

void BM_TxtParseLoad1MB(benchmark::State &state) {
    MakeDefinitionFile();
    double load = 0, base = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadWithFgets());
        auto t1 = std::chrono::steady_clock::now();
        // The timed span covers both building the parse and freeing it.
        TxtParse *h = TP_Open(kPath);
        benchmark::DoNotOptimize(h);
        TP_Free(h);
        auto t2 = std::chrono::steady_clock::now();
        base += Seconds(t0, t1);
        load += Seconds(t1, t2);
        // Only the load counts as the iteration's time; the fgets pass before it reaches the
        // output through the counters alone.
        state.SetIterationTime(Seconds(t1, t2));
    }
    // Mean per iteration in milliseconds: 0.5 s summed over 100 iterations gives 5.
    state.counters["fgets_ms"] = base * 1000 / (double)state.iterations();
    state.counters["ratio"] = load / base;
    state.SetBytesProcessed((int64_t)state.iterations() * (1 << 20));
}
BENCHMARK(BM_TxtParseLoad1MB)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
