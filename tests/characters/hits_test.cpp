// The hit phase on the two-player harness with the generated character: priorities and
// trades, one hit per activation, guard and killing hits, life never below 1 from non-killing
// hits, the attacker's pause and the defender's shake, the hit time of a lying defender, a
// guard's control time on the ground and in the air, juggle points, a killing hit's velocity on
// the ground and in the air (and how high it throws), LifeAdd, HitOverride's time, the throw and
// its lock, hits from behind, mindist, maxdist and snap, the defenders' order by tick parity (and
// the throws that hit once) and the push in a corner; each with the attacker facing right and
// facing left. And a scripted exchange against its golden per-tick trace (TK_UPDATE_GOLDEN=1
// writes it anew).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/characters/explod.h"
#include "engine/characters/hitint.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "tests/common/standins/calls.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/characters/player_harness.h"
#include "tests/common/files.h"

using chartest::Capture;
using chartest::PlayerHarness;

namespace {

// Test attacks on the light punch's animation (200: its attack box from tick 3 to 6, 12 to 52
// units in front): a HitDef of the attribute `attr` at the first tick (no pause unless the HitDef
// names one), the end with the animation; `statedef` adds lines to the state's definition.
std::string Attack(int state, const char *hitdef, int anim = 200, const char *statedef = "",
                   const char *attr = "S, NA") {
    char s[1024];
    std::snprintf(
        s, sizeof s,
        "\n[Statedef %d]\ntype = S\nmovetype = A\nphysics = S\nctrl = 0\nanim = %d\nvelset = 0, 0\n%s\n"
        "[State %d, hit]\ntype = HitDef\ntrigger1 = Time = 0\nattr = %s\nhitflag = MAF\n"
        "guardflag = MA\n%ssparkno = -1\n%s\n"
        "[State %d, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n",
        state, anim, statedef, state, attr, std::strstr(hitdef, "pausetime = ") ? "" : "pausetime = 0, 0\n",
        hitdef, state);
    return s;
}

// A state whose LifeAdd runs at its first tick.
std::string LifeAdd(int state, const char *params) {
    char s[512];
    std::snprintf(s, sizeof s,
                  "\n[Statedef %d]\ntype = S\nctrl = 0\nanim = 0\n"
                  "[State %d, life]\ntype = LifeAdd\ntrigger1 = Time = 0\n%s\n",
                  state, state, params);
    return s;
}

// A low kick that hits opponents lying down (hitflag D) and leaves them where they lie (the air
// kick's animation, 600: its attack box 8 to 52 in front and 40 to 20 above the feet from tick 3;
// the attacker stays where it is put); the end at its 20th tick.
std::string Sweep(int state, const char *times) {
    char s[1024];
    std::snprintf(
        s, sizeof s,
        "\n[Statedef %d]\ntype = S\nmovetype = A\nphysics = N\nctrl = 0\nanim = 600\nvelset = 0, 0\n"
        "[State %d, hit]\ntype = HitDef\ntrigger1 = Time = 0\nattr = S, NA\nhitflag = MAFD\n"
        "guardflag = MA\ndamage = 10\npausetime = 0, 0\nsparkno = -1\ndown.velocity = 0, 0\n%s\n"
        "[State %d, end]\ntype = ChangeState\ntrigger1 = Time = 20\nvalue = 0\nctrl = 1\n",
        state, state, times, state);
    return s;
}

const std::string kStates =
    Attack(3110, "damage = 30\npriority = 3, Hit\nground.velocity = -4") +
    // The same hit in the other animation types.
    Attack(3115, "damage = 30\nground.velocity = -4\nanimtype = Medium") +
    Attack(3116, "damage = 30\nground.velocity = -4\nanimtype = Hard") +
    Attack(3117, "damage = 30\nground.velocity = -4\nanimtype = Up") +
    // A spark of the attacker's own (its action 0) at sparkxy, the defender held where it is.
    [] {
        std::string s = Attack(3118, "damage = 30\nground.velocity = 0\nsparkno = S0\nsparkxy = -10, -50");
        return s.erase(s.find("sparkno = -1\n"), 13); // the first key given is the one taken
    }() +
    Attack(3111, "damage = 30\npriority = 3, Miss") + Attack(3112, "damage = 30\npriority = 3, Dodge") +
    Attack(3113, "damage = 30\npriority = 5, Hit") + Attack(3114, "damage = 30\npriority = 1, Hit") +
    // Armed again at tick 12 of the rushing punch's long attack frame (6 to 20).
    Attack(3120, "damage = 20\nground.velocity = 0", 1000) +
    "[State 3120, again]\ntype = HitDef\ntrigger1 = Time = 12\nattr = S, NA\ndamage = 20\n"
    "ground.velocity = 0\npausetime = 0, 0\nsparkno = -1\n" +
    Attack(3130, "damage = 100, 40") + Attack(3140, "damage = 25\nkill = 0") +
    Attack(3141, "damage = 50\nkill = 1") + Attack(3150, "damage = 10\nhitonce = 1", 1000) +
    // The attacker's pause and the defender's shake, told apart; the guard's own pair.
    Attack(3160, "damage = 10\npausetime = 3, 9") + Attack(3161, "damage = 10\npausetime = 9, 3") +
    Attack(3162, "damage = 10\npausetime = 3, 9\nguard.pausetime = 4, 11") +
    // Juggle points: 5 or 6 a hit (the state's), a falling hit that leaves the opponent hanging
    // in the air, and a hit without fall.
    Attack(3170, "damage = 10\nfall = 1\nyaccel = 0\nground.velocity = 0\nair.velocity = 0, 0", 200,
           "juggle = 5") +
    Attack(3171, "damage = 10\nyaccel = 0\nground.velocity = 0\nair.velocity = 0, 0", 200, "juggle = 5") +
    Attack(3172, "damage = 10\nfall = 1\nyaccel = 0\nground.velocity = 0\nair.velocity = 0, 0", 200,
           "juggle = 6") +
    Attack(3173, "damage = 10\nyaccel = 0\nground.velocity = 0\nair.velocity = 0, 0", 200, "juggle = 6") +
    // Ground velocities of killing hits.
    Attack(3180, "damage = 30\nground.velocity = -4") +
    Attack(3181, "damage = 30\nground.velocity = -4, -10") +
    Attack(3182, "damage = 30\nground.velocity = -4, -3") + Attack(3183, "damage = 30\nground.velocity = 0") +
    // Air velocities of killing hits, on an opponent held in the air (3290).
    Attack(3184, "damage = 30\nair.velocity = -4, 0") + Attack(3185, "damage = 30\nair.velocity = -4, -2") +
    Attack(3186, "damage = 30\nair.velocity = -4, -10") + Attack(3187, "damage = 30\nair.velocity = -4, 3") +
    "\n[Statedef 3290]\ntype = A\nmovetype = I\nphysics = N\nctrl = 0\nanim = 0\nvelset = 0, 0\n"
    "[State 3290, held]\ntype = Null\ntrigger1 = 1\n" +
    // A guard's control time, standing and crouching, told apart from the one in the air.
    // (the kick's animation, 230: its attack box meets a crouching opponent too)
    Attack(
        3163,
        "damage = 10\nguard.pausetime = 0, 0\nguard.hittime = 20\nguard.ctrltime = 4\nairguard.ctrltime = 16",
        230) +
    Attack(
        3164,
        "damage = 10\nguard.pausetime = 0, 0\nguard.hittime = 20\nguard.ctrltime = 12\nairguard.ctrltime = 2",
        230) +
    // A guard's push: away from the attacker at guard.velocity's speed.
    Attack(
        3165,
        "damage = 10\nguard.pausetime = 0, 0\nguard.hittime = 20\nguard.slidetime = 20\nguard.velocity = -5",
        230) +
    // Life taken by the state's own controller.
    LifeAdd(3190, "value = -2000\nkill = 0") + LifeAdd(3191, "value = -5\nkill = 0") +
    LifeAdd(3192, "value = -2000") + LifeAdd(3193, "value = -2000\nkill = 0\nabsolute = 1") +
    // Juggle points of a hit without fall that makes an opponent in the air fall (air.fall).
    Attack(3174, "damage = 10\nyaccel = 0\nground.velocity = 0\nair.velocity = 0, 0\nair.fall = 1", 200,
           "juggle = 6") +
    // An opponent held in the air with control: holding back guards there.
    "\n[Statedef 3291]\ntype = A\nmovetype = I\nphysics = N\nctrl = 1\nanim = 41\nvelset = 0, 0\n"
    "[State 3291, held]\ntype = VelSet\ntrigger1 = 1\nx = 0\ny = 0\n" +
    Attack(
        3166,
        "damage = 10\nguard.pausetime = 0, 0\nguard.hittime = 20\nguard.ctrltime = 1\nairguard.ctrltime = 7",
        230) +
    // One activation that hits once by its attribute: the throws (hitonce not given).
    Attack(3151, "damage = 10", 1000, "", "S, HT") + Attack(3152, "damage = 10", 1000, "", "S, ST") +
    Attack(3153, "damage = 10", 1000, "", "S, NT") +
    // Where the hit leaves the defender, 40 units in front of the attacker.
    Attack(3400, "damage = 10\nground.velocity = 0\nmindist = 60, 0") +
    Attack(3401, "damage = 10\nground.velocity = 0\nmindist = 30, 0") +
    Attack(3402, "damage = 10\nground.velocity = 0\nmaxdist = 36, 0") +
    Attack(3403, "damage = 10\nground.velocity = 0\nmaxdist = 50, 0") +
    Attack(3404, "damage = 10\nground.velocity = 0\nsnap = 50, 0") +
    Attack(3405, "damage = 10\nground.velocity = 0\nsnap = 36, 0") +
    // The attacker turning by the defender's facing as it hits.
    Attack(3406, "damage = 10\nground.velocity = 0\np1getp2facing = 1") +
    Attack(3407, "damage = 10\nground.velocity = 0\np1getp2facing = -1") +
    // A hit on a lying opponent that leaves it where it lies: down.hittime told from air.hittime.
    Sweep(3420, "down.hittime = 6\nair.hittime = 20") + Sweep(3421, "down.hittime = 15\nair.hittime = 3") +
    // A stand that overrides hits (to 3441) for var(20) ticks from its first one.
    "\n[Statedef 3440]\ntype = S\nmovetype = I\nphysics = S\nctrl = 0\nanim = 0\nvelset = 0, 0\n"
    "[State 3440, override]\ntype = HitOverride\ntrigger1 = Time = 0\nattr = SCA, AA\nstateno = 3441\n"
    "time = var(20)\n"
    "\n[Statedef 3441]\ntype = S\nmovetype = H\nphysics = S\nctrl = 0\nanim = 0\nvelset = 0, 0\n"
    "[State 3441, end]\ntype = ChangeState\ntrigger1 = Time = 20\nvalue = 0\nctrl = 1\n" +
    // Hits of id 5 and 7 that hold the defender in its get-hit state for 40 ticks, and a stand
    // that reads its targets by those ids (var(10), var(11), var(12)) and takes 100 life from
    // the targets of id 7.
    Attack(3500, "damage = 10\nid = 5\nground.velocity = 0\nground.hittime = 40") +
    Attack(3501, "damage = 10\nid = 7\nground.velocity = 0\nground.hittime = 40") +
    "\n[Statedef 3502]\ntype = S\nmovetype = I\nphysics = S\nctrl = 0\nanim = 0\n"
    "[State 3502, count]\ntype = VarSet\ntrigger1 = Time = 0\nvar(10) = numtarget(5)\n"
    "[State 3502, count]\ntype = VarSet\ntrigger1 = Time = 0\nvar(11) = numtarget(7)\n"
    "[State 3502, read]\ntype = VarSet\ntrigger1 = Time = 0\nvar(12) = target(7), life\n"
    "[State 3502, take]\ntype = TargetLifeAdd\ntrigger1 = Time = 0\nid = 7\nvalue = -100\nkill = 0\n";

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
        EXPECT_EQ(d.a()->hitCount, 2) << "one defender: each hit counts";
    }
}

