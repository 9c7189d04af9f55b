// The advanced palette editor's "Generate palette from images": 50 generated
// 512 x 512 PNG pictures read and added to one palette, against reading
// (decoding) the same files alone.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "editor/editors/palettes/palettebatch.h"
#include "editor/imaging/qoctreequantizer.h"
#include "editor/model/pcximage.h"

namespace {

QStringList files;
std::string unwritten; // why the pictures could not be written, empty when they were

// Shaded figures over a gradient, with a little noise: thousands of colours,
// as a painted or photographed picture has.
QImage picture(int seed) {
    QImage img(512, 512, QImage::Format_RGB32);
    quint32 noise = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < 512; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < 512; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int dx = (x + seed * 13) % 128 - 64, dy = (y + seed * 7) % 128 - 64;
            const int shade = (dx * dx + dy * dy) / 40;
            const int n = int(noise >> 29);
            line[x] =
                qRgb((x / 2 + shade + n) & 255, (y / 2 + seed * 5 + n) & 255, (255 - shade + x / 4) & 255);
        }
    }
    return img;
}

// the pictures (fewer in the short mode)
int count() {
    return tkb::Sized(50, 4);
}

// The pictures, in the folder "palette-gen" of the folder the program runs in.
void writePictures() {
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("palette-gen"));
    if (!QDir().mkpath(folder)) {
        unwritten = "cannot make the folder " + folder.toStdString();
        return;
    }
    for (int i = 0; i < count(); ++i) {
        const QString path = QStringLiteral("%1/pic%2.png").arg(folder).arg(i);
        if (!QFileInfo::exists(path) && !picture(i).save(path)) {
            unwritten = "cannot write " + path.toStdString();
            return;
        }
        files << path;
    }
}

void BM_GeneratePalette(benchmark::State &state) {
    if (!unwritten.empty()) {
        tkb::Skip(state, unwritten);
        return;
    }
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(
            [] {
                QOctreeQuantizer quantizer(256, 8);
                for (const QString &f : files)
                    if (!addImageFileColors(quantizer, f))
                        tkb::Fail("cannot read the colours of " + f.toStdString());
                benchmark::DoNotOptimize(quantizer.palette());
            },
            [] {
                for (const QString &f : files)
                    if (loadImage(f).isNull()) tkb::Fail("cannot read " + f.toStdString());
            },
            5, 0.05);
    tkb::Report(state,
                {"editor: palette generated from " + std::to_string(count()) + " PNG files of 512x512",
                 "genPal (read + octree, 256 colours)", "reading the same files", "<= 2", 2.0, false},
                t, "per " + std::to_string(count()) + " files");
}

} // namespace

BENCHMARK(BM_GeneratePalette)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    writePictures();
    return tkb::RunBenchmarks(argc, argv);
}
