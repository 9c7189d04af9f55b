// Pictures, palettes and archives made by code for the archive tool tests and benchmarks:
// PNG files written and read with libpng, run-length PCX files, ACT palettes,
// and a plain parser of version-2 sprite archives for byte checks.
#ifndef TESTS_COMMON_IMAGE_FIXTURES_H
#define TESTS_COMMON_IMAGE_FIXTURES_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tkt {

using Rgb = std::array<uint8_t, 3>;

// A picture: 8-bit indices with a palette, or RGB / RGBA bytes.
struct Picture {
    int width = 0;
    int height = 0;
    int bpp = 8;                 // 8, 24 or 32
    std::vector<uint8_t> pixels; // width * height * bpp / 8 bytes
    std::vector<Rgb> palette;    // 8-bit only
};

Picture MakeIndexed(int w, int h, unsigned seed, int colours = 256);
Picture MakeTrueColour(int w, int h, int bpp, unsigned seed);
std::vector<Rgb> MakePalette(unsigned seed, int colours = 256);

void WritePNG(const std::string &path, const Picture &p);

// How WritePNGRows lays a PNG out: its header; its palette and transparency (a tRNS chunk of
// the palette's first alphas, or with `transparentKey` the grey or RGB value 0 transparent);
// and whether rows of 1, 2 or 4 bits a pixel are given one index a byte (`packing`).
struct PngLayout {
    int width = 0, height = 0, bitDepth = 8, colourType = 3;
    bool interlaced = false;
    std::vector<Rgb> palette;
    std::vector<uint8_t> alphas;
    bool transparentKey = false;
    bool packing = false;
};
// Writes a PNG with libpng as `layout` says, the bytes of row y from row(y) (asked for once in
// each of an interlaced picture's seven passes; samples of 16 bits big-endian). Throws when it
// cannot.
void WritePNGRows(const std::string &path, const PngLayout &layout,
                  const std::function<const uint8_t *(int y)> &row);
// Reads a PNG as it is stored: palette images as indices with their palette,
// RGB and RGBA as bytes. Returns false when it is no readable PNG.
bool ReadPNG(const std::string &path, Picture *out);
void WritePCX(const std::string &path, const Picture &p); // 8-bit only

// A PNG of any colour type and bit depth, its samples made from `seed` (palette pictures get
// 2^depth colours, at most 256). With `transparent` it also has a tRNS chunk: colour 0 of the
// palette transparent, or one grey or RGB value that is. The pictures the tools take apart by
// colour type.
void WritePNGOfType(const std::string &path, int width, int height, int colourType, int bitDepth,
                    unsigned seed, bool transparent = false);
// ACT files hold colour 255 first.
void WriteACT(const std::string &path, const std::vector<Rgb> &colours);

// A version-2 sprite archive as the bytes say.
struct SffPal {
    int group, index, colours, link;
    uint32_t offset, length;
};
struct SffSprite {
    int group, index, width, height, axisX, axisY, link, format, bpp;
    uint32_t offset, length;
    int palette, flags;
};
struct SffFile {
    std::string bytes;
    uint32_t version = 0, compatVersion = 0;
    uint32_t spriteOffset = 0, spriteCount = 0, palOffset = 0, palCount = 0;
    uint32_t ldataOffset = 0, ldataLength = 0, tdataOffset = 0, tdataLength = 0;
    std::vector<SffPal> pals;
    std::vector<SffSprite> sprites;
    // The stored data of a sprite or palette (linked ones resolved).
    std::string SpriteData(size_t i) const;
    std::string PaletteData(size_t i) const;
};
bool ParseSff(const std::string &bytes, SffFile *out);

} // namespace tkt

#endif
