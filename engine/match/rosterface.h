// The roster as the engine around the match calls it: the roster the match keeps for the run
// (the roster reader fills it), which the select screen and the screens around a match read, its
// reader and its select grid. match.h, the engine's face of the match, includes it; the roster
// (roster.cpp) defines it. The roster's other functions, which the match's parts and the tests
// call, are in roster.h. Main thread only.
#pragma once

#include "engine/records/rosterrec.h"

struct MatchHost;

// The roster the match keeps (the roster reader fills it: roster.h), which the select screen and
// the screens around a match read. A fighter named on the command line joins it: Roster_Append
// copies the entry in and answers its index, or -1 when the roster is not made or is full.
// Roster_AdvanceOrder moves the arcade list's next opponents `beaten` entries on (nothing
// without an arcade list).
const RosterTable *Roster_Table(void);
int Roster_Append(const RosterEntry *entry);
void Roster_AdvanceOrder(int beaten);

// The roster reader (roster.cpp). Game-flow state 2: "Initializing character info..." and
// Roster_Init (its failure ends the program); with a match set up from the command line nothing
// more. Otherwise the select definition is loaded ("Cannot load char select data in %s\n") and
// read ("Error finding characters/stages in %s\n"), both fatal. Returns 1.
int Select_InitCharInfo(const MatchHost *host);
// The select grid of rows x columns empty cells (the select settings reader calls it; an
// earlier grid is freed). 0 with the reason in the error ring when rows or columns is below 1,
// when the grid would exceed ROSTER_MAX_CELLS, or when memory runs out. Roster_FreeGrid frees
// the grid, its cells' sprites with it.
enum { ROSTER_MAX_CELLS = 10000 };
int Roster_MakeGrid(int rows, int columns);
void Roster_FreeGrid(void);
// Engine shutdown: the roster entries, the arcade list and the stage list freed
// (CharInfo_Free); the small sprites of the grid's cells freed, the grid kept
// (SelectScreen_Free).
void CharInfo_Free(void);
void SelectScreen_Free(void);
