/* The one identification of a sound file's kind (see soundkind.h). */
#include "engine/support/soundkind.h"

#include <ctype.h>
#include <string.h>

#include "engine/support/wavcheck.h"

/* The length test comes before memcmp, so bytes past n are never read and a file too short for a
   signature simply does not match. For example, "SCRM" at 44 needs at least 48 bytes. */
static int At(const unsigned char *h, size_t n, size_t offset, const char *signature) {
    const size_t len = strlen(signature);
    return offset + len <= n && memcmp(h + offset, signature, len) == 0;
}

/* The first match wins. The frame header test comes last because it checks only a few bits instead
   of a whole signature: FF FB 90 passes it once a fourth byte is present. An n of 0 matches no
   signature here. */
int SoundKind_Identify(const void *head, size_t n) {
    const unsigned char *h = (const unsigned char *)head;
    if (!h) return SOUNDKIND_OTHER;
    if (Wav_IsRiffWave(h, n)) return SOUNDKIND_WAV;
    /* Bytes 4 to 7 of a RIFF or FORM file hold a length, so the form type is looked for at 8. */
    if (At(h, n, 0, "RIFF") && At(h, n, 8, "RMID")) return SOUNDKIND_MIDI;
    if (At(h, n, 0, "MThd")) return SOUNDKIND_MIDI;
    if (At(h, n, 0, "OggS")) return SOUNDKIND_OGG;
    if (At(h, n, 0, "fLaC")) return SOUNDKIND_FLAC;
    if (At(h, n, 0, "FORM") && (At(h, n, 8, "AIFF") || At(h, n, 8, "AIFC"))) return SOUNDKIND_AIFF;
    if (At(h, n, 0, "Extended Module: ") || At(h, n, 0, "IMPM") || At(h, n, 44, "SCRM"))
        return SOUNDKIND_MODULE;
    static const char *const kModTags[] = {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"};
    for (size_t i = 0; i < sizeof kModTags / sizeof kModTags[0]; i++)
        if (At(h, n, 1080, kModTags[i])) return SOUNDKIND_MODULE;
    /* Covers two-digit channel counts: "12CH" has its digits at 1080 and 1081 and its letters at
       1082. The test of n must come first, since h is indexed directly here. */
    if (n >= 1084 && isdigit(h[1080]) && isdigit(h[1081]) && (At(h, n, 1082, "CH") || At(h, n, 1082, "CN")))
        return SOUNDKIND_MODULE;
    if (At(h, n, 0, "ID3")) return SOUNDKIND_MP3;
    /* an MPEG audio frame header: the sync, a version and layer, a bit rate and a sample rate */
    if (n >= 4 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) != 0 &&
        (h[2] >> 4) != 0xF && ((h[2] >> 2) & 3) != 3)
        return SOUNDKIND_MP3;
    return SOUNDKIND_OTHER;
}

/* Returns string literals, so callers must not free or change them. A number outside the enum gets
   the default text. */
const char *SoundKind_Name(int kind) {
    switch (kind) {
    case SOUNDKIND_WAV:
        return "a WAV sound (RIFF/WAVE)";
    case SOUNDKIND_OGG:
        return "an Ogg stream";
    case SOUNDKIND_MP3:
        return "MPEG audio (MP3)";
    case SOUNDKIND_MIDI:
        return "a MIDI file";
    case SOUNDKIND_MODULE:
        return "a tracker module";
    case SOUNDKIND_AIFF:
        return "an AIFF sound";
    case SOUNDKIND_FLAC:
        return "a FLAC sound";
    default:
        return "bytes of no kind known";
    }
}
