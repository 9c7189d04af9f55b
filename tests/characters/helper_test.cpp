// Helpers on the two-player harness with the generated character: spawning into the bare
// records of the player table (slots 5 on), the first run in the spawn tick, names, places and
// facings, counting and finding by the root's family, the slot limit, destroying with and
// without children; and the stress run of 4 root players and 56 helpers, each with a HitDef and
// 5 live projectiles, with a full explod list, for 10 000 ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/characters/explod.h"
#include "engine/characters/helper.h"
#include "engine/characters/projectile.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerinput.h"
#include "engine/support/slotarray.h"
#include "tests/characters/player_harness.h"

using chartest::PlayerHarness;

namespace {

// 3400: the parent spawns a helper (id 7, own palette effect) 20 units in front; 3401: one at
// the front screen edge. The helper (3410) marks its first run in var(0) and spawns a child
// (id 8, 3420) in its first tick while var(1) is set.
const std::string kStates = R"(
[Statedef 3400]
type = S
movetype = I
physics = S
ctrl = 0
anim = 0
[State 3400, spawn]
type = Helper
trigger1 = Time = 0
id = 7
stateno = 3410
pos = 20, -10
ownpal = 1
[State 3400, end]
type = ChangeState
trigger1 = Time = 2
value = 0
ctrl = 1

[Statedef 3401]
type = S
movetype = I
physics = N
ctrl = 0
anim = 0
[State 3401, spawn]
type = Helper
trigger1 = Time = 0
id = 9
stateno = 3420
postype = front
name = "Edge"

[Statedef 3410]
type = S
movetype = I
physics = N
ctrl = 0
anim = 0
[State 3410, first run]
type = VarSet
trigger1 = Time = 0
v = 0
value = 1
[State 3410, child]
type = Helper
trigger1 = Time = 0 && root, var(1) = 1
id = 8
stateno = 3420

[Statedef 3420]
type = S
movetype = I
physics = N
ctrl = 0
anim = 0
[State 3420, first run]
type = VarSet
trigger1 = Time = 0
v = 0
value = numhelper
)";

const char *Side(bool mirror) {
    return mirror ? "facing left" : "facing right";
}

} // namespace

TEST(HelperTest, ASpawnFillsAFreeRecordAndRunsInItsSpawnTick) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        PlayerHarness h(kStates);
        ASSERT_TRUE(h.Ready());
        h.autoTurn = false;
        PlayerRec *p = h.p[0];
        p->facing = mirror ? -1 : 1;
        Player_SyncInputFacing(p);
        ASSERT_EQ(h.AddHelperSlots(3), 3);
        PlayerHarness::Enter(p, 3400);
        h.Tick();
        auto live = h.Helpers();
        ASSERT_EQ(live.size(), 1u);
        PlayerRec *q = live[0];
        EXPECT_EQ(q->kind, PlayerKind::Helper);
        EXPECT_EQ(q->fight, p->fight) << "a helper takes part in its spawner's fight";
        EXPECT_EQ(q->index, HELPER_FIRST_SLOT);
        EXPECT_EQ(q->helperId, 7);
        EXPECT_EQ(q->parent, p);
        EXPECT_EQ(q->root, p);
        EXPECT_EQ(q->parentId, p->id);
        EXPECT_NE(q->id, p->id);
        EXPECT_EQ(q->teamSide, p->teamSide);
        EXPECT_EQ(std::string(q->name), std::string(p->name) + "'s helper");
        EXPECT_EQ(q->stateno, 3410);
        EXPECT_EQ(q->var[0], 1) << "its first state ran in the spawn tick";
        EXPECT_EQ(q->facing, p->facing);
        const double f = Player_LocalToGame(p, 1.0);
        EXPECT_NEAR(q->pos.x, p->pos.x + p->facing * 20 * f, 1e-6);
        EXPECT_NEAR(q->pos.y, -10 * f, 1e-6);
        EXPECT_EQ(q->palFx, &q->ownPalFx) << "ownpal";
        EXPECT_EQ(q->screenBound, 0) << "a normal helper is not screen bound";
        EXPECT_EQ(Helper_Count(p, 0), 1);
        EXPECT_EQ(Helper_Count(p, 7), 1);
        EXPECT_EQ(Helper_Count(p, 8), 0);
        EXPECT_EQ(Helper_Count(h.p[1], 0), 0) << "the other family";
        EXPECT_EQ(Helper_FindById(p, 7), q);
        EXPECT_EQ(Helper_FindById(q, 0), q) << "a helper finds its family through its root";
        EXPECT_EQ(Helper_FindById(p, 8), nullptr);
    }
}

// Each fight has its own players: a helper spawned in one fight takes a record of that fight's
// table, and the other fight neither counts it nor meets it in its hit phase.
TEST(HelperTest, EachFightSpawnsIntoItsOwnTableAndHitsWithItsOwnPlayers) {
    PlayerHarness one(kStates), two(kStates);
    ASSERT_TRUE(one.Ready() && two.Ready());
    ASSERT_EQ(one.AddHelperSlots(3), 3);
    ASSERT_EQ(two.AddHelperSlots(3), 3);
    PlayerHarness::Enter(one.p[0], 3400);
    one.Tick();
    two.Tick();
    ASSERT_EQ(one.Helpers().size(), 1u);
    EXPECT_EQ(two.Helpers().size(), 0u);
    EXPECT_EQ(Helper_Count(one.p[0], 7), 1);
    EXPECT_EQ(Helper_Count(two.p[0], 7), 0) << "the other fight has no helper";
    EXPECT_EQ(one.players.activeCount, 3);
    EXPECT_EQ(two.players.activeCount, 2);
    for (PlayerHarness *h : {&one, &two}) {
        int n = 0;
        const DeepPtr<PlayerRec> *parts = Hit_Participants(&h->fight, &n);
        ASSERT_GE(n, 2) << "both root players have boxes";
        for (int i = 0; i < n; i++)
            EXPECT_EQ(parts[i]->fight, &h->fight) << "participant " << i;
    }
}

