// The hit phase on the two-player harness with the generated character: priorities and
// trades, one hit per activation, guard and killing hits, life never below 1 from non-killing
// hits, the throw and its lock, hits from behind, the defenders' order by tick parity and the
// push in a corner; each with the attacker facing right and facing left. And a scripted
// exchange against its golden per-tick trace (TK_UPDATE_GOLDEN=1 writes it anew).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/graphics/anim.h"
#include "tests/common/standins/calls.h"
#include "tests/characters/fixture.h"
#include "tests/characters/player_harness.h"
#include "tests/common/files.h"

using chartest::Capture;
using chartest::PlayerHarness;

namespace {

// Test attacks on the light punch's animation (200: its attack box from tick 3 to 6, 12 to 52
// units in front): a HitDef at the first tick, the end with the animation.
std::string Attack(int state, const char *hitdef, int anim = 200) {
    char s[1024];
    std::snprintf(s, sizeof s,
                  "\n[Statedef %d]\ntype = S\nmovetype = A\nphysics = S\nctrl = 0\nanim = %d\nvelset = 0, 0\n"
                  "[State %d, hit]\ntype = HitDef\ntrigger1 = Time = 0\nattr = S, NA\nhitflag = MAF\n"
                  "guardflag = MA\npausetime = 0, 0\nsparkno = -1\n%s\n"
                  "[State %d, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n",
                  state, anim, state, hitdef, state);
    return s;
}

const std::string kStates =
    Attack(3110, "damage = 30\npriority = 3, Hit\nground.velocity = -4") +
    Attack(3111, "damage = 30\npriority = 3, Miss") + Attack(3112, "damage = 30\npriority = 3, Dodge") +
    Attack(3113, "damage = 30\npriority = 5, Hit") + Attack(3114, "damage = 30\npriority = 1, Hit") +
    // Armed again at tick 12 of the rushing punch's long attack frame (6 to 20).
    Attack(3120, "damage = 20\nground.velocity = 0", 1000) +
    "[State 3120, again]\ntype = HitDef\ntrigger1 = Time = 12\nattr = S, NA\ndamage = 20\n"
    "ground.velocity = 0\npausetime = 0, 0\nsparkno = -1\n" +
    Attack(3130, "damage = 100, 40") + Attack(3140, "damage = 25\nkill = 0") +
    Attack(3141, "damage = 50\nkill = 1") + Attack(3150, "damage = 10\nhitonce = 1", 1000);

// Layout of a duel: the first player at -x0 facing right, the second at x0 facing left; with
// `mirror` the other way round (the first attacks facing left).
void Place(PlayerRec *p, double x, int facing, bool mirror) {
    p->pos.x = mirror ? -x : x;
    p->facing = mirror ? -facing : facing;
    Player_SyncInputFacing(p);
}

struct Duel {
    PlayerHarness h{kStates};
    explicit Duel(bool mirror, double gap = 20) {
        if (!h.Ready()) return;
        h.autoTurn = false;
        Place(h.p[0], -gap, 1, mirror);
        Place(h.p[1], gap, -1, mirror);
    }
    PlayerRec *a() { return h.p[0]; }
    PlayerRec *b() { return h.p[1]; }
};

bool WasHit(const PlayerRec *p) {
    return p->ghv.hitcount > 0;
}

const char *Side(bool mirror) {
    return mirror ? "attacker facing left" : "attacker facing right";
}

} // namespace

// ---------------------------------------------------------------- priorities

TEST(HitPhaseTest, PriorityDecidesWhoHitsAndEqualHitsTrade) {
    struct Case {
        int first, second; // the two players' attack states
        bool firstHits, secondHits;
        const char *what;
    } cases[] = {
        {3113, 3110, true, false, "higher priority wins"},
        {3110, 3110, true, true, "equal Hit against Hit: a trade"},
        {3110, 3111, true, false, "Hit against Miss: the Hit side"},
        {3110, 3112, false, false, "Hit against Dodge: neither"},
        {3111, 3111, false, false, "Miss against Miss: neither"},
        {3111, 3114, true, false, "a higher Miss beats a lower Hit"},
        {3112, 3114, true, false, "a higher Dodge beats a lower Hit"},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerHarness::Enter(d.a(), c.first);
            PlayerHarness::Enter(d.b(), c.second);
            d.h.Ticks(8);
            EXPECT_EQ(WasHit(d.b()), c.firstHits);
            EXPECT_EQ(WasHit(d.a()), c.secondHits);
            EXPECT_EQ(d.b()->life, c.firstHits ? 970 : 1000);
        }
}

