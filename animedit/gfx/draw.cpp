// Draw dispatch: preconditions, scale factors and rotation arguments, then the blitters.
#include "animedit/gfx/draw.h"

#include <cmath>

#include "animedit/data/spriteset.h"
#include "animedit/gfx/blit.h"
#include "animedit/gfx/target.h"

// Turns the draw calls of a sprite set into calls of the matching blitter, and draws nothing
// unless the target is 15 or 16 bits deep and the index finds a sprite of at most 8 bits. Signs
// carry mirroring: draws by factor sort them into one of four flips through factors(), and rotated
// draws fold them into an angle and one mirror flag through roto_args(). Keyed draws look up an
// index first, then take the unscaled path. The calls share the global target and the sprite
// entry, whose palette number with_palette() swaps for the length of one draw.
static bool can_draw(const SpriteSet *set, int32_t index) {
    if (g_target.depth != 15 && g_target.depth != 16) return false;
    const SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    return s && s->depth <= 8;
}

#define TK_XY(Name, Blit)                                                                                    \
    TK_DRAW_XY(Name) {                                                                                       \
        if (can_draw(set, index)) Blit(set, index, x, y);                                                    \
    }
#define TK_XY_SD(Name, Blit)                                                                                 \
    TK_DRAW_XY_SD(Name) {                                                                                    \
        if (can_draw(set, index)) Blit(set, index, x, y, source, dest);                                      \
    }
// Here w and h are the target size itself, not factors. They go to the blitter as they come,
// without the sign and zero tests that factors() makes.
#define TK_TO(Name, Blit)                                                                                    \
    TK_DRAW_TO(Name) {                                                                                       \
        if (can_draw(set, index)) Blit(set, index, x, y, w, h);                                              \
    }
#define TK_TO_SD(Name, Blit)                                                                                 \
    TK_DRAW_TO_SD(Name) {                                                                                    \
        if (can_draw(set, index)) Blit(set, index, x, y, w, h, source, dest);                                \
    }
#define TK_TO_K(Name, Blit)                                                                                  \
    TK_DRAW_TO_K(Name) {                                                                                     \
        if (can_draw(set, index)) Blit(set, index, x, y, w, h, colour);                                      \
    }

TK_XY(SpriteSet_Draw, Blit_Normal)
TK_XY(SpriteSet_DrawH, Blit_H)
TK_XY(SpriteSet_DrawV, Blit_V)
TK_XY(SpriteSet_DrawHV, Blit_HV)
TK_XY(SpriteSet_DrawAdd, Blit_AddNormal)
TK_XY(SpriteSet_DrawAddH, Blit_AddH)
TK_XY(SpriteSet_DrawAddV, Blit_AddV)
TK_XY(SpriteSet_DrawAddHV, Blit_AddHV)
TK_XY_SD(SpriteSet_DrawAlpha, Blit_AlphaNormal)
TK_XY_SD(SpriteSet_DrawAlphaH, Blit_AlphaH)
TK_XY_SD(SpriteSet_DrawAlphaV, Blit_AlphaV)
TK_XY_SD(SpriteSet_DrawAlphaHV, Blit_AlphaHV)
TK_XY(SpriteSet_DrawSub, Blit_SubNormal)
TK_XY(SpriteSet_DrawSubH, Blit_SubH)
TK_XY(SpriteSet_DrawSubV, Blit_SubV)
TK_XY(SpriteSet_DrawSubHV, Blit_SubHV)
TK_XY(SpriteSet_DrawOpaque, Blit_Opaque)

void SpriteSet_DrawAddFlip(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t flip) {
    // Flip is matched as a whole number: 1 mirrors horizontally, 2 vertically, 3 both ways. Any
    // other value, such as 4 or -1, matches no case and draws nothing, whereas Flip_SignX() and
    // Flip_SignY() look at single bits.
    switch (flip) {
    case 0:
        return SpriteSet_DrawAdd(set, index, x, y);
    case 1:
        return SpriteSet_DrawAddH(set, index, x, y);
    case 2:
        return SpriteSet_DrawAddV(set, index, x, y);
    case 3:
        return SpriteSet_DrawAddHV(set, index, x, y);
    }
}

