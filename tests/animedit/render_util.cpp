// Rendering test helpers.
#include "tests/animedit/render_util.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "animedit/data/paletteentry.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/target.h"
#include "tests/common/image_fixtures.h"

namespace aetest {

// Creates the bitmap, selects it and then clears it; the clear needs this order because it works
// on the current target. A failed creation is reported with EXPECT_NE because ASSERT_NE contains a
// return that a constructor does not allow.
Target16::Target16(int w_, int h_, uint16_t fill) : w(w_), h(h_) {
    set = Bitmap_CreateEx(w, h, 16);
    EXPECT_NE(set, nullptr);
    Target_Select(set, 0);
    Target_Clear(fill);
}

Target16::~Target16() {
    Bitmap_Destroy(set);
}

// There is no range check: (x, y) must lie inside w x h.
uint16_t Target16::At(int x, int y) const {
    return ((uint16_t *)SpriteSet_Pixels(set, 0))[y * w + x];
}

void Target16::Set(int x, int y, uint16_t c) {
    ((uint16_t *)SpriteSet_Pixels(set, 0))[y * w + x] = c;
}

std::vector<uint16_t> Target16::Pixels() const {
    const uint16_t *p = (const uint16_t *)SpriteSet_Pixels(set, 0);
    return std::vector<uint16_t>(p, p + w * h);
}

void Target16::Load(const std::vector<uint16_t> &pixels) {
    memcpy(SpriteSet_Pixels(set, 0), pixels.data(), pixels.size() * 2);
}

SpriteSet *MakeSprite(int w, int h, int axisX, int axisY, const std::vector<uint8_t> &pixels,
                      const std::vector<uint8_t> &rgb768) {
    SpriteSet *set = SpriteSet_Create(1, 1);
    std::vector<uint8_t> rgba(1024, 0);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            rgba[size_t(i * 4 + c)] = rgb768[size_t(i * 3 + c)];
    PaletteEntry pal;
    // rgba ends with this function while the set lives on, so the last argument must stay 1; with
    // 0 the entry would just point at the caller's array.
    PaletteEntry_Init(&pal, 256, rgba.data(), 1);
    SpriteSet_AddPalette(set, &pal, 0, 0);
    SpriteEntry s;
    SpriteEntry_Init(&s, SPR_RAW, const_cast<uint8_t *>(pixels.data()), int32_t(pixels.size()), 1, w, h, 8,
                     axisX, axisY);
    // Ties the sprite to the palette added above; with -1 here it would not be drawn.
    s.palette = 0;
    SpriteSet_AddSprite(set, &s, 0, 0);
    return set;
}

const uint16_t *DeviceColours(SpriteSet *set) {
    return SpriteSet_PreparedPalette(set, 0)->device;
}

void ExpectGolden(const Target16 &t, const std::string &name) {
    tkt::Picture actual;
    actual.width = t.w;
    actual.height = t.h;
    actual.bpp = 24;
    for (uint16_t c : t.Pixels()) {
        // Channels are shifted up without filling the low bits, so white becomes (248, 252, 248).
        // No bits are lost, so equal pictures mean equal 16-bit pixels.
        actual.pixels.push_back(uint8_t(((c >> 11) & 31) << 3));
        actual.pixels.push_back(uint8_t(((c >> 5) & 63) << 2));
        actual.pixels.push_back(uint8_t((c & 31) << 3));
    }
    std::string path = std::string(TK_SOURCE_DIR) + "/tests/animedit/golden/" + name + ".png";
    tkt::Picture golden;
    // A golden file that cannot be read counts as a mismatch, so a new test fails once and leaves
    // its first picture to look at.
    bool same = tkt::ReadPNG(path, &golden) && golden.width == actual.width &&
                golden.height == actual.height && golden.bpp == 24 && golden.pixels == actual.pixels;
    if (!same) {
        std::string out = name + ".actual.png";
        tkt::WritePNG(out, actual);
        ADD_FAILURE() << "the picture differs from " << path << "; it is in " << out;
    }
}

} // namespace aetest