// The attacker's hit counts when one activation reaches two defenders in the same tick: the
// `hitcount` trigger counts that tick's hits once, `uniqhitcount` each of them.
TEST(HitPhaseTest, HitsOfOneTickCountOnceInHitcountAndEachInUniqhitcount) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *second = d.h.AddPlayer(2, mirror ? -30 : 30, mirror ? 1 : -1);
        ASSERT_NE(second, nullptr);
        PlayerHarness::Enter(d.a(), 3120);
        for (int t = 0; t < 12 && !d.a()->moveContact; t++)
            d.h.Tick();
        ASSERT_TRUE(WasHit(d.b()));
        ASSERT_TRUE(WasHit(second)) << "both in reach of the one activation";
        EXPECT_EQ(d.a()->hitCount, 1);
        EXPECT_EQ(d.a()->uniqHitCount, 2);
    }
}

// ---------------------------------------------------------------- guard and damage

TEST(HitPhaseTest, AGuardThatWouldEmptyTheBarIsAKillingHit) {
    // Guard damage 40 against the life left: more life is a guarded hit (which leaves at least
    // one); the guard damage equal to the life or above it breaks the guard: an unguarded
    // killing hit with the guard-break win icon.
    struct Case {
        int life;
        bool guarded;
        int lifeAfter;
    } cases[] = {{100, true, 60}, {41, true, 1}, {40, false, 0}, {30, false, 0}};
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(Side(mirror)) + ", life " + std::to_string(c.life));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            b->life = c.life;
            d.h.Press(1, KEYSLOT_BACK);
            StandIn_ClearCalls();
            PlayerHarness::Enter(a, 3130);
            bool guardHit = false;
            for (int t = 0; t < 8; t++) {
                d.h.Tick();
                guardHit = guardHit || b->stateno == 150;
            }
            EXPECT_EQ(guardHit, c.guarded) << "the standing guard-hit state";
            EXPECT_EQ(b->ghv.guarded, c.guarded ? 1 : 0);
            EXPECT_EQ(b->life, c.lifeAfter);
            EXPECT_EQ(b->alive, c.guarded ? 1 : 0);
            EXPECT_EQ(a->moveContact, c.guarded ? 1 : 2) << "guarded or hit";
            EXPECT_EQ(b->ghv.fall, c.guarded ? 0 : 1) << "a killing hit falls";
            bool icon = false;
            for (int i = 0; i < StandIn_CallCount(); i++)
                icon = icon || std::string(StandIn_Call(i)).rfind("Fight_SetWinIconType(1, 3, 0)", 0) == 0;
            EXPECT_EQ(icon, !c.guarded) << "the guard-break win icon";
        }
}

