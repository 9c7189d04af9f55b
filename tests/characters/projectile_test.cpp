// Projectiles, reversals and projectile hits on the two-player harness with the generated
// character (its energy ball, state 1100, fired by QCF + a): flight and removal by the stage box
// and the screen, remove times, hit pauses and pauses, what numproj counts, projectiles hitting
// and being guarded by players, player attacks with hitflag P destroying them, clashes with their
// priorities, and ReversalDefs; each with the thrower facing right and facing left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/characters/playerhits.h"
#include "engine/characters/projectile.h"
#include "engine/characters/reversal.h"
#include "engine/graphics/anim.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/support/slotarray.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "tests/characters/player_harness.h"

using chartest::PlayerHarness;

namespace {

const char *Facing(bool mirror) {
    return mirror ? "facing left" : "facing right";
}

// A light punch that throws the opponent up and leaves it hanging in the air (no gravity, no
// velocity), costing `juggle` of the attacker's juggle points against it.
std::string Launcher(int state, int juggle) {
    char s[768];
    // The values follow the order state, juggle, state, state, because the juggle cost stands in
    // the Statedef between the state's first and second number. snprintf cuts the text at 767
    // characters instead of writing past the buffer, so a longer state text needs a larger buffer
    // or its last controller is lost.
    std::snprintf(s, sizeof s,
                  "\n[Statedef %d]\ntype = S\nmovetype = A\nphysics = S\njuggle = %d\nctrl = 0\nanim = 200\n"
                  "velset = 0, 0\n[State %d, hit]\ntype = HitDef\ntrigger1 = Time = 0\nattr = S, NA\n"
                  "hitflag = MAF\nguardflag = MA\ndamage = 10\nfall = 1\nyaccel = 0\nground.velocity = 0\n"
                  "air.velocity = 0, 0\npausetime = 0, 0\nsparkno = -1\n[State %d, end]\ntype = ChangeState\n"
                  "trigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n",
                  state, juggle, state, state);
    return s;
}

// A ReversalDef state on the light punch's animation (attack box from tick 3 to 6), an attack
// with hitflag P on the same animation, and a standing attack that a reversal may catch.
const std::string kProjectileStates = R"(
[Statedef 3300]
type = S
movetype = A
physics = S
ctrl = 0
anim = 200
velset = 0, 0
[State 3300, reversal]
type = ReversalDef
trigger1 = Time = 0
reversal.attr = SCA, NA
pausetime = 5, 7
sparkno = -1
p1stateno = 3301
[State 3300, end]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

[Statedef 3301]
type = S
movetype = A
physics = S
ctrl = 0
anim = 0
[State 3301, end]
type = ChangeState
trigger1 = Time = 20
value = 0
ctrl = 1

[Statedef 3310]
type = S
movetype = A
physics = S
ctrl = 0
anim = 200
velset = 0, 0
[State 3310, hit]
type = HitDef
trigger1 = Time = 0
attr = S, NA
hitflag = MAFP
guardflag = MA
damage = 10
pausetime = 0, 0
sparkno = -1
[State 3310, end]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

[Statedef 3320]
type = S
movetype = A
physics = S
ctrl = 0
anim = 200
velset = 0, 0
[State 3320, hit]
type = HitDef
trigger1 = Time = 0
attr = S, NA
hitflag = MAF
guardflag = MA
damage = 30
pausetime = 0, 0
sparkno = -1
[State 3320, end]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

[Statedef 3340]
type = S
movetype = A
physics = S
ctrl = 0
anim = 0
velset = 0, 0
[State 3340, fire]
type = Projectile
trigger1 = Time = 0
projid = 3340
projanim = 1110
offset = 10, -60
velocity = 4
attr = S, SP
damage = 40
hitflag = MAF
guardflag = MA
pausetime = 0, 0
sparkno = -1
air.juggle = 5
air.fall = 1
air.velocity = 0, 0
yaccel = 0
[State 3340, end]
type = ChangeState
trigger1 = Time = 10
value = 0
ctrl = 1
)" + Launcher(3330, 11) + Launcher(3331, 10) +
                                      Launcher(3332, 9);

// Mirroring negates the place and the facing together, so a mirrored test is the reflection of the
// plain one about x 0. The input is synced last because it has to go by the new facing; the tests
// press forward and back, not right and left.
void Place(PlayerRec *p, double x, int facing, bool mirror) {
    p->pos.x = mirror ? -x : x;
    p->facing = mirror ? -facing : facing;
    Player_SyncInputFacing(p);
}

