// tovrin's sprite archive reader: versions 1.01, 2.00 and 2.01 written by the tests, linked
// sprites and palettes, refusals, PCX files, sprite sets and the palette a draw uses.
#include <allegro.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animedit/base/datastream.h"
#include "animedit/data/spritecodecs.h"
#include "animedit/data/animset.h"
#include "animedit/data/decodecache.h"
#include "animedit/data/sffread.h"
#include "engine/graphics/codecs.h"
#include "engine/support/platform.h"
#include "tests/animedit/fixtures.h"
#include "tests/common/sff_versions.h"

using namespace aetest;

namespace {

// Widens packed three-byte colours to four bytes by adding a 255 after each, the layout that
// loaded palettes are compared in. The source must hold at least colours * 3 bytes. Rgba(p, 32)
// reads 96 bytes and gives 128, while 256 colours give the 1024 bytes the palette checks read.
Bytes Rgba(const Bytes &rgb768, int colours) {
    Bytes v;
    for (int i = 0; i < colours; i++) {
        v.insert(v.end(), rgb768.begin() + i * 3, rgb768.begin() + i * 3 + 3);
        v.push_back(255);
    }
    return v;
}

// Copies the encoder's record into a vector and frees the original, since SpriteCodecs_Encode
// hands over a heap buffer and reports its length through the last argument. The result goes
// straight into a V2Sprite as its data.
Bytes Encode(int code, const Bytes &px, int w, int h) {
    int32_t len = 0;
    uint8_t *r = SpriteCodecs_Encode(code, px.data(), w, h, &len);
    Bytes v(r, r + len);
    free(r);
    return v;
}

// Goes through a real file so that the loader's choice by file name is exercised too. Repeated
// calls with the default name reuse one file, which suits tests that load many variants in a row.
// The caller owns the returned set and must pass it to SpriteSet_Free.
SpriteSet *Load(const Bytes &file, const char *name = "fixture.sff") {
    WriteBytes(name, file);
    return SpriteSet_LoadFile(name);
}

// Gives the decoded pixels of a sprite as a copy, so the result outlives the set and the decode
// cache. An empty vector stands for both a missing sprite and one without pixels. The length
// follows from the entry: a 6 by 4 picture of depth 24 gives 6 * 4 * 3 = 72 bytes.
Bytes PixelsOf(SpriteSet *set, int group, int number) {
    int32_t i = SpriteSet_FindSprite(set, group, number);
    SpriteEntry *s = SpriteSet_SpriteAt(set, i);
    uint8_t *px = SpriteSet_Pixels(set, i);
    if (!s || !px) return {};
    return Bytes(px, px + size_t(s->width) * s->height * Depth_BytesPerPixel(s->depth));
}

// Counts the entries the kernel lists for this process's descriptors, so it needs Linux. The
// number includes ".", ".." and the descriptor opendir itself uses, so it means something only
// when compared with another call.
int OpenFiles() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (readdir(d))
        n++;
    closedir(d);
    return n;
}

// Gives each test a fresh decode cache and puts the loader's settings back to 0 afterwards. Both
// are global rather than part of a set, so a test that changes them would otherwise alter the ones
// that run later.
class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SpriteCache_Create(1 << 20), 1); }
    // GoogleTest runs this after a failed ASSERT as well, so a test that stops halfway with
    // buffering or a target depth switched on does not pass them on.
    void TearDown() override {
        SpriteCache_Destroy();
        SpriteLoad_SetBuffered(0);
        SpriteLoad_SetTargetDepth(0);
    }

    // Version 1.01: palettes with sprites 0 and 2, sprite 1 on the same palette, sprite 3
    // linked to sprite 1, sprite 4 a 24-bit picture.
    struct V1 {
        // The archive together with what loading it must give back: two palettes as packed RGB,
        // the 8-bit pictures of the three sprites that carry one, and the 24-bit picture in red,
        // green, blue order.
        Bytes file, p1, p2, px0, px1, px2, rgb4;
    };
    // Builds the archive and its expected contents from the same vectors, so a test compares the
    // loader's output with the very input of the writer.
    static V1 MakeV1() {
        V1 v;
        v.p1 = MakeRgbPalette(1);
        v.p2 = MakeRgbPalette(2);
        v.px0 = MakePixels(13, 7, 10, 256);
        v.px1 = MakePixels(20, 3, 11, 256);
        v.px2 = MakePixels(5, 9, 12, 256);
        v.rgb4 = MakePixels(6, 4, 13, 256);
        v.rgb4.resize(6 * 4 * 3, 77);
        // Sets all 72 bytes, so nothing of the earlier fill remains. Values wrap at 256: byte 37
        // becomes 259 - 256 = 3. Neighbouring bytes differ by 7, which makes swapped colour
        // channels visible.
        for (size_t i = 0; i < v.rgb4.size(); i++)
            v.rgb4[i] = uint8_t(i * 7);
        // The order matters, because a link is the index of an earlier entry: the fourth sprite
        // has no picture and its link 1 names the second. The last field marks a sprite that uses
        // the palette already read instead of bringing its own.
        std::vector<V1Sprite> s = {
            {0, 0, 5, -3, MakePcx(13, 7, v.px0, v.p1), 0, true}, // the first sprite reads its palette
            {0, 1, 1, 1, MakePcx(20, 3, v.px1, {}), 0, true},
            {1, 0, 0, 0, MakePcx(5, 9, v.px2, v.p2), 0, false},
            {1, 1, 7, 8, {}, 1, false},
            {2, 0, -2, -2, MakePcx(6, 4, v.rgb4, {}, 3), 0, false},
        };
        v.file = MakeSffV1(s);
        return v;
    }
};

} // namespace