// Guard or hit, kill or not, as a HitDef and a projectile (helpersDie) have it decided, on a
// standing defender with 100 life: the guard that fits and leaves life, the guard the damage
// would break, a guard that does not fit the posture, the unguardable attack, an unguarded
// killing hit, a helper (killed by a projectile only), a round without KOs and a guard broken
// after the round is decided; the win icons given on the way.
TEST(HitPhaseTest, GuardOrKillForHitDefsAndProjectiles) {
    struct Case {
        const char *what;
        bool guarding;
        int guardFlag;
        bool unguardable;
        int damage;
        bool helper;
        bool noKO;
        bool preOver;
        bool guarded;
        bool killByHitDef, killByProjectile;
        const char *icon; // the win icon's call, "" for none
    } cases[] = {
        {"guard that leaves life", true, 4, false, 10, false, false, false, true, false, false, ""},
        {"guard broken", true, 4, false, 100, false, false, false, false, true, true,
         "Fight_SetWinIconType(1, 3, 0)"},
        {"guard broken, round decided", true, 4, false, 100, false, false, true, false, true, true, ""},
        {"guard not fitting the posture", true, 8, false, 30, false, false, false, false, false, false, ""},
        {"unguardable", true, 4, true, 100, false, false, false, false, true, true,
         "Fight_AddWinIcon(1, 2, 5)"},
        {"killing hit", false, 4, false, 100, false, false, false, false, true, true,
         "Fight_AddWinIcon(1, 2, 5)"},
        {"killing hit on a helper", false, 4, false, 100, true, false, false, false, false, true, "*"},
        {"no KO", false, 4, false, 100, false, true, false, false, false, false, "Fight_AddWinIcon(1, 2, 5)"},
        {"hit that leaves life", false, 4, false, 99, false, false, false, false, false, false, ""},
    };
    for (const Case &c : cases)
        for (bool helpersDie : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (helpersDie ? ", projectile" : ", HitDef"));
            Duel d(false);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            ASSERT_EQ(b->stateType, StateType::Stand);
            b->life = 100;
            b->guarding = c.guarding ? 1 : 0;
            if (c.helper) b->kind = PlayerKind::Helper;
            a->specialFlags[ASSERT_UNGUARDABLE] = c.unguardable ? 1 : 0;
            d.h.round.noKO = c.noKO ? 1 : 0;
            if (c.preOver) d.h.round.state = RoundPhase::PreOver;
            HitDefRec h{};
            h.attr = HA_S | 4;
            h.hitFlag = 4;
            h.guardFlag = c.guardFlag;
            h.damage = h.guardDamage = c.damage;
            h.kill = h.guardKill = 1;
            StandIn_ClearCalls();
            hitphase::GuardOrKill out = hitphase::DecideGuardOrKill(a, b, h, helpersDie);
            b->kind = PlayerKind::Root;
            EXPECT_EQ(out.guarded, c.guarded);
            EXPECT_EQ(out.kill, helpersDie ? c.killByProjectile : c.killByHitDef);
            std::string icon;
            for (int i = 0; i < StandIn_CallCount(); i++)
                if (std::string(StandIn_Call(i)).find("WinIcon") != std::string::npos) icon = StandIn_Call(i);
            // "*": the icon of the killing hit, for the projectile's kill of a helper only.
            const char *want = std::string(c.icon) != "*" ? c.icon
                               : helpersDie               ? "Fight_AddWinIcon(1, 2, 5)"
                                                          : "";
            EXPECT_EQ(icon, want);
        }
}

// The attacker's pause (the first pausetime) holds its state time, the defender's shake (the
// second) holds it in the get-hit state before it is pushed away; a guarded hit takes the
// guard's own pair.
TEST(HitPhaseTest, TheAttackerPausesAndTheDefenderShakesEachItsOwnTime) {
    struct Case {
        int state;
        bool guard;
        int pause, shake;
        const char *what;
    } cases[] = {
        {3160, false, 3, 9, "pausetime = 3, 9"},
        {3161, false, 9, 3, "pausetime = 9, 3"},
        {3162, true, 4, 11, "guarded: guard.pausetime = 4, 11"},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            if (c.guard) d.h.Press(1, KEYSLOT_BACK);
            PlayerHarness::Enter(a, c.state);
            for (int t = 0; t < 8 && !a->moveContact; t++)
                d.h.Tick();
            ASSERT_EQ(a->moveContact, c.guard ? 1 : 2);
            const int shakeState = c.guard ? 150 : 5000;
            ASSERT_EQ(b->stateno, shakeState);
            int frozen = 0, shaking = 0, time = a->stateTime;
            for (int t = 0; t < 20; t++) {
                d.h.Tick();
                frozen += a->stateTime == time;
                time = a->stateTime;
                shaking += b->stateno == shakeState;
            }
            EXPECT_EQ(frozen, c.pause) << "ticks the attacker's state time stood";
            EXPECT_EQ(shaking, c.shake) << "ticks the defender stayed in " << shakeState;
        }
}

// A defender hit while lying down (hitflag D) with no velocity stays down for down.hittime,
// whatever air.hittime says: its get-hit state sees the hit over once that time has counted
// down below zero, once a tick from the tick after the hit's, and it lies still again (5110)
// hittime + 2 ticks after the hit.
TEST(HitPhaseTest, AHitOnALyingDefenderLastsTheDownHitTime) {
    struct Case {
        int state, downHitTime;
    } cases[] = {{3420, 6}, {3421, 15}};
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string("down.hittime = ") + std::to_string(c.downHitTime) + ", " +
                         Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            PlayerHarness::Enter(b, 5110);
            d.h.Tick(); // lying down
            ASSERT_EQ(b->stateType, StateType::LieDown);
            PlayerHarness::Enter(a, c.state);
            a->pos.y = 10; // the kick's box 30 to 10 above the floor, in the lying body (20 high)
            for (int t = 0; t < 8 && b->stateno != 5080; t++)
                d.h.Tick();
            ASSERT_EQ(b->stateno, 5080) << "hit lying down";
            int ticks = 0;
            while (b->stateno != 5110 && ticks < 40) {
                d.h.Tick();
                ticks++;
            }
            EXPECT_EQ(b->stateno, 5110);
            EXPECT_EQ(ticks, c.downHitTime + 2);
            EXPECT_EQ(b->pos.y, 0) << "it never left the floor";
            EXPECT_EQ(b->life, 990);
        }
}

