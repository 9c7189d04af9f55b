// Sprite records and sprite sets.
#include "animedit/data/spriteset.h"

#include <allegro.h>

#include <cstring>

#include "animedit/base/lib.h"
#include "animedit/data/spritecodecs.h"
#include "animedit/data/decodecache.h"

// Rounds up to whole bytes, so 5 and 8 bits both give 1 ((5 + 7) >> 3), 15 and 16 give 2 and 24
// gives 3. Depth 0 gives 0.
int32_t Depth_BytesPerPixel(int32_t bits) {
    return (bits + 7) >> 3;
}

// Bytes of the picture: width x height x bytes a pixel, -1 when it does not fit 31 bits.
static int64_t picture_bytes(const SpriteEntry *s) {
    if (s->width < 0 || s->height < 0) return -1;
    // The first cast makes the whole product 64-bit; in 32 bits it could wrap before the limit
    // below is tested.
    int64_t n = (int64_t)s->width * s->height * Depth_BytesPerPixel(s->depth);
    return n > INT32_MAX ? -1 : n;
}

// Fills the row table with byte offsets and returns the number of rows. It returns 0 when the
// record already has a table, the picture is too large or the allocation fails, but also for a
// picture of height 0, so callers must look at the height to tell failure from empty. A table
// passed in needs room for height entries, must outlive the record and stays the caller's, as
// ownsRows is set for an allocated one only.
int32_t SpriteEntry_BuildRows(SpriteEntry *s, int32_t *table) {
    if (s->rows) return 0;
    if (picture_bytes(s) < 0) return 0;
    if (!table) {
        table = (int32_t *)Lib_Calloc((size_t)(s->height > 0 ? s->height : 1), sizeof(int32_t));
        if (!table) return 0;
        s->ownsRows = 1;
    }
    // A 24-bit picture 30 pixels wide has a stride of 3 x 30 = 90, giving rows at 0, 90, 180. The
    // size test above keeps these offsets within 31 bits.
    int32_t stride = Depth_BytesPerPixel(s->depth) * s->width;
    for (int32_t i = 0; i < s->height; i++)
        table[i] = i * stride;
    s->rows = table;
    return s->height;
}

// Overwrites the record without freeing what it held, so a record in use has to go through
// SpriteEntry_Free first. Without copy, the data pointer is borrowed and must stay valid as long
// as the record does. On failure the record is left empty, with nothing to free.
int SpriteEntry_Init(SpriteEntry *s, int32_t kind, uint8_t *data, int32_t size, int copy, int32_t width,
                     int32_t height, int32_t depth, int32_t axisX, int32_t axisY) {
    memset(s, 0, sizeof *s);
    s->palette = -1;
    s->kind = kind;
    if (copy && data && size > 0) {
        s->data = (uint8_t *)Lib_Calloc((size_t)size, 1);
        if (!s->data) return 0;
        memcpy(s->data, data, (size_t)size);
        s->ownsData = 1;
    } else {
        s->data = data;
    }
    s->width = width;
    s->height = height;
    s->axisX = axisX;
    s->axisY = axisY;
    s->depth = depth;
    // Depth 5 gives 32 colours and depth 8 gives 256. Deeper pictures get 0, which
    // SpriteEntry_AttachPalette compares with the palette's count.
    s->colourCount = depth >= 0 && depth <= 8 ? 1 << depth : 0;
    s->size = size;
    // A result of 0 is an error only when there are rows to build. Only a copy made here is freed;
    // borrowed data is left to the caller.
    if (!SpriteEntry_BuildRows(s, nullptr) && s->height > 0) {
        if (s->ownsData) Lib_Free(s->data);
        memset(s, 0, sizeof *s);
        s->palette = -1;
        return 0;
    }
    return 1;
}

void SpriteEntry_Free(SpriteEntry *s) {
    if (!s) return;
    // The DecodeCache finds decoded pixels by the data's address. The entry has to go before the
    // memory does, because a later allocation could get the same address and be served the old
    // picture.
    if (s->data) SpriteCache_Release((uintptr_t)s->data);
    if (s->ownsData) {
        // For this kind, data points to an Allegro BITMAP structure and not to plain bytes, so
        // Allegro has to destroy it.
        if (s->kind == SPR_BITMAP)
            destroy_bitmap((BITMAP *)s->data);
        else
            Lib_Free(s->data);
    }
    if (s->ownsRows) Lib_Free(s->rows);
    memset(s, 0, sizeof *s);
    // Zero would be a valid palette index, so the cleared record needs -1 to mean none.
    s->palette = -1;
}

