// Software sprite rasteriser: indexed sprites (8 bits or fewer a pixel) drawn into the
// current 16-bit 5-6-5 render target, placed by their axis, flipped, scaled, rotated,
// clipped to the clip rectangle, colour index 0 transparent, combined with the target by
// one of five pixel operations: Normal, Opaque, Add, Subtract, Weighted (srcF, dstF out
// of 256). Each member has one fixed operation and flip; SW_DrawSprite selects.
//
// Nothing is reported: a draw that cannot be made (blend operation other than 0, 1, 2; a
// zero scale; fully clipped; no pixels; no palette for the sprite) draws nothing.
// Main thread only.
#ifndef TK_ENGINE_GRAPHICS_SOFTRENDER_H
#define TK_ENGINE_GRAPHICS_SOFTRENDER_H

#include <cstdint>

struct SprSet;
struct DrawParams;

// Entry: draws sprite `index` of `set` as `params` says; `params` is not modified.
void SW_DrawSprite(const DrawParams *params, SprSet *set, int index);

// Where the rasteriser puts a sprite's pixels, for renderers that sample the same way.
// Along one axis of an axis-aligned draw: destination pixels first..last show source pixel
// base + ((frac + k x step) >> 16) for k = 0, 1, ... (16.16 fixed point), counted from the far
// end (size - 1 minus it) when the axis is flipped.
struct SWAxisMap {
    int first, last, base;
    int64_t frac, step;
    int flip;
};
// A turned draw: destination pixel (x0 + x, y0 + r) (x0 - x when mirrored) is drawn for rows
// rowTop..rowBottom when x lies within the row's span, between the left and right edges (16.16
// columns relative to x0: edge at rowTop, then stepped per row as the scan does) and within
// spanMin..spanMax (the clip), and its sample lies inside the sprite. The span's first pixel xl
// samples axis + ((cosT x X' - sinT x Y') x 65536 / sx1024, (sinT x X' + cosT x Y') x 65536 /
// sy1024) with X' = xl / screenScaleX, Y' = r / screenScaleY (truncated), each further pixel
// (du, dv) more.
struct SWRotation {
    int x0, y0, mirror, sx1024, sy1024;
    int64_t sinT, cosT, du, dv;
    float screenScaleX, screenScaleY;
    int64_t rowTop, rowLeft, rowRight, rowBottom;
    int64_t slopeL, slopeR, leftEdge, rightEdge;
    int64_t spanMin, spanMax;
};
enum { SW_PLACE_NONE = 0, SW_PLACE_AXIS = 1, SW_PLACE_ROTATED = 2 };
struct SWPlacement {
    int kind; // SW_PLACE_*
    SWAxisMap cols, rows;
    SWRotation rot;
};
// The placement SW_DrawSprite would use for this draw in the current clip rectangle (nothing is
// drawn); the kind, SW_PLACE_NONE when it would draw nothing.
int SW_Placement(const DrawParams *params, SprSet *set, int index, SWPlacement *out);

// Quadrant dispatchers for axis-aligned draws: x, y the offset, sx, sy the combined signed
// scales.
void SW_DrawAxisNormal(SprSet *set, int index, float x, float y, float sx, float sy);
void SW_DrawAxisOpaque(SprSet *set, int index, float x, float y, float sx, float sy);
void SW_DrawAxisSub(SprSet *set, int index, float x, float y, float sx, float sy);
void SW_DrawAxisWeighted(SprSet *set, int index, float x, float y, float sx, float sy, int srcF, int dstF);

// Unscaled blits at integer positions.
void SW_BlitNormal(SprSet *set, int index, int x, int y);
void SW_BlitNormalFlipH(SprSet *set, int index, int x, int y);
void SW_BlitNormalFlipV(SprSet *set, int index, int x, int y);
void SW_BlitNormalFlipHV(SprSet *set, int index, int x, int y);
void SW_BlitOpaque(SprSet *set, int index, int x, int y);
void SW_BlitAdd(SprSet *set, int index, int x, int y);
void SW_BlitAddFlipH(SprSet *set, int index, int x, int y);
void SW_BlitAddFlipV(SprSet *set, int index, int x, int y);
void SW_BlitAddFlipHV(SprSet *set, int index, int x, int y);
void SW_BlitSub(SprSet *set, int index, int x, int y);
void SW_BlitSubFlipH(SprSet *set, int index, int x, int y);
void SW_BlitSubFlipV(SprSet *set, int index, int x, int y);
void SW_BlitSubFlipHV(SprSet *set, int index, int x, int y);
void SW_BlitWeighted(SprSet *set, int index, int x, int y, int srcF, int dstF);
void SW_BlitWeightedFlipH(SprSet *set, int index, int x, int y, int srcF, int dstF);
void SW_BlitWeightedFlipV(SprSet *set, int index, int x, int y, int srcF, int dstF);
void SW_BlitWeightedFlipHV(SprSet *set, int index, int x, int y, int srcF, int dstF);

// Scaled blits: (x, y) the float position of the axis, dw, dh the positive destination size.
void SW_BlitNormalScaled(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitNormalScaledFlipH(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitNormalScaledFlipV(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitNormalScaledFlipHV(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitOpaqueScaled(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitAddScaled(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitAddScaledFlipH(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitAddScaledFlipV(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitAddScaledFlipHV(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitSubScaled(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitSubScaledFlipH(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitSubScaledFlipV(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitSubScaledFlipHV(SprSet *set, int index, float x, float y, float dw, float dh);
void SW_BlitWeightedScaled(SprSet *set, int index, float x, float y, float dw, float dh, int srcF, int dstF);
void SW_BlitWeightedScaledFlipH(SprSet *set, int index, float x, float y, float dw, float dh, int srcF,
                                int dstF);
void SW_BlitWeightedScaledFlipV(SprSet *set, int index, float x, float y, float dw, float dh, int srcF,
                                int dstF);
void SW_BlitWeightedScaledFlipHV(SprSet *set, int index, float x, float y, float dw, float dh, int srcF,
                                 int dstF);

// Rotated blits: angle in degrees [0, 360), non-negative scales; Mirror members mirror the
// picture on the screen about the anchor column.
void SW_BlitNormalRotated(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY,
                          float screenScaleX, float screenScaleY);
void SW_BlitNormalRotatedMirror(SprSet *set, int index, float x, float y, float angle, float scaleX,
                                float scaleY, float screenScaleX, float screenScaleY);
void SW_BlitAddRotated(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY,
                       float screenScaleX, float screenScaleY);
void SW_BlitAddRotatedMirror(SprSet *set, int index, float x, float y, float angle, float scaleX,
                             float scaleY, float screenScaleX, float screenScaleY);
void SW_BlitSubRotated(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY,
                       float screenScaleX, float screenScaleY);
void SW_BlitSubRotatedMirror(SprSet *set, int index, float x, float y, float angle, float scaleX,
                             float scaleY, float screenScaleX, float screenScaleY);
void SW_BlitWeightedRotated(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY,
                            float screenScaleX, float screenScaleY, int srcF, int dstF);
void SW_BlitWeightedRotatedMirror(SprSet *set, int index, float x, float y, float angle, float scaleX,
                                  float scaleY, float screenScaleX, float screenScaleY, int srcF, int dstF);

// Ceiling of v as an int.
int CeilToInt(float v);

// -1 (the default): rows that are plain colour-table look-ups use the processor's AVX2 gathers on
// processors whose gathers are quicker than plain look-ups (Intel's); 1: on every processor with
// AVX2; 0: never. The pixels are the same either way (the tests draw both).
extern int g_SWAllowAvx2;

#endif