// Loads the same archive in both buffering modes and expects identical results, then once more at
// target depth 16, where the palettes must be gone.
TEST_F(ArchiveTest, Version101LoadsExactly) {
    V1 v = MakeV1();
    for (int buffered = 0; buffered < 2; buffered++) {
        SCOPED_TRACE(buffered);
        SpriteLoad_SetBuffered(buffered);
        SpriteSet *set = Load(v.file);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->version, SFF_VERSION_101);
        EXPECT_EQ(SpriteSet_SpriteCount(set), 5);
        EXPECT_EQ(SpriteSet_PaletteCount(set), 2);
        EXPECT_EQ(PixelsOf(set, 0, 0), v.px0);
        EXPECT_EQ(PixelsOf(set, 0, 1), v.px1);
        EXPECT_EQ(PixelsOf(set, 1, 0), v.px2);
        SpriteEntry *s0 = SpriteSet_GetSprite(set, 0, 0), *s1 = SpriteSet_GetSprite(set, 0, 1);
        SpriteEntry *s2 = SpriteSet_GetSprite(set, 1, 0), *s3 = SpriteSet_GetSprite(set, 1, 1);
        SpriteEntry *s4 = SpriteSet_GetSprite(set, 2, 0);
        EXPECT_EQ(s0->axisX, 5);
        EXPECT_EQ(s0->axisY, -3);
        EXPECT_EQ(s0->depth, 8);
        EXPECT_EQ(s0->colourCount, 256);
        // palettes: (0,0) with sprite 0, shared by sprite 1; (0,1) with sprite 2
        EXPECT_EQ(s0->palette, SpriteSet_FindPalette(set, 0, 0));
        EXPECT_EQ(s1->palette, s0->palette);
        EXPECT_EQ(s2->palette, SpriteSet_FindPalette(set, 0, 1));
        PaletteEntry *p1 = SpriteSet_GetPalette(set, 0, 0), *p2 = SpriteSet_GetPalette(set, 0, 1);
        // A palette entry is compared over its full 256 * 4 = 1024 bytes, so the added alpha of
        // 255 is checked along with the colours.
        EXPECT_EQ(Bytes(p1->colours, p1->colours + 1024), Rgba(v.p1, 256));
        EXPECT_EQ(Bytes(p2->colours, p2->colours + 1024), Rgba(v.p2, 256));
        // the linked sprite keeps its own axis and shares the pixels
        EXPECT_EQ(s3->data, s1->data);
        // The linked entry points at sprite 1's buffer, so it must not be marked as the owner; the
        // flag tells the two apart when the pointers are equal.
        EXPECT_EQ(s3->ownsData, 0);
        EXPECT_EQ(s3->axisX, 7);
        EXPECT_EQ(s3->axisY, 8);
        // the 24-bit picture keeps no palette; its bytes follow the display's order
        EXPECT_EQ(s4->depth, 24);
        EXPECT_EQ(s4->colourCount, 0);
        // The palette field is an index into the set's palettes, and -1 means the sprite has none.
        EXPECT_EQ(s4->palette, -1);
        Bytes got = PixelsOf(set, 2, 0);
        // Stops here on a wrong size, because the loop below indexes got up to the size of rgb4.
        ASSERT_EQ(got.size(), v.rgb4.size());
        // Allegro's shift divided by 8 is the channel's byte within a pixel on a little-endian
        // machine. With a red shift of 16, the red of pixel 1, rgb4[3] = 21, is expected in got[1
        // * 3 + 2], which is got[5].
        for (int i = 0; i < 24; i++) {
            EXPECT_EQ(got[size_t(i * 3 + _rgb_r_shift_24 / 8)], v.rgb4[size_t(i * 3)]);
            EXPECT_EQ(got[size_t(i * 3 + _rgb_g_shift_24 / 8)], v.rgb4[size_t(i * 3 + 1)]);
            EXPECT_EQ(got[size_t(i * 3 + _rgb_b_shift_24 / 8)], v.rgb4[size_t(i * 3 + 2)]);
        }
        // Sprite (2,0) has no palette of its own and the set has no listPalette, so there is
        // nothing to draw through.
        EXPECT_EQ(SpriteSet_DrawPalette(set, SpriteSet_FindSprite(set, 2, 0)), nullptr);
        EXPECT_EQ(SpriteSet_Free(set), 1);
    }
    // target depth 16: version 1 sprites are read without palettes
    SpriteLoad_SetTargetDepth(16);
    // The target depth is read during the load, so it has to be set first. TearDown puts it back
    // to 0.
    SpriteSet *set = Load(v.file);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SpriteSet_PaletteCount(set), 0);
    EXPECT_EQ(SpriteSet_GetSprite(set, 0, 0)->palette, -1);
    SpriteSet_Free(set);
}

