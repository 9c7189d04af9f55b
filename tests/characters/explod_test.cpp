// Explods, game sounds and the debug overlay's texts on the two-player harness of the
// generated character: explods made by the explod and modifyexplod controllers run for a
// player (their warnings in the message ring), their ticks (removal, pauses, hit pauses,
// binds), the lists' index of their live slots (the work of a tick over a list), the stereo pan table and
// channel keys, sound volumes on the dummy audio driver.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/playerdraw.h"
#include "engine/graphics/anim.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/statelang/statedef.h"
#include "tests/common/testfight.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/characters/player_harness.h"
#include "tests/common/files.h"
#include "tests/common/sound_fixtures.h"

namespace {

using chartest::Capture;
using chartest::PlayerHarness;

// A random generator the test sets: values taken in turn from a list.
std::vector<int> g_randValues;
// Counts every draw and never wraps by itself; NextRand takes it modulo the list's length. SetUp
// sets it back to 0, so a test starts at the first value it pushes.
size_t g_randNext = 0;
// Stands in for the fight's generator and ignores the fight it is given. An empty list gives 0 on
// every draw, which also keeps the modulo below from dividing by zero.
int NextRand(FightRec *) {
    if (g_randValues.empty()) return 0;
    return g_randValues[g_randNext++ % g_randValues.size()];
}

// Each test gets a fresh harness and a list of 16 slots. The parsers and state tables that Run
// makes stay in the two vectors until TearDown, so nothing parsed is freed while a test still
// ticks its explods.
class ExplodTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h = std::make_unique<PlayerHarness>();
        ASSERT_TRUE(h->Ready());
        list = Explod_NewList(16);
        ASSERT_NE(list, nullptr);
        h->fight.explods = list;
        // From here a draw made through the fight's rand is predictable: 0 unless the test fills
        // g_randValues.
        h->fight.rand = NextRand;
        g_randValues.clear();
        g_randNext = 0;
        p = h->p[0];
        q = h->p[1];
    }
    void TearDown() override {
        // Teardown goes against the order of building: the tables were read from the parsers and
        // go first, then the parsers, then the list, and the harness with its players and fight
        // last.
        for (StateTable *t : tables)
            State_FreeTable(t);
        for (TxtParse *tp : parsers)
            TP_Free(tp);
        Explod_FreeList(list);
        h.reset();
    }

    // Runs one controller with the given lines for player `who` (with its relations).
    void Run(PlayerRec *who, const std::string &lines) {
        // The number of parsers opened so far names the file (states0.cns, states1.cns and so on),
        // so a later Run does not write over a file whose parser is still open.
        std::string path = "states" + std::to_string(parsers.size()) + ".cns";
        // A failed ASSERT leaves Run alone, not the test that called it. The test goes on with
        // whatever the list then holds, which is why callers check the result of Only() before
        // using it.
        ASSERT_TRUE(tkt::WriteFile(path, "[Statedef 990]\n\n[State 990, c]\ntrigger1 = 1\n" + lines + "\n"));
        TxtParse *tp = TP_OpenEx(path.c_str(), TP_MODE_LINES);
        ASSERT_NE(tp, nullptr);
        parsers.push_back(tp);
        StateTable *t = State_ReadAll(tp, who->chr, SCtrl_Reader());
        ASSERT_NE(t, nullptr) << lines << "\n" << log.Errors();
        tables.push_back(t);
        StateDef *d = State_Find(t, 990);
        ASSERT_NE(d, nullptr);
        // State 990 is never entered: its first controller is taken from the table and run
        // directly on the player, so the state the player is in does not change for the test.
        StateController *c = (StateController *)SlotArray_At(d->controllers, 0);
        PlayerRelations rel;
        Player_BuildRelations(&rel, who);
        SCtrl_Run(who, c, &rel);
    }
    // The one live explod of the list (the test fails unless there is exactly one).
    Explod *Only() {
        // This has to be an EXPECT, since ASSERT macros only work in functions returning void.
        // With several live explods the failure is recorded and the lowest live slot is still
        // returned; with none, nullptr.
        EXPECT_EQ(list->count, 1);
        for (int i = 0; i < list->capacity; i++)
            if (list->items[i].active) return &list->items[i];
        return nullptr;
    }
    // Ticks the explod list and nothing else: players do not move and their hit pause is not run
    // down by a player update, so tests change those fields by hand between calls.
    void Update(int ticks = 1) {
        for (int t = 0; t < ticks; t++)
            Explod_UpdateAll(&h->fight, list);
    }
    // Looks for a part of the text in all the captured messages, so the wording around a warning
    // does not matter.
    bool Warned(const char *text) { return log.Messages().find(text) != std::string::npos; }

    Capture log;
    std::unique_ptr<PlayerHarness> h;
    ExplodList *list = nullptr;
    PlayerRec *p = nullptr;
    PlayerRec *q = nullptr;
    std::vector<StateTable *> tables;
    std::vector<TxtParse *> parsers;
};

