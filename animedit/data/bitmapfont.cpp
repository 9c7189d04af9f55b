// Bitmap font reader.
#include "animedit/data/bitmapfont.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"
#include "animedit/data/sffread.h"

// Loads a bitmap font from a path or an open stream into one heap record that owns its glyph
// image, or gives null when a required part is missing. Font_LoadFile opens the stream, Font_Read
// checks the 64-byte header, and Font_ReadBody decodes the image, reads the text groups and has
// Font_ReadMap fill the per-character tables. It then cuts the palette into banks and renumbers
// the glyph pixels to match. "def" has to be read before "map", because a map line without a width
// falls back on sizeW. The caller releases the font with Font_Free.
void Font_Free(BitmapFont *font) {
    if (!font) return;
    SpriteSet_Free(font->glyphs);
    Lib_Free(font);
}

void Font_ReadMap(BitmapFont *f, TextGroups *h) {
    if (!f || !h || !h->raw || h->group < 0) return;
    // The range starts one line past the group's own opening line and stops at the next group's,
    // or at the end of the text for the last group.
    int32_t first = h->raw->map[h->groups[h->group]] + 1;
    int32_t end = h->group + 1 < h->groupCount ? h->raw->map[h->groups[h->group + 1]] : h->raw->count;
    int32_t x = 0;
    for (int32_t r = first; r < end && r < h->raw->count; r++) {
        std::string line = h->raw->lines[r];
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty()) continue;
        // the code is an unsigned byte: characters 128..255 are codes like any other
        unsigned code = (unsigned char)line[0];
        // A line holding just a character takes the running column x and the default cell width.
        int32_t start = x, width = f->sizeW;
        if (line.size() > 1) {
            const char *numbers;
            if (line[0] == '0' && (line[1] == 'x' || line[1] == 'X')) {
                // "0x41 12 7" gives code 65, start 12 and width 7. A skipped line does not advance
                // x.
                const char *hex = line.c_str() + 2;
                const char *p = hex;
                while (isxdigit((unsigned char)*p))
                    p++;
                // the tables hold 256 entries: a line naming no code or a code past 255 is skipped
                if (p == hex || p - hex > 8) continue;
                unsigned long v = strtoul(hex, nullptr, 16);
                if (v > 255) continue;
                code = (unsigned)v;
                while (*p == ' ')
                    p++;
                numbers = p;
            } else {
                // Steps over the character and its separator. A two-byte line leaves an empty
                // string here, so sscanf matches nothing and both defaults stay.
                numbers = line.c_str() + 2;
            }
            int a = 0, b = 0;
            int got = sscanf(numbers, "%d %d", &a, &b);
            if (got >= 1) start = a;
            if (got >= 2) width = b;
        }
        f->start[code] = start;
        f->width[code] = width;
        // Unsigned addition wraps where a signed sum of widths from the file could overflow.
        x = (int32_t)((uint32_t)x + (uint32_t)width);
    }
}

