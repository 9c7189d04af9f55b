// PNG glue: screenshots written from surfaces read back with the shared decoder.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/graphics/pngglue.h"
#include "engine/support/stream.h"
#include "tests/common/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Saves small surfaces as PNG files and reads them back, comparing pixels, palette entries and
// error results. PNG_SaveSurface closes the file it is given, on success and on failure, so the
// tests never close it themselves and can open the result straight after the call. Direct-colour
// pictures go through Codec_DecodePNG, while the indexed one goes through PNG_ReadPixels with an
// expected shape.
Bytes ReadFile(const char *path) {
    const std::string s = tkt::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

// Channel masks for one surface layout; an alpha mask of 0 means the picture is expected with 3
// bytes per pixel instead of 4.
struct SurfaceCase {
    const char *name;
    int depth;
    Uint32 r, g, b, a;
    int wantBpp;
};

TEST(PngGlue, ScreenshotsOfEverySurfaceKindReadBack) {
    ASSERT_EQ(SDL_Init(0), 0);
    const SurfaceCase cases[] = {
        {"16-bit 565", 16, 0xF800, 0x07E0, 0x001F, 0, 3},
        {"24-bit", 24, 0xFF0000, 0xFF00, 0xFF, 0, 3},
        {"32-bit with alpha", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 4},
        {"32-bit without alpha", 32, 0xFF0000, 0xFF00, 0xFF, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 7, 5, c.depth, c.r, c.g, c.b, c.a);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                SDL_Rect r = {Sint16(x), Sint16(y), 1, 1};
                // Mapping through the surface's own format lets the same fill work at 16, 24 and
                // 32 bits.
                SDL_FillRect(s, &r, SDL_MapRGBA(s->format, Uint8(x * 32), Uint8(y * 60), 200, Uint8(x * 30)));
            }
        FILE *f = fopen("shot.png", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(PNG_SaveSurface(s, f), 0); // closes the file
        Bytes png = ReadFile("shot.png");
        // Sized for four bytes per pixel, the largest case, and prefilled so that bytes left
        // unwritten show up.
        Bytes out(7 * 5 * 4, 0xEE);
        CodecPngInfo got;
        ASSERT_EQ(Codec_DecodePNG(png.data(), png.size(), out.data(), out.size(), nullptr, &got), 1);
        ASSERT_EQ(got.bytesPerPixel, c.wantBpp);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                Uint8 r, g, b, a;
                // Must start at 0, since the copy below fills only 2 or 3 of its bytes at the
                // smaller depths.
                Uint32 v = 0;
                const uint8_t *p = (const uint8_t *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
                memcpy(&v, p, s->format->BytesPerPixel);
                // Expected values come from the surface, not from the fill, because a 565 surface
                // has already lost the low bits of the colours. The output is in red, green, blue
                // order whatever the masks.
                SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
                const uint8_t *o = out.data() + (y * 7 + x) * c.wantBpp;
                ASSERT_EQ(o[0], r);
                ASSERT_EQ(o[1], g);
                ASSERT_EQ(o[2], b);
                if (c.wantBpp == 4) {
                    ASSERT_EQ(o[3], a);
                }
            }
        SDL_FreeSurface(s);
    }
}

TEST(PngGlue, PaletteSurfaceKeepsIndicesAndColours) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 3, 8, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = {Uint8(i), Uint8(255 - i), Uint8(i / 2), 0};
    SDL_SetColors(s, colours, 0, 256);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            ((uint8_t *)s->pixels)[y * s->pitch + x] = uint8_t(y * 4 + x + 100);
    FILE *f = fopen("indexed.png", "wb");
    ASSERT_EQ(PNG_SaveSurface(s, f), 0);
    Stream *st = Stream_OpenFile("indexed.png", "rb");
    ASSERT_NE(st, nullptr);
    Bytes out(12, 0);
    // Width 4, height 3 and one byte per pixel: the reader has to hand back raw indices, not
    // colours.
    CodecPngInfo expect = {4, 3, 0, 0, 1};
    ASSERT_EQ(PNG_ReadPixels(st, out.data(), out.size(), &expect, nullptr), 0);
    Stream_Close(st);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(out[i], 100 + i);
    Bytes png = ReadFile("indexed.png");
    // the palette chunk carries the surface's colours
    const uint8_t plte[4] = {'P', 'L', 'T', 'E'};
    auto it = std::search(png.begin(), png.end(), plte, plte + 4);
    ASSERT_NE(it, png.end());
    // The search stops at the chunk name, so the colours begin 4 bytes later. Entry 100 lies 300
    // bytes further on, with red 100 and green 255 - 100 = 155.
    EXPECT_EQ(it[4 + 3 * 100], 100);
    EXPECT_EQ(it[4 + 3 * 100 + 1], 155);
    // a shape that disagrees is refused and the output left alone
    st = Stream_OpenFile("indexed.png", "rb");
    // At 64 bytes this has room for the 5 x 3 picture asked for, so the refusal can only come from
    // the shape.
    Bytes untouched(64, 0xEE);
    CodecPngInfo wrong = {5, 3, 0, 0, 1};
    EXPECT_EQ(PNG_ReadPixels(st, untouched.data(), untouched.size(), &wrong, nullptr), -1);
    EXPECT_EQ(untouched, Bytes(64, 0xEE));
    Stream_Close(st);
    SDL_FreeSurface(s);
    EXPECT_EQ(PNG_SaveSurface(nullptr, nullptr), -1);
}

TEST(PngGlue, FailedWriteIsReportedWhateverItsSize) {
    // /dev/full takes the bytes into the stdio buffer and refuses them when they are
    // written out: a small picture fails only when the file is closed, a large one while
    // libpng writes
    FILE *probe = fopen("/dev/full", "wb");
    // The device does not exist on every system, so the test is skipped where it cannot be opened.
    if (!probe) GTEST_SKIP() << "no /dev/full";
    fclose(probe);
    struct Case {
        const char *name;
        int w, h;
    };
    // Raw pixels come to 256 bytes for the first case and 262144 for the second.
    const Case cases[] = {{"fits the stdio buffer", 8, 8}, {"larger than the stdio buffer", 256, 256}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface *s =
            SDL_CreateRGBSurface(SDL_SWSURFACE, c.w, c.h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
        ASSERT_NE(s, nullptr);
        uint32_t seed = 99;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                seed = seed * 1103515245u + 12345u; // noise: the large picture stays large as a PNG
                ((Uint32 *)((uint8_t *)s->pixels + y * s->pitch))[x] = seed;
            }
        FILE *f = fopen("/dev/full", "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(PNG_SaveSurface(s, f), -1); // closes the file either way
        SDL_FreeSurface(s);
    }
}

} // namespace
