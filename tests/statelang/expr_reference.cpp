// Expression and trigger evaluation as they stood before expressions got evaluation programs,
// kept as the reference that the programs must match (every name in namespace exprref): the
// item-by-item evaluator and the trigger readings. Changes: the enclosing namespace, and the
// operator table and helpers the evaluator used copied from the compiler's file.
#include "tests/statelang/expr_reference.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/records/playerrec.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_report.h"
#include "engine/statelang/sl_stack.h"

namespace exprref {

namespace {

// One row per operator code. ApplyOp consults a row when a float reaches an operator.
struct OpInfo {
    // A higher number binds tighter: * has 12, + has 11 and || has 1.
    int prec;
    int rightAssoc;
    // A range counts three: the tested value, the low bound and the high bound. The = or != that
    // follows it is not counted.
    int operands;
    // Set for &, |, ^, ~ and %. ApplyOp ends the program when one of these meets a float operand.
    int intOnly;
};

// Indexed directly by operator code, so rows must stay in code order. A row moved or dropped would
// give later operators the flags of a neighbour.
const OpInfo kOps[30] = {
    {0, 0, 0, 0},  // 0 unused
    {8, 0, 2, 0},  // 1 =
    {8, 0, 2, 0},  // 2 !=
    {10, 0, 2, 0}, // 3 >
    {10, 0, 2, 0}, // 4 <
    {10, 0, 2, 0}, // 5 >=
    {10, 0, 2, 0}, // 6 <=
    {9, 0, 3, 0},  // 7 (lo,hi)
    {9, 0, 3, 0},  // 8 (lo,hi]
    {9, 0, 3, 0},  // 9 [lo,hi)
    {9, 0, 3, 0},  // 10 [lo,hi]
    {3, 0, 2, 0},  // 11 &&
    {1, 0, 2, 0},  // 12 ||
    {14, 1, 1, 0}, // 13 !
    {2, 0, 2, 0},  // 14 ^^
    {13, 0, 2, 0}, // 15 **
    {6, 0, 2, 1},  // 16 &
    {4, 0, 2, 1},  // 17 |
    {5, 0, 2, 1},  // 18 ^
    {14, 1, 1, 0}, // 19 prefix -
    {7, 1, 2, 0},  // 20 := var
    {7, 1, 2, 0},  // 21 := fvar
    {14, 1, 1, 1}, // 22 ~
    {11, 0, 2, 0}, // 23 +
    {11, 0, 2, 0}, // 24 -
    {12, 0, 2, 0}, // 25 *
    {12, 0, 2, 0}, // 26 /
    {12, 0, 2, 1}, // 27 %
    {15, 0, 0, 0}, // 28 (
    {15, 0, 0, 0}, // 29 )
};

// ApplyOp uses this to pop a single operand. Any operator not named here makes it pop a left
// operand too.
bool IsPrefix(int op) {
    return op == OP_NOT || op == OP_NEG || op == OP_BNOT;
}
// Relies on the four range codes being consecutive, 7 to 10 in kOps.
bool IsRange(int op) {
    return op >= OP_RANGE_OO && op <= OP_RANGE_CC;
}
} // namespace

namespace {

inline void PushI(int32_t i) {
    SL_PushI(i);
}
inline void PushF(float f) {
    SL_PushF(f);
}
inline void PushBottom() {
    SL_PushBottom();
}

// Must not return: after it the int-only cases of ApplyOp would go on with li and ri, which stay 0
// for float operands.
[[noreturn]] void TypeMismatch(PlayerRec *p, const Expr *e, int op) {
    SL_ErrorRing("Type mismatch detected: %d\n", op);
    Expr_Dump(e, p);
    SL_FatalExit();
}

// Applies one operator; 0 when the stack does not hold its operands or a range
// is misplaced. *skip is set when the next item was consumed.
int ApplyOp(PlayerRec *p, const Expr *e, int op, int nextOp, int *skip) {
    // Items come in postfix order, so the right operand is on top. For "7 2 -" the first pop gives
    // rv = 2 and the second lv = 7.
    ExprVal rv, lv;
    int rt, lt;
    if (!SL_Pop(&rv, &rt)) return 0;
    // Assignments leave early because they convert index and value by their own rules and do not
    // take part in the int/float promotion below.
    if (op == OP_ASSIGN_VAR || op == OP_ASSIGN_FVAR) {
        if (!SL_Pop(&lv, &lt)) return 0;
        // A float index is cut to an int, so 1.9 addresses slot 1. Bottom addresses slot 0.
        int32_t idx = (lt == EXPR_FLOAT) ? (int32_t)lv.f : (lt == EXPR_BOTTOM ? 0 : lv.i);
        if (op == OP_ASSIGN_VAR) {
            int32_t val;
            if (rt == EXPR_INT) {
                val = rv.i;
            } else {
                // Bottom also comes this way, as 0.0f: it stores 0 and raises the same truncation
                // warning as a float.
                float f = (rt == EXPR_FLOAT) ? rv.f : 0.0f;
                // The limits are tested before the cast because converting NaN or an out-of-range
                // float to int is undefined in C++. The upper limit is 2^31 since INT_MAX has no
                // exact float form; -2^31 itself has one and passes.
                if (std::isnan(f))
                    val = 0;
                else if (f >= 2147483648.0f)
                    val = INT_MAX;
                else if (f < -2147483648.0f)
                    val = INT_MIN;
                else
                    val = (int32_t)f;
                SL_Warn(p, "Float truncated to int in var assignment");
            }
            // A bad index skips just the store. The value is still pushed, so the surrounding
            // expression keeps its stack balance.
            if (idx >= 0 && idx < 60)
                p->var[idx] = val;
            else
                SL_Warn(p, "Assignment to illegal variable ignored");
            // The result is the stored form of the value: assigning 2.7 to an int variable yields
            // 2.
            PushI(val);
        } else {
            // An int is widened and bottom becomes 0.0f, here without a warning.
            float val = (rt == EXPR_FLOAT) ? rv.f : (rt == EXPR_INT ? (float)rv.i : 0.0f);
            if (idx >= 0 && idx < 40)
                p->fvar[idx] = val;
            else
                SL_Warn(p, "Assignment to illegal variable ignored");
            PushF(val);
        }
        return 1;
    }
    // Bottom counts as the int 0 inside operators.
    if (rt == EXPR_BOTTOM) {
        rt = EXPR_INT;
        rv.i = 0;
    }
    // fl tells whether the operation runs on floats. From the promotion on, the cases use lf and
    // rf when it is set and li and ri when it is not.
    bool fl = (rt == EXPR_FLOAT);
    float rf = fl ? rv.f : 0.0f, lf = 0.0f;
    int32_t ri = fl ? 0 : rv.i, li = 0;
    if (!IsPrefix(op)) {
        if (!SL_Pop(&lv, &lt)) return 0;
        if (lt == EXPR_BOTTOM) {
            lt = EXPR_INT;
            lv.i = 0;
        }
        // One float operand makes the whole operation float. In 1 + 2.5 the left 1 is widened
        // here; in 2.5 + 1 the branch below switches fl on and widens the right side.
        if (fl) {
            lf = (lt == EXPR_FLOAT) ? lv.f : (float)lv.i;
        } else if (lt == EXPR_FLOAT) {
            fl = true;
            lf = lv.f;
            rf = (float)ri;
        } else {
            li = lv.i;
        }
    }
    // Has to follow the promotion, so that a float on either side is caught: both 3 & 1.0 and 1.0
    // & 3 end here.
    if (fl && kOps[op].intOnly) TypeMismatch(p, e, op);

    switch (op) {
    case OP_EQ:
        // Comparisons push the int 1 or 0, whatever type the operands had.
        PushI(fl ? lf == rf : li == ri);
        break;
    case OP_NE:
        PushI(fl ? lf != rf : li != ri);
        break;
    case OP_GT:
        PushI(fl ? lf > rf : li > ri);
        break;
    case OP_LT:
        PushI(fl ? lf < rf : li < ri);
        break;
    case OP_GE:
        // Written as "not less" and not as >=, which matters for NaN: NaN < 1 is false, so NaN >=
        // 1 gives 1. Programs that are compared with this must agree on that.
        PushI(fl ? !(lf < rf) : !(li < ri));
        break;
    case OP_LE:
        // The mirror of the case above: a NaN on either side also gives 1.
        PushI(fl ? !(lf > rf) : !(li > ri));
        break;
    case OP_AND:
        // There is no short circuit. Both operands were evaluated before the operator was reached,
        // so an assignment on the right of && has already happened.
        PushI(fl ? (lf != 0.0f && rf != 0.0f) : (li != 0 && ri != 0));
        break;
    case OP_OR:
        PushI(fl ? (lf != 0.0f || rf != 0.0f) : (li != 0 || ri != 0));
        break;
    case OP_XOR:
        // Compares truth values, not bits: 2 ^^ 4 is 0 because both sides are true, while the
        // bitwise 2 ^ 4 is 6.
        PushI(fl ? ((lf != 0.0f) != (rf != 0.0f)) : ((li != 0) != (ri != 0)));
        break;
    case OP_NOT:
        PushI(fl ? rf == 0.0f : ri == 0);
        break;
    case OP_BAND:
        PushI(li & ri);
        break;
    case OP_BOR:
        PushI(li | ri);
        break;
    case OP_BXOR:
        PushI(li ^ ri);
        break;
    case OP_BNOT:
        PushI(~ri);
        break;
    case OP_NEG:
        // The int negation goes through unsigned so that INT_MIN wraps to itself; negating it as a
        // signed int would overflow.
        if (fl)
            PushF(-rf);
        else
            PushI((int32_t)(0u - (uint32_t)ri));
        break;
    case OP_ADD:
        // Unsigned arithmetic gives a defined wrap on overflow: INT_MAX + 1 becomes INT_MIN.
        // Subtraction and multiplication do the same.
        if (fl)
            PushF(lf + rf);
        else
            PushI((int32_t)((uint32_t)li + (uint32_t)ri));
        break;
    case OP_SUB:
        if (fl)
            PushF(lf - rf);
        else
            PushI((int32_t)((uint32_t)li - (uint32_t)ri));
        break;
    case OP_MUL:
        if (fl)
            PushF(lf * rf);
        else
            PushI((int32_t)((uint32_t)li * (uint32_t)ri));
        break;
    case OP_DIV:
        // The zero test follows the operation's type, and -0.0f counts as zero as well. The result
        // is bottom, which a later operator reads as int 0, so 1/0 + 5 gives 5.
        if (fl ? rf == 0.0f : ri == 0) {
            SL_Warn(p, "Divison by zero");
            PushBottom();
        } else if (fl) {
            PushF(lf / rf);
        } else if (li == INT_MIN && ri == -1) {
            PushI(INT_MIN); // does not fit: the quotient stays INT_MIN
        } else {
            // Int division cuts toward zero: -7 / 2 is -3.
            PushI(li / ri);
        }
        break;
    case OP_MOD:
        // Testing ri alone is enough, because a float operand has already been stopped by the
        // intOnly check.
        if (ri == 0) {
            SL_Warn(p, "Modulus by zero");
            PushBottom();
        } else if (ri == -1) {
            PushI(0); // INT_MIN % -1 would trap; every x % -1 is 0
        } else {
            // The remainder takes the sign of the left operand: -7 % 3 is -1.
            PushI(li % ri);
        }
        break;
    case OP_POW:
        if (!fl) {
            // A negative exponent turns two ints into a float result: 2 ** -1 pushes 0.5. The
            // result type thus depends on the value of the exponent and not just on the operand
            // types.
            if (ri < 0) {
                PushF((float)pow((double)li, (double)ri));
            } else if (li == 0 && ri == 0) {
                PushI(1);
            } else {
                // The power is computed in double and clamped before the cast. 2 ** 31 is
                // 2147483648 and becomes INT_MAX, while (-2) ** 31 is exactly INT_MIN and passes
                // without a warning.
                double d = pow((double)li, (double)ri);
                if (d > 2147483647.0) {
                    SL_Warn(p, "int exponentiation clamped to INT_MAX");
                    PushI(INT_MAX);
                } else if (d < -2147483648.0) {
                    SL_Warn(p, "int exponentiation clamped to INT_MIN");
                    PushI(INT_MIN);
                } else {
                    PushI((int32_t)d);
                }
            }
        } else {
            float f = (float)pow((double)lf, (double)rf);
            // A negative base with a fractional exponent, such as -8.0 ** 0.5, gives NaN and ends
            // as bottom. An infinite result is pushed as it is.
            if (std::isnan(f)) {
                SL_Warn(p, "Invalid exponentiation");
                PushBottom();
            } else {
                PushF(f);
            }
        }
        break;
    case OP_RANGE_OO:
    case OP_RANGE_OC:
    case OP_RANGE_CO:
    case OP_RANGE_CC: {
        // A range has no value of its own: it needs the = or != right after it to know whether to
        // test for inside or outside.
        if (nextOp != OP_EQ && nextOp != OP_NE) return 0;
        ExprVal xv;
        int xt;
        // The tested value was pushed before both bounds, so it comes off third: the items are x,
        // lo, hi, range, then = or !=.
        if (!SL_Pop(&xv, &xt)) return 0;
        *skip = 1;
        // A bottom value under test makes the whole result bottom. Bottom bounds differ: they were
        // already turned into int 0 above.
        if (xt == EXPR_BOTTOM) {
            PushBottom();
            break;
        }
        // hi = right, lo = left
        bool inside;
        // Covers int bounds with a float value. Without it, testing 2.5 against (1,2] would lose
        // the fraction; with it, 2.5 <= 2.0 fails as it should.
        if (!fl && xt == EXPR_FLOAT) {
            fl = true;
            lf = (float)li;
            rf = (float)ri;
        }
        if (fl) {
            float x = (xt == EXPR_FLOAT) ? xv.f : (float)xv.i;
            // CO and CC include the low bound, OC and CC the high one. For [1,5) and x = 5, lo
            // holds and hi fails, so x is outside.
            bool lo = (op == OP_RANGE_CO || op == OP_RANGE_CC) ? lf <= x : lf < x;
            bool hi = (op == OP_RANGE_OC || op == OP_RANGE_CC) ? x <= rf : x < rf;
            inside = lo && hi;
        } else {
            int32_t x = xv.i;
            bool lo = (op == OP_RANGE_CO || op == OP_RANGE_CC) ? li <= x : li < x;
            bool hi = (op == OP_RANGE_OC || op == OP_RANGE_CC) ? x <= ri : x < ri;
            inside = lo && hi;
        }
        // With != the answer is flipped: x = 5 against [1,5) pushes 0 for = and 1 for !=.
        PushI(inside == (nextOp == OP_EQ) ? 1 : 0);
        break;
    }
    default:
        return 0;
    }
    return 1;
}

} // namespace

// Runs the postfix items over the shared stack. Returns 1 with *outInt set, 2 with *outFloat set,
// 3 for bottom and 0 for a malformed expression. The output that does not match the result is left
// untouched, so callers set both beforehand.
int Expr_Eval(PlayerRec *p, const Expr *e, int32_t *outInt, float *outFloat) {
    // An empty expression is valid and has the int value 0.
    if (e->count == 0) {
        *outInt = 0;
        return 1;
    }
    // A count of -1 marks a single constant held inside the Expr itself. The item arrays must not
    // be read then, and the stack is not used.
    if (e->count == -1) {
        if (e->types.one == EXPR_INT) {
            *outInt = e->values.one.i;
            return 1;
        }
        if (e->types.one == EXPR_FLOAT) {
            *outFloat = e->values.one.f;
            return 2;
        }
        return 0;
    }
    if (e->count < 0) return 0;
    // The depth is noted because evaluation nests: redirect arguments and COND branches call back
    // into here while outer operands still lie on the same stack.
    const int entry = g_exprTop;
    const int n = e->count;
    const ExprVal *vals = e->values.items;
    const uint8_t *types = e->types.items;
    bool ok = true;
    for (int i = 0; i < n && ok; i++) {
        switch (types[i]) {
        case EXPR_INT:
        case EXPR_FLOAT:
            SL_Push(vals[i], types[i]);
            break;
        case EXPR_TRIG:
            // A trigger takes its own arguments off the stack and leaves one value. If it left
            // none or two, the depth check at the end would reject the expression.
            exprref::Trig_Eval(p, vals[i].trig);
            break;
        case EXPR_OPER: {
            int op = vals[i].i;
            // Parentheses only steer compilation, so codes from OP_LPAREN up are malformed in an
            // item list, as are codes below 1.
            if (op <= 0 || op >= OP_LPAREN) {
                ok = false;
                break;
            }
            // Looks one item ahead for the range operators. 0 is no operator code, so it can stand
            // for "no operator follows".
            int next = (i + 1 < n && types[i + 1] == EXPR_OPER) ? vals[i + 1].i : 0;
            int skip = 0;
            if (IsRange(op) && next != OP_EQ && next != OP_NE) {
                ok = false;
                break;
            }
            if (!ApplyOp(p, e, op, next, &skip)) ok = false;
            // Steps over the = or != that a range has already used; applied again, it would look
            // for two more operands.
            i += skip;
            break;
        }
        default:
            ok = false;
        }
    }
    // A well-formed expression leaves exactly one value above the entry depth. Two constants with
    // no operator between them, for example, leave two and count as malformed.
    if (!ok || g_exprTop != entry + 1) {
        if (g_exprTop > entry) g_exprTop = entry; // leave the stack as it was found
        return 0;
    }
    ExprVal v{};
    int t = 0;
    SL_Pop(&v, &t);
    if (t == EXPR_INT) {
        *outInt = v.i;
        return 1;
    }
    if (t == EXPR_FLOAT) {
        *outFloat = v.f;
        return 2;
    }
    // What remains is bottom. The callers below turn it into 0 or false.
    return 3;
}

// Does not return, which lets the default branches of the three wrappers below end without a
// value. p may be null and is then reported with an empty name and zeros.
[[noreturn]] static void MalformedFatal(PlayerRec *p) {
    FightRec *w = exprref::Trig_GetWorld();
    SL_Fatal("%4i: Fatal: Player %s (%i) in state %i: malformed expression", w->tick, p ? p->name : "",
             p ? p->id : 0, p ? p->stateno : 0);
}

// Evaluates to an int: bottom gives 0 and a float is cut toward zero. A nonzero warn asks for a
// message on each float result; the value returned is the same either way.
int32_t Expr_EvalInt(PlayerRec *p, const Expr *e, int warn) {
    int32_t i = 0;
    float f = 0.0f;
    switch (exprref::Expr_Eval(p, e, &i, &f)) {
    case 1:
        return i;
    case 2: {
        if (warn) {
            FightRec *w = exprref::Trig_GetWorld();
            SL_Message("%i Warning: expression truncated to integer:\nplayer %s (%i) in state %i: %f\n",
                       w->tick, p ? p->name : "", p ? p->id : 0, p ? p->stateno : 0, (double)f);
        }
        // Same limits as in the var assignment: NaN gives 0, and values beyond the int range are
        // clamped before the cast.
        if (std::isnan(f)) return 0;
        if (f >= 2147483648.0f) return INT_MAX;
        if (f < -2147483648.0f) return INT_MIN;
        return (int32_t)f;
    }
    case 3:
        return 0;
    default:
        MalformedFatal(p);
    }
}

// Evaluates to a float. Ints are widened, so those beyond 2^24 may lose their low digits.
float Expr_EvalFloat(PlayerRec *p, const Expr *e) {
    int32_t i = 0;
    float f = 0.0f;
    switch (exprref::Expr_Eval(p, e, &i, &f)) {
    case 1:
        return (float)i;
    case 2:
        return f;
    case 3:
        return 0.0f;
    default:
        MalformedFatal(p);
    }
}

// Tests the value in its own type, without cutting it to an int first: 0.5 is true here, though
// Expr_EvalInt would return 0 for it. Bottom is false.
int Expr_EvalBool(PlayerRec *p, const Expr *e) {
    int32_t i = 0;
    float f = 0.0f;
    switch (exprref::Expr_Eval(p, e, &i, &f)) {
    case 1:
        return i != 0;
    case 2:
        return f != 0.0f;
    case 3:
        return 0;
    default:
        MalformedFatal(p);
    }
}

namespace {

// Borrowed, not owned: it is set through Trig_SetWorld, and nothing here frees it.
FightRec *g_world = nullptr; // null: the neutral one

// Callers go through this and not through g_world, so evaluation also works while no record has
// been set.
FightRec *World() {
    return g_world ? g_world : FightRec_NeutralForPlayers();
}
// Without a camera the position reads as 0, and so does the vertical one below.
double CamX(const FightRec *w) {
    return w->camera ? w->camera->x : 0.0;
}
double CamY(const FightRec *w) {
    return w->camera ? w->camera->y : 0.0;
}
// Callers divide by the result, so a missing camera or a zoom of 0 or less gives 1.0.
double CamZoom(const FightRec *w) {
    return w->camera && w->camera->zoom > 0 ? w->camera->zoom : 1.0;
}

// A null entry and a disabled player are treated alike, so the searches below can pass slot
// contents without a test of their own.
inline bool Active(const PlayerRec *p) {
    return p && p->enabled;
}

// How many stack values a trigger consumes, taken from the order of the codes: those below
// TRIG_IFELSE take none, and the run from TRIG_SIN to TRIG_CONST720P takes one each. Trig_Eval
// also uses the answer to choose between Read and ReadWithArgs, so a new code must be placed in
// the right run.
inline int ArgCount(int code) {
    if (code < TRIG_IFELSE) return 0;
    if (code >= TRIG_SIN && code <= TRIG_CONST720P) return 1;
    return code == TRIG_LOG ? 2 : code == TRIG_IFELSE ? 3 : 0;
}

// Taken when a trigger finds fewer arguments than it needs. ApplyOp, by contrast, reports missing
// operands by returning 0.
[[noreturn]] void Underflow() {
    SL_Fatal("Fatal: Expression stack underflow.");
}

// Pops one argument as it is (bottom kept).
int PopRaw(ExprVal *v) {
    int t;
    if (!SL_Pop(v, &t)) Underflow();
    return t;
}

// Used when a redirect finds no player: the arguments were already pushed and would otherwise stay
// below the result and make the expression malformed.
void PopArgs(int n) {
    ExprVal v;
    for (int i = 0; i < n; i++)
        PopRaw(&v);
}

// Cuts toward zero, 2.9 to 2 and -2.9 to -2, with NaN as 0 and clamping at the int limits so that
// the cast stays defined.
int32_t TruncF(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f < -2147483648.0f) return INT_MIN;
    return (int32_t)f;
}

// Applies the comparison stored inside the trigger item itself, as opposed to one made by a later
// operator. operand is the low bound and operand2 the high one: CMP_RANGE_CO with 3 and 6 accepts
// 3, 4 and 5.
bool CmpInt(const TriggerItem *t, int32_t v) {
    switch (t->cmpOp) {
    case CMP_EQ:
        return v == t->operand;
    case CMP_NE:
        return v != t->operand;
    case CMP_GT:
        return v > t->operand;
    case CMP_GE:
        return v >= t->operand;
    case CMP_LT:
        return v < t->operand;
    case CMP_LE:
        return v <= t->operand;
    case CMP_RANGE_CC:
        return t->operand <= v && v <= t->operand2;
    case CMP_RANGE_CO:
        return t->operand <= v && v < t->operand2;
    case CMP_RANGE_OC:
        return t->operand < v && v <= t->operand2;
    case CMP_RANGE_OO:
        return t->operand < v && v < t->operand2;
    default:
        return false;
    }
}

// Warning while reading player rp for evaluating player p.
#define TWARN(rp, p, ...)                                                                                    \
    do {                                                                                                     \
        if ((rp) == (p))                                                                                     \
            SL_Warn((p), __VA_ARGS__);                                                                       \
        else                                                                                                 \
            SL_WarnRedirected((rp), (p), __VA_ARGS__);                                                       \
    } while (0)

// The character's coordinate width, or 320 when it is unknown. The result is above zero, so it can
// be used as a divisor.
double CharScale(const CharData *c) {
    return (c && c->localcoordW > 0) ? c->localcoordW : 320.0;
}

// A player who is not a helper is its own root. A helper may have lost its root, so callers must
// expect null.
PlayerRec *RootOf(PlayerRec *p) {
    return p->kind == PlayerKind::Helper ? p->root.get() : p;
}

// A helper answers with its root's slot. With no root, side 2 tries slot 2 and falls back to 4;
// other sides try 1 and fall back to 3.
int SlotOf(PlayerRec *p) {
    if (p->kind == PlayerKind::Helper) {
        if (p->root) return p->root->slot;
        // a helper without a root takes the first slot of its side, or the second
        int first = p->teamSide == 2 ? 2 : 1;
        return FightRec_SlotPlayer(World(), first) ? first : first + 2;
    }
    return p->slot;
}

// Slots run from 1 to 4. A number outside them, an empty slot and a disabled player all give null.
PlayerRec *SlotPlayer(int s) {
    if (s < 1 || s > 4) return nullptr;
    PlayerRec *q = FightRec_SlotPlayer(World(), s);
    return Active(q) ? q : nullptr;
}

// Signed by p's facing, so positive means in front of p. With p at 100 facing -1 and o at 60, (60
// - 100) * -1 gives 40.
double DistX(PlayerRec *p, PlayerRec *o) {
    return (o->pos.x - p->pos.x) * p->facing;
}

// The world's own hook wins when it is set. Otherwise the gap between the axes is reduced by p's
// front width and o's back width.
double BodyDistX(PlayerRec *p, PlayerRec *o) {
    if (World()->bodyDistX) return World()->bodyDistX(p, o);
    // Widths are stored in each character's own units and positions in game units, so each width
    // gets its own factor. With a game scale of 1280 and a 320-wide character the factor is 4.
    double k1 = World()->coordScale > 0 ? World()->coordScale / CharScale(p->chr) : 1.0;
    double k2 = World()->coordScale > 0 ? World()->coordScale / CharScale(o->chr) : 1.0;
    return DistX(p, o) - p->consts.v[CONST_SIZE_GROUND_FRONT].i * k1 -
           o->consts.v[CONST_SIZE_GROUND_BACK].i * k2;
}

// n-th root player of the given side (0-based), slots in order.
PlayerRec *SidePlayer(int side, int n, PlayerRec *except) {
    // Side 1 holds slots 1 and 3, the other side 2 and 4, hence the step of 2.
    int base = side == 1 ? 1 : 2;
    for (int s = base; s <= 4; s += 2) {
        PlayerRec *q = SlotPlayer(s);
        if (!q || q == except) continue;
        // n goes down only for players that count. With slot 1 as the exception, n = 0 returns
        // slot 3. A negative n matches nobody.
        if (n-- == 0) return q;
    }
    return nullptr;
}

// Walks the slots with the same filter as SidePlayer, so a count of 2 means that indexes 0 and 1
// both find someone.
int SideCount(int side, PlayerRec *except) {
    int n = 0;
    int base = side == 1 ? 1 : 2;
    for (int s = base; s <= 4; s += 2) {
        PlayerRec *q = SlotPlayer(s);
        if (q && q != except) n++;
    }
    return n;
}

// Any side other than 1 is taken to face side 1.
int OtherSide(PlayerRec *p) {
    return p->teamSide == 1 ? 2 : 1;
}

// Orders the two possible enemies by horizontal distance alone. The comparison is strict, so at
// equal distance the lower slot stays first.
PlayerRec *EnemyNear(PlayerRec *p, int n) {
    PlayerRec *a = SidePlayer(OtherSide(p), 0, nullptr);
    PlayerRec *b = SidePlayer(OtherSide(p), 1, nullptr);
    if (a && b && fabs(DistX(p, b)) < fabs(DistX(p, a))) {
        PlayerRec *t = a;
        a = b;
        b = t;
    }
    if (n == 0) return a;
    if (n == 1) return a ? b : nullptr;
    return nullptr;
}

// First match in player-list order. ID 0 matches any helper. The search goes by root, so a helper
// that asks also finds its siblings, and possibly itself.
PlayerRec *FindHelper(PlayerRec *p, int id) {
    PlayerRec *r = RootOf(p);
    if (!r) return nullptr;
    for (int i = 0, count = FightRec_PlayerCount(World()); i < count; i++) {
        PlayerRec *q = World()->players->slots[i];
        if (Active(q) && q->kind == PlayerKind::Helper && q->root == r && (id == 0 || q->helperId == id))
            return q;
    }
    return nullptr;
}

// Uses the same match as FindHelper, so a count above zero means that FindHelper finds one for the
// same ID.
int CountHelpers(PlayerRec *p, int id) {
    PlayerRec *r = RootOf(p);
    if (!r) return 0;
    int n = 0;
    for (int i = 0, count = FightRec_PlayerCount(World()); i < count; i++) {
        PlayerRec *q = World()->players->slots[i];
        if (Active(q) && q->kind == PlayerKind::Helper && q->root == r && (id == 0 || q->helperId == id)) n++;
    }
    return n;
}

// Disabled players are passed over, so the ID of a player no longer in use gives null.
PlayerRec *FromId(int id) {
    for (int i = 0, count = FightRec_PlayerCount(World()); i < count; i++) {
        PlayerRec *q = World()->players->slots[i];
        if (Active(q) && q->id == id) return q;
    }
    return nullptr;
}

// Entries whose target is gone are skipped. A hit ID of -1 accepts any target, and the first in
// the list wins.
TargetEntry *FindTarget(PlayerRec *p, int hitId) {
    for (TargetEntry &t : p->targets)
        if (t.target && (hitId == -1 || t.hitId == hitId)) return &t;
    return nullptr;
}

// Same filter as FindTarget, so the count agrees with what a target redirect can reach.
int CountTargets(PlayerRec *p, int hitId) {
    int n = 0;
    for (const TargetEntry &t : p->targets)
        if (t.target && (hitId == -1 || t.hitId == hitId)) n++;
    return n;
}

// Appends to a -1-terminated list of at most 9 values; 0 when full.
int IdListAppend(int *list, int value) {
    // The list needs room for ten ints: the ninth value goes to index 8 and its terminator to
    // index 9.
    for (int i = 0; i < 9; i++)
        if (list[i] == -1) {
            list[i] = value;
            list[i + 1] = -1;
            return 1;
        }
    return 0;
}

// Unless gameTypeM is set, a side shares the power of its first slot. If that slot has no active
// player, p answers for itself.
PlayerRec *PowerOwner(PlayerRec *p) {
    if (World()->gameTypeM) return p;
    PlayerRec *q = SlotPlayer(p->teamSide == 2 ? 2 : 1);
    return q ? q : p;
}

// Finds the player a redirected trigger reads from. Null means there is none, and Trig_Eval then
// yields bottom. The redirect argument is evaluated for p, the player who asks, not for the player
// it leads to.
PlayerRec *Redirect(PlayerRec *p, const TriggerItem *t) {
    switch (t->redirect) {
    case REDIR_PARENT: {
        PlayerRec *q = p->parent;
        if (!q) {
            SL_Warn(p, "has no parent");
            return nullptr;
        }
        // A record can be reused by another player, so the ID is compared with the one noted for
        // the parent. A mismatch is reported but the record is still returned, whereas the parent
        // distance trigger treats it as absent.
        if (!q->enabled || q->id != p->parentId)
            SL_Warn(p, "Parent in retargeted trigger has been destroyed");
        return q;
    }
    case REDIR_ROOT:
        if (!p->root) SL_Warn(p, "has no root");
        return p->root;
    case REDIR_HELPER: {
        // This nested evaluation runs above any values already on the stack. Expr_Eval measures
        // from its own entry depth, so the trigger's waiting arguments are not disturbed.
        int id = exprref::Expr_EvalInt(p, &t->redirArg, 1);
        if (id < 0) {
            SL_Warn(p, "Illegal helper ID in retargeted trigger");
            id = 0;
        }
        PlayerRec *q = FindHelper(p, id);
        if (!q) SL_Warn(p, "has no helper %i", id);
        return q;
    }
    case REDIR_TARGET: {
        int id = exprref::Expr_EvalInt(p, &t->redirArg, 1);
        // -1 is legal here and means any target, so the range starts one lower than for the other
        // redirects.
        if (id < -1) {
            SL_Warn(p, "Illegal target ID in retargeted trigger");
            id = -1;
        }
        TargetEntry *e = FindTarget(p, id);
        if (!e) SL_Warn(p, "has no target with hit ID %i", id);
        return e ? e->target.get() : nullptr;
    }
    case REDIR_PARTNER: {
        int n = exprref::Expr_EvalInt(p, &t->redirArg, 1);
        if (n < 0) {
            SL_Warn(p, "Illegal partner number in retargeted trigger");
            n = 0;
        }
        PlayerRec *r = RootOf(p);
        // The asker's root is left out so that nobody is its own partner. For a helper this is the
        // root and not the helper itself.
        PlayerRec *q = SidePlayer(p->teamSide, n, r ? r : p);
        if (!q) SL_Warn(p, "has no %i-th partner", n);
        return q;
    }
    case REDIR_ENEMY: {
        int n = exprref::Expr_EvalInt(p, &t->redirArg, 1);
        if (n < 0) {
            SL_Warn(p, "Illegal enemy number in retargeted trigger");
            n = 0;
        }
        PlayerRec *q = SidePlayer(OtherSide(p), n, nullptr);
        if (!q) SL_Warn(p, "has no %i-th enemy", n);
        return q;
    }
    case REDIR_ENEMYNEAR: {
        int n = exprref::Expr_EvalInt(p, &t->redirArg, 1);
        if (n < 0) {
            SL_Warn(p, "Illegal near enemy number in retargeted trigger");
            n = 0;
        }
        PlayerRec *q = EnemyNear(p, n);
        if (!q) SL_Warn(p, "has no %i-th nearest enemy", n);
        return q;
    }
    case REDIR_PLAYERID: {
        int id = exprref::Expr_EvalInt(p, &t->redirArg, 1);
        if (id < 0) SL_Warn(p, "Illegal player number in retargeted trigger");
        PlayerRec *q = FromId(id);
        if (!q) SL_Warn(p, "tried to access non-existent player with ID %i", id);
        return q;
    }
    default:
        return p;
    }
}

// Pushes a float in the evaluating player's local units.
inline void PushLocal(PlayerRec *p, double v) {
    PushF((float)exprref::Trig_GameToLocal(p, v));
}

// Measures from rp to o but converts to the units of p, whose expression is being evaluated. With
// no o the result is bottom. The body option affects x only; y is the plain difference.
void PushAxisDist(PlayerRec *p, PlayerRec *rp, PlayerRec *o, const TriggerItem *t, bool body) {
    if (!o) {
        PushBottom();
        return;
    }
    if (t->operand == 0)
        PushLocal(p, body ? BodyDistX(rp, o) : DistX(rp, o));
    else
        PushLocal(p, o->pos.y - rp->pos.y);
}

// Clamps the slot to 1 through 5 before it is used as an index, since SlotOf may return something
// outside that range.
double ZStart(PlayerRec *rp) {
    int s = SlotOf(rp);
    if (s < 1) s = 1;
    if (s > 5) s = 5;
    return World()->zStart[s];
}

// Case does not matter. A null name equals nothing, so = pushes 0 and != pushes 1. Any operator
// other than CMP_NE is handled as =.
void PushStringCmp(const TriggerItem *t, const char *have) {
    int eq = have && t->data && !strcasecmp(have, (const char *)t->data);
    if (!have) eq = 0;
    PushI(t->cmpOp == CMP_NE ? !eq : eq);
}

// floor/ceil of a raw argument with clamping.
void PushRounded(PlayerRec *p, PlayerRec *rp, bool isFloor) {
    // An int argument passes through unchanged and bottom stays bottom, so rounding applies to
    // floats alone.
    ExprVal v;
    int ty = PopRaw(&v);
    if (ty == EXPR_BOTTOM) {
        PushBottom();
        return;
    }
    if (ty == EXPR_INT) {
        PushI(v.i);
        return;
    }
    double d = isFloor ? floor((double)v.f) : ceil((double)v.f);
    // Values outside the int range are clamped with a warning: floor(3e9) gives INT_MAX. NaN fails
    // both comparisons and falls through to bottom.
    if (d < -2147483648.0) {
        TWARN(rp, p, isFloor ? "Floor() result clamped to INT_MIN" : "Ceil() result clamped to INT_MIN");
        PushI(INT_MIN);
    } else if (d >= 2147483648.0) {
        TWARN(rp, p, isFloor ? "Floor() result clamped to INT_MAX" : "Ceil() result clamped to INT_MAX");
        PushI(INT_MAX);
    } else if (std::isnan(d)) {
        PushBottom();
    } else {
        PushI((int32_t)d);
    }
}

// Data holds three expressions: the condition, the value when true, the value when false. Only the
// chosen one is evaluated, so assignments and warnings in the other do not happen. IFELSE differs:
// its arguments are all evaluated beforehand. All three run for p, even when the trigger is
// redirected.
void EvalCond(PlayerRec *p, const TriggerItem *t) {
    const Expr *br = (const Expr *)t->data;
    int32_t ci = 0;
    float cf = 0.0f;
    int r = br ? exprref::Expr_Eval(p, &br[0], &ci, &cf) : 0;
    bool cond;
    // A malformed condition counts as false and the false branch is still evaluated. With no data
    // at all the warning is followed by bottom.
    if (r == 0) {
        SL_Warn(p, "COND condition couldn't be evaluated; assuming False -- engine's fault");
        cond = false;
    } else if (r == 3) {
        PushBottom();
        return;
    } else {
        cond = r == 1 ? ci != 0 : cf != 0.0f;
    }
    if (!br) {
        PushBottom();
        return;
    }
    int32_t vi = 0;
    float vf = 0.0f;
    // Index 1 is the true branch and 2 the false one. A malformed branch gives a warning and
    // bottom, so the outer expression can go on.
    int rb = exprref::Expr_Eval(p, &br[cond ? 1 : 2], &vi, &vf);
    switch (rb) {
    case 1:
        PushI(vi);
        break;
    case 2:
        PushF(vf);
        break;
    case 3:
        PushBottom();
        break;
    default:
        SL_Warn(p, "COND evaluation caused an error; returning bottom -- engine's fault");
        PushBottom();
    }
}

// A projectile contact of the kind the trigger asks for.
bool ProjKindMatches(int code, int kind) {
    // The recorded contact kind is 1 for guarded, 2 for hit and 3 for cancelled. Contact accepts
    // both 1 and 2.
    switch (code) {
    case TRIG_PROJHIT:
    case TRIG_PROJHITTIME:
        return kind == 2;
    case TRIG_PROJGUARDED:
    case TRIG_PROJGUARDEDTIME:
        return kind == 1;
    case TRIG_PROJCONTACT:
    case TRIG_PROJCONTACTTIME:
        return kind == 1 || kind == 2;
    case TRIG_PROJCANCELTIME:
        return kind == 3;
    default:
        return false;
    }
}

// Reads a trigger without stack arguments. rp is the player being read, p the one whose expression
// runs; results in local units use p's scale and not rp's. Each handled code pushes one value,
// which Expr_Eval counts on. World hooks may be null, and each use supplies its own fallback.
void Read(PlayerRec *p, PlayerRec *rp, const TriggerItem *t) {
    FightRec *w = World();
    switch (t->code) {
    // ---- state and animation
    case TRIG_TIME:
        PushI(rp->stateTime);
        return;
    case TRIG_ANIMTIME:
        PushI(w->animTime ? w->animTime(rp) : 0);
        return;
    case TRIG_ANIMELEM: {
        int32_t et = 0;
        // An element time that cannot be had gives bottom, not 0. Otherwise the comparison is made
        // here and the result is 1 or 0.
        if (!w->animElemTime || !w->animElemTime(rp, t->param, &et))
            PushBottom();
        else
            PushI(CmpInt(t, et));
        return;
    }
    case TRIG_ANIM:
        PushI(w->animNo ? w->animNo(rp) : 0);
        return;
    case TRIG_TIMEMOD:
        // A divisor of 0 gives 0 and is never used in the remainder. With stateTime 7 and param 3,
        // the value compared is 1.
        PushI(t->param ? CmpInt(t, rp->stateTime % t->param) : 0);
        return;
    case TRIG_STATENO:
        PushI(rp->stateno);
        return;
    case TRIG_PREVSTATENO:
        PushI(rp->prevstateno);
        return;
    case TRIG_STATETYPE:
        // Comparing two truth values folds = and != into one line: for CMP_EQ the match is pushed
        // as it is, for any other operator it is inverted.
        PushI(((int32_t)rp->stateType == t->operand) == (t->cmpOp == CMP_EQ));
        return;
    case TRIG_MOVETYPE:
        PushI(((int32_t)rp->moveType == t->operand) == (t->cmpOp == CMP_EQ));
        return;
    case TRIG_CTRL:
        PushI(rp->ctrl);
        return;
    case TRIG_HITDEFATTR: {
        int a = rp->hitDefView.attr;
        // Needs an attacking player and at least one bit in common in both groups, states and
        // classes. Sharing bits in one group alone is no match.
        int hit =
            rp->moveType == MoveType::Attack && (a & t->operand & HA_STATES) && (a & t->operand & HA_CLASSES);
        PushI(t->cmpOp == CMP_NE ? !hit : hit);
        return;
    }
    case TRIG_PALNO:
        PushI(rp->palNo + 1);
        return;

    // ---- position and space
    case TRIG_POS:
        // The horizontal position is measured from the stage origin. The third axis gives the
        // starting depth of rp's slot, with no unit conversion.
        if (t->operand == 0)
            PushLocal(p, rp->pos.x - w->stageOriginX);
        else if (t->operand == 1)
            PushLocal(p, rp->pos.y);
        else
            PushF((float)ZStart(rp));
        return;
    case TRIG_SCREENPOS: {
        if (t->operand == 2) {
            PushF((float)ZStart(rp));
            return;
        }
        double x = 0, y = 0;
        if (w->screenPos) w->screenPos(rp, &x, &y);
        PushLocal(p, t->operand == 0 ? x : y);
        return;
    }
    case TRIG_VEL:
        // Multiplied by facing so that a positive value means forward, whichever way the player
        // looks.
        if (t->operand == 0)
            PushLocal(p, rp->vel.x * rp->facing);
        else if (t->operand == 1)
            PushLocal(p, rp->vel.y);
        else
            PushF(0.0f);
        return;
    case TRIG_P2DIST:
        PushAxisDist(p, rp, exprref::Trig_P2(rp), t, false);
        return;
    case TRIG_P2BODYDIST:
        PushAxisDist(p, rp, exprref::Trig_P2(rp), t, true);
        return;
    case TRIG_PARENTDIST: {
        PlayerRec *q = rp->parent;
        // A parent that is disabled, or whose record now carries another ID, counts as absent, so
        // the distance becomes bottom.
        if (q && (!q->enabled || q->id != rp->parentId)) q = nullptr;
        PushAxisDist(p, rp, q, t, false);
        return;
    }
    case TRIG_ROOTDIST:
        PushAxisDist(p, rp, rp->root, t, false);
        return;
    case TRIG_FRONTEDGEDIST:
    case TRIG_BACKEDGEDIST:
        PushI(w->edgeDist ? (int32_t)w->edgeDist(t->param, rp, t->code == TRIG_FRONTEDGEDIST) : 0);
        return;
    case TRIG_CAMERAPOS:
        PushLocal(p, t->operand == 0 ? CamX(w) : CamY(w));
        return;
    case TRIG_CAMERAZOOM:
        PushF((float)CamZoom(w));
        return;
    case TRIG_FACING:
        PushI(rp->facing);
        return;
    case TRIG_HITVEL:
        // Pushed as stored, without conversion to local units. Only x depends on facing.
        PushF(t->operand == 0 ? rp->ghv.xvel * rp->facing : rp->ghv.yvel);
        return;
    case TRIG_INGUARDDIST:
        PushI(w->enemyInGuardDist ? w->enemyInGuardDist(rp) : 0);
        return;
    case TRIG_SCREENWIDTH:
        // Rounded down before the conversion to local units, so the local result may still have a
        // fraction.
        PushLocal(p, floor(w->screenWidth));
        return;
    case TRIG_SCREENHEIGHT:
        PushLocal(p, floor(w->screenHeight));
        return;
    case TRIG_GAMEWIDTH:
    case TRIG_GAMEHEIGHT: {
        // Zooming in shows less of the stage: a 320-wide screen at zoom 2 covers 160 units.
        double z = CamZoom(w);
        PushLocal(p, (t->code == TRIG_GAMEWIDTH ? w->screenWidth : w->screenHeight) / z);
        return;
    }
    case TRIG_LEFTEDGE:
    case TRIG_RIGHTEDGE:
    case TRIG_BACKEDGE:
    case TRIG_FRONTEDGE: {
        double z = CamZoom(w);
        // The camera x is the middle of the view. At x = 0, width 320 and zoom 2 the edges are -80
        // and 80.
        double left = CamX(w) - w->screenWidth / 2 / z;
        double right = CamX(w) + w->screenWidth / 2 / z;
        // Facing 1 means looking right, so the left edge is then behind the player. For any other
        // facing, front and back change places.
        bool wantLeft = t->code == TRIG_LEFTEDGE || (t->code == TRIG_BACKEDGE && rp->facing == 1) ||
                        (t->code == TRIG_FRONTEDGE && rp->facing != 1);
        PushLocal(p, wantLeft ? left : right);
        return;
    }
    case TRIG_TOPEDGE:
        PushLocal(p, exprref::Trig_TopEdge());
        return;
    case TRIG_BOTTOMEDGE:
        PushLocal(p, exprref::Trig_BottomEdge());
        return;

    // ---- life, power and hits
    case TRIG_LIFE:
        PushI(rp->life);
        return;
    case TRIG_LIFEMAX:
        PushI(rp->lifeMax);
        return;
    case TRIG_POWER:
    case TRIG_POWERMAX: {
        PlayerRec *o = PowerOwner(rp);
        // A shared counter is read through its pointer when there is one, otherwise the owner's
        // own value is used.
        if (t->code == TRIG_POWER)
            PushI(o->power ? *o->power : o->ownPower);
        else
            PushI(o->powerMax ? *o->powerMax : o->ownPowerMax);
        return;
    }
    case TRIG_ALIVE:
        PushI(rp->alive);
        return;
    case TRIG_P2LIFE: {
        PlayerRec *q = exprref::Trig_P2(rp);
        if (q)
            PushI(q->life);
        else
            PushBottom();
        return;
    }
    case TRIG_HITCOUNT:
        PushI(rp->hitCount);
        return;
    case TRIG_UNIQHITCOUNT:
        PushI(rp->uniqHitCount);
        return;
    case TRIG_MOVEHIT:
        // One is added so that a contact whose time is still 0 already reads as true. 0 is left to
        // mean no such contact. The three contact triggers below work the same way.
        PushI(rp->moveContact == 2 ? rp->moveContactTime + 1 : 0);
        return;
    case TRIG_MOVEGUARDED:
        PushI(rp->moveContact == 1 ? rp->moveContactTime + 1 : 0);
        return;
    case TRIG_MOVEREVERSED:
        PushI(rp->moveContact == 4 ? rp->moveContactTime + 1 : 0);
        return;
    case TRIG_MOVECONTACT:
        PushI((rp->moveContact == 1 || rp->moveContact == 2) ? rp->moveContactTime + 1 : 0);
        return;
    case TRIG_HITFALL:
        PushI(rp->ghv.fall != 0);
        return;
    case TRIG_HITSHAKEOVER:
        PushI(rp->ghv.hitshaketime < 1);
        return;
    case TRIG_HITOVER:
        // Less than 0, not 0: a hit time that has just reached 0 still counts as running.
        PushI(rp->ghv.hittime < 0);
        return;
    case TRIG_HITPAUSETIME:
        PushI(rp->hitPauseTime);
        return;
    case TRIG_CANRECOVER:
        PushI(rp->ghv.fallRecover && rp->ghv.fallTime >= rp->ghv.fallRecovertime);
        return;
    case TRIG_GETHITVAR: {
        int32_t vi = 0;
        float vf = 0.0f;
        int isF = 0, conv = 0;
        // A refused index is reported and gives bottom. The flags that come back tell which output
        // holds the value and whether it needs converting.
        if (!exprref::GetHitVar_Get(rp, t->operand, &vi, &vf, &isF, &conv)) {
            TWARN(rp, p, "Illegal gethitvar - programmer's fault");
            PushBottom();
            return;
        }
        if (isF)
            PushF(conv ? (float)exprref::Trig_GameToLocal(p, vf) : vf);
        else
            PushI(conv ? (int32_t)exprref::Trig_GameToLocal(p, vi) : vi);
        return;
    }

    // ---- match and rounds
    case TRIG_WIN:
        // Winner 0 means nobody has won, so it is neither a win nor a loss. A param of -1 accepts
        // any kind of win.
        PushI(w->round->winner != 0 && w->round->winner == rp->teamSide &&
              (t->param == -1 || (int32_t)w->round->winType == t->param));
        return;
    case TRIG_LOSE:
        PushI(w->round->winner != 0 && w->round->winner != rp->teamSide &&
              (t->param == -1 || (int32_t)w->round->winType == t->param));
        return;
    case TRIG_WINPERFECT:
        // Needs an ended round and the hook that checks the team's life. Without the hook the
        // answer is 0.
        PushI(FightRec_RoundEnded(w) && w->round->winner == rp->teamSide && w->round->winner != 0 &&
              w->teamAtFullLife && w->teamAtFullLife(w, rp->teamSide));
        return;
    case TRIG_DRAWGAME:
        PushI(FightRec_RoundEnded(w) && w->round->winner == 0);
        return;
    case TRIG_MATCHOVER:
        PushI(w->matchIsOver ? w->matchIsOver(w) != 0 : 0);
        return;
    case TRIG_GAMETIME:
        PushI(w->tick);
        return;
    case TRIG_ROUNDNO:
        PushI(w->round->roundNo);
        return;
    case TRIG_ROUNDSTATE:
        PushI((int32_t)w->round->state);
        return;
    case TRIG_MATCHNO:
        PushI(w->matchNo);
        return;
    case TRIG_ROUNDSEXISTED:
        PushI(rp->roundsExisted);
        return;
    case TRIG_TEAMSIDE:
        PushI(rp->teamSide);
        return;
    case TRIG_TEAMMODE: {
        // A player on neither side reads mode 0 and does not index teams with -1.
        int side = (rp->teamSide == 1 || rp->teamSide == 2) ? rp->teamSide : 0;
        PushI(((side ? w->teams[side - 1].mode : 0) == t->operand) == (t->cmpOp == CMP_EQ));
        return;
    }
    case TRIG_ISHOMETEAM:
        PushI(w->homeSide == 0 ? rp->teamSide == 1 : rp->teamSide == 3 - w->homeSide);
        return;
    case TRIG_TICKSPERSECOND:
        PushI(w->ticksPerSecond);
        return;
    case TRIG_RANDOM: {
        int r = w->rand ? w->rand(w) : 0;
        // The remainder comes first, giving -999 to 999, so the negation that follows cannot
        // overflow. The result is 0 to 999.
        r %= 1000;
        PushI(r < 0 ? -r : r);
        return;
    }
    case TRIG_AILEVEL:
        PushI(rp->aiOn ? rp->aiLevel : 0);
        return;
    case TRIG_COMMAND: {
        int idx = t->operand;
        int active = (idx >= 0 && idx < 128) ? rp->cmdActive[idx] != 0 : 0;
        if (t->cmpOp == CMP_EQ) {
            // Reading has a side effect: a match by = is noted in rp's list of matched commands,
            // while != leaves no trace. When the list is full the note is dropped, but the result
            // is still 1.
            if (active) IdListAppend(rp->matchedCmds, idx);
            PushI(active);
        } else {
            PushI(!active);
        }
        return;
    }

    // ---- players, helpers, projectiles
    case TRIG_ID:
        PushI(rp->id);
        return;
    case TRIG_ISHELPER:
        PushI(rp->kind == PlayerKind::Helper);
        return;
    case TRIG_NUMHELPER:
        PushI(CountHelpers(rp, 0));
        return;
    case TRIG_NUMEXPLOD:
        PushI(w->explodCount ? w->explodCount(rp, -1) : 0);
        return;
    case TRIG_NUMTARGET:
        PushI(CountTargets(rp, -1));
        return;
    case TRIG_NUMPROJ:
        PushI(w->projCount ? w->projCount(rp, -1) : 0);
        return;
    case TRIG_PROJHIT:
    case TRIG_PROJGUARDED:
    case TRIG_PROJCONTACT: {
        // Kind, ID and time must all fit; a param of 0 accepts any projectile ID. A value of 0
        // asks for the opposite, so it turns the whole result around.
        bool hit = ProjKindMatches(t->code, rp->projContactKind) &&
                   (t->param == 0 || rp->projContactId == t->param) && CmpInt(t, rp->projContactTime);
        PushI(t->value == 0 ? !hit : hit);
        return;
    }
    case TRIG_NUMPARTNER: {
        PlayerRec *r = RootOf(rp);
        // Leaves out the same player as the partner redirect, so the count fits the partner
        // numbers that can be reached.
        PushI(SideCount(rp->teamSide, r ? r : rp));
        return;
    }
    case TRIG_NUMENEMY:
        PushI(SideCount(OtherSide(rp), nullptr));
        return;
    case TRIG_P2STATENO:
    case TRIG_P2STATETYPE:
    case TRIG_P2MOVETYPE: {
        PlayerRec *q = exprref::Trig_P2(rp);
        if (!q)
            PushBottom();
        else if (t->code == TRIG_P2STATENO)
            PushI(q->stateno);
        else if (t->code == TRIG_P2STATETYPE)
            PushI(((int32_t)q->stateType == t->operand) == (t->cmpOp == CMP_EQ));
        else
            PushI(((int32_t)q->moveType == t->operand) == (t->cmpOp == CMP_EQ));
        return;
    }
    case TRIG_NAME:
        PushStringCmp(t, rp->chr ? rp->chr->name : rp->name);
        return;
    case TRIG_AUTHORNAME:
        PushStringCmp(t, rp->chr ? rp->chr->author : "");
        return;
    case TRIG_P2NAME:
    case TRIG_P3NAME:
    case TRIG_P4NAME: {
        PlayerRec *q = t->code == TRIG_P2NAME   ? exprref::Trig_P2(rp)
                       : t->code == TRIG_P3NAME ? exprref::Trig_P3(rp)
                                                : exprref::Trig_P4(rp);
        // With no such player the name is null, which makes = give 0 and != give 1. This trigger
        // does not yield bottom.
        PushStringCmp(t, q ? (q->chr ? q->chr->name : q->name) : nullptr);
        return;
    }
    case TRIG_STANDBY:
        PushI(rp->standby);
        return;
    case TRIG_STAGEVAR: {
        const char *s = t->param == 0 ? w->stageName : t->param == 1 ? w->stageDisplayName : w->stageAuthor;
        PushStringCmp(t, s ? s : "");
        return;
    }

    // ---- constants
    case TRIG_CONST: {
        int i = t->operand;
        if (i < 0 || i >= CONST_COUNT) {
            PushBottom();
            return;
        }
        ConstValue c = rp->consts.v[i];
        bool isF = Const_IsFloat(i);
        // Unscaled constants such as times or flags are pushed as they are. The type flag also
        // tells which member of c is valid.
        if (!Const_IsScaled(i)) {
            if (isF)
                PushF(c.f);
            else
                PushI(c.i);
            return;
        }
        // Two steps: rp's character units to game units, then game units to p's units. With a game
        // scale of 1280, a value of 16 from a 320-wide character becomes 64; a 640-wide p then
        // reads 32.
        double k = w->coordScale > 0 ? w->coordScale / CharScale(rp->chr) : 1.0;
        double v = exprref::Trig_GameToLocal(p, (isF ? (double)c.f : (double)c.i) * k);
        if (isF)
            PushF((float)v);
        else
            PushI((int32_t)floor(v));
        return;
    }
    case TRIG_PI:
        PushF(3.1415927f);
        return;
    case TRIG_E:
        PushF(2.7182817f);
        return;
    case TRIG_COND:
        EvalCond(p, t);
        return;
    default:
        break;
    }
    // A code with no case ends the program, because returning without a push would unbalance the
    // stack.
    SL_Fatal("Missing trigger code %i\n", t->code);
}

// Function-like triggers (their arguments are on the stack).
void ReadWithArgs(PlayerRec *p, PlayerRec *rp, const TriggerItem *t) {
    const FightRec *w = World();
    switch (t->code) {
    case TRIG_IFELSE: {
        ExprVal a, b, c;
        // The arguments were pushed as condition, true value, false value, so they come off in
        // reverse. The order of these three pops must not change.
        int tb = PopRaw(&b), ta = PopRaw(&a), tc = PopRaw(&c);
        // One bottom among the three makes the result bottom, even if it sits in the value that
        // would not be chosen.
        if (ta == EXPR_BOTTOM || tb == EXPR_BOTTOM || tc == EXPR_BOTTOM) {
            PushBottom();
            return;
        }
        bool cond = tc == EXPR_FLOAT ? c.f != 0.0f : c.i != 0;
        // The chosen value is pushed with its own type, so the result may be an int for one
        // condition and a float for the other.
        if (cond)
            SL_Push(a, ta);
        else
            SL_Push(b, tb);
        return;
    }
    case TRIG_LOG: {
        float x, b;
        // The base was pushed first and comes off second: for base 2 and argument 8 the result is
        // 3. Both are popped before any test, so an early return leaves no argument behind.
        int rx = exprref::TrigArg_PopFloat(p, &x), rb = exprref::TrigArg_PopFloat(p, &b);
        if (rx == 3 || rb == 3) {
            PushBottom();
            return;
        }
        // A base of 1 is refused as well because its logarithm is 0 and would be the divisor. The
        // warning wording does not mention that case.
        if (b <= 0.0f || b == 1.0f || x <= 0.0f) {
            TWARN(rp, p, "took log with non-positive base or argument.");
            PushBottom();
            return;
        }
        PushF((float)(log((double)x) / log((double)b)));
        return;
    }
    case TRIG_ABS: {
        ExprVal v;
        int ty = PopRaw(&v);
        // The int branch negates through unsigned, so INT_MIN stays INT_MIN and does not overflow.
        if (ty == EXPR_BOTTOM)
            PushBottom();
        else if (ty == EXPR_FLOAT)
            PushF(fabsf(v.f));
        else
            PushI(v.i < 0 ? (int32_t)(0u - (uint32_t)v.i) : v.i);
        return;
    }
    case TRIG_FLOOR:
        PushRounded(p, rp, true);
        return;
    case TRIG_CEIL:
        PushRounded(p, rp, false);
        return;
    default:
        break;
    }
    // Depends on these codes being consecutive. The shared pop sits here so that bottom is handled
    // once for all of them.
    if (t->code >= TRIG_SIN && t->code <= TRIG_LN) {
        float x;
        if (exprref::TrigArg_PopFloat(p, &x) == 3) {
            PushBottom();
            return;
        }
        // The functions run in double and the result is narrowed once, at the push. Programs that
        // compute in float could differ in the last digits.
        double d = x;
        switch (t->code) {
        case TRIG_SIN:
            PushF((float)sin(d));
            return;
        case TRIG_COS:
            PushF((float)cos(d));
            return;
        case TRIG_TAN:
            PushF((float)tan(d));
            return;
        case TRIG_ATAN:
            PushF((float)atan(d));
            return;
        case TRIG_EXP:
            PushF((float)exp(d));
            return;
        case TRIG_ASIN:
        case TRIG_ACOS:
            // Out-of-range input would give NaN, so it is turned into bottom with a warning before
            // the call.
            if (d < -1.0 || d > 1.0) {
                TWARN(rp, p,
                      t->code == TRIG_ASIN ? "asin argument out of range" : "acos argument out of range");
                PushBottom();
            } else {
                PushF((float)(t->code == TRIG_ASIN ? asin(d) : acos(d)));
            }
            return;
        case TRIG_LN:
            if (d <= 0.0) {
                TWARN(rp, p, "took ln of a non-positive number");
                PushBottom();
            } else {
                PushF((float)log(d));
            }
            return;
        default:
            break;
        }
    }
    if (t->code == TRIG_CONST240P || t->code == TRIG_CONST480P || t->code == TRIG_CONST720P) {
        float v;
        if (exprref::TrigArg_PopFloat(p, &v) == 3) {
            PushBottom();
            return;
        }
        // Rescales a value given for a 320, 640 or 1280 wide screen to the game scale and then to
        // p's units. With a game scale of 320, 128 in the 720p case becomes 128 * 320 / 1280 = 32
        // game units.
        double width = t->code == TRIG_CONST240P ? 320.0 : t->code == TRIG_CONST480P ? 640.0 : 1280.0;
        PushLocal(p, v * (w->coordScale > 0 ? w->coordScale : 320.0) / width);
        return;
    }
    // int argument
    int32_t a;
    // The remaining codes share an int argument. A float is cut with a warning, and bottom ends
    // the reading with bottom.
    if (exprref::TrigArg_PopInt(p, &a) == 3) {
        PushBottom();
        return;
    }
    switch (t->code) {
    case TRIG_VAR:
        // The bound matches the one in ApplyOp's assignment. Reading goes to rp, so a redirect can
        // see another player's variables, while an assignment writes to p.
        if (a >= 0 && a < 60)
            PushI(rp->var[a]);
        else {
            TWARN(rp, p, "var index out of range");
            PushBottom();
        }
        return;
    case TRIG_FVAR:
        if (a >= 0 && a < 40)
            PushF(rp->fvar[a]);
        else {
            TWARN(rp, p, "fvar index out of range");
            PushBottom();
        }
        return;
    case TRIG_SYSVAR:
        if (a >= 0 && a < 5)
            PushI(rp->sysvar[a]);
        else {
            TWARN(rp, p, "sysvar index out of range");
            PushBottom();
        }
        return;
    case TRIG_SYSFVAR:
        if (a >= 0 && a < 5)
            PushF(rp->sysfvar[a]);
        else {
            TWARN(rp, p, "sysfvar index out of range");
            PushBottom();
        }
        return;
    case TRIG_ANIMELEMTIME: {
        int32_t et = 0;
        // The element number is passed on less one, whereas TRIG_ANIMELEM hands over its param
        // unchanged.
        if (!w->animElemTime || !w->animElemTime(rp, a - 1, &et))
            PushBottom();
        else
            PushI(et);
        return;
    }
    case TRIG_ANIMELEMNO: {
        int32_t no = 0;
        if (!w->animElemNo || !w->animElemNo(rp, a, &no))
            PushBottom();
        else
            PushI(no);
        return;
    }
    case TRIG_ANIMEXIST:
        // This and the next case call the same hook; its last argument, 0 or 1, is what tells them
        // apart.
        PushI(w->animExist ? w->animExist(rp, a, 0) != 0 : 0);
        return;
    case TRIG_SELFANIMEXIST:
        PushI(w->animExist ? w->animExist(rp, a, 1) != 0 : 0);
        return;
    case TRIG_PLAYERIDEXIST:
        PushI(FromId(a) != nullptr);
        return;
    case TRIG_ISHELPER_ID:
        PushI(rp->kind == PlayerKind::Helper && rp->helperId == a);
        return;
    case TRIG_NUMHELPER_ID:
        PushI(CountHelpers(rp, a));
        return;
    case TRIG_NUMEXPLOD_ID:
        // -1 asks for all and is therefore legal. Anything lower is reported and then treated as
        // -1.
        if (a < -1) {
            TWARN(rp, p, "illegal explod ID for numexplod");
            a = -1;
        }
        PushI(w->explodCount ? w->explodCount(rp, a) : 0);
        return;
    case TRIG_NUMTARGET_ID:
        if (a < -1) {
            TWARN(rp, p, "illegal target ID for numtarget");
            a = -1;
        }
        PushI(CountTargets(rp, a));
        return;
    case TRIG_NUMPROJID:
        // A negative ID ends with 0 here and is not replaced by the "all" value of -1, which would
        // count every projectile.
        if (a < 0) {
            TWARN(rp, p, "Negative projID specified.");
            PushI(0);
            return;
        }
        PushI(w->projCount ? w->projCount(rp, a) : 0);
        return;
    case TRIG_PROJHITTIME:
    case TRIG_PROJGUARDEDTIME:
    case TRIG_PROJCONTACTTIME:
    case TRIG_PROJCANCELTIME:
        if (a < 0) {
            TWARN(rp, p, "Negative projectile ID specified.");
            a = 0;
        }
        // -1 means no fitting contact, so that 0 can remain a real time. ID 0 accepts any
        // projectile.
        PushI(ProjKindMatches(t->code, rp->projContactKind) && (a == 0 || rp->projContactId == a)
                  ? rp->projContactTime
                  : -1);
        return;
    default:
        break;
    }
    SL_Fatal("Missing trigger code %i\n", t->code);
}

} // namespace

