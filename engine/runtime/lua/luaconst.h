// The characters' Lua "const" tables: the scripts' view of a character's constants file. The
// character loader calls LuaConst_ReadAll with the parsed constants text (through the hooks
// start-up installs, Char_SetLuaHooks) and the character's Lua table made at the start of the
// load (LuaChar_CreateTable); CharData_Free releases the table.
//
// One entry per key of [Data], [Size], [Velocity] and [Movement], under the constant's name
// without its component suffix: integers and numbers with their clamps, lengths, speeds and
// accelerations as script-side vectors of one dimension (the value in the character's local
// units, unitsize gamewidth / localcoord width), pairs as two-dimensional vectors, and the
// three second names velocity.jump, velocity.runjump and velocity.airjump. Defaults are those
// of the constant block, except that keys the block requires get usable values here (life
// 1000, attack 100 ...), ko.echo defaults to 0, proj.attack.dist to 0, the jump vectors take
// the y of jump.neu and the run and air jumps the jump vector of their direction.
#pragma once

struct CharData;
struct TxtParse;

// Replaces the character's const table by a new one filled from the constants text (any group
// selected). 1; 0 at a missing group (the constant block's reader reports it) or after the
// first failure, which the Lua glue logs (no Lua state, no character table, a script-side
// vector that cannot be made). The loader goes on either way.
int LuaConst_ReadAll(TxtParse *tp, CharData *chr);
