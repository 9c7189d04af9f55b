/*
 * Converts between images and the compressed pixel streams of sprites. RLE8 and LZ5 encoding first
 * flatten the picture into rows without padding and then pack that stream; PNG encoding is left to
 * Qt. The RLE and LZ5 decoders share one path, which allocates a zeroed image and has an engine
 * decoder fill it. PNG decoding reads the header, checks the announced size and only then
 * allocates. The LZ5 encoder takes two passes, because control bytes and groups of short
 * references depend on packets that come later.
 */
#include "editor/model/sprcodecs.h"

#include <QBuffer>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/codecs.h"

QImage::Format imageFormatForDepth(quint8 depth) {
    switch (depth) {
    case 5:
    case 8:
        return QImage::Format_Indexed8;
    case 24:
        return QImage::Format_RGB32;
    case 32:
        return QImage::Format_ARGB32;
    default:
        return QImage::Format_Invalid;
    }
}

// The 0 for other formats also serves as the refusal in encodeRLE8() and decodeRLE8(), which
// divide this value by 8 and give up on 0 bytes per pixel.
int imageFormatDepth(QImage::Format format) {
    switch (format) {
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_RGB32:
        return 24;
    case QImage::Format_ARGB32:
        return 32;
    default:
        return 0;
    }
}

// Qt calls this when the last image sharing the pixels goes away; it has to be free(), to pair
// with the calloc() in createZeroedImage().
static void freeImageMemory(void *data) {
    std::free(data);
}

QImage createZeroedImage(int width, int height, QImage::Format format) {
    int bits;
    switch (format) {
    case QImage::Format_Indexed8:
        bits = 8;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        bits = 32;
        break;
    default:
        return QImage();
    }
    if (width <= 0 || height <= 0) return QImage();
    // Scan lines are padded to whole 32-bit words: 5 pixels of 8 bits make (40 + 31) / 32 = 2
    // words, thus 8 bytes.
    qint64 bytesPerLine = ((qint64(width) * bits + 31) / 32) * 4;
    qint64 total = bytesPerLine * height;
    if (bytesPerLine > INT_MAX || total > INT_MAX) return QImage();
    // calloc hands out fresh zero pages for large blocks: a big picture whose data
    // ends early costs no more memory than the part that was written.
    void *memory = std::calloc(size_t(total), 1);
    if (!memory) return QImage();
    // From here on the image owns the memory and releases it through freeImageMemory(). A null
    // image has taken nothing over, so the block is freed by hand below.
    QImage image(static_cast<uchar *>(memory), width, height, int(bytesPerLine), format, freeImageMemory,
                 memory);
    if (image.isNull()) {
        std::free(memory);
        return QImage();
    }
    return image;
}

// Rows of `rowBytes` bytes of a pixel stream, top row first, without padding.
static QByteArray pixelStream(const QImage &image, int rowBytes) {
    QByteArray out;
    out.resize(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.data() + qsizetype(y) * rowBytes, image.constScanLine(y), size_t(rowBytes));
    return out;
}

// Copies a contiguous pixel stream of `rowBytes` per row into the scan lines.
static void copyRows(QImage &image, const quint8 *stream, int rowBytes) {
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), stream + qsizetype(y) * rowBytes, size_t(rowBytes));
}

typedef int (*StreamDecoder)(const uint8_t *, size_t, uint8_t *, size_t, size_t *);

// Runs a shared stream decoder over an image of the given size. The output is
// bounded to the image: a stream that would run past it stops there, and the
// pixels it does not reach stay 0.
static QImage decodeStream(StreamDecoder decoder, int width, int height, QImage::Format format,
                           int bytesPerPixel, const QByteArray &data) {
    QImage image = createZeroedImage(width, height, format);
    if (image.isNull()) return QImage();
    const qint64 rowBytes = qint64(width) * bytesPerPixel;
    const size_t cap = size_t(rowBytes * height);
    const uint8_t *src = reinterpret_cast<const uint8_t *>(data.constData());
    size_t written = 0;
    // At width 8 an indexed image has no padding and is decoded in place; at width 5 its lines
    // take 8 bytes, so the pixels go through a tight buffer and are copied row by row. The
    // decoder's result and `written` are not looked at: a stream that ends early still gives an
    // image.
    if (rowBytes == image.bytesPerLine()) {
        decoder(src, size_t(data.size()), image.bits(), cap, &written);
    } else {
        std::vector<quint8> buffer(cap, 0);
        decoder(src, size_t(data.size()), buffer.data(), cap, &written);
        copyRows(image, buffer.data(), int(rowBytes));
    }
    return image;
}

