// Loading a character (Char_Load, warm: in a process that loads it again and again, with the
// memory policy tarko starts with) against two baselines measured in the same run:
//   - a plain read (fread into memory) of every file the load opens, each once: the definition,
//     command, state, common state, animation and sprite files and the palette files the sprite
//     file lacks. This is the baseline of the budget "a character loads in under five times the
//     time to read its files";
//   - parsing the same text files with the text-group parser alone: the definition, the command
//     file (which the loader reads once, for its commands and then its states), the state file,
//     the common states and the animations.
// For the kit's two generated characters and for the generated character with 100 times its
// own states. Each row: the medians of alternating rounds of the baseline and the load
// (Char_Load alone: the character is freed after the clock stops), and their ratio. The budget
// (under five times the read) is the kit's characters': a character whose states are 100 times
// theirs (762 KB of state text beside 200 KB of sprites) spends its load reading and compiling
// that text, which a read of the bytes does not do (its row has no target; a profile shows the
// time spread over the text-group reader, the controllers' parameter readers and the expression
// compiler, none above a tenth). What such a character must not do is cost more a byte of state
// text than a small one: the growth row compares the load's cost of the states added from 10 to
// 100 times the generated character's own, a KB, with its cost of those added from 1 to 10
// times (the same reader on the same kind of text; linear: 1).
//
// Where the load of the generated character basic goes (callgrind on the release build of this
// program, Char_Load alone, 44 loads: 1.69 million instructions a load; 2.42 million before the
// last three cuts named below, 2.75 million before the cut before them, 3.5 million before it stopped
// zeroing the AI lists, reading the command file twice and formatting keys): its states and those
// of the common file, their controllers' parameters read and their expressions compiled, 60 % (the
// expression compiler 22 %, the HitDefs 7.5 %, the text-group reader's key lookups 6 %); the
// animations, their frames and boxes, 13 %; the five text files' loading into lines 9 %; the
// sprite file, the constants, commands, palettes and AI hints the rest. No one function takes more
// than a tenth. The last three cuts, 2.42 to 1.69 million (-30 %):
//   - the text-group reader: a line's key hashed sixteen bytes a step and told from a key by one
//     comparison of its first sixteen bytes folded; a group's hashes in one list a handle keeps; a
//     group's first lookup indexes it and searches in one call; the line walk deciding a group's
//     end from the line at the cursor; the splitting of a text into lines in one loop per line-end
//     kind, its lines written straight into their list;
//   - the expression compiler: a text that begins with a trigger, alone or compared with a number,
//     read at once; a token told by a look-up of its first byte; a trigger alone or against a
//     constant (three in four of a load's programs) built straight into its program's block; names
//     compared a word at a time;
//   - the character's own readers: statedefs and controllers read in the slots they take, not
//     built beside and copied; a key the group's filter rules out not looked up; a value found once
//     compiled, not looked up again; an animation set's elements and boxes carved from blocks it
//     frees with itself; sprites of one row length sharing one row table; no zeroing of what is
//     written whole.
// Each was checked for loading the same characters: the tests and the seeded runs of
// scripts/compare-runs (every tick, log and screen alike); the readers' cut also by dumps of every
// loaded record of the kit's characters and of damaged copies, and the compiler's by running the
// old compiler beside the new on every compile of the tests and of random texts, both compared
// with the build before while they were made.
// The files' opens and reads are the peer's own work and lie within the load as well, and here a
// system call is dear: an open, one look at the file and a close take about 5 us (a loop in C over
// these files), half the plain read's time for each file. The load makes 48 a load (strace; 63
// while the sprite file was read through a stdio stream and each text file read once more to see
// its end, 108 before the definition, the text files and the palettes were read from their
// descriptors): every file it reads whole (the definition, the command, state, common state and
// animation files, the sprite file, the five palettes) is opened, looked at once, read and closed,
// four calls, a text file's read that gives fewer bytes than asked at its size being its last; the
// AI hints file that the generated characters do not have costs a look at its folder's kept listing
// (4 calls), not a look at every folder from the root (13). The rest, about 0.3 ms of the load's
// 0.39 ms by these counts, is the processor's.
// Nor does the load fault pages or map memory: with tarko's memory policy it takes 0.07 to 0.2
// minor page faults a load (getrusage over 200 to 500 loads; about 2 without the policy, whose
// blocks above the C library's mapping threshold, the sprite file's 197 KB and the state arena's
// 128 and 256 KB, are then mapped afresh at each load) and makes no mmap, munmap or brk call
// (strace). Before the last three cuts (which allocate and zero less) it asked the allocator for 1.07 MB a
// load in about 490 blocks (341 malloc, 133 calloc, 12 realloc; the state arena's three blocks 448 KB, the
// sprite file 197 KB, the AI lists 147 KB, which it does not touch) and zeroes 136 KB in 1143 memsets, most
// of it the controllers' parameter records in the arena; the allocator's own work is about 4 % of the
// instructions. The slower state is the processor's, and it slows the load most: timed in the same rounds as
// the read and the load (60 runs of a driver at a load of 25 to 38), a fixed loop of 1.2 million
// dependent multiply-adds took 370 to 430 us (median 381) with the read at about 110 us and 440
// to 490 us (15 to 28 % more) in the five runs with the read at 145 to 181 us (29 to 61 % more),
// where the load took 664 to 780 us against a median of 429 (55 to 82 % more); three processes
// streaming over 64 MB each on other cores slowed the read by 4 % and the load by 6 %.
// What brings the ratio down in that state is less work for the processor, not fewer page faults
// or system calls, of which the load has next to none beyond its files' calls.
// Measured on 8 cores, 24 runs alternating with the build before that 12 % was cut, at a load of
// 1.6 to 5.7 (other work beside it). The machine runs this program in two states, the read taking
// about 105 us or about 150 us, at any load, and the ratios go with the state: with the read at
// about 105 us, basic 3.67 to 3.81 (median 3.74; before 4.11 to 4.16, median 4.15), second 3.65 to
// 4.25 (median 3.72; before 4.00 to 4.15, median 4.11), the load 0.37 to 0.48 ms (before 0.42 to
// 0.47 ms); with the read at about 150 us (most runs of these), basic 4.31 to 4.99 (median 4.64;
// before 4.62 to 5.51, median 5.16), second 4.34 to 5.04 (median 4.65; before 4.67 to 5.44, median
// 5.23), the load 0.54 to 0.81 ms (before 0.63 to 0.89 ms). Again, 16 runs at a load of 29, all
// with the read at 97 to 117 us: basic 3.62 to 3.88 (median 3.70), second 3.57 to 4.23 (median
// 3.72), the load 0.36 to 0.50 ms.
// After the last three cuts, alternating with the build before them: 40 runs at a load of 7.5 to 8,
// 34 of them with the read at 130 to 211 us: basic 3.32 to 3.87 (median 3.70; before 3.90 to 4.86,
// median 4.59), second 3.24 to 3.85 (median 3.69; before 3.93 to 4.95, median 4.60); the six with
// the read at about 107 us: basic 3.03 to 3.42, second 3.01 to 3.21 (before 3.79 to 4.04). Again,
// 40 runs at a load of 10, all with the read at 91 to 108 us: basic 2.91 to 3.11 (median 3.01;
// before 3.56 to 3.87), second 2.86 to 3.13 (median 2.95; before 3.57 to 3.87).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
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

