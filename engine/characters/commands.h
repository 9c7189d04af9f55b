// Command file reader: the [Defaults], [Remap] and [Command] groups of a character's
// command file into its CommandList (engine/records/chardata.h). Recognising the commands
// in a player's input is the player's command step; this module only reads them.
//
// A command string is a comma-separated list of elements; each element is optional
// prefixes (">" strict, "/" hold, "~n" release after n ticks, "$") and symbols joined by
// "+": the directions B D F U N, DB DF UB UF, and the buttons a b c x y z s (through the
// [Remap] table). An element that repeats a direction is preceded by its strict release,
// so "F, F" means forward, release, forward.
//
// Messages go to the error ring; the loader adds "Error in <file>".
#ifndef TK_ENGINE_CHARACTERS_COMMANDS_H
#define TK_ENGINE_CHARACTERS_COMMANDS_H

#include <cstdint>

#include "engine/records/chardata.h"

struct TxtParse;

// The button bit each of a, b, c, x, y, z, s stands for after [Remap].
struct CmdRemap {
    uint32_t bits[7];
};

// Reads the command file into the list (zero-filled by the caller). 1, or 0 after a message:
// "Need at least 1 command\n", "Command %i missing name parameter\n", "Command %i name not
// in quotes\n", "Player has too many commands. Only %i unique commands labels allowed.\n",
// "Command %i \"%s\" missing command parameter\n", "Error in command: %s\n". A failed read
// leaves the list partly filled: CommandList_Free releases it.
int Cmd_Read(TxtParse *tp, CommandList *list);
// Parses one command string into the entry's elements (at most 256). 1, or 0 when the
// string is malformed or too long.
int Cmd_ParseCommand(const char *text, CommandEntry *entry, const CmdRemap *remap);
// One symbol at text: its key bits in *out; the characters used (1 or 2), 0 for an unknown
// symbol. Case-sensitive.
int Cmd_ParseSymbol(uint32_t *out, const CmdRemap *remap, const char *text);
// Frees every entry's elements, the entries, then the names; the list is left empty.
void CommandList_Free(CommandList *list);
// Frees every name and the name array.
void CommandList_FreeNames(CommandList *list);

#endif
