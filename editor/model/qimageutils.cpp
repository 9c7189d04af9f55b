/*
 * Works on QImage pixels directly, read as one byte each for indexed images and as one 32-bit QRgb
 * otherwise. Resizing enters through resizeImage(), whose mode picks nearest, bilinear or a
 * magnifier (EPX or HQ). A magnifier enlarges by 2, 3 or 4, then finish() calls resizeImage()
 * again to reach the exact size. Blending needs the palette for an indexed image, because indices
 * cannot be averaged, and the blended colour is mapped back to its nearest entry. Failure shows as
 * a null or empty result, or false, so callers must test for it.
 */
#include "editor/model/qimageutils.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/scalers/hqx.h"

// The formats whose pixels imageContentRect() can read as a byte or as a QRgb; it must refuse any
// other layout.
static bool supported(QImage::Format f) {
    return f == QImage::Format_Indexed8 || f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

// Both target sides must lie in 1 to 32767. The source only has to be non-null: its format is not
// tested here.
static bool validTarget(const QImage &image, const QSize &size) {
    return !image.isNull() && size.width() > 0 && size.height() > 0 && size.width() <= 32767 &&
           size.height() <= 32767;
}

// Makes a deep copy, so the bytes outlive the image. Row padding is included: in an image QImage
// allocated itself, rows are 4-byte aligned, so 5 indexed pixels take 8 bytes.
QByteArray imageBytes(const QImage &image) {
    if (image.isNull()) return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
}

// Content is any index but 0 in an indexed image, and any value that differs from the top left
// pixel in a 32-bit one. The corners of the result are inclusive.
QRect imageContentRect(const QImage &image) {
    if (image.isNull() || !supported(image.format())) return QRect(QPoint(0, 0), QPoint(-1, -1));
    // Inverted start values: if no pixel is content, left stays 100000 and right 0, and
    // imageCropRect() recognises a blank image by that.
    int left = 100000, top = 100000, right = 0, bottom = 0;
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const QRgb corner = indexed ? 0 : reinterpret_cast<const QRgb *>(image.constScanLine(0))[0];
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            bool content = indexed ? line[x] != 0 : reinterpret_cast<const QRgb *>(line)[x] != corner;
            if (content) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Crops in place and sets `offset` to where the new top left corner lay in the old image. Content
// in columns 2 to 5 and rows 3 to 7 gives offset (2, 3) and a 4 x 5 image. On false, both
// arguments are unchanged.
bool imageCropRect(QImage &image, QPoint &offset) {
    QRect r = imageContentRect(image);
    if (r.isNull() || r.left() > r.right() || r.top() > r.bottom()) return false;
    if (r.left() <= 0 && r.top() <= 0 && r.right() >= image.width() - 1 && r.bottom() >= image.height() - 1)
        return false;
    offset = QPoint(r.left(), r.top());
    image = image.copy(r);
    return true;
}

// Takes the angle in radians and rotates about the top left corner; the result is as large as the
// box around the rotated image.
QImage rotateImage(const QImage &image, float angle, quint32 background) {
    if (image.isNull()) return QImage();
    const float c = std::cos(angle), s = std::sin(angle);
    const int w = image.width(), h = image.height();
    // The four corners after rotation. A 10 x 4 image turned by 90 degrees gives xs 0, 0, -4, -4
    // and ys 0, 10, 0, 10, so the result is 4 x 10 and minX is -4.
    const int xs[4] = {0, int(w * c), int(-h * s), int(w * c - h * s)};
    const int ys[4] = {0, int(w * s), int(h * c), int(h * c + w * s)};
    const int minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    const int minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    if (maxX - minX <= 0 || maxY - minY <= 0) return QImage();
    QImage dst(maxX - minX, maxY - minY, image.format());
    if (dst.isNull()) return QImage();
    const bool indexed = image.format() == QImage::Format_Indexed8;
    // The loop below writes indexed pixels only where the source covers them, so the background
    // has to be there first. The 32-bit branch writes it pixel by pixel.
    if (indexed) dst.fill(uint(background & 0xFF));
    for (int y = 0; y < dst.height(); ++y) {
        uchar *out = dst.scanLine(y);
        for (int x = 0; x < dst.width(); ++x) {
            const int X = x + minX, Y = y + minY;
            // Applies the inverse rotation to each target pixel. Going from target to source
            // leaves no holes, which moving source pixels forward could do.
            const int sx = int(X * c + Y * s), sy = int(Y * c - X * s);
            const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
            if (indexed) {
                if (inside) out[x] = image.constScanLine(sy)[sx];
            } else {
                reinterpret_cast<QRgb *>(out)[x] =
                    inside ? reinterpret_cast<const QRgb *>(image.constScanLine(sy))[sx] : background;
            }
        }
    }
    return dst;
}

// Modes 2 and 3 are EPX, 4 and 5 HQ; the odd one of each pair ends with a bilinear step, the even
// one with a nearest step. An unknown mode gives a null image.
QImage resizeImage(const QImage &image, const QSize &size, const QRGBPal *pal, int mode) {
    if (!validTarget(image, size)) return QImage();
    switch (mode) {
    case 0:
        return resizeNearest(image, size);
    case 1:
        return resizeBilinear(image, size, pal);
    case 2:
        return resizeEPX(image, size, pal, false);
    case 3:
        return resizeEPX(image, size, pal, true);
    case 4:
        return resizeHQ(image, size, pal, false);
    case 5:
        return resizeHQ(image, size, pal, true);
    default:
        return QImage();
    }
}

QImage resizeNearest(const QImage &image, const QSize &size) {
    if (!validTarget(image, size)) return QImage();
    QImage dst(size, image.format());
    if (dst.isNull()) return QImage();
    // Source step in 16.16 fixed point. The added 1 makes up for the truncated division: from 2 to
    // 6 pixels the step is 21846, so x = 3 reaches 65538 and source pixel 1, where 21845 would
    // give 65535 and pixel 0. The 64-bit product is needed because width * 65536 overflows an int
    // from 32768 pixels on.
    const quint32 xStep = quint32((qint64(image.width()) * 65536) / size.width() + 1);
    const quint32 yStep = quint32((qint64(image.height()) * 65536) / size.height() + 1);
    const int bpp = image.format() == QImage::Format_Indexed8 ? 1 : 4;
    for (int y = 0; y < size.height(); ++y) {
        // The added 1 builds up over a long row, hence the limit: from 1 to 257 pixels the step is
        // 256, and position 256 would give source pixel 1, past the end.
        int sy = std::min(image.height() - 1, int((quint64(y) * yStep) >> 16));
        const uchar *src = image.constScanLine(sy);
        uchar *out = dst.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            int sx = std::min(image.width() - 1, int((quint64(x) * xStep) >> 16));
            std::memcpy(out + x * bpp, src + sx * bpp, size_t(bpp));
        }
    }
    return dst;
}

// Blends the four source pixels around each scaled position, alpha included. A row of 100, 200
// widened to 4 pixels becomes 100, 150, 200, 200.
QImage resizeBilinear(const QImage &image, const QSize &size, const QRGBPal *pal) {
    if (!validTarget(image, size)) return QImage();
    const bool indexed = image.format() == QImage::Format_Indexed8;
    if (indexed && !pal) return QImage();
    QImage dst(size, image.format());
    if (dst.isNull()) return QImage();
    QRGBPalette finder(const_cast<QRGBPal *>(pal));
    const double sx = double(image.width()) / size.width(), sy = double(image.height()) / size.height();
    auto colorAt = [&](int x, int y) -> QRGBAColor {
        if (indexed) return (*pal)[image.constScanLine(y)[x]];
        return QRGBAColor::fromQRgb(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
    };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            double fx = x * sx, fy = y * sy;
            int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
            x0 = std::min(x0, image.width() - 1);
            y0 = std::min(y0, image.height() - 1);
            // At the right and bottom edges the neighbour is the pixel itself, so nothing is read
            // outside the image.
            int x1 = x0 + 1 < image.width() ? x0 + 1 : x0, y1 = y0 + 1 < image.height() ? y0 + 1 : y0;
            double dx = fx - x0, dy = fy - y0;
            QRGBAColor c00 = colorAt(x0, y0), c10 = colorAt(x1, y0), c01 = colorAt(x0, y1),
                       c11 = colorAt(x1, y1);
            // Blends along x in the upper row (a, b) and the lower row (c, d), then along y. Each
            // stage drops the fraction.
            auto mix = [&](quint8 a, quint8 b, quint8 c, quint8 d) {
                int top = int(a * (1 - dx) + b * dx) & 0xFF;
                int bottom = int(c * (1 - dx) + d * dx) & 0xFF;
                return quint8(int(bottom * dy + top * (1 - dy)));
            };
            QRGBAColor r(
                mix(c00.red, c10.red, c01.red, c11.red), mix(c00.green, c10.green, c01.green, c11.green),
                mix(c00.blue, c10.blue, c01.blue, c11.blue), mix(c00.alpha, c10.alpha, c01.alpha, c11.alpha));
            if (indexed)
                dst.scanLine(y)[x] = finder.nearestColor(r);
            else
                reinterpret_cast<QRgb *>(dst.scanLine(y))[x] = r.toQRgb();
        }
    }
    return dst;
}

