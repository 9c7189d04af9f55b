// Explod, afterimage, screen-effect, pause, palette-effect and sound controllers on fake
// players: the parameter records of the explod controllers (with the unchanged sentinels of
// ModifyExplod), the explods they remove and rebind, the match's records they write, the calls
// they make, the sound channels they use (on the dummy audio driver) and the side a panned sound
// is heard on in the mix the disk audio driver records.
#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/sprite.h"
#include "engine/records/afterimagerec.h"
#include "engine/records/explodrec.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/statelang/params.h"
#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/player.h"
#include "tests/common/sound_capture.h"
#include "tests/common/sound_fixtures.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// Controller parameters are kept as expressions, so even a constant such as "id = 3" must be
// evaluated for a player before it can be compared.
int I(PlayerRec *p, const Expr &e) {
    return Expr_EvalInt(p, &e, 0);
}
float F(PlayerRec *p, const Expr &e) {
    return Expr_EvalFloat(p, &e);
}

// Base fixture for the tests here: one character and one fighter, p, made afresh for each test. A
// test that needs explods creates the list in the explods member and also hands it to fight. The
// member keeps ownership, so the list is freed even when an ASSERT leaves the test early.
class FxTest : public SlTest {
  protected:
    void SetUp() override {
        SlTest::SetUp();
        chr = NewChar();
        p = NewFighter(chr, 1, 1, 1);
    }
    void TearDown() override {
        // Tests that never made a list arrive here with null. The list goes before the base
        // fixture is torn down.
        Explod_FreeList(explods);
        SlTest::TearDown();
    }
    // The parameter record of an explod or modifyexplod controller read for p's character.
    const ExplodParams *ReadExplod(const std::string &lines) {
        // Loading for p->chr matters: the version of that character decides some defaults, so a
        // test can swap p->chr and read the same text again.
        StateTable *t = LoadStates(OneController(lines), p->chr);
        // A failed load is reported with the source text and the loader's errors, but EXPECT does
        // not stop the test. The caller gets null and has to assert on it before reading fields.
        EXPECT_NE(t, nullptr) << lines << "\n" << Errors();
        return t ? (const ExplodParams *)Controller(t, 200)->params : nullptr;
    }
    ExplodList *explods = nullptr;
    CharData *chr = nullptr;
    PlayerRec *p = nullptr;
};

// Reads one explod with its parameters given, one nearly bare, and one for an older character, so
// that given values, ordinary defaults and version-dependent defaults are all seen.
TEST_F(FxTest, ExplodRecordsAndTheirDefaults) {
    const ExplodParams *e = ReadExplod(
        "type = Explod\nanim = F5\nid = 3\npos = 10, -20\nspace = Screen\ntrans = add\nalpha = 100, 50");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->modify, 0);
    // The letter F goes to animFight and is not part of the expression, which evaluates to plain
    // 5.
    EXPECT_EQ(e->animFight, 1);
    EXPECT_EQ(I(p, e->anim), 5);
    EXPECT_EQ(I(p, e->ownPal), 1) << "fight-effects animations have their own palette";
    EXPECT_EQ(I(p, e->id), 3);
    EXPECT_EQ(e->space, 1);
    EXPECT_FLOAT_EQ(F(p, e->pos[1]), -20);
    // The alpha given next to "trans = add" is kept as written, 100 and 50, instead of being
    // replaced by factors belonging to the trans name.
    EXPECT_EQ(e->trans, 3);
    EXPECT_EQ(I(p, e->alpha[0]), 100);
    EXPECT_EQ(I(p, e->alpha[1]), 50);
    // No F and a trans name that does not exist: the animation comes from the player's own set,
    // and the name is stored as -2. That differs from the -1 stored when trans is missing
    // altogether.
    e = ReadExplod("type = Explod\nanim = 7\ntrans = glow");
    EXPECT_EQ(e->animFight, 0);
    EXPECT_EQ(I(p, e->ownPal), 0);
    EXPECT_EQ(e->space, -1);
    EXPECT_EQ(e->posType, POSTYPE_NONE) << "a character of version 1.1";
    // From here on the values are those of parameters the text leaves out. ModifyExplod has other
    // values for the same fields, so a change to a default must be made for the right one of the
    // two.
    EXPECT_EQ(I(p, e->removeTime), -2);
    EXPECT_EQ(I(p, e->bindId), -2);
    EXPECT_EQ(I(p, e->bindTime), 1);
    EXPECT_EQ(I(p, e->ignoreHitPause), 1);
    EXPECT_EQ(I(p, e->remapPal[0]), -1);
    EXPECT_FLOAT_EQ(F(p, e->scale[0]), 1.0f);
    EXPECT_EQ(e->trans, -2) << "an unknown trans name is accepted";
    // Only the version differs from the character used above. The record must be read again, since
    // the default postype is chosen while the controller is loaded.
    p->chr = NewChar(TK_VERSION_1_0);
    e = ReadExplod("type = Explod");
    EXPECT_EQ(e->posType, POSTYPE_P1) << "before 1.1";
    EXPECT_EQ(e->trans, -1);
    EXPECT_EQ(I(p, e->alpha[0]), 256);
    EXPECT_EQ(I(p, e->alpha[1]), 0);
}

