// Sprite codecs: byte vectors of the formats, round trips of the editor's
// encoders through the shared decoders, and bounded decoding.
#include "testsupport.h"

#include <random>

#include "editor/model/sprcodecs.h"
#include "engine/graphics/codecs.h"

namespace {

// Takes tightly packed rows, at least width * height bytes, and copies them one by one because
// QImage aligns its rows to 4 bytes. Padding stays unset, so results are to be compared through
// imagePixels() and not by whole buffers.
QImage indexedImage(int width, int height, const QByteArray &pixels) {
    QImage image(width, height, QImage::Format_Indexed8);
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), pixels.constData() + y * width, size_t(width));
    return image;
}

// The reverse of indexedImage(): drops the padding of each row. A pixel counts as one byte for
// Indexed8 and four for the 32-bit formats, including their alpha or filler byte.
QByteArray imagePixels(const QImage &image) {
    QByteArray out;
    const int rowBytes = image.width() * (image.depth() / 8);
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes);
    return out;
}

struct EncodeCase {
    const char *name;
    QByteArray pixels; // one row
    QByteArray encoded;
};

TEST(SpriteCodecs, RLE8ByteVectors) {
    // A byte whose top two bits are 01 is a run: the low six bits give the length and the value
    // follows. Other bytes stand for themselves, so a lone 0x45 needs a run of one (0x41 0x45)
    // while 0x05 and 0xC5 do not. A run holds at most 63 pixels, so 64 pixels of 5 become 0x7F
    // 0x05 and a single 0x05.
    const EncodeCase cases[] = {
        {"single 0x45", bytes({0x45}), bytes({0x41, 0x45})},
        {"single 0x05", bytes({0x05}), bytes({0x05})},
        {"single 0xC5", bytes({0xC5}), bytes({0xC5})},
        {"64 of 5", QByteArray(64, 5), bytes({0x7F, 0x05, 0x05})},
        {"two of 5", QByteArray(2, 5), bytes({0x42, 0x05})},
        {"63 of 0x40", QByteArray(63, 0x40), bytes({0x7F, 0x40})},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = indexedImage(c.pixels.size(), 1, c.pixels);
        EXPECT_EQ(hex(encodeRLE8(image)), hex(c.encoded));
        EXPECT_EQ(imagePixels(decodeRLE8(quint16(c.pixels.size()), 1, QImage::Format_Indexed8, c.encoded)),
                  c.pixels);
    }
    // A run of length 0 consumes its value and writes nothing.
    QImage decoded = decodeRLE8(2, 1, QImage::Format_Indexed8, bytes({0x40, 0x07, 0x03, 0x04}));
    EXPECT_EQ(imagePixels(decoded), bytes({0x03, 0x04}));
}

TEST(SpriteCodecs, RLE5ByteVectors) {
    // The first byte is the length less one, so 4 gives five pixels. A second byte of 0 means that
    // no colour byte and no further runs follow, and the colour is 0.
    EXPECT_EQ(imagePixels(decodeRLE5(5, 1, bytes({0x04, 0x00}))), QByteArray(5, 0));
    // In 0x81 the top bit announces a colour byte, 7, and the low bits one further run. That run,
    // 0x45, has length 2 + 1 in its top three bits and colour 5 in the low five.
    EXPECT_EQ(imagePixels(decodeRLE5(4, 1, bytes({0x00, 0x81, 0x07, 0x45}))), bytes({7, 5, 5, 5}));
    // 127 data bytes after 0x7F are all decoded: a run of 1 and 127 runs of 1 of colour 3.
    QByteArray packet = bytes({0x00, 0x7F});
    packet.append(QByteArray(127, 0x03));
    QByteArray expected(1, 0);
    expected.append(QByteArray(127, 3));
    EXPECT_EQ(imagePixels(decodeRLE5(128, 1, packet)), expected);
    // The packet has a first pixel of colour 2 and then 127 runs of two pixels, 1 + 254 = 255 in
    // all.
    packet = bytes({0x00, 0xFF, 0x02});
    packet.append(QByteArray(127, 0x23)); // length 2, colour 3
    expected = QByteArray(1, 2);
    expected.append(QByteArray(254, 3));
    EXPECT_EQ(imagePixels(decodeRLE5(255, 1, packet)), expected);
}