// Coordinates outside the image take the nearest edge pixel, so the scalers can ask for neighbours
// at the border without tests of their own.
template <class T> static T pixelAt(const QImage &img, int x, int y) {
    x = std::clamp(x, 0, img.width() - 1);
    y = std::clamp(y, 0, img.height() - 1);
    return reinterpret_cast<const T *>(img.constScanLine(y))[x];
}

// EPX doubling: each pixel P becomes a 2 x 2 block, and a corner takes the colour of its two
// adjacent neighbours when they agree. With A = L = 1 and P = R = B = 0, only the top left corner
// becomes 1.
template <class T> static QImage scale2x(const QImage &src, QImage::Format format) {
    QImage dst(src.width() * 2, src.height() * 2, format);
    if (dst.isNull()) return QImage();
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            T P = pixelAt<T>(src, x, y), A = pixelAt<T>(src, x, y - 1), L = pixelAt<T>(src, x - 1, y),
              R = pixelAt<T>(src, x + 1, y), B = pixelAt<T>(src, x, y + 1);
            T e0 = P, e1 = P, e2 = P, e3 = P;
            // Equal opposite neighbours mean a straight line or a flat area, not a corner; the
            // block then stays plain P.
            if (!(A == B || L == R)) {
                e0 = L == A ? L : P;
                e1 = A == R ? R : P;
                e2 = L == B ? L : P;
                e3 = B == R ? R : P;
            }
            T *r0 = reinterpret_cast<T *>(dst.scanLine(2 * y)),
              *r1 = reinterpret_cast<T *>(dst.scanLine(2 * y + 1));
            r0[2 * x] = e0, r0[2 * x + 1] = e1, r1[2 * x] = e2, r1[2 * x + 1] = e3;
        }
    return dst;
}