// ModifyExplod shares the record type with Explod but fills missing fields with sentinels, so that
// applying it can tell "not given" from a real value. The fields without a sentinel are checked as
// well, because they take a fixed value when missing.
TEST_F(FxTest, ModifyExplodLeavesWhatItDoesNotGiveUnchanged) {
    const ExplodParams *e = ReadExplod("type = ModifyExplod\nscale = 2");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->modify, 1);
    EXPECT_EQ(I(p, e->id), -1) << "all of the player's explods";
    EXPECT_EQ(e->space, SCTRL_UNSET_INT);
    EXPECT_EQ(e->posType, SCTRL_UNSET_INT);
    EXPECT_EQ(e->trans, SCTRL_UNSET_INT);
    // The list holds pointers to the expressions inside the record, so one loop can check them all
    // for the integer sentinel.
    for (const Expr *x : {&e->removeTime, &e->superMove, &e->superMoveTime, &e->pauseMoveTime, &e->bindId,
                          &e->bindTime, &e->sprPriority, &e->onTop, &e->ownPal, &e->removeOnGetHit,
                          &e->ignoreHitPause, &e->shadow[0], &e->remapPal[0], &e->alpha[0], &e->alpha[1]})
        EXPECT_EQ(I(p, *x), SCTRL_UNSET_INT);
    // scale[1] is unset although scale was given: each component has its own sentinel, and "scale
    // = 2" sets the horizontal one alone.
    for (const Expr *x : {&e->angle, &e->yAngle, &e->xAngle, &e->scale[1]})
        EXPECT_FLOAT_EQ(F(p, *x), PARAM_NOVALUE_FLOAT);
    EXPECT_FLOAT_EQ(F(p, e->scale[0]), 2.0f);
    EXPECT_EQ(I(p, e->facing), 1) << "without facing the changed explods face 1";
    EXPECT_EQ(I(p, e->vFacing), 1);
    // For shadow and remappal only the first component carries the sentinel. The second falls back
    // to 0, so it cannot be used to tell whether the parameter was given.
    EXPECT_EQ(I(p, e->shadow[1]), 0);
    EXPECT_EQ(I(p, e->remapPal[1]), 0);
    EXPECT_FLOAT_EQ(F(p, e->pos[0]), 0);
    e = ReadExplod("type = ModifyExplod\nid = 4\npostype = p2\nremovetime = 30\ntrans = sub");
    EXPECT_EQ(I(p, e->id), 4);
    EXPECT_EQ(e->posType, POSTYPE_P2);
    EXPECT_EQ(I(p, e->removeTime), 30);
    EXPECT_EQ(e->trans, 2);
    // Compare the first record, where both alphas were unset: once a trans is named, alpha stops
    // being a sentinel and becomes a real factor.
    EXPECT_EQ(I(p, e->alpha[1]), 256) << "alpha defaults to the factors of the given trans";
}

// Five explods of two owners show that both controllers match on owner and id together, and that
// an illegal id widens the match to all ids of that owner but never to the other owner.
TEST_F(FxTest, RemoveExplodAndExplodBindTime) {
    explods = Explod_NewList(8);
    ASSERT_NE(explods, nullptr);
    fight.explods = explods;
    // Owner 1: ids 4, 4, 5, 6; owner 2: id 4.
    const int owners[] = {1, 1, 1, 1, 2}, ids[] = {4, 4, 5, 6, 4};
    for (int i = 0; i < 5; i++) {
        // Text explods need no animation set. The returned index is asserted to be i, so items[i]
        // is surely the explod that receives owners[i] and ids[i].
        ASSERT_EQ(Explod_AllocText(explods, "x", nullptr, 0, 1, 256, 256, 256), i);
        explods->items[i].ownerId = owners[i];
        explods->items[i].explodId = ids[i];
    }
    RunOne(p, "type = ExplodBindTime\nid = 4\nvalue = 7");
    EXPECT_EQ(explods->items[0].bindTime, 7);
    EXPECT_EQ(explods->items[1].bindTime, 7);
    EXPECT_EQ(explods->items[2].bindTime, 0) << "another id";
    EXPECT_EQ(explods->items[4].bindTime, 0) << "another owner";
    // Two values are illegal at once, and each is replaced by -1: for the id that means any explod
    // of the player, for the time it means no end. The parameter is called time here and value
    // above; both set the bind time.
    RunOne(p, "type = ExplodBindTime\nid = -3\ntime = -5");
    EXPECT_EQ(explods->items[2].bindTime, -1) << "an illegal id and time: all of the player's, forever";
    EXPECT_EQ(explods->items[4].bindTime, 0);
    RunOne(p, "type = RemoveExplod\nid = 4");
    // Of five explods the two with owner 1 and id 4 go, leaving ids 5 and 6 of owner 1 and id 4 of
    // owner 2.
    EXPECT_EQ(explods->count, 3);
    EXPECT_EQ(Explod_CountById(explods, 4, 1), 0);
    EXPECT_EQ(Explod_CountById(explods, 4, 2), 1);
    RunOne(p, "type = RemoveExplod\nid = -2");
    EXPECT_EQ(explods->count, 1) << "an illegal id removes all of the player's";
    // The explod left has id 4, yet asking for -1 counts it: here too -1 matches any id.
    EXPECT_EQ(Explod_CountById(explods, -1, 2), 1);
    // The rings are not cleared during this test, so the warnings of all the earlier runs can be
    // looked for together at the end.
    for (const char *w :
         {"removal of illegal explod ID", "illegal ID to explodbindtime", "illegal explodbindtime"})
        EXPECT_NE(Messages().find(w), std::string::npos) << w;
}

