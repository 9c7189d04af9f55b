// Loading a character with about 500 KB of state text (the generated character with filler
// states), against two baselines measured in the same run:
//   - parsing the same text files with the text-group parser alone: the definition, the command
//     file (which the loader reads twice: commands, then its states), the constants and state
//     file, the common states and the animations;
//   - a plain read (fread into memory) of every file the load opens, each once: the definition,
//     command, state, common state, animation and sprite files and the palette files the sprite
//     file lacks. This is the baseline of the budget "a character loads in under five times the
//     time to read its files".
// Each benchmark adds its row to the scripts/bench table (bench/bench_table.h): the medians of
// alternating rounds of the baseline and the load (Char_Load alone: the character is freed
// after the clock stops), and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "engine/characters/charload.h"
#include "engine/support/txtparse.h"
#include "tests/common/files.h"
#include "tools/gen/chargen.h"
#include "tools/gen/genfiles.h"

namespace {

const std::string kDir = "characters_bench/big";
const char *const kPath = "engine: character load, generated character with 505 KB of state text";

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

size_t ParseTextsAlone() {
    size_t lines = 0;
    for (const char *name : {"big.def", "big.cmd", "big.cns", "big.cmd", "common.cns", "big.air"}) {
        TxtParse *tp = TP_Open((kDir + "/" + name).c_str());
        if (tp) lines += (size_t)tp->lineCount;
        TP_Free(tp);
    }
    return lines;
}

// The files the load opens (its status log names the palettes it adds: 2 to 6; the sprite file
// holds the first). The sound file is not among them: no mixer is open here.
size_t ReadFilesPlainly() {
    static std::vector<char> buffer(1 << 20);
    size_t bytes = 0;
    for (const char *name : {"big.def", "big.cmd", "big.cns", "common.cns", "big.sff", "big.air", "pal2.act",
                             "pal3.act", "pal4.act", "pal5.act", "pal6.act"}) {
        FILE *f = std::fopen((kDir + "/" + name).c_str(), "rb");
        if (!f) continue;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            bytes += n;
        std::fclose(f);
    }
    return bytes;
}

// Rounds of the baseline, then a load; the medians of each. The load's time is Char_Load's
// alone: the character is freed after the clock stops.
tkb::Timing CompareWithLoad(const std::function<void()> &baseline, int rounds, bool *loaded) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> load, base;
    *loaded = true;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        baseline();
        auto t1 = Clock::now();
        CharData *c = Char_Load(kDir.c_str(), "big.def");
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(c);
        *loaded = *loaded && c;
        CharData_Free(c);
        base.push_back(std::chrono::duration<double>(t1 - t0).count());
        load.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    tkb::Timing t;
    t.project = median(load);
    t.peer = median(base);
    return t;
}

void Run(benchmark::State &state, const std::function<void()> &baseline, const std::string &peer) {
    MakeCharacter();
    bool loaded = false;
    CompareWithLoad(baseline, 2, &loaded); // warm the caches and the file system
    tkb::Timing t;
    for (auto _ : state)
        t = CompareWithLoad(baseline, 41, &loaded);
    if (!loaded) {
        state.SkipWithError("the character did not load");
        return;
    }
    tkb::Report(state, {kPath, "Char_Load", peer, "< 5", 5.0, true}, t, "per load");
    state.counters["state_kb"] = (double)tkt::ReadFile(kDir + "/big.cns").size() / 1024;
}

void BM_CharLoadVsTextParse(benchmark::State &state) {
    Run(
        state, [] { benchmark::DoNotOptimize(ParseTextsAlone()); },
        "TP_Open of its text files (the loader's six)");
}
BENCHMARK(BM_CharLoadVsTextParse)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CharLoadVsPlainRead(benchmark::State &state) {
    Run(
        state, [] { benchmark::DoNotOptimize(ReadFilesPlainly()); }, "fread of the files it opens");
}
BENCHMARK(BM_CharLoadVsPlainRead)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
