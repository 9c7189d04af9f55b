// Sprite codecs: known byte sequences, round trips, and refusal of hostile data.
#include "engine/graphics/codecs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Record(uint32_t size, const Bytes &packets) {
    Bytes r(4 + packets.size());
    for (int k = 0; k < 4; k++)
        r[size_t(k)] = uint8_t(size >> (8 * k));
    std::copy(packets.begin(), packets.end(), r.begin() + 4);
    return r;
}

Bytes Encode(SpriteEncodeFn fn, const Bytes &px, int w, int h) {
    int len = 0;
    uint8_t *p = fn(px.data(), w, h, &len);
    if (!p) return {};
    Bytes r(p, p + len);
    free(p);
    return r;
}

// Packets of an encoded record (the size prefix dropped).
Bytes Packets(const Bytes &rec) {
    return rec.size() < 4 ? Bytes{} : Bytes(rec.begin() + 4, rec.end());
}

struct KnownEncoding {
    const char *name;
    SpriteEncodeFn fn;
    Bytes pixels;
    Bytes packets;
};

TEST(SpriteCodecs, EncodersWriteKnownSequences) {
    const KnownEncoding cases[] = {
        {"rle8 single 0x45", RLE8_Encode, {0x45}, {0x41, 0x45}},
        {"rle8 single 0x41", RLE8_Encode, {0x41}, {0x41, 0x41}},
        {"rle8 single 0x05", RLE8_Encode, {0x05}, {0x05}},
        {"rle8 single 0xC5", RLE8_Encode, {0xC5}, {0xC5}},
        {"rle8 two equal", RLE8_Encode, {5, 5}, {0x42, 0x05}},
        {"rle8 run of 64", RLE8_Encode, Bytes(64, 5), {0x7F, 0x05, 0x05}},
        {"rle8 run of 63", RLE8_Encode, Bytes(63, 5), {0x7F, 0x05}},
        {"lz5 one pixel", LZ5_Encode, {3}, {0x00, 0x23}},
        // a long run of 263, then the cheapest cover of 37: a short reference at distance 1
        {"lz5 300 equal", LZ5_Encode, Bytes(300, 3), {0x02, 0x03, 0xFF, 0x24, 0x00}},
        {"rle5 all colour 0", RLE5_Encode, Bytes(300, 0), {0xFF, 0x00, 0x2B, 0x00}},
        {"rle5 run of 256", RLE5_Encode, Bytes(256, 7), {0xFF, 0x80, 0x07}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes rec = Encode(c.fn, c.pixels, int(c.pixels.size()), 1);
        ASSERT_GE(rec.size(), 4u);
        uint32_t size = 0;
        ASSERT_EQ(Codec_RecordSize(rec.data(), rec.size(), &size), 1);
        EXPECT_EQ(size, c.pixels.size());
        EXPECT_EQ(Packets(rec), c.packets);
    }
}

struct KnownDecoding {
    const char *name;
    int (*fn)(const uint8_t *, size_t, uint8_t *, size_t, size_t *);
    Bytes packets;
    Bytes pixels;
};

TEST(SpriteCodecs, DecodersReadKnownSequences) {
    const KnownDecoding cases[] = {
        {"rle8 zero-length run", Codec_DecodeRLE8, {0x40, 0x07, 0x09}, {0x09}},
        {"rle8 run and literals", Codec_DecodeRLE8, {0x43, 0xAA, 0x01, 0xC0}, {0xAA, 0xAA, 0xAA, 0x01, 0xC0}},
        {"rle5 colour 0 lead", Codec_DecodeRLE5, {0x04, 0x00}, {0, 0, 0, 0, 0}},
        {"rle5 lead and run list", Codec_DecodeRLE5, {0x00, 0x81, 0x07, 0x45}, {7, 5, 5, 5}},
        // five short references: the fourth takes its distance from the top bits
        {"lz5 recycled distance",
         Codec_DecodeLZ5,
         {0x7C, 0x21, 0x22, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x41, 0x01, 0x01},
         {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
        {"lz5 long reference", Codec_DecodeLZ5, {0x02, 0x21, 0x00, 0x00, 0x02}, {1, 1, 1, 1, 1, 1}},
        {"lz5 long run", Codec_DecodeLZ5, {0x00, 0x04, 0x02}, Bytes(10, 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(64, 0xEE);
        size_t written = 0;
        ASSERT_EQ(c.fn(c.packets.data(), c.packets.size(), out.data(), out.size(), &written), 1);
        ASSERT_EQ(written, c.pixels.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + written), c.pixels);
    }
}

TEST(SpriteCodecs, Rle5DecodesAll127RunListBytes) {
    Bytes packets = {0x00, 0xFF, 0x01};
    for (int k = 0; k < 127; k++)
        packets.push_back(0x02);
    Bytes out(200);
    size_t written = 0;
    ASSERT_EQ(Codec_DecodeRLE5(packets.data(), packets.size(), out.data(), out.size(), &written), 1);
    ASSERT_EQ(written, 128u);
    EXPECT_EQ(out[0], 1);
    for (int k = 1; k < 128; k++)
        EXPECT_EQ(out[k], 2) << k;
}

struct Hostile {
    const char *name;
    int (*fn)(const uint8_t *, size_t, uint8_t *, size_t, size_t *);
    Bytes packets;
    size_t cap;
};

TEST(SpriteCodecs, DecodersRefuseOverrunAndUnderflow) {
    const Hostile cases[] = {
        {"rle8 run past capacity", Codec_DecodeRLE8, {0x7F, 0x01}, 10},
        {"rle8 literal past capacity", Codec_DecodeRLE8, {1, 2, 3}, 2},
        {"rle5 lead past capacity", Codec_DecodeRLE5, {0xFF, 0x00}, 100},
        {"rle5 run list past capacity", Codec_DecodeRLE5, {0x00, 0x02, 0xE1, 0xE1}, 10},
        {"lz5 run past capacity", Codec_DecodeLZ5, {0x00, 0x00, 0xFF}, 100},
        {"lz5 reference before the start", Codec_DecodeLZ5, {0x01, 0x01, 0x00}, 100},
        {"lz5 long reference before the start", Codec_DecodeLZ5, {0x02, 0x21, 0xC0, 0xFF, 0x00}, 100},
        // the recycled distance of the fourth short reference is 65, the output holds 8
        {"lz5 recycled distance before the start",
         Codec_DecodeLZ5,
         {0x3C, 0x21, 0x22, 0x41, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
         100},
        {"lz5 copy past capacity", Codec_DecodeLZ5, {0x02, 0x21, 0x00, 0x00, 0xFF}, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.cap + 16, 0xEE);
        size_t written = 0;
        EXPECT_EQ(c.fn(c.packets.data(), c.packets.size(), out.data(), c.cap, &written), 0);
        for (size_t k = c.cap; k < out.size(); k++)
            ASSERT_EQ(out[k], 0xEE) << "wrote past capacity at " << k;
    }
}

TEST(SpriteCodecs, TruncatedStreamsStopWithoutError) {
    // every prefix of a valid stream decodes to a prefix of the picture
    Bytes px(200);
    std::mt19937 rng(7);
    for (auto &b : px)
        b = uint8_t(rng() % 4 == 0 ? rng() % 32 : 3);
    for (auto fn : {LZ5_Encode, RLE5_Encode, RLE8_Encode}) {
        Bytes rec = Encode(fn, px, 20, 10);
        ASSERT_FALSE(rec.empty());
        Bytes packets = Packets(rec);
        for (size_t cut = 0; cut <= packets.size(); cut++) {
            Bytes out(px.size(), 0);
            size_t written = 0;
            auto dec = fn == LZ5_Encode    ? Codec_DecodeLZ5
                       : fn == RLE5_Encode ? Codec_DecodeRLE5
                                           : Codec_DecodeRLE8;
            ASSERT_EQ(dec(packets.data(), cut, out.data(), out.size(), &written), 1) << cut;
            ASSERT_LE(written, px.size());
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + written, px.begin())) << cut;
        }
    }
}

// ---- round trips ------------------------------------------------------------------

struct Picture {
    std::string name;
    int w, h;
    Bytes indices; // colour indices below 32
};

std::vector<Picture> Pictures() {
    std::vector<Picture> v;
    std::mt19937 rng(1234);
    auto make = [&](std::string name, int w, int h, auto gen) {
        Picture p{name, w, h, Bytes(size_t(w) * h)};
        for (size_t i = 0; i < p.indices.size(); i++)
            p.indices[i] = uint8_t(gen(i) & 31);
        v.push_back(p);
    };
    make("one pixel", 1, 1, [](size_t) { return 17; });
    make("one pixel colour 0", 1, 1, [](size_t) { return 0; });
    make("random", 61, 37, [&](size_t) { return rng(); });
    make("run heavy", 97, 53, [&](size_t i) { return (i / 40) % 3 == 0 ? 0 : (i / 300) + 1; });
    make("long runs", 640, 3, [&](size_t i) { return i < 1000 ? 5 : (i / 7) % 2; });
    make("stripes", 33, 33, [&](size_t i) { return i % 5; });
    make("repeating rows", 50, 40, [&](size_t i) { return (i % 50) * 7 / 3; });
    make("sprinkled", 80, 60, [&](size_t) { return rng() % 16 == 0 ? rng() : 0; });
    make("far repeats", 1100, 2, [&](size_t i) { return (i % 700) < 300 ? (i * 13) % 29 : (i % 11); });
    return v;
}

// ---- the decoders against plain byte-at-a-time readings of the formats -------------

using StreamFn = int (*)(const uint8_t *, size_t, uint8_t *, size_t, size_t *);

// One pixel at a time, every write checked: what the fast decoders must reproduce exactly,
// refusals and untouched bytes included.
int SlowRLE8(const uint8_t *s, size_t len, uint8_t *d, size_t cap, size_t *written) {
    size_t o = 0, i = 0;
    *written = 0;
    while (i < len) {
        uint8_t b = s[i++];
        size_t n = 1;
        uint8_t v = b;
        if ((b & 0xC0) == 0x40) {
            if (i >= len) break;
            v = s[i++];
            n = b & 0x3F;
        }
        if (n > cap - o) return 0;
        for (size_t k = 0; k < n; k++)
            d[o++] = v;
    }
    *written = o;
    return 1;
}

int SlowRLE5(const uint8_t *s, size_t len, uint8_t *d, size_t cap, size_t *written) {
    size_t o = 0, i = 0;
    *written = 0;
    while (i < len) {
        size_t run = size_t(s[i++]) + 1;
        if (i >= len) break;
        uint8_t f = s[i++], colour = 0;
        if (f & 0x80) {
            if (i >= len) break;
            colour = s[i++] & 0x1F;
        }
        if (run > cap - o) return 0;
        for (size_t k = 0; k < run; k++)
            d[o++] = colour;
        for (size_t c = 0; c < size_t(f & 0x7F) && i < len; c++) {
            uint8_t b = s[i++];
            size_t n = size_t(b >> 5) + 1;
            if (n > cap - o) return 0;
            for (size_t k = 0; k < n; k++)
                d[o++] = b & 0x1F;
        }
    }
    *written = o;
    return 1;
}

int SlowLZ5(const uint8_t *s, size_t len, uint8_t *d, size_t cap, size_t *written) {
    size_t o = 0, i = 0;
    unsigned packet = 0, shorts = 0;
    uint8_t ctrl = 0, recycled = 0;
    *written = 0;
    while (i < len) {
        if (packet % 8 == 0) {
            ctrl = s[i++];
            if (i >= len) break;
        }
        bool ref = (ctrl >> (packet % 8)) & 1;
        packet++;
        uint8_t b = s[i++];
        if (!ref) {
            size_t n = b >> 5;
            if (n == 0) {
                if (i >= len) break;
                n = size_t(s[i++]) + 8;
            }
            if (n > cap - o) return 0;
            for (size_t k = 0; k < n; k++)
                d[o++] = b & 0x1F;
            continue;
        }
        size_t dist, n;
        if ((b & 0x3F) == 0) {
            if (len - i < 2) break;
            dist = ((size_t(b >> 6) << 8) | s[i]) + 1;
            n = size_t(s[i + 1]) + 3;
            i += 2;
        } else {
            n = size_t(b & 0x3F) + 1;
            if (shorts == 3) {
                dist = size_t(recycled | (b >> 6)) + 1;
                recycled = 0;
                shorts = 0;
            } else {
                if (i >= len) break;
                dist = size_t(s[i++]) + 1;
                recycled |= uint8_t((b >> 6) << (6 - 2 * shorts));
                shorts++;
            }
        }
        if (dist > o || n > cap - o) return 0;
        for (size_t k = 0; k < n; k++, o++)
            d[o] = d[o - dist];
    }
    *written = o;
    return 1;
}

// Packets that hit every copy shape: runs of all lengths, references at distances 1 to 40
// (overlapping their own output) and far ones, short and long, with the occasional bad one.
Bytes RandomLz5Packets(std::mt19937 &rng, size_t packets) {
    Bytes s;
    size_t ctrlAt = 0;
    for (size_t p = 0; p < packets; p++) {
        if (p % 8 == 0) {
            ctrlAt = s.size();
            s.push_back(0);
        }
        uint32_t r = rng();
        if (r % 3 == 0) {
            if (rng() % 2)
                s.push_back(uint8_t((1 + rng() % 7) << 5 | (rng() & 31)));
            else
                s.insert(s.end(), {uint8_t(rng() & 31), uint8_t(rng())});
            continue;
        }
        s[ctrlAt] |= uint8_t(1u << (p % 8));
        uint32_t dist = rng() % 4 ? 1 + rng() % 40 : 1 + rng() % 1024;
        if (rng() % 2) {
            s.insert(s.end(), {uint8_t(((dist - 1) >> 2) & 0xC0), uint8_t(dist - 1), uint8_t(rng())});
        } else {
            s.push_back(uint8_t((rng() & 0xC0) | (1 + rng() % 63)));
            s.push_back(uint8_t(dist - 1)); // read as a distance, or as the next packet after a fourth
        }
    }
    return s;
}

TEST(SpriteCodecs, DecodersMatchAByteAtATimeReading) {
    struct Codec {
        const char *name;
        StreamFn fast, slow;
        SpriteEncodeFn encode;
    };
    const Codec codecs[] = {
        {"RLE8", Codec_DecodeRLE8, SlowRLE8, RLE8_Encode},
        {"RLE5", Codec_DecodeRLE5, SlowRLE5, RLE5_Encode},
        {"LZ5", Codec_DecodeLZ5, SlowLZ5, LZ5_Encode},
    };
    std::mt19937 rng(2024);
    auto check = [&](const Codec &c, const Bytes &stream, size_t cap, const char *what) {
        SCOPED_TRACE(std::string(c.name) + " " + what + " cap " + std::to_string(cap) + " len " +
                     std::to_string(stream.size()));
        Bytes before(cap + 40);
        for (auto &b : before)
            b = uint8_t(rng());
        Bytes fast = before, slow = before;
        size_t wf = 7, ws = 7;
        int rf = c.fast(stream.data(), stream.size(), fast.data(), cap, &wf);
        int rs = c.slow(stream.data(), stream.size(), slow.data(), cap, &ws);
        ASSERT_EQ(rf, rs);
        ASSERT_EQ(wf, ws);
        // the whole buffer: decoded pixels, the bytes after them, the bytes past the capacity
        ASSERT_EQ(fast, slow);
    };
    for (const auto &c : codecs) {
        // hostile: random bytes
        for (int t = 0; t < 400; t++) {
            Bytes s(rng() % 200);
            for (auto &b : s)
                b = uint8_t(rng());
            check(c, s, rng() % 700, "random bytes");
        }
        // encoded pictures, whole and cut, into exact and too small outputs
        for (const auto &pic : Pictures()) {
            Bytes rec = Encode(c.encode, pic.indices, pic.w, pic.h);
            ASSERT_FALSE(rec.empty());
            Bytes packets = Packets(rec);
            check(c, packets, pic.indices.size(), pic.name.c_str());
            check(c, packets, pic.indices.size() / 2, pic.name.c_str());
            Bytes cut(packets.begin(), packets.begin() + packets.size() * 2 / 3);
            check(c, cut, pic.indices.size(), pic.name.c_str());
        }
    }
    for (int t = 0; t < 300; t++) {
        Bytes s = RandomLz5Packets(rng, 1 + rng() % 60);
        check(codecs[2], s, 200 + rng() % 6000, "lz5 packets");
    }
}

// A sprite decoded from its LZ5 record holds what the byte-at-a-time reading gives and zeros
// after it (up to the size the record announces), and nothing past that size changes. The
// packets of a big sprite are taken eight at a time, each writing whole blocks that may reach
// past its last pixel: every copy shape there (references at each distance up to 33, at the
// far distances, of each length around the block sizes; runs of each length; a stream that
// ends or turns bad right after such a packet) must give the pixels of the plain reading.
void ExpectSpriteAsSlowLz5(const Bytes &stream, size_t size, const std::string &what) {
    SCOPED_TRACE(what + ", " + std::to_string(stream.size()) + " bytes for " + std::to_string(size));
    Bytes want(size, 0xA5);
    size_t wrote = 0;
    const int ok = SlowLZ5(stream.data(), stream.size(), want.data(), size, &wrote);
    std::fill(want.begin() + long(wrote), want.end(), 0);
    const Bytes rec = Record(uint32_t(size), stream);
    Bytes got(size + 48, 0xEE);
    const long n = Codec_DecodeSprite(CODEC_LZ5, rec.data(), rec.size(), got.data(), size, int(size), 1);
    EXPECT_EQ(Bytes(got.begin() + long(size), got.end()), Bytes(48, 0xEE)) << "written past the sprite";
    if (!ok) {
        EXPECT_EQ(n, -1);
        return;
    }
    ASSERT_EQ(n, long(size));
    ASSERT_EQ(Bytes(got.begin(), got.begin() + long(size)), want);
}

// LZ5 packets written one by one, their control bytes made as they go.
struct Lz5Writer {
    Bytes s;
    size_t packets = 0, ctrlAt = 0, pixels = 0;
    void Begin(bool ref) {
        if (packets++ % 8 == 0) {
            ctrlAt = s.size();
            s.push_back(0);
        }
        if (ref) s[ctrlAt] |= uint8_t(1u << ((packets - 1) % 8));
    }
    void Run(uint8_t colour, size_t n) {
        Begin(false);
        if (n < 8)
            s.push_back(uint8_t(n << 5 | colour));
        else
            s.insert(s.end(), {colour, uint8_t(n - 8)});
        pixels += n;
    }
    // A long reference (3 bytes; the short form is not in play).
    void Ref(size_t dist, size_t n) {
        Begin(true);
        s.insert(s.end(), {uint8_t(((dist - 1) >> 2) & 0xC0), uint8_t(dist - 1), uint8_t(n - 3)});
        pixels += n;
    }
};

// The packet under test last in a group whose 25 bytes are all there (seven long references
// before it), after 1104 pixels of which no two within 31 of each other are alike; then one
// pixel and the end of the data, or a long stream of runs.
void ExpectCopyShape(const std::string &what, const std::function<void(Lz5Writer &)> &packet) {
    Lz5Writer w;
    for (size_t k = 0; k < 1104; k++)
        w.Run(uint8_t(k % 31 + 1), 1);
    for (int k = 0; k < 7; k++)
        w.Ref(1000, 3);
    packet(w);
    w.Run(0, 1);
    Lz5Writer whole = w;
    for (size_t k = 0; k < 3000; k++)
        whole.Run(uint8_t(k % 29 + 2), 1 + k % 3);
    ExpectSpriteAsSlowLz5(whole.s, whole.pixels, what);
    // what the packet's blocks wrote past its last pixel is zeroed with the rest
    ExpectSpriteAsSlowLz5(w.s, w.pixels + 3000, what + ", then the end");
}

TEST(SpriteCodecs, Lz5SpritesDecodeAsAByteAtATimeReadingAtEveryCopyShape) {
    std::vector<size_t> dists;
    for (size_t d = 1; d <= 33; d++)
        dists.push_back(d);
    for (size_t d : {48, 63, 64, 65, 255, 256, 257, 640, 1023, 1024})
        dists.push_back(d);
    for (size_t dist : dists)
        for (size_t n : {3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 65, 100, 258})
            ExpectCopyShape("reference at " + std::to_string(dist) + " of " + std::to_string(n),
                            [&](Lz5Writer &w) { w.Ref(dist, n); });
    for (size_t n = 1; n <= 263; n++)
        ExpectCopyShape("run of " + std::to_string(n), [&](Lz5Writer &w) { w.Run(30, n); });
    // the group that writes the most (eight runs of 263) at the end of the sprite, with no room,
    // a little or enough after it: no block may reach past the sprite
    for (size_t extra = 0; extra <= 40; extra++) {
        Lz5Writer w;
        for (int k = 0; k < 8; k++)
            w.Run(uint8_t(k + 1), 1);
        for (int k = 0; k < 8; k++)
            w.Run(uint8_t(k + 9), 263);
        for (int k = 0; k < 8; k++)
            w.Run(uint8_t(k + 17), 1);
        ExpectSpriteAsSlowLz5(w.s, 8 + 8 * 263 + extra,
                              "eight longest runs last, " + std::to_string(extra) + " after");
    }
    // random packets (bad ones among them), whole and cut, into sprites big enough for the groups
    std::mt19937 rng(4242);
    for (int t = 0; t < 400; t++) {
        Bytes s = RandomLz5Packets(rng, 20 + rng() % 200);
        if (t % 2) s.resize(s.size() - rng() % std::min<size_t>(s.size(), 40));
        const size_t size = std::min<size_t>(2300 + rng() % 9000, s.size() * 132);
        ExpectSpriteAsSlowLz5(s, size, "random packets " + std::to_string(t));
    }
}

// ---- LZ5 packets of every kind, wherever they fall --------------------------------

// An LZ5 packet to write: a run of a colour, or a reference in its short or long form.
struct Lz5Item {
    enum Kind { Run, ShortRef, LongRef } kind;
    size_t value; // the run's colour, or the reference's distance (1 to 256 short, to 1024 long)
    size_t n;     // pixels: 1 to 263 a run, 2 to 64 a short reference, 3 to 258 a long one
};

// The stream of the items, in groups of eight behind their control bytes; each group of four short
// references (counted through the whole stream) carries the fourth's distance in the top bits of
// the first three, and the fourth writes no distance byte; a last group of fewer than four writes
// its own distances with top bits 0.
Bytes Lz5Stream(const std::vector<Lz5Item> &items) {
    std::vector<uint8_t> top(items.size(), 0);
    std::vector<size_t> shorts;
    for (size_t k = 0; k < items.size(); k++)
        if (items[k].kind == Lz5Item::ShortRef) shorts.push_back(k);
    std::vector<bool> fourth(items.size(), false);
    for (size_t g = 0; g + 4 <= shorts.size(); g += 4) {
        const unsigned r = unsigned(items[shorts[g + 3]].value - 1);
        top[shorts[g]] = uint8_t(r & 0xC0);
        top[shorts[g + 1]] = uint8_t((r & 0x30) << 2);
        top[shorts[g + 2]] = uint8_t((r & 0x0C) << 4);
        top[shorts[g + 3]] = uint8_t((r & 0x03) << 6);
        fourth[shorts[g + 3]] = true;
    }
    Bytes s;
    size_t ctrlAt = 0;
    for (size_t k = 0; k < items.size(); k++) {
        const Lz5Item &it = items[k];
        if (k % 8 == 0) {
            ctrlAt = s.size();
            s.push_back(0);
        }
        if (it.kind != Lz5Item::Run) s[ctrlAt] |= uint8_t(1u << (k % 8));
        switch (it.kind) {
        case Lz5Item::Run:
            if (it.n < 8)
                s.push_back(uint8_t(it.n << 5 | it.value));
            else
                s.insert(s.end(), {uint8_t(it.value), uint8_t(it.n - 8)});
            break;
        case Lz5Item::ShortRef:
            s.push_back(uint8_t(top[k] | (it.n - 1)));
            if (!fourth[k]) s.push_back(uint8_t(it.value - 1));
            break;
        case Lz5Item::LongRef:
            s.insert(s.end(),
                     {uint8_t(((it.value - 1) >> 2) & 0xC0), uint8_t(it.value - 1), uint8_t(it.n - 3)});
            break;
        }
    }
    return s;
}

size_t Pixels(const std::vector<Lz5Item> &items) {
    size_t n = 0;
    for (const Lz5Item &it : items)
        n += it.n;
    return n;
}

// Codec_DecodeLZ5 into an output of `cap` bytes prefilled with a pattern: the same result, count
// and bytes (untouched ones included) as the byte-at-a-time reading.
void ExpectStreamAsSlowLz5(const Bytes &stream, size_t cap, const std::string &what) {
    SCOPED_TRACE(what + ", " + std::to_string(stream.size()) + " bytes into " + std::to_string(cap));
    Bytes want(cap + 40), got;
    for (size_t k = 0; k < want.size(); k++)
        want[k] = uint8_t(k * 7 + 3);
    got = want;
    size_t wantN = 7, gotN = 9;
    const int wantOk = SlowLZ5(stream.data(), stream.size(), want.data(), cap, &wantN);
    const int gotOk = Codec_DecodeLZ5(stream.data(), stream.size(), got.data(), cap, &gotN);
    ASSERT_EQ(gotOk, wantOk);
    ASSERT_EQ(gotN, wantN);
    ASSERT_EQ(got, want);
}

// Every kind of packet at the edges of its lengths and distances, each among packets of the other
// kinds, placed where the decoders change how they read: at the start of the picture (where a
// reference may reach before it: refused), across the first 1024 pixels (after which no
// reference can reach before the start), in the middle of a sprite and at its end (where the
// output has no room for a whole group); whole, and cut at every byte of the packets under test.
// Short references come four at a time, their fourth taking every pattern of the spread bits,
// and some groups of four start before the packets under test and end inside them. Both the
// sprite decoder (Codec_DecodeSprite, whose packets may write past their last pixel where the
// output has room) and the stream decoder (Codec_DecodeLZ5, every write exact) must give what the
// byte-at-a-time reading gives.
TEST(SpriteCodecs, Lz5PacketsOfEveryKindDecodeAsAByteAtATimeReadingWhereverTheyFall) {
    using K = Lz5Item;
    struct Scene {
        std::string name;
        std::vector<Lz5Item> items;
    };
    std::vector<Scene> scenes;
    for (size_t n : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 100, 262, 263})
        scenes.push_back({"run of " + std::to_string(n), {{K::Run, 7, 1}, {K::Run, 30, n}, {K::Run, 9, 2}}});
    for (size_t dist : {1, 2, 3, 7, 8, 9, 15, 16, 17, 32, 33, 255, 256, 257, 1023, 1024})
        for (size_t n : {3, 8, 16, 17, 32, 33, 64, 65, 66, 258})
            scenes.push_back({"long reference at " + std::to_string(dist) + " of " + std::to_string(n),
                              {{K::Run, 11, 1}, {K::LongRef, dist, n}, {K::Run, 12, 3}}});
    // short references: each length against near and far distances, as each of a group of four
    for (size_t n : {2, 8, 9, 16, 17, 33, 64})
        for (size_t dist : {1, 2, 3, 8, 15, 16, 17, 256}) {
            const std::string what =
                " short reference of " + std::to_string(n) + " at " + std::to_string(dist);
            for (int place = 0; place < 4; place++) {
                std::vector<Lz5Item> items;
                for (int k = 0; k < 4; k++)
                    items.push_back(k == place
                                        ? Lz5Item{K::ShortRef, dist, n}
                                        : Lz5Item{K::ShortRef, size_t(20 + 37 * k), size_t(2 + 9 * k)});
                items.insert(items.begin() + 2, {K::Run, 5, 9});
                scenes.push_back({std::string(place == 3 ? "fourth" : "first three") + what, items});
            }
        }
    // the fourth short reference's distance through every pattern of the spread bits; groups
    // of four that run on past the scene (its last group is cut short: distances of its own)
    for (size_t dist : {1, 2, 64, 65, 128, 129, 170, 192, 193, 255, 256}) {
        std::vector<Lz5Item> items;
        for (int k = 0; k < 11; k++)
            items.push_back(k % 3 == 2
                                ? Lz5Item{K::LongRef, size_t(300 + k), size_t(3 + k)}
                                : Lz5Item{K::ShortRef, k % 4 == 3 ? dist : size_t(17 + k), size_t(2 + k)});
        scenes.push_back({"spread bits for " + std::to_string(dist), items});
    }
    // eight groups' worth of each kind alone, and the kinds mixed at random
    for (K::Kind kind : {K::Run, K::ShortRef, K::LongRef}) {
        std::vector<Lz5Item> items;
        for (int k = 0; k < 64; k++)
            items.push_back({kind, kind == K::Run ? size_t(k % 32) : size_t(1 + (k * 37) % 256),
                             size_t(kind == K::Run ? 1 + k * 4 : 2 + k)});
        scenes.push_back({std::string("only ") + (kind == K::Run        ? "runs"
                                                  : kind == K::ShortRef ? "short"
                                                                        : "long"),
                          items});
    }
    std::mt19937 rng(99);
    for (int t = 0; t < 12; t++) {
        std::vector<Lz5Item> items;
        for (int k = 0; k < 40; k++) {
            const int kind = int(rng() % 3);
            if (kind == 0)
                items.push_back({K::Run, rng() % 32, 1 + rng() % (rng() % 4 ? 20 : 263)});
            else if (kind == 1)
                items.push_back({K::ShortRef, 1 + rng() % (rng() % 2 ? 16 : 256), 2 + rng() % 63});
            else
                items.push_back({K::LongRef, 1 + rng() % (rng() % 2 ? 16 : 1024), 3 + rng() % 256});
        }
        scenes.push_back({"mixed " + std::to_string(t), items});
    }

    // What comes before a scene: runs of one pixel in colours no two of within 31 alike, with a
    // group of four short references under way (two given) when `openShorts` is set, `pixels` in
    // all; and the runs after it.
    auto before = [](size_t pixels, bool openShorts) {
        std::vector<Lz5Item> items;
        size_t at = 0;
        for (; at + (openShorts ? 6 : 0) < pixels; at++)
            items.push_back({K::Run, at % 31 + 1, 1});
        if (openShorts && pixels >= 6) {
            items.push_back({K::ShortRef, 3, 3});
            items.push_back({K::ShortRef, 5, 3});
        }
        return items;
    };
    const std::vector<Lz5Item> after = {
        {K::Run, 3, 200}, {K::Run, 4, 263}, {K::Run, 5, 263},  {K::Run, 6, 263},  {K::Run, 7, 263},
        {K::Run, 8, 263}, {K::Run, 9, 263}, {K::Run, 10, 263}, {K::Run, 11, 263}, {K::Run, 12, 100}};
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        // at the start, across the first 1024 pixels (all places in a group, a group of four short
        // references open or not), in the middle
        for (size_t lead : {size_t(0), size_t(1013), size_t(1016), size_t(1021), size_t(1024), size_t(1104)})
            for (bool openShorts : {false, true}) {
                std::vector<Lz5Item> items = before(lead, openShorts);
                const size_t first = items.size();
                items.insert(items.end(), scene.items.begin(), scene.items.end());
                const size_t last = items.size();
                const Bytes head =
                    Lz5Stream(std::vector<Lz5Item>(items.begin(), items.begin() + long(first)));
                std::vector<Lz5Item> whole = items;
                whole.insert(whole.end(), after.begin(), after.end());
                const Bytes stream = Lz5Stream(whole), alone = Lz5Stream(items);
                const std::string where =
                    "after " + std::to_string(lead) + (openShorts ? " (shorts open)" : "");
                // the scene in the middle of a sprite, and at its very end
                ExpectSpriteAsSlowLz5(stream, Pixels(whole), where);
                ExpectStreamAsSlowLz5(stream, Pixels(whole), where);
                ExpectSpriteAsSlowLz5(alone, Pixels(items), where + ", at the end");
                ExpectStreamAsSlowLz5(alone, Pixels(items), where + ", at the end");
                if (lead != 1104) continue;
                // cut at every byte of the scene's packets, with the rest of the sprite's room
                const size_t from = head.size(),
                             to = Lz5Stream(std::vector<Lz5Item>(items.begin(), items.begin() + long(last)))
                                      .size();
                for (size_t cut = from; cut <= to; cut++) {
                    const Bytes part(stream.begin(), stream.begin() + long(cut));
                    ExpectSpriteAsSlowLz5(part, Pixels(whole), where + ", cut at " + std::to_string(cut));
                    ExpectStreamAsSlowLz5(part, Pixels(whole), where + ", cut at " + std::to_string(cut));
                }
                if (HasFatalFailure()) return;
            }
    }
}

// ---- LZ5 encoder against the plain search -------------------------------------------

// The cost-minimal LZ5 parse with the plain candidate search: every earlier position with
// the same two leading pixels, nearest first, and every length tried one by one. The
// encoder's faster search must choose exactly the same packets.
Bytes PlainLz5Encode(const Bytes &px) {
    struct Choice {
        uint32_t cost, len, dist;
        int mode; // 0 short run, 1 long run, 2 short reference, 3 long reference
    };
    const uint32_t n = uint32_t(px.size());
    Bytes p(n);
    for (uint32_t k = 0; k < n; k++)
        p[k] = px[k] & 0x1F;
    std::vector<uint32_t> runLen(n), runStart(n);
    for (uint32_t k = n; k-- > 0;)
        runLen[k] = (k + 1 < n && p[k + 1] == p[k]) ? runLen[k + 1] + 1 : 1;
    for (uint32_t k = 0; k < n; k++)
        runStart[k] = (k > 0 && p[k - 1] == p[k]) ? runStart[k - 1] : k;
    std::vector<int32_t> nearest(n, -1), last(1024, -1);
    for (uint32_t k = 0; k + 1 < n; k++) {
        unsigned key = unsigned(p[k]) << 5 | p[k + 1];
        nearest[k] = last[key];
        last[key] = int32_t(k);
    }
    std::vector<Choice> plan(n + 1);
    plan[n] = {0, 0, 0, 0};
    plan[n - 1] = {9, 1, 0, 0};
    for (uint32_t pos = n - 1; pos-- > 0;) {
        Choice best{plan[pos + 1].cost + 9, 1, 0, 0};
        auto offer = [&](uint32_t l, uint32_t extra, uint32_t dist, int mode) {
            if (plan[pos + l].cost + extra < best.cost) best = {plan[pos + l].cost + extra, l, dist, mode};
        };
        uint32_t r = std::min(runLen[pos], 263u);
        for (uint32_t l = r; l >= 2; l--)
            offer(l, l < 8 ? 9 : 17, 0, l < 8 ? 0 : 1);
        uint32_t maxLen = std::min(n - pos, 258u), longest = 1;
        for (int32_t q = nearest[pos]; q >= 0 && pos - uint32_t(q) <= 1024 && longest < maxLen;
             q = nearest[q]) {
            uint32_t cand = uint32_t(q), dist = pos - cand;
            if (runLen[pos] > runLen[cand]) {
                uint32_t back = std::min(runLen[pos] - runLen[cand], cand - runStart[cand]);
                uint32_t lim = dist <= 256 ? 256 : 1024;
                if (dist + back > lim) back = lim - dist;
                cand -= back;
                dist += back;
            }
            uint32_t m = 0;
            while (m < maxLen && p[cand + m] == p[pos + m])
                m++;
            if (m <= longest) continue;
            if (dist <= 256)
                for (uint32_t l = std::min(m, 64u); l > longest && l >= 2; l--)
                    if (!(l <= 7 && l <= r)) offer(l, 15, dist, 2);
            for (uint32_t l = m; l > longest && l >= 3; l--)
                if (!(dist <= 256 && l <= 64) && l > r) offer(l, 25, dist, 3);
            longest = m;
        }
        plan[pos] = best;
    }
    std::vector<Choice> toks;
    for (uint32_t pos = 0; pos < n; pos += plan[pos].len) {
        toks.push_back(plan[pos]);
        if (toks.back().mode == 2 && (toks.back().len > 64 || toks.back().dist > 256)) toks.back().mode = 3;
    }
    // every fourth short reference spreads its distance over the four's top bits
    std::vector<uint8_t> top(toks.size(), 0);
    std::vector<bool> noDist(toks.size(), false);
    std::vector<size_t> group;
    for (size_t k = 0; k < toks.size(); k++) {
        if (toks[k].mode != 2) continue;
        group.push_back(k);
        if (group.size() == 4) {
            uint8_t rr = uint8_t(toks[k].dist - 1);
            for (int g = 0; g < 4; g++)
                top[group[g]] = uint8_t(((rr >> (6 - 2 * g)) & 3) << 6);
            noDist[k] = true;
            group.clear();
        }
    }
    Bytes out = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    uint32_t at = 0;
    for (size_t g = 0; g < toks.size(); g += 8) {
        size_t end = std::min(g + 8, toks.size());
        uint8_t ctrl = 0;
        for (size_t k = g; k < end; k++)
            if (toks[k].mode >= 2) ctrl |= uint8_t(1u << (k - g));
        out.push_back(ctrl);
        for (size_t k = g; k < end; k++) {
            const Choice &t = toks[k];
            if (t.mode == 0) out.push_back(uint8_t(t.len << 5 | p[at]));
            if (t.mode == 1) out.insert(out.end(), {p[at], uint8_t(t.len - 8)});
            if (t.mode == 2) {
                out.push_back(uint8_t(top[k] | (t.len - 1)));
                if (!noDist[k]) out.push_back(uint8_t(t.dist - 1));
            }
            if (t.mode == 3)
                out.insert(out.end(),
                           {uint8_t(((t.dist - 1) >> 2) & 0xC0), uint8_t(t.dist - 1), uint8_t(t.len - 3)});
            at += t.len;
        }
    }
    return out;
}

// Runs of one to a few hundred pixels in up to four colours, in some pictures whole stretches
// copied from the row above.
Picture RunsPicture(unsigned seed) {
    std::mt19937 r(seed);
    int w = 1 + int(r() % 700);
    int h = 1 + int(r() % 12);
    uint32_t colours = 1 + r() % 4, maxRun = 1 + r() % 600;
    bool copyRows = r() % 3 == 1;
    Picture p{"runs " + std::to_string(seed), w, h, Bytes(size_t(w) * h)};
    for (size_t i = 0; i < p.indices.size();) {
        uint32_t longRun = r() % 2;
        size_t len = 1 + r() % (longRun ? maxRun : 10);
        uint8_t c = uint8_t(r() % colours);
        bool copy = copyRows && i >= size_t(w) && r() % 2;
        for (size_t k = 0; k < len && i < p.indices.size(); k++, i++)
            p.indices[i] = copy ? p.indices[i - w] : c;
    }
    return p;
}

TEST(SpriteCodecs, Lz5EncoderChoosesAsThePlainSearch) {
    std::vector<Picture> pics = Pictures();
    std::mt19937 rng(77);
    auto make = [&](std::string name, int w, int h, auto gen) {
        Picture p{name, w, h, Bytes(size_t(w) * h)};
        for (size_t i = 0; i < p.indices.size(); i++)
            p.indices[i] = uint8_t(gen(int(i % w), int(i / w)) & 31);
        pics.push_back(p);
    };
    // runs of every length near the limits (7/8, 64/65, 256/263) and of colour 0
    make("run lengths", 700, 3, [&](int x, int y) { return (x / (1 + (y * 37 + x / 97) % 270)) % 3; });
    // a figure on a transparent background: outlined shapes, shading bands, a dither, detail
    make("figure", 120, 90, [&](int x, int y) {
        int dx = x - 60, dy = y - 45;
        int d = dx * dx * 4 + dy * dy * 9;
        if (d > 25000) return 0;
        if (d > 22000) return 1;
        if (y < 30) return 8 + int((unsigned(x / 2) * 2654435761u ^ unsigned(y / 2) * 40503u) >> 7) % 6;
        if (x > 80) return ((x + y) & 1) ? 19 : 16 + ((x + 2 * y) / 23) % 3;
        return 12 + ((x + 2 * y) / 23 + (rng() % 40 == 0)) % 4;
    });
    make("dither and stripes", 300, 12,
         [&](int x, int y) { return y % 3 == 0 ? (x + y) & 1 : (x / 3 + y) % 4; });
    make("sparse noise", 257, 13, [&](int, int) { return rng() % 9 == 0 ? rng() : 0; });
    make("few colours", 60, 60, [&](int, int) { return rng() % 3; });
    make("one row", 2600, 1, [&](int x, int) { return (x % 1300) < 600 ? 0 : (x * 7 / 5) % 4; });
    for (int t = 0; t < 4; t++)
        make("blocks " + std::to_string(t), 64 + t * 50, 20, [&, t](int x, int y) {
            return ((x / (2 + t) + y / (1 + t)) * (t + 3)) % (2 + t) + (rng() % 50 == 0);
        });
    // runs of one to a few hundred pixels in up to four colours, some rows copied from the
    // row above: earlier runs of a pixel's colour lie at every distance around 256 and 1024.
    // The seeds include pictures where a candidate slides to exactly 256 back.
    for (unsigned seed : {405u, 2084u, 1927u, 1909u, 1u, 5u, 6u})
        pics.push_back(RunsPicture(seed));
    for (const auto &pic : pics) {
        SCOPED_TRACE(pic.name);
        Bytes plain = PlainLz5Encode(pic.indices);
        EXPECT_EQ(Encode(LZ5_Encode, pic.indices, pic.w, pic.h), plain);
    }
}

struct RoundTripCodec {
    const char *name;
    int code;
    int bpp;
};

TEST(SpriteCodecs, EveryCodeRoundTrips) {
    const RoundTripCodec codecs[] = {
        {"RLE8", CODEC_RLE8, 1}, {"RLE5", CODEC_RLE5, 1},   {"LZ5", CODEC_LZ5, 1},
        {"PNG8", CODEC_PNG8, 1}, {"PNG24", CODEC_PNG24, 3}, {"PNG32", CODEC_PNG32, 4},
    };
    std::mt19937 rng(99);
    for (const auto &c : codecs) {
        for (const auto &pic : Pictures()) {
            SCOPED_TRACE(std::string(c.name) + " " + pic.name);
            Bytes px(pic.indices.size() * c.bpp);
            for (size_t i = 0; i < pic.indices.size(); i++)
                for (int b = 0; b < c.bpp; b++)
                    px[i * c.bpp + b] = uint8_t(pic.indices[i] * (b + 1) + (c.bpp > 1 ? rng() % 2 : 0));
            if (c.bpp == 1 && c.code == CODEC_RLE8) {
                // RLE8 carries full bytes: use the marker range too
                for (size_t i = 0; i < px.size(); i++)
                    px[i] = uint8_t(pic.indices[i] * 8 + (i % 3 == 0 ? 0x40 : 0));
            }
            Bytes rec = Encode(g_spriteCodecs.encode[c.code], px, pic.w, pic.h);
            ASSERT_FALSE(rec.empty());
            Bytes out(px.size() + 8, 0xEE);
            long got =
                Codec_DecodeSprite(c.code, rec.data(), rec.size(), out.data(), out.size(), pic.w, pic.h);
            ASSERT_EQ(got, long(px.size()));
            EXPECT_TRUE(std::equal(px.begin(), px.end(), out.begin()));
            EXPECT_EQ(out[px.size()], 0xEE);
        }
    }
}

TEST(SpriteCodecs, Lz5UsesBackReferencesOnRepeatedRows) {
    Picture p;
    for (const auto &pic : Pictures())
        if (pic.name == "repeating rows") p = pic;
    Bytes rec = Encode(LZ5_Encode, p.indices, p.w, p.h);
    ASSERT_FALSE(rec.empty());
    // 40 identical rows of 50 distinct-ish pixels: references make it far smaller than runs
    EXPECT_LT(rec.size(), size_t(200));
}

// ---- record-level checks -----------------------------------------------------------

TEST(SpriteCodecs, RecordDecodeRefusesAnnouncedSizesTooLarge) {
    Bytes rec = Record(0x7FFFFFFF, {0x05});
    Bytes out(64, 0xEE);
    EXPECT_EQ(RLE8_Decode(rec.data(), rec.size(), out.data(), out.size()), -1);
    // announced 64 for a 2x2 sprite: above width x height x 4
    Bytes big = Record(64, {0x7F, 0x01});
    EXPECT_EQ(Codec_DecodeSprite(CODEC_RLE8, big.data(), big.size(), out.data(), out.size(), 2, 2), -1);
    // short record, unknown codes
    Bytes tiny = {1, 0};
    EXPECT_EQ(Codec_DecodeSprite(CODEC_RLE8, tiny.data(), tiny.size(), out.data(), out.size(), 2, 2), -1);
    for (int code : {-1, 0, 1, 5, 9, 13}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Codec_DecodeSprite(code, rec.data(), rec.size(), out.data(), out.size(), 2, 2), -1);
    }
}

