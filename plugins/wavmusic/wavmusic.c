/* sonrel: background-music plug-in that plays uncompressed PCM WAV files.
 *
 * A decoder subsystem: the host opens the file and lends it through a stream
 * record; the plug-in takes the file only when the kit's one check of a WAV
 * file passes it (engine/support/wavcheck.h), then hands out interleaved
 * 32-bit float frames from its read operation, looping inside the read when
 * the track loops, each sample as the kit's one conversion to a float makes it
 * (engine/support/pcmsample.h). A file it does not take is refused with the
 * reason: what a file of another kind holds (the kit's one identification of
 * a sound file's kind, engine/support/soundkind.h, in the words of the
 * built-in players), or why the check refuses a WAV file. Only the C runtime
 * is used.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio/bgm_plugin.h"
#include "engine/support/pcmsample.h"
#include "engine/support/soundkind.h"
#include "engine/support/wavcheck.h"

#if defined(__GNUC__)
#define SONREL_EXPORT __attribute__((visibility("default")))
#else
#define SONREL_EXPORT
#endif

enum {
    WAV_OK = 0,
    WAV_ERR_NOFILE = 1,
    WAV_ERR_BADSEEK = 2,
    WAV_ERR_UNSUPPORTED = 3,
    WAV_ERR_READ = 4,
    WAV_ERR_MEMORY = 5,
    WAV_ERR_FAILEDSEEK = 6,
    WAV_ERR_NOTPLAYING = 7,
    WAV_ERR_UNKNOWN = 8
};

#define WAV_BUFFER_BYTES 32768u

typedef struct WavFormat {
    uint16_t bits;
    uint16_t channels;
    uint32_t rate;
    uint32_t tag;
    uint32_t dataOffset; /* stream position of the first byte of the data body */
    uint32_t dataSize;   /* bytes */
    uint32_t frameCount;
} WavFormat;

typedef struct WavReader {
    uint32_t firstFrame; /* first frame held in the buffer */
    uint32_t current;    /* next frame to convert */
    uint32_t held;       /* frames in the buffer */
    uint32_t capacity;   /* buffer capacity in frames */
    uint32_t frameSize;  /* bytes of one file frame */
    BGMStreamIO *io;
    WavFormat *format;
    unsigned char *buffer;
} WavReader;

typedef struct WavBGMInstance {
    int32_t playing;
    unsigned char *buffer;
    uint32_t position;
    BGMEndCallback endCallback;
    void *endUser;
    double volume;
    double gain;
    BGMStreamIO io;
    WavFormat format;
    WavReader reader;
    BGMFormat out;
    int32_t loop;
    int32_t loopStart;
    int32_t loopEnd;
    uint32_t effStart;
    uint32_t effEnd;
    char why[320]; /* why the last open refused its file, or empty */
} WavBGMInstance;

static int g_Initialised;
static BGMHostFormat g_HostFormat;
static BGMHostHelpers g_Helpers;
static double g_VolumeFactor = 1.0;

static const char *const kErrorText[] = {"Success",          "No file loaded",  "Bad seek",
                                         "Unsupported file", "File read error", "Out of memory",
                                         "Failed seek",      "Not playing",     "Unknown error code"};

/* ---- RIFF reading ---------------------------------------------------- */

/* Reads `n` bytes at `offset` of the host's stream (the check's reader). */
static size_t ReadAt(void *user, uint64_t offset, void *to, size_t n) {
    BGMStreamIO *io = (BGMStreamIO *)user;
    if (offset > 0x7FFFFFFFu || io->seek(io->user, (long)offset, 0) != 0) return 0;
    size_t got = io->read(to, 1, n, io->user);
    return got > n ? n : got;
}

/* The file through the kit's one check of a WAV file (engine/support/wavcheck.h): plain PCM,
 * mono or stereo, 8 or 16 bits, 1000 to 384000 Hz, its block alignment, the format chunk before
 * a data chunk that lies inside the file. On success the format is filled and the stream stands
 * at the first byte of the data body; a refusal fills `why` (at most `size` bytes): what a file
 * of another kind holds, or the check's reason. */