// The pointer is kept, not copied, so the record must live as long as evaluation may use it. Null
// goes back to the neutral record.
void Trig_SetWorld(FightRec *w) {
    g_world = w;
}
FightRec *Trig_GetWorld(void) {
    return World();
}

// Pops one argument as an int. Returns 1 for an int, 2 for a float that was cut, 3 for bottom, the
// same numbers Expr_Eval uses. *out is 0 for bottom, so callers must test for 3 to tell it from a
// real 0.
int TrigArg_PopInt(PlayerRec *p, int32_t *out) {
    ExprVal v;
    int t = PopRaw(&v);
    if (t == EXPR_BOTTOM) {
        *out = 0;
        return 3;
    }
    if (t == EXPR_FLOAT) {
        SL_Warn(p, "trigger arg truncated to int");
        *out = TruncF(v.f);
        return 2;
    }
    *out = v.i;
    return 1;
}

// The float counterpart, with the same return codes. Widening an int raises no warning.
int TrigArg_PopFloat(PlayerRec *p, float *out) {
    ExprVal v;
    int t = PopRaw(&v);
    if (t == EXPR_BOTTOM) {
        *out = 0.0f;
        return 3;
    }
    if (t == EXPR_FLOAT) {
        *out = v.f;
        return 2;
    }
    *out = (float)v.i;
    return 1;
}

