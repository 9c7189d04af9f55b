// Render mode 2 (OpenGL 2.0 with shaders) on the machine's OpenGL driver under the virtual X
// display: start-up checks and calibration, the shader programs, texture and target members,
// and scenes drawn in mode 0 (software, offscreen) and in mode 2 (on the window) compared
// pixel by pixel. Skipped without an X display or an OpenGL window.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/backends/opengl.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/runtime/loop/fade.h"
#include "engine/support/txtparse.h"
#include "tests/common/display_probe.h"
#include "tests/common/files.h"
#include "tests/common/log_capture.h"
#include "tests/common/tool_runner.h"

// The X and GL client libraries keep allocations until exit.
extern "C" const char *__lsan_default_options() {
    return "detect_leaks=0";
}

namespace {

const int kW = 320, kH = 240;

// ------------------------------------------------------------------ environment --

// Copies the shader files of the game data into the working folder, where the renderer reads
// them.
void CopyShaders() {
    for (const char *name : {"indexed.vert", "indexed.frag", "rgba.vert", "rgba.frag"})
        tkt::WriteFile(name, tkt::ReadFile(std::string(TK_SOURCE_DIR) + "/data/shaders/" + name));
}

// Set once this process has made a GL context (the driver reads its settings only once).
bool g_contextMade = false;

// Opens the mode-2 window once per process (each test runs in its own process under ctest).
class GLEnv : public ::testing::Test {
  protected:
    static tkt::LogCapture *s_log;
    static bool s_up;
    static std::string s_skip;

    static bool OpenWindow(int videoFlags = VIDEOFLAG_DOUBLEBUF) {
        s_skip = tkt::NoOpenGL();
        if (!s_skip.empty()) return false;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            s_skip = SDL_GetError();
            return false;
        }
        g_contextMade = true;
        if (!Render_Init() || !Render_SelectBackend(RENDERMODE_OPENGL)) return false;
        return Video_SetMode(kW, videoFlags, kH, kW, kH, 32) == 1;
    }

    void SetUp() override {
        // Every test has its own working folder: the shader files go into each.
        CopyShaders();
        if (!s_up && s_skip.empty()) {
            if (!s_log) s_log = new tkt::LogCapture(9);
            s_up = OpenWindow();
            if (!s_up && s_skip.empty()) s_skip = "no OpenGL window: " + s_log->Text();
        }
        if (!s_up) GTEST_SKIP() << s_skip;
        Render_SelectBackend(RENDERMODE_OPENGL);
        Render_SelectTarget(nullptr, 0);
        PalFX_ResetGlobal();
        g_PalFXCurrent = nullptr;
        g_PalRemapCurrent = nullptr;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        if (s_up) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    static void TearDownTestSuite() {
        if (s_up) {
            Render_SelectBackend(RENDERMODE_OPENGL);
            Render_Shutdown();
            SDL_Quit();
        }
        s_up = false;
    }
    static std::string LogText() { return s_log ? s_log->Text() : std::string(); }
};
tkt::LogCapture *GLEnv::s_log = nullptr;
bool GLEnv::s_up = false;
std::string GLEnv::s_skip;

// ------------------------------------------------------------------ sprites made by code --

// RGBA colours: colour 0 transparent, the others from `colour` (0xRRGGBB).
std::vector<uint8_t> Palette256(uint32_t (*colour)(int)) {
    std::vector<uint8_t> rgba(1024);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = colour(i);
        rgba[i * 4] = static_cast<uint8_t>(c >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(c);
        rgba[i * 4 + 3] = i == 0 ? 0 : 255;
    }
    return rgba;
}

// The golden scenes' sprites (tests/common/render_fixture.cpp): a 24 x 32 figure with its axis
// at its feet, a body of a smooth colour ramp, a dark outline and a yellow marker at the
// top-left corner; and a 10 x 4 bar of forty colours.
uint32_t FigureColour(int i) {
    if (i == 1) return 0x101010;
    if (i == 40) return 0xF0C090;
    if (i == 250) return 0xFFFF00;
    if (i >= 64 && i < 240) {
        const int t = i - 64;
        return static_cast<uint32_t>((40 + t) << 16 | (200 - t) << 8 | 255);
    }
    return 0x808080;
}

std::vector<uint8_t> FigurePixels() {
    const int w = 24, h = 32;
    std::vector<uint8_t> p(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - 12, dy = y - 7;
            if (dx * dx + dy * dy <= 36) p[y * w + x] = 40;
            if (y >= 13 && y <= 31 && x >= 5 && x <= 18)
                p[y * w + x] = static_cast<uint8_t>(64 + (y - 13) * 8 + (x - 5) / 2);
        }
    std::vector<uint8_t> o = p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (p[y * w + x]) continue;
            for (int k = 0; k < 4; ++k) {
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

uint32_t BarColour(int i) {
    if (i < 1 || i > 40) return 0x404040;
    const int u = (i - 1) % 10, v = (i - 1) / 10;
    return static_cast<uint32_t>((u * 25) << 16 | (v * 80) << 8 | (255 - u * 20));
}

std::vector<uint8_t> BarPixels() {
    std::vector<uint8_t> p(40);
    for (int i = 0; i < 40; ++i)
        p[i] = static_cast<uint8_t>(1 + i);
    return p;
}

// A one-sprite set of 8-bit pixels (slot 0) with its own palette, made the way the mode makes
// them (a texture and a palette texture in mode 2); `mode` adds SPR_SYSMEM for the stream path.
SprSet *IndexedSprite(int w, int h, const std::vector<uint8_t> &pixels, int ax, int ay,
                      const std::vector<uint8_t> &rgba, int mode = 0) {
    Palette pal;
    std::vector<uint8_t> colours = rgba;
    if (!Pal_Init(&pal, 256, colours.data(), PAL_COPY | PAL_SYSMEM)) return nullptr;
    std::vector<uint8_t> pix = pixels;
    SprSet *set = SprSet_FromPixels(8, pix.data(), w, h, &pal, SPR_COPY | mode);
    Pal_Free(&pal);
    if (!set) return nullptr;
    SprSet_GetSprite(set, 0)->axisX = ax;
    SprSet_GetSprite(set, 0)->axisY = ay;
    return set;
}

// 32-bit RGBA pixels: a disc of colours with a square hole; alpha is 0 or 255 only.
std::vector<uint8_t> RgbaPixels(int w, int h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x - w, dy = 2 * y - h;
            const bool in = dx * dx + dy * dy <= w * w && !(std::abs(dx) < w / 4 && std::abs(dy) < h / 4);
            uint8_t *q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<uint8_t>(x * 255 / w);
            q[1] = static_cast<uint8_t>(y * 255 / h);
            q[2] = static_cast<uint8_t>(255 - x * 8);
            q[3] = in ? 255 : 0;
        }
    return p;
}

// An RGBA sprite as the software modes draw one: an SDL surface sprite (kept in system memory
// in every mode; mode 2 streams it).
SprSet *SurfaceSprite(int w, int h, const std::vector<uint8_t> &rgba) {
    SDL_Surface *s =
        SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y)
        memcpy(static_cast<uint8_t *>(s->pixels) + y * s->pitch, &rgba[static_cast<size_t>(y) * w * 4],
               static_cast<size_t>(w) * 4);
    SprSet *set = SprSet_Create(0, 1);
    SpriteRec rec;
    if (!set || !Sprite_Init(SPR_OWN, &rec, SPRITE_SURFACE, s, w * h * 4, w, h, 32, 0, 0) ||
        !SprSet_AddSprite(set, &rec, 0, 0)) {
        SprSet_Free(set);
        return nullptr;
    }
    return set;
}

DrawParams At(float x, float y) {
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = x;
    p.offsetY = y;
    return p;
}

// ------------------------------------------------------------------ frames and comparison --

// A frame as RGB bytes, 8 bits a channel.
struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// RGB565 expanded as the goldens store it.
Frame From565(const SDL_Surface *s) {
    Frame f;
    f.w = s->w;
    f.h = s->h;
    f.rgb.resize(static_cast<size_t>(f.w) * f.h * 3);
    for (int y = 0; y < f.h; ++y) {
        const uint16_t *row =
            reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(s->pixels) + y * s->pitch);
        for (int x = 0; x < f.w; ++x) {
            const int r = (row[x] >> 11) & 31, g = (row[x] >> 5) & 63, b = row[x] & 31;
            uint8_t *d = &f.rgb[(static_cast<size_t>(y) * f.w + x) * 3];
            d[0] = static_cast<uint8_t>(r << 3 | r >> 2);
            d[1] = static_cast<uint8_t>(g << 2 | g >> 4);
            d[2] = static_cast<uint8_t>(b << 3 | b >> 2);
        }
    }
    return f;
}

