// Draw parameters: where and how one sprite lands on the render target (position, two
// levels of scale and flip, shear, three angles, trapezoid, horizontal tiling, blending),
// their composition, the transparency names of the text files and the fixed-point sine
// table the software rasteriser rotates with.
#ifndef TK_ENGINE_GRAPHICS_DRAWPARAMS_H
#define TK_ENGINE_GRAPHICS_DRAWPARAMS_H

#include <cstdint>

struct SDL_Surface;

// Part bits of DrawParams::partMask.
enum {
    DP_OFFSET = 0x1,
    DP_FLIP = 0x2,
    DP_SCREENFLIP = 0x4,
    DP_SCALE = 0x8,
    DP_SCREENSCALE = 0x10,
    DP_ANGLE = 0x20,
    DP_SHEARX = 0x40,
    DP_SHEARY = 0x80,
    DP_BLEND = 0x100,
    DP_TILE = 0x200,
    DP_MARK400 = 0x400,   // marker carried by composition
    DP_MARK1000 = 0x1000, // animation elements carry it
    DP_ALL = 0xffff
};

// Flip bits.
enum { DP_FLIP_H = 1, DP_FLIP_V = 2 };

// Blend operations.
enum { BLENDOP_NONE = 0, BLENDOP_ADD = 1, BLENDOP_SUB = 2 };

// Blend kinds of DrawParams_SetBlend and Render_ParseTrans.
enum BlendKind { BLEND_NONE = 0, BLEND_ADD = 1, BLEND_SUB = 2, BLEND_ADDFACTORS = 3 };

struct DrawParams {
    float topWidthRatio;
    float topAnchor;
    float offsetX, offsetY;
    float scaleX, scaleY;
    int32_t flip;
    int32_t screenFlip;
    float screenScaleX, screenScaleY;
    float shearX, shearY;
    float angle, xAngle, yAngle;
    float tileTopCount, tileBottomCount;
    float tileTopOffset, tileBottomOffset;
    int32_t alphaBlend;
    float srcFactor, dstFactor;
    int32_t blendOp;
    int32_t partMask;
};

void DrawParams_Init(DrawParams *p);
DrawParams *DrawParams_TransformOffset(DrawParams *target, const DrawParams *source);
// Tile counts compose multiplicatively (neutral 1), tile offsets additively.
DrawParams *DrawParams_Compose(DrawParams *target, const DrawParams *source);
void DrawParams_FoldNegativeScales(DrawParams *p);
void DrawParams_FoldIntoAngle(DrawParams *p);
void DrawParams_SetBlend(DrawParams *p, int kind, int a, int b);
// Transparency name -> blend kind (3 add kinds, 2 sub, 0 none, -1 default, -2 invalid);
// source and destination amounts out of 256.
int Render_ParseTrans(const char *name, int *src, int *dst);

// New 32-bit RGBA copy of a surface (masks R 0xFF, G 0xFF00, B 0xFF0000, A 0xFF000000).
SDL_Surface *Surface_ToRGBA32(SDL_Surface *surface);

// sin(i / 8 degree) x 1024, 3600 entries; cosine of i is entry i + 720.
enum { SINETABLE_SIZE = 3600 };
extern int32_t *g_SineTable;
int SineTable_Build(void);
void SineTable_Free(void);

#endif
