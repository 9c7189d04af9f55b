// tovrin's sprite codecs: round trips, the bounds of every decoder, the packet cases of the
// format, and agreement with the engine's decoders on the packets of archives that the
// kelbin2 program builds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "animedit/data/spritecodecs.h"
#include "animedit/data/decodecache.h"
#include "animedit/data/sffread.h"
#include "engine/graphics/codecs.h"
#include "tests/animedit/fixtures.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/tool_runner.h"

using aetest::Bytes;

namespace {

struct Image {
    std::string name;
    int w, h;
    Bytes px;
};

// Pictures that strain the encoders in different ways, with every pixel below colours so that the
// 5-bit codecs can hold them. The seed depends only on colours, so each call with the same count
// returns the same pictures.
std::vector<Image> Images(int colours) {
    std::vector<Image> v;
    std::mt19937 rng(1234u + unsigned(colours));
    Bytes noise(97 * 61);
    for (auto &b : noise)
        b = uint8_t(rng() % colours);
    v.push_back({"noise", 97, 61, noise});
    v.push_back({"runs", 120, 40, aetest::MakePixels(120, 40, 5, colours)});
    // 60000 equal pixels make one run far longer than a single length byte can count.
    v.push_back({"zero", 300, 200, Bytes(300 * 200, 0)});
    // The smallest picture, holding the highest colour allowed.
    v.push_back({"single", 1, 1, Bytes{uint8_t(colours - 1)}});
    Bytes tall(1 * 500);
    for (size_t i = 0; i < tall.size(); i++)
        tall[i] = uint8_t((i / 3) % colours);
    v.push_back({"tall", 1, 500, tall});
    // repeats at distances from 2 up past 1024, for the copies of LZ5
    Bytes rep(64 * 64);
    // The first 1500 pixels are random; later ones repeat the pixel 1100, 200 or 2 places back, in
    // turn by i % 3. As 1500 is more than 1100, no read goes before the start.
    for (size_t i = 0; i < rep.size(); i++)
        rep[i] = uint8_t((i < 1500 ? rng() : rep[i - (i % 3 == 0 ? 1100 : i % 3 == 1 ? 200 : 2)]) % colours);
    v.push_back({"repeats", 64, 64, rep});
    Bytes marks(256);
    for (size_t i = 0; i < marks.size(); i++)
        marks[i] = uint8_t(i % colours); // every value, RLE8's run marker 0x40.. included
    v.push_back({"every value", 16, 16, marks});
    return v;
}

// The engine's record decoder for a code.
long EngineDecode(int code, const Bytes &rec, uint8_t *out, size_t cap) {
    // Codes other than 2 and 3 fall through to LZ5, so callers must pass only 2, 3 or 4. The
    // record goes in whole, size word included, and cap bounds the output.
    switch (code) {
    case 2:
        return RLE8_Decode(rec.data(), rec.size(), out, cap);
    case 3:
        return RLE5_Decode(rec.data(), rec.size(), out, cap);
    default:
        return LZ5_Decode(rec.data(), rec.size(), out, cap);
    }
}

} // namespace

