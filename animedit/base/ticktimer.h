// The tick counter (1666 ticks a second, raised by a timer interrupt), the frames-per-second
// meter and the frame pacer. The interrupt and the sleep come from a clock that tests can
// replace; the default one is Allegro's timer (install_timer, install_int_ex, rest).
#ifndef TK_ANIMEDIT_BASE_TICKTIMER_H
#define TK_ANIMEDIT_BASE_TICKTIMER_H

#include <cstdint>

enum { TICK_RATE = 1666 };

struct TickClock {
    // Starts the timer and calls `routine` every `period` units of 1/1193181 s; 0 on success.
    int (*install)(void (*routine)(), long period);
    // Stops the routine and the timer.
    void (*remove)(void (*routine)());
    // Sleeps ms milliseconds; 0 gives up the rest of the time slice.
    void (*rest)(unsigned ms);
    // Stops the routine alone, and starts it again (0 on success); the timer runs on.
    void (*stop)(void (*routine)());
    int (*start)(void (*routine)(), long period);
};

// Replaces the clock (null puts back Allegro's). Call while the timer is not installed.
void TickTimer_SetClock(const TickClock *clock);

void TickTimer_Tick();
int TickTimer_Install(int unit);
void TickTimer_Remove();
int TickTimer_Reinstall(int unit);
void TickTimer_ResetBase();
uint64_t TickTimer_Ticks();
uint64_t TickTimer_Elapsed();
uint64_t TickTimer_StartTick();
int TickTimer_Installed();
// The counter stands still (the interrupt is stopped, so that nothing wakes 1666 times a second
// while nothing reads the ticks) until TickTimer_Resume starts it again: 1, or 0 with the reason in
// the library message. Both do nothing unless the timer is installed.
void TickTimer_Pause();
int TickTimer_Resume();
int TickTimer_Paused();

void FpsMeter_Reset(int interval);
float FpsMeter_Update();

void FramePacer_SetRate(int fps);
void FramePacer_Reset();
int FramePacer_IsDue();
uint64_t FramePacer_Behind();
void FramePacer_Advance();
int FramePacer_TakeDue();
uint64_t FramePacer_Wait();
// The frame interval in ticks (0 until FramePacer_SetRate).
uint32_t FramePacer_Interval();
// The ticks until the next frame is due (0 when it is).
uint64_t FramePacer_TicksToDue();

#endif