TEST(SpriteCodecs, AnnouncedSizeMustBeReachableFromTheData) {
    // 64 encoded bytes of RLE8 cannot make a megabyte, whatever the picture's size says
    Bytes rec = Record(1 << 20, Bytes(64, 0x7F));
    Bytes out(1 << 20);
    EXPECT_EQ(Codec_DecodeSprite(CODEC_RLE8, rec.data(), rec.size(), out.data(), out.size(), 1024, 1024), -1);
    EXPECT_EQ(Codec_PlausibleSize(CODEC_RLE8, 4 + 64, 64 * 32 + 64), 1);
    EXPECT_EQ(Codec_PlausibleSize(CODEC_RLE8, 4 + 64, 64 * 32 + 65), 0);
    EXPECT_EQ(Codec_PlausibleSize(CODEC_LINKED, 100, 1), 0);
    // the worst cases the encoders produce stay within the bounds
    struct Worst {
        SpriteEncodeFn fn;
        int code, w, h;
    } worst[] = {{RLE8_Encode, CODEC_RLE8, 640, 480},   {RLE5_Encode, CODEC_RLE5, 640, 480},
                 {LZ5_Encode, CODEC_LZ5, 640, 480},     {PNG8_Encode, CODEC_PNG8, 640, 480},
                 {PNG24_Encode, CODEC_PNG24, 640, 480}, {PNG32_Encode, CODEC_PNG32, 1000, 1000}};
    for (const auto &c : worst) {
        SCOPED_TRACE(c.code);
        int bpp = c.code == CODEC_PNG24 ? 3 : c.code == CODEC_PNG32 ? 4 : 1;
        Bytes flat(size_t(c.w) * c.h * bpp, 0);
        Bytes enc = Encode(c.fn, flat, c.w, c.h);
        ASSERT_FALSE(enc.empty());
        EXPECT_EQ(Codec_PlausibleSize(c.code, enc.size(), flat.size()), 1) << enc.size();
    }
}

