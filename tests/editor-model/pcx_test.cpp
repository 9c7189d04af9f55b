// PCX images and the image file helpers.
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <random>

#include "editor/model/pcximage.h"

namespace {

// Turns pictures into PCX bytes and back in memory and compares the results. Bytes come either
// from the encoder under test or from a hand-made header followed by literal run data, which lets
// the decoder be checked apart from the encoder and with headers it has to refuse. The decoder's
// answer is then read pixel by pixel, as colours or as palette indices. The later tests go through
// real files in a temporary directory, where the file suffix decides which reader or writer is
// used.
QByteArray encoded(QImage image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, so they do not compile in
    // a function that returns one. After a failure the caller still gets whatever was written.
    EXPECT_TRUE(encodePCX(image, &buffer));
    return out;
}

// A PCX header made by hand.
QByteArray header(int manufacturer, int version, int bpp, int planes, int xmin, int ymin, int xmax, int ymax,
                  int bytesPerLine) {
    // The casts keep only the low bits that fit each field, so values have to be given as the file
    // would store them. The corner coordinates are inclusive: a picture 4 wide starting at 0 has
    // xmax 3.
    PCXHeader h;
    h.manufacturer = quint8(manufacturer);
    h.version = quint8(version);
    h.encoding = 1;
    h.bitsPerPixel = quint8(bpp);
    h.xmin = quint16(xmin);
    h.ymin = quint16(ymin);
    h.xmax = quint16(xmax);
    h.ymax = quint16(ymax);
    h.planes = quint8(planes);
    h.bytesPerLine = quint16(bytesPerLine);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, while PCX stores its 16-bit fields low
    // byte first.
    s.setByteOrder(QDataStream::LittleEndian);
    writePCXHeader(s, h);
    return out;
}

TEST(PCX, HeaderLayout) {
    QImage image(3, 2, QImage::Format_Indexed8);
    image.fill(0);
    const QByteArray file = encoded(image);
    // Stops the test here if the header is incomplete, since the fixed offsets read below would
    // lie outside the array.
    ASSERT_GE(file.size(), 128);
    // Width 3 and height 2 appear as the last column and row, 2 and 1, each as a low byte followed
    // by a high byte.
    EXPECT_EQ(hex(file.left(12)), hex(bytes({10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0})));
    EXPECT_EQ(quint8(file.at(65)), 1);                         // planes
    EXPECT_EQ(hex(file.mid(66, 4)), hex(bytes({3, 0, 1, 0}))); // bytes per line 3 (odd), palette info 1
    PCXHeader h;
    QDataStream s(file);
    s.setByteOrder(QDataStream::LittleEndian);
    readPCXHeader(s, h);
    EXPECT_EQ(h.xmax, 2);
    EXPECT_EQ(h.ymax, 1);
    EXPECT_EQ(h.bytesPerLine, 3);
    // Reading must consume all 128 header bytes, unused ones included, because the picture data
    // starts right behind them.
    EXPECT_EQ(s.device() ? s.device()->pos() : 128, 128);
}

// A byte with its top two bits set is a run marker whose low six bits hold the count, so a run
// ends at 63. 64 fives become 0xFF (0xC0 + 63), 5, and then one plain 5. A lone value of 0xC0 or
// more would be read as a marker and is written as a run of one, while 0xBF is the largest value
// that can stand for itself.
TEST(PCX, RunVectors) {
    struct Case {
        const char *name;
        QByteArray row;
        QByteArray data;
    } cases[] = {
        {"64 of 5", QByteArray(64, 5), bytes({0xFF, 0x05, 0x05})},
        {"single 0xC0", bytes({0xC0}), bytes({0xC1, 0xC0})},
        {"single 0xBF", bytes({0xBF}), bytes({0xBF})},
        {"mixed", bytes({1, 1, 2, 0xC5}), bytes({0xC2, 1, 2, 0xC1, 0xC5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.row.size(), 1, QImage::Format_Indexed8);
        // Copied straight into the line because setPixel refuses an index outside the colour
        // table, and this image has none.
        memcpy(image.scanLine(0), c.row.constData(), size_t(c.row.size()));
        const QByteArray file = encoded(image);
        EXPECT_EQ(hex(file.mid(128, c.data.size())), hex(c.data));
        // Header, runs, one marker byte and 256 palette entries of three bytes: 900 bytes for the
        // first case. The palette is written even though the image has no colour table.
        EXPECT_EQ(file.size(), 128 + c.data.size() + 1 + 768);
        EXPECT_EQ(quint8(file.at(128 + c.data.size())), 0x0C);
    }
}

TEST(PCX, RoundTrips) {
    // The fixed seed repeats the same pixels on each run, so a failure can be reproduced.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    QImage indexed(3, 5, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 255 - i, i / 2));
    // The table has to be in place before the pixels are set, as setPixel checks each index
    // against it. Its 256 colours all differ, so equal colours below also mean equal indices.
    indexed.setColorTable(table);
    QImage rgb(7, 4, QImage::Format_RGB32);
    QImage argb(5, 3, QImage::Format_ARGB32);
    // The middle column is always 0xC7, a value that cannot be stored as a plain byte, and the
    // width of 3 gives lines of odd length.
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indexed.setPixel(x, y, uint(x == 1 ? 0xC7 : byte(rng)));
    // Green is constant over the first four columns and random after them, so its plane mixes a
    // run with single values.
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            rgb.setPixel(x, y, qRgb(byte(rng), x < 4 ? 9 : byte(rng), byte(rng)));
    // Alpha is random too, so the fourth plane has to survive the trip as exactly as the colours.
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            argb.setPixel(x, y, qRgba(byte(rng), byte(rng), byte(rng), byte(rng)));

    for (const QImage &image : {indexed, rgb, argb}) {
        SCOPED_TRACE(int(image.format()));
        const QImage back = decodePCX(encoded(image));
        ASSERT_FALSE(back.isNull());
        ASSERT_EQ(back.format(), image.format());
        ASSERT_EQ(back.size(), image.size());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
            }
        }
        if (image.format() == QImage::Format_Indexed8) {
            EXPECT_EQ(back.colorTable(), table);
        }
    }
    // A short colour table is written with black for the missing entries.
    QImage small(2, 1, QImage::Format_Indexed8);
    small.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    small.fill(1);
    const QImage back = decodePCX(encoded(small));
    // The palette in the file has a fixed size, so a table of two entries comes back with 256.
    ASSERT_EQ(back.colorCount(), 256);
    EXPECT_EQ(back.color(1), qRgb(4, 5, 6));
    EXPECT_EQ(back.color(2), qRgb(0, 0, 0));
}

// Each header differs from a decodable one in the named way. 35 planes of 8 bits make 280, which
// is 24 once cut to a byte, so the depth must be checked before it is narrowed. In the bounds
// cases the last column or row is one too far: xmax 4 means 5 pixels on a 4-byte line, and ymax
// 128 means 129 rows where 2 bytes of data allow 128.
TEST(PCX, RefusedHeaders) {
    const QByteArray body = bytes({0xC4, 0x01});
    struct Case {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"version 3", header(10, 3, 8, 1, 0, 0, 3, 0, 4) + body},
        {"manufacturer 11", header(11, 5, 8, 1, 0, 0, 3, 0, 4) + body},
        {"depth 16", header(10, 5, 8, 2, 0, 0, 3, 0, 4) + body},
        {"depth byte wraps to 24", header(10, 5, 8, 35, 0, 0, 3, 0, 4) + body},
        {"xmax below xmin", header(10, 5, 8, 1, 5, 0, 3, 0, 4) + body},
        {"bytes per line 0", header(10, 5, 8, 1, 0, 0, 3, 0, 0) + body},
        {"too large to allocate", header(10, 5, 8, 4, 0, 0, 65535, 65535, 65535) + body},
        {"empty file", QByteArray()},
        {"short header", QByteArray(40, 10)},
        // the picture is bounded by its plane lines and by what its data can produce
        {"wider than its lines", header(10, 5, 8, 1, 0, 0, 4, 0, 4) + body},
        {"wider than its bit-plane lines", header(10, 5, 1, 5, 0, 0, 8, 0, 1) + body},
        {"more rows than its data", header(10, 5, 8, 1, 0, 0, 0, 128, 1) + body},
        {"bytes per line 0 on a large picture", header(10, 5, 8, 1, 0, 0, 65535, 65535, 0) + body},
        {"a 130-byte 24-bit picture of 2 GiB", header(10, 5, 8, 3, 0, 0, 16383, 16383, 16384) + body},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_TRUE(decodePCX(c.file, &why).isNull());
        EXPECT_FALSE(why.isEmpty());
    }
    // at the bounds: as wide as the lines (8 one-bit pixels a byte), as many
    // rows as 2 bytes can produce (2 x 32 + 64)
    EXPECT_EQ(decodePCX(header(10, 5, 8, 1, 0, 0, 3, 0, 4) + body).width(), 4);
    EXPECT_EQ(decodePCX(header(10, 5, 1, 5, 0, 0, 7, 0, 1) + body).width(), 8);
    // The body really expands to only four bytes. The limit depends on how much data there is, not
    // on what it decodes to.
    EXPECT_EQ(decodePCX(header(10, 5, 8, 1, 0, 0, 0, 127, 1) + body).height(), 128);
}

