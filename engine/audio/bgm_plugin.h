/* Background-music subsystem interface.
 *
 * The one definition of the table that every music subsystem offers (the
 * built-in "sdlmix" and "mpg123", and any plug-in library such as the WAV
 * music plug-in), of the records that cross it, and of the host helpers.
 * This header is plain C: the engine (C++) and plug-in libraries built on
 * their own both include it.
 *
 * A plug-in library exports one function with C linkage:
 *     BGMSubsystem* getBGMSubsystem(void);
 * returning its table (null when it cannot serve). The table and everything
 * it points to stay owned by the plug-in; the library stays loaded until the
 * engine exits.
 *
 * Modes, chosen per opened file:
 *   decoder      the subsystem decodes; the host pulls PCM with `read` on its
 *                music worker thread, converts, resamples and mixes it;
 *   self-playing the subsystem plays the file itself; the host only drives it.
 *
 * Calling order per subsystem: getVersion, getExtensions, init (main thread,
 * once); then per track, on the worker thread: close of the previous file;
 * destroy/create when the track needs another subsystem; open; mute
 * (self-playing); setVolume; play or poll; read and getFormat (decoder) or
 * pause, resume, mute, setVolume (self-playing); stop; close; ... ; destroy
 * (worker shutdown); deinit (main thread, music shutdown).
 *
 * The records use the platform's natural types (64-bit pointers, `long`
 * stream offsets); the static assertions below pin the offsets that the host
 * and the plug-ins rely on.
 */
#ifndef TK_ENGINE_AUDIO_BGM_PLUGIN_H
#define TK_ENGINE_AUDIO_BGM_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Interface version a.b.c.d, most significant byte first. The host accepts
 * this version and above. */
#define BGM_INTERFACE_VERSION 0x01000000u

/* Sample-format codes (the same as the engine's PCM codes). */
#define BGM_FORMAT_U8 6
#define BGM_FORMAT_S16 73
#define BGM_FORMAT_FLOAT 80

/* Out-format modes. */
#define BGM_MODE_SELFPLAYING 0
#define BGM_MODE_DECODER 1

/* Read status values. */
#define BGM_STATUS_DATA 1 /* data delivered, more to come */
#define BGM_STATUS_END 2  /* end of stream: the data delivered with it is the last */
#define BGM_STATUS_FORMAT                                                                                    \
    3 /* the output format changed; the data delivered is still                                              \
         in the old format */

/* Longest track path (characters, without the terminator). */
#define BGM_PATH_MAX 512

/* Settings lookup given to init: (settings handle, key) -> value text or
 * null. Keys match exactly, with case. Handle and texts are valid only during
 * the init call. */
typedef const char *(*BGMGetSettingFn)(void *settings, const char *key);

/* The host's output format, first argument of init. */
typedef struct BGMHostFormat {
    double rate;      /* the mixer's rate, Hz */
    int32_t format;   /* the mixer's sample-format code */
    int32_t channels; /* the mixer's channels */
    void *settings;   /* the subsystem's own settings; pass to the settings lookup */
} BGMHostFormat;

/* Loop settings of a track (frames; -1 for none). */
typedef struct BGMLoopInfo {
    int32_t loop;
    int32_t loopStart;
    int32_t loopEnd;
} BGMLoopInfo;

/* One track description. */
typedef struct BGMDesc {
    char path[BGM_PATH_MAX + 8]; /* zero-terminated, at most 512 characters, lower case */
    double volume;               /* 0..100; default 100 */
    int32_t loop;                /* default 1 */
    int32_t loopStart;           /* frames; -1 for none */
    int32_t loopEnd;             /* frames; -1 for none */
    int32_t unused;
} BGMDesc;

/* Helpers of the host, second argument of init. */
typedef struct BGMHostHelpers {
    /* The text after the path's last ".", or null when the path has no "." or
     * nothing after it, or when that text holds "/", "\" or ":". Case kept. */
    const char *(*fileExtension)(const char *path);
    /* Fills loop flag, loop start and loop end from the descriptor. */
    void (*loopInfo)(const BGMDesc *desc, BGMLoopInfo *out);
    void *reserved; /* always null */
} BGMHostHelpers;

/* The file as the host lends it to open. Copy the record: the host's copy
 * lives only during the call. The stream stays open until the track is
 * unloaded. */
typedef struct BGMStreamIO {
    void *user; /* the host's open stream */
    /* Whole items read; fewer at the end of the file. */
    size_t (*read)(void *buffer, size_t itemSize, size_t count, void *user);
    /* whence 0 start, 1 current, 2 end; 0 on success. */
    int (*seek)(void *user, long offset, int whence);
    /* Position, or -1. */
    long (*tell)(void *user);
    /* Non-zero once a read has met the end. */
    int (*eof)(void *user);
} BGMStreamIO;

/* Filled by open. */
typedef struct BGMOutFormat {
    int32_t mode; /* BGM_MODE_DECODER or BGM_MODE_SELFPLAYING */
    int32_t unused;
    double rate;      /* decoder mode: rate of the decoded PCM */
    int32_t format;   /* decoder mode: sample-format code */
    int32_t channels; /* decoder mode: channels */
} BGMOutFormat;

/* Filled by getFormat. */
typedef struct BGMFormat {
    double rate;
    int32_t format;
    int32_t channels;
} BGMFormat;

typedef void (*BGMEndCallback)(void *user);

/* The subsystem table: 30 slots, in this order. A slot marked "never called"
 * may be null. Every int result is 0 for success or the subsystem's own error
 * code, which getErrorString turns into a text. Instance operations run on
 * the host's music worker thread, one at a time. */
