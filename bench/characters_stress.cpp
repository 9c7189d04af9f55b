// The players' tick under load, on the characters' two-player harness with the generated
// character: 4 root players and 56 helpers, each with a HitDef armed and projectiles in flight
// (about 5 a fighter), and a full list of 512 explods, against the same tick with two players
// fighting. Rows: the stress tick as a share of the 16.67 ms frame (target <= 25 %), its ratio
// to the two-player tick (no target: the load's cost), and AI_Step plus learning per tick of a
// computer player against its command step (target <= 2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>
#include <unistd.h>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/characters/ai.h"
#include "engine/characters/explod.h"
#include "engine/characters/playerinput.h"
#include "engine/records/projrec.h"
#include "engine/support/slotarray.h"
#include "tests/common/standins/calls.h"
#include "tests/characters/player_harness.h"
#include "tests/common/files.h"

using chartest::PlayerHarness;

namespace {

uint32_t g_seed = 7;
int Rand(FightRec *) {
    g_seed = g_seed * 1103515245u + 12345u;
    return (int)((g_seed >> 16) & 0x7fff);
}

// Each harness works in a fresh folder (the character is copied there).
struct InFolder {
    std::string before = tkt::CurrentDir();
    explicit InFolder(const char *name) {
        std::string dir = tkt::FreshDir(name);
        if (chdir(dir.c_str()) != 0) return;
    }
    ~InFolder() {
        if (chdir(before.c_str()) != 0) return;
    }
};

// One round of each side: the stress tick (after the fill-up) and the two-player tick, each on
// a harness of its own (a harness installs the fight record the players read, so the two cannot live
// at once); seconds a tick, or a negative value when the harness could not be set up.
double StressSecondsPerTick() {
    PlayerHarness stress(chartest::kStressStates);
    ExplodList *explods = Explod_NewList(512);
    g_seed = 7;
    if (!stress.Ready() || !stress.SetUpStress(explods, Rand)) {
        Explod_FreeList(explods);
        return -1;
    }
    for (int i = 0; i < 300; i++) { // fill up: helpers, projectiles, explods
        stress.Tick();
        Explod_UpdateAll(&stress.fight, explods);
    }
    const int ticks = 50;
    double seconds = tkb::SecondsPerCall(
                         [&] {
                             for (int i = 0; i < ticks; i++) {
                                 stress.Tick();
                                 Explod_UpdateAll(&stress.fight, explods);
                             }
                         },
                         0.3) /
                     ticks;
    stress.fight.explods = nullptr;
    Explod_FreeList(explods);
    return seconds;
}

double DuelSecondsPerTick() {
    PlayerHarness duel;
    if (!duel.Ready()) return -1;
    g_seed = 7;
    duel.fight.rand = Rand;
    for (PlayerRec *p : duel.p) {
        p->aiOn = 1;
        p->aiLevel = 8;
    }
    const int ticks = 200;
    return tkb::SecondsPerCall(
               [&] {
                   for (int i = 0; i < ticks; i++) {
                       duel.Tick();
                       if (duel.p[0]->life <= 0 || duel.p[1]->life <= 0)
                           for (PlayerRec *p : duel.p)
                               p->life = p->lifeMax;
                   }
               },
               0.3) /
           ticks;
}

void BM_StressTick(benchmark::State &state) {
    StandIn_SetRecording(0);
    InFolder folder("bench_characters_stress");
    tkb::Timing t;
    bool ready = true;
    for (auto _ : state) {
        // the two sides in alternating rounds (a change of the machine's load hits both alike)
        std::vector<double> stress, two;
        for (int round = 0; round < 5 && ready; round++) {
            stress.push_back(StressSecondsPerTick());
            two.push_back(DuelSecondsPerTick());
            ready = stress.back() > 0 && two.back() > 0;
        }
        t.project = tkb::Median(stress);
        t.peer = tkb::Median(two);
    }
    if (!ready) {
        state.SkipWithError("the harness could not be set up");
        return;
    }
    const double frame = 1.0 / 60.0;
    // Both sides: the players' tick of the harness and the explods' update of a 60 Hz frame; the
    // peer is the frame's length.
    tkb::Report(
        state,
        {"engine: players' tick, 4 players + 56 helpers, projectiles, 512 explods, share of a 60 Hz frame "
         "(target <= 0.25)",
         "harness tick + Explod_UpdateAll", "the 16.67 ms frame", "<= 0.25", 0.25, false},
        tkb::Timing{t.project, frame}, "per tick");
    // The stress tick against the tick of two computer players fighting on the same harness
    // (medians of alternating rounds).
    tkb::Report(state,
                {"engine: players' tick, 4 players + 56 helpers against two computer players", "stress tick",
                 "two-player tick", "", 0, false},
                t, "per tick");
    state.counters["stress_us_per_tick"] = t.project * 1e6;
    state.counters["two_player_us_per_tick"] = t.peer * 1e6;
}
BENCHMARK(BM_StressTick)->Iterations(1)->Unit(benchmark::kMillisecond);

// AI_Step and the learning of one computer player against its command step, on a duel of two
// computer players (the same ticks for both sides: the fight runs, then each side is timed over
// the recorded state).
void BM_AIStep(benchmark::State &state) {
    StandIn_SetRecording(0);
    InFolder folder("bench_characters_ai");
    PlayerHarness duel;
    if (!duel.Ready()) {
        state.SkipWithError("the harness could not be set up");
        return;
    }
    g_seed = 11;
    duel.fight.rand = Rand;
    for (PlayerRec *p : duel.p) {
        p->aiOn = 1;
        p->aiLevel = 8;
    }
    duel.Ticks(300);
    PlayerRec *p = duel.p[0];
    const int reps = 200;
    tkb::Timing t;
    for (auto _ : state) {
        t = tkb::Compare(
            [&] {
                for (int i = 0; i < reps; i++) {
                    AI_Step(p);
                    AI_LearnStep(p, 1);
                    p->input.readIndex = p->input.writeIndex; // keep the ring from filling
                }
            },
            [&] {
                for (int i = 0; i < reps; i++)
                    Player_CommandStep(p);
            });
    }
    tkb::Report(state,
                {"engine: AI_Step + AI_LearnStep of a computer player (target <= 2)",
                 "AI_Step + AI_LearnStep", "Player_CommandStep", "<= 2", 2, false},
                tkb::Timing{t.project / reps, t.peer / reps}, "per tick");
}
BENCHMARK(BM_AIStep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
