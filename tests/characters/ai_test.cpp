// The built-in AI on the two-player harness with the generated character and a seeded random
// generator: what it does without an opponent and outside the fight, the observation queue and
// the forced command list with their limits, what it learns from a move, its decisions by level
// (watching to guarding), the stance it guards in, counters only from learned records, and two
// computer players fighting to a KO, the same way for the same seed. Then each chance of its
// decisions with the draws chosen: just below and at its threshold by level, distance and what
// the players are doing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/characters/ai.h"
#include "engine/characters/aihints.h"
#include "engine/characters/projectile.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerinput.h"
#include "engine/statelang/params.h"
#include "engine/support/slotarray.h"
#include "tests/characters/player_harness.h"

using chartest::PlayerHarness;

namespace {

uint32_t g_seed = 1;

int SeededRand(FightRec *) {
    g_seed = g_seed * 1103515245u + 12345u;
    return (int)((g_seed >> 16) & 0x7fff);
}

struct AIDuel {
    PlayerHarness h;
    explicit AIDuel(uint32_t seed, int level = 8) {
        g_seed = seed;
        if (!h.Ready()) return;
        h.fight.rand = SeededRand;
        for (PlayerRec *p : h.p) {
            p->aiOn = 1;
            p->aiLevel = level;
        }
    }
};

int RingCount(const PlayerInputRing &r) {
    return (r.writeIndex - r.readIndex + INPUT_RING_SIZE) % INPUT_RING_SIZE;
}

} // namespace

TEST(AITest, NothingWithoutAnOpponentAndOnlyReleasesOutsideTheFight) {
    AIDuel d(7);
    ASSERT_TRUE(d.h.Ready());
    PlayerRec *p = d.h.p[0];
    // An inactive opponent: nothing is pressed.
    p->p2 = nullptr;
    PlayerInputRing before = p->input;
    AI_Step(p);
    EXPECT_EQ(std::memcmp(&before, &p->input, sizeof before), 0);
    // Outside the fighting state every held key is released once, nothing pressed.
    p->p2 = d.h.p[1];
    p->input.held[KEYSLOT_FORWARD] = 1;
    p->input.held[KEYSLOT_A] = 1;
    d.h.round.state = RoundPhase::PreOver;
    int n = RingCount(p->input);
    AI_Step(p);
    EXPECT_EQ(RingCount(p->input) - n, 2) << "two release codes";
    AI_Step(p);
    EXPECT_EQ(RingCount(p->input) - n, 2) << "released once";
}

TEST(AITest, TheQueueAndTheForcedListHaveTheirLimits) {
    AIDuel d(7);
    ASSERT_TRUE(d.h.Ready());
    PlayerRec *poster = d.h.p[0], *q = d.h.p[1];
    EXPECT_EQ(AI_Broadcast(poster, 0, 200, 0), 1) << "the other computer player took it";
    q->aiOn = 0;
    EXPECT_EQ(AI_Broadcast(poster, 0, 200, 0), 0) << "a human player takes none";
    q->aiOn = 1;
    for (int i = 1; i < 12; i++)
        AI_Broadcast(poster, 0, 200 + i, 0);
    EXPECT_EQ(q->ai->observationCount, AI_OBSERVATIONS);
    EXPECT_EQ(AI_Broadcast(poster, 0, 300, 0), 0) << "a full queue ignores further posts";
    int list[AI_MAX_LABELS + 1] = {-1};
    for (int i = 0; i < AI_MAX_LABELS; i++)
        EXPECT_EQ(IdList_Append(list, i), 1);
    EXPECT_EQ(IdList_Append(list, 99), 0) << "9 labels at most";
    EXPECT_EQ(list[AI_MAX_LABELS], -1);
    // Forced labels are switched on in the command step.
    std::memcpy(poster->ai->forcedCommands, list, sizeof list);
    poster->cmdActive[3] = 0;
    AI_ApplyForcedCommands(poster);
    EXPECT_GE(poster->cmdActive[3], 1);
}

