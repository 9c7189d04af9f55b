// Text drawing with bitmap fonts and the animation player, into 16-bit memory bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animedit/data/animset.h"
#include "animedit/data/bitmapfont.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/draw.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/animplayer.h"
#include "animedit/gfx/target.h"
#include "animedit/gfx/text.h"
#include "tests/animedit/fixtures.h"
#include "tests/animedit/render_util.h"

using namespace aetest;

namespace {

// A font of 4 x 5 cells, spacing 1, 1: glyph image of 16 columns whose colour-255 pixels
// are ink; "A" full cells at 0, "B" at 4 with width 3, "C" at 8 with a negative width,
// "D" at 12 with a width reaching past the image.
BitmapFont *TestFont() {
    // Index 255 fills every pixel of the glyph image, so the ink seen in a test depends on the
    // cells in the map and not on letter shapes. The caller owns the returned font and releases it
    // with Font_Free.
    Bytes px(16 * 5, 0);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 16; x++)
            px[size_t(y * 16 + x)] = 255;
    // Palette entry 255 (bytes 765 to 767) is white and the rest black. The bank test below relies
    // on this: ink drawn with the font's own colours must read 0xFFFF.
    Bytes rgb(768, 0);
    rgb[765] = rgb[766] = rgb[767] = 255;
    // A map line holds the character code, its first image column and its width. "D" claims
    // columns 12 to 20 of an image that ends at 15, which is what the clipping test needs.
    std::string text = "[Def]\nsize = 4,5\nspacing = 1,1\ncolors = 2\noffset = 0,0\n[Map]\n"
                       "0x41 0 4\n0x42 4 3\n0x43 8 -2\n0x44 12 9\n";
    WriteBytes("test.fnt", MakeFont(MakePcx(16, 5, px, rgb), text));
    return Font_LoadFile("test.fnt");
}

// Columns of row y that hold ink (non-zero).
std::string Row(const Target16 &t, int y) {
    // Ink means any value but 0, so this works for targets with a zero background and text in a
    // non-zero colour.
    std::string s;
    for (int x = 0; x < t.w; x++)
        s += t.At(x, y) ? '#' : '.';
    return s;
}

} // namespace

TEST(Text, AlignmentTabsAndCells) {
    BitmapFont *f = TestFont();
    ASSERT_NE(f, nullptr);
    {
        SCOPED_TRACE("left, right and centred lines");
        Target16 t(30, 6);
        // y names the bottom row of the line: with cells 5 high, y = 4 covers rows 0 to 4. "A"
        // takes columns 2 to 5, the spacing column 6, and "B" columns 7 to 9.
        Text_DrawLeft("AB", f, 2, 4, 0xFFFF);
        EXPECT_EQ(Row(t, 0), "..####.###....................");
        Target16 r(30, 6);
        // The width is 4 + 1 + 3 = 8, with no spacing after the last character. Column 20 is
        // itself inked, so the text starts at 20 - 8 + 1 = 13.
        Text_DrawRight("AB", f, 20, 4, 0xFFFF);
        EXPECT_EQ(Row(r, 4), ".............####.###.........") << "right-aligned text ends at column x";
        Target16 c(30, 6);
        // Half the width goes to the left of x: 15 - 8 / 2 = 11 is the first inked column.
        Text_DrawCentre("AB", f, 15, 4, 0xFFFF);
        EXPECT_EQ(Row(c, 2), "...........####.###...........");
        EXPECT_EQ(Text_Width(f, "AB"), 8);
    }
    {
        SCOPED_TRACE("a tab at the start moves to 4 x (size w + spacing x)");
        Target16 t(30, 6);
        // 4 x (4 + 1) = 20, so "A" covers columns 20 to 23.
        Text_DrawLeft("\tA", f, 0, 4, 0xFFFF);
        EXPECT_EQ(Row(t, 0), "....................####......");
    }
    {
        SCOPED_TRACE("cells are clipped to the glyph image and a negative width draws nothing");
        Target16 t(40, 6);
        // In numbers: C leaves x at 0 - 2 + 1 = -1. D has image columns 12 to 15, which land on -1
        // to 2, so 0 to 2 show. The next x is -1 + 9 + 1 = 9, where "A" begins.
        Text_DrawLeft("CDA", f, 0, 4, 0xFFFF);
        // C moves the column back by 1 (width -2 plus spacing 1) and draws nothing; D's cell
        // starts at -1 and shows what its image columns give, three of them on the target;
        // A follows D's 9-wide cell
        EXPECT_EQ(Row(t, 0), "###......####...........................");
    }
    {
        SCOPED_TRACE("lines go down by size h + spacing y; the clip rectangle holds");
        Target16 t(12, 14);
        // The clip bounds are inclusive, so row 9 is the last that may be drawn. The three lines
        // have their bottom rows at 4, 10 and 16: the second covers rows 6 to 10 and loses its
        // last row, and the third lies wholly outside. Each line starts again at x = 1.
        Clip_Set(0, 0, 11, 9);
        Text_DrawLeft("A\nB\nA", f, 1, 4, 0x07E0);
        EXPECT_EQ(Row(t, 4), ".####.......");
        EXPECT_EQ(Row(t, 5), "............");
        EXPECT_EQ(Row(t, 6), ".###........");
        EXPECT_EQ(Row(t, 10), "............");
        EXPECT_EQ(t.At(1, 0), 0x07E0);
    }
    {
        SCOPED_TRACE("palette banks: the font's colours from the top of its palette");
        Target16 t(10, 6);
        Text_DrawLeftBank("A", f, 0, 4, 0);
        EXPECT_EQ(t.At(0, 0), 0xFFFF);
        Target16 u(10, 6);
        Text_DrawLeftBank("A", f, 0, 4, 99);
        EXPECT_EQ(u.At(0, 0), 0) << "a bank the font lacks draws nothing";
    }
    // A null font must be accepted. There is no expectation to check; getting past the call is the
    // test.
    Text_DrawLeft("A", nullptr, 0, 4, 0xFFFF);
    Font_Free(f);
}