// The gap is each player's distance from 0, so the two stand twice as far apart: 120 with the
// default. Automatic turning is off, which leaves the facings to the test. When the harness is not
// ready the constructor leaves the players alone, and the test's own check of Ready then reports
// it.
struct Duel {
    PlayerHarness h{kProjectileStates};
    bool mirror;
    explicit Duel(bool m, double gap = 60) : mirror(m) {
        if (!h.Ready()) return;
        h.autoTurn = false;
        Place(h.p[0], -gap, 1, mirror);
        Place(h.p[1], gap, -1, mirror);
    }
};

// Gives the used record in the lowest slot, in whatever state it is, so a projectile that only
// plays its ending animation is returned as well. The pointer goes into the array itself: writing
// through it changes the live projectile, and once the slot is freed it no longer stands for one.
ProjRec *FirstProj(PlayerRec *p) {
    SlotArray *a = p->projs->projs;
    for (int i = 0; i < a->capacity; i++)
        if (a->slots[i].used) return (ProjRec *)SlotArray_At(a, i);
    return nullptr;
}

// Counts the ending projectiles too, which Proj_Count leaves out. The tests use it to tell a
// projectile that is gone from one that has merely stopped flying.
int UsedSlots(PlayerRec *p) {
    return p->projs->projs->usedCount;
}

// The record keeps a slot in the animation set, not an action number, so the number has to be
// looked up. Without a set or a current animation the answer is -1.
int ActionOf(const ProjRec *r) {
    if (!r->anim.set || !r->anim.cur) return -1;
    return SlotArray_KeyNumber(r->anim.set->actions, r->anim.actionSlot);
}

// A flying projectile of the first player, made as the controller makes one, at (x, y) with
// velocity (vx, vy): stage box x -100 .. 100, y -240 .. 1, no remove time, no ending animation.
int Spawn(PlayerHarness &h, double x, double y, double vx, double vy) {
    ProjRec r;
    // Clears whatever is not set below, such as the id, the hit pause, the pending results and the
    // team it affects. A test that needs projectiles to clash therefore has to set hit.affectTeam
    // itself.
    std::memset(&r, 0, sizeof r);
    r.state = PROJ_FLYING;
    r.side = 1;
    r.hitAnim = r.remAnim = r.cancelAnim = -1;
    r.hitsLeft = 1;
    r.removeTime = -1;
    r.facing = vx < 0 ? -1 : 1;
    r.pos = ScaledVec_Make2D(x, y);
    r.vel = ScaledVec_Make2D(vx, vy);
    r.remVel = ScaledVec_Make2D(0, 0);
    r.velMulX = r.velMulY = 1;
    r.accel = ScaledVec_Make2D(0, 0);
    // Far beyond the screen on purpose: with 160 units to either side of the camera, the screen
    // limit lies at 1160, so the stage box is the first thing a projectile can meet.
    r.edgeBound = 1000;
    r.stageBox[0] = -100;
    r.stageBox[1] = -240;
    r.stageBox[2] = 100;
    r.stageBox[3] = 1;
    r.moveTime[0] = r.moveTime[1] = -1;
    r.scaleX = r.scaleY = 1;
    // The record here is a local, so a test that wants to change the projectile fetches it from
    // the array by the slot returned. A negative slot means that the array is full.
    return Proj_Spawn(h.p[0]->projs, h.p[0], &r, 1110);
}

} // namespace

// ---------------------------------------------------------------- flight and removal

TEST(ProjectileTest, TheStageBoxRemovesOnlyWhatMovesPastAnEdge) {
    // Being outside the box is not enough: the velocity must also point away from it through the
    // same edge. At x -150 with the left edge at -100, velocity -1 removes the projectile, while 0
    // and 1 let it live. The y rows work alike with the edges -240 and 1.
    struct Case {
        const char *what;
        double x, y, vx, vy;
        bool flying;
    } cases[] = {
        {"beyond the left edge, standing", -150, -50, 0, 0, true},
        {"beyond the left edge, moving right", -150, -50, 1, 0, true},
        {"beyond the left edge, moving left", -150, -50, -1, 0, false},
        {"beyond the right edge, standing", 150, -50, 0, 0, true},
        {"beyond the right edge, moving left", 150, -50, -1, 0, true},
        {"beyond the right edge, moving right", 150, -50, 1, 0, false},
        {"above the top, rising", 0, -300, 0, -1, false},
        {"above the top, falling", 0, -300, 0, 1, true},
        {"below the bottom, falling", 0, 5, 0, 1, false},
        {"below the bottom, rising", 0, 5, 0, -1, true},
        {"inside, moving either way", 0, -50, -3, 2, true},
    };
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int slot = Spawn(h, c.x, c.y, c.vx, c.vy);
        ASSERT_GE(slot, 0);
        Proj_Update(h.p[0]->fight, h.p[0]->projs);
        EXPECT_EQ(UsedSlots(h.p[0]), c.flying ? 1 : 0) << "no remove animation: gone in the same update";
        if (c.flying) {
            ProjRec *r = FirstProj(h.p[0]);
            EXPECT_EQ(r->state, PROJ_FLYING);
            EXPECT_DOUBLE_EQ(r->pos.x, c.x + c.vx);
            EXPECT_EQ(r->facing, c.vx < 0 ? -1 : 1) << "the facing follows the horizontal velocity";
            // The harness serves all the rows, so a projectile that survived is taken out by hand;
            // the next row's count would otherwise start at 1.
            Proj_Remove(slot, h.p[0]->projs);
        }
    }
}

