// Trigger evaluation speed: a corpus of realistic trigger lines, compiled once,
// evaluated against a fake player, against the same logic written as plain C++
// lambdas, in the same run (one row of the table of scripts/bench: time per line),
// and each line alone against its lambda (printed: where the time of a pass goes).
// And the growth of a controller's trigger lines: the test of a controller of many
// triggerall lines (what a tick costs), and the reading of one of many numbered
// groups, a line at 40 000 lines over a line at 1 000 (two rows).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/records/fight.h"
#include "engine/records/playerrec.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/statedef.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"

namespace {

struct Line {
    const char *text;
    std::function<double(PlayerRec *)> native;
};

FightRec g_world{};
RoundState g_round{};
TeamRec g_teams[2]{};
PlayerTable g_players{};
CharData g_chars[2];
PlayerRec *g_p1 = nullptr;
PlayerRec *g_p2 = nullptr;
PlayerRec *g_helper = nullptr;
unsigned g_seed = 1;

int BenchRand(FightRec *) {
    g_seed = g_seed * 1103515245u + 12345u;
    return (int)(g_seed >> 1);
}

double Local(double v) {
    return v / (g_world.coordScale / g_p1->chr->localcoordW);
}

PlayerRec *MakePlayer(CharData *c, int id, int side, int slot) {
    PlayerRec *p = (PlayerRec *)calloc(1, sizeof(PlayerRec));
    p->fight = &g_world;
    p->chr = c;
    p->id = id;
    p->teamSide = side;
    p->slot = slot;
    p->enabled = 1;
    p->alive = 1;
    p->facing = 1;
    p->customOwner = -1;
    p->matchedCmds[0] = -1;
    p->consts = c->consts;
    snprintf(p->name, sizeof p->name, "%s", c->name);
    return p;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int i = 0; i < 2; i++) {
        CharData &c = g_chars[i];
        snprintf(c.name, sizeof c.name, "%s", i ? "Beta" : "Alpha");
        c.tarkoversion = TK_VERSION_1_1;
        c.localcoordW = 320;
        c.consts.v[24].f = 2.4f; // velocity.walk.fwd.x
        c.consts.v[CONST_SIZE_GROUND_FRONT].i = 16;
        c.consts.v[CONST_SIZE_GROUND_BACK].i = 15;
        static char *labels[1] = {(char *)"hadouken"};
        static int idx[1] = {0};
        c.cmdCount = 1;
        c.cmdLabels = labels;
        c.cmdIndex = idx;
    }
    g_p1 = MakePlayer(&g_chars[0], 10, 1, 1);
    g_p2 = MakePlayer(&g_chars[1], 20, 2, 2);
    g_helper = MakePlayer(&g_chars[0], 11, 1, 0);
    g_helper->kind = PlayerKind::Helper;
    g_helper->helperId = 2;
    g_helper->root = g_p1;
    g_helper->parent = g_p1;
    g_helper->parentId = 10;
    g_helper->var[4] = 3;
    g_p1->p2 = g_p2;
    g_p2->p2 = g_p1;
    g_p1->pos.x = 100;
    g_p1->pos.y = -5;
    g_p1->vel.x = 2;
    g_p1->vel.y = 1.5;
    g_p1->life = 250;
    g_p1->lifeMax = 1000;
    g_p1->ownPower = 1500;
    g_p1->stateno = 200;
    g_p1->stateTime = 12;
    g_p1->stateType = StateType::Stand;
    g_p1->moveType = MoveType::Attack;
    g_p1->ctrl = 1;
    g_p1->cmdActive[0] = 1;
    g_p1->moveContact = 2;
    g_p1->var[1] = 5;
    g_p1->var[5] = 6;
    g_p1->fvar[3] = 0.5f;
    g_p1->ghv.hittime = 3;
    g_p1->hitDefView.attr = 1 | 8;
    g_p1->projContactKind = 2;
    g_p1->projContactId = 5;
    g_p1->projContactTime = 1;
    g_p2->pos.x = 140;
    g_p2->life = 900;
    g_p2->stateType = StateType::Stand;
    g_p2->moveType = MoveType::Attack;
    // the table the triggers look through: the helper, then the players of match slots 1 and 2
    g_players.slots[0] = g_helper;
    g_players.slots[1] = g_p1;
    g_players.slots[2] = g_p2;
    g_players.lastActive = 2;
    g_round.state = RoundPhase::Fight;
    g_round.pauseIndex = -1;
    g_world.round = &g_round;
    g_world.teams = g_teams;
    g_world.players = &g_players;
    FightRec_Init(&g_world);
    Players_FillTriggerQueries(&g_world); // the players' queries, as the match fills them
    g_world.coordScale = 640;
    g_world.rand = BenchRand;
}

