// Fixtures for the animation editor's data tests, written by code: PCX images, sprite
// archives of versions 1.01 and 2.00 (any version word) and bitmap fonts.
#ifndef TESTS_ANIMEDIT_FIXTURES_H
#define TESTS_ANIMEDIT_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

namespace aetest {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes &b, uint32_t v);
void Put32(Bytes &b, uint32_t v);
void Set32(Bytes &b, size_t at, uint32_t v);

// A run-length PCX image. planes 1: pixels are w x h indices, and with a palette (768 RGB
// bytes) the marker 12 and the palette follow the rows. planes 3: pixels are w x h RGB.
Bytes MakePcx(int w, int h, const Bytes &pixels, const Bytes &palette768, int planes = 1);
// A 256-colour RGB palette made from a seed.
Bytes MakeRgbPalette(unsigned seed);
// w x h pixels of colours below `colours`, in runs and noise.
Bytes MakePixels(int w, int h, unsigned seed, int colours);

struct V1Sprite {
    int group, number, axisX, axisY;
    Bytes pcx;    // empty: a linked sprite
    int link = 0; // index of the sprite it is linked to
    bool samePalette = false;
};
Bytes MakeSffV1(const std::vector<V1Sprite> &sprites);

struct V2Palette {
    int group, number, colours;
    Bytes rgba; // colours x 4; empty: linked
    int link = 0;
};
struct V2Sprite {
    int group, number, width, height, axisX, axisY;
    int code, depth;
    Bytes data; // the stored record (size word and packets, or raw pixels); empty: linked
    int link = 0;
    int palette = 0;
    bool tdata = false;
};
Bytes MakeSffV2(const std::vector<V2Palette> &palettes, const std::vector<V2Sprite> &sprites,
                uint32_t version = 0x02000000);

// A font file: header, PCX glyph image, then the definition text.
Bytes MakeFont(const Bytes &pcx, const std::string &text);

void WriteBytes(const std::string &path, const Bytes &bytes);
void WriteText(const std::string &path, const std::string &text);
Bytes ReadBytes(const std::string &path);

} // namespace aetest

#endif
