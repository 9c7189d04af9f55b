// Fonts and text rendering: the two font file formats, measuring, fitting and drawing.
#include "engine/graphics/font.h"
#include "engine/support/satmath.h"

#include <SDL.h>
#include <SDL_rotozoom.h>
#include <SDL_ttf.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

const char kSignature[12] = "VandelorFnt";
const unsigned kVersion1 = 0x100;
// Largest glyph cell, spacing or offset a font file may declare: far beyond any screen, and
// small enough that no advance or line height computed from it overflows.
const int kMaxFontValue = 65536;

int g_wrapMode = FONT_WRAP_OFF;
int g_linesDrawn = 0;
std::string g_systemFolder;
bool g_systemFolderSet = false;

uint32_t ReadLE32(const unsigned char *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

Font *NewFont(void) {
    Font *f = (Font *)std::calloc(1, sizeof(Font));
    if (!f) {
        SetOutOfMemory();
        return nullptr;
    }
    f->variableWidth = 1;
    f->bankType = FONT_BANK_PALETTE;
    return f;
}

bool InRange(int v) {
    return v > -kMaxFontValue && v < kMaxFontValue;
}

// Whole texts equal without ASCII case.
bool EqualNoCase(const char *a, const char *b) {
    size_t n = std::strlen(b);
    return std::strlen(a) == n && StrNEqualNoCase(a, b, (int)n);
}

bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}

// Codes a bitmap font has glyphs for: those of Latin-1, ASCII among them.
const int kGlyphCodes = 256;

// Slot of glyph `code` of `group`, or -1.
int GlyphIndex(const Font *font, int group, int code) {
    if (!font->glyphs || code < 0 || code >= kGlyphCodes) return -1;
    return SprSet_FindSprite(font->glyphs, group, code);
}

// A letter of a text, as every text the engine draws is read: its bytes and its code. A valid
// UTF-8 sequence of two to four bytes is one letter, its code point; any other byte is a letter of
// its own, its code the byte's: ASCII, and Latin-1 for a byte of 0x80 and above that starts no
// valid sequence. So a name written in UTF-8 ("\xC3\x89lodie") and the same name written in
// Latin-1 ("\xC9lodie") read as the same letters. A Latin-1 text whose bytes happen to form a
// valid sequence (a capital A with tilde followed by a copyright sign) reads as UTF-8.
struct Letter {
    int bytes;
    int code;
};

// At most `avail` bytes are read (< 0: to the end of the text).
Letter ReadLetter(const char *text, int avail) {
    const unsigned char *t = (const unsigned char *)text;
    const unsigned c = t[0];
    if (c < 0x80) return Letter{1, (int)c};
    // the sequence's length and the range of its second byte (no overlong form, no surrogate, no
    // code beyond U+10FFFF)
    int n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    }
    if (n == 0 || (avail >= 0 && avail < n)) return Letter{1, (int)c};
    if (t[1] < lo || t[1] > hi) return Letter{1, (int)c};
    int code = (int)(c & (0x7F >> n));
    for (int k = 1; k < n; ++k) {
        if ((t[k] & 0xC0) != 0x80) return Letter{1, (int)c};
        code = (code << 6) | (t[k] & 0x3F);
    }
    return Letter{n, code};
}

// Bytes of the letter at text (as ReadLetter reads it).
int LetterBytes(const char *text, int avail) {
    return ReadLetter(text, avail).bytes;
}

