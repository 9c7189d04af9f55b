// Tick counter, fps meter and frame pacer.
#include "animedit/base/ticktimer.h"

#include "animedit/base/lib.h"

#include <allegro.h>

#include <atomic>

// Counts timer interrupts in one atomic counter and works out elapsed time, a frame rate and frame
// deadlines from it. The routine given to the clock only adds one; the rest polls the counter. The
// pacer keeps a deadline in ticks and moves it on by a fixed interval, which stays zero until a
// rate is set.
static std::atomic<uint64_t> s_ticks{0};
static int s_unit = 1;
static int s_rate = TICK_RATE;
static uint64_t s_startTick = 0;
static int s_installed = 0;
static int s_paused = 0;

static int s_fpsInterval = 10;
static int s_fpsCount = 0;
static uint64_t s_fpsLastTick = 0;
static float s_fpsValue = -1.0f;

static uint64_t s_nextFrame = 0;
static uint32_t s_frameInterval = 0;
static int s_fps = 0;

// A failure leaves Allegro's own reason in the library message.
static int allegro_install(void (*routine)(), long period) {
    if (install_timer() != 0 || install_int_ex(routine, period) != 0) {
        Lib_SetMessage("Can't install the timer: %s", allegro_error[0] ? allegro_error : "no reason given");
        return -1;
    }
    return 0;
}

static void allegro_remove(void (*routine)()) {
    remove_int(routine);
    remove_timer();
}

static void allegro_rest(unsigned ms) {
    rest(ms);
}

// Leaves Allegro's timer module installed, so allegro_start needs only install_int_ex.
static void allegro_stop(void (*routine)()) {
    remove_int(routine);
}

static int allegro_start(void (*routine)(), long period) {
    if (install_int_ex(routine, period) != 0) {
        Lib_SetMessage("Can't start the timer: %s", allegro_error[0] ? allegro_error : "no reason given");
        return -1;
    }
    return 0;
}

static const TickClock s_allegroClock = {
    .install = allegro_install,
    .remove = allegro_remove,
    .rest = allegro_rest,
    .stop = allegro_stop,
    .start = allegro_start,
};
static const TickClock *s_clock = &s_allegroClock;

void TickTimer_SetClock(const TickClock *clock) {
    s_clock = clock ? clock : &s_allegroClock;
}

void TickTimer_Tick() {
    // Relaxed order is enough because the counter publishes no other data.
    s_ticks.fetch_add(1, std::memory_order_relaxed);
}

int TickTimer_Install(int unit) {
    // A second call succeeds without changing the unit or the counter.
    if (s_installed) return 1;
    s_ticks.store(0);
    s_unit = unit;
    s_fpsInterval = 10;
    s_fpsCount = 0;
    s_fpsLastTick = 0;
    s_rate = TICK_RATE;
    s_startTick = s_ticks.load();
    // The integer division gives a period of 716 clock units.
    if (s_clock->install(TickTimer_Tick, 1193181 / TICK_RATE) != 0) return 0;
    s_installed = 1;
    s_paused = 0;
    return 1;
}

void TickTimer_Remove() {
    if (!s_installed) return;
    s_clock->remove(TickTimer_Tick);
    s_installed = 0;
    s_paused = 0;
}

void TickTimer_Pause() {
    if (!s_installed || s_paused) return;
    s_clock->stop(TickTimer_Tick);
    s_paused = 1;
}

int TickTimer_Resume() {
    if (!s_installed || !s_paused) return 1;
    // On failure the paused flag stays set, so a later call tries again.
    if (s_clock->start(TickTimer_Tick, 1193181 / TICK_RATE) != 0) return 0;
    s_paused = 0;
    return 1;
}

int TickTimer_Paused() {
    return s_paused;
}

int TickTimer_Reinstall(int unit) {
    // TickTimer_Install overwrites the start tick, so it is saved here and put back even when the
    // install fails.
    uint64_t start = s_startTick;
    TickTimer_Remove();
    int ok = TickTimer_Install(unit);
    s_startTick = start;
    return ok;
}

