// Software sprite blitters. One template per geometry (unscaled, scaled, rotated) and one
// small pixel rule per blend mode; every member is an instance, so the inner loops carry
// neither flip tests nor calls.
#include "animedit/gfx/blit.h"

#include <cmath>
#include <cstring>

#include "animedit/base/lib.h"
#include "animedit/data/paletteentry.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/draw.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/target.h"

namespace {

// ---- pixel rules -----------------------------------------------------------------------------

struct Plain {
    // Colours in target format, indexed by the pixel byte. Entry 0 is never shown, because pixel
    // value 0 stands for transparent here; the target word is then written back with its own
    // value.
    const uint16_t *t;
    // a select rather than a branch: transparent pixels come in no predictable order
    void operator()(uint16_t &d, uint8_t i) const { d = i ? t[i] : d; }
};
// Unlike Plain it has no transparent value: pixel 0 is painted with t[0], so the sprite's whole
// clipped rectangle is covered.
struct Opaque {
    const uint16_t *t;
    void operator()(uint16_t &d, uint8_t i) const { d = t[i]; }
};
// Pixel 0 leaves the target alone; other values add their colour to what is already there, so the
// result depends on the order in which overlapping sprites are drawn.
struct Add {
    const uint16_t *t;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = Rgb565_AddSat(d, t[i]);
    }
};
struct Sub {
    const uint16_t *t;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = Rgb565_SubSat(d, t[i]);
    }
};
// Subtracts the same colour k for each non-zero pixel, so the pixel value serves only as a mask.
// That is why its callers ask get_source for no palette, and why they return early for k = 0,
// which would change nothing.
struct Shadow {
    uint16_t k;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = Rgb565_SubSat(d, k);
    }
};
// Also uses the pixel value as a mask, but overwrites the target with k instead of darkening it.
struct Mono {
    uint16_t k;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = k;
    }
};

// Alpha rules over the draw's own source table t (factor S applied already).
inline uint16_t scale_channels(uint16_t d, int64_t f) {
    // Each channel is multiplied where it stands, and the second mask drops the fraction bits that
    // would otherwise fall into the channel below. With d = 0xF800 and f = 64 the shifted product
    // is 0x3E00 and the mask leaves 0x3800, red 31 becoming 7. For f from 0 to 256 a channel
    // cannot grow out of its own bits.
    int64_t r = (((int64_t)(d & 0xF800) * f) >> 8) & 0xF800;
    int64_t g = (((int64_t)(d & 0x07E0) * f) >> 8) & 0x07E0;
    int64_t b = (((int64_t)(d & 0x001F) * f) >> 8) & 0x001F;
    return (uint16_t)(r | g | b);
}
// With D = 0 the target contributes nothing, so the scaled source colour simply replaces it and
// the old value need not be scaled.
struct AlphaSet { // D = 0
    const uint16_t *t;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = t[i];
    }
};
// A plain integer addition is enough: with S + D at most 256 the two scaled parts of a channel
// cannot exceed its maximum, so nothing carries into the neighbouring channel. This holds only if
// t was already scaled by the same S.
struct AlphaHalf { // D = 128, S + D at most 256
    const uint16_t *t;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = (uint16_t)(Rgb565_Half(d) + t[i]);
    }
};
// Same no-carry argument as AlphaHalf, for a general D. With S = 64 and D = 192 a full red of 31
// on both sides gives 7 + 23 = 30, still within five bits.
struct AlphaMul { // other D, S + D at most 256
    const uint16_t *t;
    int32_t D;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = (uint16_t)(scale_channels(d, D) + t[i]);
    }
};
// Here the parts can exceed a channel: with S = 200 and D = 128 a red of 31 on both sides gives 24
// + 15 = 39. A plain addition would spill into other bits, hence the saturating one.
struct AlphaHalfSat { // D = 128, S + D above 256
    const uint16_t *t;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = Rgb565_AddSat(Rgb565_Half(d), t[i]);
    }
};
// The general D with the same overflow risk as AlphaHalfSat, so it saturates too. Choosing it
// where AlphaMul would do costs time but not correctness.
struct AlphaMulSat { // other D, S + D above 256
    const uint16_t *t;
    int32_t D;
    void operator()(uint16_t &d, uint8_t i) const {
        if (i) d = Rgb565_AddSat(scale_channels(d, D), t[i]);
    }
};

// ---- source and target -------------------------------------------------------------------

struct Source {
    const SpriteSet *set;
    int32_t index;
    const SpriteEntry *s;
    // Held only for the duration of one draw: after get_source succeeds the caller must hand the
    // pixels back with SpriteSet_ReleasePixels.
    const uint8_t *px;
    const uint16_t *device; // null for the rules that use no palette
    // Number of usable entries in device, capped at 256 because a pixel is one byte and the alpha
    // tables have 256 entries.
    int32_t colours;
};

// The target as it stands at the moment of the draw. The stride counts 16-bit pixels, not bytes,
// and the clip edges are inclusive: the right column and bottom row may be painted.
struct Dest {
    uint16_t *px;
    int32_t stride;
    ClipRect clip;
};

