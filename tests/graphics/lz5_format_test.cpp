// The LZ5 sprite format read and written by its own rules: streams made by hand whose pixels are
// known; the encoder's records, read back packet by packet by the format's rules and decoded to
// the picture they came from; what the decoders do with cut, damaged and foreign streams; and the
// bytes the encoder writes for fixed pictures.
//
// The format: packets in groups of eight behind a control byte (bit i set: packet i is a
// reference). A run is one byte, colour in bits 0-4 and length in bits 5-7 (1 to 7), or length 0
// and a second byte X for X + 8 pixels. A reference byte B has L = B & 0x3F and H = B >> 6: L = 0
// is the long form, followed by X and Y (distance H * 256 + X + 1, length Y + 3); otherwise the
// short form of L + 1 pixels. Short references count in fours through the whole stream: the first
// three read a distance byte X (distance X + 1) and carry H as bits 7-6, 5-4 and 3-2 of a spread
// byte; the fourth reads none, its distance is (spread | H) + 1. A reference copies pixel by pixel
// from `distance` back, overlapping what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/codecs.h"

// (a named namespace: the program's sources are compiled as one unit)
namespace lz5format {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t v, size_t n) {
    return Bytes(n, v);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes &p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

Bytes Record(uint32_t size, const Bytes &packets) {
    Bytes r = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    r.insert(r.end(), packets.begin(), packets.end());
    return r;
}

Bytes EncodeLz5(const Bytes &px, int w, int h) {
    int len = 0;
    uint8_t *p = LZ5_Encode(px.data(), w, h, &len);
    if (!p) return {};
    Bytes r(p, p + len);
    free(p);
    return r;
}

// ---- streams made by hand ------------------------------------------------------------

struct HandMade {
    const char *name;
    Bytes stream;
    Bytes pixels;
};

std::vector<HandMade> HandMadeStreams() {
    std::vector<HandMade> v;
    v.push_back({"short runs",
                 {
                     0x00, // control: four runs
                     0x23, // 1 pixel of colour 3
                     0xE1, // 7 pixels of colour 1
                     0x5F, // 2 pixels of colour 31
                     0x20, // 1 pixel of colour 0
                 },
                 Cat({{3}, Repeat(1, 7), {31, 31}, {0}})});
    v.push_back({"long runs at their limits",
                 {
                     0x00,       // control: two runs
                     0x05, 0x00, // long run of colour 5: 0 + 8 pixels
                     0x06, 0xFF, // long run of colour 6: 255 + 8 pixels
                 },
                 Cat({Repeat(5, 8), Repeat(6, 263)})});
    v.push_back({"a reference overlapping what it writes",
                 {
                     0x04,       // control: run, run, reference
                     0x21,       // 1 pixel of colour 1
                     0x22,       // 1 pixel of colour 2
                     0x04, 0x01, // short reference of 4 + 1 pixels from distance 1 + 1
                 },
                 {1, 2, 1, 2, 1, 2, 1}});
    v.push_back({"the longest short reference at distance 1",
                 {
                     0x02,       // control: run, reference
                     0x27,       // 1 pixel of colour 7
                     0x3F, 0x00, // short reference of 63 + 1 pixels from distance 0 + 1
                 },
                 Repeat(7, 65)});
    v.push_back({"long references far back, at the farthest and the longest",
                 {
                     0x30,             // control: four runs, two references
                     0x01, 0xFF,       // 263 pixels of colour 1 (pixels 0-262)
                     0x02, 0xFF,       // 263 of colour 2 (263-525)
                     0x03, 0xFF,       // 263 of colour 3 (526-788)
                     0x04, 0xFF,       // 263 of colour 4 (789-1051)
                     0xC0, 0x15, 0x00, // long: distance 3 * 256 + 0x15 + 1 = 790, 0 + 3 pixels (262-264)
                     0xC0, 0xFF, 0xFF, // long: distance 3 * 256 + 255 + 1 = 1024, 255 + 3 pixels (31-288)
                 },
                 Cat({Repeat(1, 263),
                      Repeat(2, 263),
                      Repeat(3, 263),
                      Repeat(4, 263),
                      {1, 2, 2},
                      Repeat(1, 232),
                      Repeat(2, 26)})});
    // The spread distance of the fourth short reference is 0x1B = 00 01 10 11: its top bits are
    // spread over the four in that order. A long reference between them does not count, nor does
    // the control byte that opens a new group; the fifth short reference starts a new four that
    // the data ends in, so it reads its own distance and its top bits are 0.
    v.push_back({"short references in fours through the stream",
                 {
                     0x00,                                           // control: eight runs
                     0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, // colours 1 to 8, one pixel each
                     0x55,             // control: ref, run, ref, run, ref, run, ref, run
                     0x03, 0x07,       // first short: 3 + 1 pixels from 7 + 1 back, top bits 00
                     0x29,             // 1 pixel of colour 9
                     0x42, 0x0C,       // second short: 2 + 1 pixels from 12 + 1 back, top bits 01
                     0xEA,             // 7 pixels of colour 10
                     0x81, 0x16,       // third short: 1 + 1 pixels from 22 + 1 back, top bits 10
                     0x2B,             // 1 pixel of colour 11
                     0x00, 0x19, 0x00, // long: 0 + 3 pixels from 25 + 1 back
                     0x2D,             // 1 pixel of colour 13
                     0x03,             // control: two references
                     0xC2,             // fourth short: 2 + 1 pixels from 0x1B + 1 = 28 back, top bits 11
                     0x01, 0x02,       // a new first short: 1 + 1 pixels from 2 + 1 back
                 },
                 Cat({{1, 2, 3, 4, 5, 6, 7, 8},
                      {1, 2, 3, 4},
                      {9},
                      {1, 2, 3},
                      Repeat(10, 7),
                      {1, 2},
                      {11},
                      {1, 2, 3},
                      {13},
                      {3, 4, 5},
                      {3, 4}})});
    // 233 = 11 10 10 01: the fourth's distance needs all eight spread bits
    v.push_back({"a fourth short reference from 234 back",
                 {
                     0x78,       // control: three runs, four references
                     0x21, 0x22, // colours 1 and 2, a pixel each
                     0x03, 0xDA, // long run: 218 + 8 pixels of colour 3
                     0xC1, 0x00, // first short: 1 + 1 pixels from 0 + 1 back, top bits 11
                     0x81, 0x00, // second short, top bits 10
                     0x81, 0x00, // third short, top bits 10
                     0x41,       // fourth short: 1 + 1 pixels from 233 + 1 back, top bits 01
                 },
                 Cat({{1, 2}, Repeat(3, 232), {1, 2}})});
    return v;
}

// Every hand-made stream through the stream decoder (with no room to spare, and with room for the
// decoder's whole groups), the record decoder and the sprite decoder (whose packets may write past
// their last pixel where it has room): the known pixels, and nothing else touched or the rest
// zeroed.
TEST(Lz5Format, HandMadeStreamsDecodeToTheirPixels) {
    for (const HandMade &c : HandMadeStreams()) {
        SCOPED_TRACE(c.name);
        const size_t n = c.pixels.size();
        for (size_t spare : {size_t(0), size_t(3000)}) {
            Bytes out(n + spare + 16, 0xEE);
            size_t written = 0;
            ASSERT_EQ(Codec_DecodeLZ5(c.stream.data(), c.stream.size(), out.data(), n + spare, &written), 1)
                << "room to spare " << spare;
            ASSERT_EQ(written, n);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + long(n)), c.pixels);
            EXPECT_EQ(std::count(out.begin() + long(n), out.end(), 0xEE), long(out.size() - n))
                << "a byte after the last pixel was written";
        }
        const Bytes rec = Record(uint32_t(n), c.stream);
        Bytes out(n + 16, 0xEE);
        ASSERT_EQ(LZ5_Decode(rec.data(), rec.size(), out.data(), n), long(n));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + long(n)), c.pixels);
        // a sprite of the pixels and 2200 more, which the data leaves at 0
        for (size_t more : {size_t(0), size_t(2200)}) {
            const size_t size = n + more;
            if (!Codec_PlausibleSize(CODEC_LZ5, c.stream.size() + 4, size)) continue;
            const Bytes sprite = Record(uint32_t(size), c.stream);
            Bytes px(size + 300, 0xEE);
            ASSERT_EQ(
                Codec_DecodeSprite(CODEC_LZ5, sprite.data(), sprite.size(), px.data(), size, int(size), 1),
                long(size))
                << "a sprite " << more << " pixels longer";
            EXPECT_EQ(Bytes(px.begin(), px.begin() + long(n)), c.pixels);
            EXPECT_EQ(std::count(px.begin() + long(n), px.begin() + long(size), 0), long(more));
            EXPECT_EQ(std::count(px.begin() + long(size), px.end(), 0xEE), 300) << "written past the sprite";
        }
    }
}