// The generated character has 15 juggle points against each opponent; the test attacks cost 6
// or 5 (their state's juggle). A hit with fall costs them, so does a hit without fall on an
// opponent who is falling and one whose air.fall makes an opponent in the air fall: at 6 a hit
// the third hit of the fall is refused, at 5 it spends the last points and the fourth is refused.
// Hits on an opponent who neither falls nor is made to fall cost nothing, on the ground or in
// the air.
TEST(HitPhaseTest, JugglePointsRunOutOverAFall) {
    struct Case {
        const char *what;
        int attacks[4];
        int points[4]; // the attacker's points against the defender after each attack
        bool hits[4];
        bool inTheAir; // the defender held in the air (not falling) when the first attack comes
        bool falls;    // the defender falling from the first hit on
    } cases[] = {
        {"6 a hit: a falling hit, then hits without fall",
         {3172, 3173, 3173, 3173},
         {9, 3, 3, 3},
         {true, true, false, false},
         false,
         true},
        {"5 a hit: a falling hit, then hits without fall",
         {3170, 3171, 3171, 3171},
         {10, 5, 0, 0},
         {true, true, true, false},
         false,
         true},
        {"hits without fall on a standing opponent",
         {3171, 3171, 3171, 3171},
         {15, 15, 15, 15},
         {true, true, true, true},
         false,
         false},
        {"hits without fall on an opponent in the air",
         {3171, 3171, 3171, 3171},
         {15, 15, 15, 15},
         {true, true, true, true},
         true,
         false},
        {"6 a hit: air.fall on an opponent in the air",
         {3174, 3174, 3174, 3174},
         {9, 3, 3, 3},
         {true, true, false, false},
         true,
         true},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            if (c.inTheAir) {
                PlayerHarness::Enter(b, 3290);
                b->pos.y = -10;
            }
            for (int k = 0; k < 4; k++) {
                SCOPED_TRACE(k);
                PlayerHarness::Enter(a, c.attacks[k]);
                bool hit = false;
                for (int t = 0; t < 40 && (t == 0 || a->stateno != 0); t++) {
                    d.h.Tick();
                    hit = hit || a->moveContact == 2;
                }
                ASSERT_EQ(a->stateno, 0) << "the attack ended";
                EXPECT_EQ(hit, c.hits[k]);
                const TargetEntry *e = TargetList_Find(a->targets, b);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->juggle, c.points[k]);
                EXPECT_EQ(b->ghv.fall, c.falls ? 1 : 0);
            }
        }
}

// A killing hit on the ground throws the defender up: its push back (two thirds of it when the
// hit gives no upward velocity) plus 2.5 away, its upward velocity 2 more and at least 6.
TEST(HitPhaseTest, AKillingGroundHitThrowsTheDefenderUp) {
    struct Case {
        const char *what;
        int state, life;
        float xvel, yvel; // attacker facing right
    } cases[] = {
        {"push back only", 3180, 10, 4 * 0.66f + 2.5f, -6},
        {"already upward: 2 more", 3181, 10, 4 + 2.5f, -12},
        {"a little upward: at least 6", 3182, 10, 4 + 2.5f, -6},
        {"no push back: straight up", 3183, 10, 0, -6},
        {"the same hit not killing keeps its velocity", 3181, 1000, 4, -10},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            b->life = c.life;
            PlayerHarness::Enter(a, c.state);
            for (int t = 0; t < 8 && !a->moveContact; t++)
                d.h.Tick();
            ASSERT_EQ(a->moveContact, 2);
            EXPECT_FLOAT_EQ(b->ghv.xvel, mirror ? -c.xvel : c.xvel);
            EXPECT_FLOAT_EQ(b->ghv.yvel, c.yvel);
            d.h.Tick();
            EXPECT_EQ(b->life, c.life == 10 ? 0 : 970);
        }
}

// A killing hit on an opponent in the air: a non-zero x velocity gains 2.5 away from the
// attacker, an upward or zero y velocity 2 more upward and then at least 3 (per 320); a downward
// one is kept. The opponent flies as high as that velocity carries it against its get-hit
// gravity (0.35 a tick): between the sums of the velocities still upward after the first tick
// and from the first tick on.
TEST(HitPhaseTest, AKillingAirHitThrowsTheDefenderUpAtLeast3) {
    struct Case {
        const char *what;
        int state, life;
        float xvel, yvel; // attacker facing right
    } cases[] = {
        {"no rise: raised to 3", 3184, 10, 4 + 2.5f, -3},
        {"a little upward: raised to 3 after 2 more", 3185, 10, 4 + 2.5f, -4},
        {"already upward: 2 more", 3186, 10, 4 + 2.5f, -12},
        {"downward: kept", 3187, 10, 4 + 2.5f, 3},
        {"the same hit not killing keeps its velocity", 3186, 1000, 4, -10},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            b->life = c.life;
            PlayerHarness::Enter(b, 3290);
            b->pos.y = -10;
            PlayerHarness::Enter(a, c.state);
            for (int t = 0; t < 8 && !a->moveContact; t++)
                d.h.Tick();
            ASSERT_EQ(a->moveContact, 2);
            EXPECT_FLOAT_EQ(b->ghv.xvel, mirror ? -c.xvel : c.xvel);
            EXPECT_FLOAT_EQ(b->ghv.yvel, c.yvel);
            // How high the flight goes from where the hit met it.
            const double from = b->pos.y;
            double top = from;
            for (int t = 0; t < 60; t++) {
                d.h.Tick();
                if (b->pos.y < top) top = b->pos.y;
            }
            double after = 0, all = 0;
            for (int k = 0; c.yvel + 0.35 * k < 0; k++) {
                all -= c.yvel + 0.35 * k;
                if (k > 0) after -= c.yvel + 0.35 * k;
            }
            EXPECT_GE(from - top, after - 0.01);
            EXPECT_LE(from - top, all + 0.01);
        }
}