TEST(PCX, DecodingEdgeCases) {
    // 8-bit without the palette marker: no colour table.
    QImage plain = decodePCX(header(10, 5, 8, 1, 0, 0, 3, 0, 4) + bytes({0xC4, 0x07}));
    ASSERT_FALSE(plain.isNull());
    EXPECT_TRUE(plain.colorTable().isEmpty());
    EXPECT_EQ(plain.pixelIndex(3, 0), 7);
    // Line padding beyond the width is dropped; a run carries across row ends.
    QImage padded = decodePCX(header(10, 5, 8, 1, 0, 0, 2, 1, 4) + bytes({0xC5, 0x02, 0x09, 0xC3, 0x03}));
    // The run of five 2s fills the 4-byte first line and the first pixel of the second, then comes
    // 9. Of the three 3s, one is the last pixel, one is padding and one is left over.
    ASSERT_EQ(padded.size(), QSize(3, 2));
    EXPECT_EQ(padded.pixelIndex(2, 0), 2);
    EXPECT_EQ(padded.pixelIndex(0, 1), 2);
    EXPECT_EQ(padded.pixelIndex(1, 1), 9);
    EXPECT_EQ(padded.pixelIndex(2, 1), 3);
    // Data ending early leaves the rest 0; excess runs are dropped.
    QImage shortData = decodePCX(header(10, 5, 8, 1, 0, 0, 3, 1, 4) + bytes({0x05}));
    EXPECT_EQ(shortData.pixelIndex(0, 0), 5);
    EXPECT_EQ(shortData.pixelIndex(3, 1), 0);
    QImage excess = decodePCX(header(10, 5, 8, 1, 0, 0, 1, 0, 2) + bytes({0xFF, 0x06}));
    EXPECT_EQ(excess.pixelIndex(1, 0), 6);
    // A run marker of count 0 produces nothing.
    QImage zero = decodePCX(header(10, 5, 8, 1, 0, 0, 1, 0, 2) + bytes({0xC0, 0x09, 0x01, 0x02}));
    // The value byte 9 after the empty run is still consumed, otherwise it would become the first
    // pixel.
    EXPECT_EQ(zero.pixelIndex(0, 0), 1);
    EXPECT_EQ(zero.pixelIndex(1, 0), 2);
    // Depth 5 as one bit in five planes: plane p gives bit p of the index.
    QImage planar =
        decodePCX(header(10, 5, 1, 5, 0, 0, 7, 0, 1) + bytes({0xC1, 0xFF, 0x0F, 0x00, 0x80, 0x01}));
    // The planes are 0xFF, 0x0F, 0x00, 0x80 and 0x01, and the leftmost pixel is the highest bit.
    // Pixel 0 is set in planes 0 and 3, giving 9; pixel 7 in planes 0, 1 and 4, giving 19.
    ASSERT_EQ(planar.format(), QImage::Format_Indexed8);
    EXPECT_EQ(planar.pixelIndex(0, 0), 1 | 8);
    EXPECT_EQ(planar.pixelIndex(4, 0), 1 | 2);
    EXPECT_EQ(planar.pixelIndex(7, 0), 1 | 2 | 16);
    // 24-bit pixels are opaque.
    QImage rgb = decodePCX(header(10, 5, 8, 3, 0, 0, 0, 0, 1) + bytes({10, 20, 30}));
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(10, 20, 30));
    // Reads the stored value itself, because pixel() reports RGB32 pixels as opaque whatever their
    // top byte holds.
    EXPECT_EQ(qAlpha(reinterpret_cast<const QRgb *>(rgb.constScanLine(0))[0]), 255);
}

