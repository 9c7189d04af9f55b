// Internal: the evaluation programs of compiled expressions.
//
// When an expression of more than one item is compiled (or copied, or extended), its postfix
// items are also translated into a program: a tree of steps, one per operator or reading, each
// a function that evaluates its operands (its child steps, left to right, as the items stand)
// and returns its value with its type in a register. Value types are worked out where the
// items fix them (literals, triggers that cannot give bottom, operators over those), so that a
// step over typed operands has its operator and types built in; trigger readings get steps of
// their own kind (fields of the player, positions and distances converted to local units, P2's
// values, redirected readings, the functions), and a field compared with or combined with a
// constant is one step. The program gives the same values, warnings and fatal ends in the same
// order as the items; the item list stays the expression's definition (dumps, copies) and is
// evaluated directly when there is no program, or when the stack might overflow on the way (so
// that the overflow comes where it always did).
#ifndef TK_STATELANG_EXPRPROG_H
#define TK_STATELANG_EXPRPROG_H

#include <cstdint>

#include "engine/statelang/expr.h"

struct ExprProgram;

// Builds the program of an item list (count > 0); null when the list is one the program does
// not take (a malformed list is left to the item evaluation and its fatal end).
ExprProgram *ExprProg_Build(const Expr *e);
// As ExprProg_Build, the program also holding a copy of e's item lists in its block (one
// allocation for a compiled expression): *values and *types receive the copies, which the
// expression then uses and which go with the program. Null as above, or when memory runs out.
ExprProgram *ExprProg_BuildHoldingItems(const Expr *e, ExprVal **values, uint8_t **types);
// 1 when prog holds the item lists of e (made by ExprProg_BuildHoldingItems).
int ExprProg_HoldsItems(const ExprProgram *prog, const Expr *e);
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

#endif
