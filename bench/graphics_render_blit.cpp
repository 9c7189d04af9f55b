// Software rasteriser throughput: an indexed 128 x 128 sprite drawn unscaled, scaled x2 and
// rotated 30 degrees into a 640 x 480 16-bit target, in destination megapixels a second,
// each against SDL_BlitSurface copying the same number of 16-bit pixels in the same run
// (counter "vs_SDL_BlitSurface": our rate divided by SDL's; run the baselines along, i.e.
// do not filter them out).
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <string>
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
    SprSet *target = nullptr;
    SprSet *sprite = nullptr;
    Env() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO);
        Render_Init();
        Render_SelectBackend(RENDERMODE_SYSTEM);
        Video_SetMode(640, 0, 480, 640, 480, 16);
        target = RenderTarget_Create(16, 640, 480);
        Render_SelectTarget(target, 0);
        std::vector<uint8_t> pix(kSide * kSide);
        for (int i = 0; i < kSide * kSide; ++i)
            pix[i] = static_cast<uint8_t>((i * 7 + i / kSide) & 0xFF);
        for (int i = 0; i < kSide * kSide; i += 9)
            pix[i] = 0; // some transparent pixels
        std::vector<uint8_t> rgba(1024);
        for (int i = 0; i < 1024; ++i)
            rgba[i] = static_cast<uint8_t>(i * 13);
        Palette pal;
        Pal_Init(&pal, 256, rgba.data(), PAL_COPY);
        sprite = SprSet_FromPixels(8, pix.data(), kSide, kSide, &pal, SPR_COPY);
        Pal_Free(&pal);
        SprSet_GetSprite(sprite, 0)->axisX = kSide / 2;
        SprSet_GetSprite(sprite, 0)->axisY = kSide / 2;
    }
};
Env &env() {
    static Env e;
    return e;
}

// Destination pixels of one draw as a rate, and the side of the SDL_BlitSurface baseline
// (a square 16-bit surface) that copies as many pixels.
void report(benchmark::State &state, int64_t pixelsPerDraw, int baselineSide) {
    const double pixels = static_cast<double>(pixelsPerDraw) * static_cast<double>(state.iterations());
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["baseline_side"] = baselineSide;
}

void BM_BlitSurfaceBaseline(benchmark::State &state) {
    Env &e = env();
    const int side = static_cast<int>(state.range(0));
    SDL_Surface *dst = RenderTarget_GetSurface(e.target, 0);
    SDL_Surface *src = SDL_CreateRGBSurface(SDL_SWSURFACE, side, side, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(src, nullptr, 0x1234);
    SDL_Rect at{100, 50, 0, 0};
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dst, &at);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(side) * side * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlitSurfaceBaseline)->Arg(kSide)->Arg(kSide * 2);

void BM_SoftwareUnscaled(benchmark::State &state) {
    Env &e = env();
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = 320;
    p.offsetY = 240;
    for (auto _ : state) {
        SW_DrawSprite(&p, e.sprite, 0);
        benchmark::ClobberMemory();
    }
    report(state, int64_t{kSide} * kSide, kSide);
}
BENCHMARK(BM_SoftwareUnscaled);

void BM_SoftwareScaled2(benchmark::State &state) {
    Env &e = env();
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = 320;
    p.offsetY = 240;
    p.scaleX = p.scaleY = 2.0f;
    for (auto _ : state) {
        SW_DrawSprite(&p, e.sprite, 0);
        benchmark::ClobberMemory();
    }
    report(state, int64_t{kSide} * kSide * 4, kSide * 2);
}
BENCHMARK(BM_SoftwareScaled2);

void BM_SoftwareRotated30(benchmark::State &state) {
    Env &e = env();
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
    report(state, int64_t{kSide} * kSide, kSide);
}
BENCHMARK(BM_SoftwareRotated30);

// Keeps the baseline rates (run first) and adds "vs_SDL_BlitSurface" = Mpix/s divided by the
// baseline's Mpix/s for the same number of pixels to every measured run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> out = runs;
        for (Run &r : out) {
            auto m = r.counters.find("Mpix/s");
            if (m == r.counters.end()) continue;
            // Rate counters arrive already divided by the run's time.
            const std::string name = r.benchmark_name();
            const std::string base = "BM_BlitSurfaceBaseline/";
            if (name.compare(0, base.size(), base) == 0) {
                baseline_[std::atoi(name.c_str() + base.size())] = m->second.value;
                continue;
            }
            auto side = r.counters.find("baseline_side");
            if (side == r.counters.end()) continue;
            auto b = baseline_.find(static_cast<int>(side->second.value));
            if (b != baseline_.end() && b->second > 0)
                r.counters["vs_SDL_BlitSurface"] = m->second.value / b->second;
        }
        ConsoleReporter::ReportRuns(out);
    }

  private:
    std::map<int, double> baseline_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