TEST(HitPhaseTest, OneActivationHitsOnceANewOneAgain) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror);
        ASSERT_TRUE(d.h.Ready());
        PlayerHarness::Enter(d.a(), 3120);
        d.h.Ticks(11);
        EXPECT_EQ(d.b()->ghv.hitcount, 1) << "the attack box stayed on the body for five ticks";
        EXPECT_EQ(d.b()->life, 980);
        d.h.Ticks(6);
        EXPECT_EQ(d.b()->life, 960) << "armed again at tick 12: a new serial";
        EXPECT_EQ(d.a()->uniqHitCount, 2);
    }
}

// ---------------------------------------------------------------- guard and damage

TEST(HitPhaseTest, AGuardThatWouldEmptyTheBarIsAKillingHit) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.a(), *b = d.b();
        b->life = 100;
        d.h.Press(1, KEYSLOT_BACK);
        PlayerHarness::Enter(a, 3130);
        bool guardHit = false;
        for (int t = 0; t < 8; t++) {
            d.h.Tick();
            guardHit = guardHit || b->stateno == 150;
        }
        EXPECT_TRUE(guardHit) << "the standing guard-hit state";
        EXPECT_EQ(b->ghv.guarded, 1);
        EXPECT_EQ(b->life, 60) << "guard damage 40";
        EXPECT_EQ(a->moveContact, 1) << "guarded";
        // Again, with less life than the guard damage: not guarded, killing.
        for (int t = 0; t < 30 && a->stateno != 0; t++)
            d.h.Tick();
        ASSERT_EQ(a->stateno, 0);
        b->life = 30;
        StandIn_ClearCalls();
        PlayerHarness::Enter(a, 3130);
        d.h.Ticks(8);
        EXPECT_EQ(b->ghv.guarded, 0);
        EXPECT_EQ(b->ghv.fall, 1) << "a killing hit falls";
        EXPECT_EQ(b->life, 0);
        EXPECT_EQ(b->alive, 0);
        EXPECT_EQ(a->moveContact, 2);
        bool icon = false;
        for (int i = 0; i < StandIn_CallCount(); i++)
            icon = icon || std::string(StandIn_Call(i)).rfind("Fight_SetWinIconType(1, 3, 0)", 0) == 0;
        EXPECT_TRUE(icon) << "the guard-break win icon";
    }
}

TEST(HitPhaseTest, NonKillingHitsInOneTickLeaveOneLife) {
    struct Case {
        int firstState, secondState, life;
        const char *what;
    } cases[] = {
        {3140, 3140, 1, "two hits with kill = 0 leave one life"},
        {3141, 3140, 0, "a killing hit first: the later non-killing hit does not undo it"},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            // A second attacker of side 1 behind the defender.
            PlayerRec *third = d.h.AddPlayer(1, mirror ? -60 : 60, mirror ? 1 : -1);
            ASSERT_NE(third, nullptr);
            d.b()->life = 30;
            PlayerHarness::Enter(d.a(), c.firstState);
            PlayerHarness::Enter(third, c.secondState);
            d.h.Ticks(4); // the attack boxes come with the fourth tick
            EXPECT_EQ(d.b()->ghv.hitcount, 2) << "both hit in the same phase";
            d.h.Ticks(2);
            EXPECT_EQ(d.b()->life, c.life);
        }
}

