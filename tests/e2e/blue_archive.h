// A character drawn in one colour, for the end-to-end tests that follow a colour from a
// character's files to the frame: the colours, a palette holding one of them as colour 1, and
// a version-1.01 sprite archive of every sprite an animation file shows, each a figure of
// colour 1 in blue.
#ifndef TK_TESTS_E2E_BLUE_ARCHIVE_H
#define TK_TESTS_E2E_BLUE_ARCHIVE_H

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/graphics/sprdata_sffwriter.h"

namespace fightfixtures {

// The colours of a character.
struct Rgb {
    uint8_t r, g, b;
};
inline const Rgb kBlue = {48, 96, 192}, kGreen = {10, 200, 30}, kPink = {230, 40, 150},
                 kViolet = {130, 40, 230};

// A palette of 256 colours, colour 1 set and the rest black: RGB in the order of its entries (a
// PCX picture's) or reversed (an ACT file's, whose first triplet is colour 255).
inline sfftest::Bytes ColourOne(Rgb colour, bool reversed) {
    sfftest::Bytes p(768, 0);
    const size_t at = reversed ? 3 * 254 : 3;
    p[at] = colour.r, p[at + 1] = colour.g, p[at + 2] = colour.b;
    return p;
}

// The sprites a character shows: its portraits (0,0), (9000,0) and (9000,1), then every sprite
// the frames of the animation file's text `air` name, each once, in the order they come.
inline std::vector<std::pair<int, int>> SpritesShown(const std::string &air) {
    std::vector<std::pair<int, int>> ids = {{0, 0}, {9000, 0}, {9000, 1}};
    std::istringstream in(air);
    std::string line;
    while (std::getline(in, line)) {
        int group, number;
        char comma;
        std::istringstream l(line);
        if (!(l >> group >> comma >> number) || comma != ',') continue;
        if (std::find(ids.begin(), ids.end(), std::make_pair(group, number)) == ids.end())
            ids.push_back({group, number});
    }
    return ids;
}

// A version-1.01 archive of the sprites `ids`, each a 24x64 figure of colour 1 with its axis at
// the middle of its feet: the first carries a palette with colour 1 blue and every other says it
// takes the palette before it. With `portrait`, the portrait 9000,0 carries a palette of its own,
// colour 1 that colour, which the sprites after it take.
inline sfftest::Bytes BlueArchiveV1(const std::vector<std::pair<int, int>> &ids,
                                    const Rgb *portrait = nullptr) {
    std::vector<sfftest::Spr1> sprites;
    for (const auto &id : ids) {
        sfftest::Spr1 s;
        s.group = uint16_t(id.first), s.number = uint16_t(id.second), s.axisX = 12, s.axisY = 64;
        s.w = 24, s.h = 64;
        s.pixels.assign(size_t(s.w) * s.h, 1);
        const bool ownPortrait = portrait && id == std::make_pair(9000, 0);
        s.palette = ColourOne(ownPortrait ? *portrait : kBlue, false);
        s.samePalette = !sprites.empty() && !ownPortrait;
        sprites.push_back(s);
    }
    return sfftest::WriteV1(sprites);
}

} // namespace fightfixtures

#endif
