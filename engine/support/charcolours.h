// The colours of a character: which palette file of its definition is which colour, and what a
// version-1.01 sprite archive takes from those files. The engine as it loads a character and the
// character editor as it shows, checks and saves one both ask these functions, so that what the
// editor shows for colour n is what the engine draws for colour n.
#ifndef TK_ENGINE_SUPPORT_CHARCOLOURS_H
#define TK_ENGINE_SUPPORT_CHARCOLOURS_H

enum { CHAR_COLOURS = 12 };

// The colour (1 to 12) whose palette file a [Files] key names: "pal1" to "pal12" in any letter
// case (pal2 is colour 2 whether or not pal1 is there); 0 for any other key.
int CharColour_OfKey(const char *key);
// The [Files] key of colour n's palette file ("pal2"), in `key` (at least 8 bytes); 0 when n is no
// colour.
int CharColour_Key(int colour, char *key);

// The key of a definition's [Palette Keymap] that gives the colour of button b (1 to 12: a, b,
// c, x, y, z, then a2 to z2); null for any other b. The engine as it reads the keymap and the
// character editor as it checks one go by this list.
const char *CharColour_KeymapKey(int button);

// Whether sprite (group, number) of a version-1.01 archive gives the character's own palette:
// the first sprite (0,0) and the portrait (9000,0). The sprites that share the palette of either
// are the ones drawn in the chosen colour; the others keep their own.
int CharColour_V1GivesOwnPalette(int group, int number);

// Where colour n (1 to 12) of a version-1.01 archive takes its colours from, given whether the
// definition names a palette file for it.
enum {
    CHARCOLOUR_FROM_FILE = 1,    // the palette file
    CHARCOLOUR_FROM_ARCHIVE = 2, // colour 1 without pal1: the archive's own palette
    CHARCOLOUR_AS_COLOUR_1 = 3   // a colour of 2 to 12 without its file: drawn as colour 1
};
int CharColour_V1Source(int colour, int hasFile);

#endif