// A guard's control comes back `guard.ctrltime` ticks after the guard's push begins, standing
// and crouching alike; the air guard's own time (`airguard.ctrltime`) plays no part there. A
// guard in the air (40 above the floor) takes its control back after `airguard.ctrltime`, the
// ground's time playing no part.
TEST(HitPhaseTest, AGuardGivesControlBackAfterItsOwnTime) {
    struct Case {
        const char *what;
        int state;
        bool crouch, air;
        int ctrlTime;
    } cases[] = {
        {"standing, 4 (16 in the air)", 3163, false, false, 4},
        {"standing, 12 (2 in the air)", 3164, false, false, 12},
        {"crouching, 4 (16 in the air)", 3163, true, false, 4},
        {"crouching, 12 (2 in the air)", 3164, true, false, 12},
        {"in the air, 2 (12 on the ground)", 3164, false, true, 2},
        {"in the air, 7 (1 on the ground)", 3166, false, true, 7},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            if (c.air) {
                PlayerHarness::Enter(b, 3291);
                b->pos.y = -40;
                d.h.Tick(); // in the air, with control
            }
            d.h.Press(1, KEYSLOT_BACK);
            if (c.crouch) d.h.Press(1, KEYSLOT_DOWN);
            PlayerHarness::Enter(a, c.state);
            const int pushed = c.air ? 155 : c.crouch ? 153 : 151;
            int pushFrom = -1, control = -1;
            bool guarded = false;
            for (int t = 0; t < 40 && control < 0; t++) {
                d.h.Tick();
                guarded = guarded || a->moveContact == 1;
                if (b->stateno == pushed && pushFrom < 0) pushFrom = t;
                if (pushFrom >= 0 && b->ctrl) control = t;
            }
            ASSERT_TRUE(guarded);
            ASSERT_GE(pushFrom, 0) << "the guard's push";
            ASSERT_GE(control, 0) << "control never came back";
            EXPECT_EQ(control - pushFrom, c.ctrlTime);
        }
}

// A guarded hit pushes the guard away from the attacker, standing and crouching: the guard slides
// back from where the push began, at guard.velocity's speed (5) in its first tick, less what its
// state's friction takes.
TEST(HitPhaseTest, AGuardIsPushedAwayFromTheAttacker) {
    for (bool mirror : {false, true})
        for (bool crouch : {false, true}) {
            SCOPED_TRACE(std::string(crouch ? "crouching, " : "standing, ") + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            d.h.Press(1, KEYSLOT_BACK);
            if (crouch) d.h.Press(1, KEYSLOT_DOWN);
            PlayerHarness::Enter(a, 3165);
            const int pushed = crouch ? 153 : 151;
            for (int t = 0; t < 40 && b->stateno != pushed; t++)
                d.h.Tick();
            ASSERT_EQ(b->stateno, pushed) << "the guard's push";
            ASSERT_EQ(a->moveContact, 1) << "guarded";
            const double away = b->pos.x > a->pos.x ? 1 : -1, from = b->pos.x;
            EXPECT_FLOAT_EQ(b->ghv.xvel * away, 5);
            d.h.Tick();
            // (its state's friction may already slow it)
            EXPECT_GT((b->pos.x - from) * away, 3) << "the first tick of the push";
            EXPECT_LE((b->pos.x - from) * away, 5 + 1e-3) << "the first tick of the push";
            for (int t = 0; t < 8; t++)
                d.h.Tick();
            EXPECT_GT((b->pos.x - from) * away, 10) << "still going away";
        }
}

// The LifeAdd controller: without kill it leaves one life (also from one life), with kill (its
// default) it empties the bar and the knockout follows in the same tick; absolute changes only
// the scaling.
TEST(HitPhaseTest, LifeAddWithoutKillLeavesOneLife) {
    struct Case {
        const char *what;
        int state, life, after, alive;
    } cases[] = {
        {"kill = 0", 3190, 500, 1, 1},
        {"kill = 0 at one life", 3191, 1, 1, 1},
        {"kill by default", 3192, 500, 0, 0},
        {"kill = 0, absolute", 3193, 500, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayerHarness h(kStates);
        ASSERT_TRUE(h.Ready());
        PlayerRec *p = h.p[0];
        p->life = c.life;
        PlayerHarness::Enter(p, c.state);
        h.Tick();
        EXPECT_EQ(p->life, c.after);
        EXPECT_EQ(p->alive, c.alive);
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

// A target answers to the id of the hit it took last, for the triggers, the scripts and the
// target controllers alike: the defender hit by the attacker's id 5 and then by its partner's
// id 7 is the attacker's target of id 7.
TEST(HitPhaseTest, TargetsAnswerToTheIdOfTheHitTheyTookLast) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        Duel d(mirror);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *partner = d.h.AddPlayer(1, mirror ? -60 : 60, mirror ? 1 : -1);
        ASSERT_NE(partner, nullptr);
        PlayerHarness::Enter(d.a(), 3500);
        d.h.Ticks(6);
        ASSERT_EQ(d.b()->ghv.chainid, 5) << "the attacker's hit of id 5";
        ASSERT_NE(TargetList_Find(d.a()->targets, d.b()), nullptr);
        PlayerHarness::Enter(partner, 3501);
        d.h.Ticks(6);
        ASSERT_EQ(d.b()->ghv.chainid, 7) << "the partner's hit of id 7";
        const int life = d.b()->life;
        PlayerHarness::Enter(d.a(), 3502);
        d.h.Tick();
        EXPECT_EQ(d.a()->var[10], 0) << "numtarget(5)";
        EXPECT_EQ(d.a()->var[11], 1) << "numtarget(7)";
        EXPECT_EQ(d.a()->var[12], life) << "target(7), life";
        EXPECT_EQ(d.b()->life, life - 100) << "TargetLifeAdd of id 7";
        // the scripts' numtarget
        EXPECT_EQ(Player_NumTarget(d.a()->targets, 5), 0);
        EXPECT_EQ(Player_NumTarget(d.a()->targets, 7), 1);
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

// ---------------------------------------------------------------- overrides

// A HitOverride of `time` ticks, set at the defender's first tick, takes the hits of that tick
// and the time - 1 after it: the punch that connects at the defender's k-th tick (k measured
// without an override) sends it to the override's state with a time of k or more (or -1: until
// the state changes) and is an ordinary hit with a time of k - 1.
TEST(HitPhaseTest, AHitOverrideLastsItsTime) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Side(mirror));
        int k = 0;
        {
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerHarness::Enter(d.a(), 3110);
            while (!WasHit(d.b()) && k < 10) {
                d.h.Tick();
                k++;
            }
            ASSERT_TRUE(WasHit(d.b()));
        }
        const struct {
            int time;
            bool overridden;
        } cases[] = {{k - 1, false}, {k, true}, {k + 1, true}, {-1, true}};
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string("time = ") + std::to_string(c.time));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            b->var[20] = c.time;
            PlayerHarness::Enter(b, 3440);
            PlayerHarness::Enter(a, 3110);
            for (int t = 0; t < k; t++)
                d.h.Tick();
            EXPECT_EQ(a->moveContact, 2) << "the punch connected in its tick";
            EXPECT_EQ(b->stateno, c.overridden ? 3441 : 5000);
        }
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

// A high hit from behind is taken as a low one (and a low one as high) in the light, medium and
// hard animation types (Back on the ground being Hard); the others (here Up) keep their type.
TEST(HitPhaseTest, HitsFromBehindSwapHighAndLow) {
    struct Case {
        const char *what;
        int state;
        bool swaps;
        int recovery; // the high hit's recovery action; the low one's is 10 more; 0: not looked at
    } cases[] = {
        {"light", 3110, true, 5005},
        {"medium", 3115, true, 5006},
        {"hard", 3116, true, 5007},
        {"up", 3117, false, 0},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases)
            for (bool behind : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (behind ? ", from behind, " : ", from the front, ") +
                             Side(mirror));
                Duel d(mirror);
                ASSERT_TRUE(d.h.Ready());
                if (behind) Place(d.b(), 20, 1, mirror);
                PlayerHarness::Enter(d.a(), c.state); // ground.type High
                d.h.Ticks(4);
                ASSERT_TRUE(WasHit(d.b()));
                const bool low = behind && c.swaps;
                EXPECT_EQ(d.b()->ghv.groundtype, low ? 2 : 1);
                d.h.Tick();
                if (c.recovery) {
                    EXPECT_EQ(PlayerHarness::Action(d.b()), c.recovery + (low ? 10 : 0))
                        << "the low or high hit's recovery";
                }
            }
}