// Without copy, dst borrows the data and row table of src, and src must outlive it. With copy,
// each part gets its own block and its ownership flag is set only once that block exists.
int SpriteEntry_Copy(SpriteEntry *dst, const SpriteEntry *src, int copy) {
    *dst = *src;
    // The assignment above also took over the source's ownership flags; left set, both records
    // would free the same blocks.
    dst->ownsData = 0;
    dst->ownsRows = 0;
    if (!copy) return 1;
    // A bitmap is not duplicated, since its data is an Allegro structure and not size bytes of
    // pixels. The copy keeps pointing at the source's bitmap and does not own it.
    if (src->data && src->size > 0 && src->kind != SPR_BITMAP) {
        dst->data = (uint8_t *)Lib_Calloc((size_t)src->size, 1);
        if (!dst->data) return 0;
        memcpy(dst->data, src->data, (size_t)src->size);
        dst->ownsData = 1;
    }
    if (src->rows) {
        dst->rows = (int32_t *)Lib_Calloc((size_t)(src->height > 0 ? src->height : 1), sizeof(int32_t));
        if (!dst->rows) return 0;
        memcpy(dst->rows, src->rows, (size_t)src->height * sizeof(int32_t));
        dst->ownsRows = 1;
    }
    return 1;
}

// The palette must have exactly as many colours as the sprite's depth gives, for example 32 for a
// 5-bit sprite. On failure the sprite keeps its earlier palette index.
int SpriteEntry_AttachPalette(SpriteEntry *s, SpriteSet *set, int32_t group, int32_t number) {
    int32_t i = SpriteSet_FindPalette(set, group, number);
    if (i < 0) return 0;
    PaletteEntry *p = SpriteSet_PaletteAt(set, i);
    if (!p || p->count != s->colourCount) return 0;
    s->palette = i;
    return 1;
}

void SpriteEntry_SetAxis(SpriteEntry *s, int32_t x, int32_t y) {
    s->axisX = x;
    s->axisY = y;
}

// ---- sets ------------------------------------------------------------------------------------

SpriteSet *SpriteSet_Create(int32_t sprites, int32_t palettes) {
    SpriteSet *set = (SpriteSet *)Lib_Calloc(1, sizeof(SpriteSet));
    if (!set) return nullptr;
    // A count of 0 leaves the table null; SpriteSet_AddSprite and SpriteSet_AddPalette create it
    // when the first record arrives.
    if (sprites > 0) set->sprites = SlotTable_Create(sprites, sizeof(SpriteEntry), 0);
    if (palettes > 0) set->palettes = SlotTable_Create(palettes, sizeof(PaletteEntry), 0);
    if ((sprites > 0 && !set->sprites) || (palettes > 0 && !set->palettes)) {
        SlotTable_Free(set->sprites);
        SlotTable_Free(set->palettes);
        Lib_Free(set);
        return nullptr;
    }
    return set;
}

SpriteSet *SpriteSet_CreateEmpty() {
    return SpriteSet_Create(0, 0);
}

// Refused for a clone, because its sprites pointer is the parent's table and the addition would
// show up in every set sharing it.
int SpriteSet_AddSprite(SpriteSet *set, const SpriteEntry *s, int32_t group, int32_t number) {
    if (!set || !s || set->parent) return 0;
    if (!set->sprites && !(set->sprites = SlotTable_Create(1, sizeof(SpriteEntry), 0))) return 0;
    return SlotTable_Add(set->sprites, s, group, number) >= 0 ? 1 : 0;
}

// Allowed for clones too, as each set has a palette table of its own.
int SpriteSet_AddPalette(SpriteSet *set, const PaletteEntry *p, int32_t group, int32_t number) {
    if (!set || !p) return 0;
    if (!set->palettes && !(set->palettes = SlotTable_Create(1, sizeof(PaletteEntry), 0))) return 0;
    return SlotTable_Add(set->palettes, p, group, number) >= 0 ? 1 : 0;
}

int32_t SpriteSet_FindSprite(const SpriteSet *set, int32_t group, int32_t number) {
    return set ? SlotTable_FindIndex(set->sprites, group, number) : -1;
}

int32_t SpriteSet_FindPalette(const SpriteSet *set, int32_t group, int32_t number) {
    return set ? SlotTable_FindIndex(set->palettes, group, number) : -1;
}

// The pointer leads into the sprite table, which clones share, so a change made through it is seen
// by the parent and all its clones.
SpriteEntry *SpriteSet_SpriteAt(const SpriteSet *set, int32_t index) {
    return set ? (SpriteEntry *)SlotTable_At(set->sprites, index) : nullptr;
}

