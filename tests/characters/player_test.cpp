// Players: the two-player harness running the generated character (walking, jumping and
// landing, crouching, turning, guarding), the player table, life and power rules, the round
// reset, persistent variables, the state machine's rules, the input ring, the command
// matching and its time window, the command timers through hit pauses and pauses, the required
// sprites and actions, the AI level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/characters/aihints.h"
#include "engine/characters/commands.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprite.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "engine/characters/ai.h"
#include "engine/characters/sctrl/sctrl.h"
#include "tests/common/testfight.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/characters/player_harness.h"
#include "tests/common/files.h"

using chartest::Capture;
using chartest::PlayerHarness;

namespace {

// States a test enters: no controllers, only a state type and physics.
const char *kTestStates =
    "\n[Statedef 3000]\ntype = S\nphysics = S\n[State 3000, none]\ntype = Null\ntrigger1 = 1\n"
    "\n[Statedef 3001]\ntype = C\nphysics = C\n[State 3001, none]\ntype = Null\ntrigger1 = 1\n"
    "\n[Statedef 3002]\ntype = A\nphysics = A\n[State 3002, none]\ntype = Null\ntrigger1 = 1\n"
    "\n[Statedef 3003]\ntype = S\n[State 3003, again]\ntype = ChangeState\ntrigger1 = 1\n"
    "value = 3003\n"
    "\n[Statedef 3004]\ntype = S\n[State 3004, on]\ntype = ChangeState\n"
    "trigger1 = var(0) < 1000\nvalue = 3005\n"
    "\n[Statedef 3005]\ntype = S\n[State 3005, count]\ntype = VarAdd\ntrigger1 = 1\nv = 0\n"
    "value = 1\n[State 3005, back]\ntype = ChangeState\ntrigger1 = 1\nvalue = 3004\n";

// Ticks until the player is in the state (at most n ticks); true when it got there.
bool TickUntil(PlayerHarness &h, int i, int state, int n = 120) {
    // The state is tested before each tick, so a player already there costs no tick at all. The
    // test after the loop covers a state reached by the last of the n ticks.
    for (int t = 0; t < n; t++) {
        if (h.p[i]->stateno == state) return true;
        h.Tick();
    }
    return h.p[i]->stateno == state;
}

} // namespace

// ---------------------------------------------------------------- the harness

TEST(PlayerHarnessTest, ForwardWalksAndReleaseStands) {
    // The capture is made before the harness, so messages written while the character loads also
    // count against the empty Messages() expected at the end.
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    h.Tick();
    EXPECT_EQ(p->stateno, 0);
    h.Press(0, KEYSLOT_FORWARD);
    h.Tick();
    EXPECT_EQ(p->stateno, 20);
    EXPECT_GT(p->vel.x, 2.0);
    // The position is noted after the first walking tick. The speed was just checked to be above
    // 2, so five more ticks must carry the player more than 10 units.
    double x = p->pos.x;
    h.Ticks(5);
    EXPECT_EQ(p->stateno, 20);
    EXPECT_GT(p->pos.x, x + 10) << "walking forward";
    EXPECT_EQ(PlayerHarness::Action(p), 20);
    h.Release(0, KEYSLOT_FORWARD);
    h.Tick();
    EXPECT_EQ(p->stateno, 0);
    EXPECT_EQ(p->prevstateno, 20);
    EXPECT_EQ(cap.Messages(), "");
}

TEST(PlayerHarnessTest, UpJumpsAndTheLandingStateRunsInTheSameTick) {
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    h.Press(0, KEYSLOT_UP);
    h.Tick();
    EXPECT_EQ(p->stateno, 40);
    EXPECT_EQ(p->airJumps, 1) << "movement.airjump.num at the jump's start";
    h.Release(0, KEYSLOT_UP);
    // The helper stops as soon as state 50 is seen, so the velocity is read while the player is
    // still rising. The height is followed from here on.
    ASSERT_TRUE(TickUntil(h, 0, 50));
    EXPECT_LT(p->vel.y, 0) << "going up";
    bool wasUp = false;
    // Leaving the loop on the very tick the state changes lets the checks below see the landing
    // tick itself. The bound of 120 keeps a player that never lands from hanging the test.
    for (int t = 0; t < 120 && p->stateno == 50; t++) {
        h.Tick();
        wasUp = wasUp || p->pos.y < -50;
    }
    EXPECT_TRUE(wasUp);
    // The tick of the landing: the air state ran, the engine entered 52, and 52 ran at once
    // (its first-tick controllers put the player on the ground and stopped it).
    ASSERT_EQ(p->stateno, 52);
    EXPECT_EQ(p->pos.y, 0.0);
    EXPECT_EQ(p->vel.y, 0.0);
    // A time of 1 shows that state 52 has already run once. Had the engine only entered it and
    // left the run to the next tick, the time would still be 0.
    EXPECT_EQ(p->stateTime, 1);
    // The jump goes 40, 50, 52. The change to 50 stored 40 as the previous state, and the engine's
    // own step to 52 leaves that value alone, so 50 never shows up here.
    EXPECT_EQ(p->prevstateno, 40) << "the landing keeps the previous state";
    EXPECT_EQ(PlayerHarness::Action(p), 47);
    ASSERT_TRUE(TickUntil(h, 0, 0));
    EXPECT_EQ(p->ctrl, 1);
    EXPECT_EQ(cap.Messages(), "");
}

TEST(PlayerHarnessTest, DownCrouchesAndReleaseStandsUp) {
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    h.Press(0, KEYSLOT_DOWN);
    h.Tick();
    EXPECT_EQ(p->stateno, 10);
    // State 10 must give way to 11 by itself while the key stays down. The ticks after it make
    // sure 11 is held and not just passed through.
    ASSERT_TRUE(TickUntil(h, 0, 11));
    h.Ticks(3);
    EXPECT_EQ(p->stateno, 11) << "down held: staying crouched";
    EXPECT_EQ(p->stateType, StateType::Crouch);
    h.Release(0, KEYSLOT_DOWN);
    h.Tick();
    EXPECT_EQ(p->stateno, 12);
    ASSERT_TRUE(TickUntil(h, 0, 0));
    EXPECT_EQ(cap.Messages(), "");
}

TEST(PlayerHarnessTest, TurningKeepsTheHeldDirectionItsMeaning) {
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    h.Press(0, KEYSLOT_FORWARD);
    h.Tick();
    ASSERT_EQ(p->stateno, 20);
    // The opponent jumps over: it is now behind the walking player.
    h.p[1]->pos.x = p->pos.x - 60;
    // One tick does the turn and also reads the key codes the turn puts into the ring, so the held
    // flags and the history can both be checked straight after it.
    h.Tick();
    EXPECT_EQ(p->facing, -1);
    EXPECT_EQ(p->input.mirrored, 1);
    EXPECT_EQ(PlayerHarness::Action(p), 5) << "the standing turn";
    // The held key now points away from the opponent: forward was released, back pressed.
    EXPECT_EQ(p->input.held[KEYSLOT_FORWARD], 0);
    EXPECT_EQ(p->input.held[KEYSLOT_BACK], 1);
    const InputHistory &hist = p->history;
    // `write` is the index of the next entry, so the newest lies one before it. Adding the size
    // first keeps the remainder from going negative: with write at 0 the newest entry is at
    // INPUT_HISTORY_SIZE - 1.
    int last = (hist.write + INPUT_HISTORY_SIZE - 1) % INPUT_HISTORY_SIZE;
    int before = (last + INPUT_HISTORY_SIZE - 1) % INPUT_HISTORY_SIZE;
    // The order matters: the release of forward must be recorded before the press of back. Only
    // the press carries the polled bit in the history, although the mirroring pushes both codes
    // with 0x20 set.
    EXPECT_EQ(hist.keys[before], CMDKEY_FORWARD | CMDKEY_RELEASE);
    EXPECT_EQ(hist.keys[last], CMDKEY_BACK | INPUT_POLLED_BIT);
    h.Tick();
    EXPECT_GT(p->vel.x, 0) << "walking back (facing left), away from the opponent";
    EXPECT_EQ(h.p[1]->facing, 1) << "the opponent turned too";
}

