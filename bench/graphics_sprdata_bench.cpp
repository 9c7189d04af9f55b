// Sprite data throughput, each printed as a ratio against a baseline measured in the same
// run: decoding a 640x480 sprite against memcpy of the decoded bytes, and the palette-effect
// recompute against one 64x64 indexed blit into a 16-bit target.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/codecs.h"
#include "engine/graphics/palette.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int W = 640, H = 480;

// A sprite-like picture: a figure of runs and detail on a transparent background.
std::vector<uint8_t> Picture(int colours) {
  std::vector<uint8_t> px(size_t(W) * H, 0);
  uint32_t seed = 12345;
  for (int y = 60; y < 440; y++)
    for (int x = 160 + (y % 40); x < 480 - (y % 30); x++) {
      seed = seed * 1103515245u + 12345u;
      px[size_t(y) * W + x] = uint8_t(((x / 6 + y / 9) + ((seed >> 16) % 8 == 0 ? (seed >> 20) : 0)) % colours);
    }
  return px;
}

// Seconds per call of fn, over enough calls to last about 50 ms.
template <class F>
double SecondsPerCall(F fn) {
  int reps = 1;
  for (;;) {
    auto t0 = Clock::now();
    for (int i = 0; i < reps; i++) fn();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s > 0.05) return s / reps;
    reps *= 2;
  }
}

double MemcpyBaseline() {
  static double seconds = [] {
    std::vector<uint8_t> a(size_t(W) * H, 1), b(size_t(W) * H);
    return SecondsPerCall([&] {
      memcpy(b.data(), a.data(), a.size());
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    });
  }();
  return seconds;
}

void Decode(benchmark::State& state, int code) {
  std::vector<uint8_t> px = Picture(code == CODEC_RLE8 || code == CODEC_PNG8 ? 256 : 32);
  int len = 0;
  uint8_t* rec = g_spriteCodecs.encode[code](px.data(), W, H, &len);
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
  state.SetBytesProcessed(n * int64_t(px.size()));
  free(rec);
}

void BM_MemcpyDecodedBytes(benchmark::State& state) {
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
BENCHMARK_CAPTURE(Decode, LZ5_640x480, CODEC_LZ5);
BENCHMARK_CAPTURE(Decode, PNG8_640x480, CODEC_PNG8);

// One 64x64 indexed sprite drawn through a colour table, colour 0 transparent.
struct Blit {
  std::vector<uint8_t> sprite = std::vector<uint8_t>(64 * 64);
  std::vector<uint16_t> target = std::vector<uint16_t>(320 * 240);
  Blit() {
    for (size_t i = 0; i < sprite.size(); i++) sprite[i] = uint8_t((i * 7) % 256);
  }
  void Run(const uint16_t* table) {
    for (int y = 0; y < 64; y++) {
      const uint8_t* s = sprite.data() + y * 64;
      uint16_t* d = target.data() + (y + 50) * 320 + 100;
      for (int x = 0; x < 64; x++)
        if (s[x]) d[x] = table[s[x]];
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
};

void BM_PalFXRecompute(benchmark::State& state) {
  std::vector<uint8_t> colours(1024);
  for (size_t i = 0; i < colours.size(); i++) colours[i] = uint8_t(i * 13);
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

}  // namespace

BENCHMARK_MAIN();
