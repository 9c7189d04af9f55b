// Decompression buffer pool: sprites kept compressed are decoded here when drawn.
//
// One area of blocks, each with a header (owner key, block size, priority, cost; 24 bytes
// with the 64-bit owner key) followed by its data.
// A request is keyed by the address of the compressed data; a hit returns the pixels
// without decoding; a miss evicts the lightest window of consecutive blocks. Returned
// pixels stay valid only until the next request. Main thread only.
#ifndef TK_ENGINE_GRAPHICS_DECOMPPOOL_H
#define TK_ENGINE_GRAPHICS_DECOMPPOOL_H

#include <cstddef>
#include <cstdint>

struct DecompPool {
    uint32_t size; // bytes of the block area (a multiple of 1024)
    uint8_t *area; // the block chain
    int32_t basePriority;
};

// Block header as stored in the area (read and written with memcpy).
struct DecompBlock {
    uint64_t owner; // address of the compressed data, 0 when free
    uint32_t size;  // bytes including the header; 0 ends the chain
    int32_t priority;
    int32_t cost;
    int32_t pad;
};
enum { DECOMP_HEADER = 24 };

DecompPool *DecompPool_Create(uint32_t size);
void DecompPool_Reset(DecompPool *pool);
void DecompPool_Free(DecompPool *pool);

// The engine's pool (created at start-up from "spritedecompressionbuffersize").
extern DecompPool *g_DecompPool;

// 1 and the decoded pixels of (code, data) inside the pool, or 0. Decodes on a miss with
// the codec of the code; width and height bound the announced size (0: not checked).
int DecompCache_Get(int code, const uint8_t *data, size_t length, const uint8_t **out, int width = 0,
                    int height = 0);
// Frees the block owned by that data, if any.
void DecompCache_Release(const uint8_t *data);

// Pool-level operations (tests and tools): find room for need bytes keyed by owner.
uint8_t *DecompPool_Acquire(DecompPool *pool, uintptr_t owner, uint32_t bytes, int32_t cost, int *hit);
void DecompPool_Release(DecompPool *pool, uintptr_t owner);

#endif
