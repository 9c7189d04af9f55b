// Built-in music subsystem "mpg123": MP3 files decoded by libmpg123 in feed
// mode (decoder mode). The library is not linked: init loads it at run time
// and binds its functions by name; without it music start-up fails.
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/bgm.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/soundkind.h"
#include "engine/support/util.h"

namespace {

// Turns MP3 bytes pulled from a host-supplied stream into PCM that the host fetches block by
// block. Init loads the library and fills the shared state g, Create makes an instance from it,
// Open identifies the file and learns its format, Play lets data flow, and Read delivers it.
// Decoded samples pass through FeedingRead, which tops up the decoder from the stream. Looping is
// done here by counting output frames and seeking back with SeekTo. A non-null io.user marks an
// instance as open, and Play, Seek and Open depend on that mark.
const char *const kLibraryName = "libmpg123.so.0";

// Results the slots give to the host. They are numbered separately from libmpg123's own results,
// whose text comes from the library, while OwnText supplies the text for these.
enum {
    MP3_OK = 0,
    MP3_ERR_MEMORY = 1,
    MP3_ERR_INTERNAL = 2,
    MP3_ERR_FORMAT = 3,
    MP3_ERR_NOTLOADED = 4,
    MP3_ERR_IO = 5,
    MP3_ERR_NOLIBRARY = 6,
    MP3_ERR_KIND = 8 // the file holds another kind of sound (the instance's text says which)
};

// Results of the feeding read that are the subsystem's own: far from every
// libmpg123 result.
const int kOwnBase = 100000;
// The end of the file is not an error, so it lies outside the own codes, which occupy kOwnBase up
// to but not including this value.
const int kEndOfData = 200000;

// Function pointers filled by Bind. The lookup by name hides the real prototypes from the
// compiler, so each signature here has to match the library's, including the width of off_t.
struct Api {
    int (*init)(void);
    int (*format)(mpg123_handle *, long, int, int);
    int (*param)(mpg123_handle *, enum mpg123_parms, long, double);
    mpg123_handle *(*create)(const char *, int *);
    void (*exit)(void);
    void (*destroy)(mpg123_handle *);
    int (*getformat)(mpg123_handle *, long *, int *, int *);
    int (*read)(mpg123_handle *, void *, size_t, size_t *);
    int (*openFeed)(mpg123_handle *);
    int (*close)(mpg123_handle *);
    int (*feed)(mpg123_handle *, const unsigned char *, size_t);
    off_t (*feedseek)(mpg123_handle *, off_t, int, off_t *);
    const char *(*plainStrerror)(int);
    int (*formatNone)(mpg123_handle *);
    int (*getstate)(mpg123_handle *, enum mpg123_state, long *, double *);
    const char *(*currentDecoder)(mpg123_handle *);
    int (*getvolume)(mpg123_handle *, double *, double *, double *);
    int (*volume)(mpg123_handle *, double);
    int (*info)(mpg123_handle *, struct mpg123_frameinfo *);
    int (*getparam)(mpg123_handle *, enum mpg123_parms, long *, double *);
    const char *(*strerror)(mpg123_handle *);
};

// One record shared by all instances: the host's format, the loaded library and the settings read
// by Init. It starts zeroed, so initialised is 0 until Init has succeeded.
struct State {
    BGMHostFormat host;
    void *library;
    Api api;
    char decoder[64];
    int rva;
    // The "volume" setting as a factor, where 1 is unchanged. SetVolume multiplies it into the
    // track volume, and it may exceed 1.
    double volumeFactor;
    // Nonzero makes the decoder convert to the host's format. Output frames and file frames may
    // then differ in rate, so seeks and loop points are scaled.
    int ntom;
    // Size of each instance's feedBuffer as well as of each file read, so it must not change while
    // instances exist.
    int feedSize;
    int initialised;
} g;

// One track. Created zeroed, so before the first Open there is no stream, no format and no
// playback.
struct Mp3Instance {
    mpg123_handle *handle;
    int loop;
    // Loop points as the caller gave them, returned unchanged by GetLoopPoints. Read works with
    // effStart and effEnd instead.
    int loopStart;
    int loopEnd;
    double volume;
    BGMEndCallback endCallback;
    void *endUser;
    // Copy of the host's stream record. Closing clears it, which also resets the "open" mark in
    // io.user.
    BGMStreamIO io;
    BGMFormat out;
    int frameBytes;
    // Sample rate from the MPEG header, while out.rate is the rate of the decoded data. Their
    // ratio converts file frames to output frames.
    double fileRate;
    long effStart;
    // Loop end in output frames. 0x7FFFFFFF stands for "no end" until Read meets the end of the
    // file and puts the real length here.
    long effEnd;
    // Output frame at which the looping branch of Read continues. It is compared with effEnd to
    // decide when to jump.
    long position;
    // Last libmpg123 result that failed, kept because the host only sees MP3_ERR_INTERNAL.
    // GetErrorString turns it into the library's text.
    int lastError;
    int playing;
    unsigned char *feedBuffer;
    char why[256]; // the reason of MP3_ERR_KIND
};

// Looks up every name in the table and stores the address through its slot. One missing name makes
// the whole binding fail, so no later call has to test a pointer.
bool Bind() {
    void *lib = g.library;
    struct Entry {
        const char *name;
        void **slot;
    };
    Api &a = g.api;
    const Entry entries[] = {
        {"mpg123_init", (void **)&a.init},
        {"mpg123_format", (void **)&a.format},
        {"mpg123_param", (void **)&a.param},
        {"mpg123_new", (void **)&a.create},
        {"mpg123_exit", (void **)&a.exit},
        {"mpg123_delete", (void **)&a.destroy},
        {"mpg123_getformat", (void **)&a.getformat},
        {"mpg123_read", (void **)&a.read},
        {"mpg123_open_feed", (void **)&a.openFeed},
        {"mpg123_close", (void **)&a.close},
        {"mpg123_feed", (void **)&a.feed},
        {"mpg123_feedseek", (void **)&a.feedseek},
        {"mpg123_plain_strerror", (void **)&a.plainStrerror},
        {"mpg123_format_none", (void **)&a.formatNone},
        {"mpg123_getstate", (void **)&a.getstate},
        {"mpg123_current_decoder", (void **)&a.currentDecoder},
        {"mpg123_getvolume", (void **)&a.getvolume},
        {"mpg123_volume", (void **)&a.volume},
        {"mpg123_info", (void **)&a.info},
        {"mpg123_getparam", (void **)&a.getparam},
        {"mpg123_strerror", (void **)&a.strerror},
    };
    for (const Entry &e : entries) {
        *e.slot = Platform_GetProc(lib, e.name);
        if (!*e.slot) return false;
    }
    return true;
}

// Text for the subsystem's own codes, or null for an unknown one.
const char *OwnText(int code) {
    switch (code) {
    case MP3_OK:
        return "OK";
    case MP3_ERR_MEMORY:
        return "Out of memory";
    case MP3_ERR_INTERNAL:
        return "mpg123 internal error";
    case MP3_ERR_FORMAT:
        return "bad output format request";
    case MP3_ERR_NOTLOADED:
        return "file not loaded or plugin not initiated";
    case MP3_ERR_IO:
        return "I/O error";
    case MP3_ERR_NOLIBRARY:
        return "libmpg123 library not found";
    case MP3_ERR_KIND:
        return "the file holds no MPEG audio";
    default:
        return nullptr;
    }
}

// libmpg123's error (stored) gives 2; an own code is returned as it is.
int Fail(Mp3Instance *m, int r) {
    // Example: 100005 is kOwnBase + MP3_ERR_IO and comes back as 5. Callers test for kEndOfData
    // first, since here it would be stored as a library error.
    if (r >= kOwnBase && r < kEndOfData) return r - kOwnBase;
    m->lastError = r;
    return MP3_ERR_INTERNAL;
}

// Restricts the decoder to the host's format. Open calls it when ntom is set, before the first
// read, so that the first header already selects this output. A host channel count of 0 accepts
// mono or stereo.
int RequestFormat(Mp3Instance *m) {
    int ch;
    if (g.host.channels == 1)
        ch = MPG123_MONO;
    else if (g.host.channels == 2)
        ch = MPG123_STEREO;
    else if (g.host.channels == 0)
        ch = MPG123_MONO | MPG123_STEREO;
    else
        return MP3_ERR_FORMAT;
    int enc;
    if (g.host.format == BGM_FORMAT_U8)
        enc = MPG123_ENC_UNSIGNED_8;
    else if (g.host.format == BGM_FORMAT_S16)
        enc = MPG123_ENC_SIGNED_16;
    else
        return MP3_ERR_FORMAT;
    // Clears the accepted formats first. Otherwise the decoder could still choose another rate or
    // encoding than the one added next.
    g.api.formatNone(m->handle);
    if (g.api.format(m->handle, (long)g.host.rate, ch, enc) != MPG123_OK) return MP3_ERR_FORMAT;
    return MP3_OK;
}

// Decodes into dst, feeding the decoder from the file while it asks for more.
// The last libmpg123 result, an own code (kOwnBase + code), or kEndOfData
// when the file ended while the decoder still wanted input.
int FeedingRead(Mp3Instance *m, unsigned char *dst, size_t bytes, size_t *out) {
    size_t done = 0;
    int r = g.api.read(m->handle, dst, bytes, &done);
    bool endMet = false;
    while (r == MPG123_NEED_MORE && !endMet) {
        size_t n = m->io.read(m->feedBuffer, 1, (size_t)g.feedSize, m->io.user);
        // A count above the request is cut to the buffer size, so the decoder is never fed bytes
        // beyond feedBuffer.
        if (n > (size_t)g.feedSize) n = (size_t)g.feedSize;
        // A short read is normal only at the end of the file; anywhere else it is an I/O error. A
        // file that ends exactly on a buffer boundary is noticed one round later, when the read
        // returns 0 bytes.
        if (n < (size_t)g.feedSize) {
            if (!m->io.eof(m->io.user)) {
                Log_Printf(3, "I/O error in mpg123 subsystem\n");
                *out = done;
                return kOwnBase + MP3_ERR_IO;
            }
            endMet = true;
        }
        // The last, partial block is still fed and decoded once more before the loop ends, so the
        // tail of the track is not lost.
        if (n > 0) {
            int f = g.api.feed(m->handle, m->feedBuffer, n);
            if (f != MPG123_OK) {
                *out = done;
                return f;
            }
        }
        size_t d = 0;
        // Continues behind what is already decoded. With 4096 bytes wanted and 1000 delivered
        // before the decoder ran dry, this call asks for the remaining 3096.
        r = g.api.read(m->handle, dst + done, bytes - done, &d);
        done += d;
    }
    *out = done;
    // After the last block an MPG123_OK is passed on as it is, because decoded data may still be
    // waiting. The end is reported by a later call that finds neither data nor input.
    if ((endMet && r == MPG123_NEED_MORE) || r == MPG123_DONE) return kEndOfData;
    return r;
}

// Copies the decoder's current output format to m->out and derives frameBytes, for example 2 x 2 =
// 4 for 16-bit stereo. On failure the previous values stay. Needed after opening and after each
// MPG123_NEW_FORMAT.
int QueryFormat(Mp3Instance *m) {
    long rate = 0;
    int channels = 0, enc = 0;
    int r = g.api.getformat(m->handle, &rate, &channels, &enc);
    if (r != MPG123_OK) return Fail(m, r);
    int code, sample;
    if (enc == MPG123_ENC_UNSIGNED_8) {
        code = BGM_FORMAT_U8;
        sample = 1;
    } else if (enc == MPG123_ENC_SIGNED_16) {
        code = BGM_FORMAT_S16;
        sample = 2;
    } else if (enc == MPG123_ENC_FLOAT_32) {
        code = BGM_FORMAT_FLOAT;
        sample = 4;
    } else {
        return MP3_ERR_FORMAT;
    }
    if (channels < 1 || channels > 2 || rate <= 0) return MP3_ERR_FORMAT;
    m->out.rate = (double)rate;
    m->out.format = code;
    m->out.channels = channels;
    m->frameBytes = sample * channels;
    return MP3_OK;
}

// Converts the caller's loop points into the output frames Read counts in. Needs out.rate and
// fileRate, so Open calls it after both are known.
void SetPoints(Mp3Instance *m, long s, long e) {
    if (s < 0) s = 0;
    // An end at or before the start cannot form a loop and is treated as -1, meaning the end of
    // the file.
    if (e != -1 && e <= s) e = -1;
    if (!g.ntom || m->fileRate <= 0) {
        m->effStart = s;
        m->effEnd = e < 0 ? 0x7FFFFFFFL : e;
    } else {
        // Example: a 44100 Hz file converted to 48000 Hz moves point 22050 to 24000. Adding 0.5
        // before floor rounds to the nearest frame.
        const double k = m->out.rate / m->fileRate;
        m->effStart = (long)std::floor(s * k + 0.5);
        m->effEnd = e < 0 ? 0x7FFFFFFFL : (long)std::floor(e * k + 0.5);
    }
}

// ---- slots ------------------------------------------------------------------

uint32_t GetVersion(void) {
    return BGM_INTERFACE_VERSION;
}
const char *GetExtensions(void) {
    return "mp3";
}

// Loads and binds the library, then reads the optional settings over their defaults. A missing or
// unreadable setting keeps its default. The initialised flag is set last, and Create refuses to
// work without it.
int Init(const BGMHostFormat *host, const BGMHostHelpers *, BGMGetSettingFn get) {
    if (host) g.host = *host;
    g.feedSize = 16384;
    if (!g.library) g.library = Platform_LoadLibrary(kLibraryName);
    if (!g.library || !Bind()) return MP3_ERR_NOLIBRARY;
    void *set = host ? host->settings : nullptr;
    const char *t;
    g.decoder[0] = 0;
    if (get && (t = get(set, "decoder")) != nullptr) snprintf(g.decoder, sizeof g.decoder, "%s", t);
    g.rva = 0;
    // The numbers are those of the MPG123_RVA parameter: 0 off, 1 track gain, 2 album gain. Any
    // other text leaves it off.
    if (get && (t = get(set, "rva")) != nullptr) {
        if (strcmp(t, "track") == 0)
            g.rva = 1;
        else if (strcmp(t, "album") == 0)
            g.rva = 2;
    }
    g.volumeFactor = 1;
    double v;
    // A percentage: "150" gives the factor 1.5, and zero or a negative number gives silence.
    if (get && (t = get(set, "volume")) != nullptr && sscanf(t, "%lf", &v) == 1)
        g.volumeFactor = v <= 0 ? 0 : v / 100.0;
    g.ntom = 0;
    long l;
    if (get && (t = get(set, "ntom")) != nullptr && sscanf(t, "%ld", &l) == 1) g.ntom = l != 0;
    if (get && (t = get(set, "readbuffersize")) != nullptr && sscanf(t, "%ld", &l) == 1 && l > 0)
        g.feedSize = l > (1L << 24) ? (1 << 24) : (int)l;
    if (g.api.init() != MPG123_OK) return MP3_ERR_INTERNAL;
    g.initialised = 1;
    return MP3_OK;
}

// The library's exit function has to run before the library is unloaded. Instances must be
// destroyed earlier still, because Destroy calls through the same pointers.
int Deinit(void) {
    if (g.initialised) g.api.exit();
    g.initialised = 0;
    if (g.library) Platform_FreeLibrary(g.library);
    g.library = nullptr;
    return 0;
}

// Returns null before Init, when memory runs out, or when the decoder cannot be made. Each failure
// path releases what was already acquired.
void *Create(void) {
    if (!g.initialised) return nullptr;
    Mp3Instance *m = static_cast<Mp3Instance *>(calloc(1, sizeof(Mp3Instance)));
    unsigned char *buffer = static_cast<unsigned char *>(malloc((size_t)g.feedSize));
    if (!m || !buffer) {
        SetOutOfMemory();
        free(m);
        free(buffer);
        return nullptr;
    }
    m->feedBuffer = buffer;
    int err = 0;
    // Null lets libmpg123 choose its default decoder when no name was configured.
    m->handle = g.api.create(g.decoder[0] ? g.decoder : nullptr, &err);
    if (!m->handle || g.api.param(m->handle, MPG123_RVA, g.rva, 0) != MPG123_OK) {
        if (m->handle) g.api.destroy(m->handle);
        free(buffer);
        free(m);
        return nullptr;
    }
    return m;
}

// Ends use of the stream but keeps the handle and feed buffer, so the instance can open another
// file. The stream itself is not closed here.
int Close(void *inst) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (m && m->handle) {
        g.api.close(m->handle);
        memset(&m->io, 0, sizeof m->io);
        m->playing = 0;
        m->position = 0;
    }
    return MP3_OK;
}