// A stream cut after `cut` bytes holds its whole packets before the cut and nothing of the one the
// cut falls in. `ends[k]` is the byte after packet k, `pixels[k]` the pixels up to its end.
struct PacketEnds {
    std::vector<size_t> ends, pixels;
};

// What the stream decoder must give for the first `cut` bytes of a stream of the known pixels into
// an output of `cap` pixels: the pixels of the whole packets when they fit (1), else a refusal (0)
// with the pixels of the packets that fit; never a byte at or past `cap`, and with success none
// past the last pixel.
void ExpectCut(const Bytes &stream, const Bytes &pixels, const PacketEnds &p, size_t cut, size_t cap) {
    size_t whole = 0, before = 0;
    for (size_t k = 0; k < p.ends.size() && p.ends[k] <= cut; ++k)
        whole = p.pixels[k];
    bool fits = whole <= cap;
    for (size_t k = 0; k < p.ends.size() && p.ends[k] <= cut && p.pixels[k] <= cap; ++k)
        before = p.pixels[k];
    Bytes out(cap + 16, 0xEE);
    size_t written = 12345;
    const int r = Codec_DecodeLZ5(stream.data(), cut, out.data(), cap, &written);
    ASSERT_EQ(r, fits ? 1 : 0) << "cut at " << cut << ", room for " << cap;
    if (fits) {
        ASSERT_EQ(written, whole) << "cut at " << cut << ", room for " << cap;
    }
    ASSERT_TRUE(std::equal(out.begin(), out.begin() + long(before), pixels.begin()))
        << "cut at " << cut << ", room for " << cap;
    const size_t untouched = fits ? whole : cap;
    ASSERT_EQ(std::count(out.begin() + long(untouched), out.end(), 0xEE), long(out.size() - untouched))
        << "cut at " << cut << ", room for " << cap << ": written past " << untouched;
}