// The draw members call this before get_source, so that a missing target or an empty clip ends the
// draw before any sprite pixels have been obtained that would need releasing.
bool get_dest(Dest *d) {
    d->px = Target_Pixels16();
    if (!d->px) return false;
    d->stride = g_target.width;
    d->clip = g_target.clip;
    // Because the edges are inclusive, a clip with left equal to right is one column wide and
    // still drawable; only left above right is empty.
    return d->clip.left <= d->clip.right && d->clip.top <= d->clip.bottom;
}

// Pixels of an indexed sprite; with a palette unless the rule uses none (a sprite without
// one is not drawn).
bool get_source(const SpriteSet *set, int32_t index, bool palette, Source *out) {
    const SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    // The blitters read one byte per pixel, so deeper sprites are refused. Width and height of at
    // least 1 are relied on later, where the scaled draw divides by them.
    if (!s || s->depth > 8 || s->width < 1 || s->height < 1 || !s->rows) return false;
    out->set = set;
    out->index = index;
    out->s = s;
    out->device = nullptr;
    out->colours = s->colourCount > 256 ? 256 : s->colourCount;
    if (palette) {
        // The palette is looked up before the pixels, so a failure here leaves nothing to release.
        PaletteEntry *p = SpriteSet_DrawPalette(set, index);
        if (!p) return false;
        out->device = p->device;
    }
    // Must stay the last step that can fail: a false result then means the caller owes no release,
    // and a true one means it owes exactly one.
    out->px = SpriteSet_Pixels(set, index);
    return out->px != nullptr;
}

// The source colour table of an alpha draw: entries 1 .. colours - 1 scaled by S.
void alpha_table(const Source &src, int32_t S, uint16_t *table) {
    // Clearing all 256 entries matters for pixel values at or above the colour count: they add
    // black instead of reading stack garbage. Entry 0 stays zero as well, which does no harm as
    // the alpha rules skip pixel 0.
    memset(table, 0, 256 * sizeof(uint16_t));
    for (int32_t i = 1; i < src.colours; i++) {
        uint16_t c = src.device[i];
        // A factor of 256 copies the colour unchanged and 128 takes the halving helper. For S of 0
        // or less no branch applies and the table stays zero, so the draw only scales the target
        // by D.
        if (S == 256)
            table[i] = c;
        else if (S == 128)
            table[i] = Rgb565_Half(c);
        else if (S > 0)
            table[i] = scale_channels(c, S);
    }
}

// ---- unscaled ------------------------------------------------------------------------------

template <bool FX, bool FY, class Rule>
void unscaled(const Source &src, const Dest &dst, int32_t x, int32_t y, const Rule &rule) {
    const SpriteEntry *s = src.s;
    int32_t w = s->width, h = s->height;
    // Places the sprite so that its axis pixel lands on x, counting the axis from the other edge
    // when mirrored. With width 10, axisX 3 and x = 100 the plain sprite starts at 97 and the
    // mirrored one at 94, and in both source column 3 falls on 100. The 64-bit arithmetic keeps
    // extreme positions from overflowing.
    int64_t left = FX ? (int64_t)x - (w - 1 - s->axisX) : (int64_t)x - s->axisX;
    int64_t top = FY ? (int64_t)y - (h - 1 - s->axisY) : (int64_t)y - s->axisY;
    const ClipRect &c = dst.clip;
    // After this test the rectangle is known to overlap the clip, which is what makes the casts
    // back to 32 bits below lossless.
    if (top > c.bottom || top + h <= c.top || left > c.right || left + w <= c.left) return;
    int32_t r0 = (int32_t)(top > c.top ? top : c.top), c0 = (int32_t)(left > c.left ? left : c.left);
    int32_t r1 = (int32_t)(top + h - 1 < c.bottom ? top + h - 1 : c.bottom);
    int32_t c1 = (int32_t)(left + w - 1 < c.right ? left + w - 1 : c.right);
    if (r1 < r0 || c1 < c0) return;
    int32_t n = c1 - c0 + 1;
    for (int32_t r = r0; r <= r1; r++) {
        // Source position of the first visible target pixel, so clipped pixels are skipped without
        // being walked. With width 10, left 94 and a clip starting at 96, the mirrored draw begins
        // at source column 9 - 2 = 7 and steps down from there.
        int32_t sr = (int32_t)(FY ? h - 1 - (r - top) : r - top);
        int32_t sc = (int32_t)(FX ? w - 1 - (c0 - left) : c0 - left);
        // Rows are reached through the offset table, not by multiplying with the width, so they
        // need not lie evenly spaced in the pixel data.
        const uint8_t *sp = src.px + s->rows[sr] + sc;
        uint16_t *dp = dst.px + (size_t)r * dst.stride + c0;
        for (int32_t i = 0; i < n; i++) {
            rule(dp[i], *sp);
            if (FX)
                sp--;
            else
                sp++;
        }
    }
}

// ---- scaled --------------------------------------------------------------------------------

