// Roster reader: turns the motif's select definition into the character roster, the select
// grid's cells and the stage list, fills the arcade match counts, and opens every listed
// character far enough for its display name, palettes, storyboards and the three small sprites
// of the select screen. It runs once at start-up, before the title screen; the roster lives
// until the engine ends. What it reads of the engine around it (the select file's name, the
// motif's local width, the quick-match flag, the pre-caching setting) comes from the host record
// its caller hands it (matchhost.h; null: the neutral host). What the engine around the match
// calls of the roster is declared in rosterface.h (which match.h includes); here the rest. Main
// thread only.
#pragma once

#include "engine/match/matchhost.h"
#include "engine/match/rosterface.h"
#include "engine/records/rosterrec.h"

struct CharData;

// The roster, the stage list, the arcade list, the match counts and the select grid of the run,
// to be changed: the roster reader fills them, the match hands them to its arcade rules, the
// tests set them up. The engine around the match reads them through Roster_Table and changes
// them through Roster_Append and Roster_AdvanceOrder (rosterface.h).
RosterTable *Roster_Writable(void);

// A fresh, empty roster of capacity 32 with its arcade list (an earlier roster is freed), and
// the pre-caching set-up with the configured setting: 1, or 0 ("Out of memory").
int Roster_Init(const MatchHost *host);
// Finds the select definition as a data file and loads it for Roster_Read: 1, or 0
// ("Couldn't find file for selection screen: %s\n").
int Select_LoadDef(const char *path);
// Reads the loaded select definition into the roster, the grid and the stage list, then frees
// it: 1, or 0 with the reason in the error ring. A character that cannot be read leaves its cell
// empty and reading goes on.
int Roster_Read(const MatchHost *host);
// The cached character of a roster entry, or null for an index outside the roster.
CharData *Select_GetCharInfo(int index);