// Two ways to end a flight, each kept apart from the stage box: the screen part widens the box to
// 10000 either way, and the remove time part flies too short a way to reach it.
TEST(ProjectileTest, TheScreenAndTheRemoveTimeEndTheFlight) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    // The screen: 160 either side of the camera (320 wide, zoom 1) plus the edge bound.
    for (int dir : {1, -1}) {
        SCOPED_TRACE(dir > 0 ? "right" : "left");
        int slot = Spawn(h, 0, -50, 0, 0);
        ProjRec *r = (ProjRec *)SlotArray_At(h.p[0]->projs->projs, slot);
        r->stageBox[0] = -10000;
        r->stageBox[2] = 10000;
        r->edgeBound = 10;
        // The limit is 160 + 10 = 170. Standing exactly on it is still inside; 171 is out. The
        // velocity is 0, so unlike the stage box the screen also removes what does not move.
        r->pos.x = dir * 170;
        Proj_Update(h.p[0]->fight, h.p[0]->projs);
        EXPECT_EQ(UsedSlots(h.p[0]), 1) << "at the edge bound";
        r->pos.x = dir * 171;
        Proj_Update(h.p[0]->fight, h.p[0]->projs);
        EXPECT_EQ(UsedSlots(h.p[0]), 0) << "beyond it, whatever its velocity";
    }
    // Remove time 0: removing on the first update; without a remove animation gone at once.
    int slot = Spawn(h, 0, -50, 1, 0);
    ((ProjRec *)SlotArray_At(h.p[0]->projs->projs, slot))->removeTime = 0;
    Proj_Update(h.p[0]->fight, h.p[0]->projs);
    EXPECT_EQ(UsedSlots(h.p[0]), 0);
    // With a remove animation (1111: 6 ticks): it plays once, moving by the remove velocity.
    slot = Spawn(h, 0, -50, 1, 0);
    ProjRec *r = (ProjRec *)SlotArray_At(h.p[0]->projs->projs, slot);
    r->removeTime = 3;
    r->remAnim = 1111;
    r->remVel = ScaledVec_Make2D(-2, 0);
    int ticks = 0;
    bool seenEnding = false;
    // The limit of 40 only ends the loop if the projectile is never removed. After each update the
    // slot count is checked before the record is read, since the last update of the ending
    // animation frees the slot.
    while (UsedSlots(h.p[0]) && ticks < 40) {
        Proj_Update(h.p[0]->fight, h.p[0]->projs);
        ticks++;
        if (UsedSlots(h.p[0]) && r->state == PROJ_REMOVING) {
            seenEnding = true;
            EXPECT_EQ(ActionOf(r), 1111);
            EXPECT_EQ(Proj_Count(h.p[0]->projs), 0) << "numproj counts only flying projectiles";
        }
    }
    EXPECT_TRUE(seenEnding);
    EXPECT_EQ(ticks, 3 + 1 + 6) << "three ticks of flight, then the ending animation once";
}

// A hit pause and a game pause hold a projectile differently. The hit pause stops movement and age
// but lets the animation run; a pause that outlasts the projectile's move time stops the animation
// as well.
TEST(ProjectileTest, HitPausesAndPausesHoldIt) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    int slot = Spawn(h, 0, -50, 2, 0);
    ProjRec *r = (ProjRec *)SlotArray_At(h.p[0]->projs->projs, slot);
    // A hit pause: neither moves nor ages, but the animation runs.
    r->hitPause = 2;
    Proj_Update(h.p[0]->fight, h.p[0]->projs);
    EXPECT_DOUBLE_EQ(r->pos.x, 0);
    EXPECT_EQ(r->time, 0);
    EXPECT_EQ(r->hitPause, 1);
    EXPECT_EQ(r->anim.elapsed, 1) << "the animation runs in a hit pause";
    // The first of these two updates uses up the last tick of the hit pause, the second is the
    // first one to move it. Three updates in all therefore give one step of 2 and an age of 1.
    Proj_Update(h.p[0]->fight, h.p[0]->projs);
    Proj_Update(h.p[0]->fight, h.p[0]->projs);
    EXPECT_DOUBLE_EQ(r->pos.x, 2);
    EXPECT_EQ(r->time, 1);
    // A pause older than its move time holds everything, the animation too.
    h.round.pauseIndex = 1;
    // The pause index picks the entry of moveTime, so index 1 needs the second one. A move time of
    // 0 is used up at once and the projectile is held; an index of -1, set again at the end, means
    // that no pause runs.
    r->moveTime[1] = 0;
    int elapsed = r->anim.elapsed;
    Proj_Update(h.p[0]->fight, h.p[0]->projs);
    EXPECT_EQ(r->pauseHeld, 1);
    EXPECT_DOUBLE_EQ(r->pos.x, 2);
    EXPECT_EQ(r->anim.elapsed, elapsed);
    // A move time of -1 lets it move on through the pause.
    r->moveTime[1] = -1;
    Proj_Update(h.p[0]->fight, h.p[0]->projs);
    EXPECT_EQ(r->pauseHeld, 0);
    EXPECT_DOUBLE_EQ(r->pos.x, 4);
    h.round.pauseIndex = -1;
}

