// Draw parameters, blend kinds, transparency names and the sine table.
#include "engine/graphics/drawparams.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/support/util.h"

// Does the arithmetic on DrawParams records and adds a few drawing helpers: transparency names,
// conversion to RGBA and the sine table. partMask tells which parts of a record are in force;
// DrawParams_Compose and DrawParams_TransformOffset use a source part only when its bit is set.
// DrawParams_Init gives a neutral record onto which others can be composed, and the two fold
// methods rewrite negative scales as flips or as part of the angle. Render_ParseTrans yields the
// kind and amounts that DrawParams_SetBlend takes. g_SineTable is null until SineTable_Build has
// run.
int32_t *g_SineTable = nullptr;

// Zeroes the record, then sets the fields whose neutral value is not 0, such as the scales and
// tile counts, which multiply. With DP_ALL set, DrawParams_Compose resets none of its parts.
void DrawParams_Init(DrawParams *p) {
    if (!p) return;
    memset(p, 0, sizeof *p);
    p->topWidthRatio = 1.0f;
    p->topAnchor = 0.5f;
    p->scaleX = p->scaleY = 1.0f;
    p->screenScaleX = p->screenScaleY = 1.0f;
    p->tileTopCount = p->tileBottomCount = 1.0f;
    p->alphaBlend = 1;
    p->srcFactor = 1.0f;
    p->partMask = DP_ALL;
}

// Carries the target's offset through the source's scales and flips: (10, 4) under a scale of (2,
// 1) and a horizontal flip becomes (-20, 4). The source's own offset and angles play no part.
// DrawParams_Compose adds the source's offset, so composing first would get that offset scaled as
// well.
DrawParams *DrawParams_TransformOffset(DrawParams *t, const DrawParams *s) {
    if (!t || !s) return t;
    if (s->partMask & DP_SCALE) {
        t->offsetX *= s->scaleX;
        t->offsetY *= s->scaleY;
    }
    if (s->partMask & DP_SCREENSCALE) {
        t->offsetX *= s->screenScaleX;
        t->offsetY *= s->screenScaleY;
    }
    if (s->partMask & DP_FLIP) {
        if (s->flip & DP_FLIP_H) t->offsetX = -t->offsetX;
        if (s->flip & DP_FLIP_V) t->offsetY = -t->offsetY;
    }
    if (s->partMask & DP_SCREENFLIP) {
        if (s->screenFlip & DP_FLIP_H) t->offsetX = -t->offsetX;
        if (s->screenFlip & DP_FLIP_V) t->offsetY = -t->offsetY;
    }
    return t;
}

DrawParams *DrawParams_Compose(DrawParams *t, const DrawParams *s) {
    if (!t || !s || s->partMask == 0) return t;
    const int sm = s->partMask;
    // A target part without its bit may hold leftovers, so it is set to neutral before the source
    // is combined with it: 0 for sums and flips, 1 for factors. Blending has no such step because
    // the source replaces it outright.
    auto lacks = [&](int bit) { return (sm & bit) && !(t->partMask & bit); };
    if (lacks(DP_OFFSET)) t->offsetX = t->offsetY = 0;
    if (lacks(DP_FLIP)) t->flip = 0;
    if (lacks(DP_SCREENFLIP)) t->screenFlip = 0;
    if (lacks(DP_SCALE)) t->scaleX = t->scaleY = 1.0f;
    if (lacks(DP_SCREENSCALE)) t->screenScaleX = t->screenScaleY = 1.0f;
    if (lacks(DP_ANGLE)) t->angle = t->xAngle = t->yAngle = 0;
    if (lacks(DP_SHEARX)) t->shearX = 0;
    if (lacks(DP_SHEARY)) t->shearY = 0;
    if (lacks(DP_TILE)) {
        t->tileTopCount = t->tileBottomCount = 1.0f;
        t->tileTopOffset = t->tileBottomOffset = 0;
    }
    if (sm & DP_OFFSET) {
        t->offsetX += s->offsetX;
        t->offsetY += s->offsetY;
    }
    // XOR, so two mirrorings along the same axis cancel out.
    if (sm & DP_FLIP) t->flip ^= s->flip;
    if (sm & DP_SCREENFLIP) t->screenFlip ^= s->screenFlip;
    if (sm & DP_SCALE) {
        t->scaleX *= s->scaleX;
        t->scaleY *= s->scaleY;
    }
    if (sm & DP_SCREENSCALE) {
        t->screenScaleX *= s->screenScaleX;
        t->screenScaleY *= s->screenScaleY;
    }
    if (sm & DP_ANGLE) {
        t->angle += s->angle;
        t->xAngle += s->xAngle;
        t->yAngle += s->yAngle;
    }
    if (sm & DP_SHEARX) t->shearX += s->shearX;
    if (sm & DP_SHEARY) t->shearY += s->shearY;
    if (sm & DP_TILE) {
        // repetitions multiply (1 is neutral) so that composing complete records keeps 1;
        // offsets add
        t->tileTopCount *= s->tileTopCount;
        t->tileBottomCount *= s->tileBottomCount;
        t->tileTopOffset += s->tileTopOffset;
        t->tileBottomOffset += s->tileBottomOffset;
    }
    if (sm & DP_BLEND) {
        t->srcFactor = s->srcFactor;
        t->dstFactor = s->dstFactor;
        t->blendOp = s->blendOp;
    }
    // Lists the bits one by one, so that a source with DP_ALL does not pass on the undefined bits
    // inside 0xffff.
    t->partMask |= sm & (DP_OFFSET | DP_FLIP | DP_SCREENFLIP | DP_SCALE | DP_SCREENSCALE | DP_ANGLE |
                         DP_SHEARX | DP_SHEARY | DP_BLEND | DP_TILE | DP_MARK400 | DP_MARK1000);
    return t;
}

