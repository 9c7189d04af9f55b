// Roster reader.
#include "engine/match/roster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/match/matchhost.h"
#include "engine/characters/charcache.h"
#include "engine/characters/charload.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/support/charcolours.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/stream_zip.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {
// Holds the one roster of the run, which the functions below fill in a fixed order. Roster_Init
// comes first, because it frees the old roster and any loaded select definition with it.
// Select_LoadDef then leaves the parsed definition in g_selectDef, and Roster_Read works through
// it, giving a line one grid cell and a readable character the next entry. The grid must exist by
// then from Roster_MakeGrid, or no character line is read. Stages are collected last, from the
// finished entries and then from the extra list.
RosterTable g_runRoster;
} // namespace

RosterTable *Roster_Writable(void) {
    return &g_runRoster;
}

const RosterTable *Roster_Table(void) {
    return &g_runRoster;
}

// Takes a free slot only; unlike Roster_Read it never calls GrowRoster, so entry pointers held
// elsewhere stay valid. The index returned is the count before the append: 0 for the first entry
// of a fresh roster.
int Roster_Append(const RosterEntry *entry) {
    RosterTable &r = g_runRoster;
    if (!r.entries || r.count >= r.capacity) return -1;
    r.entries[r.count] = *entry;
    return r.count++;
}

void Roster_AdvanceOrder(int beaten) {
    if (g_runRoster.order.entries) g_runRoster.order.position += beaten;
}

