// Shared fixtures of the render tests (graphics and the frame loop's fades): a headless
// software video mode with a 320 x 240 RGB565 target, indexed sprites made by code, pixel
// access, the golden scenes' figures and background, and PNG goldens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/drawparams.h"

struct SprSet;
struct SDL_Surface;

namespace rt {

// RGB565 from 5-, 6- and 5-bit fields.
inline uint16_t rgb(int r5, int g6, int b5) {
    return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

// 256 RGBA colours: colour i is given by `colour(i)` as 0xRRGGBB; colour 0 transparent.
std::vector<uint8_t> makePalette(uint32_t (*colour)(int));
// The test palette: distinct, saturated colours (0xRRGGBB of the index's bits).
uint32_t testColour(int i);

// A one-sprite set (sprite slot 0) of 8-bit pixels with the given palette colours and axis.
SprSet *makeSprite(int w, int h, const std::vector<uint8_t> &pixels, int axisX, int axisY,
                   const std::vector<uint8_t> &rgba);
// A sprite with no usable palette (palette slot -1).
SprSet *makeSpriteNoPalette(int w, int h, const std::vector<uint8_t> &pixels);

// Software video mode 0 at 320 x 240 x 16 (SDL dummy driver) with an offscreen 16-bit
// target selected as the current render target. Each test starts from a cleared target.
class RenderEnv : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static SprSet *target;
    static SDL_Surface *surface;

    uint16_t px(int x, int y) const;
    void setPx(int x, int y, uint16_t v);
    void fillTarget(uint16_t v);
    // Bounding box of pixels that differ from `background`; false when none differ.
    bool bounds(uint16_t background, int &x1, int &y1, int &x2, int &y2) const;
    int countNot(uint16_t background) const;
};

// The golden scenes' set: a 24 x 32 figure with its axis at its feet (12, 31), a 10 x 4 bar of
// forty colours with its axis at (0, 0), and a background of 16-pixel checks with colour bars
// across the lower third.
class SceneEnv : public RenderEnv {
  protected:
    void SetUp() override;
    void TearDown() override;
    void background();
    DrawParams at(float x, float y);

    SprSet *figure = nullptr;
    SprSet *bar = nullptr;
};

// Writes the target (RGB565) as an 8-bit RGB PNG.
bool writePng565(const std::string &path, const SDL_Surface *s);
// Reads a PNG written by writePng565 back into RGB565 values; false when unreadable.
bool readPng565(const std::string &path, int &w, int &h, std::vector<uint16_t> &out);
// Compares the surface with tests/<goldenDir>/<name>.png. With TK_UPDATE_GOLDEN set
// the golden is (re)written instead. On mismatch <name>.actual.png is written in the
// working directory and named in the failure.
void expectGolden(const std::string &name, const SDL_Surface *s,
                  const std::string &goldenDir = "graphics/golden");

} // namespace rt
