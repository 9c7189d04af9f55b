// Bitmap fonts of the system's font format (signature "VandelorFnt", version 1): a PCX
// glyph image and a text part with the groups "def" (size, spacing, colors, offset, type)
// and "map" (one line per character: its start column and width in the glyph image).
// Drawing text belongs to the graphics layer; this is the reader.
#ifndef TK_ANIMEDIT_DATA_BITMAPFONT_H
#define TK_ANIMEDIT_DATA_BITMAPFONT_H

#include <cstdint>

#include "animedit/data/spriteset.h"

struct DataStream;
struct TextGroups;

struct BitmapFont {
    int32_t offsetX, offsetY;
    int32_t sizeW, sizeH;
    int32_t variable; // 1 variable width, 0 fixed
    int32_t spacingX, spacingY;
    int32_t colours;
    int32_t start[256]; // per character code: start column in the glyph image
    int32_t width[256];
    SpriteSet *glyphs; // one sprite, the whole glyph image, with one palette per bank
};

BitmapFont *Font_LoadFile(const char *path);
BitmapFont *Font_Read(DataStream *s);
BitmapFont *Font_ReadBody(DataStream *s, const uint8_t *header);
void Font_Free(BitmapFont *font);
// Reads the raw lines of the current group ("map") into the start and width tables.
// Codes outside 0..255 are skipped.
void Font_ReadMap(BitmapFont *font, TextGroups *h);

#endif
