// The LZ5 encoder and decoder against the ones they replaced (tests/graphics/codecs_reference):
// on random pictures the encoder writes the same bytes, and on random, damaged and cut streams the
// decoder gives the same result, the same count and the same output bytes, untouched ones included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/codecs.h"
#include "tests/graphics/codecs_reference.h"

namespace {

// Pictures of colour indices in one of six styles: noise, runs, stripes, rows repeating the row
// above, dithered blobs on a transparent background, and values above 31 (which LZ5 masks).
std::vector<uint8_t> randomPicture(std::mt19937 &rng, int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    const int style = static_cast<int>(rng() % 6);
    const int colours = 1 + static_cast<int>(rng() % 32);
    const int stripe = 1 + static_cast<int>(rng() % 9);
    for (size_t k = 0; k < px.size(); ++k) {
        const int x = static_cast<int>(k % w), y = static_cast<int>(k / w);
        switch (style) {
        case 0:
            px[k] = static_cast<uint8_t>(rng() % colours);
            break;
        case 1:
            px[k] = rng() % 8 == 0 || k == 0 ? static_cast<uint8_t>(rng() % colours) : px[k - 1];
            break;
        case 2:
            px[k] = static_cast<uint8_t>((k / stripe) % colours);
            break;
        case 3:
            px[k] = y > 0 && rng() % 4 ? px[k - w] : static_cast<uint8_t>(rng() % colours);
            break;
        case 4: {
            const int dx = x - w / 2, dy = y - h / 2;
            px[k] = dx * dx + dy * dy < w * h / 5 ? static_cast<uint8_t>(1 + ((x + y) & 1) + (x / 6) % 3) : 0;
            break;
        }
        default:
            px[k] = static_cast<uint8_t>(rng());
        }
    }
    return px;
}

// Both encoders on the picture write records, and the same bytes.
::testing::AssertionResult sameEncoding(const std::vector<uint8_t> &px, int w, int h) {
    int wantLen = 0, gotLen = 0;
    uint8_t *want = lz5ref::EncodeLZ5(px.data(), w, h, &wantLen);
    uint8_t *got = LZ5_Encode(px.data(), w, h, &gotLen);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (!want || !got)
        result = ::testing::AssertionFailure() << (want ? "" : "the reference wrote no record ")
                                               << (got ? "" : "the encoder wrote no record");
    else if (gotLen != wantLen || memcmp(got, want, static_cast<size_t>(wantLen)) != 0)
        result = ::testing::AssertionFailure() << "records of " << gotLen << " bytes, the reference's "
                                               << wantLen << (gotLen == wantLen ? ", different bytes" : "");
    free(want);
    free(got);
    return result << " (" << w << "x" << h << ")";
}

// The 1500 pictures run in three shards, each its own test (side by side on a test run with
// several jobs): every shard draws the whole sequence of pictures and encodes its own share.
class Lz5EncoderReference : public ::testing::TestWithParam<int> {};
constexpr int kLz5EncoderShards = 3;

TEST_P(Lz5EncoderReference, EncoderWritesTheSameBytes) {
    std::mt19937 rng(7);
    for (int t = 0; t < 1500; ++t) {
        const int w = 1 + static_cast<int>(rng() % 96), h = 1 + static_cast<int>(rng() % 64);
        const std::vector<uint8_t> px = randomPicture(rng, w, h);
        if (t % kLz5EncoderShards != GetParam()) continue;
        ASSERT_TRUE(sameEncoding(px, w, h)) << "picture " << t;
    }
}
INSTANTIATE_TEST_SUITE_P(Shards, Lz5EncoderReference, ::testing::Range(0, kLz5EncoderShards));

// Pictures above the size whose working arrays the encoder keeps, between smaller ones.
TEST(Lz5Reference, EncoderWritesTheSameBytesForLargePictures) {
    std::mt19937 rng(11);
    const int sizes[][2] = {{640, 480}, {17, 9}, {1024, 300}, {128, 128}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        const std::vector<uint8_t> px = randomPicture(rng, s[0], s[1]);
        EXPECT_TRUE(sameEncoding(px, s[0], s[1]));
    }
}

// Sprites as a builder meets them: runs of every length class (single pixels, short ones, ones
// past 64 and past 258 pixels) over a transparent background, each row copying the one above
// shifted by a few pixels (so that the runs inside a run find earlier runs of their colour and
// next pixel, near and far, shorter and longer), rows wider than the reach of a reference, and
// runs that stop at the picture's end.
TEST(Lz5Reference, EncoderWritesTheSameBytesForPicturesOfRuns) {
    std::mt19937 rng(17);
    for (int t = 0; t < 240; ++t) {
        const int w = t % 8 == 7 ? 1100 + static_cast<int>(rng() % 400) : 8 + static_cast<int>(rng() % 200);
        const int h = 1 + static_cast<int>(rng() % (t % 8 == 7 ? 6 : 48));
        const int colours = 2 + static_cast<int>(rng() % 31);
        std::vector<uint8_t> px(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const int shift = static_cast<int>(rng() % 24);
            for (int x = 0; x < w;) {
                if (y > 0 && rng() % 6 != 0) {
                    // a stretch copied from the row above, `shift` pixels on
                    const int n = 1 + static_cast<int>(rng() % 90);
                    for (int k = 0; k < n && x < w; ++k, ++x)
                        px[static_cast<size_t>(y) * w + x] =
                            px[static_cast<size_t>(y - 1) * w + std::min(w - 1, x + shift)];
                    continue;
                }
                static const int kLengths[][2] = {{1, 1}, {2, 9}, {10, 70}, {60, 70}, {250, 300}};
                const auto &l = kLengths[rng() % 5];
                const int n = l[0] + static_cast<int>(rng() % static_cast<unsigned>(l[1] - l[0] + 1));
                const uint8_t c = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng() % colours);
                for (int k = 0; k < n && x < w; ++k, ++x)
                    px[static_cast<size_t>(y) * w + x] = c;
            }
        }
        if (t % 5 == 0) // a run to the end of the picture
            std::fill(px.end() - static_cast<long>(std::min<size_t>(px.size(), 1 + rng() % 400)), px.end(),
                      0);
        ASSERT_TRUE(sameEncoding(px, w, h)) << "picture " << t;
    }
}

