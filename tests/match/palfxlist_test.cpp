// The palette-effect list: registration, masked operations, and timers ticked onto the
// records they name or onto the global effect, frame after frame from identity.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/palette.h"
#include "engine/match/fightscreen.h"
#include "engine/match/palfxlist.h"
#include "engine/match/stage.h"
#include "engine/records/hitdef.h"
#include "tests/match/fight_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

const uint32_t kBg[5] = {PALFX_MASK_BG, 0, 0, 0, 0};
const uint32_t kAll[5] = {PALFX_MASK_ALL, 0, 0, 0, 0};
const uint32_t kP1[5] = {0, 1u << 0, 0, 0, 0};
const uint32_t kP2[5] = {0, 1u << 1, 0, 0, 0};
const uint32_t kP40[5] = {0, 0, 1u << 7, 0, 0};

class PalFXListTest : public ::testing::Test {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    void SetUp() override {
        PalFX_ResetGlobal();
        one.rec.palFx = &fxOne;
        two.rec.palFx = &fxTwo;
        std::memcpy(one.rec.slotMask, kP1, sizeof kP1);
        std::memcpy(two.rec.slotMask, kP2, sizeof kP2);
        ft::SeatPlayers({&one, &two});
        PalFXList_Init(&ms->palFX, &ms->players, &ms->stage, &ms->fightScreen.palFX);
    }
    void TearDown() override {
        PalFXList_Clear(&ms->palFX, &ms->stage);
        ft::ClearTable();
        PalFX_ResetGlobal();
    }
    static PalFXTimer Timer() {
        PalFXTimer t{};
        t.time = 10;
        t.colour = 256;
        t.mulR = t.mulG = t.mulB = 256;
        return t;
    }
    // One frame: everything from identity, then the timers in the frame step's order.
    void Frame(PalFXTimer *bg, PalFXTimer *p1, PalFXTimer *all) {
        PalFXList_ResetAll(&ms->palFX);
        PalFX_ResetGlobal();
        if (bg) PalFXList_Tick(&ms->palFX, ms->imports.host, bg, kBg, 0);
        if (p1) PalFXList_Tick(&ms->palFX, ms->imports.host, p1, kP1, 0);
        if (all) PalFXList_Tick(&ms->palFX, ms->imports.host, all, kAll, 1);
    }
    ft::TestPlayer one{1, "One", 1000, 1000}, two{2, "Two", 1000, 1000};
    PalFX fxOne{}, fxTwo{};
    ft::TestFightHost fightHost;
};

TEST_F(PalFXListTest, RegistersPlayersTheBackgroundAndTheFightScreen) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(ms->palFX.count, 4);
    EXPECT_EQ(ms->palFX.capacity, 64);
    EXPECT_EQ(ms->palFX.entries[0].target, &fxOne);
    EXPECT_EQ(ms->palFX.entries[1].target, &fxTwo);
    EXPECT_EQ(ms->palFX.entries[2].target, &ms->stage.bgPalFX);
    EXPECT_EQ(ms->palFX.entries[2].mask[0], PALFX_MASK_BG);
    EXPECT_EQ(ms->palFX.entries[3].target, &ms->fightScreen.palFX);
    // The same record with the same mask stays one entry; another mask is a second one.
    EXPECT_EQ(PalFXList_Add(&ms->palFX, &fxOne, kP1), 1);
    EXPECT_EQ(ms->palFX.count, 4);
    EXPECT_EQ(PalFXList_Add(&ms->palFX, &fxOne, kP40), 1);
    EXPECT_EQ(ms->palFX.count, 5);
    EXPECT_EQ(PalFXList_Add(&ms->palFX, nullptr, kP1), 0);
    // Growing past 64 entries goes on by 16.
    static PalFX many[70];
    for (PalFX &fx : many)
        ASSERT_EQ(PalFXList_Add(&ms->palFX, &fx, kP40), 1);
    EXPECT_EQ(ms->palFX.count, 75);
    EXPECT_EQ(ms->palFX.capacity, 80);
    PalFXList_Clear(&ms->palFX, &ms->stage);
    EXPECT_EQ(ms->palFX.count, 0);
    EXPECT_EQ(ms->palFX.capacity, 0);
    // A player with an empty mask is not registered.
    std::memset(two.rec.slotMask, 0, sizeof two.rec.slotMask);
    PalFXList_Init(&ms->palFX, &ms->players, &ms->stage, &ms->fightScreen.palFX);
    EXPECT_EQ(ms->palFX.count, 3);
}