TEST(HitPhaseTest, DamageAndLifeAddRules) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    struct Case {
        float defence;
        int life, pending, damage, kill, want;
    } damages[] = {
        {1.0f, 100, 0, 30, 0, 30},  {0.5f, 100, 0, 31, 0, 16},   {0.01f, 100, 0, 1, 0, 1},
        {1.0f, 100, 0, 200, 0, 99}, {1.0f, 100, 0, 200, 1, 200}, {1.0f, 100, 60, 50, 0, 39},
        {1.0f, 100, 100, 50, 0, 0}, // the bar was emptied already: nothing brings it back
    };
    for (const Case &c : damages) {
        SCOPED_TRACE(c.damage);
        p->defenceMul = c.defence;
        p->life = c.life;
        p->ghv.damage = c.pending;
        EXPECT_EQ(Player_DamageAmount(p, c.damage, c.kill), c.want);
    }
    p->ghv.damage = 0;
    struct Add {
        float defence;
        int life, value, kill, absolute, want;
    } adds[] = {{1.0f, 500, 40, 1, 0, 540},  {0.5f, 500, -41, 1, 0, 479}, {0.001f, 500, -1, 1, 0, 499},
                {1.0f, 20, -50, 0, 0, 1},    {1.0f, 20, -50, 1, 0, 0},    {2.0f, 500, -41, 1, 1, 459},
                {1.0f, 500, 900, 1, 1, 1000}};
    for (const Add &c : adds) {
        SCOPED_TRACE(c.value);
        p->defenceMul = c.defence;
        p->life = c.life;
        Player_LifeAdd(p, c.value, c.kill, c.absolute);
        EXPECT_EQ(p->life, c.want);
    }
}

// ---------------------------------------------------------------- throws

TEST(HitPhaseTest, TheThrowCatchesAndLocksBothForItsPhase) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror, 15);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.a(), *b = d.b();
        // Forward held, then y: the generated character's throw at close range.
        d.h.Press(0, KEYSLOT_FORWARD);
        d.h.Tick();
        d.h.Press(0, KEYSLOT_A + 4);
        for (int t = 0; t < 6 && a->stateno != 800; t++)
            d.h.Tick();
        ASSERT_EQ(a->stateno, 800);
        d.h.Release(0, KEYSLOT_A + 4);
        d.h.Release(0, KEYSLOT_FORWARD);
        // A partner of the thrower punches the same defender in the same phase.
        PlayerRec *third = d.h.AddPlayer(1, mirror ? -60 : 60, mirror ? 1 : -1);
        ASSERT_NE(third, nullptr);
        PlayerHarness::Enter(third, 3110);
        for (int t = 0; t < 8 && a->stateno == 800; t++)
            d.h.Tick();
        ASSERT_EQ(a->stateno, 810) << "caught";
        EXPECT_EQ(b->stateno, 820);
        EXPECT_EQ(b->customOwner, a->index) << "the thrown runs the thrower's states";
        EXPECT_EQ(a->ghv.hitOnceLock, 1) << "pausetime 0 + 1";
        EXPECT_EQ(b->ghv.hitOnceLock, 1);
        EXPECT_EQ(third->moveContact, 0) << "locked for the rest of the phase";
        EXPECT_EQ(b->ghv.hitcount, 1);
        // The next phase counts the lock down first: the partner's armed punch connects.
        d.h.Tick();
        EXPECT_EQ(third->moveContact, 2);
        EXPECT_EQ(b->ghv.hitcount, 2);
    }
}

TEST(HitPhaseTest, TheThrowHoldsThenThrowsTheOpponentAway) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror, 15);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.a(), *b = d.b();
        d.h.Press(0, KEYSLOT_FORWARD);
        d.h.Tick();
        d.h.Press(0, KEYSLOT_A + 4);
        for (int t = 0; t < 14 && b->stateno != 820; t++)
            d.h.Tick();
        ASSERT_EQ(b->stateno, 820);
        d.h.Release(0, KEYSLOT_A + 4);
        d.h.Release(0, KEYSLOT_FORWARD);
        double held = a->pos.x;
        d.h.Ticks(5);
        EXPECT_EQ(a->pos.x, held) << "the hold does not push the thrower away";
        EXPECT_NEAR((b->pos.x - a->pos.x) * a->facing, 26, 0.01) << "bound 26 units in front";
        for (int t = 0; t < 20 && b->stateno == 820; t++)
            d.h.Tick();
        EXPECT_EQ(b->stateno, 5050) << "back in its own falling state";
        EXPECT_EQ(b->customOwner, -1);
        EXPECT_EQ(b->life, 930);
        EXPECT_LT(b->pos.y, 0);
        double from = b->pos.x;
        d.h.Ticks(10);
        EXPECT_GT((b->pos.x - from) * a->facing, 20) << "flying away from the thrower";
    }
}