TEST_F(ExplodTest, RemoveTimes) {
    // 0: removed on its first update, before its animation ever moves.
    Run(p, "type = Explod\nanim = 0\nremovetime = 0");
    Explod *e = Only();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->anim->elapsed, 0);
    Update();
    EXPECT_EQ(list->count, 0);
    // The pointer can still be read after the removal because it points into the list's own array
    // of slots: removing clears the active mark and leaves the record in place.
    EXPECT_EQ(e->active, 0);
    EXPECT_EQ(e->anim->elapsed, 0) << "not advanced";
    // -1: kept until removed by id.
    Run(p, "type = Explod\nanim = 0\nid = 3\nremovetime = -1");
    Update(500);
    EXPECT_EQ(list->count, 1);
    Run(p, "type = RemoveExplod\nid = 3");
    EXPECT_EQ(list->count, 0);
    // -2 (the default) and illegal values: the length of the action (stand: 44 ticks).
    struct Case {
        const char *lines;
        bool warns;
    } cases[] = {{"", false}, {"removetime = -2", false}, {"removetime = -9", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        log.ClearErrors();
        Run(p, std::string("type = Explod\nanim = 0\n") + c.lines);
        EXPECT_EQ(Warned("Illegal removetime for explod"), c.warns) << log.Messages();
        e = Only();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->removeTime, 44);
        // The remove time is compared with the age before the age moves on. After 44 updates the
        // explod has age 44 and is still there; the 45th update finds 44 reached and removes it.
        // By the same rule a remove time of 0 ends on the first update.
        Update(44);
        EXPECT_EQ(list->count, 1);
        Update();
        EXPECT_EQ(list->count, 0);
    }
    // An endless action: -1 - age, i.e. never.
    Run(p, "type = Explod\nanim = 11");
    EXPECT_EQ(Only()->removeTime, -1);
}

TEST_F(ExplodTest, RandomSpreadAndItsWarning) {
    // A spread of n covers n + 1 whole offsets, and an odd n puts the extra one on the negative
    // side: 5 gives -3 .. 2, and 1 gives -1 .. 0. The same ranges are expected for both facings,
    // so the random offset is not mirrored with the player.
    struct Case {
        int random;
        int low, high;
    } cases[] = {{5, -3, 2}, {10, -5, 5}, {0, 0, 0}, {1, -1, 0}};
    // Each explod draws x, then y: x takes 0 .. 39 in turn, y 0.
    for (int v = 0; v < 40; v++) {
        // This makes 80 values. The 40 explods of a case draw two each and use up the whole list,
        // so the modulo in NextRand starts the next case at x = 0 again without a reset.
        g_randValues.push_back(v);
        g_randValues.push_back(0);
    }
    for (int facing : {1, -1}) {
        p->facing = facing;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.random);
            SCOPED_TRACE(facing);
            // Both start far outside any expected offset, so the first explod sets them. Forty
            // draws are more than enough to reach both ends of the widest spread, which has 11
            // offsets.
            int low = 1000, high = -1000;
            for (int i = 0; i < 40; i++) {
                Run(p, "type = Explod\nanim = 0\npostype = p1\nrandom = " + std::to_string(c.random) + ", 0");
                Explod *e = Only();
                ASSERT_NE(e, nullptr);
                int dx = (int)(e->pos.x - p->pos.x);
                low = std::min(low, dx);
                high = std::max(high, dx);
                EXPECT_DOUBLE_EQ(e->pos.y, p->pos.y) << "no y spread";
                // Needed on every turn: Only() accepts just one live explod, and 40 of them would
                // not fit into the 16 slots.
                Explod_ClearList(list);
            }
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        }
    }
    log.ClearErrors();
    Run(p, "type = Explod\nanim = 0\npostype = p1\nrandom = -4, -4");
    EXPECT_TRUE(Warned("negative explod random param"));
    EXPECT_DOUBLE_EQ(Only()->pos.x, p->pos.x) << "a negative spread counts as 0";
}