// The editor's own small font, as the dialogs draw it; the picture was looked at.
TEST(Text, EditorFontGolden) {
    // The font comes from the game directory beside the binaries, so a change to that file changes
    // the picture this test compares.
    BitmapFont *f = Font_LoadFile((std::string(TK_BIN_DIR) + "/../game/font/sys-small.fnt").c_str());
    ASSERT_NE(f, nullptr);
    // The background is a dark grey instead of 0, so that the last text, drawn in colour 0, can
    // still be seen in the picture.
    Target16 t(160, 44, 0x4208);
    Text_DrawLeft("Action ID: 200  Sprite: 0,1", f, 2, 6, 0xC618);
    Text_DrawLeft("ABCDEFGHIJKLMNOPQRSTUVWXYZ", f, 2, 13, 0xFFFF);
    Text_DrawLeft("abcdefghijklmnopqrstuvwxyz", f, 2, 20, 0xFFE0);
    Text_DrawLeft("0123456789 !\"#$%&'()*+,-./:;", f, 2, 27, 0x07FF);
    Text_DrawLeft("<=>?@[\\]^_`{|}~", f, 2, 34, 0xF81F);
    Text_DrawRight("Box: -20,-24\n      5,6", f, 157, 34, 0);
    ExpectGolden(t, "editor_font");
    Font_Free(f);
}

namespace {

// Gives each test a sprite set with two sprites, and Load adds an animation set and a player over
// both. The fixture owns all three objects.
class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The table is global and is not freed in TearDown, so it is built for the first test that
        // finds it absent and shared by the later ones.
        if (!g_gfx.sine) g_gfx.sine = Gfx_BuildSineTable();
        // The 24 pixels get the different indices 1 to 24, so a mirrored or shifted sprite gives a
        // different picture. The drawing tests compare whole pictures and depend on that.
        std::vector<uint8_t> px(6 * 4);
        for (size_t i = 0; i < px.size(); i++)
            px[i] = uint8_t(i + 1);
        std::vector<uint8_t> rgb(768);
        for (int i = 0; i < 768; i++)
            rgb[size_t(i)] = uint8_t(i * 7);
        sprites = MakeSprite(6, 4, 1, 3, px, rgb);
        // The second sprite is a copy of the first, filed under 1,0. Animation elements that name
        // "1,0" therefore resolve to sprite index 1, which the seek test checks.
        SpriteEntry second;
        SpriteEntry_Copy(&second, SpriteSet_SpriteAt(sprites, 0), 1);
        SpriteSet_AddSprite(sprites, &second, 1, 0);
    }
    // The player goes first because it was created over the other two.
    void TearDown() override {
        AnimationPlayer_Free(player);
        AnimationSet_Free(anims);
        SpriteSet_Free(sprites);
    }
    // Call it once per test: it overwrites anims and player without freeing earlier ones. It
    // returns void because the ASSERT macros leave the function without a value.
    void Load(const std::string &text) {
        WriteText("player.air", text);
        anims = AnimationSet_Load("player.air");
        ASSERT_NE(anims, nullptr);
        player = AnimationPlayer_Create(anims, sprites);
        ASSERT_NE(player, nullptr);
    }
    SpriteSet *sprites = nullptr;
    AnimationSet *anims = nullptr;
    AnimationPlayer *player = nullptr;
};

} // namespace

