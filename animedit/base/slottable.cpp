// Keyed slot tables.
#include "animedit/base/slottable.h"

#include <cstdlib>
#include <cstring>

#include "animedit/base/lib.h"

// Stores fixed-size elements in one block, with a parallel array of records that tells which slots
// are used and under which group and number. Place takes a free slot, Set looks for the key first,
// and Add and SetGrowing enlarge a full table before they store. Key lookups scan from first to
// last, so code that fills or empties slots must keep these two on the outermost used slots. Slot
// indexes survive growth, but element pointers do not, since realloc may move the block.
static uint8_t *elem(const SlotTable *t, int32_t slot) {
    // Both factors are widened before multiplying, as 100000 slots of 50000 bytes exceed 32 bits.
    return t->block + (size_t)slot * (size_t)t->elementSize;
}

SlotTable *SlotTable_Create(int32_t capacity, int32_t elementSize, int32_t tag) {
    if (capacity < 0 || elementSize < 1) return nullptr;
    SlotTable *t = (SlotTable *)Lib_Calloc(1, sizeof(SlotTable));
    if (!t) return nullptr;
    t->elementSize = elementSize;
    t->capacity = capacity;
    t->growStep = 1;
    t->tag = tag;
    t->block = (uint8_t *)Lib_Calloc((size_t)capacity, (size_t)elementSize);
    t->records = (SlotRecord *)Lib_Calloc((size_t)capacity + 1, sizeof(SlotRecord));
    if (!t->block || !t->records) {
        // Free copes with a half-built table, because an array that was not allocated is null.
        SlotTable_Free(t);
        return nullptr;
    }
    return t;
}

void SlotTable_Free(SlotTable *t) {
    if (!t) return;
    Lib_Free(t->block);
    Lib_Free(t->records);
    Lib_Free(t);
}

SlotTable *SlotTable_Clone(const SlotTable *s) {
    if (!s) return nullptr;
    // Capacity and element size already agree with s, so Assign has no need to grow the new table.
    SlotTable *t = SlotTable_Create(s->capacity, s->elementSize, s->tag);
    if (!t) return nullptr;
    return SlotTable_Assign(t, s);
}

SlotTable *SlotTable_Assign(SlotTable *t, const SlotTable *s) {
    if (!t || !s || t->elementSize != s->elementSize) return nullptr;
    if (t->capacity < s->capacity && !SlotTable_Grow(t, s->capacity)) return nullptr;
    // The struct copy below brings over the counters, tag and grow step, but also s's array
    // pointers. Without putting t's own back, both tables would later free the same memory.
    uint8_t *block = t->block;
    SlotRecord *records = t->records;
    int32_t capacity = t->capacity;
    *t = *s;
    t->block = block;
    t->records = records;
    t->capacity = capacity;
    memcpy(block, s->block, (size_t)s->capacity * (size_t)s->elementSize);
    memcpy(records, s->records, ((size_t)s->capacity + 1) * sizeof(SlotRecord));
    return t;
}

bool SlotTable_HasRoom(const SlotTable *t) {
    return t && t->used < t->capacity;
}

int32_t SlotTable_FindFree(const SlotTable *t) {
    if (!t || t->used >= t->capacity) return -1;
    if (t->used == 0) return 0;
    // Holes between first and last are filled before the used range widens, and it widens
    // downwards before upwards. With slots 2, 3 and 5 used out of 8, the next four choices are 4,
    // 1, 0 and 6.
    for (int32_t i = t->first + 1; i < t->last; i++)
        if (!t->records[i].used) return i;
    if (t->first > 0) return t->first - 1;
    if (t->last < t->capacity - 1) return t->last + 1;
    return -1;
}

int32_t SlotTable_Place(SlotTable *t, const void *element, int32_t group, int32_t number) {
    // Keys are not checked for duplicates here; of two equal keys, FindIndex returns the one in
    // the lower slot.
    int32_t slot = SlotTable_FindFree(t);
    if (slot < 0) return -1;
    if (element)
        memcpy(elem(t, slot), element, (size_t)t->elementSize);
    else
        memset(elem(t, slot), 0, (size_t)t->elementSize);
    SlotRecord &r = t->records[slot];
    r.used = 1;
    r.serial = ++t->serial;
    r.group = group;
    r.number = number;
    // first and last mean nothing in an empty table, so they are set outright and not compared.
    if (t->used == 0) {
        t->first = t->last = slot;
    } else {
        if (slot < t->first) t->first = slot;
        if (slot > t->last) t->last = slot;
    }
    t->used++;
    return slot;
}

int32_t SlotTable_Add(SlotTable *t, const void *element, int32_t group, int32_t number) {
    if (!t) return -1;
    if (t->used >= t->capacity) {
        // The sum is formed in 64 bits so that it cannot overflow before the limit is tested. A
        // grow step below 1 counts as 1.
        int64_t n = (int64_t)t->capacity + (t->growStep > 0 ? t->growStep : 1);
        if (n > INT32_MAX / 2 || !SlotTable_Grow(t, (int32_t)n)) return -1;
    }
    return SlotTable_Place(t, element, group, number);
}

int32_t SlotTable_Set(SlotTable *t, const void *element, int32_t group, int32_t number) {
    int32_t slot = SlotTable_FindIndex(t, group, number);
    // An existing key keeps its slot and serial number and gets the new element. A new key needs a
    // free slot, as this function does not grow the table.
    if (slot >= 0) {
        memcpy(elem(t, slot), element, (size_t)t->elementSize);
        return slot;
    }
    return SlotTable_Place(t, element, group, number);
}