// Divides by the number of game units per local unit. At a game scale of 1280 and a 320-wide
// character that is 4, so 100 becomes 25. Without a player or a game scale the value passes
// unchanged.
double Trig_GameToLocal(PlayerRec *p, double v) {
    if (!p || World()->coordScale <= 0) return v;
    const CharData *c = p->chr;
    // A player under another character's control is measured by that character's width, because
    // its expressions are written in those units.
    if (p->customOwner >= 0 && p->customChar) c = p->customChar;
    return v / (World()->coordScale / CharScale(c));
}

void Camera_GetPos(ScaledVec *out) {
    if (out) *out = ScaledVec_Make2D(CamX(World()), CamY(World()));
}

double Trig_TopEdge(void) {
    return World()->topEdge ? World()->topEdge(World()) : 0.0;
}
double Trig_BottomEdge(void) {
    return World()->bottomEdge ? World()->bottomEdge(World()) : 0.0;
}

// There is no second player in gameTypeM; the distance, life and state triggers then push bottom.
PlayerRec *Trig_P2(PlayerRec *p) {
    if (World()->gameTypeM) return nullptr;
    return p->p2;
}

// The partner is two slots on, wrapping around: 1 and 3 give each other, and so do 2 and 4. An
// empty partner slot gives null.
PlayerRec *Trig_P3(PlayerRec *p) {
    if (World()->gameTypeM) return nullptr;
    int s = SlotOf(p);
    if (s < 1 || s > 4) return nullptr;
    return SlotPlayer((s + 1) % 4 + 1);
}

