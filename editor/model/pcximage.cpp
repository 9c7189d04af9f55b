#include "editor/model/pcximage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include "editor/settings/qkitsavefile.h"

#include <algorithm>

#include "editor/model/sprcodecs.h"
#include "engine/graphics/codecs.h"
#include "engine/graphics/pcx.h"
#include "editor/settings/shellhelpers.h"

QDataStream &readPCXHeader(QDataStream &s, PCXHeader &h) {
    s >> h.manufacturer >> h.version >> h.encoding >> h.bitsPerPixel >> h.xmin >> h.ymin >> h.xmax >>
        h.ymax >> h.hres >> h.vres;
    s.readRawData(reinterpret_cast<char *>(h.palette16), 48);
    s >> h.reserved >> h.planes >> h.bytesPerLine >> h.paletteInfo;
    s.readRawData(reinterpret_cast<char *>(h.filler), 58);
    return s;
}

QDataStream &writePCXHeader(QDataStream &s, const PCXHeader &h) {
    s << h.manufacturer << h.version << h.encoding << h.bitsPerPixel << h.xmin << h.ymin << h.xmax << h.ymax
      << h.hres << h.vres;
    s.writeRawData(reinterpret_cast<const char *>(h.palette16), 48);
    s << h.reserved << h.planes << h.bytesPerLine << h.paletteInfo;
    s.writeRawData(reinterpret_cast<const char *>(h.filler), 58);
    return s;
}

static void swapRedBlue(QImage &image) {
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            std::swap(line[x * 4], line[x * 4 + 2]);
    }
}

// The editor's PCX writing: plane lines as wide as the picture, no resolution.
const PcxWriteRules kEditorPcxWrite = {
    .evenLines = 0,
    .resolution = 0,
};

bool encodePCX(QImage &image, QIODevice *device) {
    if (image.isNull() || !device) return false;
    switch (image.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    default:
        if (image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_ARGB32);
        else if (image.colorCount() > 0)
            image = image.convertToFormat(QImage::Format_Indexed8);
        else
            image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) return false;
    }
    if (image.width() > 65535 || image.height() > 65535) return false; // the header cannot hold the size

    const int planes = imageFormatDepth(image.format()) / 8;
    if (planes > 1) swapRedBlue(image);
    const PcxSource source = {image.constBits(),
                              size_t(image.bytesPerLine()),
                              planes > 1 ? 4 : 1,
                              {0, 1, 2, 3},
                              image.width(),
                              image.height(),
                              planes};
    uchar rgb[768] = {};
    const QVector<QRgb> table = image.colorTable();
    const int colours = std::min(table.size(), 256);
    for (int i = 0; i < colours; ++i) {
        rgb[i * 3] = uchar(qRed(table.at(i)));
        rgb[i * 3 + 1] = uchar(qGreen(table.at(i)));
        rgb[i * 3 + 2] = uchar(qBlue(table.at(i)));
    }
    std::vector<uint8_t> out;
    if (!Pcx_Encode(source, rgb, colours, kEditorPcxWrite, &out)) return false;
    return device->write(reinterpret_cast<const char *>(out.data()), qint64(out.size())) ==
           qint64(out.size());
}

static QString trP(const char *text) {
    return QCoreApplication::translate("PCX", text);
}

// The editor's PCX rules: version-5 pictures of every layout it edits (8-bit indexes, 24 and 32
// bits, 5-bit indexes in one or five planes), at most 32 bytes from every byte after the header
// plus 64, runs that go on into the next row, a cut picture decoded as far as its data goes,
// the palette right after a complete picture.
const PcxRules kEditorPcx = {
    .requireVersion5 = 1,
    .layouts = PCX_LAYOUT_8x1 | PCX_LAYOUT_8x3 | PCX_LAYOUT_8x4 | PCX_LAYOUT_5x1 | PCX_LAYOUT_1x5,
    .emptyIsOnePixel = 0,
    .decodedPer = 32,
    .per = 1,
    .slack = 64,
    .maxBytes = 0,
    .runsCrossRows = 1,
    .cutIsError = 0,
    .searchPalette = 0,
    .paletteWholeEntries = 0,
};