TEST_F(PalFXListTest, MaskedOperations) {
    MatchState *ms = &tkt::Match();
    PalFXList_ResetAll(&ms->palFX);
    int stamp = fxOne.stamp;
    PalFXList_AddMasked(&ms->palFX, kP1, 10, -20, 30);
    PalFXList_MulMasked(&ms->palFX, kP1, 128, 256, 512);
    PalFXList_InvertMasked(&ms->palFX, kP1, 1);
    PalFXList_ColorMasked(&ms->palFX, kP1, 128);
    EXPECT_EQ(fxOne.addR, 10);
    EXPECT_EQ(fxOne.addG, -20);
    EXPECT_EQ(fxOne.mulR, 128);
    EXPECT_EQ(fxOne.mulB, 512);
    EXPECT_EQ(fxOne.invert, 1);
    EXPECT_EQ(fxOne.colour, 128);
    EXPECT_NE(fxOne.stamp, stamp) << "a changed record takes a fresh stamp";
    EXPECT_EQ(fxTwo.addR, 0) << "another player's mask";
    EXPECT_EQ(fxTwo.mulR, 256);
    // Identity values change nothing, not even the stamp.
    stamp = fxTwo.stamp;
    const uint32_t both[5] = {0, 3, 0, 0, 0};
    PalFXList_AddMasked(&ms->palFX, both, 0, 0, 0);
    PalFXList_MulMasked(&ms->palFX, both, 256, 256, 256);
    PalFXList_InvertMasked(&ms->palFX, both, 0);
    PalFXList_ColorMasked(&ms->palFX, both, 256);
    EXPECT_EQ(fxTwo.stamp, stamp);
    PalFXList_ResetMasked(&ms->palFX, kP1);
    EXPECT_EQ(fxOne.addR, 0);
    EXPECT_EQ(fxOne.mulR, 256);
    EXPECT_EQ(fxOne.invert, 0);
    EXPECT_EQ(fxOne.colour, 256);
}

TEST_F(PalFXListTest, TimersTouchOnlyWhatTheirMaskNames) {
    MatchState *ms = &tkt::Match();
    PalFXTimer bg = Timer();
    bg.addR = 40;
    PalFXTimer all = Timer();
    all.mulG = 128;
    all.colour = 64;
    all.invertAll = 1;
    all.addB = 5;
    Frame(&bg, nullptr, &all);
    EXPECT_EQ(ms->stage.bgPalFX.addR, 40) << "bgpalfx: the background only";
    EXPECT_EQ(fxOne.addR, 0);
    EXPECT_EQ(ms->fightScreen.palFX.addR, 0);
    // allpalfx: the global effect, never a registered record.
    EXPECT_EQ(g_PalFXGlobal.mulG, 128);
    EXPECT_EQ(g_PalFXGlobal.colour, 64);
    EXPECT_EQ(g_PalFXGlobal.invert, 1);
    EXPECT_EQ(g_PalFXGlobal.addB, 5);
    EXPECT_EQ(ms->fightScreen.palFX.mulG, 256);
    EXPECT_EQ(ms->stage.bgPalFX.mulG, 256);
    // An inactive timer does nothing; a pending reset resets its records once.
    PalFXTimer p1 = Timer();
    p1.time = 0;
    p1.resetPending = 1;
    PalFXList_AddMasked(&ms->palFX, kP1, 7, 7, 7);
    PalFXList_Tick(&ms->palFX, ms->imports.host, &p1, kP1, 0);
    EXPECT_EQ(fxOne.addR, 0);
    EXPECT_EQ(p1.resetPending, 0);
}

TEST_F(PalFXListTest, EveryFrameStartsFromIdentity) {
    // Multiplying by 255 three frames in a row has no cumulative effect.
    PalFXTimer p1 = Timer();
    p1.mulR = p1.mulG = p1.mulB = 255;
    for (int i = 0; i < 3; ++i) {
        Frame(nullptr, &p1, nullptr);
        EXPECT_EQ(fxOne.mulR, 255);
    }
    // Two timers on the same record add their additions and multiply their multipliers.
    PalFXTimer second = Timer();
    second.mulR = 128;
    second.addG = 9;
    p1.addG = 1;
    Frame(nullptr, &p1, nullptr);
    PalFXList_Tick(&ms->palFX, ms->imports.host, &second, kP1, 0);
    EXPECT_EQ(fxOne.mulR, 255 * 128 >> 8);
    EXPECT_EQ(fxOne.addG, 10);
    // Frame-stepped: the players' timers stand still.
    fightHost.frameStepping = 1;
    Frame(nullptr, &p1, nullptr);
    EXPECT_EQ(fxOne.mulR, 256);
}

TEST_F(PalFXListTest, SineAdditions) {
    struct Case {
        int add, sinAdd, period, elapsed, want;
    } cases[] = {
        {10, 0, 60, 15, 10},                        // sinadd 0: as without a sine
        {10, 20, 0, 15, 10},                        // period 0: no sine
        {10, 20, 60, 15, 30},                       // a quarter period: + sinadd
        {10, 20, 60, 45, -10}, {10, 20, 60, 5, 19}, // 10 + 20 x 0.5 = 20.0 (float), whole part 19 or 20
        {0, 100, 4, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + "/" + std::to_string(c.elapsed));
        PalFXTimer t = Timer();
        t.addR = c.add;
        t.sinR = c.sinAdd;
        t.period = c.period;
        t.elapsed = c.elapsed;
        Frame(nullptr, &t, nullptr);
        if (c.elapsed == 5 && c.period == 60)
            EXPECT_TRUE(fxOne.addR == 19 || fxOne.addR == 20) << fxOne.addR;
        else
            EXPECT_EQ(fxOne.addR, c.want);
    }
}

} // namespace