TEST(AITest, AMoveIsLearnedOnlyWhenItsAttackBecameActiveAndItEndedInControl) {
    struct Case {
        const char *what;
        bool interrupt; // a hit ends it
        bool stop;      // ended before its attack
        bool learned;
    } cases[] = {
        {"performed to its end", false, false, true},
        {"interrupted by a hit", true, false, false},
        {"ended before its attack became active", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayerHarness h;
        ASSERT_TRUE(h.Ready());
        h.autoTurn = false;
        PlayerRec *p = h.p[0];
        p->pos.x = -200;
        AIHints *own = AI_PlayerHints(p);
        AIHints_Clear(own);
        // The strong punch by its command (y).
        h.Press(0, KEYSLOT_A + 4);
        h.Tick();
        h.Release(0, KEYSLOT_A + 4);
        for (int t = 0; t < 3 && p->stateno != 210; t++)
            h.Tick();
        ASSERT_EQ(p->stateno, 210);
        EXPECT_EQ(p->ai->learning.phase, 1);
        if (c.stop) {
            PlayerHarness::Enter(p, 0);
            p->ctrl = 1;
        }
        for (int t = 0; t < 60 && p->stateno != 0; t++) {
            h.Tick();
            if (c.interrupt && p->ai->learning.phase == 2) {
                p->moveType = MoveType::Hit; // hit
                h.Tick();
                break;
            }
        }
        h.Ticks(3);
        const AIRecord *r = (const AIRecord *)SlotArray_Find(own->lists[AI_LIST_GROUND], 0, 210);
        EXPECT_EQ(r != nullptr, c.learned);
        if (r) {
            EXPECT_GT(r->activeTicks.mean, 0);
            EXPECT_NE(r->attackBoxes.left.mean, AI_NOTHING_SEEN);
            EXPECT_GE(r->labels[0], 0) << "the command that led in";
        }
    }
}

TEST(AITest, WatchingTurnsToGuardingByLevel) {
    // A watched move that would reach the AI: the chance to guard is (a + 12) of 20.
    struct Case {
        int level;
        int lo, hi; // guards out of 200 trials
    } cases[] = {{8, 200, 200}, {1, 110, 150}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        AIDuel d(99, c.level);
        ASSERT_TRUE(d.h.Ready());
        PlayerRec *p = d.h.p[0], *o = d.h.p[1];
        p->pos.x = -20;
        o->pos.x = 20;
        p->p2 = o;
        AIRecord w;
        std::memset(&w, 0, sizeof w);
        w.attackBoxes.left.mean = 0;
        w.attackBoxes.right.mean = 60;
        w.attackBoxes.top.mean = -80;
        w.attackBoxes.bottom.mean = 0;
        w.activeTicks.mean = 5;
        for (AIMoment &m : w.attackEnd)
            m.ticks.mean = 30; // guarding lasts while the watched attack may still come
        w.labels[0] = -1;
        o->ai->currentRecord = nullptr;
        int guards = 0;
        for (int i = 0; i < 200; i++) {
            AIBlock *b = p->ai;
            b->aiState = 4;
            b->stateTicks = 0;
            b->watching = 1;
            b->watchTicks = 0;
            b->watchedRecord = w;
            b->watchedOpponent = o;
            b->cooldown = 0;
            b->observationCount = 0;
            o->moveType = MoveType::Attack;
            p->ctrl = 1;
            AI_Step(p);
            if (b->aiState == 3) guards++;
            b->keyRead = b->keyWrite = 0;
        }
        EXPECT_GE(guards, c.lo);
        EXPECT_LE(guards, c.hi);
    }
}

TEST(AITest, WithoutLearnedRecordsThereIsNoCounter) {
    AIDuel d(5, 8);
    ASSERT_TRUE(d.h.Ready());
    PlayerRec *p = d.h.p[0], *o = d.h.p[1];
    AIHints_Clear(AI_PlayerHints(p));
    AIRecord w;
    std::memset(&w, 0, sizeof w);
    w.attackBoxes.left.mean = 0;
    w.attackBoxes.right.mean = 200;
    w.attackBoxes.top.mean = -100;
    w.activeTicks.mean = 20;
    for (int i = 0; i < 100; i++) {
        AIBlock *b = p->ai;
        b->aiState = 3;
        b->stateTicks = 1;
        b->watching = 1;
        b->watchTicks = 1 + i % 15;
        b->watchedRecord = w;
        b->watchedOpponent = o;
        b->observationCount = 0;
        o->moveType = MoveType::Attack;
        AI_Step(p);
        EXPECT_NE(b->aiState, 2) << "never performs without candidates";
    }
    // Not watching: back to idle.
    p->ai->aiState = 3;
    p->ai->watching = 0;
    AI_Step(p);
    EXPECT_NE(p->ai->aiState, 3);
}

namespace {

// Two computer players fight until one is knocked out; the per-tick trace of both players.
std::vector<std::string> Fight(uint32_t seed, int *koTick) {
    AIDuel d(seed, 8);
    std::vector<std::string> trace;
    *koTick = -1;
    if (!d.h.Ready()) return trace;
    for (int t = 0; t < 30000; t++) {
        d.h.Tick();
        char line[160];
        std::snprintf(line, sizeof line, "%d %d %.2f %d %d | %d %.2f %d %d", t, d.h.p[0]->stateno,
                      d.h.p[0]->pos.x, d.h.p[0]->life, d.h.p[0]->ai->aiState, d.h.p[1]->stateno,
                      d.h.p[1]->pos.x, d.h.p[1]->life, d.h.p[1]->ai->aiState);
        trace.push_back(line);
        if (d.h.p[0]->life <= 0 || d.h.p[1]->life <= 0) {
            *koTick = t;
            break;
        }
    }
    return trace;
}

} // namespace

TEST(AIMatchTest, TwoComputerPlayersFightToAKOTheSameWayForTheSameSeed) {
    int ko1 = -1, ko2 = -1, ko3 = -1;
    std::vector<std::string> a = Fight(42, &ko1);
    std::vector<std::string> b = Fight(42, &ko2);
    std::vector<std::string> c = Fight(4242, &ko3);
    EXPECT_GE(ko1, 0) << "a KO within the tick limit";
    EXPECT_EQ(ko1, ko2);
    EXPECT_EQ(a, b) << "the same seed, the same fight";
    EXPECT_NE(a, c) << "another seed, another fight";
}

// With [Arcade] ai.cheat a fighting computer player sometimes switches a command on directly
// instead of pressing its keys; without it, only a performed move does.
TEST(AITest, TheCheatSwitchesCommandsOnWhileFighting) {
    for (int cheat : {0, 1}) {
        SCOPED_TRACE(cheat);
        AIDuel d(7, 8);
        ASSERT_TRUE(d.h.Ready());
        d.h.rules.aiCheat = cheat;
        int forcedWhileFighting = 0;
        for (int t = 0; t < 3000; t++) {
            d.h.Tick();
            for (PlayerRec *p : d.h.p)
                if (p->ai->aiState == 4 && p->ai->forcedCommands[0] != -1) {
                    ++forcedWhileFighting;
                    EXPECT_GE(p->ai->forcedCommands[0], 0);
                    EXPECT_LT(p->ai->forcedCommands[0], p->chr->commands.labelCount);
                }
        }
        if (cheat)
            EXPECT_GT(forcedWhileFighting, 0);
        else
            EXPECT_EQ(forcedWhileFighting, 0);
    }
}

TEST(AITest, ALearnedFasterMoveThatReachesIsPerformedAsACounter) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "facing left" : "facing right");
        AIDuel d(3, 8);
        ASSERT_TRUE(d.h.Ready());
        d.h.autoTurn = false;
        PlayerRec *p = d.h.p[0], *o = d.h.p[1];
        p->pos.x = mirror ? 20 : -20;
        o->pos.x = mirror ? -20 : 20;
        p->facing = mirror ? -1 : 1;
        o->facing = -p->facing;
        // The AI's own light punch: active after 2 ticks, reaching 60 units in front.
        AIHints *own = AI_PlayerHints(p);
        AIHints_Clear(own);
        AIRecord mine;
        std::memset(&mine, 0, sizeof mine);
        mine.stateno = 200;
        mine.statetype = 1;
        mine.linkCount = 1;
        mine.links[0] = {0, 1, 0, 1};
        mine.labels[0] = d.h.Label("x");
        mine.labels[1] = -1;
        mine.activeTicks.mean = 2;
        mine.attackBoxes.left.mean = 0;
        mine.attackBoxes.right.mean = 60;
        mine.attackBoxes.top.mean = -90;
        mine.attackBoxes.bottom.mean = 0;
        ASSERT_GE(SlotArray_Add(own->lists[AI_LIST_GROUND], &mine, 0, 200), 0);
        // The watched move: active only after 20 ticks.
        AIRecord w = mine;
        w.stateno = 1000;
        w.activeTicks.mean = 20;
        for (AIMoment &m : w.attackEnd)
            m.ticks.mean = 30;
        int performed = 0;
        for (int i = 0; i < 200 && !performed; i++) {
            AIBlock *b = p->ai;
            b->aiState = 3;
            b->stateTicks = 1;
            b->watching = 1;
            b->watchTicks = 1;
            b->watchedRecord = w;
            b->watchedOpponent = o;
            b->observationCount = 0;
            b->keyRead = b->keyWrite = 0;
            o->moveType = MoveType::Attack;
            p->ctrl = 1;
            AI_Step(p);
            if (b->aiState == 2) {
                performed = 1;
                EXPECT_EQ(b->chosenMove->stateno, 200);
                EXPECT_EQ(b->forcedCommands[0], mine.labels[0]) << "its command label is switched on";
            }
        }
        EXPECT_TRUE(performed);
    }
}

namespace {

// An attack that threatens from its first tick and swings at tick 17 (the kick's animation, its
// attack box 4 ticks in, low enough to meet a crouching player), its guard flags the case's. With
// `first`, a hit that any guard takes comes before it (a swing from tick 0 to 11, its guard push 20
// ticks long), the attack is armed at tick 11, while that push lasts, and swings at tick 30.
std::string Swing(int state, const char *guardflag, bool first) {
    char s[1400];
    std::snprintf(
        s, sizeof s,
        "\n[Statedef %d]\ntype = S\nmovetype = A\nphysics = S\nctrl = 0\nanim = %d\nvelset = 0, 0\n"
        "[State %d, first]\ntype = HitDef\ntrigger1 = Time = 0 && %d\nattr = S, NA\nhitflag = MAF\n"
        "guardflag = MA\ndamage = 30\npausetime = 0, 0\nguard.pausetime = 0, 0\nguard.hittime = 20\n"
        "sparkno = -1\nguard.sparkno = -1\n"
        "[State %d, rest]\ntype = ChangeAnim\ntrigger1 = Time = 12 && %d\nvalue = 0\n"
        "[State %d, swing]\ntype = ChangeAnim\ntrigger1 = Time = %d\nvalue = 230\n"
        "[State %d, hit]\ntype = HitDef\ntrigger1 = Time = %d\nattr = S, NA\n"
        "hitflag = MAF\nguardflag = %s\ndamage = 30\npausetime = 0, 0\nsparkno = -1\nguard.sparkno = -1\n"
        "[State %d, end]\ntype = ChangeState\ntrigger1 = Time = 60\nvalue = 0\nctrl = 1\n",
        state, first ? 230 : 0, state, first ? 1 : 0, state, first ? 1 : 0, state, first ? 30 : 17, state,
        first ? 11 : 0, guardflag, state);
    return s;
}

int Zero(FightRec *) {
    return 0;
}

} // namespace

