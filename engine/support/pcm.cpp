// PCM sample converters and the block-wise resampling stream.
#include "engine/support/pcm.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/support/log.h"
#include "engine/support/pcmsample.h"
#include "engine/support/resample.h"
#include "engine/support/util.h"

// Converts PCM sound between unsigned 8-bit, signed 16-bit and float samples, between mono and
// stereo, and between sample rates. Pcm_FindConverter picks a converter by format pair. A stream
// chains one converter when the rates agree, or converter, resampler and converter when they
// differ, and collects finished frames in its output buffer. Callers ask for the state, push input
// when it is needed and pull output when it is ready, until the stream reports it is finished.
// Pcm_ConvertSound runs that loop over a whole sound. Buffer offsets and sizes come from
// SampleFormat_Bytes, which gives 0 for a format code without a known size bit.
long SampleFormat_Bytes(int code, long count) {
    if (code & 4) return count;
    if (code & 8) return count * 2;
    if (code & 16) return count * 4;
    if (code & 32) return count * 8;
    return 0;
}

// ---------------------------------------------------------------------------
// Converters

namespace {

struct U8 {
    typedef uint8_t T;
    // The sum is formed as int, so 255 + 255 does not wrap; halves round down: 0 and 255 give 127.
    static T Avg(T a, T b) { return (T)((a + b) >> 1); }
};
struct S16 {
    typedef int16_t T;
    // Division rather than a shift, so halves round toward zero on both sides: -3 gives -1 and 3
    // gives 1.
    static T Avg(T a, T b) { return (T)((a + b) / 2); }
};
struct F32 {
    typedef float T;
    static T Avg(T a, T b) { return (a + b) * 0.5f; }
};

template <class S, class D> struct Conv;

template <> struct Conv<U8, U8> {
    static uint8_t One(uint8_t v) { return v; }
};
template <> struct Conv<U8, S16> {
    // Moves the midpoint 128 to 0 and widens the step to 256: 0 becomes -32768, 128 becomes 0, 255
    // becomes 32512.
    static int16_t One(uint8_t v) { return (int16_t)(v * 256 - 32768); }
};
template <> struct Conv<U8, F32> {
    static float One(uint8_t v) { return PcmSample_U8ToFloat(v); }
};
template <> struct Conv<S16, U8> {
    // Keeps the high byte and flips its top bit, which turns signed into unsigned order: -32768
    // (0x8000) gives 0, 0 gives 128, 32767 (0x7FFF) gives 255. It exactly undoes the 8-bit to
    // 16-bit conversion; 200 becomes 18432 (0x4800) and comes back as 200.
    static uint8_t One(int16_t v) { return (uint8_t)(((uint16_t)v >> 8) ^ 0x80); }
};
template <> struct Conv<S16, S16> {
    static int16_t One(int16_t v) { return v; }
};
template <> struct Conv<S16, F32> {
    static float One(int16_t v) { return PcmSample_S16ToFloat(v); }
};
template <> struct Conv<F32, U8> {
    static uint8_t One(float v) {
        // Maps -1..1 to 0..256, so 0 gives 128 and 0.5 gives 192; full scale 1.0 reaches 256 and
        // needs the clamp to fit a byte.
        float x = (v + 1.0f) * 128.0f;
        // Written so that a NaN lands on the lower bound instead of reaching the cast.
        x = x >= 255.0f ? 255.0f : (x > 0.0f ? x : 0.0f);
        return (uint8_t)(int)x;
    }
};
template <> struct Conv<F32, S16> {
    static int16_t One(float v) {
        float x = v * 32768.0f;
        // Full scale 1.0 scales to 32768, one more than int16_t holds, and is clamped to 32767. A
        // NaN fails both comparisons and becomes -32768.
        x = x >= 32767.0f ? 32767.0f : (x > -32768.0f ? x : -32768.0f);
        return (int16_t)(int)x;
    }
};
template <> struct Conv<F32, F32> {
    static float One(float v) { return v; }
};

// Converts frames from sch to dch interleaved channels. The buffers must not overlap, as both
// pointers are declared __restrict. Equal channel counts of any size go sample by sample; a frame
// count of zero or less writes nothing.
template <class S, class D> void Convert(void *dstv, const void *srcv, int frames, int dch, int sch) {
    typedef typename S::T ST;
    typedef typename D::T DT;
    typedef Conv<S, D> C;
    const ST *__restrict src = static_cast<const ST *>(srcv);
    DT *__restrict dst = static_cast<DT *>(dstv);
    if (frames <= 0) return;
    // Plain loops: the compiler turns each into vector code that converts
    // several samples per step, with a scalar tail.
    if (dch == sch && dch > 0) {
        // Widened to long before the multiplication, so that the product is not formed in int.
        const long n = (long)frames * dch;
        for (long i = 0; i < n; i++)
            dst[i] = C::One(src[i]);
    } else if (sch == 2 && dch == 1) {
        // Stereo to mono averages in the source format first, then converts once per frame; the
        // rounding is therefore that of the source type.
        for (int i = 0; i < frames; i++)
            dst[i] = C::One(S::Avg(src[2 * i], src[2 * i + 1]));
    } else if (sch == 1 && dch == 2) {
        for (int i = 0; i < frames; i++) {
            const DT a = C::One(src[i]);
            dst[2 * i] = a;
            dst[2 * i + 1] = a;
        }
    }
    // Any other pair of channel counts converts nothing.
}

// Same format, same channel count: a plain copy.
template <class S> void Copy(void *dst, const void *src, int frames, int dch, int sch) {
    if (frames > 0 && dch == sch && dch > 0)
        memcpy(dst, src, sizeof(typename S::T) * (size_t)frames * dch);
    else
        Convert<S, S>(dst, src, frames, dch, sch);
}

} // namespace