TEST_F(ExplodTest, PositionAndFacingByThePlayersFacing) {
    // The horizontal mirror follows the product of the two facings: 1 and -1 give flip 1, while -1
    // and -1 cancel out to 0. Velocity x, in contrast, is turned by the player's facing alone.
    struct Case {
        int playerFacing, facing;
        int flip;
    } cases[] = {{1, 1, 0}, {1, -1, 1}, {-1, 1, 1}, {-1, -1, 0}};
    for (const Case &c : cases) {
        // Gives each case its own number in a failure message: 11, 9, -9 and -11.
        SCOPED_TRACE(c.playerFacing * 10 + c.facing);
        Explod_ClearList(list);
        p->facing = c.playerFacing;
        Run(p, "type = Explod\nanim = 0\npostype = p1\npos = 30, -20\nvel = 2, -1\nvfacing = -1\nfacing = " +
                   std::to_string(c.facing));
        Explod *e = Only();
        ASSERT_NE(e, nullptr);
        EXPECT_DOUBLE_EQ(e->pos.x, p->pos.x + 30 * c.playerFacing) << "pos x is forward of the player";
        EXPECT_DOUBLE_EQ(e->pos.y, -20);
        EXPECT_DOUBLE_EQ(e->vel.x, 2 * c.playerFacing);
        // Every case also sets vfacing = -1, which adds the bit of value 2, so the full flip is 2
        // or 3.
        EXPECT_EQ(e->flip, c.flip | 2);
        EXPECT_EQ(e->ownerId, p->id);
    }
    log.ClearErrors();
    // Three illegal values in one controller: all three warnings are expected, so reading must not
    // stop at the first one.
    Run(p, "type = Explod\nanim = 0\nfacing = 2\nvfacing = 0\nid = -3");
    for (const char *w : {"explod facing param must be 1 or -1", "explod vfacing param must be 1 or -1",
                          "negative explod ID"})
        EXPECT_TRUE(Warned(w)) << w;
    log.ClearErrors();
    Run(p, "type = Explod\nanim = -5");
    EXPECT_TRUE(Warned("illegal explod animno"));
    // The count is taken here instead of being written as a number, because the runs with illegal
    // values above are not cleared away and may have left explods in the list.
    size_t before = list->count;
    Run(p, "type = Explod\nanim = 4321");
    EXPECT_EQ((size_t)list->count, before) << "a missing action makes nothing";
}

TEST_F(ExplodTest, BindsAndTheirWarnings) {
    // Bound to the player itself: follows it (with its draw offset) while the bind time lasts.
    Run(p,
        "type = Explod\nanim = 0\npostype = p1\npos = 10, -30\nbindtime = 3\nbindid = -1\nremovetime = -1");
    Explod *e = Only();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bind.valid, 1);
    EXPECT_EQ(e->bind.id, p->id);
    // The player walks from -70 in steps of 4. The explod follows the first three steps to -58,
    // which with its offset of 10 makes -48. The player goes on to -50, so an explod still bound
    // after five ticks would be at -40.
    for (int t = 0; t < 5; t++) {
        p->pos.x += 4;
        Update();
    }
    EXPECT_EQ(e->bindTime, 0);
    EXPECT_DOUBLE_EQ(e->pos.x, -70 + 12 + 10) << "followed for three ticks, then stayed";
    EXPECT_DOUBLE_EQ(e->pos.y, -30);
    // Bound to the other player by id; that player leaves: the explod stays, its time runs down.
    Explod_ClearList(list);
    Run(p, "type = Explod\nanim = 0\npostype = p1\nbindtime = 10\nremovetime = -1\nbindid = " +
               std::to_string(q->id));
    e = Only();
    ASSERT_NE(e, nullptr);
    Update();
    EXPECT_DOUBLE_EQ(e->pos.x, q->pos.x);
    Player_SetActive(q->fight->players, q->index, 0);
    // The move comes after the player has left, so it must not reach the explod: one that still
    // followed would be at 0 and not at 70.
    q->pos.x = 0;
    Update(2);
    EXPECT_DOUBLE_EQ(e->pos.x, 70) << "where the player last was";
    // One update before the player left and two after it: 10 - 3 = 7. The bind time runs down at
    // the same rate whether or not its player is there.
    EXPECT_EQ(e->bindTime, 7);
    Player_SetActive(q->fight->players, q->index, 1);
    // Warnings: a screen-space bind, an unknown id, an illegal bind time.
    struct Case {
        const char *lines;
        const char *warning;
    } cases[] = {
        {"space = screen\npostype = left\nbindid = -1", "Explod in screen space cannot be bound to a player"},
        {"bindid = 99", "bindid 99 not found for explod"},
        {"bindtime = -3", "Illegal bindtime for explod"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        // Clearing at the start of a turn, not at its end, leaves the last case's explod alive
        // after the loop, where its bind time is checked.
        Explod_ClearList(list);
        log.ClearErrors();
        Run(p, std::string("type = Explod\nanim = 0\n") + c.lines);
        EXPECT_TRUE(Warned(c.warning)) << log.Messages();
        e = Only();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->bind.valid, 0);
    }
    EXPECT_EQ(Only()->bindTime, -1) << "an illegal bind time binds forever";
    // A screen-space explod keeps its position.
    Explod_ClearList(list);
    Run(p, "type = Explod\nanim = 0\nspace = screen\npostype = left\npos = 5, 6\nbindid = -1\nbindtime = -1");
    e = Only();
    // A copy, not a reference: it has to keep the position from before the player moves 50 to the
    // side, a step that a bind would have passed on to the explod.
    ScaledVec at = e->pos;
    p->pos.x += 50;
    Update(3);
    EXPECT_DOUBLE_EQ(e->pos.x, at.x);
    EXPECT_DOUBLE_EQ(e->pos.y, at.y);
}

