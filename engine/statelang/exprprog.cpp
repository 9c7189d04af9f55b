// Evaluation programs of compiled expressions (see exprprog.h).
#include "engine/statelang/exprprog.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "engine/records/playerrec.h"
#include "engine/statelang/sl_alloc.h"
#include "engine/statelang/sl_stack.h"
#include "engine/statelang/trigread.h"

namespace {

constexpr int I = EXPR_INT;
constexpr int F = EXPR_FLOAT;

struct Node;
typedef TV (*NodeFn)(const Node *, PlayerRec *);

// One step: fn evaluates it for the evaluating player.
struct Node {
    NodeFn fn;
    const Node *a, *b, *c;   // operands, in evaluation order
    const TriggerItem *trig; // the trigger item read
    const Expr *self;        // the expression's items (the dump of a type mismatch)
    TV k, k2;                // constants: the right operand, the bounds of a range
    int32_t offset;          // byte offset of the field read; the variable index; a selector
    int32_t offset2;         // a second field's offset
    uint8_t op, next;        // operator (a range: and its following "=" or "!=")
    uint8_t flag;            // a step's own switch (equals, ...)
    uint8_t n;               // number of operands
};

#define EVAL(x) ((x)->fn((x), p))

bool IsRelation(int op) {
    return op >= OP_EQ && op <= OP_LE;
}
bool IsRangeOp(int op) {
    return op >= OP_RANGE_OO && op <= OP_RANGE_CC;
}
bool IsPrefixOp(int op) {
    return op == OP_NOT || op == OP_NEG || op == OP_BNOT;
}
bool Typed(int t) {
    return t == EXPR_INT || t == EXPR_FLOAT;
}

// ---------------------------------------------------------------- operators

template <int OP, class T> inline int32_t Relate(T a, T b) {
    if constexpr (OP == OP_EQ) return a == b;
    if constexpr (OP == OP_NE) return a != b;
    if constexpr (OP == OP_GT) return a > b;
    if constexpr (OP == OP_LT) return a < b;
    if constexpr (OP == OP_GE) return !(a < b);
    return !(a > b); // OP_LE
}

// OP of two values of types LT and RT (never bottom), as the item evaluation computes it: the
// float working type when either is a float. Only the operators and types the builder gives
// each step come here (no division by zero, no bit operator on a float).
template <int OP, int LT, int RT> inline TV Apply(TV l, TV r) {
    if constexpr (LT == I && RT == I) {
        const int32_t a = l.i, b = r.i;
        if constexpr (OP == OP_AND) return TvI(a != 0 && b != 0);
        if constexpr (OP == OP_OR) return TvI(a != 0 || b != 0);
        if constexpr (OP == OP_XOR) return TvI((a != 0) != (b != 0));
        if constexpr (OP == OP_ADD) return TvI((int32_t)((uint32_t)a + (uint32_t)b));
        if constexpr (OP == OP_SUB) return TvI((int32_t)((uint32_t)a - (uint32_t)b));
        if constexpr (OP == OP_MUL) return TvI((int32_t)((uint32_t)a * (uint32_t)b));
        if constexpr (OP == OP_BAND) return TvI(a & b);
        if constexpr (OP == OP_BOR) return TvI(a | b);
        if constexpr (OP == OP_BXOR) return TvI(a ^ b);
        if constexpr (OP == OP_DIV) return TvI((a == INT_MIN && b == -1) ? INT_MIN : a / b);
        if constexpr (OP == OP_MOD) return TvI(b == -1 ? 0 : a % b);
        if constexpr (OP >= OP_EQ && OP <= OP_LE) return TvI(Relate<OP>(a, b));
        return TvBottom();
    } else {
        const float a = LT == F ? TvFloat(l) : (float)l.i;
        const float b = RT == F ? TvFloat(r) : (float)r.i;
        if constexpr (OP == OP_AND) return TvI(a != 0.0f && b != 0.0f);
        if constexpr (OP == OP_OR) return TvI(a != 0.0f || b != 0.0f);
        if constexpr (OP == OP_XOR) return TvI((a != 0.0f) != (b != 0.0f));
        if constexpr (OP == OP_ADD) return TvF(a + b);
        if constexpr (OP == OP_SUB) return TvF(a - b);
        if constexpr (OP == OP_MUL) return TvF(a * b);
        if constexpr (OP == OP_DIV) return TvF(a / b);
        if constexpr (OP >= OP_EQ && OP <= OP_LE) return TvI(Relate<OP>(a, b));
        return TvBottom();
    }
}

// OP of two values whose types are known only now (bottom already read as the int 0).
template <int OP> inline TV ApplyAny(TV l, TV r) {
    if (l.type == I) return r.type == I ? Apply<OP, I, I>(l, r) : Apply<OP, I, F>(l, r);
    return r.type == I ? Apply<OP, F, I>(l, r) : Apply<OP, F, F>(l, r);
}

// Whether Apply takes OP for these types now (the builder has seen to the constant divisor).
template <int OP> inline bool TakesNow(int lt, int rt) {
    if constexpr (OP == OP_BAND || OP == OP_BOR || OP == OP_BXOR || OP == OP_MOD) return lt == I && rt == I;
    return true;
}

// A 32-bit field of a record read as an int (copied: some of them are kinds stored as their
// scoped enumerations).
inline int32_t IntAt(const void *record, int offset) {
    return TrigField_IntAt(record, offset);
}
inline int32_t FieldI(const PlayerRec *rp, int offset) {
    return IntAt(rp, offset);
}
inline float FieldF(const PlayerRec *rp, int offset) {
    return *(const float *)((const char *)rp + offset);
}

// A stack value as an operand: bottom is the int 0.
inline TV Operand(TV v) {
    return v.type == EXPR_BOTTOM ? TvI(0) : v;
}

inline TV PopTV() {
    ExprVal v;
    int t = EXPR_BOTTOM;
    v.i = 0;
    SL_Pop(&v, &t);
    return TvOf(v, t);
}

inline void PushTV(TV v) {
    SL_Push(TvVal(v), v.type);
}

// The operator through the item evaluation's own code, with the operand values given.
TV Generic(const Node *n, PlayerRec *p, TV l, TV r) {
    PushTV(l);
    PushTV(r);
    int skip = 0;
    Expr_ApplyOp(p, n->self, n->op, n->next, &skip);
    return PopTV();
}

// The operator the item evaluation's way, its operands pushed as they are evaluated (powers,
// assignments to a computed index, divisions by a computed divisor, ...).
TV NGenOp(const Node *n, PlayerRec *p) {
    PushTV(EVAL(n->a));
    if (n->n > 1) PushTV(EVAL(n->b));
    if (n->n > 2) PushTV(EVAL(n->c));
    int skip = 0;
    Expr_ApplyOp(p, n->self, n->op, n->next, &skip);
    return PopTV();
}

TV NLit(const Node *n, PlayerRec *) {
    return n->k;
}

template <int OP, int LT, int RT> TV NBin(const Node *n, PlayerRec *p) {
    const TV l = EVAL(n->a);
    const TV r = EVAL(n->b);
    return Apply<OP, LT, RT>(l, r);
}

template <int OP, int LT, int RT> TV NBinK(const Node *n, PlayerRec *p) {
    return Apply<OP, LT, RT>(EVAL(n->a), n->k);
}

// "&&", "||", "^^" of operands of any type: only their truth counts (bottom is the int 0).
inline bool Truth(TV v) {
    return v.type == F ? TvFloat(v) != 0.0f : v.type == I && v.i != 0;
}
template <int OP> TV NLogicAny(const Node *n, PlayerRec *p) {
    const bool l = Truth(EVAL(n->a));
    const bool r = Truth(EVAL(n->b));
    if constexpr (OP == OP_AND) return TvI(l && r);
    if constexpr (OP == OP_OR) return TvI(l || r);
    return TvI(l != r); // OP_XOR
}

// "&&", "||", "^^" with an operand that is an int field of the evaluating player in a relation
// to a constant (a field alone: its relation "!=" 0), tested in the step itself: both such
// operands (the field at offset with k, the one at offset2 with k2), the left one (the right
// one is operand b), or the right one (the left is operand a). The field has no side effects,
// so the order of the two makes no difference.
template <int OP> inline TV Logic(bool a, bool b) {
    if constexpr (OP == OP_AND) return TvI(a && b);
    if constexpr (OP == OP_OR) return TvI(a || b);
    return TvI(a != b); // OP_XOR
}
template <int OP, int R1, int R2> TV NLogic2(const Node *n, PlayerRec *p) {
    return Logic<OP>(Relate<R1>(FieldI(p, n->offset), n->k.i) != 0,
                     Relate<R2>(FieldI(p, n->offset2), n->k2.i) != 0);
}
template <int OP, int R> TV NLogicL(const Node *n, PlayerRec *p) {
    return Logic<OP>(Relate<R>(FieldI(p, n->offset), n->k.i) != 0, Truth(EVAL(n->b)));
}
template <int OP, int R> TV NLogicR(const Node *n, PlayerRec *p) {
    return Logic<OP>(Truth(EVAL(n->a)), Relate<R>(FieldI(p, n->offset), n->k.i) != 0);
}

template <int OP> TV NBinAny(const Node *n, PlayerRec *p) {
    const TV l = EVAL(n->a);
    const TV r = EVAL(n->b);
    const TV lo = Operand(l), ro = Operand(r);
    if (TakesNow<OP>(lo.type, ro.type)) return ApplyAny<OP>(lo, ro);
    return Generic(n, p, l, r);
}

template <int OP> TV NBinKAny(const Node *n, PlayerRec *p) {
    const TV l = EVAL(n->a);
    const TV lo = Operand(l);
    if (TakesNow<OP>(lo.type, n->k.type)) return ApplyAny<OP>(lo, n->k);
    return Generic(n, p, l, n->k);
}

template <int OP, int T> TV NUnary(const Node *n, PlayerRec *p) {
    const TV x = EVAL(n->a);
    if constexpr (OP == OP_NOT) return TvI(T == F ? TvFloat(x) == 0.0f : x.i == 0);
    if constexpr (OP == OP_NEG) return T == F ? TvF(-TvFloat(x)) : TvI((int32_t)(0u - (uint32_t)x.i));
    return TvI(~x.i); // OP_BNOT of an int
}

// A range test of x between lo and hi, as the item evaluation does it: hi and lo (bottom read
// as the int 0) fix the working type, a float x turns it to float, a bottom x gives bottom.
inline TV RangeTest(int op, int next, TV x, TV lo, TV hi) {
    hi = Operand(hi);
    lo = Operand(lo);
    bool fl = hi.type == F;
    float lf = 0.0f, rf = fl ? TvFloat(hi) : 0.0f;
    int32_t li = 0, ri = fl ? 0 : hi.i;
    if (fl) {
        lf = lo.type == F ? TvFloat(lo) : (float)lo.i;
    } else if (lo.type == F) {
        fl = true;
        lf = TvFloat(lo);
        rf = (float)ri;
    } else {
        li = lo.i;
    }
    if (x.type == EXPR_BOTTOM) return TvBottom();
    if (!fl && x.type == F) {
        fl = true;
        lf = (float)li;
        rf = (float)ri;
    }
    const bool closedLo = op == OP_RANGE_CO || op == OP_RANGE_CC;
    const bool closedHi = op == OP_RANGE_OC || op == OP_RANGE_CC;
    bool inside;
    if (fl) {
        const float v = x.type == F ? TvFloat(x) : (float)x.i;
        inside = (closedLo ? lf <= v : lf < v) && (closedHi ? v <= rf : v < rf);
    } else {
        const int32_t v = x.i;
        inside = (closedLo ? li <= v : li < v) && (closedHi ? v <= ri : v < ri);
    }
    return TvI(inside == (next == OP_EQ) ? 1 : 0);
}

TV NRange(const Node *n, PlayerRec *p) {
    const TV x = EVAL(n->a);
    const TV lo = EVAL(n->b);
    const TV hi = EVAL(n->c);
    return RangeTest(n->op, n->next, x, lo, hi);
}

template <int OP, int NEXT> TV NRangeK(const Node *n, PlayerRec *p) {
    return RangeTest(OP, NEXT, EVAL(n->a), n->k, n->k2);
}
// Int bounds: an int x is tested as ints; anything else as RangeTest does.
template <int OP, int NEXT> TV NRangeKI(const Node *n, PlayerRec *p) {
    const TV x = EVAL(n->a);
    const int32_t lo = n->k.i, hi = n->k2.i;
    bool inside;
    if (x.type == I) {
        const int32_t v = x.i;
        inside = (OP == OP_RANGE_CO || OP == OP_RANGE_CC ? lo <= v : lo < v) &&
                 (OP == OP_RANGE_OC || OP == OP_RANGE_CC ? v <= hi : v < hi);
    } else if (x.type == F) { // the bounds as floats
        const float v = TvFloat(x), lf = (float)lo, rf = (float)hi;
        inside = (OP == OP_RANGE_CO || OP == OP_RANGE_CC ? lf <= v : lf < v) &&
                 (OP == OP_RANGE_OC || OP == OP_RANGE_CC ? v <= rf : v < rf);
    } else {
        return TvBottom();
    }
    return TvI(inside == (NEXT == OP_EQ) ? 1 : 0);
}
#define TK_RANGE_FN(Name)                                                                                    \
    NodeFn Name##Fn(int op, int next) {                                                                      \
        const bool eq = next == OP_EQ;                                                                       \
        switch (op) {                                                                                        \
        case OP_RANGE_OO:                                                                                    \
            return eq ? &Name<OP_RANGE_OO, OP_EQ> : &Name<OP_RANGE_OO, OP_NE>;                               \
        case OP_RANGE_OC:                                                                                    \
            return eq ? &Name<OP_RANGE_OC, OP_EQ> : &Name<OP_RANGE_OC, OP_NE>;                               \
        case OP_RANGE_CO:                                                                                    \
            return eq ? &Name<OP_RANGE_CO, OP_EQ> : &Name<OP_RANGE_CO, OP_NE>;                               \
        default:                                                                                             \
            return eq ? &Name<OP_RANGE_CC, OP_EQ> : &Name<OP_RANGE_CC, OP_NE>;                               \
        }                                                                                                    \
    }
