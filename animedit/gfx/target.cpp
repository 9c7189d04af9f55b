// Render targets, clipping, presentation and primitives.
#include "animedit/gfx/target.h"

#include <allegro.h>

#include <cmath>
#include <cstring>

#include "animedit/base/lib.h"
#include "animedit/data/paletteentry.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/gfx.h"

// Makes one sprite of a set the render target, draws lines, rectangles and pixels on it, and
// copies finished sprites to the display page. Target_Select caches the sprite's size, depth and
// clip in g_target, and the primitives work from that cache, so it has to run before them. For a
// sprite backed by an Allegro bitmap the clip is held twice, in g_target and in the bitmap,
// because some primitives write the pixels directly and others call Allegro. Presentation goes to
// g_gfx.drawPage and may flip pages; the 2x enlargers copy between two sprites and ignore the
// target.
TargetState g_target;

// ---- targets ----------------------------------------------------------------------------

SpriteSet *Bitmap_CreateSheet(int32_t width, int32_t height, int32_t depth, int32_t n) {
    if (width < 1 || height < 1 || n < 1) return nullptr;
    SpriteSet *set = SpriteSet_Create(n, 1);
    if (!set) return nullptr;
    for (int32_t i = 0; i < n; i++) {
        BITMAP *b = create_bitmap_ex(depth, width, height);
        if (!b) {
            SpriteSet_Free(set);
            return nullptr;
        }
        // Allegro takes inclusive corners here, hence the minus 1.
        set_clip_rect(b, 0, 0, width - 1, height - 1);
        // This is Allegro's global depth, which later create_bitmap calls use; the caller is left
        // with the new value.
        set_color_depth(depth);
        SpriteEntry s;
        int32_t bytes = width * height * Depth_BytesPerPixel(depth);
        if (!SpriteEntry_Init(&s, SPR_BITMAP, (uint8_t *)b, bytes, 0, width, height, depth, 0, 0)) {
            destroy_bitmap(b);
            SpriteSet_Free(set);
            return nullptr;
        }
        // Marks the entry as owner of the bitmap. Before this point a failure has to destroy the
        // bitmap directly; after it, SpriteEntry_Free is given the entry instead.
        s.ownsData = 1;
        if (!SpriteSet_AddSprite(set, &s, 0, i)) {
            SpriteEntry_Free(&s);
            SpriteSet_Free(set);
            return nullptr;
        }
    }
    return set;
}

SpriteSet *Bitmap_CreateEx(int32_t width, int32_t height, int32_t depth) {
    return Bitmap_CreateSheet(width, height, depth, 1);
}

SpriteSet *Bitmap_Create(int32_t width, int32_t height) {
    // g_gfx.depth is 0 until a mode has been set, and 16 bits is used then.
    return Bitmap_CreateSheet(width, height, g_gfx.depth ? g_gfx.depth : 16, 1);
}

void Bitmap_Destroy(SpriteSet *set) {
    if (!set) return;
    // Deselected first, since g_target would otherwise keep pointing at the freed set.
    if (g_target.set == set) Target_Select(nullptr, 0);
    SpriteSet_Free(set);
}

BITMAP *SpriteEntry_Bitmap(const SpriteEntry *s) {
    // data is a BITMAP only for this kind. Callers take the null returned for a raw sprite as the
    // sign to write its pixels themselves.
    return s && s->kind == SPR_BITMAP ? (BITMAP *)s->data : nullptr;
}

BITMAP *Target_BitmapOf(SpriteSet *set, int32_t index) {
    return SpriteEntry_Bitmap(SpriteSet_SpriteAt(set, index));
}

// A null set clears the target, after which bytesPerPixel is 0 and the 16-bit routines draw
// nothing. When the sprite is missing or of another kind the result is 0 and the previous target
// stays selected.
int Target_Select(SpriteSet *set, int32_t index) {
    if (!set) {
        memset(&g_target, 0, sizeof g_target);
        return 1;
    }
    SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    if (!s || (s->kind != SPR_RAW && s->kind != SPR_BITMAP)) return 0;
    g_target.set = set;
    g_target.index = index;
    g_target.width = s->width;
    g_target.height = s->height;
    g_target.depth = s->depth;
    g_target.bytesPerPixel = Depth_BytesPerPixel(s->depth);
    // The clip edges are inclusive, so a 320 x 240 sprite gets right 319 and bottom 239. Any clip
    // set earlier is lost on each selection, even of the same sprite.
    g_target.clip.left = 0;
    g_target.clip.top = 0;
    g_target.clip.right = s->width - 1;
    g_target.clip.bottom = s->height - 1;
    BITMAP *b = SpriteEntry_Bitmap(s);
    if (b) set_clip_rect(b, 0, 0, s->width - 1, s->height - 1);
    set_color_depth(s->depth);
    return 1;
}

