// State language: expressions, trigger items and trigger evaluation.
//
// A state file's values (trigger conditions, controller and statedef
// parameters) are infix texts compiled once, while the character loads (on the
// main thread or the pre-caching thread), into an Expr: a short list of postfix
// items. Evaluation runs on the main thread only, on one global expression
// stack of EXPR_STACK_SIZE typed entries that nested evaluations share.
//
// Compile failures return 0 and leave the reason in the library error text
// (and, for trigger errors, a line in the error ring); nothing here ends the
// program while compiling. Run-time problems are player warnings after which
// evaluation goes on with a fixed substitute; a malformed expression, a stack
// overflow and an operator type mismatch at run time are fatal.
#ifndef TK_STATELANG_EXPR_H
#define TK_STATELANG_EXPR_H

#include <cstdint>

struct FightRec;
struct PlayerRec;
struct CharData;
struct TriggerItem;
struct SlotArray;

// ---------------------------------------------------------------- Expr

// One postfix item's value: an int or float literal, an operator code or a
// trigger item (owned by the Expr).
union ExprVal {
    int32_t i;
    float f;
    TriggerItem *trig;
};

// Item types.
enum { EXPR_INT = 0, EXPR_FLOAT = 1, EXPR_OPER = 2, EXPR_TRIG = 3 };
// Value types on the stack and evaluation results (bottom is "no value").
enum { EXPR_BOTTOM = 4 };

enum { EXPR_MAX_ITEMS = 128, EXPR_STACK_SIZE = 128, EXPR_OPSTACK_SIZE = 64 };
// Deepest nesting of brackets, trigger arguments and redirections in one text.
enum { EXPR_MAX_NESTING = 64 };
// Longest identifier (trigger name, redirection keyword).
enum { TRIG_MAX_IDENT = 255 };

// Operator codes (the item value of an EXPR_OPER item).
enum {
    OP_EQ = 1,
    OP_NE = 2,
    OP_GT = 3,
    OP_LT = 4,
    OP_GE = 5,
    OP_LE = 6,
    OP_RANGE_OO = 7,  // (lo,hi)
    OP_RANGE_OC = 8,  // (lo,hi]
    OP_RANGE_CO = 9,  // [lo,hi)
    OP_RANGE_CC = 10, // [lo,hi]
    OP_AND = 11,
    OP_OR = 12,
    OP_NOT = 13,
    OP_XOR = 14,
    OP_POW = 15,
    OP_BAND = 16,
    OP_BOR = 17,
    OP_BXOR = 18,
    OP_NEG = 19,
    OP_ASSIGN_VAR = 20,
    OP_ASSIGN_FVAR = 21,
    OP_BNOT = 22,
    OP_ADD = 23,
    OP_SUB = 24,
    OP_MUL = 25,
    OP_DIV = 26,
    OP_MOD = 27,
    OP_LPAREN = 28,
    OP_RPAREN = 29,
};

struct ExprProgram;

// count: 0 empty; -1 a single literal held inline (values.one, types.one);
// n > 0 the number of items in the two owned arrays.
// program: how the evaluation runs the items, made from them whenever this module builds or
// changes an item list, and owned with them (null: the items are evaluated one by one, as for
// an Expr filled in by hand). Moving an Expr by value moves it along with the arrays.
struct Expr {
    union {
        ExprVal one;
        ExprVal *items;
    } values;
    union {
        uint8_t one;
        uint8_t *items;
    } types;
    int32_t count;
    ExprProgram *program;
};

// Compile kinds.
enum { EXPR_KIND_ANY = 0, EXPR_KIND_INT = 1, EXPR_KIND_FLOAT = 2 };

// Compiles text into target (null text: 1, target untouched). On success the
// character's exprCount rises by one. end (optional) receives where parsing
// stopped; when it is wanted the expression also stops at a top-level ",", ")"
// or "]". The target's previous arrays are not freed.
int Expr_Compile(const char *text, Expr *target, CharData *chr, const char **end, int kind);
// Core of the compiler: writes at most maxItems postfix items; number written, 0 on failure.
int Expr_Parse(const char *text, ExprVal *vals, uint8_t *types, CharData *chr, int maxItems, const char **end,
               int kind);

