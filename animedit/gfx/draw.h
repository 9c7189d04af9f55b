// Draw operations on the sprites of a sprite set: each checks that the current target is
// 15 or 16 bits deep and the sprite 8 bits or less (else it draws nothing) and hands the
// work to a blitter of blit.h. Mode (plain, add, alpha with source and destination
// factors 0-256, sub, shadow with a 5-6-5 colour) by name, geometry by variant.
#ifndef TK_ANIMEDIT_GFX_DRAW_H
#define TK_ANIMEDIT_GFX_DRAW_H

#include <cstdint>

struct SpriteSet;

#define TK_DRAW_XY(Name) void Name(const SpriteSet *set, int32_t index, int32_t x, int32_t y)
#define TK_DRAW_XY_SD(Name)                                                                                  \
    void Name(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t source, int32_t dest)
#define TK_DRAW_TO(Name) void Name(const SpriteSet *set, int32_t index, float x, float y, float w, float h)
#define TK_DRAW_TO_SD(Name)                                                                                  \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float w, float h, int32_t source,       \
              int32_t dest)
#define TK_DRAW_TO_K(Name)                                                                                   \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float w, float h, uint16_t colour)
#define TK_DRAW_ROT(Name)                                                                                    \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy)
#define TK_DRAW_ROT_SD(Name)                                                                                 \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              int32_t source, int32_t dest)
#define TK_DRAW_ROT_K(Name)                                                                                  \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              uint16_t colour)
#define TK_DRAW_RZ(Name)                                                                                     \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              float px, float py)
#define TK_DRAW_RZ_SD(Name)                                                                                  \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              float px, float py, int32_t source, int32_t dest)
#define TK_DRAW_RZ_K(Name)                                                                                   \
    void Name(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx, float sy,        \
              float px, float py, uint16_t colour)

// normal and mirrored (H left-right, V top-bottom, HV both)
TK_DRAW_XY(SpriteSet_Draw);
TK_DRAW_XY(SpriteSet_DrawH);
TK_DRAW_XY(SpriteSet_DrawV);
TK_DRAW_XY(SpriteSet_DrawHV);
TK_DRAW_XY(SpriteSet_DrawAdd);
TK_DRAW_XY(SpriteSet_DrawAddH);
TK_DRAW_XY(SpriteSet_DrawAddV);
TK_DRAW_XY(SpriteSet_DrawAddHV);
TK_DRAW_XY_SD(SpriteSet_DrawAlpha);
TK_DRAW_XY_SD(SpriteSet_DrawAlphaH);
TK_DRAW_XY_SD(SpriteSet_DrawAlphaV);
TK_DRAW_XY_SD(SpriteSet_DrawAlphaHV);
TK_DRAW_XY(SpriteSet_DrawSub);
TK_DRAW_XY(SpriteSet_DrawSubH);
TK_DRAW_XY(SpriteSet_DrawSubV);
TK_DRAW_XY(SpriteSet_DrawSubHV);
// by flip code: 0 none, 1 left-right, 2 top-bottom, 3 both
void SpriteSet_DrawAddFlip(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t flip);
void SpriteSet_DrawAlphaFlip(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t flip,
                             int32_t source, int32_t dest);

// scaled to a size
TK_DRAW_TO(SpriteSet_DrawScaledTo);
TK_DRAW_TO(SpriteSet_DrawScaledToH);
TK_DRAW_TO(SpriteSet_DrawScaledToV);
TK_DRAW_TO(SpriteSet_DrawScaledToHV);
TK_DRAW_TO(SpriteSet_DrawAddScaledTo);
TK_DRAW_TO(SpriteSet_DrawAddScaledToH);
TK_DRAW_TO(SpriteSet_DrawAddScaledToV);
TK_DRAW_TO(SpriteSet_DrawAddScaledToHV);
TK_DRAW_TO_SD(SpriteSet_DrawAlphaScaledTo);
TK_DRAW_TO_SD(SpriteSet_DrawAlphaScaledToH);
TK_DRAW_TO_SD(SpriteSet_DrawAlphaScaledToV);
TK_DRAW_TO_SD(SpriteSet_DrawAlphaScaledToHV);
TK_DRAW_TO(SpriteSet_DrawSubScaledTo);
TK_DRAW_TO(SpriteSet_DrawSubScaledToH);
TK_DRAW_TO(SpriteSet_DrawSubScaledToV);
TK_DRAW_TO(SpriteSet_DrawSubScaledToHV);
TK_DRAW_TO_K(SpriteSet_DrawShadowScaledTo);
TK_DRAW_TO_K(SpriteSet_DrawShadowScaledToH);
TK_DRAW_TO_K(SpriteSet_DrawShadowScaledToV);
TK_DRAW_TO_K(SpriteSet_DrawShadowScaledToHV);

