// The tick counter, fps meter and frame pacer, driven by a test clock that stands in for
// Allegro's timer interrupt.
#include <gtest/gtest.h>

#include "animedit/base/ticktimer.h"

namespace {

// Everything is static because the clock table holds plain function pointers, which carry no
// object. The state is therefore shared by all tests, and SetUp resets the counters.
struct FakeClock {
    static int installs;
    static long period;
    static void (*routine)();
    // Makes the next Install or Start fail, once: the call that fails clears it.
    static int failNext;
    static unsigned slept;

    static int Install(void (*r)(), long p) {
        if (failNext) {
            failNext = 0;
            return -1;
        }
        installs++;
        routine = r;
        period = p;
        return 0;
    }
    static void Remove(void (*)()) { routine = nullptr; }
    static void Stop(void (*)()) {
        routine = nullptr;
        stops++;
    }
    // Start leaves installs alone, so a resumed timer can be told from one installed again.
    static int Start(void (*r)(), long p) {
        if (failNext) {
            failNext = 0;
            return -1;
        }
        routine = r;
        period = p;
        return 0;
    }
    static int stops;
    // Sleeping lets the interrupt run: ms milliseconds of ticks, one tick for a yield.
    static void Rest(unsigned ms) {
        slept += ms;
        // 1666 ticks make a second, and the division cuts down: 15 ms give 24 ticks. A yield must
        // advance by one, or a loop waiting for a tick would not end.
        unsigned ticks = ms ? ms * 1666 / 1000 : 1;
        for (unsigned i = 0; i < ticks; i++)
            routine();
    }
};
int FakeClock::installs = 0;
long FakeClock::period = 0;
void (*FakeClock::routine)() = nullptr;
int FakeClock::failNext = 0;
unsigned FakeClock::slept = 0;
int FakeClock::stops = 0;

const TickClock kFake = {
    .install = FakeClock::Install,
    .remove = FakeClock::Remove,
    .rest = FakeClock::Rest,
    .stop = FakeClock::Stop,
    .start = FakeClock::Start,
};

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fake has to be in place before any test installs the timer.
        TickTimer_SetClock(&kFake);
        FakeClock::installs = 0;
        FakeClock::stops = 0;
        FakeClock::slept = 0;
    }
    void TearDown() override {
        // Remove first, so that the timer is taken down through the clock that installed it.
        TickTimer_Remove();
        TickTimer_SetClock(nullptr);
    }
    // Calls the tick function directly, so time passes without adding to slept.
    static void Advance(unsigned ticks) {
        for (unsigned i = 0; i < ticks; i++)
            TickTimer_Tick();
    }
};

} // namespace

TEST_F(TimerTest, InstallsOnceWithAllegrosPeriod) {
    ASSERT_EQ(TickTimer_Install(180), 1);
    EXPECT_EQ(TickTimer_Install(180), 1);
    EXPECT_EQ(FakeClock::installs, 1);
    // Allegro's timer counts 1193181 units a second, and 1193181 / 1666 cuts to 716.
    EXPECT_EQ(FakeClock::period, 716);
    EXPECT_EQ(TickTimer_Ticks(), 0u);
    Advance(1666 * 2);
    EXPECT_EQ(TickTimer_Elapsed(), 360u); // two seconds in units of 1/180 s
    TickTimer_Remove();
    EXPECT_EQ(TickTimer_Installed(), 0);
    // After a failed install the timer must not count as installed.
    FakeClock::failNext = 1;
    EXPECT_EQ(TickTimer_Install(180), 0);
    EXPECT_EQ(TickTimer_Installed(), 0);
}