// Memory bitmaps usually have no lock hooks, so a missing hook still counts as success; 0 means
// that there is no bitmap, as with a raw sprite.
static int acquire(BITMAP *b, bool on) {
    if (!b) return 0;
    if (b->vtable) {
        if (on && b->vtable->acquire) b->vtable->acquire(b);
        if (!on && b->vtable->release) b->vtable->release(b);
    }
    return 1;
}

int Target_Acquire(SpriteSet *set, int32_t index) {
    return acquire(Target_BitmapOf(set, index), true);
}
int Target_Release(SpriteSet *set, int32_t index) {
    return acquire(Target_BitmapOf(set, index), false);
}
int Target_AcquireCurrent() {
    return Target_Acquire(g_target.set, g_target.index);
}
int Target_ReleaseCurrent() {
    return Target_Release(g_target.set, g_target.index);
}

static uint8_t *target_pixels() {
    if (!g_target.set) return nullptr;
    return SpriteSet_Pixels(g_target.set, g_target.index);
}

// The null for pixels that are not two bytes wide is the guard that the 16-bit routines below rely
// on; they make no depth check of their own.
uint16_t *Target_Pixels16() {
    if (g_target.bytesPerPixel != 2) return nullptr;
    return (uint16_t *)target_pixels();
}

// ---- presentation -------------------------------------------------------------------------

static void set_page_clip(BITMAP *page, bool off) {
    // Clipping may be off only when the whole picture lies inside the page, because Allegro then
    // writes without bounds checks. The other branch must switch it on again, as the state stays
    // with the page between calls.
    if (off) {
        set_clip_state(page, FALSE);
    } else {
        set_clip_rect(page, 0, 0, page->w - 1, page->h - 1);
        set_clip_state(page, TRUE);
    }
}

static void present(BITMAP *b, int32_t depth, int32_t x, int32_t y) {
    BITMAP *page = g_gfx.drawPage ? g_gfx.drawPage : screen;
    if (!page) return;
    acquire_bitmap(page);
    // Allegro's own conversion follows the red and blue shifts that Gfx_SwapRedBlue16 exchanged.
    // Blit16To32 reads red from the top five bits regardless, so the colours come out in the right
    // order.
    if (depth == 16 && bitmap_color_depth(page) == 32 && g_gfx.swapRedBlue)
        Blit16To32(b, page, 0, 0, x, y, b->w, b->h);
    else
        blit(b, page, 0, 0, x, y, b->w, b->h);
    release_bitmap(page);
    // Flipping waits until the page is released. It also changes drawPage, so the next picture
    // goes to the other page.
    if (g_gfx.pageMode == 1 && g_gfx.autoFlip) Gfx_Flip();
}

void Target_PresentAt(SpriteSet *set, int32_t index, int32_t x, int32_t y) {
    SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    BITMAP *b = SpriteEntry_Bitmap(s);
    BITMAP *page = g_gfx.drawPage ? g_gfx.drawPage : screen;
    if (!b || !page) return;
    // On a 640-wide page, a 320-wide picture at x 100 ends at 420 and fits; at x 400 it would end
    // at 720 and needs clipping.
    bool fits = x >= 0 && y >= 0 && x + b->w <= page->w && y + b->h <= page->h;
    set_page_clip(page, fits);
    present(b, s->depth, x, y);
}

void Target_Present(SpriteSet *set, int32_t index) {
    SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    BITMAP *b = SpriteEntry_Bitmap(s);
    if (b) present(b, s->depth, 0, 0);
}

void Target_PresentStretched(SpriteSet *set, int32_t index) {
    SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    BITMAP *b = SpriteEntry_Bitmap(s);
    BITMAP *page = g_gfx.drawPage ? g_gfx.drawPage : screen;
    if (!b || !page) return;
    // Equal sizes need no scaling. Target_Present does its own flip, so returning here avoids a
    // second one.
    if (b->w == page->w && b->h == page->h) {
        Target_Present(set, index);
        return;
    }
    acquire_bitmap(page);
    if (s->depth == 16 && bitmap_color_depth(page) == 32 && g_gfx.swapRedBlue)
        StretchBlit16To32(b, page, 0, 0, b->w, b->h, 0, 0, page->w, page->h);
    else
        stretch_blit(b, page, 0, 0, b->w, b->h, 0, 0, page->w, page->h);
    release_bitmap(page);
    if (g_gfx.pageMode == 1 && g_gfx.autoFlip) Gfx_Flip();
}