TEST(PlayerHarnessTest, BackGuardsAnAttackInGuardDistance) {
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    PlayerRec *attacker = h.p[1];
    // Back alone walks while nobody attacks.
    h.Press(0, KEYSLOT_BACK);
    h.Tick();
    EXPECT_EQ(p->stateno, 20);
    EXPECT_EQ(p->guarding, 0);
    h.Release(0, KEYSLOT_BACK);
    h.Ticks(12); // long enough for back, back not to make a hop
    ASSERT_EQ(p->stateno, 0);
    // The opponent attacks with a guard distance that reaches the player.
    p->pos.x = -70;
    // The player had walked back, so both are put at their starting places, 140 units apart. A
    // guard distance of 160 covers that gap, and the 10 used further down does not.
    attacker->pos.x = 70;
    // The attack is made by writing the two fields a guard check reads, the move type and the
    // guard distance. No attacking state or animation is needed.
    attacker->moveType = MoveType::Attack;
    attacker->hitDef.guardDist = 160;
    h.Press(0, KEYSLOT_BACK);
    h.Tick();
    EXPECT_EQ(p->stateno, 120);
    EXPECT_EQ(p->guarding, 1);
    ASSERT_TRUE(TickUntil(h, 0, 130));
    EXPECT_EQ(p->guarding, 1);
    // Out of reach: the guard ends, and guard end stands at the end of its animation.
    attacker->hitDef.guardDist = 10;
    // The back key is still held here, so the end of the guard comes from the distance alone: 140
    // units between the players against a guard distance of 10.
    h.Tick();
    EXPECT_EQ(p->stateno, 140);
    h.Release(0, KEYSLOT_BACK);
    ASSERT_TRUE(TickUntil(h, 0, 0, 10));
    EXPECT_EQ(p->prevstateno, 140);
    EXPECT_EQ(cap.Messages(), "");
}

// ---------------------------------------------------------------- the player table

TEST(PlayerTableTest, FirstAndLastActiveFollowTheActiveSlots) {
    PlayerTable table;
    PlayerTable_Clear(&table);
    PlayerTable *t = &table;
    PlayerRec recs[6] = {};
    for (int i = 0; i < 6; i++)
        if (i != 2) t->slots[i] = &recs[i]; // slot 2 stays empty
    // Each row names a slot to switch, then the first active slot, the last active slot and the
    // count expected afterwards. The rows build on each other, so a row moved or added changes
    // what the later ones must expect. Before {5, 0}, for example, slots 1, 3 and 5 are on, so the
    // last active slot falls back to 3.
    struct Step {
        int index, on;
        int first, last, count;
    } steps[] = {
        {3, 1, 3, 3, 1}, {1, 1, 1, 3, 2}, {5, 1, 1, 5, 3}, {3, 1, 1, 5, 3}, // already on: nothing
        {0, 1, 0, 5, 4}, {4, 1, 0, 5, 5}, {4, 0, 0, 5, 4}, // inside: first and last unchanged
        {0, 0, 1, 5, 3},                                   // the first moves up to the next enabled slot
        {5, 0, 1, 3, 2},                                   // the last moves down past the disabled slot 4
        {1, 0, 3, 3, 1},                                   // the first moves past the empty slot 2
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "slot " << s.index << (s.on ? " on" : " off"));
        Player_SetActive(t, s.index, s.on);
        EXPECT_EQ(t->firstActive, s.first);
        EXPECT_EQ(t->lastActive, s.last);
        EXPECT_EQ(t->activeCount, s.count);
    }
    // The other records keep id 0, so looking up 5 below finds nobody and gives -1, the same
    // answer as for a null table.
    recs[3].id = 77;
    EXPECT_EQ(Player_IndexById(t, 77), 3);
    EXPECT_EQ(Player_FromId(t, 77), &recs[3]);
    EXPECT_EQ(Player_IndexById(t, 5), -1);
    EXPECT_EQ(Player_IndexById(nullptr, 77), -1) << "no table, no players";
    Player_SetActive(t, 3, 0);
    // With nobody active the first is 0 and the last is -1, so a loop from first to last runs zero
    // times without a separate check for an empty table.
    EXPECT_EQ(t->firstActive, 0);
    EXPECT_EQ(t->lastActive, -1) << "the only active slot turned off";
    EXPECT_EQ(t->activeCount, 0);
    EXPECT_EQ(Player_IsEnabled(&recs[3]), 0);
    EXPECT_EQ(Player_IsEnabled(nullptr), 0);
}

// ---------------------------------------------------------------- life, power, reset

TEST(PlayerRulesTest, LifeIsClampedAndKeptAliveByTheRules) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // Round state 2 is the fight and 3 the KO pause. `before` is the life the player holds when
    // the setter is called, and `expected` equals it when the setter must refuse the change.
    struct Case {
        const char *what;
        int value, noKO, kind, helperType, roundState, overTimer, alive, before, expected;
    } cases[] = {
        {"negative", -50, 0, 0, 0, 2, 0, 1, 500, 0},
        {"above the maximum", 5000, 0, 0, 0, 2, 0, 1, 500, 1000},
        {"in range", 300, 0, 0, 0, 2, 0, 1, 500, 300},
        {"no-KO mode", 0, 1, 0, 0, 2, 0, 1, 500, 1},
        {"a helper that is not a player", -3, 0, 1, 0, 2, 0, 1, 500, 1},
        {"a player-type helper", -3, 0, 1, 1, 2, 0, 1, 500, 0},
        {"KO pause, before over.hittime", 200, 0, 0, 0, 3, 9, 1, 500, 200},
        {"KO pause, at over.hittime", 200, 0, 0, 0, 3, 10, 1, 500, 500},
        {"KO pause, a dead player", 200, 0, 0, 0, 3, 10, 0, 500, 200},
    };
    // With the limit at 10, the rows with an over timer of 9 and 10 stand on both sides of it. At
    // 9 a life of 200 is still taken, at 10 a living player keeps 500, and a dead one still takes
    // the 200.
    h.fight.overHitTime = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        h.round.noKO = c.noKO;
        h.round.overMark = c.overTimer;
        h.round.state = (RoundPhase)(c.roundState);
        p->kind = (PlayerKind)c.kind;
        p->helperType = c.helperType;
        p->alive = c.alive;
        // The starting life is written straight into the field. Going through Player_SetLife would
        // subject it to the very rules the case is about.
        p->life = c.before;
        Player_SetLife(c.value, p);
        EXPECT_EQ(p->life, c.expected);
    }
}

// Training refills an idle player's life and power through the setters: during the fight, and
// not once the round's end holds them (KO pause past over.hittime).
TEST(PlayerRulesTest, TrainingRefillsIdlePlayersByTheRulesOfLifeAndPower) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    h.rules.mode = MatchMode::Training;
    h.fight.overHitTime = 10;
    PlayerRec *p = h.p[0];
    // Life and power freeze at different moments. Power stays at 400 through the whole KO pause,
    // while life is still refilled to 1000 with the timer at 9 and is held at 400 only from 10 on.
    struct Case {
        const char *what;
        int roundState, overTimer, life, power;
    } cases[] = {
        {"the fight", 2, 0, 1000, 3000},
        {"KO pause, before over.hittime", 3, 9, 1000, 400},
        {"KO pause, at over.hittime", 3, 10, 400, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        h.round.state = (RoundPhase)c.roundState;
        h.round.overMark = c.overTimer;
        p->life = 400;
        *p->power = 400;
        // The case before left the idle time above 60. Clearing it makes every case wait out its
        // own idle spell, and 62 ticks are enough to pass the 60.
        p->idleTime = 0;
        h.Ticks(62);
        // These two checks show that the player really was idle long enough. Without them the
        // unchanged 400 of the last case could also mean that the refill never came due.
        ASSERT_EQ(p->stateno, 0);
        ASSERT_GT(p->idleTime, 60);
        EXPECT_EQ(p->life, c.life);
        EXPECT_EQ(*p->power, c.power);
    }
}