TK_RANGE_FN(NRangeK)
TK_RANGE_FN(NRangeKI)

// var(offset) := an int value; fvar(offset) := a value of type T.
TV NSetVar(const Node *n, PlayerRec *p) {
    const TV v = EVAL(n->a);
    p->var[n->offset] = v.i;
    return TvI(v.i);
}
template <int T> TV NSetFVar(const Node *n, PlayerRec *p) {
    const TV v = EVAL(n->a);
    const float f = T == F ? TvFloat(v) : (float)v.i;
    p->fvar[n->offset] = f;
    return TvF(f);
}

// ---------------------------------------------------------------- readings

// The player a reading reads: the evaluating one, or the one its redirection names (null:
// none, the reading is bottom).
template <bool R> inline PlayerRec *Target(const Node *n, PlayerRec *p) {
    return R ? Trig_Redirect(p, n->trig) : p;
}
#define TARGET                                                                                               \
    PlayerRec *rp = Target<R>(n, p);                                                                         \
    if (R && !rp) return TvBottom()

template <int T, bool R> TV NLoad(const Node *n, PlayerRec *p) {
    TARGET;
    return T == F ? TvF(FieldF(rp, n->offset)) : TvI(FieldI(rp, n->offset));
}
// A field of the evaluating player with a constant: one step.
template <int OP, int LT, int RT> TV NLoadK(const Node *n, PlayerRec *p) {
    const TV v = LT == F ? TvF(FieldF(p, n->offset)) : TvI(FieldI(p, n->offset));
    return Apply<OP, LT, RT>(v, n->k);
}
template <bool R> TV NLoadPlus(const Node *n, PlayerRec *p) {
    TARGET;
    return TvI((int32_t)((uint32_t)FieldI(rp, n->offset) + (uint32_t)n->k.i));
}
template <bool R> TV NLoadEq(const Node *n, PlayerRec *p) {
    TARGET;
    return TvI((FieldI(rp, n->offset) == n->k.i) == (n->flag != 0));
}
// A redirected field in relation op to a constant.
TV NLoadRelR(const Node *n, PlayerRec *p) {
    PlayerRec *rp = Trig_Redirect(p, n->trig);
    if (!rp) return TvBottom();
    const TV v = TvI(FieldI(rp, n->offset));
    switch (n->op) {
    case OP_EQ:
        return Apply<OP_EQ, I, I>(v, n->k);
    case OP_NE:
        return Apply<OP_NE, I, I>(v, n->k);
    default:
        return Apply<OP_LT, I, I>(v, n->k);
    }
}
// The move-contact counters: the counter plus 1 when the contact kind is one of the bits of k.
template <bool R> TV NContact(const Node *n, PlayerRec *p) {
    TARGET;
    return TvI(TrigField_Contact(rp, n->k.i));
}
// An int field of the fight record, and of the round it points at (n->offset: the field's).
template <bool R> TV NFight(const Node *n, PlayerRec *p) {
    TARGET;
    (void)rp;
    return TvI(IntAt(p->fight, n->offset));
}
template <bool R> TV NRound(const Node *n, PlayerRec *p) {
    TARGET;
    (void)rp;
    return TvI(IntAt(p->fight->round, n->offset));
}