// The generated character with `times` times its own states (filler states after its own;
// 1: none), named "x<times>", its sprites and sounds the kit's basic's.
const Character &Scaled(int times) {
    static std::map<int, Character> made;
    Character &c = made[times];
    if (!c.label.empty()) return c;
    const std::string basic = std::string(TK_GAME_DIR) + "/chars/basic/";
    const std::string name = "x" + std::to_string(times);
    if (made.size() == 1) tkt::RemoveTree("characters_bench");
    gen::SetOutputRoot("characters_bench");
    gen::CharOptions o;
    o.name = name;
    o.extraStateBytes = size_t(times - 1) * tkt::ReadFile(basic + "basic.cns").size();
    gen::WriteCharacter(name, o);
    c.dir = "characters_bench/" + name;
    c.name = name;
    tkt::WriteFile(c.dir + "/" + name + ".sff", tkt::ReadFile(basic + "basic.sff"));
    tkt::WriteFile(c.dir + "/" + name + ".snd", tkt::ReadFile(basic + "basic.snd"));
    char label[128];
    std::snprintf(label, sizeof label, "the generated character with %d times its states (%zu KB of states)",
                  times, tkt::ReadFile(c.dir + "/" + name + ".cns").size() / 1024);
    c.label = label;
    return c;
}

