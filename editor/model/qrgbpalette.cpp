/*
 * Edits a 256-entry colour table in place through a pointer, and converts it to and from Qt colour
 * tables and palette files. The editing methods emit changing() while the old colours are still in
 * the table and changed() once the new ones are in, so a listener can capture both states. Methods
 * taking a mask share selected(), and their channel arithmetic works in int before going back to
 * bytes. Loading picks a reader from the suffix or the first bytes of the file, or takes the
 * colour table of an indexed image; saving works on a reversed copy, so the live table keeps its
 * order.
 */
#include "editor/model/qrgbpalette.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include "editor/settings/qkitsavefile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/model/pcximage.h"
#include "editor/model/qarchiveio.h"
#include "editor/model/qpalettereaders.h"
#include "editor/settings/shellhelpers.h"

int clampByte(int value) {
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

void reversePal(QRGBPal *pal) {
    std::reverse(pal->colors, pal->colors + 256);
}

// Walks down from 254 past the run of entries equal to entry 255, alpha included. If entries 200
// to 255 are the same, the result is 199. Entry 0 is not compared: 0 means that 1 to 255 are all
// one colour.
int lastDistinctIndex(const QRGBPal *pal) {
    for (int i = 254; i >= 1; --i)
        if ((*pal)[i] != (*pal)[255]) return i;
    return 0;
}

// A null palette gives exactly 256 zero entries. Otherwise the colours are appended, so the caller
// passes an empty table to get entry i at index i.
void palToColorTable(const QRGBPal *pal, QVector<QRgb> &table) {
    if (!pal) {
        table.resize(256);
        std::fill(table.begin(), table.end(), 0u);
        return;
    }
    for (int i = 0; i < 256; ++i)
        table.append((*pal)[i].toQRgb());
}

// A short table sets only its own entries: with 16 colours, entries 16 to 255 keep what they held.
// Colours past 256 are ignored.
void colorTableToPal(const QVector<QRgb> &table, QRGBPal *pal) {
    int n = std::min(256, table.size());
    for (int i = 0; i < n; ++i)
        (*pal)[i] = QRGBAColor::fromQRgb(table.at(i));
}

// ---------------------------------------------------------------------------

static inline bool selected(const quint8 *mask, int i) {
    return !mask || mask[i];
}

void QRGBPalette::setColors(const QRGBPal *colors) {
    emit changing();
    std::memcpy(pal, colors, sizeof(QRGBPal));
    emit changed();
}

void QRGBPalette::colors(QRGBPal *out) const {
    std::memcpy(out, pal, sizeof(QRGBPal));
}

void QRGBPalette::setColor(quint8 index, const QRGBAColor &color) {
    emit changing();
    (*pal)[index] = color;
    emit changed();
}

void QRGBPalette::fill(const quint8 *mask, const QRGBAColor &color) {
    emit changing();
    for (int i = 0; i < 256; ++i)
        if (selected(mask, i)) (*pal)[i] = color;
    emit changed();
}

// Searches the whole table, so entry 0 can be the answer; pass 1 as `first` to the other overload
// to leave it out.
quint8 QRGBPalette::nearestColor(const QRGBAColor &c) const {
    return nearestColor(c, 0);
}

quint8 QRGBPalette::nearestColor(const QRGBAColor &c, int first) const {
    // Smallest RGB distance wins; among equal distances the smaller alpha
    // difference, then the lower index.
    first = std::clamp(first, 0, 255);
    int best = first;
    // -1 marks that nothing has been compared yet, so the entry at `first` is taken whatever its
    // distance. Both later comparisons are strict, which is what keeps the lower index on a full
    // tie.
    int bestDistance = -1;
    int bestAlpha = 0;
    for (int i = first; i < 256; ++i) {
        const QRGBAColor &e = (*pal)[i];
        int dr = int(e.red) - c.red, dg = int(e.green) - c.green, db = int(e.blue) - c.blue;
        int d = dr * dr + dg * dg + db * db;
        int da = std::abs(int(e.alpha) - int(c.alpha));
        if (bestDistance < 0 || d < bestDistance || (d == bestDistance && da < bestAlpha)) {
            best = i;
            bestDistance = d;
            bestAlpha = da;
        }
    }
    return quint8(best);
}

// Step k of m on the way from `from` to `to`, in integer division that drops the fraction: 0 to
// 255 with m = 4 gives 0, 63, 127, 191, 255. `m` must not be 0; k = 0 gives `from` and k = m gives
// `to`.
static quint8 ramp(int from, int to, int k, int m) {
    return quint8(from + k * (to - from) / m);
}

// Writes the entries from `first` up to but not including `end`. With first 10, end 15 and red
// going from 0 to 200, entries 10 to 14 get 0, 50, 100, 150 and 200. Nothing is emitted when the
// range is empty.
void QRGBPalette::gradient(quint8 first, const QRGBColor &start, quint8 end, const QRGBColor &stop) {
    if (first >= end) return;
    emit changing();
    int n = end - first;
    for (int k = 0; k < n; ++k) {
        // A single entry would make n - 1 zero; k = 0 yields the start colour with whatever
        // divisor, so n is used there.
        int m = k == 0 ? n : n - 1;
        (*pal)[first + k] = QRGBAColor(ramp(start.red, stop.red, k, m), ramp(start.green, stop.green, k, m),
                                       ramp(start.blue, stop.blue, k, m), 255);
    }
    emit changed();
}

// The entries must be counted first, because the step depends on how many are selected. `k` counts
// selected entries only, so the ramp runs on across gaps in the mask.
void QRGBPalette::gradientSelection(const quint8 *mask, const QRGBColor &start, const QRGBColor &stop) {
    emit changing();
    int n = 0;
    for (int i = 0; i < 256; ++i)
        if (selected(mask, i)) ++n;
    int k = 0;
    for (int i = 0; i < 256; ++i) {
        if (!selected(mask, i)) continue;
        int m = k == 0 ? n : n - 1;
        (*pal)[i] = QRGBAColor(ramp(start.red, stop.red, k, m), ramp(start.green, stop.green, k, m),
                               ramp(start.blue, stop.blue, k, m), 255);
        ++k;
    }
    emit changed();
}

// The last holder of a colour keeps it and the earlier ones get `color`. If 5, 9 and 12 are equal,
// j = 9 replaces 5 and j = 12 replaces 9. Entry 0 is neither compared nor replaced.
void QRGBPalette::replaceDuplicates(const QRGBColor &color) {
    emit changing();
    for (int j = 2; j < 256; ++j) {
        for (int i = j - 1; i >= 1; --i) {
            if ((*pal)[i] == (*pal)[j]) {
                (*pal)[i] = QRGBAColor(color);
                break;
            }
        }
    }
    emit changed();
}

// Colours missing from the table are written from entry 255 downwards over what stands there. The
// search reads the table as already changed, so a colour repeated in `other` is not added again
// while its first copy is there.
void QRGBPalette::mergeColors(const QRGBPal *other) {
    emit changing();
    int slot = 255;
    for (int i = 0; i < 256; ++i) {
        const QRGBAColor &c = (*other)[i];
        bool present = false;
        for (int j = 0; j < 256 && !present; ++j)
            present = (*pal)[j] == c;
        if (!present && slot >= 0) (*pal)[slot--] = c;
    }
    emit changed();
}

void QRGBPalette::swapChannels(int mode, const quint8 *mask) {
    emit changing();
    for (int i = 0; i < 256; ++i) {
        if (!selected(mask, i)) continue;
        QRGBAColor &e = (*pal)[i];
        int r = e.red, g = e.green, b = e.blue;
        int avg = (r + g + b) / 3;
        switch (mode) {
        case 1:
        case 6:
            std::swap(r, b);
            break;
        case 2:
        case 4:
            std::swap(g, b);
            break;
        case 3:
        case 5:
            std::swap(r, g);
            break;
        case 7:
            r = clampByte(r + 32);
            g = clampByte(g + 32);
            b = clampByte(b + 32);
            break;
        case 8:
            r = clampByte(r - 32);
            g = clampByte(g - 32);
            b = clampByte(b - 32);
            break;
        case 9:
            r = g = b = avg;
            break;
        case 10:
            // Only red can pass 255 here, from an average of 156 on; an average of 120 gives 220,
            // 60, 0.
            r = clampByte(avg + 100);
            g = avg / 2;
            b = 0;
            break;
        case 11:
            r = avg / 4 + 60;
            g = 0;
            b = avg / 2 + 60;
            break;
        case 12:
            // The two halves move towards and across the middle: 127 becomes 177 and 128 becomes
            // 78, so the result stays within a byte without clamping.
            r = g = b = avg < 128 ? avg + 50 : avg - 50;
            break;
        default:
            break;
        }
        e.red = quint8(r);
        e.green = quint8(g);
        e.blue = quint8(b);
    }
    emit changed();
}

// Two indices close in from the ends, skip unselected entries and exchange the selected ones
// pairwise; unselected entries stay put. A middle entry without a partner stays too.
void QRGBPalette::reverse(const quint8 *mask, bool swapEndAlphas) {
    emit changing();
    int i = 0, j = 255;
    for (;;) {
        while (i < 255 && !selected(mask, i))
            ++i;
        while (j > 0 && !selected(mask, j))
            --j;
        if (i >= 255 || j <= 0 || i >= j) break;
        std::swap((*pal)[i], (*pal)[j]);
        ++i;
        --j;
    }
    // The exchange above moves alphas along with their colours. After a full reversal this puts
    // the two end alphas back, so entry 0 keeps its transparency.
    if (swapEndAlphas) std::swap((*pal)[0].alpha, (*pal)[255].alpha);
    emit changed();
}

// Greedy chain: entry 0 stays, and each next place gets the remaining colour nearest to the one
// before it. Alpha plays no part, and the lower index wins a tie.
void QRGBPalette::sortBySimilarity() {
    emit changing();
    for (int i = 1; i < 255; ++i) {
        const QRGBAColor &p = (*pal)[i - 1];
        int best = i, bestDistance = -1;
        for (int j = i; j < 256; ++j) {
            const QRGBAColor &e = (*pal)[j];
            int dr = int(e.red) - p.red, dg = int(e.green) - p.green, db = int(e.blue) - p.blue;
            int d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        std::swap((*pal)[i], (*pal)[best]);
    }
    emit changed();
}

void QRGBPalette::adjustHSL(const quint8 *mask, qint16 hue, qint16 saturation) {
    emit changing();
    for (int i = 0; i < 256; ++i) {
        if (!selected(mask, i)) continue;
        QRGBAColor &e = (*pal)[i];
        int h, s, l;
        QColor(e.red, e.green, e.blue).getHsl(&h, &s, &l);
        // The hue is limited, not wrapped: 350 + 20 gives 359. Qt reports hue -1 for a grey, which
        // becomes 0 here, so a grey that gains saturation turns reddish.
        h = std::max(0, std::min(359, h + hue));
        s = clampByte(s + saturation);
        QColor c = QColor::fromHsl(h, s, l);
        e.red = quint8(c.red());
        e.green = quint8(c.green());
        e.blue = quint8(c.blue());
    }
    emit changed();
}

void QRGBPalette::adjustRGB(const quint8 *mask, qint16 red, qint16 green, qint16 blue) {
    emit changing();
    for (int i = 0; i < 256; ++i) {
        if (!selected(mask, i)) continue;
        QRGBAColor &e = (*pal)[i];
        e.red = quint8(clampByte(e.red + red));
        e.green = quint8(clampByte(e.green + green));
        e.blue = quint8(clampByte(e.blue + blue));
    }
    emit changed();
}

bool QRGBPalette::fromFile(const QString &path) {
    emit changing();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("pcx") || suffix == QLatin1String("bmp")) {
        QImage image = loadImage(path);
        // Only an indexed image carries a colour table to take.
        if (image.isNull() || image.format() != QImage::Format_Indexed8) return false;
        colorTableToPal(image.colorTable(), pal);
    } else {
        QFile file;
        if (!openKitReadFile(file, path)) return false;
        // peek() leaves the read position at 0, so the chosen reader sees the file from its start.
        // Anything without a known mark is read as ACT.
        const QByteArray magic = file.peek(4);
        std::unique_ptr<QAbstractPalette> reader;
        if (suffix == QLatin1String("aco"))
            reader.reset(new QACOPalette);
        else if (magic == "RIFF")
            reader.reset(new QRIFFPalette);
        else if (magic == "JASC")
            reader.reset(new QJascPalette);
        else if (magic == "ASEF")
            reader.reset(new QASEPalette);
        else if (magic == "ROWS")
            reader.reset(new QPainterPalette);
        else
            reader.reset(new QACTPalette);
        // Entries the reader does not set stay black with alpha 0 instead of keeping colours of
        // the previous palette.
        std::memset(static_cast<void *>(pal), 0, sizeof(QRGBPal));
        bool ok = reader->load(&file, pal);
        (*pal)[0].alpha = 0;
        emit changed();
        return ok;
    }
    (*pal)[0].alpha = 0;
    emit changed();
    return true;
}

bool QRGBPalette::toFile(const QString &path, QString *why) const {
    QRGBPal copy = *pal;
    reversePal(&copy);
    QByteArray bytes;
    bytes.reserve(768);
    for (int i = 0; i < 256; ++i) {
        bytes.append(char(copy[i].red));
        bytes.append(char(copy[i].green));
        bytes.append(char(copy[i].blue));
    }
    // Written through a save file: a failed write leaves the old file in place.
    QKitSaveFile file(path);
    if (!openSaveFile(file, QIODevice::WriteOnly, why)) return false;
    QString reason;
    // 768 is 256 entries of 3 bytes; alpha is not stored. A short write skips the commit, and the
    // reason then comes from the file itself, read before the write is cancelled.
    if (file.write(bytes) == 768 && commitWhole(file, &reason)) return true;
    if (reason.isEmpty()) reason = file.errorString();
    file.cancelWriting();
    if (why) *why = tr("%1 could not be written: %2").arg(path, reason);
    return false;
}

#include "moc_qrgbpalette.cpp"
