// Parallax elements on renderers that draw sprites as textures (the OpenGL renderer).
//
// BG_DrawParallax sends every parallax element here when the installed sprite backend uses
// textures (g_SpriteBackend.usesTextures), with the draw parameters BG_DrawElem made (position,
// scale times the y-scale factor, blend, colour-key mode). The sprite, or the animation
// element's current frame, is drawn once as a quad shaped by the draw parameters: the top
// edge's width ratio and anchor, a horizontal shear that moves each row with the camera in
// proportion to its depth, and for a tiled floor the repeat counts and offsets of the texture
// along the top and bottom edges. The software render modes draw the same floor row by row
// (bgdraw.cpp).
#include <cmath>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/support/satmath.h"

namespace {

// The sprite's horizontal axis for one draw, put back as the object goes.
struct AxisOverride {
    SpriteRec *rec;
    int saved;
    AxisOverride(SpriteRec *r, int axisX) : rec(r), saved(r->axisX) { rec->axisX = axisX; }
    ~AxisOverride() { rec->axisX = saved; }
    AxisOverride(const AxisOverride &) = delete;
    AxisOverride &operator=(const AxisOverride &) = delete;
};

// The rows of a tiled floor (BG_ForParallaxRows): the sprite drawn across the screen with its
// row `src` on that screen row and the texture repeated with the row's width, clipped to the
// row, so that each pixel shows the sprite pixel the software row puts there. The software
// starts each copy at a whole pixel (its start truncated): copies whose whole-pixel starts lie
// one period apart are drawn together, the others (a first copy left of the clip, copies of a
// period that is no whole number of pixels) each on its own.
void DrawTiledRows(BGElem *e, BGDef *bg, SpriteRec *rec, int index, DrawParams p, const DrawParams *params) {
    const RenderClip clip = g_RenderClip;
    const double W = SceneScreen_Width(bg->screen);
    const double sw = rec->width;
    const double quadOffset = g_SpriteBackend.indexedQuadOffsetX ? g_SpriteBackend.indexedQuadOffsetX() : 0.0;
    AxisOverride axis(rec, 0);
    p.offsetX = 0;
    p.scaleX = p.scaleY = 1.0f;
    p.screenScaleX = (float)(W / sw);
    p.screenScaleY = 1.0f;
    p.topWidthRatio = 1.0f;
    p.partMask |= DP_TILE | DP_SCREENSCALE | DP_SCALE;
    BG_ForParallaxRows(bg, e, rec, params, clip, [&](const BGParallaxRow &row) {
        const double period = row.rowWidth;
        const double copies = W / period;
        p.tileTopCount = p.tileBottomCount = (float)copies;
        p.offsetY = (float)(row.screenRow + rec->axisY - row.src);
        // One draw of copies starting at whole pixel `first` (and every period after it) over
        // the pixels [x0, x1). The texture is sampled at a pixel's middle, which lies half a
        // pixel less the quad's own offset into the quad: the pattern starts that much later
        // (less a trifle, which keeps exact texel edges on the software's side).
        auto draw = [&](double first, int x0, int x1) {
            if (x0 < clip.x1) x0 = clip.x1;
            if (x1 > clip.x2) x1 = clip.x2;
            if (x0 >= x1) return;
            const double origin = first + 0.5 - quadOffset - 1.0 / 4096;
            p.tileTopOffset = p.tileBottomOffset = (float)((1 - copies) / 2 + origin / period);
            Render_SetClip(x0, row.screenRow, x1, row.screenRow + 1);
            Sprite_Draw(&p, index, bg->sprites);
        };
        double start = row.start;
        bool open = false;
        double first = 0;
        int x0 = 0, x1 = 0, copy = 0;
        for (int c = 0; c < row.copies; ++c, start += period) {
            if (start >= clip.x2) break;
            const int xs = SatTrunc(start);
            const int xe = SatTrunc(start + period - 1);
            if (open && std::fabs(xs - (first + (c - copy) * period)) > 1e-6) {
                draw(first, x0, x1);
                open = false;
            }
            if (!open) {
                open = true;
                first = xs;
                copy = c;
                x0 = xs;
            }
            x1 = xe + 1;
        }
        if (open) draw(first, x0, x1);
    });
    Render_SetClip(clip.x1, clip.y1, clip.x2, clip.y2);
}

} // namespace