// ---------------------------------------------------------------- direction and order

TEST(HitPhaseTest, HitsFromBehindSwapHighAndLow) {
    for (bool mirror : {false, true})
        for (bool behind : {false, true}) {
            SCOPED_TRACE(std::string(behind ? "from behind, " : "from the front, ") + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            if (behind) Place(d.b(), 20, 1, mirror);
            PlayerHarness::Enter(d.a(), 3110); // ground.type High
            d.h.Ticks(4);
            ASSERT_TRUE(WasHit(d.b()));
            EXPECT_EQ(d.b()->ghv.groundtype, behind ? 2 : 1);
            d.h.Tick();
            EXPECT_EQ(PlayerHarness::Action(d.b()), behind ? 5015 : 5005) << "the low or high hit's recovery";
        }
}

TEST(HitPhaseTest, OddTicksTakeDefendersInListOrderEvenTicksBackward) {
    for (bool mirror : {false, true})
        for (int delay : {0, 1}) {
            SCOPED_TRACE(std::string(Side(mirror)) + ", delay " + std::to_string(delay));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *second = d.h.AddPlayer(2, mirror ? -30 : 30, mirror ? 1 : -1);
            ASSERT_NE(second, nullptr);
            d.h.Ticks(delay);
            // One hit-once activation reaching both defenders: only the first one taken gets it.
            PlayerHarness::Enter(d.a(), 3150);
            int tick = -1;
            for (int t = 0; t < 12 && tick < 0; t++) {
                d.h.Tick();
                if (d.a()->moveContact) tick = d.h.trig.gameTick;
            }
            ASSERT_GE(tick, 0);
            bool odd = tick & 1;
            EXPECT_EQ(WasHit(d.b()), odd) << "tick " << tick;
            EXPECT_EQ(WasHit(second), !odd) << "tick " << tick;
        }
}

// ---------------------------------------------------------------- push

TEST(HitPhaseTest, ACornerHitPushesTheAttackerBack) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.a(), *b = d.b();
        // The screen's right limit: 160 - 30 x 320 / 640 = 145.
        Place(a, 105, 1, mirror);
        Place(b, 145, -1, mirror);
        PlayerHarness::Enter(a, 3110);
        d.h.Ticks(4);
        ASSERT_TRUE(WasHit(b));
        EXPECT_EQ(a->slideTime, -1);
        EXPECT_FLOAT_EQ((float)a->slideVel.x, -5.2f * a->facing)
            << "the default corner push, away from the corner";
        double x = a->pos.x;
        d.h.Ticks(3);
        EXPECT_LT((a->pos.x - x) * a->facing, -5) << "sliding back";
        EXPECT_NEAR(std::abs(b->pos.x), 145, 0.01) << "the defender stays in the corner";
    }
}

TEST(HitPhaseTest, APushInTheCornerMovesTheOtherPlayerOut) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "left corner" : "right corner");
        Duel d(mirror);
        ASSERT_TRUE(d.h.Ready());
        Place(d.a(), 135, 1, mirror);
        Place(d.b(), 145, -1, mirror);
        // 10 apart, widths 16 and 16: the first push moves each by 11, the screen holds the
        // one in the corner, and the push after the hits moves each by the half of 21 - 32.
        d.h.Tick();
        EXPECT_NEAR(std::abs(d.b()->pos.x), 145, 0.01) << "held by the screen";
        EXPECT_NEAR(std::abs(d.a()->pos.x), 118.5, 0.01);
        // Pushed until the body boxes (-13 .. 14 about each) no longer meet: 115.75 after the
        // next tick's two pushes, and there it stays.
        d.h.Ticks(10);
        EXPECT_NEAR(std::abs(d.b()->pos.x), 145, 0.01);
        EXPECT_NEAR(std::abs(d.a()->pos.x), 115.75, 0.01);
    }
}