template <int AXIS, bool R> TV NPos(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadPos(p, rp, AXIS);
}
template <int AXIS, bool R> TV NVel(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadVel(p, rp, AXIS);
}
template <int AXIS, bool BODY, bool R> TV NP2Dist(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadAxisDist(p, rp, Trig_P2Of(rp), AXIS, BODY);
}
template <bool R> TV NP2Life(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadP2Life(rp);
}
template <bool R> TV NP2StateNo(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadP2StateNo(rp);
}
template <bool MOVE, bool R> TV NP2TypeIs(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadP2TypeIs(rp, MOVE, n->k.i, n->flag != 0);
}
template <bool MAX, bool R> TV NPower(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadPower(rp, MAX);
}
template <bool R> TV NCommand(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadCommand(rp, n->offset, n->flag != 0);
}
TV NRandom(const Node *, PlayerRec *p) {
    return Trig_ReadRandom(p->fight);
}
template <bool R> TV NAnim(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadAnim(rp);
}
template <bool R> TV NAnimTime(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadAnimTime(rp);
}
template <bool R> TV NAnimElem(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadAnimElem(rp, n->trig);
}
template <bool R> TV NTimeMod(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadTimeMod(rp, n->trig);
}
template <bool R> TV NHitDefAttr(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadHitDefAttr(rp, n->trig);
}
template <bool R> TV NProjContact(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadProjContact(rp, n->trig);
}
template <bool ISF, bool R> TV NConstScaled(const Node *n, PlayerRec *p) {
    TARGET;
    return Trig_ReadConst(p, rp, n->offset, ISF, true);
}
// A get-hit float kept in game units, converted to the evaluating player's.
template <bool R> TV NGhvConverted(const Node *n, PlayerRec *p) {
    TARGET;
    return TvF((float)Trig_ToLocal(p, FieldF(rp, n->offset)));
}
#undef TARGET

template <int CODE> TV NMath(const Node *n, PlayerRec *p) {
    return Trig_ReadMath(p, p, CODE, EVAL(n->a));
}
TV NAbs(const Node *n, PlayerRec *p) {
    return Trig_ReadAbs(EVAL(n->a));
}
template <bool FLOOR> TV NRounded(const Node *n, PlayerRec *p) {
    return Trig_ReadRounded(p, p, EVAL(n->a), FLOOR);
}
TV NLog(const Node *n, PlayerRec *p) {
    const TV b = EVAL(n->a);
    const TV x = EVAL(n->b);
    return Trig_ReadLog(p, p, b, x);
}
TV NIfElse(const Node *n, PlayerRec *p) {
    const TV c = EVAL(n->a);
    const TV a = EVAL(n->b);
    const TV b = EVAL(n->c);
    return Trig_ReadIfElse(c, a, b);
}
// ifelse(c, a, b) with a and b constants.
TV NIfElseK(const Node *n, PlayerRec *p) {
    return Trig_ReadIfElse(EVAL(n->a), n->k, n->k2);
}
TV NCond(const Node *n, PlayerRec *p) {
    return Trig_EvalCond(p, n->trig);
}

// A reading with a constant right operand: one step (readings that keep no constant of their
// own). Typed: the reading always gives type LT; any: bottom or either type.
template <NodeFn READ, int OP, int LT, int RT> TV NReadK(const Node *n, PlayerRec *p) {
    return Apply<OP, LT, RT>(READ(n, p), n->k);
}
template <NodeFn READ, int OP> TV NReadKAny(const Node *n, PlayerRec *p) {
    const TV l = READ(n, p);
    const TV lo = Operand(l);
    if (TakesNow<OP>(lo.type, n->k.type)) return ApplyAny<OP>(lo, n->k);
    return Generic(n, p, l, n->k);
}

#define TK_FUSED_OPS(X)                                                                                      \
    X(OP_EQ) X(OP_NE) X(OP_GT) X(OP_LT) X(OP_GE) X(OP_LE) X(OP_ADD) X(OP_SUB) X(OP_MUL) X(OP_DIV)

typedef NodeFn (*FuseK)(int op, int rt);
typedef NodeFn (*FuseKAny)(int op);

template <NodeFn READ, int LT> NodeFn ReadKFn(int op, int rt) {
#define TK_CASE(o)                                                                                           \
    case o:                                                                                                  \
        return rt == I ? &NReadK<READ, o, LT, I> : &NReadK<READ, o, LT, F>;
    switch (op) {
        TK_FUSED_OPS(TK_CASE)
    default:
        return nullptr;
    }
#undef TK_CASE
}
template <NodeFn READ> NodeFn ReadKAnyFn(int op) {
#define TK_CASE(o)                                                                                           \
    case o:                                                                                                  \
        return &NReadKAny<READ, o>;
    switch (op) {
        TK_FUSED_OPS(TK_CASE)
    default:
        return nullptr;
    }
#undef TK_CASE
}

// A trigger of one argument written as a constant: the constant, the redirection, the reading.
template <bool R> TV NTrigK(const Node *n, PlayerRec *p) {
    PlayerRec *rp = p;
    if (R) {
        rp = Trig_Redirect(p, n->trig);
        if (!rp) return TvBottom();
    }
    return Trig_ReadArgs(p, rp, n->trig, &n->k);
}

// Any trigger: its arguments, its redirection, then its reading.
template <int NARGS, bool R> TV NTrig(const Node *n, PlayerRec *p) {
    TV args[3];
    if (NARGS > 0) args[0] = EVAL(n->a);
    if (NARGS > 1) args[1] = EVAL(n->b);
    if (NARGS > 2) args[2] = EVAL(n->c);
    PlayerRec *rp = p;
    if (R) {
        rp = Trig_Redirect(p, n->trig);
        if (!rp) return TvBottom();
    }
    if (NARGS == 0) return Trig_Read(p, rp, n->trig);
    return Trig_ReadArgs(p, rp, n->trig, args);
}

// ---------------------------------------------------------------- choosing the steps

#define TK_BIN_OPS(X)                                                                                        \
    X(OP_EQ)                                                                                                 \
    X(OP_NE)                                                                                                 \
    X(OP_GT)                                                                                                 \
    X(OP_LT)                                                                                                 \
    X(OP_GE)                                                                                                 \
    X(OP_LE)                                                                                                 \
    X(OP_AND)                                                                                                \
    X(OP_OR) X(OP_XOR) X(OP_BAND) X(OP_BOR) X(OP_BXOR) X(OP_ADD) X(OP_SUB) X(OP_MUL) X(OP_DIV) X(OP_MOD)

#define TK_TYPED_FN(Name)                                                                                    \
    NodeFn Name##Fn(int op, int lt, int rt) {                                                                \
        switch (op) {                                                                                        \
            TK_BIN_OPS(TK_TYPED_CASE_##Name)                                                                 \
        default:                                                                                             \
            return nullptr;                                                                                  \
        }                                                                                                    \
    }
#define TK_PICK_TYPES(Tmpl, o)                                                                               \
    case o:                                                                                                  \
        return lt == I ? (rt == I ? &Tmpl<o, I, I> : &Tmpl<o, I, F>)                                         \
                       : (rt == I ? &Tmpl<o, F, I> : &Tmpl<o, F, F>);
#define TK_TYPED_CASE_NBin(o) TK_PICK_TYPES(NBin, o)
#define TK_TYPED_CASE_NBinK(o) TK_PICK_TYPES(NBinK, o)
#define TK_TYPED_CASE_NLoadK(o) TK_PICK_TYPES(NLoadK, o)
TK_TYPED_FN(NBin)
TK_TYPED_FN(NBinK)
TK_TYPED_FN(NLoadK)

#define TK_ANY_CASE(Tmpl, o)                                                                                 \
    case o:                                                                                                  \
        return &Tmpl<o>;
#define TK_ANY_CASE_NBinAny(o) TK_ANY_CASE(NBinAny, o)
#define TK_ANY_CASE_NBinKAny(o) TK_ANY_CASE(NBinKAny, o)
// (the logical operators by their operands' truth; divisions only by a constant)
#define TK_ANY_OPS(X)                                                                                        \
    X(OP_EQ)                                                                                                 \
    X(OP_NE) X(OP_GT) X(OP_LT) X(OP_GE) X(OP_LE) X(OP_BAND) X(OP_BOR) X(OP_BXOR) X(OP_ADD) X(OP_SUB) X(OP_MUL)
NodeFn NBinAnyFn(int op) {
    if (op == OP_AND) return &NLogicAny<OP_AND>;
    if (op == OP_OR) return &NLogicAny<OP_OR>;
    if (op == OP_XOR) return &NLogicAny<OP_XOR>;
    switch (op) {
        TK_ANY_OPS(TK_ANY_CASE_NBinAny)
    default:
        return nullptr;
    }
}
NodeFn NBinKAnyFn(int op) {
    switch (op) {
        TK_BIN_OPS(TK_ANY_CASE_NBinKAny)
    default:
        return nullptr;
    }
}

#define TK_RELS(X) X(OP_EQ) X(OP_NE) X(OP_GT) X(OP_LT) X(OP_GE) X(OP_LE)
template <int OP, int R1> NodeFn Logic2Second(int r2) {
#define TK_CASE(o)                                                                                           \
    case o:                                                                                                  \
        return &NLogic2<OP, R1, o>;
    switch (r2) {
        TK_RELS(TK_CASE)
    default:
        return nullptr;
    }
#undef TK_CASE
}
template <int OP> NodeFn LogicFns(int r1, int r2, int side) {
#define TK_CASE(o)                                                                                           \
    case o:                                                                                                  \
        return side == 0 ? Logic2Second<OP, o>(r2) : side == 1 ? &NLogicL<OP, o> : &NLogicR<OP, o>;
    switch (r1) {
        TK_RELS(TK_CASE)
    default:
        return nullptr;
    }
#undef TK_CASE
}
// The logical step for op with leaf relations r1 (and r2): side 0 both operands leaves, 1 the
// left one, 2 the right one (its relation in r1).
NodeFn LogicFn(int op, int r1, int r2, int side) {
    if (op == OP_AND) return LogicFns<OP_AND>(r1, r2, side);
    if (op == OP_OR) return LogicFns<OP_OR>(r1, r2, side);
    return LogicFns<OP_XOR>(r1, r2, side);
}