static inline uint32_t to32(uint16_t c) {
    // Each channel moves to the top of its byte and the low bits stay 0, so white 0xFFFF becomes
    // 0xF8FCF8 and not 0xFFFFFF.
    return ((uint32_t)(c >> 11) << 19) | ((uint32_t)((c >> 5) & 63) << 10) | ((uint32_t)(c & 31) << 3);
}

static void dest_clip(BITMAP *d, int *cl, int *ct, int *cr, int *cb) {
    // Right and bottom are exclusive here, unlike in ClipRect, so the blitters compare with < and
    // not <=.
    if (d->clip) {
        *cl = d->cl;
        *ct = d->ct;
        *cr = d->cr; // exclusive
        *cb = d->cb;
    } else {
        *cl = 0;
        *ct = 0;
        *cr = d->w;
        *cb = d->h;
    }
}

// Expects a 16-bit source and a 32-bit destination and checks neither. The rectangle is cut first
// to the source and then to the destination clip, moving both origins together so that each pixel
// keeps its place.
void Blit16To32(BITMAP *source, BITMAP *dest, int sx, int sy, int dx, int dy, int w, int h) {
    if (!source || !dest) return;
    // clip to the source
    if (sx < 0) {
        // sx is negative here, so subtracting it moves dx right: sx -3, w 10, dx 5 become sx 0, w
        // 7, dx 8.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (sx + w > source->w) w = source->w - sx;
    if (sy + h > source->h) h = source->h - sy;
    int cl, ct, cr, cb;
    dest_clip(dest, &cl, &ct, &cr, &cb);
    // What is cut on the left must also be skipped in the source: dx -4 with w 10 and clip left 0
    // gives dx 0, w 6 and sx 4 higher.
    if (dx < cl) {
        w -= cl - dx;
        sx += cl - dx;
        dx = cl;
    }
    if (dy < ct) {
        h -= ct - dy;
        sy += ct - dy;
        dy = ct;
    }
    if (dx + w > cr) w = cr - dx;
    if (dy + h > cb) h = cb - dy;
    // A rectangle wholly outside leaves a width or height of zero or less.
    if (w < 1 || h < 1) return;
    bmp_select(dest);
    for (int r = 0; r < h; r++) {
        const uint16_t *src = (const uint16_t *)bmp_read_line(source, sy + r) + sx;
        // The address is asked for on each row, because Allegro may switch banks or lock per line;
        // the row start can't be derived from the previous one. Offsets are in bytes, hence x 4.
        uintptr_t line = bmp_write_line(dest, dy + r);
        for (int c = 0; c < w; c++)
            bmp_write32(line + (uintptr_t)(dx + c) * 4, to32(src[c]));
    }
    bmp_unwrite_line(dest);
}

void StretchBlit16To32(BITMAP *source, BITMAP *dest, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                       int dh) {
    if (!source || !dest || sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
    // A source rectangle that sticks out is refused and not trimmed, since trimming would change
    // the scale.
    if (sx < 0 || sy < 0 || sx + sw > source->w || sy + sh > source->h) return;
    int cl, ct, cr, cb;
    dest_clip(dest, &cl, &ct, &cr, &cb);
    bmp_select(dest);
    // Source positions advance by error counters instead of a division per pixel. With sw 2 and dw
    // 4, colErr reaches 4 after every second pixel, so the columns read are 0, 0, 1, 1. With sw 4
    // and dw 2 they are 0 and 2.
    int srow = sy, rowErr = 0;
    for (int r = 0; r < dh; r++) {
        int y = dy + r;
        if (y >= ct && y < cb) {
            const uint16_t *src = (const uint16_t *)bmp_read_line(source, srow);
            uintptr_t line = bmp_write_line(dest, y);
            int scol = sx, colErr = 0;
            for (int c = 0; c < dw; c++) {
                int x = dx + c;
                // Clipped columns are skipped but still advance the counter below, so the visible
                // part shows the same source columns as an unclipped draw.
                if (x >= cl && x < cr) bmp_write32(line + (uintptr_t)x * 4, to32(src[scol]));
                colErr += sw;
                // The bound holds scol on the last source column, so the read stays inside the
                // source rectangle after the final step.
                while (colErr >= dw && scol < sx + sw - 1) {
                    colErr -= dw;
                    scol++;
                }
            }
        }
        // Runs for clipped rows as well, so a picture that starts above the clip shows the correct
        // source row at its top edge.
        rowErr += sh;
        while (rowErr >= dh && srow < sy + sh - 1) {
            rowErr -= dh;
            srow++;
        }
    }
    bmp_unwrite_line(dest);
}

// ---- clipping ------------------------------------------------------------------------------

void Clip_Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Corners are inclusive and may come in either order. A rectangle wholly outside ends up
    // inverted, for example 700 to 639 on a 640-wide target, and the tests against g_target.clip
    // then let nothing through.
    if (x1 > x2) Int_Swap(&x1, &x2);
    if (y1 > y2) Int_Swap(&y1, &y2);
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > g_target.width - 1) x2 = g_target.width - 1;
    if (y2 > g_target.height - 1) y2 = g_target.height - 1;
    g_target.clip.left = x1;
    g_target.clip.top = y1;
    g_target.clip.right = x2;
    g_target.clip.bottom = y2;
    BITMAP *b = Target_BitmapOf(g_target.set, g_target.index);
    // Allegro's primitives clip by the bitmap's own rectangle, so it has to follow g_target.clip.
    if (b) set_clip_rect(b, x1, y1, x2, y2);
}

