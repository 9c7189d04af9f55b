// Sound archive and WAV loading.
#include "engine/audio/sndload.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"

namespace {

const long kSndHeaderSize = 512;
const long kSndSubheaderSize = 16;

uint32_t LoadU32(const unsigned char *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Total size of the stream's data, or the largest long when it cannot be told.
long StreamSizeOrUnbounded(Stream *s) {
    long size = Stream_Size(s);
    return size < 0 ? LONG_MAX : size;
}

} // namespace

static SndReportFn s_reportHook = nullptr;
// The name of the file this thread loads (null when the loader was given a stream only).
static thread_local const char *t_loadName = nullptr;

void Snd_SetReportHook(SndReportFn hook) {
    s_reportHook = hook;
}

namespace {

// Names the file for the reports of one load on this thread.
struct LoadName {
    const char *saved;
    explicit LoadName(const char *name) : saved(t_loadName) {
        if (name) t_loadName = name;
    }
    ~LoadName() { t_loadName = saved; }
};

// Why the WAV image of the stream was refused: the check's reason when it refused the file, else
// the status text and, for a refusal of the mixer's own loader, the mixer's reason. The stream
// position is kept.
std::string RefusalReason(Stream *s, int status) {
    const std::string checked = Wav_RefusalText(s);
    if (checked != "OK") return checked;
    std::string why = Wav_StatusText(status);
    if (status == WAV_UNKNOWN && g_SoundMixer.resampleMethod == SOUND_RESAMPLE_MIXER) {
        const char *mixer = Mix_GetError();
        if (mixer && *mixer) why += std::string(" (SDL_mixer: ") + mixer + ")";
    }
    return why;
}

// A sound left out of its set, in the reports: `what` names it, the stream holds its WAV image.
void ReportLeftOut(const std::string &what, Stream *s, int status) {
    const std::string text = what + " left out: " + RefusalReason(s, status);
    if (s_reportHook) s_reportHook(5, t_loadName, text.c_str());
}

} // namespace

const char *Wav_StatusText(int status) {
    switch (status) {
    case 0:
        return "OK";
    case 1:
        return "Unsupported sample format (only PCM supported)";
    case 2:
        return "Corrupted or unrecognized WAV file";
    case 3:
        return "Unsupported number of channels (only mono or stereo supported)";
    case 4:
        return "Unsupported sample size (only 8-bit or 16-bit supported)";
    case 5:
        return "Out of memory";
    case 6:
        return "I/O error";
    case 7:
        return "Unsupported sample rate";
    case 8:
        return "Unknown error";
    default:
        return "Unrecognized wave status code (library's fault)";
    }
}

// ---------------------------------------------------------------------------
// WAV parsing

namespace {

size_t ReadStreamAt(void *user, uint64_t offset, void *to, size_t n) {
    Stream *s = static_cast<Stream *>(user);
    if (offset > (uint64_t)LONG_MAX || Stream_Seek(s, (long)offset, 0)) return 0;
    return Stream_Read(to, 1, n, s);
}

// The kit's one check over the whole stream (its size counts as unbounded when it cannot be told).
int CheckStream(Stream *s, WavCheck *c) {
    const long size = Stream_Size(s);
    return Wav_Check(ReadStreamAt, s, size < 0 ? UINT64_MAX : (uint64_t)size, c);
}

// The WAV status of the check's verdict.
int StatusOf(int verdict) {
    switch (verdict) {
    case WAVCHECK_OK:
        return WAV_OK;
    case WAVCHECK_NOT_WAV:
    case WAVCHECK_FORMAT:
        return WAV_BAD_FORMAT;
    case WAVCHECK_CHANNELS:
        return WAV_BAD_CHANNELS;
    case WAVCHECK_SAMPLE_SIZE:
        return WAV_BAD_SAMPLE_SIZE;
    case WAVCHECK_RATE:
        return WAV_BAD_RATE;
    default:
        return WAV_CORRUPT;
    }
}

// What the engine keeps of the check's findings.
void TakeInfo(const WavCheck &c, WavInfo *info) {
    info->formatTag = (int)c.formatTag;
    info->channels = (int)c.channels;
    info->rate = c.rate;
    info->format = c.bits == 8 ? SAMPLEFMT_U8 : c.bits == 16 ? SAMPLEFMT_S16 : 0;
    info->dataOffset = (long)c.dataOffset;
    info->dataSize = (long)c.dataSize;
    info->frames = (long)c.frames;
}

} // namespace

int Wav_Parse(Stream *stream, WavInfo *out) {
    WavCheck c;
    const int verdict = CheckStream(stream, &c);
    if (verdict == WAVCHECK_OK || c.haveFormat) {
        WavInfo info;
        memset(&info, 0, sizeof info);
        TakeInfo(c, &info);
        *out = info;
    }
    return StatusOf(verdict);
}

std::string Wav_RefusalText(Stream *stream) {
    const long at = Stream_Tell(stream);
    WavCheck c;
    CheckStream(stream, &c);
    Stream_Seek(stream, at, 0);
    char text[256];
    return Wav_CheckReason(&c, text, sizeof text);
}

namespace {

// A sound loaded with nothing to hear, in the reports: `what` names it, the stream holds its WAV
// image. Said of a sound the check finds no samples in, as the character editor says it.
void ReportSilent(const std::string &what, Stream *s) {
    const long at = Stream_Tell(s);
    WavCheck c;
    CheckStream(s, &c);
    Stream_Seek(s, at, 0);
    char text[256];
    if (s_reportHook && Wav_CheckSilence(&c, text, sizeof text))
        s_reportHook(5, t_loadName, (what + " has " + text).c_str());
}

} // namespace

WavReader *WavReader_Open(const WavInfo *info, Stream *stream, int *status) {
    if (info->formatTag != 1) {
        *status = WAV_UNKNOWN;
        return nullptr;
    }
    WavReader *r = static_cast<WavReader *>(calloc(1, sizeof(WavReader)));
    if (!r) {
        SetOutOfMemory();
        *status = WAV_NO_MEMORY;
        return nullptr;
    }
    r->stream = stream;
    r->info = *info;
    if (Stream_Seek(stream, info->dataOffset, 0)) {
        free(r);
        *status = WAV_IO_ERROR;
        return nullptr;
    }
    r->framesRead = 0;
    *status = WAV_OK;
    return r;
}

long WavReader_Read(WavReader *reader, void *buffer, long frames) {
    long left = reader->info.frames - reader->framesRead;
    if (frames > left) frames = left;
    if (frames <= 0) return 0;
    const long frameBytes = SampleFormat_Bytes(reader->info.format, reader->info.channels);
    long got = (long)Stream_Read(buffer, (size_t)frameBytes, (size_t)frames, reader->stream);
    reader->framesRead += got;
    return got;
}

void WavReader_Free(WavReader *reader) {
    free(reader);
}

// ---------------------------------------------------------------------------
// WAV to mixer chunk

namespace {

// The engine's conversion reads the samples where the check found them, a frame at a time.
long ReadWavFrames(void *reader, void *to, long frames) {
    return WavReader_Read(static_cast<WavReader *>(reader), to, frames);
}

} // namespace

Mix_Chunk *Sound_LoadWavResampled(Stream *stream, int *status) {
    const long start = Stream_Tell(stream);
    WavInfo info;
    int st = Wav_Parse(stream, &info);
    if (st) {
        *status = st;
        return nullptr;
    }
    const SoundMixer &m = g_SoundMixer;
    if (info.frames == 0) {
        Mix_Chunk *empty = Mix_QuickLoad_RAW(nullptr, 0);
        Stream_Seek(stream, start, 0);
        *status = empty ? WAV_OK : WAV_UNKNOWN;
        return empty;
    }
    if (!m.resampler) {
        *status = WAV_UNKNOWN;
        return nullptr;
    }
    WavReader *reader = WavReader_Open(&info, stream, &st);
    if (!reader) {
        *status = st;
        return nullptr;
    }
    // the kit's one conversion of a sound, which the character editor's Play goes through too
    const PcmFormat source = {info.rate, info.format, info.channels};
    unsigned char *pcm = nullptr;
    size_t bytes = 0;
    const int converted =
        Pcm_ConvertSound(m.resampler, &source, info.frames, ReadWavFrames, reader, &pcm, &bytes);
    WavReader_Free(reader);
    Stream_Seek(stream, start, 0);
    if (!converted) {
        *status = WAV_NO_MEMORY;
        return nullptr;
    }
    Mix_Chunk *chunk = Mix_QuickLoad_RAW(pcm, (Uint32)bytes);
    if (!chunk) {
        free(pcm);
        *status = WAV_UNKNOWN;
        return nullptr;
    }
    *status = WAV_OK;
    return chunk;
}

namespace {

// SDL changes the rate of a sound only by whole doublings and halvings (repeating or dropping
// samples); it leaves any other ratio as it is, and the sound would play at the wrong pitch (a
// 48000 Hz sound a twelfth low in a 44100 Hz mixer). Whether it converts `rate` to the mixer's
// rate exactly.
bool MixerConvertsRate(long rate, long mixerRate) {
    if (rate <= 0 || mixerRate <= 0) return false;
    const long hi = rate > mixerRate ? rate : mixerRate, lo = rate > mixerRate ? mixerRate : rate;
    if (hi % lo != 0) return false;
    const long ratio = hi / lo;
    return (ratio & (ratio - 1)) == 0;
}

// Converts `len` bytes at *buf in place of the buffer (freed with free()) from one SDL format to
// another at one rate; 1, or 0 with *buf unchanged.
int ConvertFormat(Uint8 **buf, Uint32 *len, Uint16 fromFormat, int fromChannels, Uint16 toFormat,
                  int toChannels, int rate) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, fromFormat, (Uint8)fromChannels, rate, toFormat, (Uint8)toChannels, rate) < 0)
        return 0;
    if (!cvt.needed) return 1;
    const Uint32 frame = (Uint32)((fromFormat & 0xFF) / 8) * (Uint32)fromChannels;
    cvt.len = (int)(*len - *len % frame);
    cvt.buf = static_cast<Uint8 *>(calloc(1, (size_t)cvt.len * (size_t)cvt.len_mult + 1));
    if (!cvt.buf) {
        SetOutOfMemory();
        return 0;
    }
    memcpy(cvt.buf, *buf, (size_t)cvt.len);
    if (SDL_ConvertAudio(&cvt) < 0) {
        free(cvt.buf);
        return 0;
    }
    free(*buf);
    *buf = cvt.buf;
    *len = (Uint32)cvt.len_cvt;
    return 1;
}