const Character &Hundred() {
    return Scaled(100);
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
         {n + ".def", n + ".cmd", n + ".cns", std::string("common.cns"), n + ".air"}) {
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

// `budget`: the read's row has the target of the budget (the kit's characters).
void Run(benchmark::State &state, const Character &c, bool plainRead, bool budget) {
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
    budget = budget && plainRead;
    tkb::Report(state,
                {"engine: character load, " + c.label, "Char_Load",
                 plainRead ? "fread of the files it opens" : "TP_Open of its text files (the loader's five)",
                 budget ? "< 5" : "", budget ? 5.0 : 0, true},
                t, "per load");
}

void BM_LoadBasic(benchmark::State &state) {
    Run(state, Generated("basic"), state.range(0) != 0, true);
}
BENCHMARK(BM_LoadBasic)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadSecond(benchmark::State &state) {
    Run(state, Generated("second"), state.range(0) != 0, true);
}
BENCHMARK(BM_LoadSecond)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadHundredTimesTheStates(benchmark::State &state) {
    Run(state, Hundred(), state.range(0) != 0, false);
}
BENCHMARK(BM_LoadHundredTimesTheStates)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The load's cost a KB of the states added from 10 to 100 times the generated character's own
// over its cost a KB of those added from 1 to 10 times (the same reader on the same kind of
// text; linear, as the load's instructions are: 1). Timed in processor time of the thread: on a
// busy machine a load of 25 ms is taken off the processor several times where one of 1 ms seldom
// is, which the wall clock would count against the larger one. A load of the character with 10
// times its states takes about a millisecond more than one with its own, too little for a clock
// to tell from its noise: each round loads the three characters in turn ten times (the one with
// 100 times its states on two of them), and the row takes the medians over 21 rounds of each
// character's time a load, so that the step from 1 to 10 times is about 10 ms of each round.
void BM_StateTextGrowth(benchmark::State &state) {
    Platform_KeepFreedMemory();
    Char_SetControllerReader(SCtrl_Reader());
    const Character *chars[3] = {&Scaled(1), &Scaled(10), &Scaled(100)};
    double kb[3];
    std::vector<double> seconds[3];
    bool loaded = true;
    for (int k = 0; k < 3; ++k)
        kb[k] = double(tkt::ReadFile(chars[k]->dir + "/" + chars[k]->name + ".cns").size()) / 1024;
    auto cpu = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    auto load = [&](int k) {
        const std::string def = chars[k]->name + ".def";
        const double t0 = cpu();
        CharData *chr = Char_Load(chars[k]->dir.c_str(), def.c_str());
        const double t1 = cpu();
        loaded = loaded && chr;
        CharData_Free(chr);
        return t1 - t0;
    };
    for (int k = 0; k < 3; ++k)
        load(k); // warm the caches, the file system and the allocator
    const int turns = tkb::Sized(10, 1);
    for (auto _ : state)
        for (int round = 0; round < tkb::Sized(21, 1); ++round) {
            double sum[3] = {0, 0, 0};
            int loads[3] = {0, 0, 0};
            for (int turn = 0; turn < turns; ++turn)
                for (int k = 0; k < 3; ++k)
                    if (k < 2 || turn % 5 == 0) {
                        sum[k] += load(k);
                        loads[k]++;
                    }
            for (int k = 0; k < 3; ++k)
                seconds[k].push_back(sum[k] / loads[k]);
        }
    if (!loaded) {
        state.SkipWithError("a character did not load");
        return;
    }
    const double t1 = tkb::Median(seconds[0]), t10 = tkb::Median(seconds[1]), t100 = tkb::Median(seconds[2]);
    const double late = (t100 - t10) / (kb[2] - kb[1]), early = (t10 - t1) / (kb[1] - kb[0]);
    tkb::ReportRatio(
        state,
        {"growth: engine character load, a KB of states added from 10 to 100 times the generated "
         "character's own over one added from 1 to 10 times (processor time)",
         "Char_Load, 10 to 100 times:", "1 to 10 times:", "<= 1.5 (linear)", 1.5},
        late * 1e6, early * 1e6, "us a KB");
}
BENCHMARK(BM_StateTextGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
