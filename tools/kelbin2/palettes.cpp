// kelbin2: palette loading (PCX, PNG, ACT), duplicate detection and palette nodes.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <md5.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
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

// The reason a file could not be loaded into a memory stream.
static void SetLoadError() {
    snprintf(s_palError, sizeof s_palError, "%s", Platform_FileError());
}

int LoadPCXPalette(uint8_t table[256][4], const PalDefEntry *entry) {
    Stream *stream = Stream_LoadFile(entry->path);
    if (!stream) {
        SetLoadError();
        PrintErrorAtLevel(8, "Error loading PCX file %s.\n", entry->path);
        return 0;
    }
    long size = Stream_Size(stream);
    if (size < 768) {
        Stream_Close(stream);
        snprintf(s_palError, sizeof s_palError, "%ld bytes, too short to end with a 768-byte palette", size);
        PrintErrorAtLevel(8, "Unexpected end of file reading PCX file %s.\n", entry->path);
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

static uint32_t GetU32BE(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static void PutU32BE(std::string &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((char)(v >> shift));
}
static void PutChunk(std::string &out, const char *type, const uint8_t *data, uint32_t length) {
    PutU32BE(out, length);
    size_t start = out.size();
    out.append(type, 4);
    if (length) out.append((const char *)data, length);
    PutU32BE(out, (uint32_t)crc32(0, (const Bytef *)out.data() + start, (uInt)(length + 4)));
}

// A picture's palette depends only on the chunks before its pixel data, so the image loader
// gets a one-pixel picture with the same header and those chunks: it gives the palette the
// whole picture would give, without the pixels being decoded here (the sprite step decodes
// them). Empty when the file is not laid out so (no pixel data, a damaged header): the caller
// then loads the file itself, which reports why.
static std::string PaletteOnlyPNG(const uint8_t *bytes, size_t length) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length < 8 || memcmp(bytes, kSignature, 8) != 0) return std::string();
    std::string chunks;
    uint8_t header[13];
    bool haveHeader = false;
    PNGChunk pixels;
    const int walked = PNGChunksBeforePixels(
        bytes, length,
        [&](const PNGChunk &chunk) {
            const bool first = chunk.type == bytes + 12;
            if (first != (memcmp(chunk.type, "IHDR", 4) == 0)) return false;
            if (first) {
                const uint32_t crc = (uint32_t)crc32(0, (const Bytef *)chunk.type, (uInt)(chunk.length + 4));
                if (chunk.length != 13 || crc != GetU32BE(chunk.data + chunk.length)) return false;
                memcpy(header, chunk.data, 13);
                haveHeader = true;
            } else {
                chunks.append((const char *)chunk.type - 4, (size_t)chunk.length + 12);
            }
            return true;
        },
        &pixels);
    // the header first, then the pixel data, whole
    if (walked != 1 || !haveHeader || (size_t)(pixels.data - bytes) + 4 > length ||
        pixels.length > length - (size_t)(pixels.data - bytes) - 4)
        return std::string();
    const int colourType = header[9], depth = header[8];
    const int channels = PNGChannels(colourType);
    if (channels == 0 || depth < 1 || depth > 16) return std::string();
    // one row of one pixel, filter byte first, all zeros (index 0 of any palette)
    const uLong rowBytes = 1 + (uLong)(channels * depth + 7) / 8;
    uint8_t row[16] = {0}, packed[64];
    uLongf packedLength = sizeof packed;
    if (compress(packed, &packedLength, row, rowBytes) != Z_OK) return std::string();
    for (int i = 0; i < 8; i++)
        header[i] = (uint8_t)(i == 3 || i == 7 ? 1 : 0); // 1 x 1
    header[12] = 0;                                      // not interlaced
    std::string png((const char *)kSignature, 8);
    PutChunk(png, "IHDR", header, 13);
    png += chunks;
    PutChunk(png, "IDAT", packed, (uint32_t)packedLength);
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

int LoadPNGPalette(uint8_t table[256][4], const PalDefEntry *entry) {
    SDL_Surface *s = nullptr;
    if (Stream *stream = Stream_LoadFile(entry->path)) {
        const uint8_t *bytes = Stream_Data(stream);
        const size_t length = (size_t)Stream_Size(stream);
        if (!PNGFitsItsData(bytes, length, s_palError, sizeof s_palError)) {
            IMG_SetError("%s", s_palError);
        } else {
            const std::string small = PaletteOnlyPNG(bytes, length);
            const void *data = small.empty() ? (const void *)bytes : (const void *)small.data();
            const size_t size = small.empty() ? length : small.size();
            if (SDL_RWops *rw = SDL_RWFromMem((void *)data, (int)size)) {
                s = IMG_LoadPNG_RW(rw);
                SDL_RWclose(rw);
            }
        }
        Stream_Close(stream);
    } else {
        SetLoadError();
        IMG_SetError("%s", s_palError);
    }
    if (!s) {
        snprintf(s_palError, sizeof s_palError, "%s", IMG_GetError());
        PrintErrorAtLevel(8, "Error loading PNG file %s: %s.\n", entry->path, IMG_GetError());
        return 0;
    }
    SDL_Palette *pal = s->format->palette;
    if (!pal) {
        snprintf(s_palError, sizeof s_palError, "the %i-bit picture has no palette", s->format->BitsPerPixel);
        PrintErrorAtLevel(8, "Palette data not found in %i bpp PNG file %s.\n", s->format->BitsPerPixel,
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
    Stream *stream = Stream_OpenFile(entry->path, "rb");
    if (!stream) {
        SetLoadError();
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

// The look-up keys of a palette: its file and colour range, and its digest and colour range.
static std::string RangeKey(const PalDefEntry *e, const char *bytes, size_t length) {
    std::string key(bytes, length);
    key.push_back('\0');
    key.push_back((char)e->firstColor);
    key.push_back((char)e->lastColor);
    return key;
}
static std::string PathKey(const PalDefEntry *e) {
    return RangeKey(e, e->path, strlen(e->path));
}
static std::string DigestKey(const PalDefEntry *e) {
    return RangeKey(e, (const char *)e->md5, 16);
}

int FindDuplicatePalette(PalDefEntry *entry, const uint8_t table[256][4]) {
    BuilderRecord *b = g_builder;
    // The same file is the same palette only over the same colour range: the
    // node of another range would carry another number of colours.
    auto byPath = b->palettesByPath.find(PathKey(entry));
    if (byPath != b->palettesByPath.end()) return byPath->second;
    if (!entry->opt.detectDuplicates) return -1;
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, &table[entry->firstColor][0], (size_t)(entry->lastColor - entry->firstColor + 1) * 4);
    MD5Final(entry->md5, &ctx);
    entry->hasDigest = 1;
    auto byDigest = b->palettesByDigest.find(DigestKey(entry));
    return byDigest != b->palettesByDigest.end() ? byDigest->second : -1;
}

// Makes the palette at list position i findable by the later ones: by its file (the first of
// each file and range), and by its digest when it is kept (the first kept one of each).
static void IndexPalette(int i) {
    BuilderRecord *b = g_builder;
    const PalDefEntry *e = PalAt(i);
    b->palettesByPath.emplace(PathKey(e), i);
    if (!e->discarded && e->hasDigest) b->palettesByDigest.emplace(DigestKey(e), i);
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
    b->palettesByPath.clear();
    b->palettesByDigest.clear();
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
        int link = -1; // the kept palette whose colours it shares
        if (d >= 0) {
            const PalDefEntry *dup = PalAt(d);
            if (e->opt.discardDuplicates) {
                e->discarded = 1;
                e->duplicateOf = d;
                b->stats.palettesDiscarded++;
                PrintAtLevel(8, "Discarding palette %s (%i,%i): same as (%i,%i).\n", DisplayName(e->path),
                             e->group, e->index, dup->group, dup->index);
                CountPalette(i);
                IndexPalette(i);
                continue;
            }
            link = KeptPaletteIndex(KeptOwner(d));
            PrintAtLevel(8, "Adding palette %s (%i,%i).\n", DisplayName(e->path), e->group, e->index);
        } else {
            b->stats.palettesAdded++;
        }
        // Sprite nodes and linking nodes refer to palettes by 16-bit positions.
        if (b->archive.palettes.size() >= 65536) {
            PrintError("Error: more than %i palettes\n", 65536);
            return 0;
        }
        SffPaletteNode node = {};
        node.group = (uint16_t)e->group;
        node.number = (uint16_t)e->index;
        node.colourCount = (uint16_t)colors;
        if (!Sff2_AddPalette(&b->archive, node, link, &table[e->firstColor][0], kKelbin2Sff2Write)) {
            PrintError("Error: the archive would exceed 4 GB\n");
            return 0;
        }
        CountPalette(i);
        IndexPalette(i);
    }
    return 1;
}