TEST(Codecs, EncodeDecodeRoundTrips) {
    for (int code = 2; code <= 4; code++) {
        // RLE8 is tried with all 256 values, the other two with 32.
        for (const Image &img : Images(code == 2 ? 256 : 32)) {
            SCOPED_TRACE(testing::Message() << "code " << code << " " << img.name);
            int32_t len = 0;
            // The record belongs to the caller and is released with free.
            uint8_t *rec = SpriteCodecs_Encode(code, img.px.data(), img.w, img.h, &len);
            ASSERT_NE(rec, nullptr);
            uint32_t size = 0;
            ASSERT_EQ(SpriteCodecs_DecodedSize(rec, len, &size), 1);
            EXPECT_EQ(size, img.px.size());
            // The 16 extra bytes are a guard: they must still hold 0xCD after decoding, or the
            // decoder wrote past the announced size.
            Bytes out(size + 16, 0xCD);
            EXPECT_EQ(SpriteCodecs_Decode(code, rec, len, out.data()), 1);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + long(size)), img.px);
            for (size_t i = size; i < out.size(); i++)
                ASSERT_EQ(out[i], 0xCD);
            free(rec);
        }
    }
    // RLE5 and LZ5 hold colours below 32 only
    Bytes wide{0, 31, 32};
    // Set to something other than 0 so that the check below shows a failed encode clears it. The
    // third pixel, 32, is the first colour that does not fit in five bits.
    int32_t len = 7;
    EXPECT_EQ(SpriteCodecs_Encode(3, wide.data(), 3, 1, &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(SpriteCodecs_Encode(4, wide.data(), 3, 1, &len), nullptr);
    EXPECT_EQ(SpriteCodecs_Encode(1, wide.data(), 3, 1, &len), nullptr);
}

// The packet cases of the format, and damaged streams: every decoder writes only the
// announced size and fails on a stream that is too short or too long for it.
TEST(Codecs, PacketCasesAndDamagedStreams) {
    // The size word and the packets are kept apart so that they can disagree; want counts only
    // when result is 1. In the fourth short copy case, 0x3C marks packets 2 to 5 as copies. Three
    // copies of length 2 each bring a distance byte 1, meaning two back, and the top bits 00. The
    // fourth, 0x41, adds 01, and the four pairs join into its distance byte 1.
    struct Case {
        const char *name;
        int code;
        uint32_t size;
        Bytes packets;
        int result;
        Bytes want;
    } cases[] = {
        {"rle8 run of 0 writes nothing", 2, 1, {0x40, 7, 9}, 1, {9}},
        {"rle8 run and literals", 2, 5, {0x43, 0x80, 1, 0x3F}, 1, {0x80, 0x80, 0x80, 1, 0x3F}},
        {"rle8 run past the end", 2, 4, {0x45, 7}, 0, {}},
        {"rle8 literal past the end", 2, 2, {1, 2, 3}, 0, {}},
        {"rle8 short", 2, 4, {1, 2, 3}, 0, {}},
        {"rle5 run and data", 3, 5, {1, 0x82, 4, 0x25, 0x03}, 1, {4, 4, 5, 5, 3}},
        {"rle5 run without colour is 0", 3, 3, {2, 0}, 1, {0, 0, 0}},
        {"rle5 run past the end", 3, 3, {5, 0x80, 1}, 0, {}},
        {"rle5 data past the end", 3, 2, {0, 0x01, 0xE1}, 0, {}},
        {"rle5 short", 3, 8, {0, 0x80, 1}, 0, {}},
        {"lz5 fourth short copy reads no distance byte",
         4,
         10,
         {0x3C, 0x21, 0x22, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x41},
         1,
         {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
        {"lz5 copy at distance 0 repeats the last pixel", 4, 4, {0x02, 0x25, 0x02, 0x00}, 1, {5, 5, 5, 5}},
        {"lz5 long run", 4, 12, {0x00, 0x07, 4}, 1, Bytes(12, 7)},
        {"lz5 long copy", 4, 6, {0x02, 0x23, 0x00, 0x00, 0x02}, 1, Bytes(6, 3)},
        {"lz5 copy before the first pixel", 4, 4, {0x01, 0x02, 0x00}, 0, {}},
        {"lz5 run past the end", 4, 3, {0x00, 0x87}, 0, {}},
        {"lz5 copy past the end", 4, 3, {0x02, 0x21, 0x05, 0x00}, 0, {}},
        {"lz5 short", 4, 9, {0x00, 0x27}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes rec;
        // The record starts with the announced size as a 32-bit word, and the packets follow.
        aetest::Put32(rec, c.size);
        rec.insert(rec.end(), c.packets.begin(), c.packets.end());
        Bytes out(c.size + 32, 0xCD);
        EXPECT_EQ(SpriteCodecs_Decode(c.code, rec.data(), int32_t(rec.size()), out.data()), c.result);
        // Checked for failing streams too: a decoder may give up midway, but not after writing
        // beyond the size.
        for (size_t i = c.size; i < out.size(); i++)
            ASSERT_EQ(out[i], 0xCD) << "written past the decoded size at " << i;
        if (c.result) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.size)), c.want);
        }
        // the engine's decoder reads the same packets the same way
        Bytes engine(c.size + 32, 0);
        long got = EngineDecode(c.code, rec, engine.data(), c.size);
        // For damaged streams the engine's return value is not compared; the call only has to come
        // back.
        if (c.result) {
            EXPECT_EQ(got, long(c.size));
            EXPECT_EQ(Bytes(engine.begin(), engine.begin() + long(c.size)), c.want);
        }
    }
    // other codes and records shorter than their size word decode nothing
    Bytes rec{4, 0, 0, 0, 1, 2, 3, 4};
    // A refused code must leave the output buffer as it was.
    for (int code : {0, 1, 5, 10, 11, 12, -1}) {
        Bytes out(8, 0xCD);
        EXPECT_EQ(SpriteCodecs_Decode(code, rec.data(), int32_t(rec.size()), out.data()), 0) << code;
        EXPECT_EQ(out, Bytes(8, 0xCD));
    }
    // Three bytes cannot hold the four-byte size word.
    Bytes tiny{1, 0, 0};
    Bytes out(4, 0);
    EXPECT_EQ(SpriteCodecs_Decode(2, tiny.data(), 3, out.data()), 0);
}