// The spark shows on the defender's side that faces the attacker, sparkxy's x (10 into the body)
// from its edge: the front edge of a defender facing the attacker, the back edge of one hit from
// behind; its height sparkxy's y from the attacker's feet; flipped when the attacker faces left.
TEST(HitPhaseTest, TheSparkShowsAtTheDefendersEdgeTowardTheAttacker) {
    for (bool mirror : {false, true})
        for (bool behind : {false, true}) {
            SCOPED_TRACE(std::string(behind ? "from behind, " : "from the front, ") + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            ExplodList *list = Explod_NewList(8);
            ASSERT_NE(list, nullptr);
            d.h.fight.explods = list;
            PlayerRec *a = d.a(), *b = d.b();
            if (behind) Place(b, 20, 1, mirror);
            PlayerHarness::Enter(a, 3118);
            for (int t = 0; t < 8 && !a->moveContact; t++)
                d.h.Tick();
            ASSERT_TRUE(WasHit(b));
            const int edge =
                behind ? b->consts.v[CONST_SIZE_GROUND_BACK].i : b->consts.v[CONST_SIZE_GROUND_FRONT].i;
            const double toward = a->pos.x < b->pos.x ? -1 : 1; // from the defender to the attacker
            int slot = -1;
            for (int i = 0; i < list->capacity; i++)
                if (list->items[i].active && slot < 0) slot = i;
            ASSERT_GE(slot, 0) << "a spark";
            EXPECT_DOUBLE_EQ(list->items[slot].pos.x, b->pos.x + toward * (edge - 10));
            EXPECT_DOUBLE_EQ(list->items[slot].pos.y, a->pos.y - 50);
            EXPECT_EQ(list->items[slot].flip != 0, a->facing < 0);
            d.h.fight.explods = nullptr;
            Explod_FreeList(list);
        }
}

// mindist pushes a defender nearer than it out to that distance in front of the attacker, maxdist
// pulls a farther one in to it, snap puts it at that distance, nearer or farther; a defender
// within the limits stays where it was hit (40 units in front of the attacker, its hit moving it
// no further).
TEST(HitPhaseTest, MindistMaxdistAndSnapPlaceTheDefender) {
    struct Case {
        const char *what;
        int state;
        double distance; // in front of the attacker, after the hit
    } cases[] = {
        {"mindist 60: pushed out", 3400, 60}, {"mindist 30: stays", 3401, 40},
        {"maxdist 36: pulled in", 3402, 36},  {"maxdist 50: stays", 3403, 40},
        {"snap 50: pushed out", 3404, 50},    {"snap 36: pulled in", 3405, 36},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.a(), *b = d.b();
            PlayerHarness::Enter(a, c.state);
            for (int t = 0; t < 8 && !a->moveContact; t++)
                d.h.Tick();
            ASSERT_EQ(a->moveContact, 2);
            for (int t = 0; t < 4; t++) {
                d.h.Tick();
                EXPECT_NEAR((b->pos.x - a->pos.x) * a->facing, c.distance, 0.01) << "tick " << t;
                EXPECT_EQ(b->pos.y, 0);
            }
        }
}

// p1getp2facing: 1 turns the attacker to face the way the defender faces, -1 to face the other
// way; an attacker that already faces so stays as it is. Against a defender facing it and one
// turned away, the attacker's facing as the match reads it after the hit.
TEST(HitPhaseTest, P1getp2facingTurnsTheAttackerOnlyWhenItFacesTheOtherWay) {
    struct Case {
        int state;
        bool defenderTurnedAway;
        bool turns;
        const char *what;
    } cases[] = {
        {3406, false, true, "1, the defender facing the attacker: turns to face the same way"},
        {3406, true, false, "1, the defender turned away: already faces its way, stays"},
        {3407, false, false, "-1, the defender facing the attacker: already faces the other way, stays"},
        {3407, true, true, "-1, the defender turned away: turns to face the other way"},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Side(mirror));
            Duel d(mirror);
            ASSERT_TRUE(d.h.Ready());
            if (c.defenderTurnedAway) Place(d.b(), 20, 1, mirror);
            const int before = d.a()->facing;
            PlayerHarness::Enter(d.a(), c.state);
            for (int t = 0; t < 12 && !WasHit(d.b()); t++)
                d.h.Tick();
            ASSERT_TRUE(WasHit(d.b()));
            d.h.Ticks(2);
            EXPECT_EQ(d.a()->facing, c.turns ? -before : before);
            EXPECT_EQ(d.a()->facing == d.b()->facing, c.state == 3406)
                << "the defender's facing " << d.b()->facing;
        }
}