// The current target read back (mode 2), brought to the 5-6-5 precision of the software modes.
Frame ReadBack565() {
    Frame f;
    uint8_t *px = g_Render.ReadScreen ? g_Render.ReadScreen() : nullptr;
    if (!px) return f;
    f.w = g_RenderTarget.width;
    f.h = g_RenderTarget.height;
    f.rgb.resize(static_cast<size_t>(f.w) * f.h * 3);
    for (size_t i = 0; i < static_cast<size_t>(f.w) * f.h; ++i) {
        const int r = px[i * 4] >> 3, g = px[i * 4 + 1] >> 2, b = px[i * 4 + 2] >> 3;
        f.rgb[i * 3] = static_cast<uint8_t>(r << 3 | r >> 2);
        f.rgb[i * 3 + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
        f.rgb[i * 3 + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
    }
    free(px);
    return f;
}

bool WritePng(const std::string &path, const Frame &f) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, f.w, f.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < f.h; ++y)
        png_write_row(png, const_cast<uint8_t *>(f.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return true;
}

struct Comparison {
    int differing = 0;
    double psnr = 0;
    int firstX = -1, firstY = -1;
    Frame diff; // differing pixels red over a dimmed copy of the first frame
};

Comparison Compare(const Frame &a, const Frame &b) {
    Comparison c;
    if (a.w != b.w || a.h != b.h || a.rgb.empty()) return c;
    double se = 0;
    c.diff = a;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        bool differs = false;
        for (int k = 0; k < 3; ++k) {
            const double d = static_cast<double>(a.rgb[i + k]) - b.rgb[i + k];
            se += d * d;
            differs |= d != 0;
            c.diff.rgb[i + k] = static_cast<uint8_t>(a.rgb[i + k] / 4);
        }
        if (differs) {
            if (!c.differing) {
                c.firstX = static_cast<int>(i / 3 % a.w);
                c.firstY = static_cast<int>(i / 3 / a.w);
            }
            c.diff.rgb[i] = 255;
        }
        c.differing += differs;
    }
    const double mse = se / static_cast<double>(a.rgb.size());
    c.psnr = mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
    return c;
}

// ------------------------------------------------------------------ scenes --

// A scene draws through the generic calls only (the installed backend, the sprite draw path,
// Video_MapRGB); `gl` tells it which mode runs, for the few steps that differ on purpose.
using Scene = std::function<void(bool gl)>;

// A 5-6-5 colour (fields of 5, 6 and 5 bits) as the installed backend's colour value.
uint32_t Col(int r5, int g6, int b5) {
    return Video_MapRGB(r5 << 3, g6 << 2, b5 << 3);
}

// The golden scenes' background: 16-pixel checks with colour bars across the lower third.
void Background() {
    Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
    for (int y = 0; y < kH; y += 16)
        for (int x = 0; x < kW; x += 16)
            g_Render.Fill(x, y, x + 15, y + 15, ((x + y) / 16) % 2 ? Col(6, 12, 6) : Col(10, 20, 10));
    const int bars[][3] = {{31, 0, 0}, {0, 63, 0}, {0, 0, 31}, {31, 63, 31}, {31, 63, 0}, {0, 0, 0}};
    for (int i = 0; i < 6; ++i)
        g_Render.Fill(0, 170 + i * 10, kW - 1, 179 + i * 10, Col(bars[i][0], bars[i][1], bars[i][2]));
}

// Draws the scene in mode 0 into a 16-bit offscreen target (no window needed) and returns it.
Frame DrawSoftware(const Scene &scene) {
    Render_SelectBackend(RENDERMODE_SYSTEM);
    Frame f;
    SprSet *target = RenderTarget_Create(16, kW, kH);
    if (target && Render_SelectTarget(target, 0)) {
        PalFX_ResetGlobal();
        scene(false);
        PalFX_ResetGlobal();
        f = From565(RenderTarget_GetSurface(target, 0));
    }
    Render_SelectTarget(nullptr, 0);
    SprSet_Free(target);
    Render_SelectBackend(RENDERMODE_OPENGL);
    return f;
}

// Draws the scene in mode 2 on the window and reads it back.
Frame DrawGL(const Scene &scene) {
    Render_SelectBackend(RENDERMODE_OPENGL);
    Render_SelectTarget(nullptr, 0);
    g_Render.Clear(0);
    PalFX_ResetGlobal();
    scene(true);
    PalFX_ResetGlobal();
    Render_SelectTarget(nullptr, 0);
    return ReadBack565();
}

// Both modes' frames of a scene, written as <name>.mode0.png and <name>.mode2.png (the test's
// folder is kept when it fails), and their comparison.
Comparison RunScene(const std::string &name, const Scene &scene) {
    const Frame soft = DrawSoftware(scene);
    const Frame gl = DrawGL(scene);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
    const Comparison c = Compare(soft, gl);
    // The test's folder goes when it passes; TK_KEEP_FRAMES names a folder that keeps them.
    std::vector<std::string> dirs = {""};
    if (getenv("TK_KEEP_FRAMES")) dirs.push_back(std::string(getenv("TK_KEEP_FRAMES")) + "/");
    for (const std::string &dir : dirs) {
        WritePng(dir + name + ".mode0.png", soft);
        WritePng(dir + name + ".mode2.png", gl);
        WritePng(dir + name + ".diff.png", c.diff);
    }
    ::testing::Test::RecordProperty(name + "_psnr", std::to_string(c.psnr));
    return c;
}

class GLScenes : public GLEnv {
  protected:
    void SetUp() override {
        GLEnv::SetUp();
        if (IsSkipped()) return;
    }
};

// ---- unscaled, unrotated sprites: equal pixel for pixel --

TEST_F(GLScenes, UnscaledIndexedAndRgbaSpritesEqualPixelForPixel) {
    const Scene scene = [](bool gl) {
        Background();
        SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
        SprSet *stream = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour), SPR_SYSMEM);
        // An opaque RGBA picture: an SDL surface sprite in both modes (blitted in mode 0,
        // streamed in mode 2), and in mode 2 also a sprite of its own texture.
        std::vector<uint8_t> rgba = RgbaPixels(40, 30);
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
        SprSet *surface = SurfaceSprite(40, 30, rgba);
        SprSet *texture = gl ? SprSet_FromPixels(32, rgba.data(), 40, 30, nullptr, SPR_COPY) : nullptr;
        ASSERT_NE(figure, nullptr);
        ASSERT_NE(stream, nullptr);
        ASSERT_NE(surface, nullptr);
        // The surface is copied as it is (no alpha blending) in mode 0.
        SDL_SetAlpha(static_cast<SDL_Surface *>(SprSet_GetSprite(surface, 0)->data), 0, 255);
        if (gl) {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(SprSet_GetSprite(texture, 0)->kind, SPRITE_TEXTURE);
            EXPECT_EQ(SprSet_GetSprite(figure, 0)->kind, SPRITE_TEXTURE);
            EXPECT_NE(SprSet_GetSprite(stream, 0)->kind, SPRITE_TEXTURE);
        }
        const int flips[] = {0, DP_FLIP_H, DP_FLIP_V, DP_FLIP_H | DP_FLIP_V};
        for (int f = 0; f < 4; ++f) {
            DrawParams p = At(30 + f * 40.0f, 50);
            p.flip = flips[f];
            Sprite_Draw(&p, 0, figure);
            p = At(30 + f * 40.0f, 100);
            p.screenFlip = flips[f];
            Sprite_Draw(&p, 0, stream);
        }
        // Mirrored twice in x (sprite flip and screen flip): not mirrored, not moved.
        DrawParams p = At(190, 100);
        p.flip = DP_FLIP_H;
        p.screenFlip = DP_FLIP_H;
        Sprite_Draw(&p, 0, figure);
        // Opaque (alpha blend 0): colour index 0 is drawn with its palette colour.
        p = At(200, 50);
        p.alphaBlend = 0;
        Sprite_Draw(&p, 0, figure);
        // Add of full factors onto a background of whole 5-6-5 values.
        p = At(240, 50);
        p.blendOp = BLENDOP_ADD;
        p.dstFactor = 1;
        Sprite_Draw(&p, 0, figure);
        p = At(20, 130);
        Sprite_Draw(&p, 0, surface);
        p = At(80, 130);
        Sprite_Draw(&p, 0, gl ? texture : surface);
        // Partly outside the target.
        p = At(-6, 200);
        Sprite_Draw(&p, 0, figure);
        p = At(310, 236);
        Sprite_Draw(&p, 0, figure);
        SprSet_Free(figure);
        SprSet_Free(stream);
        SprSet_Free(surface);
        SprSet_Free(texture);
    };
    const Comparison c = RunScene("unscaled", scene);
    EXPECT_EQ(c.differing, 0) << "PSNR " << c.psnr << ", first at " << c.firstX << "," << c.firstY;
}

