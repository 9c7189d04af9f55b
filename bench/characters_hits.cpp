// The hit phase: Player_ResolveHits with 2, 8, 32 and 64 participants whose current elements
// carry 1, 4 or 10 attack and body boxes each, every player armed (a HitDef against the other
// side), in two layouts where no box meets another, so that the phase repeats alike: "apart"
// (players 400 units from each other) and "interleaved" (all within a few units, their boxes in
// thin bands that alternate in height by kind and side, so that each pair is tested box by
// box). The peer is a plain nested loop written here doing the
// same box tests: for every pair of opposite sides the two pushes and the two attacks, each box
// of one list against each box of the other with the owners' facings, over the players it takes
// from the player table as the phase does (the enabled ones with an animation element), each
// one's hit-once lock and juggle cost reset on the way (the phase's bookkeeping, which at 2
// participants is as much work as their box tests). Target: at most 1.5 times the loop. The growth rows give
// the time per pair at 64 participants over the time per pair at 8 (flat: 1).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/characters/player.h"
#include "engine/characters/playerhits.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/statelang/expr.h"
#include "engine/characters/sctrl/sctrl.h"
#include "tests/common/testfight.h"
#include "tests/common/standins/calls.h"

namespace {

struct Fixture {
    std::vector<PlayerRec *> players;
    std::vector<AnimInst> insts;
    std::vector<AnimElem> elems;
    std::vector<ClsnList *> lists;
    tkt::TestFight fight;
    HitScratch scratch{};

    // Boxes 40 units wide and 3 high, in bands 12 units apart: band k of a list starts at
    // -200 + 12 k + offset, the offset by kind: 0 the attack boxes of side 2, 3 the body boxes
    // of side 1, 6 those of side 2, 9 the attack boxes of side 1. No body meets the other
    // side's body or attack boxes, yet every two lists that the phase tests lie within a unit
    // of each other.
    static ClsnList *Boxes(int count, int offset) {
        ClsnList *l = ClsnList_Create(count);
        for (int k = 0; k < count; k++) {
            int y = -200 + 12 * k + offset;
            ClsnList_AddBox(l, -20, y, 20, y + 2);
        }
        return l;
    }

    bool Setup(int n, int boxes, bool interleaved) {
        fight.fight.coordScale = 320;
        fight.round.state = RoundPhase::Fight;
        StandIn_SetRecording(0);
        PlayerTable *t = &fight.players;
        PlayerTable_Clear(t);
        fight.fight.players = t;
        fight.fight.hitScratch = &scratch;
        insts.resize(n);
        elems.resize(n);
        for (int i = 0; i < n; i++) {
            PlayerRec *p = (PlayerRec *)std::calloc(1, sizeof(PlayerRec));
            if (!p) return false;
            players.push_back(p);
            p->fight = &fight.fight;
            p->id = i + 1;
            p->index = i;
            p->teamSide = 1 + i % 2;
            p->facing = p->teamSide == 1 ? 1 : -1;
            p->pos = ScaledVec_Make2D(interleaved ? i % 7 : i * 400.0, 0);
            p->stateType = StateType::Stand;
            p->moveType = MoveType::Attack;
            p->alive = 1;
            p->playerPush = 1;
            p->screenBound = 0;
            p->customOwner = -1;
            p->lifeMax = p->life = 1000;
            p->attackMul = p->defenceMul = 1;
            p->ghv.hitByAttr[0] = p->ghv.hitByAttr[1] = 4095;
            p->attackerTableSize = n;
            p->lastHitSerial = (int *)std::calloc((size_t)n, sizeof(int));
            p->hitPending = (int *)std::calloc((size_t)n, sizeof(int));
            if (!p->lastHitSerial || !p->hitPending) return false;
            for (int k = 0; k < n; k++)
                p->lastHitSerial[k] = -1;
            HitDefRec &h = p->hitDef;
            h.active = 1;
            h.affectTeam = 2;
            h.attr = 1 | 8;
            h.serial = 100 + i;
            h.chainId = h.noChainId[0] = h.noChainId[1] = -1;
            h.juggle = 0;
            h.hitFlag = 2 | 4 | 8 | 0x10 | 0x20;
            h.priority = 4;
            AnimElem &e = elems[i];
            std::memset(&e, 0, sizeof e);
            e.clsn1 = Boxes(boxes, i % 2 ? 0 : 9);
            e.clsn2 = Boxes(boxes, i % 2 ? 6 : 3);
            lists.push_back(e.clsn1);
            lists.push_back(e.clsn2);
            AnimInst &a = insts[i];
            std::memset(&a, 0, sizeof a);
            a.cur = &e;
            p->animInst = &a;
            t->slots[i] = p;
            Player_SetActive(t, i, 1);
        }
        t->maxIndex = n - 1;
        return true;
    }