TEST_F(ExplodTest, PausesAndHitPausesHoldExplods) {
    // A SuperPause: moving for 2 ticks of age, then held; held explods do not age.
    Run(p, "type = Explod\nanim = 0\nremovetime = -1\nsupermovetime = 2\nvel = 1, 0\npostype = p1");
    Explod *e = Only();
    ASSERT_NE(e, nullptr);
    // The tests use three values of this field: 1 holds explods by their SuperPause move time, 0
    // by their Pause move time, and -1 means no pause is running.
    h->round.pauseIndex = 1;
    Update(10);
    // Ten updates give age 3, not 2: the explod is ticked at ages 0, 1 and 2 and held once its age
    // is past the move time of 2. The first of these three ticks does not move it, so at velocity
    // 1 it ends 2 forward.
    EXPECT_EQ(e->age, 3);
    EXPECT_EQ(e->anim->elapsed, 3);
    EXPECT_DOUBLE_EQ(e->pos.x, p->pos.x + 2) << "moves from its second tick on";
    h->round.pauseIndex = 0;
    Update();
    EXPECT_EQ(e->age, 3) << "its Pause move time is 0";
    h->round.pauseIndex = -1;
    Update();
    EXPECT_EQ(e->age, 4);
    // -2: the remove time; supermove = 1 likewise; -1 never held.
    struct Case {
        const char *lines;
        // The two times are set apart from each other: in the second case supermove takes over the
        // remove time of 20 while the Pause time stays at 0.
        int super, pause;
    } cases[] = {
        {"removetime = 20\nsupermovetime = -2\npausemovetime = -2", 20, 20},
        {"removetime = 20\nsupermove = 1", 20, 0},
        {"removetime = -1\nsupermovetime = -1\npausemovetime = 5", -1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        Explod_ClearList(list);
        Run(p, std::string("type = Explod\nanim = 0\n") + c.lines);
        e = Only();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->superMoveTime, c.super);
        EXPECT_EQ(e->pauseMoveTime, c.pause);
    }
    // The pointer still refers to the last case's explod, with a super move time of -1. Its remove
    // time is -1 as well, so it lives through all 30 updates and its age counts them.
    h->round.pauseIndex = 1;
    Update(30);
    EXPECT_EQ(e->age, 30) << "move time -1: never held";
    h->round.pauseIndex = -1;
    // The owner's hit pause holds the explods that do not ignore it (an owner of id 0, like the
    // display elements, holds none: the second player's id is never 0).
    Explod_ClearList(list);
    ASSERT_NE(q->id, 0);
    Run(q, "type = Explod\nanim = 0\nid = 1\nremovetime = -1\nignorehitpause = 0");
    // Leaving out ignorehitpause makes the explod ignore the hit pause. It ages to 3 while its
    // neighbour with the value 0 stays at age 0.
    Run(q, "type = Explod\nanim = 0\nid = 2\nremovetime = -1");
    q->hitPauseTime = 5;
    Update(3);
    // FindIndex looks up the explod's id together with its owner's id. Its result is used as an
    // index at once, so these lines rely on the explod being there.
    EXPECT_EQ(list->items[Explod_FindIndex(list, 1, q->id)].age, 0);
    EXPECT_EQ(list->items[Explod_FindIndex(list, 2, q->id)].age, 3);
    q->hitPauseTime = 0;
    Update();
    EXPECT_EQ(list->items[Explod_FindIndex(list, 1, q->id)].age, 1);
}

TEST_F(ExplodTest, ModifyExplod) {
    Run(p, "type = Explod\nanim = 0\nid = 5\npostype = p1\npos = 10, -10\nvel = 1, 0\nremovetime = "
           "-1\nbindtime = 0");
    Run(p, "type = Explod\nanim = 0\nid = 6\npostype = p1\nremovetime = -1");
    Run(q, "type = Explod\nanim = 0\nid = 5\npostype = p1\nremovetime = -1");
    // The other two explods each differ from this one in a single way, one by id and one by owner,
    // so a change that matches too widely shows up in one of them. The pointers stay good because
    // no slot is freed in this test.
    Explod *mine = &list->items[Explod_FindIndex(list, 5, p->id)];
    Explod *other = &list->items[Explod_FindIndex(list, 6, p->id)];
    Explod *theirs = &list->items[Explod_FindIndex(list, 5, q->id)];
    const ScaledVec pos = mine->pos, vel = mine->vel;
    const int flip = mine->flip, space = mine->space;
    // Without postype: no position, velocity, facing or space change.
    Run(p, "type = ModifyExplod\nid = 5\nscale = 2, 3\nfacing = -1\nspace = screen\nangle = 45\nsprpriority "
           "= 4");
    EXPECT_DOUBLE_EQ(mine->pos.x, pos.x);
    EXPECT_DOUBLE_EQ(mine->vel.x, vel.x);
    EXPECT_EQ(mine->flip, flip);
    EXPECT_EQ(mine->space, space);
    EXPECT_DOUBLE_EQ(mine->scaleX, 2);
    EXPECT_DOUBLE_EQ(mine->scaleY, 3);
    EXPECT_DOUBLE_EQ(mine->angle, 45);
    EXPECT_EQ(mine->anim->drawPriority, 4);
    EXPECT_EQ(mine->removeTime, -1) << "not given: unchanged";
    EXPECT_DOUBLE_EQ(other->scaleX, 1) << "another id";
    EXPECT_DOUBLE_EQ(theirs->scaleX, 1) << "another player's";
    EXPECT_EQ(mine->bindTime, 0);
    // With postype: placed again; a bind time of 0 becomes 1.
    p->facing = -1;
    // The player now faces left, so 20 forward is x - 20. The lines name no velocity, yet the old
    // one of 1 falls back to 0: placing an explod again also sets its velocity again.
    Run(p, "type = ModifyExplod\nid = 5\npostype = p1\npos = 20, 0");
    EXPECT_DOUBLE_EQ(mine->pos.x, p->pos.x - 20);
    EXPECT_DOUBLE_EQ(mine->vel.x, 0);
    EXPECT_EQ(mine->bindTime, 1);
    // id -1 (the default): all of the player's.
    Run(p, "type = ModifyExplod\nremovetime = 7");
    EXPECT_EQ(mine->removeTime, 7);
    EXPECT_EQ(other->removeTime, 7);
    EXPECT_EQ(theirs->removeTime, -1);
}