void TickTimer_ResetBase() {
    s_startTick = s_ticks.load();
}

uint64_t TickTimer_Ticks() {
    return s_ticks.load(std::memory_order_relaxed);
}

uint64_t TickTimer_Elapsed() {
    // Multiplying first keeps the fraction: with a unit of 1000, 833 ticks give 833000 / 1666 =
    // 500.
    return TickTimer_Ticks() * (uint64_t)(int64_t)s_unit / (uint64_t)s_rate;
}

uint64_t TickTimer_StartTick() {
    return s_startTick;
}

int TickTimer_Installed() {
    return s_installed;
}

void FpsMeter_Reset(int interval) {
    s_fpsCount = 0;
    s_fpsInterval = interval;
    s_fpsLastTick = TickTimer_Ticks();
    s_fpsValue = -1.0f;
}

float FpsMeter_Update() {
    // The measuring call comes after s_fpsInterval counted ones, hence the + 1 below: at interval
    // 10, 11 calls over 305 ticks give about 60. Until then the old value is returned, -1 at
    // first.
    if (s_fpsCount < s_fpsInterval) {
        s_fpsCount++;
        return s_fpsValue;
    }
    uint64_t now = TickTimer_Ticks();
    uint32_t span = (uint32_t)(now - s_fpsLastTick);
    if (span == 0) span = 1;
    s_fpsValue = (float)(s_fpsInterval + 1) * (float)TICK_RATE / (float)span;
    s_fpsLastTick = now;
    s_fpsCount = 0;
    return s_fpsValue;
}

void FramePacer_SetRate(int fps) {
    if (fps == 0) return;
    s_fps = fps;
    // Both divisions drop the remainder: 60 fps gives 3333 / 60 = 55, then 27 ticks. Rates above
    // 1666 give 0.
    s_frameInterval = (uint32_t)(((2 * TICK_RATE + 1) / fps) / 2);
    FramePacer_Reset();
}

void FramePacer_Reset() {
    s_nextFrame = TickTimer_Ticks();
}

int FramePacer_IsDue() {
    return TickTimer_Ticks() >= s_nextFrame ? 1 : 0;
}

uint64_t FramePacer_Behind() {
    uint64_t now = TickTimer_Ticks();
    // A zero interval must not reach the division. With interval 27, deadline 100 and now 160, the
    // result is 2.
    if (now <= s_nextFrame || s_frameInterval == 0) return 0;
    return (now - s_nextFrame) / s_frameInterval;
}

void FramePacer_Advance() {
    s_nextFrame += s_frameInterval;
}

int FramePacer_TakeDue() {
    uint32_t now = (uint32_t)TickTimer_Ticks();
    // The signed 32-bit difference stays right when the low half of the counter wraps, as long as
    // the two are less than 2^31 ticks apart.
    if ((int32_t)(now - (uint32_t)s_nextFrame) >= 0) {
        s_nextFrame += s_frameInterval;
        return 1;
    }
    return 0;
}

uint64_t FramePacer_Wait() {
    uint64_t now = TickTimer_Ticks();
    if (s_nextFrame > now) {
        uint64_t ms = (s_nextFrame - now) * 1000 / TICK_RATE;
        // Sleeps one millisecond short and polls the rest: 27 ticks are 16 ms, so it rests 15. The
        // counter must be running for the loop below to end.
        if (ms > 2) s_clock->rest((unsigned)(ms - 1));
    }
    while ((now = TickTimer_Ticks()) < s_nextFrame)
        s_clock->rest(0);
    // Advances from the deadline, not from now, so a late frame does not shift the ones after it.
    s_nextFrame += s_frameInterval;
    return now;
}

uint32_t FramePacer_Interval() {
    return s_frameInterval;
}

uint64_t FramePacer_TicksToDue() {
    const uint64_t now = TickTimer_Ticks();
    return now < s_nextFrame ? s_nextFrame - now : 0;
}