// ---- scaled, rotated and blended sprites: within 40 dB --

// Each scene with the PSNR it must reach against mode 0. 40 dB where the two modes draw the
// same way; where they differ by design the floor is what the difference costs, with the
// reason beside it (the report of the change names these).
struct PsnrScene {
    const char *name;
    Scene scene;
    double minPsnr;
};

void PrintTo(const PsnrScene &scene, std::ostream *os) {
    *os << scene.name;
}

class GLPsnrScenes : public GLScenes, public ::testing::WithParamInterface<PsnrScene> {};

TEST_P(GLPsnrScenes, MatchSoftwareWithinPsnr) {
    const Comparison c = RunScene(GetParam().name, GetParam().scene);
    EXPECT_GE(c.psnr, GetParam().minPsnr) << "PSNR " << c.psnr << ": " << c.differing
                                          << " pixels differ, first at " << c.firstX << "," << c.firstY;
}

// The golden scenes of the software rasteriser (render_golden_test.cpp), drawn through the
// sprite draw path instead of the rasteriser's own entries.
struct GoldenSprites {
    SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
    SprSet *bar = IndexedSprite(10, 4, BarPixels(), 0, 0, Palette256(BarColour));
    ~GoldenSprites() {
        SprSet_Free(figure);
        SprSet_Free(bar);
    }
};

void RotationScene(bool) {
    GoldenSprites s;
    Background();
    DrawParams p = At(30, 60);
    p.angle = 90;
    Sprite_Draw(&p, 0, s.bar);
    p = At(60, 60);
    p.angle = 90;
    p.screenFlip = DP_FLIP_H;
    Sprite_Draw(&p, 0, s.bar);
    p = At(90, 60);
    p.angle = 180.05f;
    Sprite_Draw(&p, 0, s.bar);
    p = At(110, 60);
    p.angle = 30;
    p.scaleX = p.scaleY = 2;
    Sprite_Draw(&p, 0, s.bar);
    const float angles[] = {15, 45, 120, 200, 300};
    for (int i = 0; i < 5; ++i) {
        p = At(40 + i * 60.0f, 140);
        p.angle = angles[i];
        Sprite_Draw(&p, 0, s.figure);
    }
    p = At(200, 70);
    p.angle = 45;
    p.scaleX = 2;
    p.screenFlip = DP_FLIP_H;
    Sprite_Draw(&p, 0, s.figure);
    p = At(270, 70);
    p.angle = 60;
    p.screenScaleX = 0.5f;
    p.screenScaleY = 1.5f;
    p.blendOp = BLENDOP_ADD;
    p.dstFactor = 1;
    Sprite_Draw(&p, 0, s.figure);
}

void ScalingScene(bool) {
    GoldenSprites s;
    Background();
    const float tops[] = {10.3f, 10.0f, 10.7f};
    for (int i = 0; i < 3; ++i) {
        DrawParams p = At(10 + i * 30.0f, tops[i]);
        p.scaleX = p.scaleY = 2;
        Sprite_Draw(&p, 0, s.bar);
    }
    const float sx[] = {2, 0.5f, 1.5f, -1, -2, 1};
    const float sy[] = {2, 0.5f, 0.75f, 1, -1, -1.5f};
    for (int i = 0; i < 6; ++i) {
        DrawParams p = At(30 + i * 50.0f, 150);
        p.scaleX = sx[i];
        p.scaleY = sy[i];
        Sprite_Draw(&p, 0, s.figure);
    }
    DrawParams p = At(200.4f, 60.6f);
    p.scaleX = 3.3f;
    p.scaleY = 1.2f;
    p.screenScaleY = 0.5f;
    Sprite_Draw(&p, 0, s.bar);
}

void ClippingScene(bool) {
    GoldenSprites s;
    Background();
    const int clips[][4] = {{50, 40, 10, 5}, {500, 0, 600, 10}, {-20, 0, -5, 10}};
    const uint32_t colours[] = {Col(31, 0, 31), Col(31, 31, 0), Col(0, 31, 31)};
    for (int i = 0; i < 3; ++i) {
        Render_SetClip(clips[i][0], clips[i][1], clips[i][2], clips[i][3]);
        g_Render.Fill(0, 0, 319, 239, colours[i]);
    }
    Render_SetClip(0, 0, 320, 240);
    g_Render.Rect(79, 59, 240, 180, Col(31, 63, 31));
    Render_SetClip(80, 60, 240, 180);
    DrawParams p = At(85, 90);
    Sprite_Draw(&p, 0, s.figure);
    p = At(160, 70);
    p.scaleX = p.scaleY = 2;
    Sprite_Draw(&p, 0, s.figure);
    p = At(238, 120);
    p.angle = 30;
    Sprite_Draw(&p, 0, s.figure);
    p = At(150, 170);
    p.flip = DP_FLIP_V;
    Sprite_Draw(&p, 0, s.figure);
    p = At(76, 170);
    Sprite_Draw(&p, 0, s.bar);
    g_Render.Line(40, 40, 300, 220, Col(31, 0, 0));
    g_Render.Line(300, 30, 20, 200, Col(31, 63, 0));
    Render_SetClip(0, 0, 320, 240);
}

void BlendsScene(bool) {
    GoldenSprites s;
    Background();
    const struct {
        int op;
        float src, dst;
    } blends[] = {{0, 1, 0},       {1, 1, 1},         {2, 1, 1},   {1, 1, 0.5f},
                  {1, 0.5f, 0.5f}, {1, 0.25f, 0.75f}, {1, 0, 0.5f}};
    for (int i = 0; i < 7; ++i) {
        for (int row = 0; row < 2; ++row) {
            DrawParams p = At(24 + i * 45.0f, row ? 200.0f : 100.0f);
            p.blendOp = blends[i].op;
            p.srcFactor = blends[i].src;
            p.dstFactor = blends[i].dst;
            if (row) p.angle = 20;
            Sprite_Draw(&p, 0, s.figure);
        }
    }
    PalFX shadow;
    PalFX_Init(&shadow, nullptr);
    shadow.colour = 0;
    shadow.mulR = shadow.mulG = shadow.mulB = 96;
    g_PalFXCurrent = &shadow;
    DrawParams p = At(300, 100);
    p.blendOp = BLENDOP_SUB;
    p.dstFactor = 1;
    p.scaleY = -0.5f;
    Sprite_Draw(&p, 0, s.figure);
    g_PalFXCurrent = nullptr;
    // An RGBA picture with a transparent outside (SDL's alpha blit onto 16 bits in mode 0).
    SprSet *surface = SurfaceSprite(40, 30, RgbaPixels(40, 30));
    p = At(140, 130);
    Sprite_Draw(&p, 0, surface);
    SprSet_Free(surface);
}

void FlipsScene(bool) {
    GoldenSprites s;
    Background();
    const int flips[] = {0, DP_FLIP_H, DP_FLIP_V, DP_FLIP_H | DP_FLIP_V};
    for (int f = 0; f < 4; ++f) {
        for (int op = 0; op < 4; ++op) {
            DrawParams p = At(30 + f * 75.0f, 45 + op * 40.0f);
            p.flip = flips[f];
            p.blendOp = op < 3 ? op : 1;
            p.srcFactor = 1;
            p.dstFactor = op == 0 ? 0 : (op == 3 ? 0.5f : 1);
            // Opaque where unflipped; a flipped draw in the software modes keeps colour 0
            // transparent whatever the alpha blend says, so the flipped ones ask for that.
            if (op == 0 && f == 0) p.alphaBlend = 0;
            Sprite_Draw(&p, 0, s.figure);
            p.offsetX += 35;
            p.offsetY -= 20;
            Sprite_Draw(&p, 0, s.bar);
        }
    }
}

void PaletteEffectsScene(bool) {
    GoldenSprites s;
    Background();
    for (int i = 0; i < 8; ++i) {
        PalFX_ResetGlobal();
        PalFX fx;
        PalFX_Init(&fx, nullptr);
        switch (i) {
        case 1:
            g_PalFXGlobal.invert = 1;
            break;
        case 2:
            g_PalFXGlobal.colour = 0;
            break;
        case 3:
            g_PalFXGlobal.colour = 128;
            break;
        case 4:
            g_PalFXGlobal.addR = 100;
            break;
        case 5:
            PalFX_ScaleGlobalMul(256, 96, 96);
            break;
        case 6:
            fx.addB = 120;
            fx.mulR = 64;
            g_PalFXCurrent = &fx;
            break;
        case 7:
            PalFX_ScaleGlobalMul(128, 128, 128);
            break;
        }
        g_PalFXGlobal.stamp = PalFX_NewStamp();
        DrawParams p = At(24 + i * 38.0f, 110);
        Sprite_Draw(&p, 0, s.figure);
        // Combined with an inverted, desaturated extra effect.
        PalFX extra;
        PalFX_Init(&extra, nullptr);
        extra.colour = 64 + i * 16;
        extra.invert = i % 2;
        extra.addG = 40 - i * 10;
        extra.mulB = 200 + i * 20;
        g_PalFXCurrent = &extra;
        p.offsetY += 50;
        Sprite_Draw(&p, 0, s.figure);
        g_PalFXCurrent = nullptr;
    }
    PalFX_ResetGlobal();
}