template <class T> static QImage scale3x(const QImage &src, QImage::Format format) {
    QImage dst(src.width() * 3, src.height() * 3, format);
    if (dst.isNull()) return QImage();
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            T A = pixelAt<T>(src, x - 1, y - 1), B = pixelAt<T>(src, x, y - 1),
              C = pixelAt<T>(src, x + 1, y - 1);
            T D = pixelAt<T>(src, x - 1, y), E = pixelAt<T>(src, x, y), F = pixelAt<T>(src, x + 1, y);
            T G = pixelAt<T>(src, x - 1, y + 1), H = pixelAt<T>(src, x, y + 1),
              I = pixelAt<T>(src, x + 1, y + 1);
            T o[9] = {E, E, E, E, E, E, E, E, E};
            if (!(B == H || D == F)) {
                o[0] = D == B ? D : E;
                // An edge cell also needs the centre to differ from the far diagonal. With D = B =
                // 1 and E = F = H = 0, the top middle cell becomes 1 if C is 1 but stays 0 if C is
                // 0.
                o[1] = ((D == B && E != C) || (B == F && E != A)) ? B : E;
                o[2] = B == F ? F : E;
                o[3] = ((D == B && E != G) || (D == H && E != A)) ? D : E;
                o[4] = E;
                o[5] = ((B == F && E != I) || (H == F && E != C)) ? F : E;
                o[6] = D == H ? D : E;
                o[7] = ((D == H && E != I) || (H == F && E != G)) ? H : E;
                o[8] = H == F ? F : E;
            }
            for (int r = 0; r < 3; ++r) {
                T *line = reinterpret_cast<T *>(dst.scanLine(3 * y + r));
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] = o[r * 3 + c];
            }
        }
    return dst;
}

// The scalers read 4 bytes per pixel; formats that are 32-bit already pass through, so the result
// keeps them.
static QImage to32(const QImage &image) {
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
        image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Needs no palette, because EPX only copies existing pixels. It compares indices, so two entries
// of the same colour count as different.
QImage scale2xIndexed(const QImage &image) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) return QImage();
    return scale2x<quint8>(image, QImage::Format_Indexed8);
}
QImage scale2xRGBA(const QImage &image) {
    if (image.isNull()) return QImage();
    QImage src = to32(image);
    return scale2x<quint32>(src, src.format());
}
QImage scale3xIndexed(const QImage &image) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) return QImage();
    return scale3x<quint8>(image, QImage::Format_Indexed8);
}
QImage scale3xRGBA(const QImage &image) {
    if (image.isNull()) return QImage();
    QImage src = to32(image);
    return scale3x<quint32>(src, src.format());
}