typedef struct BGMSubsystem {
    /* 0: version a.b.c.d (called at registration). */
    uint32_t (*getVersion)(void);
    /* 1: comma-separated lower-case extensions without dots. */
    const char *(*getExtensions)(void);
    /* 2: keeps the host format, the helpers and the settings it needs (they
     * are freed after the call); 0 when the subsystem can serve. */
    int (*init)(const BGMHostFormat *host, const BGMHostHelpers *helpers, BGMGetSettingFn getSetting);
    /* 3: once at music shutdown. */
    int (*deinit)(void);
    /* 4: a fresh closed instance, or null. */
    void *(*create)(void);
    /* 5: frees the instance and everything it holds, an open file included. */
    void (*destroy)(void *instance);
    /* 6: never called. */
    int (*isPlaying)(void *instance);
    /* 7: starts the opened file from its current position. */
    int (*play)(void *instance);
    /* 8: stops output, keeps the file open. */
    int (*stop)(void *instance);
    /* 9, 10: never called. */
    int (*rewind)(void *instance);
    int (*seek)(void *instance, int32_t frame);
    /* 11: reads the file only through `io` (copy it), takes the loop settings
     * through the loop-info helper, fills `out`. The descriptor's loop points
     * are already corrected: a loop end not after the loop start is -1. */
    int (*open)(void *instance, const BGMStreamIO *io, const BGMDesc *desc, BGMOutFormat *out);
    /* 12: forgets the file; the host closes the stream afterwards. */
    int (*close)(void *instance);
    /* 13: never called. */
    double (*getVolume)(void *instance);
    /* 14: final volume 0..100 (track volume scaled by the master volume). */
    int (*setVolume)(void *instance, double volume);
    /* 15 to 19: never called. */
    int (*getLoop)(void *instance);
    int (*setLoop)(void *instance, int loop);
    int (*getLoopPoints)(void *instance, int32_t *start, int32_t *end);
    int (*setLoopPoints)(void *instance, int32_t start, int32_t end);
    void (*setEndCallback)(void *instance, BGMEndCallback callback, void *user);
    /* 20: text of a code this subsystem returns; null for other codes. */
    const char *(*getErrorString)(void *instance, int code);
    /* 21 (decoder mode): up to `bytes` of interleaved PCM, *delivered and
     * *status set. With status 1 the buffer is filled completely; a short
     * delivery comes only with status 2 or 3. A looping track never reports 2. */
    int (*read)(void *instance, void *buffer, uint32_t bytes, uint32_t *delivered, int *status);
    /* 22 (decoder mode): the current output format, after status 3. */
    void (*getFormat)(void *instance, BGMFormat *format);
    /* 23 (self-playing): the track starts paused; the next resume starts it. */
    int (*poll)(void *instance);
    /* 24: never called. */
    int (*isPaused)(void *instance);
    /* 25, 26 (self-playing): pause keeps the position; resume continues, or
     * starts a playback postponed by poll. */
    int (*pause)(void *instance);
    int (*resume)(void *instance);
    /* 27 (self-playing): non-zero silences without stopping. */
    int (*mute)(void *instance, int flag);
    /* 28, 29: never called; 29 is always null. */
    int (*getState)(void *instance);
    void *reserved;
} BGMSubsystem;

/* The library export. */
typedef BGMSubsystem *(*BGMGetSubsystemFn)(void);

#ifdef __cplusplus
#define TK_BGM_STATIC_ASSERT static_assert
#else
#define TK_BGM_STATIC_ASSERT _Static_assert
#endif

TK_BGM_STATIC_ASSERT(offsetof(BGMHostFormat, format) == 8, "BGMHostFormat layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMHostFormat, channels) == 12, "BGMHostFormat layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMHostFormat, settings) == 16, "BGMHostFormat layout");
TK_BGM_STATIC_ASSERT(sizeof(BGMLoopInfo) == 12, "BGMLoopInfo layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMDesc, volume) == 520, "BGMDesc layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMDesc, loop) == 528, "BGMDesc layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMDesc, loopStart) == 532, "BGMDesc layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMDesc, loopEnd) == 536, "BGMDesc layout");
TK_BGM_STATIC_ASSERT(sizeof(BGMDesc) == 544, "BGMDesc layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMOutFormat, rate) == 8, "BGMOutFormat layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMOutFormat, format) == 16, "BGMOutFormat layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMOutFormat, channels) == 20, "BGMOutFormat layout");
TK_BGM_STATIC_ASSERT(sizeof(BGMOutFormat) == 24, "BGMOutFormat layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMFormat, format) == 8, "BGMFormat layout");
TK_BGM_STATIC_ASSERT(offsetof(BGMFormat, channels) == 12, "BGMFormat layout");
TK_BGM_STATIC_ASSERT(sizeof(BGMFormat) == 16, "BGMFormat layout");
TK_BGM_STATIC_ASSERT(sizeof(BGMSubsystem) == 30 * sizeof(void *), "BGMSubsystem has 30 slots");
TK_BGM_STATIC_ASSERT(offsetof(BGMSubsystem, open) == 11 * sizeof(void *), "BGMSubsystem slot order");
TK_BGM_STATIC_ASSERT(offsetof(BGMSubsystem, read) == 21 * sizeof(void *), "BGMSubsystem slot order");
TK_BGM_STATIC_ASSERT(offsetof(BGMSubsystem, reserved) == 29 * sizeof(void *), "BGMSubsystem slot order");

#ifdef __cplusplus
}
#endif

#endif