void SpriteSet_DrawAlphaFlip(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t flip,
                             int32_t source, int32_t dest) {
    // Same numbering as in SpriteSet_DrawAddFlip(), so both must change together; source and dest
    // pass through untouched.
    switch (flip) {
    case 0:
        return SpriteSet_DrawAlpha(set, index, x, y, source, dest);
    case 1:
        return SpriteSet_DrawAlphaH(set, index, x, y, source, dest);
    case 2:
        return SpriteSet_DrawAlphaV(set, index, x, y, source, dest);
    case 3:
        return SpriteSet_DrawAlphaHV(set, index, x, y, source, dest);
    }
}

TK_TO(SpriteSet_DrawScaledTo, Blit_ScaledNormal)
TK_TO(SpriteSet_DrawScaledToH, Blit_ScaledH)
TK_TO(SpriteSet_DrawScaledToV, Blit_ScaledV)
TK_TO(SpriteSet_DrawScaledToHV, Blit_ScaledHV)
TK_TO(SpriteSet_DrawAddScaledTo, Blit_AddScaledNormal)
TK_TO(SpriteSet_DrawAddScaledToH, Blit_AddScaledH)
TK_TO(SpriteSet_DrawAddScaledToV, Blit_AddScaledV)
TK_TO(SpriteSet_DrawAddScaledToHV, Blit_AddScaledHV)
TK_TO_SD(SpriteSet_DrawAlphaScaledTo, Blit_AlphaScaledNormal)
TK_TO_SD(SpriteSet_DrawAlphaScaledToH, Blit_AlphaScaledH)
TK_TO_SD(SpriteSet_DrawAlphaScaledToV, Blit_AlphaScaledV)
TK_TO_SD(SpriteSet_DrawAlphaScaledToHV, Blit_AlphaScaledHV)
TK_TO(SpriteSet_DrawSubScaledTo, Blit_SubScaledNormal)
TK_TO(SpriteSet_DrawSubScaledToH, Blit_SubScaledH)
TK_TO(SpriteSet_DrawSubScaledToV, Blit_SubScaledV)
TK_TO(SpriteSet_DrawSubScaledToHV, Blit_SubScaledHV)
TK_TO_K(SpriteSet_DrawShadowScaledTo, Blit_ShadowScaledNormal)
TK_TO_K(SpriteSet_DrawShadowScaledToH, Blit_ShadowScaledH)
TK_TO_K(SpriteSet_DrawShadowScaledToV, Blit_ShadowScaledV)
TK_TO_K(SpriteSet_DrawShadowScaledToHV, Blit_ShadowScaledHV)
TK_TO(SpriteSet_DrawScaledToOpaque, Blit_ScaledOpaque)

// Scale factors to a target size and one of the four mirrored members; false for a factor
// of 0 or not a number.
static bool factors(const SpriteSet *set, int32_t index, float sx, float sy, float *w, float *h, int *flip) {
    // Must come first: it proves that the entry exists, which lets the second lookup below be used
    // without a null test. On false the three outputs stay unset, so callers must leave at once.
    if (!can_draw(set, index)) return false;
    // Written as negated comparisons because every ordered comparison with a NaN is false; a plain
    // test for equality with 0 would let a NaN through into the target size.
    if (!(sx > 0.0f || sx < 0.0f) || !(sy > 0.0f || sy < 0.0f)) return false;
    // The size takes the magnitude and the flip takes the sign. A 40 x 20 sprite with sx = -1.5
    // and sy = 0.5 gives w = 60, h = 10 and flip = 1; with both factors negative flip is 3.
    const SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    *w = (float)s->width * fabsf(sx);
    *h = (float)s->height * fabsf(sy);
    *flip = (sx < 0.0f ? 1 : 0) | (sy < 0.0f ? 2 : 0);
    return true;
}

// Body shared by the draws by factor. It picks up set, index, x, y, sx and sy by name from the
// enclosing function, and its return leaves that function. No comma stands before __VA_ARGS__, so
// the caller supplies it: a lone trailing comma adds nothing, while ", , colour" expands to ",
// colour" after h.
#define TK_BY_FACTORS(N, H, V, HV, ...)                                                                      \
    do {                                                                                                     \
        float w, h;                                                                                          \
        int flip;                                                                                            \
        if (!factors(set, index, sx, sy, &w, &h, &flip)) return;                                             \
        if (flip == 0)                                                                                       \
            N(set, index, x, y, w, h __VA_ARGS__);                                                           \
        else if (flip == 1)                                                                                  \
            H(set, index, x, y, w, h __VA_ARGS__);                                                           \
        else if (flip == 2)                                                                                  \
            V(set, index, x, y, w, h __VA_ARGS__);                                                           \
        else                                                                                                 \
            HV(set, index, x, y, w, h __VA_ARGS__);                                                          \
    } while (0)