// Gives the enemy that Trig_P2 does not give, so the two triggers together cover both opponents.
PlayerRec *Trig_P4(PlayerRec *p) {
    if (World()->gameTypeM) return nullptr;
    int other = OtherSide(p);
    PlayerRec *e1 = SlotPlayer(other == 1 ? 1 : 2);
    PlayerRec *e2 = SlotPlayer(other == 1 ? 3 : 4);
    PlayerRec *p2 = p->p2;
    if (e1 && e2) {
        if (p2 == e1) return e2;
        if (p2 == e2) return e1;
        // p2 is neither of the two, for instance a helper or null. The farther one is taken as the
        // second enemy, and at equal distance the lower slot.
        return fabs(DistX(p, e1)) >= fabs(DistX(p, e2)) ? e1 : e2;
    }
    if (p2) {
        // At most one enemy slot is filled here. If p2 or its root is that enemy, the result is
        // the empty other slot, so null.
        bool p2IsFirst = p2 == e1 || (p2->kind == PlayerKind::Helper && e1 && p2->root == e1);
        return p2IsFirst ? e2 : e1;
    }
    return nullptr;
}

// Evaluates one trigger item: consumes its arguments and pushes a single result. The redirect is
// resolved first, while the arguments wait on the stack.
void Trig_Eval(PlayerRec *p, const TriggerItem *t) {
    PlayerRec *rp = p;
    if (t->redirect != REDIR_NONE) {
        rp = Redirect(p, t);
        if (!rp) {
            // A failed redirect must leave the stack as a successful reading would, with the
            // arguments gone and one value, here bottom, in their place.
            PopArgs(ArgCount(t->code));
            PushBottom();
            return;
        }
    }
    if (ArgCount(t->code))
        ReadWithArgs(p, rp, t);
    else
        Read(p, rp, t);
}