// ---------------------------------------------------------------------------
// RLE8

QByteArray encodeRLE8(const QImage &image) {
    const int bytesPerPixel = imageFormatDepth(image.format()) / 8;
    if (image.isNull() || bytesPerPixel == 0) return QByteArray();
    const QByteArray stream = pixelStream(image, image.width() * bytesPerPixel);
    const quint8 *px = reinterpret_cast<const quint8 *>(stream.constData());
    const int n = stream.size();
    QByteArray out;
    out.reserve(n + n / 8 + 16);
    int p = 0;
    while (p < n) {
        // A run is written as 0x40 + its length, then the byte. A lone byte whose top two bits are
        // 01 would read as such a header, so it is written as a run of one: 0x45 becomes 0x41
        // 0x45, while 5 5 5 becomes 0x43 0x05. Runs go on across row ends.
        const quint8 c = px[p];
        int run = 1;
        while (p + run < n && run < 63 && px[p + run] == c)
            ++run;
        if (run == 1 && (c & 0xC0) != 0x40) {
            out.append(char(c));
        } else {
            out.append(char(0x40 + run));
            out.append(char(c));
        }
        p += run;
    }
    return out;
}

QImage decodeRLE8(quint16 width, quint16 height, QImage::Format format, const QByteArray &data) {
    const int bytesPerPixel = imageFormatDepth(format) / 8;
    if (bytesPerPixel == 0) return QImage();
    return decodeStream(Codec_DecodeRLE8, width, height, format, bytesPerPixel, data);
}

// ---------------------------------------------------------------------------
// RLE5

QImage decodeRLE5(quint16 width, quint16 height, const QByteArray &data) {
    return decodeStream(Codec_DecodeRLE5, width, height, QImage::Format_Indexed8, 1, data);
}

// ---------------------------------------------------------------------------
// LZ5

QImage decodeLZ5(quint16 width, quint16 height, const QByteArray &data) {
    return decodeStream(Codec_DecodeLZ5, width, height, QImage::Format_Indexed8, 1, data);
}

// Tries the distances back from the pixel and keeps the longest match that passes the tests, the
// nearest one on a tie. Distance 1 is left out because it can only repeat a single colour, which a
// run packet covers. A match may be longer than its distance, as its source then runs into pixels
// the match itself produces: in 1 2 1 2 1 2, position 2 matches at distance 2 for 4 pixels.
LZ5Match findLZ5Match(const quint8 *data, int position, int total) {
    LZ5Match best;
    const int lastOffset = position < 1024 ? position : 1024;
    for (int d = 2; d <= lastOffset; ++d) {
        int length = 0, changes = 0, run = 0;
        bool longRun = false;
        // 258 is the most the long form can hold, as it stores length - 3 in one byte.
        while (length < 258 && position + length < total && data[length] == data[length - d]) {
            if (length == 0) {
                run = 1;
            } else if (data[length] != data[length - 1]) {
                ++changes;
                run = 0;
            } else if (++run > 7) {
                longRun = true;
            }
            ++length;
        }
        if (changes == 0 || length <= best.length) continue;
        // The short form stores length - 1 in 6 bits and offset - 1 in 8, hence 64 and 256.
        if (length <= 64 && d <= 256) {
            // With a single change the match must end where the colour changes again;
            // a match that reaches the last pixel has nothing after it and is not taken.
            bool endsOnChange = position + length < total && data[length] != data[length - 1];
            if (changes >= 2 || (changes == 1 && endsOnChange)) {
                best.found = true;
                best.compact = true;
                best.offset = d;
                best.length = length;
            }
        } else if ((changes == 2 && longRun) || (length >= 4 && changes >= 3)) {
            // Both cases cover at least 4 pixels, so the stored length - 3 is never below 1.
            best.found = true;
            best.compact = false;
            best.offset = d;
            best.length = length;
        }
    }
    return best;
}