// The frames of 16-bit samples at `from` Hz as frames at `to` Hz, each a linear interpolation of
// the two source frames it falls between (the sound keeps its length and its pitch): a new buffer
// (free()) of *frames frames, or null with the out-of-memory flag.
int16_t *ResampleLinear(const int16_t *src, long srcFrames, int channels, long from, long to, long *frames) {
    const long long n = ((long long)srcFrames * to + from - 1) / from;
    if (n <= 0 || n * channels > (long long)(UINT32_MAX / 2)) return nullptr;
    int16_t *out = static_cast<int16_t *>(malloc((size_t)n * (size_t)channels * sizeof(int16_t)));
    if (!out) {
        SetOutOfMemory();
        return nullptr;
    }
    for (long long j = 0; j < n; j++) {
        const long long at = j * from; // position in the source, in units of 1/to frame
        const long long i = at / to, frac = at % to;
        for (int c = 0; c < channels; c++) {
            const long long a = src[i * channels + c];
            const long long b = i + 1 < srcFrames ? src[(i + 1) * channels + c] : a;
            const long long v = a * (to - frac) + b * frac;
            out[j * channels + c] = (int16_t)((v >= 0 ? v + to / 2 : v - to / 2) / to);
        }
    }
    *frames = (long)n;
    return out;
}

