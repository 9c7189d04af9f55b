// The match tick: Match_TickBody over 10 000 ticks of a seeded match of two players of the kit's
// character on the kit's stage with the kit's fight screen (round intro, fight, time over, the
// end of the round and the next), as a share of the 16.67 ms frame of 60 ticks a second.
// Target: at most 1 % of the frame per tick.
//
// And the saving of walking the explod lists and the projectile arrays over their live slots
// only: a frame's logic (the tick and the system explods' update) against the same with the
// free-slot visits of the walks that looked at every slot put back (a copy of those loops, kept
// here only), in alternating rounds of the same seeded match.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/records/projrec.h"
#include "engine/match/fightscreen.h"
#include "engine/match/match.h"
#include "engine/match/roster.h"
#include "engine/match/stage.h"
#include "engine/support/slotarray.h"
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
    const MatchHost *host = ms->imports.host;
    ms->imports = MatchImports{};
    ms->imports.host = host;
    ms->imports.sessionNext = SessionNext;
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

// Into the game folder (the folder it leaves into cwd), the fight screen read and the kit's
// character in the roster; false, with the benchmark skipped, when any of it fails.
bool SetUpGame(benchmark::State &state, MatchState *ms, char *cwd, size_t size) {
    if (!getcwd(cwd, size) || chdir(TK_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return false;
    }
    StandIn_SetRecording(0);
    if (!Fight_ReadDef(ms, "data/fight.def") || !Roster_Init(tkt::Match().imports.host)) {
        state.SkipWithError("the fight screen or the roster cannot be set up");
        return false;
    }
    RosterEntry &e = Roster_Writable()->entries[Roster_Writable()->count++];
    std::memset(&e, 0, sizeof e);
    std::snprintf(e.folder, sizeof e.folder, "chars/basic/");
    std::snprintf(e.defName, sizeof e.defName, "basic.def");
    return true;
}

void MatchTick(benchmark::State &state) {
    MatchState *ms = &tkt::Match();
    char cwd[4096];
    if (!SetUpGame(state, ms, cwd, sizeof cwd)) return;
    const int ticks = tkb::Sized(10000, 300);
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
            MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, t, 0};
            Match_FrameHook(ms, 0);
            Match_TickBody(ms, &loop, 0, nullptr, 0);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        state.PauseTiming();
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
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

BENCHMARK(MatchTick)->Unit(benchmark::kMillisecond)->Iterations(tkb::Sized(5, 1));

// The visits of the free slots that the walks over every slot made in a frame's logic: the
// match's update of the players' explods and the frame loop's of the system explods looked at
// each slot's record; the projectile update, the drawing parameters' and the afterimages' step
// looked at each slot of every player's array. The live slots are left out: the tick has just
// walked them.
void FreeSlotVisits(MatchState *ms) {
    for (ExplodList *list : {ms->fightScreen.playerExplods, ms->fightScreen.sysExplods})
        for (int i = 0; list && i < list->capacity; ++i)
            if (!list->items[i].active) benchmark::DoNotOptimize(&list->items[i]);
    const PlayerTable *t = &ms->players;
    for (int p = 0; p < PLAYER_TABLE_SLOTS; ++p) {
        const PlayerRec *r = t->slots[p];
        if (!Player_IsEnabled(r) || !r->projs || !r->projs->projs) continue;
        const SlotArray *a = r->projs->projs;
        for (int walk = 0; walk < 3; ++walk)
            for (int i = 0; i < a->capacity; ++i)
                if (!a->slots[i].used) benchmark::DoNotOptimize(&a->slots[i]);
    }
}

// Seconds of `ticks` frames' logic of the loaded match; with `fullScans`, the free-slot visits
// of the old walks after each.
double FrameLogic(MatchState *ms, int ticks, bool fullScans, int64_t *visits) {
    int exitFlag = 0, exitValue = 0;
    const int64_t before = ms->fightScreen.playerExplods->visits + ms->fightScreen.sysExplods->visits;
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < ticks; ++t) {
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, t, 0};
        Match_FrameHook(ms, 0);
        Match_TickBody(ms, &loop, 0, nullptr, 0);
        Explod_UpdateAll(Match_Fight(ms), ms->fightScreen.sysExplods);
        if (fullScans) FreeSlotVisits(ms);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *visits = ms->fightScreen.playerExplods->visits + ms->fightScreen.sysExplods->visits - before;
    return seconds;
}

void MatchTickLiveWalks(benchmark::State &state) {
    MatchState *ms = &tkt::Match();
    char cwd[4096];
    if (!SetUpGame(state, ms, cwd, sizeof cwd)) return;
    const int ticks = tkb::Sized(10000, 300);
    std::vector<double> live, full;
    int64_t visits = 0, ignored = 0;
    for (auto _ : state) {
        for (int round = 0; round < tkb::Sized(7, 1); ++round)
            for (bool fullScans : {true, false}) {
                state.PauseTiming();
                if (!LoadMatch()) {
                    state.SkipWithError("the match does not load");
                    break;
                }
                state.ResumeTiming();
                double s = FrameLogic(ms, ticks, fullScans, fullScans ? &ignored : &visits);
                (fullScans ? full : live).push_back(s / ticks);
                state.PauseTiming();
                Match_Finish(ms);
                Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
                state.ResumeTiming();
            }
    }
    if (!live.empty() && !full.empty()) {
        tkb::Row row{
            "engine: a frame's logic, two players, explods and projectiles walked over the live ones",
            "Match_TickBody + Explod_UpdateAll (system)",
            "the same with every slot looked at (old walks)",
            "< 1",
            1.0,
            true};
        tkb::Report(state, row, tkb::Timing{tkb::Median(live), tkb::Median(full)}, "a tick");
        const int slots = ms->fightScreen.playerExplods->capacity + ms->fightScreen.sysExplods->capacity;
        state.counters["explod_visits_per_tick"] = (double)visits / ticks;
        std::printf("explod slot records read per tick: %.2f (the old walks: %d)\n", (double)visits / ticks,
                    slots);
    }
    Fight_Free(ms);
    CharInfo_Free();
    if (chdir(cwd) != 0) state.SkipWithError("cannot go back");
}

BENCHMARK(MatchTickLiveWalks)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TKB_MAIN()