// Turns a negative scale into its magnitude and a toggled flip: scaleX -2 with DP_FLIP_H already
// set becomes 2 with that flip cleared. The mask bits are set even when nothing changed, so a
// later composition takes the flips into account.
void DrawParams_FoldNegativeScales(DrawParams *p) {
    if (!p) return;
    if (p->scaleX < 0) {
        p->scaleX = -p->scaleX;
        p->flip ^= DP_FLIP_H;
    }
    if (p->scaleY < 0) {
        p->scaleY = -p->scaleY;
        p->flip ^= DP_FLIP_V;
    }
    if (p->screenScaleX < 0) {
        p->screenScaleX = -p->screenScaleX;
        p->screenFlip ^= DP_FLIP_H;
    }
    if (p->screenScaleY < 0) {
        p->screenScaleY = -p->screenScaleY;
        p->screenFlip ^= DP_FLIP_V;
    }
    p->partMask |= DP_FLIP | DP_SCREENFLIP;
}

// Moves mirrorings done before the rotation to after it, where a horizontal screen flip can
// express them. Mirroring left to right and then turning by a equals turning by -a and then
// mirroring; top to bottom adds a half turn, hence 180 - a. At angle 30, scaleX -1 gives 330 and
// scaleY -1 gives 150. The mirrored flag keeps the parity, since two mirrorings undo each other.
void DrawParams_FoldIntoAngle(DrawParams *p) {
    if (!p) return;
    bool mirrored = false;
    if (p->scaleX < 0) {
        p->scaleX = -p->scaleX;
        p->angle = 360.0f - p->angle;
        mirrored = !mirrored;
    }
    if (p->scaleY < 0) {
        p->scaleY = -p->scaleY;
        p->angle = 180.0f - p->angle;
        mirrored = !mirrored;
    }
    // This mirroring already comes after the rotation, so the angle stays and only the parity
    // changes.
    if (p->screenScaleX < 0) {
        p->screenScaleX = -p->screenScaleX;
        mirrored = !mirrored;
    }
    if (p->screenScaleY < 0) {
        p->screenScaleY = -p->screenScaleY;
        p->angle = p->angle + 180.0f;
        mirrored = !mirrored;
    }
    if (p->flip & DP_FLIP_H) {
        p->flip &= ~DP_FLIP_H;
        p->angle = 360.0f - p->angle;
        mirrored = !mirrored;
    }
    if (p->flip & DP_FLIP_V) {
        p->flip &= ~DP_FLIP_V;
        p->angle = 180.0f - p->angle;
        mirrored = !mirrored;
    }
    if (p->screenFlip & DP_FLIP_V) {
        p->screenFlip &= ~DP_FLIP_V;
        p->angle = 180.0f - p->angle;
        mirrored = !mirrored;
    }
    // Brings the angle to at least 0 and below 360: -400 gains 720 and gives 320, 750 loses 720
    // and gives 30. -360 first becomes 360, which the second step takes to 0. NaN and infinity
    // would survive this arithmetic, so they are replaced beforehand.
    if (!std::isfinite(p->angle)) p->angle = 0;
    if (p->angle < 0) p->angle += 360.0f + 360.0f * std::trunc(-p->angle / 360.0f);
    if (p->angle >= 360.0f) p->angle -= 360.0f * std::trunc(p->angle / 360.0f);
    if (p->angle >= 360.0f || p->angle < 0) p->angle = 0; // rounding at huge magnitudes
    if (mirrored) p->screenFlip ^= DP_FLIP_H;
    p->partMask |= DP_SCREENFLIP | DP_ANGLE;
}

