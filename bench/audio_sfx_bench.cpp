// Sound-effect conversion speed.
//
// BM_ConvertResample: a 22050 Hz mono unsigned 8-bit sound converted and
// resampled to 44100 Hz stereo signed 16-bit, as the effect loader does it;
// the counter "x_realtime" is seconds of sound converted per second.
// BM_Converter/<n> against BM_Memcpy/<n>: each converter alone over 65536
// frames, next to memcpy of the same output bytes; the counter
// "memcpy_ratio" is the converter's time over memcpy's time in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "engine/support/pcm.h"

namespace {

// The samples swing 100 either side of the unsigned midpoint 128, so they stay between 28 and 228
// and the cast to uint8_t cannot wrap.
std::vector<uint8_t> MonoU8Sine(int frames) {
    std::vector<uint8_t> v(frames);
    for (int i = 0; i < frames; i++)
        v[i] = (uint8_t)(128 + 100 * std::sin(2 * 3.14159265358979 * 440 * i / 22050.0));
    return v;
}

// Opening and freeing the stream happens inside the timed loop, so set-up cost counts towards each
// iteration. The range argument, 0 or 1, is passed on as the stream's quality.
void BM_ConvertResample(benchmark::State &state) {
    const int quality = (int)state.range(0);
    const int frames = 22050; // one second
    std::vector<uint8_t> src = MonoU8Sine(frames);
    PcmFormat sf = {22050, SAMPLEFMT_U8, 1}, df = {44100, SAMPLEFMT_S16, 2};
    // Room for 2048 interleaved stereo frames, the same count each pull asks for. Every pull
    // overwrites the last one, since the samples themselves are not kept.
    std::vector<int16_t> out(2 * 2048);
    long produced = 0;
    for (auto _ : state) {
        ResampleStream *s = ResampleStream_Open(&df, &sf, 2048, quality);
        if (!s) {
            state.SkipWithError("cannot open a conversion stream");
            return;
        }
        int fed = 0;
        // The stream's state drives the loop: ready output is drained first, and any state other
        // than finished or output-ready is taken as a request for input.
        for (;;) {
            int st = ResampleStream_State(s);
            if (st == RESAMPLE_FINISHED) break;
            if (st == RESAMPLE_OUTPUT_READY) {
                produced += ResampleStream_Pull(s, out.data(), 2048);
            } else {
                int room = ResampleStream_InputRoom(s);
                int n = frames - fed < room ? frames - fed : room;
                // The last argument becomes true with the push that reaches the end of the source.
                // If the room were 4096 and each push took all it was given, five pushes would
                // reach frame 20480 and the sixth would pass the remaining 1570 with the flag set.
                fed += ResampleStream_Push(s, src.data() + fed, n, fed + n >= frames);
            }
        }
        benchmark::DoNotOptimize(out.data());
        ResampleStream_Free(s);
    }
    // This counter kind scales the value by the iteration count itself, so it takes the one second
    // of sound of a single iteration.
    state.counters["x_realtime"] =
        benchmark::Counter((double)frames / 22050.0, benchmark::Counter::kIsIterationInvariantRate);
    // produced runs on over all iterations, so the division gives the output frames of one
    // conversion.
    state.counters["frames_out"] = (double)produced / (double)state.iterations();
}
BENCHMARK(BM_ConvertResample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct ConverterCase {
    const char *name;
    int from, to, srcCh, dstCh;
};
// The benchmark argument is an index into this table, so a row's position is also its number in
// the benchmark names.
const ConverterCase kConverters[] = {
    {"U8 mono->S16 stereo", SAMPLEFMT_U8, SAMPLEFMT_S16, 1, 2},
    {"U8 mono->float mono", SAMPLEFMT_U8, SAMPLEFMT_FLOAT, 1, 1},
    {"float mono->S16 stereo", SAMPLEFMT_FLOAT, SAMPLEFMT_S16, 1, 2},
    {"S16 stereo->S16 mono", SAMPLEFMT_S16, SAMPLEFMT_S16, 2, 1},
    {"S16 stereo->float stereo", SAMPLEFMT_S16, SAMPLEFMT_FLOAT, 2, 2},
    {"float stereo->S16 stereo", SAMPLEFMT_FLOAT, SAMPLEFMT_S16, 2, 2},
    {"float stereo->U8 stereo", SAMPLEFMT_FLOAT, SAMPLEFMT_U8, 2, 2},
};
const int kFrames = 65536;

// The size is asked for in samples, not frames: 16-bit stereo is 65536 * 2 samples, or 262144
// bytes.
size_t OutBytes(const ConverterCase &c) {
    return (size_t)SampleFormat_Bytes(c.to, (long)kFrames * c.dstCh);
}

// Seconds per memcpy of `bytes`, measured here so that the ratio comes from the same run.
double MemcpySeconds(size_t bytes) {
    // Both buffers are filled before the clock starts, which keeps the first touch of their memory
    // out of the timed copies.
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    const int reps = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++) {
        memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as read, so
        // it cannot drop the repeated copies.
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count() / reps;
}

void BM_Converter(benchmark::State &state) {
    const ConverterCase &c = kConverters[state.range(0)];
    state.SetLabel(c.name);
    // Both formats have the same rate, so the converter changes sample type and channel count
    // without resampling.
    PcmFormat s = {44100, c.from, c.srcCh}, d = {44100, c.to, c.dstCh};
    PcmConverter conv = Pcm_FindConverter(&s, &d);
    std::vector<uint8_t> src((size_t)SampleFormat_Bytes(c.from, (long)kFrames * c.srcCh));
    // 37 is odd, so the low byte runs through all 256 values before the pattern repeats.
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (uint8_t)(i * 37);
    // The byte pattern read as floats would include NaNs and huge values, so it is replaced with a
    // sine between -1 and 1.
    if (c.from == SAMPLEFMT_FLOAT) { // sane floats
        float *f = reinterpret_cast<float *>(src.data());
        for (size_t i = 0; i < src.size() / 4; i++)
            f[i] = std::sin((float)i * 0.01f);
    }
    std::vector<uint8_t> dst(OutBytes(c));
    // The loop is also timed by hand, because the ratio needs the seconds per iteration here in
    // the function.
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        conv(dst.data(), src.data(), kFrames, c.dstCh, c.srcCh);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    const double perIteration = std::chrono::duration<double>(t1 - t0).count() / (double)state.iterations();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)dst.size());
    state.counters["memcpy_ratio"] = perIteration / MemcpySeconds(dst.size());
}

void BM_Memcpy(benchmark::State &state) {
    const ConverterCase &c = kConverters[state.range(0)];
    state.SetLabel(c.name);
    std::vector<uint8_t> a(OutBytes(c), 1), b(OutBytes(c));
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)a.size());
}

// The count comes from the table, so a new row is registered for the converter and for its memcpy
// partner alike.
void ConverterArgs(benchmark::internal::Benchmark *b) {
    for (int i = 0; i < (int)(sizeof kConverters / sizeof kConverters[0]); i++)
        b->Arg(i);
}
BENCHMARK(BM_Converter)->Apply(ConverterArgs);
BENCHMARK(BM_Memcpy)->Apply(ConverterArgs);

} // namespace

TKB_MAIN()
