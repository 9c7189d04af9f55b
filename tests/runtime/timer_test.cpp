// Timer and frame pacing behind a clock the test drives.
#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/base/timer.h"

namespace {

// A clock that moves only when the timer sleeps, plus `spinStep` ticks per
// read (so that a busy wait ends).
struct FakeClock {
    static int64_t now;
    static int64_t spinStep;
    static std::vector<int> sleeps;
    static int64_t Counter() {
        int64_t v = now;
        now += spinStep;
        return v;
    }
    static void Sleep(int ms) {
        sleeps.push_back(ms);
        now += (int64_t)ms * freq / 1000;
    }
    static int64_t freq;
    static void Install(int64_t frequency, int highRes, int64_t step) {
        now = 1000000;
        spinStep = step;
        freq = frequency;
        sleeps.clear();
        TimerClock c{.counter = Counter, .frequency = frequency, .highResolution = highRes, .sleepMs = Sleep};
        Timer_SetClock(&c);
        Timer_Init();
    }
};
int64_t FakeClock::now = 0;
int64_t FakeClock::spinStep = 0;
int64_t FakeClock::freq = 1000;
std::vector<int> FakeClock::sleeps;

class TimerTest : public ::testing::Test {
  protected:
    void TearDown() override { Timer_SetClock(nullptr); }
};

TEST_F(TimerTest, FramePeriodFromTheFrequency) {
    const struct {
        int64_t freq;
        int rate;
        int64_t period;
    } cases[] = {
        {1000, 60, 16}, // (2001 / 60) / 2
        {1000, 30, 33},
        {1000000, 60, 16666}, // (2000001 / 60) / 2
        {1000000000, 60, 16666666},
        {1000, 1000, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.freq << " Hz at " << c.rate << " fps");
        FakeClock::Install(c.freq, c.freq != 1000, 0);
        Timer_SetFrameRate(c.rate);
        EXPECT_EQ(g_Timer.framePeriod, c.period);
        EXPECT_EQ(g_Timer.frameRate, c.rate);
    }
}

TEST_F(TimerTest, RunClockCountsHundredths) {
    FakeClock::Install(1000000, 1, 0);
    EXPECT_EQ(Timer_Now(), 0);
    FakeClock::now += 2500000;
    EXPECT_EQ(Timer_Now(), 250);
}

TEST_F(TimerTest, WaitFrameSleepsAllButTheLastMillisecond) {
    FakeClock::Install(1000, 0, 0);
    Timer_SetFrameRate(60); // period 16 ms
    Timer_FrameDone();      // one frame done: its deadline is mark + 16
    FakeClock::spinStep = 1;
    int behind = Timer_WaitFrame();
    ASSERT_EQ(FakeClock::sleeps.size(), 1u);
    EXPECT_EQ(FakeClock::sleeps[0], 15); // 16 ms left, minus one
    EXPECT_EQ(behind, 0);
    EXPECT_LE(Timer_TimeToNextFrame(), 0);
}

TEST_F(TimerTest, ShortWaitsOnlySpin) {
    FakeClock::Install(1000, 0, 0);
    Timer_SetFrameRate(60);
    Timer_FrameDone();
    FakeClock::now += 14; // 2 ms left
    FakeClock::spinStep = 1;
    EXPECT_EQ(Timer_WaitFrame(), 0);
    EXPECT_TRUE(FakeClock::sleeps.empty());
}

TEST_F(TimerTest, WaitFrameNeverReturnsANegativeCount) {
    FakeClock::Install(1000, 0, 0);
    Timer_SetFrameRate(60);
    for (int i = 0; i < 5; ++i)
        Timer_FrameDone(); // ahead of the clock
    FakeClock::spinStep = 1;
    EXPECT_GE(Timer_WaitFrame(), 0);
    // Behind by whole frames: the count is the backlog.
    FakeClock::Install(1000, 0, 0);
    Timer_SetFrameRate(60);
    FakeClock::now += 16 * 7 + 3;
    EXPECT_EQ(Timer_WaitFrame(), 7);
    EXPECT_TRUE(FakeClock::sleeps.empty());
}

TEST_F(TimerTest, FrameRateShownOnlyAfter31Frames) {
    FakeClock::Install(1000000, 1, 0);
    Timer_ResetFPS();
    for (int i = 1; i <= 30; ++i) {
        FakeClock::now += 16667;
        float fps = Timer_GetFPS();
        EXPECT_LT(fps, 0.0f) << "frame " << i; // shown as 0
    }
    FakeClock::now += 16667;
    float fps = Timer_GetFPS();
    EXPECT_NEAR(fps, 60.0f, 0.01f);
    // The next window starts afresh: the last value stays until it is full.
    FakeClock::now += 33334;
    EXPECT_NEAR(Timer_GetFPS(), 60.0f, 0.01f);
}

TEST_F(TimerTest, MarkFrameForgetsTheBacklog) {
    FakeClock::Install(1000, 0, 0);
    Timer_SetFrameRate(60);
    FakeClock::now += 160;
    EXPECT_EQ(Timer_FrameIndex(), 10);
    int marks = g_Timer.markCount;
    Timer_MarkFrame();
    EXPECT_EQ(g_Timer.markCount, marks + 1);
    EXPECT_EQ(Timer_FrameIndex(), 0);
    EXPECT_EQ(g_Timer.framesDone, 0);
}

} // namespace
