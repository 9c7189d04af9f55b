// Mutated archives and records fed to the reader and the decoders: under the sanitizers,
// every outcome must be a clean refusal or a usable set.
#include <gtest/gtest.h>

#include <random>

#include "engine/graphics/sprarchive.h"
#include "engine/support/slotarray.h"
#include "tests/graphics/sprdata_testutil.h"

using namespace sfftest;

namespace {

// Builds small valid archives and codec records, damages them in a repeatable way and runs the
// results through the loader and the decoders. One test mutates whole files and passes them to
// Exercise, which reads whatever a successful load offers; the other mutates single encoded
// records. Few assertions are needed, because the reads and exact-size buffers let the sanitizers
// catch a wrong length. The generators use fixed seeds, so a failing round can be repeated.
Bytes Seeded(size_t n, int seed, int colours) {
    Bytes b(n);
    std::mt19937 rng(seed);
    // Values advance once every three bytes, with noise in about one byte of four, so run-length
    // coders meet both runs and breaks. The modulo keeps indices below the colour count.
    for (size_t i = 0; i < n; i++)
        b[i] = uint8_t((i / 3 + (rng() % 4 == 0 ? rng() : 0)) % colours);
    return b;
}

Bytes SampleV2(uint32_t version) {
    std::vector<Pal2> pals;
    Bytes c256(1024), c32(128);
    for (size_t i = 0; i < c256.size(); i++)
        c256[i] = uint8_t(i);
    for (size_t i = 0; i < c32.size(); i++)
        c32[i] = uint8_t(i * 3);
    pals.push_back({1, 1, 256, c256});
    pals.push_back({1, 2, 32, c32});
    pals.push_back({1, 3, 256, {}, 0});
    std::vector<Spr2> sprs;
    int n = 0;
    for (uint8_t code :
         {CODEC_RLE8, CODEC_RLE5, CODEC_LZ5, CODEC_PNG8, CODEC_PNG24, CODEC_PNG32, CODEC_RAW}) {
        for (uint16_t flags : {0, 1}) {
            uint8_t depth = code == CODEC_PNG24                         ? 24
                            : code == CODEC_PNG32                       ? 32
                            : (code == CODEC_RLE5 || code == CODEC_LZ5) ? 5
                                                                        : 8;
            // Five-bit sprites still take a whole byte per pixel, while depths 24 and 32 take 3
            // and 4.
            int bpp = depth <= 8 ? 1 : depth / 8;
            uint16_t w = uint16_t(9 + n), h = uint16_t(5 + n % 4);
            Spr2 s{uint16_t(n / 3),
                   uint16_t(n % 3),
                   w,
                   h,
                   int16_t(n),
                   int16_t(-n),
                   code,
                   depth,
                   Seeded(size_t(w) * h * bpp, n, depth == 5 ? 32 : 256),
                   uint16_t(depth == 5 ? 1 : 0),
                   flags};
            sprs.push_back(s);
            n++;
        }
    }
    // A record with zero size and no pixels of its own, the fifteenth after seven codecs with two
    // flag values.
    Spr2 link{50, 0, 0, 0, 1, 1, 1, 8, {}, 2, 0, 0};
    sprs.push_back(link);
    return WriteV2(version, pals, sprs);
}

Bytes SampleV1() {
    std::vector<Spr1> sprs;
    Bytes pal(768);
    for (int i = 0; i < 768; i++)
        pal[i] = uint8_t(i);
    for (int k = 0; k < 4; k++) {
        Spr1 s{uint16_t(k), 0,     int16_t(k), 0, 5 + k, 3 + k, Seeded(size_t(5 + k) * (3 + k), k, 256),
               pal,         k == 2};
        sprs.push_back(s);
    }
    Spr1 link{9, 9, 0, 0};
    link.link = 1;
    sprs.push_back(link);
    return WriteV1(sprs);
}

// Loads, then touches every pixel of every sprite and every palette colour.
void Exercise(const Bytes &file) {
    SprSet *set = LoadBytes(file);
    if (!set) return;
    unsigned sum = 0;
    for (int i = 0; i < SprSet_SpriteCapacity(set); i++) {
        SpriteRec *rec = SprSet_GetSprite(set, i);
        if (!rec) continue;
        const uint8_t *px = Sprite_GetPixels(set, i);
        if (px) {
            // Rounds the depth up to whole bytes, so 5 gives 1 and 24 gives 3. Reading exactly
            // what the record claims exposes a pixel buffer shorter than its width and height
            // promise.
            size_t n = size_t(rec->width) * rec->height * ((rec->depth + 7) / 8);
            for (size_t k = 0; k < n; k++)
                sum += px[k];
        }
        // A negative slot means the sprite has no palette to look up.
        if (rec->paletteSlot >= 0) {
            Palette *p = SprSet_GetPaletteFX(rec->paletteSlot, set);
            ASSERT_NE(p, nullptr);
            ASSERT_LE(p->colourCount, 256);
            const uint8_t *c = Pal_Colours(p);
            if (c)
                for (int k = 0; k < p->colourCount * 4; k++)
                    sum += c[k];
        }
    }
    (void)sum;
    SprSet_Free(set);
}

TEST(SpriteArchiveFuzz, MutatedArchivesAreRefusedOrUsable) {
    PoolScope pool(1 << 20);
    const Bytes samples[] = {SampleV2(0x02000100), SampleV2(0x02000000), SampleV1()};
    for (const Bytes &good : samples) {
        Exercise(good);
        std::mt19937 rng(2026);
        for (int round = 0; round < 700; round++) {
            // Damage never builds up, since each round starts from the good file; the five kinds
            // take turns, 140 rounds apiece.
            Bytes b = good;
            int kind = round % 5;
            if (kind == 0) {
                // flip bytes anywhere
                for (int k = 0; k < 1 + int(rng() % 6); k++)
                    b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
            } else if (kind == 1) {
                // flip bytes in the header and node tables
                size_t span = std::min<size_t>(b.size(), 512 + 16 * 3 + 28 * 15);
                // The limit is drawn again before each pass, giving one to three changes; the xor
                // value is never 0, so each one alters its byte.
                for (int k = 0; k < 1 + int(rng() % 3); k++)
                    b[16 + rng() % (span - 16)] ^= uint8_t(1 + rng() % 255);
            } else if (kind == 2) {
                // The new length is always smaller than the old and can be 0.
                b.resize(rng() % b.size());
            } else if (kind == 3) {
                // huge or wrapped counts, offsets and lengths
                static const uint32_t values[] = {
                    0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 0xFFFFu, 0, 1};
                // Picks one of the fifteen 32-bit words at offsets 16 to 72.
                size_t at = 16 + 4 * (rng() % 15);
                set32(b, at, values[rng() % 7]);
                if (b.size() > 600) set32(b, 512 + 4 * (rng() % 60), values[rng() % 7]);
            } else {
                // damage inside the data areas only
                for (int k = 0; k < 8; k++)
                    b[b.size() / 2 + rng() % (b.size() / 2)] = uint8_t(rng());
            }
            SCOPED_TRACE(round);
            Exercise(b);
        }
    }
}

TEST(SpriteCodecFuzz, MutatedRecordsNeverWritePastTheOutput) {
    std::mt19937 rng(77);
    for (int code : {CODEC_RLE8, CODEC_RLE5, CODEC_LZ5, CODEC_PNG8, CODEC_PNG24, CODEC_PNG32}) {
        int bpp = code == CODEC_PNG24 ? 3 : code == CODEC_PNG32 ? 4 : 1;
        Bytes px = Seeded(size_t(23 * 17 * bpp), code, code == CODEC_RLE5 || code == CODEC_LZ5 ? 32 : 256);
        Bytes rec = EncodeRecord(code, px, 23, 17);
        // An empty record would also make the modulo by its size below divide by zero.
        ASSERT_FALSE(rec.empty());
        for (int round = 0; round < 400; round++) {
            Bytes b = rec;
            if (round % 3 == 0)
                b.resize(rng() % b.size());
            else
                for (int k = 0; k < 1 + int(rng() % 5); k++)
                    b[rng() % b.size()] = uint8_t(rng());
            // exact-size output: the sanitizer catches any write past it
            std::vector<uint8_t> out(px.size());
            long got = Codec_DecodeSprite(code, b.data(), b.size(), out.data(), out.size(), 23, 17);
            // Either a refusal or a byte count within the buffer; a damaged record may
            // legitimately decode to fewer bytes than the full picture.
            EXPECT_TRUE(got == -1 || (got >= 0 && size_t(got) <= out.size()));
        }
    }
}

} // namespace
