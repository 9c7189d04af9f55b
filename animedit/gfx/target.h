// Render targets (sprite sets whose sprites are Allegro memory bitmaps, or raw pixel
// sprites), the current target and its clip rectangle, the copy of a target to the
// display, and the drawing primitives: clear, pixels, lines, rectangles, plain or blending
// by addition and subtraction into 16-bit 5-6-5 memory.
#ifndef TK_ANIMEDIT_GFX_TARGET_H
#define TK_ANIMEDIT_GFX_TARGET_H

#include <cstdint>

struct BITMAP;
struct SpriteSet;
struct SpriteEntry;

struct ClipRect {
    int32_t left, right, top, bottom; // inclusive
};

struct TargetState {
    SpriteSet *set; // null: no target
    int32_t index;
    int32_t width, height, depth, bytesPerPixel;
    ClipRect clip;
};

extern TargetState g_target;

SpriteSet *Bitmap_CreateSheet(int32_t width, int32_t height, int32_t depth, int32_t n);
SpriteSet *Bitmap_CreateEx(int32_t width, int32_t height, int32_t depth);
// At the screen's colour depth.
SpriteSet *Bitmap_Create(int32_t width, int32_t height);
void Bitmap_Destroy(SpriteSet *set);

int Target_Select(SpriteSet *set, int32_t index);
BITMAP *Target_BitmapOf(SpriteSet *set, int32_t index);
BITMAP *SpriteEntry_Bitmap(const SpriteEntry *s);
int Target_Acquire(SpriteSet *set, int32_t index);
int Target_Release(SpriteSet *set, int32_t index);
int Target_AcquireCurrent();
int Target_ReleaseCurrent();
// The current target's pixel memory (16-bit rows `width` pixels apart), or null.
uint16_t *Target_Pixels16();

void Target_PresentAt(SpriteSet *set, int32_t index, int32_t x, int32_t y);
void Target_Present(SpriteSet *set, int32_t index);
void Target_PresentStretched(SpriteSet *set, int32_t index);
void Blit16To32(BITMAP *source, BITMAP *dest, int sx, int sy, int dx, int dy, int w, int h);
void StretchBlit16To32(BITMAP *source, BITMAP *dest, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                       int dh);

void Clip_Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// rect: left, top, right, bottom.
void Clip_SetRect(const int32_t *rect);
void Clip_Get(int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);

void Target_Clear(uint32_t colour);
void Target_PutPixel(int32_t x, int32_t y, uint32_t colour);
void Target_AddPixel(int32_t x, int32_t y, uint16_t colour);
void Target_InvertPixel(int32_t x, int32_t y);

void Draw_Line(float x1, float y1, float x2, float y2, uint32_t colour);
// Clips the line to the clip rectangle; 0 when nothing of it is inside.
int Draw_LineClipped(float *x1, float *y1, float *x2, float *y2);
void Draw_LineSpans(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_HLine(int32_t x1, int32_t x2, int32_t y, uint32_t colour);
void Draw_VLine(int32_t x, int32_t y1, int32_t y2, uint32_t colour);
void Draw_Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void Draw_RectFill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

void Draw_HLineAdd(int32_t x1, int32_t x2, int32_t y, uint16_t colour);
void Draw_HLineAddHalf(int32_t x1, int32_t x2, int32_t y, uint16_t colour);
void Draw_HLineSub(int32_t x1, int32_t x2, int32_t y, uint16_t colour);
void Draw_HLineSubHalf(int32_t x1, int32_t x2, int32_t y, uint16_t colour);
void Draw_VLineAdd(int32_t x, int32_t y1, int32_t y2, uint16_t colour);
void Draw_VLineAddHalf(int32_t x, int32_t y1, int32_t y2, uint16_t colour);
void Draw_VLineSub(int32_t x, int32_t y1, int32_t y2, uint16_t colour);
void Draw_VLineSubHalf(int32_t x, int32_t y1, int32_t y2, uint16_t colour);
void Draw_RectAdd(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_RectAddHalf(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_RectSub(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_RectSubHalf(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_RectFillAdd(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_RectFillAddHalf(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_RectFillSub(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);
void Draw_RectFillSubHalf(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour);

// 2x enlargers for 16-bit bitmap sprites of 320 pixels a row into 640 (same index in both
// sets); anything else is left alone.
void Enlarge2x_Double(SpriteSet *source, int32_t index, SpriteSet *dest);
void Enlarge2x_Lines(SpriteSet *source, int32_t index, SpriteSet *dest);
void Enlarge2x_Edges(SpriteSet *source, int32_t index, SpriteSet *dest);
void Enlarge2x_Smooth(SpriteSet *source, int32_t index, SpriteSet *dest);

// Per-channel 5-6-5 arithmetic shared with the blitters.
inline uint16_t Rgb565_AddSat(uint16_t d, uint16_t c) {
    uint32_t r = (uint32_t)(d & 0xF800) + (c & 0xF800);
    uint32_t g = (uint32_t)(d & 0x07E0) + (c & 0x07E0);
    uint32_t b = (uint32_t)(d & 0x001F) + (c & 0x001F);
    if (r > 0xF800) r = 0xF800;
    if (g > 0x07E0) g = 0x07E0;
    if (b > 0x001F) b = 0x001F;
    return (uint16_t)(r | g | b);
}
inline uint16_t Rgb565_SubSat(uint16_t d, uint16_t c) {
    int32_t r = (int32_t)(d & 0xF800) - (c & 0xF800);
    int32_t g = (int32_t)(d & 0x07E0) - (c & 0x07E0);
    int32_t b = (int32_t)(d & 0x001F) - (c & 0x001F);
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
    return (uint16_t)(r | g | b);
}
inline uint16_t Rgb565_Half(uint16_t c) {
    return (uint16_t)((c >> 1) & 0x7BEF);
}

#endif
