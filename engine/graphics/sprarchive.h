// Sprite archive reader (versions 1.01, 2.00, 2.01) and PCX pictures.
//
// Sprite archives come from third parties: every count, offset, length and link index
// read from the file is checked before use, and a damaged archive is refused with a
// level-3 message on the leveled log rather than read half-way.
#ifndef TK_ENGINE_GRAPHICS_SPRARCHIVE_H
#define TK_ENGINE_GRAPHICS_SPRARCHIVE_H

#include <cstdint>

#include "engine/graphics/pcx.h"
#include "engine/graphics/sff1.h"
#include "engine/graphics/sff2.h"
#include "engine/graphics/sprite.h"

struct Stream;

// The 512-byte header, decoded.
struct SffHeader {
    char signature[12];
    uint32_t version;
    Sff1Header v1; // version 1.01 (sff1.h)
    // version 2.x (the fifteen words from offset 16; their names: SFF2_*, sff2.h)
    uint32_t v2[SFF2_WORDS];
};

// Selection list: (group, number) pairs ending with a group of -1.
struct SffSelect {
    int32_t group, number;
};

// Buffered reading for SFF_Load (configuration "bufferedread"): on, the set takes the block the
// file was read into as its own (no copy; the whole file stays with the set); off (the default),
// the set copies the sprite data out of it and the rest goes when the read is done, unless the
// sprite data fill all but an eighth of the file (the block is then taken over as well). Either
// way the file is read whole from its descriptor (Stream_LoadFile, Stream_OpenWhole).
void SFF_SetBufferedRead(int on);

SprSet *SFF_Load(const char *path);
SprSet *SFF_Read(Stream *stream);
// SFF_Read of an archive whose name the reports give.
SprSet *SFF_ReadNamed(Stream *stream, const char *name);
// Reports of the reader that reach the user: errors that refuse an archive (level 3) and
// warnings about sprites that load without a picture the engine can draw (level 5: no sprites
// at all, a compression code without decoder, no size, a palette index that names no palette,
// and a true-colour sprite the render mode in use does not draw: named once per run, each one,
// up to 256 a read and the rest counted).
// name is the archive's path, or null when the reader was handed a stream only; text has no
// line feed. Set once at start-up, before any thread reads; null (the default) keeps them in
// the leveled log only.
typedef void (*SffReportFn)(int level, const char *name, const char *text);
void SFF_SetReportHook(SffReportFn hook);
SprSet *SFF_ReadSelected(Stream *stream, const SffSelect *list);
// SFF_ReadSelected of an archive whose name the reports give.
SprSet *SFF_ReadSelectedNamed(Stream *stream, const SffSelect *list, const char *name);
// Reads the 512-byte header and identifies the archive (Sff_Identify, sff2.h): 1 for a version
// the engine takes, also when a version-2 archive asks for a newer reader (id says so); else 0,
// with the reason in Platform_FileError.
int SFF_ReadHeader(Stream *stream, SffHeader *header, SffIdentity *id);
// The rules the engine walks the subfiles of a version-1 archive with (sff1.h).
extern const Sff1Rules kEngineSff1;

// Reads a PCX picture at the stream position (restored afterwards). Returns a malloc'd
// pixel block with width, height, depth (8 or 24) and byte size; with pal given and an
// 8-bit picture, the picture's palette is read into it. Null on failure, also for a picture
// its bytes cannot hold: a width above bytes-per-line, or bytes-per-line x planes x height above
// 63 bytes for every two bytes after the header (the longest run), so a tiny file never makes
// a large allocation.
uint8_t *PCX_Read(Palette *pal, Stream *stream, int sysMem, int *width, int *height, int *depth, int *size);
// The rules PCX_Read reads pictures with (pcx.h).
extern const PcxRules kEnginePcx;
SprSet *SprSet_LoadPCX(Stream *stream, int sysMem);

#endif