TEST_F(PlayerTest, SteppingLoopsAndSeeking) {
    Load("[Begin Action 1]\n0,0, 0,0, 3\n1,0, 0,0, 2\n"
         "[Begin Action 2]\n0,0, 0,0, 3\nLoopstart\n1,0, 0,0, 2\n"
         "[Begin Action 3]\n0,0, 0,0, 2\n1,0, 0,0, 0\n0,0, 0,0, -1\n");
    ASSERT_TRUE(AnimationPlayer_SetAction(player, 0, 1, 0));
    AnimationPlayer_Restart(player);
    // Action 1 lasts 3 + 2 ticks, so steps 1 to 3 show element 0 and steps 4 and 5 show element 1.
    // Step 6 wraps to element 0 and is the one that returns 1.
    const int shown[6] = {0, 0, 0, 1, 1, 0};
    for (int step = 1; step <= 6; step++) {
        int looped = AnimationPlayer_Step(player);
        EXPECT_EQ(looped, step == 6 ? 1 : 0) << step;
        EXPECT_EQ(player->elementIndex, shown[step - 1]) << step;
    }
    ASSERT_TRUE(AnimationPlayer_SetAction(player, 0, 2, 0));
    AnimationPlayer_Restart(player);
    for (int step = 1; step <= 5; step++)
        AnimationPlayer_Step(player);
    EXPECT_EQ(AnimationPlayer_Step(player), 1);
    EXPECT_EQ(player->elementIndex, 1) << "the loop goes back to the Loopstart element";

    // Seeking stops at the tick where the element begins: element 1 starts after the 3 ticks of
    // element 0. As it lasts 2 ticks, one more step stays on it.
    ASSERT_EQ(AnimationPlayer_Seek(player, 0, 1, 1), 1);
    EXPECT_EQ(player->tick, 3);
    EXPECT_EQ(player->elementIndex, 1);
    AnimationPlayer_Step(player);
    EXPECT_EQ(player->elementIndex, 1);
    EXPECT_EQ(player->spriteIndex, 1);
    EXPECT_EQ(AnimationPlayer_Seek(player, 0, 1, 2), 0) << "past the last element";
    EXPECT_EQ(AnimationPlayer_Seek(player, 0, 99, 0), 0) << "an absent action";
    // an action that never loops (its last element lasts for ever): the element of 0 ticks
    // is never current, and the seek fails instead of stepping for ever
    EXPECT_EQ(AnimationPlayer_Seek(player, 0, 3, 1), 0);
    EXPECT_EQ(AnimationPlayer_Seek(player, 0, 3, 2), 1);
    EXPECT_EQ(AnimationPlayer_ActionNumber(player), 3);
    // FindAction gives a position in the set, counted from 0, while ActionNumberAt turns a
    // position back into the action's number.
    EXPECT_EQ(AnimationPlayer_FindAction(player, 0, 2), 1);
    EXPECT_EQ(AnimationPlayer_ActionNumberAt(player, 0), 1);
}

