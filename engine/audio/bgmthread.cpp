// Background-music worker thread, command queue, track record and PCM ring.
// See bgmthread.h.
#include "engine/audio/bgmthread.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "engine/audio/bgm.h"
#include "engine/audio/sndload.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"
#include "engine/support/wavcheck.h"

namespace {

struct BGMCommand {
    int command;
    long time;
    BGMPayload payload;
    int owns;
};

struct BGMEvent {
    int kind; // 1: end of track
    uint32_t sequence;
    void *track;
};

// The ring between the worker and the mixer hook. The worker writes slots at
// writePos and subtracts from freeBytes; the hook reads slots at readPos,
// subtracts from produced and gives slots back to freeBytes.
struct BGMRing {
    unsigned char *buffer = nullptr;
    int slotSize = 0;
    int slotCount = 0;
    int total = 0;
    std::atomic<long> produced{0};
    int readPos = 0;
    std::atomic<int> outputPaused{1};
    std::atomic<long> freeBytes{0};
    int writePos = 0;
    std::atomic<int> productionStopped{1};
};

struct BGMPlayer {
    BGMDesc desc;
    Stream *stream;
    const BGMSubsystem *subsystem;
    void *instance;
    int playing;
    BGMOutFormat out;
    std::atomic<int> pauseReasons;
    double volume;
    std::atomic<int> muted;
    ResampleStream *conversion;
    unsigned char *readBuffer;
    int readCapacity;
    int readSize;
    int held; // bytes of decoded data waiting in the read buffer
    int chunkBytes;
    int formatPending;
};

pthread_mutex_t g_Mutex;
bool g_MutexReady = false;
pthread_t g_Thread;
bool g_ThreadStarted = false;

// Wake-up of the worker between passes.
pthread_mutex_t g_WakeMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_WakeCond = PTHREAD_COND_INITIALIZER;
std::atomic<int> g_NewCommand{0};

BGMCommand g_Queue[BGM_QUEUE_CAPACITY];
int g_QueueCount = 0;
BGMEvent g_Events[BGM_EVENT_CAPACITY];
int g_EventCount = 0;

BGMRing g_Ring;
uint32_t g_NextSeq = 1;                // worker only
std::atomic<uint32_t> g_LastPlayed{0}; // hook only

BGMPlayer *g_Player = nullptr;
std::atomic<int> g_Running{0};
int g_Hooked = 0;
PcmFormat g_Format{};
int g_ChunkFrames = 0;
int g_ChunkBytes = 0;
Resampler *g_Resampler = nullptr;
int g_LastingReasons = 0;
int g_MuteState = 0;

// Start-up handshake.
pthread_mutex_t g_HandshakeMutex;
pthread_cond_t g_HandshakeCond;
int g_HandshakeDone = 0;

unsigned char SilenceByte() {
    return g_Format.format == SAMPLEFMT_U8 ? 128 : 0;
}

void FreePayload(BGMCommand &c) {
    if (c.owns) free(c.payload.p);
    c.owns = 0;
    c.payload.p = nullptr;
}

void DropAll() {
    for (int i = 0; i < g_QueueCount; i++)
        FreePayload(g_Queue[i]);
    g_QueueCount = 0;
}

// Removes the first n commands (their payloads already freed or taken).
void RemoveFront(int n) {
    if (n <= 0) return;
    if (n > g_QueueCount) n = g_QueueCount;
    memmove(g_Queue, g_Queue + n, sizeof(BGMCommand) * (size_t)(g_QueueCount - n));
    g_QueueCount -= n;
}

// ---- ring -------------------------------------------------------------------

void RingResetLocked() {
    g_Ring.readPos = 0;
    g_Ring.writePos = 0;
    if (g_Ring.buffer) memset(g_Ring.buffer, 0, (size_t)g_Ring.total);
    g_Ring.produced.store(0);
    g_Ring.freeBytes.store(g_Ring.total);
    g_NextSeq = 1;
    g_LastPlayed.store(0);
}

void SetFlags(int productionStopped, int outputPaused) {
    SDL_LockAudio();
    if (productionStopped >= 0) g_Ring.productionStopped.store(productionStopped);
    if (outputPaused >= 0) g_Ring.outputPaused.store(outputPaused);
    SDL_UnlockAudio();
}

// Production stopped, output paused, ring, counters and events reset.
void HaltAndReset() {
    SDL_LockAudio();
    g_Ring.productionStopped.store(1);
    g_Ring.outputPaused.store(1);
    RingResetLocked();
    SDL_UnlockAudio();
    g_EventCount = 0;
}

// ---- the mixer hook (SDL's audio thread) -------------------------------------

void BGMMixerHook(void *, Uint8 *stream, int len) {
    unsigned char *slot = nullptr;
    long taken = 0;
    const int slotSize = g_Ring.slotSize;
    if (!g_Ring.outputPaused.load(std::memory_order_acquire)) {
        if (g_Ring.produced.load(std::memory_order_acquire) >= slotSize) {
            slot = g_Ring.buffer + g_Ring.readPos;
            g_Ring.readPos = (g_Ring.readPos + slotSize) % g_Ring.total;
            g_Ring.produced.fetch_sub(slotSize);
            taken = slotSize;
        }
        if (taken < (long)len + 4 && g_LastPlayed.load() != 0)
            Log_Printf(5, "possible read starvation detected (%ld/%ld)!\n", taken, (long)len + 4);
    }
    if (slot) {
        uint32_t seq = (uint32_t)slot[0] | ((uint32_t)slot[1] << 8) | ((uint32_t)slot[2] << 16) |
                       ((uint32_t)slot[3] << 24);
        g_LastPlayed.store(seq);
    }
    const unsigned char silence = SilenceByte();
    if (g_Player && g_Player->muted.load()) {
        if (slot) g_Ring.freeBytes.fetch_add(slotSize);
        memset(stream, silence, (size_t)len);
        return;
    }
    int copied = 0;
    if (slot) {
        copied = slotSize - 4 < len ? slotSize - 4 : len;
        memcpy(stream, slot + 4, (size_t)copied);
        g_Ring.freeBytes.fetch_add(slotSize);
    }
    if (copied < len) memset(stream + copied, silence, (size_t)(len - copied));
    if (len != g_ChunkBytes)
        Log_Printf(3, "unexpected buffer length: %d instead of %u\n", len, (unsigned)g_ChunkBytes);
}

void UpdateHook() {
    BGMPlayer *p = g_Player;
    bool decoder = p->subsystem && p->desc.path[0] && p->out.mode == BGM_MODE_DECODER;
    if (decoder && !g_Hooked) {
        Log_Printf(7, "hooking mixer callback...\n");
        Mix_HookMusic(BGMMixerHook, nullptr);
        g_Hooked = 1;
    } else if (!decoder && p->subsystem && p->desc.path[0] && g_Hooked) {
        Log_Printf(7, "unhooking mixer callback...\n");
        Mix_HookMusic(nullptr, nullptr);
        g_Hooked = 0;
    }
}

// ---- the track record ---------------------------------------------------------

const char *ErrorText(const BGMPlayer *p, int code) {
    const char *t = p->subsystem && p->subsystem->getErrorString
                        ? p->subsystem->getErrorString(p->instance, code)
                        : nullptr;
    return t ? t : "(unknown error)";
}

bool SelfPlaying(const BGMPlayer *p) {
    return p->out.mode != BGM_MODE_DECODER;
}

void ApplyMuted(BGMPlayer *p) {
    p->muted.store(g_MuteState);
    if (p->subsystem && p->instance && SelfPlaying(p) && p->subsystem->mute)
        p->subsystem->mute(p->instance, g_MuteState);
}

// Why a decoder's output cannot be converted for the mixer, or "" when it can: the channels and
// the rate a WAV file may have hold for every subsystem's output, so that no track sizes the
// resampler's buffers by a factor of thousands (a track of 1 Hz took gigabytes).
std::string DecodedFormatProblem(const PcmFormat *source) {
    char why[160];
    if (source->channels < 1 || source->channels > 8) {
        snprintf(why, sizeof why, "unusable decoded format (%d channels)", source->channels);
        return why;
    }
    if (!(source->rate >= WAV_MIN_RATE && source->rate <= WAV_MAX_RATE)) {
        snprintf(why, sizeof why, "unusable decoded format (%.0f Hz; music of %d to %d Hz is played)",
                 source->rate, (int)WAV_MIN_RATE, (int)WAV_MAX_RATE);
        return why;
    }
    return std::string();
}

int SetupConversion(BGMPlayer *p, const PcmFormat *source) {
    ResampleStream *c = p->conversion;
    if (c) {
        const PcmFormat *s = ResampleStream_SourceFormat(c);
        if (s->rate == source->rate && s->format == source->format && s->channels == source->channels) {
            ResampleStream_Reset(c);
        } else {
            ResampleStream_Free(c);
            p->conversion = c = nullptr;
        }
    }
    if (!c) {
        if (!DecodedFormatProblem(source).empty()) return 0;
        c = Resampler_OpenStream(g_Resampler, source);
        if (!c) return 0;
        p->conversion = c;
    }
    p->formatPending = 0;
    p->held = 0;
    long size = SampleFormat_Bytes(source->format, (long)ResampleStream_InputBlock(c) * source->channels);
    if (size <= 0 || size > (1L << 28)) return 0;
    if (size > p->readCapacity) {
        unsigned char *b = static_cast<unsigned char *>(realloc(p->readBuffer, (size_t)size));
        if (!b) {
            SetOutOfMemory();
            return 0;
        }
        p->readBuffer = b;
        p->readCapacity = (int)size;
    }
    p->readSize = (int)size;
    return 1;
}

void PlayerStop(BGMPlayer *p) {
    if (p->subsystem && p->instance && p->subsystem->stop) p->subsystem->stop(p->instance);
    p->playing = 0;
    p->pauseReasons.store(0);
    if (p->conversion) ResampleStream_Reset(p->conversion);
    p->formatPending = 0;
    p->held = 0;
}

void PlayerClear(BGMPlayer *p) {
    if (p->subsystem && p->instance && p->subsystem->close) p->subsystem->close(p->instance);
    if (p->stream) Stream_Close(p->stream);
    p->stream = nullptr;
    BGMDesc_Clear(&p->desc);
    p->desc.path[0] = 0;
    p->volume = 0;
    p->playing = 0;
    p->pauseReasons.store(0);
    if (p->conversion) ResampleStream_Reset(p->conversion);
    p->formatPending = 0;
    p->held = 0;
}

void PlayerFree(BGMPlayer *p) {
    if (!p) return;
    PlayerClear(p);
    ResampleStream_Free(p->conversion);
    free(p->readBuffer);
    if (p->subsystem && p->instance && p->subsystem->destroy) p->subsystem->destroy(p->instance);
    delete p;
}

// A track that cannot be played is said once in the status log, naming the file: the title's
// tune is loaded again every time the screen starts. Only the music worker calls this.
void WarnUnplayable(const char *path, const char *why) {
    static std::set<std::string> warned;
    if (warned.size() < 256 && warned.insert(path).second)
        StatusLog_Message("Warning: music %s cannot be played: %s\n", path, why);
}

// Whether the track holds a WAV file: by its first bytes ("RIFF", a size, "WAVE", the kit's one
// test of them), whatever its name. The stream stands at its start afterwards.
bool HoldsWav(Stream *stream) {
    unsigned char head[12];
    const size_t n = Stream_Seek(stream, 0, 0) == 0 ? Stream_Read(head, 1, sizeof head, stream) : 0;
    Stream_Seek(stream, 0, 0);
    return Wav_IsRiffWave(head, n);
}

// 1 success (also a missing subsystem or a file the subsystem refuses: the
// track stays empty), 0 failure.
int PlayerOpen(BGMPlayer *p, const BGMDesc *given) {
    PlayerClear(p);
    const BGMSubsystem *s = BGMFindSubsystem(given->path);
    if (!s) {
        Log_Printf(5, "playback system not found for %s!", given->path);
        WarnUnplayable(given->path, "no music plug-in plays it");
        return 1;
    }
    if (s != p->subsystem || !p->instance) {
        if (p->subsystem && p->instance && p->subsystem->destroy) p->subsystem->destroy(p->instance);
        p->instance = nullptr;
        p->subsystem = s;
        p->instance = s->create ? s->create() : nullptr;
        if (!p->instance) {
            Log_Printf(3, "error opening subsystem instance for %s!\n", given->path);
            p->subsystem = nullptr;
            return 0;
        }
    }
    Stream *stream = Stream_OpenFile(given->path, "rb");
    if (!stream) {
        Log_Printf(3, "Couldn't open BGM file %s!\n", given->path);
        // with the reader's reason: what lies there ("not a regular file (FIFO)") or the system's
        WarnUnplayable(given->path, Platform_FileError());
        return 0;
    }
    // A WAV file reaches no subsystem before the kit's one check of a WAV file passes it; a file
    // of another kind under a WAV file's name goes to the subsystem of its name, which says what
    // the file holds.
    if (HoldsWav(stream)) {
        const std::string why = Wav_RefusalText(stream);
        if (why != "OK") {
            Log_Printf(3, "Error loading file %s: %s\n", given->path, why.c_str());
            WarnUnplayable(given->path, why.c_str());
            Stream_Close(stream);
            return 1;
        }
        Stream_Seek(stream, 0, 0);
    }
    BGMDesc d = *given;
    if (d.loopStart < -1) d.loopStart = -1;
    if (d.loopEnd < -1) d.loopEnd = -1;
    if (d.loopEnd != -1 && d.loopEnd <= d.loopStart) d.loopEnd = -1;
    BGMStreamIO io;
    BGMHost_StreamIO(stream, &io);
    BGMOutFormat out;
    memset(&out, 0, sizeof out);
    int r = s->open ? s->open(p->instance, &io, &d, &out) : -1;
    if (r != 0) {
        Log_Printf(3, "Error loading file %s: %s\n", given->path, ErrorText(p, r));
        WarnUnplayable(given->path, ErrorText(p, r));
        Stream_Close(stream);
        return 1;
    }
    p->out = out;
    p->desc = d;
    p->stream = stream;
    p->volume = d.volume;
    if (SelfPlaying(p)) {
        if (s->mute) s->mute(p->instance, p->muted.load());
    } else {
        PcmFormat src{out.rate, out.format, out.channels};
        if (!s->read || !SetupConversion(p, &src)) {
            std::string why = DecodedFormatProblem(&src);
            if (why.empty()) why = "unusable decoded format";
            Log_Printf(3, "Error loading file %s: %s\n", given->path, why.c_str());
            WarnUnplayable(given->path, why.c_str());
            PlayerClear(p);
            return 1;
        }
    }
    return 1;
}

// 1 when the descriptor is empty, 0 when the same track plays with the same
// loop flag, otherwise 2.
int PlayerCompare(const BGMPlayer *p, const BGMDesc *d) {
    if (!d->path[0]) return 1;
    if (p->playing && strcasecmp(p->desc.path, d->path) == 0 && p->desc.loop == d->loop) return 0;
    return 2;
}

int PlayerStart(BGMPlayer *p, int reasons) {
    if (!p->subsystem || !p->instance || !p->desc.path[0] || p->playing) return 0;
    const BGMSubsystem *s = p->subsystem;
    if (s->setVolume) s->setVolume(p->instance, BGMScaleVolume(p->volume));
    int r;
    if (SelfPlaying(p) && reasons != 0)
        r = s->poll ? s->poll(p->instance) : -1;
    else
        r = s->play ? s->play(p->instance) : -1;
    if (r != 0) {
        Log_Printf(3, "%s\n", ErrorText(p, r));
        return 0;
    }
    p->playing = 1;
    p->pauseReasons.store(reasons);
    ApplyMuted(p);
    return 1;
}

// ---- decoding -----------------------------------------------------------------

void PostEndEvent() {
    if (g_EventCount >= BGM_EVENT_CAPACITY) {
        Log_Printf(3, "BGM event queue full!\n");
        return;
    }
    g_Events[g_EventCount++] = BGMEvent{1, g_NextSeq, g_Player};
}

// Decodes one mixer chunk into dst. *status: 1 more to come, 2 end reached,
// 0 nothing decoded (self-playing, not playing, or the track failed). The
// bytes produced.
int Decode(unsigned char *dst, int *status) {
    BGMPlayer *p = g_Player;
    if (SelfPlaying(p) || !p->playing || !p->conversion) {
        *status = 0;
        return 0;
    }
    const BGMSubsystem *s = p->subsystem;
    const int outFrameBytes = (int)SampleFormat_Bytes(g_Format.format, g_Format.channels);
    int got = 0;
    bool end = false;
    int idle = 0;
    while (got < g_ChunkFrames && !end) {
        ResampleStream *c = p->conversion;
        int state = ResampleStream_State(c);
        if (state == RESAMPLE_NEEDS_INPUT) {
            const PcmFormat *src = ResampleStream_SourceFormat(c);
            const int inFrameBytes = (int)SampleFormat_Bytes(src->format, src->channels);
            uint32_t delivered = 0;
            int st = BGM_STATUS_DATA;
            const uint32_t want = (uint32_t)(p->readSize - p->held);
            int r = s->read(p->instance, p->readBuffer + p->held, want, &delivered, &st);
            if (r != 0) {
                Log_Printf(3, "Subsystem returned error: %s\n", ErrorText(p, r));
                PlayerClear(p);
                *status = 0;
                return 0;
            }
            if (delivered > want) delivered = want;
            p->held += (int)delivered;
            const int frames = p->held / inFrameBytes;
            if (st == BGM_STATUS_DATA && p->held < p->readSize) {
                // A short delivery may only come with the end or a format change;
                // one that brings nothing would be asked again forever.
                if (delivered > 0 && ++idle < 64) continue;
                Log_Printf(3, "unexpected decoder underrun!\n");
                st = BGM_STATUS_END;
            }
            if (st == BGM_STATUS_DATA) {
                ResampleStream_Push(c, p->readBuffer, frames, 0);
            } else {
                // The end, or a format change: everything held goes in as the last
                // frames of this format, so that the stream drains and finishes.
                ResampleStream_Push(c, p->readBuffer, frames, 1);
                if (st == BGM_STATUS_FORMAT) p->formatPending = 1;
            }
            p->held = 0;
            idle = 0;
        } else if (state == RESAMPLE_OUTPUT_READY) {
            int n = ResampleStream_Pull(c, dst + (size_t)got * outFrameBytes, g_ChunkFrames - got);
            if (n <= 0) {
                end = true; // a stream that is ready gives frames; never spin on one that does not
                break;
            }
            got += n;
        } else {
            if (p->formatPending && s->getFormat) {
                BGMFormat f;
                memset(&f, 0, sizeof f);
                s->getFormat(p->instance, &f);
                PcmFormat src{f.rate, f.format, f.channels};
                if (SetupConversion(p, &src)) {
                    p->out.rate = f.rate;
                    p->out.format = f.format;
                    p->out.channels = f.channels;
                    continue;
                }
                Log_Printf(3, "Subsystem returned error: %s\n", DecodedFormatProblem(&src).c_str());
            }
            end = true;
        }
    }
    *status = end ? 2 : 1;
    return got * outFrameBytes;
}

// Fills n bytes at dst: a 4-byte sequence number, then PCM.
void FillSlot(unsigned char *dst, int n) {
    BGMPlayer *p = g_Player;
    const int pcm = n - 4;
    const unsigned char silence = SilenceByte();
    if (!p->desc.path[0] || !p->playing || !p->subsystem) {
        uint32_t seq = g_NextSeq - 1;
        memcpy(dst, &seq, 4);
        memset(dst + 4, silence, (size_t)pcm);
        g_Ring.produced.fetch_add(n);
        return;
    }
    if (SelfPlaying(p)) return;
    uint32_t seq = g_NextSeq;
    dst[0] = (unsigned char)seq;
    dst[1] = (unsigned char)(seq >> 8);
    dst[2] = (unsigned char)(seq >> 16);
    dst[3] = (unsigned char)(seq >> 24);
    int status = 0;
    int bytes = Decode(dst + 4, &status);
    if (bytes > pcm) bytes = pcm;
    bool ended = status == 2 || status == 0;
    if (ended) PostEndEvent();
    if (bytes < pcm) {
        memset(dst + 4 + bytes, silence, (size_t)(pcm - bytes));
        if (!ended) Log_Printf(3, "unexpected decoder underrun!\n");
    }
    g_NextSeq++;
    g_Ring.produced.fetch_add(n, std::memory_order_release);
    if (ended) SetFlags(1, 0); // the ring plays out
}

// ---- commands -----------------------------------------------------------------

void StopPlayback() {
    PlayerStop(g_Player);
    HaltAndReset();
}

int CmdLoad(const BGMDesc *d) {
    StopPlayback();
    if (!d->path[0]) {
        Log_Printf(7, "loading empty BGM...\n");
        return 1;
    }
    Log_Printf(7, "attempting load of %s...", d->path);
    if (PlayerOpen(g_Player, d)) {
        UpdateHook();
        ApplyMuted(g_Player);
        Log_Printf(7, "success!\n");
        return 1;
    }
    Log_Printf(3, "error %d!\n", 1);
    return 0;
}

void CmdUnload() {
    if (g_Player->subsystem && g_Player->desc.path[0]) {
        StopPlayback();
        PlayerClear(g_Player);
    }
}

void CmdStart() {
    BGMPlayer *p = g_Player;
    if (!p->subsystem || p->playing) return;
    Log_Printf(7, "starting BGM...\n");
    ApplyMuted(p);
    PlayerStart(p, g_LastingReasons);
    SetFlags(0, p->pauseReasons.load() ? -1 : 0);
    UpdateHook();
}

void CmdLoadAndStart(const BGMDesc *d) {
    Log_Printf(7, "attempting load and start...");
    int c = PlayerCompare(g_Player, d);
    if (c == 0) {
        Log_Printf(7, "nothing to do!\n");
        return;
    }
    if (c == 1) {
        CmdUnload();
        Log_Printf(7, "no BGM...");
        return;
    }
    if (CmdLoad(d)) {
        CmdStart();
        if (g_Player->playing) {
            SetFlags(0, -1);
            UpdateHook();
            ApplyMuted(g_Player);
            return;
        }
    }
    HaltAndReset();
}

void CmdPrebuffer() {
    BGMPlayer *p = g_Player;
    if (!p->subsystem || !p->desc.path[0] || p->playing) return;
    Log_Printf(7, "prebuffering BGM...\n");
    ApplyMuted(p);
    if (PlayerStart(p, g_LastingReasons | BGM_REASON_GAME)) SetFlags(0, 1);
    UpdateHook();
}

void CmdPause(int mask) {
    BGMPlayer *p = g_Player;
    if (!p->playing) return;
    int old = p->pauseReasons.load();
    p->pauseReasons.store(old | mask | g_LastingReasons);
    if (old == 0) {
        if (SelfPlaying(p)) {
            if (p->subsystem->pause) p->subsystem->pause(p->instance);
        } else {
            SetFlags(-1, 1);
        }
    }
}

void CmdResume(int mask) {
    BGMPlayer *p = g_Player;
    if (!p->playing) return;
    int old = p->pauseReasons.load();
    int now = old & ~mask;
    p->pauseReasons.store(now);
    if (old != 0 && now == 0) {
        if (SelfPlaying(p)) {
            if (p->subsystem->resume) p->subsystem->resume(p->instance);
        } else {
            SetFlags(-1, 0);
        }
    }
}

void CmdVolume(double v) {
    BGMPlayer *p = g_Player;
    if (v == -1)
        v = p->desc.volume;
    else if (p->desc.path[0])
        p->volume = v;
    if (v < 0) v = 0;
    if (p->subsystem && p->instance && p->desc.path[0] && p->subsystem->setVolume)
        p->subsystem->setVolume(p->instance, BGMScaleVolume(v));
}

void CmdMute(int flag) {
    BGMPlayer *p = g_Player;
    if (!p->playing || !p->subsystem) return;
    g_MuteState = flag;
    ApplyMuted(p);
}

// Runs one command; 1 after quit.
int Execute(BGMCommand &c) {
    switch (c.command) {
    case BGM_CMD_LOAD:
        if (c.payload.p) CmdLoad(static_cast<BGMDesc *>(c.payload.p));
        break;
    case BGM_CMD_LOADSTART:
        if (c.payload.p) CmdLoadAndStart(static_cast<BGMDesc *>(c.payload.p));
        break;
    case BGM_CMD_UNLOAD:
        CmdUnload();
        break;
    case BGM_CMD_START:
        CmdStart();
        break;
    case BGM_CMD_STOP:
        StopPlayback();
        break;
    case BGM_CMD_PAUSE:
        CmdPause(c.payload.i);
        break;
    case BGM_CMD_PREBUFFER:
        CmdPrebuffer();
        break;
    case BGM_CMD_RESUME:
        CmdResume(c.payload.i);
        break;
    case BGM_CMD_PAUSE_LASTING:
        g_LastingReasons |= c.payload.i;
        CmdPause(c.payload.i);
        break;
    case BGM_CMD_RESUME_LASTING:
        g_LastingReasons &= ~c.payload.i;
        CmdResume(c.payload.i);
        break;
    case BGM_CMD_SWITCH:
        // No caller can make a track record of its own: there is nothing to switch to.
        break;
    case BGM_CMD_VOLUME:
        CmdVolume(c.payload.d);
        break;
    case BGM_CMD_MUTE:
        CmdMute(c.payload.i);
        break;
    case BGM_CMD_QUIT:
        return 1;
    default:
        Log_Printf(3, "Invalid BGM command: %d\n", c.command);
        break;
    }
    return 0;
}

// ---- the worker -------------------------------------------------------------------

void WaitForWork(int ms) {
    pthread_mutex_lock(&g_WakeMutex);
    if (!g_NewCommand.load()) {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        ts.tv_nsec += (long)ms * 1000000L;
        ts.tv_sec += ts.tv_nsec / 1000000000L;
        ts.tv_nsec %= 1000000000L;
        pthread_cond_timedwait(&g_WakeCond, &g_WakeMutex, &ts);
    }
    pthread_mutex_unlock(&g_WakeMutex);
}

void Cleanup() {
    g_Running.store(0);
    if (g_Hooked) {
        Log_Printf(7, "Cleaning up mixer callback...");
        Log_Printf(7, "unhooking mixer callback...\n");
        Mix_HookMusic(nullptr, nullptr);
        g_Hooked = 0;
    }
    pthread_mutex_lock(&g_Mutex);
    DropAll();
    pthread_mutex_unlock(&g_Mutex);
    g_EventCount = 0;
    PlayerFree(g_Player);
    g_Player = nullptr;
    free(g_Ring.buffer);
    g_Ring.buffer = nullptr;
}

void *ThreadMain(void *) {
    pthread_mutex_lock(&g_HandshakeMutex);
    g_HandshakeDone = 1;
    pthread_cond_signal(&g_HandshakeCond);
    pthread_mutex_unlock(&g_HandshakeMutex);

    bool commandsLeft = false;
    bool quit = !g_Running.load();
    while (!quit) {
        const long room = g_Ring.productionStopped.load() ? 0 : g_Ring.freeBytes.load();
        if (!g_NewCommand.load() && !commandsLeft && room < g_Ring.slotSize) WaitForWork(16);
        g_NewCommand.store(0);

        // End events whose last slot the hook has played.
        if (g_EventCount > 0) {
            const uint32_t played = g_LastPlayed.load();
            int done = 0;
            bool stop = false;
            while (done < g_EventCount && g_Events[done].sequence <= played) {
                if (g_Events[done].kind == 1) stop = true;
                done++;
            }
            memmove(g_Events, g_Events + done, sizeof(BGMEvent) * (size_t)(g_EventCount - done));
            g_EventCount -= done;
            if (stop) StopPlayback();
        }

        // Commands of the earliest time stamp, in order.
        pthread_mutex_lock(&g_Mutex);
        if (g_QueueCount > 0) {
            const long t = g_Queue[0].time;
            int run = 0;
            while (run < g_QueueCount && g_Queue[run].time == t && !quit) {
                if (Execute(g_Queue[run])) quit = true;
                FreePayload(g_Queue[run]);
                run++;
            }
            // Only what ran leaves the queue: a command stamped earlier but queued
            // later (a tick counter that went back) runs in the next pass.
            RemoveFront(run);
        }
        commandsLeft = g_QueueCount > 0;
        pthread_mutex_unlock(&g_Mutex);
        if (quit) break;

        // One slot.
        if (!g_Ring.productionStopped.load() && g_Ring.freeBytes.load() >= g_Ring.slotSize) {
            int n = g_Ring.slotSize - g_Ring.writePos % g_Ring.slotSize;
            int at = g_Ring.writePos;
            g_Ring.writePos = (g_Ring.writePos + n) % g_Ring.total;
            g_Ring.freeBytes.fetch_sub(g_Ring.slotSize);
            FillSlot(g_Ring.buffer + at, n);
        }
    }
    Cleanup();
    return nullptr;
}

} // namespace