// One hit-once activation reaching two defenders in the same tick: only the first one taken gets
// it. Hit once: a HitDef whose hitonce says so, and the throws (normal, special and hyper) when
// hitonce is not given.
TEST(HitPhaseTest, OddTicksTakeDefendersInListOrderEvenTicksBackward) {
    const struct {
        const char *what;
        int state;
    } attacks[] = {
        {"hitonce = 1", 3150}, {"attr = S, HT", 3151}, {"attr = S, ST", 3152}, {"attr = S, NT", 3153}};
    for (bool mirror : {false, true})
        for (const auto &attack : attacks)
            for (int delay : {0, 1}) {
                SCOPED_TRACE(std::string(attack.what) + ", " + Side(mirror) + ", delay " +
                             std::to_string(delay));
                Duel d(mirror);
                ASSERT_TRUE(d.h.Ready());
                PlayerRec *second = d.h.AddPlayer(2, mirror ? -30 : 30, mirror ? 1 : -1);
                ASSERT_NE(second, nullptr);
                d.h.Ticks(delay);
                PlayerHarness::Enter(d.a(), attack.state);
                int tick = -1;
                for (int t = 0; t < 12 && tick < 0; t++) {
                    d.h.Tick();
                    if (d.a()->moveContact) tick = d.h.fight.tick;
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
        const DeepPtr<PlayerRec> *parts = Hit_Participants(&d.h.fight, &n);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(parts[n], nullptr);
    }
}

// ---------------------------------------------------------------- state types, flags and guard

namespace {

const char kTypeLetter[] = {'S', 'C', 'A'};

// The kick (action 230: its attack box x 10 to 58, y -58 to -38 in front, from tick 4 to 9) as
// an attack of the state type `type` (S, C or A) whose HitDef is written with `attr` letter;
// the attacker stays where it is. Once its attack made contact, var(11), var(12) and var(13)
// say whether its HitDef's attribute reads as S, NA, as C, NA and as A, NA to a trigger.
std::string Kick(int state, char type, char attr, const char *hitflag, const char *guardflag) {
    char s[1536];
    std::snprintf(
        s, sizeof s,
        "\n[Statedef %d]\ntype = %c\nmovetype = A\nphysics = N\nctrl = 0\nanim = 230\nvelset = 0, 0\n"
        "[State %d, hit]\ntype = HitDef\ntrigger1 = Time = 0\nattr = %c, NA\nhitflag = %s\n"
        "guardflag = %s\ndamage = 10\npausetime = 0, 0\nsparkno = -1\n"
        "[State %d, S]\ntype = VarSet\ntrigger1 = MoveContact\ntrigger1 = HitDefAttr = S, NA\nv = 11\n"
        "value = 1\n"
        "[State %d, C]\ntype = VarSet\ntrigger1 = MoveContact\ntrigger1 = HitDefAttr = C, NA\nv = 12\n"
        "value = 1\n"
        "[State %d, A]\ntype = VarSet\ntrigger1 = MoveContact\ntrigger1 = HitDefAttr = A, NA\nv = 13\n"
        "value = 1\n"
        "[State %d, push]\ntype = PlayerPush\ntrigger1 = 1\nvalue = 0\n"
        "[State %d, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n",
        state, type, state, attr, hitflag, guardflag, state, state, state, state, state);
    return s;
}

// The kicks: 3200 + 10 x the state type's place in S, C, A + the written letter's place, with
// hitflag MAF and guardflag MA; 3240 + n with hitflag H, L, A, M (n 0 to 3) and 3250 + n with
// guardflag H, L, A (n 0 to 2), standing and written S.
const int kKicks = 3200, kKickHitFlags = 3240, kKickGuardFlags = 3250;
const char *const kHitFlags[] = {"H", "L", "A", "M"};
const char *const kGuardFlags[] = {"H", "L", "A"};

// The defender's own states: 3300 in the air (held where it is, with control, so that holding
// back guards); 3301 to 3303 standing, not hit by attacks of the state type S, C or A
// (NotHitBy); 3310 standing still, pushing nobody.
std::string TypeStates() {
    std::string s;
    for (int t = 0; t < 3; t++)
        for (int w = 0; w < 3; w++)
            s += Kick(kKicks + 10 * t + w, kTypeLetter[t], kTypeLetter[w], "MAF", "MA");
    for (int n = 0; n < 4; n++)
        s += Kick(kKickHitFlags + n, 'S', 'S', kHitFlags[n], "MA");
    for (int n = 0; n < 3; n++)
        s += Kick(kKickGuardFlags + n, 'S', 'S', "MAF", kGuardFlags[n]);
    s += "\n[Statedef 3300]\ntype = A\nmovetype = I\nphysics = N\nctrl = 1\nanim = 41\nvelset = 0, 0\n"
         "[State 3300, held]\ntype = VelSet\ntrigger1 = 1\nx = 0\ny = 0\n";
    for (int t = 0; t < 3; t++) {
        char d[256];
        std::snprintf(d, sizeof d,
                      "\n[Statedef %d]\ntype = S\nmovetype = I\nphysics = S\nctrl = 0\nanim = 0\n"
                      "[State %d, immune]\ntype = NotHitBy\ntrigger1 = 1\nvalue = %c\ntime = 1\n",
                      3301 + t, 3301 + t, kTypeLetter[t]);
        s += d;
    }
    s += "\n[Statedef 3310]\ntype = S\nmovetype = I\nphysics = N\nctrl = 0\nanim = 0\nvelset = 0, 0\n"
         "[State 3310, push]\ntype = PlayerPush\ntrigger1 = 1\nvalue = 0\n";
    return s;
}

// How the defender stands when the kick comes: its state, height, the keys it holds, and the
// state a hit and a guarded hit put it in.
struct Posture {
    const char *name;
    int state;
    double y;
    bool down, back;
    int hitState, guardState;
};
const Posture kStanding = {"standing", 0, 0, false, false, 5000, 150};
const Posture kCrouching = {"crouching", 11, 0, true, false, 5010, 152};
const Posture kInTheAir = {"in the air", 3300, -40, false, false, 5020, 154};
const Posture kGuardingStanding = {"guarding standing", 0, 0, false, true, 5000, 150};
const Posture kGuardingCrouching = {"guarding crouching", 11, 0, true, true, 5010, 152};
const Posture kGuardingInTheAir = {"guarding in the air", 3300, -40, false, true, 5020, 154};

enum class Outcome { Missed, Hit, Guarded };

std::string Name(Outcome o) {
    return o == Outcome::Hit ? "hit" : o == Outcome::Guarded ? "guarded" : "missed";
}

struct Exchange {
    Outcome outcome = Outcome::Missed;
    int defenderState = -1; // the defender's state right after the contact
    int attrAsRead[3] = {}; // var(11) to var(13) of the attacker: S, NA / C, NA / A, NA
};

// The kick `attack` of the first player (at -20 facing right; mirrored, at 20 facing left)
// against the second, 40 units in front of it and facing it, standing, crouching or in the air
// as the posture says (or in `defenderState`), and what came of it within 12 ticks.
Exchange Kicked(int attack, const Posture &defender, bool mirror, int defenderState = -1) {
    Exchange e;
    PlayerHarness h(TypeStates());
    EXPECT_TRUE(h.Ready());
    if (!h.Ready()) return e;
    h.autoTurn = false;
    PlayerRec *a = h.p[0], *b = h.p[1];
    Place(a, -20, 1, mirror);
    Place(b, 20, -1, mirror);
    b->pos.y = defender.y;
    // A tick in its posture first: a state entered takes its state type at its first run.
    PlayerHarness::Enter(b, defenderState >= 0 ? defenderState : defender.state);
    if (defender.down) h.Press(1, KEYSLOT_DOWN);
    h.Tick();
    if (defender.back) h.Press(1, KEYSLOT_BACK);
    PlayerHarness::Enter(a, attack);
    for (int t = 0; t < 12; t++) {
        h.Tick();
        if (b->moveType == MoveType::Hit) {
            e.outcome = b->ghv.guarded ? Outcome::Guarded : Outcome::Hit;
            e.defenderState = b->stateno;
            break;
        }
    }
    if (e.outcome != Outcome::Missed) {
        h.Tick(); // the attacker's states see the contact
        for (int i = 0; i < 3; i++)
            e.attrAsRead[i] = a->var[11 + i];
    }
    return e;
}

} // namespace

// Whatever the state type of the attack (standing, crouching, in the air) and whatever letter
// its HitDef's attr names, the kick connects with a defender standing, crouching or in the
// air, and a defender who guards takes it as a guarded hit, in the guard state of its posture;
// once in contact, the attack's attribute reads as the attacker's own state type to its
// triggers.
TEST(HitPhaseTest, AttacksOfEveryStateTypeConnectAndAreGuarded) {
    const Posture postures[] = {kStanding,         kCrouching,         kInTheAir,
                                kGuardingStanding, kGuardingCrouching, kGuardingInTheAir};
    for (bool mirror : {false, true})
        for (int t = 0; t < 3; t++)
            for (int w = 0; w < 3; w++)
                for (const Posture &p : postures) {
                    SCOPED_TRACE(::testing::Message()
                                 << "state type " << kTypeLetter[t] << ", attr = " << kTypeLetter[w]
                                 << ", NA, defender " << p.name << ", " << Side(mirror));
                    const Exchange e = Kicked(kKicks + 10 * t + w, p, mirror);
                    const Outcome want = p.back ? Outcome::Guarded : Outcome::Hit;
                    EXPECT_EQ(Name(e.outcome), Name(want));
                    EXPECT_EQ(e.defenderState, p.back ? p.guardState : p.hitState);
                    for (int i = 0; i < 3; i++)
                        EXPECT_EQ(e.attrAsRead[i], i == t ? 1 : 0)
                            << "HitDefAttr = " << kTypeLetter[i] << ", NA";
                }
}

// A defender that NotHitBy makes immune to one state type is not hit by attacks of that state
// type and is by the others, whatever letter the attacks' HitDefs write.
TEST(HitPhaseTest, ImmunityToAStateTypeFollowsTheAttackersStateType) {
    for (int t = 0; t < 3; t++)
        for (int w = 0; w < 3; w++)
            for (int immune = 0; immune < 3; immune++) {
                SCOPED_TRACE(::testing::Message()
                             << "state type " << kTypeLetter[t] << ", attr = " << kTypeLetter[w]
                             << ", NA, defender NotHitBy " << kTypeLetter[immune]);
                const Exchange e = Kicked(kKicks + 10 * t + w, kStanding, false, 3301 + immune);
                EXPECT_EQ(Name(e.outcome), Name(immune == t ? Outcome::Missed : Outcome::Hit));
            }
}

// hitflag names the postures an attack hits (H standing, L crouching, A in the air, M both on
// the ground); guardflag the postures in which it can be guarded: a guard it does not allow is
// no guard, and the attack hits.
TEST(HitPhaseTest, HitAndGuardFlagsChooseThePosturesByName) {
    const Posture postures[] = {kStanding, kCrouching, kInTheAir};
    const Posture guards[] = {kGuardingStanding, kGuardingCrouching, kGuardingInTheAir};
    // Which of standing, crouching, in the air each flag covers.
    const bool hitCovers[4][3] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, false}};
    const bool guardCovers[3][3] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (int n = 0; n < 4; n++)
        for (int p = 0; p < 3; p++) {
            SCOPED_TRACE(::testing::Message()
                         << "hitflag = " << kHitFlags[n] << ", defender " << postures[p].name);
            const Exchange e = Kicked(kKickHitFlags + n, postures[p], false);
            EXPECT_EQ(Name(e.outcome), Name(hitCovers[n][p] ? Outcome::Hit : Outcome::Missed));
        }
    for (int n = 0; n < 3; n++)
        for (int p = 0; p < 3; p++) {
            SCOPED_TRACE(::testing::Message()
                         << "guardflag = " << kGuardFlags[n] << ", defender " << guards[p].name);
            const Exchange e = Kicked(kKickGuardFlags + n, guards[p], false);
            const bool guarded = guardCovers[n][p];
            EXPECT_EQ(Name(e.outcome), Name(guarded ? Outcome::Guarded : Outcome::Hit));
            EXPECT_EQ(e.defenderState, guarded ? guards[p].guardState : guards[p].hitState);
        }
}

