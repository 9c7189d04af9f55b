// Internal: where the records of a state table's compiled states come from.
//
// Reading a state file makes tens of thousands of small records (compiled expressions and
// their trigger items, the controllers' trigger arrays and parameter records, line-number
// records). While a state table reads its states they are carved, in order, from the table's
// arena: a few large blocks released with the table. Each record keeps a flag telling where it
// came from, so that freeing one on its own (an expression replaced while reading, a failed
// read) leaves arena memory to the table and frees a heap record as before. Outside a table's
// reading (expressions compiled or copied at run time, tests that build records by hand)
// every record comes from the heap.
#ifndef TK_STATELANG_SL_ALLOC_H
#define TK_STATELANG_SL_ALLOC_H

#include <cstddef>

struct SLArena;
struct SlotArray;

// An empty arena (no block yet); null when memory runs out.
SLArena *SLArena_Create(void);
// Releases the arena's blocks: every record carved from it is gone.
void SLArena_Free(SLArena *arena);

// Records made on this thread come from arena (when not null) while the scope lives; the
// arena open before comes back at its end.
class SLArenaScope {
  public:
    explicit SLArenaScope(SLArena *arena);
    ~SLArenaScope();
    SLArenaScope(const SLArenaScope &) = delete;
    SLArenaScope &operator=(const SLArenaScope &) = delete;

  private:
    SLArena *previous_;
};

// size bytes aligned for any record: from the arena open on this thread (*inArena = 1), else
// from the heap (*inArena = 0). Null when memory runs out. SL_Calloc's bytes are zeroed.
void *SL_Alloc(size_t size, int *inArena);
void *SL_Calloc(size_t size, int *inArena);
// Frees a record from the heap; a record from an arena stays until its arena is freed.
void SL_Release(void *p, int inArena);
// A slot array carved from the arena open on this thread (SlotArray_CreateIn: its elements
// are written by their adds), else SlotArray_Create's own; SlotArray_Free frees either.
SlotArray *SL_NewSlotArray(int capacity, int elementSize);

#endif
