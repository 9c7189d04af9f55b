/*
 * Each load decodes one palette format from the device into the same 256-entry colour table and
 * answers whether the file was accepted. The fixed-layout binary readers check for missing bytes
 * before they touch the table, then fill it from the front and reverse it. The swatch and text
 * readers keep the order of the file and convert each colour to 8-bit channels. A swatch file that
 * breaks off midway gives false with the colours decoded so far already in the table, so a refusal
 * does not mean an unchanged table.
 */
#include "editor/model/qpalettereaders.h"

#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstring>

// Rounds to the nearest integer, halves up.
static int roundHalfUp(double x) {
    // The floor makes negative halves go up as well: 2.5 gives 3 and -2.5 gives -2, where a plain
    // cast would truncate towards zero.
    return int(std::floor(x + 0.5));
}

bool QACTPalette::load(QIODevice *device, QRGBPal *pal) {
    QByteArray bytes = device->read(768);
    // A short file is refused before the table is written; bytes after the first 768 are not read.
    if (bytes.size() < 768) return false;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i < 256; ++i)
        (*pal)[i] = QRGBAColor(p[i * 3], p[i * 3 + 1], p[i * 3 + 2], 255);
    reversePal(pal);
    return true;
}

bool QRIFFPalette::load(QIODevice *device, QRGBPal *pal) {
    // The chunk header ends at offset 24: shorter files are no RIFF palette.
    if (device->size() < 24 || !device->seek(8) || device->read(8) != "PAL data") return false;
    QByteArray sizeBytes = device->read(4);
    if (sizeBytes.size() < 4) return false;
    const uchar *s = reinterpret_cast<const uchar *>(sizeBytes.constData());
    // Each byte is widened before its shift, because a uchar promotes to int and a high byte
    // shifted by 24 could run into the sign bit.
    quint32 chunk = quint32(s[0]) | quint32(s[1]) << 8 | quint32(s[2]) << 16 | quint32(s[3]) << 24;
    // The chunk size also counts the four bytes between it and the entries, at offsets 20 to 23. A
    // size of 1028 gives 1024 bytes, 256 entries of four. A size below 4 wraps to a huge unsigned
    // value, which the next test refuses.
    quint32 entryBytes = chunk - 4u;
    if (entryBytes > 1024u) return false;
    if (!device->seek(24)) return false;
    QByteArray entries = device->read(qint64(entryBytes));
    if (quint32(entries.size()) < entryBytes) return false;
    // The raw copy relies on a table entry being four bytes in the order of the file; the 1024
    // limit above keeps it within 256 entries.
    std::memcpy(static_cast<void *>(pal), entries.constData(), entryBytes);
    // The fourth byte of a file entry holds flags, not opacity, so it is overwritten in the whole
    // table.
    for (int i = 0; i < 256; ++i)
        (*pal)[i].alpha = 255;
    reversePal(pal);
    return true;
}

bool QACOPalette::load(QIODevice *device, QRGBPal *pal) {
    QDataStream in(device);
    in.setByteOrder(QDataStream::BigEndian);
    quint16 version = 0, count = 0;
    in >> version >> count;
    if (in.status() != QDataStream::Ok || version != 1) return false;
    int filled = 0;
    // Two limits apply: the count in the header and the free entries. Swatches that are skipped
    // use up the first but not the second.
    for (int i = 0; i < count && filled < 256; ++i) {
        // A swatch is five words whatever its colour space, so all are read even when the space
        // uses fewer.
        quint16 space, w, x, y, z;
        in >> space >> w >> x >> y >> z;
        if (in.status() != QDataStream::Ok) return false; // truncated: entries filled so far stay
        QColor c;
        switch (space) {
        case 0:
            // 65535 is 255 times 257, so the division maps the 16-bit range exactly onto 0 to 255;
            // 32896 gives 128.
            c.setRgb(w / 257, x / 257, y / 257);
            break;
        case 1:
            // The hue spans the full 16 bits: 65535 / 182.5487 rounds to 359, the highest hue
            // QColor accepts.
            c = QColor::fromHsv(qBound(0, roundHalfUp(w / 182.5487), 359), x / 257, y / 257);
            break;
        case 2:
            // Ink is stored inverted: 65535 becomes 0, no ink, and 0 becomes 255, full ink.
            c = QColor::fromCmyk(255 - w / 257, 255 - x / 257, 255 - y / 257, 255 - z / 257);
            break;
        case 8: {
            // Grey runs from 0, white, to 10000, black: 10000 / 39.2157 rounds to 255, which
            // leaves 0. Larger words go negative and are clamped.
            int v = clampByte(255 - roundHalfUp(w / 39.2157));
            c.setRgb(v, v, v);
            break;
        }
        default:
            // Continues the loop, not the switch: the swatch's words are already consumed, and no
            // table entry is spent on it.
            continue;
        }
        (*pal)[filled++] = QRGBAColor(quint8(c.red()), quint8(c.green()), quint8(c.blue()), 255);
    }
    return true;
}

// Maps a component from 0..1 to 0..255; 0.5 becomes 127.5 and rounds to 128.
static int unitToByte(float v) {
    double x = double(v) * 255.0;
    if (!(x > 0.0)) // also NaN
        return 0;
    // Large values and infinity leave here, before a conversion to int that could not hold them.
    if (x >= 255.0) return 255;
    return clampByte(roundHalfUp(x));
}

