// The image editor's whole-picture work against the least the same work costs:
// - a 2048 x 2048 true-colour layer made indexed through the editor palette
//   (one palette search per distinct colour) against Qt's own conversion to an
//   8-bit picture with the same colour table;
// - three 2048 x 2048 indexed layers remapped to another palette against a
//   plain pass of a 256-entry lookup table over the same pictures;
// - a flood fill of a 4096 x 4096 indexed and true-colour layer of one colour
//   against QImage::fill of the same picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepainter.h"
#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/palettes/qpalettewidget.h"

namespace {

// The editor palette over its palette grid, with the image editor's default
// colours.
struct EditorPalette {
    QPaletteWidget grid;
    // Takes the address of grid, so grid must stay declared first: members are built in this order
    // and destroyed in reverse, and the palette goes before the grid it points to.
    ImgEditPalette palette{&grid};
    EditorPalette() {
        QRGBPal colours;
        imageEditorDefaultPalette(&colours);
        grid.palette()->setColors(&colours);
        grid.resetHistory();
    }
};

// Null until main has made the QApplication, which the widget inside needs; the benchmarks use it
// unchecked and so must run between its creation and its deletion there.
EditorPalette *editorPalette = nullptr;

// A picture of 2000 colours in 16 x 16 blocks, as a true-colour sprite sheet
// has: many pixels of each colour, some transparent.
QImage trueColourPicture(int side) {
    QImage img(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // The value is constant over a 16 x 16 block and stays in 0 to 1999. The pixel at x =
            // 32, y = 16 gives 2 * 7 + 1 * 13 = 27.
            const quint32 c = quint32(((x / 16) * 7 + (y / 16) * 13) % 2000);
            // Multiplying by a large odd number, with the unsigned product wrapping at 32 bits,
            // throws neighbouring values far apart. The top three bytes become red, green and
            // blue: c = 1 gives 0x9E3779B1, the colour (158, 55, 121). Multiples of 50 become
            // transparent instead.
            const quint32 h = c * 2654435761u;
            line[x] = c % 50 == 0 ? 0u : qRgba(int(h >> 24), int((h >> 16) & 255), int((h >> 8) & 255), 255);
        }
    }
    return img;
}

QImage indexedPicture(int side, int salt) {
    QImage img(side, side, QImage::Format_Indexed8);
    // The picture carries indexes only, with no colour table; whoever shows it must bring the
    // palette.
    img.setColorCount(0);
    for (int y = 0; y < side; ++y) {
        uchar *line = img.scanLine(y);
        // Diagonal steps 4 pixels wide and 8 high, wrapping at 256; the salt shifts every index,
        // so x = 8, y = 16 with salt 85 gives 2 + 2 + 85 = 89.
        for (int x = 0; x < side; ++x)
            line[x] = uchar((x / 4 + y / 8 + salt) & 255);
    }
    return img;
}

// The sides of the pictures (smaller in the short mode), and "<side>x<side>".
int layerSide() {
    return tkb::Sized(2048, 256);
}
int fillSide() {
    return tkb::Sized(4096, 512);
}
std::string sides(int side) {
    return std::to_string(side) + "x" + std::to_string(side);
}

void BM_FormatToIndexed(benchmark::State &state) {
    QImagePalette *pal = &editorPalette->palette;
    QImageCanvas canvas(pal);
    canvas.setFormat(QImageCanvas::RGBA, false);
    canvas.setSize(QSize(layerSide(), layerSide()), QPoint(0, 0), false);
    const QImage source = trueColourPicture(layerSide());
    QImageLayer *layer = canvas.addLayer(&source);
    // Made once, outside the timing, so Qt's side is charged for the conversion alone.
    const QVector<QRgb> table = paletteColorTable(pal);
    QImage peer;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(
            [&] {
                // The round before left the layer indexed and its step on the undo stack. Both are
                // reset so that each round converts the true-colour source again; this reset is
                // part of the measured time.
                canvas.undoStack().clear();
                layer->setImage(source);
                layer->setFormat(QImageCanvas::Indexed, pal);
            },
            [&] { peer = source.convertToFormat(QImage::Format_Indexed8, table); });
    tkb::Report(state,
                {"editor: " + sides(layerSide()) + " true-colour layer to indexed, 2000 colours",
                 "QRasterLayer::setFormat", "QImage::convertToFormat(Indexed8, colour table)", "<= 3", 3.0,
                 false},
                t, "per layer");
}