// The code as UTF-8 (for TrueType fonts, which take UTF-8, and for the status log).
void AppendUtf8(std::string &out, int code) {
    if (code < 0x80) {
        out += (char)code;
    } else if (code < 0x800) {
        out += (char)(0xC0 | (code >> 6));
        out += (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += (char)(0xE0 | (code >> 12));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    } else {
        out += (char)(0xF0 | (code >> 18));
        out += (char)(0x80 | ((code >> 12) & 0x3F));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
}

// The first n bytes of a text (to its end when n < 0) with every letter in UTF-8.
std::string AsUtf8(const char *text, int n) {
    std::string out;
    for (int i = 0; text[i] && (n < 0 || i < n);) {
        const Letter l = ReadLetter(text + i, n < 0 ? -1 : n - i);
        AppendUtf8(out, l.code);
        i += l.bytes;
    }
    return out;
}

// One letter of a line in a bitmap font, as drawing takes it: its bytes, the glyph it draws
// (-1: none) and how far it moves the pen (unscaled, spacing included). Measuring and fitting
// step through a line the same way, so that a text is as wide as what is drawn of it. A letter
// the font has no glyph for (any beyond Latin-1 among them) is one blank of the size width.
struct LetterStep {
    int bytes;
    int glyph;
    long advance;
};

LetterStep StepLetter(const Font *font, int group, const char *text, int avail) {
    const long cell = (long)font->sizeWidth + font->spacingX;
    const int c = (unsigned char)text[0];
    if (c == '\t') return LetterStep{1, -1, 4 * cell};
    if (c == '\r') return LetterStep{1, -1, 0};
    if (c == ' ') return LetterStep{1, -1, cell};
    const Letter letter = ReadLetter(text, avail);
    const int glyph = GlyphIndex(font, group, letter.code);
    const SpriteRec *rec = glyph >= 0 ? SprSet_GetSprite(font->glyphs, glyph) : nullptr;
    if (!rec) return LetterStep{letter.bytes, -1, cell};
    return LetterStep{letter.bytes, glyph, (long)rec->width + font->spacingX};
}

// ---- version 1 ----

struct MapEntry {
    int x;
    int width;
};

// Reads [Map]: per code 0..255 the glyph's x position and width in the strip.
void ReadMap(TxtParse *tp, const Font *font, MapEntry map[kGlyphCodes]) {
    for (int i = 0; i < kGlyphCodes; ++i)
        map[i] = MapEntry{0, 0};
    int runningX = 0;
    for (const char *line = TP_FirstLine(tp); line; line = TP_NextLine(tp)) {
        int code;
        const char *rest;
        if ((line[0] == '0') && (line[1] == 'x' || line[1] == 'X') && std::isxdigit((unsigned char)line[2])) {
            const char *p = line + 2;
            long v = 0;
            while (std::isxdigit((unsigned char)*p) && v < 0x10000) {
                int d =
                    std::isdigit((unsigned char)*p) ? *p - '0' : (std::tolower((unsigned char)*p) - 'a' + 10);
                v = v * 16 + d;
                ++p;
            }
            if (IsBlank(*p)) {
                code = (int)v;
                rest = p;
            } else {
                code = '0';
                rest = line + 1;
            }
        } else {
            // the character itself, read as every text is ("\xC3\xA9" or "\xE9" for e acute)
            const Letter letter = ReadLetter(line, -1);
            code = letter.code;
            rest = line + letter.bytes;
        }
        if (code >= kGlyphCodes) continue;
        long values[2];
        int count = 0;
        const char *p = rest;
        while (count < 2) {
            while (IsBlank(*p))
                ++p;
            if (!*p) break;
            char *end = nullptr;
            long v = std::strtol(p, &end, 10);
            if (end == p) break;
            if (v > INT_MAX / 2) v = INT_MAX / 2;
            if (v < INT_MIN / 2) v = INT_MIN / 2;
            values[count++] = v;
            p = end;
        }
        int x = count >= 1 ? (int)values[0] : runningX;
        int width = count >= 2 ? (int)values[1] : font->sizeWidth;
        if (code == ' ') width = font->sizeWidth;
        map[code] = MapEntry{x, width};
        long next = (long)x + width;
        runningX = next > INT_MAX / 2 ? INT_MAX / 2 : (next < INT_MIN / 2 ? INT_MIN / 2 : (int)next);
    }
}

// Cuts the strip into one sprite per character into a new glyph set with the given palettes.
// A glyph whose columns lie partly outside the strip keeps the part inside it; one wholly
// outside gets no sprite.
SprSet *BuildGlyphSet(const uint8_t *strip, int stripW, int stripH, int depth,
                      const MapEntry map[kGlyphCodes], const Palette *banks, int bankCount) {
    SprSet *set = SprSet_Create(bankCount, kGlyphCodes);
    if (!set) return nullptr;
    for (int k = 0; k < bankCount; ++k) {
        Palette pal;
        std::memset(&pal, 0, sizeof pal);
        if (!Pal_Init(&pal, banks[k].colourCount, (uint8_t *)banks[k].data, PAL_COPY) ||
            !SprSet_AddPalette(set, &pal, 0, k)) {
            Pal_Free(&pal);
            SprSet_Free(set);
            return nullptr;
        }
    }
    for (int code = 1; code < kGlyphCodes; ++code) {
        long x0 = map[code].x, x1 = (long)map[code].x + map[code].width;
        if (map[code].width <= 0) continue;
        if (x0 < 0) x0 = 0;
        if (x1 > stripW) x1 = stripW;
        if (x1 <= x0) continue;
        int w = (int)(x1 - x0);
        uint8_t *px = (uint8_t *)std::malloc((size_t)w * (size_t)stripH);
        if (!px) {
            SetOutOfMemory();
            SprSet_Free(set);
            return nullptr;
        }
        for (int y = 0; y < stripH; ++y)
            std::memcpy(px + (size_t)y * w, strip + (size_t)y * stripW + x0, (size_t)w);
        SpriteRec rec;
        if (!Sprite_Init(SPR_OWN, &rec, SPRITE_RAW, px, w * stripH, w, stripH, depth, 0, 0)) {
            SprSet_Free(set);
            return nullptr;
        }
        if (!SprSet_AddSprite(set, &rec, 0, code)) {
            Sprite_Free(&rec);
            SprSet_Free(set);
            return nullptr;
        }
        int slot = SprSet_FindSprite(set, 0, code);
        SpriteRec *stored = SprSet_GetSprite(set, slot);
        if (stored && bankCount > 0) Sprite_SetPalette(0, stored, set, 0);
    }
    return set;
}

// ---- drawing helpers ----

// Copies the current extra palette effect with its multipliers scaled by the tint and makes
// it current until the guard goes.
struct TintGuard {
    const PalFX *previous;
    PalFX tint;
    bool active = false;
    TintGuard(int r, int g, int b) : previous(g_PalFXCurrent) {
        r = r >= 255 ? 256 : (r < 0 ? 0 : r);
        g = g >= 255 ? 256 : (g < 0 ? 0 : g);
        b = b >= 255 ? 256 : (b < 0 ? 0 : b);
        if (r == 256 && g == 256 && b == 256) return;
        PalFX_Init(&tint, previous);
        PalFX_ScaleMul(&tint, r, g, b);
        g_PalFXCurrent = &tint;
        active = true;
    }
    ~TintGuard() {
        if (active) g_PalFXCurrent = previous;
    }
};

// Length of the line at text: up to '\n', the end or limit characters (limit < 0: none).
int LineLength(const char *text, int limit) {
    int n = 0;
    while (text[n] && text[n] != '\n' && (limit < 0 || n < limit))
        ++n;
    return n;
}

void DrawLineTTF(const DrawParams *params, const Font *font, const char *text, int limit, int red, int green,
                 int blue) {
    int n = LineLength(text, limit);
    if (n <= 0) return;
    const std::string line = AsUtf8(text, n);
    SDL_Color colour;
    colour.r = (Uint8)(red > 255 ? 255 : (red < 0 ? 0 : red));
    colour.g = (Uint8)(green > 255 ? 255 : (green < 0 ? 0 : green));
    colour.b = (Uint8)(blue > 255 ? 255 : (blue < 0 ? 0 : blue));
    colour.unused = 0;
    SDL_Surface *s = font->blend ? TTF_RenderUTF8_Blended(font->ttf, line.c_str(), colour)
                                 : TTF_RenderUTF8_Solid(font->ttf, line.c_str(), colour);
    if (!s) return;
    int x = SatTrunc(params->offsetX + font->offsetX * params->scaleX);
    int y = SatTrunc(params->offsetY + (font->offsetY - TTF_FontAscent(font->ttf)) * params->scaleY);
    if (g_SpriteBackend.usesTextures) {
        SDL_Surface *rgba = Surface_ToRGBA32(s);
        SDL_FreeSurface(s);
        if (!rgba) return;
        SprSet *set = SprSet_Create(0, 1);
        SpriteRec rec;
        if (set && Sprite_Init(SPR_COPY, &rec, SPRITE_RAW, rgba->pixels, rgba->w * rgba->h * 4, rgba->w,
                               rgba->h, 32, 0, 0)) {
            if (SprSet_AddSprite(set, &rec, 0, 0)) {
                DrawParams p = *params;
                p.offsetX = (float)x;
                p.offsetY = (float)y;
                Sprite_Draw(&p, SprSet_FindSprite(set, 0, 0), set);
            } else {
                Sprite_Free(&rec);
            }
        }
        if (set) SprSet_Free(set);
        SDL_FreeSurface(rgba);
        return;
    }
    SDL_Surface *target = g_SpriteBackend.targetSurface ? g_SpriteBackend.targetSurface() : nullptr;
    if (!target) {
        SDL_FreeSurface(s);
        return;
    }
    SDL_Surface *shown = s;
    if (params->scaleX != 1.0f || params->scaleY != 1.0f) {
        shown = zoomSurface(s, params->scaleX, params->scaleY, SMOOTHING_OFF);
        SDL_FreeSurface(s);
        if (!shown) return;
    }
    SDL_Rect oldClip;
    SDL_GetClipRect(target, &oldClip);
    SDL_Rect clip;
    clip.x = (Sint16)g_RenderClip.x1;
    clip.y = (Sint16)g_RenderClip.y1;
    clip.w = (Uint16)(g_RenderClip.x2 > g_RenderClip.x1 ? g_RenderClip.x2 - g_RenderClip.x1 : 0);
    clip.h = (Uint16)(g_RenderClip.y2 > g_RenderClip.y1 ? g_RenderClip.y2 - g_RenderClip.y1 : 0);
    SDL_SetClipRect(target, &clip);
    if (x > -32768 && x < 32768 && y > -32768 && y < 32768) {
        SDL_Rect dst;
        dst.x = (Sint16)x;
        dst.y = (Sint16)y;
        dst.w = 0;
        dst.h = 0;
        SDL_BlitSurface(shown, nullptr, target, &dst);
    }
    SDL_SetClipRect(target, &oldClip);
    SDL_FreeSurface(shown);
}

int TextWidthTTF(const char *text, const Font *font) {
    int widest = 0;
    const char *p = text;
    while (*p) {
        int n = LineLength(p, 4095);
        const std::string line = AsUtf8(p, n);
        int w = 0, h = 0;
        if (n > 0 && TTF_SizeUTF8(font->ttf, line.c_str(), &w, &h) == 0 && w > widest) widest = w;
        p += n;
        while (*p && *p != '\n')
            ++p; // the part of an over-long line past 4095 bytes
        if (*p == '\n') ++p;
    }
    return widest;
}

int FitCharsTTF(const char *text, const Font *font, int width, int wordFlag) {
    int n = LineLength(text, -1);
    int longest = 0, afterBreak = -1;
    bool whole = true;
    // prefix by prefix, a letter at a time (as ReadLetter reads them)
    std::string prefix;
    for (int i = 0; i < n;) {
        const Letter l = ReadLetter(text + i, n - i);
        AppendUtf8(prefix, l.code);
        i += l.bytes;
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font->ttf, prefix.c_str(), &w, &h) != 0 || w > width) {
            whole = false;
            break;
        }
        longest = i;
        char last = text[i - 1];
        if (IsBlank(last) || last == '-') afterBreak = i;
    }
    int result = whole ? n : (wordFlag && afterBreak > 0 ? afterBreak : longest);
    if (text[result] == '\n') ++result;
    return result;
}