// The longest group there is (a control byte and eight three-byte long references) behind eight
// long runs, cut at every byte, into outputs with room for all, for some of the runs, and for the
// runs and some of the references: a decoder that took the cut group for a whole one would read
// past the stream (a sanitizer report) or decode what is not there.
TEST(Lz5Format, EveryCutOfTheLongestGroupGivesItsWholePackets) {
    Bytes stream = {0x00}, pixels;
    PacketEnds p;
    for (int k = 0; k < 8; ++k) {
        stream.push_back(uint8_t(1 + k)); // long run of colour 1 + k
        stream.push_back(uint8_t(k));     // of k + 8 pixels
        pixels.insert(pixels.end(), size_t(8 + k), uint8_t(1 + k));
        p.ends.push_back(stream.size());
        p.pixels.push_back(pixels.size());
    }
    stream.push_back(0xFF); // control: eight references
    for (int k = 0; k < 8; ++k) {
        stream.push_back(0x00);             // long reference, distance bits 9-8: 0
        stream.push_back(uint8_t(10 + k));  // distance 10 + k + 1
        stream.push_back(uint8_t(3 * k));   // 3 * k + 3 pixels
        for (int m = 0; m < 3 * k + 3; ++m) // copied one by one
            pixels.push_back(pixels[pixels.size() - size_t(11 + k)]);
        p.ends.push_back(stream.size());
        p.pixels.push_back(pixels.size());
    }
    for (size_t cut = 0; cut <= stream.size(); ++cut)
        for (size_t cap : {size_t(3000), size_t(100), size_t(180)})
            ExpectCut(stream, pixels, p, cut, cap);
}

// ---- the encoder's records read by the format's rules ---------------------------------