// Needs four values in the order left, top, right, bottom; a null pointer is not accepted.
void Clip_SetRect(const int32_t *rect) {
    Clip_Set(rect[0], rect[1], rect[2], rect[3]);
}

void Clip_Get(int32_t *left, int32_t *top, int32_t *right, int32_t *bottom) {
    if (left) *left = g_target.clip.left;
    if (top) *top = g_target.clip.top;
    if (right) *right = g_target.clip.right;
    if (bottom) *bottom = g_target.clip.bottom;
}

// ---- plain primitives ----------------------------------------------------------------------

static uint32_t plain_colour(uint32_t colour) {
    // The global effect works on 16-bit colours, so others pass unchanged. Apply it once per
    // drawing: Draw_Line hands its raw colour to Draw_HLine, which applies it there. The adding
    // and subtracting shapes don't use it.
    if (g_target.bytesPerPixel == 2) return Colour_ApplyGlobalEffect((uint16_t)colour);
    return colour;
}

static void write_pixel(uint8_t *px, int32_t x, int32_t y, uint32_t colour) {
    // Rows are packed without padding. At width 320 and two bytes, pixel (10, 2) is at (2 x 320 +
    // 10) x 2 = 1300. No bounds are checked, so callers clip first.
    uint8_t *p = px + ((size_t)y * g_target.width + x) * g_target.bytesPerPixel;
    switch (g_target.bytesPerPixel) {
    case 1:
        *p = (uint8_t)colour;
        break;
    case 2:
        *(uint16_t *)p = (uint16_t)colour;
        break;
    case 4:
        *(uint32_t *)p = colour;
        break;
    default:
        // Three-byte pixels have no integer type of their own; on a little-endian machine this
        // stores the low three bytes of the colour.
        memcpy(p, &colour, (size_t)g_target.bytesPerPixel);
        break;
    }
}

// Since Clip_Set keeps the clip within the target, a point that passes also has a valid pixel
// index.
static bool in_clip(int32_t x, int32_t y) {
    const ClipRect &c = g_target.clip;
    return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
}

void Target_Clear(uint32_t colour) {
    colour = plain_colour(colour);
    BITMAP *b = Target_BitmapOf(g_target.set, g_target.index);
    if (b) {
        clear_to_color(b, (int)colour);
        return;
    }
    // A raw sprite is filled entirely, whatever the clip.
    uint8_t *px = target_pixels();
    if (!px) return;
    for (int32_t y = 0; y < g_target.height; y++)
        for (int32_t x = 0; x < g_target.width; x++)
            write_pixel(px, x, y, colour);
}

void Target_PutPixel(int32_t x, int32_t y, uint32_t colour) {
    colour = plain_colour(colour);
    BITMAP *b = Target_BitmapOf(g_target.set, g_target.index);
    if (b) {
        // Allegro clips this by the bitmap's rectangle; the raw path below has to test the point
        // itself.
        putpixel(b, x, y, (int)colour);
        return;
    }
    uint8_t *px = target_pixels();
    if (!px || !in_clip(x, y)) return;
    write_pixel(px, x, y, colour);
}

