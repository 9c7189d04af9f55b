/* The one check of a WAV file (see wavcheck.h). C, so that the music plug-in links it with the C
 * runtime alone; it allocates nothing. */
#include "engine/support/wavcheck.h"

#include <stdio.h>
#include <string.h>

static const uint32_t kFmt = 0x20746d66;  // "fmt "
static const uint32_t kData = 0x61746164; // "data"

static uint32_t Le32(const unsigned char *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static uint32_t Le16(const unsigned char *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

int Wav_IsRiffWave(const void *head, size_t n) {
    const unsigned char *h = (const unsigned char *)head;
    return h && n >= 12 && memcmp(h, "RIFF", 4) == 0 && memcmp(h + 8, "WAVE", 4) == 0;
}

static int Corrupt(WavCheck *c, int why) {
    c->verdict = WAVCHECK_CORRUPT;
    c->corrupt = why;
    return c->verdict;
}

static int Refuse(WavCheck *c, int verdict) {
    c->verdict = verdict;
    return verdict;
}

// The fixed 16 bytes of a format chunk, checked field by field in the order the engine has
// always named them: format tag, channels, sample size, rate, then the block alignment.
static int CheckFormat(const unsigned char *f, WavCheck *c) {
    c->haveFormat = 1;
    c->verdict = WAVCHECK_OK;
    c->formatTag = Le16(f);
    c->channels = Le16(f + 2);
    c->rate = Le32(f + 4);
    c->byteRate = Le32(f + 8);
    c->blockAlign = Le16(f + 12);
    c->bits = Le16(f + 14);
    if (c->formatTag != 1) return Refuse(c, WAVCHECK_FORMAT);
    if (c->channels != 1 && c->channels != 2) return Refuse(c, WAVCHECK_CHANNELS);
    if (c->bits != 8 && c->bits != 16) return Refuse(c, WAVCHECK_SAMPLE_SIZE);
    // a rate of 0 would make a conversion factor infinite, a tiny one a converted sound
    // thousands of times its file
    if (c->rate < WAV_MIN_RATE || c->rate > WAV_MAX_RATE) return Refuse(c, WAVCHECK_RATE);
    if (c->blockAlign != c->channels * (c->bits / 8)) return Corrupt(c, WAVCORRUPT_BLOCK_ALIGN);
    return WAVCHECK_OK;
}

typedef struct Memory {
    const unsigned char *bytes;
    size_t size;
} Memory;

static size_t ReadMemory(void *user, uint64_t offset, void *to, size_t n) {
    const Memory *m = (const Memory *)user;
    if (offset >= m->size) return 0;
    const size_t left = m->size - (size_t)offset;
    if (n > left) n = left;
    memcpy(to, m->bytes + offset, n);
    return n;
}

int Wav_Check(WavReadAt read, void *user, uint64_t size, WavCheck *out) {
    WavCheck c;
    memset(&c, 0, sizeof c);
    c.fileSize = size;
    unsigned char head[16];
    int haveFmt = 0;
    // A format the check refuses is the verdict; the walk goes on to the data chunk all the same,
    // so that the file's length can be told beside the reason.
    int refused = WAVCHECK_OK, refusedCorrupt = WAVCORRUPT_NONE;
    uint64_t offset = 12;
    if (size < 12 || read(user, 0, head, 12) != 12 || !Wav_IsRiffWave(head, 12)) {
        Refuse(&c, WAVCHECK_NOT_WAV);
        goto done;
    }
    if (size == 12) {
        Corrupt(&c, WAVCORRUPT_HEADER_ONLY);
        goto done;
    }
    // Chunk by chunk, each padded to an even size, until the data chunk that follows the format
    // chunk; a chunk of another kind cut short at the end of the file ends the walk.
    while (offset + 8 <= size) {
        if (read(user, offset, head, 8) != 8) break;
        const uint32_t id = Le32(head), chunkSize = Le32(head + 4);
        const uint64_t body = offset + 8, room = size - body;
        if (id == kFmt && !haveFmt) {
            if (chunkSize >= 16 && (room < 16 || read(user, body, head, 16) != 16)) {
                Corrupt(&c, WAVCORRUPT_FMT_CUT);
                goto done;
            }
            c.fmtOffset = body;
            c.fmtSize = chunkSize;
            if (Wav_CheckFormatChunk(head, chunkSize, &c) != WAVCHECK_OK) {
                if (!c.haveFormat) goto done; // too short to say anything
                refused = c.verdict;
                refusedCorrupt = c.corrupt;
            }
            if (chunkSize > room) {
                if (refused == WAVCHECK_OK) Corrupt(&c, WAVCORRUPT_FMT_CUT);
                goto done;
            }
            haveFmt = 1;
        } else if (id == kData) {
            if (!haveFmt) {
                Corrupt(&c, WAVCORRUPT_DATA_FIRST);
                goto done;
            }
            c.dataOffset = body;
            c.dataSize = chunkSize;
            c.frames = c.blockAlign ? c.dataSize / c.blockAlign : 0;
            if (refused != WAVCHECK_OK) goto done;
            // the data lies inside the file: a size past its end is a damaged file, never a
            // licence to read beyond it or to size a buffer by it
            if (chunkSize > room) {
                Corrupt(&c, WAVCORRUPT_DATA_PAST_END);
                goto done;
            }
            c.verdict = WAVCHECK_OK;
            goto done;
        } else if (chunkSize > room) {
            break;
        }
        offset = body + chunkSize + (chunkSize & 1);
    }
    if (refused == WAVCHECK_OK) Corrupt(&c, haveFmt ? WAVCORRUPT_NO_DATA : WAVCORRUPT_NO_FMT);
done:
    if (refused != WAVCHECK_OK) {
        c.verdict = refused;
        c.corrupt = refusedCorrupt;
    }
    *out = c;
    return c.verdict;
}

int Wav_CheckFormatChunk(const unsigned char body[16], uint32_t chunkSize, WavCheck *out) {
    if (chunkSize < 16) {
        out->byteRate = chunkSize;
        return Corrupt(out, WAVCORRUPT_FMT_SHORT);
    }
    return CheckFormat(body, out);
}

int Wav_CheckMemory(const void *bytes, size_t size, WavCheck *out) {
    Memory m = {(const unsigned char *)bytes, bytes ? size : 0};
    return Wav_Check(ReadMemory, &m, m.size, out);
}

const char *Wav_CheckKindText(int verdict) {
    switch (verdict) {
    case WAVCHECK_OK:
        return "OK";
    case WAVCHECK_NOT_WAV:
    case WAVCHECK_FORMAT:
        return "Unsupported sample format (only PCM supported)";
    case WAVCHECK_CHANNELS:
        return "Unsupported number of channels (only mono or stereo supported)";
    case WAVCHECK_SAMPLE_SIZE:
        return "Unsupported sample size (only 8-bit or 16-bit supported)";
    case WAVCHECK_RATE:
        return "Unsupported sample rate";
    default:
        return "Corrupted or unrecognized WAV file";
    }
}

const char *Wav_CheckSilence(const WavCheck *c, char *text, size_t size) {
    if (!c || c->verdict != WAVCHECK_OK || c->frames != 0 || !text || size == 0) return NULL;
    const unsigned long long data = (unsigned long long)c->dataSize;
    if (data == 0)
        snprintf(text, size, "no samples (its data chunk holds 0 bytes), so it plays as silence");
    else
        snprintf(text, size,
                 "no samples (its data chunk holds %llu byte%s, less than one frame of %u), so it "
                 "plays as silence",
                 data, data == 1 ? "" : "s", (unsigned)c->blockAlign);
    return text;
}

const char *Wav_CheckReason(const WavCheck *c, char *text, size_t size) {
    if (!text || size == 0) return text;
    char detail[160] = "";
    const unsigned long long data = (unsigned long long)c->dataSize,
                             after = (unsigned long long)(c->fileSize - c->dataOffset);
    switch (c->verdict) {
    case WAVCHECK_OK:
        break;
    case WAVCHECK_NOT_WAV:
        snprintf(detail, sizeof detail, "not a RIFF/WAVE file");
        break;
    case WAVCHECK_FORMAT:
        if (c->formatTag == 0xFFFE)
            snprintf(detail, sizeof detail,
                     "format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1");
        else
            snprintf(detail, sizeof detail, "format tag %u", (unsigned)c->formatTag);
        break;
    case WAVCHECK_CHANNELS:
        snprintf(detail, sizeof detail, "%u channels", (unsigned)c->channels);
        break;
    case WAVCHECK_SAMPLE_SIZE:
        snprintf(detail, sizeof detail, "%u bits", (unsigned)c->bits);
        break;
    case WAVCHECK_RATE:
        snprintf(detail, sizeof detail, "%u Hz; sounds of %d to %d Hz are played", (unsigned)c->rate,
                 (int)WAV_MIN_RATE, (int)WAV_MAX_RATE);
        break;
    default:
        switch (c->corrupt) {
        case WAVCORRUPT_HEADER_ONLY:
            snprintf(detail, sizeof detail, "nothing follows its RIFF/WAVE header");
            break;
        case WAVCORRUPT_FMT_SHORT: /* the byte rate field holds the chunk's size here */
            snprintf(detail, sizeof detail, "its format chunk holds %u bytes, fewer than 16",
                     (unsigned)c->byteRate);
            break;
        case WAVCORRUPT_FMT_CUT:
            snprintf(detail, sizeof detail, "its format chunk runs past the end of the file");
            break;
        case WAVCORRUPT_BLOCK_ALIGN:
            snprintf(detail, sizeof detail, "its block alignment is %u bytes; %u channels of %u bits take %u",
                     (unsigned)c->blockAlign, (unsigned)c->channels, (unsigned)c->bits,
                     (unsigned)(c->channels * (c->bits / 8)));
            break;
        case WAVCORRUPT_DATA_FIRST:
            snprintf(detail, sizeof detail, "its data chunk comes before its format chunk");
            break;
        case WAVCORRUPT_DATA_PAST_END:
            snprintf(detail, sizeof detail,
                     "its data chunk says %llu bytes; the file holds %llu after its start", data, after);
            break;
        case WAVCORRUPT_NO_FMT:
            snprintf(detail, sizeof detail, "no format chunk");
            break;
        case WAVCORRUPT_NO_DATA:
            snprintf(detail, sizeof detail, "no data chunk");
            break;
        default:
            break;
        }
        break;
    }
    if (detail[0])
        snprintf(text, size, "%s (%s)", Wav_CheckKindText(c->verdict), detail);
    else
        snprintf(text, size, "%s", Wav_CheckKindText(c->verdict));
    return text;
}
