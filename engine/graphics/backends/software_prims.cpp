// Software render primitives of the software-drawing backends (render modes 0 and 1): clear, pixel, line,
// rectangle outline and filled rectangle, plain and blended, drawn into the current target's pixel memory and
// clipped to the clip rectangle (x from x1 to x2 - 1, y from y1 to y2 - 1).
#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/graphics/palette.h"
#include "engine/graphics/backends/software.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/satmath.h"

namespace {

// Where the current target's pixels lie, fetched anew by each primitive and not kept between
// calls. When rows is set, rows[y] is the byte offset of row y from base; otherwise rows are pitch
// bytes apart.
struct Target {
    uint8_t *base;
    const int32_t *rows;
    int pitch;
    int bpp;
};

// When false, t is not complete and the caller must return without drawing.
bool target(Target &t) {
    if (!Render_TargetPixels(&t.base, &t.rows, &t.pitch)) return false;
    t.bpp = g_RenderTarget.bytesPerPixel;
    return true;
}
// The blends, lines and fills work on RGB565 words, so they draw nothing at any other depth;
// swClear and swPixel use target() and handle 1, 2 and 4 bytes themselves.
bool target16(Target &t) {
    return target(t) && t.bpp == 2;
}

inline uint8_t *rowPtr(const Target &t, int y) {
    // y is not checked here, so callers clip first. The cast makes the product pointer-sized
    // instead of int.
    return t.base + (t.rows ? t.rows[y] : static_cast<ptrdiff_t>(y) * t.pitch);
}
inline uint16_t *px16(const Target &t, int x, int y) {
    return reinterpret_cast<uint16_t *>(rowPtr(t, y)) + x;
}

// The global palette effect on a primitive colour (16-bit targets).
inline uint32_t effect(uint32_t c) {
    if (g_RenderTarget.bytesPerPixel != 2) return c;
    return PalFX_ApplyToRGB565(static_cast<uint16_t>(c));
}

// Each channel is summed in its own variable, in place, so a carry cannot spill into the next
// channel before it is capped. Green 0x0400 + 0x0400 gives 0x0800, which is red's lowest bit; the
// cap turns it into 0x07E0.
inline uint16_t blendAdd(uint32_t d, uint32_t s) {
    uint32_t r = (d & 0xF800) + (s & 0xF800);
    uint32_t g = (d & 0x07E0) + (s & 0x07E0);
    uint32_t b = (d & 0x001F) + (s & 0x001F);
    if (r > 0xF800) r = 0xF800;
    if (g > 0x07E0) g = 0x07E0;
    if (b > 0x001F) b = 0x001F;
    return static_cast<uint16_t>(r | g | b);
}
inline uint16_t blendHalf(uint32_t d, uint32_t s) {
    // Only the destination is halved; the source is added at full strength. The shift drops each
    // channel's low bit into the top bit of the channel below, and the mask clears bits 15, 10 and
    // 4 to remove them: 0xFFFF becomes 0x7FFF, then 0x7BEF.
    return blendAdd((d >> 1) & 0x7BEF, s);
}
inline uint16_t blendSub(uint32_t d, uint32_t s) {
    // Signed, because the source may exceed the destination: 0x0800 - 0x1000 is negative and
    // becomes 0 instead of wrapping into other channels.
    int32_t r = static_cast<int32_t>(d & 0xF800) - static_cast<int32_t>(s & 0xF800);
    int32_t g = static_cast<int32_t>(d & 0x07E0) - static_cast<int32_t>(s & 0x07E0);
    int32_t b = static_cast<int32_t>(d & 0x001F) - static_cast<int32_t>(s & 0x001F);
    return static_cast<uint16_t>((r < 0 ? 0 : r) | (g < 0 ? 0 : g) | (b < 0 ? 0 : b));
}

// B_SET overwrites; the other three read the destination, so covering a pixel twice changes the
// result.
enum Blend { B_SET, B_ADD, B_HALF, B_SUB };

inline void apply(uint16_t *p, uint32_t c, Blend mode) {
    switch (mode) {
    case B_SET:
        *p = static_cast<uint16_t>(c);
        break;
    case B_ADD:
        *p = blendAdd(*p, c);
        break;
    case B_HALF:
        *p = blendHalf(*p, c);
        break;
    case B_SUB:
        *p = blendSub(*p, c);
        break;
    }
}

// For single pixels this is the only bounds check before the write, so the clip rectangle must
// itself lie inside the target.
inline bool insideClip(int x, int y) {
    const RenderClip &c = g_RenderClip;
    return x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
}

// Horizontal run from min(x) to max(x) at row y, clamped to the clip.
void hspan(const Target &t, int xa, int xb, int y, uint32_t c, Blend mode) {
    const RenderClip &cl = g_RenderClip;
    if (y < cl.y1 || y >= cl.y2) return;
    // The tests below take xa as the left end, so the swap comes first.
    if (xa > xb) std::swap(xa, xb);
    if (xb < cl.x1 || xa >= cl.x2) return;
    xa = std::max(xa, cl.x1);
    // xb is drawn but cl.x2 is not, hence the - 1: with a clip from 10 to 20, a run from 5 to 25
    // draws pixels 10 to 19.
    xb = std::min(xb, cl.x2 - 1);
    uint16_t *p = px16(t, xa, y);
    for (int x = xa; x <= xb; ++x, ++p)
        apply(p, c, mode);
}
void vspan(const Target &t, int x, int ya, int yb, uint32_t c, Blend mode) {
    const RenderClip &cl = g_RenderClip;
    if (x < cl.x1 || x >= cl.x2) return;
    if (ya > yb) std::swap(ya, yb);
    if (yb < cl.y1 || ya >= cl.y2) return;
    ya = std::max(ya, cl.y1);
    yb = std::min(yb, cl.y2 - 1);
    // The address is worked out again for each row, since a row table need not space the rows
    // evenly.
    for (int y = ya; y <= yb; ++y)
        apply(px16(t, x, y), c, mode);
}

// Both corners are included and may come in either order: (4, 3) to (2, 2) fills three columns by
// two rows.
void fillRect(int x1, int y1, int x2, int y2, uint32_t c, Blend mode) {
    Target t;
    if (!target16(t)) return;
    const RenderClip &cl = g_RenderClip;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 < cl.x1 || x1 >= cl.x2 || y2 < cl.y1 || y1 >= cl.y2) return;
    x1 = std::max(x1, cl.x1);
    x2 = std::min(x2, cl.x2 - 1);
    y1 = std::max(y1, cl.y1);
    y2 = std::min(y2, cl.y2 - 1);
    for (int y = y1; y <= y2; ++y) {
        uint16_t *p = px16(t, x1, y);
        // Plain fills get a loop of their own, which spares them the switch in apply for each
        // pixel.
        if (mode == B_SET) {
            for (int x = x1; x <= x2; ++x)
                *p++ = static_cast<uint16_t>(c);
        } else {
            for (int x = x1; x <= x2; ++x, ++p)
                apply(p, c, mode);
        }
    }
}