// Ids are given by state, 7 to the two flying records and 8 to the three others. Counting id 8
// must give 0 although three used slots carry it, which shows that the state is checked along with
// the id.
TEST(ProjectileTest, NumprojCountsOnlyFlyingProjectiles) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    int states[] = {PROJ_FLYING, PROJ_REMOVING, PROJ_CANCELLED, PROJ_HIT, PROJ_FLYING};
    for (int s : states) {
        int slot = Spawn(h, 0, -50, 0, 0);
        ProjRec *r = (ProjRec *)SlotArray_At(h.p[0]->projs->projs, slot);
        r->state = s;
        r->id = s == PROJ_FLYING ? 7 : 8;
    }
    EXPECT_EQ(Proj_Count(h.p[0]->projs), 2);
    EXPECT_EQ(Proj_CountById(h.p[0]->projs, 7), 2);
    EXPECT_EQ(Proj_CountById(h.p[0]->projs, 8), 0);
    FightRec *w = &h.fight;
    ASSERT_NE(w->projCount, nullptr);
    EXPECT_EQ(w->projCount(h.p[0], -1), 2) << "the trigger numproj";
    EXPECT_EQ(w->projCount(h.p[0], 8), 0) << "the trigger numprojid";
    // A full array fires nothing.
    while (Spawn(h, 0, -50, 0, 0) >= 0) {
    }
    EXPECT_EQ(UsedSlots(h.p[0]), h.p[0]->projs->projs->capacity);
}

// ---------------------------------------------------------------- projectiles on players

TEST(ProjectileHitTest, TheEnergyBallFiredByItsCommandHitsTheOpponent) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Facing(mirror));
        Duel d(mirror, 80);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.h.p[0], *b = d.h.p[1];
        // Down, down-forward, forward, a.
        d.h.Press(0, KEYSLOT_DOWN);
        // Each change of the keys gets its own tick, because the command is read from the input of
        // successive ticks. Down is let go only after forward is held, which puts the diagonal
        // between the two directions.
        d.h.Tick();
        d.h.Press(0, KEYSLOT_FORWARD);
        d.h.Tick();
        d.h.Release(0, KEYSLOT_DOWN);
        d.h.Tick();
        d.h.Press(0, KEYSLOT_A);
        d.h.Tick();
        d.h.Release(0, KEYSLOT_A);
        d.h.Release(0, KEYSLOT_FORWARD);
        bool started = a->stateno == 1100;
        // The state may change some ticks after the button, so up to three more ticks are allowed.
        // The loop ends as soon as the state is seen, which keeps the flight below from being cut
        // short.
        for (int t = 0; t < 3 && !started; t++) {
            d.h.Tick();
            started = a->stateno == 1100;
        }
        EXPECT_TRUE(started) << "QCF + a starts the energy ball";
        bool flew = false;
        int life = b->life;
        for (int t = 0; t < 60 && b->ghv.hitcount == 0; t++) {
            d.h.Tick();
            if (ProjRec *r = FirstProj(a)) {
                if (r->state == PROJ_FLYING) {
                    flew = true;
                    EXPECT_EQ(r->facing, mirror ? -1 : 1);
                }
            }
        }
        EXPECT_TRUE(flew);
        EXPECT_GT(b->ghv.hitcount, 0) << "the projectile hit";
        // The contact kinds met in these tests are 0 for no contact, 1 for guarded, 2 for hit and
        // 3 for cancelled by another projectile.
        EXPECT_EQ(a->projContactKind, 2);
        EXPECT_EQ(a->projContactId, 1100);
        EXPECT_EQ(b->ghv.hitByAttr[1], 511) << "no more projectile classes in this phase";
        d.h.Ticks(2);
        EXPECT_LT(b->life, life);
        EXPECT_EQ(Proj_Count(a->projs), 0) << "its one hit is used up";
        // Two outcomes are accepted here: the slot may be free already, or the projectile is still
        // playing its hit animation. Ten ticks later only the free slot will do.
        ProjRec *r = FirstProj(a);
        if (r) {
            EXPECT_EQ(r->state, PROJ_HIT) << "playing its hit animation";
        }
        d.h.Ticks(10);
        EXPECT_EQ(UsedSlots(a), 0);
    }
}