struct Span {
    int32_t first, last; // target rows or columns
    int64_t offset;      // 16.16 source offset of the first
    // Source distance per target pixel, where 65536 is one source pixel. Enlarging 8 pixels to 16
    // gives 32768, so each source pixel is used twice.
    int64_t step;
};

// One axis of a scaled draw: position p, source size n, target size N, clip lo..hi.
bool scaled_span(double p, int32_t n, double N, int32_t lo, int32_t hi, Span *out) {
    double fl = floor(p);
    // The start is rounded to the nearest pixel with an exact half going down, and the end below
    // is rounded to match. With p = 10.6 and N = 4 the span is 11 to 14, four pixels; with p = 10
    // it is 10 to 13.
    double first = fl + (p - 0.5 > fl ? 1.0 : 0.0);
    double last = floor(p + N - 0.5);
    if (last > hi) last = hi;
    // Filters out spans that lie beyond the 32-bit range. Together with the clipping against lo
    // and hi this keeps the later casts to int32_t within range.
    if (first > 2147483647.0 || last < -2147483648.0) return false;
    // How far the first pixel lies from the exact start, in source units. It is negative when
    // rounding went down: p = 10.4, n = 8 and N = 16 give first 10 and offset -13107.
    int64_t offset = (int64_t)((first - p) * ((double)n / N) * 65536.0);
    // Moves the start to the clip edge and advances the source by the same share. Skipping 6
    // target pixels of a sprite doubled in size skips 3 source pixels, an offset of 196608.
    if (first < lo) {
        offset += (int64_t)((lo - first) * (double)n / N * 65536.0);
        first = lo;
    }
    if (first > last) return false;
    out->first = (int32_t)first;
    out->last = (int32_t)last;
    out->step = (int64_t)((double)n * 65536.0 / N);
    out->offset = offset;
    // A negative offset would read before the sprite, so such pixels are given up. In the case of
    // p = 10.4 above, one step of 32768 turns -13107 into 19661 and the span starts at 11. The
    // span may become empty, which the return value reports.
    while (out->offset < 0 && out->first <= out->last) {
        out->offset += out->step;
        out->first++;
    }
    return out->first <= out->last;
}

template <bool FX, bool FY, class Rule>
void scaled(const Source &src, const Dest &dst, double x, double y, double W, double H, const Rule &rule) {
    const SpriteEntry *s = src.s;
    int32_t w = s->width, h = s->height;
    // As in the unscaled draw, but the distance from edge to axis grows with the size. For width
    // 10, axisX 3, W = 20 and x = 100 the left edge is 94, or 88 when mirrored.
    double left = FX ? x - (w - s->axisX - 1) * W / w : x - s->axisX * W / w;
    double top = FY ? y - (h - s->axisY - 1) * H / h : y - s->axisY * H / h;
    const ClipRect &c = dst.clip;
    // Must come before the range tests: comparisons with not-a-number are false, so such a
    // position would pass them and reach the integer casts.
    if (!std::isfinite(left) || !std::isfinite(top)) return;
    if (top > c.bottom || top + H - 0.5 <= c.top || left > c.right || left + W - 0.5 <= c.left) return;
    Span rows, cols;
    if (!scaled_span(top, h, H, c.top, c.bottom, &rows) || !scaled_span(left, w, W, c.left, c.right, &cols))
        return;
    if (cols.last > c.right) cols.last = c.right;
    int64_t rowOffset = rows.offset;
    for (int32_t r = rows.first; r <= rows.last; r++, rowOffset += rows.step) {
        int64_t sr = rowOffset >> 16;
        // Stops before a rounded offset could index past the end of the row table.
        if (sr >= h) break;
        const uint8_t *line = src.px + s->rows[FY ? h - 1 - sr : sr];
        uint16_t *dp = dst.px + (size_t)r * dst.stride;
        // The offset is split into a whole column and a 16-bit fraction whose carry moves the
        // column on. A step of 98304, one and a half pixels, visits columns 0, 1, 3, 4.
        int64_t col = cols.offset >> 16, frac = cols.offset & 0xFFFF;
        for (int32_t x0 = cols.first; x0 <= cols.last && col < w; x0++) {
            // Only the lookup is mirrored; the walk itself is the same in both directions. The col
            // < w test in the loop head keeps both forms inside the row.
            rule(dp[x0], line[FX ? w - 1 - col : col]);
            frac += cols.step;
            col += frac >> 16;
            frac &= 0xFFFF;
        }
    }
}

// W and H are target sizes in pixels. scaled_span divides by them, so zero must not get through,
// and mirroring is chosen by the template flags, never by a negative size.
bool size_ok(float W, float H) {
    return W > 0.0f && H > 0.0f && std::isfinite(W) && std::isfinite(H); // false for not-a-number too
}

// Within a thousandth of a pixel in both directions counts as unscaled. The callers then use the
// unscaled sister and cut x and y to whole pixels toward zero, so fractional positions are lost on
// that path.
bool one_to_one(const SpriteEntry *s, float W, float H) {
    return fabs((double)s->width - W) < 0.001 && fabs((double)s->height - H) < 0.001;
}