TEST(PlayerRulesTest, PowerChangesOutsideTheRoundEndAndStaysFullInFullPowerMode) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // Each case starts from 500. Values are clamped to 0 .. 3000, so -5 gives 0 and 9999 gives
    // 3000. In round states 3 and 4 the 500 stays, but full power mode wins over both the asked
    // value and the round state and gives 3000.
    struct Case {
        int roundState, fullPower, value, expected;
    } cases[] = {
        {2, 0, 1200, 1200}, {2, 0, -5, 0},    {2, 0, 9999, 3000}, {1, 0, 100, 100},
        {3, 0, 700, 500},   {4, 0, 700, 500}, {2, 1, 100, 3000},  {4, 1, 100, 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "round state " << c.roundState << " full " << c.fullPower << " value " << c.value);
        *p->power = 500;
        h.round.state = (RoundPhase)(c.roundState);
        h.fight.fullPower = c.fullPower;
        Player_SetPower(p, c.value);
        EXPECT_EQ(*p->power, c.expected);
    }
}

TEST(PlayerRulesTest, ResetSetsLifeByTheLifeOptionAndKeepsPersistentVariables) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // The life maximum is data.life times the option in percent: 1000 at 33 gives 330. An option
    // of 0 or a data.life of 0 would give 0, which is raised to 1.
    struct Case {
        int life, option, expected;
    } cases[] = {{1000, 150, 1500}, {1000, 100, 1000}, {1000, 33, 330}, {1000, 0, 1}, {0, 100, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "data.life " << c.life << ", life option " << c.option);
        p->consts.v[CONST_DATA_LIFE].i = c.life;
        h.rules.lifeOption = c.option;
        Player_Reset(p);
        EXPECT_EQ(p->lifeMax, c.expected) << "the life maximum is never below 1";
        EXPECT_EQ(p->life, c.expected);
    }
    // Variables at and above the persist indexes survive a reset.
    p->consts.v[CONST_DATA_INTPERSISTINDEX].i = 30;
    p->consts.v[CONST_DATA_FLOATPERSISTINDEX].i = 10;
    // Indexes 29 and 30 lie on the two sides of the persist index 30, as 9 and 10 do for the float
    // variables. The lower one is cleared and the index itself is the first that survives. The
    // sysvar has no persist index and is cleared too.
    p->var[29] = 1;
    p->var[30] = 2;
    p->var[59] = 3;
    p->fvar[9] = 1.5f;
    p->fvar[10] = 2.5f;
    p->sysvar[0] = 4;
    Player_Reset(p);
    EXPECT_EQ(p->var[29], 0);
    EXPECT_EQ(p->var[30], 2);
    EXPECT_EQ(p->var[59], 3);
    EXPECT_EQ(p->fvar[9], 0.0f);
    EXPECT_EQ(p->fvar[10], 2.5f);
    EXPECT_EQ(p->sysvar[0], 0);
    EXPECT_EQ(p->stateno, 0);
    EXPECT_EQ(p->ctrl, 1);
    EXPECT_EQ(p->ghv.hitByAttr[0], 4095);
}

TEST(PlayerRulesTest, PersistentVariablesCopyTheirRangesOnly) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    PersistVars persist{};
    // An index one past the end, 60 or 40, means that nothing persists. Indexes out of range are
    // brought to the nearest end: -4 acts as 0 and keeps all the integers, 99 acts as 40 and keeps
    // no floats.
    struct Case {
        int intIndex, floatIndex;
        int firstInt, firstFloat; // first index that persists (60 / 40: none)
    } cases[] = {{60, 40, 60, 40}, {0, 0, 0, 0}, {25, 5, 25, 5}, {-4, 99, 0, 40}};
    Capture cap;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "IntPersistIndex " << c.intIndex << ", FloatPersistIndex " << c.floatIndex);
        p->consts.v[CONST_DATA_INTPERSISTINDEX].i = c.intIndex;
        p->consts.v[CONST_DATA_FLOATPERSISTINDEX].i = c.floatIndex;
        for (int i = 0; i < 60; i++)
            p->var[i] = 100 + i;
        for (int i = 0; i < 40; i++)
            p->fvar[i] = 0.5f + (float)i;
        PersistBlock *b = Player_PersistBlock(&persist, 1, 0, 0);
        ASSERT_NE(b, nullptr);
        // A stale value is planted below most of the persist indexes. Saving must write 0 there,
        // not skip the variable. The block is also shared by the cases, so what the {0, 0} case
        // stored has to be gone again in the {25, 5} case.
        b->var[0] = -1;
        Player_SavePersistVars(p, b);
        for (int i = 0; i < 60; i++)
            EXPECT_EQ(b->var[i], i >= c.firstInt ? 100 + i : 0) << "var " << i;
        for (int i = 0; i < 40; i++)
            EXPECT_EQ(b->fvar[i], i >= c.firstFloat ? 0.5f + (float)i : 0.0f) << "fvar " << i;
        PlayerRec *q = Player_Create(h.chr, &h.fight);
        ASSERT_NE(q, nullptr);
        // A new player starts with the character's own constants. The indexes of this case were
        // written only to p, so q needs them before it loads the block.
        q->consts = p->consts;
        Player_LoadPersistVars(q, b);
        for (int i = 0; i < 60; i++)
            EXPECT_EQ(q->var[i], i >= c.firstInt ? 100 + i : 0) << "var " << i;
        Player_Free(q);
    }
    // The last case saved all the integers, so var[59] was 159 until this call. A 0 afterwards can
    // only come from the reset.
    Player_ResetPersistVars(&persist, 1);
    EXPECT_EQ(Player_PersistBlock(&persist, 1, 0, 0)->var[59], 0);
    EXPECT_EQ(Player_PersistBlock(&persist, 3, 0, 0), nullptr);
    EXPECT_NE(cap.Log().find("Save persist vars P"), std::string::npos);
    EXPECT_NE(cap.Log().find("Reset persist vars team 1\n"), std::string::npos);
}

// ---------------------------------------------------------------- the state machine

TEST(StateMachineTest, HitPauseHoldsTimeVelocityAndTheKO) {
    // A pending pause of 2 is followed through three direct runs of the state machine. The first
    // takes it over as the pause time and holds the player, the second holds again with 1 left,
    // and the third finds 0, moves the player and carries out the KO.
    PlayerHarness h(kTestStates);
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    Player_ChangeState(3000, p);
    // The state is run once before the velocity is written, so that the settings of its statedef
    // are already applied and do not interfere with the values under test.
    h.Tick();
    p->vel.x = 3;
    p->pendingHitPause = 2;
    p->life = 0;
    int time = p->stateTime;
    double x = p->pos.x;
    for (int t = 0; t < 2; t++) {
        SCOPED_TRACE(t);
        // Only the first run needs a pause time of 0, because the pending pause is taken over when
        // no pause is running. On the second run the value left by the count-down must stay.
        p->hitPauseTime = t == 0 ? 0 : p->hitPauseTime; // the pending pause is taken over first
        Player_RunStateMachine(p);
        EXPECT_EQ(p->inHitPause, 1);
        EXPECT_EQ(p->stateTime, time);
        EXPECT_EQ(p->pos.x, x);
        EXPECT_EQ(p->alive, 1) << "the KO waits for the end of the pause";
        // The state machine does not count the pause down itself. In a tick that happens later, so
        // a test that calls the state machine directly has to do it.
        p->hitPauseTime--;
    }
    Player_RunStateMachine(p);
    EXPECT_EQ(p->inHitPause, 0);
    EXPECT_DOUBLE_EQ(p->pos.x, x + 3);
    EXPECT_EQ(p->alive, 0);
    EXPECT_EQ(p->stateno, 5030) << "a KO that was not a hit knocks the player up";
    // The KO changes the state inside the run, and 5030 is run in the same call, which is why its
    // time is already 1.
    EXPECT_EQ(p->stateTime, 1);
    EXPECT_EQ(p->ghv.fall, 1);
}