// The samples the kit's check found (`bytes` bytes of `info`'s format, in a buffer of ours, freed
// with free()) in the mixer's format through SDL's conversion, with a rate SDL cannot convert
// exactly going through ResampleLinear between the two. Null when SDL cannot convert them (the
// reason in SDL_GetError); the buffer is taken in either case.
Mix_Chunk *ConvertThroughSdl(const WavInfo &info, Uint8 *buf, Uint32 len) {
    int mixRate = 0, mixChannels = 0;
    Uint16 mixFormat = 0;
    if (!Mix_QuerySpec(&mixRate, &mixFormat, &mixChannels)) {
        free(buf);
        SDL_SetError("the mixer is not open");
        return nullptr;
    }
    const Uint16 format = info.format == SAMPLEFMT_U8 ? AUDIO_U8 : AUDIO_S16LSB;
    const int channels = info.channels, rate = (int)info.rate;
    int ok;
    if (MixerConvertsRate(rate, mixRate)) {
        SDL_AudioCVT cvt;
        ok = SDL_BuildAudioCVT(&cvt, format, (Uint8)channels, rate, mixFormat, (Uint8)mixChannels, mixRate) >=
             0;
        if (ok && cvt.needed) {
            const Uint32 frame = (Uint32)((format & 0xFF) / 8) * (Uint32)channels;
            cvt.len = (int)(len - len % frame);
            cvt.buf = static_cast<Uint8 *>(calloc(1, (size_t)cvt.len * (size_t)cvt.len_mult + 1));
            ok = cvt.buf != nullptr;
            if (ok) {
                memcpy(cvt.buf, buf, (size_t)cvt.len);
                ok = SDL_ConvertAudio(&cvt) >= 0;
            }
            free(buf);
            buf = cvt.buf;
            len = ok ? (Uint32)cvt.len_cvt : 0;
        }
    } else {
        // 16-bit frames of the mixer's channels at the sound's rate, then the mixer's rate, then
        // the mixer's sample format
        ok = ConvertFormat(&buf, &len, format, channels, AUDIO_S16SYS, mixChannels, rate);
        if (ok) {
            long frames = 0;
            const long srcFrames = (long)(len / (2u * (Uint32)mixChannels));
            int16_t *resampled = srcFrames ? ResampleLinear(reinterpret_cast<const int16_t *>(buf), srcFrames,
                                                            mixChannels, rate, mixRate, &frames)
                                           : nullptr;
            free(buf);
            buf = reinterpret_cast<Uint8 *>(resampled);
            len = (Uint32)frames * 2u * (Uint32)mixChannels;
            ok = buf != nullptr &&
                 ConvertFormat(&buf, &len, AUDIO_S16SYS, mixChannels, mixFormat, mixChannels, mixRate);
        }
    }
    if (!ok) {
        free(buf);
        SDL_SetError("the sound cannot be converted to the mixer's format");
        return nullptr;
    }
    Mix_Chunk *chunk = Mix_QuickLoad_RAW(buf, len);
    if (!chunk) free(buf);
    return chunk;
}

} // namespace