// A computer player guards an attack in the stance its guard flags allow: an overhead (high only)
// standing, a low attack crouching, whatever stance it held before, on each of its ways to
// guard. Fighting: once it guards a hit it follows the next one's flags (it plays here only while
// it takes the first hit in its guard). Watching a move: it guards in the stance the move's
// learned record gives. The training dummy with its guard on: from its stance. The random draws
// are all 0, so that every chance the AI takes is taken. What shows: the guard-hit state it is in
// as the attack lands (150 standing, 152 crouching), its life untouched.
TEST(AITest, AnAttackIsGuardedInTheStanceItsGuardFlagsAllow) {
    enum Way { Fighting, Watching, Dummy };
    const struct {
        const char *what;
        Way way;
        bool overhead; // else a low attack
        bool crouchedBefore;
        int guardState; // the defender's state as the attack lands
    } cases[] = {
        {"fighting, an overhead after a crouching guard", Fighting, true, true, 150},
        {"fighting, a low attack after a standing guard", Fighting, false, false, 152},
        {"watching, an overhead while crouching", Watching, true, true, 150},
        {"watching, a low attack while standing", Watching, false, false, 152},
        {"training dummy crouching, an overhead", Dummy, true, true, 150},
        {"training dummy standing, a low attack", Dummy, false, false, 152},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlayerHarness h(Swing(3300, "H", false) + Swing(3301, "L", false) + Swing(3302, "H", true) +
                        Swing(3303, "L", true));
        ASSERT_TRUE(h.Ready());
        h.autoTurn = false;
        h.fight.rand = Zero;
        PlayerRec *p = h.p[0], *o = h.p[1];
        p->pos.x = -20;
        o->pos.x = 20;
        p->aiLevel = 8;
        AIBlock *b = p->ai;
        if (c.crouchedBefore) {
            h.Press(0, KEYSLOT_DOWN);
            for (int t = 0; t < 12 && p->stateno != 11; t++)
                h.Tick();
            ASSERT_EQ(p->stateno, 11) << "crouching";
        }
        ASSERT_EQ(p->ctrl, 1);
        if (c.way == Fighting) {
            // A person guards the first hit in the stance of the case; the AI plays while it
            // takes that hit.
            h.Press(0, KEYSLOT_BACK);
            PlayerHarness::Enter(o, c.overhead ? 3302 : 3303);
            b->aiState = 4;
            bool tookFirst = false;
            for (int t = 0; t < 60; t++) {
                p->aiOn = p->moveType == MoveType::Hit ? 1 : 0;
                h.Tick();
                if (!o->moveContact) continue;
                if (tookFirst) break;
                tookFirst = true;
                ASSERT_EQ(o->moveContact, 1) << "the first hit guarded";
                EXPECT_EQ(p->stateno, c.crouchedBefore ? 152 : 150);
                o->moveContact = 0; // told apart from the second hit's
            }
            ASSERT_TRUE(tookFirst);
        } else {
            // The attack begins before the AI plays (it is told of no move it could look up).
            PlayerHarness::Enter(o, c.overhead ? 3300 : 3301);
            h.Tick();
            if (c.way == Dummy) {
                h.rules.mode = MatchMode::Training;
                b->trainingAi = 0;
                b->dummyGuard = 1;
                b->dummyStance = c.crouchedBefore ? 1 : 0;
            } else {
                AIRecord w;
                std::memset(&w, 0, sizeof w);
                w.guardFlags = c.overhead ? 4 : 8;
                w.activeTicks.mean = 20;
                w.attackBoxes.left.mean = 0;
                w.attackBoxes.right.mean = 60;
                w.attackBoxes.top.mean = -90;
                w.attackBoxes.bottom.mean = 0;
                for (AIMoment &m : w.attackEnd)
                    m.ticks.mean = 40;
                b->aiState = 3;
                b->stateTicks = 0;
                b->watching = 1;
                b->watchTicks = 0;
                b->watchedRecord = w;
                b->watchedOpponent = o;
            }
            p->aiOn = 1;
            for (int t = 0; t < 50 && !o->moveContact; t++)
                h.Tick();
        }
        ASSERT_NE(o->moveContact, 0) << "the attack never landed";
        EXPECT_EQ(o->moveContact, 1) << "guarded, not hit";
        EXPECT_EQ(p->stateno, c.guardState);
        EXPECT_EQ(p->life, 1000);
    }
}

TEST(AITest, MovementPlansWalkAndJumpLegs) {
    // The generated character: jump.y -8.4, jump.fwd 2.5, yaccel 0.44 (local 320 = game 320),
    // here with a short back jump of -1: a jump reaches 2 x 8.4 x |x speed| / 0.44 units, about
    // 95 forward and 38 back, and rises about 80. A target up in the air and out of the reach of
    // the jump its way takes a walk to the take-off first.
    const double jumpBack = -1.0;
    struct Case {
        const char *what;
        double dx, y;
        int first, second; // leg modes: 1 walk, 2 jump, 0 none
    } cases[] = {
        {"on the ground: one walk", 120, 0, 1, 0},
        {"up, within the jump's reach: one jump", 60, -40, 2, 0},
        {"up and far: walk to the take-off, then jump", 200, -40, 1, 2},
        {"on the ground behind: one walk back", -120, 0, 1, 0},
        {"up behind, within the back jump's reach: one jump back", -30, -40, 2, 0},
        {"up behind, beyond the back jump's reach: walk back, then jump", -60, -40, 1, 2},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mirror ? ", facing left" : ", facing right"));
            AIDuel d(1, 8);
            ASSERT_TRUE(d.h.Ready());
            d.h.autoTurn = false;
            PlayerRec *p = d.h.p[0];
            ASSERT_FLOAT_EQ(p->consts.v[38].f, 2.5f) << "jump.fwd";
            p->consts.v[39].f = (float)jumpBack;
            p->facing = mirror ? -1 : 1;
            Player_SyncInputFacing(p);
            p->pos.x = 0;
            const double x = c.dx * p->facing;
            const double way = c.dx > 0 ? 1 : -1;
            AI_PlanMove(p, x, c.y);
            AIBlock *b = p->ai;
            EXPECT_EQ(b->waypoints[0].mode, c.first);
            EXPECT_EQ(b->waypoints[1].mode, c.second);
            if (c.second) {
                double takeoff = b->waypoints[0].x * p->facing * way;
                EXPECT_GT(takeoff, 0) << "the take-off lies the target's way";
                EXPECT_LT(takeoff, std::fabs(c.dx)) << "the take-off lies before the target";
                EXPECT_EQ(b->waypoints[1].x, (int)x);
            }
            // The first leg presses the target's way (the ring's slot 2 is always forward).
            const int toward = way > 0 ? KEYSLOT_FORWARD : KEYSLOT_BACK;
            b->aiState = 1;
            b->stateTicks = 1;
            AI_Step(p);
            EXPECT_TRUE(p->input.held[toward] || b->keyRead != b->keyWrite);
            EXPECT_FALSE(p->input.held[toward == KEYSLOT_FORWARD ? KEYSLOT_BACK : KEYSLOT_FORWARD]);
            if (c.first == 2) {
                EXPECT_TRUE(p->input.held[KEYSLOT_UP]) << "a jump leg presses up";
            }
        }
}

