// Roster reader: turns the motif's select definition into the character roster, the select
// grid's cells and the stage list, fills the arcade match counts, and opens every listed
// character far enough for its display name, palettes, storyboards and the three small sprites
// of the select screen. It runs once at start-up, before the title screen; the roster lives
// until the engine ends. What it reads of the engine around it (the select file's name, the
// motif's local width, the quick-match flag, the pre-caching setting) comes from the host record
// its caller hands it (matchhost.h; null: the neutral host). Main thread only.
#pragma once

#include "engine/records/rosterrec.h"

struct CharData;
struct MatchHost;

// The roster, the stage list, the arcade list, the match counts and the select grid are the
// match's (matchown.h); the engine around the match reads and changes them through match.h.

// Game-flow state 2: "Initializing character info..." and Roster_Init (its failure ends the
// program); with a match set up from the command line nothing more. Otherwise the select
// definition is loaded ("Cannot load char select data in %s\n") and read ("Error finding
// characters/stages in %s\n"), both fatal. Returns 1.
int Select_InitCharInfo(const MatchHost *host);
// A fresh, empty roster of capacity 32 with its arcade list (an earlier roster is freed), and
// the pre-caching set-up with the configured setting: 1, or 0 ("Out of memory").
int Roster_Init(const MatchHost *host);
// The select grid of rows x columns empty cells (the select settings reader calls it; an
// earlier grid is freed). 0 with the reason in the error ring when rows or columns is below 1,
// when the grid would exceed ROSTER_MAX_CELLS, or when memory runs out.
enum { ROSTER_MAX_CELLS = 10000 };
int Roster_MakeGrid(int rows, int columns);
// Frees the grid, its cells' sprites with it.
void Roster_FreeGrid(void);
// Finds the select definition as a data file and loads it for Roster_Read: 1, or 0
// ("Couldn't find file for selection screen: %s\n").
int Select_LoadDef(const char *path);
// Reads the loaded select definition into the roster, the grid and the stage list, then frees
// it: 1, or 0 with the reason in the error ring. A character that cannot be read leaves its cell
// empty and reading goes on.
int Roster_Read(const MatchHost *host);
// The cached character of a roster entry, or null for an index outside the roster.
CharData *Select_GetCharInfo(int index);
// Frees the roster entries, the arcade list and the stage list (engine shutdown).
void CharInfo_Free(void);
// Frees the small sprites of the grid's cells (engine shutdown); the grid stays.
void SelectScreen_Free(void);