void SpriteSet_DrawScaled(const SpriteSet *set, int32_t index, float x, float y, float sx, float sy) {
    TK_BY_FACTORS(Blit_ScaledNormal, Blit_ScaledH, Blit_ScaledV, Blit_ScaledHV, );
}
void SpriteSet_DrawAddScaled(const SpriteSet *set, int32_t index, float x, float y, float sx, float sy) {
    TK_BY_FACTORS(Blit_AddScaledNormal, Blit_AddScaledH, Blit_AddScaledV, Blit_AddScaledHV, );
}
void SpriteSet_DrawAlphaScaled(const SpriteSet *set, int32_t index, float x, float y, float sx, float sy,
                               int32_t source, int32_t dest) {
    TK_BY_FACTORS(Blit_AlphaScaledNormal, Blit_AlphaScaledH, Blit_AlphaScaledV, Blit_AlphaScaledHV, , source,
                  dest);
}
void SpriteSet_DrawSubScaled(const SpriteSet *set, int32_t index, float x, float y, float sx, float sy) {
    TK_BY_FACTORS(Blit_SubScaledNormal, Blit_SubScaledH, Blit_SubScaledV, Blit_SubScaledHV, );
}
void SpriteSet_DrawShadowScaled(const SpriteSet *set, int32_t index, float x, float y, float sx, float sy,
                                uint16_t colour) {
    TK_BY_FACTORS(Blit_ShadowScaledNormal, Blit_ShadowScaledH, Blit_ShadowScaledV, Blit_ShadowScaledHV, ,
                  colour);
}

void SpriteSet_DrawScaledH(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx, float sy) {
    // Mirroring is asked for by negating the factor, which factors() turns back into a flip. A
    // caller's own negative sx therefore cancels it: -2 becomes 2 and the sprite is drawn
    // unmirrored at double width.
    SpriteSet_DrawScaled(set, index, (float)x, (float)y, -sx, sy);
}
void SpriteSet_DrawScaledV(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx, float sy) {
    SpriteSet_DrawScaled(set, index, (float)x, (float)y, sx, -sy);
}
void SpriteSet_DrawScaledHV(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx, float sy) {
    // Both signs are turned, so positive factors end in flip 3 and the member mirrored both ways.
    SpriteSet_DrawScaled(set, index, (float)x, (float)y, -sx, -sy);
}

void SpriteSet_DrawScaledOpaque(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx,
                                float sy) {
    // The opaque blitter has no mirrored scaled members, so a negative factor is turned down here
    // instead of being read as a flip. The negated tests also stop 0 and NaN.
    if (!can_draw(set, index) || !(sx > 0.0f) || !(sy > 0.0f)) return;
    const SpriteEntry *s = SpriteSet_SpriteAt(set, index);
    Blit_ScaledOpaque(set, index, (float)x, (float)y, (float)s->width * sx, (float)s->height * sy);
}

// Rotation arguments: negative scales become positive, toggle mirroring and turn the angle.
struct RotoArgs {
    float angle, sx, sy, px, py;
    bool mirror;
};