QImage decodePCX(const QByteArray &data, QString *why) {
    auto refuse = [why](const QString &reason) {
        if (why) *why = reason;
        return QImage();
    };
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t size = size_t(data.size());
    PcxInfo info;
    const PcxHeader &h = info.header;
    switch (Pcx_Inspect(bytes, size, kEditorPcx, &info)) {
    case PCX_OK:
        break;
    case PCX_SHORT:
        return refuse(trP("the file is shorter than a PCX header"));
    case PCX_NOT_PCX:
        return refuse(trP("it is not a PCX picture of version 5"));
    case PCX_LAYOUT:
        return refuse(trP("%1 bits in %2 planes are not supported").arg(h.bitsPerPixel).arg(h.planes));
    case PCX_NO_SIZE:
        return refuse(trP("its header gives no picture size"));
    case PCX_WIDER:
        return refuse(
            trP("it is %1 pixels wide but its lines hold %2 bytes").arg(info.width).arg(h.bytesPerLine));
    default:
        return refuse(trP("its %1 x %2 pixels can't come from %3 bytes of data")
                          .arg(info.width)
                          .arg(info.height)
                          .arg(data.size() - 128));
    }
    const QImage::Format format = info.layout == PCX_LAYOUT_8x3   ? QImage::Format_RGB32
                                  : info.layout == PCX_LAYOUT_8x4 ? QImage::Format_ARGB32
                                                                  : QImage::Format_Indexed8;
    QImage image = createZeroedImage(info.width, info.height, format);
    if (image.isNull())
        return refuse(trP("its %1 x %2 pixels can't be held in memory").arg(info.width).arg(info.height));
    // A 32-bit pixel is blue, green, red, alpha in memory. Bytes missing at the end of the data
    // stay 0, which the zeroed image already holds: decoding stops where the data ends.
    const PcxTarget target = {
        image.bits(), size_t(image.bytesPerLine()), format == QImage::Format_Indexed8 ? 1 : 4, {2, 1, 0, 3}};
    size_t end = 0;
    int complete = 0;
    Pcx_Decode(bytes, size, kEditorPcx, info, target, &end, &complete);
    if (format == QImage::Format_Indexed8) {
        uint8_t rgb[768];
        if (info.depth == 8 && Pcx_Palette(bytes, size, kEditorPcx, end, complete, rgb) > 0) {
            QVector<QRgb> table(256);
            for (int i = 0; i < 256; ++i)
                table[i] = qRgb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
            image.setColorTable(table);
        }
    } else if (format == QImage::Format_RGB32) {
        // An RGB32 pixel keeps an opaque alpha byte.
        for (int y = 0; y < info.height; ++y) {
            QRgb *px = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < info.width; ++x)
                px[x] |= 0xFF000000u;
        }
    }
    return image;
}

bool saveImage(const QString &path, QImage image, QString *why) {
    auto fail = [&](const QString &reason) {
        if (why)
            *why = QCoreApplication::translate("QSprites", "%1 could not be written: %2").arg(path, reason);
        return false;
    };
    if (image.isNull()) return fail(QCoreApplication::translate("QSprites", "there is no picture"));
    const QString suffix = QFileInfo(path).suffix();
    // Written through a save file: a failed write leaves the old file in place.
    QKitSaveFile file(path);
    QString refused;
    if (!openSaveFile(file, QIODevice::WriteOnly, &refused)) {
        if (why) *why = refused;
        return false;
    }
    bool ok;
    if (suffix == QLatin1String("pcx"))
        ok = encodePCX(image, &file);
    else
        ok = image.save(&file, suffix.toLatin1().constData());
    if (!ok) {
        file.cancelWriting();
        file.commit();
        return fail(
            QCoreApplication::translate("QSprites", "the picture cannot be written as %1").arg(suffix));
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

namespace {

// A 256-entry grey ramp: index i is the grey i.
QVector<QRgb> greyRamp() {
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    return table;
}

// A grey picture as an indexed one whose indices are its greys in 8 bits (greys of fewer bits
// stretched over 0 to 255, 16-bit ones cut to their high byte), over a grey ramp. Qt gives
// grey pictures as grey formats, as indexed or one-bit ones with a grey table (depths below 8,
// a transparent grey) or, 16-bit with a transparent grey, as ARGB.
QImage greyAsIndexed(const QImage &image) {
    QImage out(image.size(), QImage::Format_Indexed8);
    if (out.isNull()) return QImage();
    out.setColorTable(greyRamp());
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = out.scanLine(y);
        if (image.format() == QImage::Format_Grayscale8) {
            std::copy_n(image.constScanLine(y), image.width(), line);
        } else if (image.format() == QImage::Format_Grayscale16) {
            const auto *grey = reinterpret_cast<const quint16 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = uchar(grey[x] >> 8);
        } else {
            for (int x = 0; x < image.width(); ++x)
                line[x] = uchar(qRed(image.pixel(x, y)));
        }
    }
    return out;
}

// A PNG picture as the kind of sprite its colour type makes (Codec_PngSpriteDepth, the
// archive builder's rule): palette and grey pictures indexed, RGB ones RGB32, pictures with
// alpha ARGB32, whatever format Qt's reader gave them in (16-bit channels, a transparent
// colour turned into alpha, one bit a pixel).
QImage asSpriteOf(const QImage &image, const CodecPngInfo &png) {
    if (image.isNull()) return image;
    switch (Codec_PngSpriteDepth(png.colourType)) {
    case 8:
        return png.colourType == 0 ? greyAsIndexed(image)
               : image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB
                   ? image.convertToFormat(QImage::Format_Indexed8)
                   : image;
    case 24:
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    case 32:
        return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    default:
        return image;
    }
}

} // namespace

QImage loadImage(const QString &path) {
    QFile file;
    if (!openKitReadFile(file, path)) return QImage();
    if (QFileInfo(path).suffix() == QLatin1String("pcx")) {
        return decodePCX(file.readAll());
    }
    // the picture is read from the file opened, never by its name again
    const QByteArray head = file.peek(64);
    QImageReader reader(&file);
    const QImage image = reader.read();
    CodecPngInfo png;
    if (image.isNull()) return image;
    if (!Codec_PngInfo(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()), &png))
        return image;
    return asSpriteOf(image, png);
}