TEST_F(ArchiveTest, Version200LoadsExactly) {
    Bytes rgb = MakeRgbPalette(5);
    // The two palettes differ in size on purpose: 1024 bytes for 256 colours and 128 bytes for 32.
    // Which one a depth 5 sprite names decides whether it keeps its palette.
    Bytes pal256 = Rgba(rgb, 256), pal32 = Rgba(MakeRgbPalette(6), 32);
    Bytes a = MakePixels(30, 20, 1, 256), b = MakePixels(17, 9, 2, 32), c = MakePixels(40, 10, 3, 32);
    Bytes d = MakePixels(8, 8, 4, 256), f = MakePixels(33, 5, 5, 32);
    // The second palette has no colours of its own; its last field links it to palette 0.
    std::vector<V2Palette> pals = {{1, 0, 256, pal256}, {1, 1, 256, {}, 0}, {2, 0, 32, pal32}};
    // The last number of each row is the palette index and the one before it the link, which
    // counts when the data is empty. An optional final true places the record in tdata. Together
    // the rows cover codes 0, 2, 3 and 4, a link, and both data areas.
    std::vector<V2Sprite> sprs = {
        {0, 0, 30, 20, 3, 4, 2, 8, Encode(2, a, 30, 20), 0, 0},
        {0, 1, 17, 9, -1, -2, 3, 5, Encode(3, b, 17, 9), 0, 2},     // 32 colours: kept
        {0, 2, 40, 10, 0, 0, 4, 5, Encode(4, c, 40, 10), 0, 0},     // 256 colours for depth 5: none
        {0, 3, 8, 8, 0, 0, 0, 8, d, 0, 1},                          // raw, on the linked palette
        {0, 4, 30, 20, 9, 9, 2, 8, {}, 0, 0},                       // linked to sprite 0
        {0, 5, 33, 5, 1, 1, 4, 8, Encode(4, f, 33, 5), 0, 0, true}, // tdata: decoded at load
    };
    for (uint32_t version : {0x02000000u}) { // other words: TakesTheVersionsEveryReaderTakes
        SCOPED_TRACE(version);
        SpriteSet *set = Load(MakeSffV2(pals, sprs, version));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->version, version);
        // The counts are asserted rather than expected, because the checks that follow dereference
        // entries by key and would crash on a shorter set.
        ASSERT_EQ(SpriteSet_SpriteCount(set), 6);
        ASSERT_EQ(SpriteSet_PaletteCount(set), 3);
        EXPECT_EQ(PixelsOf(set, 0, 0), a);
        EXPECT_EQ(PixelsOf(set, 0, 1), b);
        EXPECT_EQ(PixelsOf(set, 0, 2), c);
        EXPECT_EQ(PixelsOf(set, 0, 3), d);
        EXPECT_EQ(PixelsOf(set, 0, 4), a);
        EXPECT_EQ(PixelsOf(set, 0, 5), f);
        PaletteEntry *p0 = SpriteSet_GetPalette(set, 1, 0), *p1 = SpriteSet_GetPalette(set, 1, 1);
        EXPECT_EQ(Bytes(p0->colours, p0->colours + 1024), pal256);
        EXPECT_EQ(p1->colours, p0->colours); // the linked palette shares the colours
        // Sharing is by pointer, so the linked palette must not count as the owner of the colours.
        EXPECT_EQ(p1->ownsColours, 0);
        EXPECT_EQ(SpriteSet_GetSprite(set, 0, 0)->palette, 0);
        // PixelsOf has already decoded this sprite above, yet its kind is still the encoded one:
        // decoding does not rewrite the entry. The tdata sprite (0,5) differs, being SPR_RAW with
        // a buffer of its own right after the load.
        EXPECT_EQ(SpriteSet_GetSprite(set, 0, 0)->kind, SPR_RLE8);
        // Sprite (0,1) has depth 5 and names the 32-colour palette, so the index survives. Sprite
        // (0,2) has the same depth but names a 256-colour palette and ends up with -1.
        EXPECT_EQ(SpriteSet_GetSprite(set, 0, 1)->palette, 2);
        EXPECT_EQ(SpriteSet_GetSprite(set, 0, 2)->palette, -1);
        EXPECT_EQ(SpriteSet_GetSprite(set, 0, 3)->palette, 1);
        SpriteEntry *e = SpriteSet_GetSprite(set, 0, 4);
        EXPECT_EQ(e->axisX, 9);
        EXPECT_EQ(e->data, SpriteSet_GetSprite(set, 0, 0)->data);
        EXPECT_EQ(SpriteSet_GetSprite(set, 0, 5)->kind, SPR_RAW);
        EXPECT_EQ(SpriteSet_GetSprite(set, 0, 5)->ownsData, 1);
        // the palette a draw uses; a sprite without one is not drawn through a missing one
        EXPECT_EQ(SpriteSet_DrawPalette(set, 0), p0);
        EXPECT_EQ(SpriteSet_DrawPalette(set, 2), nullptr);
        // The set holds six sprites, so 6 is the first index out of range. The lookups must answer
        // it, and -1, with null instead of reading past the table.
        EXPECT_EQ(SpriteSet_DrawPalette(set, 6), nullptr);
        EXPECT_EQ(SpriteSet_DrawPalette(set, -1), nullptr);
        EXPECT_EQ(SpriteSet_SpriteAt(set, 6), nullptr);
        EXPECT_EQ(SpriteSet_PaletteAt(set, 3), nullptr);
        EXPECT_EQ(SpriteSet_Pixels(set, 6), nullptr);
        // A listPalette serves the sprite that has none of its own. It points at a palette inside
        // the same set and is cleared again before the set is freed.
        set->listPalette = p1;
        EXPECT_EQ(SpriteSet_DrawPalette(set, 2), p1);
        set->listPalette = nullptr;
        SpriteSet_Free(set);
    }
    // only the listed sprites
    WriteBytes("selected.sff", MakeSffV2(pals, sprs));
    // The list carries no count; the entry with group -1 ends it and is not a sprite to load,
    // hence the two sprites expected below.
    SpriteKey sel[] = {{0, 1}, {0, 5}, {-1, 0}};
    SpriteSet *set = SpriteSet_LoadSelected("selected.sff", sel);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SpriteSet_SpriteCount(set), 2);
    EXPECT_EQ(PixelsOf(set, 0, 1), b);
    EXPECT_EQ(PixelsOf(set, 0, 5), f);
    SpriteSet_Free(set);
}

