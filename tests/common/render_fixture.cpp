/*
 * Gives render tests a 16-bit target to draw on, sprites computed from formulas, and a way to
 * check the resulting frame. The suite setup starts SDL and the renderer once and keeps the target
 * and its surface in static members, so tests of a suite share them and the setup before each test
 * must reset the drawing state. Sprites come from index arrays plus a palette built by a colour
 * function. After drawing, a test reads pixels straight from the surface or passes it to the
 * golden comparison, which goes through the PNG writer and reader, whose 565 conversions undo each
 * other exactly.
 */
#include "tests/common/render_fixture.h"

#include <SDL/SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"

namespace rt {

namespace {

// A small figure, 24 x 32, axis at its feet (12, 31): a head, a body with a colour ramp,
// a dark outline and a bright marker in the top-left corner showing orientation.
std::vector<uint8_t> figurePixels() {
    const int w = 24, h = 32;
    std::vector<uint8_t> p(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - 12, dy = y - 7;
            const bool head = dx * dx + dy * dy <= 36;
            const bool body = y >= 13 && y <= 31 && x >= 5 && x <= 18;
            if (head) p[y * w + x] = 40;
            // Rows are 8 apart and a row spans only 0 to 6, so no two rows share an index: row 13
            // uses 64 to 70, row 14 starts at 72, and row 31 ends at 214, below the marker's 250.
            if (body) p[y * w + x] = static_cast<uint8_t>(64 + (y - 13) * 8 + (x - 5) / 2);
        }
    // Outline: transparent neighbours of filled pixels become index 1.
    std::vector<uint8_t> o = p;
    // Reads p and writes o, so a freshly outlined pixel never counts as filled and the outline
    // stays one pixel thick.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (p[y * w + x]) continue;
            for (int k = 0; k < 4; ++k) {
                // k walks the four direct neighbours: right, left, below, above. Diagonals do not
                // count.
                const int nx = x + (k == 0) - (k == 1), ny = y + (k == 2) - (k == 3);
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && p[ny * w + nx] && p[ny * w + nx] != 1)
                    o[y * w + x] = 1;
            }
        }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            o[y * w + x] = 250;
    return o;
}
uint32_t figureColour(int i) {
    if (i == 1) return 0x101010;
    if (i == 40) return 0xF0C090;
    if (i == 250) return 0xFFFF00;
    if (i >= 64 && i < 240) {
        // t runs from 0 to 175, so red stays within 40 to 215 and green within 200 down to 25;
        // neither spills into the next channel.
        const int t = i - 64;
        return static_cast<uint32_t>((40 + t) << 16 | (200 - t) << 8 | 255);
    }
    return 0x808080;
}

// 10 x 4, axis (0, 0), every pixel its own colour.
std::vector<uint8_t> barPixels() {
    std::vector<uint8_t> p(40);
    // Indices start at 1 because makePalette makes index 0 transparent.
    for (int i = 0; i < 40; ++i)
        p[i] = static_cast<uint8_t>(1 + i);
    return p;
}
uint32_t barColour(int i) {
    if (i < 1 || i > 40) return 0x404040;
    // Undoes the numbering of barPixels: index 14 gives column 3, row 1, hence red 75, green 80,
    // blue 195.
    const int u = (i - 1) % 10, v = (i - 1) / 10;
    return static_cast<uint32_t>((u * 25) << 16 | (v * 80) << 8 | (255 - u * 20));
}

} // namespace

