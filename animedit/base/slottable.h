// Keyed slot tables: elements of a fixed size copied in and out by value, addressed by
// slot index and found by a (group, number) key of two 32-bit integers.
#ifndef TK_ANIMEDIT_BASE_SLOTTABLE_H
#define TK_ANIMEDIT_BASE_SLOTTABLE_H

#include <cstdint>

struct SlotRecord {
    int32_t used;
    uint32_t serial; // serial number at placement
    int32_t group;
    int32_t number;
};

struct SlotTable {
    int32_t elementSize;
    int32_t used;
    int32_t capacity;
    int32_t growStep; // 1 at creation
    uint32_t serial;
    uint8_t *block;      // capacity x elementSize
    SlotRecord *records; // capacity + 1
    int32_t cursor;      // the table's own iteration cursor
    int32_t first, last; // first and last used slot
    int32_t tag;
};

struct SlotIterator {
    int32_t slot;
    SlotTable *table;
};

SlotTable *SlotTable_Create(int32_t capacity, int32_t elementSize, int32_t tag);
void SlotTable_Free(SlotTable *table);
SlotTable *SlotTable_Clone(const SlotTable *table);
SlotTable *SlotTable_Assign(SlotTable *target, const SlotTable *source);
bool SlotTable_HasRoom(const SlotTable *table);
int32_t SlotTable_FindFree(const SlotTable *table);
int32_t SlotTable_Place(SlotTable *table, const void *element, int32_t group, int32_t number);
int32_t SlotTable_Add(SlotTable *table, const void *element, int32_t group, int32_t number);
int32_t SlotTable_Set(SlotTable *table, const void *element, int32_t group, int32_t number);
int32_t SlotTable_SetGrowing(SlotTable *table, const void *element, int32_t group, int32_t number);
void SlotTable_SetGrowStep(SlotTable *table, int32_t n);
void SlotTable_Remove(SlotTable *table, int32_t slot);
void SlotTable_Clear(SlotTable *table);
int SlotTable_Grow(SlotTable *table, int32_t n);
int32_t SlotTable_FindIndex(const SlotTable *table, int32_t group, int32_t number);
void *SlotTable_Find(const SlotTable *table, int32_t group, int32_t number);
// Null unless 0 <= i < the number of used slots.
void *SlotTable_At(const SlotTable *table, int32_t i);
int32_t SlotTable_KeyGroup(const SlotTable *table, int32_t slot);
int32_t SlotTable_KeyNumber(const SlotTable *table, int32_t slot);
int32_t SlotTable_Count(const SlotTable *table);
void *SlotTable_First(SlotTable *table);
void *SlotTable_Next(SlotTable *table);
void SlotTable_IterInit(SlotIterator *it, SlotTable *table);
void *SlotTable_IterStart(SlotIterator *it);
void *SlotTable_IterFirst(SlotIterator *it, SlotTable *table);

#endif
