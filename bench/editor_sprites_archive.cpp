// Opening and saving a 2 000-sprite archive, each against reading and writing
// the same bytes in the same run. The counters "x_read" and "x_write" are the
// measured time over the plain file transfer's time.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include "editor/model/qsprites.h"
#include "editor/settings/qtarkomodel.h"

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    Fixture() {
        QStreamCache::registerCacheFilters();
        tarkoModel()->setDefaults();
        QSprites sprites(nullptr, 0, false);
        QRGBPal pal;
        for (int i = 0; i < 256; ++i)
            pal[i] = QRGBAColor(quint8(i), quint8(255 - i), quint8(i * 3), 255);
        QSpritePalette *p = sprites.addRGBPalette(&pal, false, 1, 1);
        for (int k = 0; k < 2000; ++k) {
            QImage img(40 + k % 23, 60 + k % 17, QImage::Format_Indexed8);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.scanLine(y)[x] =
                        uchar((x - 20) * (x - 20) + (y - 30) * (y - 30) < 300 ? 8 + (x * y + k) % 40 : 0);
            QSprite *s = sprites.add();
            s->setInfo(QSubItem(quint32(k / 10), quint32(k % 10)), QPoint(), p, 0);
            s->setImage(img, NoShare, false, Ignore, QSubItem());
        }
        path = dir.filePath(QStringLiteral("bench.sff"));
        sprites.toFile(path, Version_201);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

template <class Fn> double secondsPerRun(Fn fn, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void readBytes() {
    QFile f(fixture().path);
    f.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(f.readAll());
}

void writeBytes(const QString &path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(fixture().bytes);
}

template <class Fn> void measure(benchmark::State &state, Fn fn, double baseline, const char *counter) {
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fn();
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    state.SetBytesProcessed(n * int64_t(fixture().bytes.size()));
    state.counters[counter] = each / baseline;
}

void BM_ReadSameBytes(benchmark::State &state) {
    measure(state, readBytes, secondsPerRun(readBytes, 20), "x_read");
}

void BM_OpenArchive(benchmark::State &state) {
    QSprites sprites(nullptr, 0, false);
    measure(
        state, [&] { benchmark::DoNotOptimize(sprites.fromFile(fixture().path)); },
        secondsPerRun(readBytes, 20), "x_read");
}

void BM_WriteSameBytes(benchmark::State &state) {
    const QString out = fixture().dir.filePath(QStringLiteral("copy.bin"));
    measure(
        state, [&] { writeBytes(out); }, secondsPerRun([&] { writeBytes(out); }, 20), "x_write");
}

void BM_SaveArchive(benchmark::State &state) {
    // an opened archive saved again: the stored sprite data is copied, not re-encoded
    QSprites sprites(nullptr, 0, false);
    sprites.fromFile(fixture().path);
    const QString out = fixture().dir.filePath(QStringLiteral("saved.sff"));
    const QString copy = fixture().dir.filePath(QStringLiteral("copy.bin"));
    measure(
        state, [&] { benchmark::DoNotOptimize(sprites.toFile(out)); },
        secondsPerRun([&] { writeBytes(copy); }, 20), "x_write");
}

} // namespace

BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveArchive)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