// ---- rotated -------------------------------------------------------------------------------

struct Rotation {
    // Target pixel on which the sprite's axis lands, already rounded.
    int32_t xi, yi;
    int32_t index; // angle in eighths of a degree, 0 .. 2879
    // Scale magnitudes with 1024 standing for 1.0, so 1.5 is stored as 1536. Both are above zero
    // once rotation has returned true, and rotated divides by them.
    int32_t isx, isy;
    double fsx, fsy; // the scales made positive
    // Factors along the target's axes, applied after the turn, whereas the scales act along the
    // sprite's own axes before it. Both must be positive.
    double px, py;
};

// Normalises the arguments; false when nothing is to be drawn.
bool rotation(float x, float y, float angle, float sx, float sy, float px, float py, Rotation *r) {
    // The limit on the scales also keeps their product with 1024 inside 32 bits: 1.0e6 becomes
    // 1024000000.
    if (!std::isfinite(angle) || !std::isfinite(x) || !std::isfinite(y) || !(px > 0.0f) || !(py > 0.0f) ||
        !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(sx) || !std::isfinite(sy) ||
        fabs(sx) > 1.0e6 || fabs(sy) > 1.0e6)
        return false;
    double a = angle;
    r->isx = (int32_t)(sx * 1024.0);
    r->isy = (int32_t)(sy * 1024.0);
    r->fsx = sx;
    r->fsy = sy;
    if (r->isx < 0) {
        a += 180.0;
        r->isx = -r->isx;
        r->fsx = -sx;
    }
    if (r->isy < 0) {
        a += 180.0;
        r->isy = -r->isy;
        r->fsy = -sy;
    }
    // A scale smaller than 1/1024 in magnitude has been cut to 0 by now; the draw is dropped here
    // instead of dividing by zero later.
    if (!r->isx || !r->isy) return false;
    // fmod keeps the sign of its argument, so a negative angle needs a full turn added: -90
    // becomes 270 and index 2160.
    a = fmod(a, 360.0);
    if (a < 0) a += 360.0;
    // The remainder is needed although a should be below 360: adding 360 to a tiny negative angle
    // can round to exactly 360.0, which would give 2880, one past the last index.
    r->index = ((int32_t)(a * 8.0)) % 2880;
    int64_t xi = Float_Round(x), yi = Float_Round(y);
    // Half the 32-bit range leaves room for the later differences between clip columns and xi,
    // which are computed in 32 bits.
    if (xi < INT32_MIN / 2 || xi > INT32_MAX / 2 || yi < INT32_MIN / 2 || yi > INT32_MAX / 2) return false;
    r->xi = (int32_t)xi;
    r->yi = (int32_t)yi;
    r->px = px;
    r->py = py;
    return true;
}

// A 16.16 value from a double, limited so that position plus span times step stays far
// inside the 64-bit range (such values lie far outside any sprite).
int64_t to_fixed(double v, double limit = 1099511627776.0) {
    // The default limit is 2 to the power of 40, or 16777216 source pixels in 16.16. The steps are
    // held to 2 to the power of 31, so multiplying one by a 32-bit column distance still fits 64
    // bits.
    return v > limit ? (int64_t)limit : v < -limit ? -(int64_t)limit : (int64_t)v;
}

