// Text drawing with bitmap fonts.
#include "animedit/gfx/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "animedit/base/lib.h"
#include "animedit/data/bitmapfont.h"
#include "animedit/data/paletteentry.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/draw.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/target.h"

// The character comes in as an unsigned byte, so codes 128 to 255 index forward into the table.
// Widths may be negative: line_width and Text_FitCount count those as 0, while walk_line and
// Text_Width add them as they stand.
static inline int32_t cw(const BitmapFont *f, unsigned char c) {
    return f->width[c];
}

// Moves to the next multiple of four cells strictly beyond pos, so a tab always advances: with
// sizeW 8 and spacingX 0 the stops are 32 apart, 0 goes to 32 and 32 goes to 64. A step of zero or
// less leaves pos alone, which also avoids dividing by zero.
static int32_t tab_stop(const BitmapFont *f, int32_t pos) {
    int32_t t = 4 * (f->sizeW + f->spacingX);
    if (t <= 0) return pos;
    return (pos / t + 1) * t;
}

// Width of one line as aligned text measures it: a negative character width counts as 0.
static int32_t line_width(const BitmapFont *f, const char *text, int32_t max) {
    int32_t pos = 0;
    for (int32_t i = 0; text[i] && text[i] != '\n' && (max < 0 || i < max); i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\t')
            pos = tab_stop(f, pos);
        else if (c == '\r')
            continue;
        else if (c == ' ')
            pos += f->sizeW + f->spacingX;
        else
            pos += (cw(f, c) > 0 ? cw(f, c) : 0) + f->spacingX;
    }
    // Each character added its gap, so the one after the last is taken off; an empty line
    // therefore yields -spacingX.
    return pos - f->spacingX;
}

// For right alignment x is the last column of the text, for centre its middle: with x 100 and a
// width of 10, right starts at 91 and centre at 95. The font's offsetX is not included here, since
// walk_line adds it.
static int32_t line_start(const BitmapFont *f, const char *text, int32_t max, int32_t x, int align) {
    if (align == TEXT_LEFT) return x;
    int32_t w = line_width(f, text, max);
    return align == TEXT_CENTRE ? x - (w >> 1) : x - w + 1;
}

// Walks one line: calls glyph(c, column) for every drawn character, returns nothing.
template <class Glyph>
static void walk_line(const BitmapFont *f, const char *text, int32_t max, int32_t x, Glyph &&glyph) {
    int32_t start = x + f->offsetX, col = start;
    for (int32_t i = 0; text[i] && text[i] != '\n' && (max < 0 || i < max); i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\t') {
            // Tab stops count from the line's own start, not from the target's left edge, so they
            // move along with the alignment.
            col = start + tab_stop(f, col - start);
        } else if (c == '\r') {
        } else if (c == ' ') {
            col += f->spacingX + f->sizeW;
        } else {
            glyph(c, col);
            col += f->spacingX + cw(f, c);
        }
    }
}

// All glyphs lie side by side in sprite 0, so each character is drawn by narrowing the clip
// rectangle to its cell and drawing the whole sprite shifted until that glyph falls on the cell.
// With start 40 and column 100, the sprite goes to x 60.
void Text_DrawLineMono(const char *text, int32_t max, const BitmapFont *f, int32_t x, int32_t y,
                       uint16_t colour) {
    if (!text || !f || !f->glyphs || !g_target.set) return;
    ClipRect saved = g_target.clip;
    // y is the bottom row: with y 20, offsetY 0 and sizeH 8 the glyph covers rows 13 to 20.
    int32_t top = y - f->offsetY - f->sizeH + 1;
    if (x + f->offsetX > saved.right || top > saved.bottom) return;
    colour = Colour_ApplyGlobalEffect(colour);
    walk_line(f, text, max, x, [&](unsigned char c, int32_t col) {
        int32_t w = cw(f, c);
        if (w <= 0) return;
        // Limits come from the saved rectangle, because g_target.clip still holds the previous
        // glyph's cell by now.
        int32_t l = Int_Max(col, saved.left), r = Int_Min(col + w - 1, saved.right);
        int32_t t = Int_Max(top, saved.top), b = Int_Min(top + f->sizeH - 1, saved.bottom);
        if (l > r || t > b) return;
        Clip_Set(l, t, r, b);
        SpriteSet_DrawMono(f->glyphs, 0, col - f->start[c], top, colour);
    });
    // The clip rectangle is shared by all drawing, so it must be put back after the last glyph.
    Clip_Set(saved.left, saved.top, saved.right, saved.bottom);
}