// The stored time is one more than the time given: 0 becomes 1 and 9 becomes 10. With no time
// given it is 2, which makes the default 1. Forever, -1, stays -1, and -2 also ends as -1 without
// a warning. From -3 down the value is refused with a warning and counts as 0, so 1 is stored. Any
// non-zero under, such as 3, is stored as 1.
TEST_F(FxTest, EnvColorStoresItsTime) {
    struct Case {
        const char *lines;
        int time;
        int under;
        bool warns;
    } cases[] = {
        {"time = -1", -1, 0, false}, {"time = 0", 1, 0, false}, {"time = 9\nunder = 3", 10, 1, false},
        {"time = -2", -1, 0, false}, {"time = -3", 1, 0, true}, {"value = 10, 20, 30", 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        // Without this a warning left by an earlier case would be found again and the warns check
        // would mean nothing.
        ClearRings();
        RunOne(p, std::string("type = EnvColor\n") + c.lines);
        EXPECT_EQ(fight.screenColour.time, c.time);
        EXPECT_EQ(fight.screenColour.under, c.under);
        EXPECT_EQ(Messages().find("set illegal envcolortime") != std::string::npos, c.warns) << Messages();
    }
}

// The default phase depends on the frequency: 60 and 89 give 0, while 120 gives 90 unless a phase
// is written out. A negative frequency is warned about and made positive, so -5 becomes 5, and 0
// silently becomes 0.001. For this character the amplitude is stored halved: 8 becomes 4.
TEST_F(FxTest, EnvShakeAndFallEnvShake) {
    p->chr = NewChar(TK_VERSION_1_1, 640);
    struct Case {
        const char *lines;
        int time;
        float freq, ampl, phase;
        bool warns;
    } cases[] = {
        {"", 0, 60, -2, 0, false},
        {"time = 12\nfreq = 120", 12, 120, -2, 90, false},
        {"freq = 120\nphase = 0", 0, 120, -2, 0, false},
        {"freq = -5\nampl = 8", 0, 5, 4, 0, true},
        {"freq = 0", 0, 0.001f, -2, 0, false},
        {"freq = 89", 0, 89, -2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        // A leftover count shows that a new shake starts from the beginning; with 0 here the check
        // of the counter below would pass even if nothing reset it.
        fight.shake.counter = 5;
        RunOne(p, std::string("type = EnvShake\n") + c.lines);
        EXPECT_EQ(fight.shake.time, c.time);
        EXPECT_EQ(fight.shake.counter, 0);
        EXPECT_FLOAT_EQ(fight.shake.freq, c.freq);
        EXPECT_FLOAT_EQ(fight.shake.ampl, c.ampl);
        EXPECT_FLOAT_EQ(fight.shake.phase, c.phase);
        EXPECT_EQ(Messages().find("negative freq for EnvShake") != std::string::npos, c.warns);
    }
    p->ghv.fallEnvshakeTime = 0;
    // The 4 is a marker: with a stored fall time of 0 the controller must not touch the shake that
    // is already there.
    fight.shake.time = 4;
    RunOne(p, "type = FallEnvShake");
    EXPECT_EQ(fight.shake.time, 4) << "no stored fall shake";
    p->ghv.fallEnvshakeTime = 14;
    p->ghv.fallEnvshakeFreq = 30;
    p->ghv.fallEnvshakeAmpl = 3;
    p->ghv.fallEnvshakePhase = 45;
    RunOne(p, "type = FallEnvShake");
    EXPECT_EQ(fight.shake.time, 14);
    EXPECT_FLOAT_EQ(fight.shake.freq, 30);
    EXPECT_FLOAT_EQ(fight.shake.ampl, 3);
    EXPECT_FLOAT_EQ(fight.shake.phase, 45);
    // The stored time is used up by the controller, so a second FallEnvShake would do nothing
    // until a new fall shake is stored.
    EXPECT_EQ(p->ghv.fallEnvshakeTime, 0);
}

// The pool holds a single record. That lets the test show that a player who already has an
// afterimage reuses its record, and that a second player finds none left.
TEST_F(FxTest, AfterImageTakesARecordFromThePool) {
    SlotArray *pool = SlotArray_Create(1, (int)sizeof(AfterImage));
    AfterImage rec{};
    // The record is put in the pool with its frame capacity already set.
    rec.frameCapacity = AFTERIMAGE_FRAMES;
    SlotArray_Add(pool, &rec, 0, 0);
    fight.afterImagePool = pool;
    AnimInst inst{};
    p->animInst = &inst;
    RunOne(p, "type = AfterImage");
    AfterImage *a = p->afterImage;
    ASSERT_NE(a, nullptr);
    // The afterimage keeps a pointer to the player's animation instance instead of a copy, so the
    // instance has to outlive it.
    EXPECT_EQ(a->source, &inst);
    EXPECT_EQ(a->active, 1);
    EXPECT_EQ(a->time, 1);
    EXPECT_EQ(a->length, 20);
    EXPECT_EQ(a->timegap, 1);
    EXPECT_EQ(a->framegap, 4);
    EXPECT_EQ(a->palColor, 256);
    EXPECT_EQ(a->palBright[2], 30);
    EXPECT_EQ(a->palContrast[2], 220);
    EXPECT_EQ(a->palAdd[2], 25);
    EXPECT_FLOAT_EQ(a->palMul[2], 0.75f);
    EXPECT_EQ(a->trans, 0);
    EXPECT_EQ(a->alphaSrc, 256);
    EXPECT_EQ(a->alphaDst, 256);
    struct Case {
        const char *lines;
        const char *warning;
        int time, length, timegap, framegap;
    } cases[] = {
        {"length = 0", "illegal length for afterimage", 1, 20, 1, 4},
        {"length = 100", "length for afterimage exceeds maximum of 60", 1, 60, 1, 4},
        {"time = -2", "illegal time for afterimage", 1, 20, 1, 4},
        {"time = -1\ntimegap = 0", "illegal timegap for afterimage", -1, 20, 1, 4},
        {"framegap = 0", "illegal framegap for afterimage", 1, 20, 1, 4},
        {"time = 40\nlength = 30\ntimegap = 2\nframegap = 3", nullptr, 40, 30, 2, 3},
    };
    // An illegal value falls back to the default of that parameter alone, while a length that is
    // too large is cut to the maximum: 100 becomes 60, but 0 becomes 20. A time of -1 is legal and
    // is kept even when the timegap beside it is refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        // The clock and next are made non-zero so that the checks below prove each run restarts
        // the trail.
        a->clock = 9;
        a->next = 5;
        RunOne(p, std::string("type = AfterImage\n") + c.lines);
        ASSERT_EQ(p->afterImage, a) << "the player keeps its record";
        EXPECT_EQ(a->time, c.time);
        EXPECT_EQ(a->length, c.length);
        EXPECT_EQ(a->timegap, c.timegap);
        EXPECT_EQ(a->framegap, c.framegap);
        EXPECT_EQ(a->clock, 0);
        EXPECT_EQ(a->next, 0);
        if (c.warning) {
            EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        } else {
            // Legal values must leave no message of any kind, not just lack one particular
            // warning.
            EXPECT_EQ(Messages(), "");
        }
    }
    RunOne(
        p,
        "type = AfterImage\npalbright = 10, 20, 30\npalmul = 0.5, 0.25, 1\ntrans = addalpha\nalpha = 64, 32");
    EXPECT_EQ(a->palBright[0], 10);
    EXPECT_EQ(a->palBright[1], 20);
    EXPECT_EQ(a->palBright[2], 30);
    EXPECT_FLOAT_EQ(a->palMul[1], 0.25f);
    EXPECT_EQ(a->trans, 3);
    EXPECT_EQ(a->alphaSrc, 64);
    EXPECT_EQ(a->alphaDst, 32);
    // AfterImageTime also starts the clock again, so the new time counts from now and not from
    // when the afterimage began.
    a->clock = 3;
    RunOne(p, "type = AfterImageTime\ntime = 7");
    EXPECT_EQ(a->time, 7);
    EXPECT_EQ(a->clock, 0);
    RunOne(p, "type = AfterImageTime\nvalue = -5");
    EXPECT_EQ(a->time, 1);
    EXPECT_NE(Messages().find("set illegal afterimagetime"), std::string::npos);
    // The pool is used up: another player gets no afterimage.
    PlayerRec *q = NewFighter(chr, 2, 2, 2);
    RunOne(q, "type = AfterImage");
    EXPECT_EQ(q->afterImage, nullptr);
    // A player without a record must get through AfterImageTime too; the call itself is the check.
    RunOne(q, "type = AfterImageTime\ntime = 7");
    SlotArray_Free(pool);
}

// Dust is made when the tick divides by the spacing, and its position and scale are worked out
// from the player and the fight effects. Six slots are enough for the five dusts made in the whole
// test.
TEST_F(FxTest, MakeDustOnTicksDivisibleByItsSpacing) {
    explods = Explod_NewList(6);
    ASSERT_NE(explods, nullptr);
    ExplodList &list = *explods;
    const Explod *items = list.items;
    fight.explods = explods;
    TxtParse *tp = OpenText("[Begin Action 120]\n0,0, 0,0, 5\n", "fightfx.air");
    AnimSet *fx = tp ? AIR_Parse(tp) : nullptr;
    ASSERT_NE(fx, nullptr);
    fight.fightFxAnims = fx;
    // The two scales are multiplied: 2 x 0.5 gives the scaleX of 1.0 checked below.
    fight.fightFxScale = 2;
    fight.coordScaleFactor = 0.5;
    p->pos.x = 100;
    p->pos.y = -10;
    p->facing = -1;
    std::vector<int> made;
    for (int tick = 0; tick < 9; tick++) {
        fight.tick = tick;
        int before = list.count;
        RunOne(p, "type = MakeDust\npos = 10, -4\nspacing = 4");
        // The controller runs on every tick, so growth of the list is what tells whether it made
        // anything.
        if (list.count != before) made.push_back(tick);
    }
    EXPECT_EQ(made, (std::vector<int>{0, 4, 8}));
    const Explod &e = items[0];
    EXPECT_EQ(e.active, 1);
    EXPECT_DOUBLE_EQ(e.pos.x, 90 - 1) << "world rand 0: an offset of -1";
    // The player's -10 and the offset -4 give -14, and the same random offset of -1 as on x makes
    // -15. On x the offset is turned by the facing: 100 - 10 = 90, then 89.
    EXPECT_DOUBLE_EQ(e.pos.y, -15);
    EXPECT_EQ(items[0].anim->drawPriority, 10);
    EXPECT_DOUBLE_EQ(e.scaleX, 1.0);
    // Tick 3 is no multiple of the spacing of 4 used above, but a refused spacing of 0 still makes
    // dust on it. The list grows from 3 to 5, one for pos and one for pos2.
    fight.tick = 3;
    ClearRings();
    RunOne(p, "type = MakeDust\nspacing = 0\npos2 = 1, 1");
    EXPECT_NE(Messages().find("makedust spacing <= 0"), std::string::npos);
    EXPECT_EQ(list.count, 5) << "a second dust at pos2";
    // The explods play animations of fx, so they are cleared before the set is freed. The empty
    // list itself is left to TearDown.
    Explod_ClearList(explods);
    AnimSet_Free(fx);
}

// Both parameters are illegal in a single run and both warnings are expected, so the first one
// must not end the checking. No effect list or animation set is prepared.
TEST_F(FxTest, GameMakeAnimChecksItsValues) {
    p->pos.x = 33;
    p->pos.y = -7;
    RunOne(p, "type = GameMakeAnim\nvalue = -1\nrandom = -2");
    EXPECT_FLOAT_EQ(p->drawPersist.offsetX, 33) << "the drawing parameters are rebuilt first";
    EXPECT_FLOAT_EQ(p->drawPersist.offsetY, -7);
    EXPECT_NE(Messages().find("made negative gameanim"), std::string::npos);
    EXPECT_NE(Messages().find("negative random param for GameMakeAnim"), std::string::npos);
}

// A fight effect placed at a position past the 32-bit range stays at the far side it was placed
// on: the position and the random spread saturate instead of wrapping to the other side.
TEST_F(FxTest, GameMakeAnimPositionsSaturate) {
    TxtParse *tp = OpenText("[Begin Action 0]\n0,0, 0,0, 5\n", "fightfx.air");
    AnimSet *fx = tp ? AIR_Parse(tp) : nullptr;
    ASSERT_NE(fx, nullptr);
    // The effects land in this list, which the test owns and fight only points to.
    AnimObjList *list = AnimObjList_Create();
    ASSERT_NE(list, nullptr);
    fight.fightFxList = list;
    fight.fightFxAnims = fx;
    const struct {
        int facing;
        const char *lines;
        int x, y;
    } cases[] = {
        {1, "pos = 2147483647, -2147483648", INT_MAX, INT_MIN},
        {-1, "pos = 2147483647, 2147483647", INT_MIN, INT_MAX},
        {1, "pos = 2147483647, 2147483647\nrandom = 2147483647", INT_MAX, INT_MAX},
        {-1, "pos = -2147483648, -2147483648\nrandom = 2147483647", INT_MAX, INT_MIN},
    };
    // Facing -1 mirrors x but not y: in the second case the same number gives INT_MIN across and
    // INT_MAX down. The random cases add a spread to an already extreme position, which is where
    // wrapping would show.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        // With the previous effect gone, the first object in the list is surely the one this case
        // made.
        AnimObjList_Clear(list);
        p->facing = c.facing;
        RunOne(p, std::string("type = GameMakeAnim\nvalue = 0\n") + c.lines);
        const AnimObj *o = (const AnimObj *)SlotArray_First(list->objects);
        ASSERT_NE(o, nullptr);
        if (std::string(c.lines).find("random") == std::string::npos) {
            EXPECT_EQ(o->x, c.x);
            EXPECT_EQ(o->y, c.y);
        } else {
            // the spread moves the effect by up to half of it either way from where it saturated
            EXPECT_EQ(o->x > 0, c.x > 0) << o->x;
            // The exact place depends on a random number, but a wrapped coordinate would change
            // sign, so comparing signs is enough.
            if (c.y) {
                EXPECT_EQ(o->y > 0, c.y > 0) << o->y;
            }
        }
    }
    // fight is still there for TearDown, so it must not keep pointers to what is freed next. The
    // list goes before the set whose animation its objects play.
    fight.fightFxList = nullptr;
    fight.fightFxAnims = nullptr;
    AnimObjList_Free(list);
    AnimSet_Free(fx);
}

