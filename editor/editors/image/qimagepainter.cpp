#include "editor/editors/image/qimagepainter.h"

#include <QColor>
#include <QRgb>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepalette.h"

QImagePainter::QImagePainter(QImagePalette *palette, QImageSelection *selection)
    : palette(palette), selection(selection) {}

QImagePainter::~QImagePainter() = default;

bool QImagePainter::contains(QPoint p) const {
    return target && !target->isNull() && p.x() >= 0 && p.y() >= 0 && p.x() < target->width() &&
           p.y() < target->height();
}

bool QImagePainter::inside(int x, int y) const {
    if (!contains(QPoint(x, y))) return false;
    const QImage &mask = selection->maskRef();
    if (x >= mask.width() || y >= mask.height()) return false;
    return !selection->clip || mask.constScanLine(y)[x] >= 1;
}

void QImagePainter::plotBrush(QPoint p) {
    if (!target || target->isNull()) return;
    // the rows and columns of the square that lie in the picture
    const int x1 = std::max(p.x(), 0), y1 = std::max(p.y(), 0);
    const int x2 = int(std::min<qint64>(qint64(p.x()) + brushSize - 1, target->width() - 1));
    const int y2 = int(std::min<qint64>(qint64(p.y()) + brushSize - 1, target->height() - 1));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (inside(x, y) && accepts(x, y)) setPixel(x, y);
}

static int sign(int v) {
    return (v > 0) - (v < 0);
}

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

// Runs of one value along a row, sixteen bytes at a time with SSE2, else a
// machine word at a time (the first pixel of a word is its lowest byte on this
// little-endian platform).
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the run scans read pixels from the low bytes of a word");

#if !defined(__SSE2__)
quint64 repeated(uchar v) {
    return 0x0101010101010101ull * v;
}
quint64 repeated(QRgb v) {
    return (quint64(v) << 32) | v;
}
#else
// Sixteen bytes of pixels compared with v, one bit a byte: set where the byte
// belongs to a pixel equal to v.
template <typename Pixel> int equalBits(const Pixel *at, __m128i v) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    return _mm_movemask_epi8(sizeof(Pixel) == 1 ? _mm_cmpeq_epi8(bytes, v) : _mm_cmpeq_epi32(bytes, v));
}
template <typename Pixel> __m128i splat(Pixel v) {
    return sizeof(Pixel) == 1 ? _mm_set1_epi8(char(v)) : _mm_set1_epi32(int(v));
}
#endif

// The first x in [x, end) whose pixel is not v; end when there is none.
template <typename Pixel> int skipValue(const Pixel *line, int x, int end, Pixel v) {
#if defined(__SSE2__)
    // sixteen bytes at a time, four such blocks at a time while they all match
    constexpr int perBlock = int(16 / sizeof(Pixel));
    const __m128i pattern = splat(v);
    while (x + 4 * perBlock <= end &&
           (equalBits(line + x, pattern) & equalBits(line + x + perBlock, pattern) &
            equalBits(line + x + 2 * perBlock, pattern) & equalBits(line + x + 3 * perBlock, pattern)) ==
               0xFFFF)
        x += 4 * perBlock;
    while (x + perBlock <= end) {
        const int same = equalBits(line + x, pattern);
        if (same != 0xFFFF) return x + int(__builtin_ctz(~same) / sizeof(Pixel));
        x += perBlock;
    }
#else
    constexpr int perWord = int(sizeof(quint64) / sizeof(Pixel));
    const quint64 pattern = repeated(v);
    while (x + perWord <= end) {
        quint64 word;
        std::memcpy(&word, line + x, sizeof(word));
        if (const quint64 d = word ^ pattern) return x + int(__builtin_ctzll(d) / (8 * sizeof(Pixel)));
        x += perWord;
    }
#endif
    while (x < end && line[x] == v)
        ++x;
    return x;
}

// The lowest x' <= x such that the pixels x' to x are all v (x's pixel is v).
template <typename Pixel> int runStart(const Pixel *line, int x, Pixel v) {
#if defined(__SSE2__)
    constexpr int perBlock = int(16 / sizeof(Pixel));
    const __m128i pattern = splat(v);
    while (x >= perBlock && equalBits(line + x - perBlock, pattern) == 0xFFFF)
        x -= perBlock;
#else
    constexpr int perWord = int(sizeof(quint64) / sizeof(Pixel));
    const quint64 pattern = repeated(v);
    while (x >= perWord) {
        quint64 word;
        std::memcpy(&word, line + x - perWord, sizeof(word));
        if (word != pattern) break;
        x -= perWord;
    }
#endif
    while (x > 0 && line[x - 1] == v)
        --x;
    return x;
}

// The first x in [x, end) whose pixel is v; end when there is none.
int findValue(const uchar *line, int x, int end, uchar v) {
    if (x >= end) return end;
    const void *hit = std::memchr(line + x, v, size_t(end - x));
    return hit ? int(static_cast<const uchar *>(hit) - line) : end;
}
int findValue(const QRgb *line, int x, int end, QRgb v) {
#if defined(__SSE2__)
    const __m128i pattern = splat(v);
    while (x + 4 <= end) {
        if (const int same = equalBits(line + x, pattern)) return x + __builtin_ctz(same) / 4;
        x += 4;
    }
#endif
    while (x < end && line[x] != v)
        ++x;
    return x;
}

