// tovrin's reader of sprite archives (versions 1.01, 2.00 and 2.01) and single PCX images.
// Version 2 sprites stay compressed in memory and are decoded when drawn, except PNG8
// sprites, which are decoded at load time like version 1 sprites and PCX images; true-colour
// sprites (PNG24, PNG32) load without pixels: the editor draws palette sprites only. Every
// failure frees what was built and returns null; a file whose counts, offsets, sizes or links
// do not fit its bytes is refused.
#ifndef TK_ANIMEDIT_DATA_SFFREAD_H
#define TK_ANIMEDIT_DATA_SFFREAD_H

#include <cstdint>

#include "animedit/data/spriteset.h"
#include "engine/graphics/pcx.h"
#include "engine/graphics/sff1.h"
#include "engine/graphics/sff2.h"

struct DataStream;

// A selection is a list of (group, number) pairs ended by a group of -1; an empty list
// (first group -1) means every sprite.
struct SpriteKey {
    int32_t group, number;
};

// A sprite archive (.sff) or a PCX picture (.pcx) by its name; null when it cannot be used, with
// the reason in Platform_FileError (the file cannot be opened, is no archive, is damaged ...).
SpriteSet *SpriteSet_LoadFile(const char *path);
SpriteSet *SpriteSet_LoadSelected(const char *path, const SpriteKey *selection);
SpriteSet *SpriteSet_ReadArchive(DataStream *s);
SpriteSet *SpriteSet_ReadV1(DataStream *s, const uint8_t *header);
SpriteSet *SpriteSet_ReadV2(DataStream *s, const uint8_t *header, const SpriteKey *selection);
SpriteSet *SpriteSet_ReadPcx(DataStream *s, int32_t axisX, int32_t axisY);
uint8_t *PcxImage_Decode(DataStream *s, int32_t *width, int32_t *height, int32_t *depth, int32_t *size,
                         PaletteEntry *palette);
void SpriteLoad_SetTargetDepth(int32_t depth);
void SpriteLoad_SetBuffered(int32_t on);
// The rules PcxImage_Decode and the PCX sprites read pictures with (engine/graphics/pcx.h).
extern const PcxRules kTovrinPcx;
// The rules SpriteSet_ReadV1 walks the subfiles with (engine/graphics/sff1.h).
extern const Sff1Rules kTovrinSff1;

#endif
