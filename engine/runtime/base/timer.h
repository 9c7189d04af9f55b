// Timer and frame pacing: the run clock (hundredths of a second), the frame
// clock every loop paces by, and the measured frame rate.
#pragma once
#include <cstdint>

// Where the timer reads time from. The engine uses the platform layer's
// high-resolution counter; tests install a clock of their own.
struct TimerClock {
    int64_t (*counter)(void); // current counter value
    int64_t frequency;        // counter ticks per second
    int highResolution;       // 1: a performance counter, 0: a millisecond clock
    void (*sleepMs)(int ms);  // sleeps at least ms milliseconds
    int inSteps = 0;          // 1: the counter moves in steps far apart (a wait for the next
                              // frame sleeps until it moves, instead of watching it)
};

struct TimerState {
    int started;
    int highResolution;
    int64_t frequency;
    int64_t base;
    int runClockRate; // 100
    int frameRate;
    int64_t framePeriod;
    int64_t frameMark;
    int64_t framesDone; // advanced by the frame loop
    int markCount;
    int rateWindow;
    int rateCount;
    int64_t rateMark;
    double lastRate;
};

extern TimerState g_Timer;

// Installs the clock the timer uses from the next Timer_Init on; null
// restores the platform clock.
void Timer_SetClock(const TimerClock *clock);

int Timer_Init(void);
void Timer_Stop(void);
int64_t Timer_Now(void);
void Timer_ResetFPS(void);
float Timer_GetFPS(void);
void Timer_SetFrameRate(int rate);
uint32_t Timer_MarkFrame(void);
int64_t Timer_FrameIndex(void);
int64_t Timer_TimeToNextFrame(void);
int Timer_WaitFrame(void);
// Counts one finished frame (frames done + 1).
void Timer_FrameDone(void);
