// GIF89a writer.
#include "testsupport.h"

#include <QBuffer>
#include <QImageReader>
#include <random>

#include "editor/model/qgifwriter.h"

namespace {

QByteArray writeGif(QGifWriter &writer) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    // GIF stores its two-byte numbers low byte first, while QDataStream starts out big-endian, so
    // the order must be set before the writer runs.
    stream.setByteOrder(QDataStream::LittleEndian);
    writer.write(stream);
    return out;
}

QGifFrame *frame(int width, int height, quint8 fill) {
    QGifFrame *f = new QGifFrame;
    f->image = QImage(width, height, QImage::Format_Indexed8);
    f->image.fill(fill);
    return f;
}

// Offset of the image data (the LZW minimum code size) of the only frame of a
// file without colour tables or loop extension: 13 + 8 + 10.
const int kDataOffset = 31;

// Codes are 9 bits wide and packed from the low bit. The first vector holds 256 (clear), 5 and 257
// (end). The second holds 256, 0, 258, 0 and 257: code 258 is the string of two zeros, so one, two
// and one pixels make the four. The bytes 0x04 and 0x06 after the minimum code size are the
// lengths of the data blocks.
TEST(GifWriter, ByteVectors) {
    struct Case {
        const char *name;
        int width;
        quint8 index;
        QByteArray data; // from the minimum code size to the block terminator
    } cases[] = {
        {"1x1 of 5", 1, 5, bytes({0x08, 0x04, 0x00, 0x0B, 0x04, 0x04, 0x00})},
        {"4x1 of 0", 4, 0, bytes({0x08, 0x06, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0x00})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QGifWriter writer(quint16(c.width), 1);
        writer.frames.append(frame(c.width, 1, c.index));
        const QByteArray gif = writeGif(writer);
        EXPECT_EQ(gif.left(6), QByteArray("GIF89a"));
        // The high bit of the flags byte tells whether a global table follows. It is clear in 0x77
        // here, and the same byte reads 0xF7 in the next test, which has a table.
        EXPECT_EQ(hex(gif.mid(6, 7)), hex(bytes({c.width, 0, 1, 0, 0x77, 0, 0})));
        // In the control block 0x09 combines disposal method 2 with the transparency flag. The two
        // bytes after it are the delay, then comes the transparent index 0.
        EXPECT_EQ(hex(gif.mid(13, 8)), hex(bytes({0x21, 0xF9, 0x04, 0x09, 0, 0, 0, 0})));
        EXPECT_EQ(hex(gif.mid(21, 10)), hex(bytes({0x2C, 0, 0, 0, 0, c.width, 0, 1, 0, 0x00})));
        EXPECT_EQ(hex(gif.mid(kDataOffset)), hex(c.data + bytes({0x3B})));
    }
}

TEST(GifWriter, ColourTablesAndLoopExtension) {
    QGifWriter writer(2, 2);
    for (int i = 0; i < 16; ++i)
        writer.globalColorTable.append(QRGBColor(quint8(i), quint8(i + 1), quint8(i + 2)));
    QGifFrame *first = frame(2, 2, 1);
    first->loop = true;
    first->delay = 0x1234;
    first->left = 3;
    first->top = 4;
    QGifFrame *second = frame(2, 2, 2);
    second->localColorTable.append(QRGBColor(9, 9, 9));
    QGifFrame *third = frame(2, 2, 3);
    third->loop = true;
    writer.frames = {first, second, third};
    const QByteArray gif = writeGif(writer);
    EXPECT_EQ(quint8(gif.at(10)), 0xF7);
    EXPECT_EQ(hex(gif.mid(13, 6)), hex(bytes({0, 1, 2, 1, 2, 3})));
    EXPECT_EQ(hex(gif.mid(13 + 15 * 3, 3)), hex(bytes({15, 16, 17})));
    // Only 16 colours were given, but the table is written with 256 entries: the other 240 take
    // 720 zero bytes. This is why the next block starts at 13 + 768.
    EXPECT_EQ(gif.mid(13 + 16 * 3, 240 * 3), QByteArray(720, '\0'));
    int pos = 13 + 768;
    // The length 19 has to be passed because the block contains zero bytes, at which a plain
    // string would end. The repeat count in it is 0, which means endless.
    EXPECT_EQ(hex(gif.mid(pos, 19)), hex(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19)));
    pos += 19;
    EXPECT_EQ(hex(gif.mid(pos, 8)), hex(bytes({0x21, 0xF9, 0x04, 0x09, 0x34, 0x12, 0, 0})));
    EXPECT_EQ(hex(gif.mid(pos + 8, 10)), hex(bytes({0x2C, 3, 0, 4, 0, 2, 0, 2, 0, 0x00})));
    // One loop extension per flagged frame, the local table flag on the second.
    EXPECT_EQ(gif.count("NETSCAPE2.0"), 2);
    // The position depends on the length of the first frame's compressed data, so the descriptor
    // is searched for. In 0x87 the high bit announces a local table and the low bits give it 256
    // entries, so one colour is again followed by zeros.
    const int second_descriptor = gif.indexOf(bytes({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x87}));
    ASSERT_GT(second_descriptor, 0);
    EXPECT_EQ(hex(gif.mid(second_descriptor + 10, 6)), hex(bytes({9, 9, 9, 0, 0, 0})));
    EXPECT_EQ(quint8(gif.at(gif.size() - 1)), 0x3B);
}