// These wrappers give each format pair a plain function, so that the table in Pcm_FindConverter
// can hold their addresses. Arguments run destination before source: d, s, frames, destination
// channels, source channels.
void Pcm_U8ToU8(void *d, const void *s, int f, int dc, int sc) {
    Copy<U8>(d, s, f, dc, sc);
}
void Pcm_U8ToS16(void *d, const void *s, int f, int dc, int sc) {
    Convert<U8, S16>(d, s, f, dc, sc);
}
void Pcm_U8ToFloat(void *d, const void *s, int f, int dc, int sc) {
    Convert<U8, F32>(d, s, f, dc, sc);
}
void Pcm_S16ToU8(void *d, const void *s, int f, int dc, int sc) {
    Convert<S16, U8>(d, s, f, dc, sc);
}
void Pcm_S16ToS16(void *d, const void *s, int f, int dc, int sc) {
    Copy<S16>(d, s, f, dc, sc);
}
void Pcm_S16ToFloat(void *d, const void *s, int f, int dc, int sc) {
    Convert<S16, F32>(d, s, f, dc, sc);
}
void Pcm_FloatToU8(void *d, const void *s, int f, int dc, int sc) {
    Convert<F32, U8>(d, s, f, dc, sc);
}
void Pcm_FloatToS16(void *d, const void *s, int f, int dc, int sc) {
    Convert<F32, S16>(d, s, f, dc, sc);
}
void Pcm_FloatToFloat(void *d, const void *s, int f, int dc, int sc) {
    Copy<F32>(d, s, f, dc, sc);
}

// Row or column of the converter table, or -1 for a format that has no converter here, even if
// SampleFormat_Bytes knows its size.
static int FormatIndex(int code) {
    switch (code) {
    case SAMPLEFMT_U8:
        return 0;
    case SAMPLEFMT_S16:
        return 1;
    case SAMPLEFMT_FLOAT:
        return 2;
    default:
        return -1;
    }
}

// Rows are source formats and columns target formats, both in FormatIndex order. The choice looks
// at the formats alone; the channel counts are passed to the converter at each call.
PcmConverter Pcm_FindConverter(const PcmFormat *src, const PcmFormat *dst) {
    static const PcmConverter table[3][3] = {
        {Pcm_U8ToU8, Pcm_U8ToS16, Pcm_U8ToFloat},
        {Pcm_S16ToU8, Pcm_S16ToS16, Pcm_S16ToFloat},
        {Pcm_FloatToU8, Pcm_FloatToS16, Pcm_FloatToFloat},
    };
    if (!src || !dst) return nullptr;
    int s = FormatIndex(src->format), d = FormatIndex(dst->format);
    if (s < 0 || d < 0) return nullptr;
    return table[s][d];
}

