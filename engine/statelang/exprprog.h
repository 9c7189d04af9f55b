// Internal: the evaluation programs of compiled expressions.
//
// When an expression of more than one item is compiled (or copied, or extended), its postfix
// items are also translated into a program: value types are worked out where the items fix
// them (literals, triggers that cannot give bottom, operators over those), trigger readings
// that are a field of the player become field loads, and a trigger or field compared with a
// constant, an operator with a constant operand and an assignment to a constant variable index
// each become one step. The program works on the one expression stack like the item list and
// gives the same values, warnings and fatal ends in the same order; the item list stays the
// expression's definition (dumps, copies) and is evaluated directly when there is no program,
// or when the stack might overflow on the way (so that the overflow comes where it always did).
#ifndef TK_STATELANG_EXPRPROG_H
#define TK_STATELANG_EXPRPROG_H

#include <cstdint>

#include "engine/statelang/expr.h"

struct ExprProgram;

// Builds the program of an item list (count > 0); null when the list is one the program does
// not take (a malformed list is left to the item evaluation and its fatal end).
ExprProgram *ExprProg_Build(const Expr *e);
void ExprProg_Free(ExprProgram *prog);
// Evaluates an item list (count > 0) item by item, as Expr_Eval does without a program.
int Expr_EvalItems(PlayerRec *p, const Expr *e, int32_t *outInt, float *outFloat);
// Most stack entries an evaluation of e ever holds above the entries below it, nested
// evaluations (redirection arguments, cond branches) included.
int ExprProg_StackNeed(const Expr *e);

// Applies operator op (and the range's following operator `next`) to the expression stack as
// the item evaluation does; 0 when the stack does not hold its operands. *skip: the next item
// was consumed.
int Expr_ApplyOp(PlayerRec *p, const Expr *e, int op, int next, int *skip);

// What the program may do with a trigger item instead of evaluating it in full.
enum {
    TRIGFAST_NONE = 0,
    TRIGFAST_INT_FIELD,   // the reading is the int at byte `offset` of the player
    TRIGFAST_FLOAT_FIELD, // the float at `offset`
    TRIGFAST_INT_PLUS,    // the int at `offset` plus `operand`
    TRIGFAST_INT_EQUALS,  // 1 when (the int at `offset` equals `operand`) is `equals`, else 0
    TRIGFAST_INT_REL,     // 1 when the int at `offset` stands in relation `op` to `operand`, else 0
    TRIGFAST_CONTACT,     // the int at `offset2` plus 1 when bit (the int at `offset`) of `operand`
                          // is set, else 0 (the move-contact counters)
    TRIGFAST_WORLD_INT,   // the int at `offset` of the world installed at the time (*world)
};
struct TrigFast {
    int kind;
    int offset, offset2;
    int32_t operand;
    int equals;
    int op; // an operator code (OP_EQ ... OP_LE)
    TrigWorld *const *world;
    // The type the trigger always pushes (EXPR_INT or EXPR_FLOAT), or -1 when it may push
    // bottom, warn or end the program, or its type depends on its arguments.
    int type;
};
// argTypes: the static types of the trigger's stack arguments (EXPR_INT, EXPR_FLOAT or -1);
// argInt: whether the one argument is an int literal, and its value.
void Trig_Describe(const TriggerItem *t, const int *argTypes, int argIsLiteral, int32_t argInt,
                   TrigFast *out);

#endif