bool QASEPalette::load(QIODevice *device, QRGBPal *pal) {
    QDataStream in(device);
    in.setByteOrder(QDataStream::BigEndian);
    // QDataStream otherwise reads a float as eight bytes, which would put every later field out of
    // step.
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    if (in.skipRawData(4) != 4) return false;
    quint16 major = 0, minor = 0;
    quint32 blocks = 0;
    in >> major >> minor;
    if (in.status() != QDataStream::Ok || major != 1 || minor != 0) return false;
    in >> blocks;
    if (in.status() != QDataStream::Ok) return false;
    int filled = 0;
    for (quint32 b = 0; b < blocks && filled < 256; ++b) {
        quint16 type;
        quint32 length;
        in >> type >> length;
        if (in.status() != QDataStream::Ok) return false;
        // A colour block is walked field by field and its length is not used, so each branch below
        // must consume exactly its own components.
        if (type == 1) {
            quint16 nameLength;
            in >> nameLength;
            // The name length counts two-byte characters, hence the doubling; the widest value,
            // 65535, gives 131070 and fits an int.
            if (in.status() != QDataStream::Ok || in.skipRawData(2 * int(nameLength)) != 2 * int(nameLength))
                return false;
            char model[4];
            if (in.readRawData(model, 4) != 4) return false;
            QColor c;
            bool stored = true;
            if (std::memcmp(model, "RGB ", 4) == 0) {
                float r, g, bl;
                in >> r >> g >> bl;
                c.setRgb(unitToByte(r), unitToByte(g), unitToByte(bl));
            } else if (std::memcmp(model, "CMYK", 4) == 0) {
                float cc, m, y, k;
                in >> cc >> m >> y >> k;
                c = QColor::fromCmyk(unitToByte(cc), unitToByte(m), unitToByte(y), unitToByte(k));
            } else if (std::memcmp(model, "Gray", 4) == 0) {
                float v;
                in >> v;
                int g = unitToByte(v);
                c.setRgb(g, g, g);
            } else {
                // Any other model is taken to hold three floats; they are skipped so that the
                // colour type is read from the right place.
                in.skipRawData(12);
                stored = false;
            }
            quint16 colourType;
            in >> colourType;
            // A stream keeps its first error, so this one check also covers the component reads
            // above, before anything is stored.
            if (in.status() != QDataStream::Ok) return false;
            if (stored)
                (*pal)[filled++] = QRGBAColor(quint8(c.red()), quint8(c.green()), quint8(c.blue()), 255);
        } else if (type == 0xC001) {
            // A group start only has its name skipped; the colours of the group follow as blocks
            // of their own and are read by the loop.
            quint16 nameLength;
            in >> nameLength;
            if (in.status() != QDataStream::Ok || in.skipRawData(2 * int(nameLength)) != 2 * int(nameLength))
                return false;
        } else {
            // Group ends and unknown blocks are skipped by their own length.
            if (length > 0) {
                // The range test comes first because a length above INT32_MAX would turn negative
                // in the cast.
                if (length > quint32(INT32_MAX) || in.skipRawData(int(length)) != int(length)) return false;
            }
        }
    }
    return true;
}

static QStringList readLines(QIODevice *device, const QString &separator) {
    // Latin-1 maps each byte to one character, so no input fails to decode. A closing separator
    // yields an empty last line, which the colour patterns do not match.
    return QString::fromLatin1(device->readAll()).split(separator);
}

bool QJascPalette::load(QIODevice *device, QRGBPal *pal) {
    const QStringList lines = readLines(device, QStringLiteral("\r\n"));
    if (lines.size() < 2 || lines.at(0) != QLatin1String("JASC-PAL") || lines.at(1) != QLatin1String("0100"))
        return false;
    static const QRegularExpression colour(
        QStringLiteral("^(\\d{1,3})\\s(\\d{1,3})\\s(\\d{1,3})(?:\\s(\\d{1,3}))?$"));
    for (int k = 3; k < lines.size() && k < 259; ++k) {
        QRegularExpressionMatch m = colour.match(lines.at(k));
        if (!m.hasMatch()) continue;
        // Three digits allow up to 999, hence the clamping; without a fourth number the colour is
        // opaque.
        int a = m.captured(4).isEmpty() ? 255 : clampByte(m.captured(4).toInt());
        (*pal)[k - 3] =
            QRGBAColor(quint8(clampByte(m.captured(1).toInt())), quint8(clampByte(m.captured(2).toInt())),
                       quint8(clampByte(m.captured(3).toInt())), quint8(a));
    }
    return true;
}

bool QPainterPalette::load(QIODevice *device, QRGBPal *pal) {
    const QStringList lines = readLines(device, QStringLiteral("\n"));
    // The pattern has no end anchor, so a carriage return left by the split on line feeds, or
    // trailing text, does no harm.
    static const QRegularExpression colour(QStringLiteral(
        "^R:\\s?(\\d{1,3}),\\s?G:\\s?(\\d{1,3}),\\s?B:\\s?(\\d{1,3})(?:\\s?A:\\s?(\\d{1,3}))?"));
    // Matching lines are packed one after another, so headings and blank lines leave no gaps in
    // the table.
    int filled = 0;
    for (const QString &line : lines) {
        if (filled >= 256) break;
        QRegularExpressionMatch m = colour.match(line);
        if (!m.hasMatch()) continue;
        int a = m.captured(4).isEmpty() ? 255 : clampByte(m.captured(4).toInt());
        (*pal)[filled++] =
            QRGBAColor(quint8(clampByte(m.captured(1).toInt())), quint8(clampByte(m.captured(2).toInt())),
                       quint8(clampByte(m.captured(3).toInt())), quint8(a));
    }
    return true;
}