// A TrueType font of that file at that height: the file is opened as every data file is (only a
// regular file, never waited on) and SDL_ttf reads the file opened, never the name. Null when the
// file cannot be read or holds no font; the reason is Platform_FileError's when the file was refused.
TTF_Font *OpenTrueType(const char *path, int height) {
    FILE *f = Platform_FOpen(path, "rb");
    if (!f) return nullptr;
    SDL_RWops *rw = SDL_RWFromFP(f, 1);
    if (!rw) {
        std::fclose(f);
        return nullptr;
    }
    return TTF_OpenFontRW(rw, 1, height);
}

} // namespace

// ---------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------

void Font_SetSystemFolder(const char *folder) {
    g_systemFolderSet = folder && folder[0];
    g_systemFolder = g_systemFolderSet ? folder : "";
}

Font *Font_Load(const char *path, int heightOverride) {
    if (!path || !path[0]) return nullptr;
    Stream *s = Stream_OpenFile(path, "rb");
    if (!s) return nullptr;
    std::string folder(path);
    size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    Font *f = Font_Read(s, folder.c_str(), heightOverride);
    Stream_Close(s);
    // a font without a name of its own is named by its file (in what the log says of it)
    if (f && !f->name[0]) snprintf(f->name, sizeof f->name, "%s", path + folder.size());
    return f;
}

