// The sprite decompression buffer.
#include "animedit/data/decodecache.h"

#include <cstring>

#include "animedit/base/lib.h"

namespace {
// Headers are read and written through memcpy: the key is a 32-bit fold of an address.
struct Header {
    // dist counts the header as well as the data, so adding it to a header's offset gives the next
    // header. cost is the inflation at the last request plus the priority; prio keeps the priority
    // alone.
    uint32_t key, dist, cost, prio;
};
} // namespace

static Header get(const DecodeCache *c, uint32_t at) {
    Header h;
    memcpy(&h, c->block + at, sizeof h);
    return h;
}

static void put(DecodeCache *c, uint32_t at, const Header &h) {
    memcpy(c->block + at, &h, sizeof h);
}

// Keys are stored in 32 bits; 0 marks a free block, so a key that folds to 0 becomes 1.
static uint32_t fold_key(uintptr_t key) {
    // Both halves of the address are XORed: 0x100000001 gives 1 ^ 1 = 0 and is stored as 1. A
    // 32-bit address has an empty upper half and stays as it is.
    uint64_t k = (uint64_t)key;
    uint32_t f = (uint32_t)(k ^ (k >> 32));
    return f ? f : 1;
}

DecodeCache *DecodeCache_Create(uint32_t size) {
    DecodeCache *c = (DecodeCache *)Lib_Calloc(1, sizeof(DecodeCache));
    if (!c) return nullptr;
    if (!DecodeCache_Init(c, size)) {
        Lib_Free(c);
        return nullptr;
    }
    return c;
}

int DecodeCache_Init(DecodeCache *c, uint32_t size) {
    // The upper limit keeps the rounding below from wrapping in 32 bits.
    if (!c || size == 0 || size > 0x40000000u) return 0;
    uint32_t total = (size + 1023u) / 1024u * 1024u;
    if (total < 2 * DECODE_HEADER) total = 1024;
    // Treats c as raw memory and does not free a block it may hold, so a live cache must not be
    // passed here.
    memset(c, 0, sizeof *c);
    c->block = (uint8_t *)Lib_Calloc(total, 1);
    if (!c->block) return 0;
    c->total = total;
    DecodeCache_Reset(c);
    return 1;
}

// Frees the record along with its block, so it pairs with DecodeCache_Create, not with a record
// set up in place by DecodeCache_Init.
void DecodeCache_Destroy(DecodeCache *c) {
    if (!c) return;
    Lib_Free(c->block);
    Lib_Free(c);
}

void DecodeCache_Reset(DecodeCache *c) {
    if (!c || !c->block) return;
    // Everything becomes one free block: with 1024 bytes it spans 1008 and the end header sits at
    // 1008. Pointers handed out earlier no longer belong to their keys. Inflation, hits, misses
    // and evictions carry on.
    put(c, 0, Header{0, c->total - DECODE_HEADER, 0, 0});
    put(c, c->total - DECODE_HEADER, Header{0, 0, 0, 0});
    c->blocks = 1;
    c->freeBlocks = 1;
    c->usedBlocks = 0;
    c->usedBytes = 0;
}

// Frees the used block at `at` and merges it with a free next block (not the end header)
// and a free previous block. Returns the offset of the resulting free block.
static uint32_t free_block(DecodeCache *c, uint32_t at) {
    Header h = get(c, at);
    if (h.key) {
        c->usedBlocks--;
        c->freeBlocks++;
        c->usedBytes -= h.dist;
    }
    h.key = 0;
    h.cost = h.prio = 0;
    uint32_t next = at + h.dist;
    Header n = get(c, next);
    // The end header also has key 0, so its zero distance is what keeps it from being absorbed.
    if (n.dist != 0 && n.key == 0) {
        h.dist += n.dist;
        c->blocks--;
        c->freeBlocks--;
    }
    put(c, at, h);
    // the previous block, found by walking from the start
    uint32_t prev = UINT32_MAX;
    // Headers hold no link backwards, so finding the previous block costs a walk from offset 0.
    for (uint32_t p = 0; p < at;) {
        Header ph = get(c, p);
        if (ph.dist == 0) break;
        if (p + ph.dist == at) {
            prev = p;
            break;
        }
        p += ph.dist;
    }
    if (prev != UINT32_MAX) {
        Header ph = get(c, prev);
        if (ph.key == 0) {
            ph.dist += h.dist;
            put(c, prev, ph);
            c->blocks--;
            c->freeBlocks--;
            return prev;
        }
    }
    return at;
}

uint32_t DecodeCache_BlockCapacity(const uint8_t *data) {
    uint32_t dist;
    // Reads the distance field, 4 bytes into the header. The result can exceed the requested size
    // through rounding and a tail too small to split off.
    memcpy(&dist, data - DECODE_HEADER + 4, 4);
    return dist - DECODE_HEADER;
}