void Target_AddPixel(int32_t x, int32_t y, uint16_t colour) {
    uint16_t *px = Target_Pixels16();
    if (!px || !in_clip(x, y)) return;
    uint16_t &d = px[(size_t)y * g_target.width + x];
    d = Rgb565_AddSat(d, colour);
}

void Target_InvertPixel(int32_t x, int32_t y) {
    uint16_t *px = Target_Pixels16();
    if (!px || !in_clip(x, y)) return;
    uint16_t &d = px[(size_t)y * g_target.width + x];
    // Flips every bit, so inverting the same pixel twice restores it: 0x001F becomes 0xFFE0 and
    // then 0x001F again.
    d = (uint16_t)~d;
}

// Blending kinds of the line and rectangle shapes.
enum Blend { B_SET, B_ADD, B_ADD_HALF, B_SUB, B_SUB_HALF };

// The half kinds halve the pixel already there, not the new colour, which goes in at full
// strength.
static inline uint16_t blend(Blend k, uint16_t d, uint16_t c) {
    switch (k) {
    case B_SET:
        return c;
    case B_ADD:
        return Rgb565_AddSat(d, c);
    case B_ADD_HALF:
        return Rgb565_AddSat(Rgb565_Half(d), c);
    case B_SUB:
        return Rgb565_SubSat(d, c);
    case B_SUB_HALF:
        return Rgb565_SubSat(Rgb565_Half(d), c);
    }
    return c;
}

// Both ends are drawn and may come in either order. Clipping happens once before the loop: with a
// clip of 0 to 319, a line from -5 to 10 writes the 11 pixels 0 to 10.
static void hline16(Blend k, int32_t x1, int32_t x2, int32_t y, uint16_t c) {
    uint16_t *px = Target_Pixels16();
    if (!px) return;
    if (x1 > x2) Int_Swap(&x1, &x2);
    const ClipRect &cl = g_target.clip;
    if (y < cl.top || y > cl.bottom || x2 < cl.left || x1 > cl.right) return;
    if (x1 < cl.left) x1 = cl.left;
    if (x2 > cl.right) x2 = cl.right;
    uint16_t *row = px + (size_t)y * g_target.width;
    for (int32_t x = x1; x <= x2; x++)
        row[x] = blend(k, row[x], c);
}

static void vline16(Blend k, int32_t x, int32_t y1, int32_t y2, uint16_t c) {
    uint16_t *px = Target_Pixels16();
    if (!px) return;
    if (y1 > y2) Int_Swap(&y1, &y2);
    const ClipRect &cl = g_target.clip;
    if (x < cl.left || x > cl.right || y2 < cl.top || y1 > cl.bottom) return;
    if (y1 < cl.top) y1 = cl.top;
    if (y2 > cl.bottom) y2 = cl.bottom;
    for (int32_t y = y1; y <= y2; y++) {
        uint16_t &d = px[(size_t)y * g_target.width + x];
        d = blend(k, d, c);
    }
}

// Top and bottom from x1 to x2, left and right from y1 to y2: a blending outline blends
// its corners twice.
static void rect16(Blend k, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t c) {
    hline16(k, x1, x2, y1, c);
    hline16(k, x1, x2, y2, c);
    vline16(k, x1, y1, y2, c);
    vline16(k, x2, y1, y2, c);
}

// Rows are limited here, while hline16 orders and clips the x range. Each pixel is visited once,
// so a blended fill is even, without the doubled corners of rect16.
static void fill16(Blend k, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t c) {
    if (y1 > y2) Int_Swap(&y1, &y2);
    const ClipRect &cl = g_target.clip;
    if (y1 < cl.top) y1 = cl.top;
    if (y2 > cl.bottom) y2 = cl.bottom;
    for (int32_t y = y1; y <= y2; y++)
        hline16(k, x1, x2, y, c);
}

void Draw_HLine(int32_t x1, int32_t x2, int32_t y, uint32_t colour) {
    if (g_target.bytesPerPixel == 2) {
        hline16(B_SET, x1, x2, y, (uint16_t)plain_colour(colour));
        return;
    }
    // At other depths the line needs an Allegro bitmap; on a raw sprite nothing is drawn.
    // Allegro's argument order is x1, y, x2.
    BITMAP *b = Target_BitmapOf(g_target.set, g_target.index);
    if (b) hline(b, x1, y, x2, (int)colour);
}