Font *Font_Read(Stream *stream, const char *folder, int heightOverride) {
    if (!stream) return nullptr;
    long start = Stream_Tell(stream);
    unsigned char head[64];
    std::memset(head, 0, sizeof head);
    size_t got = Stream_Read(head, 1, sizeof head, stream);
    Font *f = nullptr;
    if (got < 12 || std::memcmp(head, kSignature, 12) != 0) {
        Stream_Seek(stream, start, SEEK_SET);
        f = Font_ReadV2(stream, folder, heightOverride);
    } else if (got == sizeof head) {
        FontHeaderV1 header;
        std::memcpy(header.signature, head, 12);
        header.version = ReadLE32(head + 12);
        header.pcxOffset = ReadLE32(head + 16);
        header.textOffset = ReadLE32(head + 24);
        if (header.version == kVersion1) {
            Stream_Seek(stream, start, SEEK_SET);
            f = Font_ReadV1(stream, &header);
        }
    }
    Stream_Seek(stream, start, SEEK_SET);
    return f;
}

Font *Font_ReadV1(Stream *stream, const FontHeaderV1 *header) {
    if (!stream || !header) return nullptr;
    long start = Stream_Tell(stream);
    long size = Stream_Size(stream);
    auto fail = [&](Font *font, SprSet *strip, TxtParse *tp) -> Font * {
        if (tp) TP_Free(tp);
        if (strip) SprSet_Free(strip);
        Font_Free(font);
        Stream_Seek(stream, start, SEEK_SET);
        return nullptr;
    };
    // Both parts must lie inside the file.
    if (size >= 0 && ((long)header->pcxOffset >= size - start || (long)header->textOffset >= size - start)) {
        Log_Printf(3, "Font file: part offset beyond the end of the file\n");
        return fail(nullptr, nullptr, nullptr);
    }
    Font *font = NewFont();
    if (!font) return fail(nullptr, nullptr, nullptr);
    font->type = FONT_BITMAP;
    font->variableWidth = 1;
    if (Stream_Seek(stream, start + (long)header->pcxOffset, SEEK_SET) != 0)
        return fail(font, nullptr, nullptr);
    SprSet *strip = SprSet_LoadPCX(stream, 1);
    if (!strip) return fail(font, nullptr, nullptr);
    if (Stream_Seek(stream, start + (long)header->textOffset, SEEK_SET) != 0)
        return fail(font, strip, nullptr);
    TxtParse *tp = TP_Load(stream, TP_MODE_PLAIN);
    if (!tp) return fail(font, strip, nullptr);
    if (TP_FindGroup(tp, "Def") < 0) return fail(font, strip, tp);
    int colours = 0;
    TP_GetTuple(tp, "size", "%i,%i", &font->sizeWidth, &font->sizeHeight);
    TP_GetTuple(tp, "spacing", "%i,%i", &font->spacingX, &font->spacingY);
    TP_GetInt(tp, "colors", &colours);
    int ox = 0, oy = 0;
    TP_GetTuple(tp, "offset", "%i,%i", &ox, &oy);
    font->offsetX = ox;
    font->offsetY = SatNeg(oy);
    const char *type = TP_GetValue(tp, "type");
    if (type && (type[0] == 'f' || type[0] == 'F')) font->variableWidth = 0;
    if (font->sizeWidth == 0 || font->sizeHeight == 0 || colours == 0) return fail(font, strip, tp);
    // A colour count outside one palette, or cells and offsets no screen could show, are
    // refused before anything is sized from them.
    if (colours < 0 || colours > 256 || !InRange(font->sizeWidth) || !InRange(font->sizeHeight) ||
        !InRange(font->spacingX) || !InRange(font->spacingY) || !InRange(ox) || !InRange(oy)) {
        Log_Printf(3, "Font file: value out of range in [Def]\n");
        return fail(font, strip, tp);
    }
    if (TP_FindGroup(tp, "Map") < 0) return fail(font, strip, tp);
    MapEntry map[kGlyphCodes];
    ReadMap(tp, font, map);
    TP_Free(tp);
    tp = nullptr;

    SpriteRec *stripRec = SprSet_GetSprite(strip, SprSet_FindSprite(strip, 0, 0));
    Palette *stripPal = SprSet_FindPalette(strip, 0, 0);
    const uint8_t *stripPixels = Sprite_GetPixels(strip, SprSet_FindSprite(strip, 0, 0));
    // The strip must be raw 8-bit pixels with its palette.
    if (!stripRec || stripRec->kind != SPRITE_RAW || stripRec->depth != 8 || !stripPal || !stripPixels ||
        !Pal_Colours(stripPal))
        return fail(font, strip, nullptr);
    int w = stripRec->width, h = stripRec->height;
    const uint8_t *colourBytes = Pal_Colours(stripPal);

    Palette banks[256];
    int bankCount = 0;
    int depth = 8;
    std::string remapped;
    const uint8_t *pixels = stripPixels;
    uint8_t rgba[1024];
    if (colours >= 2) {
        int e = 1, log2e = 0;
        while (e < colours) {
            e <<= 1;
            ++log2e;
        }
        depth = log2e;
        for (int k = 0; 256 - (k + 1) * e >= 0; ++k) {
            int first = 256 - (k + 1) * e;
            std::memcpy(rgba, colourBytes + first * 4, (size_t)e * 4);
            rgba[3] = 0;
            std::memset(&banks[bankCount], 0, sizeof(Palette));
            // A view of the colours: BuildGlyphSet copies them into the set.
            banks[bankCount].colourCount = e;
            uint8_t *block = (uint8_t *)std::malloc((size_t)e * 4);
            if (!block) {
                for (int j = 0; j < bankCount; ++j)
                    std::free(banks[j].data);
                SetOutOfMemory();
                return fail(font, strip, nullptr);
            }
            std::memcpy(block, rgba, (size_t)e * 4);
            banks[bankCount].data = block;
            ++bankCount;
        }
        remapped.assign((const char *)stripPixels, (size_t)w * h);
        for (char &c : remapped) {
            int p = (unsigned char)c;
            if (p == 0) continue;
            p = (p + e) % 256;
            c = (char)(p < e ? p : 0);
        }
        pixels = (const uint8_t *)remapped.data();
    } else {
        std::memset(&banks[0], 0, sizeof(Palette));
        banks[0].colourCount = 256;
        uint8_t *block = (uint8_t *)std::malloc(1024);
        if (!block) {
            SetOutOfMemory();
            return fail(font, strip, nullptr);
        }
        std::memcpy(block, colourBytes, 1024);
        banks[0].data = block;
        bankCount = 1;
    }
    font->glyphs = BuildGlyphSet(pixels, w, h, depth, map, banks, bankCount);
    for (int j = 0; j < bankCount; ++j)
        std::free(banks[j].data);
    SprSet_Free(strip);
    Stream_Seek(stream, start, SEEK_SET);
    if (!font->glyphs) {
        Font_Free(font);
        return nullptr;
    }
    return font;
}