Mix_Chunk *Sound_LoadWavMixer(Stream *stream, int *status) {
    const long start = Stream_Tell(stream);
    // SDL's error text is the reason of a refusal: none left from before
    SDL_ClearError();
    // The kit's check reads the file once: SDL converts the samples where the check found them, in
    // the format, channels and rate the check read and passed (its conversions divide by a rate of
    // 0, recurse without end on 0 or 256 channels and take gigabytes for a sound of 1 Hz; no
    // reader of SDL's own ever sees the file)
    WavInfo info;
    const int checked = Wav_Parse(stream, &info);
    if (checked != WAV_OK) {
        Stream_Seek(stream, start, 0);
        *status = checked;
        return nullptr;
    }
    if (info.frames == 0) {
        Mix_Chunk *empty = Mix_QuickLoad_RAW(nullptr, 0);
        Stream_Seek(stream, start, 0);
        *status = empty ? WAV_OK : WAV_UNKNOWN;
        return empty;
    }
    const long frameBytes = SampleFormat_Bytes(info.format, info.channels);
    const long long bytes = (long long)info.frames * frameBytes; // whole frames, inside the file
    Uint8 *buf = nullptr;
    if (bytes <= (long long)UINT32_MAX) buf = static_cast<Uint8 *>(malloc((size_t)bytes));
    if (!buf) {
        SetOutOfMemory();
        Stream_Seek(stream, start, 0);
        *status = WAV_NO_MEMORY;
        return nullptr;
    }
    const bool read = Stream_Seek(stream, info.dataOffset, 0) == 0 &&
                      Stream_Read(buf, 1, (size_t)bytes, stream) == (size_t)bytes;
    Stream_Seek(stream, start, 0);
    if (!read) {
        free(buf);
        *status = WAV_IO_ERROR;
        return nullptr;
    }
    Mix_Chunk *chunk = ConvertThroughSdl(info, buf, (Uint32)bytes);
    if (!chunk) {
        *status = WAV_UNKNOWN;
        return nullptr;
    }
    *status = WAV_OK;
    return chunk;
}

