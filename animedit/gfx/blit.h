// Software sprite blitters: an 8-bit indexed sprite of a sprite set is written into the
// current 16-bit 5-6-5 render target through its prepared palette's device colours, under
// the target's clip rectangle; index 0 is transparent except in the opaque members.
// They are reached through the draw operations of draw.h, which check the depths first.
//
// Geometry contracts:
// - unscaled: the axis lands on (x, y); mirrored members keep it there;
// - scaled to W x H: rows and columns step through the source in 16.16 fixed point from
//   the first covered target row and column (a half rounding down);
// - rotated: the sprite turns about its axis, positive angles counter-clockwise on the
//   screen; a target pixel at offset (a, b) from the rounded draw position samples the
//   source at u = U(b) + a x du, v = V(b) + a x dv in 16.16, where U(b) and V(b) are the
//   source point of the pixel at a = 0 (truncated) and du, dv the per-pixel steps; a pixel
//   is drawn exactly when the whole parts of (u, v) lie inside the sprite.
#ifndef TK_ANIMEDIT_GFX_BLIT_H
#define TK_ANIMEDIT_GFX_BLIT_H

#include <cstdint>

struct SpriteSet;

#define TK_BLIT_UNSCALED(Name) void Name(const SpriteSet *set, int32_t index, int32_t x, int32_t y)
#define TK_BLIT_UNSCALED_SD(Name)                                                                            \
    void Name(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t source, int32_t dest)
#define TK_BLIT_SCALED(Name)                                                                                 \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float w, float h)
#define TK_BLIT_SCALED_SD(Name)                                                                              \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float w, float h, int32_t source,       \
              int32_t dest)
#define TK_BLIT_SCALED_K(Name)                                                                               \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float w, float h, uint16_t colour)
#define TK_BLIT_ROTATE(Name)                                                                                 \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              float px, float py)
#define TK_BLIT_ROTATE_SD(Name)                                                                              \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              float px, float py, int32_t source, int32_t dest)
#define TK_BLIT_ROTATE_K(Name)                                                                               \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              float px, float py, uint16_t colour)

TK_BLIT_UNSCALED(Blit_Normal);
TK_BLIT_UNSCALED(Blit_Opaque);
TK_BLIT_UNSCALED(Blit_H);
TK_BLIT_UNSCALED(Blit_V);
TK_BLIT_UNSCALED(Blit_HV);
TK_BLIT_SCALED(Blit_ScaledNormal);
TK_BLIT_SCALED(Blit_ScaledOpaque);
TK_BLIT_SCALED(Blit_ScaledH);
TK_BLIT_SCALED(Blit_ScaledV);
TK_BLIT_SCALED(Blit_ScaledHV);
TK_BLIT_ROTATE(Blit_Rotate);
TK_BLIT_ROTATE(Blit_RotateMirror);
void Blit_Mono(const SpriteSet *set, int32_t index, int32_t x, int32_t y, uint16_t colour);
void Blit_Mono16(const SpriteSet *set, int32_t index, int32_t x, int32_t y, uint16_t colour);

TK_BLIT_UNSCALED(Blit_AddNormal);
TK_BLIT_UNSCALED(Blit_AddH);
TK_BLIT_UNSCALED(Blit_AddV);
TK_BLIT_UNSCALED(Blit_AddHV);
TK_BLIT_UNSCALED_SD(Blit_AlphaNormal);
TK_BLIT_UNSCALED_SD(Blit_AlphaH);
TK_BLIT_UNSCALED_SD(Blit_AlphaV);
TK_BLIT_UNSCALED_SD(Blit_AlphaHV);
TK_BLIT_SCALED(Blit_AddScaledNormal);
TK_BLIT_SCALED(Blit_AddScaledH);
TK_BLIT_SCALED(Blit_AddScaledV);
TK_BLIT_SCALED(Blit_AddScaledHV);
TK_BLIT_SCALED_SD(Blit_AlphaScaledNormal);
TK_BLIT_SCALED_SD(Blit_AlphaScaledH);
TK_BLIT_SCALED_SD(Blit_AlphaScaledV);
TK_BLIT_SCALED_SD(Blit_AlphaScaledHV);
TK_BLIT_ROTATE(Blit_AddRotate);
TK_BLIT_ROTATE(Blit_AddRotateMirror);
TK_BLIT_ROTATE_SD(Blit_AlphaRotate);
TK_BLIT_ROTATE_SD(Blit_AlphaRotateMirror);

TK_BLIT_UNSCALED(Blit_SubNormal);
TK_BLIT_UNSCALED(Blit_SubH);
TK_BLIT_UNSCALED(Blit_SubV);
TK_BLIT_UNSCALED(Blit_SubHV);
TK_BLIT_SCALED(Blit_SubScaledNormal);
TK_BLIT_SCALED(Blit_SubScaledH);
TK_BLIT_SCALED(Blit_SubScaledV);
TK_BLIT_SCALED(Blit_SubScaledHV);
TK_BLIT_ROTATE(Blit_SubRotate);
TK_BLIT_ROTATE(Blit_SubRotateMirror);

TK_BLIT_SCALED_K(Blit_ShadowScaledNormal);
TK_BLIT_SCALED_K(Blit_ShadowScaledH);
TK_BLIT_SCALED_K(Blit_ShadowScaledV);
TK_BLIT_SCALED_K(Blit_ShadowScaledHV);
TK_BLIT_ROTATE_K(Blit_ShadowRotate);
TK_BLIT_ROTATE_K(Blit_ShadowRotateMirror);

#endif