TEST(StateMachineTest, AKOWaitsWhileNoKOIsAsserted) {
    PlayerHarness h(kTestStates);
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    Player_ChangeState(3000, p);
    p->life = 0;
    // The flag only puts the KO off: life stays at 0 and the player counts as alive. The next run
    // without the flag ends it, with no further damage needed.
    h.fight.specialFlags[ASSERT_NOKO] = 1;
    Player_RunStateMachine(p);
    EXPECT_EQ(p->alive, 1);
    EXPECT_EQ(p->life, 0);
    h.fight.specialFlags[ASSERT_NOKO] = 0;
    Player_RunStateMachine(p);
    EXPECT_EQ(p->alive, 0);
}

TEST(StateMachineTest, FrictionAndLanding) {
    PlayerHarness h(kTestStates);
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // Standing friction is 0.85 and a speed left below one unit becomes 0: 1.1 gives 0.935 and
    // stops, 2.0 gives 1.7 and goes on. Crouching friction is 0.82 and has no such limit, so 0.05
    // becomes 0.041. In the air y grows downwards: from -0.5 a speed of 1 crosses the ground and
    // lands, while from -30 the player is still above it.
    struct Case {
        const char *what;
        int state;
        double vx, vy, y;
        double expectVx;
        int expectState;
    } cases[] = {
        {"standing, below one unit after friction", 3000, 1.1, 0, 0, 0.0, 3000},
        {"standing, above one unit", 3000, 2.0, 0, 0, 2.0 * 0.85, 3000},
        {"standing, backwards", 3000, -1.1, 0, 0, 0.0, 3000},
        {"crouching never stops", 3001, 0.05, 0, 0, 0.05 * 0.82, 3001},
        {"in the air, going down at the ground", 3002, 0, 1, -0.5, 0, 52},
        {"in the air, going up", 3002, 0, -6, -0.5, 0, 3002},
        {"in the air, above the ground", 3002, 0, 1, -30, 0, 3002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The state is changed first and the position and speed are written after it, so nothing
        // left over from the case before reaches the run.
        Player_ChangeState(c.state, p);
        p->pos.y = c.y;
        p->vel.x = c.vx;
        p->vel.y = c.vy;
        p->pos.x = -70;
        Player_RunStateMachine(p);
        EXPECT_NEAR(p->vel.x, c.expectVx, 1e-5);
        EXPECT_EQ(p->stateno, c.expectState);
    }
}

TEST(StateMachineTest, AChainOfStateChangesEndsWithinTheLimit) {
    PlayerHarness h(kTestStates);
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // State 3004 changes to 3005 while var(0) is below 1000, and 3005 adds 1 and changes back. At
    // 1000 the trigger of 3004 fails and the chain ends there. Its 2000 changes stay under the
    // limit of 2500 at which the engine gives up.
    Player_ChangeState(3004, p);
    Player_RunStateMachine(p);
    EXPECT_EQ(p->var[0], 1000) << "1000 round trips 3004 -> 3005 -> 3004 (2000 changes) in one tick";
    EXPECT_EQ(p->stateno, 3004);
}

TEST(StateMachineDeathTest, AStateThatChangesToItselfStopsTheEngine) {
    // In this style the child process runs the test again from its start up to the EXPECT_EXIT
    // statement, instead of going on from a plain fork, which is unreliable once threads exist.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    PlayerHarness h(kTestStates);
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    Player_ChangeState(3003, p);
    // The call ends its process with exit code 1, so it runs in a child and the parent checks the
    // code and the error output. The text is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(Player_RunStateMachine(p), testing::ExitedWithCode(1),
                "State machine stuck in loop \\(stopped after 2500 loops\\): 3003 for basic\n"
                "Check your states for infinite ChangeState loops.");
}