// The larger of the two ratios, so that the magnified image covers the target in both directions
// as long as the factor is at most 4.
static float scaleFactor(const QImage &image, const QSize &size) {
    return std::max(float(size.height()) / float(image.height()), float(size.width()) / float(image.width()));
}

// Brings a magnified image to the exact size. A null image passes through, which carries a failed
// magnification to the caller.
static QImage finish(const QImage &magnified, const QSize &size, const QRGBPal *pal, bool bilinear) {
    if (magnified.isNull() || magnified.size() == size) return magnified;
    return resizeImage(magnified, size, pal, bilinear ? 1 : 0);
}

// From 40 x 30 to 100 x 90 the ratios are 2.5 and 3, so the factor is 3: the image is tripled to
// 120 x 90 and then reduced. A shrinking target is doubled first as well.
QImage resizeEPX(const QImage &image, const QSize &size, const QRGBPal *pal, bool bilinear) {
    if (!validTarget(image, size)) return QImage();
    const float factor = scaleFactor(image, size);
    const bool indexed = image.format() == QImage::Format_Indexed8;
    QImage m;
    if (factor > 3)
        m = indexed ? scale2xIndexed(scale2xIndexed(image)) : scale2xRGBA(scale2xRGBA(image));
    else if (factor > 2)
        m = indexed ? scale3xIndexed(image) : scale3xRGBA(image);
    else
        m = indexed ? scale2xIndexed(image) : scale2xRGBA(image);
    return finish(m, size, pal, bilinear);
}

// HQ magnification works on 32-bit colours, so an indexed image is expanded through the palette
// first and matched to it again afterwards.
QImage resizeHQ(const QImage &image, const QSize &size, const QRGBPal *pal, bool bilinear) {
    if (!validTarget(image, size)) return QImage();
    const bool indexed = image.format() == QImage::Format_Indexed8;
    if (indexed && !pal) return QImage();
    const float factor = scaleFactor(image, size);
    QImage work = image;
    if (indexed) {
        QVector<QRgb> table;
        palToColorTable(pal, table);
        // Setting the table detaches `work` from the caller's image, which stays as it was.
        work.setColorTable(table);
    }
    work = work.convertToFormat(QImage::Format_ARGB32);
    const int w = work.width(), h = work.height();
    // Rows are packed without padding; the last argument of the hq calls is the matching row size
    // of the output in bytes, w * n * 4.
    std::vector<quint32> src(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&src[size_t(y) * size_t(w)], work.constScanLine(y), size_t(w) * 4);
    const int n = factor > 3 ? 4 : factor > 2 ? 3 : 2;
    std::vector<quint32> dst(size_t(w) * n * size_t(h) * n);
    if (n == 4)
        hq4x(src.data(), dst.data(), w, h, w * 4 * 4);
    else if (n == 3)
        hq3x(src.data(), dst.data(), w, h, w * 3 * 4);
    else
        hq2x(src.data(), dst.data(), w, h, w * 2 * 4);
    QImage m(w * n, h * n, image.format());
    if (m.isNull()) return QImage();
    QRGBPalette finder(const_cast<QRGBPal *>(pal));
    for (int y = 0; y < h * n; ++y) {
        const quint32 *row = &dst[size_t(y) * size_t(w) * n];
        // Magnified pixels can have blended colours that the palette lacks, so indexed output
        // looks up the nearest entry for each.
        if (indexed) {
            uchar *out = m.scanLine(y);
            for (int x = 0; x < w * n; ++x)
                out[x] = finder.nearestColor(QRGBAColor::fromQRgb(row[x]));
        } else {
            std::memcpy(m.scanLine(y), row, size_t(w) * n * 4);
        }
    }
    return finish(m, size, pal, bilinear);
}

