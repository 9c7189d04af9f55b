/*
 * Paints into a picture of 8-bit palette indices or 32-bit colours: a square brush, a line made of
 * brush squares, and a flood fill. The base painter does the geometry and the limits, while two
 * derived painters decide how a pixel is read, tested and written. A brush pixel passes inside()
 * for the picture and the selection, then accepts() for the remap table, and only then reaches
 * setPixel(). The fill bypasses these calls and works on the rows directly.
 */
#include "editor/editors/qimagepainter.h"

#include <QColor>
#include <QRgb>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/editors/qimagecanvas.h"
#include "editor/editors/qimagepalette.h"

QImagePainter::QImagePainter(QImagePalette *palette, QImageSelection *selection)
    : palette(palette), selection(selection) {}

QImagePainter::~QImagePainter() = default;

bool QImagePainter::contains(QPoint p) const {
    return target && !target->isNull() && p.x() >= 0 && p.y() >= 0 && p.x() < target->width() &&
           p.y() < target->height();
}

// The mask's size is tested on its own: a pixel past its edge is refused even when the selection
// does not clip.
bool QImagePainter::inside(int x, int y) const {
    if (!contains(QPoint(x, y))) return false;
    const QImage &mask = selection->maskRef();
    if (x >= mask.width() || y >= mask.height()) return false;
    return !selection->clip || mask.constScanLine(y)[x] >= 1;
}

// The point is the top left corner of the square, not its centre. With brushSize 3 at (-1, 5) in a
// large picture, columns 0 to 1 and rows 5 to 7 are visited.
void QImagePainter::plotBrush(QPoint p) {
    if (!target || target->isNull()) return;
    // the rows and columns of the square that lie in the picture
    const int x1 = std::max(p.x(), 0), y1 = std::max(p.y(), 0);
    // Summed in 64 bits, so that a point near the largest int cannot overflow before the cut to
    // the last column.
    const int x2 = int(std::min<qint64>(qint64(p.x()) + brushSize - 1, target->width() - 1));
    const int y2 = int(std::min<qint64>(qint64(p.y()) + brushSize - 1, target->height() - 1));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (inside(x, y) && accepts(x, y)) setPixel(x, y);
}

static int sign(int v) {
    return (v > 0) - (v < 0);
}

// Integer stepping: the longer axis moves at every step, the other when the error reaches the
// longer length. From (0,0) to (4,2) the error starts at 2 and the squares land on (0,0), (1,1),
// (2,1), (3,2) and (4,2). Equal ends give one square.
void QImagePainter::drawLine(QPoint a, QPoint b) {
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    const int adx = std::abs(dx), ady = std::abs(dy);
    const int sx = sign(dx), sy = sign(dy);
    int x = a.x(), y = a.y();
    plotBrush(a);
    if (adx < ady) {
        int err = ady >> 1;
        for (int i = 0; i < ady; ++i) {
            err += adx;
            if (err >= ady) {
                err -= ady;
                x += sx;
            }
            y += sy;
            plotBrush(QPoint(x, y));
        }
    } else {
        int err = adx >> 1;
        for (int i = 0; i < adx; ++i) {
            err += ady;
            if (err >= adx) {
                err -= adx;
                y += sy;
            }
            x += sx;
            plotBrush(QPoint(x, y));
        }
    }
}

namespace {

// The pixels a fill may take: the target's value, inside the picture and the
// mask, and selected while the selection clips. Rows are read in place.
template <typename Pixel> struct FillArea {
    uchar *bits;
    qsizetype bytesPerLine;
    // Null when the selection sets no limit; takes() then compares the pixel value alone.
    const uchar *maskBits;
    qsizetype maskBytesPerLine;
    int width, height; // the picture and the mask overlap
    Pixel target;

    Pixel *row(int y) const { return reinterpret_cast<Pixel *>(bits + y * bytesPerLine); }
    const uchar *maskRow(int y) const { return maskBits ? maskBits + y * maskBytesPerLine : nullptr; }
    static bool takes(const Pixel *line, const uchar *mask, int x, Pixel target) {
        return line[x] == target && (!mask || mask[x] >= 1);
    }
};

// A span fill: each point taken from the stack grows into the run of its row,
// which is painted at once; the rows above and below are searched along the
// run for the runs they continue with, one point per run. The pixels painted
// are the 4-connected region of the seed, whatever the order of the work.
template <typename Pixel> void spanFill(const FillArea<Pixel> &a, QPoint seed, Pixel colour) {
    std::vector<QPoint> stack;
    stack.reserve(1024);
    stack.push_back(seed);
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const int y = p.y();
        Pixel *line = a.row(y);
        const uchar *mask = a.maskRow(y);
        // A run filled since this point was pushed may have covered it, and it then no longer
        // holds the target value.
        if (!FillArea<Pixel>::takes(line, mask, p.x(), a.target)) continue;
        int x1 = p.x(), x2 = p.x();
        while (x1 > 0 && FillArea<Pixel>::takes(line, mask, x1 - 1, a.target))
            --x1;
        while (x2 < a.width - 1 && FillArea<Pixel>::takes(line, mask, x2 + 1, a.target))
            ++x2;
        std::fill(line + x1, line + x2 + 1, colour);
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= a.height) continue;
            const Pixel *next = a.row(ny);
            const uchar *nextMask = a.maskRow(ny);
            // Only x1 to x2 is searched; what a run has outside is found when its point is taken.
            // For a run 3 to 7 with matches at 2 to 4 and 6 in the next row, 3 and 6 are pushed,
            // and 3 later grows left to 2.
            int x = x1;
            while (x <= x2) {
                while (x <= x2 && !FillArea<Pixel>::takes(next, nextMask, x, a.target))
                    ++x;
                if (x > x2) break;
                stack.push_back(QPoint(x, ny));
                while (x <= x2 && FillArea<Pixel>::takes(next, nextMask, x, a.target))
                    ++x;
            }
        }
    }
}