void Destroy(void *inst) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m) return;
    if (m->handle) {
        if (m->io.user) g.api.close(m->handle);
        g.api.destroy(m->handle);
    }
    free(m->feedBuffer);
    free(m);
}

int IsPlaying(void *inst) {
    return inst ? static_cast<Mp3Instance *>(inst)->playing : 0;
}

// Only sets the flag that lets Read deliver data; decoding happens when the host calls Read. Needs
// an open file.
int Play(void *inst) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m || !m->handle || !m->io.user) return MP3_ERR_NOTLOADED;
    m->playing = 1;
    return MP3_OK;
}

int Stop(void *inst) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (m && m->playing) {
        m->playing = 0;
        m->position = 0;
    }
    return MP3_OK;
}

// Moves decoder and file to `frame` (output frames).
int SeekTo(Mp3Instance *m, long frame) {
    off_t input = 0;
    // The decoder works out which byte of the file it needs next for this frame and returns it in
    // input. The file must then be moved there, or the next feed would supply data from the wrong
    // place.
    off_t r = g.api.feedseek(m->handle, (off_t)frame, SEEK_SET, &input);
    // On failure the file and position are left untouched.
    if (r < 0) {
        m->lastError = (int)r;
        return MP3_ERR_INTERNAL;
    }
    m->position = frame;
    m->io.seek(m->io.user, (long)input, 0);
    return MP3_OK;
}