// Pictures of colour indices in one of six styles: noise, runs, stripes, rows repeating the row
// above, dithered blobs on a transparent background, and values above 31 (which LZ5 masks).
Bytes RandomPicture(std::mt19937 &rng, int w, int h) {
    Bytes px(size_t(w) * h);
    const int style = int(rng() % 6);
    const int colours = 1 + int(rng() % 32);
    const int stripe = 1 + int(rng() % 9);
    for (size_t k = 0; k < px.size(); ++k) {
        const int x = int(k % w), y = int(k / w);
        switch (style) {
        case 0:
            px[k] = uint8_t(rng() % colours);
            break;
        case 1:
            px[k] = rng() % 8 == 0 || k == 0 ? uint8_t(rng() % colours) : px[k - 1];
            break;
        case 2:
            px[k] = uint8_t((k / stripe) % colours);
            break;
        case 3:
            px[k] = y > 0 && rng() % 4 ? px[k - w] : uint8_t(rng() % colours);
            break;
        case 4: {
            const int dx = x - w / 2, dy = y - h / 2;
            px[k] = dx * dx + dy * dy < w * h / 5 ? uint8_t(1 + ((x + y) & 1) + (x / 6) % 3) : 0;
            break;
        }
        default:
            px[k] = uint8_t(rng());
        }
    }
    return px;
}

// Sprites as a builder meets them: runs of every length class (single pixels, short ones, ones
// past 64 and past 258 pixels) over a transparent background, each row copying the one above
// shifted by a few pixels, rows wider than the reach of a reference, and runs that stop at the
// picture's end.
Bytes RunsPicture(std::mt19937 &rng, int t, int *wOut, int *hOut) {
    const int w = t % 8 == 7 ? 1100 + int(rng() % 400) : 8 + int(rng() % 200);
    const int h = 1 + int(rng() % (t % 8 == 7 ? 6 : 48));
    const int colours = 2 + int(rng() % 31);
    Bytes px(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const int shift = int(rng() % 24);
        for (int x = 0; x < w;) {
            if (y > 0 && rng() % 6 != 0) {
                // a stretch copied from the row above, `shift` pixels on
                const int n = 1 + int(rng() % 90);
                for (int k = 0; k < n && x < w; ++k, ++x)
                    px[size_t(y) * w + x] = px[size_t(y - 1) * w + std::min(w - 1, x + shift)];
                continue;
            }
            static const int kLengths[][2] = {{1, 1}, {2, 9}, {10, 70}, {60, 70}, {250, 300}};
            const auto &l = kLengths[rng() % 5];
            const int n = l[0] + int(rng() % unsigned(l[1] - l[0] + 1));
            const uint8_t c = rng() % 3 == 0 ? 0 : uint8_t(rng() % colours);
            for (int k = 0; k < n && x < w; ++k, ++x)
                px[size_t(y) * w + x] = c;
        }
    }
    if (t % 5 == 0) // a run to the end of the picture
        std::fill(px.end() - long(std::min<size_t>(px.size(), 1 + rng() % 400)), px.end(), 0);
    *wOut = w;
    *hOut = h;
    return px;
}

// Reads a record's packets by the format's rules, without making pixels: the record must announce
// the picture's size; its packets must cover exactly that many pixels and the data end with the
// last of them; the first packet must be a run and no reference may reach before the first pixel;
// the last group's control byte has no bit for a packet that is not there; and short references
// of a last four that the data ends in carry no spread bits (nothing reads them).
::testing::AssertionResult FollowsTheFormat(const Bytes &rec, size_t n) {
    if (rec.size() < 4) return ::testing::AssertionFailure() << "no record";
    const uint32_t size =
        uint32_t(rec[0]) | uint32_t(rec[1]) << 8 | uint32_t(rec[2]) << 16 | uint32_t(rec[3]) << 24;
    if (size != n)
        return ::testing::AssertionFailure() << "the record announces " << size << " pixels of " << n;
    size_t i = 4, o = 0, packet = 0, lastShortsTop = 0;
    unsigned shorts = 0, spread = 0;
    uint8_t ctrl = 0;
    while (i < rec.size()) {
        if (packet % 8 == 0) ctrl = rec[i++];
        if (i >= rec.size()) return ::testing::AssertionFailure() << "a control byte ends the data";
        const bool ref = (ctrl >> (packet % 8)) & 1;
        const uint8_t b = rec[i++];
        size_t len = 0, dist = 0;
        if (!ref) {
            len = b >> 5;
            if (len == 0) {
                if (i >= rec.size()) return ::testing::AssertionFailure() << "a long run is cut";
                len = size_t(rec[i++]) + 8;
            }
        } else if ((b & 0x3F) == 0) {
            if (rec.size() - i < 2) return ::testing::AssertionFailure() << "a long reference is cut";
            dist = (size_t(b >> 6) << 8 | rec[i]) + 1;
            len = size_t(rec[i + 1]) + 3;
            i += 2;
        } else {
            len = size_t(b & 0x3F) + 1;
            if (shorts == 3) {
                dist = size_t(spread | (b >> 6)) + 1;
                shorts = 0;
                spread = 0;
                lastShortsTop = 0;
            } else {
                if (i >= rec.size()) return ::testing::AssertionFailure() << "a short reference is cut";
                dist = size_t(rec[i++]) + 1;
                spread |= unsigned(b >> 6) << (6 - 2 * shorts);
                lastShortsTop |= b & 0xC0;
                ++shorts;
            }
        }
        if (dist > o)
            return ::testing::AssertionFailure()
                   << "packet " << packet << " reaches " << dist << " back from pixel " << o;
        o += len;
        if (o > n) return ::testing::AssertionFailure() << "packet " << packet << " ends past the picture";
        ++packet;
        if (o == n && i < rec.size())
            return ::testing::AssertionFailure() << rec.size() - i << " bytes after the last pixel";
    }
    if (o != n) return ::testing::AssertionFailure() << "the packets cover " << o << " pixels of " << n;
    if (packet % 8 != 0 && (ctrl >> (packet % 8)) != 0)
        return ::testing::AssertionFailure() << "control bits for packets that are not there";
    if (lastShortsTop != 0)
        return ::testing::AssertionFailure()
               << "spread bits in a last four of short references the data ends in";
    return ::testing::AssertionSuccess();
}

