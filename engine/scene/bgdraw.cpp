// Background drawing: layers, elements, tiling and the software rows of parallax floors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/scene/satint.h"

namespace {

// Copies of a tiled element further than this many pixels from the screen are not visited.
const double kAnimExtent = 2048.0;

// Positions of the copies of one axis, in drawing order (left to right, top to bottom). tile 0
// (or below) draws one copy; n >= 2 up to n copies from pos onwards, one step apart, none that
// starts at or beyond the limit and none that cannot reach the screen any more; 1 repeats
// endlessly across the screen. offset is the sprite's axis times the scale, extent how far a
// copy reaches from its start.
void AxisCopies(int tile, double pos, double step, double offset, double screen, double extent,
                std::vector<double> &out) {
    // The list is rebuilt from scratch, so nothing of an earlier call survives in it.
    out.clear();
    const double limit = screen + offset;
    if (tile <= 0) {
        out.push_back(pos);
        return;
    }
    if (tile == 1) {
        // The copies lie on one lattice whichever way the step points: walk it rightwards.
        const double s = std::fabs(step);
        // BG_TileFmod puts the lattice point nearest below offset in (-s, 0], and the extra step
        // back leaves a spare copy on the left. With pos 10, offset 0, step 100 and a screen of
        // 320 the copies start at -190, -90, 10 and so on up to 410.
        const double first = BG_TileFmod((float)(pos - offset), (float)s) + offset - s;
        const double end = limit + s;
        for (double v = first; v < end; v += s)
            out.push_back(v);
        return;
    }
    // Copy 0 goes in without any test, even when it lies off the screen; only the later copies are
    // filtered.
    out.push_back(pos);
    const double s = std::fabs(step);
    // Copy k starts at pos + k x step; it shows when it starts before the limit and reaches
    // past the left edge (start - offset + extent > 0).
    double kFirst = 1;
    // Jumps straight to the first copy that can show instead of counting up to it. With pos -220,
    // step 50, offset 0 and extent 50 this gives k = 4: copy 3 starts at -70 and ends at -20, copy
    // 4 starts at -20 and reaches 30.
    if (step > 0)
        kFirst = std::max(1.0, std::floor((offset - extent - pos) / s) + 1);
    else
        kFirst = std::max(1.0, std::floor((pos - limit) / s) + 1);
    for (double k = kFirst; k < tile; k += 1) {
        const double v = pos + k * step;
        const bool beforeLimit = v<limit, reaches = v - offset + extent> 0;
        // Copies move steadily in the direction of the step, so once one has passed the far edge
        // all later ones have too. This keeps a huge tile count from costing a long loop.
        if (step > 0 && !beforeLimit) break;
        if (step < 0 && !reaches) break;
        if (beforeLimit && reaches) out.push_back(v);
    }
    // A negative step adds the copies from right to left; sorting restores the drawing order,
    // which decides which of two overlapping copies is on top.
    std::sort(out.begin(), out.end());
}

} // namespace

// Reduces a to the range (-|b|, 0]: with b = 100, 30 becomes -70, while -30 and 0 stay as they
// are. AxisCopies relies on the result never being positive to start its lattice left of the
// screen.
float BG_TileFmod(float a, float b) {
    float r = std::fmod(a, b);
    if (r > 0) r -= std::fabs(b);
    return r;
}