uint8_t *DecodeCache_Get(DecodeCache *c, uint32_t size, uintptr_t key, uint32_t priority) {
    if (!c || !c->block) return nullptr;
    // Adds the header and rounds up to 4: a size of 10 needs 28 bytes. The 64-bit sum cannot wrap
    // for sizes near the 32-bit limit.
    uint64_t need64 = ((uint64_t)size + DECODE_HEADER + 3) & ~(uint64_t)3;
    if (need64 > c->total - DECODE_HEADER) return nullptr;
    uint32_t need = (uint32_t)need64;
    uint32_t k = fold_key(key);
    for (uint32_t at = 0;;) {
        Header h = get(c, at);
        if (h.dist == 0) break;
        if (h.key == k) {
            if (h.dist >= need) {
                h.prio = priority;
                // A hit renews the cost at the present inflation, which makes a block in use
                // dearer to evict than one left alone since a cheaper time.
                h.cost = c->inflation + priority;
                put(c, at, h);
                c->hits++;
                return c->block + at + DECODE_HEADER;
            }
            // The block is too small for the new size. Freeing it first keeps a key from naming
            // two blocks; the request then goes on as a miss.
            free_block(c, at);
            break;
        }
        at += h.dist;
    }
    c->misses++;
    // the run with the least cost
    bool found = false;
    uint32_t bestAt = 0;
    uint64_t bestCost = 0;
    // Tries each block as the start of a run, adding neighbours until the run is long enough. Free
    // blocks add length but no cost. The size check above ensures that the run from offset 0 fits.
    for (uint32_t start = 0;;) {
        Header s = get(c, start);
        if (s.dist == 0) break;
        uint64_t sum = 0, cost = 0;
        uint32_t p = start;
        bool reachedEnd = false;
        while (sum < need) {
            Header h = get(c, p);
            if (h.dist == 0) {
                reachedEnd = true;
                break;
            }
            sum += h.dist;
            if (h.key) cost += h.cost;
            p += h.dist;
        }
        // Later starts cover still fewer bytes, so none of them can fit either.
        if (reachedEnd) break;
        // The strict comparison gives ties to the lowest offset, and a cost of 0 cannot be beaten.
        if (!found || cost < bestCost) {
            found = true;
            bestAt = start;
            bestCost = cost;
            if (cost == 0) break;
        }
        start += s.dist;
    }
    if (!found) return nullptr;
    // Evict the used blocks of the run. Used blocks are never merged away by freeing
    // another one (only free blocks are absorbed), so their offsets stay valid.
    {
        uint32_t p = bestAt;
        uint64_t sum = 0;
        while (sum < need) {
            Header h = get(c, p);
            sum += h.dist;
            // Taken before freeing, which may merge the neighbour. Merging rewrites only the
            // surviving header, so an absorbed one can still be read at next with its old
            // distance.
            uint32_t next = p + h.dist;
            if (h.key) {
                c->evictions++;
                free_block(c, p);
            }
            p = next;
        }
    }
    // Has to precede the new block's cost below: after evicting a run of cost 500, a block of
    // priority 300 gets cost 800.
    c->inflation = (uint32_t)bestCost;
    // the free block that holds the run's start
    uint32_t blockAt = 0;
    // Freeing may have joined the run to a free block before it, so bestAt can now lie inside a
    // larger block; the walk finds the header that covers it.
    for (uint32_t p = 0;;) {
        Header h = get(c, p);
        if (h.dist == 0) return nullptr;
        if (p <= bestAt && bestAt < p + h.dist) {
            blockAt = p;
            break;
        }
        p += h.dist;
    }
    Header b = get(c, blockAt);
    if (b.key != 0 || b.dist < need) return nullptr;
    // Splits only if the rest can hold a header and 4 data bytes. With a need of 80, a block of
    // 100 is split, while one of 96 is handed out whole. A split uses up one free block and makes
    // another, so freeBlocks stays put.
    if (b.dist - need >= 20) {
        put(c, blockAt + need, Header{0, b.dist - need, 0, 0});
        b.dist = need;
        c->blocks++;
    } else {
        c->freeBlocks--;
    }
    b.key = k;
    b.prio = priority;
    b.cost = c->inflation + priority;
    put(c, blockAt, b);
    c->usedBlocks++;
    c->usedBytes += b.dist;
    return c->block + blockAt + DECODE_HEADER;
}

void DecodeCache_Release(DecodeCache *c, uintptr_t key) {
    if (!c || !c->block) return;
    uint32_t k = fold_key(key);
    for (uint32_t at = 0;;) {
        Header h = get(c, at);
        if (h.dist == 0) return;
        if (h.key == k) {
            free_block(c, at);
            return;
        }
        at += h.dist;
    }
}

// Returns 0 while the end header is still all zero as DecodeCache_Reset wrote it, and 1 once a
// write has run into it or when there is no cache.
int DecodeCache_CheckEnd(const DecodeCache *c) {
    if (!c || !c->block) return 1;
    for (int i = 0; i < DECODE_HEADER; i++)
        if (c->block[c->total - DECODE_HEADER + i]) return 1;
    return 0;
}

static DecodeCache *s_spriteCache = nullptr;

int SpriteCache_Create(uint32_t size) {
    // The old cache goes first, so a failed creation leaves none, and sprite pointers from before
    // are invalid either way.
    SpriteCache_Destroy();
    s_spriteCache = DecodeCache_Create(size);
    return s_spriteCache ? 1 : 0;
}

void SpriteCache_Destroy() {
    DecodeCache_Destroy(s_spriteCache);
    s_spriteCache = nullptr;
}

uint8_t *SpriteCache_Get(uint32_t size, uintptr_t key, uint32_t priority) {
    // Without a cache this returns null, as DecodeCache_Get checks for it.
    return DecodeCache_Get(s_spriteCache, size, key, priority);
}

void SpriteCache_Reset() {
    DecodeCache_Reset(s_spriteCache);
}

void SpriteCache_Release(uintptr_t key) {
    DecodeCache_Release(s_spriteCache, key);
}

DecodeCache *SpriteCache_Instance() {
    return s_spriteCache;
}
