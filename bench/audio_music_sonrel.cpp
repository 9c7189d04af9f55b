// The WAV music plug-in decoding a 10-minute 44.1 kHz stereo 16-bit file
// through its read operation, as the music worker pulls it, against a plain
// int16 -> float loop over the same samples. Counters: "xRealTime" (seconds
// of music decoded per second).
// The program prints the time ratio of the two, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "engine/audio/bgm.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "tests/common/sound_fixtures.h"

namespace {

const int kRate = 44100;
const long kFrames = 10L * 60 * kRate;
const uint32_t kReadBytes = 4096 * 8; // one input block of the music resampler, stereo float

// Ten minutes of 16-bit stereo noise at 44100 Hz as a plain 44-byte-header WAV image.
std::vector<unsigned char> &Wav() {
    static std::vector<unsigned char> w;
    if (!w.empty()) return w;
    std::vector<int16_t> samples((size_t)kFrames * 2);
    uint32_t x = 12345;
    for (int16_t &v : samples) {
        x = x * 1103515245u + 12345u;
        v = (int16_t)(x >> 16);
    }
    w = sfxtest::MakeWav(kRate, 16, 2, sfxtest::S16(samples));
    return w;
}

void PlainLoop(benchmark::State &state) {
    const std::vector<unsigned char> &w = Wav();
    const int16_t *s = reinterpret_cast<const int16_t *>(&w[44]);
    std::vector<float> out(kReadBytes / 4);
    const double k = 3.0517578125e-05;
    for (auto _ : state) {
        for (long at = 0; at < kFrames * 2; at += (long)out.size()) {
            long n = std::min<long>((long)out.size(), kFrames * 2 - at);
            for (long i = 0; i < n; i++)
                out[i] = (float)(s[at + i] * k);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["xRealTime"] = benchmark::Counter(600.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void SonrelRead(benchmark::State &state) {
    void *lib = Platform_LoadLibrary(TK_BIN_DIR "/libsonrel.so");
    if (!lib) {
        state.SkipWithError("libsonrel.so not found");
        return;
    }
    auto get = reinterpret_cast<BGMGetSubsystemFn>(Platform_GetProc(lib, "getBGMSubsystem"));
    const BGMSubsystem *wav = get();
    BGMHostFormat host{44100, BGM_FORMAT_S16, 2, nullptr};
    BGMHostHelpers helpers{BGMHost_FileExtension, BGMHost_LoopInfo, nullptr};
    wav->init(&host, &helpers, BGMSettings_Get);
    std::vector<unsigned char> &w = Wav();
    std::vector<float> out(kReadBytes / 4);
    void *inst = wav->create();
    for (auto _ : state) {
        state.PauseTiming();
        Stream *stream = Stream_OpenMemory(w.data(), (long)w.size());
        BGMStreamIO io;
        BGMHost_StreamIO(stream, &io);
        BGMDesc d;
        BGMDesc_Clear(&d);
        d.loop = 0;
        BGMOutFormat of;
        wav->open(inst, &io, &d, &of);
        wav->setVolume(inst, 100);
        wav->play(inst);
        state.ResumeTiming();
        int status = BGM_STATUS_DATA;
        while (status == BGM_STATUS_DATA) {
            uint32_t got = 0;
            if (wav->read(inst, out.data(), kReadBytes, &got, &status) != 0) break;
            benchmark::DoNotOptimize(out.data());
        }
        state.PauseTiming();
        wav->close(inst);
        Stream_Close(stream);
        state.ResumeTiming();
    }
    wav->destroy(inst);
    wav->deinit();
    state.counters["xRealTime"] = benchmark::Counter(600.0 * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SonrelRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The ratio of the two, from the same run.
int main(int argc, char **argv) {
    struct Ratio : tkb::Reporter {
        double plain = 0, sonrel = 0;
        void ReportRuns(const std::vector<Run> &runs) override {
            for (const Run &r : runs) {
                if (r.benchmark_name().find("PlainLoop") != std::string::npos)
                    plain = r.GetAdjustedRealTime();
                if (r.benchmark_name().find("SonrelRead") != std::string::npos)
                    sonrel = r.GetAdjustedRealTime();
            }
            tkb::Reporter::ReportRuns(runs);
        }
    } reporter;
    const int status = tkb::RunBenchmarks(argc, argv, &reporter);
    if (reporter.plain > 0 && reporter.sonrel > 0)
        printf("sonrel read / plain int16->float loop: %.2f (time ratio)\n",
               reporter.sonrel / reporter.plain);
    return status;
}
