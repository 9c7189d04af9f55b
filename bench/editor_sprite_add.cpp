// The sprites editor's Add: four PNG pictures of 2000 x 2000 added to an
// archive (read, stored, numbered, one undo step), true-colour and indexed,
// against reading (decoding) the same files alone.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include "bench/bench_table.h"
#include "editor/editors/sprites/spriteedits.h"
#include "editor/model/pcximage.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"

namespace {

constexpr int side = 2000;
bool failed = false; // the program says so in its exit status

// Shaded figures over a gradient with a little noise, as a painted picture
// has: true colour, or its first 256 shades as an indexed picture.
QImage picture(int seed, bool indexed) {
    QImage img(side, side, QImage::Format_RGB32);
    quint32 noise = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int dx = (x + seed * 13) % 256 - 128, dy = (y + seed * 7) % 256 - 128;
            const int shade = (dx * dx + dy * dy) / 160;
            const int n = int(noise >> 30);
            line[x] =
                qRgb((x / 8 + shade + n) & 255, (y / 8 + seed * 5 + n) & 255, (255 - shade + x / 16) & 255);
        }
    }
    if (!indexed) return img;
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, (i * 3) & 255, 255 - i);
    return img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

// The pictures, in the folder "sprite-add" of the folder the program runs in.
QStringList writePictures(bool indexed) {
    const QString folder =
        QDir::current().absoluteFilePath(QStringLiteral("sprite-add/%1").arg(indexed ? "indexed" : "rgb"));
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral("%1/pic%2.png").arg(folder).arg(i);
        if (!QFileInfo::exists(path)) picture(i, indexed).save(path);
        files << path;
    }
    return files;
}

void BM_AddSprites(benchmark::State &state) {
    const bool indexed = state.range(0) != 0;
    const QStringList files = writePictures(indexed);
    // the Add dialog as it opens: group 0 from index 0, the sprite's own palette
    const AddSprOptions options;
    int added = 0;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(
            [&] {
                // the archive of a new project, its cache as the settings make it
                QProject project(tarkoModel()->settings[QStringLiteral("cache_type")].toInt(),
                                 tarkoModel()->settings[QStringLiteral("cache_compression")].toBool());
                spriteedits::addSprites(project.sprites(), 0, files, &options, nullptr);
                added = project.sprites()->count();
            },
            [&] {
                for (const QString &f : files)
                    benchmark::DoNotOptimize(loadImage(f));
            },
            3, 0.05);
    if (added != files.size()) {
        state.SkipWithError("the pictures were not added");
        failed = true;
        return;
    }
    // the add reads each file and stores its pixels compressed in the archive's cache
    tkb::Report(state,
                {indexed ? "editor: Add of 4 indexed PNG pictures of 2000x2000"
                         : "editor: Add of 4 true-colour PNG pictures of 2000x2000",
                 "addSprites (read, store, one undo step)", "reading the same files",
                 indexed ? "<= 4" : "<= 6", indexed ? 4.0 : 6.0, false},
                t, "per 4 files");
}

} // namespace

BENCHMARK(BM_AddSprites)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStreamCache::registerCacheFilters();
    tarkoModel()->loadDefaults();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