TEST(SpriteCodecs, LZ5ByteVectors) {
    // The leading 0 is the control byte for up to eight packets; a 0 bit means a colour run. In
    // 0x23 the top three bits give length 1 and the low five colour 3.
    EXPECT_EQ(hex(encodeLZ5(indexedImage(1, 1, bytes({3})))), hex(bytes({0x00, 0x23})));
    // Runs of eight or more leave the length bits 0 and put the length less 8 in the next byte.
    // One packet reaches 255 + 8 = 263 pixels, and the remaining 37 are written as 0x1D, that is
    // 29 + 8.
    EXPECT_EQ(hex(encodeLZ5(indexedImage(300, 1, QByteArray(300, 3)))),
              hex(bytes({0x00, 0x03, 0xFF, 0x03, 0x1D})));
    // The same 300 pixels in 15 rows give the same bytes, because runs carry on across row ends.
    EXPECT_EQ(hex(encodeLZ5(indexedImage(20, 15, QByteArray(300, 3)))),
              hex(bytes({0x00, 0x03, 0xFF, 0x03, 0x1D})));
    EXPECT_EQ(imagePixels(decodeLZ5(300, 1, bytes({0x00, 0x03, 0xFF, 0x03, 0x1D}))), QByteArray(300, 3));
    // Colours keep only their low five bits.
    EXPECT_EQ(hex(encodeLZ5(indexedImage(1, 1, bytes({0x23})))), hex(bytes({0x00, 0x23})));
}

// One packet of an LZ5 stream as the test reads it.
struct Packet {
    // True for a copy of earlier pixels, false for a run of one colour.
    bool reference;
    // True when the length fits into the packet's first byte.
    bool compact;
    int offset; // -1 when carried by the group's fourth
    int length;
    // The first byte as read, kept because the top two bits of a compact reference hold part of an
    // offset and not of its length.
    quint8 lengthByte;
    bool ownOffsetByte;
};

// Splits a stream into packets without building pixels, so that tests can check the encoder's
// choices. It expects complete streams, as the encoder writes them: the end is tested before the
// control byte and the first byte of a packet, not before the bytes that follow.
QList<Packet> parseLZ5(const QByteArray &data) {
    QList<Packet> out;
    const uchar *p = reinterpret_cast<const uchar *>(data.constData());
    // The count of compact references runs on across control bytes, since their groups of four are
    // independent of the groups of eight packets.
    int i = 0, n = data.size(), index = 0, shortCount = 0;
    quint8 control = 0;
    while (i < n) {
        // One control byte precedes every eight packets, and its bits are used from the lowest up.
        if (index % 8 == 0) control = p[i++];
        if (i >= n) break;
        const bool reference = (control >> (index % 8)) & 1;
        ++index;
        const quint8 b = p[i++];
        Packet packet{reference, true, 0, 0, b, false};
        if (!reference) {
            packet.length = b >> 5;
            if (packet.length == 0) {
                packet.compact = false;
                packet.length = p[i++] + 8;
            }
        } else if ((b & 0x3F) == 0) {
            // Low six bits of 0 mark the long form: the top two bits and the next byte make a
            // ten-bit offset of 1 to 1024, and a third byte gives a length of 3 to 258.
            packet.compact = false;
            packet.offset = ((b >> 6) << 8 | p[i]) + 1;
            packet.length = p[i + 1] + 3;
            i += 2;
        } else {
            packet.length = (b & 0x3F) + 1;
            // The first three references of a group each have their own offset byte. The fourth
            // has none: its eight offset bits are spread over the top two bits of the four length
            // bytes. The parser does not collect them and reports -1.
            if (shortCount == 3) {
                packet.offset = -1;
                shortCount = 0;
            } else {
                packet.offset = p[i++] + 1;
                packet.ownOffsetByte = true;
                ++shortCount;
            }
        }
        out.append(packet);
    }
    return out;
}

