// Timer and frame pacing.
#include "engine/runtime/base/timer.h"

#include <cstring>

#include "engine/support/platform.h"

// Paces frames and measures time in ticks of a replaceable clock, with the running state kept in
// g_Timer. Timer_Init has to come first, because it sets the frequency that the conversions divide
// by; Timer_SetFrameRate then fixes the frame period and restarts the count. A loop waits with
// Timer_WaitFrame and counts with Timer_FrameDone, so deadlines are measured from one mark and
// small waiting errors do not add up.
TimerState g_Timer;

namespace {

int64_t PlatformCounter(void) {
    return Platform_Counter();
}
void PlatformSleep(int ms) {
    Platform_Sleep(ms);
}

TimerClock g_clock;
int g_customClock = 0;

const TimerClock &Clock() {
    if (!g_customClock) {
        g_clock.counter = PlatformCounter;
        g_clock.frequency = Platform_CounterFrequency();
        g_clock.highResolution = g_clock.frequency != 1000;
        g_clock.sleepMs = PlatformSleep;
    }
    return g_clock;
}

int64_t Now() {
    return Clock().counter() - g_Timer.base;
}

} // namespace

void Timer_SetClock(const TimerClock *clock) {
    if (clock) {
        g_clock = *clock;
        g_customClock = 1;
    } else {
        g_customClock = 0;
    }
}

int Timer_Init(void) {
    const TimerClock &c = Clock();
    // This clears the frame period too, so Timer_SetFrameRate must follow; until then
    // Timer_FrameIndex returns 0.
    std::memset(&g_Timer, 0, sizeof g_Timer);
    g_Timer.highResolution = c.highResolution;
    g_Timer.frequency = c.frequency > 0 ? c.frequency : 1000;
    g_Timer.runClockRate = 100;
    g_Timer.rateWindow = 10;
    g_Timer.lastRate = -1.0;
    g_Timer.base = c.counter();
    g_Timer.started = 1;
    return 1;
}

void Timer_Stop(void) {
    g_Timer.started = 0;
}

int64_t Timer_Now(void) {
    return Now() * 100 / g_Timer.frequency;
}

void Timer_ResetFPS(void) {
    g_Timer.rateWindow = 30;
    g_Timer.rateCount = 0;
    g_Timer.rateMark = Now();
    g_Timer.lastRate = -1.0;
}

float Timer_GetFPS(void) {
    // With a window of 30, thirty calls return the last rate (-1 before the first measurement) and
    // the next one measures 31 calls, hence the window + 1 below.
    if (g_Timer.rateCount < g_Timer.rateWindow) {
        ++g_Timer.rateCount;
        return (float)g_Timer.lastRate;
    }
    int64_t now = Now();
    int64_t span = now - g_Timer.rateMark;
    if (span > 0)
        g_Timer.lastRate = (double)(g_Timer.rateWindow + 1) * (double)g_Timer.frequency / (double)span;
    g_Timer.rateMark = now;
    g_Timer.rateCount = 0;
    return (float)g_Timer.lastRate;
}

void Timer_SetFrameRate(int rate) {
    if (rate <= 0) rate = 1;
    g_Timer.frameRate = rate;
    // The division truncates: 1000 ticks at 60 frames give 2001 / 60 = 33, then 16.
    g_Timer.framePeriod = ((2 * g_Timer.frequency + 1) / rate) / 2;
    if (g_Timer.framePeriod <= 0) g_Timer.framePeriod = 1;
    Timer_MarkFrame();
}

uint32_t Timer_MarkFrame(void) {
    g_Timer.framesDone = 0;
    ++g_Timer.markCount;
    g_Timer.frameMark = Now();
    return (uint32_t)g_Timer.frameMark;
}

int64_t Timer_FrameIndex(void) {
    if (g_Timer.framePeriod <= 0) return 0;
    return (Now() - g_Timer.frameMark) / g_Timer.framePeriod;
}

int64_t Timer_TimeToNextFrame(void) {
    return g_Timer.frameMark + g_Timer.framesDone * g_Timer.framePeriod - Now();
}

int Timer_WaitFrame(void) {
    int64_t ms = Timer_TimeToNextFrame() * 1000 / g_Timer.frequency;
    // The sleep may run long, so it stops 1 ms early (16 ms left sleeps 15) and the loop below
    // waits out the rest.
    if (ms > 2) Clock().sleepMs((int)(ms - 1));
    while (Timer_TimeToNextFrame() > 0) {
        if (Clock().inSteps) Clock().sleepMs(1);
    }
    int64_t behind = Timer_FrameIndex() - g_Timer.framesDone;
    return behind < 0 ? 0 : (int)behind;
}

void Timer_FrameDone(void) {
    ++g_Timer.framesDone;
}