// Four edges with a blend (corner pixels receive it twice).
void rectBlend(int x1, int y1, int x2, int y2, uint32_t c, Blend mode) {
    Target t;
    if (!target16(t)) return;
    hspan(t, x1, x2, y1, c, mode);
    hspan(t, x1, x2, y2, c, mode);
    vspan(t, x1, y1, y2, c, mode);
    vspan(t, x2, y1, y2, c, mode);
}

// ---------------------------------------------------------------- members --

void swClear(uint32_t colour) {
    const uint32_t c = effect(colour);
    SDL_Surface *s = g_RenderTarget.set ? RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index)
                                        : g_Video.screen;
    if (s) {
        SDL_FillRect(s, nullptr, c); // limited to the surface's clip rectangle
        return;
    }
    // With no surface, the memory is filled by hand over the target's full width and height,
    // regardless of g_RenderClip.
    Target t;
    if (!target(t)) return;
    const int w = g_RenderTarget.width, h = g_RenderTarget.height;
    for (int y = 0; y < h; ++y) {
        uint8_t *r = rowPtr(t, y);
        switch (t.bpp) {
        case 1:
            memset(r, static_cast<int>(c & 0xFF), static_cast<size_t>(w));
            break;
        case 2: {
            uint16_t *p = reinterpret_cast<uint16_t *>(r);
            // Counts pixels up to the width, not the pitch, so padding at the end of a row is left
            // alone.
            for (int x = 0; x < w; ++x)
                p[x] = static_cast<uint16_t>(c);
            break;
        }
        case 4: {
            uint32_t *p = reinterpret_cast<uint32_t *>(r);
            for (int x = 0; x < w; ++x)
                p[x] = c;
            break;
        }
        default:
            return;
        }
    }
}

void swPixel(int x, int y, uint32_t colour) {
    if (!insideClip(x, y)) return;
    Target t;
    if (!target(t)) return;
    const uint32_t c = effect(colour);
    uint8_t *r = rowPtr(t, y);
    switch (t.bpp) {
    case 1:
        r[x] = static_cast<uint8_t>(c);
        break;
    case 2:
        reinterpret_cast<uint16_t *>(r)[x] = static_cast<uint16_t>(c);
        break;
    case 4:
        reinterpret_cast<uint32_t *>(r)[x] = c;
        break;
    default:
        break;
    }
}