TEST(HitPhaseTest, NoHitsWithoutAnArmedHitDefOrBetweenPartners) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *partner = d.h.AddPlayer(1, mirror ? -20 : 20, mirror ? 1 : -1);
        ASSERT_NE(partner, nullptr);
        d.b()->pos.x = mirror ? -200 : 200; // out of reach
        PlayerHarness::Enter(d.a(), 3110);  // affectteam E: enemies only
        d.h.Ticks(8);
        EXPECT_FALSE(WasHit(partner));
        EXPECT_EQ(d.a()->moveContact, 0);
        int n = 0;
        PlayerRec **parts = Hit_Participants(&n);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(parts[n], nullptr);
    }
}

// ---------------------------------------------------------------- a whole exchange

namespace {

struct Key {
    int tick, player, slot;
    bool press;
};

// Two players meeting: the first walks in and punches, the second guards, then kicks back;
// the first jumps in with an air kick, then throws.
const Key kScript[] = {
    // The first walks in and lands a light punch.
    {0, 0, KEYSLOT_FORWARD, true},
    {16, 0, KEYSLOT_FORWARD, false},
    {18, 0, KEYSLOT_A + 3, true},
    {19, 0, KEYSLOT_A + 3, false},
    // The second walks in and kicks; the first guards it.
    {40, 1, KEYSLOT_FORWARD, true},
    {52, 1, KEYSLOT_FORWARD, false},
    {50, 0, KEYSLOT_BACK, true},
    {54, 1, KEYSLOT_A, true},
    {55, 1, KEYSLOT_A, false},
    {75, 0, KEYSLOT_BACK, false},
    // The first jumps in with an air kick.
    {90, 0, KEYSLOT_UP, true},
    {90, 0, KEYSLOT_FORWARD, true},
    {92, 0, KEYSLOT_UP, false},
    {98, 0, KEYSLOT_A, true},
    {99, 0, KEYSLOT_A, false},
    {110, 0, KEYSLOT_FORWARD, false},
    // And throws.
    {140, 0, KEYSLOT_FORWARD, true},
    {150, 0, KEYSLOT_A + 4, true},
    {152, 0, KEYSLOT_A + 4, false},
    {156, 0, KEYSLOT_FORWARD, false},
};

std::string Line(int tick, const PlayerRec *p, const PlayerRec *q) {
    char s[256];
    std::snprintf(s, sizeof s, "%3d | %8.3f %8.3f %4d %4d %4d | %8.3f %8.3f %4d %4d %4d\n", tick, p->pos.x,
                  p->pos.y, p->stateno, p->life, *p->power, q->pos.x, q->pos.y, q->stateno, q->life,
                  *q->power);
    return s;
}

} // namespace

TEST(HitPhaseTest, AScriptedExchangeFollowsItsGoldenTrace) {
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    h.p[0]->pos.x = -50;
    h.p[1]->pos.x = 50;
    std::string trace = "tick |     p1 x     p1 y   st life  pow |     p2 x     p2 y   st life  pow\n";
    for (int t = 0; t < 240; t++) {
        for (const Key &k : kScript)
            if (k.tick == t) {
                if (k.press)
                    h.Press(k.player, k.slot);
                else
                    h.Release(k.player, k.slot);
            }
        h.Tick();
        trace += Line(t, h.p[0], h.p[1]);
    }
    const std::string golden = std::string(TK_SOURCE_DIR) + "/tests/characters/golden/exchange.txt";
    if (std::getenv("TK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(tkt::WriteFile(golden, trace)) << golden;
        return;
    }
    std::string want = tkt::ReadFile(golden);
    if (want != trace) {
        tkt::WriteFile("exchange.actual", trace);
        ADD_FAILURE() << "the trace differs from " << golden << "; see " << tkt::CurrentDir()
                      << "/exchange.actual";
    }
    EXPECT_EQ(cap.Messages(), "");
}
