// The tick counter (1666 ticks a second, raised by a timer interrupt), the frames-per-second
// meter and the frame pacer. The interrupt and the sleep come from a clock that tests can
// replace; the default one is Allegro's timer (install_timer, install_int_ex, rest).
#ifndef TK_ANIMEDIT_BASE_TICKTIMER_H
#define TK_ANIMEDIT_BASE_TICKTIMER_H

#include <cstdint>

enum { TICK_RATE = 1666 };

struct TickClock {
    // Starts calling `routine` every `period` units of 1/1193181 s; 0 on success.
    int (*install)(void (*routine)(), long period);
    // Stops the routine.
    void (*remove)(void (*routine)());
    // Sleeps ms milliseconds; 0 gives up the rest of the time slice.
    void (*rest)(unsigned ms);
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

#endif