// 1 int result, 2 float result, 3 bottom, 0 malformed.
int Expr_Eval(PlayerRec *p, const Expr *e, int32_t *outInt, float *outFloat);
int32_t Expr_EvalInt(PlayerRec *p, const Expr *e, int warn);
float Expr_EvalFloat(PlayerRec *p, const Expr *e);
int Expr_EvalBool(PlayerRec *p, const Expr *e);

void Expr_Free(Expr *e);
void ExprSet_Free(SlotArray *set);
// A constant, after what the expression held is freed. In line: the controller readers set the
// default of every parameter, and most targets hold no item list.
inline void Expr_SetInt(Expr *e, int32_t v) {
    if (e->count > 0) Expr_Free(e);
    e->program = nullptr;
    e->values.items = nullptr;
    e->types.items = nullptr;
    e->values.one.i = v;
    e->types.one = EXPR_INT;
    e->count = -1;
}
inline void Expr_SetFloat(Expr *e, float v) {
    if (e->count > 0) Expr_Free(e);
    e->program = nullptr;
    e->values.items = nullptr;
    e->types.items = nullptr;
    e->values.one.f = v;
    e->types.one = EXPR_FLOAT;
    e->count = -1;
}
// Copy, MulFloat and Halve run while a character loads: an allocation failure
// sets the out-of-memory flag, leaves the reason in the library error text
// ("Uh-oh. Alloc error", "Can't realloc memory.") and returns 0, so the load
// fails instead of the program ending; 1 on success. A failed Copy leaves dst
// empty; a failed MulFloat or Halve leaves e as it was.
int Expr_Copy(Expr *dst, const Expr *src);
int Expr_MulFloat(Expr *e, float factor);
int Expr_Halve(Expr *e);
// Writes a description of e into the library error text.
void Expr_Dump(const Expr *e, PlayerRec *p);

// The expression stack. Push beyond EXPR_STACK_SIZE is fatal
// ("Expression stack overflow."); pop returns 0 on an empty stack.
struct ExprStackEntry {
    ExprVal v;
    uint8_t type; // EXPR_INT, EXPR_FLOAT or EXPR_BOTTOM
};
void ExprStack_Push(ExprVal v, int type);
int ExprStack_Pop(ExprVal *v, int *type);
int ExprStack_Depth(void); // number of entries in use

// ---------------------------------------------------------------- triggers

// Redirections.
enum {
    REDIR_NONE = 0,
    REDIR_PARENT = 1,
    REDIR_ROOT = 2,
    REDIR_HELPER = 3,
    REDIR_TARGET = 4,
    REDIR_PARTNER = 5,
    REDIR_ENEMY = 6,
    REDIR_ENEMYNEAR = 7,
    REDIR_PLAYERID = 8,
};

// Comparison forms carried by a trigger (cmpOp).
enum {
    CMP_EQ = 0,
    CMP_NE = 1,
    CMP_GT = 2,
    CMP_GE = 3,
    CMP_LT = 4,
    CMP_LE = 5,
    CMP_RANGE_CC = 10,
    CMP_RANGE_CO = 11,
    CMP_RANGE_OC = 12,
    CMP_RANGE_OO = 13,
};

