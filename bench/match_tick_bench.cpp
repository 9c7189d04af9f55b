// The match tick: Match_TickBody over 10 000 ticks of a seeded match of two players of the kit's
// character on the kit's stage with the kit's fight screen (round intro, fight, time over, the
// end of the round and the next), as a share of the 16.67 ms frame of 60 ticks a second.
// Target: at most 1 % of the frame per tick.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench/bench_table.h"
#include "engine/characters/player.h"
#include "engine/match/fightscreen.h"
#include "engine/match/match.h"
#include "engine/match/roster.h"
#include "engine/match/stage.h"
#include "tests/common/standins/calls.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

uint64_t g_session = 7;
uint64_t SessionNext() {
    g_session = g_session * 16807u % 2147483647u;
    return g_session;
}

bool LoadMatch() {
    MatchState *ms = &tkt::Match();
    ms->teams = MatchTeams{};
    std::memset(&ms->round, 0, sizeof ms->round);
    MatchConfig_Init(&ms->config);
    g_session = 7;
    ms->config.sessionNext = SessionNext;
    ms->config.rules.timeOption = 99;
    for (int s = 0; s < 2; ++s) {
        TeamSide &t = ms->teams.side[s];
        t.count = 1;
        t.records[0].memberCount = 1;
        t.records[0].members[0] = TeamMember{s + 1, 0, s, s, 0};
    }
    std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "stages/stage0.def");
    Match_LoadAssets(ms);
    return ms->round.assetsLoaded != 0;
}

void MatchTick(benchmark::State &state) {
    MatchState *ms = &tkt::Match();
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(TK_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return;
    }
    StandIn_SetRecording(0);
    if (!Fight_ReadDef(ms, "data/fight.def") || !Roster_Init()) {
        state.SkipWithError("the fight screen or the roster cannot be set up");
        return;
    }
    RosterEntry &e = g_Roster.entries[g_Roster.count++];
    std::memset(&e, 0, sizeof e);
    std::snprintf(e.folder, sizeof e.folder, "chars/basic/");
    std::snprintf(e.defName, sizeof e.defName, "basic.def");
    const int ticks = 10000;
    double seconds = 0;
    long runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!LoadMatch()) {
            state.SkipWithError("the match does not load");
            break;
        }
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        int exitFlag = 0, exitValue = 0;
        for (int t = 0; t < ticks; ++t) {
            MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, t};
            Match_FrameHook(ms, 0);
            Match_TickBody(ms, &loop, 0, nullptr, 0);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        state.PauseTiming();
        Match_Finish(ms);
        Stage_Unload(ms, &ms->stage.stage);
        state.ResumeTiming();
    }
    if (runs > 0) {
        double perTick = seconds / runs / ticks;
        // The match tick's time against the length of the frame it must fit in.
        tkb::Row row{"engine: match tick, two players", "Match_TickBody", "the 16.67 ms frame", "<= 0.01",
                     0.01};
        tkb::Report(state, row, tkb::Timing{perTick, 1.0 / 60.0}, "a tick");
        std::printf("match tick / 16.67 ms frame: %.5f (%.3f %% of the frame, target <= 1 %%)\n",
                    perTick * 60.0, perTick * 60.0 * 100.0);
    }
    Fight_Free(ms);
    CharInfo_Free();
    if (chdir(cwd) != 0) state.SkipWithError("cannot go back");
}

BENCHMARK(MatchTick)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