// Writes palette colours straight into the target's 16-bit memory, so it does its own clipping for
// every pixel instead of changing the clip rectangle. A bank outside the font's palettes draws
// nothing.
void Text_DrawLineBank(const char *text, int32_t max, const BitmapFont *f, int32_t x, int32_t y,
                       int32_t bank) {
    if (!text || !f || !f->glyphs || bank < 0 || bank >= SpriteSet_PaletteCount(f->glyphs)) return;
    uint16_t *dst = Target_Pixels16();
    const SpriteEntry *g = SpriteSet_SpriteAt(f->glyphs, 0);
    PaletteEntry *pal = SpriteSet_PreparedPalette(f->glyphs, bank);
    const uint8_t *src = SpriteSet_Pixels(f->glyphs, 0);
    if (!dst || !g || !pal || !src || g->depth > 8) return;
    const ClipRect &clip = g_target.clip;
    int32_t top = y - f->offsetY - f->sizeH + 1;
    if (x + f->offsetX > clip.right || top > clip.bottom) return;
    walk_line(f, text, max, x, [&](unsigned char c, int32_t col) {
        // the cell's columns in the glyph image, limited to the image
        int32_t first = f->start[c], count = cw(f, c);
        for (int32_t row = 0; row < f->sizeH && row < g->height; row++) {
            int32_t ty = top + row;
            if (ty < clip.top || ty > clip.bottom) continue;
            const uint8_t *line = src + g->rows[row];
            for (int32_t i = 0; i < count; i++) {
                int32_t sx = first + i, tx = col + i;
                if (sx < 0 || sx >= g->width || tx < clip.left || tx > clip.right) continue;
                uint8_t p = line[sx];
                // Index 0 is transparent and leaves the target pixel as it was.
                if (p) dst[(size_t)ty * g_target.width + tx] = pal->device[p];
            }
        }
    });
}

// Hands each line, already aligned on its own width, to draw, which must itself stop at the line
// feed. Lines go downwards, so the loop can end at the first one whose top is below the clip
// rectangle.
template <class DrawLine>
static void aligned(const char *text, const BitmapFont *f, int32_t x, int32_t y, int align, DrawLine &&draw) {
    if (!text || !f) return;
    const char *line = text;
    while (true) {
        if (y - f->sizeH + 1 > g_target.clip.bottom) break;
        draw(line, line_start(f, line, -1, x, align), y);
        const char *nl = strchr(line, '\n');
        if (!nl) break;
        line = nl + 1;
        y += f->spacingY + f->sizeH;
    }
}

void Text_DrawAligned(const char *text, const BitmapFont *f, int32_t x, int32_t y, uint16_t colour,
                      int align) {
    aligned(text, f, x, y, align, [&](const char *line, int32_t lx, int32_t ly) {
        Text_DrawLineMono(line, -1, f, lx, ly, colour);
    });
}

void Text_DrawAlignedBank(const char *text, const BitmapFont *f, int32_t x, int32_t y, int32_t bank,
                          int align) {
    aligned(text, f, x, y, align,
            [&](const char *line, int32_t lx, int32_t ly) { Text_DrawLineBank(line, -1, f, lx, ly, bank); });
}

// Counts how many characters of the line fit in width pixels. The gap after the last character
// does not count against the width, and the first character is taken even when too wide, so a
// caller that loops over the pieces keeps moving forward.
int32_t Text_FitCount(const BitmapFont *f, const char *text, int32_t width, int dropSpace) {
    if (!f || !text) return 0;
    int32_t pos = 0, n = 0;
    while (text[n] && text[n] != '\n') {
        unsigned char c = (unsigned char)text[n];
        int32_t next = c == '\t'   ? tab_stop(f, pos)
                       : c == '\r' ? pos
                       : c == ' '  ? pos + f->sizeW + f->spacingX
                                   : pos + (cw(f, c) > 0 ? cw(f, c) : 0) + f->spacingX;
        if (next - f->spacingX > width && n > 0) break;
        pos = next;
        n++;
    }
    // a piece that would end inside a word goes back to its last space or hyphen
    if (text[n] && text[n] != '\n' && text[n] != ' ' && text[n - 1] != ' ' && text[n - 1] != '-') {
        // With room for five characters, "ab cdefg" first stops after "ab cd" and then goes back
        // to "ab ", a count of 3. A word with no break before it has k reach 0 and stays cut where
        // the width ran out.
        int32_t k = n;
        while (k > 0 && text[k - 1] != ' ' && text[k - 1] != '-')
            k--;
        if (k > 0) n = k;
    }
    (void)dropSpace;
    return n;
}