// ---------------------------------------------------------------------------
// Resampling stream

static void FreeState(ResampleState *st) {
    if (!st) return;
    Resample_Close(st->resampler);
    free(st->resampled);
    free(st->input);
    free(st->output);
    free(st);
}

ResampleStream *ResampleStream_Open(const PcmFormat *target, const PcmFormat *source, int outputBlock,
                                    int quality) {
    if (!target || !source || outputBlock <= 0) return nullptr;
    if (!(target->rate > 0) || !(source->rate > 0)) return nullptr;
    if (target->channels < 1 || source->channels < 1) return nullptr;
    const double factor = target->rate / source->rate;
    // Two positive rates can still divide to infinity or to 0 at the extremes, and the block sizes
    // below divide and multiply by this factor.
    if (!std::isfinite(factor) || !(factor > 0)) return nullptr;
    // The resampler runs on the smaller channel count: stereo to mono is mixed down before it,
    // mono to stereo is doubled after it, so both filter one channel.
    const int H = target->channels < source->channels ? target->channels : source->channels;
    const int resampling = target->rate != source->rate;
    const long targetFrameBytes = SampleFormat_Bytes(target->format, target->channels);
    if (targetFrameBytes <= 0) return nullptr;

    // The format between the two converters: source rate, float samples, H channels. It describes
    // the input of the filter; its output has the same layout at the target rate.
    PcmFormat inter = {source->rate, SAMPLEFMT_FLOAT, H};
    PcmConverter first, second = nullptr;
    if (!resampling) {
        first = Pcm_FindConverter(source, target);
        if (!first) return nullptr;
    } else {
        first = Pcm_FindConverter(source, &inter);
        second = Pcm_FindConverter(&inter, target);
        if (!first || !second) return nullptr;
    }

    // Block sizes, computed wide so that an extreme factor is refused instead
    // of wrapping around.
    const double dBlock = std::ceil((double)outputBlock / factor);
    // D is the input frames per push, M the resampled frames a step can hold, C the capacity of
    // the output buffer. With 1024 output frames and a factor of 2, D is 512, M is 1024 + 4 = 1028
    // and C is 2056.
    long long D = (long long)dBlock;
    long long M = 0;
    // Without resampling, a push happens with at most outputBlock - 1 frames waiting and adds at
    // most outputBlock, so twice the block always has room.
    long long C = 2LL * outputBlock;
    if (resampling) {
        M = (long long)std::ceil((double)D * factor) + 2LL * (long long)std::ceil(factor);
        C = 2 * M;
    }
    // The bound also keeps D, M and C within int, to which they are narrowed when stored in the
    // state.
    const long long limit = 1LL << 26; // frames; far above any real block
    if (D < 1 || D > limit || M > limit || C > limit) return nullptr;

    // Zero-filled, so the stream starts with no held frames, no end seen and nothing to drain.
    ResampleState *st = static_cast<ResampleState *>(calloc(1, sizeof(ResampleState)));
    if (!st) {
        g_OutOfMemory = 1;
        return nullptr;
    }
    st->resampling = resampling;
    st->outputBlock = outputBlock;
    st->inputBlock = (int)D;
    st->resampledCapacity = (int)M;
    st->outputCapacity = (int)C;
    st->target = *target;
    st->source = *source;
    st->intermediate = inter;
    st->first = first;
    st->second = second;
    if (resampling) {
        st->resampler = Resample_Open(quality, H, factor, factor);
        st->input = static_cast<float *>(malloc(sizeof(float) * (size_t)D * H));
        st->resampled = static_cast<float *>(malloc(sizeof(float) * (size_t)M * H));
        if (!st->resampler || !st->input || !st->resampled ||
            !Resample_Reserve(st->resampler, (int)D, (int)M)) {
            FreeState(st);
            return nullptr;
        }
    }
    st->output = static_cast<unsigned char *>(malloc((size_t)C * targetFrameBytes));
    if (!st->output) {
        FreeState(st);
        return nullptr;
    }
    ResampleStream *s = static_cast<ResampleStream *>(calloc(1, sizeof(ResampleStream)));
    if (!s) {
        g_OutOfMemory = 1;
        FreeState(st);
        return nullptr;
    }
    s->state = st;
    s->ops = &g_ResamplerOps;
    return s;
}

