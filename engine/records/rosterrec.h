// Roster records: the characters and stages of the select definition, the select grid's cells
// and the arcade opponent list. Data only (types, no functions): the roster reader
// (engine/match) fills them; the character cache (engine/characters) reads and writes the cache
// fields of an entry and loads the character its names give; the select, versus and victory
// screens read the cells and the stage list. The table holds its arrays as DeepPtr, so the
// roster handed out read only (Roster_Table) reaches its entries, arcade list, stages and cells
// read only too.
#ifndef TK_RECORDS_ROSTERREC_H
#define TK_RECORDS_ROSTERREC_H

#include <cstdint>

#include "engine/records/deepptr.h"

struct CharData;
struct SprSet;

enum {
    ROSTER_PATH = 512,        // names, folders, stages, music and storyboards (511 + terminator)
    ROSTER_CELL_NAME = 48,    // display name of a cell
    ROSTER_STAGE_NAME = 80,   // display name of a stage
    ROSTER_ORDER_GROUPS = 30, // arcade order groups 0..29
    ROSTER_PALETTES = 12,     // palettes 1..12 (bits 0..11 of the masks)
    ROSTER_FIRST_CAPACITY = 32,
    ROSTER_CAPACITY_STEP = 8,
    ROSTER_ORDER_EXTRA = 90 // the arcade list holds roster capacity + 90 entries
};

// Roster index of a grid cell that holds no character, or the random-select cell.
enum { CELL_EMPTY = -1, CELL_RANDOM = -2 };

// One character that loaded (zero-filled before it is filled).
struct RosterEntry {
    // Owned by the character cache.
    int32_t cacheRefs;                    // reference count
    int32_t cacheStamp;                   // last-use stamp
    CharData *cached;                     // the loaded character, null until loaded
    char defName[ROSTER_PATH];            // the .def file name (inside the folder or inside the zip archive)
    char folder[ROSTER_PATH];             // the folder (ends in a separator), or the path of the zip archive
    char stage[ROSTER_PATH];              // stage path of the line, "random", or empty
    char music[ROSTER_PATH];              // the "music" option, lower-cased
    int32_t boss;                         // the "boss" option minus 1; -1 when absent
    int32_t includeStage;                 // 3 when the stage goes into the stage list, else 0
    int32_t cell;                         // row x columns + column of its grid cell
    uint32_t paletteMask;                 // bit n: palette n + 1 is usable
    int32_t defaultPalettes[4];           // pal.defaults, each 1..12
    int32_t paletteKeys[ROSTER_PALETTES]; // palette 1..12 of a, b, c, x, y, z, a2 .. z2
    int32_t order;                        // arcade order group 0..29, -1 never an opponent
    char introStoryboard[ROSTER_PATH];    // intro.storyboard of [Arcade]
    char endingStoryboard[ROSTER_PATH];   // ending.storyboard of [Arcade]
    uint32_t availablePalettes;           // the palette mask less the palettes reserved for this series
};

// One cell of the select grid (rows x columns, row-major).
struct SelectCell {
    int32_t rosterIndex; // index into the roster, CELL_EMPTY or CELL_RANDOM
    int32_t zip;         // 1 when the character was read from a zip archive
    char name[ROSTER_CELL_NAME];
    char defName[ROSTER_PATH];
    char folder[ROSTER_PATH];
    SprSet *sprites; // (9000,0), (9000,1), (9000,2) of the character's sprite archive, or null
    float scale;     // motif local width / the character's local width
};

// One stage of the stage list.
struct StageListEntry {
    char path[ROSTER_PATH];       // as written in the roster file
    char name[ROSTER_STAGE_NAME]; // displayname or name of the stage's [Info], else the path
    int32_t includeStage;         // 3 for a character's stage, 0 for an extra stage
};

// The arcade opponents: roster indexes ended by -1.
struct ArcadeOrder {
    DeepPtr<int32_t> entries; // roster capacity + 90 entries
    int32_t length;           // entries before the -1
    int32_t position;         // the next opponent team starts here
};

// The roster, the stage list, the arcade list and match counts, and the select grid.
struct RosterTable {
    DeepPtr<RosterEntry> entries;
    int32_t count;
    int32_t capacity;
    ArcadeOrder order;
    DeepPtr<StageListEntry> stages;
    int32_t stageCount;
    int32_t arcadeMaxMatches[ROSTER_ORDER_GROUPS]; // by order group, 0 where the file gives none
    int32_t teamMaxMatches[ROSTER_ORDER_GROUPS];
    // The grid the select settings give (rows and columns at least 1 once made).
    DeepPtr<SelectCell> cells;
    int32_t rows, columns;
};

#endif