void BG_DrawTiled(const DrawParams *params, BGElem *e, BGDef *bg) {
    if (!params || !e || !bg) return;
    const double scaleX = params->scaleX, scaleY = params->scaleY;
    if (scaleX == 0 || scaleY == 0) return;
    const double stepX = ((double)e->spriteW + e->tileSpacingX) * scaleX;
    const double stepY = ((double)e->spriteH + e->tileSpacingY) * scaleY;
    // A tiled axis needs a step of at least one pixel. Negative spacing can cancel the sprite's
    // size, and AxisCopies would then divide by zero or never get across the screen.
    if ((e->tileX && std::fabs(stepX) < 1) || (e->tileY && std::fabs(stepY) < 1)) return;
    // An animation keeps offset 0 and the fixed extent, while a single sprite gets exact figures
    // from its record below.
    double offX = 0, offY = 0, extentX = kAnimExtent, extentY = kAnimExtent;
    if (!e->hasAnim) {
        SpriteRec *rec = SprSet_GetSprite(bg->sprites, e->spriteSlot);
        if (!rec) return;
        offX = rec->axisX * scaleX;
        offY = rec->axisY * scaleY;
        // Adding the axis makes the reach generous. For width 100 and axis 20 at scale 1 the
        // extent is 120, so a copy is kept while its start is above -100, although its pixels end
        // at the left edge already at -80.
        extentX = std::fabs(rec->width * scaleX) + std::fabs(offX);
        extentY = std::fabs(rec->height * scaleY) + std::fabs(offY);
    }
    std::vector<double> xs, ys;
    AxisCopies(e->tileX, params->offsetX, stepX, offX, SceneScreen_Width(bg->screen), extentX, xs);
    AxisCopies(e->tileY, params->offsetY, stepY, offY, SceneScreen_Height(bg->screen), extentY, ys);
    DrawParams p = *params;
    for (double y : ys)
        for (double x : xs) {
            p.offsetX = (float)x;
            p.offsetY = (float)y;
            if (e->hasAnim)
                AnimInst_Draw(&e->anim, &p, 1.0f, 1.0f);
            else
                Sprite_Draw(&p, e->spriteSlot, bg->sprites);
        }
}

// Takes the width from the row table if it covers row i, else interpolates between topWidth and
// bottomWidth, else uses the sprite's own width. Dividing by h - 1 makes the last row exactly
// bottomWidth: from 100 to 200 over 101 rows, row 50 is 150 wide. A sprite of one row takes
// topWidth.
int32_t BG_ParallaxRowWidth(const BGElem *e, const SpriteRec *rec, int i) {
    if (e->rows.count > 0 && e->rows.width && i < e->rows.count) return e->rows.width[i];
    const int h = rec->height;
    double w = rec->width;
    if (e->directWidth)
        w = h > 1 ? e->topWidth + (double)(e->bottomWidth - e->topWidth) * i / (h - 1) : e->topWidth;
    // Widths below 1, and NaN, become 0, which BG_ForParallaxRows takes as a row to skip; large
    // ones are held to the int32_t maximum.
    return w >= 1 ? (w < 2147483647.0 ? (int32_t)w : 2147483647) : 0;
}

// Steps down the screen rows inside the clip, finds the source row for each one and hands its
// width, start and copy count to visit. Both the software rows and the texture renderer use this
// layout, so a change here moves the floor in both.
void BG_ForParallaxRows(const BGDef *bg, const BGElem *e, const SpriteRec *rec, const DrawParams *params,
                        const RenderClip &clip, const std::function<void(const BGParallaxRow &)> &visit) {
    const double SX = params->scaleX, SY = params->scaleY;
    // The negated comparisons also turn away a NaN scale.
    if (!rec || rec->height <= 0 || !(SX > 0) || !(SY > 0)) return;
    if (clip.x2 <= clip.x1 || clip.y2 <= clip.y1) return;
    // DrawRows steps through the source in 16.16 fixed point; above a scale of 65536 that step
    // would be zero.
    if (SatTrunc(65536.0 / SX) <= 0) return;
    const double halfW = SceneScreen_Width(bg->screen) / 2;
    const double A = (double)e->drawScaleX * e->x;
    const double w0 = BG_ParallaxRowWidth(e, rec, 0);
    const double r = e->widthRatio;
    const int h = rec->height;
    // The axis is scaled and truncated first, then the top row is rounded to the nearest whole
    // one.
    int screenRow = SatTrunc(std::floor((double)e->y * e->drawScaleY - std::trunc(rec->axisY * SY) + 0.5));
    double sum = 0;
    if (screenRow < clip.y1) {
        // Rows above the clip still advance the source row.
        sum = ((double)clip.y1 - screenRow) / SY;
        screenRow = clip.y1;
    }
    // Each screen row advances the source by 1 / SY: at scale 2 every source row serves two screen
    // rows, at 0.5 every other one is passed over. The increments run on continue too, so a
    // skipped row still takes up its screen row.
    for (int src = SatTrunc(sum); src < h && screenRow < clip.y2;
         ++screenRow, sum += 1.0 / SY, src = SatTrunc(sum)) {
        BGParallaxRow row;
        row.screenRow = screenRow;
        row.src = src;
        row.width = BG_ParallaxRowWidth(e, rec, src);
        if (row.width <= 0) continue;
        row.rowWidth = row.width * SX;
        if (e->directWidth) {
            if (w0 <= 0) continue;
            // Start and width grow by the same factor, which keeps the perspective centred on the
            // screen. With A = 0, SX = 1 and w0 = 100, row 0 starts 50 left of the middle and a
            // row 200 wide starts 100 left of it.
            row.start = halfW + (A - w0 * SX / 2) * row.width / w0;
        } else {
            // The camera shift runs from about A at the top to A x r in the last row, where src +
            // 1 equals h.
            row.start = halfW - std::trunc(rec->axisX * SX) + A * (1 + (r - 1) * (src + 1) / h);
        }
        row.copies = 1;
        if (e->tileX) {
            // Rows narrower than a pixel would need an enormous number of copies.
            if (row.rowWidth < 1) continue;
            // Moves the start by whole periods to the clip's left edge or less than one period
            // before it. With the edge at 0 and a period of 100, a start of 30 becomes -70 and one
            // of -250 becomes -50.
            if (row.start > clip.x1)
                row.start -= std::ceil((row.start - clip.x1) / row.rowWidth) * row.rowWidth;
            else
                row.start += std::floor((clip.x1 - row.start) / row.rowWidth) * row.rowWidth;
            // The count includes a spare copy: from -70 to an edge at 320 it is 5, and the fifth,
            // at 330, is dropped by the visitor's own test against clip.x2.
            row.copies = SatTrunc(std::ceil((clip.x2 - row.start) / row.rowWidth)) + 1;
        }
        visit(row);
    }
}

