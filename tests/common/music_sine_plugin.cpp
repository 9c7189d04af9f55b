// A test music plug-in: a sine-tone decoder behind the plug-in interface.
// A track file holds one line "frequency frames rate [change-at new-rate]":
// the tone is `frames` frames of mono float PCM at `rate`, amplitude 0.5; with
// change-at the decoder reports a format change at that frame and goes on at
// new-rate with the same pitch. A looping track starts over at frame 0.
// The setting "readdelay" (milliseconds) makes every read take that long, as a slow disk or a
// heavy decoder would. The test reads what the host did through the sine_* exports.
// TK_SINE_CRASH=SIGBUS (or SIGSEGV) in the environment makes the plug-in crash as it is loaded,
// while the library loader holds its locks, as a library that cannot be read whole makes the
// loader crash.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/audio/bgm_plugin.h"

#define SINE_EXPORT extern "C" __attribute__((visibility("default")))

struct SineStats {
    int inits, creates, destroys, opens, closes, plays, stops, formatQueries;
    long reads;
    long bytes; // bytes delivered in all
    double lastVolume;
    int volumeCalls;
    char lastSetting[64];
};

namespace {

__attribute__((constructor)) void CrashAsLoadedWhenAsked() {
    const char *crash = getenv("TK_SINE_CRASH");
    if (crash && strcmp(crash, "SIGBUS") == 0) raise(SIGBUS);
    if (crash && strcmp(crash, "SIGSEGV") == 0) raise(SIGSEGV);
}

struct Sine {
    double freq;
    long frames;
    double rate;
    long changeAt;
    double newRate;
    long pos;
    double phase;
    int loop;
    int playing;
    int changed;
};

std::mutex g_Lock;
std::condition_variable g_Cond;
SineStats g_Stats;
std::atomic<uint32_t> g_Version{BGM_INTERFACE_VERSION};
std::atomic<int> g_InitResult{0};
std::atomic<int> g_ReadDelayMs{0};
void (*g_StopHook)(void) = nullptr;

template <class F> void Count(F f) {
    std::lock_guard<std::mutex> l(g_Lock);
    f(g_Stats);
    g_Cond.notify_all();
}

uint32_t GetVersion(void) {
    return g_Version.load();
}
const char *GetExtensions(void) {
    return "sine";
}

int Init(const BGMHostFormat *host, const BGMHostHelpers *, BGMGetSettingFn get) {
    const char *v = get && host ? get(host->settings, "tone") : nullptr;
    const char *delay = get && host ? get(host->settings, "readdelay") : nullptr;
    g_ReadDelayMs = delay ? atoi(delay) : 0;
    Count([&](SineStats &s) {
        s.inits++;
        snprintf(s.lastSetting, sizeof s.lastSetting, "%s", v ? v : "");
    });
    return g_InitResult.load();
}

int Deinit(void) {
    return 0;
}

void *Create(void) {
    Count([](SineStats &s) { s.creates++; });
    return calloc(1, sizeof(Sine));
}

void Destroy(void *inst) {
    Count([](SineStats &s) { s.destroys++; });
    free(inst);
}

int Open(void *inst, const BGMStreamIO *io, const BGMDesc *desc, BGMOutFormat *out) {
    Sine *s = static_cast<Sine *>(inst);
    char text[128] = {0};
    io->read(text, 1, sizeof text - 1, io->user);
    memset(s, 0, sizeof *s);
    int n = sscanf(text, "%lf %ld %lf %ld %lf", &s->freq, &s->frames, &s->rate, &s->changeAt, &s->newRate);
    if (n < 3 || s->rate <= 0) return 1;
    if (n < 5) s->changeAt = -1;
    s->loop = desc->loop;
    out->mode = BGM_MODE_DECODER;
    out->rate = s->rate;
    out->format = BGM_FORMAT_FLOAT;
    out->channels = 1;
    Count([](SineStats &st) { st.opens++; });
    return 0;
}

int Close(void *) {
    Count([](SineStats &s) { s.closes++; });
    return 0;
}

int Play(void *inst) {
    static_cast<Sine *>(inst)->playing = 1;
    Count([](SineStats &s) { s.plays++; });
    return 0;
}

int Stop(void *inst) {
    static_cast<Sine *>(inst)->playing = 0;
    if (g_StopHook) g_StopHook();
    Count([](SineStats &s) { s.stops++; });
    return 0;
}

int SetVolume(void *, double v) {
    Count([&](SineStats &s) {
        s.lastVolume = v;
        s.volumeCalls++;
    });
    return 0;
}

const char *ErrorString(void *, int code) {
    return code == 1 ? "not a tone file" : nullptr;
}

int Read(void *inst, void *buffer, uint32_t bytes, uint32_t *delivered, int *status) {
    if (g_ReadDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_ReadDelayMs.load()));
    Sine *s = static_cast<Sine *>(inst);
    float *out = static_cast<float *>(buffer);
    long want = (long)(bytes / 4), done = 0;
    int st = BGM_STATUS_DATA;
    while (done < want) {
        if (s->pos >= s->frames) {
            if (!s->loop) {
                st = BGM_STATUS_END;
                break;
            }
            s->pos = 0;
        }
        if (s->changeAt >= 0 && !s->changed && s->pos == s->changeAt) {
            s->changed = 1;
            st = BGM_STATUS_FORMAT;
            break;
        }
        const double rate = s->changed ? s->newRate : s->rate;
        out[done++] = (float)(0.5 * std::sin(s->phase));
        s->phase = std::fmod(s->phase + 2 * M_PI * s->freq / rate, 2 * M_PI);
        s->pos++;
    }
    *delivered = (uint32_t)(done * 4);
    *status = st;
    Count([&](SineStats &x) {
        x.reads++;
        x.bytes += done * 4;
    });
    return 0;
}