TEST(StateMachineTest, InvalidStatesAndActionsWarnAndGoOn) {
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // A return of 0 reports the missing state, but the state number is set all the same. The
    // warning below therefore names 4321 both as the current state and as the target, with 0 as
    // the state it came from.
    EXPECT_EQ(Player_ChangeState(4321, p), 0);
    EXPECT_EQ(p->stateno, 4321);
    EXPECT_EQ(Player_ChangeState(0, p), 1);
    Player_ChangeAnim(p, 4321);
    EXPECT_EQ(p->invalidAnim, 1);
    // Action 20 exists and its element 9 does not, so this call is there for the element warning.
    // The plain change to action 20 that follows is what must clear the invalid mark.
    Player_SetAnimAndElem(p, 20, 9);
    Player_ChangeAnim(p, 20);
    EXPECT_EQ(p->invalidAnim, 0);
    std::string m = cap.Messages();
    EXPECT_NE(m.find("Warning: Player basic (" + std::to_string(p->id) +
                     ") in state 4321: changed to invalid state 4321 (from state 0)\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("Changed to invalid action 4321"), std::string::npos) << m;
    EXPECT_NE(m.find("Changed to invalid animelem 9 within action 20"), std::string::npos) << m;
}

// ---------------------------------------------------------------- input ring

TEST(InputRingTest, ThirtyCodesOverwriteTheOldest) {
    // The codes run through slots 1 .. 12 and raise the flag bits after each round: push 0 gives
    // 1, push 11 gives 12, push 12 gives 17 and push 30 gives 39. None is 0, which means an empty
    // ring, and the 31 codes used all differ, so a lost or misplaced code shows.
    auto code = [](int i) { return 1 + i % 12 + 16 * (i / 12 % 4); };
    for (int pushes : {29, 30, 31}) {
        SCOPED_TRACE(pushes);
        PlayerInputRing r{};
        for (int i = 0; i < pushes; i++)
            PlayerInput_Push(&r, code(i));
        std::vector<int> got;
        for (int c; (c = PlayerInput_Next(&r)) != 0;)
            got.push_back(c);
        // At 29 pushes nothing is lost and the oldest code is number 0. At 30 one is lost and
        // reading starts at number 1, at 31 it starts at number 2. Each time 29 codes come out.
        int lost = pushes < 30 ? 0 : pushes - 29; // 29 codes fit
        ASSERT_EQ((int)got.size(), pushes - lost);
        EXPECT_EQ(got.front(), code(lost));
        EXPECT_EQ(got.back(), code(pushes - 1)) << "the newest code is kept";
    }
}

TEST(InputRingTest, EveryLowNibbleHasAHeldFlag) {
    // Codes 13-15 (never a key, but an AI release of slot 13 and polled codes can carry
    // them) keep the ring's indexes intact.
    PlayerInputRing r{};
    for (int c : {13, 14, 15, 12 | KEYCODE_RELEASE}) {
        SCOPED_TRACE(c);
        PlayerInput_Push(&r, c);
        // The low four bits of a code pick the held flag, so there must be sixteen flags although
        // the key slots end earlier. The fields checked next must still be 0, as a flag written
        // outside its array could land in one of them.
        EXPECT_EQ(r.held[c & 15], (c & KEYCODE_RELEASE) ? 0 : 1);
        EXPECT_EQ(r.disabled, 0);
        EXPECT_EQ(r.mirrored, 0);
        EXPECT_EQ(r.readIndex, 0);
        EXPECT_EQ(PlayerInput_Next(&r), c);
        EXPECT_EQ(r.readIndex, r.writeIndex);
        // Both indexes go back to 0 so that the next code again starts from the first cell, which
        // the check of readIndex against 0 relies on.
        r.readIndex = r.writeIndex = 0;
    }
    r.disabled = 1;
    PlayerInput_Push(&r, 5);
    EXPECT_EQ(PlayerInput_Next(&r), 0) << "disabled input takes nothing";
    r.disabled = 0;
    // 0x30 is the release bit and the polled bit with slot 0. Flags alone do not make a key event,
    // so nothing may enter the ring even though input is enabled again.
    PlayerInput_Push(&r, 0x30);
    EXPECT_EQ(PlayerInput_Next(&r), 0) << "a code without a slot";
}

TEST(InputRingTest, MirroringSwapsAHeldDirection) {
    // A change of mirroring pushes a release of the held direction and then a press of the
    // opposite one, both with the polled bit: forward held gives 0x32, then 0x24. With both
    // directions held the swap would change nothing, and with no change of mirroring or no
    // direction held there is nothing to push either.
    struct Case {
        int held;     // slots held before: 2 forward, 4 back, 6 both
        int mirrored; // before
        int on;       // asked
        std::vector<int> pushed;
    } cases[] = {
        {2, 0, 1, {0x20 | 0x10 | 2, 0x20 | 4}},
        {4, 0, 1, {0x20 | 0x10 | 4, 0x20 | 2}},
        {6, 0, 1, {}},
        {2, 1, 1, {}},
        {0, 1, 0, {}},
    };
    for (const Case &c : cases) {
        PlayerInputRing r{};
        r.mirrored = c.mirrored;
        // The held flags are set directly and not by pushing keys, so the ring is empty before the
        // call and everything read from it afterwards comes from the mirroring.
        r.held[2] = (c.held & 2) != 0 || c.held == 6;
        r.held[4] = (c.held & 4) != 0;
        PlayerInput_SetMirror(&r, c.on);
        EXPECT_EQ(r.mirrored, c.on);
        std::vector<int> got;
        for (int code; (code = PlayerInput_Next(&r)) != 0;)
            got.push_back(code);
        EXPECT_EQ(got, c.pushed);
    }
}

TEST(InputRingTest, KeyCodesMapToSlots) {
    // The position in this table is the slot number: 275 stands at index 2 and so maps to slot 2.
    // A release event keeps its slot and gains 16, which makes 18. A code that is not found gives
    // 0.
    int keys[KEYSLOT_COUNT] = {0, 273, 275, 274, 276, 97, 115, 100, 0x200 | 3, 120, 99, 13, 0};
    EXPECT_EQ(PlayerInput_MapKey(275, keys), 2);
    EXPECT_EQ(PlayerInput_MapKey(275 | 0x1000, keys), 18) << "a release event";
    EXPECT_EQ(PlayerInput_KeyStateCode(0x200 | 3), 0x1003) << "joystick codes look up as 0x1000 codes";
    EXPECT_EQ(PlayerInput_MapKey(0x280, keys), 12) << "an unset key";
    EXPECT_EQ(PlayerInput_MapKey(55, keys), 0);
    EXPECT_EQ(PlayerInput_IsButton(keys, 97), 1);
    // Key 13 sits in slot 11, whose bit is CMDKEY_BUTTON_S. It is not a button for the first
    // function and is one for the second, so callers must choose by whether start should count.
    EXPECT_EQ(PlayerInput_IsButton(keys, 13), 0);
    EXPECT_EQ(PlayerInput_IsButtonOrStart(keys, 13), 1);
    EXPECT_EQ(KeySlotToBits(4 | 0x10 | 0x20), CMDKEY_BACK | CMDKEY_RELEASE | INPUT_POLLED_BIT);
    EXPECT_EQ(KeySlotToBits(11), CMDKEY_BUTTON_S);
    EXPECT_EQ(KeySlotToBits(12 | 0x10), CMDKEY_RELEASE);
}

// ---------------------------------------------------------------- command matching

namespace {

// A command list read from command text (freed by the caller with CommandList_Free).
CommandList ReadCommands(const std::string &text) {
    CommandList list{};
    // The text goes through a real file because the parser opens one by name. Each call overwrites
    // the file, which is fine since the parser is closed before the function returns.
    tkt::WriteFile("test.cmd", text);
    TxtParse *tp = TP_Open("test.cmd");
    // An ASSERT cannot be used here, because it returns without a value and this function returns
    // a list. A failed open is recorded as a failure and gives back an empty list, in which
    // LabelOf finds nothing.
    EXPECT_NE(tp, nullptr);
    if (tp) {
        EXPECT_EQ(Cmd_Read(tp, &list), 1);
        TP_Free(tp);
    }
    return list;
}

int LabelOf(const CommandList &l, const char *name) {
    // The result is the label id of the entry and not its position in the list. The timers are
    // indexed by label id.
    for (int i = 0; i < l.count; i++)
        if (!std::strcmp(l.names[i], name)) return l.entries[i].labelId;
    return -1;
}

// Feeds one tick's code into a player's input (what the command step does), then the match.
struct Feeder {
    // Every case makes its own Feeder, so held keys, history, timers and the tick count all start
    // fresh. Ticks count from 1, as Step raises the number before it uses it.
    PlayerInputRing ring{};
    InputHistory hist{};
    uint8_t timers[128] = {};
    int last[128];
    int tick = 0;
    Feeder() {
        for (int &t : last)
            t = -1;
    }
    void Step(const CommandList &l, int code) {
        tick++;
        if (code) PlayerInput_Push(&ring, code);
        int c = PlayerInput_Next(&ring);
        // The held bits are taken after the push, which is where a key's held flag changes, so the
        // match already sees a key on the tick it goes down.
        hist.held = PlayerInput_HeldBits(&ring);
        // The timers run down before the match. A command with a buffer of one tick thus reads 1
        // after the step that recognised it, and 0 after the next step unless it is recognised
        // again. In the other order it would already be 0 when a test looks.
        for (uint8_t &t : timers)
            if (t) t--;
        // This must also run with code 0, for a tick without an event. Such a tick is what closes
        // a group of pending buttons and puts them into the history.
        Cmd_FeedKey(c, &hist, &ring, tick);
        Cmd_MatchAll(timers, last, &hist, &l, tick, CMDKIND_COMMAND);
    }
};

} // namespace

TEST(CommandMatchTest, RepeatedDirectionsNeedARelease) {
    CommandList l = ReadCommands("[Command]\nname = \"FF\"\ncommand = F, F\ntime = 10\n\n"
                                 "[Command]\nname = \"holdF\"\ncommand = /F\ntime = 1\n");
    const int ff = LabelOf(l, "FF"), hold = LabelOf(l, "holdF");
    // Code 2 is a press of forward, and 2 | 0x10 is its release. In the late row the presses fall
    // on ticks 1 and 13, 12 apart against a time of 10. In the last row a press of back between
    // the two breaks the sequence although the time would be enough.
    struct Case {
        const char *what;
        std::vector<int> codes; // one per tick
        bool ff;
    } cases[] = {
        {"press, release, press", {2, 2 | 0x10, 2}, true},
        {"press, press again without a release", {2, 2}, false},
        {"press, release, press too late", {2, 2 | 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, false},
        {"press, release, back, press", {2, 2 | 0x10, 4, 4 | 0x10, 2}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Feeder f;
        for (int code : c.codes)
            f.Step(l, code);
        EXPECT_EQ(f.timers[ff] > 0, c.ff);
    }
    // /F is true on every tick F is held, and not after its release.
    Feeder f;
    // One press and then empty steps keep the key held without new events. The timer reads 1 each
    // time because it runs down to 0 and the match sets it again within the same step.
    f.Step(l, 2);
    for (int t = 0; t < 4; t++) {
        f.Step(l, 0);
        EXPECT_EQ(f.timers[hold], 1) << t;
    }
    f.Step(l, 2 | 0x10);
    EXPECT_EQ(f.timers[hold], 0);
    CommandList_Free(&l);
}

TEST(CommandMatchTest, ButtonsOnConsecutiveTicksFormOneEntry) {
    CommandList l = ReadCommands("[Command]\nname = \"ab\"\ncommand = a+b\ntime = 1\n\n"
                                 "[Command]\nname = \"a\"\ncommand = a\ntime = 1\n");
    const int ab = LabelOf(l, "ab"), a = LabelOf(l, "a");
    Feeder f;
    f.Step(l, KEYSLOT_A);
    f.Step(l, KEYSLOT_A + 1);
    EXPECT_EQ(f.hist.write, 0) << "pending buttons wait for a tick without an event";
    f.Step(l, 0);
    ASSERT_EQ(f.hist.write, 1);
    EXPECT_EQ(f.hist.keys[0], CMDKEY_BUTTON_A | CMDKEY_BUTTON_B);
    // The entry carries tick 3, when the group was closed, and not the ticks 1 and 2 of the
    // presses. The joint entry satisfies both a+b and the plain a.
    EXPECT_EQ(f.hist.times[0], 3);
    EXPECT_GT(f.timers[ab], 0);
    EXPECT_GT(f.timers[a], 0);
    // With a tick between them they are two entries: a+b is not recognised.
    Feeder g;
    // The empty step closes the group after the first button, so the second one starts a new
    // group. The history ends with two entries of one button each.
    g.Step(l, KEYSLOT_A);
    g.Step(l, 0);
    g.Step(l, KEYSLOT_A + 1);
    g.Step(l, 0);
    EXPECT_EQ(g.hist.write, 2);
    EXPECT_EQ(g.timers[ab], 0);
    CommandList_Free(&l);
}

TEST(CommandMatchTest, AMotionWithDirectionsAndAButton) {
    CommandList l = ReadCommands("[Command]\nname = \"QCF_x\"\ncommand = ~D, DF, F, x\ntime = 15\n");
    const int qcf = LabelOf(l, "QCF_x");
    // The first row presses down, adds forward while down is held, lets go of down and presses x.
    // The closing 0 is needed because a button enters the history only on a tick without an event.
    // The slow row has the same keys, but x comes only after the command's time of 15 has run out.
    struct Case {
        const char *what;
        std::vector<int> codes;
        bool active;
    } cases[] = {
        {"down, down-forward, forward, x", {3, 2, 3 | 0x10, 8, 0}, true},
        {"without the release of down", {2, 8, 0}, false},
        {"too slow", {3, 2, 3 | 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Feeder f;
        bool seen = false;
        for (int code : c.codes) {
            f.Step(l, code);
            // The timer may have run down again by the last code, so it is enough that the command
            // was active after any one of the steps.
            seen = seen || f.timers[qcf] > 0;
        }
        EXPECT_EQ(seen, c.active);
    }
    CommandList_Free(&l);
}

// A command is recognised while its first element lies at most its time before its last:
// exactly that many ticks apart it is, one tick more it is not. The first element is D's press
// (tick 1) or its release (tick 2).
TEST(CommandMatchTest, ACommandInExactlyItsTimeAndOneTickLate) {
    CommandList l = ReadCommands("[Command]\nname = \"DF\"\ncommand = D, F\ntime = 6\n\n"
                                 "[Command]\nname = \"relDF\"\ncommand = ~D, F\ntime = 9\n");
    // Counting from the press at tick 1, forward at tick 7 is 6 ticks later and at tick 8 it is 7.
    // Counting from the release at tick 2, tick 11 is 9 later and tick 12 is 10. A limit that was
    // off by one would turn one row of each pair around.
    struct Case {
        const char *what, *name;
        int forwardAt; // the tick F is pressed
        bool active;
    } cases[] = {
        {"D, F in exactly 6", "DF", 7, true},
        {"D, F one tick late", "DF", 8, false},
        {"~D, F in exactly 9", "relDF", 11, true},
        {"~D, F one tick late", "relDF", 12, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int label = LabelOf(l, c.name);
        Feeder f;
        f.Step(l, KEYSLOT_DOWN);
        f.Step(l, KEYSLOT_DOWN | 0x10);
        // Step raises the tick itself, so the empty steps end one short of the target. For 7 they
        // bring the tick to 6 and the press of forward makes it 7.
        while (f.tick + 1 < c.forwardAt)
            f.Step(l, 0);
        f.Step(l, KEYSLOT_FORWARD);
        EXPECT_EQ(f.tick, c.forwardAt);
        EXPECT_EQ(f.timers[label] > 0, c.active);
    }
    CommandList_Free(&l);
}

TEST(CommandStepTest, BufferTimeRunsDownButNotInHitPause) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    CommandList l = ReadCommands("[Command]\nname = \"a\"\ncommand = a\ntime = 1\nbuffer.time = 5\n");
    const int a = LabelOf(l, "a");
    // The player borrows a list that lives in this test. The character's own list has to be put
    // back before this one is freed, or the player would keep a pointer to freed commands.
    p->commands = &l;
    // Only the command step runs, with the tick raised by hand. Nothing else counts the hit pause
    // down, so the test decides on which steps the player is paused.
    auto step = [&] {
        h.fight.tick++;
        Player_CommandStep(p);
    };
    h.Press(0, KEYSLOT_A);
    step();
    step(); // the entry is made on the tick after the press
    ASSERT_EQ(p->cmdActive[a], 5);
    step();
    EXPECT_EQ(p->cmdActive[a], 4);
    p->hitPauseTime = 3;
    for (int t = 0; t < 3; t++) {
        step();
        EXPECT_EQ(p->cmdActive[a], 4) << "hit pause tick " << t;
    }
    p->hitPauseTime = 0;
    step(); // the first tick after the pause still holds
    EXPECT_EQ(p->cmdActive[a], 4);
    step();
    EXPECT_EQ(p->cmdActive[a], 3);
    p->commands = &h.chr->commands;
    CommandList_Free(&l);
}

// A recognised command (buffer time 5) runs down by one a tick; during a Pause or SuperPause
// in which its player may not move it stops at 2 until the pause has run out. The pause of 7
// ticks counts down as the match's frame does it, before the tick: in its seventh tick it has run
// out.
TEST(CommandStepTest, ARecognisedCommandOutlastsAPauseItsPlayerCannotMoveIn) {
    struct Case {
        const char *what;
        int kind;        // the pause running: 0 Pause, 1 SuperPause
        int moveTime[2]; // the player's move time in a Pause and in a SuperPause
        int timers[8];   // after each tick from the one the pause starts in
    } cases[] = {
        {"a SuperPause the player may not move in", 1, {0, 0}, {4, 3, 2, 2, 2, 2, 1, 0}},
        {"a Pause the player may not move in", 0, {0, 0}, {4, 3, 2, 2, 2, 2, 1, 0}},
        {"a SuperPause the player moves in", 1, {0, 10}, {4, 3, 2, 1, 0, 0, 0, 0}},
        {"a Pause the player moves in (not in a SuperPause)", 0, {10, 0}, {4, 3, 2, 1, 0, 0, 0, 0}},
        {"a Pause while the player only may move in a SuperPause", 0, {0, 10}, {4, 3, 2, 2, 2, 2, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new harness, so that running timers and pauses from the case before do
        // not carry over.
        PlayerHarness h;
        ASSERT_TRUE(h.Ready());
        PlayerRec *p = h.p[0];
        CommandList l = ReadCommands("[Command]\nname = \"a\"\ncommand = a\ntime = 1\nbuffer.time = 5\n");
        const int a = LabelOf(l, "a");
        p->commands = &l;
        auto step = [&] {
            h.fight.tick++;
            Player_CommandStep(p);
        };
        h.Press(0, KEYSLOT_A);
        step();
        step(); // the entry is made on the tick after the press
        ASSERT_EQ(p->cmdActive[a], 5);
        // The pause starts with the timer at 5. A player that may not move goes 4, 3, 2 and then
        // stays at 2 while pause time is left. On the seventh tick the count reaches 0 and the
        // timer drops to 1, then to 0. Only the move time that belongs to the running kind of
        // pause counts, as the last case shows.
        h.fight.pause[c.kind].time = 7;
        p->pauseMoveTime[0] = c.moveTime[0];
        p->pauseMoveTime[1] = c.moveTime[1];
        for (int t = 0; t < 8; t++) {
            int &left = h.fight.pause[c.kind].time;
            // The index is chosen before the count-down, so on the seventh tick it still names the
            // pause although its time is already 0. The command step must therefore look at the
            // time left and not only at the index.
            h.round.pauseIndex = left > 0 ? c.kind : -1;
            if (left > 0) --left;
            step();
            EXPECT_EQ(p->cmdActive[a], c.timers[t]) << "tick " << t;
        }
        p->commands = &h.chr->commands;
        CommandList_Free(&l);
    }
}

TEST(CommandStepTest, MashingShortensTheTimeOnTheGround) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // Each key event while lying leaves three quarters of the time, rounded down: 60, 45, 33, 24.
    // Falling after an earlier fall leaves nine tenths: 60, 54, 48, 43. A first fall, or a player
    // not being hit, gains nothing.
    struct Case {
        const char *what;
        int stateType, moveType, fallcount;
        std::vector<int> expected; // recover time after each key event, from 60
    } cases[] = {
        {"lying", 4, 2, 0, {45, 33, 24}},
        {"falling after a fall", 3, 2, 1, {54, 48, 43}},
        {"falling, first fall", 3, 2, 0, {60, 60, 60}},
        {"not being hit", 4, 0, 0, {60, 60, 60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p->ghv.recovertime = 60;
        for (int v : c.expected) {
            // The state is written anew before every key event, so each one is judged under the
            // conditions of the case whatever the step before it did to the player.
            p->stateType = (StateType)(c.stateType);
            p->moveType = (MoveType)(c.moveType);
            p->ghv.fallcount = c.fallcount;
            p->ctrl = 0;
            h.Press(0, KEYSLOT_A + 2);
            Player_CommandStep(p);
            EXPECT_EQ(p->ghv.recovertime, v);
        }
        Player_CommandStep(p); // a tick without a key changes nothing
        EXPECT_EQ(p->ghv.recovertime, c.expected.back());
    }
}

// A human player's button (not a direction, not a computer's) asks the match to skip what a
// button skips, and a screen's wait for a button (wait state 1) takes it.
TEST(CommandStepTest, AHumansButtonAsksForTheSkipAndEndsAWait) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    // The counter is static so that the lambda can use it without a capture, and only a lambda
    // without captures converts to a plain function pointer. It is set to 0 on its own line, since
    // a static keeps its value when the test is repeated in one process.
    static int asked;
    asked = 0;
    h.fight.skipByButton = [](FightRec *) { ++asked; };
    h.Press(0, KEYSLOT_UP);
    Player_CommandStep(h.p[0]);
    EXPECT_EQ(asked, 0) << "a direction does not skip";
    h.Press(0, KEYSLOT_A);
    Player_CommandStep(h.p[0]);
    EXPECT_EQ(asked, 1);
    // The wait is armed with a timer of 9. A human's button must move the state on from 1 to 2 and
    // clear the timer, while the computer's button before it has to leave the state at 1.
    h.fight.waitState = 1;
    h.fight.waitTimer = 9;
    h.p[1]->aiOn = 1;
    h.Press(1, KEYSLOT_A);
    Player_CommandStep(h.p[1]);
    EXPECT_EQ(asked, 1) << "a computer's button skips nothing";
    EXPECT_EQ(h.fight.waitState, 1) << "nor ends a wait";
    h.Press(0, KEYSLOT_A);
    Player_CommandStep(h.p[0]);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(h.fight.waitState, 2);
    EXPECT_EQ(h.fight.waitTimer, 0);
    h.fight.waitState = 0;
    h.Press(0, KEYSLOT_A);
    Player_CommandStep(h.p[0]);
    EXPECT_EQ(h.fight.waitState, 0) << "no wait asked";
}

// ---------------------------------------------------------------- creation and checks

namespace {

// A sprite set and an animation set holding every required sprite and action except the
// first `missingSprites` and `missingActions`.
struct RequiredSets {
    SprSet sprites{};
    AnimSet *anims = nullptr;
    RequiredSets(int missingSprites, int missingActions) {
        static const int groups[] = {5000, 5001, 5002, 5010, 5011, 5012, 5020, 5030, 5031, 5032,
                                     5040, 5041, 5042, 5060, 5061, 5062, 5070, 5071, 5072};
        sprites.sprites = SlotArray_Create(200, (int)sizeof(SpriteRec));
        SpriteRec rec{};
        int skipped = 0;
        // Each group has images 0, 10 and 20, and groups 5030 to 5032 also have 30, 40 and 50.
        // That makes 16 groups with three sprites and 3 with six, 66 sprites in all.
        for (int g : groups)
            for (int n = 0; n <= 50; n += 10) {
                bool required = n <= 20 || (g >= 5030 && g <= 5032);
                if (g == 5020 && n > 20) required = false;
                if (!required) continue;
                SlotArray_Add(sprites.sprites, &rec, g, n);
            }
        // Remove the first ones of the engine's order.
        const int order[][2] = {{5000, 0},  {5001, 0},  {5002, 0},  {5000, 10}, {5001, 10}, {5002, 10},
                                {5000, 20}, {5001, 20}, {5002, 20}, {5010, 0},  {5011, 0}};
        // The sprites are removed in the order in which the check lists them: by image number
        // first, then by group. The table has 11 rows, so missingSprites must not be larger than
        // that.
        for (; skipped < missingSprites; skipped++) {
            int i = SlotArray_FindIndex(sprites.sprites, order[skipped][0], order[skipped][1]);
            if (i >= 0) SlotArray_Remove(i, sprites.sprites);
        }
        const int actions[] = {0,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,
                               105,  120,  121,  122,  130,  131,  132,  140,  141,  142,  150,  151,
                               152,  5000, 5001, 5002, 5005, 5006, 5007, 5010, 5011, 5012, 5015, 5016,
                               5017, 5020, 5021, 5022, 5025, 5026, 5027, 5030, 5040, 5050, 5070, 5080,
                               5090, 5100, 5160, 5170, 5110, 5120, 5200, 5210, 5300};
        std::string air;
        // The actions stand in the order of the check's list, so starting further on leaves out
        // the first ones. With 9 missing the file begins at action 43. Each action written has a
        // single element, which is enough for it to exist.
        for (size_t i = (size_t)missingActions; i < sizeof actions / sizeof actions[0]; i++)
            air += "[Begin Action " + std::to_string(actions[i]) + "]\n0,0, 0,0, 1\n";
        tkt::WriteFile("required.air", air);
        TxtParse *tp = TP_Open("required.air");
        anims = tp ? AIR_Parse(tp) : nullptr;
        if (tp) TP_Free(tp);
    }
    ~RequiredSets() {
        SlotArray_Free(sprites.sprites);
        AnimSet_Free(anims);
    }
};

} // namespace

TEST(CreationTest, MissingRequiredSpritesAndActionsAreListed) {
    // A list names at most eight entries and then says "(more)". Eight missing sprites fill it
    // without that word, ten add it, and nine missing actions show the first eight and add it.
    struct Case {
        int sprites, actions;
        const char *spriteList; // null: no sprite lines
        const char *actionList;
    } cases[] = {
        {0, 0, nullptr, nullptr},
        {8, 0, "5000,0, 5001,0, 5002,0, 5000,10, 5001,10, 5002,10, 5000,20, 5001,20\n", nullptr},
        {10, 0, "5000,0, 5001,0, 5002,0, 5000,10, 5001,10, 5002,10, 5000,20, 5001,20 (more)\n", nullptr},
        {1, 9, "5000,0\n", "0, 10, 11, 12, 20, 21, 40, 41 (more)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sprites << " sprites, " << c.actions << " actions missing");
        Capture cap;
        RequiredSets sets(c.sprites, c.actions);
        ASSERT_NE(sets.anims, nullptr);
        CharData chr{};
        std::snprintf(chr.name, sizeof chr.name, "Lacking");
        chr.sprites = &sets.sprites;
        chr.anims = sets.anims;
        chr.consts.v[CONST_DATA_LIFE].i = 1000;
        chr.consts.v[CONST_DATA_DEFENCE].i = 100;
        // The character is built by hand, so life and defence are set above instead of coming from
        // a file. There is no fight here: the player is made with a null record.
        PlayerRec *p = Player_Create(&chr, nullptr);
        ASSERT_NE(p, nullptr) << cap.Errors();
        std::string id = std::to_string(p->id);
        EXPECT_EQ(Char_CheckRequired(p), c.sprites == 0 && c.actions == 0);
        std::string want;
        if (c.spriteList) want += "Lacking (" + id + ") missing required sprites:\n" + c.spriteList;
        if (c.actionList) want += "Lacking (" + id + ") missing required animation actions:\n" + c.actionList;
        std::string got = cap.Messages();
        EXPECT_NE(got.find(want), std::string::npos) << got;
        // A list with nothing missing must leave out its heading as well, so the absence of the
        // heading is checked and not only that of the entries.
        if (!c.spriteList) {
            EXPECT_EQ(got.find("sprites:"), std::string::npos) << got;
        }
        if (!c.actionList) {
            EXPECT_EQ(got.find("actions:"), std::string::npos) << got;
        }
        // The player goes first: freeing it hands what it learned back to the character. Only then
        // can the character's hints be freed, and the sprites and animations follow when the sets
        // go out of scope.
        Player_Free(p);
        AIHints_Free(&chr.aiHints);
    }
}

TEST(CreationTest, APlayerStartsFromItsCharacterAndGivesBackWhatItLearned) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    EXPECT_EQ(p->chr, h.chr);
    EXPECT_STREQ(p->name, "basic");
    EXPECT_EQ(p->teamSideIndex, 0);
    EXPECT_NE(p->id, h.p[1]->id);
    EXPECT_EQ(p->palFx, &p->ownPalFx);
    EXPECT_EQ(p->ownPalFx.colour, 256);
    EXPECT_NE(p->projs, nullptr);
    EXPECT_EQ(p->lifeMax, 1000);
    EXPECT_EQ(p->ownPowerMax, 3000);
    EXPECT_EQ(PlayerHarness::Action(p), 0);
    // What a player learned reaches the character when it is freed, and the next player.
    AIRecord rec{};
    rec.stateno = 4242;
    rec.labels[0] = -1;
    AIHints *own = AI_PlayerHints(p);
    ASSERT_NE(own, nullptr);
    // The record goes into the player's own hints. The character's list must not have it yet,
    // which shows that the two are separate until the player is freed.
    ASSERT_GE(SlotArray_Add(own->lists[0], &rec, 0, 4242), 0);
    EXPECT_EQ(SlotArray_Find(h.chr->aiHints.lists[0], 0, 4242), nullptr);
    // Without a character the result is a bare record that has no AI data.
    PlayerRec *bare = Player_Create(nullptr, &h.fight);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->bare, 1);
    EXPECT_EQ(bare->ai, nullptr);
    Player_Free(bare);
    Player_Free(p);
    // The freed player is taken out of both places that still point to it, its harness pointer and
    // table slot 1, before another player is made.
    h.p[0] = nullptr;
    h.players.slots[1] = nullptr;
    EXPECT_NE(SlotArray_Find(h.chr->aiHints.lists[0], 0, 4242), nullptr);
    PlayerRec *next = Player_Create(h.chr, &h.fight);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(SlotArray_Find(AI_PlayerHints(next)->lists[0], 0, 4242), nullptr);
    Player_Free(next);
    h.p[0] = Player_Create(h.chr, &h.fight); // for the harness to free
}

TEST(CreationTest, UnlinkingAPlayerClearsWhatPointsAtIt) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *gone = h.p[1], *stay = h.p[0];
    // Every kind of link is set up by hand: the two opponent pointers, a bind and a borrowed set
    // of states. Unlinking has to find and clear each of them in the other player's record.
    stay->p2 = gone;
    stay->enemyNear = gone;
    stay->bindTarget = PlayerRef{1, gone->id, gone->index, 0};
    stay->bindTime = -1;
    stay->bindX = 5;
    StateOwner o{gone->index, gone->ownStates, gone->chr, gone->anims};
    Player_SetCustomState(stay, &o);
    // Only the links are cut. The record itself stays allocated and still belongs to the harness,
    // which frees it at the end.
    EXPECT_EQ(Player_Unlink(gone), 1);
    EXPECT_EQ(stay->p2, nullptr);
    EXPECT_EQ(stay->enemyNear, nullptr);
    EXPECT_EQ(stay->bindTime, 0);
    EXPECT_EQ(stay->bindTarget.valid, 0);
    EXPECT_EQ(stay->bindX, 0.0f);
    EXPECT_EQ(stay->customOwner, -1);
}

TEST(CreationTest, TheAILevelFollowsTheRamps) {
    tkt::TestFight f;
    FightRec &w = f.fight;
    // A ramp gives a start and an end point, each as matches passed and the levels added there.
    // With {2, 0, 4, 2} and difficulty 4, match 3 has two matches behind it and adds 0, match 4
    // adds 1, and match 5 and later add 2. The sum is kept within 1 .. 8, so 4 + 7 gives 8 and 4 -
    // 7 gives 1.
    struct Case {
        const char *what;
        int difficulty, survival, human, team, match, survivalMatch;
        AIRamp ramp;
        int rampIndex, expected;
    } cases[] = {
        {"arcade match 1", 4, 0, 1, 0, 1, 0, {2, 0, 4, 2}, 0, 4},
        {"arcade match 3", 4, 0, 1, 0, 3, 0, {2, 0, 4, 2}, 0, 4},
        {"arcade match 4", 4, 0, 1, 0, 4, 0, {2, 0, 4, 2}, 0, 5},
        {"arcade match 5", 4, 0, 1, 0, 5, 0, {2, 0, 4, 2}, 0, 6},
        {"arcade match 9", 4, 0, 1, 0, 9, 0, {2, 0, 4, 2}, 0, 6},
        {"pushed to 11", 4, 0, 1, 0, 9, 0, {2, 0, 4, 7}, 0, 8},
        {"pushed to -3", 4, 0, 1, 0, 1, 0, {2, -7, 4, 0}, 0, 1},
        {"team ramp", 4, 0, 1, 1, 5, 0, {0, 1, 1, 3}, 1, 7},
        {"the arcade ramp does not serve a team", 4, 0, 1, 1, 5, 0, {0, 1, 1, 3}, 0, 4},
        {"survival starts at 4", 1, 1, 1, 0, 1, 6, {0, 0, 10, 4}, 2, 6},
        {"difficulty 7 without a ramp", 7, 0, 0, 0, 1, 0, {0, 0, 0, 0}, 0, 7},
        {"without a human side no ramp", 4, 0, 0, 0, 5, 0, {2, 0, 4, 2}, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are set back to their neutral values before the case's own are written.
        // Done later, this would wipe them, and left out, the ramp of an earlier case could still
        // act.
        FightRec_Init(&w);
        MatchRules_InitNeutral(&f.rules);
        f.rules.difficulty = c.difficulty;
        w.survival = c.survival;
        w.humanSideSet = c.human;
        w.computerTeam = c.team;
        w.matchNo = c.match;
        w.survivalMatch = c.survivalMatch;
        // Only the ramp at this index is filled: 0 for arcade, 1 for teams and 2 for survival. The
        // two team rows share a ramp and differ only in the index, which gives 7 at index 1 and
        // leaves the difficulty of 4 unchanged at index 0.
        f.rules.aiRamps[c.rampIndex] = c.ramp;
        EXPECT_EQ(Player_AILevel(&w), c.expected);
    }
}