void ResampleStream_Free(ResampleStream *s) {
    if (!s) return;
    FreeState(s->state);
    free(s);
}

// Room is all or nothing: a full input block while less than one output block is held, otherwise
// 0.
int ResampleStream_InputRoom(ResampleStream *s) {
    ResampleState *st = s->state;
    return st->held < st->outputBlock ? st->inputBlock : 0;
}

// Output comes first: a held block must be pulled before more input is asked for. While draining,
// the state is ready even with nothing held, because Pull is what fetches the remaining frames;
// that pull may return 0, after which the stream is finished.
int ResampleStream_State(ResampleStream *s) {
    ResampleState *st = s->state;
    if (st->held >= st->outputBlock) return RESAMPLE_OUTPUT_READY;
    if (st->end && (st->held > 0 || st->draining)) return RESAMPLE_OUTPUT_READY;
    if (st->end) return RESAMPLE_FINISHED;
    return RESAMPLE_NEEDS_INPUT;
}

// Returns the source frames taken. Without the end flag, a push shorter than the room is refused
// with 0, so input must come in full blocks; only the last push may be short or empty. After the
// end nothing is accepted until a reset.
int ResampleStream_Push(ResampleStream *s, const void *src, int n, int end) {
    ResampleState *st = s->state;
    const int room = ResampleStream_InputRoom(s);
    if (n < 0) n = 0;
    if (st->end || (!end && n < room)) return 0;
    if (n > room) {
        n = room;
        // Part of the input is left out, so this cannot be the end yet; the caller has to push the
        // rest with the flag again.
        end = 0;
    }
    const long frameBytes = SampleFormat_Bytes(st->target.format, st->target.channels);
    // New frames go behind those still waiting to be pulled.
    unsigned char *out = st->output + (size_t)st->held * frameBytes;
    if (!st->resampling) {
        st->first(out, src, n, st->target.channels, st->source.channels);
        st->held += n;
        st->end = end;
        return n;
    }
    const int H = st->intermediate.channels;
    const double factor = st->target.rate / st->source.rate;
    st->first(st->input, src, n, H, st->source.channels);
    int consumed = 0, produced = 0;
    bool drained = false;
    // With the end flag the filter is also drained after the last input frame,
    // so that a source whose length is a whole number of input blocks (its last
    // push empty) keeps its final frames. What does not fit in the buffers now
    // comes out with the pulls that follow (Drain).
    while ((consumed < n || end) && produced < st->outputCapacity - st->held &&
           produced < st->resampledCapacity) {
        int used = 0;
        int got =
            Resample_Process(st->resampler, factor, st->input + (size_t)consumed * H, n - consumed, end,
                             &used, st->resampled + (size_t)produced * H, st->resampledCapacity - produced);
        // A step that fails or moves nothing would repeat forever.
        if (got < 0 || (got == 0 && used == 0)) {
            drained = true;
            break;
        }
        consumed += used;
        produced += got;
    }
    st->second(out, st->resampled, produced, st->target.channels, H);
    st->held += produced;
    st->end = end;
    // With the end flag the loop stops either because a buffer is full or because a step moved
    // nothing. Only the first case leaves frames for Drain.
    st->draining = end && !drained;
    return consumed;
}

// After the end: takes the frames the resampler still holds into the output
// buffer, as many as the buffers take; the draining ends when it gives no more.
static void Drain(ResampleState *st) {
    const int H = st->intermediate.channels;
    const double factor = st->target.rate / st->source.rate;
    int room = st->outputCapacity - st->held;
    // Frames pass through the resampled buffer before conversion, so its size limits one drain as
    // well as the space left in the output.
    if (room > st->resampledCapacity) room = st->resampledCapacity;
    int produced = 0;
    while (produced < room) {
        int used = 0;
        // Zero input frames with the end flag set ask the resampler for what it still holds.
        const int got = Resample_Process(st->resampler, factor, st->input, 0, 1, &used,
                                         st->resampled + (size_t)produced * H, room - produced);
        if (got <= 0) {
            st->draining = 0;
            break;
        }
        produced += got;
    }
    const long frameBytes = SampleFormat_Bytes(st->target.format, st->target.channels);
    st->second(st->output + (size_t)st->held * frameBytes, st->resampled, produced, st->target.channels, H);
    st->held += produced;
}