static int WavFile_Parse(BGMStreamIO *io, WavFormat *f, char *why, size_t size) {
    memset(f, 0, sizeof *f);
    unsigned char head[SOUNDKIND_HEAD_BYTES];
    const size_t n = io->seek(io->user, 0, 0) == 0 ? io->read(head, 1, sizeof head, io->user) : 0;
    const int kind = SoundKind_Identify(head, n > sizeof head ? sizeof head : n);
    if (kind != SOUNDKIND_WAV && kind != SOUNDKIND_OTHER) {
        snprintf(why, size, "it holds %s, not a WAV sound (sonrel plays those)", SoundKind_Name(kind));
        return 0;
    }
    if (io->seek(io->user, 0, 2) != 0) return 0;
    long fileSize = io->tell(io->user);
    if (fileSize < 0) return 0;
    WavCheck c;
    if (Wav_Check(ReadAt, io, (uint64_t)fileSize, &c) != WAVCHECK_OK) {
        Wav_CheckReason(&c, why, size);
        return 0;
    }
    if (c.dataOffset > 0xFFFFFFFFu) return 0;
    f->bits = (uint16_t)c.bits;
    f->channels = (uint16_t)c.channels;
    f->rate = c.rate;
    f->tag = c.formatTag;
    f->dataOffset = (uint32_t)c.dataOffset;
    f->dataSize = (uint32_t)c.dataSize;
    f->frameCount = (uint32_t)c.frames;
    return io->seek(io->user, (long)f->dataOffset, 0) == 0;
}

/* Each sample as the kit converts it to a float, times the gain. */
static void WavFile_ConvertSamples(const unsigned char *src, float *dst, uint32_t frames, const WavFormat *f,
                                   double gain) {
    uint32_t n = frames * f->channels;
    if (f->bits == 8) {
        for (uint32_t i = 0; i < n; i++)
            dst[i] = (float)((double)PcmSample_U8ToFloat(src[i]) * gain);
    } else {
        for (uint32_t i = 0; i < n; i++) {
            int16_t s = (int16_t)(uint16_t)(src[2 * i] | (src[2 * i + 1] << 8));
            dst[i] = (float)((double)PcmSample_S16ToFloat(s) * gain);
        }
    }
}

static void WavFile_SeekFrame(WavReader *r, uint32_t frame) {
    r->firstFrame = r->current = frame;
    r->held = 0;
    r->io->seek(r->io->user, (long)(r->format->dataOffset + (uint64_t)frame * r->frameSize), 0);
}

/* Decodes up to n frames into dst. Returns 0 more data, 1 data end, 2 stream
 * error; *produced gets the frames written. The end of the file counts as
 * the end of the data: a data chunk that claims more than the file holds is
 * cut to what was read. */
static int WavFile_DecodeFloat(WavReader *r, float *dst, uint32_t n, double gain, uint32_t *produced) {
    WavFormat *f = r->format;
    uint32_t done = 0;
    while (done < n && r->current < f->frameCount) {
        if (r->current == r->firstFrame + r->held) {
            r->firstFrame += r->held;
            size_t got = r->io->read(r->buffer, r->frameSize, r->capacity, r->io->user);
            if (got > r->capacity) got = r->capacity;
            if (got < r->capacity) {
                if (!r->io->eof(r->io->user)) {
                    r->held = (uint32_t)got;
                    *produced = done;
                    return 2;
                }
                if (r->firstFrame + (uint32_t)got < f->frameCount)
                    f->frameCount = r->firstFrame + (uint32_t)got;
            }
            r->held = (uint32_t)got;
            if (got == 0) break;
        }
        uint32_t k = r->firstFrame + r->held - r->current;
        if (k > n - done) k = n - done;
        WavFile_ConvertSamples(r->buffer + (size_t)(r->current - r->firstFrame) * r->frameSize,
                               dst + (size_t)done * f->channels, k, f, gain);
        r->current += k;
        done += k;
    }
    *produced = done;
    return r->current >= f->frameCount ? 1 : 0;
}

/* ---- operations ------------------------------------------------------- */

static uint32_t WavBGM_GetVersion(void) {
    return BGM_INTERFACE_VERSION;
}
static const char *WavBGM_GetExtensions(void) {
    return "wav,wave";
}

static int WavBGM_Init(const BGMHostFormat *host, const BGMHostHelpers *helpers, BGMGetSettingFn getSetting) {
    if (host) g_HostFormat = *host;
    if (helpers) g_Helpers = *helpers;
    g_VolumeFactor = 1.0;
    const char *text = (getSetting && host) ? getSetting(host->settings, "volume") : NULL;
    double v;
    if (text && sscanf(text, "%lf", &v) == 1) {
        g_VolumeFactor = v / 100.0;
        if (g_VolumeFactor < 0) g_VolumeFactor = 0;
    }
    g_Initialised = 1;
    return WAV_OK;
}

static int WavBGM_Deinit(void) {
    g_Initialised = 0;
    return WAV_OK;
}

static void *WavBGM_Create(void) {
    if (!g_Initialised) return NULL;
    return calloc(1, sizeof(WavBGMInstance));
}

static void ForgetFile(WavBGMInstance *w) {
    w->io.user = NULL;
    w->playing = 0;
    w->position = 0;
    w->reader.firstFrame = 0;
}

static int WavBGM_Close(void *inst) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w) return WAV_OK;
    if (w->io.user) ForgetFile(w);
    free(w->buffer);
    w->buffer = NULL;
    w->reader.buffer = NULL;
    return WAV_OK;
}