// The training dummy that keeps a distance (approaching while further than its distance, or
// backing away while nearer than its range) goes on walking at the distance while the opponent's
// speed would undo it within 20 ticks, unless the dummy already moves that way itself: the
// opponent that walks off does not leave it standing at each step. Distance 100, range 150.
TEST(AITest, TheTrainingDummyWalksOnWhileTheOpponentWouldUndoItsDistanceWithinTwentyTicks) {
    struct Case {
        const char *what;
        bool approach;        // distance 100 (walk forward) or range 150 (walk back)
        double apart, oppVel; // the opponent's distance and speed (positive: away)
        double ownVel;        // the dummy's own speed (positive: toward the opponent)
        bool walks;           // whether the dummy's key of that way is held after the tick
    } cases[] = {
        {"further than its distance: it walks up", true, 120, 0, 0, true},
        {"at its distance, the opponent 20 ticks from leaving it: on", true, 95, 1, 0, true},
        {"at its distance, the opponent standing: it stops", true, 95, 0, 0, false},
        {"at its distance, 20 ticks do not take the opponent out of it: it stops", true, 75, 0.9, 0, false},
        {"at its distance, walking itself already: it stops", true, 95, 1, 2, false},
        {"nearer than its range: it backs away", false, 120, 0, 0, true},
        {"at its range, the opponent 20 ticks from closing in: on", false, 160, -1, 0, true},
        {"at its range, the opponent closing too slowly: it stops", false, 160, -0.25, 0, false},
        {"at its range, backing away itself already: it stops", false, 160, -1, -2, false},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mirror ? ", facing left" : ", facing right"));
            PlayerHarness h;
            ASSERT_TRUE(h.Ready());
            h.autoTurn = false;
            h.rules.mode = MatchMode::Training;
            PlayerRec *p = h.p[0], *o = h.p[1];
            const double side = mirror ? -1 : 1;
            p->facing = mirror ? -1 : 1;
            Player_SyncInputFacing(p);
            p->aiOn = 1;
            p->p2 = o;
            p->ctrl = 1;
            p->pos.x = 0;
            p->vel.x = c.ownVel * side;
            o->pos.x = c.apart * side;
            o->vel.x = c.oppVel * side;
            AIBlock *b = p->ai;
            ASSERT_NE(b, nullptr);
            b->trainingAi = 0;
            b->dummyStance = 0;
            b->dummyGuard = 0;
            b->dummyButton = 0;
            b->dummyHold = 0;
            b->dummyDistance = c.approach ? 100 : 0;
            b->dummyRange = c.approach ? 0 : 150;
            b->keyRead = b->keyWrite = 0;
            const int go = c.approach ? KEYSLOT_FORWARD : KEYSLOT_BACK;
            p->input.readIndex = p->input.writeIndex = 0;
            PlayerInput_ClearHeld(&p->input);
            // Walking that way already, but for the first case of each way.
            if (c.apart != 120) p->input.held[go] = 1;
            AI_Step(p);
            EXPECT_EQ(p->input.held[go] != 0, c.walks);
        }
}

// ---------------------------------------------------------------- the chances, draw by draw
//
// Each chance of the AI is a draw from the match generator compared with a threshold of its
// rules: `draw % N < t`. The tests below choose the draws, one just below and one at each
// threshold, and look at what the AI decides on each side: the keys it presses, the state it
// goes to, the keys it queues, the command it switches on. A constant draw v makes every chance
// of a tick the comparison `v % N < t`; where one tick takes several chances that a single value
// cannot set apart, the draws are scripted in the order the AI takes them (each case says which
// draw decides what).

namespace {

// The draws the AI takes: the scripted values first, then `rest` for every further draw.
struct Draws {
    std::vector<int> script;
    int rest = 0;
    size_t made = 0;
};
Draws g_draws;

int DrawnRand(FightRec *) {
    size_t i = g_draws.made++;
    return i < g_draws.script.size() ? g_draws.script[i] : g_draws.rest;
}

void SetDraws(int rest, std::vector<int> script = {}) {
    g_draws.script = std::move(script);
    g_draws.rest = rest;
    g_draws.made = 0;
}

// A computer player p at x = 0 facing right and its opponent o at x = distance facing it, both
// standing idle with control, the AI at the level fighting (state 4) with nothing watched,
// queued, held or pressed; every draw from g_draws.
struct Decider {
    PlayerHarness h;
    PlayerRec *p = nullptr, *o = nullptr;
    AIBlock *b = nullptr;

    Decider(int level, double distance) {
        if (!h.Ready()) return;
        h.autoTurn = false;
        h.fight.rand = DrawnRand;
        p = h.p[0];
        o = h.p[1];
        p->aiOn = 1;
        p->aiLevel = level;
        p->pos.x = 0;
        o->pos.x = distance;
        p->p2 = o;
        p->ctrl = 1;
        b = p->ai;
        b->aiState = 4;
        b->stateTicks = 20;
        b->watching = 0;
        b->cooldown = 0;
        b->observationCount = 0;
        b->keyRead = b->keyWrite = 0;
        EmptyRing();
    }
    bool Ready() const { return h.Ready() && b; }

    void EmptyRing() {
        p->input.readIndex = p->input.writeIndex = 0;
        PlayerInput_ClearHeld(&p->input);
    }
    // One tick of the AI from an empty ring.
    void Step() {
        EmptyRing();
        AI_Step(p);
    }
    // The slots in [from, to] the step pressed (releases left out).
    std::vector<int> Pressed(int from, int to) const {
        std::vector<int> slots;
        for (int i = p->input.readIndex; i != p->input.writeIndex; i = (i + 1) % INPUT_RING_SIZE) {
            int code = p->input.codes[i];
            if (!(code & KEYCODE_RELEASE) && (code & 15) >= from && (code & 15) <= to)
                slots.push_back(code & 15);
        }
        return slots;
    }
    bool PressedAButton() const { return !Pressed(KEYSLOT_A, KEYSLOT_Z).empty(); }
    bool PressedADirection() const { return !Pressed(KEYSLOT_UP, KEYSLOT_BACK).empty(); }
    bool Forced() const { return b->forcedCommands[0] != -1; }

    // p watches o's move w, watchTicks into it, o attacking.
    void Watch(const AIRecord &w, int watchTicks) {
        b->watching = 1;
        b->watchTicks = watchTicks;
        b->watchedRecord = w;
        b->watchedOpponent = o;
        o->moveType = MoveType::Attack;
        o->ai->currentRecord = nullptr;
    }
};

// A learned ground move: active after `activeTicks`, its attack box 60 units in front of the
// player from its feet up to 90, over after 30 ticks whatever it met.
AIRecord Reaching(int activeTicks) {
    AIRecord r;
    std::memset(&r, 0, sizeof r);
    r.statetype = 1;
    r.linkCount = 1;
    r.links[0] = {0, 1, 0, 1};
    r.labels[0] = -1;
    r.activeTicks.mean = (float)activeTicks;
    r.attackBoxes.left.mean = 0;
    r.attackBoxes.right.mean = 60;
    r.attackBoxes.top.mean = -90;
    r.attackBoxes.bottom.mean = 0;
    for (AIMoment &m : r.attackEnd)
        m.ticks.mean = 30;
    return r;
}

} // namespace

// While fighting the AI moves on 58 draws of 100: with a draw below 62 of 1000 it then presses
// a combination of directions (near, so that it does not approach). Draws 57 and 58 are both
// below 62 of 1000, so the movement chance alone sets them apart.
TEST(AIChanceTest, FightingItMovesOn58Of100) {
    const struct {
        int level, draw;
        bool moves;
    } cases[] = {{1, 57, true}, {1, 58, false}, {9, 57, true}, {9, 58, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", draw " << c.draw);
        Decider d(c.level, 100);
        ASSERT_TRUE(d.Ready());
        SetDraws(c.draw);
        d.Step();
        EXPECT_EQ(d.PressedADirection(), c.moves);
        EXPECT_EQ(d.b->aiState, 4);
    }
}