// Random pixels of colours 0 to 31 with copied stretches, so that the encoder
// finds back-references of every form.
QByteArray patternedPixels(std::mt19937 &rng, int count) {
    QByteArray px;
    std::uniform_int_distribution<int> colour(0, 31), len(2, 40), back(2, 900), coin(0, 3);
    while (px.size() < count) {
        int c = coin(rng);
        // Until four pixels exist there is nothing worth copying, so single pixels are added
        // whatever the coin says.
        if (c == 0 || px.size() < 4) {
            px.append(char(colour(rng)));
        } else if (c == 1) {
            px.append(QByteArray(len(rng), char(colour(rng))));
        } else {
            // The distance is limited to the pixels already there. When it is shorter than the
            // length, the copy reads pixels it has just appended and repeats them, which gives
            // overlapping references. Distances of up to 900 stay within the 1024 an LZ5 offset
            // can reach.
            int d = std::min(back(rng), int(px.size()));
            int l = len(rng);
            for (int k = 0; k < l; ++k)
                px.append(px.at(px.size() - d));
        }
    }
    // The last stretch may run past the wanted size, so the surplus is cut off.
    return px.left(count);
}

TEST(SpriteCodecs, LZ5PacketRules) {
    std::mt19937 rng(11);
    const QByteArray px = patternedPixels(rng, 4000);
    const QImage image = indexedImage(100, 40, px);
    const QByteArray encoded = encodeLZ5(image);
    const QList<Packet> packets = parseLZ5(encoded);
    ASSERT_FALSE(packets.isEmpty());
    // Nothing precedes the first pixel, so the first packet cannot be a copy.
    EXPECT_FALSE(packets.first().reference);
    int shorts = 0, longs = 0;
    for (const Packet &p : packets) {
        if (!p.reference) continue;
        // Copying from one pixel back only repeats a colour, and the encoder leaves that to colour
        // runs.
        EXPECT_NE(p.offset, 1);
        if (p.compact)
            ++shorts;
        else
            ++longs;
    }
    EXPECT_GE(shorts, 5);
    EXPECT_GE(longs, 1);
    // The short back-references of a last, incomplete group keep their top bits 0
    // and each writes its own offset byte.
    int tail = shorts % 4, seen = 0;
    for (const Packet &p : packets) {
        if (!p.reference || !p.compact) continue;
        // Picks the references after the last complete group. With 10 of them the tail is 2, so
        // the ninth and tenth are checked.
        if (++seen > shorts - tail) {
            EXPECT_EQ(p.lengthByte & 0xC0, 0);
            EXPECT_TRUE(p.ownOffsetByte);
        }
    }
    EXPECT_EQ(imagePixels(decodeLZ5(100, 40, encoded)), px);

    // Without back-references there are colour runs only.
    const QByteArray runsOnly = encodeLZ5(image, false);
    for (const Packet &p : parseLZ5(runsOnly))
        EXPECT_FALSE(p.reference);
    EXPECT_EQ(imagePixels(decodeLZ5(100, 40, runsOnly)), px);
}

TEST(SpriteCodecs, ShortReferencesRecycleOffsetBitsInGroupsOfFour) {
    // Streams whose short back-references end in a group of one (five, nine, ...):
    // every fourth of a complete group carries no offset byte, and the last one
    // writes its own offset byte with the top bits of its length byte clear.
    int checked = 0;
    // Whether a stream ends in a group of one depends on the pixels, so seeds are tried until
    // three streams qualify.
    for (unsigned seed = 1; seed < 200 && checked < 3; ++seed) {
        std::mt19937 rng(seed);
        const QByteArray px = patternedPixels(rng, 300);
        const QByteArray encoded = encodeLZ5(indexedImage(300, 1, px));
        QList<Packet> shorts;
        for (const Packet &p : parseLZ5(encoded))
            if (p.reference && p.compact) shorts.append(p);
        // Requires one complete group and exactly one reference over: 5, 9, 13 and so on.
        if (shorts.size() < 5 || shorts.size() % 4 != 1) continue;
        SCOPED_TRACE(seed);
        ++checked;
        for (int k = 0; k < shorts.size(); ++k) {
            const bool fourth = k % 4 == 3;
            EXPECT_EQ(shorts[k].ownOffsetByte, !fourth) << k;
        }
        EXPECT_EQ(shorts.last().lengthByte & 0xC0, 0);
        EXPECT_EQ(imagePixels(decodeLZ5(300, 1, encoded)), px);
    }
    // Without this check the test would also pass if no seed had produced a suitable stream.
    EXPECT_EQ(checked, 3);
}

