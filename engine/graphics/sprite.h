// Sprite objects, sprite sets and the layered draw list.
//
// A SpriteRec is made from raw or compressed pixels by Sprite_Init, which decides where
// the pixels live: kept compressed and decoded on demand into the decompression pool,
// decoded at once, or made a texture through the backend's sprite services. A SprSet is
// the in-memory sprite archive: sprites and palettes keyed by (group, number). SprList is
// the per-frame list of deferred sprite draws, sorted by priority.
//
// The drawing and texture services belong to the render backend, installed in
// g_SpriteBackend when start-up selects it. Main thread only, except that sprite sets may be
// loaded on the character pre-caching thread (no service is called while loading when the
// backend keeps sprites in system memory).
#ifndef TK_ENGINE_GRAPHICS_SPRITE_H
#define TK_ENGINE_GRAPHICS_SPRITE_H

#include <cstddef>
#include <cstdint>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"

struct SlotArray;
struct SDL_Surface;

// Sprite creation mode bits.
enum {
    SPR_COPY = 1,   // copy the given data into a new owned block
    SPR_OWN = 2,    // take ownership of the given data
    SPR_DECODE = 4, // decode compressed data now
    SPR_SYSMEM = 8  // keep the pixels in system memory even in the OpenGL modes
};

// Sprite kinds: 0 raw, 1 SDL surface, 2..12 compressed with that code, 100 texture.
enum { SPRITE_RAW = 0, SPRITE_SURFACE = 1, SPRITE_TEXTURE = 100 };

struct SpriteRec {
    int32_t width, height;
    int32_t axisX, axisY;
    int32_t depth;       // 5 or 8 indexed, 24 or 32 colour
    int32_t colourCount; // 1 << depth for depth <= 8, else 0
    int32_t ownsData;
    int32_t kind;
    int32_t size; // bytes of data (4 for a texture)
    void *data;   // pixels, SDL_Surface*, compressed record or texture record
    int32_t ownsRows;
    int32_t *rows;       // byte offset of each row
    int32_t paletteSlot; // -1 for none
    float scaleX, scaleY;
};

struct SprSet {
    SlotArray *sprites;  // SpriteRec elements
    uint8_t *data;       // version-2 ldata block (owned unless a view)
    SlotArray *palettes; // Palette elements
    SprSet *parent;      // set whose sprites and data this view shares, or null
    int32_t refCount;    // views of this set
    uint32_t version;    // archive version word, 0 for a single picture
    // The row tables of sprites read from an archive, in one block (owned unless a view; the
    // sprites' ownsRows is 0), or null.
    int32_t *rows;
};

// The sprite services of the installed render backend (its `sprites` member), copied here by
// Render_SelectBackend; empty before (sprites then stay in system memory, compressed until
// drawn, and are not drawn). Members are read at every call: a member left null means "not
// available" (the draw is skipped; a load that needs it fails).
struct SpriteBackend {
    // 1 when sprites and palettes are made textures by the texture members below (a load fails
    // when one is missing); 0 keeps them in system memory.
    int usesTextures;
    // 1 when the archive reader decodes sprites as it loads them; 0 keeps them compressed and
    // decoded on demand through the decompression pool.
    int decodeAtLoad;
    // Draws a texture sprite (backends with usesTextures). Can be null.
    void (*drawTexture)(const DrawParams *params, int index, SprSet *set);
    // How far right of the pixel grid drawTexture places the quad of an indexed sprite, in
    // pixels (callers that work out texel positions themselves add it). Can be null (0).
    float (*indexedQuadOffsetX)(void);
    // The software rasteriser entry for indexed sprites (backends without textures). Can be null.
    void (*drawSoftware)(const DrawParams *params, SprSet *set, int index);
    // Bits per pixel of the current render target (0: none). Can be null (no software drawing).
    int (*targetDepth)(void);
    // The current target's SDL surface when it is a surface sprite, else null. Can be null.
    SDL_Surface *(*targetSurface)(void);
    // Largest texture side of the driver; null or 0 reads as 1048576.
    int (*maxTextureSize)(void);
    // Texture of width x height pixels at depth from system memory; null on failure.
    void *(*textureCreate)(const uint8_t *pixels, int width, int height, int depth);
    void (*textureFree)(void *texture);
    // Bytes a texture occupies (memory estimate). Can be null.
    uint32_t (*textureBytes)(const void *texture);
    // Palette texture of 256 RGBA entries; null on failure.
    void *(*paletteTextureCreate)(const uint8_t *rgba256);
    void (*paletteTextureFree)(void *texture);
    // 1 when true-colour sprites (24 and 32 bits a pixel) are drawn; 0 when only indexed ones
    // are (the software rasteriser): the archive reader then names each true-colour sprite it
    // loads in a report.
    int drawsTrueColour;
    // Set by Render_SelectBackend for those reports: the name of the render mode in use and the
    // names of the built-in modes that draw true-colour sprites ("opengl"). Null before.
    const char *modeName;
    const char *trueColourModes;
};
extern SpriteBackend g_SpriteBackend;

// ---- sprite records ----
// rows (optional): a row table for the size made already, which the caller keeps (see
// Sprite_BuildRowTable); else the record gets a table of its own.
int Sprite_Init(int mode, SpriteRec *rec, int kind, void *data, int size, int width, int height, int depth,
                int axisX, int axisY, int32_t *rows = nullptr);
