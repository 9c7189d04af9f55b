// The kit's pixel alphabets: a 5 x 7 and a 3 x 5 design of the printable ASCII characters,
// drawn for the engine's default fonts. Row bits: the highest of the width is the leftmost
// column.
#pragma once

namespace gen {

// Rows of characters 32 .. 126, 7 rows of 5 bits each.
extern const unsigned char kGlyphs5x7[95][7];
// Rows of characters 32 .. 126, 5 rows of 3 bits each (lower case letters share the capitals).
extern const unsigned char kGlyphs3x5[95][5];

} // namespace gen
