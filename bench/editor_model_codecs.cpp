// Editor sprite codecs and cache CRC, each against memcpy of the same picture in
// the same run. The counter "x_memcpy" is the measured time over memcpy's time
// (the target for decoders is at most 3).
#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "editor/model/qstreamcache.h"
#include "editor/model/sprcodecs.h"

namespace {

// A sprite-like 8-bit picture: runs of background, outlines and noisy shading.
QImage spritePicture(int width, int height) {
    QImage image(width, height, QImage::Format_Indexed8);
    // The fixed seed gives the same noise on each run, though another standard library may turn it
    // into other values, as the distribution's algorithm is not prescribed.
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> noise(0, 3);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2, dy = y - height / 2;
            // A disc of a fifth of the area as squared radius: at 256 x 256 that is 13107, a
            // radius of about 114. Inside, indexes run from 8 to 8 + 15 + 3 = 26, so they never
            // meet the background's 0; row 60 gives 18 to 21. The noise breaks up the runs that
            // the background leaves long.
            const bool inside = dx * dx + dy * dy < (width * height) / 5;
            line[x] = uchar(inside ? 8 + (y / 6) % 16 + noise(rng) : 0);
        }
    }
    return image;
}

double memcpySeconds(size_t bytes) {
    // Both buffers are written here, so the first timed copy does not pay for touching fresh
    // memory.
    std::vector<char> a(bytes, 1), b(bytes);
    const int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

template <class Fn> void measure(benchmark::State &state, size_t bytes, Fn fn) {
    const auto start = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        fn();
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    // The total over all iterations, counted in bytes of the unpacked picture, for encoders as
    // well as decoders.
    state.SetBytesProcessed(n * int64_t(bytes));
    state.counters["x_memcpy"] = each / memcpySeconds(bytes);
}

const QImage &picture() {
    // Rows of 256 bytes need no padding to QImage's 4-byte alignment, so the picture is exactly
    // 65536 bytes of pixels.
    static const QImage image = spritePicture(256, 256);
    return image;
}

// The same size and colour indexes (what a decoder must give back).
bool samePixels(const QImage &a, const QImage &b) {
    // Must come first: it keeps the coordinates below valid in both pictures, and a null result
    // from a decoder fails here.
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelIndex(x, y) != b.pixelIndex(x, y)) return false;
    return true;
}

void BM_Memcpy(benchmark::State &state) {
    const size_t bytes = size_t(picture().sizeInBytes());
    std::vector<char> out(bytes);
    measure(state, bytes, [&] {
        std::memcpy(out.data(), picture().constBits(), bytes);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_DecodeRLE8(benchmark::State &state) {
    const QByteArray data = encodeRLE8(picture());
    // Checked once before the timing, so a decoder that gives wrong pixels ends as an error
    // without a speed.
    if (!samePixels(decodeRLE8(256, 256, QImage::Format_Indexed8, data), picture())) {
        state.SkipWithError("RLE8 does not give the picture back");
        return;
    }
    measure(state, size_t(picture().sizeInBytes()),
            [&] { benchmark::DoNotOptimize(decodeRLE8(256, 256, QImage::Format_Indexed8, data)); });
}

void BM_DecodeLZ5(benchmark::State &state) {
    const QByteArray data = encodeLZ5(picture());
    if (!samePixels(decodeLZ5(256, 256, data), picture())) {
        state.SkipWithError("LZ5 does not give the picture back");
        return;
    }
    measure(state, size_t(picture().sizeInBytes()),
            [&] { benchmark::DoNotOptimize(decodeLZ5(256, 256, data)); });
}

void BM_EncodeRLE8(benchmark::State &state) {
    measure(state, size_t(picture().sizeInBytes()), [&] { benchmark::DoNotOptimize(encodeRLE8(picture())); });
}

void BM_EncodeLZ5(benchmark::State &state) {
    // The match search is exhaustive by design; this shows its cost.
    static const QImage small = spritePicture(64, 64);
    // The size passed is the small picture's, 64 * 64 = 4096 bytes, so the counter compares with a
    // memcpy of just as many.
    measure(state, size_t(small.sizeInBytes()), [&] { benchmark::DoNotOptimize(encodeLZ5(small)); });
}

void BM_Crc64(benchmark::State &state) {
    // This constructor copies the pixels, once and outside the timed part.
    const QByteArray bytes(reinterpret_cast<const char *>(picture().constBits()),
                           int(picture().sizeInBytes()));
    measure(state, size_t(bytes.size()), [&] { benchmark::DoNotOptimize(QStreamCache::crc64(bytes)); });
}

} // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_DecodeRLE8);
BENCHMARK(BM_DecodeLZ5);
BENCHMARK(BM_EncodeRLE8);
BENCHMARK(BM_EncodeLZ5);
BENCHMARK(BM_Crc64);
TKB_MAIN()