Font *Font_ReadV2(Stream *stream, const char *folder, int heightOverride) {
    if (!stream) return nullptr;
    long start = Stream_Tell(stream);
    TxtParse *tp = TP_Load(stream, TP_MODE_PLAIN);
    Stream_Seek(stream, start, SEEK_SET);
    if (!tp) return nullptr;
    Font *font = nullptr;
    auto fail = [&]() -> Font * {
        TP_Free(tp);
        Font_Free(font);
        return nullptr;
    };
    if (TP_FindGroup(tp, "FNT v2") < 0) return fail();
    font = NewFont();
    if (!font) return fail();
    TP_GetString(tp, "name", font->name, sizeof font->name);
    TP_Unquote(font->name);
    if (TP_FindGroup(tp, "Def") < 0) return fail();
    char value[256];
    font->type = FONT_BITMAP;
    if (TP_GetString(tp, "type", value, sizeof value)) {
        if (EqualNoCase(value, "bitmap"))
            font->type = FONT_BITMAP;
        else if (EqualNoCase(value, "truetype"))
            font->type = FONT_TRUETYPE;
        else {
            Log_Printf(3, "Invalid font type: %s\n", value);
            return fail();
        }
    }
    font->bankType = FONT_BANK_PALETTE;
    if (TP_GetString(tp, "banktype", value, sizeof value)) {
        if (EqualNoCase(value, "palette"))
            font->bankType = FONT_BANK_PALETTE;
        else if (EqualNoCase(value, "sprite"))
            font->bankType = FONT_BANK_SPRITE;
        else {
            Log_Printf(3, "Invalid font banktype: %s\n", value);
            return fail();
        }
    }
    TP_GetTuple(tp, "size", "%i,%i", &font->sizeWidth, &font->sizeHeight);
    TP_GetTuple(tp, "spacing", "%i,%i", &font->spacingX, &font->spacingY);
    TP_GetTuple(tp, "offset", "%i,%i", &font->offsetX, &font->offsetY);
    TP_GetInt(tp, "blend", &font->blend);
    if (!InRange(font->sizeWidth) || !InRange(font->sizeHeight) || !InRange(font->spacingX) ||
        !InRange(font->spacingY) || !InRange(font->offsetX) || !InRange(font->offsetY)) {
        Log_Printf(3, "Font definition: value out of range in [Def]\n");
        return fail();
    }
    if (heightOverride > 0 && font->type == FONT_TRUETYPE) {
        int w = font->sizeHeight != 0 ? (int)((long)font->sizeWidth * heightOverride / font->sizeHeight) : 1;
        font->sizeWidth = w < 1 ? 1 : w;
        font->sizeHeight = heightOverride;
    }
    char file[512];
    if (!TP_GetString(tp, "file", file, sizeof file) || !file[0]) return fail();
    std::string path = std::string(folder ? folder : "") + file;
    if (font->type == FONT_BITMAP) {
        font->glyphs = SFF_Load(path.c_str());
        if (!font->glyphs) return fail();
    } else {
        // TrueType point sizes beyond this are refused rather than rasterised.
        if (font->sizeHeight < 1 || font->sizeHeight > 1024) return fail();
        font->ttf = OpenTrueType(path.c_str(), font->sizeHeight);
        if (!font->ttf && g_systemFolderSet) {
            std::string name(file);
            size_t cut = name.find_last_of("\\/");
            if (cut != std::string::npos) name = name.substr(cut + 1);
            std::string inFolder = g_systemFolder;
            if (!inFolder.empty() && inFolder.back() != '/' && inFolder.back() != '\\') inFolder += '/';
            inFolder += name;
            font->ttf = OpenTrueType(inFolder.c_str(), font->sizeHeight);
        }
        if (!font->ttf) return fail();
    }
    TP_Free(tp);
    return font;
}