// The order of calls matters here: the first decode runs before a cache exists and fails, the next
// fills the cache, and the one after that is served from it. The counters are checked against
// exactly this sequence.
TEST(Codecs, DecodeThroughTheProgramCache) {
    int32_t len = 0;
    Bytes px = aetest::MakePixels(40, 30, 9, 32);
    uint8_t *rec = SpriteCodecs_Encode(4, px.data(), 40, 30, &len);
    ASSERT_NE(rec, nullptr);
    uint8_t *out = nullptr;
    EXPECT_EQ(SpriteCodecs_DecodeCached(4, rec, len, &out), 0); // no cache
    ASSERT_EQ(SpriteCache_Create(4096), 1);
    ASSERT_EQ(SpriteCodecs_DecodeCached(4, rec, len, &out), 1);
    EXPECT_EQ(Bytes(out, out + px.size()), px);
    uint8_t *again = nullptr;
    ASSERT_EQ(SpriteCodecs_DecodeCached(4, rec, len, &again), 1);
    // The same pointer shows that the pixels were not decoded again. They belong to the cache, so
    // the test frees only the record.
    EXPECT_EQ(again, out);
    EXPECT_EQ(SpriteCache_Instance()->hits, 1u);
    // a record announcing more than its packets can give is refused before the cache is asked
    Bytes liar{0, 0, 0x10, 0, 0x00, 0x27};
    EXPECT_EQ(SpriteCodecs_DecodeCached(4, liar.data(), int32_t(liar.size()), &out), 0);
    EXPECT_EQ(SpriteCache_Instance()->misses, 1u);
    // The cache is shared by the whole program, so it is taken down again for the tests that
    // follow.
    SpriteCache_Destroy();
    free(rec);
}

// kelbin2 builds archives (version 2.01, whose sprite nodes and packets are those of 2.00)
// from pictures this test writes; every packet record decodes through tovrin's codecs to
// the same pixels as through the engine's, and to the picture.
TEST(Codecs, Kelbin2PacketsDecodeAsTheEnginesDecoders) {
    // The name is more than a label: it is also the scratch directory and the value of the
    // compression option in the definition file.
    struct Case {
        const char *name;
        int code, colours;
    } cases[] = {{"rle8", 2, 256}, {"rle5", 3, 32}, {"lz5", 4, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = tkt::ScratchDir() + "/" + c.name;
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        std::vector<tkt::Picture> pics;
        std::string def = std::string("[Output]\nfilename = out.sff\n[Option]\nsprite.compress.8 = ") +
                          c.name + "\n[Sprite]\n";
        // Four pictures growing from 23 by 11 to 74 by 38, each with its own seed and number.
        for (int i = 0; i < 4; i++) {
            tkt::Picture p = tkt::MakeIndexed(23 + 17 * i, 11 + 9 * i, 40u + unsigned(i), c.colours);
            std::string file = "s" + std::to_string(i) + ".png";
            tkt::WritePNG(dir + "/" + file, p);
            def += "1," + std::to_string(i) + ", " + file + ", " + std::to_string(i) + ", -" +
                   std::to_string(i) + "\n";
            pics.push_back(p);
        }
        tkt::WriteFile(dir + "/in.def", def);
        // Run inside the scratch directory, because the definition names its pictures and its
        // output by relative paths.
        tkt::ToolRun run = tkt::RunTool("kelbin2", {"in.def"}, dir);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        std::string bytes = tkt::ReadFile(dir + "/out.sff");
        tkt::SffFile sff;
        ASSERT_TRUE(tkt::ParseSff(bytes, &sff));
        // Has to stop the test on a mismatch, since the loop below uses the sprite's index to look
        // up its picture.
        ASSERT_EQ(sff.sprites.size(), pics.size());
        for (size_t i = 0; i < sff.sprites.size(); i++) {
            SCOPED_TRACE(i);
            const tkt::SffSprite &s = sff.sprites[i];
            // If the tool had stored a sprite in another format, the decoders below would read its
            // packets by the wrong rules.
            ASSERT_EQ(s.format, c.code);
            std::string data = sff.SpriteData(i);
            Bytes rec(data.begin(), data.end());
            uint32_t size = 0;
            ASSERT_EQ(SpriteCodecs_DecodedSize(rec.data(), int32_t(rec.size()), &size), 1);
            ASSERT_EQ(size, uint32_t(s.width * s.height));
            Bytes ours(size), theirs(size);
            ASSERT_EQ(SpriteCodecs_Decode(c.code, rec.data(), int32_t(rec.size()), ours.data()), 1);
            ASSERT_EQ(EngineDecode(c.code, rec, theirs.data(), size), long(size));
            EXPECT_EQ(ours, theirs);
            // Comparing with the source picture as well catches a mistake that both decoders
            // share.
            EXPECT_EQ(ours, pics[i].pixels);
        }
    }
}