    ~Fixture() {
        for (PlayerRec *p : players) {
            std::free(p->lastHitSerial);
            std::free(p->hitPending);
            std::free(p);
        }
        for (ClsnList *l : lists)
            ClsnList_Release(l);
    }
};

// ---- the peer: a plain nested loop over the same boxes

bool BoxesMeet(const PlayerRec *a, const ClsnList *la, const PlayerRec *b, const ClsnList *lb) {
    int dx = (int)(b->pos.x - a->pos.x), dy = (int)(b->pos.y - a->pos.y);
    for (int i = 0; i < la->filled; i++) {
        const ClsnBox &A = la->boxes[i];
        int ax1 = a->facing < 0 ? -A.x2 : A.x1, ax2 = a->facing < 0 ? -A.x1 : A.x2;
        for (int j = 0; j < lb->filled; j++) {
            const ClsnBox &B = lb->boxes[j];
            int bx1 = dx + (b->facing < 0 ? -B.x2 : B.x1), bx2 = dx + (b->facing < 0 ? -B.x1 : B.x2);
            if (ax1 <= bx2 && bx1 <= ax2 && A.y1 <= B.y2 + dy && B.y1 + dy <= A.y2) return true;
        }
    }
    return false;
}

int PeerPhase(PlayerTable *t) {
    PlayerRec *ps[PLAYER_TABLE_SLOTS];
    size_t n = 0;
    for (int i = t->firstActive < 0 ? 0 : t->firstActive; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *p = t->slots[i];
        if (!p || !p->enabled || !p->animInst || !p->animInst->cur) continue;
        if (p->ghv.hitOnceLock > 0) p->ghv.hitOnceLock--;
        p->juggleCost = 0;
        ps[n++] = p;
    }
    int met = 0;
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < n; i++)
            for (size_t j = i + 1; j < n; j++) {
                if (ps[i]->teamSide == ps[j]->teamSide) continue;
                met += BoxesMeet(ps[i], ps[i]->animInst->cur->clsn2, ps[j], ps[j]->animInst->cur->clsn2);
            }
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++) {
            const PlayerRec *a = ps[i], *b = ps[j];
            if (a->teamSide == b->teamSide) continue;
            met += a->hitDef.active && BoxesMeet(a, a->animInst->cur->clsn1, b, b->animInst->cur->clsn2);
            met += b->hitDef.active && BoxesMeet(b, b->animInst->cur->clsn1, a, a->animInst->cur->clsn2);
        }
    return met;
}

std::map<std::pair<int, int>, double> g_perPair; // (participants, boxes), interleaved -> per pair

// Both sides test every pair of opposite players' boxes (pushes and attacks, with facings):
// Player_ResolveHits, and the plain nested loop over the same boxes.
void BM_ResolveHits(benchmark::State &state) {
    const int n = (int)state.range(0), boxes = (int)state.range(1);
    const bool interleaved = state.range(2) != 0;
    Fixture f;
    if (!f.Setup(n, boxes, interleaved)) {
        state.SkipWithError("the players could not be set up");
        return;
    }
    tkb::Timing t;
    for (auto _ : state) {
        t = tkb::Compare(
            [&] {
                f.fight.fight.tick++;
                Player_ResolveHits(&f.fight.fight);
            },
            [&] { benchmark::DoNotOptimize(PeerPhase(&f.fight.players)); });
    }
    int count = 0;
    Hit_Participants(&f.fight.fight, &count);
    if (count != n || PeerPhase(&f.fight.players) != 0 || f.players[0]->pos.x != (interleaved ? 0 : 0)) {
        state.SkipWithError("not every player took part, or boxes met");
        return;
    }
    double pairs = n * (n - 1) / 2.0;
    if (interleaved) g_perPair[{n, boxes}] = t.project / pairs;
    tkb::Report(state,
                {"engine: hit phase, " + std::to_string(n) + " participants, " + std::to_string(boxes) +
                     " boxes a list, " + (interleaved ? "interleaved" : "apart"),
                 "Player_ResolveHits", "a plain nested loop over the same box tests", "<= 1.5", 1.5},
                t, "per phase");
}
BENCHMARK(BM_ResolveHits)
    ->ArgsProduct({{2, 8, 32, 64}, {1, 4, 10}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);

// Time per pair at 64 participants over the time per pair at 8 (pairs grow 56 times).
void BM_Growth(benchmark::State &state) {
    for (auto _ : state) {
    }
    for (int boxes : {1, 4, 10}) {
        auto a = g_perPair.find({64, boxes}), b = g_perPair.find({8, boxes});
        if (a == g_perPair.end() || b == g_perPair.end()) continue;
        tkb::ReportRatio(
            state,
            {"growth: hit phase per pair, interleaved, " + std::to_string(boxes) + " boxes, at 64 over at 8",
             "at 64:", "at 8:", "<= 1.5 (flat)", 1.5},
            a->second * 1e9, b->second * 1e9, "ns");
    }
}
BENCHMARK(BM_Growth)->Iterations(1);

} // namespace

TKB_MAIN()