void Draw_VLine(int32_t x, int32_t y1, int32_t y2, uint32_t colour) {
    if (g_target.bytesPerPixel == 2) {
        vline16(B_SET, x, y1, y2, (uint16_t)plain_colour(colour));
        return;
    }
    BITMAP *b = Target_BitmapOf(g_target.set, g_target.index);
    if (b) vline(b, x, y1, y2, (int)colour);
}

// Treats the line as start + t x (dx, dy) and narrows t0 to t1 against the four clip edges, the
// Liang-Barsky method. With a clip from 0 to 319, a line from (-10, 5) to (30, 5) has dx 40,
// enters at t0 = 10 / 40 = 0.25 and becomes (0, 5) to (30, 5). When 0 is returned the ends are
// unchanged.
int Draw_LineClipped(float *x1, float *y1, float *x2, float *y2) {
    const ClipRect &c = g_target.clip;
    float L = (float)c.left, R = (float)c.right, T = (float)c.top, B = (float)c.bottom;
    auto code = [&](float x, float y) {
        return (x < L ? 1 : 0) | (x > R ? 2 : 0) | (y < T ? 4 : 0) | (y > B ? 8 : 0);
    };
    // Both ends beyond the same edge share a bit, so the line can't be visible.
    if (code(*x1, *y1) & code(*x2, *y2)) return 0;
    float dx = *x2 - *x1, dy = *y2 - *y1;
    float p[4] = {-dx, dx, -dy, dy};
    float q[4] = {*x1 - L, R - *x1, *y1 - T, B - *y1};
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 4; i++) {
        // The line runs parallel to this edge: it is either outside for its whole length or not
        // limited by it. Dividing by p would fail here.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return 0;
            continue;
        }
        float t = q[i] / p[i];
        // A negative p means the line enters across this edge and raises t0; a positive one means
        // it leaves and lowers t1.
        if (p[i] < 0.0f) {
            if (t > t0) t0 = t;
        } else {
            if (t < t1) t1 = t;
        }
    }
    // Entering after leaving means that the line passes a corner of the clip without touching it.
    if (t0 > t1) return 0;
    float ax = *x1 + t0 * dx, ay = *y1 + t0 * dy, bx = *x1 + t1 * dx, by = *y1 + t1 * dy;
    // Rounding can push a computed end slightly past an edge, so it is pulled back before callers
    // cut it to an integer.
    auto limit = [](float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; };
    *x1 = limit(ax, L, R);
    *y1 = limit(ay, T, B);
    *x2 = limit(bx, L, R);
    *y2 = limit(by, T, B);
    return 1;
}

// Bresenham's algorithm with both ends drawn. Swapping the ends makes dx zero or more, so only y
// needs a direction.
void Draw_LineSpans(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour) {
    uint16_t *px = Target_Pixels16();
    if (!px) return;
    if (x1 > x2) {
        Int_Swap(&x1, &x2);
        Int_Swap(&y1, &y2);
    }
    int32_t dx = x2 - x1, dy = y2 - y1, sy = dy < 0 ? -1 : 1;
    int32_t ady = dy < 0 ? -dy : dy;
    auto plot = [&](int32_t x, int32_t y) {
        if (in_clip(x, y)) px[(size_t)y * g_target.width + x] = colour;
    };
    int32_t x = x1, y = y1;
    if (dx >= ady) {
        // d is kept doubled so that it stays an integer. From (0, 0) to (4, 2) it starts at 0, and
        // the pixels are (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
        int32_t d = 2 * ady - dx;
        for (int32_t i = 0; i <= dx; i++) {
            plot(x, y);
            if (d > 0) {
                y += sy;
                d -= 2 * dx;
            }
            d += 2 * ady;
            x++;
        }
    } else {
        // Steeper lines swap the roles: one pixel per row, with x moving when d is positive.
        int32_t d = 2 * dx - ady;
        for (int32_t i = 0; i <= ady; i++) {
            plot(x, y);
            if (d > 0) {
                x++;
                d -= 2 * ady;
            }
            d += 2 * dx;
            y += sy;
        }
    }
}

