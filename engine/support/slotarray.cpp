/*
 * Stores elements of one fixed size in numbered slots and finds them by a pair of integers, group
 * and number. Creation lays the record, the slot records and the elements out in a single block,
 * from malloc or supplied by the caller; growing moves the last two into heap blocks of their own.
 * Adding and removing keep usedCount, firstUsed and lastUsed in step, and the free-slot search,
 * the lookup and the walks rely on those three. Lookups keep recent answers, misses included, in a
 * small ring inside the record, so a change to the used slots has to empty it.
 */
#include "engine/support/slotarray.h"

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {
// One block: the record, its slot records, then its elements (a state file makes thousands
// of small arrays). Growing moves them out into blocks of their own.
constexpr size_t kHead = (sizeof(SlotArray) + 15) & ~(size_t)15;
// The one record beyond the capacity is scratch room for SlotArray_FindIndex, which writes the
// sought key just after the last used slot even when the array is full.
size_t SlotBytes(int capacity) {
    return (((size_t)capacity + 1) * sizeof(SlotInfo) + 15) & ~(size_t)15;
}
} // namespace

// A result of 0 means the sizes are refused, and creation then fails. The limit is tested by
// division, before the product is formed: 1024-byte elements allow at most 2^30 slots.
size_t SlotArray_BlockBytes(int capacity, int elementSize) {
    if (capacity < 0 || elementSize < 0) return 0;
    if (elementSize > 0 && (size_t)capacity > ((size_t)1 << 40) / (size_t)elementSize) return 0;
    const size_t bytes = (size_t)capacity * (size_t)elementSize;
    return kHead + SlotBytes(capacity) + (bytes ? bytes : 1);
}

// The block must hold SlotArray_BlockBytes bytes and be aligned for the record. Its element bytes
// are left as they were found, and external tells SlotArray_Free that the block belongs to the
// caller.
SlotArray *SlotArray_CreateIn(void *block, int capacity, int elementSize) {
    if (!block || !SlotArray_BlockBytes(capacity, elementSize)) return nullptr;
    // The record and the slot records zeroed, but for the cache, which ClearCache below fills
    // (a state file makes thousands of arrays).
    unsigned char *const bytes = (unsigned char *)block;
    const size_t cacheAt = offsetof(SlotArray, cache), cacheEnd = cacheAt + sizeof(SlotArray::cache);
    memset(bytes, 0, cacheAt);
    memset(bytes + cacheEnd, 0, kHead + SlotBytes(capacity) - cacheEnd);
    SlotArray *a = (SlotArray *)block;
    a->slots = (SlotInfo *)((unsigned char *)block + kHead);
    a->elements = (unsigned char *)block + kHead + SlotBytes(capacity);
    a->inBlock = 1;
    a->external = 1;
    a->elementSize = elementSize;
    a->capacity = capacity;
    a->growStep = 1;
    a->cacheSize = 16;
    SlotArray_ClearCache(a);
    return a;
}

SlotArray *SlotArray_CreateUnzeroed(int capacity, int elementSize) {
    const size_t total = SlotArray_BlockBytes(capacity, elementSize);
    if (!total) return nullptr;
    void *block = malloc(total);
    if (!block) return nullptr;
    SlotArray *a = SlotArray_CreateIn(block, capacity, elementSize);
    // This block came from malloc above, so SlotArray_Free has to release it.
    a->external = 0;
    return a;
}

SlotArray *SlotArray_Create(int capacity, int elementSize) {
    SlotArray *a = SlotArray_CreateUnzeroed(capacity, elementSize);
    if (a) memset(a->elements, 0, SlotArray_BlockBytes(capacity, elementSize) - kHead - SlotBytes(capacity));
    return a;
}

// The two flags are independent: a caller's block that has since grown keeps its record in place
// but owns heap elements and slot records, which still have to be freed here.
void SlotArray_Free(SlotArray *array) {
    if (!array) return;
    if (!array->inBlock) {
        free(array->elements);
        free(array->slots);
    }
    if (!array->external) free(array);
}

void SlotArray_ClearCache(SlotArray *array) {
    for (SlotCacheEntry &e : array->cache)
        e = SlotCacheEntry{INT_MAX, INT_MIN, -1};
    array->cachePos = 0;
    array->cacheUsed = 0;
}

namespace {
// SlotArray_FindFree, in line where an add asks (an array is filled one add at a time).
inline int FreeSlot(const SlotArray *array) {
    if (array->usedCount >= array->capacity) return -1;
    if (array->usedCount == 0) return 0;
    // A span wider than the count means a gap, which is filled before the range is extended. With
    // slots 2, 3 and 5 used, the span is 4 against a count of 3, and slot 4 is returned; with only
    // 2 and 3 used, the answer is 1.
    if (array->lastUsed - array->firstUsed + 1 > array->usedCount) {
        for (int i = array->firstUsed + 1; i < array->lastUsed; ++i)
            if (!array->slots[i].used) return i;
        return -1; // not reached: the range has a gap
    }
    if (array->firstUsed > 0) return array->firstUsed - 1;
    if (array->lastUsed < array->capacity - 1) return array->lastUsed + 1;
    return -1;
}
} // namespace

