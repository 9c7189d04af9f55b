// The built-in AI on the two-player harness with the generated character and a seeded random
// generator: what it does without an opponent and outside the fight, the observation queue and
// the forced command list with their limits, what it learns from a move, its decisions by level
// (watching to guarding), the stance it guards in, counters only from learned records, and two
// computer players fighting to a KO, the same way for the same seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/characters/ai.h"
#include "engine/characters/aihints.h"
#include "engine/characters/projectile.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerinput.h"
#include "engine/support/slotarray.h"
#include "tests/characters/player_harness.h"

using chartest::PlayerHarness;

namespace {

uint32_t g_seed = 1;

int SeededRand(const FightRec *) {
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

int Zero(const FightRec *) {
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
    // The generated character: jump.y -8.4, jump.fwd 2.5, yaccel 0.44 (local 320 = game 320): a
    // forward jump reaches about 95 units and rises about 80.
    struct Case {
        const char *what;
        double dx, y;
        int first, second; // leg modes: 1 walk, 2 jump, 0 none
    } cases[] = {
        {"on the ground: one walk", 120, 0, 1, 0},
        {"up, within the jump's reach: one jump", 60, -40, 2, 0},
        {"up and far: walk to the take-off, then jump", 200, -40, 1, 2},
    };
    for (bool mirror : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mirror ? ", facing left" : ", facing right"));
            AIDuel d(1, 8);
            ASSERT_TRUE(d.h.Ready());
            d.h.autoTurn = false;
            PlayerRec *p = d.h.p[0];
            p->facing = mirror ? -1 : 1;
            Player_SyncInputFacing(p);
            p->pos.x = 0;
            const double x = c.dx * p->facing;
            AI_PlanMove(p, x, c.y);
            AIBlock *b = p->ai;
            EXPECT_EQ(b->waypoints[0].mode, c.first);
            EXPECT_EQ(b->waypoints[1].mode, c.second);
            if (c.second) {
                double takeoff = b->waypoints[0].x * p->facing;
                EXPECT_GT(takeoff, 0);
                EXPECT_LT(takeoff, c.dx) << "the take-off lies before the target";
                EXPECT_EQ(b->waypoints[1].x, (int)x);
            }
            // Walking the first leg presses forward (the ring's slot 2 is always forward).
            b->aiState = 1;
            b->stateTicks = 1;
            AI_Step(p);
            EXPECT_TRUE(p->input.held[KEYSLOT_FORWARD] || b->keyRead != b->keyWrite);
            if (c.first == 2) {
                EXPECT_TRUE(p->input.held[KEYSLOT_UP]) << "a jump leg presses up";
            }
        }
}
