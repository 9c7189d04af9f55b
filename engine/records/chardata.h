// Character data: one loaded character (CharData) with the records it owns that lower
// modules read: its constants (ConstBlock), its command list (CommandList, CommandEntry,
// CommandElement) and its learned AI hints (AIHints, AIRecord). Data only (types and
// constants, no functions): the characters module fills these in (engine/characters), the
// state language reads them (the const and command triggers, the sound and hit controllers).
//
// A character is loaded once and shared by every player made from it; the character cache
// owns it. Units: a character's own numbers (constants, state-file values) are local units,
// the width of its localcoord; local -> game is gamewidth / localcoord width.
#ifndef TK_RECORDS_CHARDATA_H
#define TK_RECORDS_CHARDATA_H

#include <cstdint>

#include "engine/support/version.h"

struct StateTable;
struct AnimSet;
struct SoundSet;
struct SprSet;
struct SlotArray;

// The packed character versions (TK_VERSION_1_0 ...) and the engine's own (TK_ENGINE_VERSION):
// engine/support/version.h.

// ---------------------------------------------------------------- constants

// Constants of a character ([Data], [Size], [Velocity], [Movement]); the index
// order is the order of the constant names of the state language's const()
// trigger (CONST_COUNT entries). Each value is an int or a float by that table.
enum { CONST_COUNT = 88 };
enum {
    CONST_DATA_LIFE = 0,
    CONST_DATA_POWER = 1,
    CONST_DATA_ATTACK = 2,
    CONST_SIZE_ATTACK_Z_WIDTH_FRONT = 3,
    CONST_SIZE_ATTACK_Z_WIDTH_BACK = 4,
    CONST_DATA_AIRJUGGLE = 5,
    CONST_SIZE_ATTACK_DIST = 6,
    CONST_SIZE_PROJ_ATTACK_DIST = 7,
    CONST_DATA_DEFENCE = 8,
    CONST_DATA_FALL_DEFENCE_MUL = 9,
    CONST_DATA_LIEDOWN_TIME = 10,
    CONST_SIZE_XSCALE = 11,
    CONST_SIZE_YSCALE = 12,
    CONST_SIZE_GROUND_BACK = 13,
    CONST_SIZE_GROUND_FRONT = 14,
    CONST_SIZE_AIR_BACK = 15,
    CONST_SIZE_AIR_FRONT = 16,
    CONST_SIZE_HEIGHT = 17,
    CONST_SIZE_PROJ_DOSCALE = 18,
    CONST_SIZE_SHADOWOFFSET = 23,
    CONST_VELOCITY_JUMP_Y = 36,
    CONST_VELOCITY_JUMP_NEU_X = 37,
    CONST_MOVEMENT_AIRJUMP_NUM = 47,
    CONST_MOVEMENT_AIRJUMP_HEIGHT = 48,
    CONST_MOVEMENT_YACCEL = 55,
    CONST_MOVEMENT_STAND_FRICTION = 56,
    CONST_MOVEMENT_CROUCH_FRICTION = 57,
    CONST_DATA_SPARKNO = 58,
    CONST_DATA_GUARD_SPARKNO = 59,
    CONST_DATA_KO_ECHO = 60,
    CONST_SIZE_DRAW_OFFSET_X = 61,
    CONST_SIZE_DRAW_OFFSET_Y = 62,
    CONST_DATA_INTPERSISTINDEX = 63,
    CONST_DATA_FLOATPERSISTINDEX = 64,
};

union ConstValue {
    int32_t i;
    float f;
};

struct ConstBlock {
    ConstValue v[CONST_COUNT]; // local units
};

// ---------------------------------------------------------------- commands

// Key word bits of a command element (the same bits as a player's input history).
enum : uint32_t {
    CMDKEY_BUTTON_A = 0x10,
    CMDKEY_BUTTON_B = 0x20,
    CMDKEY_BUTTON_C = 0x40,
    CMDKEY_BUTTON_X = 0x80,
    CMDKEY_BUTTON_Y = 0x100,
    CMDKEY_BUTTON_Z = 0x200,
    CMDKEY_BUTTON_S = 0x400,
    CMDKEY_UP = 0x1000,
    CMDKEY_FORWARD = 0x2000,
    CMDKEY_DOWN = 0x4000,
    CMDKEY_BACK = 0x8000,
    CMDKEY_RELEASE = 0x10000, // "~"
    CMDKEY_HOLD = 0x20000,    // "/"
    CMDKEY_DOLLAR = 0x40000,  // "$"
    CMDKEY_N = 0x80000,
    CMDKEY_DIRECTIONS = 0x8F000,      // any direction or N: repeated-direction elements
    CMDKEY_RELEASE_TIME = 0xFFC00000u // bits 22..31: release time in units of 4 ticks
};
enum { CMDFLAG_STRICT = 1 }; // ">": nothing else between the previous element and this one
enum { CMD_MAX_ELEMENTS = 256, CMD_MAX_LABELS = 128, CMD_MAX_BUFFER_TIME = 30 };
enum { CMDKIND_COMMAND = 1, CMDKIND_RECOVERY = 2 };

struct CommandElement {
    uint32_t key;   // CMDKEY_* bits
    uint32_t flags; // CMDFLAG_*
};

struct CommandEntry {
    CommandElement *elements; // owned, elementCount entries
    int32_t elementCount;     // 1 .. CMD_MAX_ELEMENTS
    int32_t time;             // ticks allowed for the whole motion
    int32_t bufferTime;       // ticks the command stays active once recognised (<= 30)
    int32_t labelId;          // shared by the commands of one name; 0 for "recovery"
    int32_t kind;             // CMDKIND_*
};