// The same effects on scaled sprites.
void ScaledPaletteEffectsScene(bool) {
    GoldenSprites s;
    Background();
    for (int i = 0; i < 8; ++i) {
        PalFX extra;
        PalFX_Init(&extra, nullptr);
        extra.colour = 64 + i * 16;
        extra.invert = i % 2;
        extra.addG = 40 - i * 10;
        extra.mulB = 200 + i * 20;
        g_PalFXCurrent = &extra;
        DrawParams p = At(24 + i * 38.0f, 150);
        p.scaleX = p.scaleY = 1.5f;
        Sprite_Draw(&p, 0, s.figure);
        g_PalFXCurrent = nullptr;
    }
}

void PrimitivesScene(bool) {
    Background();
    g_Render.Rect(10, 10, 60, 40, Col(31, 63, 31));
    g_Render.RectAdd(70, 10, 120, 40, Col(12, 0, 0));
    g_Render.RectWeighted(130, 10, 180, 40, Col(0, 30, 0), 256, 128);
    g_Render.RectSub(190, 10, 240, 40, Col(10, 20, 10));
    g_Render.Fill(10, 50, 60, 80, Col(31, 40, 0));
    g_Render.FillAdd(70, 50, 120, 80, Col(12, 0, 12));
    g_Render.FillWeighted(130, 50, 180, 80, Col(0, 0, 20), 256, 128);
    g_Render.FillWeighted(185, 50, 235, 80, Col(0, 0, 20), 256, 256);
    g_Render.FillSub(240, 50, 300, 200, Col(8, 16, 8));
    for (int i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 8;
        g_Render.Line(80, 130, 80 + 45 * std::cos(a), 130 + 45 * std::sin(a), Col(31, 63 - i * 4, i * 2));
    }
    g_Render.LineAdd(140, 100, 220, 100, Col(20, 0, 0));
    g_Render.LineAdd(150, 90, 150, 160, Col(0, 40, 0));
    for (int i = 0; i < 40; ++i) {
        g_Render.Pixel(140 + i * 2, 170, Col(31, 63, 31));
        g_Render.PixelAdd(140 + i * 2, 174, Col(0, 0, 31));
    }
}

// Horizontal tiling: mode 2 repeats the texture across one quad (the tile group of the draw
// parameters), mode 0 draws the copies one by one, as background tiling does there.
void TilingScene(bool gl) {
    Background();
    SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 0, 0, Palette256(FigureColour));
    const int counts[] = {3, 5};
    for (int r = 0; r < 2; ++r) {
        const int n = counts[r];
        if (gl) {
            DrawParams p = At(20, 30 + r * 60.0f);
            p.scaleX = static_cast<float>(n);
            p.tileTopCount = p.tileBottomCount = static_cast<float>(n);
            Sprite_Draw(&p, 0, figure);
        } else {
            for (int k = 0; k < n; ++k) {
                DrawParams p = At(20 + k * 24.0f, 30 + r * 60.0f);
                Sprite_Draw(&p, 0, figure);
            }
        }
    }
    SprSet_Free(figure);
}

// A render target (16-bit in mode 0, 32-bit in mode 2) drawn into and then drawn onto the frame.
void TargetScene(bool gl) {
    Background();
    SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
    SprSet *frame = g_RenderTarget.set;
    const int frameIndex = g_RenderTarget.index;
    SprSet *target = RenderTarget_Create(gl ? 32 : 16, 100, 80);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(Render_SelectTarget(target, 0), 1);
    g_Render.Fill(0, 0, 99, 79, Video_MapRGB(0, 64, 128));
    g_Render.Fill(10, 5, 40, 20, Video_MapRGB(248, 128, 0));
    Render_SetClip(5, 5, 95, 60);
    for (int i = 0; i < 4; ++i) {
        DrawParams p = At(15 + i * 25.0f, 70);
        p.flip = i;
        Sprite_Draw(&p, 0, figure);
    }
    // Scaled and turned on the target too (its rows run the other way up in mode 2), one of
    // them cut by the clip.
    DrawParams p = At(30.4f, 45.6f);
    p.scaleX = 0.75f;
    p.scaleY = 1.5f;
    Sprite_Draw(&p, 0, figure);
    p = At(70.5f, 50);
    p.angle = 35;
    p.scaleX = 1.25f;
    Sprite_Draw(&p, 0, figure);
    Render_SetClip(0, 0, 100, 80);
    ASSERT_EQ(Render_SelectTarget(frame, frameIndex), 1);
    p = At(30, 40);
    p.alphaBlend = 0;
    Sprite_Draw(&p, 0, target);
    SprSet_Free(target);
    SprSet_Free(figure);
}

// The two screen fades of the frame loop: a palette fade half-way over sprites, and closing bars.
void FadeScene(bool) {
    Background();
    SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
    ScreenFadeRec fade = {1, 256, 1, 8, 0, 4, 0};
    Fade_Step(&fade, 1);
    for (int i = 0; i < 6; ++i) {
        DrawParams p = At(30 + i * 50.0f, 120);
        Sprite_Draw(&p, 0, figure);
    }
    PalFX_ResetGlobal();
    ScreenFadeRec bars = {2, 256, 1, 10, 24, 3, 0};
    Fade_Step(&bars, 1);
    Fade_DrawBars(&bars);
    SprSet_Free(figure);
}

// Parallax floors: a background of one element over a stone pattern (64-pixel cells with
// one-pixel joints, darker toward its far edge), viewed from a camera off the centre, so that
// the rows move by their depth. `element` holds the element's own lines (its type first).
uint32_t StoneColour(int i) {
    if (i < 1) return 0;
    const int t = (i - 1) % 32, kind = (i - 1) / 32;
    return static_cast<uint32_t>((60 + t * 4 + kind * 40) << 16 | (50 + t * 4) << 8 |
                                 (90 + t * 3 - kind * 50));
}

std::vector<uint8_t> StonePixels(int w, int h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int band = y / 12, shift = (band % 2) * 32;
            const int cell = ((x + shift) / 64 + band) % 2;
            const bool joint = y % 12 == 0 || (x + shift) % 64 == 0;
            const int depth = 8 + y * 23 / (h - 1);
            p[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>(1 + cell * 32 + (joint ? depth - 8 : depth));
        }
    return p;
}

void ParallaxScene(int w, int h, int axisX, const std::string &element, float cameraX) {
    Background();
    SprSet *stones = IndexedSprite(w, h, StonePixels(w, h), axisX, 0, Palette256(StoneColour));
    ASSERT_NE(stones, nullptr);
    const std::string text = "[BGdef]\n\n[BG floor]\nspriteno = 0,0\nlayerno = 0\n"
                             "start = 0,120\ndelta = 0.6,1\nmask = 0\n" +
                             element;
    ASSERT_TRUE(tkt::WriteFile("parallax.def", text));
    TxtParse *tp = TP_Open("parallax.def");
    ASSERT_NE(tp, nullptr);
    BGDef *bg = BG_ReadDef(tp, "BG", "", stones, nullptr, nullptr);
    TP_Free(tp);
    ASSERT_NE(bg, nullptr);
    BG_UpdateView(bg, cameraX, 0, 0, 0, 1, 0, 0);
    BG_SetCamera(bg, 1, 1);
    BG_DrawLayer(bg, 0);
    BG_Free(bg);
    SprSet_Free(stones);
}

// In mode 2 a floor whose two widths are the sprite's own draws exactly what a normal element
// of the sprite draws: no widening, no rows moved.
TEST_F(GLScenes, AParallaxOfTheSpritesOwnWidthDrawsLikeTheSprite) {
    auto frame = [](const std::string &element) {
        return DrawGL([&](bool) { ParallaxScene(128, 90, 40, element, 23); });
    };
    const Frame floor = frame("type = parallax\nparalwidth = 128, 128\n");
    const Frame sprite = frame("type = normal\n");
    const Comparison c = Compare(floor, sprite);
    EXPECT_EQ(c.differing, 0) << "first at " << c.firstX << "," << c.firstY;
    const Frame wider = frame("type = parallax\nparalwidth = 128, 160\n");
    EXPECT_GT(Compare(wider, sprite).differing, 100) << "other widths do widen it";
}