// Trigger codes.
enum {
    TRIG_TIME = 0,
    TRIG_ANIMTIME = 1,
    TRIG_ANIMELEM = 2,
    TRIG_ANIM = 3,
    TRIG_POS = 4,
    TRIG_SCREENPOS = 5,
    TRIG_VEL = 6,
    TRIG_TIMEMOD = 7,
    TRIG_P2DIST = 8,
    TRIG_P2BODYDIST = 9,
    TRIG_P2LIFE = 10,
    TRIG_FRONTEDGEDIST = 11,
    TRIG_BACKEDGEDIST = 12,
    TRIG_LIFE = 15,
    TRIG_LIFEMAX = 16,
    TRIG_POWER = 17,
    TRIG_POWERMAX = 18,
    TRIG_ALIVE = 19,
    TRIG_COMMAND = 20,
    TRIG_CAMERAPOS = 21,
    TRIG_CAMERAZOOM = 22,
    TRIG_AILEVEL = 25,
    TRIG_HITCOUNT = 30,
    TRIG_UNIQHITCOUNT = 31,
    TRIG_MOVEHIT = 32,
    TRIG_MOVEGUARDED = 33,
    TRIG_MOVECONTACT = 34,
    TRIG_MOVEREVERSED = 35,
    TRIG_INGUARDDIST = 36,
    TRIG_STATENO = 40,
    TRIG_PREVSTATENO = 41,
    TRIG_P2STATENO = 42,
    TRIG_STATETYPE = 43,
    TRIG_P2STATETYPE = 44,
    TRIG_MOVETYPE = 45,
    TRIG_P2MOVETYPE = 46,
    TRIG_CTRL = 47,
    TRIG_HITDEFATTR = 48,
    TRIG_RANDOM = 51,
    TRIG_NUMPROJ = 60,
    TRIG_PROJHIT = 62,
    TRIG_PROJGUARDED = 63,
    TRIG_PROJCONTACT = 64,
    TRIG_NAME = 90,
    TRIG_P2NAME = 91,
    TRIG_P3NAME = 92,
    TRIG_P4NAME = 93,
    TRIG_AUTHORNAME = 94,
    TRIG_NUMPARTNER = 95,
    TRIG_NUMENEMY = 96,
    TRIG_ID = 97,
    TRIG_FACING = 99,
    TRIG_HITFALL = 100,
    TRIG_HITSHAKEOVER = 101,
    TRIG_HITOVER = 102,
    TRIG_HITVEL = 103,
    TRIG_HITPAUSETIME = 104,
    TRIG_CANRECOVER = 105,
    TRIG_PALNO = 107,
    TRIG_WINPERFECT = 108,
    TRIG_WIN = 109,
    TRIG_LOSE = 110,
    TRIG_DRAWGAME = 111,
    TRIG_MATCHOVER = 112,
    TRIG_GAMETIME = 113,
    TRIG_ROUNDNO = 114,
    TRIG_ROUNDSTATE = 115,
    TRIG_MATCHNO = 116,
    TRIG_ROUNDSEXISTED = 117,
    TRIG_TEAMSIDE = 120,
    TRIG_TEAMMODE = 121,
    TRIG_ISHOMETEAM = 122,
    TRIG_NUMEXPLOD = 150,
    TRIG_NUMTARGET = 160,
    TRIG_GETHITVAR = 180,
    TRIG_CONST = 181,
    TRIG_STAGEVAR = 182,
    TRIG_TICKSPERSECOND = 190,
    TRIG_ISHELPER = 201,
    TRIG_NUMHELPER = 202,
    TRIG_PARENTDIST = 203,
    TRIG_ROOTDIST = 204,
    TRIG_STANDBY = 205,
    TRIG_GAMEWIDTH = 210,
    TRIG_GAMEHEIGHT = 211,
    TRIG_SCREENWIDTH = 212,
    TRIG_SCREENHEIGHT = 213,
    TRIG_BACKEDGE = 214,
    TRIG_FRONTEDGE = 215,
    TRIG_LEFTEDGE = 216,
    TRIG_RIGHTEDGE = 217,
    TRIG_TOPEDGE = 218,
    TRIG_BOTTOMEDGE = 219,
    TRIG_PI = 300,
    TRIG_E = 301,
    TRIG_IFELSE = 305,
    TRIG_LOG = 310,
    TRIG_SIN = 320,
    TRIG_COS = 321,
    TRIG_TAN = 322,
    TRIG_ASIN = 323,
    TRIG_ACOS = 324,
    TRIG_ATAN = 325,
    TRIG_EXP = 326,
    TRIG_LN = 327,
    TRIG_ABS = 328,
    TRIG_FLOOR = 329,
    TRIG_CEIL = 330,
    TRIG_ANIMELEMTIME = 331,
    TRIG_ANIMEXIST = 332,
    TRIG_SELFANIMEXIST = 333,
    TRIG_PLAYERIDEXIST = 334,
    TRIG_ISHELPER_ID = 335,
    TRIG_NUMHELPER_ID = 336,
    TRIG_PROJHITTIME = 337,
    TRIG_PROJGUARDEDTIME = 338,
    TRIG_PROJCONTACTTIME = 339,
    TRIG_NUMPROJID = 340,
    TRIG_NUMEXPLOD_ID = 341,
    TRIG_NUMTARGET_ID = 342,
    TRIG_VAR = 343,
    TRIG_FVAR = 344,
    TRIG_SYSVAR = 345,
    TRIG_SYSFVAR = 346,
    TRIG_PROJCANCELTIME = 347,
    TRIG_ANIMELEMNO = 348,
    TRIG_CONST240P = 349,
    TRIG_CONST480P = 350,
    TRIG_CONST720P = 351,
    TRIG_COND = 400,
};