// Qt matches the whole image to the palette first; a second pass then corrects opaque pixels that
// landed on index 0.
QImage convertToIndexed(const QImage &image, const QRGBPal *pal) {
    if (image.isNull() || !pal) return QImage();
    // Palette alpha counts only if the source can be transparent: it is ARGB32, or its colour
    // table has an entry below 255. Otherwise all 256 entries are made opaque.
    bool alpha = image.format() == QImage::Format_ARGB32;
    if (image.format() == QImage::Format_Indexed8)
        for (QRgb c : image.colorTable())
            if (qAlpha(c) < 255) alpha = true;
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i) {
        const QRGBAColor &c = (*pal)[i];
        table.append(qRgba(c.red, c.green, c.blue, alpha ? c.alpha : 255));
    }
    QImage argb =
        image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed = argb.convertToFormat(QImage::Format_Indexed8, table);
    if (indexed.isNull()) return indexed;
    // The nearest colour may be colour 0, which the game leaves transparent: an
    // opaque pixel of another colour would vanish. It takes the nearest of the
    // others instead.
    const QRGBAColor &transparent = (*pal)[0];
    const QRGBPalette finder(const_cast<QRGBPal *>(pal));
    // Remembers the replacement for each colour, so the palette is searched once per distinct
    // colour rather than once per pixel.
    QHash<QRgb, uchar> others;
    for (int y = 0; y < indexed.height(); ++y) {
        uchar *out = indexed.scanLine(y);
        const QRgb *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < indexed.width(); ++x) {
            const QRgb p = in[x];
            // Left as they are: pixels not on index 0, pixels that are not fully opaque, and
            // pixels of exactly colour 0's RGB.
            if (out[x] != 0 || qAlpha(p) != 255 ||
                (qRed(p) == transparent.red && qGreen(p) == transparent.green &&
                 qBlue(p) == transparent.blue))
                continue;
            auto found = others.constFind(p);
            if (found == others.constEnd())
                found = others.insert(p, finder.nearestColor(QRGBAColor::fromQRgb(p), 1));
            out[x] = *found;
        }
    }
    return indexed;
}

// Finds each connected figure, diagonal contact included, and returns its bounding box; the top
// left pixel defines the background. Figures are erased as they are found, which is why `sheet` is
// taken by value: the first write detaches it from the caller's image. Pixels at (2, 2) and (3, 3)
// form one figure.
QList<QRect> findSpriteRects(QImage sheet) {
    QList<QRect> out;
    if (sheet.isNull() || sheet.format() != QImage::Format_Indexed8) return out;
    const int w = sheet.width(), h = sheet.height();
    const uchar bg = sheet.constScanLine(0)[0];
    auto px = [&](int x, int y) -> uchar & { return sheet.scanLine(y)[x]; };
    // An explicit stack instead of recursion, so a large figure cannot exhaust the call stack.
    std::vector<QPoint> stack;
    stack.reserve(1024);
    int sy = 0;
    for (;;) {
        int fx = -1, fy = -1;
        for (int y = sy; y < h && fx < 0; ++y)
            for (int x = 0; x < w; ++x)
                if (sheet.constScanLine(y)[x] != bg) {
                    fx = x;
                    fy = y;
                    break;
                }
        if (fx < 0) return out;
        sy = fy; // everything above is background already
        int left = fx, right = fx, top = fy, bottom = fy;
        stack.clear();
        stack.push_back(QPoint(fx, fy));
        while (!stack.empty()) {
            QPoint p = stack.back();
            stack.pop_back();
            int x = p.x(), y = p.y();
            // A seed may have been erased by another column since it was pushed.
            if (px(x, y) == bg) continue;
            // Climbs to the top of the vertical run, so the downward pass below covers all of it.
            while (y > 0 && px(x, y - 1) != bg)
                --y;
            // One flag for each side or diagonal neighbour: set while that neighbour stays in a
            // run already seeded, so a run gets one seed instead of one per pixel.
            bool flags[6] = {false, false, false, false, false, false};
            for (; y < h && px(x, y) != bg; ++y) {
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
                px(x, y) = bg;
                const int nx[6] = {x - 1, x - 1, x - 1, x + 1, x + 1, x + 1};
                const int ny[6] = {y, y - 1, y + 1, y, y - 1, y + 1};
                for (int k = 0; k < 6; ++k) {
                    if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
                    if (px(nx[k], ny[k]) != bg) {
                        if (!flags[k]) {
                            stack.push_back(QPoint(nx[k], ny[k]));
                            flags[k] = true;
                        }
                    } else {
                        flags[k] = false;
                    }
                }
            }
        }
        // A figure of a single pixel is left out.
        if (!(left == right && top == bottom)) out.append(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
}