TEST_F(PlayerTest, DrawingWithFacingFlipsAndTransparency) {
    Load("[Begin Action 1]\n0,0, 3,2, 5\n"
         "[Begin Action 2]\n0,0, 3,2, 5, H\n"
         "[Begin Action 3]\n0,0, 0,0, 5, V, S\n"
         "[Begin Action 4]\n0,0, 3,0, 5, , AS256D64\n");
    // Each element lasts 5 ticks, so the single step after the seek stays on element 0. The blocks
    // below all bring up their action this way before drawing.
    auto show = [&](int action) {
        AnimationPlayer_Seek(player, 0, action, 0);
        AnimationPlayer_Step(player);
    };
    {
        SCOPED_TRACE("facing 1 mirrors the offset and adds a horizontal flip");
        show(1);
        Target16 a(30, 20), b(30, 20);
        Target_Select(a.set, 0);
        // The mirrored offset gives x = 15 - 3 = 12, while y = 10 + 2 = 12 is unaffected by
        // facing. The picture is compared with a direct sprite draw at that place.
        AnimationPlayer_Draw(player, 15, 10, 1);
        Target_Select(b.set, 0);
        SpriteSet_DrawH(sprites, 0, 12, 12);
        EXPECT_EQ(a.Pixels(), b.Pixels());
        show(2);
        Target16 c(30, 20), d(30, 20);
        Target_Select(c.set, 0);
        AnimationPlayer_Draw(player, 15, 10, 1);
        Target_Select(d.set, 0);
        SpriteSet_Draw(sprites, 0, 12, 12);
        EXPECT_EQ(c.Pixels(), d.Pixels()) << "an element flipped H under facing 1 is drawn unflipped";
    }
    {
        SCOPED_TRACE("a vertical flip with subtractive transparency");
        show(3);
        // Subtraction needs a bright background: on black the result would stay black and the two
        // pictures would match whatever was drawn.
        Target16 a(30, 20, 0xFFFF), b(30, 20, 0xFFFF);
        Target_Select(a.set, 0);
        AnimationPlayer_DrawAt(player, 15, 10);
        Target_Select(b.set, 0);
        SpriteSet_DrawSubV(sprites, 0, 15, 10);
        EXPECT_EQ(a.Pixels(), b.Pixels());
    }
    {
        SCOPED_TRACE("an override scales the element's factors");
        show(4);
        player->transOverride = 3;
        player->overrideSource = 128;
        player->overrideDest = 128;
        EXPECT_EQ(ScaleSourceFactor(128, 256), 128);
        // The two factors scale differently. The source is a plain product, 128 x 256 / 256 = 128.
        // The destination becomes 160, half way between the element's 64 and 256, where a product
        // would have given 32.
        EXPECT_EQ(ScaleDestFactor(128, 64), 160);
        Target16 a(30, 20, 0x8410), b(30, 20, 0x8410);
        Target_Select(a.set, 0);
        AnimationPlayer_DrawAt(player, 10, 10);
        Target_Select(b.set, 0);
        SpriteSet_DrawAlpha(sprites, 0, 13, 10, 128, 160);
        EXPECT_EQ(a.Pixels(), b.Pixels());
        // The override belongs to the player, not to the action, so it has to be switched off
        // before the next block draws with the same player.
        player->transOverride = -1;
    }
    {
        SCOPED_TRACE("scaled at 2.0 with an x offset of 3 and facing 1");
        show(1);
        Target16 a(40, 30), b(40, 30);
        Target_Select(a.set, 0);
        AnimationPlayer_DrawScaled(player, 20, 15, 2.0f, 2.0f, 1);
        Target_Select(b.set, 0);
        // The offset is scaled too: x = 20 - 3 x 2 = 14 and y = 15 + 2 x 2 = 19. Facing 1 appears
        // as a negative x scale.
        SpriteSet_DrawScaled(sprites, 0, 14.0f, 19.0f, -2.0f, 2.0f);
        EXPECT_EQ(a.Pixels(), b.Pixels());
    }
}

TEST_F(PlayerTest, DrawListPaintsByLayerNewestFirst) {
    Load("[Begin Action 1]\n0,0, 0,0, 5\n");
    AnimationPlayer_Seek(player, 0, 1, 0);
    AnimationPlayer_Step(player);
    DrawList *list = DrawList_Create(4);
    ASSERT_NE(list, nullptr);
    player->drawList = list;
    const int layers[4] = {5, 1, 5, 3};
    // The x position serves as a tag for the order of the calls; the element has offset 0,0, so it
    // arrives in the list unchanged.
    for (int i = 0; i < 4; i++) {
        player->layer = layers[i];
        AnimationPlayer_Draw(player, i, 0, 0);
    }
    player->layer = 9;
    AnimationPlayer_Draw(player, 9, 9, 0);
    EXPECT_EQ(list->count, 4) << "a full list takes no more";
    // Layers ascend, and within layer 5 the later call (x = 2) comes before the earlier one (x =
    // 0). The order is read from the list itself; nothing is painted here.
    const int order[4][2] = {{1, 1}, {3, 3}, {5, 2}, {5, 0}};
    for (int i = 0; i < 4; i++) {
        DrawItem *it = DrawList_ItemAt(list, i);
        EXPECT_EQ(it->layer, order[i][0]);
        EXPECT_EQ(it->x, order[i][1]);
    }
    // Detach the list before freeing it, or the player would keep a pointer to freed memory until
    // TearDown.
    player->drawList = nullptr;
    DrawList_Free(list);
}
