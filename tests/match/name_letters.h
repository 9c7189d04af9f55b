// A name with letters beyond ASCII as the screens' tests show it: "Élodie Ñandú Ω" written in
// UTF-8, the same name written in Latin-1 (whose Ω, a letter beyond Latin-1, the kit's fonts show
// as a blank: a space stands for it), and the pictures that tell whether each of its letters is
// drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nameletters {

// "Élodie Ñandú Ω" in UTF-8.
inline const std::string kUtf8 = "\xC3\x89lodie \xC3\x91"
                                 "and\xC3\xBA \xCE\xA9";
// "Élodie Ñandú " and a blank, in Latin-1.
inline const std::string kLatin1 = "\xC9lodie \xD1"
                                   "and\xFA  ";
// The same letters without their accents.
inline const std::string kBare = "Elodie Nandu  ";
// The name with one of its Latin-1 letters a blank, for each of them.
inline const std::vector<std::pair<std::string, std::string>> kOneBlank = {
    {"E acute", " lodie \xD1"
                "and\xFA  "},
    {"N tilde", "\xC9lodie  and\xFA  "},
    {"u acute", "\xC9lodie \xD1"
                "and   "},
};

// Checks the pictures `shoot` gives of a screen showing a name (its pixels, row after row): the
// name written in UTF-8 and in Latin-1 shows the same picture, Ω the blank a space shows; each
// Latin-1 letter is drawn (blank in its place, the picture differs), and by its own glyph (the
// picture differs from that of the letters without accents).
inline void ExpectDrawnByItsLetters(const std::function<std::vector<uint16_t>(const std::string &)> &shoot) {
    const std::vector<uint16_t> utf8 = shoot(kUtf8);
    ASSERT_FALSE(utf8.empty());
    EXPECT_TRUE(shoot(kLatin1) == utf8) << "the name in Latin-1 is drawn otherwise than in UTF-8";
    EXPECT_FALSE(shoot(kBare) == utf8) << "the accents are not drawn";
    for (const auto &[letter, name] : kOneBlank)
        EXPECT_FALSE(shoot(name) == utf8) << letter << " is drawn as a blank";
}

} // namespace nameletters