// Paused, the interrupt is stopped and the counter stands still; resumed, it counts on from where it
// stood, at the same period. A start that fails says so and leaves the timer paused.
TEST_F(TimerTest, PausedTheInterruptStopsAndTheCounterStands) {
    TickTimer_Pause();
    EXPECT_EQ(FakeClock::stops, 0) << "nothing to pause before the timer is installed";
    ASSERT_EQ(TickTimer_Install(180), 1);
    Advance(40);
    // Cleared so that the check for 716 below proves that Resume passes the period again.
    FakeClock::period = 0;
    TickTimer_Pause();
    EXPECT_EQ(FakeClock::routine, nullptr) << "the interrupt is stopped";
    EXPECT_EQ(TickTimer_Paused(), 1);
    TickTimer_Pause();
    EXPECT_EQ(FakeClock::stops, 1);
    EXPECT_EQ(TickTimer_Ticks(), 40u);
    FakeClock::failNext = 1;
    EXPECT_EQ(TickTimer_Resume(), 0);
    EXPECT_EQ(TickTimer_Paused(), 1);
    ASSERT_EQ(TickTimer_Resume(), 1);
    EXPECT_EQ(TickTimer_Paused(), 0);
    ASSERT_NE(FakeClock::routine, nullptr);
    EXPECT_EQ(FakeClock::period, 716);
    // Runs the routine handed to Start, as the interrupt would; the count going from 40 to 41
    // shows it is the real tick routine.
    FakeClock::routine();
    EXPECT_EQ(TickTimer_Ticks(), 41u) << "it counts on from where it stood";
    EXPECT_EQ(TickTimer_Resume(), 1) << "running already";
}

TEST_F(TimerTest, ReinstallKeepsTheStartTick) {
    ASSERT_EQ(TickTimer_Install(180), 1);
    Advance(50);
    // Moves the start tick to the current count, 50. The reinstall goes through Install a second
    // time but must keep that value.
    TickTimer_ResetBase();
    EXPECT_EQ(TickTimer_StartTick(), 50u);
    ASSERT_EQ(TickTimer_Reinstall(180), 1);
    EXPECT_EQ(TickTimer_StartTick(), 50u);
    EXPECT_EQ(FakeClock::installs, 2);
}

TEST_F(TimerTest, FrameIntervals) {
    // The interval is 1666 / fps cut to whole ticks: 1666 / 60 = 27.8 gives 27. A rate of 0 gives
    // the same interval as 1.
    struct Case {
        int fps;
        uint32_t interval;
    } cases[] = {{60, 27}, {70, 23}, {30, 55}, {1, 1666}};
    for (const Case &c : cases) {
        FramePacer_SetRate(c.fps);
        EXPECT_EQ(FramePacer_Interval(), c.interval) << c.fps;
    }
    FramePacer_SetRate(0);
    EXPECT_EQ(FramePacer_Interval(), 1666u);
}

TEST_F(TimerTest, FpsMeterMeasuresOverElevenFrames) {
    ASSERT_EQ(TickTimer_Install(180), 1);
    // With 10 given, ten updates answer -1 and the eleventh gives the rate. The time since the
    // reset is 10 x 28 + 30 = 310 ticks, or about 59.1 frames a second.
    FpsMeter_Reset(10);
    for (int i = 0; i < 10; i++) {
        EXPECT_FLOAT_EQ(FpsMeter_Update(), -1.0f) << i;
        Advance(28);
    }
    Advance(28 + 2); // eleven frames took 310 ticks
    EXPECT_FLOAT_EQ(FpsMeter_Update(), 11.0f * 1666.0f / 310.0f);
}

TEST_F(TimerTest, PacerSchedulesDropsAndWaits) {
    ASSERT_EQ(TickTimer_Install(180), 1);
    FramePacer_SetRate(60);
    EXPECT_EQ(FramePacer_TakeDue(), 1); // due at once
    EXPECT_EQ(FramePacer_TakeDue(), 0);
    Advance(26);
    EXPECT_EQ(FramePacer_IsDue(), 0);
    Advance(1);
    EXPECT_EQ(FramePacer_IsDue(), 1);
    // The next frame was due at tick 27 and the count is now 108, so (108 - 27) / 27 = 3 further
    // intervals have passed. Each Advance moves the due tick on by one interval.
    Advance(27 * 3);
    EXPECT_EQ(FramePacer_Behind(), 3u);
    FramePacer_Advance();
    EXPECT_EQ(FramePacer_Behind(), 2u);
    FramePacer_Reset();
    EXPECT_EQ(FramePacer_Behind(), 0u);
    EXPECT_EQ(FramePacer_TakeDue(), 1);
    // the next frame is 27 ticks (16 ms) away: sleep 15 ms, then spin to the tick
    uint64_t before = TickTimer_Ticks();
    uint64_t reached = FramePacer_Wait();
    // The 15 ms sleep covers 24 ticks and three yields make up the 27; a yield adds 0 to slept.
    // Wait also takes the frame it reached, so none is due afterwards.
    EXPECT_EQ(FakeClock::slept, 15u);
    EXPECT_EQ(reached, before + 27);
    EXPECT_EQ(FramePacer_IsDue(), 0);
}
