// Loading a character (Char_Load, warm: in a process that loads it again and again, with the
// memory policy tarko starts with) against two baselines measured in the same run:
//   - a plain read (fread into memory) of every file the load opens, each once: the definition,
//     command, state, common state, animation and sprite files and the palette files the sprite
//     file lacks. This is the baseline of the budget "a character loads in under five times the
//     time to read its files";
//   - parsing the same text files with the text-group parser alone: the definition, the command
//     file (which the loader reads twice: commands, then its states), the state file, the common
//     states and the animations.
// For the kit's two generated characters and for the generated character with 100 times its
// own states. Each row: the medians of alternating rounds of the baseline and the load
// (Char_Load alone: the character is freed after the clock stops), and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/characters/charload.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "tests/common/files.h"
#include "tools/gen/chargen.h"
#include "tools/gen/genfiles.h"

namespace {

struct Character {
    std::string dir, name, label;
};

// The generated character with 100 times its own states (filler states after its own).
const Character &Hundred() {
    static Character c{"characters_bench/hundred", "hundred", ""};
    if (!c.label.empty()) return c;
    const std::string basic = std::string(TK_GAME_DIR) + "/chars/basic/";
    tkt::RemoveTree("characters_bench");
    gen::SetOutputRoot("characters_bench");
    gen::CharOptions o;
    o.name = "hundred";
    o.extraStateBytes = 99 * tkt::ReadFile(basic + "basic.cns").size();
    gen::WriteCharacter("hundred", o);
    tkt::WriteFile(c.dir + "/hundred.sff", tkt::ReadFile(basic + "basic.sff"));
    tkt::WriteFile(c.dir + "/hundred.snd", tkt::ReadFile(basic + "basic.snd"));
    char label[128];
    std::snprintf(label, sizeof label, "the generated character with 100 times its states (%zu KB of states)",
                  tkt::ReadFile(c.dir + "/hundred.cns").size() / 1024);
    c.label = label;
    return c;
}

const Character &Generated(const char *name) {
    static Character basic{std::string(TK_GAME_DIR) + "/chars/basic", "basic",
                           "the generated character basic"};
    static Character second{std::string(TK_GAME_DIR) + "/chars/second", "second",
                            "the generated character second"};
    return std::string(name) == "basic" ? basic : second;
}

size_t ParseTextsAlone(const Character &c) {
    size_t lines = 0;
    const std::string n = c.name;
    for (const std::string &name :
         {n + ".def", n + ".cmd", n + ".cns", n + ".cmd", std::string("common.cns"), n + ".air"}) {
        TxtParse *tp = TP_Open((c.dir + "/" + name).c_str());
        if (tp) lines += (size_t)tp->lineCount;
        TP_Free(tp);
    }
    return lines;
}

// The files the load opens (its status log names the palettes it adds: 2 to 6; the sprite file
// holds the first). The sound file is not among them: no mixer is open here.
size_t ReadFilesPlainly(const Character &c) {
    static std::vector<char> buffer(1 << 20);
    size_t bytes = 0;
    const std::string n = c.name;
    for (const std::string &name :
         {n + ".def", n + ".cmd", n + ".cns", std::string("common.cns"), n + ".sff", n + ".air",
          std::string("pal2.act"), std::string("pal3.act"), std::string("pal4.act"), std::string("pal5.act"),
          std::string("pal6.act")}) {
        FILE *f = std::fopen((c.dir + "/" + name).c_str(), "rb");
        if (!f) continue;
        size_t k;
        while ((k = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            bytes += k;
        std::fclose(f);
    }
    return bytes;
}

// Rounds of the baseline, then a load; the medians of each. The load's time is Char_Load's
// alone: the character is freed after the clock stops.
tkb::Timing CompareWithLoad(const Character &c, const std::function<void()> &baseline, int rounds,
                            bool *loaded) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> load, base;
    *loaded = true;
    const std::string def = c.name + ".def";
    Char_SetControllerReader(SCtrl_Reader());
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        baseline();
        auto t1 = Clock::now();
        CharData *chr = Char_Load(c.dir.c_str(), def.c_str());
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(chr);
        *loaded = *loaded && chr;
        CharData_Free(chr);
        base.push_back(std::chrono::duration<double>(t1 - t0).count());
        load.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    tkb::Timing t;
    t.project = tkb::Median(load);
    t.peer = tkb::Median(base);
    return t;
}

void Run(benchmark::State &state, const Character &c, bool plainRead) {
    Platform_KeepFreedMemory(); // as tarko does at its start
    std::function<void()> baseline = [&] {
        benchmark::DoNotOptimize(plainRead ? ReadFilesPlainly(c) : ParseTextsAlone(c));
    };
    bool loaded = false;
    // warm the caches, the file system and the allocator
    CompareWithLoad(c, baseline, tkb::Sized(3, 1), &loaded);
    tkb::Timing t;
    for (auto _ : state)
        t = CompareWithLoad(c, baseline, tkb::Sized(41, 1), &loaded);
    if (!loaded) {
        state.SkipWithError("the character did not load");
        return;
    }
    // Both sides: the files of the character; the load reads, parses and builds it, the peer
    // reads the files (or parses the text files) only.
    tkb::Report(state,
                {"engine: character load, " + c.label, "Char_Load",
                 plainRead ? "fread of the files it opens" : "TP_Open of its text files (the loader's six)",
                 plainRead ? "< 5" : "", plainRead ? 5.0 : 0, true},
                t, "per load");
}

void BM_LoadBasic(benchmark::State &state) {
    Run(state, Generated("basic"), state.range(0) != 0);
}
BENCHMARK(BM_LoadBasic)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadSecond(benchmark::State &state) {
    Run(state, Generated("second"), state.range(0) != 0);
}
BENCHMARK(BM_LoadSecond)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadHundredTimesTheStates(benchmark::State &state) {
    Run(state, Hundred(), state.range(0) != 0);
}
BENCHMARK(BM_LoadHundredTimesTheStates)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