// The multipliers are odd, so within each channel the 256 indices give 256 different values. Index
// 1 gives 53, 161, 23.
uint32_t testColour(int i) {
    // Spread the index over the three channels so that neighbouring indices differ clearly.
    const int r = ((i * 53) & 0xFF), g = ((i * 97 + 64) & 0xFF), b = ((i * 151 + 128) & 0xFF);
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

std::vector<uint8_t> makePalette(uint32_t (*colour)(int)) {
    std::vector<uint8_t> rgba(1024);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = colour(i);
        rgba[i * 4 + 0] = static_cast<uint8_t>(c >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(c);
        // Index 0 gets alpha 0 whatever colour the function returned for it.
        rgba[i * 4 + 3] = i == 0 ? 0 : 255;
    }
    return rgba;
}

// Returns nullptr when the palette or the set cannot be made; otherwise the caller owns the set
// and releases it with SprSet_Free.
SprSet *makeSprite(int w, int h, const std::vector<uint8_t> &pixels, int axisX, int axisY,
                   const std::vector<uint8_t> &rgba) {
    Palette pal;
    // The parameters are const, so mutable copies are passed on. These copies and the palette end
    // with this call, so the returned set must not depend on them; hence the copy flags.
    std::vector<uint8_t> colours = rgba;
    if (!Pal_Init(&pal, 256, colours.data(), PAL_COPY)) return nullptr;
    std::vector<uint8_t> pix = pixels;
    SprSet *set = SprSet_FromPixels(8, pix.data(), w, h, &pal, SPR_COPY);
    Pal_Free(&pal);
    if (!set) return nullptr;
    SpriteRec *rec = SprSet_GetSprite(set, 0);
    rec->axisX = axisX;
    rec->axisY = axisY;
    return set;
}

SprSet *makeSpriteNoPalette(int w, int h, const std::vector<uint8_t> &pixels) {
    SprSet *set = makeSprite(w, h, pixels, 0, 0, makePalette(testColour));
    // The sprite is built with a real palette first, and only then is its slot detached.
    if (set) SprSet_GetSprite(set, 0)->paletteSlot = -1;
    return set;
}

SprSet *RenderEnv::target = nullptr;
SDL_Surface *RenderEnv::surface = nullptr;

void RenderEnv::SetUpTestSuite() {
    // The last argument 0 keeps a driver already chosen in the environment. This must come before
    // SDL_Init, which reads the variable.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(Render_Init(), 1);
    Render_SelectBackend(RENDERMODE_SYSTEM);
    ASSERT_EQ(Video_SetMode(320, 0, 240, 320, 240, 16), 1);
    target = RenderTarget_Create(16, 320, 240);
    ASSERT_NE(target, nullptr);
    surface = RenderTarget_GetSurface(target, 0);
    ASSERT_NE(surface, nullptr);
}

void RenderEnv::TearDownTestSuite() {
    // The target is deselected before it is freed, so the renderer is not left pointing at
    // released memory. The surface was obtained from the target, so it is only cleared here.
    Render_SelectTarget(nullptr, 0);
    SprSet_Free(target);
    target = nullptr;
    surface = nullptr;
    Render_Shutdown();
    SDL_Quit();
}

void RenderEnv::SetUp() {
    // An assertion that fails in the suite setup only leaves that function, so a missing target is
    // caught again here before anything draws.
    ASSERT_NE(target, nullptr);
    // Palette effects and remaps are global state; without this reset a test would inherit what
    // the previous one left.
    PalFX_ResetGlobal();
    g_PalFXCurrent = nullptr;
    g_PalRemapCurrent = nullptr;
    ASSERT_EQ(Render_SelectTarget(target, 0), 1);
    fillTarget(0);
}

void RenderEnv::TearDown() {
    PalFX_ResetGlobal();
}

uint16_t RenderEnv::px(int x, int y) const {
    // The pitch is in bytes, so the row offset is added before the cast to 16-bit pixels.
    // Coordinates are not checked: x and y must lie inside the surface.
    return reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(surface->pixels) +
                                              y * surface->pitch)[x];
}
void RenderEnv::setPx(int x, int y, uint16_t v) {
    reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(surface->pixels) + y * surface->pitch)[x] = v;
}
void RenderEnv::fillTarget(uint16_t v) {
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            setPx(x, y, v);
}
bool RenderEnv::bounds(uint16_t bg, int &x1, int &y1, int &x2, int &y2) const {
    // Start values that any differing pixel replaces. Both corners are inclusive: a single pixel
    // at (5, 7) gives 5, 7, 5, 7. If none differs, x2 stays -1 and the result is false.
    x1 = y1 = 1 << 30;
    x2 = y2 = -1;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            if (px(x, y) != bg) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    return x2 >= 0;
}
int RenderEnv::countNot(uint16_t bg) const {
    int n = 0;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            n += px(x, y) != bg;
    return n;
}

