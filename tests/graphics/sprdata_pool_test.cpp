// Decompression buffer pool: hit, evict, merge and split rules, and decoding through it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/codecs.h"
#include "engine/graphics/decomppool.h"
#include "tests/graphics/sprdata_testutil.h"

using namespace sfftest;

namespace {

struct Block {
    uint64_t owner;
    uint32_t size;
    int32_t priority;
    bool operator==(const Block &o) const {
        return owner == o.owner && size == o.size && priority == o.priority;
    }
};

std::vector<Block> Chain(const DecompPool *p) {
    std::vector<Block> v;
    for (uint32_t at = 0; at + DECOMP_HEADER <= p->size;) {
        DecompBlock b;
        memcpy(&b, p->area + at, sizeof b);
        if (b.size == 0) break;
        v.push_back({b.owner, b.size, b.priority});
        at += b.size;
    }
    return v;
}

constexpr uint32_t H = DECOMP_HEADER;

TEST(DecompPool, ResetMakesOneFreeBlockAndAnEndBlock) {
    DecompPool *p = DecompPool_Create(1000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size, 1024u);
    EXPECT_EQ(Chain(p), (std::vector<Block>{{0, 1024 - H, 0}}));
    DecompBlock end;
    memcpy(&end, p->area + 1024 - H, sizeof end);
    EXPECT_EQ(end.size, 0u);
    EXPECT_EQ(end.owner, 0u);
    DecompPool_Free(p);
}

TEST(DecompPool, HitReturnsTheSameBlockAndRefusesOversizedRequests) {
    DecompPool *p = DecompPool_Create(1024);
    int hit = -1;
    EXPECT_EQ(DecompPool_Acquire(p, 0x10, 1024 - 2 * H + 1, 1, &hit), nullptr); // rounded need too big
    uint8_t *a = DecompPool_Acquire(p, 0x10, 1024 - 2 * H, 1, &hit);            // exactly the whole area
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(DecompPool_Acquire(p, 0x10, 100, 5, &hit), a);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(Chain(p)[0].priority, 5);
    // sizes near the 32-bit limit do not wrap into small requests
    EXPECT_EQ(DecompPool_Acquire(p, 0x20, 0xFFFFFFFFu, 1, &hit), nullptr);
    EXPECT_EQ(DecompPool_Acquire(p, 0x20, 0xFFFFFFFDu, 1, &hit), nullptr);
    DecompPool_Free(p);
}

TEST(DecompPool, SplitOnlyWhenTheRestCanHoldABlock) {
    DecompPool *p = DecompPool_Create(1024);
    const uint32_t area = 1024 - H;
    // the rest is split off only when it exceeds the need by more than a header and 3 bytes
    ASSERT_EQ(area % 4, 0u);
    ASSERT_NE(DecompPool_Acquire(p, 0x1, area - H - (H + 4), 7, nullptr), nullptr);
    EXPECT_EQ(Chain(p), (std::vector<Block>{{0x1, area - (H + 4), 7}, {0, H + 4, 0}}));
    DecompPool_Release(p, 0x1);
    ASSERT_NE(DecompPool_Acquire(p, 0x1, area - H - H, 7, nullptr), nullptr);
    EXPECT_EQ(Chain(p), (std::vector<Block>{{0x1, area, 7}}));
    DecompPool_Release(p, 0x1);
    // a small request splits off the rest as a free block
    ASSERT_NE(DecompPool_Acquire(p, 0x2, 10, 3, nullptr), nullptr);
    EXPECT_EQ(Chain(p), (std::vector<Block>{{0x2, H + 12, 3}, {0, area - H - 12, 0}}));
    DecompPool_Free(p);
}

TEST(DecompPool, EvictsTheLightestWindowAndMerges) {
    DecompPool *p = DecompPool_Create(1024);
    const uint32_t area = 1024 - H;
    uint32_t third = (area / 3) & ~3u; // three blocks fill the area (the last takes the rest)
    uint8_t *a = DecompPool_Acquire(p, 0xA, third - H, 50, nullptr);
    uint8_t *b = DecompPool_Acquire(p, 0xB, third - H, 10, nullptr);
    uint8_t *c = DecompPool_Acquire(p, 0xC, third - H, 30, nullptr);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(Chain(p).size(), 3u);
    // one block's worth: the window holding only B weighs least
    int hit = 0;
    uint8_t *d = DecompPool_Acquire(p, 0xD, third - H, 1, &hit);
    EXPECT_EQ(d, b);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(p->basePriority, 10);
    EXPECT_EQ(Chain(p)[1].priority, 11);
    // two blocks' worth: windows A+D (50 + 11) and D+C (11 + 30): D+C wins
    uint8_t *e = DecompPool_Acquire(p, 0xE, 2 * third - H, 2, &hit);
    EXPECT_EQ(e, b);
    EXPECT_EQ(p->basePriority, 41);
    std::vector<Block> chain = Chain(p);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].owner, 0xAu);
    EXPECT_EQ(chain[1].owner, 0xEu);
    // freeing merges with free neighbours on both sides
    DecompPool_Release(p, 0xA);
    DecompPool_Release(p, 0xE);
    EXPECT_EQ(Chain(p), (std::vector<Block>{{0, area, 0}}));
    DecompPool_Free(p);
}

