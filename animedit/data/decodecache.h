// The decompression buffer: one block of memory into which compressed sprites are decoded
// when they are drawn, cut into blocks each opened by a 16-byte header {key (0 free),
// distance to the next header (0 in the end header), cost, priority}. Blocks are found by
// key; when room is needed the run of blocks with the least total cost is evicted.
#ifndef TK_ANIMEDIT_DATA_DECODECACHE_H
#define TK_ANIMEDIT_DATA_DECODECACHE_H

#include <cstddef>
#include <cstdint>

struct DecodeCache {
    uint32_t total;
    uint8_t *block;
    uint32_t inflation; // L: the total cost of the last evicted run
    uint32_t hits, misses;
    uint32_t blocks, usedBlocks, freeBlocks;
    uint32_t evictions;
    uint32_t usedBytes;
};

enum { DECODE_HEADER = 16 };

DecodeCache *DecodeCache_Create(uint32_t size);
// size is rounded up to a multiple of 1024; 0 is refused.
int DecodeCache_Init(DecodeCache *c, uint32_t size);
void DecodeCache_Destroy(DecodeCache *c);
void DecodeCache_Reset(DecodeCache *c);
// key: the address of the compressed data (non-zero); priority: the decoded size.
uint8_t *DecodeCache_Get(DecodeCache *c, uint32_t size, uintptr_t key, uint32_t priority);
void DecodeCache_Release(DecodeCache *c, uintptr_t key);
int DecodeCache_CheckEnd(const DecodeCache *c);
// Capacity of the data area of a block returned by DecodeCache_Get.
uint32_t DecodeCache_BlockCapacity(const uint8_t *data);

// The program's one cache.
int SpriteCache_Create(uint32_t size);
void SpriteCache_Destroy();
uint8_t *SpriteCache_Get(uint32_t size, uintptr_t key, uint32_t priority);
void SpriteCache_Reset();
void SpriteCache_Release(uintptr_t key);
DecodeCache *SpriteCache_Instance();

#endif