// Version 2.01, as the kit's archive builder writes it: palettes keep their alpha, PNG8
// sprites (in ldata and in tdata) are decoded at load into plain pixels on their palette, a
// true-colour PNG sprite loads without pixels (the editor draws palette sprites only), and
// the older codes read as in 2.00.
TEST_F(ArchiveTest, Version201Loads) {
    Bytes pal = Rgba(MakeRgbPalette(7), 256);
    // Makes the first colour fully transparent, so a loader that forced every alpha to 255 would
    // fail the palette comparison below.
    pal[3] = 0;
    Bytes a = MakePixels(21, 13, 1, 256), b = MakePixels(9, 30, 2, 256), c = MakePixels(12, 6, 3, 256);
    Bytes rgb(10 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = uint8_t(i * 5);
    // Takes the encoder as a parameter because the PNG8 and PNG24 encoders share one signature. As
    // in Encode, the returned buffer is copied and then freed.
    auto record = [](uint8_t *(*encode)(const uint8_t *, int, int, int *), const Bytes &px, int w, int h) {
        int len = 0;
        uint8_t *r = encode(px.data(), w, h, &len);
        Bytes v(r, r + len);
        free(r);
        return v;
    };
    Bytes pngA = record(PNG8_Encode, a, 21, 13);
    Bytes pngB = record(PNG8_Encode, b, 9, 30);
    Bytes png24 = record(PNG24_Encode, rgb, 10, 4);
    std::vector<V2Palette> pals = {{1, 0, 256, pal}};
    std::vector<V2Sprite> sprs = {
        {0, 0, 21, 13, 1, 2, CODEC_PNG8, 8, pngA, 0, 0},
        {0, 1, 9, 30, 0, 0, CODEC_PNG8, 8, pngB, 0, 0, true},
        {0, 2, 12, 6, 0, 0, 2, 8, Encode(2, c, 12, 6), 0, 0},
        {0, 3, 10, 4, 0, 0, CODEC_PNG24, 24, png24, 0, 0},
        {0, 4, 21, 13, 5, 5, CODEC_PNG8, 8, {}, 0, 0}, // linked to sprite 0
    };
    SpriteSet *set = Load(MakeSffV2(pals, sprs, SFF_VERSION_201));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->version, (uint32_t)SFF_VERSION_201);
    ASSERT_EQ(SpriteSet_SpriteCount(set), 5);
    EXPECT_EQ(PixelsOf(set, 0, 0), a);
    EXPECT_EQ(PixelsOf(set, 0, 1), b);
    EXPECT_EQ(PixelsOf(set, 0, 2), c);
    EXPECT_EQ(PixelsOf(set, 0, 3), Bytes());
    EXPECT_EQ(PixelsOf(set, 0, 4), a);
    // This record lies in ldata, where an RLE8 sprite would keep its encoded kind. SPR_RAW shows
    // that PNG8 is decoded during the load in either place.
    EXPECT_EQ(SpriteSet_GetSprite(set, 0, 0)->kind, SPR_RAW);
    EXPECT_EQ(SpriteSet_GetSprite(set, 0, 0)->palette, 0);
    EXPECT_EQ(SpriteSet_GetSprite(set, 0, 4)->axisX, 5);
    PaletteEntry *p = SpriteSet_GetPalette(set, 1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p->colours, p->colours + 1024), pal);
    SpriteSet_Free(set);
    // a PNG8 record whose picture differs from its node, or that is no PNG, is refused
    for (Bytes bad : {pngB, Bytes(pngA.begin(), pngA.begin() + 40)}) {
        // One record is a valid 9 by 30 picture in a node that says 21 by 13, the other is cut to
        // 40 bytes. Because PNG8 is decoded while loading, the whole archive fails and not just
        // the sprite.
        std::vector<V2Sprite> one = {{0, 0, 21, 13, 0, 0, CODEC_PNG8, 8, bad, 0, 0}};
        EXPECT_EQ(Load(MakeSffV2(pals, one, SFF_VERSION_201)), nullptr);
    }
}