// The operators a typed step takes for operand types lt, rt (right operand a constant: rk).
inline bool BinaryTakes(int op, int lt, int rt, bool rk, TV k) {
    if (!Typed(lt) || !Typed(rt)) return false;
    const bool ints = lt == I && rt == I;
    switch (op) {
    case OP_EQ:
    case OP_NE:
    case OP_GT:
    case OP_LT:
    case OP_GE:
    case OP_LE:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
        return true;
    case OP_BAND:
    case OP_BOR:
    case OP_BXOR:
        return ints;
    case OP_DIV:
        return rk && (rt == I ? k.i != 0 : TvFloat(k) != 0.0f);
    case OP_MOD:
        return rk && ints && k.i != 0;
    default:
        return false;
    }
}

// The operators a step takes whatever the (typed or bottom) operands turn out to be, with the
// check of TakesNow for the rest.
inline bool BinaryForAny(int op, bool rk, TV k) {
    switch (op) {
    case OP_EQ:
    case OP_NE:
    case OP_GT:
    case OP_LT:
    case OP_GE:
    case OP_LE:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_BAND:
    case OP_BOR:
    case OP_BXOR:
        return true;
    case OP_DIV:
    case OP_MOD:
        return rk && (k.type == I ? k.i != 0 : TvFloat(k) != 0.0f);
    default:
        return false;
    }
}

// The type an operator leaves (EXPR_INT, EXPR_FLOAT, or -1 when it may be bottom or either).
inline int ResultType(int op, int lt, int rt, bool typedStep) {
    switch (op) {
    case OP_EQ:
    case OP_NE:
    case OP_GT:
    case OP_LT:
    case OP_GE:
    case OP_LE:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_NOT:
    case OP_BAND:
    case OP_BOR:
    case OP_BXOR:
    case OP_BNOT:
    case OP_ASSIGN_VAR:
        return I;
    case OP_ASSIGN_FVAR:
        return F;
    case OP_NEG:
        return Typed(rt) ? rt : -1;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
        if (!Typed(lt) || !Typed(rt)) return -1;
        return lt == I && rt == I ? I : F;
    case OP_DIV:
    case OP_MOD:
        if (!typedStep) return -1; // division by zero: bottom
        return lt == I && rt == I ? I : F;
    default:
        return -1; // "**" and the ranges may give bottom
    }
}

// How a trigger item is read.
struct Plan {
    NodeFn fn = nullptr;
    int type = -1;               // the type it always gives, or -1 (bottom, warnings, either type)
    int loadType = -1;           // a field of the evaluating player of this type (a constant may join it)
    bool dropArg = false;        // its one (literal) argument is part of the reading
    bool literal = false;        // it is the constant k
    int leafRel = 0;             // an int field of the evaluating player in relation leafRel to k
    FuseK fuseK = nullptr;       // the steps of the reading with a constant right operand
    FuseKAny fuseKAny = nullptr; // the same when the reading may be bottom or either type
    int32_t offset = 0;
    TV k{0, EXPR_INT};
    uint8_t op = 0, flag = 0;
};

// The readings that take a constant right operand into their step. A reading is compared only
// with the fused forms its trigger code can have (a redirected field: any code reading a field),
// not with the whole list: every trigger of a load comes here.
inline void Fusions(Plan &pl, int code) {
    const NodeFn fn = pl.fn;
    if (fn == &NLoad<I, true>) {
        pl.fuseKAny = &ReadKAnyFn<&NLoad<I, true>>;
        return;
    }
    if (fn == &NLoad<F, true>) {
        pl.fuseKAny = &ReadKAnyFn<&NLoad<F, true>>;
        return;
    }
    switch (code) {
    case TRIG_POS:
        if (fn == &NPos<0, false>)
            pl.fuseK = &ReadKFn<&NPos<0, false>, F>;
        else if (fn == &NPos<1, false>)
            pl.fuseK = &ReadKFn<&NPos<1, false>, F>;
        break;
    case TRIG_VEL:
        if (fn == &NVel<0, false>)
            pl.fuseK = &ReadKFn<&NVel<0, false>, F>;
        else if (fn == &NVel<1, false>)
            pl.fuseK = &ReadKFn<&NVel<1, false>, F>;
        break;
    case TRIG_POWER:
    case TRIG_POWERMAX:
        if (fn == &NPower<false, false>)
            pl.fuseK = &ReadKFn<&NPower<false, false>, I>;
        else if (fn == &NPower<true, false>)
            pl.fuseK = &ReadKFn<&NPower<true, false>, I>;
        break;
    case TRIG_CONST:
        if (fn == &NConstScaled<true, false>)
            pl.fuseK = &ReadKFn<&NConstScaled<true, false>, F>;
        else if (fn == &NConstScaled<false, false>)
            pl.fuseK = &ReadKFn<&NConstScaled<false, false>, I>;
        break;
    case TRIG_GETHITVAR:
        if (fn == &NGhvConverted<false>) pl.fuseK = &ReadKFn<&NGhvConverted<false>, F>;
        break;
    case TRIG_RANDOM:
        if (fn == &NRandom) pl.fuseK = &ReadKFn<&NRandom, I>;
        break;
    case TRIG_GAMETIME:
    case TRIG_MATCHNO:
    case TRIG_TICKSPERSECOND:
        if (fn == &NFight<false>) pl.fuseK = &ReadKFn<&NFight<false>, I>;
        break;
    case TRIG_ROUNDNO:
    case TRIG_ROUNDSTATE:
        if (fn == &NRound<false>) pl.fuseK = &ReadKFn<&NRound<false>, I>;
        break;
    case TRIG_P2DIST:
    case TRIG_P2BODYDIST:
        if (fn == &NP2Dist<0, false, false>)
            pl.fuseKAny = &ReadKAnyFn<&NP2Dist<0, false, false>>;
        else if (fn == &NP2Dist<1, false, false>)
            pl.fuseKAny = &ReadKAnyFn<&NP2Dist<1, false, false>>;
        else if (fn == &NP2Dist<0, true, false>)
            pl.fuseKAny = &ReadKAnyFn<&NP2Dist<0, true, false>>;
        else if (fn == &NP2Dist<1, true, false>)
            pl.fuseKAny = &ReadKAnyFn<&NP2Dist<1, true, false>>;
        break;
    case TRIG_P2LIFE:
        if (fn == &NP2Life<false>) pl.fuseKAny = &ReadKAnyFn<&NP2Life<false>>;
        break;
    case TRIG_P2STATENO:
        if (fn == &NP2StateNo<false>) pl.fuseKAny = &ReadKAnyFn<&NP2StateNo<false>>;
        break;
    default:
        break;
    }
}

// r ? the redirected step : the plain one.
#define TK_R(name) (r ? &name<true> : &name<false>)
#define TK_RA(name, ...) (r ? &name<__VA_ARGS__, true> : &name<__VA_ARGS__, false>)

// The trigger's reading through Trig_Read (Trig_ReadArgs with its arguments), of type `type`; the
// one argument, a literal, part of the step. (A function: a lambda capturing what it reads would
// have its closure made for every trigger planned.)
void GenericReading(Plan &pl, int type, bool r, int args, bool literal, TV literalArg) {
    switch (args) {
    case 0:
        pl.fn = TK_RA(NTrig, 0);
        break;
    case 1:
        if (literal) { // the argument is part of the step
            pl.fn = TK_R(NTrigK);
            pl.k = literalArg;
            pl.dropArg = true;
        } else {
            pl.fn = TK_RA(NTrig, 1);
        }
        break;
    case 2:
        pl.fn = TK_RA(NTrig, 2);
        break;
    default:
        pl.fn = TK_RA(NTrig, 3);
    }
    pl.type = type;
}