void Font_Free(Font *font) {
    if (!font) return;
    if (font->glyphs) SprSet_Free(font->glyphs);
    if (font->ttf) TTF_CloseFont(font->ttf);
    std::free(font);
}

void Font_LoadList(TxtParse *parser, Font *fonts[10], const char *const *folders) {
    static const char *const kNoFolders[] = {"", nullptr};
    if (!folders) folders = kNoFolders;
    for (int n = 0; n < 10; ++n) {
        fonts[n] = nullptr;
        if (!parser) continue;
        char key[32];
        int height = 0;
        std::snprintf(key, sizeof key, "%s%i.height", "font", n);
        TP_GetInt(parser, key, &height);
        std::snprintf(key, sizeof key, "%s%i", "font", n);
        char name[512];
        if (!TP_GetString(parser, key, name, sizeof name) || !name[0]) continue;
        for (int i = 0; folders[i] && !fonts[n]; ++i) {
            std::string path = std::string(folders[i]) + name;
            fonts[n] = Font_Load(path.c_str(), height);
        }
    }
}

// ---------------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------------

int Font_ReadLetter(const char *text, int avail, int *code) {
    const Letter letter = ReadLetter(text, avail);
    if (code) *code = letter.code;
    return letter.bytes;
}

int Font_Baseline(const Font *font, int top) {
    return font ? top + font->sizeHeight - 1 : top;
}

int Font_CharWidth(int character, const Font *font) {
    if (!font) return 0;
    if (font->type == FONT_TRUETYPE) {
        if (!font->ttf || character <= 0) return 0;
        std::string text;
        AppendUtf8(text, character);
        int w = 0, h = 0;
        return TTF_SizeUTF8(font->ttf, text.c_str(), &w, &h) == 0 ? w : 0;
    }
    if (character == ' ') return font->sizeWidth;
    // A character without a glyph (any beyond Latin-1 among them) is drawn as a blank as wide.
    int index = GlyphIndex(font, 0, character);
    SpriteRec *rec = index >= 0 ? SprSet_GetSprite(font->glyphs, index) : nullptr;
    return rec ? rec->width : font->sizeWidth;
}

int Font_TextWidth(const char *text, const Font *font) {
    if (!text || !font) return 0;
    if (font->type == FONT_TRUETYPE) return font->ttf ? TextWidthTTF(text, font) : 0;
    long widest = 0, line = 0;
    for (const char *p = text;;) {
        if (*p == '\n' || !*p) {
            if (line > widest) widest = line;
            line = 0;
            if (!*p) break;
            ++p;
            continue;
        }
        const LetterStep step = StepLetter(font, 0, p, -1);
        line += step.advance;
        p += step.bytes;
    }
    long w = widest - font->spacingX;
    return w > 0 ? (int)(w > INT_MAX ? INT_MAX : w) : 0;
}