PaletteEntry *SpriteSet_PaletteAt(const SpriteSet *set, int32_t index) {
    return set ? (PaletteEntry *)SlotTable_At(set->palettes, index) : nullptr;
}

SpriteEntry *SpriteSet_GetSprite(const SpriteSet *set, int32_t group, int32_t number) {
    return set ? (SpriteEntry *)SlotTable_Find(set->sprites, group, number) : nullptr;
}

PaletteEntry *SpriteSet_GetPalette(const SpriteSet *set, int32_t group, int32_t number) {
    return set ? (PaletteEntry *)SlotTable_Find(set->palettes, group, number) : nullptr;
}

int32_t SpriteSet_SpriteCount(const SpriteSet *set) {
    return set ? SlotTable_Count(set->sprites) : 0;
}

int32_t SpriteSet_PaletteCount(const SpriteSet *set) {
    return set ? SlotTable_Count(set->palettes) : 0;
}

PaletteEntry *SpriteSet_PreparedPalette(const SpriteSet *set, int32_t index) {
    PaletteEntry *p = SpriteSet_PaletteAt(set, index);
    if (p) PaletteEntry_Prepare(p);
    return p;
}

// The list-wide palette wins even when the sprite has one of its own. A null set gives no sprite
// and returns before its listPalette is read.
PaletteEntry *SpriteSet_DrawPalette(const SpriteSet *set, int32_t index) {
    SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    if (!s) return nullptr;
    PaletteEntry *p = set->listPalette ? set->listPalette : SpriteSet_PaletteAt(set, s->palette);
    if (!p || !p->colours) return nullptr;
    PaletteEntry_Prepare(p);
    return p;
}

// A copy of the palette array whose records own nothing (their colours are shared).
static SlotTable *borrowed_palettes(const SlotTable *source) {
    SlotTable *t = SlotTable_Clone(source);
    if (!t) return nullptr;
    // Walks every slot up to the capacity, used or not, so that no cloned record can free colours
    // belonging to the source.
    for (int32_t i = 0; i < t->capacity; i++)
        ((PaletteEntry *)(t->block + (size_t)i * t->elementSize))->ownsColours = 0;
    return t;
}

// The clone shares the sprite table and sharedData but gets its own palette records, so its
// palettes can be replaced without touching the source. The colours are still borrowed.
SpriteSet *SpriteSet_Clone(SpriteSet *source) {
    if (!source) return nullptr;
    SpriteSet *set = (SpriteSet *)Lib_Calloc(1, sizeof(SpriteSet));
    if (!set) return nullptr;
    if (source->palettes && !(set->palettes = borrowed_palettes(source->palettes))) {
        Lib_Free(set);
        return nullptr;
    }
    set->sprites = source->sprites;
    set->sharedData = source->sharedData;
    set->listPalette = source->listPalette;
    set->version = source->version;
    // Links to the root and not to another clone. If B is cloned from A and C from B, then C's
    // parent is A, A's shareCount is 2 and B's stays 0.
    set->parent = source->parent ? source->parent : source;
    set->parent->shareCount++;
    return set;
}

// Like SpriteSet_Clone, but reuses dst and drops what it held. A dst whose sprites are shared by
// clones is refused. When copying the palettes fails, dst has already been emptied.
int SpriteSet_CloneInto(SpriteSet *dst, SpriteSet *source) {
    if (!dst || !source || dst == source || dst->shareCount > 0) return 0;
    SpriteSet_Clear(dst);
    if (!dst->parent) SlotTable_Free(dst->sprites);
    dst->sprites = nullptr;
    Lib_Free(dst->sharedData);
    dst->sharedData = nullptr;
    if (source->palettes) {
        if (!dst->palettes) {
            dst->palettes = borrowed_palettes(source->palettes);
            if (!dst->palettes) return 0;
        } else if (!SlotTable_Assign(dst->palettes, source->palettes)) {
            return 0;
        } else {
            // The assignment brought the source's ownership flags along; they are cleared for the
            // same reason as in borrowed_palettes.
            for (int32_t i = 0; i < dst->palettes->capacity; i++)
                ((PaletteEntry *)(dst->palettes->block + (size_t)i * dst->palettes->elementSize))
                    ->ownsColours = 0;
        }
    }
    dst->sprites = source->sprites;
    dst->sharedData = source->sharedData;
    dst->listPalette = source->listPalette;
    dst->version = source->version;
    dst->parent = source->parent ? source->parent : source;
    dst->parent->shareCount++;
    return 1;
}