// ---------------------------------------------------------------- get-hit fields

namespace {
// Describes one field for the code that reads it by index: isFloat tells which output carries the
// value, converted that it must still be turned from game units into local ones.
struct GhvField {
    const char *name;
    int isFloat;
    int converted;
};
// The position in this table is the field's index, handed out by GetHitVar_Lookup and used by the
// switch in GetHitVar_Get. A row inserted in the middle would shift every later case.
const GhvField kGhv[36] = {
    {"xveladd", 0, 1},
    {"yveladd", 0, 1},
    {"type", 0, 0},
    {"animtype", 0, 0},
    {"airtype", 0, 0},
    {"groundtype", 0, 0},
    {"damage", 0, 0},
    {"hitcount", 0, 0},
    {"fallcount", 0, 0},
    {"hitshaketime", 0, 0},
    {"hittime", 0, 0},
    {"slidetime", 0, 0},
    {"ctrltime", 0, 0},
    {"recovertime", 0, 0},
    {"xoff", 1, 1},
    {"yoff", 1, 1},
    {"zoff", 1, 1},
    {"xvel", 1, 1},
    {"yvel", 1, 1},
    {"yaccel", 1, 1},
    {"chainid", 0, 0},
    {"guarded", 0, 0},
    {"isbound", 0, 0},
    {"fall", 0, 0},
    {"fall.damage", 0, 0},
    {"fall.xvel", 1, 1},
    {"fall.yvel", 1, 1},
    {"fall.recover", 0, 0},
    {"fall.time", 0, 0},
    {"fall.recovertime", 0, 0},
    {"fall.kill", 0, 0},
    {"fall.envshake.time", 0, 0},
    {"fall.envshake.dir", 0, 0},
    {"fall.envshake.ampl", 0, 1},
    {"fall.envshake.freq", 1, 0},
    {"fall.envshake.phase", 1, 0},
};
} // namespace