TEST_F(ExplodTest, ListOperations) {
    ExplodList *small = Explod_NewList(2);
    ASSERT_NE(small, nullptr);
    AnimSet *anims = h->chr->anims;
    EXPECT_EQ(Explod_AllocAnim(p->sprites, small, 0, anims), 0);
    // A failed allocation must not use up a slot: the sprite made next still gets slot 1 of the
    // two.
    EXPECT_EQ(Explod_AllocAnim(p->sprites, small, 12345, anims), -1) << "missing action";
    EXPECT_EQ(Explod_AllocSprite(0, 0, small, p->sprites), 1);
    EXPECT_EQ(Explod_AllocText(small, "full", nullptr, 0, 1, 256, 256, 256), -1) << "full list";
    EXPECT_EQ(Explod_AllocSprite(9999, 9999, small, p->sprites), -1);
    Explod_RemoveAt(small, 0);
    std::string longText(100, 'x');
    // The slot just freed is taken again. The text of 100 characters is not refused but cut to 63.
    EXPECT_EQ(Explod_AllocText(small, longText.c_str(), nullptr, 0, 1, 256, 256, 256), 0);
    EXPECT_EQ(std::string(small->items[0].text).size(), 63u);
    EXPECT_EQ(small->count, 2);
    // The allocation calls take no owner, so it is written in by hand. Both explods belong to
    // owner 4, but only slot 1 asks to go when its owner is hit, so one remains.
    small->items[0].ownerId = small->items[1].ownerId = 4;
    small->items[1].removeOnGetHit = 1;
    Explod_RemoveOnGetHit(small, 4);
    EXPECT_EQ(small->count, 1);
    EXPECT_EQ(Explod_CountById(small, -1, 4), 1);
    Explod_ClearList(small);
    EXPECT_EQ(small->count, 0);
    Explod_FreeList(small);
    // The free, clear and update calls must accept a null list and do nothing.
    Explod_FreeList(nullptr);
    Explod_ClearList(nullptr);
    Explod_UpdateAll(FightRec_Neutral(), nullptr);
}

TEST_F(ExplodTest, UnlinkPlayerCopiesWhatItShares) {
    Run(p, "type = Explod\nanim = 0\nbindid = -1\nbindtime = -1\nremovetime = -1");
    Explod *e = Only();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->palFXSource, p->palFx) << "ownpal 0 shares the player's effect and remap";
    EXPECT_EQ(e->remap, p->remap);
    // Changed through the player's record after the explod was made. Finding 40 in the explod's
    // own effect later shows that the values are copied at the unlinking, not when the explod was
    // created.
    p->palFx->addR = 40;
    // Afterwards the explod must hold no pointer into the player: the bind is dropped, and the
    // effect and remap pointers turn to the explod's own copies.
    Explod_UnlinkPlayer(p, list);
    EXPECT_EQ(e->bind.valid, 0);
    EXPECT_EQ(e->bindTime, 0);
    EXPECT_EQ(e->palFXSource, &e->ownPalFX);
    EXPECT_EQ(e->ownPalFX.addR, 40);
    EXPECT_EQ(e->remap, &e->ownRemap);
    // ownpal with a remap to a palette of the character.
    Explod_ClearList(list);
    log.ClearErrors();
    Run(p, "type = Explod\nanim = 0\nownpal = 1\nremappal = 1, 3");
    e = Only();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->remap, &e->ownRemap);
    ASSERT_EQ(e->ownRemap.count, 1);
    EXPECT_EQ(e->ownRemap.entries[0].dstNumber, 3);
    Run(p, "type = Explod\nanim = 0\nownpal = 1\nremappal = 77, 1");
    EXPECT_TRUE(Warned("Explod invalid remappal 77,1"));
}

// ---------------------------------------------------------------- the live index