// A juggle: a launcher leaves the opponent falling with 4, 5 or 6 of the attacker's 15 juggle
// points, then a projectile costing 5 is thrown at it. With fewer points left than it costs it
// passes through the falling opponent; with as many or more it hits and spends them.
TEST(ProjectileHitTest, AProjectileHitsAFallingOpponentOnlyWhileItsJugglePointsLast) {
    // Of the 15 points the launchers cost 11, 10 and 9, which leaves 4, 5 and 6. The projectile's
    // cost of 5 is more than 4, so it passes and the 4 stay; 5 is just enough and leaves 0; 6
    // leaves 1.
    struct Case {
        int launcher, left; // juggle points left after the launcher
        bool hits;
        int after; // points left after the projectile
    } cases[] = {{3330, 4, false, 4}, {3331, 5, true, 0}, {3332, 6, true, 1}};
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(Facing(mirror)) + ", " + std::to_string(c.left) + " points left");
            Duel d(mirror, 20);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *a = d.h.p[0], *b = d.h.p[1];
            PlayerHarness::Enter(a, c.launcher);
            // The first tick always runs; after it the loop waits for the attacker to return to
            // state 0. The opponent hangs in the air all that time, as the launcher gives it
            // neither gravity nor velocity.
            for (int t = 0; t < 40 && (t == 0 || a->stateno != 0); t++)
                d.h.Tick();
            ASSERT_EQ(a->stateno, 0) << "the launcher ended";
            ASSERT_EQ(b->ghv.fall, 1) << "the opponent falls";
            const TargetEntry *e = TargetList_Find(a->targets, b);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->juggle, c.left);
            // Taken after the launcher's own damage, so that a later drop can come only from the
            // projectile.
            const int life = b->life;
            PlayerHarness::Enter(a, 3340);
            bool fired = false, hit = false;
            // The first two ticks run even with no used slot, to give state 3340 time to fire.
            // From then on the loop ends with a hit or when the last projectile is gone, which is
            // how a miss ends.
            for (int t = 0; t < 120 && !hit && (t < 2 || UsedSlots(a) > 0); t++) {
                d.h.Tick();
                fired = fired || UsedSlots(a) > 0;
                hit = b->life < life;
            }
            ASSERT_TRUE(fired);
            EXPECT_EQ(hit, c.hits) << "life " << life << " -> " << b->life;
            EXPECT_EQ(a->projContactKind, c.hits ? 2 : 0);
            EXPECT_EQ(TargetList_Find(a->targets, b)->juggle, c.after);
        }
}

// The opponent holds back from before the attack on and is never released. The thrower is put
// straight into state 1100, so the guard is tested without depending on the command. Being seen in
// state 150 or 151 is what counts as having guarded.
TEST(ProjectileHitTest, AGuardedProjectileGivesGuardContact) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Facing(mirror));
        Duel d(mirror, 80);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.h.p[0], *b = d.h.p[1];
        d.h.Press(1, KEYSLOT_BACK);
        PlayerHarness::Enter(a, 1100);
        bool guarded = false;
        for (int t = 0; t < 60 && !guarded; t++) {
            d.h.Tick();
            guarded = b->stateno == 150 || b->stateno == 151;
        }
        EXPECT_TRUE(guarded);
        EXPECT_EQ(b->ghv.guarded, 1);
        EXPECT_EQ(a->projContactKind, 1);
        d.h.Ticks(2);
        EXPECT_EQ(b->life, b->lifeMax - 4) << "the guard damage";
    }
}