// Moving, far away (over 125) and not already walking forward, it approaches on 62 draws of
// 1000: then it jumps on 150 of 1000 and walks forward on 750 of 1000; then, near or far, it
// presses a combination of directions on 62 of 1000. One value cannot go below 62 of 1000 and
// at 58 of 100 together, so the draws are scripted: 1 and 2 the buttons it might press, 3 the
// rare button, 4 the movement chance (0: it moves), then far: 5 the approach, 6 the jump, 7 the
// walk; then the combination (8th far, 5th near) and its pick (999: back alone). Every later
// draw is 999, no chance taken. Without the approach the jump and walk draws go to the
// combination and the attack, below neither.
TEST(AIChanceTest, MovingItApproachesJumpsWalksAndPressesCombinationsByTheirChances) {
    const std::vector<int> lead = {999, 999, 999, 0};
    const struct {
        const char *what;
        int distance;
        std::vector<int> then;
        std::vector<int> pressed; // the directions, in order
    } cases[] = {
        {"far, approach 61: a jump forward", 200, {61, 149, 749}, {KEYSLOT_UP, KEYSLOT_FORWARD}},
        {"far, approach 62: nothing", 200, {62, 149, 749}, {}},
        {"far, jump 150: a walk forward", 200, {61, 150, 749}, {KEYSLOT_FORWARD}},
        {"far, walk 750: a jump straight up", 200, {61, 149, 750}, {KEYSLOT_UP}},
        {"at 125, combination 61: back", 125, {61, 999}, {KEYSLOT_BACK}},
        {"at 125, combination 62: nothing", 125, {62, 999}, {}},
        {"far, combination 61 after the approach: back",
         200,
         {61, 149, 749, 61, 999},
         {KEYSLOT_UP, KEYSLOT_FORWARD, KEYSLOT_BACK}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Decider d(4, c.distance);
        ASSERT_TRUE(d.Ready());
        std::vector<int> script = lead;
        script.insert(script.end(), c.then.begin(), c.then.end());
        SetDraws(999, script);
        d.Step();
        EXPECT_EQ(d.Pressed(KEYSLOT_UP, KEYSLOT_BACK), c.pressed);
        EXPECT_FALSE(d.PressedAButton());
    }
}

// Watching a move that would reach it, the AI turns to guarding on (level + 12) draws of 20 (a
// draw of level + 11 or less); from level 8 up always. Levels 1 to 3 draw their wait first
// (the same constant draw).
TEST(AIChanceTest, WatchingAMoveItGuardsOnLevelPlus12Of20) {
    const struct {
        int level, draw;
        bool guards;
    } cases[] = {
        {1, 12, true},  {1, 13, false}, {2, 13, true},  {2, 14, false}, {3, 14, true},
        {3, 15, false}, {4, 15, true},  {4, 16, false}, {7, 18, true},  {7, 19, false},
        {8, 19, true},  {9, 19, true},  {8, 39, true},  {4, 35, true},  {4, 36, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", draw " << c.draw);
        Decider d(c.level, 40);
        ASSERT_TRUE(d.Ready());
        d.Watch(Reaching(5), 0);
        SetDraws(c.draw);
        d.Step();
        EXPECT_EQ(d.b->aiState, c.guards ? 3 : 4);
    }
}

// Each time it considers guarding a watched move it waits 5 ticks before it considers it
// again, levels 1 to 3 a draw of (4 - level) more, taken before the guard chance. The first
// tick's draws: the wait (levels 1 to 3), then a guard draw that fails (level + 12); every later
// draw is 0, so the AI guards as soon as it considers it again. What shows: the tick it guards.
TEST(AIChanceTest, AfterConsideringAGuardItWaitsFiveTicksAndAtLowLevelsADrawOf4MinusLevelMore) {
    const struct {
        int level;
        int waitDraw; // -1: none taken
        int wait;     // ticks between the two considerations
    } cases[] = {
        {1, 2, 7},  // 5 + 2 % 3
        {1, 3, 5},  // 5 + 3 % 3
        {1, 1, 6},  // 5 + 1 % 3
        {2, 1, 6},  // 5 + 1 % 2
        {2, 2, 5},  // 5 + 2 % 2
        {3, 1, 5},  // 5 + 1 % 1
        {3, 2, 5},  // 5 + 2 % 1
        {4, -1, 5}, // no draw
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", draw " << c.waitDraw);
        Decider d(c.level, 40);
        ASSERT_TRUE(d.Ready());
        d.Watch(Reaching(5), 0);
        std::vector<int> first;
        if (c.waitDraw >= 0) first.push_back(c.waitDraw);
        if (c.level < 8) first.push_back(c.level + 12);
        SetDraws(0, first);
        int guardTick = -1;
        for (int t = 0; t < 20 && guardTick < 0; t++) {
            d.Step();
            if (d.b->aiState == 3) guardTick = t;
        }
        if (c.level >= 8) {
            EXPECT_EQ(guardTick, 0) << "guards at once";
            continue;
        }
        EXPECT_EQ(guardTick, c.wait);
    }
}

// Guarding a watched move it has not yet seen active (watchTicks of its act ticks), the AI
// counters with a learned faster move that reaches on n - 6 / (act - watchTicks) draws of 100,
// n = (watchTicks < 3 ? 5 : 2) + watchTicks / 4; never at level 9 (it waits for the move's end
// there). The counter is a single draw (the pick among one candidate draws % 1).
TEST(AIChanceTest, GuardingItCountersByTheWatchedMovesTiming) {
    const struct {
        int level, watchTicks, act, draw;
        bool counters;
    } cases[] = {
        {8, 1, 20, 4, true},  {8, 1, 20, 5, false},  // 5 - 6 / 19 = 5
        {8, 1, 3, 1, true},   {8, 1, 3, 2, false},   // 5 - 6 / 2 = 2
        {8, 2, 8, 3, true},   {8, 2, 8, 4, false},   // 5 - 6 / 6 = 4
        {8, 3, 20, 1, true},  {8, 3, 20, 2, false},  // 2 - 6 / 17 = 2
        {4, 4, 20, 2, true},  {4, 4, 20, 3, false},  // 2 + 1 - 6 / 16 = 3
        {4, 8, 10, 0, true},  {4, 8, 10, 1, false},  // 2 + 2 - 6 / 2 = 1
        {1, 12, 14, 1, true}, {1, 12, 14, 2, false}, // 2 + 3 - 6 / 2 = 2
        {8, 1, 8, 4, true},   {8, 1, 8, 5, false},   // 5 - 6 / 7 = 5
        {8, 5, 8, 0, true},   {8, 5, 8, 1, false},   // 2 + 1 - 6 / 3 = 1
        {4, 3, 5, 0, false},                         // 2 - 6 / 2 < 0: never
        {9, 1, 20, 0, false}, {9, 12, 40, 0, false}, // level 9: never before the end
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", watched " << c.watchTicks << " of "
                                        << c.act << ", draw " << c.draw);
        Decider d(c.level, 40);
        ASSERT_TRUE(d.Ready());
        // The AI's own light punch, active after a tick.
        AIHints *own = AI_PlayerHints(d.p);
        AIHints_Clear(own);
        AIRecord mine = Reaching(1);
        mine.stateno = 200;
        mine.labels[0] = d.h.Label("x");
        mine.labels[1] = -1;
        ASSERT_GE(mine.labels[0], 0);
        ASSERT_GE(SlotArray_Add(own->lists[AI_LIST_GROUND], &mine, 0, 200), 0);
        AIRecord w = Reaching(c.act);
        w.stateno = 1000;
        for (AIMoment &m : w.attackEnd)
            m.ticks.mean = 50;
        d.Watch(w, c.watchTicks);
        d.b->aiState = 3;
        d.b->stateTicks = 1;
        SetDraws(c.draw);
        d.Step();
        EXPECT_EQ(d.b->aiState, c.counters ? 2 : 3);
        EXPECT_EQ(d.b->forcedCommands[0], c.counters ? mine.labels[0] : -1);
    }
}

