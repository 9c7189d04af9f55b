// Sample converters, conversion streams and the multi-channel resampler.
#include <gtest/gtest.h>
#include <libresample.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/support/pcm.h"
#include "engine/support/resample.h"

namespace {

// Tests PCM conversion bottom up: single converters against an independent per-sample reference,
// then push/pull conversion streams, then the interleaved multi-channel resampler, and last a
// whole sound read through a callback. Converter results are compared byte for byte, so the
// reference helpers repeat the integer and float arithmetic exactly. Stream tests follow one
// cycle: push a block while input is needed, pull while output is ready, and finish once the push
// with the end flag has been drained. Resampled audio is judged by its length, zero crossings and
// level, or by exact equality with another run that had the same input pieces.
const double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Reference sample rules, written independently of the converters.

double RefToUnit(int code, const uint8_t *p) { // a source sample in its own domain
    switch (code) {
    case 6:
        return *p;
    case 73: {
        // memcpy is used here and in the other helpers because the samples lie in a byte vector;
        // reading them through a cast pointer would break the aliasing and alignment rules.
        int16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    default: {
        float v;
        memcpy(&v, p, 4);
        return v;
    }
    }
}

// Average of a stereo pair in the source format's own arithmetic.
double RefAverage(int code, double a, double b) {
    switch (code) {
    case 6:
        // The sum is made in int, so it cannot wrap at 8 bits: (255 + 0) >> 1 gives 127.
        return (double)(((int)a + (int)b) >> 1);
    case 73:
        // The rounding direction matters for odd negative sums: (1000 + -1001) / 2 gives 0, where
        // a right shift would give -1.
        return (double)(((int)a + (int)b) / 2); // truncating division
    default:
        // Computed in float rather than double, so that rounding happens at the precision of the
        // samples and the result can be compared bit for bit.
        return (double)(((float)a + (float)b) * 0.5f);
    }
}

// Writes one target sample from v, which is still in the source format's own range as RefToUnit or
// RefAverage returned it. Each pair of codes has its own formula, and just the conversions from
// float to an integer format clamp.
void RefStore(int from, int to, double v, uint8_t *out) {
    if (from == to) {
        if (to == 6) {
            *out = (uint8_t)v;
            return;
        }
        if (to == 73) {
            int16_t s = (int16_t)v;
            memcpy(out, &s, 2);
            return;
        }
        // Float to float passes values beyond -1..1 through unchanged; there is no clamp on this
        // path.
        float f = (float)v;
        memcpy(out, &f, 4);
        return;
    }
    if (from == 6 && to == 73) {
        // Moves the unsigned midpoint 128 to 0 and fills the high byte only: 0 becomes -32768, 128
        // becomes 0 and 255 becomes 32512, not 32767.
        int16_t s = (int16_t)((int)v * 256 - 32768);
        memcpy(out, &s, 2);
        return;
    }
    if (from == 6 && to == 80) {
        // Centres on 128 and divides by 128, so 0 becomes -1.0 and 192 becomes 0.5, while the
        // largest byte, 255, stays just below 1.0.
        float f = (float)((int)v - 128) / 128.0f;
        memcpy(out, &f, 4);
        return;
    }
    if (from == 73 && to == 6) {
        int iv = (int)v;
        // Plain division truncates toward zero, so negatives are negated, rounded up and negated
        // back. For -1: -((1 + 255) / 256) = -1, and adding 128 stores 127; truncation would have
        // stored 128. For 256 the quotient is 1 and 129 is stored.
        int high = (iv >= 0) ? (iv / 256) : -((-iv + 255) / 256); // floor(iv / 256)
        *out = (uint8_t)((high + 128) & 0xFF);
        return;
    }
    if (from == 73 && to == 80) {
        // Dividing by 32768 maps -32768 to exactly -1.0 and 16384 to 0.5; the top value 32767
        // stays below 1.0.
        float f = (float)(int)v / 32768.0f;
        memcpy(out, &f, 4);
        return;
    }
    // What remains is a float source going to one of the integer formats.
    float x = (float)v;
    if (to == 6) {
        float y = (x + 1.0f) * 128.0f;
        // The clamp has to come before the cast, since converting an out-of-range float to an
        // integer is undefined. An input of 1.0 gives 256 and is held at 255; -1.0 gives 0 and 0.0
        // gives 128.
        if (y < 0) y = 0;
        if (y > 255) y = 255;
        *out = (uint8_t)(int)std::trunc(y);
    } else {
        float y = x * 32768.0f;
        // The integer range is lopsided: -1.0 reaches -32768 exactly, but 1.0 scales to 32768 and
        // must be held at 32767. Inside the range the fraction is dropped toward zero, so 0.99999
        // becomes 32767.67 and is stored as 32767.
        if (y < -32768) y = -32768;
        if (y > 32767) y = 32767;
        int16_t s = (int16_t)(int)std::trunc(y);
        memcpy(out, &s, 2);
    }
}

// Covers the three codes used by these tests; anything other than 6 or 73 is taken as a 4-byte
// float.
int SampleBytes(int code) {
    return code == 6 ? 1 : code == 73 ? 2 : 4;
}

// Fills count single samples, not frames, so callers multiply by the channel count. A count of
// zero gives an empty vector, and the loop never indexes into it. The generator is passed by
// pointer so that successive calls continue one sequence.
std::vector<uint8_t> RandomSamples(int code, int count, std::mt19937 *rng) {
    std::vector<uint8_t> out(count * SampleBytes(code));
    for (int i = 0; i < count; i++) {
        uint8_t *p = &out[i * SampleBytes(code)];
        if (code == 6) {
            *p = (uint8_t)((*rng)() & 0xFF);
        } else if (code == 73) {
            int16_t v = (int16_t)((*rng)() & 0xFFFF);
            memcpy(p, &v, 2);
        } else {
            // Past the nominal range on both sides, to exercise the clamps.
            float v = std::uniform_real_distribution<float>(-1.3f, 1.3f)(*rng);
            memcpy(p, &v, 4);
        }
    }
    return out;
}

TEST(PcmConvert, EveryPairAndChannelLayoutFollowsTheSampleRule) {
    const int codes[] = {6, 73, 80};
    // Equal layouts copy channel by channel, 2 to 1 averages and 1 to 2 duplicates; the reference
    // loop below has one branch for each of these.
    const struct { int src, dst; } layouts[] = {{1, 1}, {2, 2}, {2, 1}, {1, 2}};
    // The fixed seed makes a failing combination fail again on the next run with the same bytes.
    std::mt19937 rng(1234);
    for (int from : codes)
        for (int to : codes)
            for (auto lay : layouts)
                for (int frames = 0; frames <= 11; frames++) {
                    SCOPED_TRACE(testing::Message() << from << "->" << to << " ch " << lay.src << "->"
                                                    << lay.dst << " frames " << frames);
                    PcmFormat s = {44100, from, lay.src}, d = {44100, to, lay.dst};
                    PcmConverter conv = Pcm_FindConverter(&s, &d);
                    ASSERT_NE(conv, nullptr);
                    std::vector<uint8_t> in = RandomSamples(from, frames * lay.src, &rng);
                    const int db = SampleBytes(to);
                    // The 16 extra bytes act as a guard zone behind the last frame. Both buffers
                    // start with the same 0xA5 filler, so a converter that writes too far makes
                    // them differ, even with zero frames.
                    std::vector<uint8_t> got(frames * lay.dst * db + 16, 0xA5);
                    std::vector<uint8_t> want(got.size(), 0xA5);
                    // Destination comes before source in the arguments, for the channel counts as
                    // well as for the buffers.
                    conv(got.data(), in.data(), frames, lay.dst, lay.src);
                    const int sb = SampleBytes(from);
                    for (int f = 0; f < frames; f++) {
                        if (lay.src == lay.dst) {
                            for (int c = 0; c < lay.src; c++)
                                RefStore(from, to, RefToUnit(from, &in[(f * lay.src + c) * sb]),
                                         &want[(f * lay.dst + c) * db]);
                        } else if (lay.src == 2) {
                            // The pair is averaged in the source format before the change of
                            // format. For bytes (255, 254) the average is 254, which then becomes
                            // 254 * 256 - 32768; converting first and averaging afterwards would
                            // keep the half step and give another result.
                            double a = RefToUnit(from, &in[(2 * f) * sb]);
                            double b = RefToUnit(from, &in[(2 * f + 1) * sb]);
                            RefStore(from, to, RefAverage(from, a, b), &want[f * db]);
                        } else {
                            double a = RefToUnit(from, &in[f * sb]);
                            RefStore(from, to, a, &want[(2 * f) * db]);
                            RefStore(from, to, a, &want[(2 * f + 1) * db]);
                        }
                    }
                    ASSERT_EQ(got, want); // also: nothing written past the last frame
                }
}

TEST(PcmConvert, EdgeValues) {
    // Inputs and expected outputs are raw sample values in their own formats, interleaved when
    // there are two channels. Doubles hold the integer samples exactly, and the expected float
    // results are exact binary fractions.
    struct Case {
        const char *what;
        int from, to, srcCh, dstCh;
        std::vector<double> in;
        std::vector<double> out;
    };
    const Case cases[] = {
        {"float 1.0, -1.0, 0.99999 to 16-bit", 80, 73, 1, 1, {1.0, -1.0, 0.99999}, {32767, -32768, 32767}},
        {"float -1.0, 1.0, 0 to 8-bit", 80, 6, 1, 1, {-1.0, 1.0, 0.0}, {0, 255, 128}},
        {"16-bit stereo (1000,-1001) to mono", 73, 73, 2, 1, {1000, -1001}, {0}},
        {"16-bit stereo (1000,-1001) to 8-bit mono", 73, 6, 2, 1, {1000, -1001}, {128}},
        {"8-bit stereo (255,0) to mono", 6, 6, 2, 1, {255, 0}, {127}},
        {"8-bit stereo (255,254) to 16-bit mono: 8-bit average first",
         6,
         73,
         2,
         1,
         {255, 254},
         {254 * 256 - 32768}},
        {"8-bit to 16-bit", 6, 73, 1, 1, {0, 128, 255}, {-32768, 0, 32512}},
        {"16-bit to 8-bit: high byte plus 128", 73, 6, 1, 1, {-1, 256, -32768, 32767}, {127, 129, 0, 255}},
        {"16-bit to float", 73, 80, 1, 1, {-32768, 16384}, {-1.0, 0.5}},
        {"8-bit to float", 6, 80, 1, 1, {0, 192}, {-1.0, 0.5}},
        {"mono to stereo", 73, 73, 1, 2, {7, -9}, {7, 7, -9, -9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PcmFormat s = {1, c.from, c.srcCh}, d = {1, c.to, c.dstCh};
        PcmConverter conv = Pcm_FindConverter(&s, &d);
        ASSERT_NE(conv, nullptr);
        // Four bytes per sample is the widest format used here; narrower samples are packed at the
        // front, at offsets i or i * 2, and the rest of the buffer goes unused.
        std::vector<uint8_t> in(c.in.size() * 4), out(c.out.size() * 4);
        for (size_t i = 0; i < c.in.size(); i++) {
            if (c.from == 6) in[i] = (uint8_t)c.in[i];
            if (c.from == 73) {
                int16_t v = (int16_t)c.in[i];
                memcpy(&in[i * 2], &v, 2);
            }
            if (c.from == 80) {
                float v = (float)c.in[i];
                memcpy(&in[i * 4], &v, 4);
            }
        }
        // The converter counts frames, not samples: two input values in stereo make one frame.
        int frames = (int)c.in.size() / c.srcCh;
        conv(out.data(), in.data(), frames, c.dstCh, c.srcCh);
        for (size_t i = 0; i < c.out.size(); i++) {
            double v = c.to == 6 ? out[i] : 0;
            if (c.to == 73) {
                int16_t s16;
                memcpy(&s16, &out[i * 2], 2);
                v = s16;
            }
            if (c.to == 80) {
                float f;
                memcpy(&f, &out[i * 4], 4);
                v = f;
            }
            // Exact equality is intended, as the rounding direction and the clamps are what these
            // cases pin down.
            EXPECT_EQ(v, c.out[i]) << "sample " << i;
        }
    }
}

// A channel pair with no mixing rule still yields a converter, one that leaves the target
// untouched. A non-null result therefore does not prove that a channel pair is supported, and a
// caller relying on it would keep whatever was in its buffer.
TEST(PcmConvert, SixChannelsAgainstStereoConvertNothing) {
    PcmFormat s = {44100, 73, 6}, d = {44100, 73, 2};
    PcmConverter conv = Pcm_FindConverter(&s, &d);
    ASSERT_NE(conv, nullptr);
    // The filler -7 differs from the input value 1234, so copied, mixed or zeroed samples would
    // all show up.
    std::vector<int16_t> in(6 * 8, 1234), out(2 * 8, -7);
    conv(out.data(), in.data(), 8, 2, 6);
    for (int16_t v : out)
        EXPECT_EQ(v, -7);
}

TEST(PcmConvert, FormatCodesAndSizes) {
    // The size is that of a whole frame, sample width times channels: code 80 with 3 channels
    // gives 4 * 3 = 12. Code 1 gives 0 bytes whatever the 5 channels would suggest, so a caller
    // dividing by this size must expect zero.
    EXPECT_EQ(SampleFormat_Bytes(6, 1), 1);
    EXPECT_EQ(SampleFormat_Bytes(73, 2), 4);
    EXPECT_EQ(SampleFormat_Bytes(80, 3), 12);
    EXPECT_EQ(SampleFormat_Bytes(32, 1), 8);
    EXPECT_EQ(SampleFormat_Bytes(1, 5), 0);
    const int bad[] = {0, 7, 16, 81};
    PcmFormat good = {44100, 73, 2};
    for (int code : bad) {
        SCOPED_TRACE(code);
        PcmFormat f = {44100, code, 2};
        // An unknown code is tried on each side in turn, because either one alone must be enough
        // to get null.
        EXPECT_EQ(Pcm_FindConverter(&f, &good), nullptr);
        EXPECT_EQ(Pcm_FindConverter(&good, &f), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Conversion streams

TEST(ResampleStreamTest, BlockSizes) {
    struct Case {
        double srcRate, dstRate;
        int block;
        // wantD is the input block, the output block scaled by the rate ratio and rounded up: 2048
        // * 48000 / 44100 = 2229.1 gives 2230. wantM is that block resampled, rounded up, plus
        // twice the rounded-up ratio: 2049 + 2 here, and 1024 + 8 for a ratio of 4. wantC is twice
        // wantM, or twice the block when the rates are equal.
        int wantD, wantM, wantC;
        bool resampling;
    };
    const Case cases[] = {
        {44100, 44100, 2048, 2048, 0, 4096, false},
        {22050, 44100, 2048, 1024, 2052, 4104, true},
        {48000, 44100, 2048, 2230, 2049 + 2, 2 * (2049 + 2), true},
        {11025, 44100, 1024, 256, 1024 + 8, 2 * (1024 + 8), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcRate << " -> " << c.dstRate);
        PcmFormat src = {c.srcRate, 6, 1}, dst = {c.dstRate, 73, 2};
        ResampleStream *s = ResampleStream_Open(&dst, &src, c.block, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ResampleStream_InputBlock(s), c.wantD);
        EXPECT_EQ(ResampleStream_OutputBlock(s), c.block);
        EXPECT_EQ(ResampleStream_InputRoom(s), c.wantD);
        EXPECT_EQ(s->state->resampling != 0, c.resampling);
        EXPECT_EQ(s->state->resampler != nullptr, c.resampling);
        // With equal rates no resampler is made, and the 0 in the table is a filler that is not
        // compared.
        if (c.resampling) {
            EXPECT_EQ(s->state->resampledCapacity, c.wantM);
        }
        EXPECT_EQ(s->state->outputCapacity, c.wantC);
        // The intermediate format keeps the source's single channel although the target has two,
        // so the resampler handles no more channels than the source supplies.
        EXPECT_EQ(s->state->intermediate.channels, 1);
        EXPECT_EQ(ResampleStream_State(s), RESAMPLE_NEEDS_INPUT);
        ResampleStream_Free(s);
    }
}

TEST(ResampleStreamTest, RefusesBadFormats) {
    PcmFormat ok = {44100, 73, 2};
    // In order: zero rate, negative rate, unknown sample code and zero channels. Each is tried as
    // source and as target, since opening must refuse both.
    const PcmFormat bad[] = {{0, 73, 2}, {-22050, 73, 2}, {44100, 12, 2}, {44100, 73, 0}};
    for (const PcmFormat &b : bad) {
        SCOPED_TRACE(testing::Message() << b.rate << " " << b.format << " " << b.channels);
        EXPECT_EQ(ResampleStream_Open(&ok, &b, 1024, 0), nullptr);
        EXPECT_EQ(ResampleStream_Open(&b, &ok, 1024, 0), nullptr);
    }
}

TEST(ResampleStreamTest, EqualRatesPushAndPullWholeBlocks) {
    PcmFormat src = {44100, 6, 1}, dst = {44100, 73, 2};
    ResampleStream *s = ResampleStream_Open(&dst, &src, 256, 0);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> in(256);
    for (int i = 0; i < 256; i++)
        in[i] = (uint8_t)i;
    // Less than a block without the end flag takes nothing.
    EXPECT_EQ(ResampleStream_Push(s, in.data(), 100, 0), 0);
    // With equal rates the input block equals the output block, so exactly 256 frames are taken
    // and output is ready after this one push.
    EXPECT_EQ(ResampleStream_Push(s, in.data(), 256, 0), 256);
    EXPECT_EQ(ResampleStream_State(s), RESAMPLE_OUTPUT_READY);
    // While converted output waits there is no room, and a further push is refused with 0 rather
    // than overwriting it.
    EXPECT_EQ(ResampleStream_InputRoom(s), 0);
    EXPECT_EQ(ResampleStream_Push(s, in.data(), 256, 0), 0);
    std::vector<int16_t> out(2 * 256);
    // Asking for more than is ready is allowed; the return value is the number of frames
    // delivered, here 256.
    EXPECT_EQ(ResampleStream_Pull(s, out.data(), 1000), 256);
    for (int i = 0; i < 256; i++) {
        // Byte i becomes i * 256 - 32768, and the mono sample appears in both target channels.
        ASSERT_EQ(out[2 * i], i * 256 - 32768);
        ASSERT_EQ(out[2 * i + 1], i * 256 - 32768);
    }
    // The last, short push with the end flag.
    EXPECT_EQ(ResampleStream_Push(s, in.data(), 10, 1), 10);
    EXPECT_EQ(ResampleStream_State(s), RESAMPLE_OUTPUT_READY);
    EXPECT_EQ(ResampleStream_Push(s, in.data(), 10, 1), 0); // nothing after the end
    // A block can be drained in parts: 4 frames and then the other 6 of the 10 pushed. The state
    // turns to finished only when the last of them has been pulled, not when the end flag is
    // given.
    EXPECT_EQ(ResampleStream_Pull(s, out.data(), 4), 4);
    EXPECT_EQ(ResampleStream_Pull(s, out.data(), 100), 6);
    EXPECT_EQ(ResampleStream_State(s), RESAMPLE_FINISHED);
    EXPECT_EQ(ResampleStream_Pull(s, out.data(), 100), 0);
    // Reset returns to needing input with the same formats.
    ResampleStream_Reset(s);
    EXPECT_EQ(ResampleStream_State(s), RESAMPLE_NEEDS_INPUT);
    EXPECT_EQ(ResampleStream_Push(s, in.data(), 300, 0), 256); // more than the room: a block
    EXPECT_EQ(ResampleStream_SourceFormat(s)->format, 6);
    EXPECT_EQ(ResampleStream_TargetFormat(s)->channels, 2);
    ResampleStream_Free(s);
}

// Runs a whole source through a stream the way the loaders do: one input
// block per push, the rest with the end flag, pulling whenever output is ready.
std::vector<uint8_t> RunStream(ResampleStream *s, const std::vector<uint8_t> &src, int srcFrameBytes,
                               int dstFrameBytes) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(ResampleStream_OutputBlock(s) * dstFrameBytes);
    const int total = (int)(src.size() / srcFrameBytes);
    int fed = 0;
    // The bound keeps a stream that never reaches the finished state from hanging the test; the
    // output gathered so far is then returned and the caller's checks fail.
    for (int guard = 0; guard < 1000000; guard++) {
        int st = ResampleStream_State(s);
        if (st == RESAMPLE_FINISHED) break;
        if (st == RESAMPLE_OUTPUT_READY) {
            int n = ResampleStream_Pull(s, chunk.data(), ResampleStream_OutputBlock(s));
            // A pull may deliver less than a whole block, so only the n frames returned are
            // appended.
            out.insert(out.end(), chunk.begin(), chunk.begin() + n * dstFrameBytes);
        } else {
            int room = ResampleStream_InputRoom(s);
            int n = total - fed < room ? total - fed : room;
            // The flag goes with the push that reaches the end of the source, even when that push
            // is a full block. With an empty source, n is 0 and the first push carries just the
            // flag.
            int end = fed + n >= total;
            int took = ResampleStream_Push(s, src.data() + (size_t)fed * srcFrameBytes, n, end);
            EXPECT_EQ(took, n);
            fed += took;
        }
    }
    return out;
}

// Counts sign changes between neighbours in the half-open range from..to, with zero counted as
// positive. A sine crosses twice per period, so the count divided by two and by the duration gives
// its frequency without a transform.
int ZeroCrossings(const std::vector<float> &v, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; i++)
        if ((v[i - 1] < 0) != (v[i] < 0)) n++;
    return n;
}

TEST(ResampleStreamTest, ResampledSineKeepsItsFrequency) {
    struct Case {
        double srcRate, dstRate;
        int quality;
    };
    const Case cases[] = {
        {22050, 44100, 0}, {22050, 44100, 1}, {48000, 44100, 0}, {44100, 22050, 1}, {11025, 44100, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcRate << " -> " << c.dstRate << " q" << c.quality);
        // Stereo float source: left 441 Hz, right 1000 Hz, one second.
        const int frames = (int)c.srcRate;
        std::vector<uint8_t> src(frames * 8);
        for (int i = 0; i < frames; i++) {
            // Different tones on the two sides make swapped or mixed channels visible, which a
            // single shared tone would hide.
            float l = 0.8f * (float)std::sin(2 * kPi * 441 * i / c.srcRate + 0.3);
            float r = 0.8f * (float)std::sin(2 * kPi * 1000 * i / c.srcRate + 0.3);
            memcpy(&src[i * 8], &l, 4);
            memcpy(&src[i * 8 + 4], &r, 4);
        }
        PcmFormat sf = {c.srcRate, 80, 2}, df = {c.dstRate, 73, 2};
        ResampleStream *s = ResampleStream_Open(&df, &sf, 1024, c.quality);
        ASSERT_NE(s, nullptr);
        std::vector<uint8_t> out = RunStream(s, src, 8, 4);
        ResampleStream_Free(s);
        const size_t outFrames = out.size() / 4;
        // About one second at the target rate, never past the theoretical length.
        EXPECT_NEAR((double)outFrames, c.dstRate, c.dstRate * 0.01);
        std::vector<float> left(outFrames), right(outFrames);
        for (size_t i = 0; i < outFrames; i++) {
            int16_t a, b;
            memcpy(&a, &out[i * 4], 2);
            memcpy(&b, &out[i * 4 + 2], 2);
            left[i] = a;
            right[i] = b;
        }
        // Count over the middle 0.8 s, away from the filter's start and end.
        const size_t from = (size_t)(0.1 * c.dstRate), to = (size_t)(0.9 * c.dstRate);
        EXPECT_NEAR(ZeroCrossings(left, from, to), 2 * 441 * 0.8, 3);
        EXPECT_NEAR(ZeroCrossings(right, from, to), 2 * 1000 * 0.8, 3);
        float peak = 0;
        for (size_t i = from; i < to; i++)
            peak = std::max(peak, std::fabs(left[i]));
        EXPECT_NEAR(peak, 0.8 * 32768, 0.05 * 32768); // the level is kept
    }
}

// The first run ends in the finished state with filter history behind it. If Reset left any of
// that history or the end flag in place, the second run would differ in its bytes or stop early.
TEST(ResampleStreamTest, ResetReplaysTheSameOutput) {
    const int frames = 5000;
    std::vector<uint8_t> src(frames * 2);
    for (int i = 0; i < frames; i++) {
        int16_t v = (int16_t)(12000 * std::sin(i * 0.05));
        memcpy(&src[i * 2], &v, 2);
    }
    PcmFormat sf = {22050, 73, 1}, df = {44100, 73, 2};
    ResampleStream *s = ResampleStream_Open(&df, &sf, 512, 1);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> first = RunStream(s, src, 2, 4);
    ResampleStream_Reset(s);
    std::vector<uint8_t> second = RunStream(s, src, 2, 4);
    ResampleStream_Free(s);
    // Guards against two empty outputs comparing equal: 5000 frames at double the rate should give
    // about 10000, and at least 8000 are demanded.
    ASSERT_GT(first.size(), 8000u * 4);
    EXPECT_EQ(first, second);
}

TEST(ResampleStreamTest, FactoryOpensStreamsForItsTarget) {
    PcmFormat target = {44100, 73, 2};
    int quality = 1;
    Resampler *r = Resampler_Create(&target, 2048, &quality);
    ASSERT_NE(r, nullptr);
    quality = 0; // the factory keeps its own copy
    EXPECT_EQ(*r->quality, 1);
    EXPECT_EQ(r->ops, &g_ResamplerOps);
    PcmFormat src = {22050, 6, 1};
    // Opens through the function pointer in the object, and the calls below go through the
    // stream's own table, so this checks the wiring as well as the plain functions.
    ResampleStream *s = r->open(r, &src);
    ASSERT_NE(s, nullptr);
    // The 2048 given to the factory is the output block; at half the target rate the matching
    // input block is 1024.
    EXPECT_EQ(s->ops->inputBlock(s), 1024);
    EXPECT_EQ(s->ops->outputBlock(s), 2048);
    EXPECT_EQ(s->ops->targetFormat(s)->rate, 44100);
    s->ops->free(s);
    PcmFormat zero = {0, 6, 1};
    EXPECT_EQ(Resampler_OpenStream(r, &zero), nullptr);
    Resampler_Free(r);
}

// ---------------------------------------------------------------------------
// Multi-channel adapter

TEST(MultiChannelResampler, EachChannelMatchesAOneChannelRun) {
    for (int quality = 0; quality <= 1; quality++) {
        SCOPED_TRACE(quality);
        const int frames = 3000, ch = 3;
        const double factor = 44100.0 / 32000.0;
        std::vector<float> inter(frames * ch);
        // The same noise is kept twice, interleaved for the three-channel handle and planar for
        // the one-channel runs. Each channel has its own samples and its own level (1/3, 2/3 and
        // full), so an interleaving slip cannot pass unnoticed.
        std::vector<std::vector<float>> planar(ch, std::vector<float>(frames));
        std::mt19937 rng(7);
        for (int i = 0; i < frames; i++)
            for (int c = 0; c < ch; c++)
                planar[c][i] = inter[i * ch + c] =
                    std::uniform_real_distribution<float>(-1, 1)(rng) * (c + 1) / 3.0f;
        void *multi = Resample_Open(quality, ch, factor, factor);
        ASSERT_NE(multi, nullptr);
        // The factor is 1.378125, so 3000 input frames give roughly 4134 output frames and 5000
        // leaves room for all of them.
        const int outCap = 5000;
        std::vector<float> out(outCap * ch);
        int produced = 0, consumed = 0;
        // Feed in uneven pieces; the last one carries the end flag.
        const int pieces[] = {700, 1, 999, 1300};
        for (int p : pieces) {
            int last = consumed + p >= frames;
            int u = 0;
            // Counts are in frames, so the buffer offsets are multiplied by the channel count
            // while the remaining room, outCap - produced, is not.
            int got = Resample_Process(multi, factor, inter.data() + consumed * ch, p, last, &u,
                                       out.data() + produced * ch, outCap - produced);
            ASSERT_GE(got, 0);
            consumed += u;
            produced += got;
        }
        Resample_Close(multi);
        ASSERT_GT(produced, 3000);
        for (int c = 0; c < ch; c++) {
            void *one = Resample_Open(quality, 1, factor, factor);
            ASSERT_NE(one, nullptr);
            std::vector<float> ref(outCap);
            int rp = 0, rc = 0;
            // The reference gets the same pieces with the end flag at the same point, so that both
            // runs pass through the same steps and can be compared exactly.
            for (int p : pieces) {
                int last = rc + p >= frames;
                int u = 0;
                int got = Resample_Process(one, factor, planar[c].data() + rc, p, last, &u, ref.data() + rp,
                                           outCap - rp);
                rc += u;
                rp += got;
            }
            Resample_Close(one);
            ASSERT_EQ(rp, produced);
            for (int i = 0; i < produced; i++)
                ASSERT_EQ(out[i * ch + c], ref[i]) << "channel " << c;
        }
    }
}

// Handles share their filter tables: every handle must still start as a freshly opened library
// handle does, whatever another handle of the same factors went through before it (fed, reset,
// closed, the tables freed at shut-down), and whatever other factors were opened in between.
TEST(MultiChannelResampler, EveryHandleStartsFresh) {
    const int frames = 2000;
    std::vector<float> in(frames);
    std::mt19937 rng(11);
    for (float &v : in)
        v = std::uniform_real_distribution<float>(-1, 1)(rng);
    // Feeds the noise to a handle in two pieces, through the library itself or through the
    // adapter. Everything else is identical, so the library's output can serve as the expected
    // value for every adapter handle.
    auto run = [&](void *h, bool library, double factor) {
        std::vector<float> out(8000);
        int consumed = 0, produced = 0;
        for (int piece : {333, 1667}) {
            int used = 0;
            const int last = consumed + piece >= frames;
            const int got = library ? resample_process(h, factor, in.data() + consumed, piece, last, &used,
                                                       out.data() + produced, (int)out.size() - produced)
                                    : Resample_Process(h, factor, in.data() + consumed, piece, last, &used,
                                                       out.data() + produced, (int)out.size() - produced);
            EXPECT_GE(got, 0);
            consumed += used;
            // A failure code is already reported above; counting it as 0 keeps the write offset
            // and the final size valid.
            produced += got < 0 ? 0 : got;
        }
        out.resize(produced);
        return out;
    };
    for (int quality = 0; quality <= 1; quality++) {
        // One factor raises the rate (2.0) and one lowers it (0.91875), so both directions are
        // covered at each quality.
        for (double factor : {44100.0 / 22050.0, 44100.0 / 48000.0}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", factor " << factor);
            void *library = resample_open(quality, factor, factor);
            ASSERT_NE(library, nullptr);
            const std::vector<float> expected = run(library, true, factor);
            resample_close(library);
            ASSERT_GT(expected.size(), 1000u);

            void *first = Resample_Open(quality, 1, factor, factor);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(run(first, false, factor), expected);
            // a second handle while the first, fed, is still open
            void *second = Resample_Open(quality, 1, factor, factor);
            EXPECT_EQ(run(second, false, factor), expected);
            Resample_Close(second);
            // The first handle has been fed to its end, and another of the same factors has been
            // used and closed since. Reset must bring it back to the start even so.
            ASSERT_EQ(Resample_Reset(first), 1);
            EXPECT_EQ(run(first, false, factor), expected);
            Resample_Close(first);
            // other factors in between, more of them than are kept
            for (int k = 0; k < 20; k++)
                Resample_Close(Resample_Open(quality, 1, 1.0 + k / 64.0, 1.0 + k / 64.0));
            // The 20 factors opened above run from 1.0 to 1.296875 and match neither tested
            // factor, so they compete with its tables instead of reusing them.
            void *third = Resample_Open(quality, 1, factor, factor);
            EXPECT_EQ(run(third, false, factor), expected);
            // the tables freed at shut-down: an open handle keeps working
            Resample_Deinit();
            ASSERT_EQ(Resample_Reset(third), 1);
            EXPECT_EQ(run(third, false, factor), expected);
            Resample_Close(third);
            // Opened after the shut-down, so its tables have to be built again and must give the
            // same output as before.
            void *fourth = Resample_Open(quality, 1, factor, factor);
            EXPECT_EQ(run(fourth, false, factor), expected);
            Resample_Close(fourth);
        }
    }
}

TEST(MultiChannelResampler, RefusesFactorsOutsideItsRangeAndBadArguments) {
    // Refused in turn: no channels, a lowest factor of zero, and a lowest factor above the
    // highest.
    EXPECT_EQ(Resample_Open(0, 0, 2.0, 2.0), nullptr);
    EXPECT_EQ(Resample_Open(0, 2, 0.0, 2.0), nullptr);
    EXPECT_EQ(Resample_Open(0, 2, 2.0, 1.0), nullptr);
    void *h = Resample_Open(0, 2, 2.0, 2.0);
    ASSERT_NE(h, nullptr);
    float in[8] = {0}, out[32];
    int used = 5;
    // The handle was opened for exactly 2.0, so 3.0 lies outside its range. The call returns -1
    // and also sets the consumed count to 0, overwriting the 5 put there, so a caller adding it up
    // does not advance.
    EXPECT_EQ(Resample_Process(h, 3.0, in, 4, 0, &used, out, 16), -1);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(Resample_Reset(h), 1);
    Resample_Close(h);
    // Closing null is accepted, which the earlier loop over many factors also relies on should an
    // open fail.
    Resample_Close(nullptr);
    Resample_Init(1, 0);
    Resample_Deinit();
}

} // namespace

// ---------------------------------------------------------------------------
// A whole sound

namespace {

// Cursor over a sound in memory for the read callback. It borrows the vector, which must outlive
// the conversion; at is a byte offset and moves by whole frames only.
struct MemoryReader {
    const std::vector<uint8_t> *bytes;
    size_t at;
    int frameBytes;
};

// Read callback: copies at most the requested frames, advances the cursor and returns the number
// copied. A short count marks the end of the data, and once everything is read it returns 0.
long ReadMemoryFrames(void *user, void *to, long frames) {
    MemoryReader *r = static_cast<MemoryReader *>(user);
    const long left = (long)((r->bytes->size() - r->at) / r->frameBytes);
    const long n = frames < left ? frames : left;
    memcpy(to, r->bytes->data() + r->at, (size_t)n * r->frameBytes);
    r->at += (size_t)n * r->frameBytes;
    return n;
}

} // namespace

// A sound converts to its whole length at the mixer's rate, whatever its length against the
// stream's blocks: a 1 kHz tone of whole periods keeps its last period and ends near silence,
// never cut off at full amplitude (a click). Rates and lengths chosen so that the last push is
// short, about a whole input block, and a whole number of input blocks (its last push empty).
TEST(PcmConvertSound, EverySoundKeepsItsWholeLength) {
    struct Case {
        double srcRate, dstRate;
        int channels, bits;
        long frames;
        int quality, block;
    };
    // The shipped effect conversion (quality 0, blocks of 2048 frames) and the high quality, at
    // both mixer rates; lengths of 1 kHz periods whose last push nearly fills an input block, so
    // that the filter's tail does not fit the buffers with it.
    const Case cases[] = {
        {8000, 44100, 1, 16, 3344, 0, 2048},   {8000, 44100, 2, 8, 6320, 1, 2048},
        {8000, 48000, 1, 8, 3760, 0, 2048},    {8000, 48000, 2, 16, 3760, 1, 2048},
        {16000, 44100, 1, 16, 8176, 0, 2048},  {16000, 48000, 2, 16, 8192, 0, 2048},
        {11025, 48000, 1, 16, 7056, 1, 2048},  {22050, 48000, 1, 16, 14112, 0, 2048},
        {32000, 44100, 2, 8, 22304, 0, 2048},  {44100, 48000, 2, 16, 28224, 0, 2048},
        {48000, 44100, 1, 16, 24528, 0, 2048}, {22050, 48000, 2, 16, 13450, 1, 512},
        {22050, 44100, 1, 16, 13450, 0, 2048}, {22050, 44100, 1, 16, 1024 * 13, 0, 2048}, // whole blocks
        {96000, 44100, 2, 16, 58560, 0, 2048}, {44100, 44100, 2, 16, 26901, 0, 2048},     // no resampling
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.srcRate << " -> " << c.dstRate << " Hz, " << c.frames << " frames, " << c.channels
                     << " ch, " << c.bits << " bit, q" << c.quality << ", block " << c.block);
        // A 1 kHz tone at 0.7 of full scale, whole periods where the rate allows.
        const int frameBytes = c.channels * c.bits / 8;
        std::vector<uint8_t> src((size_t)c.frames * frameBytes);
        for (long i = 0; i < c.frames; i++) {
            const double v = 0.7 * std::sin(2 * kPi * 1000 * (double)i / c.srcRate);
            for (int ch = 0; ch < c.channels; ch++) {
                uint8_t *at = &src[(size_t)i * frameBytes + (size_t)ch * c.bits / 8];
                if (c.bits == 8) {
                    *at = (uint8_t)std::lround(128 + 127 * v);
                } else {
                    // The 0.7 level leaves headroom: the peak is about 22937, so filter overshoot
                    // should not reach the clamp and distort the end being examined.
                    int16_t s = (int16_t)std::lround(32767 * v);
                    memcpy(at, &s, 2);
                }
            }
        }
        PcmFormat target = {c.dstRate, SAMPLEFMT_S16, 2};
        PcmFormat source = {c.srcRate, c.bits == 8 ? SAMPLEFMT_U8 : SAMPLEFMT_S16, c.channels};
        Resampler *r = Resampler_Create(&target, c.block, &c.quality);
        ASSERT_NE(r, nullptr);
        MemoryReader reader = {&src, 0, frameBytes};
        unsigned char *pcm = nullptr;
        size_t bytes = 0;
        // The conversion pulls the source through the callback and hands back a newly allocated
        // buffer with its size in bytes; the caller owns it and releases it with free.
        ASSERT_EQ(Pcm_ConvertSound(r, &source, c.frames, ReadMemoryFrames, &reader, &pcm, &bytes), 1);
        Resampler_Free(r);
        ASSERT_NE(pcm, nullptr);
        // The target is 16-bit stereo, 4 bytes per frame, whatever the source layout.
        const long frames = (long)(bytes / 4);
        std::vector<int16_t> out(bytes / 2);
        memcpy(out.data(), pcm, bytes);
        free(pcm);
        // The sound's length at the mixer's rate: not a frame short; the filter's last steps may
        // add a few of its tail.
        const double want = (double)c.frames * c.dstRate / c.srcRate;
        EXPECT_GE((double)frames, std::floor(want)) << "frames lost at the end";
        EXPECT_LE((double)frames, want + 2 * std::ceil(c.dstRate / c.srcRate));
        // The end as the tone ends: the last millisecond no louder than a period's slope from zero
        // where the tone ends on a whole period, and the tone still there in the millisecond before.
        const long ms = (long)(c.dstRate / 1000);
        // The window below starts 2 * ms frames before the end, so a very short result would make
        // its index negative.
        ASSERT_GT(frames, 3 * ms);
        const double periods = (double)c.frames * 1000 / c.srcRate;
        int before = 0;
        // One millisecond is about one period of the tone, so the window is sure to hold a value
        // near the 22937 peak, above the limit of about 19660. The left channel alone is examined.
        for (long i = frames - 2 * ms; i < frames - ms; i++)
            before = std::max(before, std::abs((int)out[2 * i]));
        EXPECT_GT(before, 0.6 * 32767) << "the tone is heard until its last period";
        // Only a tone that ends on a whole period should end near zero. 3344 frames at 8000 Hz
        // make 418 periods and are checked; 13450 at 22050 Hz make about 609.98 and are not. The
        // small tolerance absorbs the rounding of the division.
        if (std::fabs(periods - std::round(periods)) < 1e-9) {
            EXPECT_LT(std::abs((int)out[2 * (frames - 1)]), 0.3 * 32767) << "the last frame ends the period";
        }
    }
}