struct CommandList {
    CommandEntry *entries; // one per [Command] group, in file order
    char **names;          // each command's name without its quotes, owned
    int32_t count;
    int32_t labelCount; // the label counter after reading (starts at 1)
};

// ---------------------------------------------------------------- learned AI hints

// A running statistic: mean, smallest and largest value, mean deviation. A first
// observation v is {v, v, v, 0}.
struct AIStat {
    float mean;
    int32_t min, max;
    float dev;
};

// A state that a state was entered from.
struct AILink {
    int32_t stateno, statetype, movetype, ctrl;
};

// Ticks, dx and dy at one moment of a move.
struct AIMoment {
    AIStat ticks, dx, dy;
};

// Extent of boxes seen: smallest left and top, largest right and bottom (each statistic's
// mean holds the running extreme while a record is filled). left.mean at AI_NOTHING_SEEN:
// no box seen.
struct AIExtent {
    AIStat left, top, right, bottom;
};

enum { AI_MAX_LINKS = 32, AI_MAX_LABELS = 9, AI_CONTACT_KINDS = 3 };
#define AI_NOTHING_SEEN (-3.4028235e38f)

// What the AI learned of one state (1204 bytes in the hints file). Positions are relative
// to where the player was and how it faced when it entered the state: dx along the
// facing, dy downward. Contact kinds: 0 none, 1 guarded, 2 hit.
struct AIRecord {
    AILink links[AI_MAX_LINKS];           // 0: states entered from, distinct by state number
    int32_t linkCount;                    // 512: 0 .. AI_MAX_LINKS
    int32_t stateno;                      // 516: the record's key
    int32_t statetype;                    // 520
    int32_t labels[AI_MAX_LABELS + 1];    // 524: command labels that led in, ended by -1
    AIStat activeTicks;                   // 564: ticks until the attack became active
    AIStat activeDx, activeDy;            // 580, 596: position at that moment
    AIMoment attackEnd[AI_CONTACT_KINDS]; // 612: last tick the attack was active
    AIExtent attackBoxes;                 // 756: Clsn1 extent
    AIExtent hurtBoxes;                   // 820: Clsn2 extent
    int32_t hitFlags;                     // 884: of the move's HitDef
    int32_t guardFlags;                   // 888
    int32_t hitAttr;                      // 892
    int32_t reversalAttr;                 // 896: of its ReversalDef, 0 none
    AIStat damage;                        // 900: damage dealt in one performance
    AIMoment ctrlBack[AI_CONTACT_KINDS];  // 916: control returned
    AIMoment leave[AI_CONTACT_KINDS];     // 1060: the player left the move
};
static_assert(sizeof(AIRecord) == 1204, "learned record layout");

enum { AI_LIST_GROUND = 0, AI_LIST_AIR = 1 };
enum { AI_GROUND_CAPACITY = 80, AI_AIR_CAPACITY = 40 };

// Learned records of a character or a player: list 0 holds the records of stand and crouch
// states, list 1 those of air states (AIRecord elements keyed (0, state number)); the
// summary holds the hurt-box extents of the states 0, 20, 11 and 50 in that order (only the
// means are used).
struct AIHints {
    SlotArray *lists[2];
    AIExtent summary[4];
};
static_assert(sizeof(AIExtent) * 4 == 256, "hints summary layout");

// ---------------------------------------------------------------- character

enum { CHAR_NAME_SIZE = 48, CHAR_AIFILE_SIZE = 512, CHAR_QUOTE_COUNT = 100 };

// One loaded character (owned by the character cache).
struct CharData {
    char name[CHAR_NAME_SIZE];        // [Info] name
    char displayname[CHAR_NAME_SIZE]; // [Info] displayname, else the name
    char author[CHAR_NAME_SIZE];      // [Info] author, empty when absent
    // [Info] localcoord: width (the coordinate scale; 0 reads as 320), height, and
    // (width - 1) / 2, (height - 1) / 2 computed in integers.
    double localcoordW, localcoordH, localcoordHalfW, localcoordHalfH;
    int32_t versiondate;   // packed ([Info] versiondate), 0 when absent or invalid
    uint32_t tarkoversion; // packed, see TK_VERSION_*; 0 when absent or invalid
    int32_t rosterIndex;   // roster entry that owns the character (set by the cache)
    ConstBlock consts;     // the constants as read from the constants file
    CommandList commands;  // the command file's commands
    StateTable *states;    // states of the state files, the command file and the common states
    SprSet *sprites;       // sprite archive with the palettes added at load
    AnimSet *anims;
    double soundVolume;                // [Data] volumescale, default 100
    SoundSet *sounds;                  // null when sound is off or there is no sound key
    char aiFileName[CHAR_AIFILE_SIZE]; // [Files] ai as written, empty when absent
    AIHints aiHints;
    char *quotes[CHAR_QUOTE_COUNT]; // [Quotes] victory0 .. victory99, owned, null when absent
    int32_t quoteCount;
    int trigExprCount; // expressions compiled on trigger lines while the states were read
    int exprCount;     // all expressions compiled while the states were read
    int luaRef;        // Lua table reference, 0 none
    // What the state language reads besides: the size.xscale and size.yscale constants, and
    // the command labels as the command trigger looks them up: count, label texts
    // (commands.names, not owned here) and the label id of each (owned).
    float xscale, yscale;
    int cmdCount;
    char **cmdLabels;
    int *cmdIndex;
    int serial; // identity used for the already-hit flags
};

#endif