// Decodes with both into outputs prefilled alike; both results, counts and outputs must agree.
void expectSameDecode(const std::vector<uint8_t> &stream, size_t cap, uint32_t fillSeed,
                      const std::string &what) {
    std::vector<uint8_t> want(cap + 1), got(cap + 1);
    std::mt19937 fill(fillSeed);
    for (size_t k = 0; k < want.size(); ++k)
        want[k] = got[k] = static_cast<uint8_t>(fill());
    size_t wantN = 12345, gotN = 54321;
    const int wantR = lz5ref::DecodeLZ5(stream.data(), stream.size(), want.data(), cap, &wantN);
    const int gotR = Codec_DecodeLZ5(stream.data(), stream.size(), got.data(), cap, &gotN);
    ASSERT_EQ(gotR, wantR) << what;
    ASSERT_EQ(gotN, wantN) << what;
    ASSERT_EQ(got, want) << what;
}

TEST(Lz5Reference, DecoderAgreesOnGoodDamagedAndCutStreams) {
    std::mt19937 rng(13);
    for (int t = 0; t < 800; ++t) {
        const int w = 1 + static_cast<int>(rng() % 200), h = 1 + static_cast<int>(rng() % 60);
        const std::vector<uint8_t> px = randomPicture(rng, w, h);
        int len = 0;
        uint8_t *rec = LZ5_Encode(px.data(), w, h, &len);
        ASSERT_NE(rec, nullptr);
        const std::vector<uint8_t> good(rec + 4, rec + len);
        free(rec);
        const size_t n = px.size();
        const std::string name = "picture " + std::to_string(t);
        expectSameDecode(good, n, rng(), name + " whole");
        expectSameDecode(good, n + static_cast<size_t>(rng() % 600), rng(), name + " room to spare");
        expectSameDecode(good, static_cast<size_t>(rng() % (n + 1)), rng(), name + " output too small");
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(rng() % (good.size() + 1)));
        expectSameDecode(cut, n, rng(), name + " cut");
        std::vector<uint8_t> damaged = good;
        for (int k = 0; k < 1 + static_cast<int>(rng() % 4) && !damaged.empty(); ++k)
            damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
        expectSameDecode(damaged, n, rng(), name + " damaged");
        std::vector<uint8_t> noise(static_cast<size_t>(rng() % 3000));
        for (uint8_t &b : noise)
            b = static_cast<uint8_t>(rng());
        expectSameDecode(noise, static_cast<size_t>(rng() % 20000), rng(), name + " noise");
    }
}

// The longest group there is (a control byte and eight three-byte long references) behind eight
// long runs, cut at every length: a decoder that took the cut group for a whole one would read
// past the stream (a sanitizer report) or decode what is not there.
TEST(Lz5Reference, DecoderAgreesOnEveryCutOfTheLongestGroup) {
    std::vector<uint8_t> stream = {0x00};
    for (int k = 0; k < 8; ++k) {
        stream.push_back(static_cast<uint8_t>(1 + k)); // long run of colour 1 + k
        stream.push_back(static_cast<uint8_t>(k));     // of 8 + k pixels
    }
    stream.push_back(0xFF);
    for (int k = 0; k < 8; ++k) {
        stream.push_back(0x00);                         // long reference (distance bits 9-8: 0)
        stream.push_back(static_cast<uint8_t>(10 + k)); // distance - 1, low bits
        stream.push_back(static_cast<uint8_t>(3 * k));  // length - 3
    }
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        const std::vector<uint8_t> part(stream.begin(), stream.begin() + static_cast<long>(cut));
        for (size_t cap : {size_t(3000), size_t(100), size_t(180)})
            expectSameDecode(part, cap, static_cast<uint32_t>(cut), "cut at " + std::to_string(cut));
    }
}

} // namespace
