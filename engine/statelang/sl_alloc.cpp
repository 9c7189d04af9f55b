#include "engine/statelang/sl_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/support/slotarray.h"

// Blocks of the arena: each begins with a link to the one made before it. The current block
// is carved from its start; a record too large for a quarter of the block size gets a block of
// its own, linked in behind the current one.
struct SLArena {
    unsigned char *block; // the current block (null before the first record)
    size_t used;          // bytes carved from the current block
    size_t size;          // its size
    size_t nextSize;      // the size of the next block
};

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kHead = (sizeof(void *) + kAlign - 1) / kAlign * kAlign; // the link
constexpr size_t kFirstBlock = 64 << 10, kLargestBlock = 1 << 20;

// (initial-exec: see t_parseDepth in expr.cpp)
thread_local SLArena *t_open __attribute__((tls_model("initial-exec"))) = nullptr;

unsigned char *&LinkOf(unsigned char *block) {
    return *reinterpret_cast<unsigned char **>(block);
}

void *Carve(SLArena *a, size_t size) {
    if (size > SIZE_MAX - kHead - kAlign) return nullptr; // the rounding below would wrap
    size = (size + kAlign - 1) / kAlign * kAlign;
    if (size == 0) size = kAlign;
    if (a->block && a->size - a->used >= size) {
        void *p = a->block + a->used;
        a->used += size;
        return p;
    }
    if (size > a->nextSize / 4) {
        // a block of its own, behind the current one
        unsigned char *b = (unsigned char *)malloc(kHead + size);
        if (!b) return nullptr;
        if (a->block) {
            LinkOf(b) = LinkOf(a->block);
            LinkOf(a->block) = b;
        } else {
            LinkOf(b) = nullptr;
            a->block = b;
            a->used = a->size = kHead + size;
        }
        return b + kHead;
    }
    unsigned char *b = (unsigned char *)malloc(a->nextSize);
    if (!b) return nullptr;
    LinkOf(b) = a->block;
    a->block = b;
    a->size = a->nextSize;
    a->used = kHead + size;
    if (a->nextSize < kLargestBlock) a->nextSize *= 2;
    return b + kHead;
}

} // namespace

SLArena *SLArena_Create(void) {
    SLArena *a = (SLArena *)calloc(1, sizeof(SLArena));
    if (a) a->nextSize = kFirstBlock;
    return a;
}

void SLArena_Free(SLArena *arena) {
    if (!arena) return;
    for (unsigned char *b = arena->block; b;) {
        unsigned char *next = LinkOf(b);
        free(b);
        b = next;
    }
    free(arena);
}

SLArenaScope::SLArenaScope(SLArena *arena) : previous_(t_open) {
    t_open = arena;
}

SLArenaScope::~SLArenaScope() {
    t_open = previous_;
}

namespace {

__attribute__((noinline)) void *AllocSlow(size_t size, int *inArena) {
    if (t_open) {
        *inArena = 1;
        return Carve(t_open, size);
    }
    *inArena = 0;
    return malloc(size ? size : 1);
}

} // namespace

void *SL_Alloc(size_t size, int *inArena) {
    // A record that fits the current block of the open arena: carved here, without the frame
    // of the general way (a state file's reading makes tens of thousands of records).
    SLArena *const a = t_open;
    if (a && a->block && size - 1 < kFirstBlock) {
        const size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
        if (a->size - a->used >= rounded) {
            void *p = a->block + a->used;
            a->used += rounded;
            *inArena = 1;
            return p;
        }
    }
    return AllocSlow(size, inArena);
}

void *SL_Calloc(size_t size, int *inArena) {
    if (t_open) {
        *inArena = 1;
        void *p = Carve(t_open, size);
        if (p) memset(p, 0, size);
        return p;
    }
    *inArena = 0;
    return calloc(1, size ? size : 1);
}

void SL_Release(void *p, int inArena) {
    if (!inArena) free(p);
}

SlotArray *SL_NewSlotArray(int capacity, int elementSize) {
    if (!t_open) return SlotArray_Create(capacity, elementSize);
    const size_t bytes = SlotArray_BlockBytes(capacity, elementSize);
    if (!bytes) return nullptr;
    void *block = Carve(t_open, bytes);
    return block ? SlotArray_CreateIn(block, capacity, elementSize) : nullptr;
}