// Takes a frame counted at the file's rate and scales it like the loop points when ntom is on. At
// 44100 to 48000 Hz, frame 44100 becomes 48000.
int Seek(void *inst, int32_t frame) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m || !m->handle || !m->io.user) return MP3_ERR_NOTLOADED;
    long f = frame;
    if (g.ntom && m->fileRate > 0) f = (long)std::floor(frame * (m->out.rate / m->fileRate) + 0.5);
    return SeekTo(m, f);
}

int Rewind(void *inst) {
    return Seek(inst, 0);
}

// Opens in a fixed order: identify the content, open the feed, request the format, decode up to
// the first header, then read format and rate. Playback stays off until Play. Failures after the
// feed is opened go through failOpen, which leaves the instance closed and reusable.
int Open(void *inst, const BGMStreamIO *io, const BGMDesc *desc, BGMOutFormat *out) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m || !m->handle || !io || !desc) return MP3_ERR_NOTLOADED;
    if (m->io.user) Close(m);
    // the decoder finds frame headers in anything; a file of another kind it would play as noise
    const int kind = BGMHost_ContentKind(io);
    // SOUNDKIND_OTHER is let through: a file that could not be identified may still hold MPEG
    // audio, and the first header search below decides.
    if (kind != SOUNDKIND_MP3 && kind != SOUNDKIND_OTHER) {
        snprintf(m->why, sizeof m->why, "it holds %s, not MPEG audio (mpg123 plays MP3 files)",
                 SoundKind_Name(kind));
        return MP3_ERR_KIND;
    }
    m->io = *io;
    int r = g.api.openFeed(m->handle);
    if (r != MPG123_OK) {
        memset(&m->io, 0, sizeof m->io);
        m->lastError = r;
        return MP3_ERR_INTERNAL;
    }
    auto failOpen = [&](int code) {
        g.api.close(m->handle);
        memset(&m->io, 0, sizeof m->io);
        return code;
    };
    if (g.ntom && (r = RequestFormat(m)) != MP3_OK) return failOpen(r);
    size_t got = 0;
    // A read of zero bytes makes the decoder consume input up to the first frame header without
    // producing sound. The usual result is MPG123_NEW_FORMAT, which is why it counts as success
    // below.
    r = FeedingRead(m, nullptr, 0, &got);
    if (r == kEndOfData) {
        snprintf(m->why, sizeof m->why, "no MPEG audio frame in the file");
        return failOpen(MP3_ERR_KIND);
    }
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) return failOpen(Fail(m, r));
    if ((r = QueryFormat(m)) != MP3_OK) return failOpen(r);
    struct mpg123_frameinfo info;
    memset(&info, 0, sizeof info);
    r = g.api.info(m->handle, &info);
    if (r != MPG123_OK) return failOpen(Fail(m, r));
    m->fileRate = (double)info.rate;
    if (out) {
        memset(out, 0, sizeof *out);
        out->mode = BGM_MODE_DECODER;
        out->rate = m->out.rate;
        out->format = m->out.format;
        out->channels = m->out.channels;
    }
    m->loop = desc->loop;
    m->loopStart = desc->loopStart;
    m->loopEnd = desc->loopEnd;
    // Must follow QueryFormat and the fileRate assignment, since the scaling uses both rates.
    SetPoints(m, m->loopStart, m->loopEnd);
    m->position = 0;
    return MP3_OK;
}