namespace {

// A text explod kept until removed (a text explod needs no sprites or animations).
int Keep(ExplodList *list, int ownerId) {
    int slot = Explod_AllocText(list, "x", nullptr, 0, 1, 256, 256, 256);
    // A full list gives a negative slot, which must not be used as an index. It is passed on so
    // the caller can tell that nothing was made.
    if (slot >= 0) {
        list->items[slot].removeTime = -1;
        list->items[slot].ownerId = ownerId;
    }
    return slot;
}

std::vector<int> Walk(ExplodList *list) {
    std::vector<int> slots;
    // Starting from -1 asks for the first live slot; each further call takes the slot last
    // returned, and a negative result ends the walk.
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i))
        slots.push_back(i);
    return slots;
}

std::vector<int> ActiveSlots(const ExplodList *list) {
    std::vector<int> slots;
    // Reads the active marks directly and never calls Explod_NextLive, so a mistake in the index
    // cannot hide in both lists. It does not add to the list's visits either.
    for (int i = 0; i < list->capacity; i++)
        if (list->items[i].active) slots.push_back(i);
    return slots;
}

} // namespace

// A tick's work over a list grows with its live explods, not with its capacity: the update and
// the queries read the live slots' records alone, whatever the capacity and wherever the live
// ones lie (the ends of the 64-slot words included).
TEST(ExplodLiveIndex, TheTickReadsTheLiveExplodsOnly) {
    struct Case {
        // The capacities lie around the word size: 8 fills part of one word, 64 exactly one, and
        // 65 puts slot 64 alone into a second. In the largest, 4 records are read out of 4096.
        int capacity;
        std::vector<int> live;
    } cases[] = {
        {8, {}}, {8, {7}}, {64, {0, 63}}, {65, {64}}, {256, {3, 64, 65, 200}}, {4096, {0, 1, 2, 4095}},
    };
    tkt::TestFight f;
    for (const Case &c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", " + std::to_string(c.live.size()) +
                     " live");
        ExplodList *list = Explod_NewList(c.capacity);
        ASSERT_NE(list, nullptr);
        // Every slot taken, then all but the live ones freed.
        for (int i = 0; i < c.capacity; i++)
            ASSERT_EQ(Keep(list, 1), i);
        for (int i = 0; i < c.capacity; i++)
            if (std::find(c.live.begin(), c.live.end(), i) == c.live.end()) Explod_RemoveAt(list, i);
        // The counter runs on for the list's whole life, so filling and freeing the slots have
        // already raised it; only the difference across the one call is compared.
        const int64_t before = list->visits;
        Explod_UpdateAll(&f.fight, list);
        EXPECT_EQ(list->visits - before, (int64_t)c.live.size()) << "slot records read by the update";
        // Freed slots must still be at age 0: a 1 there would mean that the update had ticked a
        // dead explod.
        for (int i = 0; i < c.capacity; i++)
            EXPECT_EQ(list->items[i].age, list->items[i].active ? 1 : 0) << "slot " << i;
        const int64_t counted = list->visits;
        EXPECT_EQ(Explod_CountById(list, -1, 1), (int)c.live.size());
        EXPECT_EQ(list->visits - counted, (int64_t)c.live.size()) << "slot records read by the count";
        EXPECT_EQ(Walk(list), c.live);
        Explod_FreeList(list);
    }
}

