/* What kind of sound file a file is, as its first bytes tell, whatever its name: the kit's one
 * identification of a sound file's kind. The music host's players (the built-in ones and the WAV
 * music plug-in) take the kinds they are made for and refuse a file of another kind saying what
 * it holds, all in the same words. C, so that the plug-in links it with the C runtime alone. */
#ifndef TK_ENGINE_SUPPORT_SOUNDKIND_H
#define TK_ENGINE_SUPPORT_SOUNDKIND_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SOUNDKIND_OTHER = 0, /* no signature known (a module of a kind without one, or anything) */
    SOUNDKIND_WAV,       /* RIFF/WAVE (Wav_IsRiffWave) */
    SOUNDKIND_OGG,       /* an Ogg stream */
    SOUNDKIND_MP3,       /* MPEG audio (an ID3 tag or a frame header first) */
    SOUNDKIND_MIDI,      /* a standard MIDI file (or RIFF/RMID) */
    SOUNDKIND_MODULE,    /* a tracker module with a signature (MOD, XM, S3M, IT) */
    SOUNDKIND_AIFF,      /* FORM/AIFF or AIFC */
    SOUNDKIND_FLAC       /* fLaC */
};

/* The first bytes of a file the identification reads: a MOD's signature lies at 1080. */
enum { SOUNDKIND_HEAD_BYTES = 1084 };

/* The kind of a file from its first `n` bytes at `head` (fewer than SOUNDKIND_HEAD_BYTES when the
 * file is shorter). */
int SoundKind_Identify(const void *head, size_t n);
/* The kind for a reason: "a WAV sound (RIFF/WAVE)", "an Ogg stream", "MPEG audio (MP3)" ...;
 * "bytes of no kind known" for SOUNDKIND_OTHER. */
const char *SoundKind_Name(int kind);

#ifdef __cplusplus
}
#endif

#endif