int SlotArray_FindFree(SlotArray *array) {
    return array ? FreeSlot(array) : -1;
}

// Keys are not checked for duplicates; a scan returns the lowest slot holding the key. With a null
// element the slot is taken but its element bytes stay as they were. A full array gives -1 and is
// left unchanged.
int SlotArray_Add(SlotArray *array, const void *element, int group, int number) {
    if (!array) return -1;
    const int i = FreeSlot(array);
    if (i < 0) return -1;
    if (array->elementSize > 0 && element)
        memcpy(array->elements + (size_t)i * array->elementSize, element, (size_t)array->elementSize);
    SlotInfo &s = array->slots[i];
    s.used = 1;
    s.serial = array->addSerial;
    s.group = group;
    s.number = number;
    if (array->usedCount == 0) {
        array->firstUsed = array->lastUsed = i;
    } else {
        if (i < array->firstUsed) array->firstUsed = i;
        if (i > array->lastUsed) array->lastUsed = i;
    }
    array->usedCount++;
    array->addSerial = array->addSerial == INT_MAX ? 0 : array->addSerial + 1;
    // A cache no lookup has written since its last clear is clear already (arrays are mostly
    // filled before they are searched).
    if (array->cacheUsed) SlotArray_ClearCache(array);
    return i;
}

// Only the used flag is cleared: the key and the element bytes stay in the slot. Other slots do
// not move, so their indices remain valid.
void SlotArray_Remove(int index, SlotArray *array) {
    if (!array || index < 0 || index >= array->capacity || !array->slots[index].used) return;
    SlotArray_ClearCache(array);
    array->slots[index].used = 0;
    array->usedCount--;
    if (array->usedCount == 0) {
        array->firstUsed = array->lastUsed = 0;
        return;
    }
    if (index == array->firstUsed) {
        int i = index + 1;
        // Needs no bounds test, because the count is not zero and the removed slot was the lowest,
        // so a used one lies above it. The downward scan below rests on the same argument.
        while (!array->slots[i].used)
            ++i;
        array->firstUsed = i;
    }
    if (index == array->lastUsed) {
        int i = index - 1;
        while (!array->slots[i].used)
            --i;
        array->lastUsed = i;
    }
}

namespace {
// SlotArray_Grow, the new elements zeroed when zero is set.
int Grow(int newCapacity, SlotArray *array, bool zero) {
    // Shrinking is refused, while asking for the present capacity succeeds without moving
    // anything. A real growth may move the elements, so pointers obtained earlier must be fetched
    // again.
    if (!array || newCapacity < array->capacity) return 0;
    if (newCapacity == array->capacity) return 1;
    size_t es = (size_t)array->elementSize;
    if (es > 0 && (size_t)newCapacity > ((size_t)1 << 40) / es) return 0;
    size_t bytes = (size_t)newCapacity * es;
    if (array->inBlock) {
        // out of the record's block into blocks of their own
        const size_t oldBytes = (size_t)array->capacity * es;
        unsigned char *e = (unsigned char *)malloc(bytes ? bytes : 1);
        SlotInfo *s = (SlotInfo *)malloc(((size_t)array->capacity + 1) * sizeof(SlotInfo));
        if (!e || !s) {
            free(e);
            free(s);
            return 0;
        }
        if (oldBytes) memcpy(e, array->elements, oldBytes);
        // Copied at the old capacity, so that the array is already complete in its new blocks if
        // the later enlargement of the slot records fails.
        memcpy(s, array->slots, ((size_t)array->capacity + 1) * sizeof(SlotInfo));
        array->elements = e;
        array->slots = s;
        array->inBlock = 0;
    } else {
        unsigned char *e = (unsigned char *)realloc(array->elements, bytes ? bytes : 1);
        if (!e) return 0;
        // Stored at once, since realloc may have released the old block.
        array->elements = e;
    }
    if (zero)
        memset(array->elements + (size_t)array->capacity * es, 0,
               (size_t)(newCapacity - array->capacity) * es);
    SlotInfo *s = (SlotInfo *)realloc(array->slots, ((size_t)newCapacity + 1) * sizeof(SlotInfo));
    if (!s) return 0; // the element block is larger, the array is still valid at its old capacity
    array->slots = s;
    // Clearing starts at the old scratch record, which now becomes an ordinary slot: growing from
    // 4 to 6 clears records 4, 5 and 6.
    memset(s + array->capacity, 0, ((size_t)newCapacity + 1 - array->capacity) * sizeof(SlotInfo));
    array->capacity = newCapacity;
    return 1;
}
} // namespace

int SlotArray_Grow(int newCapacity, SlotArray *array) {
    return Grow(newCapacity, array, true);
}

int SlotArray_GrowUnzeroed(int newCapacity, SlotArray *array) {
    return Grow(newCapacity, array, false);
}

int SlotArray_AddGrow(SlotArray *array, const void *element, int group, int number) {
    if (!array) return -1;
    if (array->usedCount >= array->capacity) {
        int step = array->growStep > 0 ? array->growStep : 1;
        if (array->capacity > INT_MAX - step || !SlotArray_Grow(array->capacity + step, array)) return -1;
    }
    return SlotArray_Add(array, element, group, number);
}

