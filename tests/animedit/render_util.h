// Helpers of the rendering tests: 16-bit memory targets, sprite sets made of given pixels
// and palettes, and pictures of a target for golden files.
#ifndef TESTS_ANIMEDIT_RENDER_UTIL_H
#define TESTS_ANIMEDIT_RENDER_UTIL_H

#include <cstdint>
#include <string>
#include <vector>

struct SpriteSet;

namespace aetest {

// A 16-bit memory bitmap of w x h selected as the target; destroyed with the object.
class Target16 {
  public:
    Target16(int w, int h, uint16_t fill = 0);
    ~Target16();
    uint16_t At(int x, int y) const;
    void Set(int x, int y, uint16_t c);
    std::vector<uint16_t> Pixels() const;
    void Load(const std::vector<uint16_t> &pixels);
    int w, h;
    SpriteSet *set;
};

// A sprite set of one raw 8-bit sprite (0, 0) with its own palette of 256 5-6-5 colours
// given as RGB triples.
SpriteSet *MakeSprite(int w, int h, int axisX, int axisY, const std::vector<uint8_t> &pixels,
                      const std::vector<uint8_t> &rgb768);
// The device colours of the sprite's palette.
const uint16_t *DeviceColours(SpriteSet *set);

// The target as an RGB picture, compared with tests/animedit/golden/<name>.png; on a
// mismatch the picture is written beside the test's files and the failure names it.
void ExpectGolden(const Target16 &t, const std::string &name);

} // namespace aetest

#endif