template <bool MIRROR, class Rule>
void rotated(const Source &src, const Dest &dst, const Rotation &rot, const Rule &rule) {
    const SpriteEntry *s = src.s;
    const int32_t *sine = g_gfx.sine;
    // The sine table belongs to the graphics state; while it is absent, turned sprites are
    // silently not drawn.
    if (!sine) return;
    int32_t w = s->width, h = s->height;
    // Mirroring changes just two things: the axis column here and the column lookup in the inner
    // loop. With width 10 and axisX 3 the axis becomes 6, and column 6 reads source column 9 - 6 =
    // 3 again.
    double axisX = MIRROR ? w - 1 - s->axisX : s->axisX, axisY = s->axisY;
    // An index step is an eighth of a degree, so 720 is a quarter turn and the cosine can come
    // from the sine table. The remainder wraps angles above 270 degrees. Table values carry a
    // factor of 1024.
    double cosT = sine[(rot.index + 720) % 2880], sinT = sine[rot.index];
    double cs = cosT / 1024.0, sn = sinT / 1024.0, sx = rot.isx / 1024.0, sy = rot.isy / 1024.0;
    // bounds of the rotated rectangle, one pixel wider on every side than the sprite
    double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
    const double X[2] = {-axisX - 1.0, w - axisX + 1.0}, Y[2] = {-axisY - 1.0, h - axisY + 1.0};
    for (double cx : X)
        for (double cy : Y) {
            // Forward mapping of a corner, taken relative to the axis: scale, turn, then px and
            // py. With rows growing downward, a positive angle turns anticlockwise: at 90 degrees
            // and scale 1 a point 10 columns right of the axis ends 10 rows above it.
            double a = (cx * sx * cs + cy * sy * sn) * rot.px;
            double b = (cy * sy * cs - cx * sx * sn) * rot.py;
            minA = a < minA ? a : minA;
            maxA = a > maxA ? a : maxA;
            minB = b < minB ? b : minB;
            maxB = b > maxB ? b : maxB;
        }
    const ClipRect &c = dst.clip;
    double rowLo = floor(minB) + rot.yi, rowHi = ceil(maxB) + rot.yi;
    double colLo = floor(minA) + rot.xi, colHi = ceil(maxA) + rot.xi;
    // Written as a negated test so that a not-a-number bound also ends the draw. Afterwards the
    // bounds overlap the clip, and limiting them before the casts keeps the casts in range.
    if (!(rowLo <= c.bottom && rowHi >= c.top && colLo <= c.right && colHi >= c.left)) return;
    int32_t r0 = rowLo < c.top ? c.top : (int32_t)rowLo, r1 = rowHi > c.bottom ? c.bottom : (int32_t)rowHi;
    int32_t c0 = colLo < c.left ? c.left : (int32_t)colLo, c1 = colHi > c.right ? c.right : (int32_t)colHi;
    // The drawing uses the inverse mapping: how far the source position moves per target column.
    // The factors of 1024 in sine and scale cancel out, leaving 16.16 values. At 90 degrees and
    // scale 1, du is 0 and dv is 65536, so going along a target row walks down a sprite column.
    int64_t du = to_fixed(cosT * 65536.0 / ((double)rot.isx * rot.px), 2147483648.0);
    int64_t dv = to_fixed(sinT * 65536.0 / ((double)rot.isy * rot.px), 2147483648.0);
    const int64_t W16 = (int64_t)w << 16, H16 = (int64_t)h << 16;
    auto inside = [&](int64_t u, int64_t v) { return u >= 0 && u < W16 && v >= 0 && v < H16; };
    for (int32_t r = r0; r <= r1; r++) {
        double bp = (double)(r - rot.yi) / rot.py;
        // Source position for this row at the anchor column, a = 0. Computing it afresh for each
        // row keeps rounding errors from building up down the sprite.
        int64_t u0 = to_fixed((axisX + (-bp * sinT) / rot.isx) * 65536.0);
        int64_t v0 = to_fixed((axisY + (bp * cosT) / rot.isy) * 65536.0);
        int32_t aL = c0 - rot.xi, aR = c1 - rot.xi;
        // Trims the row from both ends to where the source lies inside the sprite. As u and v
        // change linearly along the row, all positions between two inside ends are inside too, so
        // the drawing loop needs no bounds test.
        while (aL <= aR && !inside(u0 + aL * du, v0 + aL * dv))
            aL++;
        while (aR >= aL && !inside(u0 + aR * du, v0 + aR * dv))
            aR--;
        // The bounding box is wider than the turned sprite, so near its corners a row can miss the
        // sprite altogether.
        if (aL > aR) continue;
        uint16_t *dp = dst.px + (size_t)r * dst.stride;
        // Recomputed by the same integer formula that the trimming tested, so the values drawn are
        // exactly those found to be inside.
        int64_t u = u0 + aL * du, v = v0 + aL * dv;
        for (int32_t a = aL; a <= aR; a++, u += du, v += dv) {
            int32_t col = (int32_t)(u >> 16), row = (int32_t)(v >> 16);
            rule(dp[rot.xi + a], src.px[s->rows[row] + (MIRROR ? w - 1 - col : col)]);
        }
    }
}

} // namespace

// ---- members ---------------------------------------------------------------------------------

#define TK_DRAW_UNSCALED(Name, FX, FY, RuleExpr, UsesPalette)                                                \
    TK_BLIT_UNSCALED(Name) {                                                                                 \
        Source src;                                                                                          \
        Dest dst;                                                                                            \
        if (!get_dest(&dst) || !get_source(set, index, UsesPalette, &src)) return;                           \
        unscaled<FX, FY>(src, dst, x, y, RuleExpr);                                                          \
        SpriteSet_ReleasePixels(set, index);                                                                 \
    }

TK_DRAW_UNSCALED(Blit_Normal, false, false, Plain{src.device}, true)
TK_DRAW_UNSCALED(Blit_Opaque, false, false, Opaque{src.device}, true)
TK_DRAW_UNSCALED(Blit_H, true, false, Plain{src.device}, true)
TK_DRAW_UNSCALED(Blit_V, false, true, Plain{src.device}, true)
TK_DRAW_UNSCALED(Blit_HV, true, true, Plain{src.device}, true)
TK_DRAW_UNSCALED(Blit_AddNormal, false, false, Add{src.device}, true)
TK_DRAW_UNSCALED(Blit_AddH, true, false, Add{src.device}, true)
TK_DRAW_UNSCALED(Blit_AddV, false, true, Add{src.device}, true)
TK_DRAW_UNSCALED(Blit_AddHV, true, true, Add{src.device}, true)
TK_DRAW_UNSCALED(Blit_SubNormal, false, false, Sub{src.device}, true)
TK_DRAW_UNSCALED(Blit_SubH, true, false, Sub{src.device}, true)
TK_DRAW_UNSCALED(Blit_SubV, false, true, Sub{src.device}, true)
TK_DRAW_UNSCALED(Blit_SubHV, true, true, Sub{src.device}, true)