void BG_DrawParallaxGL(BGElem *e, BGDef *bg, const DrawParams *params) {
    if (!e || !bg || !params) return;
    SprSet *set = bg->sprites;
    int index = e->spriteSlot;
    const AnimInst *frame = nullptr;
    if (e->hasAnim) {
        if (!e->anim.cur || e->anim.spriteSlot < 0) return;
        frame = &e->anim;
        if (frame->sprites) set = frame->sprites;
        index = frame->spriteSlot;
    }
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec || rec->width <= 0 || rec->height <= 0) return;
    // An xscale floor is made of sprite elements only.
    if (!e->directWidth && frame) return;
    if (e->scaleX == 0 || e->topWidth == 0 || e->bottomWidth == 0) return;

    const double w = rec->width, h = rec->height;
    const double sx = e->drawScaleX;
    const double s_x = params->scaleX, s_y = params->scaleY;
    const double W = SceneScreen_Width(bg->screen);
    const double top = e->topWidth, bottom = e->bottomWidth;
    const double r = e->widthRatio;
    const double A = sx * e->x;
    const double delta = bg->oldVersion ? 1 : 0;
    const bool tiled = e->directWidth && e->tileX != 0;

    DrawParams p = *params;
    // First (inner) scale: 1, 1, or the frame's own; the element's scale goes into the second.
    p.scaleX = p.scaleY = 1.0f;
    if (frame) {
        const DrawParams &f = frame->params;
        if (!tiled) {
            p.scaleX = f.scaleX;
            p.scaleY = f.scaleY;
        }
        p.flip ^= f.flip;
        if (!(p.partMask & DP_BLEND) && (f.partMask & DP_BLEND)) {
            p.blendOp = f.blendOp;
            p.srcFactor = f.srcFactor;
            p.dstFactor = f.dstFactor;
            p.partMask |= DP_BLEND;
        }
    }
    const double rowMove = (double)e->x / e->scaleX * (r - 1) / h;
    const double offsetX = A * (1 + (r - 1) * (rec->axisY + delta) / h) + (int)W / 2;
    if (tiled && !frame && rec->depth <= 8) {
        // A tiled floor of an 8-bit sprite: row by row as the software rows lay it out (the
        // rows' widths, starts and sampling), each screen row a one-row strip of the texture
        // repeated across the screen.
        DrawTiledRows(e, bg, rec, index, p, params);
        return;
    }
    if (tiled) {
        // The quad spans the screen; the texture repeats across it with a period from
        // top x s_x at the top edge to bottom x s_x at the bottom edge.
        AxisOverride axis(rec, 0);
        p.offsetX = 0;
        p.screenScaleX = (float)(W / w);
        p.screenScaleY = (float)s_y;
        p.tileTopCount = (float)(W / (top * s_x));
        p.tileBottomCount = (float)(W / (bottom * s_x));
        p.tileTopOffset = p.tileBottomOffset = (float)(A / (top * s_x));
        p.partMask |= DP_TILE | DP_SCREENSCALE | DP_SCALE;
        Sprite_Draw(&p, index, set);
        return;
    }
    p.offsetX = (float)offsetX;
    p.partMask |= DP_SCREENSCALE | DP_SCALE | DP_SHEARX;
    if (e->directWidth) {
        // The top edge top / bottom as wide as the bottom, around the anchor column.
        const double k = bottom / w;
        p.topWidthRatio = (float)(top / bottom);
        p.screenScaleX = (float)(k * s_x);
        p.screenScaleY = (float)s_y;
        p.shearX = (float)(rowMove / k);
        if (e->centreAnchor) {
            AxisOverride axis(rec, rec->width / 2);
            p.topAnchor = 0.5f;
            Sprite_Draw(&p, index, set);
        } else {
            p.topAnchor = (float)(rec->axisX / w);
            Sprite_Draw(&p, index, set);
        }
        return;
    }
    // Widths from xscale: every row as wide as the sprite, the rows moved by the shear.
    p.topWidthRatio = 1.0f;
    p.screenScaleX = (float)s_x;
    p.screenScaleY = (float)s_y;
    p.shearX = (float)rowMove;
    Sprite_Draw(&p, index, set);
}