double GetVolume(void *inst) {
    return inst ? static_cast<Mp3Instance *>(inst)->volume : 0;
}

int SetVolume(void *inst, double v) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m) return MP3_ERR_NOTLOADED;
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(v >= 0)) v = 0;
    if (v > 100) v = 100;
    m->volume = v;
    // Example: volume 50 with a configured factor of 1.5 sets the decoder to 0.75. GetVolume still
    // returns 50, without the factor.
    if (m->handle) g.api.volume(m->handle, v / 100.0 * g.volumeFactor);
    return MP3_OK;
}

int GetLoop(void *inst) {
    return inst ? static_cast<Mp3Instance *>(inst)->loop : 0;
}

int SetLoop(void *inst, int flag) {
    if (inst) static_cast<Mp3Instance *>(inst)->loop = flag;
    return MP3_OK;
}

int GetLoopPoints(void *inst, int32_t *s, int32_t *e) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m) return MP3_ERR_NOTLOADED;
    if (s) *s = m->loopStart;
    if (e) *e = m->loopEnd;
    return MP3_OK;
}

// Recomputes the effective points from the new values, which also discards an end that Read had
// shortened to the file's real length.
int SetLoopPoints(void *inst, int32_t s, int32_t e) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m) return MP3_ERR_NOTLOADED;
    m->loopStart = s;
    m->loopEnd = e;
    SetPoints(m, s, e);
    return MP3_OK;
}

