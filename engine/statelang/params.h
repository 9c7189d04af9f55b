// State language: controller parameter readers.
//
// Typed parameter lists, argument lists of function-like triggers, and the
// fixed vocabularies of state files (position types, special flags, hit
// attributes, hit flags, sound references). The readers only return results;
// callers print their own messages. Compile errors leave their message in the
// library error text.
#ifndef TK_STATELANG_PARAMS_H
#define TK_STATELANG_PARAMS_H

#include <cstdint>

#include "engine/statelang/expr.h"
#include "engine/support/txtparse.h"

struct TxtParse;

// The no-value float of velocity and position components (lowest float).
#define PARAM_NOVALUE_FLOAT (-3.4028235e38f)
// Unset int parameter marker.
#define PARAM_NOVALUE_INT ((int32_t)0x80000000)

// Formats: one letter per value ("f" float, "i" int, "n" any), optionally ":"
// and the characters that may end the last value ("n:)").

// key of the current group of tp: the target becomes the inline default, then
// the key's value (when present) is compiled over it. 1, or 0 on a compile failure.
int Param_ReadInt(const TxtKey &key, TxtParse *tp, Expr *target, CharData *chr, int32_t def);
int Param_ReadFloat(const TxtKey &key, TxtParse *tp, Expr *target, CharData *chr, float def);
// The same for a value found already (null: the key is absent).
int Param_CompileInt(const char *value, Expr *target, CharData *chr, int32_t def);
int Param_CompileFloat(const char *value, Expr *target, CharData *chr, float def);
// Reads up to strlen(letters) values into targets[i] (a null target: compiled
// and checked, kept nowhere). Number of values read; *end (optional) the
// position after the last value read, past blanks.
int Param_ReadList(const char *text, const char *fmt, CharData *chr, const char **end, Expr *const *targets);
// Argument items of a function-like trigger, straight into the item arrays;
// *itemCount receives the number of items written.
int Param_ReadArgItems(const char *text, const char *fmt, CharData *chr, const char **end, ExprVal *vals,
                       uint8_t *types, int room, int *itemCount);
// The three branches of cond into a new array of three Expr (*out); number
// compiled (the array is freed unless all three compiled).
int Param_ReadCondArgs(const char *text, CharData *chr, const char **end, Expr **out);
// "x, y" float expressions, either may be N (no value). 1 when the whole text was used.
int Param_ReadVelPair(Expr *x, const char *text, Expr *y, CharData *chr);
// Optional leading F (mark 1, fight sounds) or S (mark 0, own sounds), then the value(s).
int Param_ReadSoundValue(const char *text, int *mark, Expr *target, CharData *chr);
int Param_ReadSoundPair(const char *text, int *mark, Expr *group, Expr *number, CharData *chr);

// Position types: 0 p1, 1 front, 2 back, 3 left, 4 right, 5 p2, -1 none, -2 unknown.
enum {
    POSTYPE_P1 = 0,
    POSTYPE_FRONT = 1,
    POSTYPE_BACK = 2,
    POSTYPE_LEFT = 3,
    POSTYPE_RIGHT = 4,
    POSTYPE_P2 = 5,
    POSTYPE_NONE = -1,
    POSTYPE_BAD = -2
};
int PosType_Parse(const char *text);
// AssertSpecial names: group 0 match-wide, 1 the player's own; 0 for an unknown name.
int SpecialFlag_Parse(const char *text, int *group, int *number);

// Hit attribute bits.
enum {
    HA_S = 1,
    HA_C = 2,
    HA_A = 4,
    HA_NA = 8,
    HA_SA = 16,
    HA_HA = 32,
    HA_NT = 64,
    HA_ST = 128,
    HA_HT = 256,
    HA_NP = 512,
    HA_SP = 1024,
    HA_HP = 2048,
    HA_STATES = 7,
    HA_CLASSES = 4088,
};
// Attribute bits of text, -1 when malformed; *end (optional) the first character not used.
int Hit_ParseAttr(const char *text, const char **end);
// Hit flag bits (hitflag, guardflag).
int Hit_ParseFlags(const char *text);
// "%i,%i" of key (first preset to -1); the number of values read, 0 when absent.
int Param_ReadIntPair(int *first, int *second, TxtParse *tp, const char *key);

// First letter of a value, upper-cased (0 for an empty value or none); skips blanks.
char Param_Letter(const char *value);

#endif