int Font_FitChars(const char *text, const Font *font, int width, int wordFlag) {
    if (!text || !font) return 0;
    if (font->type == FONT_TRUETYPE) return font->ttf ? FitCharsTTF(text, font, width, wordFlag) : 0;
    long pen = 0;
    int count = 0;
    long cell = 4L * (font->sizeWidth + font->spacingX);
    for (int i = 0; text[i];) {
        char c = text[i];
        if (c == '\n') return count + 1;
        long right;
        int bytes = 1;
        if (c == '\t') {
            right = cell > 0 ? (pen / cell + 1) * cell : pen;
        } else {
            // a letter of several bytes fits whole or not at all
            const LetterStep step = StepLetter(font, 0, text + i, -1);
            bytes = step.bytes;
            right = pen + step.advance - font->spacingX;
        }
        if (right <= width) {
            count += bytes;
            i += bytes;
            pen = right + font->spacingX;
            continue;
        }
        if (!wordFlag) return count;
        if (IsBlank(c)) return count + 1;
        if (c == '-') return count;
        for (int j = count - 1; j >= 0; --j)
            if (IsBlank(text[j]) || text[j] == '-') return j + 1;
        return count;
    }
    return count;
}

// ---------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------

int Font_GetWrapMode(void) {
    return g_wrapMode;
}
void Font_SetWrapMode(int mode) {
    g_wrapMode = mode;
}
int Font_LinesDrawn(void) {
    return g_linesDrawn;
}

// A letter for the status log: in UTF-8, a control character (a tab, a carriage return, a C1
// code read from a byte of another code page) written out as \xNN or \uNNNN, so that the log holds
// no raw control bytes.
static void AppendLogged(std::string &out, int code) {
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, code < 0x80 ? "\\x%02X" : "\\u%04X", (unsigned)code);
        out += escaped;
    } else {
        AppendUtf8(out, code);
    }
}

// A letter beyond ASCII that a bitmap font has no glyph for ("\xCE\xA9" in "B\xC3\xA4sic
// \xCE\xA9mega" for the kit's fonts, whose glyphs are those of Latin-1) shows as a blank of the
// size width. The status log names those letters, with the line (both in UTF-8, however the text
// was written), once per font and line: a line that is part of one already named (a text typing
// itself out letter by letter, the piece of a wrapped line) is named already.
static void NoteLineNotDrawn(const Font *font, const char *text, int n) {
    bool beyond = false;
    for (int i = 0; i < n; ++i)
        if ((unsigned char)text[i] >= 0x80) beyond = true;
    if (!beyond) return;
    std::string missing;
    for (int i = 0; i < n;) {
        const Letter l = ReadLetter(text + i, n - i);
        i += l.bytes;
        if (l.code < 0x80 || GlyphIndex(font, 0, l.code) >= 0) continue;
        std::string quoted = "\"";
        AppendLogged(quoted, l.code);
        quoted += "\"";
        if (missing.find(quoted) == std::string::npos) missing += (missing.empty() ? "" : ", ") + quoted;
    }
    if (missing.empty()) return;
    std::string line;
    for (int i = 0; i < n;) {
        const Letter l = ReadLetter(text + i, n - i);
        i += l.bytes;
        AppendLogged(line, l.code);
    }
    static std::set<std::string> said;
    const std::string prefix = std::string(font->name) + '\n';
    for (auto it = said.lower_bound(prefix); it != said.end() && it->compare(0, prefix.size(), prefix) == 0;
         ++it)
        if (it->find(line, prefix.size()) != std::string::npos) return;
    // bounded: a game that draws ever new lines says no more than this many
    if (said.size() >= 256) return;
    said.insert(prefix + line);
    StatusLog_Printf("Font \"%s\" has no letters %s of \"%s\": they show as blanks\n", font->name,
                     missing.c_str(), line.c_str());
}

static void NoteLettersNotDrawn(const Font *font, const char *text, int limit) {
    int n = 0;
    while (text[n] && text[n] != '\n' && (limit < 0 || n < limit))
        ++n;
    NoteLineNotDrawn(font, text, n);
}

void Font_NoteLettersNotDrawn(const Font *font, const char *text) {
    if (!font || !text || font->type == FONT_TRUETYPE || !font->glyphs) return;
    for (const char *line = text;;) {
        const char *end = std::strchr(line, '\n');
        const size_t n = end ? (size_t)(end - line) : std::strlen(line);
        NoteLineNotDrawn(font, line, n > INT_MAX ? INT_MAX : (int)n);
        if (!end) break;
        line = end + 1;
    }
}

void Font_DrawLine(const DrawParams *params, const Font *font, const char *text, int limit, int bank, int red,
                   int green, int blue) {
    if (!params || !font || !text) return;
    if (font->type == FONT_TRUETYPE) {
        if (font->ttf) DrawLineTTF(params, font, text, limit, red, green, blue);
        return;
    }
    if (!font->glyphs) return;
    NoteLettersNotDrawn(font, text, limit);
    float sx = params->scaleX, sy = params->scaleY;
    float pen = params->offsetX + font->offsetX * sx;
    float top = params->offsetY + (font->offsetY - font->sizeHeight) * sy + 1.0f;
    if (pen >= (float)g_RenderClip.x2 || top >= (float)g_RenderClip.y2) return;
    int group = 0;
    int paletteSlot = -1;
    if (font->bankType == FONT_BANK_SPRITE) {
        group = bank;
    } else if (bank != 0 && font->glyphs->palettes) {
        paletteSlot = SlotArray_FindIndex(font->glyphs->palettes, 0, bank);
    }
    TintGuard tint(red, green, blue);
    DrawParams p = *params;
    p.offsetY = top;
    for (int i = 0; text[i] && text[i] != '\n' && (limit < 0 || i < limit);) {
        const LetterStep step = StepLetter(font, group, text + i, limit < 0 ? -1 : limit - i);
        i += step.bytes;
        if (step.glyph >= 0) {
            p.offsetX = pen;
            if (paletteSlot >= 0)
                Sprite_DrawWithPalette(font->glyphs, step.glyph, paletteSlot, &p);
            else
                Sprite_Draw(&p, step.glyph, font->glyphs);
        }
        pen += step.advance * sx;
    }
}