void GetFormat(void *inst, BGMFormat *f) {
    Sine *s = static_cast<Sine *>(inst);
    f->rate = s->changed ? s->newRate : s->rate;
    f->format = BGM_FORMAT_FLOAT;
    f->channels = 1;
    Count([](SineStats &x) { x.formatQueries++; });
}

BGMSubsystem g_Table = {
    .getVersion = GetVersion,
    .getExtensions = GetExtensions,
    .init = Init,
    .deinit = Deinit,
    .create = Create,
    .destroy = Destroy,
    .isPlaying = nullptr,
    .play = Play,
    .stop = Stop,
    .rewind = nullptr,
    .seek = nullptr,
    .open = Open,
    .close = Close,
    .getVolume = nullptr,
    .setVolume = SetVolume,
    .getLoop = nullptr,
    .setLoop = nullptr,
    .getLoopPoints = nullptr,
    .setLoopPoints = nullptr,
    .setEndCallback = nullptr,
    .getErrorString = ErrorString,
    .read = Read,
    .getFormat = GetFormat,
    .poll = nullptr,
    .isPaused = nullptr,
    .pause = nullptr,
    .resume = nullptr,
    .mute = nullptr,
    .getState = nullptr,
    .reserved = nullptr,
};

} // namespace

SINE_EXPORT BGMSubsystem *getBGMSubsystem(void) {
    return &g_Table;
}

SINE_EXPORT void sine_stats(SineStats *out) {
    std::lock_guard<std::mutex> l(g_Lock);
    *out = g_Stats;
}

SINE_EXPORT void sine_reset(void) {
    std::lock_guard<std::mutex> l(g_Lock);
    memset(&g_Stats, 0, sizeof g_Stats);
    g_Version = BGM_INTERFACE_VERSION;
    g_InitResult = 0;
    g_ReadDelayMs = 0;
    g_StopHook = nullptr;
}

SINE_EXPORT void sine_set_version(uint32_t v) {
    g_Version = v;
}
SINE_EXPORT void sine_set_init_result(int r) {
    g_InitResult = r;
}
SINE_EXPORT void sine_set_stop_hook(void (*hook)(void)) {
    g_StopHook = hook;
}

// Waits until at least `stops` stops were seen; 1, or 0 after timeoutMs.
SINE_EXPORT int sine_wait_stops(int stops, int timeoutMs) {
    std::unique_lock<std::mutex> l(g_Lock);
    return g_Cond.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return g_Stats.stops >= stops; })
               ? 1
               : 0;
}

// Waits until at least `bytes` were delivered in all; 1, or 0 after timeoutMs.
SINE_EXPORT int sine_wait_bytes(long bytes, int timeoutMs) {
    std::unique_lock<std::mutex> l(g_Lock);
    return g_Cond.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return g_Stats.bytes >= bytes; })
               ? 1
               : 0;
}