static_assert(offsetof(SlotInfo, number) == offsetof(SlotInfo, group) + sizeof(int32_t),
              "the scan reads group and number as one 64-bit key");

namespace {
// group and number of a slot record (or a cache entry) as one 64-bit value.
inline uint64_t KeyOf(int32_t group, int32_t number) {
    // The casts through uint32_t stop a negative group from spreading its sign into the number's
    // half: group -1 with number 0 gives 0x00000000FFFFFFFF.
    return (uint64_t)(uint32_t)group | ((uint64_t)(uint32_t)number << 32);
}
inline uint64_t SlotKey(const SlotInfo &s) {
    uint64_t k;
    memcpy(&k, &s.group, sizeof k);
    return k;
}
} // namespace

// Even a lookup writes to the array, both to the ring and to the scratch position, so threads
// sharing an array must not search it at the same time without a lock.
int SlotArray_FindIndex(SlotArray *array, int group, int number) {
    if (!array || array->usedCount == 0) return -1;
    // Cache, newest first: from the position to the end, then from the start.
    const int pos = array->cachePos, size = array->cacheSize;
    for (int k = pos; k < size; ++k)
        if (array->cache[k].group == group && array->cache[k].number == number) return array->cache[k].index;
    for (int k = 0; k < pos; ++k)
        if (array->cache[k].group == group && array->cache[k].number == number) return array->cache[k].index;
    int result = -1;
    const int first = array->firstUsed, last = array->lastUsed;
    SlotInfo *slots = array->slots;
    const uint64_t want = KeyOf(group, number);
    if (last - first + 1 == array->usedCount) {
        // Contiguous: the record after the last used slot holds the sought key, so the loop
        // needs neither a bounds nor a flag test. The record is restored afterwards.
        SlotInfo saved = slots[last + 1];
        slots[last + 1].group = group;
        slots[last + 1].number = number;
        int i = first;
        while (SlotKey(slots[i]) != want)
            ++i;
        slots[last + 1] = saved;
        // Stopping at last + 1 means only the planted key matched. With slots 3 to 5 used, the key
        // is planted in slot 6, and i == 6 leaves the result at -1.
        if (i <= last) result = i;
    } else {
        for (int i = first; i <= last; ++i) {
            // Removed slots inside the range keep their old key, so the used flag must be tested
            // here.
            if (slots[i].used && SlotKey(slots[i]) == want) {
                result = i;
                break;
            }
        }
    }
    // The position steps backwards, so reading forwards from it meets newer entries first. After a
    // clear, a ring of 16 is filled at 15, then 14, and once full the oldest entry is overwritten.
    array->cachePos = pos == 0 ? size - 1 : pos - 1;
    array->cache[array->cachePos] = SlotCacheEntry{group, number, result};
    array->cacheUsed = 1;
    return result;
}

void *SlotArray_Find(SlotArray *array, int group, int number) {
    int i = SlotArray_FindIndex(array, group, number);
    return i < 0 ? nullptr : array->elements + (size_t)i * array->elementSize;
}

// The walk's position is kept in the array itself, so a second walk started inside the first one
// moves it; SlotArray_NextUsed takes the position from its caller instead.
void *SlotArray_First(SlotArray *array) {
    if (!array || array->usedCount == 0) return nullptr;
    array->cursor = array->firstUsed;
    return array->elements + (size_t)array->cursor * array->elementSize;
}

void *SlotArray_Next(SlotArray *array) {
    if (!array || array->usedCount == 0) return nullptr;
    int i = array->cursor + 1;
    if (i < 0) i = 0;
    while (i <= array->lastUsed && !array->slots[i].used)
        ++i;
    if (i > array->lastUsed) return nullptr;
    array->cursor = i;
    return array->elements + (size_t)i * array->elementSize;
}

// Passing -1 starts at the first used slot, and passing each result back in visits the rest in
// ascending order until -1.
int SlotArray_NextUsed(const SlotArray *array, int index) {
    if (!array || array->usedCount == 0 || index >= array->lastUsed) return -1;
    int i = index < array->firstUsed ? array->firstUsed : index + 1;
    while (i <= array->lastUsed && !array->slots[i].used)
        ++i;
    return i <= array->lastUsed ? i : -1;
}

// Checks the capacity only, so a free slot gives an address too.
void *SlotArray_At(SlotArray *array, int index) {
    if (!array || index < 0 || index >= array->capacity) return nullptr;
    return array->elements + (size_t)index * array->elementSize;
}

// Returns 0 for an index out of range, which looks the same as a stored 0; a removed slot still
// reports its former key.
int SlotArray_KeyGroup(const SlotArray *array, int index) {
    if (!array || index < 0 || index >= array->capacity) return 0;
    return array->slots[index].group;
}

int SlotArray_KeyNumber(const SlotArray *array, int index) {
    if (!array || index < 0 || index >= array->capacity) return 0;
    return array->slots[index].number;
}