// The archives of the kit's own characters (version 2.01, as the build writes them) open with
// their animations: every sprite an animation element names has pixels.
TEST_F(ArchiveTest, TheKitsCharactersOpen) {
    // Needs the characters to be built already, since their files are found relative to the
    // directory of the test binaries.
    for (const char *name : {"basic", "second"}) {
        SCOPED_TRACE(name);
        const std::string dir = std::string(TK_BIN_DIR) + "/../game/chars/" + name + "/";
        SpriteSet *set = SpriteSet_LoadFile((dir + name + ".sff").c_str());
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->version, (uint32_t)SFF_VERSION_201);
        AnimationSet *anims = AnimationSet_Load((dir + name + ".air").c_str());
        ASSERT_NE(anims, nullptr);
        // Counts the elements that name a sprite, so that the check after the loops can tell real
        // coverage from an animation file that came back nearly empty.
        int named = 0;
        for (int32_t a = 0; a < anims->actionCount; a++) {
            const AnimationAction *act = AnimationSet_ActionAt(anims, a);
            // The test on act skips an action slot that yields null, while a null element inside a
            // valid action is a failure.
            for (int32_t e = 0; act && e < act->elementCount; e++) {
                const AnimationElement *ep = AnimationAction_ElementAt(act, e);
                ASSERT_NE(ep, nullptr);
                const AnimationElement &el = *ep;
                // A negative group names no sprite, so the element has nothing to look up.
                if (el.group < 0) continue;
                ++named;
                const int32_t i = SpriteSet_FindSprite(set, el.group, el.number);
                // A sprite missing from the archive and one whose data cannot be decoded both show
                // up here as null pixels; the message names the pair.
                EXPECT_NE(SpriteSet_Pixels(set, i), nullptr) << el.group << "," << el.number;
            }
        }
        EXPECT_GT(named, 50);
        AnimationSet_Free(anims);
        SpriteSet_Free(set);
    }
}