int GetHitVar_Lookup(const char *name, int oldNames, int *index, int *isFloat) {
    for (int i = 0; i < 36; i++) {
        // The name zoff is found only when oldNames is set. The entry is skipped and not removed,
        // so the indexes after it stay the same.
        if (i == 16 && !oldNames) continue;
        // The match is exact, case included, so the caller has to pass the name in lower case.
        if (!strcmp(name, kGhv[i].name)) {
            *index = i;
            *isFloat = kGhv[i].isFloat;
            return 1;
        }
    }
    return 0;
}

// Returns 0 for a bad index before it touches any output. Otherwise both value outputs are
// written, and the one that does not apply is 0.
int GetHitVar_Get(PlayerRec *p, int index, int32_t *outInt, float *outFloat, int *isFloat, int *converted) {
    if (index < 0 || index >= 36) return 0;
    const GetHitData &g = p->ghv;
    *isFloat = kGhv[index].isFloat;
    *converted = kGhv[index].converted;
    int32_t i = 0;
    float f = 0.0f;
    switch (index) {
    case 0:
        // Stored with a fraction but published as an int, so it is cut here, before the caller
        // converts it to local units.
        i = (int32_t)g.xveladd;
        break;
    case 1:
        i = (int32_t)g.yveladd;
        break;
    case 2:
        i = g.type;
        break;
    case 3:
        i = g.animtype;
        break;
    case 4:
        i = g.airtype;
        break;
    case 5:
        i = g.groundtype;
        break;
    case 6:
        i = g.damage;
        break;
    case 7:
        i = g.hitcount;
        break;
    case 8:
        i = g.fallcount;
        break;
    case 9:
        i = g.hitshaketime;
        break;
    case 10:
        i = g.hittime;
        break;
    case 11:
        i = g.slidetime;
        break;
    case 12:
        i = g.ctrltime;
        break;
    case 13:
        i = g.recovertime;
        break;
    case 14:
        f = g.xoff;
        break;
    case 15:
        f = g.yoff;
        break;
    case 16:
        // There is no stored depth offset, so the old name reads as 0.
        f = 0.0f;
        break;
    case 17:
        f = g.xvel;
        break;
    case 18:
        f = g.yvel;
        break;
    case 19:
        f = g.yaccel;
        break;
    case 20:
        i = g.chainid;
        break;
    case 21:
        i = g.guarded;
        break;
    case 22:
        // Being bound is kept as a pointer to the binder; the script just sees 1 or 0.
        i = g.boundBy != nullptr;
        break;
    case 23:
        i = g.fall;
        break;
    case 24:
        i = g.fallDamage;
        break;
    case 25:
        f = g.fallXvel;
        break;
    case 26:
        f = g.fallYvel;
        break;
    case 27:
        i = g.fallRecover;
        break;
    case 28:
        i = g.fallTime;
        break;
    case 29:
        i = g.fallRecovertime;
        break;
    case 30:
        i = g.fallKill;
        break;
    case 31:
        i = g.fallEnvshakeTime;
        break;
    case 32:
        i = g.fallEnvshakeDir;
        break;
    case 33:
        // The amplitude is stored as a float but listed as an int field, so it goes through the
        // clamping cut.
        i = TruncF(g.fallEnvshakeAmpl);
        break;
    case 34:
        f = g.fallEnvshakeFreq;
        break;
    case 35:
        f = g.fallEnvshakePhase;
        break;
    }
    *outInt = i;
    *outFloat = f;
    return 1;
}

} // namespace exprref