// ---------------------------------------------------------------- pauses and palette effects

TEST_F(FxTest, PauseChecksItsTimes) {
    // The move time and the command buffer time may not be longer than the pause: 20 and 11
    // against a pause of 10 are each refused and become 0. A pause of -4 becomes 0 first, so even
    // a move time of 1 is then too long. Without pausebg the value is 1.
    struct Case {
        const char *lines;
        const char *warning;
        int time, move, endcmd, bg;
    } cases[] = {
        {"time = 10\nmovetime = 4\nendcmdbuftime = 3\npausebg = 0", nullptr, 10, 4, 3, 0},
        {"time = 10\nmovetime = 20", "set illegal pausemovetime", 10, 0, 0, 1},
        {"time = 10\nendcmdbuftime = 11", "set illegal endcmdbuftime", 10, 0, 0, 1},
        {"time = -4\nmovetime = 1", "set illegal pausetime", 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        RunOne(p, std::string("type = Pause\n") + c.lines);
        EXPECT_EQ(fight.pause[0].time, c.time);
        // Index 0 of both the fight's and the player's pause fields belongs to Pause; SuperPause
        // uses index 1.
        EXPECT_EQ(p->pauseMoveTime[0], c.move);
        EXPECT_EQ(fight.pause[0].endCmdBufTime, c.endcmd);
        EXPECT_EQ(fight.pause[0].pauseBG, c.bg);
        if (c.warning) {
            EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        } else {
            EXPECT_EQ(Messages(), "");
        }
    }
    EXPECT_EQ(fight.pause[1].time, 0) << "Pause leaves the SuperPause record alone";
}

// Runs a bare SuperPause for its defaults, then one with nearly everything given, on the same
// players. The second run therefore starts from the defence, unhittable time and spark left by the
// first, and its expected numbers build on them.
TEST_F(FxTest, SuperPauseWithoutParameters) {
    rules.superTargetDefenceMul = 2.0f;
    SoundSet *fightSounds = (SoundSet *)this; // only compared
    fight.fightFxSounds = fightSounds;
    PlayerRec *target = NewFighter(chr, 7, 2, 2);
    PlayerRec *guarding = NewFighter(chr, 8, 2, 4);
    // This target is guarding when the pause starts, and its defence stays at 1.0 while the other
    // target's is changed.
    guarding->guarding = 1;
    p->targets[0].target = target;
    p->targets[1].target = guarding;
    p->pos.x = 50;
    p->pos.y = -5;
    p->screenPos.x = 160;
    p->slotMask[1] = 0x4;
    p->slotMask[2] = 0x8;
    p->facing = -1;
    explods = Explod_NewList(4);
    ASSERT_NE(explods, nullptr);
    fight.explods = explods;
    TxtParse *tp = OpenText("[Begin Action 100]\n0,0, 0,0, 5\n", "fightfx.air");
    AnimSet *fx = tp ? AIR_Parse(tp) : nullptr;
    ASSERT_NE(fx, nullptr);
    fight.fightFxAnims = fx;
    ClearCalls();
    RunOne(p, "type = SuperPause");
    EXPECT_EQ(fight.pause[1].time, 30);
    EXPECT_EQ(fight.pause[1].darken, 1);
    // The mask is built from p's slot bits differently in each word: word 1 is the complement of
    // slotMask[1], word 2 is slotMask[2] unchanged, and word 3 has all bits set.
    EXPECT_EQ(fight.pause[1].darkenMask[1], ~0x4u);
    EXPECT_EQ(fight.pause[1].darkenMask[2], 0x8u);
    EXPECT_EQ(fight.pause[1].darkenMask[3], ~0u);
    // The multiplier is divided by the rule's value: 1 / 2.0 = 0.5.
    EXPECT_FLOAT_EQ(target->defenceMul, 0.5f);
    EXPECT_FLOAT_EQ(guarding->defenceMul, 1.0f);
    // One more than the pause: 30 + 1.
    EXPECT_EQ(p->unhittableTime, 31);
    // The spark: fight effects' action 100 at the player, flipped by its facing, on top.
    ASSERT_EQ(explods->count, 1);
    EXPECT_EQ(explods->items[0].anim->set, fx);
    EXPECT_DOUBLE_EQ(explods->items[0].pos.x, 50);
    EXPECT_DOUBLE_EQ(explods->items[0].pos.y, -5);
    // A facing of -1 is stored as flip 1.
    EXPECT_EQ(explods->items[0].flip, 1);
    EXPECT_EQ(explods->items[0].layer, 2);
    EXPECT_EQ(*p->power, 0);
    ClearCalls();
    ClearRings();
    // The second spark's x comes from this: 50 - (10 - 4) = 44, the offset of 10 being turned by
    // the facing.
    p->drawOffset.x = 4;
    *p->power = 100;
    RunOne(p,
           "type = SuperPause\ntime = 12\nanim = S7\npos = 10, 0\ndarken = 0\np2defmul = -1\npoweradd = -30\n"
           "unhittable = 0\nsound = S3, 2\nmovetime = 13");
    EXPECT_EQ(fight.pause[1].darken, 0);
    // "unhittable = 0" leaves the 31 from the first run alone. Had it been set again, the pause of
    // 12 would have given 13.
    EXPECT_EQ(p->unhittableTime, 31);
    EXPECT_EQ(*p->power, 70);
    // A move time of 13 is longer than the pause of 12, so it is refused and stored as 0.
    EXPECT_EQ(p->pauseMoveTime[1], 0);
    // Defence changes pile up over successive pauses: the 0.5 left by the first run is divided by
    // 2.0 again.
    EXPECT_FLOAT_EQ(target->defenceMul, 0.25f) << "-1 warns and takes the rule, like 0";
    EXPECT_NE(Messages().find("negative p2defmul for SuperPause"), std::string::npos);
    EXPECT_NE(Messages().find("set illegal supermovetime"), std::string::npos);
    // S7: the player's own action 7, moved back by the draw offset.
    ASSERT_EQ(explods->count, 2);
    EXPECT_EQ(explods->items[1].anim->set, chr->anims);
    EXPECT_DOUBLE_EQ(explods->items[1].pos.x, 44);
    EXPECT_EQ(explods->items[1].flip, 1);
    RunOne(p, "type = SuperPause\nanim = -2");
    RunOne(p, "type = SuperPause\nanim = -1");
    EXPECT_EQ(explods->count, 2) << "no spark";
    EXPECT_NE(Messages().find("negative spark animno ignored"), std::string::npos);
    // The first spark plays an animation of fx, so the explods have to go before the set.
    Explod_ClearList(explods);
    AnimSet_Free(fx);
}

// PalFX, BGPalFX and AllPalFX read the same parameters but each writes a timer of its own: the
// player's, the background's or the one for everything. After each of the later two, a timer set
// earlier is checked to be unchanged.
TEST_F(FxTest, PaletteEffectsGoToTheirTimers) {
    RunOne(p,
           "type = PalFX\ntime = 20\nadd = 10, 20, 30\nmul = 128, 256, 64\nsinadd = 5, 6, 7\ninvertall = 1");
    const PalFXTimer &t = p->palTimer;
    EXPECT_EQ(t.time, 20);
    EXPECT_EQ(t.colour, 256);
    EXPECT_EQ(t.addG, 20);
    EXPECT_EQ(t.mulB, 64);
    EXPECT_EQ(t.sinB, 7);
    EXPECT_EQ(t.period, 0) << "three sinadd values leave the period 0";
    EXPECT_EQ(t.invertAll, 1);
    RunOne(p, "type = BGPalFX\ntime = 5\ncolor = 100");
    EXPECT_EQ(fight.bgPalFX.time, 5);
    EXPECT_EQ(fight.bgPalFX.colour, 100);
    EXPECT_EQ(p->palTimer.time, 20);
    RunOne(p, "type = AllPalFX\ntime = -1\nsinadd = 1, 1, 1, 30");
    EXPECT_EQ(fight.allPalFX.time, -1);
    EXPECT_EQ(fight.allPalFX.period, 30);
    EXPECT_EQ(fight.bgPalFX.time, 5);
    // An illegal time is replaced by 0, but an illegal colour or multiplier is only warned about
    // and stored as given: 300 and -1 arrive in the timer.
    struct Case {
        const char *lines;
        const char *warning;
        int time, colour, mulR;
    } cases[] = {
        {"time = -2", "invalid PalFX time", 0, 256, 256},
        {"color = 300", "invalid PalFX color value", 0, 300, 256},
        {"mul = -1, 256, 256", "invalid PalFX mul value", 0, 256, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        RunOne(p, std::string("type = PalFX\n") + c.lines);
        EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        EXPECT_EQ(p->palTimer.time, c.time);
        EXPECT_EQ(p->palTimer.colour, c.colour);
        EXPECT_EQ(p->palTimer.mulR, c.mulR);
        // The first PalFX of this test set addR to 10, so a 0 here shows that parameters left out
        // do not keep their old values.
        EXPECT_EQ(p->palTimer.addR, 0) << "the timer starts cleared";
    }
}

TEST_F(FxTest, RemapPalSetsTheRemapList) {
    SprSet *sprites = SprSet_Create(2, 1);
    for (int n : {1, 2}) {
        // The colour array lives only for one turn of the loop, which is why the palette is made
        // with PAL_COPY. 256 colours of 4 bytes each make the 1024.
        uint8_t rgba[1024] = {};
        Palette pal{};
        ASSERT_EQ(Pal_Init(&pal, 256, rgba, PAL_COPY), 1);
        ASSERT_EQ(SprSet_AddPalette(sprites, &pal, 1, n), 1);
    }
    p->sprites = sprites;
    PalRemapList list{};
    p->remap = &list;
    RunOne(p, "type = RemapPal\nsource = 1, 1\ndest = 1, 2");
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].dstNumber, 2);
    EXPECT_EQ(Messages(), "");
    // Neither 1,5 nor 1,9 is in the set, and each is reported on its own. The remap from the first
    // run stays, so the new entry is the second.
    RunOne(p, "type = RemapPal\nsource = 1, 5\ndest = 1, 9");
    EXPECT_NE(Messages().find("RemapPal player does not have a source palette 1,5"), std::string::npos);
    EXPECT_NE(Messages().find("RemapPal player does not have a dest palette 1,9"), std::string::npos);
    EXPECT_EQ(list.count, 2) << "the warnings do not stop the remap";
    ClearRings();
    RunOne(p, "type = RemapPal\nsource = -1, 3\ndest = 1, 2");
    ASSERT_EQ(list.count, 1) << "source -1 clears every remap first";
    EXPECT_EQ(list.entries[0].srcGroup, -1);
    // With group -1 the source number has no meaning, and the 3 that was given is stored as 0.
    EXPECT_EQ(list.entries[0].srcNumber, 0);
    EXPECT_EQ(Messages(), "");
    SprSet_Free(sprites);
}