TEST(SpriteCodecs, ShortStreamZeroesTheRest) {
    Bytes rec = Record(8, {0x43, 0x09});
    Bytes out(8, 0xEE);
    ASSERT_EQ(Codec_DecodeSprite(CODEC_RLE8, rec.data(), rec.size(), out.data(), out.size(), 4, 2), 8);
    EXPECT_EQ(out, (Bytes{9, 9, 9, 0, 0, 0, 0, 0}));
}

// ---- PNG -------------------------------------------------------------------------

// Writes a PNG of arbitrary type with libpng directly (the encoder only writes 8-bit).
Bytes WritePng(int w, int h, int colourType, int depth, const Bytes &rowsData) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto *o = static_cast<Bytes *>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color pal[16] = {};
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, pal, 16);
    png_write_info(png, info);
    size_t stride = rowsData.size() / h;
    for (int y = 0; y < h; y++)
        png_write_row(png, const_cast<uint8_t *>(rowsData.data()) + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(SpriteCodecs, PngOfFourBitsExpandsToBytes) {
    // 3x2 at 4 bits: rows of 2 bytes
    Bytes png = WritePng(3, 2, PNG_COLOR_TYPE_PALETTE, 4, {0x12, 0x30, 0x45, 0x60});
    ASSERT_FALSE(png.empty());
    Bytes rec = Record(6, png);
    Bytes out(6, 0xEE);
    ASSERT_EQ(Codec_DecodeSprite(CODEC_PNG8, rec.data(), rec.size(), out.data(), out.size(), 3, 2), 6);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(SpriteCodecs, PngThatDisagreesWithItsNodeIsRefusedUntouched) {
    struct Case {
        const char *name;
        int code, w, h;
        Bytes png;
    };
    Bytes rgb8 = WritePng(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 1));
    Bytes pal8 = WritePng(4, 4, PNG_COLOR_TYPE_PALETTE, 8, Bytes(16, 1));
    const Case cases[] = {
        {"16-bit RGB", CODEC_PNG24, 4, 4, WritePng(4, 4, PNG_COLOR_TYPE_RGB, 16, Bytes(96, 1))},
        {"grey", CODEC_PNG8, 4, 4, WritePng(4, 4, PNG_COLOR_TYPE_GRAY, 8, Bytes(16, 1))},
        {"grey alpha", CODEC_PNG32, 4, 4, WritePng(4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Bytes(32, 1))},
        {"RGB under PNG8", CODEC_PNG8, 4, 4, rgb8},
        {"RGB under PNG32", CODEC_PNG32, 4, 4, rgb8},
        {"palette under PNG24", CODEC_PNG24, 4, 4, pal8},
        {"wider than its node", CODEC_PNG8, 2, 8, pal8},
        {"taller than its node", CODEC_PNG8, 4, 2, pal8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.png.empty());
        int bpp = c.code == CODEC_PNG8 ? 1 : c.code == CODEC_PNG24 ? 3 : 4;
        uint32_t size = uint32_t(c.w * c.h * bpp);
        Bytes rec = Record(size, c.png);
        Bytes out(256, 0xEE);
        EXPECT_EQ(Codec_DecodeSprite(c.code, rec.data(), rec.size(), out.data(), out.size(), c.w, c.h), -1);
        EXPECT_EQ(out, Bytes(256, 0xEE));
        // without a shape to check, the record decoder still refuses what it cannot hold
        Bytes roomy = Record(4 * 4 * 8, c.png);
        bool supported = c.png == rgb8 || c.png == pal8;
        EXPECT_EQ(PNG_Decode(roomy.data(), roomy.size(), out.data(), out.size(), nullptr) >= 0, supported);
        if (!supported) {
            EXPECT_EQ(out, Bytes(256, 0xEE));
        }
    }
}

TEST(SpriteCodecs, DamagedPngFailsCleanly) {
    Bytes px(30 * 20);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint8_t(i * 7);
    Bytes rec = Encode(PNG8_Encode, px, 30, 20);
    ASSERT_FALSE(rec.empty());
    std::mt19937 rng(3);
    for (int round = 0; round < 300; round++) {
        Bytes bad = rec;
        if (round % 3 == 0)
            bad.resize(4 + rng() % (rec.size() - 4));
        else
            for (int k = 0; k < 4; k++)
                bad[4 + rng() % (bad.size() - 4)] ^= uint8_t(1 + rng() % 255);
        Bytes out(px.size());
        long got = Codec_DecodeSprite(CODEC_PNG8, bad.data(), bad.size(), out.data(), out.size(), 30, 20);
        EXPECT_TRUE(got == -1 || got == long(px.size()));
    }
}

TEST(SpriteCodecs, PngDecodesOnManyThreadsAtOnce) {
    std::vector<Bytes> pics, recs;
    for (int t = 0; t < 4; t++) {
        Bytes px(64 * 48 * 4);
        for (size_t i = 0; i < px.size(); i++)
            px[i] = uint8_t(i * (t + 3) + t);
        recs.push_back(Encode(PNG32_Encode, px, 64, 48));
        ASSERT_FALSE(recs.back().empty());
        pics.push_back(px);
    }
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 40; k++) {
                Bytes out(pics[t].size());
                long got = Codec_DecodeSprite(CODEC_PNG32, recs[t].data(), recs[t].size(), out.data(),
                                              out.size(), 64, 48);
                if (got != long(out.size()) || out != pics[t]) failures[t]++;
                int len = 0;
                uint8_t *again = PNG32_Encode(pics[t].data(), 64, 48, &len);
                if (!again || Bytes(again, again + len) != recs[t]) failures[t]++;
                free(again);
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(SpriteCodecs, PngEncoderRecordHoldsDecodedSize) {
    Bytes px(5 * 3 * 3, 9);
    Bytes rec = Encode(PNG24_Encode, px, 5, 3);
    ASSERT_GE(rec.size(), 12u);
    uint32_t size = 0;
    Codec_RecordSize(rec.data(), rec.size(), &size);
    EXPECT_EQ(size, 45u);
    CodecPngInfo info;
    ASSERT_EQ(Codec_PngInfo(rec.data() + 4, rec.size() - 4, &info), 1);
    EXPECT_EQ(info.width, 5u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.bytesPerPixel, 3);
    int len = 0;
    EXPECT_EQ(PNG_Encode(px.data(), 5, 3, 16, &len), nullptr);
    EXPECT_EQ(PNG_Encode(px.data(), 0, 3, 8, &len), nullptr);
}

// ---- output buffer -----------------------------------------------------------------

TEST(SpriteCodecs, OutBufGrowsByStepAndShrinksExactly) {
    OutBuf *b = OutBuf_Create(10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->step, 1024);
    EXPECT_EQ(b->capacity, 10);
    ASSERT_EQ(OutBuf_Resize(b, 11), 1);
    EXPECT_EQ(b->capacity, 1024);
    EXPECT_EQ(b->data[1023], 0);
    ASSERT_EQ(OutBuf_Resize(b, 100), 1);
    EXPECT_EQ(b->capacity, 100);
    OutBufWriter w{b, 99};
    ASSERT_EQ(OutBuf_PutByte(&w, 7), 1); // room for two more makes it grow
    EXPECT_EQ(b->capacity, 1024);
    EXPECT_EQ(b->data[99], 7);
    EXPECT_EQ(w.pos, 100);
    OutBuf_Free(b);
    OutBuf *empty = OutBuf_Create(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->data, nullptr);
    OutBuf_Free(empty);
}

} // namespace