void Text_DrawWrapped(const char *text, const BitmapFont *f, int32_t x, int32_t y, uint16_t colour,
                      int32_t bank, int align) {
    if (!text || !f) return;
    auto line = [&](const char *t, int32_t max, int32_t lx, int32_t ly) {
        if (bank < 0)
            Text_DrawLineMono(t, max, f, lx, ly, colour);
        else
            Text_DrawLineBank(t, max, f, lx, ly, bank);
    };
    if (g_gfx.wordWrap == 0) {
        aligned(text, f, x, y, align, [&](const char *t, int32_t lx, int32_t ly) { line(t, -1, lx, ly); });
        return;
    }
    // The wrap width is that of the whole clip rectangle, wherever x lies.
    int32_t width = g_target.clip.right - g_target.clip.left + 1;
    const char *p = text;
    while (*p && y - f->sizeH + 1 <= g_target.clip.bottom) {
        int32_t n = Text_FitCount(f, p, width, g_gfx.wordWrap == 2);
        int32_t drawn = n;
        // Mode 2 leaves one trailing space out of the drawing and the alignment, but p still moves
        // past it below.
        if (g_gfx.wordWrap == 2 && drawn > 0 && p[drawn - 1] == ' ') drawn--;
        line(p, drawn, line_start(f, p, drawn, x, align), y);
        p += n;
        // An empty line gives a count of 0, so stepping over the line feed is what moves the loop
        // on; the line still takes up its height.
        if (*p == '\n') p++;
        y += f->spacingY + f->sizeH;
    }
}

static void draw_aligned(const char *text, const BitmapFont *f, int32_t x, int32_t y, uint16_t colour,
                         int align) {
    // Bank -1 selects drawing in the colour.
    Text_DrawWrapped(text, f, x, y, colour, -1, align);
}

void Text_DrawLeft(const char *t, const BitmapFont *f, int32_t x, int32_t y, uint16_t c) {
    draw_aligned(t, f, x, y, c, TEXT_LEFT);
}
void Text_DrawRight(const char *t, const BitmapFont *f, int32_t x, int32_t y, uint16_t c) {
    draw_aligned(t, f, x, y, c, TEXT_RIGHT);
}
void Text_DrawCentre(const char *t, const BitmapFont *f, int32_t x, int32_t y, uint16_t c) {
    draw_aligned(t, f, x, y, c, TEXT_CENTRE);
}
void Text_DrawLeftBank(const char *t, const BitmapFont *f, int32_t x, int32_t y, int32_t bank) {
    // Text_DrawWrapped takes a negative bank to mean the plain colour, so it is swapped for
    // INT32_MAX, which Text_DrawLineBank rejects as out of range: nothing is drawn.
    Text_DrawWrapped(t, f, x, y, 0, bank < 0 ? INT32_MAX : bank, TEXT_LEFT);
}
void Text_DrawRightBank(const char *t, const BitmapFont *f, int32_t x, int32_t y, int32_t bank) {
    Text_DrawWrapped(t, f, x, y, 0, bank < 0 ? INT32_MAX : bank, TEXT_RIGHT);
}
void Text_DrawCentreBank(const char *t, const BitmapFont *f, int32_t x, int32_t y, int32_t bank) {
    Text_DrawWrapped(t, f, x, y, 0, bank < 0 ? INT32_MAX : bank, TEXT_CENTRE);
}

void Text_PrintfLeft(const BitmapFont *f, int32_t x, int32_t y, uint16_t colour, const char *format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    // Longer output is cut to 1023 characters and stays terminated.
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    Text_DrawLeft(buffer, f, x, y, colour);
}

void Text_PrintfRight(const BitmapFont *f, int32_t x, int32_t y, uint16_t colour, const char *format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    Text_DrawRight(buffer, f, x, y, colour);
}

void Text_PrintfLeftBank(const BitmapFont *f, int32_t x, int32_t y, int32_t bank, const char *format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    Text_DrawLeftBank(buffer, f, x, y, bank);
}

// Takes spaces and tabs from the width table like other characters, without tab stops, so the
// result can differ from line_width. Widths 5 and 6 with spacing 1 sum to 13 and return 12.
int32_t Text_Width(const BitmapFont *f, const char *line) {
    if (!f || !line) return 0;
    int32_t sum = 0;
    for (const char *p = line; *p && *p != '\n'; p++)
        sum += cw(f, (unsigned char)*p) + f->spacingX;
    return sum >= 1 ? sum - f->spacingX : sum;
}

// The last width is that of the text after the final line feed, so it is 0 when the text ends in
// one. Either output pointer may be null, and a null font or text gives zeros.
void Text_Extent(const BitmapFont *f, const char *text, int32_t *widest, int32_t *last) {
    int32_t w = 0, l = 0;
    if (f && text) {
        const char *line = text;
        while (true) {
            l = Text_Width(f, line);
            if (l > w) w = l;
            const char *nl = strchr(line, '\n');
            if (!nl) break;
            line = nl + 1;
        }
    }
    if (widest) *widest = w;
    if (last) *last = l;
}

void Text_SetWordWrap(int mode) {
    // Any other mode leaves the current setting unchanged.
    if (mode >= 0 && mode <= 2) g_gfx.wordWrap = mode;
}