TEST(PCX, FileHelpersRouteBySuffix) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(5, 3, QImage::Format_Indexed8);
    image.setColorTable(QVector<QRgb>(256, qRgb(9, 8, 7)));
    image.fill(4);
    const QString pcx = dir.filePath(QStringLiteral("a.pcx"));
    ASSERT_TRUE(saveImage(pcx, image));
    QFile f(pcx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first byte is the PCX manufacturer number, which shows that the PCX writer was chosen.
    EXPECT_EQ(quint8(f.read(1).at(0)), 10);
    f.close();
    const QImage back = loadImage(pcx);
    ASSERT_FALSE(back.isNull());
    // All 256 colours are the same, so only the index can show that the pixel was kept.
    EXPECT_EQ(back.pixelIndex(4, 2), 4);

    // Upper-case suffixes go to Qt, which has no PCX reader or writer.
    EXPECT_FALSE(saveImage(dir.filePath(QStringLiteral("b.PCX")), image));
    QFile::copy(pcx, dir.filePath(QStringLiteral("c.PCX")));
    EXPECT_TRUE(loadImage(dir.filePath(QStringLiteral("c.PCX"))).isNull());
    // Other suffixes go through Qt.
    ASSERT_TRUE(saveImage(dir.filePath(QStringLiteral("d.png")), image));
    EXPECT_EQ(loadImage(dir.filePath(QStringLiteral("d.png"))).size(), QSize(5, 3));

    // Failures are reported through the result alone: false from saving and a null image from
    // loading.
    EXPECT_FALSE(saveImage(dir.filePath(QStringLiteral("e.pcx")), QImage()));
    EXPECT_TRUE(loadImage(dir.filePath(QStringLiteral("missing.pcx"))).isNull());
    EXPECT_FALSE(saveImage(dir.filePath(QStringLiteral("no/such/dir/f.pcx")), image));
}

// The three-byte pixel format is not restored: a 24-bit file decodes to RGB32, with the colours
// unchanged.
TEST(PCX, OtherFormatsAreConvertedBeforeWriting) {
    QImage rgb888(2, 2, QImage::Format_RGB888);
    rgb888.fill(QColor(1, 2, 3));
    const QImage back = decodePCX(encoded(rgb888));
    ASSERT_EQ(back.format(), QImage::Format_RGB32);
    EXPECT_EQ(back.pixel(1, 1), qRgb(1, 2, 3));
}

} // namespace