__attribute__((always_inline)) inline Plan PlanTrigger(const TriggerItem *t, int args, const int *argTypes,
                                                       bool literal, TV literalArg) {
    Plan pl;
    const bool litArg = literal && literalArg.type == I;
    const int32_t litInt = litArg ? literalArg.i : 0;
    const bool r = t->redirect != REDIR_NONE;
    const int own = t->isFloat ? F : I;
    bool argsTyped = true;
    for (int i = 0; i < args; i++)
        if (!Typed(argTypes[i])) argsTyped = false;
    auto field = [&](int type, size_t offset) {
        if (type == F)
            pl.fn = r ? &NLoad<F, true> : &NLoad<F, false>;
        else
            pl.fn = r ? &NLoad<I, true> : &NLoad<I, false>;
        pl.offset = (int32_t)offset;
        pl.type = type;
        if (!r) pl.loadType = type;
        if (!r && type == I) {
            pl.leafRel = OP_NE;
            pl.k = TvI(0);
        }
    };
    auto relation = [&](size_t offset, int op, int32_t operand) {
        pl.fn = r ? &NLoadRelR : NLoadKFn(op, I, I);
        pl.offset = (int32_t)offset;
        pl.op = (uint8_t)op;
        pl.k = TvI(operand);
        pl.type = I;
        if (!r) pl.leafRel = op;
    };
    auto contact = [&](int32_t kinds) {
        pl.fn = TK_R(NContact);
        pl.k = TvI(kinds);
        pl.type = I;
    };
    auto fightField = [&](size_t offset) {
        pl.fn = TK_R(NFight);
        pl.offset = (int32_t)offset;
        pl.type = I;
    };
    auto round = [&](size_t offset) {
        pl.fn = TK_R(NRound);
        pl.offset = (int32_t)offset;
        pl.type = I;
    };
    auto generic = [&pl, r, args, literal, literalArg](int type) {
        GenericReading(pl, type, r, args, literal, literalArg);
    };
    // a trigger that reads a field: the step its row of the table makes (no bottom, no warning
    // but an array's index outside it)
    auto fromRow = [&](const TrigField &f) {
        switch (f.how) {
        case TrigHow::Value:
            if (f.of == TrigOf::Player)
                field(f.type, f.offset);
            else if (f.of == TrigOf::Fight)
                fightField(f.offset);
            else
                round(f.offset);
            break;
        case TrigHow::Plus:
            pl.fn = TK_R(NLoadPlus);
            pl.offset = f.offset;
            pl.k = TvI(f.k);
            pl.type = I;
            break;
        case TrigHow::Is:
            pl.fn = TK_R(NLoadEq);
            pl.offset = f.offset;
            pl.k = TvI(t->operand);
            pl.flag = t->cmpOp == CMP_EQ;
            pl.type = I;
            if (!r) pl.leafRel = pl.flag ? OP_EQ : OP_NE;
            break;
        case TrigHow::Relation:
            relation(f.offset, f.op, f.k);
            break;
        case TrigHow::Contact:
            contact(f.k);
            break;
        case TrigHow::Element:
            if (!litArg || litInt < 0 || litInt >= f.k) {
                generic(-1); // a computed index, or a warning and bottom
                break;
            }
            pl.dropArg = true;
            field(f.type, f.offset + (size_t)litInt * sizeof(int32_t));
            break;
        }
    };
    const int axis = t->operand;
    switch (t->code) {
    // readings of their own
    case TRIG_POS:
        if (axis == 0 || axis == 1) {
            pl.fn = axis == 0 ? TK_RA(NPos, 0) : TK_RA(NPos, 1);
            pl.type = F;
        } else {
            generic(own);
        }
        break;
    case TRIG_VEL:
        if (axis == 0 || axis == 1) {
            pl.fn = axis == 0 ? TK_RA(NVel, 0) : TK_RA(NVel, 1);
            pl.type = F;
        } else {
            generic(own);
        }
        break;
    case TRIG_P2DIST:
        pl.fn = axis == 0 ? TK_RA(NP2Dist, 0, false) : TK_RA(NP2Dist, 1, false);
        break;
    case TRIG_P2BODYDIST:
        pl.fn = axis == 0 ? TK_RA(NP2Dist, 0, true) : TK_RA(NP2Dist, 1, true);
        break;
    case TRIG_P2LIFE:
        pl.fn = TK_R(NP2Life);
        break;
    case TRIG_P2STATENO:
        pl.fn = TK_R(NP2StateNo);
        break;
    case TRIG_P2STATETYPE:
    case TRIG_P2MOVETYPE:
        pl.fn = t->code == TRIG_P2MOVETYPE ? TK_RA(NP2TypeIs, true) : TK_RA(NP2TypeIs, false);
        pl.k = TvI(t->operand);
        pl.flag = t->cmpOp == CMP_EQ;
        break;
    case TRIG_POWER:
    case TRIG_POWERMAX:
        pl.fn = t->code == TRIG_POWERMAX ? TK_RA(NPower, true) : TK_RA(NPower, false);
        pl.type = I;
        break;
    case TRIG_COMMAND:
        pl.fn = TK_R(NCommand);
        pl.offset = t->operand;
        pl.flag = t->cmpOp == CMP_EQ;
        pl.type = I;
        break;
    case TRIG_RANDOM:
        if (r)
            generic(I);
        else
            pl.fn = &NRandom;
        pl.type = I;
        break;
    case TRIG_TIMEMOD:
        pl.fn = TK_R(NTimeMod);
        pl.type = I;
        break;
    case TRIG_ANIM:
        pl.fn = TK_R(NAnim);
        pl.type = I;
        break;
    case TRIG_ANIMTIME:
        pl.fn = TK_R(NAnimTime);
        pl.type = I;
        break;
    case TRIG_ANIMELEM:
        pl.fn = TK_R(NAnimElem);
        break;
    case TRIG_HITDEFATTR:
        pl.fn = TK_R(NHitDefAttr);
        pl.type = I;
        break;
    case TRIG_PROJHIT:
    case TRIG_PROJGUARDED:
    case TRIG_PROJCONTACT:
        pl.fn = TK_R(NProjContact);
        pl.type = I;
        break;
    case TRIG_CONST: {
        const int i = t->operand;
        if (i < 0 || i >= CONST_COUNT) {
            generic(-1); // bottom
            break;
        }
        const bool isF = Const_IsFloat(i) != 0;
        if (!Const_IsScaled(i)) {
            field(isF ? F : I, offsetof(PlayerRec, consts) + sizeof(ConstValue) * (size_t)i);
        } else {
            pl.fn = isF ? TK_RA(NConstScaled, true) : TK_RA(NConstScaled, false);
            pl.offset = i;
            pl.type = isF ? F : I;
        }
        break;
    }
    case TRIG_GETHITVAR: {
        int offset = 0, isF = 0;
        if (t->operand < 0 || t->operand >= 36) {
            generic(-1); // a warning and bottom
        } else if (GetHitVar_PlainField(t->operand, &offset, &isF)) {
            field(isF ? F : I, (size_t)offset);
        } else if (GetHitVar_ConvertedFloat(t->operand, &offset)) {
            pl.fn = TK_R(NGhvConverted);
            pl.offset = offset;
            pl.type = F;
        } else {
            generic(own);
        }
        break;
    }
    case TRIG_PI:
    case TRIG_E:
        if (r) {
            generic(F);
        } else {
            pl.fn = &NLit;
            pl.literal = true;
            pl.k = TvF(t->code == TRIG_PI ? 3.1415927f : 2.7182817f);
            pl.type = F;
        }
        break;
    // no bottom, no warning: a value of the trigger's type
    case TRIG_SCREENPOS:
    case TRIG_FRONTEDGEDIST:
    case TRIG_BACKEDGEDIST:
    case TRIG_CAMERAPOS:
    case TRIG_CAMERAZOOM:
    case TRIG_HITVEL:
    case TRIG_INGUARDDIST:
    case TRIG_SCREENWIDTH:
    case TRIG_SCREENHEIGHT:
    case TRIG_GAMEWIDTH:
    case TRIG_GAMEHEIGHT:
    case TRIG_LEFTEDGE:
    case TRIG_RIGHTEDGE:
    case TRIG_BACKEDGE:
    case TRIG_FRONTEDGE:
    case TRIG_TOPEDGE:
    case TRIG_BOTTOMEDGE:
    case TRIG_CANRECOVER:
    case TRIG_WIN:
    case TRIG_LOSE:
    case TRIG_WINPERFECT:
    case TRIG_DRAWGAME:
    case TRIG_MATCHOVER:
    case TRIG_TEAMMODE:
    case TRIG_ISHOMETEAM:
    case TRIG_AILEVEL:
    case TRIG_NUMHELPER:
    case TRIG_NUMEXPLOD:
    case TRIG_NUMTARGET:
    case TRIG_NUMPROJ:
    case TRIG_NUMPARTNER:
    case TRIG_NUMENEMY:
    case TRIG_NAME:
    case TRIG_AUTHORNAME:
    case TRIG_P2NAME:
    case TRIG_P3NAME:
    case TRIG_P4NAME:
    case TRIG_STAGEVAR:
        generic(own);
        break;
    // function-like: typed when their arguments are and no argument can make them warn
    case TRIG_ANIMEXIST:
    case TRIG_SELFANIMEXIST:
    case TRIG_PLAYERIDEXIST:
    case TRIG_ISHELPER_ID:
    case TRIG_NUMHELPER_ID:
        generic(argTypes[0] == I ? own : -1); // a float argument warns
        break;
    case TRIG_NUMEXPLOD_ID:
    case TRIG_NUMTARGET_ID:
        generic(litArg && litInt >= -1 ? own : -1);
        break;
    case TRIG_NUMPROJID:
    case TRIG_PROJHITTIME:
    case TRIG_PROJGUARDEDTIME:
    case TRIG_PROJCONTACTTIME:
    case TRIG_PROJCANCELTIME:
        generic(litArg && litInt >= 0 ? own : -1);
        break;
    case TRIG_CONST240P:
    case TRIG_CONST480P:
    case TRIG_CONST720P:
        generic(argsTyped ? own : -1);
        break;
    case TRIG_SIN:
    case TRIG_COS:
    case TRIG_TAN:
    case TRIG_ATAN:
    case TRIG_EXP:
        if (r) {
            generic(-1);
            break;
        }
        pl.fn = t->code == TRIG_SIN    ? &NMath<TRIG_SIN>
                : t->code == TRIG_COS  ? &NMath<TRIG_COS>
                : t->code == TRIG_TAN  ? &NMath<TRIG_TAN>
                : t->code == TRIG_ATAN ? &NMath<TRIG_ATAN>
                                       : &NMath<TRIG_EXP>;
        pl.type = argsTyped ? F : -1; // bottom only from a bottom argument
        break;
    case TRIG_ASIN:
    case TRIG_ACOS:
    case TRIG_LN:
        if (r)
            generic(-1);
        else
            pl.fn = t->code == TRIG_ASIN   ? &NMath<TRIG_ASIN>
                    : t->code == TRIG_ACOS ? &NMath<TRIG_ACOS>
                                           : &NMath<TRIG_LN>;
        break;
    case TRIG_ABS:
        if (r)
            generic(-1);
        else
            pl.fn = &NAbs;
        if (!r && argsTyped) pl.type = argTypes[0];
        break;
    case TRIG_FLOOR:
    case TRIG_CEIL:
        if (r)
            generic(-1);
        else
            pl.fn = t->code == TRIG_FLOOR ? &NRounded<true> : &NRounded<false>;
        if (!r && argTypes[0] == I) pl.type = I; // a float may warn or be bottom
        break;
    case TRIG_LOG:
        if (r)
            generic(-1);
        else
            pl.fn = &NLog;
        break;
    case TRIG_IFELSE:
        // ifelse(c, a, b): the chosen value, so a type only when both have the same
        if (r)
            generic(-1);
        else
            pl.fn = &NIfElse;
        if (!r && argsTyped && argTypes[1] == argTypes[2]) pl.type = argTypes[1];
        break;
    case TRIG_COND:
        if (r)
            generic(-1);
        else
            pl.fn = &NCond;
        break;
    default:
        if (const TrigField *f = TrigField_Of(t->code))
            fromRow(*f);
        else
            generic(-1); // bottom, warnings, or a code without a reading
        break;
    }
    // a redirection may find no player: bottom
    if (r) {
        pl.type = -1;
        pl.loadType = -1;
        pl.leafRel = 0;
    }
    Fusions(pl, t->code);
    return pl;
}