namespace {

// Masked is a template parameter, so the test for colour index 0 costs nothing per pixel in the
// opaque version.
template <bool Masked> void DrawRows(BGElem *e, BGDef *bg, const DrawParams *params) {
    SpriteRec *rec = SprSet_GetSprite(bg->sprites, e->spriteSlot);
    const BGParallaxRows &rows = e->rows;
    if (!rec || rows.count <= 0 || !rows.pixels) return;
    const Palette *pal = Sprite_DrawPalette(bg->sprites, e->spriteSlot);
    if (!pal) return;
    const uint16_t *colours = pal->colourTable;
    uint8_t *base = nullptr;
    const int32_t *rowOffsets = nullptr;
    int pitch = 0;
    if (!Render_TargetPixels(&base, &rowOffsets, &pitch) || !base) return;
    const RenderClip clip = g_RenderClip;
    // Source pixels per screen pixel in 16.16 fixed point: scale 2 gives 32768, half a source
    // pixel. BG_DrawParallax lets only positive scales through to here.
    const int32_t step = SatTrunc(65536.0 / params->scaleX);
    BG_ForParallaxRows(bg, e, rec, params, clip, [&](const BGParallaxRow &row) {
        const uint8_t *line = rows.pixels + rows.start[row.src];
        const int32_t wi = row.width;
        // Offsets and pitch count bytes, so they are added before the cast to 16-bit pixels; the
        // product is taken in 64 bits.
        uint16_t *dst =
            (uint16_t *)(base + (rowOffsets ? rowOffsets[row.screenRow] : (int64_t)row.screenRow * pitch));
        double start = row.start;
        for (int c = 0; c < row.copies; ++c, start += row.rowWidth) {
            if (start >= clip.x2) break;
            if (start + row.rowWidth <= clip.x1) continue;
            const int xs = SatTrunc(start);
            // xe is the last pixel of the copy, not the one after it, hence the <= in the loop
            // below.
            const int xe = SatTrunc(start + row.rowWidth - 1);
            const int x0 = xs > clip.x1 ? xs : clip.x1;
            const int x1 = xe < clip.x2 - 1 ? xe : clip.x2 - 1;
            if (x0 > x1) continue;
            // A copy cut off at the left starts that far into its source row: with xs = -70, x0 =
            // 0 and scale 1 it begins at source pixel 70.
            int64_t fx = (int64_t)(x0 - xs) * step;
            for (int x = x0; x <= x1; ++x, fx += step) {
                int64_t i = fx >> 16;
                if (i >= wi) i = wi - 1;
                const uint8_t index = line[i];
                if (Masked && index == 0) continue;
                dst[x] = colours[index];
            }
        }
    });
}

} // namespace