std::vector<Line> &Corpus() {
    static std::vector<Line> lines = {
        {"time = 0", [](PlayerRec *p) { return (double)(p->stateTime == 0); }},
        {"stateno = 200 && time >= 10",
         [](PlayerRec *p) { return (double)(p->stateno == 200 && p->stateTime >= 10); }},
        {"command = \"hadouken\" && statetype != A && ctrl",
         [](PlayerRec *p) {
             bool c = p->cmdActive[0] != 0;
             if (c) {
                 for (int i = 0; i < 9; i++)
                     if (p->matchedCmds[i] == -1) {
                         p->matchedCmds[i] = 0;
                         p->matchedCmds[i + 1] = -1;
                         break;
                     }
             }
             return (double)(c && p->stateType != StateType::Air && p->ctrl);
         }},
        {"p2bodydist x < 30 && p2statetype != L",
         [](PlayerRec *p) {
             PlayerRec *o = p->p2;
             double k = g_world.coordScale / 320.0;
             double d = (o->pos.x - p->pos.x) * p->facing - 16 * k - 15 * k;
             return (double)((float)Local(d) < 30 && o->stateType != StateType::LieDown);
         }},
        {"var(10) := var(10) + 1", [](PlayerRec *p) { return (double)(p->var[10] = p->var[10] + 1); }},
        {"life < lifemax * 0.3 && power >= 1000",
         [](PlayerRec *p) { return (double)(p->life < p->lifeMax * 0.3f && p->ownPower >= 1000); }},
        {"movecontact && !movereversed",
         [](PlayerRec *p) {
             int mc = (p->moveContact == 1 || p->moveContact == 2) ? p->moveContactTime + 1 : 0;
             int mr = p->moveContact == 4 ? p->moveContactTime + 1 : 0;
             return (double)(mc != 0 && mr == 0);
         }},
        {"numhelper(2) = 0 && roundstate = 2",
         [](PlayerRec *p) {
             int n = 0;
             for (int i = 0; i <= g_players.lastActive; i++) {
                 PlayerRec *q = g_players.slots[i];
                 if (q->enabled && q->kind == PlayerKind::Helper && q->root == p && q->helperId == 2) n++;
             }
             return (double)(n == 0 && g_round.state == RoundPhase::Fight);
         }},
        {"vel y > 0 && pos y >= -10",
         [](PlayerRec *p) { return (double)((float)Local(p->vel.y) > 0 && (float)Local(p->pos.y) >= -10); }},
        {"timemod = 4, 0", [](PlayerRec *p) { return (double)(p->stateTime % 4 == 0); }},
        {"ifelse(facing = 1, 5, -5) + abs(vel x)",
         [](PlayerRec *p) {
             return (p->facing == 1 ? 5.0 : -5.0) + fabsf((float)Local(p->vel.x * p->facing));
         }},
        {"p2movetype = A && p2dist x = [0, 80]",
         [](PlayerRec *p) {
             PlayerRec *o = p->p2;
             float d = (float)Local((o->pos.x - p->pos.x) * p->facing);
             return (double)(o->moveType == MoveType::Attack && d >= 0 && d <= 80);
         }},
        {"fvar(3) := fvar(3) * 0.9 + 0.1",
         [](PlayerRec *p) { return (double)(p->fvar[3] = p->fvar[3] * 0.9f + 0.1f); }},
        {"(random < 300) || (var(5) & 4)",
         [](PlayerRec *p) {
             int r = BenchRand(nullptr) % 1000;
             return (double)((r < 0 ? -r : r) < 300 || (p->var[5] & 4));
         }},
        {"gethitvar(hittime) > 0 && hitshakeover",
         [](PlayerRec *p) { return (double)(p->ghv.hittime > 0 && p->ghv.hitshaketime < 1); }},
        {"const(velocity.walk.fwd.x) * 2.5",
         [](PlayerRec *p) {
             double k = g_world.coordScale / 320.0;
             return (double)((float)Local(p->consts.v[24].f * k) * 2.5f);
         }},
        {"cond(var(1) > 3, sin(time * pi / 30), 0.0)",
         [](PlayerRec *p) {
             return p->var[1] > 3 ? (double)(float)sin((double)(p->stateTime * 3.1415927f / 30)) : 0.0;
         }},
        {"helper(2), var(4) != 0",
         [](PlayerRec *p) {
             for (int i = 0; i <= g_players.lastActive; i++) {
                 PlayerRec *q = g_players.slots[i];
                 if (q->enabled && q->kind == PlayerKind::Helper && q->root == p && q->helperId == 2)
                     return (double)(q->var[4] != 0);
             }
             return 0.0;
         }},
        {"alive && teamside = 1 && ishelper = 0",
         [](PlayerRec *p) {
             return (double)(p->alive && p->teamSide == 1 && p->kind != PlayerKind::Helper);
         }},
        {"hitdefattr = SC, NA, SA",
         [](PlayerRec *p) {
             int a = p->hitDefView.attr;
             return (double)(p->moveType == MoveType::Attack && (a & 3 & 7) && (a & 24 & 4088));
         }},
        {"projhit5 = 1, < 3",
         [](PlayerRec *p) {
             return (double)(p->projContactKind == 2 && p->projContactId == 5 && p->projContactTime < 3);
         }},
        {"floor(pos x / 10) % 3 = 1",
         [](PlayerRec *p) { return (double)((int)floorf((float)Local(p->pos.x) / 10) % 3 == 1); }},
        {"animelem = 3, >= 2 || stateno = [200, 299]",
         [](PlayerRec *p) { return (double)(p->stateno >= 200 && p->stateno <= 299); }},
        {"enemynear, life > 0 && p2life <= 1000",
         [](PlayerRec *p) {
             // the nearest root player of the other side, from the match slots
             PlayerRec *a = nullptr, *b = nullptr;
             for (int s = p->teamSide == 1 ? 2 : 1; s <= 4; s += 2) {
                 PlayerRec *q = g_players.slots[s];
                 if (!q || !q->enabled) continue;
                 if (!a)
                     a = q;
                 else if (!b)
                     b = q;
             }
             if (a && b && fabs((b->pos.x - p->pos.x) * p->facing) < fabs((a->pos.x - p->pos.x) * p->facing))
                 a = b;
             return (double)(a && a->life > 0 && p->p2->life <= 1000);
         }},
    };
    return lines;
}

