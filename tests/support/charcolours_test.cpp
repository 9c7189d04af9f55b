// The colours of a character: the [Files] key of each palette file, as tarko asks for it and pm3
// reads it back, and what a version-1.01 archive takes for each colour.
#include <gtest/gtest.h>

#include "engine/support/charcolours.h"

namespace {

TEST(CharColours, EachKeyNamesTheColourOfItsNumber) {
    const struct {
        const char *key;
        int colour;
    } cases[] = {
        {"pal1", 1},   {"pal2", 2},  {"pal9", 9},   {"pal10", 10}, {"pal12", 12}, {"PAL2", 2},
        {"Pal12", 12}, {"pal0", 0},  {"pal13", 0},  {"pal02", 0},  {"pal", 0},    {"palx", 0},
        {"pal1x", 0},  {"pal 1", 0}, {"pal100", 0}, {"xpal1", 0},  {"pa1", 0},    {"", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CharColour_OfKey(c.key), c.colour);
    }
    EXPECT_EQ(CharColour_OfKey(nullptr), 0);
    // the key the engine asks for is the one the editor reads as the same colour
    for (int n = 1; n <= CHAR_COLOURS; ++n) {
        char key[8];
        ASSERT_EQ(CharColour_Key(n, key), 1);
        EXPECT_EQ(CharColour_OfKey(key), n) << key;
    }
    char key[8];
    EXPECT_EQ(CharColour_Key(0, key), 0);
    EXPECT_EQ(CharColour_Key(CHAR_COLOURS + 1, key), 0);
}

// The buttons of a [Palette Keymap] in their order: the three of the lower row, the three of the
// upper row, then the same with a 2; no key for a number outside 1 to 12.
TEST(CharColours, EachButtonHasItsKeymapKey) {
    const char *const keys[CHAR_COLOURS] = {"a", "b", "c", "x", "y", "z", "a2", "b2", "c2", "x2", "y2", "z2"};
    for (int button = 1; button <= CHAR_COLOURS; ++button)
        EXPECT_STREQ(CharColour_KeymapKey(button), keys[button - 1]) << button;
    for (int button : {0, -1, CHAR_COLOURS + 1})
        EXPECT_EQ(CharColour_KeymapKey(button), nullptr) << button;
}

TEST(CharColours, AVersion1ArchiveTakesColour1FromItselfWithoutPal1) {
    EXPECT_EQ(CharColour_V1Source(1, 1), CHARCOLOUR_FROM_FILE);
    EXPECT_EQ(CharColour_V1Source(1, 0), CHARCOLOUR_FROM_ARCHIVE);
    EXPECT_EQ(CharColour_V1Source(2, 1), CHARCOLOUR_FROM_FILE);
    EXPECT_EQ(CharColour_V1Source(3, 0), CHARCOLOUR_AS_COLOUR_1);
    EXPECT_EQ(CharColour_V1Source(12, 0), CHARCOLOUR_AS_COLOUR_1);
    const struct {
        int group, number, own;
    } sprites[] = {{0, 0, 1}, {9000, 0, 1}, {9000, 1, 0}, {0, 1, 0}, {1, 0, 0}, {5000, 0, 0}};
    for (const auto &s : sprites)
        EXPECT_EQ(CharColour_V1GivesOwnPalette(s.group, s.number), s.own) << s.group << "," << s.number;
}

} // namespace
