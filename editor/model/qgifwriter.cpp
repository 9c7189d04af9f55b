/*
 * Writes a GIF89a animation to a data stream, packing each frame's 8-bit indices with an LZW coder
 * over a hashed string table. write() keeps the stream in a member that the helpers use, so they
 * work only while it runs; 16-bit fields follow the stream's byte order, which must be
 * little-endian. Each frame needs resetCoder(), then compressPixel() for every pixel, then
 * flushCodes(), whose codes pass through outputCode() into sub-blocks of at most 255 bytes.
 */
#include "editor/model/qgifwriter.h"

#include <cstring>

// Appends without clearing: a table filled twice has 512 entries, of which writeGifColorTable()
// writes the first 256.
void setGifColorTable(QList<QRGBColor> &table, const QRGBPal *pal) {
    for (int i = 0; i < 256; ++i)
        table.append((*pal)[i].toRGB());
}

void writeGifColorTable(const QList<QRGBColor> &table, QDataStream &stream) {
    if (table.isEmpty()) return;
    for (int i = 0; i < 256; ++i) {
        // The flag bytes announce 256 entries, so a shorter table is padded.
        const QRGBColor c = i < table.size() ? table.at(i) : QRGBColor();
        stream << c.red << c.green << c.blue;
    }
}

QGifWriter::QGifWriter(quint16 width, quint16 height) : screenWidth(width), screenHeight(height) {
    std::memset(codeTable, 0, sizeof(codeTable));
    std::memset(keyTable, 0, sizeof(keyTable));
}

QGifWriter::~QGifWriter() {
    qDeleteAll(frames);
}

void QGifWriter::write(QDataStream &s) {
    stream = &s;
    s.writeRawData("GIF89a", 6);
    s << screenWidth << screenHeight;
    s << quint8(globalColorTable.isEmpty() ? 0x77 : 0xF7) << quint8(0) << quint8(0);
    writeGifColorTable(globalColorTable, s);
    for (const QGifFrame *frame : qAsConst(frames))
        writeFrame(*frame);
    s << quint8(0x3B);
    stream = nullptr;
}

void QGifWriter::writeFrame(const QGifFrame &frame) {
    QDataStream &s = *stream;
    if (frame.loop) {
        s << quint8(0x21) << quint8(0xFF) << quint8(0x0B);
        s.writeRawData("NETSCAPE2.0", 11);
        s << quint8(0x03) << quint8(0x01) << quint16(0) << quint8(0x00);
    }
    // The flags 0x09 restore the background after the frame and make index 0 transparent.
    s << quint8(0x21) << quint8(0xF9) << quint8(0x04) << quint8(0x09) << frame.delay << quint8(0)
      << quint8(0);

    // Frames of another format are written from their indexed conversion; frames
    // larger than the 16-bit fields hold are cut to that size.
    QImage image = frame.image;
    if (!image.isNull() && image.format() != QImage::Format_Indexed8)
        image = image.convertToFormat(QImage::Format_Indexed8);
    const int width = qMin(image.width(), 65535);
    const int height = qMin(image.height(), 65535);
    s << quint8(0x2C) << frame.left << frame.top << quint16(width) << quint16(height);
    s << quint8(frame.localColorTable.isEmpty() ? 0x00 : 0x87);
    writeGifColorTable(frame.localColorTable, s);
    s << quint8(8);

    resetCoder();
    for (int y = 0; y < height; ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            compressPixel(line[x]);
    }
    flushCodes();
    s << quint8(0x00);
}

void QGifWriter::resetCoder() {
    codeSize = initialCodeSize;
    maxCode = 511;
    nextCode = clearCode + 2;
    firstPixel = true;
    accumulator = 0;
    bitCount = 0;
    subBlockCount = 0;
    std::memset(codeTable, 0, sizeof(codeTable));
    outputCode(clearCode);
}

void QGifWriter::compressPixel(quint8 c) {
    if (firstPixel) {
        prefix = c;
        firstPixel = false;
        return;
    }
    // The key is exact, the slot only a starting point: prefix 300 and pixel 2 give key 76802 and
    // slot 332 before any wrap. Assigned codes start at clearCode + 2, so a 0 in codeTable marks a
    // free slot.
    const quint32 key = quint32(prefix) * 256u + c;
    int i = int(c) * 16 + prefix;
    if (i >= TableSize) i -= TableSize;
    if (codeTable[i] != 0) {
        if (keyTable[i] == key) {
            prefix = codeTable[i];
            return;
        }
        const int step = i == 0 ? 1 : TableSize - i;
        for (;;) {
            i -= step;
            if (i < 0) i += TableSize;
            if (codeTable[i] == 0) break;
            if (keyTable[i] == key) {
                prefix = codeTable[i];
                return;
            }
        }
    }
    outputCode(prefix);
    if (nextCode < 4096) {
        codeTable[i] = nextCode++;
        keyTable[i] = key;
    } else {
        clearTable();
    }
    prefix = c;
}

void QGifWriter::writeSubBlock() {
    // A zero length byte would end the frame's data early.
    if (subBlockCount == 0) return;
    *stream << quint8(subBlockCount);
    stream->writeRawData(reinterpret_cast<const char *>(subBlock), subBlockCount);
    subBlockCount = 0;
}

void QGifWriter::outputCode(quint16 code) {
    accumulator |= quint32(code) << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) {
        subBlock[subBlockCount++] = quint8(accumulator & 0xFF);
        accumulator >>= 8;
        bitCount -= 8;
        if (subBlockCount == 255) writeSubBlock();
    }
    // The width grows after a code is out: once 511 is assigned nextCode is 512, the next code
    // still takes 9 bits and the following ones 10. At 12 bits maxCode is 4096, which nextCode
    // never exceeds.
    if (nextCode > maxCode) {
        ++codeSize;
        maxCode = codeSize == 12 ? 4096 : quint16((1 << codeSize) - 1);
    }
}

void QGifWriter::clearTable() {
    std::memset(codeTable, 0, sizeof(codeTable));
    nextCode = clearCode + 2;
    // Goes out at the old width, because a decoder narrows its codes only after reading it.
    outputCode(clearCode);
    codeSize = initialCodeSize;
    maxCode = 511;
}

void QGifWriter::flushCodes() {
    // A frame without pixels has no pending prefix and holds just the clear and end codes.
    if (!firstPixel) outputCode(prefix);
    outputCode(endCode);
    if (bitCount > 0) {
        subBlock[subBlockCount++] = quint8(accumulator & 0xFF);
        accumulator = 0;
        bitCount = 0;
        if (subBlockCount == 255) writeSubBlock();
    }
    writeSubBlock();
}
