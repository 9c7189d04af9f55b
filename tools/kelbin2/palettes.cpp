// kelbin2: palette loading (PCX, PNG, ACT), duplicate detection and palette nodes.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <md5.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/graphics/palette.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"
#include "tools/kelbin2/imageinfo.h"
#include "tools/kelbin2/kelbin2.h"

static PalDefEntry *PalAt(int position) {
    return (PalDefEntry *)SlotArray_At(g_builder->palettes, position);
}

static int PalCount() {
    return g_builder->palettes->usedCount;
}

void ReversePaletteOrder(uint8_t table[256][4], int count) {
    for (int i = 0; i < count / 2; i++) {
        uint8_t t[4];
        memcpy(t, table[i], 4);
        memcpy(table[i], table[count - 1 - i], 4);
        memcpy(table[count - 1 - i], t, 4);
    }
}

// Why the last palette file could not be read.
static char s_palError[256];

// The reason a file could not be loaded into a memory stream (errno of the open kept by the caller).
static void SetLoadError(int openErrno) {
    switch (g_StreamError.load()) {
    case STREAM_ERR_OPEN:
        snprintf(s_palError, sizeof s_palError, "%s", openErrno ? strerror(openErrno) : "cannot be opened");
        break;
    case STREAM_ERR_ALLOC:
        snprintf(s_palError, sizeof s_palError, "out of memory");
        break;
    default:
        snprintf(s_palError, sizeof s_palError, "not a regular file, or it cannot be read whole");
        break;
    }
}

int LoadPCXPalette(uint8_t table[256][4], const PalDefEntry *entry) {
    errno = 0;
    Stream *stream = Stream_LoadFile(entry->path);
    if (!stream) {
        SetLoadError(errno);
        PrintAtLevel(8, "Error loading PCX file %s.\n", entry->path);
        return 0;
    }
    long size = Stream_Size(stream);
    if (size < 768) {
        Stream_Close(stream);
        snprintf(s_palError, sizeof s_palError, "%ld bytes, too short to end with a 768-byte palette", size);
        PrintAtLevel(8, "Unexpected end of file reading PCX file %s.\n", entry->path);
        return 0;
    }
    const uint8_t *p = Stream_Data(stream) + size - 768;
    for (int i = 0; i < 256; i++) {
        table[i][0] = p[i * 3];
        table[i][1] = p[i * 3 + 1];
        table[i][2] = p[i * 3 + 2];
        table[i][3] = 255;
    }
    table[0][3] = 0;
    Stream_Close(stream);
    return 1;
}

int LoadPNGPalette(uint8_t table[256][4], const PalDefEntry *entry) {
    SDL_Surface *s = nullptr;
    errno = 0;
    if (Stream *stream = Stream_LoadFile(entry->path)) {
        const uint8_t *bytes = Stream_Data(stream);
        const size_t length = (size_t)Stream_Size(stream);
        if (!PNGFitsItsData(bytes, length, s_palError, sizeof s_palError)) {
            IMG_SetError("%s", s_palError);
        } else if (SDL_RWops *rw = SDL_RWFromMem((void *)bytes, (int)length)) {
            s = IMG_LoadPNG_RW(rw);
            SDL_RWclose(rw);
        }
        Stream_Close(stream);
    } else {
        SetLoadError(errno);
        IMG_SetError("%s", s_palError);
    }
    if (!s) {
        snprintf(s_palError, sizeof s_palError, "%s", IMG_GetError());
        PrintAtLevel(8, "Error loading PNG file %s: %s.\n", entry->path, IMG_GetError());
        return 0;
    }
    SDL_Palette *pal = s->format->palette;
    if (!pal) {
        snprintf(s_palError, sizeof s_palError, "the %i-bit picture has no palette", s->format->BitsPerPixel);
        PrintAtLevel(8, "Palette data not found in %i bpp PNG file %s.\n", s->format->BitsPerPixel,
                     entry->path);
        SDL_FreeSurface(s);
        return 0;
    }
    // A short palette leaves the remaining colours black and opaque, never unset.
    memset(table, 0, 256 * 4);
    for (int i = 0; i < 256; i++)
        table[i][3] = 255;
    int n = pal->ncolors < 256 ? pal->ncolors : 256;
    for (int i = 0; i < n; i++) {
        table[i][0] = pal->colors[i].r;
        table[i][1] = pal->colors[i].g;
        table[i][2] = pal->colors[i].b;
    }
    table[0][3] = 0;
    SDL_FreeSurface(s);
    if (entry->opt.reversePng) {
        ReversePaletteOrder(table, 256);
        table[255][3] = 255;
        table[0][3] = 0;
    }
    return 1;
}

static int LoadACTPalette(uint8_t table[256][4], const PalDefEntry *entry) {
    errno = 0;
    Stream *stream = Stream_OpenFile(entry->path, "rb");
    if (!stream) {
        SetLoadError(errno);
        return 0;
    }
    int ok = Pal_ReadACT(stream, &table[0][0]);
    Stream_Close(stream);
    if (!ok) snprintf(s_palError, sizeof s_palError, "shorter than the 768 bytes of an ACT palette");
    if (ok && entry->opt.reverseAct) {
        ReversePaletteOrder(table, 256);
        table[255][3] = 255;
        table[0][3] = 0;
    }
    return ok;
}

