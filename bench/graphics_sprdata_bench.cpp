// Sprite data throughput, each a row of the table of scripts/bench against a baseline measured
// in the same run: decoding 640x480 character sprites against LZ4 decoding the same pixels,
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

// The sprites a game draws: `count` different 640x480 pictures of one character (its poses,
// tkb::CharacterPicture), each encoded by a codec and by LZ4, and an output of its own for each
// (the engine decodes every sprite into a block of its decompression pool).
struct SpriteSet {
    std::vector<std::vector<uint8_t>> pictures, records, outputs, lz4Outputs;
    std::vector<std::vector<char>> lz4;
    size_t recordBytes = 0, lz4Bytes = 0;
};

// Empty when a codec fails.
SpriteSet Sprites(int code, bool hc, int count) {
    SpriteSet set;
    for (int pose = 0; pose < count; pose++) {
        set.pictures.push_back(
            tkb::CharacterPicture(code == CODEC_RLE8 || code == CODEC_PNG8 ? 256 : 32, W, H, pose));
        const std::vector<uint8_t> &px = set.pictures.back();
        int len = 0;
        uint8_t *rec = g_spriteCodecs.encode[code](px.data(), W, H, &len);
        std::vector<char> lz4 = Lz4Compressed(px, hc);
        if (!rec || lz4.empty()) {
            free(rec);
            return SpriteSet();
        }
        set.records.emplace_back(rec, rec + len);
        free(rec);
        set.recordBytes += size_t(len);
        set.lz4Bytes += lz4.size();
        set.lz4.push_back(std::move(lz4));
        set.outputs.emplace_back(px.size());
        set.lz4Outputs.emplace_back(px.size());
    }
    return set;
}

// Decoding 640x480 character sprites as a game draws them, against LZ4 decoding the same pixels
// (and, as a counter, against memcpy of the decoded bytes): 64 different sprites (the poses of
// tkb::CharacterPicture), each decoded once a pass into an output of its own (the engine decodes a
// sprite into a block of its decompression pool when it is first drawn), so that a decoder meets
// what it meets in a game: the encoded bytes and the outputs out of the caches, and packets its
// branches have not learnt from the sprite before. Each side's time is the processor time of
// passes that last at least 20 ms, in nine rounds alternating the two sides; the medians, per
// sprite. The LZ5 row against LZ4's default mode has the target <= 1.5.
//
// Decoded so, the packets' kinds and forms cost a branching LZ5 decoder a mispredicted branch
// for about every packet (a 640x480 sprite has about 14 700): it took 1.45 to 1.56 times LZ4's
// time, where on one sprite decoded a hundred times in a row, its branches learnt, it took as long
// as LZ4. The decoder that reads whole groups of packets without a branch on their kinds (see
// lz5_groups_loose in engine/graphics/codecs.cpp) takes 1.06 to 1.18 times LZ4's time, three runs
// at a load of 22 to 25 on 8 cores, each beside a run of the branching one.
void Decode(benchmark::State &state, int code, bool hc) {
    SpriteSet set = Sprites(code, hc, tkb::Sized(64, 4));
    if (set.records.empty()) {
        state.SkipWithError("encoding failed");
        return;
    }
    const size_t count = set.records.size();
    auto project = [&] {
        for (size_t k = 0; k < count; k++) {
            std::vector<uint8_t> &out = set.outputs[k];
            long got = Codec_DecodeSprite(code, set.records[k].data(), set.records[k].size(), out.data(),
                                          out.size(), W, H);
            benchmark::DoNotOptimize(got);
        }
    };
    auto peer = [&] {
        for (size_t k = 0; k < count; k++) {
            std::vector<uint8_t> &out = set.lz4Outputs[k];
            int got = LZ4_decompress_safe(set.lz4[k].data(), (char *)out.data(), int(set.lz4[k].size()),
                                          int(out.size()));
            benchmark::DoNotOptimize(got);
        }
    };
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(project, peer, 9, 0.02, tkb::Timer::Processor);
    if (set.outputs != set.pictures || set.lz4Outputs != set.pictures)
        state.SkipWithError("decoded pixels differ");
    t.project /= double(count);
    t.peer /= double(count);
    static const char *const names[] = {"", "", "RLE8", "RLE5", "LZ5"};
    std::string name = code <= CODEC_LZ5 ? names[code] : "PNG8";
    tkb::Row row{
        "engine: " + name + " decoding, " + std::to_string(count) + " different character sprites 640x480",
        name + "_Decode",
        std::string("LZ4_decompress_safe (") + (hc ? "LZ4HC max level" : "LZ4 default") + ")", "", 0};
    if (code == CODEC_LZ5 && !hc) {
        row.target = "<= 1.5";
        row.limit = 1.5;
    }
    tkb::Report(state, row, t, "per sprite");
    state.counters["x_memcpy"] = t.project / MemcpyBaseline();
    state.counters["encoded_bytes"] = double(set.recordBytes) / double(count);
    state.counters["lz4_bytes"] = double(set.lz4Bytes) / double(count);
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