void SetEndCallback(void *inst, BGMEndCallback cb, void *user) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m) return;
    m->endCallback = cb;
    m->endUser = user;
}

// Prefers the most specific text: the library's message for a stored error, then the reason noted
// by Open, then the fixed text. The g.library test avoids calling into an unloaded library.
const char *GetErrorString(void *inst, int code) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (code == MP3_ERR_INTERNAL && m && m->handle && g.library && m->lastError != 0)
        return g.api.plainStrerror(m->lastError);
    if (code == MP3_ERR_KIND && m && m->why[0]) return m->why;
    return OwnText(code);
}

// Text for a raw FeedingRead result, used in the log before Fail reduces it to a host code.
const char *ErrorName(int r) {
    if (r >= kOwnBase && r < kEndOfData) return OwnText(r - kOwnBase);
    return g.api.plainStrerror(r);
}

void FillSilence(Mp3Instance *m, unsigned char *p, size_t n) {
    // Unsigned 8-bit samples are centred on 128; for the signed and float formats silence is 0.
    memset(p, m->out.format == BGM_FORMAT_U8 ? 128 : 0, n);
}

// Delivers up to the requested bytes. Without looping it is a single FeedingRead; with looping it
// fills the block piece by piece and jumps back at the loop end. A stopped instance yields
// BGM_STATUS_END and no data, without the end callback.
int Read(void *inst, void *buffer, uint32_t bytes, uint32_t *delivered, int *status) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!m) return MP3_ERR_NOTLOADED;
    if (delivered) *delivered = 0;
    if (!m->handle) return MP3_ERR_NOTLOADED;
    if (!m->playing) {
        if (status) *status = BGM_STATUS_END;
        return MP3_OK;
    }
    unsigned char *dst = static_cast<unsigned char *>(buffer);
    int st = BGM_STATUS_DATA;
    int result = MP3_OK;
    size_t doneBytes = 0;
    bool callEnd = false;
    if (!m->loop) {
        int r = FeedingRead(m, dst, bytes, &doneBytes);
        // The final bytes and the end status can arrive in the same call, so delivered may be
        // above 0 here.
        if (r == kEndOfData) {
            st = BGM_STATUS_END;
            m->playing = 0;
            callEnd = true;
        } else if (r == MPG123_NEW_FORMAT) {
            st = BGM_STATUS_FORMAT;
            // Refreshes m->out, so that a GetFormat call made after BGM_STATUS_FORMAT sees the new
            // format.
            QueryFormat(m);
        } else if (r != MPG123_OK) {
            result = Fail(m, r);
        }
    } else {
        const int fb = m->frameBytes > 0 ? m->frameBytes : 1;
        // Counts whole frames, because position and the loop points are in frames. A request of
        // 4098 bytes at 4 bytes per frame gives 1024 frames.
        long left = (long)(bytes / (uint32_t)fb);
        int idleJumps = 0;
        const char *failure = nullptr;
        while (left > 0) {
            if (m->position >= m->effEnd) {
                // Loop: back to the effective start. Jumps that bring no data end the read.
                if (++idleJumps > 2) {
                    failure = "loop without data";
                    result = MP3_ERR_INTERNAL;
                    break;
                }
                if (SeekTo(m, m->effStart) != MP3_OK) {
                    failure = g.api.plainStrerror(m->lastError);
                    result = MP3_ERR_INTERNAL;
                    break;
                }
                continue;
            }
            // Never decodes past the loop end. With position 47900, effEnd 48000 and 1024 frames
            // left, this round takes 100 frames; after the jump the other 924 follow from
            // effStart.
            long want = m->effEnd - m->position;
            if (want > left) want = left;
            size_t got = 0;
            int r = FeedingRead(m, dst + doneBytes, (size_t)want * fb, &got);
            long frames = (long)(got / (size_t)fb);
            if (frames > want) frames = want;
            doneBytes += (size_t)frames * fb;
            m->position += frames;
            left -= frames;
            if (frames > 0) idleJumps = 0;
            if (r == kEndOfData) {
                // The file is shorter than the loop end: the loop ends here.
                m->effEnd = m->position;
                if (m->effStart >= m->effEnd) m->effStart = 0;
            } else if (r == MPG123_NEW_FORMAT) {
                st = BGM_STATUS_FORMAT;
                QueryFormat(m);
                // Stops early so that one block does not mix two formats. The frames already
                // decoded are delivered.
                break;
            } else if (r != MPG123_OK) {
                failure = ErrorName(r);
                result = Fail(m, r);
                break;
            } else if (frames == 0 && m->position < m->effEnd) {
                failure = "no data"; // neither data nor a request for input: never ask forever
                result = MP3_ERR_INTERNAL;
                break;
            }
        }
        if (failure) {
            Log_Printf(3, "mpg123 error %s: filling silence...\n", failure ? failure : "");
            // Fills the rest of the block so that the mixer gets a full buffer of defined samples,
            // while the error is still returned in result.
            FillSilence(m, dst + doneBytes, bytes - doneBytes);
            doneBytes = bytes;
        }
    }
    if (delivered) *delivered = (uint32_t)doneBytes;
    if (status) *status = st;
    // Called last, when the outputs are written and playing is already 0, so the callback finds
    // the instance in its final state.
    if (callEnd && m->endCallback) m->endCallback(m->endUser);
    return result;
}

