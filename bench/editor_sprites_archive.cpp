// Opening sprite archives of 1000 and 40 000 sprites, each against a plain read of the same file
// in the same run (rows of the table of scripts/bench: per sprite, and the time per sprite at
// 40 000 over the time at 1000, which stays flat when the open grows linearly with the
// sprites), and saving an opened archive again against writing the same bytes ("x_write": the
// save's time over the plain file write's).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"

#include "editor/model/qsprites.h"
#include "editor/settings/qtarkomodel.h"

namespace {

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// A 2.01 archive of `count` indexed sprites of varied sizes, one in ten a repeat
// of an earlier picture (found again by the sharing pass when the file is read), the
// others all different.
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
            // the picture's number in the first row's corner: no two pictures are alike by chance
            // (sizes and colours alone repeat every 15 640 pictures), whatever the count
            for (int d = 0, n = picture; d < 3; ++d, n /= 40)
                img.scanLine(0)[d] = uchar(8 + n % 40);
            QSprite *s = sprites.add();
            s->setInfo(QSubItem(quint32(k / 10), quint32(k % 10)), QPoint(), p, 0);
            s->setImage(img, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
        }
        sprites.endChange();
        path = folder().filePath(QStringLiteral("bench%1.sff").arg(count));
        QFile f(path);
        if (!sprites.toFile(path, QSprites::Version_201) || !f.open(QIODevice::ReadOnly))
            tkb::Fail("the archive of " + std::to_string(count) + " sprites cannot be written");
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
    if (!f.open(QIODevice::ReadOnly)) tkb::Fail("cannot read " + path.toStdString());
    benchmark::DoNotOptimize(f.readAll());
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        tkb::Fail("cannot write " + path.toStdString());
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

// QSprites::fromFile reads the file, the palettes and every sprite's stored data into the
// document (with the sharing pass); the peer reads the same file into memory. Both sides are
// timed by the processor time they take (each side's medians over calls that last 0.1 s): on a
// busy machine the wall clock counts mostly the time the open waits for a processor (at a load of
// 37 it read 18 to 23 us a sprite for an open whose processor time is 1.5 to 3.3 us). Rounds
// alternate the archives of 1000 and 40 000 sprites (a change of the machine's load hits both
// alike); per sprite at each, and how the time per sprite grows from 1000 to 40 000 against how
// the plain read's grows (linear: 1). The archive of 40 000 sprites is 58 MB, that of 1000
// 1.5 MB: the larger one leaves the processor's caches, which costs the read of its bytes more a
// sprite too (1.6 times) though the read does the same with each byte; the open's instructions a
// sprite are the same at both sizes (5 000 to 5 700).
void BM_OpenArchive(benchmark::State &state) {
    const int small = tkb::Sized(1000, 100), large = tkb::Sized(40000, 1000);
    const int counts[] = {small, large};
    std::map<int, std::vector<double>> open, read;
    bool opened = true;
    for (auto _ : state)
        for (int round = 0; round < tkb::Sized(5, 1); ++round)
            for (int count : counts) {
                const Fixture &f = fixture(count);
                QSprites sprites(nullptr, 0, false);
                tkb::Timing t = tkb::Compare([&] { opened &= sprites.fromFile(f.path); },
                                             [&] { readBytes(f.path); }, 1, 0.1, tkb::Timer::Processor);
                open[count].push_back(t.project / count);
                read[count].push_back(t.peer / count);
            }
    if (!opened) {
        state.SkipWithError("the archive did not open");
        return;
    }
    auto number = [](int count) {
        return count >= 10000 ? std::to_string(count / 1000) + " 000" : std::to_string(count);
    };
    for (int count : counts) {
        const std::string n = number(count);
        tkb::Report(state,
                    {"editor: archive open (QSprites::fromFile), " + n + " sprites (processor time)",
                     "fromFile", "a plain read of the file", "", 0},
                    tkb::Timing{tkb::Median(open[count]), tkb::Median(read[count])}, "per sprite");
    }
    const double growth = tkb::Median(open[large]) / tkb::Median(open[small]);
    const double readGrowth = tkb::Median(read[large]) / tkb::Median(read[small]);
    state.counters["growth"] = growth;
    tkb::ReportRatio(state,
                     {"growth: editor archive open, per sprite at " + number(large) + " over at " +
                          number(small) + " (processor time)",
                      "fromFile:", "a plain read of the file:", "<= 1.5 (flat)", 1.5},
                     growth, readGrowth, "x");
}

void BM_SaveArchive(benchmark::State &state) {
    // an opened archive saved again: the stored sprite data is copied, not re-encoded
    const int count = int(state.range(0));
    const Fixture &f = fixture(count);
    QSprites sprites(nullptr, 0, false);
    if (!sprites.fromFile(f.path)) {
        state.SkipWithError("the archive did not open");
        return;
    }
    const QString out = folder().filePath(QStringLiteral("saved.sff"));
    const QString copy = folder().filePath(QStringLiteral("copy.bin"));
    const double baseline = secondsPerRun([&] { writeBytes(copy, f.bytes); }, 20);
    measure(
        state,
        [&] {
            if (!sprites.toFile(out)) tkb::Fail("the archive cannot be saved");
        },
        baseline, "x_write", f, count);
}

} // namespace

BENCHMARK(BM_OpenArchive)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveArchive)->Arg(tkb::Sized(2000, 200))->Unit(benchmark::kMillisecond);
TKB_MAIN()
