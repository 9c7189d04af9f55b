// Decompression buffer pool.
#include "engine/graphics/decomppool.h"

#include <cstdlib>
#include <cstring>

#include "engine/graphics/codecs.h"
#include "engine/support/util.h"

// Carves one allocated area into a chain of blocks, each a header followed by data, and uses it as
// a cache of decoded sprites. DecompCache_Get checks the record, asks DecompPool_Acquire for a
// block keyed by the record's address, and decodes into that block on a miss. Blocks have no
// links: a walk starts at offset 0 and adds each size until it meets a header of size 0, so the
// sizes must stay exact. Free blocks never lie side by side, because freeing and splitting merge
// them. DecompPool_Create lays out the chain before the first request.
DecompPool *g_DecompPool = nullptr;

// Headers are copied out and in because block offsets are only multiples of 4, while the header
// holds a 64-bit owner that may need stricter alignment. A changed copy reaches the pool only
// through put_block.
static DecompBlock get_block(const DecompPool *p, uint32_t at) {
    DecompBlock b;
    memcpy(&b, p->area + at, sizeof b);
    return b;
}
static void put_block(DecompPool *p, uint32_t at, const DecompBlock &b) {
    memcpy(p->area + at, &b, sizeof b);
}

// Offsets are computed with DECOMP_HEADER but headers are copied with sizeof; if the two differed,
// block data and headers would no longer line up.
static_assert(sizeof(DecompBlock) == DECOMP_HEADER, "block header layout");

DecompPool *DecompPool_Create(uint32_t size) {
    // Rounds up to whole KiB, in 64 bits so that the addition cannot wrap: 1500 becomes 2048, and
    // 0 ends up as 1024. The upper limit keeps every offset and size within int32_t.
    uint64_t rounded = ((uint64_t)size + 1023) / 1024 * 1024;
    if (rounded == 0) rounded = 1024;
    if (rounded > 0x7FFFFC00u) return nullptr;
    DecompPool *p = (DecompPool *)calloc(1, sizeof *p);
    if (!p) {
        SetOutOfMemory();
        return nullptr;
    }
    p->area = (uint8_t *)malloc((size_t)rounded);
    if (!p->area) {
        free(p);
        SetOutOfMemory();
        return nullptr;
    }
    p->size = (uint32_t)rounded;
    DecompPool_Reset(p);
    return p;
}

void DecompPool_Reset(DecompPool *p) {
    if (!p || !p->area) return;
    // One free block takes everything but the last 24 bytes, which hold the end header: a
    // 1024-byte pool starts with a block of 1000. Pixels handed out earlier no longer belong to
    // anyone after this.
    DecompBlock freeBlock{0, p->size - DECOMP_HEADER, 0, 0, 0};
    DecompBlock end{0, 0, 0, 0, 0};
    put_block(p, 0, freeBlock);
    put_block(p, p->size - DECOMP_HEADER, end);
    p->basePriority = 0;
}

void DecompPool_Free(DecompPool *p) {
    if (!p) return;
    free(p->area);
    free(p);
}

// Offset of the block before `at`, or UINT32_MAX for the first one.
static uint32_t prev_block(const DecompPool *p, uint32_t at) {
    uint32_t prev = UINT32_MAX, cur = 0;
    while (cur < at) {
        DecompBlock b = get_block(p, cur);
        if (b.size == 0) break;
        prev = cur;
        cur += b.size;
    }
    return prev;
}

// Frees the block at `at` and merges it with free neighbours.
static void free_block(DecompPool *p, uint32_t at) {
    DecompBlock b = get_block(p, at);
    b.owner = 0;
    b.priority = 0;
    b.cost = 0;
    // A header always follows, at worst the end one, whose size of 0 keeps it out of the merge.
    DecompBlock next = get_block(p, at + b.size);
    if (next.size != 0 && next.owner == 0) b.size += next.size;
    put_block(p, at, b);
    // With no back links, the block before is found by walking from the start. As free blocks
    // never touch, one merge on each side is enough.
    uint32_t prev = prev_block(p, at);
    if (prev != UINT32_MAX) {
        DecompBlock pb = get_block(p, prev);
        if (pb.owner == 0) {
            pb.size += b.size;
            put_block(p, prev, pb);
        }
    }
}

// Keeps the running priorities far from the 32-bit limit; halving keeps their order.
static void age_priorities(DecompPool *p) {
    if (p->basePriority < (1 << 29)) return;
    for (uint32_t at = 0;;) {
        DecompBlock b = get_block(p, at);
        if (b.size == 0) break;
        if (b.owner) {
            b.priority >>= 1;
            put_block(p, at, b);
        }
        at += b.size;
    }
    p->basePriority >>= 1;
}