static void WavBGM_Destroy(void *inst) {
    if (!inst) return;
    WavBGM_Close(inst);
    free(inst);
}

static int WavBGM_IsPlaying(void *inst) {
    return inst ? ((WavBGMInstance *)inst)->playing : 0;
}

static int WavBGM_Play(void *inst) {
    if (inst) ((WavBGMInstance *)inst)->playing = 1;
    return WAV_OK;
}

static int WavBGM_Rewind(void *inst) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w || !w->io.user) return WAV_ERR_NOFILE;
    if (w->format.frameCount == 0) return WAV_ERR_BADSEEK;
    w->position = 0;
    WavFile_SeekFrame(&w->reader, 0);
    return WAV_OK;
}

static int WavBGM_Stop(void *inst) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w) return WAV_OK;
    w->playing = 0;
    w->position = 0;
    if (w->io.user) WavFile_SeekFrame(&w->reader, 0);
    return WAV_OK;
}

static int WavBGM_Seek(void *inst, int32_t frame) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w || !w->io.user) return WAV_ERR_NOFILE;
    if (frame < 0 || (uint32_t)frame >= w->format.frameCount) return WAV_ERR_BADSEEK;
    w->position = (uint32_t)frame;
    WavFile_SeekFrame(&w->reader, (uint32_t)frame);
    return WAV_OK;
}

static void ComputeLoopPoints(WavBGMInstance *w) {
    w->effStart = w->loopStart < 0 ? 0u : (uint32_t)w->loopStart;
    if ((int64_t)w->effStart <= (int64_t)w->loopEnd && (uint32_t)w->loopEnd <= w->format.frameCount)
        w->effEnd = (uint32_t)w->loopEnd;
    else
        w->effEnd = w->format.frameCount;
}

static int WavBGM_Open(void *inst, const BGMStreamIO *io, const BGMDesc *desc, BGMOutFormat *out) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w || !io || !io->read || !io->seek || !io->tell || !io->eof) return WAV_ERR_UNSUPPORTED;
    if (w->io.user) {
        w->io.user = NULL;
        w->playing = 0;
        w->position = 0;
    }
    BGMStreamIO local = *io;
    w->why[0] = 0;
    if (!WavFile_Parse(&local, &w->format, w->why, sizeof w->why)) return WAV_ERR_UNSUPPORTED;
    w->io = local;
    if (!w->buffer) {
        w->buffer = (unsigned char *)malloc(WAV_BUFFER_BYTES);
        if (!w->buffer) {
            w->io.user = NULL;
            return WAV_ERR_MEMORY;
        }
    }
    WavReader *r = &w->reader;
    r->frameSize = (uint32_t)w->format.channels * w->format.bits / 8;
    r->capacity = WAV_BUFFER_BYTES / r->frameSize;
    r->firstFrame = r->current = r->held = 0;
    r->buffer = w->buffer;
    r->io = &w->io;
    r->format = &w->format;

    BGMLoopInfo li;
    if (g_Helpers.loopInfo && desc) {
        g_Helpers.loopInfo(desc, &li);
    } else {
        li.loop = desc ? desc->loop : 0;
        li.loopStart = desc ? desc->loopStart : -1;
        li.loopEnd = desc ? desc->loopEnd : -1;
    }
    w->loop = li.loop;
    w->loopStart = li.loopStart;
    w->loopEnd = li.loopEnd;
    if (w->loop) ComputeLoopPoints(w);

    w->out.rate = (double)w->format.rate;
    w->out.format = BGM_FORMAT_FLOAT;
    w->out.channels = w->format.channels;
    if (out) {
        memset(out, 0, sizeof *out);
        out->mode = BGM_MODE_DECODER;
        out->rate = w->out.rate;
        out->format = BGM_FORMAT_FLOAT;
        out->channels = w->out.channels;
    }
    return WAV_OK;
}

static double WavBGM_GetVolume(void *inst) {
    return inst ? ((WavBGMInstance *)inst)->volume : 0.0;
}

static int WavBGM_SetVolume(void *inst, double volume) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w) return WAV_OK;
    if (!(volume >= 0)) volume = 0;
    if (volume > 100) volume = 100;
    w->volume = volume;
    double g = volume / 100.0 * g_VolumeFactor;
    w->gain = g < 0 ? 0 : g > 1 ? 1 : g;
    return WAV_OK;
}

static int WavBGM_GetLoop(void *inst) {
    return inst ? ((WavBGMInstance *)inst)->loop : 0;
}

static int WavBGM_SetLoop(void *inst, int loop) {
    if (inst) ((WavBGMInstance *)inst)->loop = loop != 0;
    return WAV_OK;
}