// One compiled trigger (an EXPR_TRIG item, owned by its Expr).
struct TriggerItem {
    Expr redirArg; // redirection argument, or its default as an inline int
    int32_t code;
    int32_t redirect; // REDIR_*
    int32_t cmpOp;    // CMP_*
    int32_t isFloat;  // 1 when the trigger pushes a float
    int32_t operand;  // selector or lower bound (see the trigger compiler)
    int32_t operand2; // upper bound of a range
    int32_t param;
    int32_t value;
    float fOperand, fOperand2; // bounds when isFloat is set
    void *data;                // comparison string (char*), or Expr[3] of cond
    int32_t inArena;           // 1: the item belongs to a state table's arena
};

// Compiles the trigger at text (first character of an identifier) into the
// arrays: its argument items, then one trigger item. Items written, 0 on failure.
int Trig_Compile(const char *text, CharData *chr, ExprVal *vals, uint8_t *types, int room, const char **end);
// The stack arguments a trigger takes (in line: the compiler and the program builder ask it of
// every trigger item).
inline int Trig_ArgCount(int code) {
    if (code >= TRIG_SIN && code <= TRIG_CONST720P) return 1;
    if (code == TRIG_LOG) return 2;
    if (code == TRIG_IFELSE) return 3;
    return 0;
}
// The trigger names the compiler accepts, in table order (index from 0; null
// past the last). *prefix (optional) is set to 1 for the names that take a
// suffix (win, lose, projhit, projguarded, projcontact), 0 otherwise.
const char *Trig_Name(int index, int *prefix);
// Reads a comparison form at text into item; 1 read, 0 none, -1 malformed.
int Trig_ParseCompare(const char *text, TriggerItem *item, const char **end);
void TrigItem_Free(TriggerItem *item);
// Deep copy (src into a fresh dst, which keeps its own inArena); 0 after an
// allocation failure ("Out of memory while attempting trigcpy" in the library
// error text, dst owns nothing).
int TrigItem_Copy(const TriggerItem *src, TriggerItem *dst);
int Trig_IsStringStageVar(const TriggerItem *item);
// Trigger-array test of a controller: lines keyed (-1, n) for triggerall and
// (g, n) for the numbered groups 0 .. groupCount-1, lying in slot order: the
// triggerall lines, then each group's in turn from its line 0 (a group that does
// not start there where it is due ends the program).
int TrigGroups_Test(SlotArray *lines, PlayerRec *p, int groupCount);
// Finds the command label at text (after the opening quote) among the
// character's labels (at most 63 characters, compared with case).
int Cmd_FindLabel(const char *text, int *cmdIndex, CharData *chr, const char **end);

// The constant names of const(...): CONST_COUNT entries.
const char *Const_Name(int index);
int Const_IsFloat(int index);
int Const_IsScaled(int index);
int Const_Lookup(const char *lowerName, int *index, int *isFloat);

// Get-hit fields of gethitvar(...) (36 fields).
int GetHitVar_Lookup(const char *name, int oldNames, int *index, int *isFloat);
int GetHitVar_Get(const PlayerRec *p, int index, int32_t *outInt, float *outFloat, int *isFloat,
                  int *converted);

// ---------------------------------------------------------------- evaluation

// The next number of the fight's random source (the match's generator); 0 without one.
int Trig_Rand(FightRec *fight);

// Pops the trigger's stack arguments and pushes exactly one value.
void Trig_Eval(PlayerRec *p, const TriggerItem *item);
// Pop one trigger argument: 1 int, 2 float, 3 bottom. An empty stack is fatal.
int TrigArg_PopInt(PlayerRec *p, int32_t *out);
int TrigArg_PopFloat(PlayerRec *p, float *out);

// Player relations of step 2 of trigger evaluation.
PlayerRec *Trig_P2(PlayerRec *p);
PlayerRec *Trig_P3(PlayerRec *p);
PlayerRec *Trig_P4(PlayerRec *p);
double Trig_TopEdge(const FightRec *fight);
// The camera position as a 2D vector of scale 1.0 (for the script interface).
struct ScaledVec;
void Camera_GetPos(const FightRec *fight, ScaledVec *out);
double Trig_BottomEdge(const FightRec *fight);

#endif