// Stack entries a trigger's own nested evaluations need above the depth it is evaluated at.
inline int NestedNeed(const TriggerItem *t) {
    int need = 0;
    switch (t->redirect) {
    case REDIR_HELPER:
    case REDIR_TARGET:
    case REDIR_PARTNER:
    case REDIR_ENEMY:
    case REDIR_ENEMYNEAR:
    case REDIR_PLAYERID:
        need = ExprProg_StackNeed(&t->redirArg);
        break;
    default:
        break;
    }
    if (t->code == TRIG_COND && t->data) {
        const Expr *br = (const Expr *)t->data;
        for (int i = 0; i < 3; i++) {
            int n = ExprProg_StackNeed(&br[i]);
            if (n > need) need = n;
        }
    }
    return need;
}

// The stack need of an item list, walked as the item evaluation walks it (the list is valid).
int ItemsNeed(const Expr *e) {
    int depth = 0, need = 0;
    for (int i = 0; i < e->count; i++) {
        const uint8_t type = e->types.items[i];
        const ExprVal v = e->values.items[i];
        if (type == EXPR_INT || type == EXPR_FLOAT) {
            depth++;
        } else if (type == EXPR_TRIG) {
            const int nested = depth + NestedNeed(v.trig);
            if (nested > need) need = nested;
            depth = depth - Trig_ArgCount(v.trig->code) + 1;
        } else if (IsRangeOp(v.i)) {
            depth -= 2;
            i++;
        } else if (!IsPrefixOp(v.i)) {
            depth--;
        }
        if (depth > need) need = depth;
    }
    return need;
}

// A list of at most `room` entries, worked in place: on the stack up to N entries (every item
// list the compiler makes), else in one heap block. Entries come zeroed.
template <class T, int N> class ScratchList {
  public:
    explicit ScratchList(size_t room) {
        if (room > (size_t)N) {
            heap_.reset(new (std::nothrow) T[room]);
            data_ = heap_.get();
        }
    }
    ScratchList(const ScratchList &) = delete;
    ScratchList &operator=(const ScratchList &) = delete;
    bool ok() const { return data_ != nullptr; }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T &operator[](size_t i) { return data_[i]; }
    T &back() { return data_[n_ - 1]; }
    T &emplace_back() {
        data_[n_] = T{};
        return data_[n_++];
    }
    void push_back(const T &v) { data_[n_++] = v; }
    void pop_back() { --n_; }
    void resize(size_t smaller) { n_ = smaller; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + n_; }

  private:
    T local_[N];
    std::unique_ptr<T[]> heap_;
    T *data_ = local_;
    size_t n_ = 0;
};

} // namespace

struct ExprProgram {
    NodeFn fn;        // the root step's function
    const Node *root; // the root step
    int limit;        // the program runs while the stack top is below this (room for `need`)
    int need;         // ExprProg_StackNeed of the expression
    Expr self;        // the items (not owned)
    Node *nodes;      // the steps, in the same block right after this record
    int nodeCount;
    int holdsItems; // 1: self's item lists lie in this block, after the steps
    int inArena;    // 1: the block belongs to a state table's arena
};

static_assert(sizeof(ExprProgram) % alignof(Node) == 0, "the steps follow the record");

int ExprProg_StackNeed(const Expr *e) {
    if (e->count <= 0) return 0;
    if (e->program) return e->program->need;
    return ItemsNeed(e);
}

void ExprProg_Free(ExprProgram *prog) {
    if (prog) SL_Release(prog, prog->inArena);
}

ExprProgram *ExprProg_Build(const Expr *e) {
    return ExprProg_BuildHoldingItems(e, nullptr, nullptr);
}

// Where the item lists held by a program lie: after its steps, the values aligned for them.
static size_t HeldItemsOffset(size_t steps) {
    const size_t end = sizeof(ExprProgram) + steps * sizeof(Node);
    return (end + alignof(ExprVal) - 1) / alignof(ExprVal) * alignof(ExprVal);
}

int ExprProg_HoldsItems(const ExprProgram *prog, const Expr *e) {
    return prog && prog->holdsItems && e->count > 0 && e->values.items == prog->self.values.items;
}

// The block of a program of e with `count` steps: the record, room for the steps, and a copy of
// e's items when *values and *types are wanted (the copies go to them). Null when memory runs
// out. The caller writes the steps and finishes the record with FinishProgram.
__attribute__((always_inline)) inline ExprProgram *NewProgram(const Expr *e, ExprVal **values,
                                                              uint8_t **types, size_t count) {
    const size_t n = (size_t)e->count;
    const bool holdItems = values && types;
    const size_t itemsAt = HeldItemsOffset(count);
    const size_t bytes =
        holdItems ? itemsAt + (sizeof(ExprVal) + 1) * n : sizeof(ExprProgram) + count * sizeof(Node);
    int inArena = 0;
    ExprProgram *prog = (ExprProgram *)SL_Alloc(bytes, &inArena);
    if (!prog) return nullptr;
    prog->inArena = inArena;
    prog->self = *e;
    prog->self.program = nullptr;
    prog->holdsItems = holdItems ? 1 : 0;
    if (holdItems) {
        ExprVal *v = (ExprVal *)((char *)prog + itemsAt);
        uint8_t *t = (uint8_t *)(v + n);
        for (size_t i = 0; i < n; i++) {
            v[i] = e->values.items[i];
            t[i] = e->types.items[i];
        }
        prog->self.values.items = v;
        prog->self.types.items = t;
        *values = v;
        *types = t;
    }
    prog->nodes = (Node *)(prog + 1);
    prog->nodeCount = (int)count;
    return prog;
}

static ExprProgram *FinishProgram(ExprProgram *prog, size_t root, int need) {
    prog->root = &prog->nodes[root];
    prog->fn = prog->root->fn;
    prog->need = need;
    prog->limit = EXPR_STACK_SIZE - need;
    return prog;
}

