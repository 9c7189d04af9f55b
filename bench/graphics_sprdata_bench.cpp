// Sprite data throughput, each printed as a ratio against a baseline measured in the same
// run: decoding a 640x480 character sprite against memcpy of the decoded bytes, and the palette-effect
// recompute against one 64x64 indexed blit into a 16-bit target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/codecs.h"
#include "engine/graphics/palette.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int W = 640, H = 480;

// A character-like sprite: more than half transparent background; a figure of overlapping
// body parts, each outlined, flat-filled with diagonal shading bands (runs of 5 to 30 pixels);
// some parts carry fine detail (hair, armour: clusters of 1 to 3 pixels), one a dither, and a
// few stray highlight pixels. `colours` is 32 for the 5-bit codes and 256 otherwise.
std::vector<uint8_t> Picture(int colours) {
    struct Part {
        int cx, cy, rx, ry; // ellipse
        int base;           // first of four shading colours
        int detail;         // 0 flat, 1 fine detail, 2 dither
    };
    static const Part parts[] = {
        {320, 95, 62, 72, 8, 1},     // head (hair)
        {320, 250, 125, 130, 12, 0}, // torso
        {190, 230, 45, 125, 16, 0},  // left arm
        {455, 215, 50, 115, 16, 2},  // right arm (dithered sleeve)
        {265, 385, 55, 95, 20, 0},   // left leg
        {375, 385, 55, 95, 20, 1},   // right leg (armour)
        {545, 150, 90, 26, 24, 0},   // weapon
    };
    const int detailColours = colours < 64 ? 6 : 24;
    std::vector<uint8_t> px(size_t(W) * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int hit = -1;
            double edge = 0;
            for (int k = int(sizeof parts / sizeof parts[0]) - 1; k >= 0 && hit < 0; k--) {
                const Part &p = parts[k];
                double dx = double(x - p.cx) / p.rx, dy = double(y - p.cy) / p.ry;
                double d = dx * dx + dy * dy;
                if (d <= 1.0) {
                    hit = k;
                    edge = (1.0 - d) * (p.rx < p.ry ? p.rx : p.ry) / 2; // about pixels to the outline
                }
            }
            if (hit < 0) continue;
            const Part &p = parts[hit];
            uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            h ^= h >> 15;
            int c;
            if (edge < 1.5)
                c = 1; // outline
            else if (p.detail == 1)
                c = p.base + 4 +
                    int(((uint32_t(x / 2) * 2654435761u ^ uint32_t(y / 2) * 40503u) >> 7) % detailColours);
            else if (p.detail == 2 && ((x + y) & 1))
                c = p.base + 3;
            else
                c = p.base + ((x + 2 * y) / 23 + (h % 32 == 0)) % 4;
            if (h % 97 == 0) c = 2; // stray highlight
            px[size_t(y) * W + x] = uint8_t(c % colours ? c % colours : 1);
        }
    return px;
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

void Decode(benchmark::State &state, int code) {
    std::vector<uint8_t> px = Picture(code == CODEC_RLE8 || code == CODEC_PNG8 ? 256 : 32);
    int len = 0;
    uint8_t *rec = g_spriteCodecs.encode[code](px.data(), W, H, &len);
    if (!rec) {
        state.SkipWithError("encoding failed");
        return;
    }
    std::vector<uint8_t> out(px.size());
    double base = MemcpyBaseline();
    auto t0 = Clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        long got = Codec_DecodeSprite(code, rec, size_t(len), out.data(), out.size(), W, H);
        benchmark::DoNotOptimize(got);
        n++;
    }
    double per = std::chrono::duration<double>(Clock::now() - t0).count() / double(n ? n : 1);
    if (out != px) state.SkipWithError("decoded pixels differ");
    state.counters["x_memcpy"] = per / base;
    state.counters["encoded_bytes"] = len;
    state.counters["transparent_pct"] =
        100.0 * double(std::count(px.begin(), px.end(), 0)) / double(px.size());
    state.SetBytesProcessed(n * int64_t(px.size()));
    free(rec);
}

void BM_MemcpyDecodedBytes(benchmark::State &state) {
    std::vector<uint8_t> a(size_t(W) * H, 1), b(size_t(W) * H);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(a.size()));
}
BENCHMARK(BM_MemcpyDecodedBytes);
BENCHMARK_CAPTURE(Decode, RLE8_640x480, CODEC_RLE8);
BENCHMARK_CAPTURE(Decode, RLE5_640x480, CODEC_RLE5);
BENCHMARK_CAPTURE(Decode, LZ5_640x480, CODEC_LZ5);
BENCHMARK_CAPTURE(Decode, PNG8_640x480, CODEC_PNG8);

// Encoding a 128x128 sprite (the head and shoulders of the figure: detail, outline, bands,
// background) with the cost-minimal LZ5 parse, against the single-pass RLE5 encoder of the
// same pixels.
std::vector<uint8_t> Crop128() {
    std::vector<uint8_t> full = Picture(32), px(128 * 128);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            px[size_t(y) * 128 + x] = full[size_t(y + 40) * W + x + 256];
    return px;
}

void BM_EncodeLZ5_128x128(benchmark::State &state) {
    std::vector<uint8_t> px = Crop128();
    double base = SecondsPerCall([&] {
        int len = 0;
        uint8_t *rec = RLE5_Encode(px.data(), 128, 128, &len);
        benchmark::DoNotOptimize(rec);
        free(rec);
    });
    auto t0 = Clock::now();
    int64_t n = 0;
    int len = 0;
    for (auto _ : state) {
        uint8_t *rec = LZ5_Encode(px.data(), 128, 128, &len);
        benchmark::DoNotOptimize(rec);
        free(rec);
        n++;
    }
    double per = std::chrono::duration<double>(Clock::now() - t0).count() / double(n ? n : 1);
    state.counters["x_rle5_encode"] = per / base;
    state.counters["ms_per_sprite"] = per * 1e3;
    state.counters["encoded_bytes"] = len;
}
BENCHMARK(BM_EncodeLZ5_128x128)->Unit(benchmark::kMillisecond);

// One 64x64 indexed sprite drawn through a colour table, colour 0 transparent.
struct Blit {
    std::vector<uint8_t> sprite = std::vector<uint8_t>(64 * 64);
    std::vector<uint16_t> target = std::vector<uint16_t>(320 * 240);
    Blit() {
        for (size_t i = 0; i < sprite.size(); i++)
            sprite[i] = uint8_t((i * 7) % 256);
    }
    void Run(const uint16_t *table) {
        for (int y = 0; y < 64; y++) {
            const uint8_t *s = sprite.data() + y * 64;
            uint16_t *d = target.data() + (y + 50) * 320 + 100;
            for (int x = 0; x < 64; x++)
                if (s[x]) d[x] = table[s[x]];
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
};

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
    Blit blit;
    double base = SecondsPerCall([&] { blit.Run(pal.colourTable); });
    auto t0 = Clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        Pal_ApplyPalFX(&pal);
        benchmark::DoNotOptimize(pal.colourTable);
        n++;
    }
    double per = std::chrono::duration<double>(Clock::now() - t0).count() / double(n ? n : 1);
    state.counters["x_blit64"] = per / base;
    g_PalFXCurrent = nullptr;
    Pal_Free(&pal);
}
BENCHMARK(BM_PalFXRecompute);

} // namespace

BENCHMARK_MAIN();