// 64-bit FNV-1a, over the records of a set of pictures one after the other.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void Add(const Bytes &b) {
        for (uint8_t c : b)
            h = (h ^ c) * 0x100000001b3ull;
    }
};

// The encoder's record of a picture follows the format and decodes, through the stream and the
// sprite decoders, to the picture's colours (the low five bits of its values); added to `hash`.
void ExpectEncodesFaithfully(const Bytes &px, int w, int h, Fnv &hash) {
    const Bytes rec = EncodeLz5(px, w, h);
    ASSERT_TRUE(FollowsTheFormat(rec, px.size())) << w << "x" << h;
    hash.Add(rec);
    Bytes want(px.size());
    for (size_t k = 0; k < px.size(); ++k)
        want[k] = px[k] & 0x1F;
    Bytes out(px.size() + 1, 0xEE);
    size_t written = 0;
    ASSERT_EQ(Codec_DecodeLZ5(rec.data() + 4, rec.size() - 4, out.data(), px.size(), &written), 1);
    ASSERT_EQ(written, px.size());
    ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << w << "x" << h;
    ASSERT_EQ(out.back(), 0xEE);
    Bytes sprite(px.size() + 1, 0xEE);
    ASSERT_EQ(Codec_DecodeSprite(CODEC_LZ5, rec.data(), rec.size(), sprite.data(), px.size(), w, h),
              long(px.size()));
    ASSERT_EQ(sprite, out) << w << "x" << h;
}

struct FixedPicture {
    const char *name;
    int w, h;
    Bytes pixels;
    Bytes packets; // the record after its size
};