void Blit_Mono(const SpriteSet *set, int32_t index, int32_t x, int32_t y, uint16_t colour) {
    Source src;
    Dest dst;
    // No palette is asked for, so a sprite without one can still be drawn as a silhouette.
    if (!get_dest(&dst) || !get_source(set, index, false, &src)) return;
    unscaled<false, false>(src, dst, x, y, Mono{colour});
    SpriteSet_ReleasePixels(set, index);
}

void Blit_Mono16(const SpriteSet *, int32_t, int32_t, int32_t, uint16_t) {}

// The alpha rule for S and D over the draw's table; the shortcuts are taken by the callers.
template <class Fn> static void with_alpha_rule(const uint16_t *table, int32_t S, int32_t D, Fn &&fn) {
    // Picks the rule once per draw and passes it to fn, which is compiled separately for each rule
    // type. S = 128 with D = 128 sums to 256 and takes AlphaHalf; S = 256 with D = 128 sums to 384
    // and takes AlphaHalfSat. The sum is made in 64 bits so large factors cannot overflow it.
    if (D == 0)
        fn(AlphaSet{table});
    else if ((int64_t)S + D <= 256)
        D == 128 ? fn(AlphaHalf{table}) : fn(AlphaMul{table, D});
    else
        D == 128 ? fn(AlphaHalfSat{table}) : fn(AlphaMulSat{table, D});
}

template <bool FX, bool FY>
static void alpha_unscaled(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t S, int32_t D) {
    Source src;
    Dest dst;
    if (!get_dest(&dst) || !get_source(set, index, true, &src)) return;
    // Lives on the stack of this call and the rule only points at it, so the rule must not be kept
    // beyond the draw.
    uint16_t table[256];
    alpha_table(src, S, table);
    with_alpha_rule(table, S, D, [&](const auto &rule) { unscaled<FX, FY>(src, dst, x, y, rule); });
    SpriteSet_ReleasePixels(set, index);
}

// Three factor pairs need no table: 256 and 0 is a plain copy, 256 and 256 a saturating addition,
// and 0 and 256 would leave the target as it is. Other pairs go through alpha_unscaled.
#define TK_DRAW_ALPHA(Name, FX, FY, PlainSister, AddSister)                                                  \
    TK_BLIT_UNSCALED_SD(Name) {                                                                              \
        if (source == 256 && dest == 0) return PlainSister(set, index, x, y);                                \
        if (source == 256 && dest == 256) return AddSister(set, index, x, y);                                \
        if (source == 0 && dest == 256) return;                                                              \
        alpha_unscaled<FX, FY>(set, index, x, y, source, dest);                                              \
    }

// The sister members must carry the same flips as the flags, since the shortcuts bypass the flags
// entirely; a mismatch would flip the sprite only at certain factors.
TK_DRAW_ALPHA(Blit_AlphaNormal, false, false, Blit_Normal, Blit_AddNormal)
TK_DRAW_ALPHA(Blit_AlphaH, true, false, Blit_H, Blit_AddH)
TK_DRAW_ALPHA(Blit_AlphaV, false, true, Blit_V, Blit_AddV)
TK_DRAW_ALPHA(Blit_AlphaHV, true, true, Blit_HV, Blit_AddHV)

#define TK_DRAW_SCALED(Name, FX, FY, RuleExpr, Sister)                                                       \
    TK_BLIT_SCALED(Name) {                                                                                   \
        if (!size_ok(w, h)) return;                                                                          \
        const SpriteEntry *e = SpriteSet_SpriteAt(set, index);                                               \
        if (!e) return;                                                                                      \
        if (one_to_one(e, w, h)) return Sister(set, index, (int32_t)x, (int32_t)y);                          \
        Source src;                                                                                          \
        Dest dst;                                                                                            \
        if (!get_dest(&dst) || !get_source(set, index, true, &src)) return;                                  \
        scaled<FX, FY>(src, dst, x, y, w, h, RuleExpr);                                                      \
        SpriteSet_ReleasePixels(set, index);                                                                 \
    }

TK_DRAW_SCALED(Blit_ScaledNormal, false, false, Plain{src.device}, Blit_Normal)
TK_DRAW_SCALED(Blit_ScaledOpaque, false, false, Opaque{src.device}, Blit_Opaque)
TK_DRAW_SCALED(Blit_ScaledH, true, false, Plain{src.device}, Blit_H)
TK_DRAW_SCALED(Blit_ScaledV, false, true, Plain{src.device}, Blit_V)
TK_DRAW_SCALED(Blit_ScaledHV, true, true, Plain{src.device}, Blit_HV)
TK_DRAW_SCALED(Blit_AddScaledNormal, false, false, Add{src.device}, Blit_AddNormal)
TK_DRAW_SCALED(Blit_AddScaledH, true, false, Add{src.device}, Blit_AddH)
TK_DRAW_SCALED(Blit_AddScaledV, false, true, Add{src.device}, Blit_AddV)
TK_DRAW_SCALED(Blit_AddScaledHV, true, true, Add{src.device}, Blit_AddHV)
TK_DRAW_SCALED(Blit_SubScaledNormal, false, false, Sub{src.device}, Blit_SubNormal)
TK_DRAW_SCALED(Blit_SubScaledH, true, false, Sub{src.device}, Blit_SubH)
TK_DRAW_SCALED(Blit_SubScaledV, false, true, Sub{src.device}, Blit_SubV)
TK_DRAW_SCALED(Blit_SubScaledHV, true, true, Sub{src.device}, Blit_SubHV)

