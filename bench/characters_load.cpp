// Loading a character with about 500 KB of state text (the generated character with filler
// states) against parsing the same text files with the text-group parser alone: the
// definition, the command file (which the loader reads twice: commands, then its states),
// the constants and state file, the common states and the animations. Each iteration runs
// both; the counter "ratio" is load time / parse time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/characters/charload.h"
#include "engine/support/txtparse.h"
#include "tests/common/files.h"
#include "tools/gen/chargen.h"
#include "tools/gen/genfiles.h"

namespace {

const std::string kDir = "characters_bench/big";

void MakeCharacter() {
    static bool made = false;
    if (made) return;
    tkt::RemoveTree("characters_bench");
    gen::SetOutputRoot("characters_bench");
    gen::CharOptions o;
    o.name = "big";
    o.extraStateBytes = 500 * 1024;
    gen::WriteCharacter("big", o);
    const std::string basic = std::string(TK_GAME_DIR) + "/chars/basic/";
    tkt::WriteFile(kDir + "/big.sff", tkt::ReadFile(basic + "basic.sff"));
    tkt::WriteFile(kDir + "/big.snd", tkt::ReadFile(basic + "basic.snd"));
    made = true;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

size_t ParseTextsAlone() {
    size_t lines = 0;
    for (const char *name : {"big.def", "big.cmd", "big.cns", "big.cmd", "common.cns", "big.air"}) {
        TxtParse *tp = TP_Open((kDir + "/" + name).c_str());
        if (tp) lines += (size_t)tp->lineCount;
        TP_Free(tp);
    }
    return lines;
}

void BM_CharLoad500KBStates(benchmark::State &state) {
    MakeCharacter();
    double load = 0, base = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ParseTextsAlone());
        auto t1 = std::chrono::steady_clock::now();
        CharData *c = Char_Load(kDir.c_str(), "big.def");
        if (!c) {
            state.SkipWithError("the character did not load");
            break;
        }
        benchmark::DoNotOptimize(c);
        CharData_Free(c);
        auto t2 = std::chrono::steady_clock::now();
        base += Seconds(t0, t1);
        load += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["txtparse_ms"] = base * 1000 / (double)state.iterations();
    state.counters["state_kb"] = (double)tkt::ReadFile(kDir + "/big.cns").size() / 1024;
    state.counters["ratio"] = load / base;
}
BENCHMARK(BM_CharLoad500KBStates)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
