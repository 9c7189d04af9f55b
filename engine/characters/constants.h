// Character constants: the [Data], [Size], [Velocity], [Movement] and [Quotes] groups of a
// character's constants file into its constant block (ConstBlock, 88 values in the order of
// the state language's constant names), its volume scale and its victory quotes.
//
// Defaults given per 320 are stored in the character's local units (value x localcoord
// width / 320; integer constants truncate toward zero). Messages go to the error ring; the
// loader adds "Error in <file>". The Lua const table of a character is filled by the
// scripting module, not here.
#ifndef TK_ENGINE_CHARACTERS_CONSTANTS_H
#define TK_ENGINE_CHARACTERS_CONSTANTS_H

#include "engine/records/chardata.h"

struct TxtParse;

// Reads the constants text (any group selected) into the character, whose localcoord is set
// already. 1, or 0 after a message: "Can't access [Data]\n", "Can't load Data constants\n",
// "Can't access [Size]\n", "Can't load Size constants\n", "Can't access [Velocity]\n",
// "Can't access [Movement]\n", "Can't load movement constants\n". The quotes are read last,
// on success; they belong to the character (CharData_Free frees them).
int Const_ReadAll(TxtParse *tp, CharData *chr);

#endif