// Gives the format last stored by QueryFormat; it is all zero before the first successful Open or
// for a null instance.
void GetFormat(void *inst, BGMFormat *f) {
    Mp3Instance *m = static_cast<Mp3Instance *>(inst);
    if (!f) return;
    if (!m) {
        memset(f, 0, sizeof *f);
        return;
    }
    *f = m->out;
}

// The slot table the host calls through. The poll, pause, mute and state slots are null, so a
// caller has to test them before use.
const BGMSubsystem kMpg123 = {
    .getVersion = GetVersion,
    .getExtensions = GetExtensions,
    .init = Init,
    .deinit = Deinit,
    .create = Create,
    .destroy = Destroy,
    .isPlaying = IsPlaying,
    .play = Play,
    .stop = Stop,
    .rewind = Rewind,
    .seek = Seek,
    .open = Open,
    .close = Close,
    .getVolume = GetVolume,
    .setVolume = SetVolume,
    .getLoop = GetLoop,
    .setLoop = SetLoop,
    .getLoopPoints = GetLoopPoints,
    .setLoopPoints = SetLoopPoints,
    .setEndCallback = SetEndCallback,
    .getErrorString = GetErrorString,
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

// The table is static and needs no freeing. Getting it loads nothing; the library is loaded by the
// init slot.
const BGMSubsystem *BGM_Mpg123Subsystem(void) {
    return &kMpg123;
}