// A projectile alone brings its opponent's guard: with the thrower standing again (no attack of
// its own to guard against), an opponent holding back walks back while the flying projectile is
// farther than its guard distance (the character's proj.attack.dist, 90) and stands in its guard
// (120, 130) once the projectile comes within it in front of the projectile; then it guards it.
TEST(ProjectileHitTest, AProjectileInItsGuardDistanceAloneBringsAGuard) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Facing(mirror));
        // 240 units lie between the players, enough for the thrower to finish its state while the
        // projectile is still more than 90 short of the opponent. A smaller gap would fail the
        // distance check below before back is even pressed.
        Duel d(mirror, 120);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.h.p[0], *b = d.h.p[1];
        PlayerHarness::Enter(a, 1100);
        for (int t = 0; t < 40 && (t == 0 || a->stateno == 1100); t++)
            d.h.Tick();
        ASSERT_EQ(a->moveType, MoveType::Idle) << "the thrower stands again";
        ProjRec *r = FirstProj(a);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->state, PROJ_FLYING);
        ASSERT_GT((b->pos.x - r->pos.x) * r->facing, 90) << "not yet in its guard distance";
        d.h.Press(1, KEYSLOT_BACK);
        bool walked = false, stood = false, guarded = false;
        for (int t = 0; t < 60 && !guarded; t++) {
            d.h.Tick();
            // Multiplying by the projectile's facing makes the distance ahead of it positive in
            // both mirrored passes.
            const double gap = (b->pos.x - r->pos.x) * r->facing;
            // States are not judged from just above 86 up to 94, because both players' and
            // projectile's movement within a tick blurs the moment of the change. At 100 walking
            // back must have been seen, at 80 standing in guard; a gap of 88 proves neither. Both
            // flags stay set once true.
            if (gap > 90 + 4) walked = walked || b->stateno == 20;
            if (gap <= 90 - 4) stood = stood || b->stateno == 120 || b->stateno == 130;
            guarded = b->stateno == 150 || b->stateno == 151;
        }
        EXPECT_TRUE(walked) << "out of the guard distance: walking back";
        EXPECT_TRUE(stood) << "in the guard distance: standing in its guard";
        EXPECT_TRUE(guarded);
        EXPECT_EQ(a->projContactKind, 1);
        EXPECT_EQ(b->ghv.hitcount, 0) << "never hit";
    }
}

// Both projectiles are made to touch the opponent in one tick. The second is a copy of the first,
// so they have the same attributes, and the one that does not hit must still be flying afterwards
// with its hit unspent.
TEST(ProjectileHitTest, OneProjectileHitPerPhaseButHitDefsStillConnect) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Facing(mirror));
        Duel d(mirror, 120);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *a = d.h.p[0], *b = d.h.p[1];
        // Two energy balls fired from the same place, then put on the opponent together.
        PlayerHarness::Enter(a, 1100);
        for (int t = 0; t < 30 && Proj_Count(a->projs) < 1; t++)
            d.h.Tick();
        ASSERT_EQ(Proj_Count(a->projs), 1);
        // Copied by value before the spawn, so that the source handed to Proj_Spawn does not lie
        // in the array it is put into.
        ProjRec copy = *FirstProj(a);
        ASSERT_GE(Proj_Spawn(a->projs, a, &copy, 1110), 0);
        SlotArray *arr = a->projs->projs;
        for (int i = 0; i < arr->capacity; i++)
            if (arr->slots[i].used) {
                ProjRec *r = (ProjRec *)SlotArray_At(arr, i);
                // Only x is changed: the height at which the ball was fired is kept. With the
                // horizontal velocity at 0 both stay on the opponent through the tick that
                // follows.
                r->pos.x = b->pos.x;
                r->vel.x = 0;
            }
        d.h.Tick();
        EXPECT_EQ(a->projContactKind, 2);
        EXPECT_EQ(b->ghv.hitcount, 1) << "one projectile hit";
        int flying = 0;
        for (int i = 0; i < arr->capacity; i++)
            if (arr->slots[i].used) flying += ((ProjRec *)SlotArray_At(arr, i))->state == PROJ_FLYING;
        EXPECT_EQ(flying, 1) << "the second projectile did not hit in that phase";
        EXPECT_EQ(Hit_AttrAllowed(b, HA_S | HA_SP), 0) << "no projectile class";
        EXPECT_EQ(Hit_AttrAllowed(b, HA_S | HA_NA), 1) << "a HitDef's class still hits";
        EXPECT_EQ(Hit_AttrAllowed(b, HA_S | HA_HA), 1);
    }
}

// ---------------------------------------------------------------- clashes

