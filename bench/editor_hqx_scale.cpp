// hq4x of a 256 x 256 picture against QImage's smooth resize to the same size
// in the same run. The counter "x_smooth" is hq4x's time over the resize's time.
#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "editor/scalers/hqx.h"

namespace {

// Pixel art: flat areas, outlines and a few shades, with alpha.
const QImage &picture() {
    // Built once, on the first call, so all three benchmarks read the same picture; the fixed seed
    // below repeats the specks from run to run.
    static const QImage image = [] {
        QImage img(256, 256, QImage::Format_ARGB32);
        std::mt19937 rng(7);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Each 64 x 64 tile holds a disc about its middle: d below 500 (radius about 22)
                // is filled, 500 to 699 is a dark ring, the rest is transparent.
                const int dx = x % 64 - 32, dy = y % 64 - 32, d = dx * dx + dy * dy;
                // The green part steps every 8 rows through 40, 70, 100 and 130; row 20 gives 20 /
                // 8 = 2, so 40 + 60 = 100.
                QRgb c = d < 500   ? qRgba(200, 40 + (y / 8) % 4 * 30, 40, 255)
                         : d < 700 ? qRgba(20, 20, 20, 255)
                                   : qRgba(0, 0, 0, 0);
                // One draw a pixel, so about 1 in 50 becomes a bright opaque speck, in the
                // transparent areas too.
                if (rng() % 50 == 0) c = qRgba(250, 250, 120, 255);
                img.setPixel(x, y, c);
            }
        return img;
    }();
    return image;
}

double smoothSeconds() {
    const int rounds = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        benchmark::DoNotOptimize(
            picture().scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

template <class Fn> void measure(benchmark::State &state, Fn fn) {
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fn();
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    // The resize is timed here, after the loop has ended, so its five rounds do not count in the
    // benchmark's own time.
    state.counters["x_smooth"] = each / smoothSeconds();
}

// The resize measured against itself: its counter should come out near 1, and its distance from 1
// shows the noise of the run.
void BM_SmoothResize(benchmark::State &state) {
    measure(state, [] {
        benchmark::DoNotOptimize(
            picture().scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    });
}

void BM_Hq4x(benchmark::State &state) {
    std::vector<uint32_t> src(256 * 256), dst(1024 * 1024);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            src[size_t(y * 256 + x)] = picture().pixel(x, y);
    measure(state, [&] {
        // The last argument is the length of a destination row in bytes, 1024 pixels of 4 bytes;
        // dst must hold 1024 such rows.
        hq4x(src.data(), dst.data(), 256, 256, 1024 * 4);
        benchmark::DoNotOptimize(dst.data());
    });
}

// The counter still divides by the resize to 1024 x 1024, so this row has the same unit as the
// hq4x row although its output is 512 x 512.
void BM_Hq2x(benchmark::State &state) {
    std::vector<uint32_t> src(256 * 256), dst(512 * 512);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            src[size_t(y * 256 + x)] = picture().pixel(x, y);
    measure(state, [&] {
        hq2x(src.data(), dst.data(), 256, 256, 512 * 4);
        benchmark::DoNotOptimize(dst.data());
    });
}

} // namespace

BENCHMARK(BM_SmoothResize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hq4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hq2x)->Unit(benchmark::kMillisecond);
TKB_MAIN()
