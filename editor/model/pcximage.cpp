#include "editor/model/pcximage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include "editor/model/sprcodecs.h"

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
    PCXHeader header;
    header.manufacturer = 10;
    header.version = 5;
    header.encoding = 1;
    header.bitsPerPixel = 8;
    header.xmax = quint16(image.width() - 1);
    header.ymax = quint16(image.height() - 1);
    header.planes = quint8(planes);
    header.bytesPerLine = quint16(image.width());
    header.paletteInfo = 1;

    QByteArray out;
    {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setByteOrder(QDataStream::LittleEndian);
        writePCXHeader(stream, header);
    }

    if (planes > 1) swapRedBlue(image);
    const int stride = planes > 1 ? 4 : 1;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int p = 0; p < planes; ++p) {
            int x = 0;
            while (x < width) {
                const uchar c = line[x * stride + p];
                int run = 1;
                while (x + run < width && run < 63 && line[(x + run) * stride + p] == c)
                    ++run;
                if (run == 1 && c < 0xC0) {
                    out.append(char(c));
                } else {
                    out.append(char(0xC0 + run));
                    out.append(char(c));
                }
                x += run;
            }
        }
    }
    if (planes == 1) {
        out.append(char(0x0C));
        const QVector<QRgb> table = image.colorTable();
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < table.size() ? table.at(i) : 0; // missing entries are black
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return device->write(out) == out.size();
}

static QString trP(const char *text) {
    return QCoreApplication::translate("PCX", text);
}

QImage decodePCX(const QByteArray &data, QString *why) {
    auto refuse = [why](const QString &reason) {
        if (why) *why = reason;
        return QImage();
    };
    PCXHeader h;
    {
        QByteArray head = data.left(128);
        head.append(QByteArray(128 - head.size(), '\0'));
        QDataStream stream(head);
        stream.setByteOrder(QDataStream::LittleEndian);
        readPCXHeader(stream, h);
    }
    if (data.size() < 128) return refuse(trP("the file is shorter than a PCX header"));
    if (h.manufacturer != 10 || h.version != 5) return refuse(trP("it is not a PCX picture of version 5"));
    const quint8 depth = quint8(h.bitsPerPixel * h.planes);
    // Plane layouts the decoder lays into the image: 8 bits in 1, 3 or 4 planes,
    // and for depth 5 either 5 bits in one plane or 1 bit in 5 planes.
    enum { Bytes, Bits } layout;
    QImage::Format format;
    if (depth == 8 && h.bitsPerPixel == 8 && h.planes == 1) {
        layout = Bytes;
        format = QImage::Format_Indexed8;
    } else if (depth == 5 && h.bitsPerPixel == 5 && h.planes == 1) {
        layout = Bytes;
        format = QImage::Format_Indexed8;
    } else if (depth == 5 && h.bitsPerPixel == 1 && h.planes == 5) {
        layout = Bits;
        format = QImage::Format_Indexed8;
    } else if (depth == 24 && h.bitsPerPixel == 8 && h.planes == 3) {
        layout = Bytes;
        format = QImage::Format_RGB32;
    } else if (depth == 32 && h.bitsPerPixel == 8 && h.planes == 4) {
        layout = Bytes;
        format = QImage::Format_ARGB32;
    } else {
        return refuse(trP("%1 bits in %2 planes are not supported").arg(h.bitsPerPixel).arg(h.planes));
    }
    if (h.xmax < h.xmin || h.ymax < h.ymin || h.bytesPerLine == 0)
        return refuse(trP("its header gives no picture size"));
    const int width = h.xmax - h.xmin + 1;
    const int height = h.ymax - h.ymin + 1;
    // a plane line holds the row's pixels, 8 to a byte when the planes hold single bits
    if (qint64(width) > qint64(h.bytesPerLine) * (layout == Bits ? 8 : 1))
        return refuse(trP("it is %1 pixels wide but its lines hold %2 bytes").arg(width).arg(h.bytesPerLine));
    const qint64 lineBytes = qint64(h.bytesPerLine) * h.planes;
    if (lineBytes * height > qint64(data.size() - 128) * 32 + 64)
        return refuse(trP("its %1 x %2 pixels can't come from %3 bytes of data")
                          .arg(width)
                          .arg(height)
                          .arg(data.size() - 128));
    QImage image = createZeroedImage(width, height, format);
    if (image.isNull())
        return refuse(trP("its %1 x %2 pixels can't be held in memory").arg(width).arg(height));

    const int planes = h.planes;
    const int stride = planes >= 3 ? 4 : 1;
    const int bytesPerLine = h.bytesPerLine;
    const uchar *src = reinterpret_cast<const uchar *>(data.constData());
    const int size = data.size();
    int pos = 128;
    int column = 0, plane = 0, row = 0;
    uchar *line = image.scanLine(0);
    // Bytes missing at the end of the data would read as 0, which the zeroed
    // image already holds: decoding stops where the data ends.
    while (row < height && pos < size) {
        uchar b = src[pos++];
        int count = 1;
        if (b >= 0xC0) {
            count = b & 0x3F;
            b = pos < size ? src[pos++] : 0;
        }
        for (int k = 0; k < count && row < height; ++k) {
            if (layout == Bytes) {
                if (column < width) line[column * stride + plane] = b;
            } else {
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = column * 8 + bit;
                    if (x < width && (b >> (7 - bit)) & 1) line[x] |= uchar(1 << plane);
                }
            }
            if (++column == bytesPerLine) {
                column = 0;
                if (++plane == planes) {
                    plane = 0;
                    if (++row < height) line = image.scanLine(row);
                }
            }
        }
    }

    if (format == QImage::Format_Indexed8) {
        if (depth == 8 && row == height && pos < size && src[pos] == 0x0C && pos + 1 < size) {
            ++pos;
            QVector<QRgb> table(256);
            for (int i = 0; i < 256; ++i) {
                uchar rgb[3] = {0, 0, 0};
                for (int c = 0; c < 3; ++c)
                    if (pos < size) rgb[c] = src[pos++];
                table[i] = qRgb(rgb[0], rgb[1], rgb[2]);
            }
            image.setColorTable(table);
        }
    } else {
        swapRedBlue(image);
        if (format == QImage::Format_RGB32) {
            // An RGB32 pixel keeps an opaque alpha byte.
            for (int y = 0; y < height; ++y) {
                QRgb *px = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < width; ++x)
                    px[x] |= 0xFF000000u;
            }
        }
    }
    return image;
}

bool saveImage(const QString &path, QImage image) {
    if (image.isNull()) return false;
    const QString suffix = QFileInfo(path).suffix();
    // Written through a save file: a failed write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    bool ok;
    if (suffix == QLatin1String("pcx"))
        ok = encodePCX(image, &file);
    else
        ok = image.save(&file, suffix.toLatin1().constData());
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage loadImage(const QString &path) {
    if (QFileInfo(path).suffix() == QLatin1String("pcx")) {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return QImage();
        return decodePCX(file.readAll());
    }
    return QImage(path);
}