void Sprite_Free(SpriteRec *rec);
// The row table of the record's size (the byte offset of each row): rows when given, a table the
// caller made already and keeps (Sprite_FillRows of the record's row length, at least its height
// long: the sprites of one row length may share one), else a table of the record's own. The
// height, or 0 when the size has none.
int Sprite_BuildRowTable(SpriteRec *rec, int32_t *rows = nullptr);
// The bytes of a row of a sprite of that size, when the size has a row table; else -1.
int32_t Sprite_RowBytes(int width, int height, int depth);
// rows[y] = y * rowBytes for y from 0 to height - 1.
void Sprite_FillRows(int32_t *rows, int height, int32_t rowBytes);
uint8_t *Sprite_Downscale(const uint8_t *pixels, int width, int height, int factorX, int factorY, int depth);
// Pixels to read (raw, surface pixels, or the decoded copy in the pool, valid until the
// next pool request); null for a texture, a missing sprite or when decoding fails.
const uint8_t *Sprite_GetPixels(SprSet *set, int index);

// ---- sprite sets ----
SprSet *SprSet_Create(int paletteCapacity, int spriteCapacity);
int SprSet_AddSprite(SprSet *set, const SpriteRec *rec, int group, int number);
int SprSet_AddPalette(SprSet *set, const Palette *pal, int group, int number);
int SprSet_Free(SprSet *set);
// A view: shares the parent's sprites and data block, gets a copy of its palette records
// (not owning their colours). Raises the parent's reference count.
SprSet *SprSet_CreateView(SprSet *parent);
void SprSet_EstimateMemory(const SprSet *set, uint32_t *sysBytes, uint32_t *texBytes);

// Lookups: slot index of sprite (group, number), or -1; the record in a slot, or null.
int SprSet_FindSprite(SprSet *set, int group, int number);
SpriteRec *SprSet_GetSprite(SprSet *set, int index);
int SprSet_SpriteCapacity(const SprSet *set);
int SprSet_PaletteCount(const SprSet *set);
Palette *SprSet_GetPalette(SprSet *set, int slot);
Palette *SprSet_GetPaletteFX(int slot, SprSet *set);
Palette *SprSet_FindPalette(SprSet *set, int group, int number);
int Sprite_SetPalette(int number, SpriteRec *rec, SprSet *set, int group);

// The colour of a character in a version-1.01 archive: the palettes of the sprites that give the
// character's own palette (CharColour_V1GivesOwnPalette: the first sprite 0,0 and the portrait
// 9000,0), in `own`, -1 where there is no such sprite or it has none. 1 when the sprites that share
// them are drawn in the character's colour (palette 1,1, which the colour chosen replaces): a
// version-1.01 archive with a sprite 0,0; else 0, both -1. The engine as it loads a character and
// dravik as it unpacks one ask it, so that an archive rebuilt from dravik's files draws its sprites
// in the colours the engine drew them in.
int SprSet_V1OwnPalettes(SprSet *set, int own[2]);
// Whether a sprite of palette slot `paletteSlot` is drawn in the character's colour, given the
// palettes SprSet_V1OwnPalettes answered.
int SprSet_V1DrawnInOwnColour(const int own[2], int paletteSlot);
// The palette a sprite draws with (remap and effects applied), or null when the sprite
// has no colour table (palette slot -1, or not indexed): such a sprite is not drawn.
Palette *Sprite_DrawPalette(SprSet *set, int index);

SprSet *SprSet_FromPixels(int depth, uint8_t *pixels, int width, int height, const Palette *pal, int mode);

// ---- drawing ----
void Sprite_Draw(const DrawParams *params, int index, SprSet *set);
void Sprite_DrawWithPalette(SprSet *set, int index, int paletteSlot, const DrawParams *params);
void Sprite_DrawSoftware(SprSet *set, int index, const DrawParams *params);
void Sprite_DrawScaled(int index, SprSet *set, float x, float y, float sx, float sy);
void Sprite_DrawScaledAdd(int index, SprSet *set, float x, float y, float sx, float sy);
void Sprite_DrawScaledAddFactors(int index, SprSet *set, float x, float y, float sx, float sy, int a, int b);
void Sprite_DrawScaledSub(int index, SprSet *set, float x, float y, float sx, float sy);

// ---- layered draw list ----
struct SprListItem {
    int32_t priority;
    SprSet *set;
    int32_t index;
    const PalFX *palFX;
    PalFX palFXCopy;
    const PalRemapList *remap;
    PalRemapList remapCopy;
    DrawParams params;
};
struct SprList {
    SlotArray *items;
    int32_t *order;
    int32_t count;
};
SprList *SprList_Create(int capacity);
void SprList_Free(SprList *list);
// Copies the item; when its effect or remap pointer is the scratch record, the item keeps
// a copy and points at it. 0 when the list is full.
int SprList_Add(const SprListItem *item, SprList *list);
// Draws every item in order (current effect and remap set around each draw).
void SprList_Draw(SprList *list);
// Empties the list (start of every frame).
void SprList_Clear(SprList *list);
// Item at position i of the drawing order, or null.
const SprListItem *SprList_At(const SprList *list, int i);

extern SprList *g_SprList;

#endif