TEST_F(ArchiveTest, VersionsAndSignaturesRefused) {
    std::vector<V2Palette> pals = {{1, 0, 256, Rgba(MakeRgbPalette(1), 256)}};
    std::vector<V2Sprite> sprs = {{0, 0, 4, 4, 0, 0, 0, 8, Bytes(16, 1), 0, 0}};
    Bytes good = MakeSffV2(pals, sprs);
    // The unchanged file must load first; without that, the refusals below could come from some
    // other fault in the fixture.
    SpriteSet *ok = Load(good);
    ASSERT_NE(ok, nullptr);
    SpriteSet_Free(ok);
    for (uint32_t version : {0x01000000u, 0x010000FFu, 0x02000001u, 0x020000FFu, 0x02000101u, 0xFFFFFFFFu}) {
        // Starts again from the good file each time, so the version word, four bytes at offset 12
        // right after the signature, is the one difference. Several values lie close to accepted
        // ones, such as 0x02000001 beside 0x02000000.
        Bytes f = good;
        Set32(f, 12, version);
        EXPECT_EQ(Load(f), nullptr) << std::hex << version;
    }
    for (size_t i = 0; i < 12; i++) {
        Bytes f = good;
        // Flipping one bit changes the byte whatever its value, zero included, so each of the 12
        // signature bytes is shown to be compared.
        f[i] ^= 0x20;
        EXPECT_EQ(Load(f), nullptr) << i;
    }
    // At 511 bytes the signature and version are still intact, so the refusal comes from the
    // length alone.
    EXPECT_EQ(Load(Bytes(good.begin(), good.begin() + 511)), nullptr);
    // the stream is put back where the header started
    DataStream *s = DataStream_OpenMemory(good.data(), good.size());
    DataStream_Seek(s, 0, 0);
    SpriteSet *set = SpriteSet_ReadArchive(s);
    // ReadArchive leaves both the position and the closing of the stream to the caller, so the
    // stream is still usable here and is closed separately from the set.
    EXPECT_EQ(DataStream_Tell(s), 0);
    EXPECT_NE(set, nullptr);
    SpriteSet_Free(set);
    DataStream_Close(s);
}

// tovrin takes the versions every reader takes (tests/common/sff_versions.h) and says why it
// refuses the others.
TEST_F(ArchiveTest, TakesTheVersionsEveryReaderTakes) {
    for (const sfftest::VersionCase &c : sfftest::kVersionCases) {
        SCOPED_TRACE(c.name);
        const sfftest::Bytes file = sfftest::VersionCaseFile(c);
        // The reason is kept outside the set and outlives a load. Clearing it keeps the text of an
        // earlier case from passing as this one's.
        Platform_ClearFileError();
        SpriteSet *set = Load(Bytes(file.begin(), file.end()));
        EXPECT_EQ(set != nullptr, c.taken);
        if (set) {
            EXPECT_EQ(set->version, c.word);
            SpriteEntry *s = SpriteSet_SpriteAt(set, SpriteSet_FindSprite(set, 0, 0));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->width, 4);
            EXPECT_EQ(s->height, 2);
        } else {
            EXPECT_EQ(Platform_FileError(), sfftest::RefusalReason(c));
        }
        // Runs for refused versions too, as SpriteSet_Free accepts null.
        SpriteSet_Free(set);
    }
}