// Hands out at most one output block, even if n is larger. With 1500 frames held, a block of 1024
// and n of 4096, it returns 1024 and keeps 476.
int ResampleStream_Pull(ResampleStream *s, void *dst, int n) {
    ResampleState *st = s->state;
    if (st->draining && st->held < st->outputBlock) Drain(st);
    // A partial block is given out only after the end; before that, the caller gets 0 and has to
    // push more.
    if (st->held < st->outputBlock && !(st->end && st->held > 0)) return 0;
    int k = st->held;
    if (k > st->outputBlock) k = st->outputBlock;
    if (k > n) k = n;
    if (k <= 0) return 0;
    const long frameBytes = SampleFormat_Bytes(st->target.format, st->target.channels);
    memcpy(dst, st->output, (size_t)k * frameBytes);
    // The remaining frames move to the front, where the next pull reads; the ranges may overlap,
    // hence memmove.
    memmove(st->output, st->output + (size_t)k * frameBytes, (size_t)(st->held - k) * frameBytes);
    st->held -= k;
    return k;
}

// Points into the stream's own copy, so the pointer is valid until the stream is freed.
const PcmFormat *ResampleStream_SourceFormat(ResampleStream *s) {
    return &s->state->source;
}

const PcmFormat *ResampleStream_TargetFormat(ResampleStream *s) {
    return &s->state->target;
}

// Makes the stream ready for a new sound of the same formats. Buffers are kept; their old contents
// do not matter once held is 0.
void ResampleStream_Reset(ResampleStream *s) {
    ResampleState *st = s->state;
    st->held = 0;
    st->end = 0;
    st->draining = 0;
    // The filter's history must go too, or the end of the previous sound would run into the next.
    if (st->resampling) Resample_Reset(st->resampler);
}

int ResampleStream_InputBlock(ResampleStream *s) {
    return s->state->inputBlock;
}

int ResampleStream_OutputBlock(ResampleStream *s) {
    return s->state->outputBlock;
}

// ---------------------------------------------------------------------------
// Factory

static ResampleStream *FactoryOpen(Resampler *r, const PcmFormat *source) {
    return Resampler_OpenStream(r, source);
}

// Copies the target format and the quality, so the caller's values need not outlive the call; a
// null quality means 0. The block size is not checked until a stream is opened, which fails if it
// is not positive.
Resampler *Resampler_Create(const PcmFormat *target, int outputBlock, const int *quality) {
    if (!target) return nullptr;
    Resampler *r = static_cast<Resampler *>(calloc(1, sizeof(Resampler)));
    int *q = static_cast<int *>(malloc(sizeof(int)));
    if (!r || !q) {
        free(r);
        free(q);
        g_OutOfMemory = 1;
        return nullptr;
    }
    *q = quality ? *quality : 0;
    r->open = FactoryOpen;
    r->ops = &g_ResamplerOps;
    r->target = *target;
    r->outputBlock = outputBlock;
    r->quality = q;
    return r;
}

// Streams opened earlier stay usable, since each holds its own copy of the target format and does
// not point back to the factory.
void Resampler_Free(Resampler *r) {
    if (!r) return;
    free(r->quality);
    free(r);
}

ResampleStream *Resampler_OpenStream(Resampler *r, const PcmFormat *source) {
    if (!r) return nullptr;
    return r->ops->open(&r->target, source, r->outputBlock, *r->quality);
}

// ---------------------------------------------------------------------------
// A whole sound