Mix_Chunk *Sound_LoadWav(Stream *stream, int *status) {
    switch (g_SoundMixer.resampleMethod) {
    case SOUND_RESAMPLE_MIXER:
        return Sound_LoadWavMixer(stream, status);
    case SOUND_RESAMPLE_LIBRESAMPLE:
        return Sound_LoadWavResampled(stream, status);
    default:
        *status = WAV_UNKNOWN;
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Sound archives and files

SoundSet *Snd_Load(Stream *stream, int *status) {
    const long base = Stream_Tell(stream);
    const long size = StreamSizeOrUnbounded(stream);
    const long long available = base >= 0 && size != LONG_MAX ? (long long)size - base : LLONG_MAX;
    unsigned char header[kSndHeaderSize];
    SoundSet *set = nullptr;
    int overall = SND_OK;
    int32_t count;
    uint32_t offset;
    const char *why = "cut short in its 512-byte header"; // the reason of a refusal
    char reason[160];
    // The walk from sound to sound takes each once, and all of them together no more bytes than
    // the file holds: a "next" offset that names a sound read before (the walk would read it again
    // as often as the count allows) or lays the sounds over one another ends it.
    std::unordered_map<uint32_t, int32_t> read; // where each sound read starts, and its index
    long long taken = 0;                        // the bytes of the sounds read

    if (base < 0 || Stream_Read(header, 1, sizeof header, stream) != sizeof header) goto fail;
    why = "not a sound archive";
    if (memcmp(header, "VandelorSnd", 12) != 0) goto fail;
    count = (int32_t)LoadU32(header + 16);
    offset = LoadU32(header + 20);
    // Each sound needs at least its subheader: a count that the file cannot
    // hold is refused before it sizes anything.
    why = "its sound count does not fit in the file";
    if (count > 0 && (long long)count > (available - kSndHeaderSize) / kSndSubheaderSize) goto fail;
    why = "out of memory";
    set = SoundSet_Create(count > 0 ? count : 0);
    if (!set) goto fail;
    for (int32_t i = 0; i < count; i++) {
        unsigned char sub[kSndSubheaderSize];
        why = "a sound lies outside the file";
        if ((long long)offset > available - kSndSubheaderSize) goto fail;
        if (Stream_Seek(stream, base + (long)offset, 0)) goto fail;
        if (Stream_Read(sub, 1, sizeof sub, stream) != sizeof sub) goto fail;
        const uint32_t next = LoadU32(sub);
        const uint32_t length = LoadU32(sub + 4);
        const int32_t group = (int32_t)LoadU32(sub + 8);
        const int32_t number = (int32_t)LoadU32(sub + 12);
        if ((long long)length > available - (long long)offset - kSndSubheaderSize) goto fail;
        const auto earlier = read.find(offset);
        if (earlier != read.end()) {
            snprintf(reason, sizeof reason, "sound %d is sound %d again: the chain of sounds goes round",
                     (int)i, (int)earlier->second);
            why = reason;
            goto fail;
        }
        taken += kSndSubheaderSize + (long long)length;
        if (taken > available - kSndHeaderSize) {
            snprintf(reason, sizeof reason,
                     "sounds 0 to %d take %lld bytes, more than the %lld after the header", (int)i, taken,
                     available - kSndHeaderSize);
            why = reason;
            goto fail;
        }
        read.emplace(offset, i);
        unsigned char *data = static_cast<unsigned char *>(malloc(length ? length : 1));
        if (!data) {
            SetOutOfMemory();
            why = "out of memory";
            goto fail;
        }
        if (Stream_Read(data, 1, length, stream) != (size_t)length) {
            free(data);
            goto fail;
        }
        why = "out of memory";
        Stream *mem = Stream_OpenMemory(data, (long)length);
        if (!mem) {
            free(data);
            goto fail;
        }
        mem->ownsBuffer = 1;
        int wavStatus = WAV_OK;
        Mix_Chunk *chunk = Sound_LoadWav(mem, &wavStatus);
        if (!chunk) {
            Log_Printf(5, "ERROR loading wave file %d, %d: %s\n", group, number, Wav_StatusText(wavStatus));
            overall = SND_SOME_SOUNDS_FAILED;
            ReportLeftOut("sound " + std::to_string(group) + "," + std::to_string(number), mem, wavStatus);
        } else if (chunk->alen == 0) {
            ReportSilent("sound " + std::to_string(group) + "," + std::to_string(number), mem);
        }
        Stream_Close(mem);
        if (chunk && !SoundSet_Add(set, group, number, chunk)) {
            Sound_FreeChunk(chunk);
            goto fail;
        }
        offset = next;
    }
    Stream_Seek(stream, base, 0);
    *status = overall;
    return set;

fail:
    Platform_SetFileError("%s", why);
    SoundSet_Free(set);
    if (base >= 0) Stream_Seek(stream, base, 0);
    *status = SND_FAILED;
    return nullptr;
}

SoundSet *Snd_LoadNamed(Stream *stream, const char *name, int *status) {
    LoadName named(name);
    return Snd_Load(stream, status);
}

static int s_BufferedRead = 0;

void Sound_SetBufferedRead(int on) {
    s_BufferedRead = on != 0;
}

SoundSet *Sound_LoadFile(const char *path) {
    LoadName named(path);
    Stream *stream = s_BufferedRead ? Stream_LoadFile(path) : Stream_OpenFile(path, "rb");
    if (!stream) return nullptr;
    SoundSet *set = nullptr;
    Stream_Seek(stream, 0, 0);
    switch (GetFileType(path)) {
    case FILETYPE_WAV: {
        set = SoundSet_Create(1);
        if (!set) break;
        int st = WAV_OK;
        Mix_Chunk *chunk = Sound_LoadWav(stream, &st);
        if (!chunk) {
            Log_Printf(5, "Error loading wave file <%s>: %s\n", path, Wav_StatusText(st));
            ReportLeftOut("the sound", stream, st);
            break;
        }
        if (chunk->alen == 0) ReportSilent("the sound", stream);
        if (!SoundSet_Add(set, 0, 0, chunk)) {
            Sound_FreeChunk(chunk);
            SoundSet_Free(set);
            set = nullptr;
        }
        break;
    }
    case FILETYPE_SND: {
        int st = SND_OK;
        set = Snd_Load(stream, &st);
        if (!set) break;
        if (st == SND_SOME_SOUNDS_FAILED)
            Log_Printf(5, "Ignored error(s) while loading SND file: %s\n", path);
        else if (st != SND_OK)
            Log_Printf(5, "Invalid status code %d returned while loading SND file (engine's fault): %s\n", st,
                       path);
        break;
    }
    default:
        break;
    }
    Stream_Close(stream);
    return set;
}