void Draw_Line(float x1, float y1, float x2, float y2, uint32_t colour) {
    // Compared after cutting to integers, so a line from y 5.2 to 5.9 counts as horizontal. These
    // two cases also work on bitmaps of other depths, while a slanted line needs two-byte pixels.
    if ((int32_t)y1 == (int32_t)y2) {
        Draw_HLine((int32_t)x1, (int32_t)x2, (int32_t)y1, colour);
        return;
    }
    if ((int32_t)x1 == (int32_t)x2) {
        Draw_VLine((int32_t)x1, (int32_t)y1, (int32_t)y2, colour);
        return;
    }
    // Clipping first also keeps the loop in Draw_LineSpans to the visible length, however far away
    // the ends are.
    if (!Draw_LineClipped(&x1, &y1, &x2, &y2)) return;
    Draw_LineSpans((int32_t)x1, (int32_t)y1, (int32_t)x2, (int32_t)y2, (uint16_t)plain_colour(colour));
}

void Draw_Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    BITMAP *b = Target_BitmapOf(g_target.set, g_target.index);
    if (b) {
        rect(b, x1, y1, x2, y2, (int)plain_colour(colour));
        return;
    }
    // The raw colour is passed on, because Draw_Line applies the global effect itself. Corners are
    // written twice, which changes nothing for a plain colour.
    Draw_Line((float)x1, (float)y1, (float)x1, (float)y2, colour);
    Draw_Line((float)x1, (float)y2, (float)x2, (float)y2, colour);
    Draw_Line((float)x2, (float)y2, (float)x2, (float)y1, colour);
    Draw_Line((float)x2, (float)y1, (float)x1, (float)y1, colour);
}

void Draw_RectFill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    BITMAP *b = Target_BitmapOf(g_target.set, g_target.index);
    if (b) {
        rectfill(b, x1, y1, x2, y2, (int)plain_colour(colour));
        return;
    }
    uint8_t *px = target_pixels();
    if (!px) return;
    colour = plain_colour(colour);
    if (x1 > x2) Int_Swap(&x1, &x2);
    if (y1 > y2) Int_Swap(&y1, &y2);
    const ClipRect &c = g_target.clip;
    // With the rectangle limited here the loop needs no test per pixel. One wholly to the right,
    // 400 to 500 against a clip edge of 319, becomes 400 to 319 and the loop doesn't run.
    x1 = Int_Max(x1, c.left);
    y1 = Int_Max(y1, c.top);
    x2 = Int_Min(x2, c.right);
    y2 = Int_Min(y2, c.bottom);
    for (int32_t y = y1; y <= y2; y++)
        for (int32_t x = x1; x <= x2; x++)
            write_pixel(px, x, y, colour);
}

// ---- blending shapes -----------------------------------------------------------------------

#define TK_BLEND_SHAPES(Suffix, Kind)                                                                        \
    void Draw_HLine##Suffix(int32_t x1, int32_t x2, int32_t y, uint16_t c) {                                 \
        hline16(Kind, x1, x2, y, c);                                                                         \
    }                                                                                                        \
    void Draw_VLine##Suffix(int32_t x, int32_t y1, int32_t y2, uint16_t c) {                                 \
        vline16(Kind, x, y1, y2, c);                                                                         \
    }                                                                                                        \
    void Draw_Rect##Suffix(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t c) {                     \
        rect16(Kind, x1, y1, x2, y2, c);                                                                     \
    }                                                                                                        \
    void Draw_RectFill##Suffix(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t c) {                 \
        fill16(Kind, x1, y1, x2, y2, c);                                                                     \
    }

// Each line defines four functions, for example Draw_HLineAdd, Draw_VLineAdd, Draw_RectAdd and
// Draw_RectFillAdd. They draw only on targets with two-byte pixels.
TK_BLEND_SHAPES(Add, B_ADD)
TK_BLEND_SHAPES(AddHalf, B_ADD_HALF)
TK_BLEND_SHAPES(Sub, B_SUB)
TK_BLEND_SHAPES(SubHalf, B_SUB_HALF)

// ---- 2x enlargers --------------------------------------------------------------------------

enum { ENLARGE_SOURCE_WIDTH = 320 };

// Shared check of the enlargers; the same index picks the sprite in both sets. The destination
// must be exactly twice as wide, because the loops use 2 x w as its row length. It may be higher
// than needed, and the extra rows stay untouched. The outputs are valid only when the result is
// true.
static bool enlarge_pair(SpriteSet *source, int32_t index, SpriteSet *dest, const uint16_t **src,
                         uint16_t **dst, int32_t *w, int32_t *h) {
    SpriteEntry *s = SpriteSet_SpriteAt(source, index);
    SpriteEntry *d = SpriteSet_SpriteAt(dest, index);
    if (!s || !d || s->depth != 16 || d->depth != 16) return false;
    if (s->width != ENLARGE_SOURCE_WIDTH || d->width != 2 * s->width || d->height < 2 * s->height)
        return false;
    *src = (const uint16_t *)SpriteSet_Pixels(source, index);
    *dst = (uint16_t *)SpriteSet_Pixels(dest, index);
    *w = s->width;
    *h = s->height;
    return *src && *dst;
}