// Expected colour of an index as Qt's reader shows it: index 0 is transparent.
QRgb shown(const QList<QRGBColor> &table, int index) {
    if (index == 0) return 0;
    const QRGBColor c = table.at(index);
    return qRgba(c.red, c.green, c.blue, 255);
}

TEST(GifWriter, QtReaderDecodesThreeFrames) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> idx(0, 255), smallIdx(1, 3);
    const int w = 97, h = 61;
    QGifWriter writer(w, h);
    QRGBPal pal;
    // The three channels follow different formulas, so swapped or shifted channels show up: entry
    // 10 is (10, 70, 245).
    for (int i = 0; i < 256; ++i)
        pal[i] = QRGBAColor(quint8(i), quint8((i * 7) & 255), quint8(255 - i), 255);
    setGifColorTable(writer.globalColorTable, &pal);
    ASSERT_EQ(writer.globalColorTable.size(), 256);
    const quint16 delays[3] = {4, 10, 25};
    QList<QImage> images;
    for (int f = 0; f < 3; ++f) {
        QGifFrame *fr = frame(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                // Frame 0 is noise (many strings, table resets), the others have structure.
                fr->image.scanLine(y)[x] = uchar(f == 0   ? idx(rng)
                                                 : f == 1 ? (x / 8 + y) % 256
                                                          : smallIdx(rng));
        fr->delay = delays[f];
        fr->loop = f == 0;
        images.append(fr->image);
        writer.frames.append(fr);
    }
    const QByteArray gif = writeGif(writer);
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.loopCount(), -1); // endless
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // GIF delays are in hundredths of a second and Qt reports milliseconds, so 4 comes back as
        // 40.
        EXPECT_EQ(reader.nextImageDelay(), delays[f] * 10);
        image = image.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(w, h));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb got = image.pixel(x, y);
                const QRgb want = shown(writer.globalColorTable, images[f].pixelIndex(x, y));
                // For a transparent pixel only the alpha is compared, since its colour carries no
                // meaning. Other pixels must match exactly.
                if (qAlpha(want) == 0 ? qAlpha(got) != 0 : got != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GifWriter, LongFramesResetTheDictionary) {
    // 300 x 300 noise holds far more than 4096 strings: the stream carries more
    // clear codes, and Qt's decoder still gets every pixel back.
    std::mt19937 rng(4);
    // Index 0 is left out because the writer marks it as transparent. The palette is grey with
    // entry i equal to (i, i, i), so the red channel of a decoded pixel is its index.
    std::uniform_int_distribution<int> idx(1, 255);
    QGifWriter writer(300, 300);
    QRGBPal pal;
    for (int i = 0; i < 256; ++i)
        pal[i] = QRGBAColor(quint8(i), quint8(i), quint8(i), 255);
    setGifColorTable(writer.globalColorTable, &pal);
    QGifFrame *fr = frame(300, 300, 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            fr->image.scanLine(y)[x] = uchar(idx(rng));
    const QImage source = fr->image;
    writer.frames.append(fr);
    const QByteArray gif = writeGif(writer);
    QImage back = QImage::fromData(gif, "GIF").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), QSize(300, 300));
    int wrong = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (qRed(back.pixel(x, y)) != source.pixelIndex(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// A plain GIF LZW decoder for one frame's sub-blocks: it restarts at 9-bit codes
// after every clear code, so it only gets the pixels back when the writer does too.
struct LzwResult {
    // On a broken or cut stream the decoder returns what it has so far, and ended stays false
    // because only the end code sets it.
    QByteArray pixels;
    int clears = 0;
    bool ended = false;
};

LzwResult decodeLzw(const QByteArray &gif, int dataOffset) {
    LzwResult r;
    QByteArray stream;
    int pos = dataOffset + 1; // after the minimum code size
    // The data comes in blocks, each led by its length byte, and a length of 0 closes the list.
    // Joining the blocks first lets a code run across a block border.
    while (pos < gif.size() && gif.at(pos) != 0) {
        const int n = quint8(gif.at(pos));
        stream.append(gif.mid(pos + 1, n));
        pos += n + 1;
    }
    QList<QByteArray> table;
    // The two empty entries hold places 256 and 257, the clear and end codes, so the first string
    // learnt becomes 258.
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table.append(QByteArray(1, char(i)));
        table.append(QByteArray()); // clear
        table.append(QByteArray()); // end
    };
    reset();
    int codeSize = 9, bitPos = 0;
    QByteArray previous;
    const qint64 totalBits = qint64(stream.size()) * 8;
    while (bitPos + codeSize <= totalBits) {
        int code = 0;
        for (int b = 0; b < codeSize; ++b, ++bitPos)
            code |= ((quint8(stream.at(bitPos / 8)) >> (bitPos % 8)) & 1) << b;
        if (code == 256) {
            ++r.clears;
            reset();
            codeSize = 9;
            previous.clear();
            continue;
        }
        if (code == 257) {
            r.ended = true;
            break;
        }
        // A code equal to the table size names the string that is just being built: the previous
        // string plus its own first byte. In the 4x1 vector above, 258 arrives while the table has
        // 258 entries, and the previous string 0 gives 0 0.
        QByteArray entry;
        if (code < table.size())
            entry = table.at(code);
        else if (code == table.size() && !previous.isEmpty())
            entry = previous + previous.left(1);
        else
            return r; // a code the writer never defined
        r.pixels.append(entry);
        if (!previous.isEmpty() && table.size() < 4096) table.append(previous + entry.left(1));
        previous = entry;
        // The width grows as soon as the table fills the present range, so at 512 entries the next
        // code has 10 bits. It stops at 12 bits, which matches the limit of 4096 entries.
        if (table.size() == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    return r;
}

TEST(GifWriter, ClearCodesRestartAtNineBits) {
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> idx(0, 255);
    QGifWriter writer(200, 100);
    QGifFrame *fr = frame(200, 100, 0);
    // Noise gives mostly short strings. A table takes 3838 new ones (4096 less 258) before it is
    // full, so 20000 pixels fill it several times.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            fr->image.scanLine(y)[x] = uchar(idx(rng));
    const QImage source = fr->image;
    writer.frames.append(fr);
    const QByteArray gif = writeGif(writer);
    const LzwResult r = decodeLzw(gif, kDataOffset);
    EXPECT_TRUE(r.ended);
    EXPECT_GE(r.clears, 3); // the first clear code and at least two resets
    QByteArray expected;
    for (int y = 0; y < 100; ++y)
        expected.append(reinterpret_cast<const char *>(source.constScanLine(y)), 200);
    EXPECT_EQ(r.pixels, expected);
}

TEST(GifWriter, WriteColourTableHelper) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    writeGifColorTable({}, s);
    EXPECT_TRUE(out.isEmpty());
    writeGifColorTable({QRGBColor(1, 2, 3)}, s);
    // An empty table writes nothing at all, while a single colour is padded to 256 entries of 3
    // bytes.
    ASSERT_EQ(out.size(), 768);
    EXPECT_EQ(hex(out.left(4)), hex(bytes({1, 2, 3, 0})));
}

} // namespace