// The stages' floor: widths given directly, repeated sideways.
void ParallaxTiledScene(bool) {
    ParallaxScene(160, 100, 80, "type = parallax\nwidth = 160, 300\ntile = 1,0\n", 37);
}

// A trapezoid of widths given directly, not repeated, anchored at the sprite's axis.
void ParallaxTrapezoidScene(bool) {
    ParallaxScene(128, 90, 64, "type = parallax\nparalwidth = 128, 220\n", 23);
}

// Widths by xscale: every row as wide as the sprite, moved by its depth.
void ParallaxXscaleScene(bool) {
    ParallaxScene(128, 90, 64, "type = parallax\nxscale = 1, 1.6\n", 23);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GLPsnrScenes,
                         ::testing::Values(
                             // Indexed sprites on plain quads are sampled as the software
                             // rasteriser samples them (its placement, 16.16 steps, edges and
                             // clipping): scaled, flipped and turned sprites come out alike.
                             // Blends differ only in the last bit of a channel (8-bit channels
                             // against 5-6-5 fields).
                             PsnrScene{"rotation", RotationScene, 40}, PsnrScene{"scaling", ScalingScene, 40},
                             PsnrScene{"blends", BlendsScene, 40}, PsnrScene{"flips", FlipsScene, 40},
                             PsnrScene{"palfx", PaletteEffectsScene, 40},
                             PsnrScene{"palfx_scaled", ScaledPaletteEffectsScene, 40},
                             PsnrScene{"tiling", TilingScene, 40}, PsnrScene{"target", TargetScene, 40},
                             // Below 40 by the two primitive families' own rules, everything else
                             // alike: the OpenGL line is one segment between the points as given,
                             // drawn by the driver's rule (its last pixel left out), where the
                             // software line truncates the points, clips the segment and steps
                             // Bresenham; the OpenGL outlines are line loops, where the software's
                             // blended outlines draw four edges that meet twice in each corner.
                             PsnrScene{"clipping", ClippingScene, 30},
                             PsnrScene{"primitives", PrimitivesScene, 31},
                             // The closing bars' graded bands: the software weighted fill adds
                             // (destination weight above 128) or halves the target, the OpenGL
                             // one weights the target by the destination weight.
                             PsnrScene{"fades", FadeScene, 21},
                             // A repeated floor is drawn row by row as the software rows lay
                             // it out: pixel for pixel alike but the last bit of a channel.
                             PsnrScene{"parallax_tiled", ParallaxTiledScene, 40},
                             // A single floor is one shaped quad whose rows the driver
                             // samples at pixel middles, where the software rows start at
                             // truncated pixels and step through prepared rows: the joints
                             // and the slanted edges land a pixel apart here and there.
                             PsnrScene{"parallax_trapezoid", ParallaxTrapezoidScene, 33},
                             PsnrScene{"parallax_xscale", ParallaxXscaleScene, 33}),
                         [](const ::testing::TestParamInfo<PsnrScene> &info) { return info.param.name; });

// ------------------------------------------------------------------ start-up --

TEST_F(GLEnv, StartUpPassesItsChecksCalibratesAndBuildsAllEighteenPrograms) {
    EXPECT_EQ(g_GL.initialised, 1);
    EXPECT_GT(g_GL.maxTextureSize, 0);
    for (int v = 0; v < SHADER_VARIANTS; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NE(g_GL.indexed[v].program, 0u);
        EXPECT_NE(g_GL.rgba[v].program, 0u);
        EXPECT_GE(g_GL.indexed[v].texunit1, 0);
        EXPECT_GE(g_GL.rgba[v].texunit0, 0);
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("GL: Max texture size"), std::string::npos);
    EXPECT_NE(log.find("Primitives offset: "), std::string::npos) << log;
    EXPECT_NE(log.find("Indexed sprite offset: 0.375 0.375"), std::string::npos);
    EXPECT_NE(log.find("Index correction: "), std::string::npos);
    EXPECT_EQ(log.find("could not be built"), std::string::npos);
    EXPECT_EQ(log.find("does not compile"), std::string::npos) << log;
    // The calibration found offsets that put primitives and RGBA sprites on exact pixels.
    EXPECT_EQ(log.find("Failed to detect primitives offset"), std::string::npos);
    EXPECT_EQ(log.find("Failed to detect sprite offset"), std::string::npos);
    RecordProperty("index_correction", g_GL.indexCorrection);
}

// A driver that lacks a requirement gives its message and fails the video mode cleanly. Each
// case hides one thing from Mesa before the window (and its context) is made, so it needs a
// process of its own, as ctest runs every test. (Mesa cannot be made to hide non-power-of-two
// textures, core since OpenGL 2.0.)
struct Requirement {
    const char *variable, *value, *message;
};
void PrintTo(const Requirement &r, std::ostream *os) {
    *os << r.variable << "=" << r.value;
}
class GLRequirement : public ::testing::TestWithParam<Requirement> {};

TEST_P(GLRequirement, MissingRequirementFailsTheVideoModeWithItsMessage) {
    if (const std::string missing = tkt::NoOpenGL(); !missing.empty()) GTEST_SKIP() << missing;
    if (SDL_WasInit(SDL_INIT_VIDEO) || g_contextMade) GTEST_SKIP() << "needs a process of its own";
    g_contextMade = true;
    CopyShaders();
    setenv(GetParam().variable, GetParam().value, 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    tkt::LogCapture log(9);
    ASSERT_EQ(Render_Init(), 1);
    ASSERT_EQ(Render_SelectBackend(RENDERMODE_OPENGL), 1);
    EXPECT_EQ(Video_SetMode(kW, VIDEOFLAG_DOUBLEBUF, kH, kW, kH, 32), 0);
    EXPECT_NE(log.Text().find(GetParam().message), std::string::npos) << log.Text();
    EXPECT_EQ(g_GL.initialised, 0);
    Render_Shutdown();
    SDL_Quit();
    unsetenv(GetParam().variable);
}

INSTANTIATE_TEST_SUITE_P(
    Mesa, GLRequirement,
    ::testing::Values(Requirement{"MESA_GL_VERSION_OVERRIDE", "1.5",
                                  "GL: OpenGL version is below 2.0 (2.0 or higher required).\n"},
                      Requirement{"MESA_EXTENSION_OVERRIDE", "-GL_EXT_framebuffer_object",
                                  "GL: Video driver does not support EXT_framebuffer_object.\n"},
                      Requirement{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_fragment_program",
                                  "GL: Video driver does not support ARB_fragment_program.\n"}),
    [](const ::testing::TestParamInfo<Requirement> &info) { return std::to_string(info.index); });

// ------------------------------------------------------------------ shader programs --

TEST(ShaderDefines, MarkerReplacedOnceOrSourceCopied) {
    const struct {
        const char *source, *defines, *want;
    } cases[] = {
        {"#version 120\n////*TK_DEFINES*////\nvoid main(){}\n", "#define A\n",
         "#version 120\n#define A\n\nvoid main(){}\n"},
        {"a////*TK_DEFINES*////b////*TK_DEFINES*////c", "X", "aXb////*TK_DEFINES*////c"},
        {"no marker here", "#define A\n", "no marker here"},
        {"////*TK_DEFINES*////", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        char *out = Shader_InsertDefines(c.source, c.defines);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.want);
        free(out);
    }
}

TEST(ShaderFiles, ReadWholeAndClosed) {
    tkt::WriteFile("whole.txt", std::string("abc\0def", 7));
    FILE *f = fopen("whole.txt", "rb");
    ASSERT_NE(f, nullptr);
    char *text = File_ReadAll(f);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, 7), std::string("abc\0def", 7));
    EXPECT_EQ(text[7], 0);
    free(text);
    EXPECT_EQ(File_ReadAll(nullptr), nullptr);
}

class GLShaders : public GLEnv {};