// ---- public -----------------------------------------------------------------------

void BGMThread_Lock(void) {
    if (g_MutexReady) pthread_mutex_lock(&g_Mutex);
}

void BGMThread_Unlock(void) {
    if (g_MutexReady) pthread_mutex_unlock(&g_Mutex);
}

void BGMThread_Wake(void) {
    pthread_mutex_lock(&g_WakeMutex);
    g_NewCommand.store(1);
    pthread_cond_signal(&g_WakeCond);
    pthread_mutex_unlock(&g_WakeMutex);
}

int BGMThread_PendingCommands(void) {
    return g_QueueCount;
}

int BGMThread_PauseReasons(void) {
    return g_Player ? g_Player->pauseReasons.load() : 0;
}
int BGMThread_Muted(void) {
    return g_MuteState;
}

int BGMQueueCommand(int command, long time, BGMPayload payload, int owns) {
    if (g_QueueCount >= BGM_QUEUE_CAPACITY) {
        Log_Printf(3, "BGM command queue capacity exceeded at time %ld", time);
        if (owns) free(payload.p);
        return 1;
    }
    g_Queue[g_QueueCount++] = BGMCommand{command, time, payload, owns};
    return 0;
}

static int QueueDesc(int command, const BGMDesc *desc, long time) {
    BGMDesc *copy = static_cast<BGMDesc *>(malloc(sizeof(BGMDesc)));
    if (!copy) {
        SetOutOfMemory();
        return 1;
    }
    *copy = *desc;
    copy->path[BGM_PATH_MAX] = 0;
    BGMPayload p;
    p.p = copy;
    return BGMQueueCommand(command, time, p, 1);
}