// ---------------------------------------------------------------- box edges

// An attack box that touches the defender's body box only along an edge hits; one unit apart
// it does not. The defender stands still with its body box (x -13 to 14, y -92 to 0) against
// one side of the kick's attack box (x 10 to 58, y -58 to -38 in front of the attacker at 0, 0):
// to its right, to its left, above or below it, touching, overlapping by one or apart by one;
// with the attacker facing right and facing left.
TEST(HitPhaseTest, BoxesThatTouchAtAnEdgeHit) {
    struct Case {
        const char *where;
        double x, y;             // the defender, facing the attacker, where its body touches the attack box
        double closerX, closerY; // one unit toward overlapping
    } cases[] = {
        // body x 58 .. 85: its left edge on the box's right edge
        {"body right of the attack box", 72, 0, -1, 0},
        // body x -17 .. 10: its right edge on the box's left edge (it stands in the attacker)
        {"body left of the attack box", -3, 0, 1, 0},
        // body x 26 .. 53, y -150 .. -58: its bottom edge on the box's top edge
        {"body above the attack box", 40, -58, 0, 1},
        // body y -38 .. 54: its top edge on the box's bottom edge
        {"body below the attack box", 40, 54, 0, -1},
    };
    const struct {
        const char *what;
        int step;
        bool hit;
    } distances[] = {{"touching", 0, true}, {"overlapping by one", 1, true}, {"apart by one", -1, false}};
    for (bool mirror : {false, true})
        for (const Case &c : cases)
            for (const auto &d : distances) {
                SCOPED_TRACE(::testing::Message() << c.where << ", " << d.what << ", " << Side(mirror));
                PlayerHarness h(TypeStates());
                ASSERT_TRUE(h.Ready());
                h.autoTurn = false;
                PlayerRec *a = h.p[0], *b = h.p[1];
                Place(a, 0, 1, mirror);
                Place(b, c.x + d.step * c.closerX, -1, mirror);
                b->pos.y = c.y + d.step * c.closerY;
                const double x = b->pos.x, y = b->pos.y;
                PlayerHarness::Enter(b, 3310);
                PlayerHarness::Enter(a, kKicks);
                h.Ticks(12);
                EXPECT_EQ(WasHit(b), d.hit);
                if (!d.hit) {
                    EXPECT_EQ(b->pos.x, x) << "the defender stood where it was put";
                    EXPECT_EQ(b->pos.y, y);
                }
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