int32_t SlotTable_SetGrowing(SlotTable *t, const void *element, int32_t group, int32_t number) {
    if (!t) return -1;
    if (t->used >= t->capacity && !SlotTable_Grow(t, t->capacity + 1)) return -1;
    return SlotTable_Set(t, element, group, number);
}

void SlotTable_SetGrowStep(SlotTable *t, int32_t n) {
    if (t) t->growStep = n;
}

void SlotTable_Remove(SlotTable *t, int32_t slot) {
    if (!t || slot < 0 || slot >= t->capacity || !t->records[slot].used) return;
    // Only the mark is cleared; the key and the element bytes stay until the slot is filled again.
    t->records[slot].used = 0;
    t->used--;
    if (t->used == 0) {
        t->first = t->last = 0;
        return;
    }
    // The scan moves inward to the next used slot: with 2, 5 and 7 used, removing 2 sets first to
    // 5. At least one used slot remains, so it stops at last at the latest.
    if (slot == t->first) {
        int32_t i = slot + 1;
        while (i < t->last && !t->records[i].used)
            i++;
        t->first = i;
    }
    if (slot == t->last) {
        int32_t i = slot - 1;
        while (i > t->first && !t->records[i].used)
            i--;
        t->last = i;
    }
}

void SlotTable_Clear(SlotTable *t) {
    if (!t) return;
    for (int32_t i = 0; i <= t->capacity; i++)
        t->records[i].used = 0;
    t->used = 0;
    t->cursor = t->first = t->last = 0;
}

int SlotTable_Grow(SlotTable *t, int32_t n) {
    if (!t || n < t->capacity) return 0;
    if (n == t->capacity) return 1;
    uint8_t *block = (uint8_t *)realloc(t->block, (size_t)n * (size_t)t->elementSize);
    if (!block) {
        Lib_OutOfMemory = 1;
        return 0;
    }
    // Stored at once, because realloc has already given up the old block. If the second realloc
    // fails, the table keeps its old capacity and stays consistent, with just a larger block.
    t->block = block;
    memset(block + (size_t)t->capacity * t->elementSize, 0, (size_t)(n - t->capacity) * t->elementSize);
    SlotRecord *records = (SlotRecord *)realloc(t->records, ((size_t)n + 1) * sizeof(SlotRecord));
    if (!records) {
        Lib_OutOfMemory = 1;
        return 0;
    }
    t->records = records;
    // The old records ended at index capacity, so clearing begins one past it: growing from 4 to 6
    // clears records 5 and 6.
    memset(records + t->capacity + 1, 0, (size_t)(n - t->capacity) * sizeof(SlotRecord));
    t->capacity = n;
    return 1;
}

int32_t SlotTable_FindIndex(const SlotTable *t, int32_t group, int32_t number) {
    if (!t || t->used == 0) return -1;
    for (int32_t i = t->first; i <= t->last; i++) {
        const SlotRecord &r = t->records[i];
        if (r.used && r.group == group && r.number == number) return i;
    }
    return -1;
}

void *SlotTable_Find(const SlotTable *t, int32_t group, int32_t number) {
    int32_t i = SlotTable_FindIndex(t, group, number);
    return i < 0 ? nullptr : elem(t, i);
}

void *SlotTable_At(const SlotTable *t, int32_t i) {
    if (!t || i < 0 || i >= t->used) return nullptr;
    return elem(t, i);
}

int32_t SlotTable_KeyGroup(const SlotTable *t, int32_t slot) {
    if (!t || slot < 0 || slot >= t->capacity) return -1;
    return t->records[slot].group;
}

int32_t SlotTable_KeyNumber(const SlotTable *t, int32_t slot) {
    if (!t || slot < 0 || slot >= t->capacity) return -1;
    return t->records[slot].number;
}

int32_t SlotTable_Count(const SlotTable *t) {
    return t ? t->used : 0;
}

static void *next_used(SlotTable *t, int32_t *cursor) {
    while (*cursor < t->capacity) {
        // The cursor is past the slot before its element is returned, so the caller may remove
        // that element and go on with the walk.
        int32_t i = (*cursor)++;
        if (t->records[i].used) return elem(t, i);
    }
    return nullptr;
}

void *SlotTable_First(SlotTable *t) {
    if (!t) return nullptr;
    // This cursor lives in the table, so nested walks over one table would disturb each other; a
    // SlotIterator holds a position of its own.
    t->cursor = 0;
    return next_used(t, &t->cursor);
}

void *SlotTable_Next(SlotTable *t) {
    if (!t) return nullptr;
    return next_used(t, &t->cursor);
}

void SlotTable_IterInit(SlotIterator *it, SlotTable *t) {
    it->table = t;
    it->slot = 0;
}

void *SlotTable_IterStart(SlotIterator *it) {
    if (!it->table) return nullptr;
    it->slot = 0;
    // The iterator stays on the slot it found, while the table's cursor stands one past it.
    while (it->slot < it->table->capacity && !it->table->records[it->slot].used)
        it->slot++;
    return it->slot < it->table->capacity ? elem(it->table, it->slot) : nullptr;
}

void *SlotTable_IterFirst(SlotIterator *it, SlotTable *t) {
    SlotTable_IterInit(it, t);
    return SlotTable_IterStart(it);
}