// Fighting, it attacks (presses a button) on (level + 6) * (Y + bonus) / 14 draws of 1000, /
// 140 while it is being hit: Y 100, 150 while it attacks, after a hit (level + 12) * 350 / 20 +
// 150; the bonus by distance: under 150 +50, under 100 +75, under 60 +5 * level + 105, under 45
// and under 30 +3 * level + 120 each. The draw is the threshold (or one less) + 1000: the same
// value out of 100 and 1000, and one the guard chance out of 1400 that being hit brings does
// not take.
TEST(AIChanceTest, FightingItAttacksByLevelDistanceAndWhatItIsDoing) {
    enum Doing { Idle, Attacking, AfterAHit, BeingHit };
    const struct {
        int level, distance;
        Doing doing;
        int threshold;
    } cases[] = {
        {4, 200, Idle, 71},       // 10 * 100 / 14
        {4, 150, Idle, 71},       // no bonus at 150
        {4, 149, Idle, 107},      // 10 * 150 / 14
        {1, 100, Idle, 75},       // 7 * 150 / 14
        {1, 99, Idle, 112},       // 7 * 225 / 14
        {8, 60, Idle, 225},       // 14 * 225 / 14
        {8, 59, Idle, 370},       // 14 * (225 + 145) / 14
        {2, 45, Idle, 194},       // 8 * (225 + 115) / 14
        {2, 44, Idle, 266},       // 8 * (340 + 126) / 14
        {6, 30, Idle, 426},       // 12 * (225 + 135 + 138) / 14
        {6, 29, Idle, 545},       // 12 * (498 + 138) / 14
        {9, 20, Idle, 716},       // 15 * (225 + 150 + 147 + 147) / 14
        {4, 200, Attacking, 107}, // 10 * 150 / 14
        {7, 50, Attacking, 385},  // 13 * (150 + 125 + 140) / 14
        {4, 200, AfterAHit, 307}, // 10 * (280 + 150) / 14
        {1, 200, AfterAHit, 188}, // 7 * (227 + 150) / 14
        {4, 200, BeingHit, 7},    // 10 * 100 / 140
        {8, 50, BeingHit, 37},    // 14 * (225 + 145) / 140
        {9, 20, BeingHit, 71},    // 15 * 669 / 140
    };
    for (const auto &c : cases) {
        for (int draw : {c.threshold - 1, c.threshold}) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << ", distance " << c.distance
                                            << ", doing " << c.doing << ", draw " << draw);
            Decider d(c.level, c.distance);
            ASSERT_TRUE(d.Ready());
            if (c.doing == Attacking) d.p->moveType = MoveType::Attack;
            if (c.doing == AfterAHit) {
                d.p->moveType = MoveType::Attack;
                d.p->moveContact = 2;
                d.p->hitDef.attr = HA_S | HA_HA; // a button on 500 of 1000: below every threshold here
            }
            if (c.doing == BeingHit) d.p->moveType = MoveType::Hit;
            SetDraws(draw + 1000);
            d.Step();
            EXPECT_EQ(d.PressedAButton(), draw < c.threshold);
        }
    }
}

// Attacking, it presses a button on Z draws of 1000, else it goes for a command: 750 while no
// hit of its move has landed, after a hit 250 for normal and special attacks, 500 for hyper
// ones. Level 9 at 20 attacks after a hit on every draw and while attacking on 770 of 1000 (both
// above Z); with the cheat on the command branch shows as a command switched on (30 * 9 + 550 =
// 820 of 1000, above every Z).
TEST(AIChanceTest, AttackingItPressesAButtonOnZOf1000ElseGoesForACommand) {
    const struct {
        const char *what;
        bool hit;
        int attr;
        int z;
    } cases[] = {
        {"no hit yet", false, HA_S | HA_NA, 750},
        {"after a hit of a hyper attack", true, HA_S | HA_HA, 500},
        {"after a hit of a normal attack", true, HA_S | HA_NA, 250},
        {"after a hit of a special throw", true, HA_S | HA_ST, 250},
        {"after a hit of a normal projectile", true, HA_S | HA_NP, 250},
    };
    for (const auto &c : cases) {
        for (int draw : {c.z - 1, c.z}) {
            SCOPED_TRACE(testing::Message() << c.what << ", draw " << draw);
            Decider d(9, 20);
            ASSERT_TRUE(d.Ready());
            d.h.rules.aiCheat = 1;
            d.p->moveType = MoveType::Attack;
            d.p->moveContact = c.hit ? 2 : 0;
            d.p->hitDef.attr = c.attr;
            SetDraws(draw);
            d.Step();
            EXPECT_EQ(d.PressedAButton(), draw < c.z);
            EXPECT_EQ(d.Forced(), draw >= c.z);
        }
    }
}

// Going for a command with the cheat on, it switches one on directly on 30 * level + 550 draws
// of 1000. Scripted: 1 to 3 the buttons (99: no button of its own), 4 the movement (99: none),
// 5 the attack (0: taken), 6 the button-or-command (999: the command), 7 the cheat, 8 the
// command's pick.
TEST(AIChanceTest, TheCheatSwitchesACommandOnOn30TimesLevelPlus550Of1000) {
    const struct { int level, threshold; } cases[] = {{1, 580}, {3, 640}, {4, 670}, {6, 730}, {9, 820}};
    for (const auto &c : cases) {
        for (int draw : {c.threshold - 1, c.threshold}) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << ", draw " << draw);
            Decider d(c.level, 200);
            ASSERT_TRUE(d.Ready());
            d.h.rules.aiCheat = 1;
            SetDraws(99, {99, 99, 99, 99, 0, 999, draw});
            d.Step();
            EXPECT_FALSE(d.PressedAButton());
            EXPECT_EQ(d.Forced(), draw < c.threshold);
            if (d.Forced()) {
                EXPECT_EQ(d.b->forcedCommands[0], 99 % d.p->chr->commands.labelCount);
            }
        }
    }
}

