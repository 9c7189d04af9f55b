/* The one check of a WAV file that every program of the kit makes before it uses one: the
 * engine's sound effects (either resampling method) and its music host, the WAV music plug-in,
 * the sound archive builder and the character editor. A file passes when it is a RIFF/WAVE file
 * of plain PCM (format tag 1), mono or stereo, 8 or 16 bits a sample, 1000 to 384000 samples a
 * second, with the block alignment its channels and sample size make, a format chunk before its
 * data chunk and a data chunk that lies inside the file. Whatever passes converts to any mixer
 * format in memory in proportion to its size; whatever is refused carries its reason.
 *
 * The check reads the file through a callback, so that a file, a memory block or a plug-in's
 * stream can be checked alike; it allocates nothing. Callable from C and C++.
 */
#ifndef TK_ENGINE_SUPPORT_WAVCHECK_H
#define TK_ENGINE_SUPPORT_WAVCHECK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sample rates a WAV file may have, in Hz. */
enum { WAV_MIN_RATE = 1000, WAV_MAX_RATE = 384000 };

/* What the check finds. */
enum {
    WAVCHECK_OK = 0,
    WAVCHECK_NOT_WAV = 1,     /* not a RIFF/WAVE file */
    WAVCHECK_CORRUPT = 2,     /* cut short, chunks out of order or past the end, wrong alignment */
    WAVCHECK_FORMAT = 3,      /* a format tag other than 1 (plain PCM) */
    WAVCHECK_CHANNELS = 4,    /* other than 1 or 2 channels */
    WAVCHECK_SAMPLE_SIZE = 5, /* other than 8 or 16 bits a sample */
    WAVCHECK_RATE = 6         /* a rate outside WAV_MIN_RATE..WAV_MAX_RATE */
};

/* Why a file is corrupt (WAVCHECK_CORRUPT), for the reason's text. */
enum {
    WAVCORRUPT_NONE = 0,
    WAVCORRUPT_HEADER_ONLY,   /* nothing after the RIFF/WAVE header */
    WAVCORRUPT_FMT_SHORT,     /* a format chunk of fewer than 16 bytes */
    WAVCORRUPT_FMT_CUT,       /* the format chunk runs past the end of the file */
    WAVCORRUPT_BLOCK_ALIGN,   /* the block alignment is not channels x bytes a sample */
    WAVCORRUPT_DATA_FIRST,    /* the data chunk comes before the format chunk */
    WAVCORRUPT_DATA_PAST_END, /* the data chunk says more bytes than the file holds after it */
    WAVCORRUPT_NO_FMT,        /* no format chunk */
    WAVCORRUPT_NO_DATA        /* no data chunk */
};

/* Whether the `n` bytes at `head`, the first of a file, begin a RIFF/WAVE file: "RIFF", a length,
 * "WAVE". The kit's one test of it, for every place that tells a WAV file by its bytes (the check
 * itself, the music host and its players, the sound archive builder, the character editor). */
int Wav_IsRiffWave(const void *head, size_t n);

/* Reads `n` bytes at `offset` of the file into `to`; the bytes read (fewer at the end). */
typedef size_t (*WavReadAt)(void *user, uint64_t offset, void *to, size_t n);

/* What the check learned of a file. The fields of the format chunk are filled as far as they
 * were read before a refusal, so that its reason can say what the file holds. */
typedef struct WavCheck {
    int verdict;         /* WAVCHECK_* */
    int corrupt;         /* WAVCORRUPT_* when the verdict is WAVCHECK_CORRUPT */
    int haveFormat;      /* the format chunk's fields below were read */
    uint32_t formatTag;  /* 1 in every file that passes */
    uint32_t channels;   /* 1 or 2 */
    uint32_t rate;       /* Hz */
    uint32_t byteRate;   /* as the file says; not checked */
    uint32_t blockAlign; /* bytes of one frame */
    uint32_t bits;       /* 8 or 16 */
    uint64_t fileSize;   /* bytes of the whole file */
    uint64_t fmtOffset;  /* offset of the format chunk's body */
    uint32_t fmtSize;    /* bytes of the format chunk's body */
    uint64_t dataOffset; /* offset of the first sample byte */
    uint64_t dataSize;   /* bytes of the data chunk (as the file says, past the end too) */
    uint64_t frames;     /* dataSize / blockAlign */
} WavCheck;

/* Checks the file of `size` bytes read through `read`. WAVCHECK_OK, or the verdict of the
 * refusal; `out` is filled in either case. */
int Wav_Check(WavReadAt read, void *user, uint64_t size, WavCheck *out);
/* The same over a file image in memory. */
int Wav_CheckMemory(const void *bytes, size_t size, WavCheck *out);
/* Checks the fixed 16 bytes of a format chunk of `chunkSize` bytes (the fields of `out` from
 * the format tag to the sample size are filled); WAVCHECK_OK or the verdict. */
int Wav_CheckFormatChunk(const unsigned char body[16], uint32_t chunkSize, WavCheck *out);

/* The reason of a refusal in `text` (at most `size` bytes with its terminating zero; no line
 * feed): the kind of problem, then in parentheses what the file holds, such as
 * "Unsupported sample rate (1 Hz; sounds of 1000 to 384000 Hz are played)". "OK" for a file
 * that passed. Returns `text`. */
const char *Wav_CheckReason(const WavCheck *check, char *text, size_t size);
/* What a user is told of a file that passes the check and holds no sample to hear (its data
 * chunk holds no whole frame), as the engine, which plays it as silence, and the character
 * editor say it after "sound 1,0 has " or "the sound has ": "no samples (its data chunk holds 0
 * bytes), so it plays as silence". In `text` as Wav_CheckReason; null (and `text` untouched) for
 * any other file. */
const char *Wav_CheckSilence(const WavCheck *check, char *text, size_t size);
/* The kind of problem alone, such as "Unsupported sample rate". */
const char *Wav_CheckKindText(int verdict);

#ifdef __cplusplus
}
#endif

#endif