// The walk meets exactly the slots a scan of every slot finds active, in slot order, through
// every way a slot is taken or freed (a slot freed by Explod_Remove alone included), and as the
// update frees explods at their remove time during its own walk.
TEST(ExplodLiveIndex, TheWalkMeetsWhatAScanOfEverySlotFinds) {
    for (unsigned seed : {1u, 5u, 77u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Gives 0 .. n - 1, so n must be above 0. The standard fixes the sequence of mt19937, so a
        // failing seed and step can be run again.
        auto next = [&rng](int n) { return (int)(rng() % (unsigned)n); };
        tkt::TestFight f;
        ExplodList *list = Explod_NewList(150);
        ASSERT_NE(list, nullptr);
        for (int step = 0; step < 3000; step++) {
            // The operation is picked by weight: 9 in 20 steps add an explod, 4 free a slot by
            // index, and 2 each use Explod_Remove, the update and the removal by id. Clearing
            // needs a second draw of 1 in 10, so it comes about once in 200 steps and the list has
            // time to fill.
            const int op = next(20);
            const int slot = next(list->capacity);
            if (op < 9) {
                int made = Keep(list, 1 + next(3));
                // About one in four gets a remove time of 0 .. 2, so that a later update frees it
                // in the middle of its walk; the others stay until something else removes them.
                if (made >= 0) list->items[made].removeTime = next(4) == 0 ? next(3) : -1;
            } else if (op < 13) {
                // The slot is drawn blindly and may already be free; the count and the index have
                // to agree after that too.
                Explod_RemoveAt(list, slot);
            } else if (op < 15) {
                // Explod_Remove is handed the explod and not the list, so the caller lowers the
                // count. Without the check for a live slot, a free one would be counted off a
                // second time.
                if (list->items[slot].active) {
                    Explod_Remove(&list->items[slot]);
                    list->count--;
                }
            } else if (op < 17) {
                Explod_UpdateAll(&f.fight, list);
            } else if (op < 19) {
                Explod_RemoveById(list, 1 + next(3), -1);
            } else if (next(10) == 0) {
                Explod_ClearList(list);
            }
            // Checked after every step and not once at the end, so a failure names the first
            // operation that broke the index.
            ASSERT_EQ(Walk(list), ActiveSlots(list)) << "step " << step << ", op " << op;
            ASSERT_EQ((int)ActiveSlots(list).size(), list->count);
        }
        Explod_FreeList(list);
    }
}

// ---------------------------------------------------------------- game sounds

struct PanCase {
    double width;
    int panning;
    double x;
    int pan;
};

TEST(GameSounds, PanTable) {
    // With a panning width of 148, x up to an eighth of the screen gives no pan (80 of 640), and
    // 82 gives 1. The result depends on the share of the screen: 320 of 640 and 160 of 320 both
    // give 120. The sign follows x, and the ends are cut at 127 and -127.
    const PanCase cases[] = {
        {640, 148, 320, 120},   {640, 148, -320, -120}, {640, 148, 0, 0},     {640, 148, 80, 0},
        {640, 148, -80, 0},     {640, 148, 82, 1},      {640, 148, 640, 127}, {640, 148, -2000, -127},
        {320, 148, 160, 120},   {640, 20, 320, 0},      {640, 10, 320, 0},    {320, 160, 100, 54},
        {640.9, 148, 320, 120}, {320, 84, 300, 127},    {0.5, 148, 320, 0}, // a screen under one pixel wide:
                                                                            // no pan (and no division by 0)
    };
    tkt::TestFight f;
    for (const PanCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.panning) + " " + std::to_string(c.x));
        f.fight.screenWidth = c.width;
        f.rules.panningWidth = c.panning;
        EXPECT_EQ(GameSnd_PanFromX(&f.fight, c.x), c.pan);
    }
}

TEST(GameSounds, ChannelKeysAndTheMasterVolume) {
    tkt::TestFight f;
    f.fight.players = &f.players;
    f.players.maxIndex = 10;
    PlayerRec p{};
    p.fight = &f.fight;
    p.index = 2;
    // The keys fit 1000 + channel * 10 + player index, with 10 the maxIndex set above: channel 3
    // of player 2 is 1000 + 30 + 2. Players therefore never share a key, and channel -1 stays -1.
    EXPECT_EQ(GameSnd_PlayerChannel(0, &p), 1002);
    EXPECT_EQ(GameSnd_PlayerChannel(3, &p), 1032);
    EXPECT_EQ(GameSnd_PlayerChannel(-1, &p), -1);
    GameSnd_SetMasterVolume(&f.fight, 40);
    // The getter takes no fight: the master volume is kept outside the fight record and outlasts
    // the one used here.
    EXPECT_DOUBLE_EQ(GameSnd_MasterVolume(), 40);
    GameSnd_SetMasterVolume(&f.fight, -1);
    EXPECT_DOUBLE_EQ(GameSnd_MasterVolume(), 40) << "-1 is ignored";
    GameSnd_SetMasterVolume(&f.fight, 150);
    EXPECT_DOUBLE_EQ(GameSnd_MasterVolume(), 100);
    f.rules.soundOn = 0;
    GameSnd_SetMasterVolume(&f.fight, 10);
    EXPECT_DOUBLE_EQ(GameSnd_MasterVolume(), 100) << "kept only while sound is on";
}

class GameSoundPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before Sound_Init, because SDL picks its audio driver when audio is opened.
        // With the dummy driver no sound device is needed.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(Sound_Init(8, 22050, 1, 0, 10, 2, 16), 1);
        // Four seconds of sound, far longer than a test takes, so a sound once started is still
        // playing when Slot() looks for it.
        sfxtest::Bytes wav = sfxtest::MakeWav(22050, 8, 1, sfxtest::SineU8(4 * 22050, 22050, 220, 20));
        Stream *s = Stream_OpenMemory(wav.data(), (long)wav.size());
        int st = 0;
        chunk = Sound_LoadWav(s, &st);
        Stream_Close(s);
        set = SoundSet_Create(2);
        // The set holds the chunk as group 5, number 0, and TearDown frees only the set, never the
        // chunk by itself.
        SoundSet_Add(set, 5, 0, chunk);
        f.fight.screenWidth = 320;
    }
    void TearDown() override {
        // The mixer is shut down first, so that no channel is still playing the chunk when the set
        // is freed.
        Sound_Shutdown();
        SoundSet_Free(set);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Returns the index of a mixer slot, not a channel number; the channel is read from that slot.
    // A slot counts only while it has a key and its channel is really playing, and -1 means that
    // the chunk is not heard.
    int Slot() {
        for (int i = 0; i < g_SoundMixer.slotCount; i++)
            if (g_SoundMixer.slots[i].chunk == chunk && g_SoundMixer.slots[i].key != 0 &&
                Mix_Playing(g_SoundMixer.slots[i].channel))
                return i;
        return -1;
    }
    Mix_Chunk *chunk = nullptr;
    SoundSet *set = nullptr;
    tkt::TestFight f;
};