#define TK_DRAW_ALPHA_SCALED(Name, FX, FY, PlainSister, AddSister, UnscaledSister)                           \
    TK_BLIT_SCALED_SD(Name) {                                                                                \
        if (source == 256 && dest == 0) return PlainSister(set, index, x, y, w, h);                          \
        if (source == 256 && dest == 256) return AddSister(set, index, x, y, w, h);                          \
        if (source == 0 && dest == 256) return;                                                              \
        if (!size_ok(w, h)) return;                                                                          \
        const SpriteEntry *e = SpriteSet_SpriteAt(set, index);                                               \
        if (!e) return;                                                                                      \
        if (one_to_one(e, w, h)) return UnscaledSister(set, index, (int32_t)x, (int32_t)y, source, dest);    \
        Source src;                                                                                          \
        Dest dst;                                                                                            \
        if (!get_dest(&dst) || !get_source(set, index, true, &src)) return;                                  \
        uint16_t table[256];                                                                                 \
        alpha_table(src, source, table);                                                                     \
        with_alpha_rule(table, source, dest,                                                                 \
                        [&](const auto &rule) { scaled<FX, FY>(src, dst, x, y, w, h, rule); });              \
        SpriteSet_ReleasePixels(set, index);                                                                 \
    }

TK_DRAW_ALPHA_SCALED(Blit_AlphaScaledNormal, false, false, Blit_ScaledNormal, Blit_AddScaledNormal,
                     Blit_AlphaNormal)
TK_DRAW_ALPHA_SCALED(Blit_AlphaScaledH, true, false, Blit_ScaledH, Blit_AddScaledH, Blit_AlphaH)
TK_DRAW_ALPHA_SCALED(Blit_AlphaScaledV, false, true, Blit_ScaledV, Blit_AddScaledV, Blit_AlphaV)
TK_DRAW_ALPHA_SCALED(Blit_AlphaScaledHV, true, true, Blit_ScaledHV, Blit_AddScaledHV, Blit_AlphaHV)

#define TK_DRAW_SHADOW_SCALED(Name, FX, FY)                                                                  \
    TK_BLIT_SCALED_K(Name) {                                                                                 \
        if (!size_ok(w, h) || colour == 0) return;                                                           \
        Source src;                                                                                          \
        Dest dst;                                                                                            \
        if (!get_dest(&dst) || !get_source(set, index, false, &src)) return;                                 \
        scaled<FX, FY>(src, dst, x, y, w, h, Shadow{colour});                                                \
        SpriteSet_ReleasePixels(set, index);                                                                 \
    }

TK_DRAW_SHADOW_SCALED(Blit_ShadowScaledNormal, false, false)
TK_DRAW_SHADOW_SCALED(Blit_ShadowScaledH, true, false)
TK_DRAW_SHADOW_SCALED(Blit_ShadowScaledV, false, true)
TK_DRAW_SHADOW_SCALED(Blit_ShadowScaledHV, true, true)

// Rotating members: at 0 and 180 degrees the scaled-by-factors draw of the same mode.
#define TK_DRAW_ROTATE(Name, MIRROR, RuleExpr, UsesPalette, Factors, Extra)                                  \
    TK_BLIT_ROTATE(Name) {                                                                                   \
        Rotation rot;                                                                                        \
        if (!rotation(x, y, angle, sx, sy, px, py, &rot)) return;                                            \
        if (rot.index == 0 || rot.index == 1440) {                                                           \
            float fx = (float)(rot.fsx * rot.px), fy = (float)(rot.fsy * rot.py);                            \
            if (rot.index == 1440) fy = -fy;                                                                 \
            if ((rot.index == 1440) != MIRROR) fx = -fx;                                                     \
            Factors(set, index, (float)rot.xi, (float)rot.yi, fx, fy Extra);                                 \
            return;                                                                                          \
        }                                                                                                    \
        Source src;                                                                                          \
        Dest dst;                                                                                            \
        if (!get_dest(&dst) || !get_source(set, index, UsesPalette, &src)) return;                           \
        rotated<MIRROR>(src, dst, rot, RuleExpr);                                                            \
        SpriteSet_ReleasePixels(set, index);                                                                 \
    }