static int32_t add_priority(int32_t base, int32_t cost) {
    int64_t v = (int64_t)base + cost;
    return v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

uint8_t *DecompPool_Acquire(DecompPool *p, uintptr_t owner, uint32_t bytes, int32_t cost, int *hit) {
    if (hit) *hit = 0;
    if (!p || !p->area || owner == 0) return nullptr;
    // Header plus data rounded up to 4 bytes: 10 bytes need 24 + 12 = 36. The end header's space
    // is not available, so a 1024-byte pool serves at most 976 bytes of data.
    uint64_t need = (uint64_t)DECOMP_HEADER + (((uint64_t)bytes + 3) & ~(uint64_t)3);
    if (need > (uint64_t)p->size - DECOMP_HEADER) return nullptr;
    age_priorities(p);
    // the same owner: a hit when the block is large enough
    for (uint32_t at = 0;;) {
        DecompBlock b = get_block(p, at);
        if (b.size == 0) break;
        if (b.owner == owner) {
            if (b.size >= need) {
                b.cost = cost;
                b.priority = add_priority(p->basePriority, cost);
                put_block(p, at, b);
                if (hit) *hit = 1;
                return p->area + at + DECOMP_HEADER;
            }
            // Too small for the new size: the block is given up, so that one owner never holds
            // two, and the request goes on as a miss.
            free_block(p, at);
            break;
        }
        at += b.size;
    }
    // the lightest window of consecutive blocks that holds the need
    bool found = false;
    uint32_t bestStart = 0, bestCount = 0;
    int64_t bestWeight = 0;
    // Tries each block as the start of a window and extends it until the need is met. Free blocks
    // add size but no weight, owned ones add their priority, so evicting two blocks of 300 and 200
    // is preferred to evicting one of 900.
    for (uint32_t start = 0;;) {
        DecompBlock first = get_block(p, start);
        if (first.size == 0) break;
        uint64_t sum = 0;
        int64_t weight = 0;
        uint32_t count = 0, at = start;
        bool reached = false;
        for (;;) {
            DecompBlock b = get_block(p, at);
            if (b.size == 0) break;
            sum += b.size;
            if (b.owner) weight += b.priority;
            count++;
            at += b.size;
            if (sum >= need) {
                reached = true;
                break;
            }
        }
        // A later start has even less space behind it, so no further window can reach the need
        // either.
        if (!reached) break;
        if (!found || weight < bestWeight) {
            found = true;
            bestStart = start;
            bestCount = count;
            bestWeight = weight;
            if (weight == 0) break;
        }
        start += first.size;
    }
    if (!found) return nullptr;
    // evict and merge the window into one free block
    uint64_t total = 0;
    for (uint32_t k = 0, at = bestStart; k < bestCount; k++) {
        DecompBlock b = get_block(p, at);
        total += b.size;
        at += b.size;
    }
    // The evicted weight becomes the base of new priorities: evicting 300 + 200 sets it to 500,
    // and a block of cost 400 then starts at 900. Blocks not asked for again keep their older
    // numbers.
    p->basePriority = bestWeight > INT32_MAX ? INT32_MAX : (int32_t)bestWeight;
    DecompBlock merged{0, (uint32_t)total, 0, 0, 0};
    // Splits only when the rest can hold a header and at least 4 bytes of data, that is from 28
    // bytes up. A smaller rest stays inside the block, which may therefore be larger than the
    // need.
    if (total - need > DECOMP_HEADER + 3) {
        DecompBlock rest{0, (uint32_t)(total - need), 0, 0, 0};
        put_block(p, bestStart + (uint32_t)need, rest);
        merged.size = (uint32_t)need;
    }
    merged.owner = owner;
    merged.cost = cost;
    merged.priority = add_priority(p->basePriority, cost);
    put_block(p, bestStart, merged);
    // a free remainder joins a free block that follows it
    if (merged.size != total) {
        uint32_t restAt = bestStart + merged.size;
        DecompBlock rest = get_block(p, restAt);
        DecompBlock next = get_block(p, restAt + rest.size);
        if (next.size != 0 && next.owner == 0) {
            rest.size += next.size;
            put_block(p, restAt, rest);
        }
    }
    return p->area + bestStart + DECOMP_HEADER;
}

void DecompPool_Release(DecompPool *p, uintptr_t owner) {
    if (!p || !p->area || owner == 0) return;
    for (uint32_t at = 0;;) {
        DecompBlock b = get_block(p, at);
        if (b.size == 0) return;
        if (b.owner == owner) {
            free_block(p, at);
            return;
        }
        at += b.size;
    }
}

int DecompCache_Get(int code, const uint8_t *data, size_t length, const uint8_t **out, int width,
                    int height) {
    if (out) *out = nullptr;
    if (!g_DecompPool || !data || code < 2 || code > 12 || !g_spriteCodecs.decode[code]) return 0;
    uint32_t size;
    if (!Codec_RecordSize(data, length, &size) || size == 0 || size > (uint32_t)INT32_MAX) return 0;
    if (width > 0 && height > 0 && (uint64_t)size > (uint64_t)width * (uint64_t)height * 4u) return 0;
    // The size checks come before DecompPool_Acquire because a miss may evict other sprites, a
    // price not worth paying for a record that cannot decode.
    if (!Codec_PlausibleSize(code, length, size)) return 0;
    int hit = 0;
    // The decoded size doubles as the cost, so large sprites get higher priorities; the INT32_MAX
    // check above makes the cast exact.
    uint8_t *block = DecompPool_Acquire(g_DecompPool, (uintptr_t)data, size, (int32_t)size, &hit);
    if (!block) return 0;
    if (!hit) {
        long got;
        if (width > 0 && height > 0) {
            got = Codec_DecodeSprite(code, data, length, block, size, width, height);
        } else {
            got = g_spriteCodecs.decode[code](data, length, block, size, nullptr);
            // The block may still hold pixels of an evicted sprite, so the part the stream left
            // unwritten is cleared.
            if (got >= 0 && (uint32_t)got < size) memset(block + got, 0, size - (uint32_t)got);
        }
        if (got < 0) {
            // The block already carries this owner. Left in place, it would make the next request
            // a hit and return pixels that were never fully decoded.
            DecompPool_Release(g_DecompPool, (uintptr_t)data);
            return 0;
        }
    }
    if (out) *out = block;
    return 1;
}

// Needed when the data at this address is freed or replaced: the address is the whole key, so a
// later record there could otherwise hit the old pixels.
void DecompCache_Release(const uint8_t *data) {
    DecompPool_Release(g_DecompPool, (uintptr_t)data);
}