// ---------------------------------------------------------------- sounds

class SoundTest : public FxTest {
  protected:
    // The base fixture comes first because it makes chr and p, which are filled in here. The audio
    // driver has to be chosen before Sound_Init opens the device.
    void SetUp() override {
        FxTest::SetUp();
        ptable.maxIndex = 64; // channel keys: channel x 64 + slot + 1000
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(Sound_Init(8, 22050, 1, 0, 10, 2, 16), 1);
        fightSounds = MakeSet(&fightChunk);
        own = MakeSet(&ownChunk);
        fight.fightFxSounds = fightSounds;
        chr->sounds = own;
        // A volume other than 100 lets the tests tell whether the character's volume was applied
        // to a sound.
        chr->soundVolume = 80;
        p->index = 3;
    }
    void TearDown() override {
        // The mixer is shut down before the sets are freed, so no slot is still playing a chunk
        // that goes away.
        Sound_Shutdown();
        SoundSet_Free(fightSounds);
        SoundSet_Free(own);
        // SDL picks its driver when the audio subsystem starts. Ending the subsystem lets a later
        // test choose another one.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FxTest::TearDown();
    }
    // A set with one long sound under (5, 0).
    SoundSet *MakeSet(Mix_Chunk **chunk) {
        // 4 x 22050 samples at 22050 Hz last four seconds, long enough for a sound to be still
        // playing when a test looks at its slot.
        sfxtest::Bytes wav = sfxtest::MakeWav(22050, 8, 1, sfxtest::SineU8(4 * 22050, 22050, 220, 20));
        Stream *s = Stream_OpenMemory(wav.data(), (long)wav.size());
        int st = 0;
        *chunk = Sound_LoadWav(s, &st);
        Stream_Close(s);
        SoundSet *set = SoundSet_Create(2);
        SoundSet_Add(set, 5, 0, *chunk);
        return set;
    }
    // The slot playing a chunk, or -1.
    int SlotOf(Mix_Chunk *chunk) {
        // The chunk pointer alone is not enough: a slot whose key is 0 does not count as playing.
        for (int i = 0; i < g_SoundMixer.slotCount; i++)
            if (g_SoundMixer.slots[i].chunk == chunk && g_SoundMixer.slots[i].key != 0) return i;
        return -1;
    }
    SoundSet *fightSounds = nullptr;
    SoundSet *own = nullptr;
    Mix_Chunk *fightChunk = nullptr;
    Mix_Chunk *ownChunk = nullptr;
};