// A trigger of no argument alone (n == 1), or in relation to a constant (n == 3: the trigger,
// the constant, "=", "!=", "<", ">", "<=" or ">="): most expressions of a state file. Makes the
// steps the general loop below makes of such a list, without its lists, right in the block.
static ExprProgram *BuildSimple(const Expr *e, ExprVal **values, uint8_t **types) {
    const TriggerItem *t = e->values.items[0].trig;
    const int noArgs[3] = {-1, -1, -1};
    const Plan pl = PlanTrigger(t, 0, noArgs, false, TvI(0));
    int need = NestedNeed(t);
    int op = 0;
    TV k{};
    NodeFn fused = nullptr, rel = nullptr;
    if (e->count == 1) {
        if (need < 1) need = 1;
        if (!pl.fn) return nullptr;
    } else {
        if (need < 2) need = 2;
        op = e->values.items[2].i;
        k = TvOf(e->values.items[1], e->types.items[1]);
        // a relation takes any operand with a constant: a reading of a known type joins it to
        // its own step (a field, or a reading with fused forms) or to a step over it; one of
        // any type joins it to a fused form or to a step that looks at the type when it runs
        if (pl.loadType >= 0) {
            fused = NLoadKFn(op, pl.loadType, k.type);
            if (!fused) return nullptr;
        } else if (Typed(pl.type) && pl.fuseK)
            fused = pl.fuseK(op, k.type);
        else if (!Typed(pl.type) && pl.fuseKAny)
            fused = pl.fuseKAny(op);
        if (!fused) {
            if (!pl.fn) return nullptr;
            rel = Typed(pl.type) ? NBinKFn(op, pl.type, k.type) : NBinKAnyFn(op);
            if (!rel) return nullptr;
        }
    }
    const size_t count = rel ? 2 : 1;
    ExprProgram *prog = NewProgram(e, values, types, count);
    if (!prog) return nullptr;
    Node &trig = prog->nodes[0];
    trig = Node{};
    trig.fn = pl.fn;
    trig.trig = t;
    trig.self = &prog->self;
    trig.offset = pl.offset;
    trig.k = pl.k;
    trig.op = pl.op;
    trig.flag = pl.flag;
    if (fused) {
        trig.fn = fused;
        trig.k = k;
        trig.op = (uint8_t)op;
    } else if (rel) {
        Node &r = prog->nodes[1];
        r = Node{};
        r.fn = rel;
        r.a = &trig;
        r.self = &prog->self;
        r.k = k;
        r.op = (uint8_t)op;
        r.n = 1;
    }
    return FinishProgram(prog, count - 1, need);
}

// Any item list (count > 0): the steps worked out item by item.
static ExprProgram *BuildGeneral(const Expr *e, ExprVal **values, uint8_t **types) {
    // What the builder knows of each value on the stack: the step that gives it (-1: a constant
    // item whose step is made only when an operand needs one, most constants being part of the
    // step that takes them), its type (-1: any, bottom included), whether it is a constant (and
    // its value), and whether the step is a plain field of the evaluating player (and the
    // field's type).
    struct Known {
        int node;
        int type;
        bool literal;
        TV v;
        int loadType;
    };
    // What a step offers the operator that takes it as an operand: its fused forms with a
    // constant, and whether it is an int field (its offset) in relation leafRel to leafK (0: not).
    struct Offer {
        FuseK fuseK;
        FuseKAny fuseKAny;
        int leafRel;
        int32_t leafK;
    };
    // The steps, what they offer and the known values are worked out in scratch lists (a load
    // builds thousands of programs); the program is one block made at the end. At most one
    // step and one known value per item. A step's operands point into the scratch list until
    // the steps are moved into the block.
    const int n = e->count;
    ScratchList<Node, EXPR_MAX_ITEMS> nodes((size_t)n);
    ScratchList<Offer, EXPR_MAX_ITEMS> offers((size_t)n);
    ScratchList<Known, EXPR_MAX_ITEMS> known((size_t)n);
    if (!nodes.ok() || !offers.ok() || !known.ok()) return nullptr;
    auto emit = [&](NodeFn fn, int a, int b, int c) __attribute__((always_inline)) {
        Node &s = nodes.emplace_back(); // zeroed in place
        offers.emplace_back();
        s.fn = fn;
        s.a = a >= 0 ? &nodes[(size_t)a] : nullptr;
        s.b = b >= 0 ? &nodes[(size_t)b] : nullptr;
        s.c = c >= 0 ? &nodes[(size_t)c] : nullptr;
        s.n = (uint8_t)((a >= 0) + (b >= 0) + (c >= 0));
        return (int)nodes.size() - 1;
    };
    // The step of a known value, a constant's made now.
    auto nodeOf = [&](Known &k) {
        if (k.node < 0) {
            k.node = emit(&NLit, -1, -1, -1);
            nodes[(size_t)k.node].k = k.v;
        }
        return k.node;
    };
    auto leafRelOf = [&](const Known &k) { return k.node >= 0 ? offers[(size_t)k.node].leafRel : 0; };
    auto fail = []() -> ExprProgram * { return nullptr; };
    // The stack the program needs (ItemsNeed, worked out on the way): the most values known
    // after any item, and before a trigger those plus what its own expressions need.
    int need = 0;
    for (int i = 0; i < n; i++) {
        if ((int)known.size() > need) need = (int)known.size();
        const uint8_t type = e->types.items[i];
        const ExprVal v = e->values.items[i];
        if (type == EXPR_INT || type == EXPR_FLOAT) {
            known.push_back({-1, type, true, TvOf(v, type), -1});
            continue;
        }
        if (type == EXPR_TRIG) {
            const TriggerItem *t = v.trig;
            if (!t) return fail();
            const int nested = (int)known.size() + NestedNeed(t);
            if (nested > need) need = nested;
            const int args = Trig_ArgCount(t->code);
            if (args < 0 || args > 3 || (int)known.size() < args) return fail();
            Known *const argKnown = &known[known.size() - args];
            int argTypes[3] = {-1, -1, -1};
            for (int a = 0; a < args; a++)
                argTypes[a] = argKnown[a].type;
            const Known *one = args == 1 ? &argKnown[0] : nullptr;
            const bool literal = one && one->literal;
            const Plan pl = PlanTrigger(t, args, argTypes, literal, literal ? one->v : TvI(0));
            // ifelse of two constants: they are part of the step
            const bool constants = pl.fn == &NIfElse && argKnown[1].literal && argKnown[2].literal;
            int ops[3] = {-1, -1, -1};
            if (!pl.dropArg)
                for (int a = 0; a < (constants ? 1 : args); a++)
                    ops[a] = nodeOf(argKnown[a]);
            const int s = emit(constants ? &NIfElseK : pl.fn, ops[0], ops[1], ops[2]);
            Node &nd = nodes[(size_t)s];
            nd.trig = t;
            nd.offset = pl.offset;
            nd.k = constants ? argKnown[1].v : pl.k;
            if (constants) nd.k2 = argKnown[2].v;
            nd.op = pl.op;
            nd.flag = pl.flag;
            offers[(size_t)s] = {pl.fuseK, pl.fuseKAny, pl.leafRel, pl.k.i};
            known.resize(known.size() - args);
            known.push_back({s, pl.type, pl.literal, pl.k, pl.loadType});
            continue;
        }
        if (type != EXPR_OPER) return fail();
        const int op = v.i;
        if (op <= 0 || op >= OP_LPAREN) return fail();
        if (IsRangeOp(op)) {
            const int next = (i + 1 < n && e->types.items[i + 1] == EXPR_OPER) ? e->values.items[i + 1].i : 0;
            if (next != OP_EQ && next != OP_NE) return fail();
            if (known.size() < 3) return fail();
            Known x = known[known.size() - 3], lo = known[known.size() - 2], hi = known.back();
            known.resize(known.size() - 3);
            int s;
            if (lo.literal && hi.literal) {
                const int a = nodeOf(x);
                s = emit(lo.v.type == I && hi.v.type == I ? NRangeKIFn(op, next) : NRangeKFn(op, next), a, -1,
                         -1);
                nodes[(size_t)s].k = lo.v;
                nodes[(size_t)s].k2 = hi.v;
            } else {
                const int a = nodeOf(x), b = nodeOf(lo), c = nodeOf(hi);
                s = emit(&NRange, a, b, c);
            }
            nodes[(size_t)s].op = (uint8_t)op;
            nodes[(size_t)s].next = (uint8_t)next;
            known.push_back({s, Typed(x.type) ? I : -1, false, TV{}, -1});
            i++;
            continue;
        }
        if (IsPrefixOp(op)) {
            if (known.empty()) return fail();
            Known x = known.back();
            known.pop_back();
            NodeFn fn = &NGenOp;
            if (x.type == I)
                fn = op == OP_NOT   ? &NUnary<OP_NOT, I>
                     : op == OP_NEG ? &NUnary<OP_NEG, I>
                                    : &NUnary<OP_BNOT, I>;
            else if (x.type == F && op != OP_BNOT)
                fn = op == OP_NOT ? &NUnary<OP_NOT, F> : &NUnary<OP_NEG, F>;
            const int a = nodeOf(x);
            const int s = emit(fn, a, -1, -1);
            nodes[(size_t)s].op = (uint8_t)op;
            known.push_back({s, ResultType(op, -1, x.type, fn != &NGenOp), false, TV{}, -1});
            continue;
        }
        if (known.size() < 2) return fail();
        Known r = known.back();
        Known l = known[known.size() - 2];
        known.resize(known.size() - 2);
        int s, result;
        if (op == OP_ASSIGN_VAR || op == OP_ASSIGN_FVAR) {
            // the index a literal in range and the value of a type that stores without a warning
            const int count = op == OP_ASSIGN_VAR ? 60 : 40;
            if (l.literal && l.type == I && l.v.i >= 0 && l.v.i < count &&
                (op == OP_ASSIGN_VAR ? r.type == I : Typed(r.type))) {
                NodeFn fn = op == OP_ASSIGN_VAR ? &NSetVar : r.type == F ? &NSetFVar<F> : &NSetFVar<I>;
                s = emit(fn, nodeOf(r), -1, -1);
                nodes[(size_t)s].offset = l.v.i;
            } else {
                const int a = nodeOf(l), b = nodeOf(r);
                s = emit(&NGenOp, a, b, -1);
            }
            nodes[(size_t)s].op = (uint8_t)op;
            result = ResultType(op, l.type, r.type, false);
        } else if (r.literal && BinaryTakes(op, l.type, r.type, true, r.v)) {
            // a constant right operand is part of the step; a field with it: one step
            result = ResultType(op, l.type, r.type, true);
            if (l.loadType >= 0) {
                Node &f = nodes[(size_t)l.node];
                f.fn = NLoadKFn(op, l.loadType, r.type);
                f.k = r.v;
                f.op = (uint8_t)op;
                const bool rel = IsRelation(op) && l.loadType == I && r.type == I;
                offers[(size_t)l.node].leafRel = rel ? op : 0;
                offers[(size_t)l.node].leafK = r.v.i;
                known.push_back({l.node, result, false, TV{}, -1});
                continue;
            }
            const FuseK fuseK = l.node >= 0 ? offers[(size_t)l.node].fuseK : nullptr;
            if (NodeFn fused = fuseK ? fuseK(op, r.type) : nullptr) {
                Node &f = nodes[(size_t)l.node];
                f.fn = fused;
                f.k = r.v;
                f.op = (uint8_t)op;
                offers[(size_t)l.node].fuseK = nullptr;
                known.push_back({l.node, result, false, TV{}, -1});
                continue;
            }
            s = emit(NBinKFn(op, l.type, r.type), nodeOf(l), -1, -1);
            nodes[(size_t)s].k = r.v;
            nodes[(size_t)s].op = (uint8_t)op;
        } else if (r.literal && BinaryForAny(op, true, r.v)) {
            // a constant right operand, the left one of a type known only when it is there
            result = -1;
            if (IsRelation(op) || op == OP_AND || op == OP_OR || op == OP_XOR || op == OP_BAND ||
                op == OP_BOR || op == OP_BXOR)
                result = I;
            const FuseKAny fuseKAny = l.node >= 0 ? offers[(size_t)l.node].fuseKAny : nullptr;
            if (NodeFn fused = fuseKAny ? fuseKAny(op) : nullptr) {
                Node &f = nodes[(size_t)l.node];
                f.fn = fused;
                f.k = r.v;
                f.op = (uint8_t)op;
                f.next = 0;
                offers[(size_t)l.node].fuseKAny = nullptr;
                known.push_back({l.node, result, false, TV{}, -1});
                continue;
            }
            s = emit(NBinKAnyFn(op), nodeOf(l), -1, -1);
            nodes[(size_t)s].k = r.v;
            nodes[(size_t)s].op = (uint8_t)op;
        } else if ((op == OP_AND || op == OP_OR || op == OP_XOR) && (leafRelOf(l) || leafRelOf(r))) {
            // a field tested in the step itself
            const int lRel = leafRelOf(l), rRel = leafRelOf(r);
            if (lRel && rRel) {
                s = emit(LogicFn(op, lRel, rRel, 0), -1, -1, -1);
                nodes[(size_t)s].offset2 = nodes[(size_t)r.node].offset;
                nodes[(size_t)s].k2 = TvI(offers[(size_t)r.node].leafK);
            } else if (lRel) {
                s = emit(LogicFn(op, lRel, 0, 1), -1, nodeOf(r), -1);
            } else {
                s = emit(LogicFn(op, rRel, 0, 2), nodeOf(l), -1, -1);
            }
            const int leaf = lRel ? l.node : r.node;
            nodes[(size_t)s].offset = nodes[(size_t)leaf].offset;
            nodes[(size_t)s].k = TvI(offers[(size_t)leaf].leafK);
            nodes[(size_t)s].op = (uint8_t)op;
            result = I;
        } else if (BinaryTakes(op, l.type, r.type, false, r.v)) {
            const int a = nodeOf(l), b = nodeOf(r);
            s = emit(NBinFn(op, l.type, r.type), a, b, -1);
            nodes[(size_t)s].op = (uint8_t)op;
            result = ResultType(op, l.type, r.type, true);
        } else if (BinaryForAny(op, false, r.v)) {
            const int a = nodeOf(l), b = nodeOf(r);
            s = emit(NBinAnyFn(op), a, b, -1);
            nodes[(size_t)s].op = (uint8_t)op;
            result = ResultType(op, l.type, r.type, false);
        } else {
            const int a = nodeOf(l), b = nodeOf(r);
            s = emit(&NGenOp, a, b, -1);
            nodes[(size_t)s].op = (uint8_t)op;
            result = ResultType(op, l.type, r.type, false);
        }
        known.push_back({s, result, false, TV{}, -1});
    }
    if ((int)known.size() > need) need = (int)known.size();
    if (known.size() != 1) return fail();
    const int root = nodeOf(known.back());
    for (const Node &nd : nodes)
        if (!nd.fn) return fail();
    // the steps, their operands moved to point at the block's
    const size_t steps = nodes.size();
    ExprProgram *prog = NewProgram(e, values, types, steps);
    if (!prog) return nullptr;
    Node *const to = prog->nodes;
    const Node *const from = nodes.begin();
    memcpy(to, from, steps * sizeof(Node));
    for (size_t k = 0; k < steps; k++) {
        Node &nd = to[k];
        nd.self = &prog->self;
        if (nd.a) nd.a = to + (nd.a - from);
        if (nd.b) nd.b = to + (nd.b - from);
        if (nd.c) nd.c = to + (nd.c - from);
    }
    return FinishProgram(prog, (size_t)root, need);
}