// The pixels a fill may take: the target's value, inside the picture and the
// mask, and selected while the selection clips (a null mask: everything the
// mask covers is selected). Rows are read in place.
template <typename Pixel> struct FillArea {
    uchar *bits;
    qsizetype bytesPerLine;
    const uchar *maskBits;
    qsizetype maskBytesPerLine;
    int width, height; // the picture and the mask overlap
    Pixel target;

    Pixel *row(int y) const { return reinterpret_cast<Pixel *>(bits + y * bytesPerLine); }
    const uchar *maskRow(int y) const { return maskBits ? maskBits + y * maskBytesPerLine : nullptr; }
    bool takes(const Pixel *line, const uchar *mask, int x) const {
        return line[x] == target && (!mask || mask[x] >= 1);
    }
    // The first x in [x, end) the fill takes, or does not take.
    int nextTaken(const Pixel *line, const uchar *mask, int x, int end) const {
        if (!mask) return findValue(line, x, end, target);
        while (x < end && !takes(line, mask, x))
            ++x;
        return x;
    }
    int nextNotTaken(const Pixel *line, const uchar *mask, int x, int end) const {
        if (!mask) return skipValue(line, x, end, target);
        while (x < end && takes(line, mask, x))
            ++x;
        return x;
    }
    int firstOfRun(const Pixel *line, const uchar *mask, int x) const {
        if (!mask) return runStart(line, x, target);
        while (x > 0 && takes(line, mask, x - 1))
            --x;
        return x;
    }
};

// A span fill: each run taken from the stack grows to the whole run of its row,
// which is painted at once; the rows above and below are searched along the
// run for the runs they continue with, each pushed with how far it was seen to
// reach. The pixels painted are the 4-connected region of the seed, whatever
// the order of the work. Each row is read about once: a run found by the search
// needs no second look for its end when the search saw it end, and the row a
// run was found from is searched again only past the run it was found in
// (which that row's paint took whole).
template <typename Pixel> void spanFill(const FillArea<Pixel> &a, QPoint seed, Pixel colour) {
    struct Run {
        int x, y;         // a pixel of the run
        int end;          // the first x past the run, or where the search stopped (open)
        bool open;        // the run may go on at `end`
        int dy;           // the run was found from row y - dy (0: the seed)
        int from1, from2; // the run of row y - dy it was found from
    };
    std::vector<Run> stack;
    stack.reserve(1024);
    stack.push_back({seed.x(), seed.y(), seed.x(), true, 0, 0, -1});
    while (!stack.empty()) {
        const Run r = stack.back();
        stack.pop_back();
        Pixel *line = a.row(r.y);
        const uchar *mask = a.maskRow(r.y);
        // painted since it was found: a paint takes a whole run, so the rest of
        // it went too; otherwise the run is as it was found
        if (!a.takes(line, mask, r.x)) continue;
        const int x1 = a.firstOfRun(line, mask, r.x);
        const int x2 = (r.open ? a.nextNotTaken(line, mask, r.end, a.width) : r.end) - 1;
        std::fill(line + x1, line + x2 + 1, colour);
        for (int dy : {-1, 1}) {
            const int ny = r.y + dy;
            if (ny < 0 || ny >= a.height) continue;
            const Pixel *next = a.row(ny);
            const uchar *nextMask = a.maskRow(ny);
            // the runs of row ny that meet [from, to]
            auto search = [&](int from, int to) {
                for (int x = a.nextTaken(next, nextMask, from, to + 1); x <= to;
                     x = a.nextTaken(next, nextMask, x, to + 1)) {
                    const int e = a.nextNotTaken(next, nextMask, x, to + 1);
                    stack.push_back({x, ny, e, e == to + 1, dy, x1, x2});
                    x = e;
                }
            };
            if (dy != -r.dy) {
                search(x1, x2);
                continue;
            }
            // back toward the row the run was found from: only past that row's run
            if (x1 < r.from1) search(x1, std::min(x2, r.from1 - 1));
            if (x2 > r.from2) search(std::max(x1, r.from2 + 1), x2);
        }
    }
}

template <typename Pixel>
void fillImage(QImage &image, const QImageSelection &sel, QPoint seed, Pixel colour) {
    const QImage &mask = sel.maskRef();
    FillArea<Pixel> a;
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
    if (a.target == colour) return;
    spanFill(a, seed, colour);
}

} // namespace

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

uchar QIndexPainter::indexAt(QPoint p) {
    return contains(p) ? target->constScanLine(p.y())[p.x()] : 0;
}

bool QIndexPainter::accepts(int x, int y) {
    return remapTable.isEmpty() || remapTable.contains(target->constScanLine(y)[x]);
}

uint QIndexPainter::pixel(int x, int y) {
    return target->constScanLine(y)[x];
}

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

void QRGBAPainter::setPixel(int x, int y) {
    QRgb &px = rgbaAt(target, x, y);
    if (remapTable.isEmpty()) {
        px = colorValue;
        return;
    }
    auto it = remapTable.constFind(palette->indexOf(QColor::fromRgba(px)));
    if (it != remapTable.constEnd()) px = palette->color(it.value());
}