// A shader that does not compile, or a program that does not link, leaves program 0 with its
// info log at level 3; a draw with it goes without a program and raises no GL error.
TEST_F(GLShaders, FailedCompileOrLinkKeepsProgramZeroAndIsReported) {
    const struct {
        const char *base, *vert, *frag, *message;
    } cases[] = {
        {"badfrag", "#version 120\nvoid main(){ gl_Position = gl_Vertex; }\n",
         "#version 120\n////*TK_DEFINES*////\nvoid main(){ gl_FragColor = undefined_thing; }\n",
         "does not compile"},
        {"badlink", "#version 120\nvoid helper();\nvoid main(){ helper(); gl_Position = gl_Vertex; }\n",
         "#version 120\nvoid main(){ gl_FragColor = vec4(1.0); }\n", "does not link"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base);
        tkt::WriteFile(std::string(c.base) + ".vert", c.vert);
        tkt::WriteFile(std::string(c.base) + ".frag", c.frag);
        tkt::LogCapture log(9);
        ShaderProgram sp{};
        const char *defines[] = {"INDEX_STANDARD", "PERSPECTIVE_NONE", nullptr};
        EXPECT_EQ(Shader_Load(&sp, defines, c.base), 1);
        EXPECT_EQ(sp.program, 0u);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        // The draw path with an unbuilt program: no uniforms, no program, no GL error.
        const ShaderProgram saved = g_GL.indexed[0];
        g_GL.indexed[0] = sp;
        SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
        DrawParams p = At(100, 100);
        Sprite_Draw(&p, 0, figure);
        EXPECT_EQ(g_GL.boundProgram, 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        SprSet_Free(figure);
        g_GL.indexed[0] = saved;
        if (sp.vertexShader) glDeleteShader(sp.vertexShader);
        if (sp.fragmentShader) glDeleteShader(sp.fragmentShader);
    }
    // A missing file is reported as not loaded.
    ShaderProgram none{};
    EXPECT_EQ(Shader_Load(&none, nullptr, "missing"), 0);
    EXPECT_EQ(none.program, 0u);
}

TEST_F(GLShaders, BuildAllCountsTheProgramsThatFailed) {
    tkt::WriteFile("indexed.frag", "#version 120\n////*TK_DEFINES*////\nvoid main(){ broken }\n");
    Shader_FreeAll();
    EXPECT_EQ(Shader_BuildAll(), SHADER_VARIANTS);
    for (int v = 0; v < SHADER_VARIANTS; ++v) {
        EXPECT_EQ(g_GL.indexed[v].program, 0u);
        EXPECT_NE(g_GL.rgba[v].program, 0u);
    }
    CopyShaders();
    Shader_FreeAll();
    EXPECT_EQ(Shader_BuildAll(), 0);
}

// Every index-correction define builds all programs, and draws the same pixels on a driver
// whose palette lookup is exact.
TEST_F(GLShaders, EveryIndexCorrectionModeDrawsTheSamePalette) {
    const int chosen = g_GL.indexCorrection;
    const Scene scene = [](bool) {
        Background();
        SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
        SprSet *bar = IndexedSprite(10, 4, BarPixels(), 0, 0, Palette256(BarColour));
        for (int i = 0; i < 6; ++i) {
            DrawParams p = At(30 + i * 45.0f, 100);
            Sprite_Draw(&p, 0, figure);
            p.offsetY += 20;
            Sprite_Draw(&p, 0, bar);
        }
        SprSet_Free(figure);
        SprSet_Free(bar);
    };
    const Frame want = DrawSoftware(scene);
    for (int mode : {INDEX_CORRECTION_STANDARD, INDEX_CORRECTION_LEGACY, INDEX_CORRECTION_SAFE}) {
        SCOPED_TRACE(Shader_IndexDefine(mode));
        g_GL.indexCorrection = mode;
        Shader_FreeAll();
        EXPECT_EQ(Shader_BuildAll(), 0);
        EXPECT_EQ(Compare(want, DrawGL(scene)).differing, 0);
    }
    g_GL.indexCorrection = chosen;
    Shader_FreeAll();
    EXPECT_EQ(Shader_BuildAll(), 0);
}

// ------------------------------------------------------------------ textures and targets --

class GLMembers : public GLEnv {};

TEST_F(GLMembers, OversizedSpriteIsShrunkToTheTextureLimit) {
    const int saved = g_GL.maxTextureSize;
    g_GL.maxTextureSize = 4096;
    std::vector<uint8_t> pixels(5000 * 100);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i % 251);
    tkt::LogCapture log(9);
    SpriteRec rec;
    ASSERT_EQ(Sprite_Init(SPR_COPY, &rec, SPRITE_RAW, pixels.data(), static_cast<int>(pixels.size()), 5000,
                          100, 8, 0, 0),
              1);
    g_GL.maxTextureSize = saved;
    EXPECT_EQ(rec.kind, SPRITE_TEXTURE);
    EXPECT_EQ(rec.width, 5000);
    EXPECT_EQ(rec.height, 100);
    EXPECT_FLOAT_EQ(rec.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(rec.scaleY, 1.0f);
    const GLTexture *tex = static_cast<const GLTexture *>(rec.data);
    EXPECT_EQ(tex->width, 2500u);
    EXPECT_EQ(tex->height, 100u);
    EXPECT_EQ(tex->byteSize, 2500u * 100u);
    EXPECT_NE(log.Text().find("Sprite dimensions 5000x100 exceed max texture size 4096x4096."),
              std::string::npos);
    Sprite_Free(&rec);
}

TEST_F(GLMembers, RenderTargetsOfSixteenBitsAreRefused) {
    const struct {
        int depth;
        bool made;
    } cases[] = {{16, false}, {8, false}, {24, true}, {32, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.depth);
        tkt::LogCapture log(9);
        SprSet *target = RenderTarget_Create(c.depth, 64, 48);
        EXPECT_EQ(target != nullptr, c.made);
        if (!c.made) {
            EXPECT_NE(log.Text().find("GL_VbufAlloc does not support coldepth " + std::to_string(c.depth)),
                      std::string::npos);
            continue;
        }
        ASSERT_EQ(Render_SelectTarget(target, 0), 1);
        EXPECT_EQ(g_RenderTarget.width, 64);
        g_Render.Clear(Video_MapRGB(0, 0, 255));
        g_Render.Fill(0, 0, 63, 0, Video_MapRGB(255, 0, 0)); // row 0 is the top row when read back
        uint8_t *px = g_Render.ReadScreen();
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[2], 0);
        EXPECT_EQ(px[64 * 4 + 2], 255);
        EXPECT_EQ(px[3], 255);
        free(px);
        Render_SelectTarget(nullptr, 0);
        SprSet_Free(target);
    }
}

TEST_F(GLMembers, ReadScreenGivesTheTopRowFirst) {
    g_Render.Clear(0);
    g_Render.Fill(0, 0, kW - 1, 0, Video_MapRGB(255, 0, 0));
    g_Render.Fill(0, kH - 1, kW - 1, kH - 1, Video_MapRGB(0, 255, 0));
    uint8_t *px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    const size_t last = static_cast<size_t>(kH - 1) * kW * 4;
    EXPECT_EQ(px[last], 0);
    EXPECT_EQ(px[last + 1], 255);
    free(px);
    SDL_Surface *shot = Render_CaptureScreen();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(static_cast<uint8_t *>(shot->pixels)[0], 255);
    SDL_FreeSurface(shot);
}

TEST_F(GLMembers, ZeroScaleDrawsAndUploadsNothing) {
    SprSet *stream = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour), SPR_SYSMEM);
    g_Render.Clear(0);
    const uint64_t uploads = g_GL.statSpriteStream;
    DrawParams p = At(100, 100);
    p.screenScaleX = 0;
    Sprite_Draw(&p, 0, stream);
    EXPECT_EQ(g_GL.statSpriteStream, uploads);
    p.screenScaleX = 1;
    Sprite_Draw(&p, 0, stream);
    EXPECT_EQ(g_GL.statSpriteStream, uploads + 1);
    // Streaming replaces the stream textures' images: the memory in use does not grow.
    const uint64_t inUse = g_GL.texMemory;
    for (int i = 0; i < 10; ++i)
        Sprite_Draw(&p, 0, stream);
    EXPECT_EQ(g_GL.texMemory, inUse);
    SprSet_Free(stream);
}

// Present shows a render target and swaps; anything else presents nothing at all.
uint8_t g_hookPixel[4];
int g_hookCalls = 0;
void ReadPixelHook(void *, SprSet *set, int index) {
    ++g_hookCalls;
    EXPECT_EQ(set, nullptr); // mode 2 hands the hook the screen, the frame already drawn on it
    Render_SelectTarget(nullptr, 0);
    uint8_t *px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    memcpy(g_hookPixel, px + (static_cast<size_t>(kH / 2) * kW + kW / 2) * 4, 4);
    free(px);
}