BitmapFont *Font_ReadBody(DataStream *s, const uint8_t *header) {
    long base = DataStream_Tell(s);
    long fileSize = DataStream_Size(s);
    if (base < 0 || fileSize < base) return nullptr;
    BitmapFont *f = (BitmapFont *)Lib_Calloc(1, sizeof(BitmapFont));
    if (!f) return nullptr;
    bool ok = true;
    uint32_t pcxAt = DataStream_U32(header + 16), textAt = DataStream_U32(header + 24);
    // Both offsets count from the start of the font, not of the stream. Comparing in 64 bits
    // against the bytes left keeps the size of the text buffer below from going negative.
    if ((uint64_t)pcxAt > (uint64_t)(fileSize - base) || (uint64_t)textAt > (uint64_t)(fileSize - base))
        ok = false;
    if (ok && !DataStream_Seek(s, base + (long)pcxAt, 0)) f->glyphs = SpriteSet_ReadPcx(s, 0, 0);
    ok = ok && f->glyphs;
    f->variable = 1;
    TextGroups *h = nullptr;
    if (ok) {
        std::vector<uint8_t> text((size_t)(fileSize - base - (long)textAt));
        ok = !DataStream_Seek(s, base + (long)textAt, 0) &&
             DataStream_Read(text.data(), 1, text.size(), s) == text.size();
        DataStream *mem = ok ? DataStream_OpenMemory(text.data(), text.size()) : nullptr;
        if (mem) {
            h = TextGroups_Load(mem, 1);
            DataStream_Close(mem);
        }
        ok = h != nullptr;
    }
    if (ok && TextGroups_FindGroup(h, "def") < 0) ok = false;
    if (ok) {
        TextGroups_GetTuple(h, "size", "%i,%i", &f->sizeW, &f->sizeH);
        TextGroups_GetTuple(h, "spacing", "%i,%i", &f->spacingX, &f->spacingY);
        TextGroups_GetInt(h, "colors", &f->colours);
        TextGroups_GetTuple(h, "offset", "%i,%i", &f->offsetX, &f->offsetY);
        const char *type = TextGroups_GetValue(h, "type");
        if (type && tolower((unsigned char)type[0]) == 'f') f->variable = 0;
    }
    if (ok && TextGroups_FindGroup(h, "map") < 0) ok = false;
    if (ok) Font_ReadMap(f, h);
    TextGroups_Free(h);
    if (ok) {
        // Set after the map is read, so the space is always one full cell wide, even if the map
        // lists it.
        f->width[' '] = f->sizeW;
        ok = f->sizeW != 0 && f->sizeH != 0 && f->colours != 0 && f->colours <= 256;
    }
    if (ok && f->colours >= 2) {
        // The bank size is the colour count rounded up to a power of two, so banks divide 256
        // evenly: 10 colours give banks of 16.
        int32_t bank = 1;
        while (bank < f->colours)
            bank <<= 1;
        PaletteEntry *first = SpriteSet_PaletteAt(f->glyphs, 0);
        SpriteEntry *glyph = SpriteSet_SpriteAt(f->glyphs, 0);
        PaletteEntry full;
        ok = first && glyph && glyph->depth == 8 && PaletteEntry_Copy(&full, first, 1);
        if (ok) {
            PaletteEntry_FreeColours(first);
            SlotTable_Clear(f->glyphs->palettes);
            int32_t k = 0;
            // Palette 0 is the topmost bank and later ones step down: with 16 colours, offsets
            // 240, 224 and so on to 0. Each borrows a slice of full.colours, so that buffer must
            // live as long as they do; the full palette, added last, owns it.
            for (int32_t o = 256 - bank; o >= 0 && ok; o -= bank) {
                PaletteEntry pe;
                PaletteEntry_Init(&pe, bank, full.colours + o * 4, 0);
                ok = SpriteSet_AddPalette(f->glyphs, &pe, 0, k++) != 0;
            }
            full.ownsColours = 1;
            if (!ok || !SpriteSet_AddPalette(f->glyphs, &full, 0, k)) {
                PaletteEntry_FreeColours(&full);
                ok = false;
            }
        }
        if (ok) {
            glyph->colourCount = bank;
            int64_t n = (int64_t)glyph->width * glyph->height;
            for (int64_t i = 0; i < n; i++) {
                uint8_t &p = glyph->data[i];
                if (p) {
                    // Moves the top bank down to 0..bank-1 and turns pixels of other banks into 0.
                    // With a bank of 16, pixel 245 becomes 5 and pixel 100 becomes 116, past the
                    // bank, so 0.
                    int32_t q = (p + bank) % 256;
                    p = (uint8_t)(q >= bank ? 0 : q);
                }
            }
        }
    }
    if (!ok) {
        Font_Free(f);
        return nullptr;
    }
    return f;
}

BitmapFont *Font_Read(DataStream *s) {
    long start = DataStream_Tell(s);
    uint8_t header[64];
    BitmapFont *f = nullptr;
    static const char sig[12] = {'V', 'a', 'n', 'd', 'e', 'l', 'o', 'r', 'F', 'n', 't', 0};
    if (start >= 0 && DataStream_Read(header, 1, 64, s) == 64 && memcmp(header, sig, 12) == 0 &&
        DataStream_U32(header + 12) == 0x100) {
        // Font_ReadBody takes the current position as the base for its offsets, so the stream must
        // be back at the header.
        DataStream_Seek(s, start, 0);
        f = Font_ReadBody(s, header);
    }
    DataStream_Seek(s, start, 0);
    return f;
}

BitmapFont *Font_LoadFile(const char *path) {
    DataStream *s = DataStream_OpenFile(path, "rb");
    if (!s) return nullptr;
    BitmapFont *f = Font_Read(s);
    DataStream_Close(s);
    return f;
}