// Links must name an element read before: a link forward, to itself or past the end makes
// the load fail instead of copying a record that does not exist.
TEST_F(ArchiveTest, LinksToElementsNotYetReadAreRefused) {
    Bytes pcx = MakePcx(4, 4, MakePixels(4, 4, 1, 256), MakeRgbPalette(1));
    // A sprite without a picture is a link, and its last field is the index it names. A link is
    // good when that index is lower than the sprite's own: entry 1 may name 0, but not 1 or 900.
    struct V1Case {
        const char *name;
        std::vector<V1Sprite> sprites;
        bool ok;
    } v1[] = {
        {"backward", {{0, 0, 0, 0, pcx}, {0, 1, 0, 0, {}, 0}}, true},
        {"forward", {{0, 0, 0, 0, {}, 1}, {0, 1, 0, 0, pcx}}, false},
        {"itself", {{0, 0, 0, 0, pcx}, {0, 1, 0, 0, {}, 1}}, false},
        {"past the end", {{0, 0, 0, 0, pcx}, {0, 1, 0, 0, {}, 900}}, false},
    };
    for (const V1Case &c : v1) {
        SCOPED_TRACE(std::string("v1 ") + c.name);
        SpriteSet *set = Load(MakeSffV1(c.sprites));
        EXPECT_EQ(set != nullptr, c.ok);
        SpriteSet_Free(set);
    }
    Bytes pal = Rgba(MakeRgbPalette(1), 256);
    V2Sprite raw{0, 0, 4, 4, 0, 0, 0, 8, Bytes(16, 3), 0, 0};
    // Empty data makes this a link, here to index 0. Placed after raw it is valid; the failing
    // cases below copy it and change the link.
    V2Sprite linked{0, 1, 4, 4, 0, 0, 0, 8, {}, 0, 0};
    struct V2Case {
        const char *name;
        std::vector<V2Palette> pals;
        std::vector<V2Sprite> sprs;
        bool ok;
    } v2[] = {
        {"backward", {{1, 0, 256, pal}, {1, 1, 256, {}, 0}}, {raw, linked}, true},
        {"sprite forward",
         {{1, 0, 256, pal}},
         {[&] {
              // This copy stands first in its archive, at index 0, so link 1 points at the raw
              // sprite that follows.
              V2Sprite s = linked;
              s.link = 1;
              return s;
          }(),
          raw},
         false},
        {"sprite itself",
         {{1, 0, 256, pal}},
         {raw,
          [&] {
              // The same change, but this copy stands second, so link 1 is its own index.
              V2Sprite s = linked;
              s.link = 1;
              return s;
          }()},
         false},
        {"palette forward", {{1, 0, 256, {}, 1}, {1, 1, 256, pal}}, {raw}, false},
        {"palette itself", {{1, 0, 256, {}, 0}}, {raw}, false},
    };
    for (const V2Case &c : v2) {
        SCOPED_TRACE(std::string("v2 ") + c.name);
        SpriteSet *set = Load(MakeSffV2(c.pals, c.sprs));
        EXPECT_EQ(set != nullptr, c.ok);
        SpriteSet_Free(set);
    }
}

TEST_F(ArchiveTest, DamagedSpritesYieldNoPixels) {
    Bytes pal = Rgba(MakeRgbPalette(1), 256);
    Bytes px = MakePixels(10, 10, 3, 32);
    Bytes rec = Encode(4, px, 10, 10);
    Bytes wrongSize = rec;
    // The first four bytes of a record hold the unpacked size, 10 * 10 = 100 here. Changing them
    // leaves the packed data itself valid, so the mismatch with the node's size is what must be
    // noticed.
    Set32(wrongSize, 0, 50); // announces half the picture
    Bytes truncated(rec.begin(), rec.end() - 3);
    // The last row uses the undamaged record, to show that bad neighbours do not spoil a good
    // sprite.
    std::vector<V2Sprite> sprs = {
        {0, 0, 10, 10, 0, 0, 4, 5, wrongSize, 0, 0},    {0, 1, 10, 10, 0, 0, 4, 5, truncated, 0, 0},
        {0, 2, 10, 10, 0, 0, 0, 8, Bytes(99, 1), 0, 0}, // raw, one byte short
        {0, 3, 10, 10, 0, 0, 7, 8, rec, 0, 0},          // unknown code
        {0, 4, 10, 10, 0, 0, 4, 5, rec, 0, 0},
    };
    // The load itself must succeed: records in ldata are decoded when their pixels are asked for,
    // so the damage shows up at SpriteSet_Pixels.
    SpriteSet *set = Load(MakeSffV2({{1, 0, 256, pal}}, sprs));
    ASSERT_NE(set, nullptr);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(SpriteSet_Pixels(set, i), nullptr) << i;
    EXPECT_EQ(PixelsOf(set, 0, 4), px);
    SpriteSet_Free(set);
    // in tdata the same damage fails the load
    for (const Bytes &bad : {wrongSize, truncated}) {
        // The final true moves the record to tdata, which is decoded during the load, so there is
        // no set to return once decoding fails.
        V2Sprite s{0, 0, 10, 10, 0, 0, 4, 5, bad, 0, 0, true};
        EXPECT_EQ(Load(MakeSffV2({{1, 0, 256, pal}}, {s})), nullptr);
    }
}