// by scale factors: a negative factor mirrors that axis, 0 (or not a number) draws nothing
TK_DRAW_TO(SpriteSet_DrawScaled);
TK_DRAW_TO(SpriteSet_DrawAddScaled);
TK_DRAW_TO_SD(SpriteSet_DrawAlphaScaled);
TK_DRAW_TO(SpriteSet_DrawSubScaled);
TK_DRAW_TO_K(SpriteSet_DrawShadowScaled);
void SpriteSet_DrawScaledH(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx, float sy);
void SpriteSet_DrawScaledV(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx, float sy);
void SpriteSet_DrawScaledHV(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx, float sy);

// rotated (angle in degrees, counter-clockwise on the screen), with pre-scales
TK_DRAW_ROT(SpriteSet_DrawRotated);
TK_DRAW_ROT(SpriteSet_DrawAddRotated);
TK_DRAW_ROT_SD(SpriteSet_DrawAlphaRotated);
TK_DRAW_ROT(SpriteSet_DrawSubRotated);
TK_DRAW_ROT_K(SpriteSet_DrawShadowRotated);
TK_DRAW_ROT(SpriteSet_DrawRotatedH);
TK_DRAW_ROT(SpriteSet_DrawAddRotatedH);
TK_DRAW_ROT(SpriteSet_DrawSubRotatedH);
TK_DRAW_ROT_K(SpriteSet_DrawShadowRotatedH);
// rotated with pre-scales (sx, sy) and post-scales (px, py); negative scales mirror
TK_DRAW_RZ(SpriteSet_DrawRotoZoom);
TK_DRAW_RZ(SpriteSet_DrawAddRotoZoom);
TK_DRAW_RZ_SD(SpriteSet_DrawAlphaRotoZoom);
TK_DRAW_RZ(SpriteSet_DrawSubRotoZoom);
TK_DRAW_RZ_K(SpriteSet_DrawShadowRotoZoom);
TK_DRAW_RZ(SpriteSet_DrawRotoZoomH);
TK_DRAW_RZ(SpriteSet_DrawAddRotoZoomH);
TK_DRAW_RZ_SD(SpriteSet_DrawAlphaRotoZoomH);
TK_DRAW_RZ(SpriteSet_DrawSubRotoZoomH);
TK_DRAW_RZ_K(SpriteSet_DrawShadowRotoZoomH);

// index 0 drawn too
TK_DRAW_XY(SpriteSet_DrawOpaque);
TK_DRAW_TO(SpriteSet_DrawScaledToOpaque);
// positive factors only
void SpriteSet_DrawScaledOpaque(const SpriteSet *set, int32_t index, int32_t x, int32_t y, float sx,
                                float sy);
// every non-zero pixel in one 5-6-5 colour (text)
void SpriteSet_DrawMono(const SpriteSet *set, int32_t index, int32_t x, int32_t y, uint16_t colour);
// by key: nothing when group or number is negative or the key is unknown
void SpriteSet_DrawByKey(const SpriteSet *set, int32_t group, int32_t number, int32_t x, int32_t y);
void SpriteSet_DrawByKeyH(const SpriteSet *set, int32_t group, int32_t number, int32_t x, int32_t y);
// with the palette at `palette` in place of the sprite's own for this draw
void SpriteSet_DrawByKeyWithPalette(const SpriteSet *set, int32_t group, int32_t number, int32_t palette,
                                    int32_t x, int32_t y);
void SpriteSet_DrawByKeyHWithPalette(const SpriteSet *set, int32_t group, int32_t number, int32_t palette,
                                     int32_t x, int32_t y);

int Flip_SignX(int32_t flip);
int Flip_SignY(int32_t flip);

#endif
