// Explod ticks: Explod_UpdateAll over a players' list of 512 live animation explods (moving
// with velocity and acceleration, half of them bound to a player, none removed) against a
// hand-written loop doing the same per-explod work on plain records: the animation step,
// motion with the same vector additions, the bind's position and the age. The row gives the
// time per tick of both sides; 512 explods belong to the budget of a tick with four players,
// 56 helpers and 512 explods (under 25% of 16.67 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/graphics/anim.h"
#include "engine/support/txtparse.h"
#include "engine/statelang/expr.h"
#include "engine/characters/sctrl/sctrl.h"
#include "tests/common/testfight.h"
#include "tests/common/files.h"

namespace {

enum { EXPLODS = 512 };

// The peer's record: what one explod's tick touches.
struct Plain {
    AnimInst anim;
    ScaledVec pos, vel, accel;
    float offsetX, offsetY;
    int bound;
    int bindTime;
    int age;
};

struct Fixture {
    AnimSet *anims = nullptr;
    ExplodList *list = nullptr;
    PlayerRec *player = nullptr;
    tkt::TestFight fight;
    std::vector<Plain> plain;

    bool Setup() {
        tkt::WriteFile("fx.air", "[Begin Action 0]\n0,0, 0,0, 3\n0,1, 2,0, 3\n0,2, 4,0, 3\nLoopstart\n"
                                 "0,3, 6,0, 3\n0,4, 8,0, 3\n");
        TxtParse *tp = TP_Open("fx.air");
        if (!tp) return false;
        anims = AIR_Parse(tp);
        TP_Free(tp);
        if (!anims) return false;
        player = (PlayerRec *)std::calloc(1, sizeof(PlayerRec));
        if (!player) return false;
        player->fight = &fight.fight;
        player->id = 1;
        player->enabled = 1;
        PlayerTable *t = &fight.players;
        fight.fight.players = t;
        t->slots[0] = player;
        t->firstActive = t->lastActive = 0;
        t->activeCount = 1;
        list = Explod_NewList(EXPLODS);
        if (!list) return false;
        plain.resize(EXPLODS);
        for (int i = 0; i < EXPLODS; i++) {
            int slot = Explod_AllocAnim(nullptr, list, 0, anims);
            if (slot != i) return false;
            Explod &e = list->items[i];
            e.removeTime = -1;
            e.vel = ScaledVec_Make2D(0.5, -1.0);
            e.accel = ScaledVec_Make2D(0, 0.05);
            if (i % 2) {
                e.bind = PlayerRef{1, 1, 0, 1};
                e.bindTime = -1;
                e.offsetX = (float)i;
            }
            Plain &q = plain[i];
            std::memset(&q.anim, 0, sizeof q.anim);
            q.anim.set = anims;
            AnimInst_SetAction(&q.anim, 0);
            q.pos = ScaledVec_Make2D(0, 0);
            q.vel = e.vel;
            q.accel = e.accel;
            q.offsetX = e.offsetX;
            q.offsetY = 0;
            q.bound = i % 2;
            q.bindTime = q.bound ? -1 : 0;
            q.age = 0;
        }
        return true;
    }
    ~Fixture() {
        Explod_FreeList(list);
        std::free(player);
        AnimSet_Free(anims);
    }
    void Peer() {
        for (Plain &q : plain) {
            AnimInst_Advance(&q.anim);
            if (q.age > 0) {
                q.pos = ScaledVec_AddScaled(q.pos, q.vel);
                q.vel = ScaledVec_AddScaled(q.vel, q.accel);
            }
            if (q.bindTime != 0 && q.bound) {
                q.pos = ScaledVec_Make2D(player->pos.x + player->drawOffset.x + q.offsetX,
                                         player->pos.y + player->drawOffset.y + q.offsetY);
                if (q.bindTime > 0) q.bindTime--;
            }
            q.age++;
        }
    }
};

void BM_ExplodUpdate512(benchmark::State &state) {
    Fixture f;
    if (!f.Setup()) {
        state.SkipWithError("the explods could not be set up");
        return;
    }
    const int ticks = 100;
    tkb::Timing t;
    for (auto _ : state) {
        t = tkb::Compare(
            [&] {
                for (int i = 0; i < ticks; i++)
                    Explod_UpdateAll(&f.fight.fight, f.list);
                benchmark::DoNotOptimize(f.list->items);
            },
            [&] {
                for (int i = 0; i < ticks; i++)
                    f.Peer();
                benchmark::DoNotOptimize(f.plain.data());
            });
    }
    tkb::Report(state,
                {"engine: explod tick, 512 live animation explods, half bound (target <= 1.5)",
                 "Explod_UpdateAll", "a plain loop of the same steps over bare records", "<= 1.5", 1.5,
                 false},
                tkb::Timing{t.project / ticks, t.peer / ticks}, "per tick");
    state.counters["us_per_tick"] = t.project / ticks * 1e6;
}
BENCHMARK(BM_ExplodUpdate512)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
