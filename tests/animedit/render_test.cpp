// Render targets, clipping, primitives, blitters and draw dispatch into 16-bit memory
// bitmaps: the behaviours the graphics layer promises, case by case, and one golden
// picture of every blend mode in every geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animedit/data/paletteentry.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/blit.h"
#include "animedit/gfx/draw.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/target.h"
#include "tests/animedit/render_util.h"

using namespace aetest;

namespace {

std::vector<uint8_t> Grey256() {
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; i++)
        rgb[size_t(i * 3)] = rgb[size_t(i * 3 + 1)] = rgb[size_t(i * 3 + 2)] = uint8_t(i);
    return rgb;
}

// A palette whose colour 1 is white and 2 .. 255 are colours of their own.
std::vector<uint8_t> Colours256() {
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; i++) {
        // The casts keep the low eight bits, so the ramps wrap instead of stopping at 255: colour
        // 7 has red 259 - 256 = 3, green 677 - 512 = 165 and blue 255 - 161 = 94.
        rgb[size_t(i * 3)] = uint8_t(i * 37);
        rgb[size_t(i * 3 + 1)] = uint8_t(i * 91 + 40);
        rgb[size_t(i * 3 + 2)] = uint8_t(255 - i * 23);
    }
    // Bytes 3 to 5 are colour 1, which the loop had set to (37, 131, 232).
    rgb[3] = rgb[4] = rgb[5] = 255;
    return rgb;
}

// A 5 x 4 sprite: every pixel its own index (1 .. 20), so positions can be read back.
SpriteSet *Numbered(int axisX = 0, int axisY = 0) {
    // Pixel (c, r) holds r * 5 + c + 1, from 1 at the top left to 20 at the bottom right. The
    // tests look up expected colours by the same sum.
    std::vector<uint8_t> px(20);
    for (int i = 0; i < 20; i++)
        px[size_t(i)] = uint8_t(i + 1);
    return MakeSprite(5, 4, axisX, axisY, px, Colours256());
}

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The table hangs on the global g_gfx, so the first test that finds it null builds it and
        // later tests in the same process share it.
        if (!g_gfx.sine) g_gfx.sine = Gfx_BuildSineTable();
    }
};

} // namespace

TEST_F(RenderTest, ClipSetOrdersAndLimitsTheCorners) {
    Target16 t(320, 240);
    // Both axes come in reverse order. Sorted, they give x from -5 to 300 and y from 10 to 200;
    // the left edge is then raised to 0, while the others already lie inside the target.
    Clip_Set(300, 200, -5, 10);
    int32_t l, tp, r, b;
    Clip_Get(&l, &tp, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 300);
    EXPECT_EQ(tp, 10);
    EXPECT_EQ(b, 200);
}