// Both palettes must have the same number of colours, so a 32-colour one cannot replace a
// 256-colour one. Works on clones only.
int SpriteSet_CopyParentPalette(SpriteSet *clone, int32_t index, int32_t parentIndex) {
    if (!clone || !clone->parent) return 0;
    PaletteEntry *dst = SpriteSet_PaletteAt(clone, index);
    PaletteEntry *src = SpriteSet_PaletteAt(clone->parent, parentIndex);
    if (!dst || !src || dst->count != src->count) return 0;
    PaletteEntry_Copy(dst, src, 0);
    return 1;
}

int SpriteSet_CopyParentPaletteByKey(SpriteSet *clone, int32_t group, int32_t number, int32_t srcGroup,
                                     int32_t srcNumber) {
    if (!clone || !clone->parent) return 0;
    int32_t i = SpriteSet_FindPalette(clone, group, number);
    int32_t j = SpriteSet_FindPalette(clone, srcGroup, srcNumber);
    if (i < 0 || j < 0) return 0;
    return SpriteSet_CopyParentPalette(clone, i, j);
}

static void free_palette_colours(SpriteSet *set) {
    if (!set->palettes) return;
    SlotTable *t = set->palettes;
    for (int32_t i = 0; i < t->capacity; i++)
        if (t->records[i].used)
            PaletteEntry_FreeColours((PaletteEntry *)(t->block + (size_t)i * t->elementSize));
}

static void free_sprites(SpriteSet *set) {
    if (!set->sprites) return;
    SlotTable *t = set->sprites;
    for (int32_t i = 0; i < t->capacity; i++)
        if (t->records[i].used) SpriteEntry_Free((SpriteEntry *)(t->block + (size_t)i * t->elementSize));
}

// Returns 0 and frees nothing while clones still use the sprites, so clones have to be freed
// before their parent. A clone frees its palette table and drops its share, leaving the sprites to
// the parent.
int SpriteSet_Free(SpriteSet *set) {
    if (!set) return 1;
    if (set->shareCount > 0) return 0;
    free_palette_colours(set);
    SlotTable_Free(set->palettes);
    if (set->parent) {
        set->parent->shareCount--;
    } else {
        // The records go before sharedData, since SpriteEntry_Free still uses each record's data
        // address to drop its cached pixels.
        free_sprites(set);
        SlotTable_Free(set->sprites);
        Lib_Free(set->sharedData);
    }
    Lib_Free(set);
    return 1;
}

// Empties the set but keeps the SpriteSet itself for reuse. A clone lets go of its parent and
// becomes an ordinary empty set; like SpriteSet_Free, it refuses while clones exist.
int SpriteSet_Clear(SpriteSet *set) {
    if (!set) return 1;
    if (set->shareCount > 0) return 0;
    free_palette_colours(set);
    SlotTable_Clear(set->palettes);
    if (set->parent) {
        set->parent->shareCount--;
        set->parent = nullptr;
        set->sprites = nullptr;
        set->sharedData = nullptr;
    } else {
        free_sprites(set);
        SlotTable_Clear(set->sprites);
        Lib_Free(set->sharedData);
        set->sharedData = nullptr;
    }
    set->listPalette = nullptr;
    return 1;
}

// The result belongs to the sprite record or to the DecodeCache, so the caller must not free it.
uint8_t *SpriteSet_Pixels(const SpriteSet *set, int32_t index) {
    const SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    if (!s || !s->data) return nullptr;
    int64_t bytes = picture_bytes(s);
    if (bytes < 0) return nullptr;
    switch (s->kind) {
    case SPR_RAW:
        // A 10 x 4 picture at 8 bits needs 40 bytes. Longer data is accepted, shorter data would
        // be read past its end.
        return s->size >= bytes ? s->data : nullptr;
    case SPR_BITMAP: {
        BITMAP *b = (BITMAP *)s->data;
        return b->h > 0 ? b->line[0] : nullptr;
    }
    case SPR_RLE8:
    case SPR_RLE5:
    case SPR_LZ5: {
        uint32_t announced;
        // The announced size must match the picture exactly, otherwise the row table would not fit
        // the decoded block.
        if (!SpriteCodecs_DecodedSize(s->data, s->size, &announced) || announced != (uint64_t)bytes)
            return nullptr;
        uint8_t *out = nullptr;
        if (!SpriteCodecs_DecodeCached(s->kind, s->data, s->size, &out)) return nullptr;
        return out;
    }
    default:
        return nullptr;
    }
}

// Nothing to hand back: the pixels stay with the record or the cache.
void SpriteSet_ReleasePixels(const SpriteSet *, int32_t) {}