TEST(DecompPool, LargerRequestUnderTheSameKeyFreesTheOldBlockFirst) {
    DecompPool *p = DecompPool_Create(2048);
    uint8_t *a = DecompPool_Acquire(p, 0xA, 100, 1, nullptr);
    uint8_t *b = DecompPool_Acquire(p, 0xB, 100, 1, nullptr);
    ASSERT_TRUE(a && b);
    uint8_t *a2 = DecompPool_Acquire(p, 0xA, 400, 1, nullptr);
    ASSERT_NE(a2, nullptr);
    EXPECT_NE(a2, a);
    // A's old room is free again: the next request lands there
    EXPECT_EQ(DecompPool_Acquire(p, 0xC, 50, 1, nullptr), a);
    int owners = 0;
    for (const Block &blk : Chain(p))
        owners += blk.owner == 0xA;
    EXPECT_EQ(owners, 1);
    DecompPool_Free(p);
}

TEST(DecompPool, CacheDecodesOnceAndRefusesWhatItCannotServe) {
    Bytes px(40 * 30);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint8_t(i / 7);
    Bytes rec = EncodeRecord(CODEC_RLE8, px, 40, 30);
    const uint8_t *out = nullptr;
    DecompPool *saved = g_DecompPool;
    g_DecompPool = nullptr;
    EXPECT_EQ(DecompCache_Get(CODEC_RLE8, rec.data(), rec.size(), &out, 40, 30), 0); // no pool
    g_DecompPool = saved;
    PoolScope pool(64 * 1024);
    ASSERT_EQ(DecompCache_Get(CODEC_RLE8, rec.data(), rec.size(), &out, 40, 30), 1);
    EXPECT_TRUE(std::equal(px.begin(), px.end(), out));
    // the second request is a hit: the pixels are not decoded again
    uint8_t *writable = const_cast<uint8_t *>(out);
    writable[0] ^= 0xFF;
    const uint8_t *again = nullptr;
    ASSERT_EQ(DecompCache_Get(CODEC_RLE8, rec.data(), rec.size(), &again, 40, 30), 1);
    EXPECT_EQ(again, out);
    EXPECT_EQ(again[0], uint8_t(px[0] ^ 0xFF));
    DecompCache_Release(rec.data());
    for (int code : {0, 1, 5, 13})
        EXPECT_EQ(DecompCache_Get(code, rec.data(), rec.size(), &again, 40, 30), 0);
    EXPECT_EQ(DecompCache_Get(CODEC_RLE8, rec.data(), rec.size(), &again, 10, 10), 0); // above w x h x 4
    EXPECT_EQ(DecompCache_Get(CODEC_RLE8, rec.data(), 3, &again, 40, 30), 0);
    // a damaged stream leaves no block behind
    Bytes bad = {100, 0, 0, 0, 0x01, 0x01, 0x00}; // LZ5 reference before the start
    EXPECT_EQ(DecompCache_Get(CODEC_LZ5, bad.data(), bad.size(), &again, 10, 10), 0);
    for (const Block &blk : Chain(g_DecompPool))
        EXPECT_EQ(blk.owner, 0u);
}

} // namespace