TEST_F(GLMembers, PresentNeedsARenderTarget) {
    g_hookCalls = 0;
    Render_PrePresentHook = ReadPixelHook;
    SprSet *notTarget = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour), SPR_SYSMEM);
    g_Render.Clear(0);
    g_Render.Fill(0, 0, kW - 1, kH - 1, Video_MapRGB(0, 255, 0));
    g_Render.Present(notTarget, 0, 0, 0, kW, kH);
    EXPECT_EQ(g_hookCalls, 0);
    uint8_t *px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[1], 255) << "the back buffer was swapped or cleared";
    free(px);
    SprSet_Free(notTarget);

    SprSet *frame = RenderTarget_Create(32, kW / 2, kH / 2);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(Render_SelectTarget(frame, 0), 1);
    g_Render.Clear(Video_MapRGB(255, 0, 0));
    Render_SetClip(1, 1, 5, 5);
    g_Render.Present(frame, 0, 0, 0, kW, kH); // scaled up to the window
    // The target and clip current before come back.
    EXPECT_EQ(g_RenderTarget.set, frame);
    EXPECT_EQ(g_RenderClip.x2, 5);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_hookPixel[0], 255);
    EXPECT_EQ(g_hookPixel[1], 0);
    // After the swap the back buffer is cleared for the next frame.
    Render_SelectTarget(nullptr, 0);
    px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[(static_cast<size_t>(kH / 2) * kW + kW / 2) * 4], 0);
    free(px);
    Render_PrePresentHook = nullptr;
    SprSet_Free(frame);
}

// Blend selection, seen in the pixels of a half-transparent RGBA texel over grey 100: the
// premultiplied-alpha blend where the factors add up to 1, the constant-alpha blend otherwise.
TEST_F(GLMembers, BlendSelection) {
    const struct {
        int op, alphaBlend;
        float src, dst;
        int want; // red channel over a grey 100 background, texel red 200 at alpha 128
    } cases[] = {
        {BLENDOP_ADD, 1, 0.75f, 0.25f, 75 + 62}, // 200 x a x 0.75 + 100 x (1 - a x 0.75)
        {BLENDOP_ADD, 1, 0.5f, 0.6f, 50 + 60},   // 200 x a x 0.5 + 100 x 0.6
        {BLENDOP_ADD, 1, 1.0f, 1.0f, 100 + 100}, // 200 x a + 100
        {BLENDOP_SUB, 1, 1.0f, 1.0f, 0},         // 100 - 200 x a, at least 0
        {BLENDOP_SUB, 1, 0.25f, 1.0f, 100 - 25}, // 100 - 200 x a x 0.25
        {BLENDOP_NONE, 1, 1.0f, 0.0f, 100 + 50}, // premultiplied: 200 x a + 100 x (1 - a)
        {BLENDOP_NONE, 0, 1.0f, 0.0f, 100},      // opaque: the premultiplied colour itself
    };
    std::vector<uint8_t> texel(4 * 4 * 4);
    for (size_t i = 0; i < texel.size(); i += 4) {
        texel[i] = 200;
        texel[i + 1] = texel[i + 2] = 0;
        texel[i + 3] = 128;
    }
    SprSet *sprite = SprSet_FromPixels(32, texel.data(), 4, 4, nullptr, SPR_COPY);
    ASSERT_NE(sprite, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "op " << c.op << " " << c.src << "," << c.dst << " ab " << c.alphaBlend);
        g_Render.Clear(Video_MapRGB(100, 100, 100));
        DrawParams p = At(10, 10);
        p.blendOp = c.op;
        p.srcFactor = c.src;
        p.dstFactor = c.dst;
        p.alphaBlend = c.alphaBlend;
        Sprite_Draw(&p, 0, sprite);
        uint8_t *px = g_Render.ReadScreen();
        ASSERT_NE(px, nullptr);
        EXPECT_NEAR(px[(11 * kW + 11) * 4], c.want, 2);
        EXPECT_EQ(px[(30 * kW + 30) * 4], 100); // outside the sprite
        free(px);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
    SprSet_Free(sprite);
}

// The program is bound only when the variant changes; primitives unbind it.
TEST_F(GLMembers, ProgramBoundOncePerVariantChange) {
    SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
    g_Render.Clear(0);
    GL_UseProgram(0);
    const uint64_t before = g_GL.programBinds;
    for (int i = 0; i < 50; ++i) {
        DrawParams p = At(10.0f + i, 100);
        Sprite_Draw(&p, 0, figure);
    }
    EXPECT_EQ(g_GL.programBinds, before + 1);
    PalFX fx;
    PalFX_Init(&fx, nullptr);
    fx.addR = 10;
    for (int i = 0; i < 10; ++i) {
        g_PalFXCurrent = i % 2 ? &fx : nullptr; // variant 1, then 0, ...
        DrawParams p = At(10.0f + i, 150);
        Sprite_Draw(&p, 0, figure);
    }
    g_PalFXCurrent = nullptr;
    EXPECT_EQ(g_GL.programBinds, before + 1 + 9);
    g_Render.Fill(0, 0, 1, 1, 0);
    EXPECT_EQ(g_GL.boundProgram, 0u);
    SprSet_Free(figure);
}

// The quad-shaping parts that background parallax uses: a top edge twice as wide as the
// bottom (anchored in the middle) and texture repeats that differ between the two edges.
TEST_F(GLMembers, TrapezoidAndTiledQuads) {
    std::vector<uint8_t> stripes(20 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            stripes[y * 20 + x] = x < 10 ? 1 : 2;
    SprSet *sprite = IndexedSprite(20, 20, stripes, 0, 0, Palette256([](int i) -> uint32_t {
                                       return i == 1 ? 0xFF0000u : i == 2 ? 0x0000FFu : 0u;
                                   }));
    auto rowSpan = [](const uint8_t *px, int y, int &first, int &last, int &changes) {
        first = last = -1;
        changes = 0;
        for (int x = 0; x < kW; ++x) {
            const uint8_t *c = &px[(static_cast<size_t>(y) * kW + x) * 4];
            if (c[0] || c[2]) {
                if (first < 0) first = x;
                last = x;
                if (x > 0 && c[0] != px[(static_cast<size_t>(y) * kW + x - 1) * 4]) ++changes;
            }
        }
    };
    g_Render.Clear(0);
    DrawParams p = At(100, 50);
    p.scaleY = 5; // 100 rows
    p.topWidthRatio = 2;
    Sprite_Draw(&p, 0, sprite);
    uint8_t *px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    int f0, l0, c0, f1, l1, c1;
    rowSpan(px, 50, f0, l0, c0);
    rowSpan(px, 149, f1, l1, c1);
    EXPECT_NEAR(l0 - f0 + 1, 40, 1); // top edge: twice the width, centred
    EXPECT_NEAR(f0, 90, 1);
    EXPECT_EQ(f1, 100); // bottom edge: the sprite's own width
    EXPECT_NEAR(l1 - f1 + 1, 20, 1);
    free(px);

    g_Render.Clear(0);
    p = At(20, 50);
    p.scaleX = 8; // 160 pixels wide
    p.scaleY = 5;
    p.tileTopCount = 2;
    p.tileBottomCount = 8;
    Sprite_Draw(&p, 0, sprite);
    px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    rowSpan(px, 50, f0, l0, c0);
    rowSpan(px, 149, f1, l1, c1);
    EXPECT_EQ(l0 - f0 + 1, 160);
    // Red and blue halves: 2 repeats at the top edge change colour 3 times, 8 at the bottom 15.
    EXPECT_EQ(c0, 3);
    EXPECT_EQ(c1, 15);
    free(px);
    SprSet_Free(sprite);
}

// The perspective projection that stages switch on puts an unturned sprite exactly where the
// orthographic one does, on the screen and on a render target; turned about the vertical axis
// the sprite narrows.
TEST_F(GLMembers, PerspectiveKeepsUnturnedSpritesInPlace) {
    const Scene scene = [](bool) {
        Background();
        SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
        for (int i = 0; i < 5; ++i) {
            DrawParams p = At(30 + i * 60.0f, 60 + i * 30.0f);
            p.flip = i % 4;
            Sprite_Draw(&p, 0, figure);
        }
        SprSet_Free(figure);
    };
    const Frame flat = DrawGL(scene);
    g_GL.perspective = 1;
    GL_SetProjection();
    const Frame deep = DrawGL(scene);
    EXPECT_EQ(Compare(flat, deep).differing, 0);

    SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
    g_Render.Clear(0);
    DrawParams p = At(160, 150);
    p.scaleX = p.scaleY = 3;
    Sprite_Draw(&p, 0, figure);
    uint8_t *px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < kW; ++x)
            n += px[(static_cast<size_t>(y) * kW + x) * 4 + 2] != 0;
        return n;
    };
    const int straight = width(120);
    free(px);
    g_Render.Clear(0);
    p.yAngle = 60;
    Sprite_Draw(&p, 0, figure);
    px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    const int turned = width(120);
    free(px);
    EXPECT_GT(straight, 0);
    EXPECT_NEAR(turned, straight / 2, straight / 6);
    SprSet_Free(figure);
    g_GL.perspective = 0;
    GL_SetProjection();
}

