// State language: state definitions (the reader of state files) and the message texts of the
// clipboard controllers. Which table a player runs (custom states) is the player's
// (engine/characters/player.h).
//
// A character's behaviour is a table of states: each [Statedef n] group of a state file with
// its entry settings, followed by the [State n, label] groups of its controllers. The
// character loader reads the first state file with State_ReadAll and the others with
// State_ReadMore (on the main thread or the pre-caching thread). The controllers' own part of
// a [State] group (its type, triggers and parameters) is read by the controllers' code, which
// the loader hands to the reader (SCtrlReader); the state runner and the controllers' run-time
// code live with the players (engine/characters/sctrl).
//
// Reading failures put their reason in the error ring and make the load fail; nothing here
// ends the program while reading. At run time bad values are player warnings.
#ifndef TK_STATELANG_STATEDEF_H
#define TK_STATELANG_STATEDEF_H

#include <cstdint>

#include "engine/records/hitdef.h"    // StateOwner
#include "engine/records/playerrec.h" // the state, move and physics kinds
#include "engine/statelang/expr.h"

struct PlayerRec;
struct CharData;
struct SlotArray;
struct TxtParse;
struct SCtrlReader;

// Most controllers one state may hold (the size of the player's counter block).
enum { STATE_MAX_CONTROLLERS = 512 };
// Longest statedef group name the reader takes.
enum { STATEDEF_MAX_NAME = 63 };

// The states of one character: StateDef records keyed (state number, 0). When a number is
// defined twice the lookup finds the definition stored first.
struct StateTable {
    SlotArray *defs;
    struct SLArena *arena;          // where the compiled states' records come from (null: the heap)
    const SCtrlReader *controllers; // the controllers' reader the table was read with
};

// Where a controller was read: its statedef and the line of its group header.
struct SCtrlSource {
    struct StateDef *def;
    int line; // line of the group's header in its file (from 1)
};

// One controller of a state: its triggers, its settings, its type code and what its type reads.
struct StateController {
    SlotArray *triggers; // Expr keyed (-1, line) for triggerall, (group, line) for trigger1..N,
                         // in slot order: the triggerall lines, then each group's (TrigGroups_Test)
    int groupCount;      // numbered trigger groups
    int persistent;      // default 1
    int ignorehitpause;  // default 0
    int type;            // the controller type code
    Expr e[6];           // E1..E6
    void *params;        // the per-type record of the types that have one, owned
    SCtrlSource *source; // null when line numbers are not kept
    int paramsInArena;   // 1: params belongs to the state table's arena
    int sourceInArena;   // 1: source belongs to the state table's arena
};

struct StateDef;

// What the reader hands to the controllers' code (engine/characters/sctrl fills one record,
// SCtrl_Reader): every [State n, label] group that follows a statedef, and every controller a
// table releases.
struct SCtrlReader {
    // Reads the current group of tp into a new controller added to def's controller array
    // under (type code, position): 1, or 0 with the reason in the error ring.
    int (*read)(TxtParse *tp, StateDef *def, int position, CharData *chr);
    // Releases what a controller holds (the record itself belongs to its array).
    void (*release)(StateController *c);
};

struct StateDebugInfo {
    int line; // line of the statedef's group header in its file (from 1)
};

struct StateDef {
    SlotArray *controllers; // StateController keyed (type code, position), in file order
    StateType type;         // default Stand
    MoveType movetype;      // default Idle
    Physics physics;        // default None
    Expr juggle;            // default -1 (keep)
    Expr facep2;            // default 0
    Expr hitdefpersist;
    Expr hitcountpersist;
    Expr movehitpersist;
    int sprprioritySet;
    Expr sprpriority;
    Expr velset[2]; // default the lowest float each (keep)
    Expr ctrl;      // default -1 (keep)
    Expr anim;      // default -1 (keep)
    Expr poweradd;  // default 0
    StateDebugInfo *debugInfo;
    int debugInfoInArena; // 1: debugInfo belongs to the table's arena
};

// Handed to every controller executor: the players a controller of this player acts on.
struct PlayerRelations {
    PlayerRec *p2;         // the opponent (none in a game type beginning with m)
    PlayerRec *powerOwner; // whose power PowerAdd and the like change
    PlayerRec *partner;    // tag partner of a root player in a match slot (1-3, 2-4)
    PlayerRec *parent;     // helpers: the parent while it is the one recorded and active
    PlayerRec *root;       // helpers: the root player
};

// The engine keeps the line numbers of statedefs and controllers for its warnings (start-up
// switches it on; it is on by default). Read while state files load.
void State_SetKeepLineNumbers(int on);
int State_KeepLineNumbers(void);
// The records of the states a table reads (compiled expressions, trigger items, controllers'
// arrays and parameter records, line numbers) are carved from blocks of the table's, released
// with it (on by default); off: each record comes from the heap on its own, as records made
// outside a reading do. The states read are the same either way. Read when a table is made.
void State_SetUseArena(int on);

// Reads every statedef of tp into a new table, the controllers through `controllers`; null
// (the reason in the error ring) when a group is refused.
StateTable *State_ReadAll(TxtParse *tp, CharData *chr, const SCtrlReader *controllers);
// Adds the statedefs of tp to a table (with the table's controller reader). 1 or 0.
int State_ReadMore(TxtParse *tp, StateTable *table, CharData *chr);
// Reads the settings and controller groups of the statedef whose header is the current
// group of tp (number: the state number). 1 or 0.
int State_ReadStatedef(const char *header, int number, StateDef *def, TxtParse *tp, CharData *chr,
                       const SCtrlReader *controllers);
void State_FreeTable(StateTable *table);
// The statedef of a state number, or null.
StateDef *State_Find(StateTable *table, int number);

// ---------------------------------------------------------------- message texts

enum { MSGFMT_MAX_PARAMS = 6, MSGFMT_MAX_WIDTH = 1024, MSGFMT_RENDER_SIZE = 4096 };

struct MsgFormat {
    int pos[MSGFMT_MAX_PARAMS]; // output position of each parameter's specifier
    int len[MSGFMT_MAX_PARAMS]; // length of each specifier
    int16_t count;
    uint8_t kind[MSGFMT_MAX_PARAMS]; // 1 int, 2 float
    char text[1];                    // the output text (NUL-terminated), allocated with the block
};

// Kind of the specifier at text ("%..."): 1 int (d, i), 2 float (e f g E F G), 3 "%%",
// 0 invalid; *len its length. Width and precision above MSGFMT_MAX_WIDTH are invalid.
int MsgFmt_ParseSpec(const char *text, int *len);
// A new block (free() it), or null after a message in the error ring.
MsgFormat *MsgFmt_Parse(const char *value);
// Renders the text with the values of up to six expressions (evaluated for p in their own
// type) into out (MSGFMT_RENDER_SIZE characters, always terminated). Every piece is bounded
// by the room left.
void MsgFmt_Render(const MsgFormat *fmt, PlayerRec *p, const Expr *params, char *out);

#endif