ExprProgram *ExprProg_BuildHoldingItems(const Expr *e, ExprVal **values, uint8_t **types) {
    if (!e || e->count <= 0) return nullptr;
    const uint8_t *const itemTypes = e->types.items;
    const ExprVal *const itemValues = e->values.items;
    if (itemTypes[0] == EXPR_TRIG && itemValues[0].trig && Trig_ArgCount(itemValues[0].trig->code) == 0 &&
        (e->count == 1 ||
         (e->count == 3 && Typed(itemTypes[1]) && itemTypes[2] == EXPR_OPER && IsRelation(itemValues[2].i))))
        return BuildSimple(e, values, types);
    return BuildGeneral(e, values, types);
}

namespace {

// Empty and inline expressions, and item lists without a program or without the room on the
// stack that the evaluation might need (an overflow then comes where it always did).
__attribute__((noinline)) int EvalSlow(PlayerRec *p, const Expr *e, TV *out) {
    if (e->count == 0) {
        *out = TvI(0);
        return 1;
    }
    if (e->count == -1) {
        if (e->types.one != EXPR_INT && e->types.one != EXPR_FLOAT) return 0;
        *out = TvOf(e->values.one, e->types.one);
        return e->types.one == EXPR_INT ? 1 : 2;
    }
    if (e->count < 0) return 0;
    int32_t i = 0;
    float f = 0.0f;
    const int r = Expr_EvalItems(p, e, &i, &f);
    *out = r == 1 ? TvI(i) : r == 2 ? TvF(f) : TvBottom();
    return r;
}

// An item list runs its program when it has one and the stack has the room the evaluation
// might need.
inline int EvalTV(PlayerRec *p, const Expr *e, TV *out) {
    const ExprProgram *prog = e->program;
    if (__builtin_expect(prog != nullptr && g_exprTop < prog->limit, 1)) {
        const TV r = prog->fn(prog->root, p);
        *out = r;
        return r.type == EXPR_INT ? 1 : r.type == EXPR_FLOAT ? 2 : 3;
    }
    return EvalSlow(p, e, out);
}

} // namespace

// cond(c, a, b): the condition, then only the branch it chooses.
TV Trig_EvalCond(PlayerRec *p, const TriggerItem *t) {
    const Expr *br = (const Expr *)t->data;
    TV c{};
    int r = br ? EvalTV(p, &br[0], &c) : 0;
    bool cond;
    if (r == 0) {
        SL_Warn(p, "COND condition couldn't be evaluated; assuming False -- engine's fault");
        cond = false;
    } else if (r == 3) {
        return TvBottom();
    } else {
        cond = r == 1 ? c.i != 0 : TvFloat(c) != 0.0f;
    }
    if (!br) return TvBottom();
    TV v{};
    if (!EvalTV(p, &br[cond ? 1 : 2], &v)) {
        SL_Warn(p, "COND evaluation caused an error; returning bottom -- engine's fault");
        return TvBottom();
    }
    return v;
}

int Expr_Eval(PlayerRec *p, const Expr *e, int32_t *outInt, float *outFloat) {
    TV r;
    const int k = EvalTV(p, e, &r);
    if (k == 1)
        *outInt = r.i;
    else if (k == 2)
        *outFloat = TvFloat(r);
    return k;
}