TEST(ProjectileClashTest, PrioritiesDecideWhoLosesAHit) {
    // Both start with 2 hits. Priorities 2 and 2 leave each with 1 hit and priority 1. With 1
    // against 3 the lower one drops to 1 hit and keeps its priority of 1, while the higher keeps
    // both hits and falls to 2. The last row is the same clash with the sides exchanged.
    struct Case {
        const char *what;
        int pPriority, qPriority;
        int pHits, qHits; // after the clash
        int pPrio, qPrio; // priorities after the clash
        int pState, qState;
    } cases[] = {
        {"equal priorities: each loses a hit and a point", 2, 2, 1, 1, 1, 1, PROJ_FLYING, PROJ_FLYING},
        {"the lower loses a hit, the higher a point", 1, 3, 1, 2, 1, 2, PROJ_FLYING, PROJ_FLYING},
        {"the higher keeps its hits", 3, 1, 2, 1, 2, 1, PROJ_FLYING, PROJ_FLYING},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Facing(mirror));
            Duel d(mirror, 200);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *P = d.h.p[0], *Q = d.h.p[1];
            int ps = Spawn(d.h, 0, -50, mirror ? -1 : 1, 0);
            ASSERT_GE(ps, 0);
            ProjRec *p = (ProjRec *)SlotArray_At(P->projs->projs, ps);
            // Set before the copy is made, so q takes it over as well. The copy also has p's
            // place, which makes their boxes meet without any tick having to run.
            p->hit.affectTeam = 2;
            p->priority = c.pPriority;
            p->hitsLeft = 2;
            ProjRec qr = *p;
            qr.side = 2;
            qr.priority = c.qPriority;
            qr.facing = -p->facing;
            int qs = Proj_Spawn(Q->projs, Q, &qr, 1110);
            ASSERT_GE(qs, 0);
            ProjRec *q = (ProjRec *)SlotArray_At(Q->projs->projs, qs);
            Proj_CancelPair(P, Q);
            EXPECT_EQ(p->hitsLeft, c.pHits);
            EXPECT_EQ(q->hitsLeft, c.qHits);
            EXPECT_EQ(p->priority, c.pPrio);
            EXPECT_EQ(q->priority, c.qPrio);
            EXPECT_EQ(p->state, c.pState);
            EXPECT_EQ(q->state, c.qState);
            // With one hit left each, equal priorities cancel both.
            p->hitsLeft = q->hitsLeft = 1;
            // Hits, priorities and hit pauses are all put back by hand, so that the second clash
            // does not build on what the first one left. With 1 hit and priority 0 on both sides,
            // each loses its last hit and is cancelled.
            p->priority = q->priority = 0;
            p->hitPause = q->hitPause = 0;
            Proj_CancelPair(P, Q);
            EXPECT_EQ(p->state, PROJ_CANCELLED);
            EXPECT_EQ(q->state, PROJ_CANCELLED);
            EXPECT_EQ(P->projContactKind, 3);
            EXPECT_EQ(Q->projContactKind, 3);
        }
}

// p meets two opposing projectiles at the same place and may lose only one of its 5 hits to them.
// The count must then stay at 4 through the two later calls, one with the boxes apart and one with
// the teams not matching.
TEST(ProjectileClashTest, OneCancelPerProjectileAndPhaseAndOnlyWhenTheyMeet) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *P = h.p[0], *Q = h.p[1];
    int ps = Spawn(h, 0, -50, 1, 0);
    ProjRec *p = (ProjRec *)SlotArray_At(P->projs->projs, ps);
    p->hit.affectTeam = 2;
    p->hitsLeft = 5;
    ProjRec qr = *p;
    qr.side = 2;
    Proj_Spawn(Q->projs, Q, &qr, 1110);
    Proj_Spawn(Q->projs, Q, &qr, 1110);
    Proj_CancelPair(P, Q);
    EXPECT_EQ(p->hitsLeft, 4) << "one clash only, though two projectiles meet it";
    // Apart: nothing.
    p->pos.x = -90;
    Proj_CancelPair(P, Q);
    EXPECT_EQ(p->hitsLeft, 4);
    // Teams: neither affects the other's side.
    p->pos.x = 0;
    // p is back at 0, where the boxes met before, so only the teams can prevent a clash now. The
    // same value has to go into each of Q's projectiles, since one left at 2 would still affect an
    // opponent.
    p->hit.affectTeam = 1;
    SlotArray *qa = Q->projs->projs;
    for (int i = 0; i < qa->capacity; i++)
        if (qa->slots[i].used) ((ProjRec *)SlotArray_At(qa, i))->hit.affectTeam = 1;
    Proj_CancelPair(P, Q);
    EXPECT_EQ(p->hitsLeft, 4);
}

// The pending fields are filled in by hand in place of a hit phase, and one call then turns them
// into the real hit count, state and timers. That call must also clear pendingHit, or the same hit
// would be counted again the next time.
TEST(ProjectileHitTest, HitResultsApplyAfterThePhase) {
    struct Case {
        const char *what;
        int hits, remove;
        int hitsAfter, state, pause, miss;
    } cases[] = {
        {"last hit, removed on hit", 1, 1, 0, PROJ_HIT, 0, 0},
        {"last hit, kept", 1, 0, 0, PROJ_FLYING, 6, 9},
        {"hits left", 3, 1, 2, PROJ_FLYING, 6, 9},
    };
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int slot = Spawn(h, 0, -50, 0, 0);
        ProjRec *r = (ProjRec *)SlotArray_At(h.p[0]->projs->projs, slot);
        r->hitsLeft = c.hits;
        r->removeOnHit = c.remove;
        r->pendingHit = 1;
        // Only a projectile that ends with this hit goes without pause and miss time. One with
        // removeOnHit 0 gets 6 and 9 like one with hits to spare, and keeps flying even though its
        // hits fall from 1 to 0.
        bool last = c.hits <= 1 && c.remove;
        r->pendingHitPause = last ? 0 : 6;
        r->pendingMissTime = last ? 0 : 9;
        Proj_ApplyHitResults(h.p[0]);
        EXPECT_EQ(r->hitsLeft, c.hitsAfter);
        EXPECT_EQ(r->state, c.state);
        EXPECT_EQ(r->hitPause, c.pause);
        EXPECT_EQ(r->missTimer, c.miss);
        EXPECT_EQ(r->pendingHit, 0);
        Proj_Remove(slot, h.p[0]->projs);
    }
}