namespace {

// The select definition between Select_LoadDef and Roster_Read.
TxtParse *g_selectDef = nullptr;

// "Out of memory" to the message ring, or to standard error before it exists.
void ReportOutOfMemory(void) {
    SetOutOfMemory();
    if (TextRing *ring = Log_MessageRing())
        TextRing_Printf(ring, "Out of memory\n");
    else
        std::fputs("Out of memory\n", stderr);
}

// Clearing the pointer matters because Roster_Init, Select_LoadDef and the exits of Roster_Read
// all pass through here, often more than once for one definition; a stale pointer would be freed
// twice.
void FreeSelectDef(void) {
    TP_Free(g_selectDef);
    g_selectDef = nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

const char *SkipBlanks(const char *p) {
    while (IsBlank(*p))
        ++p;
    return p;
}

// Copies the characters of p up to a stop character (or the end) into out, cut at size - 1, and
// returns where the run stopped.
const char *ReadRun(const char *p, const char *stops, char *out, size_t size, bool lower) {
    size_t n = 0;
    // The loop runs on past the cut, so an overlong token is swallowed whole and its tail is not
    // taken for the next token. The test of *p must come first, since strchr also finds the
    // terminating null.
    for (; *p && !std::strchr(stops, *p); ++p)
        if (n + 1 < size) out[n++] = (char)(lower ? ToLowerAscii((unsigned char)*p) : *p);
    out[n] = 0;
    return p;
}

// Copies src cut to size - 1 characters.
void Copy(char *dst, size_t size, const char *src) {
    if (size == 0) return;
    // A null source gives an empty string, and strnlen never looks further than the part that can
    // be copied.
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

bool EqualNoCase(const char *a, const char *b) {
    size_t n = std::strlen(b);
    return std::strlen(a) == n && (n == 0 || StrNEqualNoCase(a, b, (int)n));
}

// The test of p[0] before p[1] keeps an empty string from being read past its end.
bool AbsolutePath(const char *p) {
    return p[0] == '/' || p[0] == '\\' || (p[0] && p[1] == ':');
}

// A whole number of the value, held to the int range.
int NumberOf(const char *value) {
    long long v = std::strtoll(value, nullptr, 10);
    if (v > 0x7fffffffLL) return 0x7fffffff;
    if (v < -0x7fffffffLL) return -0x7fffffff;
    return (int)v;
}

// The options of a [Characters] line after the stage token: 1, or 0 with the reason in the
// error ring.
int ReadOptions(const char *line, const char *p, RosterEntry *e) {
    // Each round starts on the comma that ended the previous value and reads one key=value pair.
    // Whatever follows without a comma ends the loop and is ignored. Key and value are lower-cased
    // on the way, so the key comparisons ignore case.
    while (*p == ',') {
        p = SkipBlanks(p + 1);
        char key[64];
        p = ReadRun(p, "= \t", key, sizeof key, true);
        int which = std::strcmp(key, "includestage") == 0 ? 0
                    : std::strcmp(key, "music") == 0      ? 1
                    : std::strcmp(key, "order") == 0      ? 2
                    : std::strcmp(key, "boss") == 0       ? 3
                                                          : -1;
        if (which < 0) {
            ErrorPrintf("\n[Characters]: On line: %s\n-- Unknown flag: %s", line, key);
            return 0;
        }
        p = SkipBlanks(p);
        if (*p != '=') {
            ErrorPrintf("\n[Characters]: On line: %s\n-- Param %s missing '='", line, key);
            return 0;
        }
        p = SkipBlanks(p + 1);
        char value[ROSTER_PATH];
        p = ReadRun(p, ", \t", value, sizeof value, true);
        switch (which) {
        case 0:
            // This overrides the default that Roster_Read set from the stage token, so
            // includestage=0 keeps a named stage out of the stage list.
            e->includeStage = NumberOf(value) != 0 ? 3 : 0;
            break;
        case 1:
            Copy(e->music, sizeof e->music, value);
            break;
        case 2: {
            if (!IsDigitAscii((unsigned char)value[0])) {
                ErrorPrintf("Order parameter must be a numeric value: %s\n", line);
                return 0;
            }
            // Groups are written from 1 and stored from 0: order=1 gives 0, and order=0 gives -1.
            // Large values are held to the last group, which keeps the result within the
            // ROSTER_ORDER_GROUPS match counts.
            long long order = (long long)NumberOf(value) - 1;
            e->order = order < -1                        ? -1
                       : order > ROSTER_ORDER_GROUPS - 1 ? ROSTER_ORDER_GROUPS - 1
                                                         : (int)order;
            break;
        }
        default:
            if (!IsDigitAscii((unsigned char)value[0])) {
                ErrorPrintf("Boss parameter must be a numeric value: %s\n", line);
                return 0;
            }
            // Stored one lower than written: boss=3 gives 2, and boss=0 gives -1, the same as a
            // line without the option.
            e->boss = NumberOf(value) - 1;
            break;
        }
        p = SkipBlanks(p);
    }
    return 1;
}

// Makes room for one more entry: 1, or 0 when memory runs out.
int GrowRoster(RosterTable &r) {
    if (r.count < r.capacity) return 1;
    int capacity = r.capacity + ROSTER_CAPACITY_STEP;
    RosterEntry *entries = (RosterEntry *)std::realloc(r.entries, (size_t)capacity * sizeof(RosterEntry));
    if (!entries) return 0;
    std::memset(entries + r.capacity, 0, ROSTER_CAPACITY_STEP * sizeof(RosterEntry));
    r.entries = entries;
    int32_t *order =
        (int32_t *)std::realloc(r.order.entries, (size_t)(capacity + ROSTER_ORDER_EXTRA) * sizeof(int32_t));
    if (!order) return 0;
    std::memset(order + r.capacity + ROSTER_ORDER_EXTRA, 0, ROSTER_CAPACITY_STEP * sizeof(int32_t));
    r.order.entries = order;
    r.capacity = capacity;
    return 1;
}

// The definition name, folder and scale are left as they are; they mean something only while
// rosterIndex names a roster entry, and ReadCharacter overwrites them before setting it.
void EmptyCell(SelectCell *cell) {
    cell->rosterIndex = CELL_EMPTY;
    cell->name[0] = 0;
    if (cell->sprites) SprSet_Free(cell->sprites);
    cell->sprites = nullptr;
}

// Where a roster name's definition is: a zip archive and its member, or a folder and a file.
struct DefLocation {
    bool zip;
    char archive[ROSTER_PATH]; // zip: the archive's path
    char member[ROSTER_PATH];  // zip: the member holding the definition
    char folder[ROSTER_PATH];  // folder: ends in a separator
    char file[ROSTER_PATH];    // folder: the definition's file name
};

// bzo -> chars/bzo/bzo.def; bzo/alt.def -> chars/bzo/alt.def; bzo.zip -> chars/bzo.zip member
// bzo.def; pack.zip:bzo.def -> chars/pack.zip member bzo.def. Names that begin with a
// separator or a drive letter keep their folder or archive path. A colon splits the name only
// when what comes before it names a zip archive, so that a drive letter stays with its path.
void Locate(const char *name, DefLocation *loc) {
    std::memset(loc, 0, sizeof *loc);
    const char *colon = std::strrchr(name, ':');
    std::string before = colon ? std::string(name, (size_t)(colon - name)) : std::string();
    std::string archive;
    // The archive before a colon is tried first, so pack.zip:bzo.def is split there. With
    // c:/x/bzo.zip the part before the colon is just the drive letter, and the name falls through
    // to the plain archive case.
    if (!before.empty() && GetFileType(before.c_str()) == FILETYPE_ZIP) {
        archive = before;
        Copy(loc->member, sizeof loc->member, colon + 1);
    } else if (GetFileType(name) == FILETYPE_ZIP) {
        archive = name;
        std::string member(name);
        // Only the last three characters are exchanged, so bzo.zip gives the member bzo.def.
        member.replace(member.size() - 3, 3, "def");
        Copy(loc->member, sizeof loc->member, member.c_str());
    }
    if (!archive.empty()) {
        loc->zip = true;
        if (AbsolutePath(archive.c_str()))
            Copy(loc->archive, sizeof loc->archive, archive.c_str());
        else
            Copy(loc->archive, sizeof loc->archive, ("chars/" + archive).c_str());
        return;
    }
    char dir[ROSTER_PATH], file[ROSTER_PATH];
    SplitPath(file, dir, name);
    // A bare name serves twice, as the folder under chars and as the file name, which gets its
    // extension further down.
    if (!dir[0]) {
        Copy(loc->folder, sizeof loc->folder, ("chars/" + std::string(name) + "/").c_str());
        Copy(file, sizeof file, name);
    } else if (AbsolutePath(dir)) {
        Copy(loc->folder, sizeof loc->folder, dir);
    } else {
        Copy(loc->folder, sizeof loc->folder, ("chars/" + std::string(dir)).c_str());
    }
    size_t n = std::strlen(file);
    // Five characters is the shortest name with something before the extension, such as a.def. The
    // length test also keeps file + n - 4 from pointing before the buffer.
    if (n < 5 || !StrNEqualNoCase(file + n - 4, ".def", 4)) StrAppendBounded(file, ".def", sizeof file);
    Copy(loc->file, sizeof loc->file, file);
}

std::string Joined(const char *name, const char *folder) {
    // The two extra bytes make room for a separator and the terminating null. JoinPath writes a C
    // string into the buffer, so the length is trimmed to what was really written.
    std::string out(std::strlen(name) + std::strlen(folder) + 2, '\0');
    JoinPath(name, folder, &out[0]);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The definition of a character read into the line's cell and the next roster entry: 1 when
// it was read or could not be opened (the cell then stays empty), 0 for a definition the engine
// refuses (its reason in the error ring).
int ReadCharacter(RosterTable &r, SelectCell *cell, int cellIndex, const char *name, double motifLocalWidth) {
    DefLocation loc;
    Locate(name, &loc);
    Stream *zip = nullptr;
    TxtParse *def = nullptr;
    std::string defPath;
    if (loc.zip) {
        defPath = loc.member;
        zip = Stream_OpenZip(loc.archive, loc.member);
        if (!zip) {
            // The stream error tells a missing member from an archive that could not be opened, so
            // the log names the right one. Neither stops the reading of the select definition.
            if (g_StreamError == STREAM_ERR_MEMBER)
                StatusLog_Printf("\n  Could not open %s in zip file: %s\n", loc.member, loc.archive);
            else
                StatusLog_Printf("\n  Error opening zip file: %s\n", loc.archive);
            return 1;
        }
        // The archive stream stays open after the definition is loaded, because the small sprites
        // are read from another member of it at the end.
        def = TP_Load(zip, 0);
        if (!def) {
            StatusLog_Printf("\n  Error reading from zip MFstream: %s:%s\n", loc.archive, loc.member);
            Stream_Close(zip);
            return 1;
        }
    } else {
        defPath = Joined(loc.file, loc.folder);
        def = TP_Open(defPath.c_str());
        if (!def) {
            StatusLog_Printf("\n  Error reading character file: %s\n", defPath.c_str());
            return 1;
        }
    }
    // Once the definition is loaded every exit must go through here, or the parser and the archive
    // stream leak. In the folder case zip is null and only the parser is freed.
    auto finish = [&](int result) {
        TP_Free(def);
        if (zip) Stream_Close(zip);
        return result;
    };

    // The entry is filled in place but not counted until r.count goes up below. Any return before
    // that leaves the roster as it was, and the next line wipes and reuses the slot.
    RosterEntry *e = &r.entries[r.count];
    if (TP_FindGroup(def, "Info") >= 0) {
        const char *value = TP_GetValue(def, "displayname");
        if (!value) value = TP_GetValue(def, "name");
        if (value) {
            // At most 46 characters; a cut quoted name keeps its closing quote.
            size_t len = std::strlen(value), n = len < ROSTER_CELL_NAME - 2 ? len : ROSTER_CELL_NAME - 2;
            std::memcpy(cell->name, value, n);
            cell->name[n] = 0;
            if (n > 0 && value[len - 1] == '"') cell->name[n - 1] = '"';
            TP_Unquote(cell->name);
        }
    }
    Copy(cell->defName, sizeof cell->defName, loc.zip ? loc.member : loc.file);
    Copy(cell->folder, sizeof cell->folder, loc.zip ? loc.archive : loc.folder);
    cell->zip = loc.zip ? 1 : 0;

    int localW = 320, localH = 240;
    if (TP_FindGroup(def, "Info") >= 0) {
        TP_GetTuple(def, "pal.defaults", "%i,%i,%i,%i", &e->defaultPalettes[0], &e->defaultPalettes[1],
                    &e->defaultPalettes[2], &e->defaultPalettes[3]);
        TP_GetTuple(def, "localcoord", "%i,%i", &localW, &localH);
    }
    // Missing or out-of-range defaults fall back to their own position. The entry was zeroed by
    // Roster_Read, so a line pal.defaults = 5 with nothing more ends as 5, 2, 3, 4.
    for (int i = 0; i < 4; ++i)
        if (e->defaultPalettes[i] < 1 || e->defaultPalettes[i] > ROSTER_PALETTES)
            e->defaultPalettes[i] = i + 1;
    // Fits the character's coordinate space to the motif's: a motif 320 wide and a character 640
    // wide give 0.5. A width of 0 or less would make no sense as a divisor and gives 1.
    cell->scale = localW > 0 ? (float)(motifLocalWidth / localW) : 1.0f;

    if (TP_FindGroup(def, "Palette keymap") >= 0) {
        for (int i = 0; i < ROSTER_PALETTES; ++i) {
            // A key that is not listed maps to palette 1 without setting a bit in the mask. A
            // listed value is clamped to 1..ROSTER_PALETTES before the shift, so a value of 3 sets
            // bit 2.
            int pal = 1;
            if (const char *v = TP_GetValue(def, CharColour_KeymapKey(i + 1))) {
                pal = NumberOf(v);
                pal = pal < 1 ? 1 : pal > ROSTER_PALETTES ? ROSTER_PALETTES : pal;
                e->paletteMask |= 1u << (pal - 1);
            }
            e->paletteKeys[i] = pal;
        }
        e->availablePalettes = e->paletteMask;
    } else {
        for (int i = 0; i < ROSTER_PALETTES; ++i)
            e->paletteKeys[i] = i + 1;
    }
    if (TP_FindGroup(def, "Arcade") >= 0) {
        TP_GetString(def, "intro.storyboard", e->introStoryboard, sizeof e->introStoryboard);
        TP_GetString(def, "ending.storyboard", e->endingStoryboard, sizeof e->endingStoryboard);
    }
    // The lookups of the sprite and of the palette keys below both read from this group, so no
    // other group may be selected between here and there.
    if (TP_FindGroup(def, "Files") < 0) {
        ErrorPrintf("Missing [Files] section in %s\n", defPath.c_str());
        return finish(0);
    }
    char sprite[ROSTER_PATH];
    if (!TP_GetString(def, "sprite", sprite, sizeof sprite)) {
        ErrorPrintf("Missing sprite parameter in %s\n", defPath.c_str());
        return finish(0);
    }
    // The cell is tied to the entry only now, when nothing can refuse the character any more;
    // until here it still counts as empty.
    cell->rosterIndex = r.count;
    // The mask is still 0 when there was no keymap, or when the keymap listed no key. The palettes
    // are then taken from the palette files named in this group: a file for colour 1 sets bit 0,
    // one for colour 12 sets bit 11.
    if (e->paletteMask == 0) {
        static_assert((int)ROSTER_PALETTES == (int)CHAR_COLOURS,
                      "a palette of the roster is a colour of the character");
        for (int n = 1; n <= ROSTER_PALETTES; ++n) {
            char key[8];
            if (CharColour_Key(n, key) && TP_GetValue(def, key)) e->paletteMask |= 1u << (n - 1);
        }
        e->availablePalettes = e->paletteMask;
    }
    Copy(e->defName, sizeof e->defName, cell->defName);
    Copy(e->folder, sizeof e->folder, cell->folder);
    e->cell = cellIndex;
    ++r.count;

    // The entry with group -1 ends the list; no count is passed along with it.
    static const SffSelect kSmallSprites[] = {{9000, 0}, {9000, 1}, {9000, 2}, {-1, 0}};
    if (loc.zip) {
        // The definition's member is closed before the sprite's member is opened on the same
        // archive stream. The sprite name is used as the member name just as written. If it cannot
        // be opened the character still counts, only without small sprites.
        Stream_CloseZipMember(zip);
        if (Stream_OpenZipMember(sprite, zip))
            cell->sprites = SFF_ReadSelectedNamed(zip, kSmallSprites, sprite);
    } else {
        std::string path = Joined(sprite, loc.folder);
        if (Stream *s = Stream_OpenFile(path.c_str(), "rb")) {
            cell->sprites = SFF_ReadSelectedNamed(s, kSmallSprites, path.c_str());
            Stream_Close(s);
        }
    }
    return finish(1);
}

enum { STAGE_ADDED, STAGE_LISTED, STAGE_UNREADABLE, STAGE_REFUSED };

// Adds a stage to the stage list unless its path is there already: STAGE_ADDED, STAGE_LISTED
// (a duplicate), STAGE_UNREADABLE (not added), or STAGE_REFUSED for a stage name the engine
// refuses (its reason in the error ring).
int AddStage(RosterTable &r, const char *path, int flags) {
    // The first listing of a path wins and keeps its flags. Characters' stages are added before
    // the extra ones, so a stage in both lists keeps the flags it got from its character.
    for (int i = 0; i < r.stageCount; ++i)
        if (std::strcmp(r.stages[i].path, path) == 0) return STAGE_LISTED;
    // No capacity check is needed because Roster_Read sizes the array for one call per entry and
    // per extra line. The slot is claimed only by the increment at the end; after an unreadable or
    // refused stage the next call clears and reuses it.
    StageListEntry *s = &r.stages[r.stageCount];
    std::memset(s, 0, sizeof *s);
    Copy(s->path, sizeof s->path, path);
    s->includeStage = flags;
    TxtParse *tp = TP_Open(s->path);
    if (!tp) return STAGE_UNREADABLE;
    if (TP_FindGroup(tp, "Info") >= 0) {
        static const struct {
            const char *key, *message;
        } kNames[2] = {{"displayname", "Error getting stage displayname for %s\n"},
                       {"name", "Error getting stage name for %s\n"}};
        // The display name is preferred, and the plain name is looked at only when that key is
        // absent. A key that is present but cannot be read refuses the stage instead of trying the
        // other one.
        for (const auto &k : kNames) {
            if (!TP_GetValue(tp, k.key)) continue;
            if (!GetRequiredString(tp, (int)sizeof s->name - 1, k.key, s->name)) {
                ErrorPrintf(k.message, s->path);
                TP_Free(tp);
                return STAGE_REFUSED;
            }
            break;
        }
    }
    TP_Free(tp);
    if (!s->name[0]) Copy(s->name, sizeof s->name, s->path);
    ++r.stageCount;
    return STAGE_ADDED;
}

} // namespace

int Select_InitCharInfo(const MatchHost *host) {
    host = MatchHost_Or(host);
    StatusLog_Printf("Initializing character info...");
    if (!Roster_Init(host)) FatalErrorf("Can't set up the character info and its pre-caching\n");
    StatusLog_Printf("OK\n");
    // A quick match needs only the empty roster with its free slots, which Roster_Append can fill;
    // neither the select definition nor the grid is touched.
    if (Host_QuickMatch(host)) return 1;
    StatusLog_Printf("Initializing select screen...");
    const std::string path = Host_SelectPath(host);
    if (!Select_LoadDef(path.c_str())) FatalErrorf("Cannot load char select data in %s\n", path.c_str());
    StatusLog_Printf("finding characters...");
    if (!Roster_Read(host)) FatalErrorf("Error finding characters/stages in %s\n", path.c_str());
    StatusLog_Printf("OK");
    StatusLog_Printf("\n");
    return 1;
}

int Roster_Init(const MatchHost *host) {
    // This also frees a loaded select definition, so Select_LoadDef must come after Roster_Init
    // and not before it.
    CharInfo_Free();
    RosterTable &r = g_runRoster;
    r.entries = (RosterEntry *)Mem_Calloc(ROSTER_FIRST_CAPACITY, (int)sizeof(RosterEntry));
    r.order.entries = (int32_t *)Mem_Calloc(ROSTER_FIRST_CAPACITY + ROSTER_ORDER_EXTRA, (int)sizeof(int32_t));
    if (!r.entries || !r.order.entries) {
        CharInfo_Free();
        ReportOutOfMemory();
        return 0;
    }
    r.capacity = ROSTER_FIRST_CAPACITY;
    r.order.entries[0] = -1;
    Char_SetControllerReader(SCtrl_Reader());
    // The cache is handed the table itself and not the entry array, which GrowRoster may move
    // later on.
    Char_CacheAttach(&r);
    return Precache_Init(Host_Precache(MatchHost_Or(host)));
}

int Roster_MakeGrid(int rows, int columns) {
    // The old grid goes before the new sizes are checked, so a refused call leaves no grid at all.
    Roster_FreeGrid();
    if (rows < 1 || columns < 1) {
        ErrorPrintf("Select grid needs at least one row and one column (rows = %i, columns = %i)\n", rows,
                    columns);
        return 0;
    }
    // Widened before the multiplication so that huge values cannot overflow int and slip under the
    // limit. 100 x 100 is exactly the limit and is accepted; 101 x 100 is refused.
    if ((long long)rows * columns > ROSTER_MAX_CELLS) {
        ErrorPrintf("Select grid of %i x %i cells is too large (at most %i cells)\n", rows, columns,
                    ROSTER_MAX_CELLS);
        return 0;
    }
    SelectCell *cells = (SelectCell *)Mem_Calloc(rows * columns, (int)sizeof(SelectCell));
    if (!cells) {
        ErrorPrintf("Out of memory\n");
        return 0;
    }
    // Index 0 is the first character of the roster, so the zeroed cells have to be marked empty
    // one by one.
    for (int i = 0; i < rows * columns; ++i)
        cells[i].rosterIndex = CELL_EMPTY;
    g_runRoster.cells = cells;
    g_runRoster.rows = rows;
    g_runRoster.columns = columns;
    return 1;
}

void Roster_FreeGrid(void) {
    // The sprites must go first: they are reached through the cells and through the row and column
    // counts that are cleared below.
    SelectScreen_Free();
    std::free(g_runRoster.cells);
    g_runRoster.cells = nullptr;
    g_runRoster.rows = g_runRoster.columns = 0;
}

int Select_LoadDef(const char *path) {
    // The earlier definition is dropped even when the new one is not found, so Roster_Read cannot
    // pick up an outdated one after a failed load.
    FreeSelectDef();
    char found[TK_PATH_MAX];
    if (!path || !path[0] || !FindDataFile(path, found, nullptr, nullptr)) {
        ErrorPrintf("Couldn't find file for selection screen: %s\n", path ? path : "");
        return 0;
    }
    g_selectDef = TP_Open(found);
    return g_selectDef != nullptr;
}

int Roster_Read(const MatchHost *host) {
    RosterTable &r = g_runRoster;
    TxtParse *tp = g_selectDef;
    if (!tp || !r.entries) {
        FreeSelectDef();
        return 0;
    }
    auto fail = [&]() {
        FreeSelectDef();
        return 0;
    };
    // Emptying the cells also frees the sprites they still hold from before, which would leak once
    // the cells are filled again.
    const int cellCount = r.cells ? r.rows * r.columns : 0;
    for (int i = 0; i < cellCount; ++i)
        EmptyCell(&r.cells[i]);

    if (TP_FindGroup(tp, "Options") < 0) {
        ErrorPrintf("Could not locate Options group.\n");
        return fail();
    }
    static const char *const kCountKeys[2] = {"arcade.maxmatches", "team.maxmatches"};
    int32_t *counts[2] = {r.arcadeMaxMatches, r.teamMaxMatches};
    for (int k = 0; k < 2; ++k) {
        const char *p = TP_GetValue(tp, kCountKeys[k]);
        // Reads a comma list from the left: 6,1,1 sets the first three groups, and the rest keep
        // the zeros CharInfo_Free left there. Numbers beyond ROSTER_ORDER_GROUPS are ignored.
        for (int i = 0; p && *p && i < ROSTER_ORDER_GROUPS; ++i) {
            counts[k][i] = NumberOf(p);
            p = std::strchr(p, ',');
            if (p) p = SkipBlanks(p + 1);
        }
    }

    if (TP_FindGroup(tp, "Characters") < 0) {
        ErrorPrintf("Could not locate Characters group.\n");
        return fail();
    }
    int row = 0, column = 0;
    for (const char *line = TP_FirstLine(tp); line; line = TP_NextLine(tp)) {
        // More lines than cells (or no grid at all): the rest of the group is not read, and no
        // cell is touched past the grid.
        if (row >= r.rows || !r.cells) break;
        // Must come before the entry's address is taken, because growing may move the array.
        if (!GrowRoster(r)) {
            ReportOutOfMemory();
            return fail();
        }
        RosterEntry *e = &r.entries[r.count];
        // The slot may hold leftovers of a line that added no entry. The boss value needs its own
        // default, since 0 is what boss=1 stores.
        std::memset(e, 0, sizeof *e);
        e->boss = -1;
        const int cellIndex = row * r.columns + column;
        SelectCell *cell = &r.cells[cellIndex];

        char name[ROSTER_PATH];
        // For bzo, stages/a.def, order=2 the name is bzo, the stage stages/a.def, and the options
        // begin at the second comma. The name alone may contain blanks, as it runs to the first
        // comma.
        const char *p = ReadRun(line, ",", name, sizeof name, false);
        if (*p == ',') p = SkipBlanks(p + 1);
        p = ReadRun(p, ", \t", e->stage, sizeof e->stage, false);
        // A named stage is put in the stage list by default. This has to be set before the options
        // are read so that includestage can still change it.
        if (e->stage[0] && !EqualNoCase(e->stage, "random")) e->includeStage = 3;
        p = SkipBlanks(p);
        if (!ReadOptions(line, p, e)) return fail();

        // A random cell takes a place in the grid but no roster entry, so r.count stays as it is.
        if (EqualNoCase(name, "randomselect")) {
            EmptyCell(cell);
            cell->rosterIndex = CELL_RANDOM;
        } else if (!ReadCharacter(r, cell, cellIndex, name, Host_MotifLocalWidth(MatchHost_Or(host)))) {
            return fail();
        }
        // The position moves on even when the character could not be read, so the following
        // characters keep their places in the grid.
        if (++column >= r.columns) {
            column = 0;
            ++row;
        }
    }

    // The extra lines are counted in a first pass to size the array. Duplicates and unreadable
    // stages make the real list shorter, never longer. At least one element is requested, so that
    // a null result can only mean that memory ran out.
    int extras = 0;
    if (TP_FindGroup(tp, "extrastages") >= 0)
        for (const char *line = TP_FirstLine(tp); line; line = TP_NextLine(tp))
            if (line[0]) ++extras;
    std::free(r.stages);
    r.stageCount = 0;
    r.stages = (StageListEntry *)Mem_Calloc(r.count + extras > 0 ? r.count + extras : 1,
                                            (int)sizeof(StageListEntry));
    if (!r.stages) {
        ReportOutOfMemory();
        return fail();
    }
    for (int i = 0; i < r.count; ++i) {
        RosterEntry *e = &r.entries[i];
        if (!e->includeStage) continue;
        int added = AddStage(r, e->stage, e->includeStage);
        if (added == STAGE_REFUSED) return fail();
        // A stage that cannot be read is no one's stage.
        if (added == STAGE_UNREADABLE) e->stage[0] = 0;
    }
    if (TP_FindGroup(tp, "extrastages") >= 0)
        for (const char *line = TP_FirstLine(tp); line; line = TP_NextLine(tp))
            if (line[0] && AddStage(r, line, 0) == STAGE_REFUSED) return fail();
    FreeSelectDef();
    return 1;
}

CharData *Select_GetCharInfo(int index) {
    if (index < 0 || index >= g_runRoster.count || !g_runRoster.entries) return nullptr;
    return g_runRoster.entries[index].cached;
}

// The select grid is not touched here; it has its own pair, SelectScreen_Free and Roster_FreeGrid.
// The zeroed match counts matter because Roster_Read writes only the groups that the definition
// lists.
void CharInfo_Free(void) {
    RosterTable &r = g_runRoster;
    std::free(r.entries);
    std::free(r.order.entries);
    std::free(r.stages);
    r.entries = nullptr;
    r.order = ArcadeOrder{};
    r.stages = nullptr;
    r.count = r.capacity = r.stageCount = 0;
    std::memset(r.arcadeMaxMatches, 0, sizeof r.arcadeMaxMatches);
    std::memset(r.teamMaxMatches, 0, sizeof r.teamMaxMatches);
    FreeSelectDef();
}

void SelectScreen_Free(void) {
    RosterTable &r = g_runRoster;
    if (!r.cells) return;
    for (int i = 0; i < r.rows * r.columns; ++i) {
        if (r.cells[i].sprites) SprSet_Free(r.cells[i].sprites);
        // Cleared so that a later call, through Roster_FreeGrid or EmptyCell, does not free the
        // same sprites again.
        r.cells[i].sprites = nullptr;
    }
}
