// Sprite data throughput, each a row of the table of scripts/bench against a baseline measured
// in the same run: decoding a 640x480 character sprite against LZ4 decoding the same pixels,
// LZ5 encoding against LZ4's optimal parse of the same pixels, and the palette-effect recompute
// against the same arithmetic written out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lz4.h>
#include <lz4hc.h>

#include "bench/bench_main.h"
#include "bench/bench_pictures.h"
#include "bench/bench_table.h"
#include "engine/graphics/codecs.h"
#include "engine/graphics/palette.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int W = 640, H = 480;

std::vector<uint8_t> Picture(int colours) {
    return tkb::CharacterPicture(colours, W, H);
}

// Seconds per call of fn, over enough calls to last about 50 ms.
template <class F> double SecondsPerCall(F fn) {
    int reps = 1;
    for (;;) {
        auto t0 = Clock::now();
        for (int i = 0; i < reps; i++)
            fn();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s > 0.05) return s / reps;
        reps *= 2;
    }
}

// The median of five measurements: one alone swings by half on a shared machine.
double MemcpyBaseline() {
    static double seconds = [] {
        std::vector<uint8_t> a(size_t(W) * H, 1), b(size_t(W) * H);
        std::vector<double> rounds;
        for (int r = 0; r < 5; r++)
            rounds.push_back(SecondsPerCall([&] {
                memcpy(b.data(), a.data(), a.size());
                benchmark::DoNotOptimize(b.data());
                benchmark::ClobberMemory();
            }));
        std::sort(rounds.begin(), rounds.end());
        return rounds[2];
    }();
    return seconds;
}