TEST_F(RenderTest, PrimitivesPlainAndBlending) {
    {
        SCOPED_TRACE("horizontal lines draw the same both ways");
        // Each constructor selects its own bitmap, so b is the target after this line and a has to
        // be selected again before the first draw.
        Target16 a(20, 3), b(20, 3);
        Target_Select(a.set, 0);
        Draw_HLine(10, 5, 1, 0x1234);
        Target_Select(b.set, 0);
        Draw_HLine(5, 10, 1, 0x1234);
        EXPECT_EQ(a.Pixels(), b.Pixels());
        EXPECT_EQ(a.At(5, 1), 0x1234);
        EXPECT_EQ(a.At(10, 1), 0x1234);
        EXPECT_EQ(a.At(4, 1), 0);
        EXPECT_EQ(a.At(11, 1), 0);
    }
    {
        SCOPED_TRACE("a raw target is cleared whole");
        std::vector<uint8_t> raw(8 * 5 * 2, 0);
        SpriteSet *set = SpriteSet_Create(1, 0);
        SpriteEntry s;
        SpriteEntry_Init(&s, SPR_RAW, raw.data(), int32_t(raw.size()), 1, 8, 5, 16, 0, 0);
        SpriteSet_AddSprite(set, &s, 0, 0);
        ASSERT_EQ(Target_Select(set, 0), 1);
        Target_Clear(0xBEEF);
        const uint16_t *p = (const uint16_t *)SpriteSet_Pixels(set, 0);
        for (int i = 0; i < 40; i++)
            EXPECT_EQ(p[i], 0xBEEF) << i;
        // The set is freed next, so the target is let go first; otherwise it would still refer to
        // freed pixels.
        Target_Select(nullptr, 0);
        SpriteSet_Free(set);
    }
    {
        SCOPED_TRACE("a line left of the clip rectangle draws nothing");
        Target16 t(20, 20);
        Clip_Set(5, 0, 19, 19);
        Draw_Line(0.0f, 2.0f, 3.0f, 15.0f, 0xFFFF);
        for (uint16_t c : t.Pixels())
            EXPECT_EQ(c, 0);
    }
    {
        SCOPED_TRACE("a slanted line from end to end, clipped");
        Target16 t(10, 10);
        Draw_Line(0.0f, 0.0f, 9.0f, 9.0f, 0x07E0);
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(t.At(i, i), 0x07E0);
        // The second line follows x + y = 9, of which (2, 7) to (7, 2) lie in the clip rectangle,
        // edges included. The first line has x = y and so shares no pixel with it, which is why
        // (0, 9) and (8, 1) must still be 0.
        Clip_Set(2, 2, 7, 7);
        Draw_Line(0.0f, 9.0f, 9.0f, 0.0f, 0x001F);
        EXPECT_EQ(t.At(0, 9), 0);
        EXPECT_EQ(t.At(2, 7), 0x001F);
        EXPECT_EQ(t.At(7, 2), 0x001F);
        EXPECT_EQ(t.At(8, 1), 0);
    }
    {
        SCOPED_TRACE("adding to white leaves white, subtracting white gives black");
        Target16 t(6, 6, 0xFFFF);
        Draw_RectFillAdd(0, 0, 2, 5, 0x1234);
        Draw_RectFillSub(3, 0, 5, 5, 0xFFFF);
        for (int y = 0; y < 6; y++) {
            EXPECT_EQ(t.At(1, y), 0xFFFF);
            EXPECT_EQ(t.At(4, y), 0x0000);
        }
        Target16 u(4, 4, 0xFFFF);
        // Half of a full channel rounds down: 31 becomes 15 and 63 becomes 31, which packs to
        // 0x7BEF. With black as the colour, adding and subtracting must agree.
        Draw_HLineAddHalf(0, 3, 0, 0x0000);
        Draw_HLineSubHalf(0, 3, 1, 0x0000);
        EXPECT_EQ(u.At(2, 0), 0x7BEF);
        EXPECT_EQ(u.At(2, 1), 0x7BEF);
    }
    {
        SCOPED_TRACE("a blending outline blends its corners twice");
        Target16 t(6, 6, 0x0000);
        // 0x0841 holds red 1, green 2 and blue 1. At a corner the horizontal and the vertical edge
        // each add it, giving 2, 4 and 2, or 0x1082; the other edge pixels get it once and the
        // inside stays black.
        Draw_RectAdd(1, 1, 4, 4, 0x0841);
        EXPECT_EQ(t.At(1, 1), 0x1082);
        EXPECT_EQ(t.At(2, 1), 0x0841);
        EXPECT_EQ(t.At(1, 2), 0x0841);
        EXPECT_EQ(t.At(2, 2), 0x0000);
    }
}