static LZ5Packet runPacket(quint8 colour, int length) {
    LZ5Packet packet;
    packet.kind = 0;
    packet.compact = length <= 7;
    packet.value = colour;
    packet.length = quint16(length);
    return packet;
}

static LZ5Packet referencePacket(const LZ5Match &m) {
    LZ5Packet packet;
    packet.kind = 1;
    packet.compact = m.compact;
    packet.value = quint16(m.offset);
    packet.length = quint16(m.length);
    return packet;
}

// Pixels must be below 32, as a run packet keeps only five bits of its colour.
QByteArray encodeLZ5(const QImage &image, bool backReferences) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) return QByteArray();
    const QByteArray stream = pixelStream(image, image.width());
    const quint8 *px = reinterpret_cast<const quint8 *>(stream.constData());
    const int n = stream.size();

    // First pass: the packet list.
    QList<LZ5Packet> packets;
    int p = 0;
    while (p < n) {
        if (backReferences && p > 0) {
            LZ5Match m = findLZ5Match(px + p, p, n);
            if (m.found) {
                packets.append(referencePacket(m));
                p += m.length;
                continue;
            }
        }
        const quint8 c = px[p];
        int length = 1;
        while (p + length < n && px[p + length] == c && length < 7)
            ++length;
        // Seven pixels are the longest one-byte run. Before the run grows further, a reference is
        // looked for right after these seven, and if there is one, both packets are taken.
        // Otherwise the run goes on up to 263 pixels, the most that length - 8 in one byte can
        // tell.
        if (backReferences && length == 7 && p + 7 < n) {
            LZ5Match m = findLZ5Match(px + p + 7, p + 7, n);
            if (m.found) {
                packets.append(runPacket(c, 7));
                packets.append(referencePacket(m));
                p += 7 + m.length;
                continue;
            }
        }
        while (p + length < n && px[p + length] == c && length < 263)
            ++length;
        packets.append(runPacket(c, length));
        p += length;
    }

    // Second pass: control bytes and packets.
    QByteArray out;
    out.reserve(packets.size() * 2 + packets.size() / 8 + 1);
    int shortInGroup = 0; // position of the next short back-reference in its group of four
    for (int i = 0; i < packets.size(); ++i) {
        if (i % 8 == 0) {
            // Bit k of the control byte is 1 when packet k of the next eight is a back-reference:
            // run, reference, run gives 0x02. Missing packets at the end leave their bits 0.
            quint8 control = 0;
            for (int k = 0; k < 8 && i + k < packets.size(); ++k)
                if (packets.at(i + k).kind == 1) control |= quint8(1 << k);
            out.append(char(control));
        }
        // This has to be a reference into the list: opening a group below rewrites this packet
        // too, and its bytes are written from the rewritten values.
        LZ5Packet &packet = packets[i];
        if (packet.kind == 0) {
            if (packet.compact) {
                // Length 5 of colour 3 gives 0xA3. Zero in the top three bits marks the long form:
                // 20 pixels of colour 3 give 0x03 0x0C.
                out.append(char((packet.length << 5) | (packet.value & 0x1F)));
            } else {
                out.append(char(packet.value & 0x1F));
                out.append(char(packet.length - 8));
            }
        } else if (!packet.compact) {
            // Offset - 1 has ten bits, and its upper two go to the top of the first byte. Offset
            // 700 and length 10 give 699 = 0x2BB and so 0x80 0xBB 0x07. The low six bits of the
            // first byte are 0, which a short reference never has, as it covers at least 2 pixels.
            const int offset = packet.value - 1;
            out.append(char((offset >> 2) & 0xC0));
            out.append(char(offset & 0xFF));
            out.append(char(packet.length - 3));
        } else {
            if (shortInGroup == 0) {
                // Open a group: this and the next three short back-references store
                // offset - 1 and length - 1; the fourth's offset goes into their top bits.
                int group[4];
                int found = 0;
                for (int k = i; k < packets.size() && found < 4; ++k) {
                    LZ5Packet &q = packets[k];
                    if (q.kind == 1 && q.compact) {
                        q.value = quint16(q.value - 1);
                        q.length = quint16(q.length - 1);
                        group[found++] = k;
                    }
                }
                // Length - 1 needs six bits, so each of the four has two to spare, just enough for
                // one 8-bit offset. A fourth offset of 182 is stored as 181, in binary 10 11 01
                // 01, and these pairs become the top bits of the four lengths in that order. With
                // fewer than four short references left, the lengths stay as they are and each one
                // writes its own offset.
                if (found == 4) {
                    const quint8 r = quint8(packets.at(group[3]).value);
                    packets[group[0]].length |= r & 0xC0;
                    packets[group[1]].length |= (r & 0x30) << 2;
                    packets[group[2]].length |= (r & 0x0C) << 4;
                    packets[group[3]].length |= (r & 0x03) << 6;
                }
            }
            out.append(char(packet.length & 0xFF));
            // The fourth of a complete group carries its offset in the others' top bits.
            const bool fourth = shortInGroup == 3;
            if (!fourth) out.append(char(packet.value & 0xFF));
            shortInGroup = fourth ? 0 : shortInGroup + 1;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// PNG

QByteArray encodePNG(const QImage &source) {
    // A copy, so that setting the colour table leaves the caller's image as it was.
    QImage image = source;
    if (image.format() == QImage::Format_Indexed8) image.setColorTable(QVector<QRgb>(256, 0xFF000000u));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return QByteArray();
    if (!image.save(&buffer, "PNG", 0)) return QByteArray();
    buffer.close();
    return bytes;
}

QImage decodePNG(const QByteArray &data) {
    const uint8_t *src = reinterpret_cast<const uint8_t *>(data.constData());
    CodecPngInfo info;
    if (!Codec_PngInfo(src, size_t(data.size()), &info)) return QImage();
    QImage::Format format;
    switch (info.bytesPerPixel) {
    case 1:
        format = QImage::Format_Indexed8;
        break;
    case 3:
        format = QImage::Format_RGB32;
        break;
    case 4:
        format = QImage::Format_ARGB32;
        break;
    default:
        return QImage();
    }
    if (info.width > INT_MAX || info.height > INT_MAX) return QImage();
    // a picture larger than the compressed data can inflate to is damage: refused
    // before anything of its size is allocated
    if (!Codec_PlausibleSize(CODEC_PNG8, size_t(data.size()) + 4,
                             quint64(info.width) * info.height * quint64(info.bytesPerPixel)))
        return QImage();
    QImage image = createZeroedImage(int(info.width), int(info.height), format);
    if (image.isNull()) return QImage();
    const qint64 rowBytes = qint64(info.width) * info.bytesPerPixel;
    const size_t cap = size_t(rowBytes) * info.height;
    // The decoder fills tight rows of separate bytes, while image rows are padded and hold true
    // colours as 32-bit QRgb values, so the picture is decoded here and then copied over.
    void *buffer = std::malloc(cap);
    if (!buffer) return QImage();
    CodecPngInfo got;
    const int ok =
        Codec_DecodePNG(src, size_t(data.size()), static_cast<uint8_t *>(buffer), cap, &info, &got);
    if (ok) {
        const quint8 *in = static_cast<const quint8 *>(buffer);
        for (int y = 0; y < image.height(); ++y) {
            const quint8 *row = in + qsizetype(y) * rowBytes;
            if (info.bytesPerPixel == 1) {
                std::memcpy(image.scanLine(y), row, size_t(rowBytes));
                continue;
            }
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint8 *q = row + qsizetype(x) * info.bytesPerPixel;
                line[x] = qRgba(q[0], q[1], q[2], info.bytesPerPixel == 4 ? q[3] : 255);
            }
        }
    }
    std::free(buffer);
    // The image exists even when decoding failed, so the result decides whether it is handed out.
    return ok ? image : QImage();
}