TEST(SpriteCodecs, RandomRoundTripsForWidthsUpTo257) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> heightDist(1, 5), byte(0, 255), small(0, 4);
    // The widths cover each amount of row padding, 0 to 3 bytes, and pass the 63-pixel limit of an
    // RLE8 run.
    for (int width = 1; width <= 257; ++width) {
        SCOPED_TRACE(width);
        const int height = heightDist(rng);
        QByteArray px8, px5;
        for (int i = 0; i < width * height; ++i) {
            // Mix runs and noise so both packet kinds appear.
            int v = (i % 17 < 9) ? 7 : byte(rng);
            // One pixel in five is replaced by noise, which also breaks up the stretches of 7. The
            // LZ5 picture takes v without this step, cut to the five bits the format can hold.
            px8.append(char(small(rng) == 0 ? byte(rng) : v));
            px5.append(char(v & 0x1F));
        }
        const QImage image8 = indexedImage(width, height, px8);
        const QByteArray rle8 = encodeRLE8(image8);
        EXPECT_EQ(imagePixels(decodeRLE8(quint16(width), quint16(height), QImage::Format_Indexed8, rle8)),
                  px8);

        const QImage image5 = indexedImage(width, height, px5);
        const QByteArray lz5 = encodeLZ5(image5);
        EXPECT_EQ(imagePixels(decodeLZ5(quint16(width), quint16(height), lz5)), px5);
        // The same bytes through the engine's stream decoder directly.
        QByteArray direct(width * height, 0);
        // This buffer has no row padding, unlike an image, so the decoder must report exactly
        // width * height bytes.
        size_t written = 0;
        ASSERT_EQ(Codec_DecodeLZ5(reinterpret_cast<const uint8_t *>(lz5.constData()), size_t(lz5.size()),
                                  reinterpret_cast<uint8_t *>(direct.data()), size_t(direct.size()),
                                  &written),
                  1);
        EXPECT_EQ(written, size_t(width * height));
        EXPECT_EQ(direct, px5);
    }
}

TEST(SpriteCodecs, DecodersAreBoundedToTheImage) {
    // Too much data: the output stops at the image; too little: the rest stays 0.
    EXPECT_EQ(imagePixels(decodeRLE8(3, 1, QImage::Format_Indexed8, bytes({1, 2, 3, 4, 5, 0x7F, 9}))),
              bytes({1, 2, 3}));
    EXPECT_EQ(imagePixels(decodeRLE8(3, 2, QImage::Format_Indexed8, bytes({1, 2, 3, 4}))),
              bytes({1, 2, 3, 4, 0, 0}));
    // The first byte asks for 256 pixels where three fit; only the size of the result is checked.
    EXPECT_EQ(imagePixels(decodeRLE5(3, 1, bytes({0xFF, 0x81, 0x05}))).size(), 3);
    EXPECT_EQ(imagePixels(decodeLZ5(4, 1, bytes({0x00, 0x03, 0xFF}))).size(), 4);
    // 0x41 is a run of two pixels of colour 1; the two pixels without data remain 0.
    EXPECT_EQ(imagePixels(decodeLZ5(2, 2, bytes({0x00, 0x41}))), bytes({1, 1, 0, 0}));
    // A back-reference before the start of the picture stops decoding.
    EXPECT_EQ(imagePixels(decodeLZ5(4, 1, bytes({0x02, 0x21, 0x05, 0x10}))), bytes({1, 0, 0, 0}));
    // Padded scan lines (width 3) and RGB32 rows of three bytes a pixel.
    QImage padded = decodeRLE8(3, 2, QImage::Format_Indexed8, bytes({0x46, 0x09}));
    // The run of six covers both rows, so the decoder has to step over the padding byte after the
    // third pixel.
    EXPECT_EQ(padded.bytesPerLine(), 4);
    EXPECT_EQ(imagePixels(padded), QByteArray(6, 9));
    QImage rgb = decodeRLE8(2, 1, QImage::Format_RGB32, bytes({0x46, 0x01}));
    ASSERT_FALSE(rgb.isNull());
    // The six values fill the first 2 * 3 bytes of the row without gaps, not three bytes of each
    // four-byte pixel, and the last two bytes of the row stay 0.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(rgb.constScanLine(0)), 8),
              bytes({1, 1, 1, 1, 1, 1, 0, 0}));
    // Sizes that cannot be allocated, empty sizes and unknown formats give null images.
    EXPECT_TRUE(decodeRLE8(65535, 65535, QImage::Format_ARGB32, bytes({1})).isNull());
    EXPECT_TRUE(decodeLZ5(65535, 65535, bytes({0})).isNull());
    EXPECT_TRUE(decodeRLE5(0, 10, bytes({0})).isNull());
    EXPECT_TRUE(decodeRLE8(4, 4, QImage::Format_RGB888, bytes({1})).isNull());
}