TEST_F(RenderTest, UnscaledPlacementMirrorsAndTrivialCases) {
    SpriteSet *spr = Numbered(0, 0);
    const uint16_t *dev = DeviceColours(spr);
    {
        SCOPED_TRACE("axis (0, 0) drawn at (-w + 1, 0) shows exactly its last column");
        Target16 t(8, 6);
        // Columns 0 to 3 fall on x -4 to -1 and are clipped, leaving column 4 at x 0. Its indexes
        // are 5, 10, 15 and 20, hence y * 5 + 5.
        SpriteSet_Draw(spr, 0, -4, 0);
        for (int y = 0; y < 4; y++) {
            EXPECT_EQ(t.At(0, y), dev[y * 5 + 5]);
            EXPECT_EQ(t.At(1, y), 0);
        }
    }
    {
        SCOPED_TRACE("flip code 3 mirrors both ways, keeping the axis on the position");
        SpriteSet *axis = Numbered(1, 2);
        // Both targets start black, so adding leaves the sprite's own colours and they can be
        // compared with the device colours directly.
        Target16 a(12, 12), b(12, 12);
        Target_Select(a.set, 0);
        SpriteSet_DrawAddFlip(axis, 0, 5, 5, 3);
        Target_Select(b.set, 0);
        SpriteSet_DrawAddHV(axis, 0, 5, 5);
        EXPECT_EQ(a.Pixels(), b.Pixels());
        // pixel (c, r) of the sprite lands at (x + axis x - c, y + axis y - r)
        const uint16_t *d = DeviceColours(axis);
        // With axis (1, 2) at (5, 5), sprite pixel (0, 0) lands at (6, 7), pixel (4, 3) at (2, 4)
        // and the axis pixel itself at (5, 5).
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 5; c++)
                EXPECT_EQ(a.At(5 + 1 - c, 5 + 2 - r), d[r * 5 + c + 1]);
        SpriteSet_Free(axis);
    }
    {
        SCOPED_TRACE("additive 0xFFFF over anything gives 0xFFFF, subtractive gives 0");
        std::vector<uint8_t> white(16, 1);
        SpriteSet *w = MakeSprite(4, 4, 0, 0, white, Colours256());
        Target16 t(8, 4, 0x1234);
        SpriteSet_DrawAdd(w, 0, 0, 0);
        SpriteSet_DrawSub(w, 0, 4, 0);
        for (int y = 0; y < 4; y++) {
            EXPECT_EQ(t.At(1, y), 0xFFFF);
            EXPECT_EQ(t.At(5, y), 0x0000);
        }
        Target16 u(4, 4, 0xFFFF);
        // Each product is cut before the sum: 31 * 128 >> 8 is 15, so red and blue reach 30, and
        // green reaches 31 + 31 = 62.
        SpriteSet_DrawAlpha(w, 0, 0, 0, 128, 128);
        EXPECT_EQ(u.At(2, 2), 0xF7DE) << "two halves of white, lowest bit of each channel cleared";
        Target16 v(4, 4, 0x1234);
        SpriteSet_DrawAlpha(w, 0, 0, 0, 0, 256);
        EXPECT_EQ(v.At(2, 2), 0x1234) << "S 0 with D 256 draws nothing";
        SpriteSet_Free(w);
    }
    {
        SCOPED_TRACE("alpha 256 / 0 equals the plain draw; scaling by 1.0005 draws unscaled");
        Target16 a(10, 10, 0x4208), b(10, 10, 0x4208), c(10, 10, 0x4208);
        Target_Select(a.set, 0);
        SpriteSet_DrawAlpha(spr, 0, 2, 3, 256, 0);
        Target_Select(b.set, 0);
        SpriteSet_Draw(spr, 0, 2, 3);
        Target_Select(c.set, 0);
        // The last two arguments are a size in pixels. 5.0005 / 5 is 1.0001 across and the scale
        // down is about the same, near enough to 1 that the result must match the plain draw pixel
        // for pixel.
        SpriteSet_DrawScaledTo(spr, 0, 2.0f, 3.0f, 5.0005f, 4.0005f);
        EXPECT_EQ(a.Pixels(), b.Pixels());
        EXPECT_EQ(c.Pixels(), b.Pixels());
    }
    {
        SCOPED_TRACE("a scale of 0 draws nothing; -1 on x mirrors left-right at the same size");
        Target16 a(12, 8), b(12, 8);
        Target_Select(a.set, 0);
        SpriteSet_DrawScaled(spr, 0, 3.0f, 2.0f, 0.0f, 1.0f);
        for (uint16_t px : a.Pixels())
            EXPECT_EQ(px, 0);
        // This draws on the same target without clearing it, which works because the zero scale
        // has just been shown to leave it blank.
        SpriteSet_DrawScaled(spr, 0, 3.0f, 2.0f, -1.0f, 1.0f);
        Target_Select(b.set, 0);
        SpriteSet_DrawH(spr, 0, 3, 2);
        EXPECT_EQ(a.Pixels(), b.Pixels());
    }
    {
        SCOPED_TRACE("rotation by exactly 180 degrees equals the draw mirrored both ways");
        SpriteSet *axis = Numbered(2, 1);
        Target16 a(16, 16), b(16, 16);
        Target_Select(a.set, 0);
        SpriteSet_DrawRotated(axis, 0, 8.0f, 8.0f, 180.0f, 1.0f, 1.0f);
        Target_Select(b.set, 0);
        SpriteSet_DrawScaled(axis, 0, 8.0f, 8.0f, -1.0f, -1.0f);
        EXPECT_EQ(a.Pixels(), b.Pixels());
        // Guards against both draws leaving their targets empty, which would also compare equal.
        // The temporary selects itself as the target, so it has to come after the last draw.
        EXPECT_NE(a.Pixels(), Target16(16, 16).Pixels());
        SpriteSet_Free(axis);
    }
    {
        SCOPED_TRACE("nothing is drawn into a 24- or 32-bit target");
        for (int depth : {24, 32}) {
            SpriteSet *t = Bitmap_CreateEx(8, 8, depth);
            Target_Select(t, 0);
            Target_Clear(0);
            SpriteSet_Draw(spr, 0, 0, 0);
            SpriteSet_DrawRotated(spr, 0, 3.0f, 3.0f, 30.0f, 1.0f, 1.0f);
            const uint8_t *p = SpriteSet_Pixels(t, 0);
            for (int i = 0; i < 8 * 8 * depth / 8; i++)
                ASSERT_EQ(p[i], 0) << depth;
            Bitmap_Destroy(t);
        }
    }
    SpriteSet_Free(spr);
}