static float below_360(float a) {
    // fmodf keeps the sign of its first argument, so a negative remainder needs one more full
    // turn: 390 becomes 30, and -30 becomes 330.
    a = fmodf(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

// Folds up to four negative scales into one mirror flag, because the rotating blitters come only
// as a plain and a mirrored member. Two negative signs cancel the mirroring and leave a turn:
// angle 30 with sx = sy = -1 goes to 330, then to 360 - 150 = 210, unmirrored. The steps work on
// the angle left by the one before, so their order matters. Zero and NaN fail each test and pass
// through unchanged.
static RotoArgs roto_args(float angle, float sx, float sy, float px, float py, bool mirror) {
    RotoArgs r{angle, sx, sy, px, py, mirror};
    // A reflection made after a turn equals the opposite turn made after the reflection, so the
    // angle is negated: 30 becomes 330. The result is not reduced, so 0 becomes 360.
    if (r.sx < 0.0f) {
        r.sx = -r.sx;
        r.mirror = !r.mirror;
        r.angle = 360.0f - r.angle;
    }
    // A vertical mirror is a horizontal one plus half a turn, so the angle is both turned by 180
    // and negated: 30 gives 210, then 150.
    if (r.sy < 0.0f) {
        r.sy = -r.sy;
        r.mirror = !r.mirror;
        r.angle = 360.0f - below_360(r.angle + 180.0f);
    }
    // Unlike sx, px leaves the angle alone: its mirroring is taken as happening before the turn,
    // in the sprite's own axes.
    if (r.px < 0.0f) {
        r.px = -r.px;
        r.mirror = !r.mirror;
    }
    // As with px the angle is not negated, but the vertical mirror still costs half a turn: 30
    // becomes 210.
    if (r.py < 0.0f) {
        r.py = -r.py;
        r.mirror = !r.mirror;
        r.angle = below_360(r.angle + 180.0f);
    }
    return r;
}

// Extra arguments follow the comma convention of TK_BY_FACTORS. Mirrored is the starting flag that
// roto_args() toggles, so the member is chosen from r.mirror afterwards, and the blitter must get
// the values in r, since the raw angle and scales no longer match that choice.
#define TK_RZ_BODY(Plain, Mirror, Mirrored, ...)                                                             \
    do {                                                                                                     \
        if (!can_draw(set, index)) return;                                                                   \
        RotoArgs r = roto_args(angle, sx, sy, px, py, Mirrored);                                             \
        if (r.mirror)                                                                                        \
            Mirror(set, index, x, y, r.angle, r.sx, r.sy, r.px, r.py __VA_ARGS__);                           \
        else                                                                                                 \
            Plain(set, index, x, y, r.angle, r.sx, r.sy, r.px, r.py __VA_ARGS__);                            \
    } while (0)

TK_DRAW_RZ(SpriteSet_DrawRotoZoom) {
    TK_RZ_BODY(Blit_Rotate, Blit_RotateMirror, false, );
}
TK_DRAW_RZ(SpriteSet_DrawAddRotoZoom) {
    TK_RZ_BODY(Blit_AddRotate, Blit_AddRotateMirror, false, );
}
TK_DRAW_RZ_SD(SpriteSet_DrawAlphaRotoZoom) {
    TK_RZ_BODY(Blit_AlphaRotate, Blit_AlphaRotateMirror, false, , source, dest);
}
TK_DRAW_RZ(SpriteSet_DrawSubRotoZoom) {
    TK_RZ_BODY(Blit_SubRotate, Blit_SubRotateMirror, false, );
}
TK_DRAW_RZ_K(SpriteSet_DrawShadowRotoZoom) {
    TK_RZ_BODY(Blit_ShadowRotate, Blit_ShadowRotateMirror, false, , colour);
}
TK_DRAW_RZ(SpriteSet_DrawRotoZoomH) {
    // Starting from true makes one negative scale undo the mirroring: angle 30 with sx = -1 ends
    // in the plain member at 330.
    TK_RZ_BODY(Blit_Rotate, Blit_RotateMirror, true, );
}
TK_DRAW_RZ(SpriteSet_DrawAddRotoZoomH) {
    TK_RZ_BODY(Blit_AddRotate, Blit_AddRotateMirror, true, );
}
TK_DRAW_RZ_SD(SpriteSet_DrawAlphaRotoZoomH) {
    TK_RZ_BODY(Blit_AlphaRotate, Blit_AlphaRotateMirror, true, , source, dest);
}
TK_DRAW_RZ(SpriteSet_DrawSubRotoZoomH) {
    TK_RZ_BODY(Blit_SubRotate, Blit_SubRotateMirror, true, );
}
TK_DRAW_RZ_K(SpriteSet_DrawShadowRotoZoomH) {
    TK_RZ_BODY(Blit_ShadowRotate, Blit_ShadowRotateMirror, true, , colour);
}

TK_DRAW_ROT(SpriteSet_DrawRotated) {
    // With px and py at 1 their branches in roto_args() are never taken, so just the signs of sx
    // and sy can mirror the sprite.
    SpriteSet_DrawRotoZoom(set, index, x, y, angle, sx, sy, 1.0f, 1.0f);
}
TK_DRAW_ROT(SpriteSet_DrawAddRotated) {
    SpriteSet_DrawAddRotoZoom(set, index, x, y, angle, sx, sy, 1.0f, 1.0f);
}
TK_DRAW_ROT_SD(SpriteSet_DrawAlphaRotated) {
    SpriteSet_DrawAlphaRotoZoom(set, index, x, y, angle, sx, sy, 1.0f, 1.0f, source, dest);
}
TK_DRAW_ROT(SpriteSet_DrawSubRotated) {
    SpriteSet_DrawSubRotoZoom(set, index, x, y, angle, sx, sy, 1.0f, 1.0f);
}
TK_DRAW_ROT_K(SpriteSet_DrawShadowRotated) {
    SpriteSet_DrawShadowRotoZoom(set, index, x, y, angle, sx, sy, 1.0f, 1.0f, colour);
}
TK_DRAW_ROT(SpriteSet_DrawRotatedH) {
    // The angle is negated here because roto_args() negates it again on seeing the negative sx.
    // Angle 30 with sx = 1 goes out as 330 and -1, and reaches the mirrored blitter as 30 and 1.
    // Dropping either change would turn the sprite the wrong way.
    SpriteSet_DrawRotated(set, index, x, y, 360.0f - angle, -sx, sy);
}
TK_DRAW_ROT(SpriteSet_DrawAddRotatedH) {
    SpriteSet_DrawAddRotated(set, index, x, y, 360.0f - angle, -sx, sy);
}
TK_DRAW_ROT(SpriteSet_DrawSubRotatedH) {
    SpriteSet_DrawSubRotated(set, index, x, y, 360.0f - angle, -sx, sy);
}
TK_DRAW_ROT_K(SpriteSet_DrawShadowRotatedH) {
    SpriteSet_DrawShadowRotated(set, index, x, y, 360.0f - angle, -sx, sy, colour);
}

void SpriteSet_DrawMono(const SpriteSet *set, int32_t index, int32_t x, int32_t y, uint16_t colour) {
    if (can_draw(set, index)) Blit_Mono(set, index, x, y, colour);
}

static int32_t by_key(const SpriteSet *set, int32_t group, int32_t number) {
    // Negative keys never reach the search; they give -1, which callers take as no sprite.
    if (group < 0 || number < 0) return -1;
    return SpriteSet_FindSprite(set, group, number);
}

void SpriteSet_DrawByKey(const SpriteSet *set, int32_t group, int32_t number, int32_t x, int32_t y) {
    int32_t i = by_key(set, group, number);
    if (i >= 0) SpriteSet_Draw(set, i, x, y);
}

void SpriteSet_DrawByKeyH(const SpriteSet *set, int32_t group, int32_t number, int32_t x, int32_t y) {
    int32_t i = by_key(set, group, number);
    if (i >= 0) SpriteSet_DrawH(set, i, x, y);
}

static void with_palette(const SpriteSet *set, int32_t group, int32_t number, int32_t palette, int32_t x,
                         int32_t y, bool mirrored) {
    int32_t i = by_key(set, group, number);
    // A failed lookup arrives here as a negative index, so the null test below covers both a
    // missing key and a missing entry.
    SpriteEntry *s = SpriteSet_SpriteAt(set, i);
    if (!s) return;
    int32_t own = s->palette;
    // The draw calls take no palette argument, so the number is lent through the shared entry and
    // put back afterwards. Between the two writes, anything else reading this entry sees the
    // borrowed palette. Keep the restore on every path out, or the sprite stays recoloured.
    s->palette = palette;
    if (mirrored)
        SpriteSet_DrawH(set, i, x, y);
    else
        SpriteSet_Draw(set, i, x, y);
    s->palette = own;
}

void SpriteSet_DrawByKeyWithPalette(const SpriteSet *set, int32_t group, int32_t number, int32_t palette,
                                    int32_t x, int32_t y) {
    with_palette(set, group, number, palette, x, y, false);
}

void SpriteSet_DrawByKeyHWithPalette(const SpriteSet *set, int32_t group, int32_t number, int32_t palette,
                                     int32_t x, int32_t y) {
    with_palette(set, group, number, palette, x, y, true);
}

int Flip_SignX(int32_t flip) {
    // Bit 0 is tested alone, so 1 and 3 both give -1. Multiplied into a positive sx, the sign
    // makes factors() arrive at the same horizontal flip.
    return (flip & 1) ? -1 : 1;
}

int Flip_SignY(int32_t flip) {
    // Bit 1 in the same way: 2 and 3 give -1, matching the vertical flip that factors() reads from
    // a negative sy.
    return (flip & 2) ? -1 : 1;
}