static int WavBGM_GetLoopPoints(void *inst, int32_t *start, int32_t *end) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w || !w->io.user) return WAV_ERR_NOFILE;
    if (start) *start = w->loopStart;
    if (end) *end = w->loopEnd;
    return WAV_OK;
}

static int WavBGM_SetLoopPoints(void *inst, int32_t start, int32_t end) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w || !w->io.user) return WAV_ERR_NOFILE;
    w->loopStart = start;
    w->loopEnd = end;
    ComputeLoopPoints(w);
    return WAV_OK;
}

static void WavBGM_SetEndCallback(void *inst, BGMEndCallback callback, void *user) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w) return;
    w->endCallback = callback;
    w->endUser = user;
}

static const char *WavBGM_GetErrorString(void *inst, int code) {
    const WavBGMInstance *w = (const WavBGMInstance *)inst;
    if (code == WAV_ERR_UNSUPPORTED && w && w->why[0]) return w->why;
    if (code < 0 || code > WAV_ERR_UNKNOWN) code = WAV_ERR_UNKNOWN;
    return kErrorText[code];
}

static int WavBGM_Read(void *inst, void *buffer, uint32_t bytes, uint32_t *delivered, int *status) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!w || !w->io.user) return WAV_ERR_NOFILE;
    if (!w->playing) return WAV_ERR_NOTPLAYING;
    const uint32_t frameOut = (uint32_t)w->format.channels * 4u;
    const uint32_t wanted = bytes / frameOut;
    float *dst = (float *)buffer;
    int st = BGM_STATUS_DATA, result = WAV_OK, stop = 0, idleJumps = 0;
    uint32_t done = 0;
    while (done < wanted && !stop) {
        /* The loop range ends at the effective loop end; a range that holds no
         * frames, or one past the data, ends at the end of the data. */
        uint32_t limit = w->format.frameCount;
        if (w->loop && w->effEnd > w->effStart && w->effEnd <= w->format.frameCount) limit = w->effEnd;
        uint32_t n = limit - w->position;
        if (n > wanted - done) n = wanted - done;
        uint32_t got = 0;
        int r = 0;
        if (n) {
            r = WavFile_DecodeFloat(&w->reader, dst + (size_t)done * w->format.channels, n, w->gain, &got);
            done += got;
            w->position += got;
        }
        if (r == 2) {
            result = WAV_ERR_FAILEDSEEK;
        } else if (n == 0 || r == 1 || got == 0 || w->position >= limit) {
            if (!w->loop) {
                st = BGM_STATUS_END;
                stop = 1;
            } else if (w->effStart < w->format.frameCount && (got || ++idleJumps < 2)) {
                if (got) idleJumps = 0;
                w->position = w->effStart;
                WavFile_SeekFrame(&w->reader, w->effStart);
            } else {
                result = WAV_ERR_FAILEDSEEK;
            }
        }
        if (result) {
            ForgetFile(w);
            free(w->buffer);
            w->buffer = NULL;
            w->reader.buffer = NULL;
            stop = 1;
        }
    }
    if (delivered) *delivered = done * frameOut;
    if (status) *status = st;
    if (st == BGM_STATUS_END && w->endCallback) w->endCallback(w->endUser);
    return result;
}

static void WavBGM_GetFormat(void *inst, BGMFormat *format) {
    WavBGMInstance *w = (WavBGMInstance *)inst;
    if (!format) return;
    if (!w) {
        memset(format, 0, sizeof *format);
        return;
    }
    *format = w->out;
}

static BGMSubsystem g_WavSubsystem = {
    .getVersion = WavBGM_GetVersion,
    .getExtensions = WavBGM_GetExtensions,
    .init = WavBGM_Init,
    .deinit = WavBGM_Deinit,
    .create = WavBGM_Create,
    .destroy = WavBGM_Destroy,
    .isPlaying = WavBGM_IsPlaying,
    .play = WavBGM_Play,
    .stop = WavBGM_Stop,
    .rewind = WavBGM_Rewind,
    .seek = WavBGM_Seek,
    .open = WavBGM_Open,
    .close = WavBGM_Close,
    .getVolume = WavBGM_GetVolume,
    .setVolume = WavBGM_SetVolume,
    .getLoop = WavBGM_GetLoop,
    .setLoop = WavBGM_SetLoop,
    .getLoopPoints = WavBGM_GetLoopPoints,
    .setLoopPoints = WavBGM_SetLoopPoints,
    .setEndCallback = WavBGM_SetEndCallback,
    .getErrorString = WavBGM_GetErrorString,
    .read = WavBGM_Read,
    .getFormat = WavBGM_GetFormat,
    .poll = NULL,
    .isPaused = NULL,
    .pause = NULL,
    .resume = NULL,
    .mute = NULL,
    .getState = NULL,
    .reserved = NULL,
};

SONREL_EXPORT BGMSubsystem *getBGMSubsystem(void) {
    return &g_WavSubsystem;
}