void BG_DrawParallaxRows(BGElem *e, BGDef *bg, const DrawParams *params) {
    DrawRows<false>(e, bg, params);
}

void BG_DrawParallaxRowsMasked(BGElem *e, BGDef *bg, const DrawParams *params) {
    DrawRows<true>(e, bg, params);
}

void BG_DrawParallax(BGElem *e, BGDef *bg, const DrawParams *params) {
    if (!e || !bg || !params) return;
    // This comes before the checks below because they hold for the software rows only; the texture
    // path also accepts animation elements.
    if (g_SpriteBackend.usesTextures) {
        BG_DrawParallaxGL(e, bg, params);
        return;
    }
    if (e->hasAnim || e->spriteSlot < 0) return;
    SpriteRec *rec = SprSet_GetSprite(bg->sprites, e->spriteSlot);
    // The rows are colour indexes looked up in a palette table, so sprites deeper than 8 bits
    // cannot be drawn this way.
    if (!rec || rec->depth > 8) return;
    const int depth = g_SpriteBackend.targetDepth ? g_SpriteBackend.targetDepth() : 0;
    // DrawRows writes 16-bit pixels. A backend that does not report its depth counts as 0 and
    // draws nothing.
    if (depth != 15 && depth != 16) return;
    if (!(params->scaleX > 0) || !(params->scaleY > 0)) return;
    if (e->mask == 1)
        BG_DrawParallaxRowsMasked(e, bg, params);
    else
        BG_DrawParallaxRows(e, bg, params);
}

void BG_DrawElem(BGElem *e, BGDef *bg) {
    if (!e || !bg || !e->enabled || !e->visible) return;
    if (e->kind == BGELEM_KIND2 || e->kind == BGELEM_DUMMY) return;
    const float sx = e->drawScaleX, sy = e->drawScaleY;
    const float W = (float)SceneScreen_Width(bg->screen);
    const RenderClip saved = g_RenderClip;
    if (e->window) {
        float x1 = e->viewX1, x2 = e->viewX2;
        // Window positions are measured from the screen's middle. Half the width is divided by sx
        // because the clip is scaled afterwards: for W = 640 and sx = 2, 160 is added and becomes
        // 320 again.
        if (!(e->windowFromKey && !e->windowShifted) && sx != 0) {
            x1 += W / 2 / sx;
            x2 += W / 2 / sx;
        }
        Render_SetClipScaled(x1, e->viewY1, x2, e->viewY2, sx, sy);
    }
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = e->x * sx + W / 2;
    p.offsetY = e->y * sy;
    p.scaleX = e->scaleX * sx;
    p.scaleY = e->scaleY * sy;
    if (e->trans >= 0)
        DrawParams_SetBlend(&p, e->trans, e->alphaSrc, e->alphaDst);
    else
        p.partMask &= ~DP_BLEND; // the sprite's own blending
    if (bg->oldVersion && e->hasAnim && e->trans == BLEND_NONE) p.partMask &= ~DP_BLEND;
    p.alphaBlend = e->hasAnim ? 1 : e->mask;
    // Parallax is tested before tiling, since BG_ForParallaxRows repeats its rows itself.
    if (e->kind == BGELEM_PARALLAX) {
        p.scaleY *= e->yScaleFactor;
        BG_DrawParallax(e, bg, &p);
    } else if (e->tileX || e->tileY) {
        BG_DrawTiled(&p, e, bg);
    } else if (e->hasAnim) {
        AnimInst_Draw(&e->anim, &p, 1.0f, 1.0f);
    } else {
        Sprite_Draw(&p, e->spriteSlot, bg->sprites);
    }
    if (e->window) Render_SetClip(saved.x1, saved.y1, saved.x2, saved.y2);
}

void BG_DrawLayer(BGDef *bg, int layer) {
    if (!bg) return;
    // The clear wipes whatever is already drawn, so layer 0 has to be drawn before other layers. A
    // negative red means no clear.
    if (layer == 0 && bg->curClearR >= 0 && g_Render.Clear)
        g_Render.Clear(Video_MapRGB(bg->curClearR, bg->curClearG, bg->curClearB));
    // Elements are drawn in array order, so later ones cover earlier ones of the same layer.
    for (int i = 0; i < bg->elemCount; ++i)
        if (bg->elems[i].layer == layer) BG_DrawElem(&bg->elems[i], bg);
}