void Enlarge2x_Double(SpriteSet *source, int32_t index, SpriteSet *dest) {
    const uint16_t *s;
    uint16_t *d;
    int32_t w, h;
    if (!enlarge_pair(source, index, dest, &s, &d, &w, &h)) return;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint16_t c = s[y * w + x];
            // Top left of the 2 x 2 block for this pixel. With w 320, pixel (5, 3) starts at 6 x
            // 640 + 10 = 3850, and the block is 3850, 3851, 4490 and 4491.
            uint16_t *o = d + (size_t)(2 * y) * (2 * w) + 2 * x;
            o[0] = o[1] = o[2 * w] = o[2 * w + 1] = c;
        }
}

void Enlarge2x_Lines(SpriteSet *source, int32_t index, SpriteSet *dest) {
    const uint16_t *s;
    uint16_t *d;
    int32_t w, h;
    if (!enlarge_pair(source, index, dest, &s, &d, &w, &h)) return;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint16_t *o = d + (size_t)(2 * y) * (2 * w) + 2 * x;
            // Only the upper row of each pair is written. The lower one keeps what the destination
            // held, so it has to be cleared beforehand for dark scan lines.
            o[0] = o[1] = s[y * w + x];
        }
}

void Enlarge2x_Edges(SpriteSet *source, int32_t index, SpriteSet *dest) {
    const uint16_t *s;
    uint16_t *d;
    int32_t w, h;
    if (!enlarge_pair(source, index, dest, &s, &d, &w, &h)) return;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint16_t c = s[y * w + x];
            uint16_t *o = d + (size_t)(2 * y) * (2 * w) + 2 * x;
            o[0] = o[1] = o[2 * w] = o[2 * w + 1] = c;
            // The last row has no pixel below and stays simply doubled.
            if (y + 1 >= h) continue;
            uint16_t below = s[(y + 1) * w + x];
            // When the left neighbour and the pixel below share a colour, the lower left corner
            // takes it, which fills the step of a diagonal edge. The next line does the same on
            // the right; the upper two pixels keep c.
            if (x > 0 && s[y * w + x - 1] == below) o[2 * w] = below;
            if (x + 1 < w && s[y * w + x + 1] == below) o[2 * w + 1] = below;
        }
}

void Enlarge2x_Smooth(SpriteSet *source, int32_t index, SpriteSet *dest) {
    const uint16_t *s;
    uint16_t *d;
    int32_t w, h;
    if (!enlarge_pair(source, index, dest, &s, &d, &w, &h)) return;
    // The mask removes the bits that the shift moves into the neighbouring channel. A full
    // five-bit channel of 31 becomes 7 and a full green of 63 becomes 15.
    auto quarter = [](uint16_t c) { return (uint16_t)((c >> 2) & 0x39E7); };
    auto mix = [&](uint16_t c, bool hasA, uint16_t a, bool hasB, uint16_t b) {
        // At a border the neighbour that exists counts twice, and with neither the pixel itself
        // stands in, so edges don't darken towards black.
        if (!hasA && !hasB)
            a = b = c;
        else if (!hasA)
            a = b;
        else if (!hasB)
            b = a;
        return (uint16_t)(Rgb565_Half(c) + quarter(a) + quarter(b));
    };
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint16_t c = s[y * w + x];
            bool hl = x > 0, hr = x + 1 < w, hu = y > 0, hd = y + 1 < h;
            // The 0 for a missing neighbour is only a filler; black is also 0, so mix needs the
            // flags to tell them apart.
            uint16_t l = hl ? s[y * w + x - 1] : 0, r = hr ? s[y * w + x + 1] : 0;
            uint16_t u = hu ? s[(y - 1) * w + x] : 0, dn = hd ? s[(y + 1) * w + x] : 0;
            uint16_t *o = d + (size_t)(2 * y) * (2 * w) + 2 * x;
            // Each output pixel blends c with the two neighbours that its corner faces: left and
            // up here, then up and right, left and down, down and right.
            o[0] = mix(c, hl, l, hu, u);
            o[1] = mix(c, hu, u, hr, r);
            o[2 * w] = mix(c, hl, l, hd, dn);
            o[2 * w + 1] = mix(c, hd, dn, hr, r);
        }
}