std::vector<Expr> &Compiled() {
    static std::vector<Expr> exprs;
    if (exprs.empty()) {
        Setup();
        for (const Line &l : Corpus()) {
            Expr e{};
            if (!Expr_Compile(l.text, &e, &g_chars[0], nullptr, EXPR_KIND_ANY)) {
                fprintf(stderr, "corpus line does not compile: %s\n", l.text);
                abort();
            }
            exprs.push_back(e);
        }
    }
    return exprs;
}

void ResetPlayer() {
    g_p1->var[10] = 0;
    g_p1->fvar[3] = 0.5f;
    g_p1->matchedCmds[0] = -1;
}

// One pass over the corpus: every line evaluated once for the first player.
double CompiledPass() {
    std::vector<Expr> &exprs = Compiled();
    double sink = 0;
    ResetPlayer();
    for (const Expr &e : exprs) {
        int32_t i = 0;
        float f = 0;
        int r = Expr_Eval(g_p1, &e, &i, &f);
        sink += r == 1 ? i : r == 2 ? f : 0;
    }
    return sink;
}

double LambdaPass() {
    std::vector<Line> &lines = Corpus();
    double sink = 0;
    ResetPlayer();
    for (const Line &l : lines)
        sink += l.native(g_p1);
    return sink;
}