int Pcm_ConvertSound(Resampler *r, const PcmFormat *source, long frames, PcmFrameReader read, void *user,
                     unsigned char **pcm, size_t *bytes) {
    *pcm = nullptr;
    *bytes = 0;
    if (!r || !source || frames < 0) return 0;
    if (frames == 0) return 1;
    const PcmFormat &target = r->target;
    const double factor = target.rate / source->rate;
    const long targetFrameBytes = SampleFormat_Bytes(target.format, target.channels);
    const long sourceFrameBytes = SampleFormat_Bytes(source->format, source->channels);
    // Estimated length, computed in 64 bits; a mixer's chunk length is 32-bit.
    const long long estimate =
        (long long)std::ceil((double)frames * factor) + 2LL * (long long)std::ceil(factor);
    // For 1000 frames at a factor of 2 the estimate is 2000 + 4 = 2004 frames, or 8016 bytes in
    // 16-bit stereo.
    const long long pcmBytes = estimate * targetFrameBytes;
    unsigned char *out = nullptr;
    if (estimate > 0 && targetFrameBytes > 0 && pcmBytes <= (long long)UINT32_MAX)
        out = static_cast<unsigned char *>(malloc((size_t)pcmBytes));
    // A size beyond 32 bits is never allocated and is reported in the same way as a failed
    // allocation.
    if (!out) {
        SetOutOfMemory();
        return 0;
    }
    ResampleStream *conv = Resampler_OpenStream(r, source);
    unsigned char *input = nullptr;
    if (conv)
        input = static_cast<unsigned char *>(
            malloc((size_t)ResampleStream_InputBlock(conv) * (size_t)sourceFrameBytes));
    if (!conv || !input) {
        // A null stream can also mean refused formats, so the flag is raised here only when the
        // input buffer is what failed.
        if (conv) SetOutOfMemory();
        ResampleStream_Free(conv);
        free(out);
        return 0;
    }

    long long produced = 0;
    const int block = ResampleStream_InputBlock(conv);
    for (;;) {
        int state = ResampleStream_State(conv);
        if (state == RESAMPLE_FINISHED) break;
        if (state == RESAMPLE_OUTPUT_READY) {
            if (produced >= estimate) {
                Log_Printf(3,
                           "Warning: Resampled PCM data exceeds estimated length %ld (engine's fault); "
                           "truncating...\n",
                           (long)estimate);
                break;
            }
            long long want = estimate - produced;
            int n = ResampleStream_Pull(conv, out + produced * targetFrameBytes,
                                        want > 0x7fffffff ? 0x7fffffff : (int)want);
            produced += n;
        } else {
            // got starts at 1 so that a block filled completely is not taken for the end.
            long have = 0, got = 1;
            // Reads may come back short, but Push refuses a short block without the end flag, so
            // the block is filled first. With 512-frame blocks, 1000 frames arrive as 512, then
            // 488 with the end; 1024 frames as 512, 512 and an empty push with the end.
            while (have < block) {
                got = read(user, input + have * sourceFrameBytes, block - have);
                if (got == 0) break;
                have += got;
            }
            ResampleStream_Push(conv, input, (int)have, got == 0);
        }
    }
    ResampleStream_Free(conv);
    free(input);

    const size_t size = (size_t)(produced * targetFrameBytes);
    if (size == 0) {
        free(out);
        return 1;
    }
    // If shrinking fails, the original block is still valid and is returned at its larger size.
    unsigned char *shrunk = static_cast<unsigned char *>(realloc(out, size));
    *pcm = shrunk ? shrunk : out;
    *bytes = size;
    return 1;
}

// Both streams and factories point to this table, and Resampler_OpenStream opens through it. The
// designated entries must stay in the order in which ResamplerOps declares its members, as C++
// requires.
const ResamplerOps g_ResamplerOps = {
    .open = ResampleStream_Open,
    .create = Resampler_Create,
    .free = ResampleStream_Free,
    .inputRoom = ResampleStream_InputRoom,
    .state = ResampleStream_State,
    .push = ResampleStream_Push,
    .pull = ResampleStream_Pull,
    .sourceFormat = ResampleStream_SourceFormat,
    .targetFormat = ResampleStream_TargetFormat,
    .reset = ResampleStream_Reset,
    .inputBlock = ResampleStream_InputBlock,
    .outputBlock = ResampleStream_OutputBlock,
};