// Knocked into the air by a hit it may recover from, it queues a recovery (two buttons pressed
// together, then let go) on c2 draws of 100: 2 above 20 units up, else 20; 8 more while its
// vertical speed is between -1 and 3. The draw is c2 (or one less) + 1000: the same value out of
// 100, and one the guard chance out of 1400 does not take.
TEST(AIChanceTest, InTheAirItRecoversByHeightAndSpeed) {
    const struct {
        double y, vy;
        int c2;
    } cases[] = {
        {-50, 5, 2},   {-50, 0, 10}, {-21, 5, 2},     {-20, 5, 20},   {-10, 5, 20}, {-10, 0, 28},
        {-10, -1, 20}, {-10, 3, 20}, {-10, -0.5, 28}, {-10, 2.5, 28}, {-50, -1, 2}, {-50, 2.5, 10},
    };
    for (const auto &c : cases) {
        for (int draw : {c.c2 - 1, c.c2}) {
            SCOPED_TRACE(testing::Message() << "y " << c.y << ", vel.y " << c.vy << ", draw " << draw);
            Decider d(4, 200);
            ASSERT_TRUE(d.Ready());
            d.p->stateType = StateType::Air;
            d.p->moveType = MoveType::Hit;
            d.p->ghv.fallRecover = 1;
            d.p->pos.y = c.y;
            d.p->vel.y = c.vy;
            SetDraws(draw + 1000);
            d.Step();
            const int queued = (d.b->keyWrite - d.b->keyRead + AI_KEY_RING) % AI_KEY_RING;
            if (draw >= c.c2) {
                EXPECT_EQ(queued, 0);
                continue;
            }
            ASSERT_EQ(queued, 4);
            // The next ticks press the two buttons, then let them go.
            const int first = d.b->aiKeys[d.b->keyRead];
            EXPECT_TRUE(first == KEYSLOT_A || first == KEYSLOT_A + 3) << first;
            std::vector<int> codes;
            for (int t = 0; t < 4; t++) {
                d.Step();
                ASSERT_EQ(RingCount(d.p->input), 1);
                codes.push_back(d.p->input.codes[d.p->input.readIndex]);
            }
            EXPECT_EQ(codes, (std::vector<int>{first, first + 1, first | KEYCODE_RELEASE,
                                               (first + 1) | KEYCODE_RELEASE}));
        }
    }
}

// Idle, the AI starts fighting when a draw of 60, halved for each of: idle over 150 ticks, under
// 100 apart, under 50 apart, being hit after more than 2 hits of a combo, being hit lying down,
// comes to 0; at once when it was hit while idle; never at level 9 (it waits for moves to
// watch).
TEST(AIChanceTest, IdleItStartsFightingOnADrawOf60HalvedToZero) {
    const struct {
        const char *what;
        int level, distance, idleTicks;
        int comboHits; // being hit in a combo of that many hits; 0: not hit
        bool lyingDown;
        int hitWhileIdle;
        int draw;
        bool fights;
    } cases[] = {
        {"far", 4, 200, 20, 0, false, 0, 0, true},
        {"far", 4, 200, 20, 0, false, 0, 1, false},
        {"far", 4, 200, 20, 0, false, 0, 60, true},
        {"at 100", 4, 100, 20, 0, false, 0, 1, false},
        {"under 100", 4, 99, 20, 0, false, 0, 1, true},
        {"under 100", 4, 99, 20, 0, false, 0, 2, false},
        {"at 50", 4, 50, 20, 0, false, 0, 2, false},
        {"under 50", 4, 49, 20, 0, false, 0, 3, true},
        {"under 50", 4, 49, 20, 0, false, 0, 4, false},
        {"idle 150 ticks", 4, 200, 150, 0, false, 0, 1, false},
        {"idle 151 ticks", 4, 200, 151, 0, false, 0, 1, true},
        {"idle 151 ticks", 4, 200, 151, 0, false, 0, 2, false},
        {"hit twice", 4, 200, 20, 2, false, 0, 1, false},
        {"hit 3 times", 4, 200, 20, 3, false, 0, 1, true},
        {"hit 3 times", 4, 200, 20, 3, false, 0, 2, false},
        {"lying down, hit once", 4, 200, 20, 1, true, 0, 1, true},
        {"lying down, hit once", 4, 200, 20, 1, true, 0, 2, false},
        {"everything, level 1", 1, 40, 151, 3, true, 0, 31, true},
        {"everything, level 1", 1, 40, 151, 3, true, 0, 32, false},
        {"hit while idle", 4, 200, 20, 0, false, 1, 59, true},
        {"hit as it became idle", 4, 200, 0, 0, false, 1, 59, false},
        {"level 9", 9, 40, 151, 3, true, 1, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", level " << c.level << ", draw " << c.draw);
        Decider d(c.level, c.distance);
        ASSERT_TRUE(d.Ready());
        d.b->aiState = 0;
        d.b->stateTicks = c.idleTicks;
        if (c.comboHits) {
            d.p->moveType = MoveType::Hit;
            d.p->ghv.hitcount = c.comboHits;
        }
        if (c.lyingDown) d.p->stateType = StateType::LieDown;
        d.p->hitCount = c.hitWhileIdle;
        SetDraws(c.draw);
        d.Step();
        EXPECT_EQ(d.b->aiState, c.fights ? 4 : 0);
    }
}

// Told that its opponent entered a state whose move it finds among the opponent's learned
// records, the AI watches the move on (level + 3) draws of 12. What shows: watching a move that
// reaches it, it guards (the same draws, all within level + 12 of 20 where it watches, take the
// guard chance).
TEST(AIChanceTest, ToldOfAMoveItWatchesItOnLevelPlus3Of12) {
    const struct {
        int level, draw;
        bool watches;
    } cases[] = {
        {1, 3, true},  {1, 4, false}, {4, 6, true},  {4, 7, false},  {8, 10, true}, {8, 11, false},
        {9, 11, true}, {1, 12, true}, {4, 12, true}, {4, 19, false}, // 12 and 19: 0 and 7 of 12
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", draw " << c.draw);
        Decider d(c.level, 40);
        ASSERT_TRUE(d.Ready());
        AIHints *theirs = AI_PlayerHints(d.o);
        AIHints_Clear(theirs);
        AIRecord move = Reaching(5);
        move.stateno = 200;
        ASSERT_GE(SlotArray_Add(theirs->lists[AI_LIST_GROUND], &move, 0, 200), 0);
        d.o->stateno = 200;
        d.o->stateType = StateType::Stand;
        d.o->moveType = MoveType::Attack;
        d.o->ai->currentRecord = nullptr;
        ASSERT_EQ(AI_Broadcast(d.o, 0, 200, AI_LIST_GROUND), 1);
        SetDraws(c.draw);
        d.Step();
        EXPECT_EQ(d.b->watching, c.watches ? 1 : 0);
        EXPECT_EQ(d.b->aiState, c.watches ? 3 : 4);
    }
}

// When the watched move's learned end has passed without a counter, the AI counters on 5 *
// level draws of 100, halved over 200 apart and again from 151, +10 under 100, under 75 and
// under 50 each; always at level 9; else it goes back to idle. Scripted: the first draw is the
// counter chance while the move is not yet active (99: not taken), the second the one at its
// end; every later draw is 59 (the pick among one candidate, then no fight from idle). The AI's
// own move reaches 400 in front, so that it reaches at every distance.
TEST(AIChanceTest, AtTheWatchedMovesEndItCountersOn5TimesLevelOf100ByDistance) {
    const struct {
        int level, distance, threshold; // 100: always
    } cases[] = {
        {4, 40, 50}, // 20 + 30
        {4, 49, 50},  {4, 50, 40},   {4, 74, 40},  {4, 75, 30},
        {4, 99, 30},  {4, 100, 20},  {4, 150, 20}, // not halved at 150
        {4, 151, 10}, {4, 200, 10},  {4, 201, 5},  {1, 40, 35},
        {8, 120, 40}, {9, 300, 100}, // every draw: 99, the highest, too
    };
    for (const auto &c : cases) {
        for (int draw : {c.threshold - 1, c.threshold}) {
            if (draw > 99) draw = 99; // level 9
            SCOPED_TRACE(testing::Message()
                         << "level " << c.level << ", distance " << c.distance << ", draw " << draw);
            Decider d(c.level, c.distance);
            ASSERT_TRUE(d.Ready());
            AIHints *own = AI_PlayerHints(d.p);
            AIHints_Clear(own);
            AIRecord mine = Reaching(1);
            mine.stateno = 200;
            mine.attackBoxes.right.mean = 400;
            mine.labels[0] = d.h.Label("x");
            mine.labels[1] = -1;
            ASSERT_GE(SlotArray_Add(own->lists[AI_LIST_GROUND], &mine, 0, 200), 0);
            // Active after 40 ticks by its record, over after 10: at 20 ticks its end has passed.
            AIRecord w = Reaching(40);
            w.stateno = 1000;
            for (AIMoment &m : w.attackEnd)
                m.ticks.mean = 10;
            d.Watch(w, 20);
            d.b->aiState = 3;
            d.b->stateTicks = 1;
            SetDraws(59, {99, draw});
            d.Step();
            const bool counters = draw < c.threshold;
            EXPECT_EQ(d.b->aiState, counters ? 2 : 0);
            EXPECT_EQ(d.b->forcedCommands[0], counters ? mine.labels[0] : -1);
        }
    }
}