void BM_CompiledTriggers(benchmark::State &state) {
    Setup();
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare([] { benchmark::DoNotOptimize(CompiledPass()); },
                         [] { benchmark::DoNotOptimize(LambdaPass()); });
    const double lines = double(Corpus().size());
    tkb::Report(state,
                {"engine: trigger evaluation, a corpus of " + std::to_string(Corpus().size()) + " lines",
                 "Expr_Eval", "the same logic as C++ lambdas", "<= 4", 4.0},
                tkb::Timing{t.project / lines, t.peer / lines}, "per line");
}
BENCHMARK(BM_CompiledTriggers)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each line alone, project against peer (printed, not a table row): where the time of a pass goes.
void BM_PerLine(benchmark::State &state) {
    Setup();
    std::vector<Expr> &exprs = Compiled();
    std::vector<Line> &lines = Corpus();
    for (auto _ : state) {
        printf("%-50s %9s %9s %6s\n", "line", "Expr_Eval", "lambda", "ratio");
        for (size_t k = 0; k < exprs.size(); k++) {
            const Expr *e = &exprs[k];
            const Line *l = &lines[k];
            tkb::Timing t = tkb::Compare(
                [e] {
                    ResetPlayer();
                    int32_t i = 0;
                    float f = 0;
                    benchmark::DoNotOptimize(Expr_Eval(g_p1, e, &i, &f));
                    benchmark::DoNotOptimize(i);
                    benchmark::DoNotOptimize(f);
                },
                [l] {
                    ResetPlayer();
                    benchmark::DoNotOptimize(l->native(g_p1));
                },
                5, 0.005);
            printf("%-50.50s %7.2fns %7.2fns %6.2f\n", l->text, t.project * 1e9, t.peer * 1e9, t.Ratio());
        }
    }
}
BENCHMARK(BM_PerLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- growth of a controller's trigger lines

// The states of one controller with `lines` trigger lines: all of them triggerall lines and one
// trigger1 (numbered false), or trigger1 ... trigger<lines> (numbered true), each line `value`.
std::string ManyTriggers(int lines, bool numbered, const char *value) {
    std::string text = "[Statedef 200]\n[State 200, many]\ntype = Null\n";
    text.reserve(text.size() + (size_t)lines * 24);
    for (int k = 1; k <= lines; k++) {
        text += numbered ? "trigger" + std::to_string(k) : std::string("triggerall");
        text += " = ";
        text += value;
        text += "\n";
    }
    if (!numbered) text += "trigger1 = 1\n";
    return text;
}

StateTable *ReadStates(const std::string &text) {
    Stream *s = Stream_OpenMemory((void *)text.data(), (long)text.size());
    TxtParse *tp = s ? TP_Load(s, TP_MODE_PLAIN) : nullptr;
    if (s) Stream_Close(s);
    StateTable *t = tp ? State_ReadAll(tp, &g_chars[0], SCtrl_Reader()) : nullptr;
    if (tp) TP_Free(tp);
    if (!t) {
        fprintf(stderr, "the states of the growth rows do not load\n");
        abort();
    }
    return t;
}

StateController *OnlyController(StateTable *t) {
    StateDef *d = State_Find(t, 200);
    return d ? (StateController *)SlotArray_At(d->controllers, 0) : nullptr;
}

// (fewer in the short mode)
const int kFewLines = 1000, kManyLines = tkb::Sized(40000, 4000);

// A controller of `lines` triggerall lines, every one true (each is evaluated), and the text of
// one of `lines` numbered groups.
struct Growth {
    StateTable *table;
    StateController *c;
    std::string numbered;
    explicit Growth(int lines)
        : table(ReadStates(ManyTriggers(lines, false, "1"))), c(OnlyController(table)),
          numbered(ManyTriggers(lines, true, "time >= 0")) {}
    ~Growth() { State_FreeTable(table); }
    void Test() const { benchmark::DoNotOptimize(TrigGroups_Test(c->triggers, g_p1, c->groupCount)); }
    void Read() const { State_FreeTable(ReadStates(numbered)); }
};

// The time a line at 40 000 lines against the time a line at 1 000, both measured in alternating
// rounds of the same run: a cost linear in the lines keeps the ratio near 1.
// The allocator keeps what a read frees (no block handed back to the system): a read of 1 000
// lines, repeated, runs in pages touched before, while a read of 40 000 lines would take fresh
// pages from the system every time, whose first touch (a page fault, costly on a virtual
// machine) made the row measure the system's paging instead of the reader. With both reads in
// kept pages the row compares the reader's work a line. This benchmark runs last.
void BM_TriggerLineGrowth(benchmark::State &state) {
    Setup();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    for (auto _ : state) {
    }
    const Growth few(kFewLines), many(kManyLines);
    if (TrigGroups_Test(many.c->triggers, g_p1, many.c->groupCount) != 1 || many.c->groupCount != 1) {
        fprintf(stderr, "the controller of many triggerall lines does not hold\n");
        abort();
    }
    tkb::Timing test = tkb::Compare([&] { many.Test(); }, [&] { few.Test(); }, 9, 0.05);
    tkb::Report(
        state,
        {"growth: engine testing a controller of triggerall lines, a line at 40 000 over a line at 1 000",
         "TrigGroups_Test, 40 000 lines:", "the same, 1 000 lines:", "<= 1.5 (linear)", 1.5},
        tkb::Timing{test.project / kManyLines, test.peer / kFewLines}, "a line");
    tkb::Timing read = tkb::Compare([&] { many.Read(); }, [&] { few.Read(); }, 5, 0.2);
    tkb::Report(
        state,
        {"growth: engine reading a controller of trigger1 ... triggerN, a line at 40 000 over a line at "
         "1 000",
         "State_ReadAll, 40 000 groups:", "the same, 1 000 groups:", "<= 1.5 (linear)", 1.5},
        tkb::Timing{read.project / kManyLines, read.peer / kFewLines}, "a line");
}
BENCHMARK(BM_TriggerLineGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    Setup();
    // Values must agree before speeds are compared.
    ResetPlayer();
    std::vector<Expr> &exprs = Compiled();
    for (size_t k = 0; k < exprs.size(); k++) {
        ResetPlayer();
        g_seed = 1;
        int32_t i = 0;
        float f = 0;
        int r = Expr_Eval(g_p1, &exprs[k], &i, &f);
        double got = r == 1 ? i : r == 2 ? f : 0;
        ResetPlayer();
        g_seed = 1;
        double want = Corpus()[k].native(g_p1);
        if (std::fabs(got - want) > 1e-4) {
            fprintf(stderr, "corpus line \"%s\": compiled %g, lambda %g\n", Corpus()[k].text, got, want);
            return 1;
        }
    }
    const int status = tkb::RunBenchmarks(argc, argv);
    for (Expr &e : exprs)
        Expr_Free(&e);
    return status;
}