TEST(SpriteCodecs, PNGRoundTrips) {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> byte(0, 255);
    QImage indexed(7, 5, QImage::Format_Indexed8);
    // setPixel() on an indexed image rejects an index outside the colour table, so a full table
    // has to be set before the pixels.
    indexed.setColorTable(QVector<QRgb>(256, qRgb(1, 2, 3)));
    QImage rgb(6, 4, QImage::Format_RGB32);
    QImage argb(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            indexed.setPixel(x, y, uint(byte(rng)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            rgb.setPixel(x, y, qRgb(byte(rng), byte(rng), byte(rng)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            argb.setPixel(x, y, qRgba(byte(rng), byte(rng), byte(rng), byte(rng)));

    for (const QImage &image : {indexed, rgb, argb}) {
        SCOPED_TRACE(int(image.format()));
        const QByteArray png = encodePNG(image);
        ASSERT_FALSE(png.isEmpty());
        const QImage back = decodePNG(png);
        // The format must survive too: an RGB32 picture may not come back as ARGB32, although both
        // use four bytes a pixel.
        ASSERT_EQ(back.format(), image.format());
        ASSERT_EQ(back.size(), image.size());
        EXPECT_EQ(imagePixels(back), imagePixels(image));
        EXPECT_TRUE(back.colorTable().isEmpty());
    }
    // The encoder leaves the caller's colour table alone and writes opaque black.
    EXPECT_EQ(indexed.color(0), qRgb(1, 2, 3));
    // Reading the file with Qt's own loader shows the palette actually written, which decodePNG()
    // does not pass on.
    const QImage viaQt = QImage::fromData(encodePNG(indexed), "PNG");
    ASSERT_EQ(viaQt.colorCount(), 256);
    EXPECT_EQ(viaQt.color(200), 0xFF000000u);

    EXPECT_TRUE(decodePNG(QByteArray("not a png at all")).isNull());
    QByteArray truncated = encodePNG(rgb);
    // The closing IEND chunk takes 12 bytes, so cutting 30 also damages what precedes it. The
    // decoder must then give a null image and not a partly filled one.
    truncated.chop(30);
    EXPECT_TRUE(decodePNG(truncated).isNull());
}

TEST(SpriteCodecs, DepthAndFormatMappings) {
    // Five-bit pictures are kept one byte to a pixel, like 8-bit ones, so the way back from
    // Indexed8 yields 8 and the depth 5 is lost.
    EXPECT_EQ(imageFormatForDepth(5), QImage::Format_Indexed8);
    EXPECT_EQ(imageFormatForDepth(8), QImage::Format_Indexed8);
    EXPECT_EQ(imageFormatForDepth(24), QImage::Format_RGB32);
    EXPECT_EQ(imageFormatForDepth(32), QImage::Format_ARGB32);
    EXPECT_EQ(imageFormatForDepth(16), QImage::Format_Invalid);
    EXPECT_EQ(imageFormatDepth(QImage::Format_Indexed8), 8);
    // The result is the count of colour bits, 24, and not the 32 bits that QImage stores for each
    // pixel.
    EXPECT_EQ(imageFormatDepth(QImage::Format_RGB32), 24);
    EXPECT_EQ(imageFormatDepth(QImage::Format_ARGB32), 32);
    // An unsupported format gives 0, which callers can test for.
    EXPECT_EQ(imageFormatDepth(QImage::Format_RGB888), 0);
}

} // namespace