// ---------------------------------------------------------------- reversals

TEST(ReversalTest, AReversalAndTheReversedAttackNeverBothConnect) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(Facing(mirror));
        // The players stand 50 apart, near enough for the attack boxes of both states to matter.
        // Both states use the same animation and are entered together, so the reversal and the
        // attack come out on the same ticks.
        Duel d(mirror, 25);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *r = d.h.p[0], *a = d.h.p[1];
        PlayerHarness::Enter(r, 3300);
        PlayerHarness::Enter(a, 3320);
        int life = r->life;
        bool reversed = false;
        for (int t = 0; t < 10 && !reversed; t++) {
            d.h.Tick();
            // The loop stops on the very tick of the reversal. The checks that follow, the
            // hit-once lock above all, read values that go on changing with later ticks.
            reversed = a->moveContact == 4;
        }
        EXPECT_TRUE(reversed) << "the attacker's move contact says reversed";
        EXPECT_EQ(a->hitDef.active, 0) << "the reversed attack is switched off";
        EXPECT_EQ(r->moveContact, 2);
        EXPECT_EQ(r->stateno, 3301) << "p1stateno";
        EXPECT_EQ(a->ghv.hitOnceLock, 5 + 1) << "the reversed player's hit-once lock: p1 pause time + 1";
        EXPECT_EQ(a->ghv.hitByAttr[0], 4095);
        // pausetime = 5, 7: the reversal's owner pauses the first, the reversed attacker the second.
        int rFrozen = 0, aFrozen = 0, rTime = r->stateTime, aTime = a->stateTime;
        // A tick counts as frozen when the state time has not moved since the tick before. Twelve
        // ticks cover the longer pause of 7, and the owner's state 3301 lasts 20 ticks, so its
        // time is not set back by a state change while it is counted.
        for (int t = 0; t < 12; t++) {
            d.h.Tick();
            rFrozen += r->stateTime == rTime;
            aFrozen += a->stateTime == aTime;
            rTime = r->stateTime;
            aTime = a->stateTime;
        }
        EXPECT_EQ(rFrozen, 5) << "ticks the reversal's owner stood still";
        EXPECT_EQ(aFrozen, 7) << "ticks the reversed attacker stood still";
        EXPECT_EQ(r->life, life) << "the reversed attack never hit";
        EXPECT_EQ(r->ghv.hitcount, 0);
    }
}

// Asks Hit_CanReverse directly, tick after tick, instead of letting a reversal happen. One yes
// within the 8 ticks is enough, because the attack boxes are out only during part of the
// animation.
TEST(ReversalTest, WhatCanBeReversed) {
    struct Case {
        const char *what;
        int attackerState; // 0: not attacking
        int reversalAttr;
        bool reverses;
    } cases[] = {
        {"a standing normal attack", 3320, HA_S | HA_C | HA_A | HA_NA, true},
        {"attribute classes that do not match", 3320, HA_S | HA_C | HA_A | HA_SA, false},
        {"no armed attack", 0, HA_S | HA_C | HA_A | HA_NA, false},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + Facing(mirror));
            Duel d(mirror, 25);
            ASSERT_TRUE(d.h.Ready());
            PlayerRec *r = d.h.p[0], *a = d.h.p[1];
            // With the harness's hit phase off nothing connects, so both players stay in their
            // states and the question can be put again on each tick.
            d.h.hits = false;
            PlayerHarness::Enter(r, 3300);
            if (c.attackerState) PlayerHarness::Enter(a, c.attackerState);
            bool any = false;
            for (int t = 0; t < 8; t++) {
                d.h.Tick();
                // Written after each tick, because the ReversalDef controller of state 3300 runs
                // at time 0 and fills in its own attributes; a value set before that tick would be
                // replaced.
                r->hitDef.reversalAttr = c.reversalAttr;
                any = any || Hit_CanReverse(r, a);
            }
            EXPECT_EQ(any, c.reverses);
            EXPECT_EQ(Hit_CanReverse(a, r), 0) << "an attack without a ReversalDef reverses nothing";
        }
}