TEST_F(SoundTest, PlaySndChoosesItsSetChannelAndVolume) {
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nvolumescale = 50");
    int s = SlotOf(fightChunk);
    ASSERT_GE(s, 0);
    EXPECT_EQ(g_SoundMixer.slots[s].key, -1) << "no channel: any free slot";
    // Only volumescale shows here. If the character's volume of 80 were applied to a fight effect
    // sound, this would be 40.
    EXPECT_DOUBLE_EQ(g_SoundMixer.slots[s].volume, 50);
    // -1 stops every sound, so that the next search starts with no slot playing.
    Sound_Stop(-1);
    rules.masterVolume = 50;
    RunOne(p, "type = PlaySnd\nvalue = 5, 0\nchannel = 2\nloop = 1");
    s = SlotOf(ownChunk);
    ASSERT_GE(s, 0) << "without a letter the player's own sounds";
    // The key joins the channel with the player's index of 3: 128 + 3 + 1000 = 1131. Two players
    // using the same channel number therefore do not cut each other off.
    EXPECT_EQ(g_SoundMixer.slots[s].key, 2 * 64 + 3 + 1000);
    EXPECT_DOUBLE_EQ(g_SoundMixer.slots[s].volume, 40) << "master 50 times the character's volume 80";
    EXPECT_EQ(g_SoundMixer.slots[s].loop, 1);
    EXPECT_EQ(Sound_IsPlaying(2 * 64 + 3 + 1000), 1);
    // lowpriority keeps a sound that still plays on the channel
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nchannel = 2\nlowpriority = 1");
    EXPECT_EQ(g_SoundMixer.slots[s].chunk, ownChunk);
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nchannel = 2");
    // Without lowpriority the new sound takes over the channel, in the same slot as the old one.
    EXPECT_EQ(g_SoundMixer.slots[s].chunk, fightChunk);
    struct Case {
        const char *lines;
        const char *warning;
    } cases[] = {
        {"value = F5, 0\nfreqmul = 0", "Non-positive freqmul."},
        {"value = F5, 0\nchannel = 40", "Illegal playsnd channel."},
        {"value = F-3, 0", "Illegal playsnd groupno."},
        {"value = F5, -4", "Illegal playsnd sndno."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        RunOne(p, std::string("type = PlaySnd\n") + c.lines);
        EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
    }
}

// Runs every form of panning with stereo on, then with stereo off. The dummy driver records
// nothing, so the test shows only that panning leaves the sound playing and that a bad channel is
// reported; RecordedPanTest checks the side.
TEST_F(SoundTest, PanControllersOnTheirChannels) {
    rules.stereoEffects = 1;
    fight.cameraCentreX = 10;
    p->pos.x = 50;
    p->facing = -1;
    ClearCalls();
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nchannel = 1\npan = 20");
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nabspan = 20");
    RunOne(p, "type = SndPan\nchannel = 1\npan = 30");
    RunOne(p, "type = SndPan\nchannel = 1\nabspan = 30");
    RunOne(p, "type = SndPan\nchannel = 6\npan = 30"); // nothing plays there
    EXPECT_EQ(Sound_IsPlaying(GameSnd_PlayerChannel(1, p)), 1);
    rules.stereoEffects = 0;
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\npan = 20");
    // -1 is no wildcard here, unlike for StopSnd: it is refused as an illegal channel.
    RunOne(p, "type = SndPan\nchannel = -1");
    EXPECT_NE(Messages().find("attemted to pan illegal channel number -1"), std::string::npos);
}

// Where a panned sound is heard, in the mix the device recorded (SDL's disk driver): the pan is
// the value times the player's facing, taken from the player's place unless absolute; a place
// far enough past the screen's middle (more than 40 of 320 units and the panning width beyond)
// plays on one side alone. The player stands at x 50 with the camera's centre at x 10, on a
// screen 320 units wide; the controllers run before the device mixes anything of the sound.
class RecordedPanTest : public FxTest {
  protected:
    struct Heard {
        double left = 0, right = 0;
    };
    // Plays one sound through a device opened just for it, runs the controllers on it and adds up
    // the loudness of each side of the recording. The controllers have to start the sound on
    // channel 1, since that is the channel asked about. If anything fails, both sums can stay 0,
    // which the caller must treat as an error.
    Heard Play(int facing, const std::vector<std::string> &controllers) {
        Heard heard;
        const std::string raw = "pan.raw";
        std::remove(raw.c_str());
        sfxtest::UseDriver("disk");
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        // With no delay the disk driver writes buffers as fast as they are mixed instead of
        // keeping real time.
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        EXPECT_EQ(Sound_Init(8, 22050, 1, 0, 10, 2, 16), 1);
        // A function returning a value cannot use ASSERT, so a device that did not open ends the
        // run with silence.
        if (!g_SoundMixer.opened) return heard;
        Mix_Chunk *chunk = nullptr;
        // 2205 samples at 22050 Hz are a tenth of a second, which keeps the many recordings short.
        const sfxtest::Bytes wav = sfxtest::MakeWav(22050, 8, 1, sfxtest::SineU8(2205, 22050, 440, 100));
        Stream *s = Stream_OpenMemory(wav.data(), (long)wav.size());
        int st = 0;
        chunk = Sound_LoadWav(s, &st);
        Stream_Close(s);
        SoundSet *set = SoundSet_Create(2);
        SoundSet_Add(set, 5, 0, chunk);
        chr->sounds = set;
        p->facing = facing;
        // The semaphore and the callback must be in place before the sound starts, or its end
        // could be missed and the wait below would run out.
        sfxtest::CaptureFinished() = SDL_CreateSemaphore(0);
        Mix_ChannelFinished(sfxtest::OnCaptureFinished);
        SDL_LockAudio(); // nothing is mixed until every controller has run
        for (const std::string &c : controllers)
            RunOne(p, c);
        // Asked while the device is still locked: once it is unlocked, so short a sound could be
        // over before the question is put.
        const bool playing = Sound_IsPlaying(GameSnd_PlayerChannel(1, p)) == 1;
        SDL_UnlockAudio();
        EXPECT_TRUE(playing);
        if (playing) {
            // The limit of 20 seconds turns a sound that never ends into a failed check instead of
            // a hanging test.
            EXPECT_EQ(SDL_SemWaitTimeout(sfxtest::CaptureFinished(), 20000), 0);
        }
        // The callback is taken off before the semaphore it signals is destroyed.
        Mix_ChannelFinished(nullptr);
        sfxtest::CloseAll(); // the device writes its last buffer
        SDL_DestroySemaphore(sfxtest::CaptureFinished());
        sfxtest::CaptureFinished() = nullptr;
        // The device is closed by now, so nothing reads the chunk any more. The character's
        // pointer is cleared before its set is freed.
        chr->sounds = nullptr;
        SoundSet_Free(set);
        const sfxtest::Bytes pcm = sfxtest::ReadFile(raw);
        // Each frame is four bytes: a 16-bit left sample, low byte first, then the right one.
        // Bytes 0x34 0x12 give 0x1234, and the cast to int16_t restores the sign. Absolute values
        // are added because the two halves of a wave would cancel out. An incomplete frame at the
        // end is skipped.
        for (size_t i = 0; i + 3 < pcm.size(); i += 4) {
            heard.left += std::abs(int16_t(pcm[i] | pcm[i + 1] << 8));
            heard.right += std::abs(int16_t(pcm[i + 2] | pcm[i + 3] << 8));
        }
        std::remove(raw.c_str());
        return heard;
    }
    // No audio is opened here; Play does that for each recording.
    void SetUp() override {
        FxTest::SetUp();
        ptable.maxIndex = 64;
        p->index = 3;
        p->pos.x = 50;
        chr->soundVolume = 100;
        fight.cameraCentreX = 10;
        fight.screenWidth = 320;
        rules.stereoEffects = 1;
    }
    void TearDown() override {
        // The driver is chosen through the environment, which outlives the test, so it is set back
        // from disk to dummy.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FxTest::TearDown();
    }
};

TEST_F(RecordedPanTest, APannedSoundIsHeardOnTheSideItsFacingGives) {
    const std::string play = "type = PlaySnd\nvalue = 5, 0\nchannel = 1\n";
    // The player stands 50 - 10 = 40 right of the middle. A relative pan adds to that: -300 gives
    // -260 when facing right and +340 when facing left, so the sides swap. An absolute pan ignores
    // the 40 but still turns with the facing: 300 facing left is -300. Each rule is tried through
    // PlaySnd and again through SndPan on a sound already started.
    const struct {
        const char *what;
        int facing;
        std::vector<std::string> controllers;
        int side; // -1 left alone, 1 right alone, 0 both alike
    } cases[] = {
        {"PlaySnd pan -300 facing right: 40 - 300 from the middle", 1, {play + "pan = -300"}, -1},
        {"PlaySnd pan -300 facing left: 40 + 300", -1, {play + "pan = -300"}, 1},
        {"PlaySnd abspan 300 facing right", 1, {play + "abspan = 300"}, 1},
        {"PlaySnd abspan 300 facing left", -1, {play + "abspan = 300"}, -1},
        {"PlaySnd abspan 0: the middle", -1, {play + "abspan = 0"}, 0},
        {"SndPan pan -300 facing right", 1, {play, "type = SndPan\nchannel = 1\npan = -300"}, -1},
        {"SndPan pan -300 facing left", -1, {play, "type = SndPan\nchannel = 1\npan = -300"}, 1},
        {"SndPan abspan 300 facing right", 1, {play, "type = SndPan\nchannel = 1\nabspan = 300"}, 1},
        {"SndPan abspan 300 facing left", -1, {play, "type = SndPan\nchannel = 1\nabspan = 300"}, -1},
        {"SndPan abspan -30: within 40 of the middle",
         1,
         {play, "type = SndPan\nchannel = 1\nabspan = -30"},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Heard h = Play(c.facing, c.controllers);
        // Silence has to fail here, since a side expected to be silent would otherwise match a
        // recording with nothing in it.
        ASSERT_GT(h.left + h.right, 0) << "nothing heard";
        if (c.side < 0) {
            EXPECT_GT(h.left, 0);
            EXPECT_EQ(h.right, 0);
        } else if (c.side > 0) {
            EXPECT_EQ(h.left, 0);
            EXPECT_GT(h.right, 0);
        } else {
            // Both sides must have the same share to within one hundredth, so 0.49 to 0.51 passes.
            EXPECT_NEAR(h.left / (h.left + h.right), 0.5, 0.01);
        }
    }
}

TEST_F(SoundTest, StopSndAndSoundOff) {
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nchannel = 1");
    RunOne(p, "type = PlaySnd\nvalue = 5, 0\nchannel = 2");
    // The sound on channel 1 has to survive this, which shows that a channel number stops that
    // channel alone.
    RunOne(p, "type = StopSnd\nchannel = 2");
    EXPECT_EQ(Sound_IsPlaying(1 * 64 + 3 + 1000), 1);
    EXPECT_EQ(Sound_IsPlaying(2 * 64 + 3 + 1000), 0);
    // Here -1 is legal and reaches the sound still playing on channel 1.
    RunOne(p, "type = StopSnd\nchannel = -1");
    EXPECT_EQ(Sound_IsPlaying(1 * 64 + 3 + 1000), 0);
    RunOne(p, "type = StopSnd\nchannel = 40");
    EXPECT_NE(Messages().find("stopped illegal channel number 40"), std::string::npos);
    // Muted or without the chosen set: nothing plays.
    Sound_SetMuted(1);
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nchannel = 3");
    EXPECT_EQ(Sound_IsPlaying(3 * 64 + 3 + 1000), 0);
    Sound_SetMuted(0);
    // The F sound now has no set to come from. Sound is switched on again first, so the silence is
    // due to the missing set and not to the muting.
    fight.fightFxSounds = nullptr;
    RunOne(p, "type = PlaySnd\nvalue = F5, 0\nchannel = 3");
    EXPECT_EQ(Sound_IsPlaying(3 * 64 + 3 + 1000), 0);
}

} // namespace