// The amounts a and b count only for BLEND_ADDFACTORS and are in 256ths: 256 and 128 give factors
// of 1.0 and 0.5.
void DrawParams_SetBlend(DrawParams *p, int kind, int a, int b) {
    if (!p) return;
    switch (kind) {
    case BLEND_NONE:
        p->srcFactor = 1.0f, p->dstFactor = 0.0f, p->blendOp = BLENDOP_NONE;
        break;
    case BLEND_ADD:
        p->srcFactor = 1.0f, p->dstFactor = 1.0f, p->blendOp = BLENDOP_ADD;
        break;
    case BLEND_SUB:
        p->srcFactor = 1.0f, p->dstFactor = 1.0f, p->blendOp = BLENDOP_SUB;
        break;
    case BLEND_ADDFACTORS:
        p->srcFactor = (float)a / 256.0f, p->dstFactor = (float)b / 256.0f, p->blendOp = BLENDOP_ADD;
        break;
    default:
        // Other kinds, among them the -1 and -2 of Render_ParseTrans, leave the record and its
        // DP_BLEND bit as they were.
        return;
    }
    p->partMask |= DP_BLEND;
}

static bool eq_nocase(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (ToLowerAscii((unsigned char)*a) != ToLowerAscii((unsigned char)*b)) return false;
    // True only when both texts ended together, so "add" does not match "add1".
    return *a == *b;
}

int Render_ParseTrans(const char *name, int *src, int *dst) {
    int s = 256, d = 0;
    // Written before the name is looked at, so default and invalid names also leave 256 and 0.
    // Either pointer may be null.
    if (src) *src = s;
    if (dst) *dst = d;
    if (!name || !*name || eq_nocase(name, "default")) return -1;
    int kind;
    if (eq_nocase(name, "none")) {
        kind = 0;
    } else if (eq_nocase(name, "add")) {
        kind = 3, d = 256;
    } else if (eq_nocase(name, "addalpha")) {
        kind = 3;
    } else if (eq_nocase(name, "add1")) {
        kind = 3, d = 128;
    } else if (eq_nocase(name, "sub")) {
        kind = 2, d = 256;
    } else {
        return -2;
    }
    if (src) *src = s;
    if (dst) *dst = d;
    return kind;
}

// The caller frees the copy with SDL_FreeSurface; src stays the caller's and gets its alpha
// settings back.
SDL_Surface *Surface_ToRGBA32(SDL_Surface *src) {
    if (!src) return nullptr;
    SDL_Surface *out = SDL_CreateRGBSurface(SDL_SWSURFACE, src->w, src->h, 32, 0x000000FF, 0x0000FF00,
                                            0x00FF0000, 0xFF000000);
    if (!out) return nullptr;
    Uint32 savedFlags = src->flags & (SDL_SRCALPHA | SDL_RLEACCEL);
    Uint8 savedAlpha = src->format->alpha;
    bool hadAlpha = (src->flags & SDL_SRCALPHA) != 0;
    // With SDL_SRCALPHA set, SDL 1.2 would blend an RGBA source and leave the target's alpha at
    // the 0 of a new surface. With the flag cleared, the blit copies alpha along with the colours.
    if (hadAlpha) SDL_SetAlpha(src, 0, 0);
    SDL_BlitSurface(src, nullptr, out, nullptr);
    if (hadAlpha) SDL_SetAlpha(src, savedFlags, savedAlpha);
    return out;
}

// A repeated call refills the existing array. Returns 0 only when the allocation fails.
int SineTable_Build(void) {
    if (!g_SineTable) {
        g_SineTable = (int32_t *)calloc(SINETABLE_SIZE, sizeof(int32_t));
        if (!g_SineTable) {
            SetOutOfMemory();
            return 0;
        }
    }
    // Radians per eighth of a degree. Entry 360 stands for 45 degrees: 0.7071 x 1024 is about
    // 724.08, cut to 724. The 3600 entries span 450 degrees, so the cosine of the last step of a
    // full turn, 2879, is still inside at 3599.
    const float factor = 0.0174532924f * 0.125f;
    for (int i = 0; i < SINETABLE_SIZE; i++) {
        float rad = (float)i * factor;
        g_SineTable[i] = (int32_t)(std::sin((double)rad) * 1024.0);
    }
    // The quarter turns are set by hand: the float step is inexact and the cast cuts towards zero,
    // so a peak could otherwise come out as 1023.
    g_SineTable[0] = 0;
    g_SineTable[720] = 1024;
    g_SineTable[1440] = 0;
    g_SineTable[2160] = -1024;
    g_SineTable[2880] = 0;
    return 1;
}

// Clearing the pointer lets SineTable_Build allocate again and makes a second call here do
// nothing.
void SineTable_Free(void) {
    free(g_SineTable);
    g_SineTable = nullptr;
}
