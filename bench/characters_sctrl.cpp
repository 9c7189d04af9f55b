// State runner speed: one fake player whose state -1 holds 300 controllers of three trigger
// lines each (a triggerall and two lines of trigger1, the last usually false; every tenth
// controller's triggers hold and it runs a VarAdd), one tick of State_RunSpecial(-1) per
// iteration, against the same 900 trigger lines evaluated bare with Expr_EvalBool. Reports
// microseconds per tick, the ratio of the two, and the target (under 100 us per player-tick).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/records/fight.h"
#include "engine/records/playerrec.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/statelang/expr.h"
#include "engine/characters/sctrl/sctrl.h"
#include "tests/common/standins/calls.h"
#include "engine/statelang/statedef.h"

namespace {

// Keep this a multiple of 10: Setup expects exactly kControllers / 10 controllers to run, which is
// 30 here (k = 0, 10, ... 290).
const int kControllers = 300;

FightRec g_world{};
RoundState g_round{};
TeamRec g_teams[2]{};
PlayerTable g_players{};
CharData g_char{};
PlayerRec *g_p1 = nullptr;
PlayerRec *g_p2 = nullptr;
StateTable *g_states = nullptr;
// Holds the compiled lines in controller order, three for each; main frees them after the run.
std::vector<Expr> g_bare;
unsigned g_seed = 7;
int g_power[2] = {500, 3000};

int BenchRand(FightRec *) {
    // Unsigned arithmetic wraps on overflow, and the shift leaves 31 bits, so the result is never
    // negative.
    g_seed = g_seed * 1103515245u + 12345u;
    return (int)(g_seed >> 1) & 0x7fffffff;
}

// The three trigger lines of controller k; the last one holds for every tenth controller.
void Lines(int k, std::string out[3]) {
    // A multiple of 10 is even, so the firing controllers land in cases 0 and 2: k = 10 gives 10 %
    // 4 = 2, k = 20 gives 0.
    bool fires = k % 10 == 0;
    switch (k % 4) {
    case 0:
        out[0] = "ctrl";
        out[1] = "statetype = S && stateno != [100, 199]";
        out[2] = fires ? "time >= 0" : "command = \"QCF_a\"";
        break;
    case 1:
        out[0] = "alive && roundstate = 2";
        // The left side already holds, as life is 1000 and a quarter of lifemax is 250; power
        // stays at 500.
        out[1] = "life > lifemax / 4 || power >= 1000";
        // With k % 4 = 1 the variable number is odd (k = 61 reads var(1)), while the controllers
        // that fire add to var(0), var(10) ... var(50). The variables read here therefore stay 0
        // however many ticks run.
        out[2] = "var(" + std::to_string(k % 60) + ") " + (fires ? ">= 0" : "> 100000");
        break;
    case 2:
        out[0] = "!ishelper";
        out[1] = "p2bodydist x < 200 && p2stateno != 5000";
        out[2] = fires ? "movetype != H" : "random < 0";
        break;
    default:
        out[0] = "teamside = 1";
        out[1] = "abs(vel x) < 10 && pos y >= -100";
        out[2] = fires ? "1" : "fvar(3) > 2.5 && numhelper(1200) = 0";
        break;
    }
}

std::string StateFile() {
    std::string text = "[Statedef -1]\n";
    for (int k = 0; k < kControllers; k++) {
        std::string l[3];
        Lines(k, l);
        // Each controller adds 1 to var(k % 60), so k = 0, 60, 120, 180 and 240 share var(0). The
        // index must stay the one that Lines uses.
        text += "[State -1, c" + std::to_string(k) + "]\ntype = VarAdd\nvar(" + std::to_string(k % 60) +
                ") = 1\ntriggerall = " + l[0] + "\ntrigger1 = " + l[1] + "\ntrigger1 = " + l[2] + "\n";
    }
    return text;
}

PlayerRec *MakePlayer(int id, int side, int slot) {
    // calloc leaves every field not set below at zero, fvar(3) among them; main releases the
    // record with free.
    PlayerRec *p = (PlayerRec *)calloc(1, sizeof(PlayerRec));
    p->fight = &g_world;
    p->chr = &g_char;
    p->id = id;
    p->teamSide = side;
    p->slot = slot;
    p->enabled = 1;
    p->alive = 1;
    p->facing = 1;
    p->customOwner = -1;
    p->matchedCmds[0] = -1;
    // The constants are copied here, so Setup has to fill g_char before it makes the players.
    p->consts = g_char.consts;
    p->life = p->lifeMax = 1000;
    p->stateType = StateType::Stand;
    p->ctrl = 1;
    snprintf(p->name, sizeof p->name, "%s", g_char.name);
    return p;
}

bool Setup() {
    snprintf(g_char.name, sizeof g_char.name, "Bench");
    g_char.tarkoversion = TK_VERSION_1_1;
    g_char.localcoordW = 320;
    // Static, because g_char keeps pointers to both arrays after Setup returns.
    static char *labels[1] = {(char *)"QCF_a"};
    static int idx[1] = {0};
    g_char.cmdCount = 1;
    g_char.cmdLabels = labels;
    g_char.cmdIndex = idx;
    g_char.consts.v[CONST_SIZE_GROUND_FRONT].i = 16;
    g_char.consts.v[CONST_SIZE_GROUND_BACK].i = 15;
    g_p1 = MakePlayer(1, 1, 1);
    g_p2 = MakePlayer(2, 2, 2);
    g_p1->p2 = g_p2;
    g_p2->p2 = g_p1;
    g_p2->pos.x = 120;
    g_p1->power = &g_power[0];
    g_p1->powerMax = &g_power[1];
    // the table the triggers look through: the players of match slots 1 and 2
    g_players.slots[1] = g_p1;
    g_players.slots[2] = g_p2;
    g_players.lastActive = 2;
    g_round.state = RoundPhase::Fight;
    g_round.pauseIndex = -1;
    g_world.round = &g_round;
    g_world.teams = g_teams;
    g_world.players = &g_players;
    FightRec_Init(&g_world);
    // Assigned after FightRec_Init, as is rand, so both values stand whatever the init writes to
    // the record.
    g_world.coordScale = 320;
    g_world.rand = BenchRand;
    StandIn_SetRecording(0);

    std::string text = StateFile();
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    // A failure at any step passes on as null, so the single check of g_states below covers
    // opening, parsing and reading.
    TxtParse *tp = s ? TP_Load(s, TP_MODE_PLAIN) : nullptr;
    if (s) Stream_Close(s);
    g_states = tp ? State_ReadAll(tp, &g_char, SCtrl_Reader()) : nullptr;
    if (tp) TP_Free(tp);
    if (!g_states) {
        fprintf(stderr, "the state file of the benchmark does not load\n");
        return false;
    }
    g_p1->ownStates = g_states;
    for (int k = 0; k < kControllers; k++) {
        std::string l[3];
        // The same generator that fed the state file, so the bare side evaluates exactly the same
        // text.
        Lines(k, l);
        for (const std::string &line : l) {
            Expr e{};
            if (!Expr_Compile(line.c_str(), &e, &g_char, nullptr, EXPR_KIND_ANY)) {
                fprintf(stderr, "line \"%s\" does not compile\n", line.c_str());
                return false;
            }
            // The element in the vector takes over the compiled expression; e is not freed here.
            g_bare.push_back(e);
        }
    }
    // Both sides must do the same work: every tenth controller runs, the others stop at
    // their third line.
    memset(g_p1->var, 0, sizeof g_p1->var);
    State_RunSpecial(g_p1, -1, 3);
    int ran = 0;
    // Each VarAdd adds 1 to a zeroed variable, so after one tick the sum is the number of
    // controllers that ran: six variables at 5 each make 30.
    for (int v : g_p1->var)
        ran += v;
    if (ran != kControllers / 10) {
        fprintf(stderr, "%d controllers ran, not %d\n", ran, kControllers / 10);
        return false;
    }
    return true;
}

void BM_StateMinusOneTick(benchmark::State &state) {
    for (auto _ : state) {
        // Variables are not reset between iterations; the totals grow, but no trigger outcome
        // depends on them.
        State_RunSpecial(g_p1, -1, 3);
        benchmark::ClobberMemory();
    }
    state.counters["controllers"] = kControllers;
}

void BM_BareTriggerLines(benchmark::State &state) {
    int sink = 0;
    for (auto _ : state) {
        // Evaluates every line whatever the ones before it gave, with none of the runner's
        // grouping into controllers.
        for (const Expr &e : g_bare)
            sink += Expr_EvalBool(g_p1, &e);
        benchmark::ClobberMemory();
    }
    // Using the sum keeps the compiler from dropping the evaluations.
    benchmark::DoNotOptimize(sink);
    state.counters["lines"] = (double)g_bare.size();
}

BENCHMARK(BM_BareTriggerLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateMinusOneTick)->Unit(benchmark::kMicrosecond);

class RatioReporter : public tkb::Reporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            // The times arrive in the unit set at registration, microseconds for both. A later run
            // of the same name overwrites the earlier one.
            if (r.run_name.function_name == "BM_BareTriggerLines") bare = r.GetAdjustedRealTime();
            if (r.run_name.function_name == "BM_StateMinusOneTick") tick = r.GetAdjustedRealTime();
        }
        // Passes the runs on, so the usual output still appears.
        tkb::Reporter::ReportRuns(runs);
    }
    double bare = 0, tick = 0; // microseconds
};

} // namespace

int main(int argc, char **argv) {
    if (!Setup()) return 1;
    RatioReporter reporter;
    const int status = tkb::RunBenchmarks(argc, argv, &reporter);
    // Both stay 0 if a benchmark did not run, for example when a filter leaves it out; this also
    // avoids dividing by zero.
    if (reporter.bare > 0 && reporter.tick > 0) {
        printf("state -1 of %d controllers: %.1f us per player-tick (target under 100 us)\n", kControllers,
               reporter.tick);
        printf("runner tick / bare evaluation of its %zu trigger lines: %.2f\n", g_bare.size(),
               reporter.tick / reporter.bare);
    }
    for (Expr &e : g_bare)
        Expr_Free(&e);
    State_FreeTable(g_states);
    free(g_p1);
    free(g_p2);
    return status;
}