template <typename Pixel>
void fillImage(QImage &image, const QImageSelection &sel, QPoint seed, Pixel colour) {
    const QImage &mask = sel.maskRef();
    FillArea<Pixel> a;
    // bits() detaches a shared image first, so the row pointers lead to this image's own pixels.
    a.bits = image.bits();
    a.bytesPerLine = image.bytesPerLine();
    // an unclipped selection, or one that selects everything, does not limit
    // the fill inside the mask
    const bool clips = sel.clip && !sel.selectsAll();
    a.maskBits = clips ? mask.constBits() : nullptr;
    a.maskBytesPerLine = mask.bytesPerLine();
    a.width = std::min(image.width(), mask.width());
    a.height = std::min(image.height(), mask.height());
    if (seed.x() >= a.width || seed.y() >= a.height) return;
    a.target = reinterpret_cast<const Pixel *>(image.constScanLine(seed.y()))[seed.x()];
    // Painted pixels are told from open ones by their value alone, so filling with the colour
    // already there would never end.
    if (a.target == colour) return;
    spanFill(a, seed, colour);
}

} // namespace

// The remap table and the brush size play no part in a fill, and a picture of another depth than 8
// or 32 is left as it is.
void QImagePainter::floodFill(QPoint seed) {
    if (!contains(seed)) return;
    if (target->depth() == 8)
        fillImage<uchar>(*target, *selection, seed, uchar(colorValue));
    else if (target->depth() == 32)
        fillImage<QRgb>(*target, *selection, seed, QRgb(colorValue));
}

// ---------------------------------------------------------------------------

void QIndexPainter::setColor(uchar index) {
    colorValue = index;
}

// 0 is also a valid index, so the result alone does not tell a point outside the picture.
uchar QIndexPainter::indexAt(QPoint p) {
    return contains(p) ? target->constScanLine(p.y())[p.x()] : 0;
}

bool QIndexPainter::accepts(int x, int y) {
    return remapTable.isEmpty() || remapTable.contains(target->constScanLine(y)[x]);
}

uint QIndexPainter::pixel(int x, int y) {
    return target->constScanLine(y)[x];
}

// With a remap table the current colour is not used: a table of 5 to 9 turns index 5 into 9 and
// leaves the other indices alone.
void QIndexPainter::setPixel(int x, int y) {
    uchar &px = target->scanLine(y)[x];
    if (remapTable.isEmpty()) {
        px = uchar(colorValue);
        return;
    }
    auto it = remapTable.constFind(px);
    if (it != remapTable.constEnd()) px = it.value();
}

// ---------------------------------------------------------------------------

static QRgb &rgbaAt(QImage *image, int x, int y) {
    return reinterpret_cast<QRgb *>(image->scanLine(y))[x];
}

// The colour is looked up once, here; after a change of the palette the painter keeps the old
// value until setColor() is called again.
void QRGBAPainter::setColor(uchar index) {
    colorValue = palette->color(index);
}

uchar QRGBAPainter::indexAt(QPoint p) {
    if (!contains(p)) return 0;
    return palette->indexOf(
        QColor::fromRgba(reinterpret_cast<const QRgb *>(target->constScanLine(p.y()))[p.x()]));
}

bool QRGBAPainter::accepts(int x, int y) {
    if (remapTable.isEmpty()) return true;
    return remapTable.contains(palette->indexOf(QColor::fromRgba(rgbaAt(target, x, y))));
}

uint QRGBAPainter::pixel(int x, int y) {
    return reinterpret_cast<const QRgb *>(target->constScanLine(y))[x];
}

// The remap table holds palette indices, so the pixel's colour is turned into an index, mapped,
// and turned back into a colour.
void QRGBAPainter::setPixel(int x, int y) {
    QRgb &px = rgbaAt(target, x, y);
    if (remapTable.isEmpty()) {
        px = colorValue;
        return;
    }
    auto it = remapTable.constFind(palette->indexOf(QColor::fromRgba(px)));
    if (it != remapTable.constEnd()) px = palette->color(it.value());
}