int BGMQueueLoad(const BGMDesc *desc, long time) {
    return QueueDesc(BGM_CMD_LOAD, desc, time);
}
int BGMQueueLoadAndStart(const BGMDesc *desc, long time) {
    return QueueDesc(BGM_CMD_LOADSTART, desc, time);
}

void BGMQueueDrop(long time) {
    int n = 0;
    while (n < g_QueueCount && g_Queue[n].time <= time)
        FreePayload(g_Queue[n++]);
    RemoveFront(n);
}

int BGMThreadInit(const PcmFormat *host, int chunkSize, Resampler *resampler) {
    if (g_ThreadStarted || !host || chunkSize <= 0 || !resampler) return EINVAL;
    g_Format = *host;
    g_ChunkFrames = chunkSize;
    g_ChunkBytes = (int)SampleFormat_Bytes(host->format, (long)chunkSize * host->channels);
    g_Resampler = resampler;
    if (g_ChunkBytes <= 0) return EINVAL;

    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int r = pthread_mutex_init(&g_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (r != 0) return r;
    g_MutexReady = true;
    g_QueueCount = 0;
    g_EventCount = 0;
    g_LastingReasons = 0;
    g_MuteState = 0;
    g_Hooked = 0;

    auto fail = [](int code) {
        free(g_Ring.buffer);
        g_Ring.buffer = nullptr;
        PlayerFree(g_Player);
        g_Player = nullptr;
        pthread_mutex_destroy(&g_Mutex);
        g_MutexReady = false;
        return code;
    };
    if ((r = pthread_mutex_init(&g_HandshakeMutex, nullptr)) != 0) return fail(r);
    if ((r = pthread_cond_init(&g_HandshakeCond, nullptr)) != 0) {
        pthread_mutex_destroy(&g_HandshakeMutex);
        return fail(r);
    }
    auto failHandshake = [&](int code) {
        pthread_cond_destroy(&g_HandshakeCond);
        pthread_mutex_destroy(&g_HandshakeMutex);
        return fail(code);
    };

    g_Ring.slotSize = g_ChunkBytes + 4;
    g_Ring.slotCount = BGM_RING_SLOTS;
    g_Ring.total = g_Ring.slotSize * g_Ring.slotCount;
    g_Ring.buffer = static_cast<unsigned char *>(calloc(1, (size_t)g_Ring.total));
    g_Player = new (std::nothrow) BGMPlayer();
    if (!g_Ring.buffer || !g_Player) {
        SetOutOfMemory();
        return failHandshake(1);
    }
    BGMDesc_Clear(&g_Player->desc);
    g_Player->desc.path[0] = 0;
    g_Player->chunkBytes = g_ChunkBytes;
    g_Ring.productionStopped.store(1);
    g_Ring.outputPaused.store(1);
    RingResetLocked();
    g_NewCommand.store(0);

    g_Running.store(1);
    pthread_mutex_lock(&g_HandshakeMutex);
    g_HandshakeDone = 0;
    r = pthread_create(&g_Thread, nullptr, ThreadMain, nullptr);
    if (r == 0) {
        while (!g_HandshakeDone)
            pthread_cond_wait(&g_HandshakeCond, &g_HandshakeMutex);
    }
    pthread_mutex_unlock(&g_HandshakeMutex);
    pthread_cond_destroy(&g_HandshakeCond);
    pthread_mutex_destroy(&g_HandshakeMutex);
    if (r != 0) {
        g_Running.store(0);
        return fail(r);
    }
    g_ThreadStarted = true;
    return 0;
}

int BGMThreadQuit(void) {
    if (!g_ThreadStarted) return 0;
    pthread_mutex_lock(&g_Mutex);
    DropAll();
    BGMPayload p;
    p.p = nullptr;
    BGMQueueCommand(BGM_CMD_QUIT, -1, p, 0);
    pthread_mutex_unlock(&g_Mutex);
    BGMThread_Wake();
    int r = pthread_join(g_Thread, nullptr);
    g_ThreadStarted = false;
    pthread_mutex_destroy(&g_Mutex);
    g_MutexReady = false;
    g_Format = PcmFormat{};
    return r;
}