void BM_RemapLayers(benchmark::State &state) {
    QImagePalette *pal = &editorPalette->palette;
    QImageCanvas canvas(pal);
    canvas.setFormat(QImageCanvas::Indexed, false);
    canvas.setSize(QSize(layerSide(), layerSide()), QPoint(0, 0), false);
    std::vector<QImage> peers;
    for (int salt : {0, 85, 170}) {
        const QImage img = indexedPicture(layerSide(), salt);
        canvas.addLayer(&img);
        // A deep copy, because the lookup pass writes in place: a picture sharing its pixels would
        // be detached by scanLine() inside the timed part.
        peers.push_back(img.copy());
    }
    QRGBAColor oldColours[256];
    pal->colors(oldColours);
    QRGBPal newColours;
    // The new palette is the old one reordered: new entry i is old entry 7 * i mod 256. As 7 is
    // odd, each old colour turns up exactly once.
    for (int i = 0; i < 256; ++i)
        newColours[i] = oldColours[(i * 7) & 255];
    uchar lut[256];
    // The inverse of that order, since 7 * 183 = 1281 = 5 * 256 + 1. Old index 7 maps to 1281 &
    // 255 = 1, and new entry 1 is indeed old entry 7. Changing the 7 above means changing the 183
    // too.
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar((i * 183) & 255);
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(
            [&] {
                for (int i = 0; i < canvas.layers().count(); ++i)
                    canvas.layers().layer(i)->remapColors(oldColours, &newColours);
            },
            [&] {
                // Each round maps what the last one left. The table is a permutation, so no
                // indexes merge and every round has the same work.
                for (QImage &img : peers) {
                    const int w = img.width(), h = img.height();
                    for (int y = 0; y < h; ++y) {
                        uchar *line = img.scanLine(y);
                        for (int x = 0; x < w; ++x)
                            line[x] = lut[line[x]];
                    }
                }
            });
    tkb::Report(state,
                {"editor: remap of 3 indexed layers of " + sides(layerSide()) + " to another palette",
                 "QRasterLayer::remapColors", "256-entry lookup table pass", "<= 1.2", 1.2, false},
                t, "per remap");
}

void floodFill(benchmark::State &state, int format) {
    QImagePalette *pal = &editorPalette->palette;
    QImageCanvas canvas(pal);
    canvas.setFormat(format, false);
    canvas.setSize(QSize(fillSide(), fillSide()), QPoint(0, 0), false);
    QImageLayer *layer = canvas.addLayer(nullptr);
    canvas.setCurrentLayer(layer);
    // Same size and format as the layer but with its own pixels, so QImage::fill neither touches
    // the layer nor pays for a detach.
    QImage peer = layer->image().copy();
    // Odd turns fill with index 200, even ones with 1, so each fill meets a layer of the other
    // colour and has to change every pixel. The sides count separately, so neither depends on how
    // often the other runs.
    int turn = 0, peerTurn = 0;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(
            [&] {
                QImagePainter *painter = canvas.painter();
                painter->setColor(uchar(++turn & 1 ? 200 : 1));
                painter->floodFill(QPoint(fillSide() / 2, fillSide() / 2));
            },
            [&] {
                const uchar index = uchar(++peerTurn & 1 ? 200 : 1);
                // fill(uint) takes the raw pixel value: the ARGB colour for a 32-bit picture, the
                // index for an 8-bit one.
                peer.fill(format == QImageCanvas::RGBA ? uint(pal->color(index)) : uint(index));
            });
    // the last fill reached the corner
    const QImage &filled = layer->image();
    // turn still holds the number of the last fill, so its parity tells which colour must now be
    // in the layer.
    const uint want =
        format == QImageCanvas::RGBA ? uint(pal->color(uchar(turn & 1 ? 200 : 1))) : uint(turn & 1 ? 200 : 1);
    // The fill starts in the middle, so the corner is among the last places it reaches. A fill
    // that stopped short ends as an error here instead of being reported with a flattering ratio.
    if ((format == QImageCanvas::RGBA ? uint(filled.pixel(0, 0)) : uint(filled.pixelIndex(0, 0))) != want) {
        state.SkipWithError("the flood fill did not fill the layer");
        return;
    }
    tkb::Report(state,
                {"editor: flood fill of a " + sides(fillSide()) + " " +
                     (format == QImageCanvas::RGBA ? "true-colour" : "indexed") + " layer of one colour",
                 "QImagePainter::floodFill", "QImage::fill", "<= 10", 10.0, false},
                t, "per fill");
}

void BM_FloodFillIndexed(benchmark::State &state) {
    floodFill(state, QImageCanvas::Indexed);
}

void BM_FloodFillRGBA(benchmark::State &state) {
    floodFill(state, QImageCanvas::RGBA);
}

} // namespace

// One iteration each: the loops keep only the last result of tkb::Compare, so further iterations
// would be timed and thrown away.
BENCHMARK(BM_FormatToIndexed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapLayers)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillIndexed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillRGBA)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed; a
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    editorPalette = new EditorPalette;
    const int status = tkb::RunBenchmarks(argc, argv);
    // Deleted while app still exists, as a widget must not outlive the QApplication.
    delete editorPalette;
    return status;
}