static int DrawLinesCounted(const char *text, int limit, const Font *font, const DrawParams *params,
                            int alignment, int bank, int red, int green, int blue) {
    if (!font || !params || !text || !text[0] || params->scaleX <= 0 || params->scaleY <= 0) return 0;
    float sx = params->scaleX, sy = params->scaleY;
    DrawParams p = *params;
    float y = params->offsetY;
    const char *t = text;
    int lines = 0;
    while (*t && limit != 0) {
        if (y - font->sizeHeight * sy + 1 >= (float)g_RenderClip.y2) break;
        int n = LineLength(t, limit);
        float x = params->offsetX;
        if (alignment == FONT_ALIGN_CENTER || alignment == FONT_ALIGN_RIGHT) {
            std::string line(t, (size_t)n);
            float width = Font_TextWidth(line.c_str(), font) * sx;
            x = alignment == FONT_ALIGN_CENTER ? x - width / 2 : x - width + 1;
        }
        p.offsetX = x;
        p.offsetY = y;
        Font_DrawLine(&p, font, t, n, bank, red, green, blue);
        ++lines;
        t += n;
        if (limit > 0) limit -= n;
        y += (font->sizeHeight + font->spacingY) * sy;
        if (*t == '\n') {
            ++t;
            if (limit > 0) --limit;
        } else {
            break;
        }
    }
    return lines;
}

void Font_DrawLines(const char *text, int limit, const Font *font, const DrawParams *params, int alignment,
                    int bank, int red, int green, int blue) {
    g_linesDrawn = DrawLinesCounted(text, limit, font, params, alignment, bank, red, green, blue);
}

void Font_DrawText(const char *text, const Font *font, const DrawParams *params, int alignment, int bank,
                   int red, int green, int blue) {
    g_linesDrawn = 0;
    if (!font || !params || !text || !text[0] || params->scaleX <= 0 || params->scaleY <= 0) return;
    if (g_wrapMode == FONT_WRAP_OFF) {
        Font_DrawLines(text, -1, font, params, alignment, bank, red, green, blue);
        return;
    }
    DrawParams p = *params;
    const char *t = text;
    int lines = 0;
    while (*t) {
        if (p.offsetY - font->sizeHeight * p.scaleY + 1 >= (float)g_RenderClip.y2) break;
        int avail = SatTrunc((g_RenderClip.x2 - params->offsetX) / params->scaleX);
        int n = Font_FitChars(t, font, avail, g_wrapMode == FONT_WRAP_WORD);
        // at least one whole letter, also when not even that fits
        int consumed = n > 0 ? n : LetterBytes(t, -1);
        int len = (int)std::strlen(t);
        if (consumed > len) consumed = len;
        int drawn = consumed;
        if (g_wrapMode == FONT_WRAP_WORD && IsBlank(t[consumed - 1])) --drawn;
        if (drawn > 0 && t[drawn - 1] == '\n') --drawn;
        if (drawn > 0) Font_DrawLines(t, drawn, font, &p, alignment, bank, red, green, blue);
        ++lines;
        t += consumed;
        p.offsetY += (font->sizeHeight + font->spacingY) * p.scaleY;
    }
    g_linesDrawn = lines;
}

void Font_Print(const char *text, const Font *font, int x, int y, int alignment, int bank, int red, int green,
                int blue) {
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = (float)x;
    p.offsetY = (float)y;
    Font_DrawText(text, font, &p, alignment, bank, red, green, blue);
}

void Font_PrintScaled(const char *text, const Font *font, float x, float y, float scaleX, float scaleY,
                      int alignment, int bank, int red, int green, int blue) {
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = x;
    p.offsetY = y;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    Font_DrawText(text, font, &p, alignment, bank, red, green, blue);
}

void Font_Printf(const Font *font, int x, int y, int alignment, int bank, int red, int green, int blue,
                 const char *format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Font_Print(text, font, x, y, alignment, bank, red, green, blue);
}

// ---------------------------------------------------------------------------------
// Text rings on screen
// ---------------------------------------------------------------------------------

void TextRing_Draw(const TextRing *ring, int n, const Font *font, int y) {
    if (!ring || !font) return;
    int saved = g_wrapMode;
    g_wrapMode = FONT_WRAP_WORD;
    int lineHeight = font->sizeHeight + font->spacingY;
    int i = TextRing_TailStart(ring, n);
    while (i != ring->current) {
        Font_Print(ring->lines[i], font, 10, y, FONT_ALIGN_LEFT, 0, 256, 256, 256);
        y += lineHeight * g_linesDrawn;
        i = (i + 1) % ring->lineCount;
    }
    if (ring->lines[ring->current][0])
        Font_Print(ring->lines[ring->current], font, 10, y, FONT_ALIGN_LEFT, 0, 256, 256, 256);
    g_wrapMode = saved;
}