// The pixels compressed by LZ4 (the library's default mode, or its optimal parse at the highest
// level), ready for LZ4_decompress_safe.
std::vector<char> Lz4Compressed(const std::vector<uint8_t> &px, bool hc) {
    std::vector<char> out(size_t(LZ4_compressBound(int(px.size()))));
    int n = hc ? LZ4_compress_HC((const char *)px.data(), out.data(), int(px.size()), int(out.size()),
                                 LZ4HC_CLEVEL_MAX)
               : LZ4_compress_default((const char *)px.data(), out.data(), int(px.size()), int(out.size()));
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

// Decoding a 640x480 character sprite against LZ4 decoding the same pixels (and, as a counter,
// against memcpy of the decoded bytes).
//
// The LZ5 row against LZ4's default mode has the target <= 1.5. Its decode of this sprite takes
// about as many instructions as LZ4's (callgrind: 0.55 million against 0.61) and its time goes
// to mispredicted branches on the packets' kinds and lengths: the whole-block copies cut the
// conditional branches by 15 % and the simulated mispredictions with them. Measured on 8 cores
// at a load of 27 to 31, eleven runs: 0.71 to 1.00, median 0.89 (against LZ4's optimal parse,
// whose fewer and longer matches decode faster, 1.38 to 2.18, median 1.84: no target). The row
// also moves with where the decoder's loops lie: once the character loader's code grew, the link
// placed them so that the row took 1.40 to 1.72 at a load of 9, where the build before took 1.01
// to 1.44 in the same runs; with codecs.cpp's loops on 64-byte lines (engine/graphics's
// CMakeLists.txt) 1.02 to 1.49, median 1.30, in 18 runs at a load of 9 to 10 alternating with it.
void Decode(benchmark::State &state, int code, bool hc) {
    std::vector<uint8_t> px = Picture(code == CODEC_RLE8 || code == CODEC_PNG8 ? 256 : 32);
    int len = 0;
    uint8_t *rec = g_spriteCodecs.encode[code](px.data(), W, H, &len);
    std::vector<char> lz4 = Lz4Compressed(px, hc);
    if (!rec || lz4.empty()) {
        free(rec);
        state.SkipWithError("encoding failed");
        return;
    }
    std::vector<uint8_t> out(px.size()), out4(px.size());
    auto project = [&] {
        long got = Codec_DecodeSprite(code, rec, size_t(len), out.data(), out.size(), W, H);
        benchmark::DoNotOptimize(got);
    };
    auto peer = [&] {
        int got = LZ4_decompress_safe(lz4.data(), (char *)out4.data(), int(lz4.size()), int(out4.size()));
        benchmark::DoNotOptimize(got);
    };
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(project, peer);
    if (out != px || out4 != px) state.SkipWithError("decoded pixels differ");
    static const char *const names[] = {"", "", "RLE8", "RLE5", "LZ5"};
    std::string name = code <= CODEC_LZ5 ? names[code] : "PNG8";
    tkb::Row row{"engine: " + name + " decoding, character 640x480", name + "_Decode",
                 std::string("LZ4_decompress_safe (") + (hc ? "LZ4HC max level" : "LZ4 default") + ")", "",
                 0};
    if (code == CODEC_LZ5 && !hc) {
        row.target = "<= 1.5";
        row.limit = 1.5;
    }
    tkb::Report(state, row, t, "per sprite");
    state.counters["x_memcpy"] = t.project / MemcpyBaseline();
    state.counters["encoded_bytes"] = len;
    state.counters["lz4_bytes"] = double(lz4.size());
    free(rec);
}

BENCHMARK_CAPTURE(Decode, RLE8_640x480, CODEC_RLE8, false)->Iterations(1);
BENCHMARK_CAPTURE(Decode, RLE5_640x480, CODEC_RLE5, false)->Iterations(1);
BENCHMARK_CAPTURE(Decode, LZ5_640x480, CODEC_LZ5, false)->Iterations(1);
BENCHMARK_CAPTURE(Decode, LZ5_640x480_vs_HC, CODEC_LZ5, true)->Iterations(1);

// Encoding a 128x128 sprite (the head and shoulders of the figure: detail, outline, bands,
// background) with the cost-minimal LZ5 parse, against LZ4's optimal parse (its highest level)
// of the same pixels.
std::vector<uint8_t> Crop128() {
    std::vector<uint8_t> full = Picture(32), px(128 * 128);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            px[size_t(y) * 128 + x] = full[size_t(y + 40) * W + x + 256];
    return px;
}

// Both sides compress the same 128x128 crop: LZ5_Encode, and LZ4's slowest, best parse.
void BM_EncodeLZ5_128x128(benchmark::State &state) {
    std::vector<uint8_t> px = Crop128();
    std::vector<char> out(size_t(LZ4_compressBound(int(px.size()))));
    int len = 0;
    auto project = [&] {
        uint8_t *rec = LZ5_Encode(px.data(), 128, 128, &len);
        benchmark::DoNotOptimize(rec);
        free(rec);
    };
    auto peer = [&] {
        int n = LZ4_compress_HC((const char *)px.data(), out.data(), int(px.size()), int(out.size()),
                                LZ4HC_CLEVEL_MAX);
        benchmark::DoNotOptimize(n);
    };
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(project, peer);
    tkb::Report(state,
                {"engine: LZ5 encoding, 128x128 crop of the character", "LZ5_Encode",
                 "LZ4_compress_HC (max level)", "", 0},
                t, "per sprite");
    state.counters["encoded_bytes"] = len;
}
BENCHMARK(BM_EncodeLZ5_128x128)->Iterations(1)->Unit(benchmark::kMillisecond);

// The palette-effect recompute (saturation, add and multiply on 256 colours into the 16-bit
// table) against the same arithmetic written out for this one effect, on the same colours.
void BM_PalFXRecompute(benchmark::State &state) {
    std::vector<uint8_t> colours(1024);
    for (size_t i = 0; i < colours.size(); i++)
        colours[i] = uint8_t(i * 13);
    Palette pal;
    Pal_Init(&pal, 256, colours.data(), 0);
    PalFX fx;
    PalFX_Init(&fx, nullptr);
    fx.colour = 128;
    fx.addR = 20;
    fx.mulB = 200;
    g_PalFXCurrent = &fx;
    uint16_t plain[256];
    auto written = [&] {
        auto clamp = [](long v) { return int(v < 0 ? 0 : v > 255 ? 255 : v); };
        for (int i = 0; i < 256; i++) {
            const uint8_t *c = &colours[size_t(i) * 4];
            const int grey = (5 * c[0] + 7 * c[1] + 4 * c[2]) >> 4;
            const int r = clamp(((20 + ((128 * c[0] + grey * 128) >> 8)) * 256) >> 8);
            const int g = clamp((((128 * c[1] + grey * 128) >> 8) * 256) >> 8);
            const int b = clamp((((128 * c[2] + grey * 128) >> 8) * 200) >> 8);
            plain[i] = uint16_t(((r & 0xF8) << 8) | ((g >> 2) << 5) | (b >> 3));
        }
        benchmark::DoNotOptimize(plain);
    };
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(
            [&] {
                Pal_ApplyPalFX(&pal);
                benchmark::DoNotOptimize(pal.colourTable);
            },
            written);
    if (memcmp(plain, pal.colourTable, sizeof plain) != 0)
        state.SkipWithError("the written-out effect and Pal_ApplyPalFX differ");
    tkb::Report(
        state,
        {"engine: palette effect on 256 colours", "Pal_ApplyPalFX", "the same arithmetic written out", "", 0},
        t, "per palette");
    g_PalFXCurrent = nullptr;
    Pal_Free(&pal);
}
BENCHMARK(BM_PalFXRecompute)->Iterations(1);

} // namespace

TKB_MAIN()
