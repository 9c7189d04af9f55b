// The colours of a character (see charcolours.h).
#include "engine/support/charcolours.h"

#include <cctype>
#include <cstdio>
#include <cstring>

int CharColour_OfKey(const char *key) {
    // At most two characters may follow the prefix, so digits[1] below is either the second digit
    // or the terminator.
    if (!key || std::strlen(key) < 4 || std::strlen(key) > 5) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::tolower((unsigned char)key[i]) != "pal"[i]) return 0;
    const char *digits = key + 3;
    // No leading zero is taken: "pal0" and "pal01" both give 0.
    if (digits[0] < '1' || digits[0] > '9') return 0;
    if (!digits[1]) return digits[0] - '0';
    // Two digits must lie in 10 to 12: "pal12" gives 10 + 2 = 12, while "pal13" and "pal20" give
    // 0.
    if (digits[0] != '1' || digits[1] < '0' || digits[1] > '2') return 0;
    return 10 + (digits[1] - '0');
}

int CharColour_Key(int colour, char *key) {
    if (colour < 1 || colour > CHAR_COLOURS) return 0;
    // The range check bounds the text at five characters plus terminator, within key's 8 bytes.
    std::snprintf(key, 8, "pal%d", colour);
    return 1;
}

const char *CharColour_KeymapKey(int button) {
    static const char *const kKeys[CHAR_COLOURS] = {"a",  "b",  "c",  "x",  "y",  "z",
                                                    "a2", "b2", "c2", "x2", "y2", "z2"};
    return button >= 1 && button <= CHAR_COLOURS ? kKeys[button - 1] : nullptr;
}

int CharColour_V1GivesOwnPalette(int group, int number) {
    return number == 0 && (group == 0 || group == 9000);
}

int CharColour_V1Source(int colour, int hasFile) {
    if (hasFile) return CHARCOLOUR_FROM_FILE;
    return colour == 1 ? CHARCOLOUR_FROM_ARCHIVE : CHARCOLOUR_AS_COLOUR_1;
}