bool writePng565(const std::string &path, const SDL_Surface *s) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so later write failures also end in
    // this cleanup. The null tests come first because png_jmpbuf needs a valid struct.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, s->w, s->h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(s->w) * 3);
    for (int y = 0; y < s->h; ++y) {
        const uint16_t *src =
            reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const int r = (src[x] >> 11) & 31, g = (src[x] >> 5) & 63, b = src[x] & 31;
            // Repeating the top bits in the low ones stretches the field to the full byte range:
            // 31 becomes 255, and 16 becomes 132, which the reader's shift by 3 turns back into
            // 16.
            row[x * 3 + 0] = static_cast<uint8_t>(r << 3 | r >> 2);
            row[x * 3 + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
            row[x * 3 + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

bool readPng565(const std::string &path, int &w, int &h, std::vector<uint16_t> &out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    w = static_cast<int>(png_get_image_width(png, info));
    h = static_cast<int>(png_get_image_height(png, info));
    // Other PNG layouts are refused, since the loop below counts on three bytes per pixel. By then
    // w and h are already set, while out is still untouched.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(
                (row[x * 3] >> 3) << 11 | (row[x * 3 + 1] >> 2) << 5 | (row[x * 3 + 2] >> 3));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return true;
}

void expectGolden(const std::string &name, const SDL_Surface *s, const std::string &goldenDir) {
    const std::string golden = std::string(TK_SOURCE_DIR) + "/tests/" + goldenDir + "/" + name + ".png";
    // Only the variable's presence counts, not its value. In this mode nothing is compared.
    if (getenv("TK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(writePng565(golden, s)) << "cannot write " << golden;
        return;
    }
    int w = 0, h = 0;
    std::vector<uint16_t> want;
    const std::string actual = name + ".actual.png";
    if (!readPng565(golden, w, h, want)) {
        writePng565(actual, s);
        ADD_FAILURE() << "golden " << golden << " missing or unreadable; actual frame written to " << actual;
        return;
    }
    // Sizes must agree first, because the loop below uses the golden's w and h to index the
    // surface too.
    ASSERT_EQ(w, s->w);
    ASSERT_EQ(h, s->h);
    int diff = 0, fx = -1, fy = -1;
    for (int y = 0; y < h; ++y) {
        const uint16_t *src =
            reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x)
            if (src[x] != want[static_cast<size_t>(y) * w + x]) {
                // Rows are scanned top to bottom, so this keeps the topmost, then leftmost,
                // difference for the message.
                if (!diff) {
                    fx = x;
                    fy = y;
                }
                ++diff;
            }
    }
    if (diff) {
        writePng565(actual, s);
        ADD_FAILURE() << name << ": " << diff << " pixels differ from " << golden << " (first at " << fx
                      << "," << fy << "); actual frame written to " << actual;
    }
}

void SceneEnv::SetUp() {
    RenderEnv::SetUp();
    figure = makeSprite(24, 32, figurePixels(), 12, 31, makePalette(figureColour));
    bar = makeSprite(10, 4, barPixels(), 0, 0, makePalette(barColour));
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(bar, nullptr);
}

void SceneEnv::TearDown() {
    SprSet_Free(figure);
    SprSet_Free(bar);
    RenderEnv::TearDown();
}

void SceneEnv::background() {
    // Opens the clip to the whole target, so a clip set earlier cannot cut the background.
    Render_SetClip(0, 0, 320, 240);
    for (int y = 0; y < 240; y += 16)
        for (int x = 0; x < 320; x += 16)
            g_Render.Fill(x, y, x + 15, y + 15, ((x + y) / 16) % 2 ? rgb(6, 12, 6) : rgb(10, 20, 10));
    const uint16_t bars[] = {rgb(31, 0, 0), rgb(0, 63, 0), rgb(0, 0, 31), rgb(31, 63, 31), rgb(31, 63, 0), 0};
    // Drawn over the checks: six bars of 10 rows cover rows 170 to 229, and the checks stay
    // visible in the last 10 rows.
    for (int i = 0; i < 6; ++i)
        g_Render.Fill(0, 170 + i * 10, 319, 179 + i * 10, bars[i]);
}

DrawParams SceneEnv::at(float x, float y) {
    DrawParams p;
    // Defaults go in first; setting the offsets earlier would risk losing them.
    DrawParams_Init(&p);
    p.offsetX = x;
    p.offsetY = y;
    return p;
}

} // namespace rt