// Sprites without a palette, indexes outside the set and undecodable pixels draw nothing.
TEST_F(RenderTest, UnusableSpritesAreNotDrawn) {
    std::vector<uint8_t> px(16, 3);
    SpriteSet *set = MakeSprite(4, 4, 0, 0, px, Grey256());
    SpriteSet_SpriteAt(set, 0)->palette = -1;
    SpriteEntry broken;
    uint8_t junk[6] = {100, 0, 0, 0, 1, 2};
    SpriteEntry_Init(&broken, SPR_RLE8, junk, 6, 1, 10, 10, 8, 0, 0);
    // The palette is valid here, so it is the pixel data that has to keep this sprite from being
    // drawn.
    broken.palette = 0;
    SpriteSet_AddSprite(set, &broken, 0, 1);
    Target16 t(8, 8, 0x0101);
    for (int index : {0, 1, 2, -1, 99}) {
        SpriteSet_Draw(set, index, 0, 0);
        SpriteSet_DrawScaled(set, index, 0.0f, 0.0f, 2.0f, 2.0f);
        SpriteSet_DrawRotated(set, index, 4.0f, 4.0f, 45.0f, 1.0f, 1.0f);
    }
    // The fill is not 0, so black pixels written by mistake would show too.
    for (uint16_t c : t.Pixels())
        EXPECT_EQ(c, 0x0101);
    SpriteSet_Free(set);
}

