// Software rasteriser throughput: an indexed 128 x 128 sprite drawn unscaled, scaled x2 and
// rotated 30 degrees into a 640 x 480 16-bit target, in destination megapixels a second,
// each against SDL_BlitSurface copying the same number of 16-bit pixels in the same run
// (counter "vs_SDL_BlitSurface": our rate divided by SDL's).
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"

namespace {

const int kSide = 128;

struct Env {
  SprSet* target = nullptr;
  SprSet* sprite = nullptr;
  Env() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO);
    Render_Init();
    Render_SelectBackend(RENDERMODE_SYSTEM);
    Video_SetMode(640, 0, 480, 640, 480, 16);
    target = RenderTarget_Create(16, 640, 480);
    Render_SelectTarget(target, 0);
    std::vector<uint8_t> pix(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) pix[i] = static_cast<uint8_t>((i * 7 + i / kSide) & 0xFF);
    for (int i = 0; i < kSide * kSide; i += 9) pix[i] = 0;  // some transparent pixels
    std::vector<uint8_t> rgba(1024);
    for (int i = 0; i < 1024; ++i) rgba[i] = static_cast<uint8_t>(i * 13);
    Palette pal;
    Pal_Init(&pal, 256, rgba.data(), PAL_COPY);
    sprite = SprSet_FromPixels(8, pix.data(), kSide, kSide, &pal, SPR_COPY);
    Pal_Free(&pal);
    SprSet_GetSprite(sprite, 0)->axisX = kSide / 2;
    SprSet_GetSprite(sprite, 0)->axisY = kSide / 2;
  }
};
Env& env() {
  static Env e;
  return e;
}

// SDL_BlitSurface of a 16-bit surface holding `pixels` pixels (square-ish) into the target
// surface, in megapixels a second; measured once per size.
double sdlRate(int w, int h) {
  static std::map<std::pair<int, int>, double> cache;
  auto it = cache.find({w, h});
  if (it != cache.end()) return it->second;
  SDL_Surface* dst = RenderTarget_GetSurface(env().target, 0);
  SDL_Surface* src = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_FillRect(src, nullptr, 0x1234);
  SDL_Rect at{100, 50, 0, 0};
  for (int i = 0; i < 20; ++i) SDL_BlitSurface(src, nullptr, dst, &at);
  const int n = 400;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    at.x = static_cast<Sint16>(100 + (i & 7));
    SDL_BlitSurface(src, nullptr, dst, &at);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  SDL_FreeSurface(src);
  const double rate = static_cast<double>(w) * h * n / s / 1e6;
  cache[{w, h}] = rate;
  return rate;
}

void report(benchmark::State& state, int64_t pixelsPerDraw, int bw, int bh) {
  const double pixels = static_cast<double>(pixelsPerDraw) * static_cast<double>(state.iterations());
  state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<int64_t>(pixels));
  state.counters["SDL_Mpix/s"] = sdlRate(bw, bh);
}

void BM_BlitSurfaceBaseline(benchmark::State& state) {
  Env& e = env();
  const int side = static_cast<int>(state.range(0));
  SDL_Surface* dst = RenderTarget_GetSurface(e.target, 0);
  SDL_Surface* src = SDL_CreateRGBSurface(SDL_SWSURFACE, side, side, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_FillRect(src, nullptr, 0x1234);
  SDL_Rect at{100, 50, 0, 0};
  for (auto _ : state) {
    SDL_BlitSurface(src, nullptr, dst, &at);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(side) * side * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlitSurfaceBaseline)->Arg(kSide)->Arg(kSide * 2);

void BM_SoftwareUnscaled(benchmark::State& state) {
  Env& e = env();
  DrawParams p;
  DrawParams_Init(&p);
  p.offsetX = 320;
  p.offsetY = 240;
  for (auto _ : state) {
    SW_DrawSprite(&p, e.sprite, 0);
    benchmark::ClobberMemory();
  }
  report(state, int64_t{kSide} * kSide, kSide, kSide);
}
BENCHMARK(BM_SoftwareUnscaled);

void BM_SoftwareScaled2(benchmark::State& state) {
  Env& e = env();
  DrawParams p;
  DrawParams_Init(&p);
  p.offsetX = 320;
  p.offsetY = 240;
  p.scaleX = p.scaleY = 2.0f;
  for (auto _ : state) {
    SW_DrawSprite(&p, e.sprite, 0);
    benchmark::ClobberMemory();
  }
  report(state, int64_t{kSide} * kSide * 4, kSide * 2, kSide * 2);
}
BENCHMARK(BM_SoftwareScaled2);

void BM_SoftwareRotated30(benchmark::State& state) {
  Env& e = env();
  DrawParams p;
  DrawParams_Init(&p);
  p.offsetX = 320;
  p.offsetY = 240;
  p.angle = 30.0f;
  for (auto _ : state) {
    SW_DrawSprite(&p, e.sprite, 0);
    benchmark::ClobberMemory();
  }
  // A turned sprite covers as many target pixels as it has (within rounding).
  report(state, int64_t{kSide} * kSide, kSide, kSide);
}
BENCHMARK(BM_SoftwareRotated30);

// Adds "vs_SDL_BlitSurface" = Mpix/s / SDL_Mpix/s to every run that has both.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> out = runs;
    for (Run& r : out) {
      auto m = r.counters.find("Mpix/s");
      auto s = r.counters.find("SDL_Mpix/s");
      if (m == r.counters.end() || s == r.counters.end() || s->second.value <= 0) continue;
      // Rate counters arrive already divided by the run's time.
      r.counters["vs_SDL_BlitSurface"] = m->second.value / s->second.value;
    }
    ConsoleReporter::ReportRuns(out);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