int KeptPaletteIndex(int position) {
    const std::vector<int> &upTo = g_builder->keptUpTo;
    if (position >= 0 && (size_t)position < upTo.size()) return upTo[(size_t)position] - 1;
    int kept = 0;
    for (int i = 0; i <= position; i++)
        if (!PalAt(i)->discarded) kept++;
    return kept - 1;
}

// Records the palette at list position i as kept or discarded.
static void CountPalette(int i) {
    std::vector<int> &upTo = g_builder->keptUpTo;
    int before = upTo.empty() ? 0 : upTo.back();
    if ((size_t)i == upTo.size()) upTo.push_back(before + (PalAt(i)->discarded ? 0 : 1));
}

int CountKeptPalettes() {
    return KeptPaletteIndex(PalCount() - 1) + 1;
}

int FindDuplicatePalette(PalDefEntry *entry, const uint8_t table[256][4]) {
    int self = SlotArray_FindIndex(g_builder->palettes, entry->group, entry->index);
    // The same file is the same palette only over the same colour range: the
    // node of another range would carry another number of colours.
    for (int i = 0; i < self; i++) {
        const PalDefEntry *e = PalAt(i);
        if (strcmp(e->path, entry->path) == 0 && e->firstColor == entry->firstColor &&
            e->lastColor == entry->lastColor)
            return i;
    }
    if (!entry->opt.detectDuplicates) return -1;
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, &table[entry->firstColor][0], (size_t)(entry->lastColor - entry->firstColor + 1) * 4);
    MD5Final(entry->md5, &ctx);
    entry->hasDigest = 1;
    for (int i = 0; i < self; i++) {
        const PalDefEntry *e = PalAt(i);
        if (!e->discarded && e->hasDigest && e->firstColor == entry->firstColor &&
            e->lastColor == entry->lastColor && memcmp(e->md5, entry->md5, 16) == 0)
            return i;
    }
    return -1;
}

static void PutU16(uint8_t *p, unsigned v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
static void PutU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// The kept palette whose node and colours an entry stands for: a discarded
// entry stands for the palette it duplicates.
static int KeptOwner(int position) {
    while (position >= 0 && PalAt(position)->discarded)
        position = PalAt(position)->duplicateOf;
    return position;
}

int LoadPalettes() {
    BuilderRecord *b = g_builder;
    int count = PalCount();
    b->keptUpTo.clear();
    for (int i = 0; i < count; i++) {
        PalDefEntry *e = PalAt(i);
        int colors = e->lastColor - e->firstColor + 1;
        uint8_t table[256][4];
        memset(table, 0, sizeof table);
        int ok;
        switch (GetFileType(e->path)) {
        case FILETYPE_PCX:
            PrintAtLevel(9, "Reading palette from PCX file %s.\n", e->path);
            ok = LoadPCXPalette(table, e);
            break;
        case FILETYPE_PNG:
            PrintAtLevel(9, "Reading palette from PNG file %s.\n", e->path);
            ok = LoadPNGPalette(table, e);
            break;
        default:
            PrintAtLevel(9, "Reading palette from ACT file %s.\n", e->path);
            ok = LoadACTPalette(table, e);
            break;
        }
        if (!ok) {
            PrintError("Error reading palette file %s: %s\n", e->path, s_palError);
            return 0;
        }
        if (e->firstColor > 0) table[e->firstColor][3] = 0;

        int d = FindDuplicatePalette(e, table);
        uint8_t node[16];
        if (d >= 0) {
            const PalDefEntry *dup = PalAt(d);
            if (e->opt.discardDuplicates) {
                e->discarded = 1;
                e->duplicateOf = d;
                b->stats.palettesDiscarded++;
                PrintAtLevel(8, "Discarding palette %s (%i,%i): same as (%i,%i).\n", DisplayName(e->path),
                             e->group, e->index, dup->group, dup->index);
                CountPalette(i);
                continue;
            }
            int owner = KeptOwner(d);
            memcpy(node, &b->paletteNodes[(size_t)KeptPaletteIndex(owner) * 16], 16);
            PutU16(node + 0, (unsigned)e->group);
            PutU16(node + 2, (unsigned)e->index);
            PutU16(node + 6, (unsigned)KeptPaletteIndex(owner));
            PutU32(node + 12, 0);
            PrintAtLevel(8, "Adding palette %s (%i,%i).\n", DisplayName(e->path), e->group, e->index);
        } else {
            PutU16(node + 0, (unsigned)e->group);
            PutU16(node + 2, (unsigned)e->index);
            PutU16(node + 4, (unsigned)colors);
            PutU16(node + 6, 0);
            PutU32(node + 8, (uint32_t)b->ldata.size());
            PutU32(node + 12, (uint32_t)colors * 4);
            b->ldata.insert(b->ldata.end(), &table[e->firstColor][0], &table[e->firstColor][0] + colors * 4);
            b->stats.palettesAdded++;
        }
        // Sprite nodes and linking nodes refer to palettes by 16-bit positions.
        if (b->paletteNodes.size() / 16 >= 65536) {
            PrintError("Error: more than %i palettes\n", 65536);
            return 0;
        }
        b->paletteNodes.insert(b->paletteNodes.end(), node, node + 16);
        CountPalette(i);
    }
    return 1;
}
