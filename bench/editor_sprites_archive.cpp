// Opening sprite archives of 200, 2 000 and 20 000 sprites, each against a plain
// read of the same file in the same run, and saving an opened archive again
// against writing the same bytes. "x_read" and "x_write" are the measured time
// over the plain file transfer's time; "us_per_sprite" the time per sprite,
// which stays flat when the work grows linearly with the sprites.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>

#include "editor/model/qsprites.h"
#include "editor/settings/qtarkomodel.h"

namespace {

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// A 2.01 archive of `count` indexed sprites of varied sizes, one in ten a repeat
// of an earlier picture (found again by the sharing pass when the file is read).
struct Fixture {
    QString path;
    QByteArray bytes;
    explicit Fixture(int count) {
        static const bool ready = [] {
            QStreamCache::registerCacheFilters();
            tarkoModel()->loadDefaults();
            return true;
        }();
        (void)ready;
        QSprites sprites(nullptr, 0, false);
        QRGBPal pal;
        for (int i = 0; i < 256; ++i)
            pal[i] = QRGBAColor(quint8(i), quint8(255 - i), quint8(i * 3), 255);
        QSpritePalette *p = sprites.addRGBPalette(&pal, false, 1, 1);
        sprites.beginChange(); // one check at the end, not one per sprite
        for (int k = 0; k < count; ++k) {
            const int picture = k % 10 == 9 ? k / 2 : k;
            QImage img(40 + picture % 23, 60 + picture % 17, QImage::Format_Indexed8);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.scanLine(y)[x] = uchar(
                        (x - 20) * (x - 20) + (y - 30) * (y - 30) < 300 ? 8 + (x * y + picture) % 40 : 0);
            QSprite *s = sprites.add();
            s->setInfo(QSubItem(quint32(k / 10), quint32(k % 10)), QPoint(), p, 0);
            s->setImage(img, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
        }
        sprites.endChange();
        path = folder().filePath(QStringLiteral("bench%1.sff").arg(count));
        sprites.toFile(path, QSprites::Version_201);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
};

Fixture &fixture(int count) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture> &f = made[count];
    if (!f) f.reset(new Fixture(count));
    return *f;
}

template <class Fn> double secondsPerRun(Fn fn, int rounds) {
    fn(); // warm the page cache and the allocator
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void readBytes(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(f.readAll());
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

template <class Fn>
void measure(benchmark::State &state, Fn fn, double baseline, const char *counter, const Fixture &f,
             int sprites) {
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fn();
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
    state.SetBytesProcessed(n * int64_t(f.bytes.size()));
    state.counters[counter] = each / baseline;
    state.counters["us_per_sprite"] = each * 1e6 / sprites;
    state.counters["baseline_us_per_sprite"] = baseline * 1e6 / sprites;
}

void BM_ReadSameBytes(benchmark::State &state) {
    const int count = int(state.range(0));
    const Fixture &f = fixture(count);
    measure(
        state, [&] { readBytes(f.path); }, secondsPerRun([&] { readBytes(f.path); }, 20), "x_read", f, count);
}

void BM_OpenArchive(benchmark::State &state) {
    const int count = int(state.range(0));
    const Fixture &f = fixture(count);
    QSprites sprites(nullptr, 0, false);
    // the plain read of the same file, timed in the same run
    const double baseline = secondsPerRun([&] { readBytes(f.path); }, 20);
    measure(
        state, [&] { benchmark::DoNotOptimize(sprites.fromFile(f.path)); }, baseline, "x_read", f, count);
}

void BM_SaveArchive(benchmark::State &state) {
    // an opened archive saved again: the stored sprite data is copied, not re-encoded
    const int count = int(state.range(0));
    const Fixture &f = fixture(count);
    QSprites sprites(nullptr, 0, false);
    sprites.fromFile(f.path);
    const QString out = folder().filePath(QStringLiteral("saved.sff"));
    const QString copy = folder().filePath(QStringLiteral("copy.bin"));
    const double baseline = secondsPerRun([&] { writeBytes(copy, f.bytes); }, 20);
    measure(
        state, [&] { benchmark::DoNotOptimize(sprites.toFile(out)); }, baseline, "x_write", f, count);
}

} // namespace

BENCHMARK(BM_ReadSameBytes)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenArchive)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveArchive)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