TEST_F(ArchiveTest, PcxFilesAndOtherExtensions) {
    Bytes px = MakePixels(9, 6, 4, 256), rgb = MakeRgbPalette(9);
    // a name looked up without regard to case keeps one watch descriptor for the process's
    // life: it is made here, before the count
    EXPECT_EQ(SpriteSet_LoadFile("missing.sff"), nullptr);
    // Taken after the lookup above and compared at the end of the test, so one descriptor left
    // open by any of the loads or refusals in between would make the counts differ.
    int before = OpenFiles();
    // The upper-case extension checks that the file type is found without regard to case.
    SpriteSet *set = Load(MakePcx(9, 6, px, rgb), "picture.PCX");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SpriteSet_SpriteCount(set), 1);
    SpriteEntry *s = SpriteSet_GetSprite(set, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->axisX, 0);
    EXPECT_EQ(s->axisY, 0);
    EXPECT_EQ(s->width, 9);
    EXPECT_EQ(s->height, 6);
    EXPECT_EQ(PixelsOf(set, 0, 0), px);
    // For a single picture the pixels are the set's shared buffer, and the sprite entry merely
    // points at it.
    EXPECT_EQ(s->data, set->sharedData);
    PaletteEntry *p = SpriteSet_GetPalette(set, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p->colours, p->colours + 1024), Rgba(rgb, 256));
    EXPECT_EQ(s->palette, 0);
    SpriteSet_Free(set);
    // without the palette marker the palette holds the 16 header colours
    set = Load(MakePcx(9, 6, px, {}), "nomarker.pcx");
    ASSERT_NE(set, nullptr);
    p = SpriteSet_GetPalette(set, 0, 0);
    // Colour 3 starts at byte 3 * 4 = 12 of the four-byte entries, and its red is expected to be
    // 45. Entry 16 is the first one past the header colours, so its alpha stays 0.
    EXPECT_EQ(p->colours[3 * 4 + 0], 9 * 5);
    EXPECT_EQ(p->colours[3 * 4 + 3], 255);
    EXPECT_EQ(p->colours[16 * 4 + 3], 0);
    SpriteSet_Free(set);
    // another extension gives nothing and leaves no file open
    WriteText("anims.air", "[Begin Action 0]\n0,0, 0,0, 1\n");
    // This file exists but has an extension the loader does not take, whereas the next call fails
    // because there is no file.
    EXPECT_EQ(SpriteSet_LoadFile("anims.air"), nullptr);
    EXPECT_EQ(SpriteSet_LoadFile("missing.sff"), nullptr);
    EXPECT_EQ(OpenFiles(), before);
}

TEST_F(ArchiveTest, ClonesShareSpritesAndBlockTheirParent) {
    V1 v = MakeV1();
    SpriteSet *parent = Load(v.file);
    ASSERT_NE(parent, nullptr);
    SpriteSet *clone = SpriteSet_Clone(parent);
    SpriteSet *second = SpriteSet_Clone(clone); // a clone of a clone has the same parent
    ASSERT_TRUE(clone && second);
    EXPECT_EQ(second->parent, parent);
    // Both clones are counted on the original set, even though the second was made from the first.
    EXPECT_EQ(parent->shareCount, 2);
    // The sprite table is the same pointer in both sets. Each palette entry of the clone belongs
    // to the clone but starts out pointing at the parent's colours, so it can be redirected later
    // without touching the parent.
    EXPECT_EQ(clone->sprites, parent->sprites);
    EXPECT_EQ(SpriteSet_GetPalette(clone, 0, 0)->colours, SpriteSet_GetPalette(parent, 0, 0)->colours);
    EXPECT_EQ(SpriteSet_GetPalette(clone, 0, 0)->ownsColours, 0);
    // The refusal returns 0 and leaves the parent intact, which the rest of the test depends on.
    EXPECT_EQ(SpriteSet_Free(parent), 0); // refused while clones share it
    // The first key pair is the clone's palette to change and the second the parent's palette to
    // take: (0,0) now shows the colours of (0,1).
    EXPECT_EQ(SpriteSet_CopyParentPaletteByKey(clone, 0, 0, 0, 1), 1);
    EXPECT_EQ(SpriteSet_GetPalette(clone, 0, 0)->colours, SpriteSet_GetPalette(parent, 0, 1)->colours);
    EXPECT_EQ(SpriteSet_CopyParentPalette(parent, 0, 1), 0); // only for clones
    EXPECT_EQ(SpriteSet_Free(clone), 1);
    // The second clone still works after the set it was cloned from is gone, because the pixels
    // belong to the parent.
    EXPECT_EQ(PixelsOf(second, 0, 0), v.px0);
    SpriteSet *into = SpriteSet_CreateEmpty();
    // Attaches an existing empty set instead of making a new one. The count is 2 again: one clone
    // was freed and this one joined.
    EXPECT_EQ(SpriteSet_CloneInto(into, parent), 1);
    EXPECT_EQ(parent->shareCount, 2);
    EXPECT_EQ(PixelsOf(into, 1, 0), v.px2);
    EXPECT_EQ(SpriteSet_Free(into), 1);
    EXPECT_EQ(SpriteSet_Free(second), 1);
    EXPECT_EQ(parent->shareCount, 0);
    // The parent can go once its count is back to 0, so the sharing sets have to be freed first.
    EXPECT_EQ(SpriteSet_Free(parent), 1);
    EXPECT_EQ(SpriteSet_Free(nullptr), 1);
}