void swPixelAdd(int x, int y, uint32_t colour) {
    if (!insideClip(x, y)) return;
    Target t;
    if (!target16(t)) return;
    uint16_t *p = px16(t, x, y);
    *p = blendAdd(*p, effect(colour));
}

// Flips all 16 bits, so a second call on the same pixel restores it.
void swPixelInvert(int x, int y) {
    if (!insideClip(x, y)) return;
    Target t;
    if (!target16(t)) return;
    uint16_t *p = px16(t, x, y);
    *p = static_cast<uint16_t>(~*p);
}

enum { OUT_LEFT = 1, OUT_RIGHT = 2, OUT_ABOVE = 4, OUT_BELOW = 8 };
// 0 means inside. With cl.x2 at 320 the last column is 319, so x = 320 already gives OUT_RIGHT.
int outcode(int x, int y) {
    const RenderClip &c = g_RenderClip;
    int o = 0;
    if (x < c.x1) o |= OUT_LEFT;
    if (x > c.x2 - 1) o |= OUT_RIGHT;
    if (y < c.y1) o |= OUT_ABOVE;
    if (y > c.y2 - 1) o |= OUT_BELOW;
    return o;
}

// Ends become whole pixels first. Horizontal and vertical lines go to the spans, which clip
// themselves; the others are clipped here and then stepped without further tests.
void swLine(float fx1, float fy1, float fx2, float fy2, uint32_t colour) {
    Target t;
    if (!target16(t)) return;
    const RenderClip &cl = g_RenderClip;
    // The clamping below needs at least one column and one row to clamp to.
    if (cl.width <= 0 || cl.height <= 0) return;
    const uint32_t c = effect(colour);
    int x1 = SatTrunc(fx1), y1 = SatTrunc(fy1), x2 = SatTrunc(fx2), y2 = SatTrunc(fy2);
    if (y1 == y2) {
        hspan(t, x1, x2, y1, c, B_SET);
        return;
    }
    if (x1 == x2) {
        vspan(t, x1, y1, y2, c, B_SET);
        return;
    }
    const int o1 = outcode(x1, y1), o2 = outcode(x2, y2);
    // Both ends lie beyond the same edge, so no part of the line can be visible.
    if (o1 & o2) return;
    if (o1 | o2) {
        // Parametric clipping against x = x1, x = x2 - 1, y = y1, y = y2 - 1.
        const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
        // The point at t (0 at the start, 1 at the end) is within edge i while p[i] * t <= q[i],
        // in the order left, right, top, bottom. Negative p means the line enters across that
        // edge, positive that it leaves.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {static_cast<double>(x1) - cl.x1, static_cast<double>(cl.x2 - 1) - x1,
                             static_cast<double>(y1) - cl.y1, static_cast<double>(cl.y2 - 1) - y1};
        double tE = 0.0, tL = 1.0;
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0) return;
                continue;
            }
            const double tt = q[i] / p[i];
            // A crossing outside the segment sets no limit. Where it would mean the whole line is
            // outside, both ends are beyond one edge and the o1 & o2 test has already returned.
            if (tt < 0.0 || tt > 1.0) continue;
            if (p[i] < 0.0)
                tE = std::max(tE, tt);
            else
                tL = std::min(tL, tt);
        }
        // The line leaves before it enters, so it passes a corner. With a clip from 0 to 10 on
        // both axes, (-6, 4) to (4, -6) enters at the left at t = 0.6 but has crossed the top at
        // 0.4.
        if (tE > tL) return;
        const double sx = x1, sy = y1;
        // Both new ends are measured from the original start, so x1 and y1 must not change until
        // all four values are found. For (-10, 0) to (10, 10) with the left edge at 0, tE is 0.5
        // and the start becomes (0, 5).
        int nx1 = static_cast<int>(std::lround(sx + tE * dx)),
            ny1 = static_cast<int>(std::lround(sy + tE * dy));
        int nx2 = static_cast<int>(std::lround(sx + tL * dx)),
            ny2 = static_cast<int>(std::lround(sy + tL * dy));
        auto clampX = [&](int v) { return std::min(std::max(v, cl.x1), cl.x2 - 1); };
        auto clampY = [&](int v) { return std::min(std::max(v, cl.y1), cl.y2 - 1); };
        // The loops below write without a clip test, so rounding must not leave an end outside.
        x1 = clampX(nx1);
        y1 = clampY(ny1);
        x2 = clampX(nx2);
        y2 = clampY(ny2);
        // A segment that only grazed a corner may have ended up outside after rounding.
        if (outcode(x1, y1) || outcode(x2, y2)) return;
    }
    // Bresenham along the major axis, starting at (x1, y1).
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int x = x1, y = y1;
    if (dx >= dy) {
        // The error is kept doubled to stay in integers. From (0, 0) to (5, 2) it starts at -1,
        // and y steps after the pixels at x = 1 and x = 3, giving rows 0, 0, 1, 1, 2, 2.
        int err = 2 * dy - dx;
        // The <= draws both end pixels, dx + 1 in all.
        for (int i = 0; i <= dx; ++i) {
            *px16(t, x, y) = static_cast<uint16_t>(c);
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        // Steep lines swap the roles and advance y each time, so no row is skipped.
        int err = 2 * dx - dy;
        for (int i = 0; i <= dy; ++i) {
            *px16(t, x, y) = static_cast<uint16_t>(c);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

// Handles horizontal and vertical lines only; a slanting one leaves the target unchanged. The ends
// are compared as floats, before truncation.
void swLineAdd(float x1, float y1, float x2, float y2, uint32_t colour) {
    Target t;
    if (!target16(t)) return;
    if (y1 == y2)
        hspan(t, SatTrunc(x1), SatTrunc(x2), SatTrunc(y1), colour, B_ADD);
    else if (x1 == x2)
        vspan(t, SatTrunc(x1), SatTrunc(y1), SatTrunc(y2), colour, B_ADD);
}

void swRect(int x1, int y1, int x2, int y2, uint32_t colour) {
    const float a = static_cast<float>(x1), b = static_cast<float>(y1), c = static_cast<float>(x2),
                d = static_cast<float>(y2);
    // The colour is passed on as given because swLine applies the palette effect; doing it here
    // too would apply it twice. Corners are drawn by two edges, which is harmless for a plain
    // write.
    swLine(a, b, a, d, colour);
    swLine(a, d, c, d, colour);
    swLine(c, d, c, b, colour);
    swLine(c, b, a, b, colour);
}
void swRectAdd(int x1, int y1, int x2, int y2, uint32_t colour) {
    rectBlend(x1, y1, x2, y2, colour, B_ADD);
}
void swRectWeighted(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha) {
    (void)srcAlpha;
    // The destination weight only selects a blend: 129 and up keeps the destination whole, 128 and
    // below halves it. The source is added in full either way.
    rectBlend(x1, y1, x2, y2, colour, dstAlpha > 128 ? B_ADD : B_HALF);
}
void swRectSub(int x1, int y1, int x2, int y2, uint32_t colour) {
    rectBlend(x1, y1, x2, y2, colour, B_SUB);
}

void swFill(int x1, int y1, int x2, int y2, uint32_t colour) {
    // The effect is applied here, not in fillRect, which the blended fills share and hand their
    // colour unchanged.
    fillRect(x1, y1, x2, y2, effect(colour), B_SET);
}
void swFillAdd(int x1, int y1, int x2, int y2, uint32_t colour) {
    fillRect(x1, y1, x2, y2, colour, B_ADD);
}
void swFillWeighted(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha) {
    (void)srcAlpha;
    // Same threshold as swRectWeighted, so an outline and a fill with equal weights blend alike.
    fillRect(x1, y1, x2, y2, colour, dstAlpha > 128 ? B_ADD : B_HALF);
}
void swFillSub(int x1, int y1, int x2, int y2, uint32_t colour) {
    fillRect(x1, y1, x2, y2, colour, B_SUB);
}

} // namespace

// Sets the drawing members only; whatever else the table holds stays as it was.
void SoftwareBackend_FillPrimitives(RenderBackend *t) {
    t->Clear = swClear;
    t->Pixel = swPixel;
    t->PixelAdd = swPixelAdd;
    t->PixelInvert = swPixelInvert;
    t->Line = swLine;
    t->LineAdd = swLineAdd;
    t->Rect = swRect;
    t->RectAdd = swRectAdd;
    t->RectWeighted = swRectWeighted;
    t->RectSub = swRectSub;
    t->Fill = swFill;
    t->FillAdd = swFillAdd;
    t->FillWeighted = swFillWeighted;
    t->FillSub = swFillSub;
    // Written explicitly so that a table filled before keeps no older function; callers must test
    // for null before reading back.
    t->ReadScreen = nullptr;
}