// Fighting, threatened by an attack (its guard distance reaches) while idle with control, or
// being hit, the AI guards (presses back) on A * (level + 6) draws of 1400: A = level / 2 + 26
// in its first 2 ticks in the state, 10 later; +5 before tick 5, -5 after tick 10; under 30
// apart + level / 2 + 6, and 10 more in the first 2 ticks; halved over 160 apart; a fifth when
// no attack's guard distance reaches it. The draw is the threshold (or one less) + 1400: the
// same value out of 1400, and out of 1000 at least 62, so that no movement presses back instead.
TEST(AIChanceTest, FightingItGuardsByTicksDistanceAndThreat) {
    const struct {
        int level, ticks, distance;
        bool threatened; // else being hit, the attack's guard distance not reaching
        int threshold;
    } cases[] = {
        {4, 0, 100, true, 330},  // (2 + 26 + 5) * 10
        {4, 1, 100, true, 330},  //
        {4, 2, 100, true, 150},  // (10 + 5) * 10
        {4, 4, 100, true, 150},  //
        {4, 5, 100, true, 100},  // 10 * 10
        {4, 10, 100, true, 100}, //
        {4, 11, 100, true, 50},  // (10 - 5) * 10
        {4, 0, 29, true, 510},   // (33 + 2 + 6 + 10) * 10
        {4, 2, 29, true, 230},   // (15 + 2 + 6) * 10
        {4, 2, 30, true, 150},   //
        {4, 7, 160, true, 100},  //
        {4, 7, 161, true, 50},   // 10 / 2 * 10
        {1, 11, 100, true, 35},  // 5 * 7
        {8, 0, 20, true, 770},   // (4 + 26 + 5 + 4 + 6 + 10) * 14
        {9, 0, 100, true, 525},  // (4 + 26 + 5) * 15
        {4, 7, 100, false, 20},  // 10 / 5 * 10
        {4, 0, 200, false, 30},  // 33 / 2 / 5 * 10
        {8, 0, 20, false, 154},  // 55 / 5 * 14
    };
    for (const auto &c : cases) {
        for (int draw : {c.threshold - 1, c.threshold}) {
            SCOPED_TRACE(testing::Message()
                         << "level " << c.level << ", tick " << c.ticks << ", distance " << c.distance
                         << (c.threatened ? ", threatened" : ", hit") << ", draw " << draw);
            Decider d(c.level, c.distance);
            ASSERT_TRUE(d.Ready());
            d.b->stateTicks = c.ticks;
            if (c.threatened) {
                d.o->moveType = MoveType::Attack;
                d.o->hitDef.guardDist = 1000;
            } else {
                d.p->moveType = MoveType::Hit;
            }
            SetDraws(draw + 1400);
            d.Step();
            EXPECT_EQ(d.b->threatened, c.threatened ? 1 : 0);
            const std::vector<int> dirs = d.Pressed(KEYSLOT_UP, KEYSLOT_BACK);
            const bool back = std::find(dirs.begin(), dirs.end(), KEYSLOT_BACK) != dirs.end();
            EXPECT_EQ(back, draw < c.threshold);
        }
    }
}

// Guarding while fighting (threatened, level 8 near: every draw here below the guard chance of
// 770 of 1400), it crouches on 25 draws of 100, on 75 against a crouching opponent; already
// guarding, it follows a low-only attack down on 30 of 100 (the same draw decides).
TEST(AIChanceTest, GuardingWhileFightingItCrouchesByTheOpponentsStance) {
    const struct {
        const char *what;
        bool opponentCrouching, guarding;
        int draw;
        bool down;
    } cases[] = {
        {"opponent standing", false, false, 24, true},
        {"opponent standing", false, false, 25, false},
        {"opponent crouching", true, false, 74, true},
        {"opponent crouching", true, false, 75, false},
        {"already guarding a low attack", false, true, 29, true},
        {"already guarding a low attack", false, true, 30, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", draw " << c.draw);
        Decider d(8, 20);
        ASSERT_TRUE(d.Ready());
        d.b->stateTicks = 0;
        d.o->moveType = MoveType::Attack;
        d.o->hitDef.guardDist = 1000;
        d.o->hitDef.guardFlag = 2 | 8; // low only
        if (c.opponentCrouching) d.o->stateType = StateType::Crouch;
        d.p->guarding = c.guarding ? 1 : 0;
        SetDraws(c.draw);
        d.Step();
        EXPECT_EQ(d.Pressed(KEYSLOT_BACK, KEYSLOT_BACK).size(), c.guarding ? 0u : 1u) << "guards";
        EXPECT_EQ(d.Pressed(KEYSLOT_DOWN, KEYSLOT_DOWN).size(), c.down ? 1u : 0u);
    }
}

// Going for a command, the AI also queues a button of its own (pressed, then let go): the first
// two draws pick its button and the one it may press instead (a to z), the third makes that one
// the rare start on 1 of 100, and when the two differ the fourth keeps its button on 1 of 8.
// Scripted, then: 99 for the movement (none), 0 for the attack (taken), 999 for the
// button-or-command (the command).
TEST(AIChanceTest, GoingForACommandItQueuesItsOwnButtonOn1Of8) {
    const struct {
        const char *what;
        std::vector<int> buttons; // the draws before the movement
        int queued;               // the slot queued, 0 none
    } cases[] = {
        {"two buttons, 1 of 8", {0, 1, 1, 0}, KEYSLOT_A + 1},
        {"two buttons, 1 of 8 (8)", {0, 1, 1, 8}, KEYSLOT_A + 1},
        {"two buttons, not 1 of 8", {0, 1, 1, 1}, 0},
        {"two buttons, not 1 of 8 (7)", {0, 1, 1, 7}, 0},
        {"the same button (no fourth draw: the 0 goes to the movement)", {2, 2, 1, 0}, 0},
        {"the same button, the other the rare start, 1 of 8", {2, 2, 0, 0}, KEYSLOT_A + 2},
        {"the same button, the other the rare start (100), 1 of 8", {2, 2, 100, 0}, KEYSLOT_A + 2},
        {"the same button, the other the rare start, not 1 of 8", {2, 2, 0, 1}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Decider d(4, 200);
        ASSERT_TRUE(d.Ready());
        std::vector<int> script = c.buttons;
        script.insert(script.end(), {99, 0, 999});
        SetDraws(99, script);
        d.Step();
        EXPECT_FALSE(d.PressedAButton()) << "no button pressed at once";
        std::vector<int> queued;
        for (int i = d.b->keyRead; i != d.b->keyWrite; i = (i + 1) % AI_KEY_RING)
            queued.push_back(d.b->aiKeys[i]);
        if (c.queued)
            EXPECT_EQ(queued, (std::vector<int>{c.queued, c.queued | KEYCODE_RELEASE}));
        else
            EXPECT_TRUE(queued.empty());
    }
}