// Small pictures and the packets the encoder writes for them, each packet named. The archives
// kelbin2 writes must stay byte for byte what they are, so these bytes must not change.
TEST(Lz5Format, FixedPicturesEncodeToTheirBytes) {
    Bytes mixed = Cat({Repeat(0, 12), {5, 4, 5, 4, 5, 4, 5, 4}, Repeat(7, 10), Repeat(0, 10)});
    Bytes rows, fours, far(600, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            rows.push_back(uint8_t(x + 1));
    for (int k = 0; k < 6; ++k)
        fours.insert(fours.end(), {1, 2, 3, 4, 5, uint8_t(20 + k)});
    for (int k = 0; k < 4; ++k)
        far[size_t(k)] = far[size_t(300 + k)] = uint8_t(9 + k);
    const FixedPicture cases[] = {
        {"three equal rows of ten colours",
         10,
         3,
         rows,
         {
             0x00,                                           // control: eight runs
             0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, // colours 1 to 8, a pixel each
             0x04,                                           // control: run, run, reference
             0x29, 0x2A,                                     // colours 9 and 10
             0x13, 0x09,                                     // short: 19 + 1 pixels from 9 + 1 back
         }},
        {"runs, a dither and a stretch seen before",
         40,
         1,
         mixed,
         {
             0x28,       // control: run, run, run, reference, run, reference
             0x00, 0x04, // long run: 4 + 8 pixels of colour 0
             0x25, 0x24, // colours 5 and 4, a pixel each
             0x05, 0x01, // short: 5 + 1 pixels from 1 + 1 back
             0x07, 0x02, // long run: 2 + 8 pixels of colour 7
             0x09, 0x1B, // short: 9 + 1 pixels from 27 + 1 back (colour 0)
         }},
        {"five short references",
         36,
         1,
         fours,
         {
             0x40,                               // control: seven runs, a reference
             0x21, 0x22, 0x23, 0x24, 0x25, 0x34, // colours 1 to 5 and 20
             0x04, 0x05,                         // first short: 4 + 1 pixels from 5 + 1 back, top bits 00
             0x35,                               // colour 21
             0x55,                               // control: reference, run, four times
             0x04, 0x05,                         // second short, top bits 00
             0x36,                               // colour 22
             0x44, 0x05,                         // third short, top bits 01
             0x37,                               // colour 23
             0x44,                               // fourth short: distance 00 00 01 01 + 1 = 6
             0x38,                               // colour 24
             0x04, 0x05,                         // a fifth short, its own distance
             0x39,                               // colour 25
         }},
        {"a far repeat",
         600,
         1,
         far,
         {
             0xE0,                   // control: five runs, three references
             0x29, 0x2A, 0x2B, 0x2C, // colours 9 to 12, a pixel each
             0x00, 0xFF,             // long run: 255 + 8 pixels of colour 0
             0x20, 0x00,             // short: 32 + 1 pixels from 0 + 1 back
             0x40, 0x2B, 0xFF,       // long: 255 + 3 pixels from 1 * 256 + 0x2B + 1 = 300 back
             0x29, 0x00,             // short: 41 + 1 pixels from 0 + 1 back
         }},
    };
    for (const FixedPicture &c : cases) {
        SCOPED_TRACE(c.name);
        Fnv unused;
        ASSERT_NO_FATAL_FAILURE(ExpectEncodesFaithfully(c.pixels, c.w, c.h, unused));
        EXPECT_EQ(EncodeLz5(c.pixels, c.w, c.h), Record(uint32_t(c.pixels.size()), c.packets));
    }
}

// The records kelbin2 and the editor write into sprite archives must stay byte for byte what they
// are: an archive rebuilt from the same pictures is the same file. The hashes below are of the
// records of these picture sets as the encoder writes them; a change of any byte of any record
// changes them. (A deliberate change of the encoder's choices needs them taken anew, and is a
// change of every archive built after it.)
class Lz5EncoderRecords : public ::testing::TestWithParam<int> {};
constexpr int kLz5EncoderShards = 3;
const uint64_t kShardHashes[kLz5EncoderShards] = {0xe9a0e619bbd2d828ull, 0x31a6bc0975edf751ull,
                                                  0xe017eb6084dbaffdull};

// 1500 random pictures in three shards, each its own test (side by side on a test run with several
// jobs): every shard draws the whole sequence of pictures and encodes its own share.
TEST_P(Lz5EncoderRecords, RandomPicturesEncodeFaithfullyAndAsBefore) {
    std::mt19937 rng(7);
    Fnv hash;
    for (int t = 0; t < 1500; ++t) {
        const int w = 1 + int(rng() % 96), h = 1 + int(rng() % 64);
        const Bytes px = RandomPicture(rng, w, h);
        if (t % kLz5EncoderShards != GetParam()) continue;
        ASSERT_NO_FATAL_FAILURE(ExpectEncodesFaithfully(px, w, h, hash)) << "picture " << t;
    }
    EXPECT_EQ(hash.h, kShardHashes[GetParam()]) << std::hex << "0x" << hash.h;
}
INSTANTIATE_TEST_SUITE_P(Shards, Lz5EncoderRecords, ::testing::Range(0, kLz5EncoderShards));

// Pictures above the size whose working arrays the encoder keeps, between smaller ones.
TEST(Lz5Format, LargePicturesEncodeFaithfullyAndAsBefore) {
    std::mt19937 rng(11);
    const int sizes[][2] = {{640, 480}, {17, 9}, {1024, 300}, {128, 128}};
    Fnv hash;
    for (const auto &s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        const Bytes px = RandomPicture(rng, s[0], s[1]);
        ASSERT_NO_FATAL_FAILURE(ExpectEncodesFaithfully(px, s[0], s[1], hash));
    }
    EXPECT_EQ(hash.h, 0xf4554859137ef7b5ull) << std::hex << "0x" << hash.h;
}

TEST(Lz5Format, PicturesOfRunsEncodeFaithfullyAndAsBefore) {
    std::mt19937 rng(17);
    Fnv hash;
    for (int t = 0; t < 240; ++t) {
        int w = 0, h = 0;
        const Bytes px = RunsPicture(rng, t, &w, &h);
        ASSERT_NO_FATAL_FAILURE(ExpectEncodesFaithfully(px, w, h, hash)) << "picture " << t;
    }
    EXPECT_EQ(hash.h, 0xd3cb7a06c09ee4fdull) << std::hex << "0x" << hash.h;
}

// ---- the decoder on streams that are not whole ----------------------------------------

// The encoder's records of random pictures decoded whole, with room to spare, into too little
// room, cut anywhere, damaged in a few bytes, and replaced by noise: a whole stream gives its
// picture and no more; too little room is refused; a cut stream gives a start of its picture; and
// whatever the stream, nothing is written at or past the room given, and with success nothing past
// the count of pixels made.
TEST(Lz5Format, DecoderKeepsToItsRoomOnWholeCutAndDamagedStreams) {
    std::mt19937 rng(13);
    for (int t = 0; t < 800; ++t) {
        const int w = 1 + int(rng() % 200), h = 1 + int(rng() % 60);
        const Bytes px = RandomPicture(rng, w, h);
        const Bytes rec = EncodeLz5(px, w, h);
        ASSERT_FALSE(rec.empty());
        const Bytes good(rec.begin() + 4, rec.end());
        const size_t n = px.size();
        Bytes want(n);
        for (size_t k = 0; k < n; ++k)
            want[k] = px[k] & 0x1F;
        const std::string name = "picture " + std::to_string(t);
        // returns the decoder's result and count; `out` holds cap + 64 bytes, 0xEE where unwritten
        auto decode = [](const Bytes &stream, size_t cap, Bytes &out, size_t &written) {
            out.assign(cap + 64, 0xEE);
            written = 12345;
            return Codec_DecodeLZ5(stream.data(), stream.size(), out.data(), cap, &written);
        };
        auto untouchedFrom = [](const Bytes &out, size_t from) {
            return std::all_of(out.begin() + long(from), out.end(), [](uint8_t b) { return b == 0xEE; });
        };
        Bytes out;
        size_t written = 0;
        for (size_t cap : {n, n + size_t(rng() % 600)}) {
            ASSERT_EQ(decode(good, cap, out, written), 1) << name;
            ASSERT_EQ(written, n) << name;
            ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << name;
            ASSERT_TRUE(untouchedFrom(out, n)) << name << ": written past the picture";
        }
        const size_t small = size_t(rng() % n);
        ASSERT_EQ(decode(good, small, out, written), 0) << name << " into room for " << small;
        ASSERT_TRUE(untouchedFrom(out, small)) << name << " into room for " << small;
        const Bytes cut(good.begin(), good.begin() + long(rng() % (good.size() + 1)));
        ASSERT_EQ(decode(cut, n, out, written), 1) << name << " cut";
        ASSERT_LE(written, n) << name << " cut";
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + long(written), want.begin())) << name << " cut";
        ASSERT_TRUE(untouchedFrom(out, written)) << name << " cut";
        Bytes damaged = good;
        for (int k = 0; k < 1 + int(rng() % 4); ++k)
            damaged[rng() % damaged.size()] = uint8_t(rng());
        Bytes noise(size_t(rng() % 3000));
        for (uint8_t &b : noise)
            b = uint8_t(rng());
        const size_t noiseCap = size_t(rng() % 20000);
        for (const auto &[stream, cap, what] :
             {std::make_tuple(damaged, n, "damaged"), std::make_tuple(noise, noiseCap, "noise")}) {
            const int r = decode(stream, cap, out, written);
            ASSERT_TRUE(r == 0 || r == 1) << name << " " << what;
            ASSERT_TRUE(untouchedFrom(out, cap)) << name << " " << what << ": written past the room given";
            if (r == 1) {
                ASSERT_LE(written, cap) << name << " " << what;
                ASSERT_TRUE(untouchedFrom(out, written)) << name << " " << what << ": written past its count";
            }
        }
    }
}

} // namespace lz5format