#define TK_NOTHING
TK_DRAW_ROTATE(Blit_Rotate, false, Plain{src.device}, true, SpriteSet_DrawScaled, TK_NOTHING)
TK_DRAW_ROTATE(Blit_RotateMirror, true, Plain{src.device}, true, SpriteSet_DrawScaled, TK_NOTHING)
TK_DRAW_ROTATE(Blit_AddRotate, false, Add{src.device}, true, SpriteSet_DrawAddScaled, TK_NOTHING)
TK_DRAW_ROTATE(Blit_AddRotateMirror, true, Add{src.device}, true, SpriteSet_DrawAddScaled, TK_NOTHING)
TK_DRAW_ROTATE(Blit_SubRotate, false, Sub{src.device}, true, SpriteSet_DrawSubScaled, TK_NOTHING)
TK_DRAW_ROTATE(Blit_SubRotateMirror, true, Sub{src.device}, true, SpriteSet_DrawSubScaled, TK_NOTHING)

#define TK_COLOUR_ARG , colour
#define TK_DRAW_SHADOW_ROTATE(Name, MIRROR)                                                                  \
    TK_BLIT_ROTATE_K(Name) {                                                                                 \
        if (colour == 0) return;                                                                             \
        Rotation rot;                                                                                        \
        if (!rotation(x, y, angle, sx, sy, px, py, &rot)) return;                                            \
        if (rot.index == 0 || rot.index == 1440) {                                                           \
            float fx = (float)(rot.fsx * rot.px), fy = (float)(rot.fsy * rot.py);                            \
            if (rot.index == 1440) fy = -fy;                                                                 \
            if ((rot.index == 1440) != MIRROR) fx = -fx;                                                     \
            SpriteSet_DrawShadowScaled(set, index, (float)rot.xi, (float)rot.yi, fx, fy, colour);            \
            return;                                                                                          \
        }                                                                                                    \
        Source src;                                                                                          \
        Dest dst;                                                                                            \
        if (!get_dest(&dst) || !get_source(set, index, false, &src)) return;                                 \
        rotated<MIRROR>(src, dst, rot, Shadow{colour});                                                      \
        SpriteSet_ReleasePixels(set, index);                                                                 \
    }

TK_DRAW_SHADOW_ROTATE(Blit_ShadowRotate, false)
TK_DRAW_SHADOW_ROTATE(Blit_ShadowRotateMirror, true)

template <bool MIRROR>
static void alpha_rotate(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx,
                         float sy, float px, float py, int32_t S, int32_t D) {
    Rotation rot;
    if (!rotation(x, y, angle, sx, sy, px, py, &rot)) return;
    if (rot.index == 0 || rot.index == 1440) {
        // Without a slanted turn the sprite's and the target's axes coincide, so scale and px or
        // py merge into one factor: 2 times 1.5 gives 3.
        float fx = (float)(rot.fsx * rot.px), fy = (float)(rot.fsy * rot.py);
        if (rot.index == 1440) fy = -fy;
        // A half turn reverses both axes and a mirror reverses the horizontal one, so together
        // they cancel there. fx is negated for a plain half turn or a mirror at 0 degrees, and
        // kept for a mirrored half turn or a plain draw at 0.
        if ((rot.index == 1440) != MIRROR) fx = -fx;
        // Passes the rounded position, so the sprite's anchor does not shift when an animation
        // turns through 0 or 180 degrees.
        SpriteSet_DrawAlphaScaled(set, index, (float)rot.xi, (float)rot.yi, fx, fy, S, D);
        return;
    }
    Source src;
    Dest dst;
    if (!get_dest(&dst) || !get_source(set, index, true, &src)) return;
    uint16_t table[256];
    alpha_table(src, S, table);
    // The table and the rule choice are shared with the unscaled and scaled alpha draws; only the
    // geometry differs.
    with_alpha_rule(table, S, D, [&](const auto &rule) { rotated<MIRROR>(src, dst, rot, rule); });
    SpriteSet_ReleasePixels(set, index);
}

// The shortcuts pass the raw arguments on, because the plain and additive members run rotation
// themselves; normalising here first would apply the sign handling twice.
TK_BLIT_ROTATE_SD(Blit_AlphaRotate) {
    if (source == 256 && dest == 0) return Blit_Rotate(set, index, x, y, angle, sx, sy, px, py);
    if (source == 256 && dest == 256) return Blit_AddRotate(set, index, x, y, angle, sx, sy, px, py);
    if (source == 0 && dest == 256) return;
    alpha_rotate<false>(set, index, x, y, angle, sx, sy, px, py, source, dest);
}

// Must name the mirrored sisters throughout, otherwise the sprite would lose its mirroring as soon
// as a fade reached one of the shortcut pairs.
TK_BLIT_ROTATE_SD(Blit_AlphaRotateMirror) {
    if (source == 256 && dest == 0) return Blit_RotateMirror(set, index, x, y, angle, sx, sy, px, py);
    if (source == 256 && dest == 256) return Blit_AddRotateMirror(set, index, x, y, angle, sx, sy, px, py);
    if (source == 0 && dest == 256) return;
    alpha_rotate<true>(set, index, x, y, angle, sx, sy, px, py, source, dest);
}