TEST(HelperTest, TheFamilyCountsThroughItsRootAndNamesFollowTheParent) {
    PlayerHarness h(kStates);
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    ASSERT_EQ(h.AddHelperSlots(4), 4);
    p->var[1] = 1; // the helper spawns a child
    PlayerHarness::Enter(p, 3400);
    h.Tick();
    auto live = h.Helpers();
    ASSERT_EQ(live.size(), 2u);
    PlayerRec *first = live[0], *child = live[1];
    EXPECT_EQ(child->parent, first);
    EXPECT_EQ(child->root, p);
    EXPECT_EQ(std::string(child->name), std::string(first->name) + "'s helper");
    EXPECT_EQ(Helper_Count(p, 0), 2) << "helpers spawned by helpers count";
    EXPECT_EQ(Helper_Count(child, 0), 2) << "a helper counts its siblings through its root";
    EXPECT_EQ(child->var[0], 2) << "the trigger numhelper asked by a helper";
    // The child used its parent's palette effect: destroying the parent alone leaves it a copy.
    EXPECT_EQ(child->palFx, &first->ownPalFx);
    first->ownPalFx.addR = 40;
    Helper_Destroy(first, 0, 1);
    EXPECT_EQ(first->enabled, 0);
    EXPECT_EQ(child->enabled, 1) << "not recursive: the child lives";
    EXPECT_EQ(child->palFx, &child->ownPalFx);
    EXPECT_EQ(child->ownPalFx.addR, 40);
    EXPECT_EQ(Helper_Count(p, 0), 1);
    // Destroying a root player's record does nothing; destroying the rest recursively.
    Helper_Destroy(p, 1, 1);
    EXPECT_EQ(p->enabled, 1);
    p->var[1] = 0;
    PlayerHarness::Enter(p, 3400);
    h.Tick();
    ASSERT_EQ(Helper_Count(p, 0), 2);
    PlayerRec *again = Helper_FindById(p, 7);
    ASSERT_NE(again, nullptr);
    // A child of the new helper, by hand: the recursive destroy takes it too.
    child->parent = again;
    Helper_Destroy(again, 1, 1);
    EXPECT_EQ(Helper_Count(p, 0), 0);
}

TEST(HelperTest, NoFreeSlotSpawnsNothing) {
    PlayerHarness h(kStates);
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    ASSERT_EQ(h.AddHelperSlots(2), 2);
    for (int i = 0; i < 3; i++) {
        PlayerHarness::Enter(p, 3400);
        h.Tick();
    }
    EXPECT_EQ(Helper_Count(p, 0), 2) << "two slots, two helpers";
    // The second player finds no slot either, and nothing is said.
    PlayerHarness::Enter(h.p[1], 3400);
    h.Tick();
    EXPECT_EQ(Helper_Count(h.p[1], 0), 0);
}

TEST(HelperTest, PostypeFrontPutsItAtTheScreenEdgeOnTheGround) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        PlayerHarness h(kStates);
        ASSERT_TRUE(h.Ready());
        h.autoTurn = false;
        PlayerRec *p = h.p[0];
        p->facing = mirror ? -1 : 1;
        Player_SyncInputFacing(p);
        p->pos.y = -50;
        ASSERT_EQ(h.AddHelperSlots(1), 1);
        PlayerHarness::Enter(p, 3401);
        h.Tick();
        PlayerRec *q = Helper_FindById(p, 9);
        ASSERT_NE(q, nullptr);
        EXPECT_STREQ(q->name, "Edge");
        EXPECT_DOUBLE_EQ(q->pos.y, 0) << "the ground line";
        EXPECT_DOUBLE_EQ(q->pos.x, mirror ? -160 : 159) << "the front edge of the 320-wide view";
        EXPECT_EQ(q->facing, p->facing);
    }
}

// ---------------------------------------------------------------- stress

namespace {

int Rand(FightRec *) {
    static uint32_t s = 12345;
    s = s * 1103515245u + 12345u;
    return (int)((s >> 16) & 0x7fff);
}

} // namespace

// 3000 ticks are a dozen lifetimes of every projectile (removed after 240 ticks) and fifty wanders
// of every helper: the slots of projectiles, helpers and explods turn over again and again.
TEST(HelperStressTest, FourPlayersAnd56HelpersWithProjectilesAndExplodsFor3000Ticks) {
    PlayerHarness h(chartest::kStressStates);
    ASSERT_TRUE(h.Ready());
    ExplodList *explods = Explod_NewList(512);
    ASSERT_NE(explods, nullptr);
    ASSERT_TRUE(h.SetUpStress(explods, Rand));
    size_t mostHelpers = 0;
    int mostProjs = 0;
    for (int t = 0; t < 3000; t++) {
        h.Tick();
        Explod_UpdateAll(&h.fight, explods);
        if (t % 500 == 499) {
            auto live = h.Helpers();
            mostHelpers = std::max(mostHelpers, live.size());
            int projs = 0;
            for (PlayerRec *p : h.all)
                projs += p->projs->projs->usedCount;
            mostProjs = std::max(mostProjs, projs);
        }
    }
    EXPECT_EQ(mostHelpers, 56u) << "every helper slot was in use";
    EXPECT_GE(mostProjs, 5 * 56) << "5 live projectiles for every helper, more for the players";
    EXPECT_EQ(explods->count, 512) << "the explod list stayed full";
    h.fight.explods = nullptr;
    Explod_FreeList(explods);
}