// One sprite in every mode and geometry; the picture was looked at.
TEST_F(RenderTest, EveryModeAndGeometryGolden) {
    std::vector<uint8_t> px(12 * 16, 0);
    // Two solid columns on the left, two solid rows on top and diagonals in between make the shape
    // differ from its mirror images. Colours run from 1 to 9; (3, 2), for example, lies on a
    // diagonal and gets 1 + 7 % 9 = 8. The rest stays index 0.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 12; x++)
            if (x < 2 || y < 2 || (x + y) % 5 == 0) px[size_t(y * 12 + x)] = uint8_t(1 + (x + 2 * y) % 9);
    std::vector<uint8_t> rgb(768, 0);
    const uint8_t colours[10][3] = {{0, 0, 0},      {255, 60, 60},  {60, 255, 60},  {60, 60, 255},
                                    {255, 255, 60}, {60, 255, 255}, {255, 60, 255}, {250, 250, 250},
                                    {255, 150, 40}, {120, 80, 255}};
    for (int i = 0; i < 10; i++)
        for (int c = 0; c < 3; c++)
            rgb[size_t(i * 3 + c)] = colours[i][c];
    SpriteSet *spr = MakeSprite(12, 16, 3, 14, px, rgb);
    Target16 t(350, 220, 0x2945);
    // a backdrop so that the blending modes show: a colour ramp
    for (int y = 0; y < 220; y++)
        for (int x = 0; x < 350; x++)
            t.Set(x, y, Colour_Pack565(x * 255 / 350, 90 + y / 3, 255 - x * 255 / 350));
    // Six rows of ten cells, with x from 14 to 320 and y from 24 to 204. The point (x, y) is where
    // the axis goes: the unmirrored sprite has its top left corner at (x - 3, y - 14).
    for (int row = 0; row < 6; row++) {
        int y = 24 + row * 36;
        for (int g = 0; g < 10; g++) {
            int x = 14 + g * 34;
            float fx = float(x), fy = float(y);
            switch (row) {
            case 0: // plain: normal, H, V, HV, opaque, scaled to sizes, rotated
                switch (g) {
                case 0:
                    SpriteSet_Draw(spr, 0, x, y);
                    break;
                case 1:
                    SpriteSet_DrawH(spr, 0, x, y);
                    break;
                case 2:
                    SpriteSet_DrawV(spr, 0, x, y);
                    break;
                case 3:
                    SpriteSet_DrawHV(spr, 0, x, y);
                    break;
                case 4:
                    SpriteSet_DrawOpaque(spr, 0, x, y);
                    break;
                case 5:
                    SpriteSet_DrawScaled(spr, 0, fx, fy, 1.5f, 1.25f);
                    break;
                case 6:
                    SpriteSet_DrawScaled(spr, 0, fx, fy, -0.75f, 0.5f);
                    break;
                case 7:
                    SpriteSet_DrawRotated(spr, 0, fx, fy, 30.0f, 1.0f, 1.0f);
                    break;
                case 8:
                    SpriteSet_DrawRotatedH(spr, 0, fx, fy, 300.0f, 1.0f, 1.0f);
                    break;
                case 9:
                    SpriteSet_DrawRotoZoom(spr, 0, fx, fy, 90.0f, 1.0f, 1.0f, 0.5f, 1.0f);
                    break;
                }
                break;
            case 1:   // additive
            case 2:   // subtractive
            case 3:   // alpha 128 / 128
            case 4: { // alpha 200 / 100
                // Rows 1 to 4 share this list of ten geometries, so a column shows the same shape
                // in each of them. S and D matter to rows 3 and 4 only; in row 4 they add up to
                // 300, more than the 256 of a full weight.
                auto draw = [&](int geometry) {
                    int S = row == 3 ? 128 : 200, D = row == 3 ? 128 : 100;
                    if (row == 1) {
                        // Geometry 0 to 3 is passed on as the flip code. From 4 to 7, bit 0 makes
                        // the x scale negative and bit 1 the y scale, so 5 gives (-1.5, 0.75) and
                        // 6 gives (1.5, -0.75). 8 and 9 rotate by 45 and 200 degrees.
                        if (geometry < 4)
                            SpriteSet_DrawAddFlip(spr, 0, x, y, geometry);
                        else if (geometry < 8)
                            SpriteSet_DrawAddScaled(spr, 0, fx, fy, geometry & 1 ? -1.5f : 1.5f,
                                                    geometry & 2 ? -0.75f : 0.75f);
                        else
                            SpriteSet_DrawAddRotated(spr, 0, fx, fy, geometry == 8 ? 45.0f : 200.0f, 1.0f,
                                                     1.0f);
                    } else if (row == 2) {
                        if (geometry == 0)
                            SpriteSet_DrawSub(spr, 0, x, y);
                        else if (geometry == 1)
                            SpriteSet_DrawSubH(spr, 0, x, y);
                        else if (geometry == 2)
                            SpriteSet_DrawSubV(spr, 0, x, y);
                        else if (geometry == 3)
                            SpriteSet_DrawSubHV(spr, 0, x, y);
                        else if (geometry < 8)
                            SpriteSet_DrawSubScaled(spr, 0, fx, fy, geometry & 1 ? -1.5f : 1.5f,
                                                    geometry & 2 ? -0.75f : 0.75f);
                        else
                            SpriteSet_DrawSubRotated(spr, 0, fx, fy, geometry == 8 ? 45.0f : 200.0f, 1.0f,
                                                     1.0f);
                    } else {
                        if (geometry < 4)
                            SpriteSet_DrawAlphaFlip(spr, 0, x, y, geometry, S, D);
                        else if (geometry < 8)
                            SpriteSet_DrawAlphaScaled(spr, 0, fx, fy, geometry & 1 ? -1.5f : 1.5f,
                                                      geometry & 2 ? -0.75f : 0.75f, S, D);
                        else
                            SpriteSet_DrawAlphaRotated(spr, 0, fx, fy, geometry == 8 ? 45.0f : 200.0f, 1.0f,
                                                       1.0f, S, D);
                    }
                };
                draw(g);
                break;
            }
            case 5: // shadow and single colour
                switch (g) {
                case 0:
                    SpriteSet_DrawShadowScaled(spr, 0, fx, fy, 1.0f, 1.0f, 0x4208);
                    break;
                case 1:
                    SpriteSet_DrawShadowScaled(spr, 0, fx, fy, -1.5f, 0.5f, 0x8410);
                    break;
                case 2:
                    // This call takes the top left corner and a size, not the axis position, so
                    // the axis (3, 14) is subtracted; 12 x 16 is the sprite's own size.
                    SpriteSet_DrawShadowScaledToV(spr, 0, fx - 3, fy - 14, 12.0f, 16.0f, 0x8410);
                    break;
                case 3:
                    SpriteSet_DrawShadowRotated(spr, 0, fx, fy, 60.0f, 1.0f, 1.0f, 0x8410);
                    break;
                case 4:
                    SpriteSet_DrawShadowRotatedH(spr, 0, fx, fy, 60.0f, 1.0f, 1.0f, 0x8410);
                    break;
                case 5:
                    SpriteSet_DrawMono(spr, 0, x, y, 0x07E0);
                    break;
                case 6:
                    SpriteSet_DrawScaledOpaque(spr, 0, x, y, 0.5f, 0.5f);
                    break;
                case 7:
                    SpriteSet_DrawAddRotoZoom(spr, 0, fx, fy, 10.0f, 1.0f, -1.0f, 1.0f, 0.8f);
                    break;
                case 8:
                    SpriteSet_DrawSubRotoZoomH(spr, 0, fx, fy, 350.0f, 1.0f, 1.0f, 1.0f, 1.0f);
                    break;
                case 9:
                    SpriteSet_DrawAlphaRotoZoom(spr, 0, fx, fy, 135.0f, 0.8f, 0.8f, 1.0f, 1.0f, 64, 192);
                    break;
                }
                break;
            }
        }
    }
    // The whole picture is compared at once, so a visible change to the pattern, the palette, the
    // backdrop or the cell positions calls for a new golden file.
    ExpectGolden(t, "render_modes");
    SpriteSet_Free(spr);
}
