// Keyed slot array: the engine's container for everything addressed by a pair (group, number).
// Fixed-size elements are held by value in one block of slots; a slot index is a stable handle
// while its element stays. Lookups go through a 16-entry cache of recent answers (absent keys
// included) and a linear scan of the used range. Keys need not be unique: the lowest slot with a
// key is the one found. Used by one thread at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct SlotInfo {
    int32_t used;   // 1 in use, 0 free
    int32_t serial; // the add serial at the moment of the add
    int32_t group;
    int32_t number;
};

struct SlotCacheEntry {
    int32_t group;
    int32_t number;
    int32_t index; // -1 when the key is absent
};

struct SlotArray {
    int32_t elementSize;
    int32_t usedCount;
    int32_t capacity;
    int32_t growStep; // slots an owner adds when it grows a full array (1 at creation)
    int32_t addSerial;
    unsigned char *elements; // capacity x elementSize bytes; element i at elements + i x size
    SlotInfo *slots;         // capacity + 1 records (the last one is the scan sentinel)
    int32_t cursor;          // slot of the element last returned by First/Next
    int32_t firstUsed;       // 0 when empty
    int32_t lastUsed;        // 0 when empty
    SlotCacheEntry cache[16];
    int32_t cacheSize; // 16
    int32_t cachePos;  // newest cache entry
    int32_t inBlock;   // 1: slots and elements lie in the record's own block (as created)
    int32_t external;  // 1: the record's block belongs to whoever gave it (SlotArray_CreateIn)
    int32_t cacheUsed; // 1 when a lookup has written the cache since it was last cleared
};

SlotArray *SlotArray_Create(int capacity, int elementSize);
// SlotArray_Create without zeroing the elements: each is written by its add. For arrays whose
// readers only ever read added slots (large records, where zeroing the whole capacity would cost
// more than the adds).
SlotArray *SlotArray_CreateUnzeroed(int capacity, int elementSize);
// The bytes of the block that holds an array as created (record, slots, elements); 0 when the
// capacity or the element size is out of range.
size_t SlotArray_BlockBytes(int capacity, int elementSize);
// SlotArray_Create in a block of SlotArray_BlockBytes bytes (16-aligned) that the caller
// gives and keeps: SlotArray_Free frees what growing made, not the block. The elements are
// left as the block holds them (each is written by its add); the rest is as created.
SlotArray *SlotArray_CreateIn(void *block, int capacity, int elementSize);
void SlotArray_Free(SlotArray *array);
// Copies the element into the slot SlotArray_FindFree names; its index, or -1 when full.
int SlotArray_Add(SlotArray *array, const void *element, int group, int number);
// Frees a used slot (indexes that are not in use are ignored).
void SlotArray_Remove(int index, SlotArray *array);
// 0 when smaller than the capacity or out of memory; 1 when equal or enlarged.
int SlotArray_Grow(int newCapacity, SlotArray *array);
// SlotArray_Grow without zeroing the new elements (each is written by its add), for the arrays
// SlotArray_CreateUnzeroed makes.
int SlotArray_GrowUnzeroed(int newCapacity, SlotArray *array);
// Growing add: grows a full array by its growth step first; -1 when that fails.
int SlotArray_AddGrow(SlotArray *array, const void *element, int group, int number);
int SlotArray_FindFree(SlotArray *array);
int SlotArray_FindIndex(SlotArray *array, int group, int number);
void *SlotArray_Find(SlotArray *array, int group, int number);
// Walk of the used slots in index order; array->cursor holds the slot index of the element
// returned. The element at the cursor may be removed during the walk. One walk per array.
void *SlotArray_First(SlotArray *array);
void *SlotArray_Next(SlotArray *array);
// Walk of the used slots without the cursor (walks may nest): the first used slot after `index`
// (-1: the first used slot), or -1. Only the range between the first and the last used slot is
// looked at, and the bounds are read at each step, so a slot taken behind the walk's position
// is met and one freed ahead of it is skipped.
int SlotArray_NextUsed(const SlotArray *array, int index);
void SlotArray_ClearCache(SlotArray *array);
// Element pointer of a slot (null outside 0..capacity-1).
void *SlotArray_At(SlotArray *array, int index);
// Key stored with a slot (0 for an index outside 0..capacity-1).
int SlotArray_KeyGroup(const SlotArray *array, int index);
int SlotArray_KeyNumber(const SlotArray *array, int index);
