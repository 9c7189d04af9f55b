// The image editor's pen on a 2048 x 2048 indexed canvas of three layers: a
// stroke of 200 moves through the view, each dab followed by the view's
// rebuild of what it shows, against the least any rebuild costs: one fill of
// a picture of the canvas size plus one draw of such a picture. The ratio is
// the number of such whole-canvas passes one dab costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/image/qimagerender.h"
#include "editor/editors/palettes/qpalettewidget.h"

namespace {

constexpr int side = 2048;
constexpr int moves = 200;

// Layers as a sprite has them: the bottom opaque, the upper ones mostly
// transparent (index 0) with opaque and half-transparent marks.
QImage layerPicture(int salt) {
    QImage img(side, side, QImage::Format_Indexed8);
    img.setColorCount(0);
    for (int y = 0; y < side; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            if (salt == 0)
                line[x] = uchar(16 + ((x / 32 + y / 32) % 200));
            else
                line[x] = ((x / 64 + y / 64 + salt) % 5 == 0) ? uchar(salt == 1 ? 5 : 100 + salt) : 0;
        }
    }
    return img;
}

void BM_PenStroke(benchmark::State &state) {
    QPaletteWidget grid;
    ImgEditPalette palette(&grid);
    QRGBPal colours;
    imageEditorDefaultPalette(&colours);
    grid.palette()->setColors(&colours);
    palette.setForeground(200);

    QImageRender render(&palette);
    QRenderWidget host(&render, nullptr);
    render.createTools();
    QImageCanvas &canvas = render.imageCanvas();
    canvas.setFormat(QImageCanvas::Indexed, false);
    canvas.setSize(QSize(side, side), QPoint(0, 0), false);
    QImageLayer *top = nullptr;
    for (int salt : {0, 1, 2}) {
        const QImage picture = layerPicture(salt);
        top = canvas.addLayer(&picture);
    }
    host.resize(800, 600);
    render.setViewMode(false, true);
    render.resize();
    canvas.setZoom(1.0);
    render.setCurrentLayer(top);
    render.setTool(5);

    // a diagonal stroke of 200 moves, 3 pixels apart, in the zoomed pane
    const QRect z = render.zoomedRect();
    const QPoint start(z.left() + 300, z.top() + 300);
    auto stroke = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        render.mousePress(&press);
        for (int i = 1; i <= moves; ++i) {
            const QPointF p(start + QPoint(3 * i, 2 * i));
            QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            render.mouseMove(&move);
        }
        const QPointF end(start + QPoint(3 * moves, 2 * moves));
        QMouseEvent release(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        render.mouseRelease(&release);
        canvas.undoStack().clear();
    };

    QImage target(side, side, QImage::Format_RGB32);
    QImage source(side, side, QImage::Format_RGB32);
    source.fill(Qt::gray);
    auto pass = [&] {
        target.fill(Qt::white);
        QPainter p(&target);
        p.drawImage(0, 0, source);
    };
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(stroke, pass, 5, 0.02);
    // per dab: the stroke's time over its dabs (the press and each move)
    t.project /= moves + 1;
    tkb::Report(state,
                {"editor: pen dab on a 2048x2048 indexed canvas of 3 layers, view rebuilt",
                 "QPenTool move + QImageRender rebuild", "one fill + one draw of the canvas", "<= 8", 8.0,
                 false},
                t, "per dab");
}

} // namespace

BENCHMARK(BM_PenStroke)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = tkb::RunBenchmarks(argc, argv);
    return status;
}
