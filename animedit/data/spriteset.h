// Sprite records and sprite sets: the sprites and palettes of a loaded archive, a font's
// glyph image or a render target, keyed by (group, number), shared between clones, with
// pixel access (raw, bitmap, or decoded through the DecodeCache).
#ifndef TK_ANIMEDIT_DATA_SPRITESET_H
#define TK_ANIMEDIT_DATA_SPRITESET_H

#include <cstdint>

#include "animedit/base/slottable.h"
#include "animedit/data/paletteentry.h"

enum { SPR_RAW = 0, SPR_BITMAP = 1, SPR_RLE8 = 2, SPR_RLE5 = 3, SPR_LZ5 = 4 };

struct SpriteEntry {
    int32_t width, height;
    int32_t axisX, axisY;
    int32_t depth;       // 8 or less indexed, 16 render target, 24 PCX
    int32_t colourCount; // 2^depth for depths of 8 or less, else 0
    int32_t ownsData;
    int32_t kind; // SPR_*; other codes are kept and yield no pixels
    int32_t size; // data size in bytes
    uint8_t *data;
    int32_t ownsRows;
    int32_t *rows;   // byte offset of each row of the (decoded) pixels
    int32_t palette; // index into the set's palettes, -1 none
};

struct SpriteSet {
    SlotTable *sprites;        // of SpriteEntry
    uint8_t *sharedData;       // ldata of a version 2 archive or the pixels of a PCX file
    SlotTable *palettes;       // of PaletteEntry
    SpriteSet *parent;         // the set whose sprites a clone shares
    int32_t shareCount;        // clones sharing this set's sprites
    PaletteEntry *listPalette; // when set, every sprite is drawn with it
    uint32_t version;
};

int32_t Depth_BytesPerPixel(int32_t bits);

int SpriteEntry_Init(SpriteEntry *s, int32_t kind, uint8_t *data, int32_t size, int copy, int32_t width,
                     int32_t height, int32_t depth, int32_t axisX, int32_t axisY);
void SpriteEntry_Free(SpriteEntry *s);
int SpriteEntry_Copy(SpriteEntry *dst, const SpriteEntry *src, int copy);
int32_t SpriteEntry_BuildRows(SpriteEntry *s, int32_t *table);
int SpriteEntry_AttachPalette(SpriteEntry *s, SpriteSet *set, int32_t group, int32_t number);
void SpriteEntry_SetAxis(SpriteEntry *s, int32_t x, int32_t y);

SpriteSet *SpriteSet_Create(int32_t sprites, int32_t palettes);
SpriteSet *SpriteSet_CreateEmpty();
int SpriteSet_AddSprite(SpriteSet *set, const SpriteEntry *s, int32_t group, int32_t number);
int SpriteSet_AddPalette(SpriteSet *set, const PaletteEntry *p, int32_t group, int32_t number);
int32_t SpriteSet_FindSprite(const SpriteSet *set, int32_t group, int32_t number);
int32_t SpriteSet_FindPalette(const SpriteSet *set, int32_t group, int32_t number);
// Null for an index outside the set.
SpriteEntry *SpriteSet_SpriteAt(const SpriteSet *set, int32_t index);
PaletteEntry *SpriteSet_PaletteAt(const SpriteSet *set, int32_t index);
SpriteEntry *SpriteSet_GetSprite(const SpriteSet *set, int32_t group, int32_t number);
PaletteEntry *SpriteSet_GetPalette(const SpriteSet *set, int32_t group, int32_t number);
int32_t SpriteSet_SpriteCount(const SpriteSet *set);
int32_t SpriteSet_PaletteCount(const SpriteSet *set);
PaletteEntry *SpriteSet_PreparedPalette(const SpriteSet *set, int32_t index);
// The prepared palette an indexed sprite is drawn with: the list-wide palette when set,
// else the sprite's own. Null when the sprite has none (such a draw is skipped) or the
// index is outside the set.
PaletteEntry *SpriteSet_DrawPalette(const SpriteSet *set, int32_t index);
SpriteSet *SpriteSet_Clone(SpriteSet *source);
int SpriteSet_CloneInto(SpriteSet *dst, SpriteSet *source);
int SpriteSet_CopyParentPalette(SpriteSet *clone, int32_t index, int32_t parentIndex);
int SpriteSet_CopyParentPaletteByKey(SpriteSet *clone, int32_t group, int32_t number, int32_t srcGroup,
                                     int32_t srcNumber);
int SpriteSet_Free(SpriteSet *set);
int SpriteSet_Clear(SpriteSet *set);
// The pixels to draw (width x height x bytes a pixel, rows as the row table says), or null
// when they cannot be had: unknown kind, data shorter than the picture, failed decode, no
// DecodeCache.
uint8_t *SpriteSet_Pixels(const SpriteSet *set, int32_t index);
void SpriteSet_ReleasePixels(const SpriteSet *set, int32_t index);

#endif