// The borderless full-screen window covers the screen and draws over all of it; switched off,
// the window gets its size back. The GL context and its textures survive both switches.
TEST_F(GLMembers, BorderlessFullScreenAndBack) {
    ASSERT_EQ(Video_HasBorderlessFullscreen(), 1);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_GT(SDL_GetWMInfo(&info), 0);
    auto windowSize = [&](int &w, int &h) {
        XWindowAttributes a;
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a);
        w = a.width;
        h = a.height;
    };
    SprSet *figure = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour));
    const int screenW = WidthOfScreen(DefaultScreenOfDisplay(info.info.x11.display));
    const int screenH = HeightOfScreen(DefaultScreenOfDisplay(info.info.x11.display));
    EXPECT_EQ(Video_SetBorderlessFullscreen(1), 1);
    EXPECT_EQ(Video_SetBorderlessFullscreen(1), 1); // already so
    int w = 0, h = 0;
    windowSize(w, h);
    EXPECT_EQ(w, screenW);
    EXPECT_EQ(h, screenH);
    EXPECT_EQ(g_Video.windowWidth, screenW);
    EXPECT_EQ(g_RenderTarget.width, screenW);
    g_Render.Clear(0);
    g_Render.Fill(screenW - 10, screenH - 10, screenW - 1, screenH - 1, Video_MapRGB(255, 0, 0));
    DrawParams p = At(static_cast<float>(screenW - 40), static_cast<float>(screenH - 20));
    Sprite_Draw(&p, 0, figure); // its texture made before the switch
    uint8_t *px = g_Render.ReadScreen();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[(static_cast<size_t>(screenH - 1) * screenW + screenW - 1) * 4], 255);
    EXPECT_EQ(px[(static_cast<size_t>(screenH - 21) * screenW + screenW - 40) * 4 + 2], 255); // figure's body
    free(px);
    EXPECT_EQ(Video_SetBorderlessFullscreen(0), 1);
    windowSize(w, h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(g_Video.windowWidth, kW);
    EXPECT_EQ(g_RenderTarget.height, kH);
    SprSet_Free(figure);
}

// The clip becomes the scissor box: none for the whole target, rows counted from the bottom on
// the screen and from the top on an offscreen target (whose picture is stored upside down).
TEST_F(GLMembers, ClipRectangleAsScissorBox) {
    SprSet *target = RenderTarget_Create(32, 100, 80);
    ASSERT_NE(target, nullptr);
    const struct {
        bool screen;
        int x1, y1, x2, y2;
        bool scissor;
        GLint box[4];
    } cases[] = {
        {true, 0, 0, kW, kH, false, {0, 0, 0, 0}},
        {true, 10, 20, 110, 60, true, {10, kH - 60, 100, 40}},
        {false, 0, 0, 100, 80, false, {0, 0, 0, 0}},
        {false, 10, 20, 60, 30, true, {10, 20, 50, 10}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.screen ? "screen " : "target ") << c.x1 << "," << c.y1);
        ASSERT_EQ(Render_SelectTarget(c.screen ? nullptr : target, 0), 1);
        Render_SetClip(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, c.scissor);
        if (c.scissor) {
            GLint box[4];
            glGetIntegerv(GL_SCISSOR_BOX, box);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(box[k], c.box[k]) << k;
        }
        // What the clip lets through, read back with row 0 at the top.
        g_Render.Clear(0);
        g_Render.Fill(0, 0, 400, 300, Video_MapRGB(255, 255, 255));
        uint8_t *px = g_Render.ReadScreen();
        ASSERT_NE(px, nullptr);
        const int w = g_RenderTarget.width;
        EXPECT_EQ(px[(static_cast<size_t>(c.y1) * w + c.x1) * 4], 255);
        if (c.scissor) {
            EXPECT_EQ(px[(static_cast<size_t>(c.y1 - 1) * w + c.x1) * 4], 0);
            EXPECT_EQ(px[(static_cast<size_t>(c.y2) * w + c.x2) * 4], 0);
            EXPECT_EQ(px[(static_cast<size_t>(c.y2 - 1) * w + c.x2 - 1) * 4], 255);
        }
        free(px);
        Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
    }
    Render_SelectTarget(nullptr, 0);
    SprSet_Free(target);
}

// Shutdown frees the programs and stream textures and writes the draw statistics; the
// renderer starts again afterwards.
TEST_F(GLMembers, ShutdownWritesTheDrawStatistics) {
    SprSet *stream = IndexedSprite(24, 32, FigurePixels(), 12, 31, Palette256(FigureColour), SPR_SYSMEM);
    DrawParams p = At(50, 50);
    Sprite_Draw(&p, 0, stream);
    SprSet_Free(stream);
    tkt::LogCapture log(9);
    GL_Shutdown();
    EXPECT_EQ(g_GL.initialised, 0);
    EXPECT_EQ(g_GL.spriteStream, nullptr);
    EXPECT_EQ(g_GL.indexed[0].program, 0u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("GL draw statistics:\nSprite Texture: "), std::string::npos) << text;
    EXPECT_NE(text.find("Sprite Stream : "), std::string::npos);
    EXPECT_EQ(text.find("Sprite Stream : 0\n"), std::string::npos);
    EXPECT_NE(text.find("Max used tex mem: "), std::string::npos);
    ASSERT_EQ(GL_Init(1), 1);
    EXPECT_NE(g_GL.indexed[0].program, 0u);
}

// ------------------------------------------------------------------ the engine in mode 2 --

// tarko started in a copy of the kit's game folder with RenderMode = opengl, on the virtual
// display. MESA_DEBUG makes the driver report every GL error on standard error.
struct EngineRun {
    const char *name;
    std::vector<std::string> args, env;
    bool shaders;
    int exitCode;
    std::vector<const char *> logPieces, outputPieces;
};
void PrintTo(const EngineRun &r, std::ostream *os) {
    *os << r.name;
}
class GLEngineRun : public ::testing::TestWithParam<EngineRun> {};

TEST_P(GLEngineRun, TarkoInRenderModeTwo) {
    if (const std::string missing = tkt::NoOpenGL(); !missing.empty()) GTEST_SKIP() << missing;
    const EngineRun &r = GetParam();
    const std::string dir = tkt::CurrentDir() + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, dir));
    std::string cfg = tkt::ReadFile(std::string(TK_SOURCE_DIR) + "/data/tarko.cfg");
    const std::string from = "RenderMode = system ";
    ASSERT_NE(cfg.find(from), std::string::npos);
    cfg.replace(cfg.find(from), from.size(), "RenderMode = opengl ");
    ASSERT_TRUE(tkt::WriteFile(dir + "/data/tarko.cfg", cfg));
    if (!r.shaders)
        for (const char *name : {"indexed.vert", "indexed.frag", "rgba.vert", "rgba.frag"})
            tkt::RemoveTree(dir + "/" + name);
    tkt::ToolOptions options;
    // The title ends when the run asks to close its window (game tick 360).
    options.env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "MESA_DEBUG=1", "TK_TEST_QUIT_TICK=360",
                   std::string("DISPLAY=") + getenv("DISPLAY")};
    options.env.insert(options.env.end(), r.env.begin(), r.env.end());
    options.mergeErr = true;
    const tkt::ToolRun run = tkt::RunTool("tarko", r.args, dir, options);
    EXPECT_EQ(run.exitCode, r.exitCode) << run.out;
    EXPECT_EQ(run.out.find("Mesa: User error"), std::string::npos) << run.out;
    const std::string log = tkt::ReadFile(dir + "/tarko.log");
    for (const char *piece : r.logPieces)
        EXPECT_NE(log.find(piece), std::string::npos) << piece << "\n" << log;
    for (const char *piece : r.outputPieces)
        EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, GLEngineRun,
    ::testing::Values(
        EngineRun{"title",
                  {},
                  {},
                  true,
                  0,
                  {"render mode 2_4...", "success...OK\n", "Finished playing storyboard",
                   "Entering mode select.", "Frames      : ", "Successful program termination."},
                  {}},
        // A match of the kit's character on the kit's stage, drawn in mode 2 until the close.
        EngineRun{"quickversus",
                  {"basic", "basic", "-s", "stage0", "-rounds", "2"},
                  {},
                  true,
                  0,
                  {"render mode 2_4...", "Match assets initialized OK", "Round 1 state 2",
                   "Frames      : ", "Successful program termination."},
                  {}},
        // Without the shader files start-up goes on and says what failed.
        EngineRun{"noshaders",
                  {},
                  {},
                  false,
                  0,
                  {"GL: 18 of 18 shader programs could not be built", "Successful program termination."},
                  {}},
        // A driver without framebuffer objects: the renderer's message and a clean fatal exit.
        EngineRun{"nofbo",
                  {},
                  {"MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object"},
                  true,
                  1,
                  {"failed."},
                  {"GL: Video driver does not support EXT_framebuffer_object."}}),
    [](const ::testing::TestParamInfo<EngineRun> &info) { return std::string(info.param.name); });

} // namespace