TEST_F(GameSoundPlay, VolumesAndWhatPlaysNothing) {
    f.rules.masterVolume = 50;
    f.rules.sfxVolume = 81;
    GameSnd_PlayPanned(&f.fight, 5, set, 160, 0, 100);
    int s = Slot();
    ASSERT_GE(s, 0);
    EXPECT_DOUBLE_EQ(g_SoundMixer.slots[s].volume, 40) << "the whole-number part of 40.5";
    EXPECT_EQ(g_SoundMixer.slots[s].loop, 0);
    // Stopping and releasing between the parts makes sure that Slot() finds the sound started next
    // and not the one before.
    Sound_Stop(-1);
    Sound_ReleaseFinished();
    f.rules.masterVolume = f.rules.sfxVolume = 100;
    GameSnd_Play(&f.fight, 5, 0, 300, set, 1005);
    s = Slot();
    ASSERT_GE(s, 0);
    // Mix_Volume with -1 only asks for the volume and does not change it. Master and effects are
    // both at 100, so the asked 300 can only come out as the full volume if it was cut.
    EXPECT_EQ(Mix_Volume(g_SoundMixer.slots[s].channel, -1), MIX_MAX_VOLUME) << "cut to 100";
    EXPECT_EQ(g_SoundMixer.slots[s].key, 1005);
    Sound_Stop(-1);
    Sound_ReleaseFinished();
    // Key -1: any free channel (the menus' sounds).
    GameSnd_Play(&f.fight, 5, 0, 100, set, -1);
    EXPECT_GE(Slot(), 0);
    Sound_Stop(-1);
    Sound_ReleaseFinished();
    // Nothing: group -1, no set, sound off.
    GameSnd_PlayPanned(&f.fight, -1, set, 160, 0, 100);
    GameSnd_PlayPanned(&f.fight, 5, nullptr, 160, 0, 100);
    GameSnd_Play(&f.fight, 5, 0, 100, nullptr, 1005);
    f.rules.soundOn = 0;
    GameSnd_PlayPanned(&f.fight, 5, set, 160, 0, 100);
    GameSnd_Play(&f.fight, 5, 0, 100, set, 1005);
    // One check covers all five calls above: had any of them started the sound, it would still be
    // playing here.
    EXPECT_EQ(Slot(), -1);
}

// ---------------------------------------------------------------- debug overlay texts

TEST(DebugOverlay, Texts) {
    PlayerRec p{};
    std::snprintf(p.name, sizeof p.name, "Basic");
    p.id = 5;
    struct Case {
        // 4095 has all twelve bits set, so nothing is barred. A letter appears where either slot
        // lacks its bit, three bits to a group: 0x20 is bit 5, the last letter of the second
        // group. Lacking all of the lowest three bits, or all of the other nine, or having a lock
        // other than 0, gives MUTEKI.
        int slot1, slot2, lock;
        const char *text;
        int shown;
    } cases[] = {
        {4095, 4095, 0, "   |   |   |   ", 0},
        {4095 & ~1, 4095, 0, "S  |   |   |   ", 1},
        {4095, 4095 & ~(4 | 0x20), 0, "  A|  H|   |   ", 1},
        {4095 & ~0x1C0, 4095 & ~0x800, 0, "   |   |NSH|  H", 1},
        {4095 & ~7, 4095, 0, "MUTEKI", 1},
        {7, 4095, 0, "MUTEKI", 1},
        {4095, 4095, 3, "MUTEKI", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        p.ghv.hitByAttr[0] = c.slot1;
        p.ghv.hitByAttr[1] = c.slot2;
        p.ghv.hitOnceLock = c.lock;
        PlayerDebugTexts t;
        Player_DebugTexts(&p, &t);
        EXPECT_STREQ(t.hitBy, c.text);
        EXPECT_EQ(t.shown, c.shown);
    }
    PlayerDebugTexts t;
    Player_DebugTexts(&p, &t);
    EXPECT_STREQ(t.name, "Basic, 5");
    EXPECT_STREQ(t.targets, "");
    p.hitDef.active = 1;
    PlayerRec a{}, b{};
    a.id = 2;
    a.enabled = 1;
    b.id = 3;
    p.targets[0] = {&a, 15, 0, 0, 0, 0, 0};
    // Entry 1 is left empty on purpose: the list of targets must skip the gap and go on to entry
    // 2.
    p.targets[2] = {&b, 10, 0, 0, 0, 0, 0};
    Player_DebugTexts(&p, &t);
    EXPECT_STREQ(t.name, "Basic, 5 H");
    EXPECT_STREQ(t.targets, "Target 2 15,  10") << "a disabled target shows its juggle points only";
    b.enabled = 1;
    Player_DebugTexts(&p, &t);
    EXPECT_STREQ(t.targets, "Target 2 15, 3 10");
}

} // namespace
