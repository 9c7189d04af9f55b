// The kit's pixel alphabets: a 5 x 7 and a 3 x 5 design of the printable ASCII characters,
// drawn for the engine's default fonts. Row bits: the highest of the width is the leftmost
// column.
#pragma once

namespace gen {

// Rows of characters 32 .. 126, 7 rows of 5 bits each.
extern const unsigned char kGlyphs5x7[95][7];
// Rows of characters 32 .. 126, 5 rows of 3 bits each (lower case letters share the capitals).
extern const unsigned char kGlyphs3x5[95][5];

// The Latin-1 letters from A grave to y diaeresis (codes 0xC0 .. 0xFF, with the multiplication
// and division signs among them), drawn from the ASCII designs and accents of the kit's own.
// In the 5 x 7 alphabet a letter keeps to the cell: an accented capital is five rows high under
// its accent, a small letter's accent takes the two rows above its body, a cedilla the bottom row.
void LatinGlyph5x7(int code, unsigned char rows[7]);
// In the 3 x 5 alphabet an accent takes the two rows above the cell and a cedilla (or the tail of
// the sharp s) the row below it: 8 rows, the cell's first row the third. As in its ASCII, the small
// letters share the capitals' designs (y diaeresis is a Y with the diaeresis).
enum { kLatinRowsAbove3x5 = 2, kLatinRowsBelow3x5 = 1 };
void LatinGlyph3x5(int code, unsigned char rows[8]);

} // namespace gen
