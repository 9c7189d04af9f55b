// Evaluation programs of compiled expressions (see exprprog.h).
#include "engine/statelang/exprprog.h"

#include <climits>
#include <new>
#include <vector>

#include "engine/records/player.h"
#include "engine/statelang/sl_stack.h"

namespace {

enum StepCode : uint8_t {
    S_PUSH,      // push k of type `type`
    S_TRIG,      // evaluate the trigger item in full
    S_TRIG_K,    // evaluate the trigger item, then as S_BIN_K_ANY
    S_LOAD,      // push the int (lt EXPR_INT) or float at `offset` of the player
    S_LOAD_PLUS, // push the int at `offset` plus k
    S_LOAD_EQ,   // push 1 when (the int at `offset` == k) is `equals`, else 0
    S_LOAD_K,    // push `op` of the value at `offset` (type lt) and k (type rt)
    S_BIN,       // the two values on top (types lt, rt, never bottom) replaced by `op` of them
    S_BIN_K,     // the value on top (type lt) replaced by `op` of it and k (type rt)
    S_BIN_ANY,   // as S_BIN for the types the values have (bottom read as the int 0), or S_OP
    S_BIN_K_ANY, // as S_BIN_K for the type the value has, or k pushed and S_OP
    S_UNARY,     // the value on top (type lt) replaced by prefix `op` of it
    S_SET_VAR,   // var(offset) := the int on top (which stays)
    S_SET_FVAR,  // fvar(offset) := the value on top (type lt), which becomes the float stored
    S_OP,        // operator `op` (a range: followed by `next`) applied as the item list does
    S_RANGE,     // range `op` followed by `next` over the three values on top
    S_CONTACT,   // push the int at `offset2` plus 1 when bit (the int at `offset`) of k is set, else 0
    S_WLOAD,     // push the int at `offset` of the world installed now (*world)
    S_END,
};

struct Step {
    uint8_t code;
    uint8_t op;
    uint8_t lt, rt;
    uint8_t next;
    uint8_t type;
    uint8_t equals;
    int32_t offset, offset2;
    ExprVal k;
    const TriggerItem *trig;
    TrigWorld *const *world;
};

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

// Relation between a and b (either type), as the item evaluation computes it.
template <class T> inline int32_t Relate(int op, T a, T b) {
    switch (op) {
    case OP_EQ:
        return a == b;
    case OP_NE:
        return a != b;
    case OP_GT:
        return a > b;
    case OP_LT:
        return a < b;
    case OP_GE:
        return !(a < b);
    default: // OP_LE
        return !(a > b);
    }
}

// `op` of two values that are not bottom, into *out; the type rules of the item evaluation (the
// float working type when either is a float). The builder only emits the operators handled
// here, with operand types for which they neither warn nor end the program.
inline void Binary(int op, ExprVal l, int lt, ExprVal r, int rt, ExprStackEntry *out) {
    if (lt == EXPR_INT && rt == EXPR_INT) {
        const int32_t a = l.i, b = r.i;
        int32_t v;
        switch (op) {
        case OP_AND:
            v = a != 0 && b != 0;
            break;
        case OP_OR:
            v = a != 0 || b != 0;
            break;
        case OP_XOR:
            v = (a != 0) != (b != 0);
            break;
        case OP_ADD:
            v = (int32_t)((uint32_t)a + (uint32_t)b);
            break;
        case OP_SUB:
            v = (int32_t)((uint32_t)a - (uint32_t)b);
            break;
        case OP_MUL:
            v = (int32_t)((uint32_t)a * (uint32_t)b);
            break;
        case OP_BAND:
            v = a & b;
            break;
        case OP_BOR:
            v = a | b;
            break;
        case OP_BXOR:
            v = a ^ b;
            break;
        case OP_DIV: // b is a constant other than 0
            v = (a == INT_MIN && b == -1) ? INT_MIN : a / b;
            break;
        case OP_MOD: // b is a constant other than 0
            v = b == -1 ? 0 : a % b;
            break;
        default:
            v = Relate(op, a, b);
        }
        out->v.i = v;
        out->type = EXPR_INT;
        return;
    }
    const float a = lt == EXPR_FLOAT ? l.f : (float)l.i;
    const float b = rt == EXPR_FLOAT ? r.f : (float)r.i;
    switch (op) {
    case OP_AND:
        out->v.i = a != 0.0f && b != 0.0f;
        break;
    case OP_OR:
        out->v.i = a != 0.0f || b != 0.0f;
        break;
    case OP_XOR:
        out->v.i = (a != 0.0f) != (b != 0.0f);
        break;
    case OP_ADD:
        out->v.f = a + b;
        out->type = EXPR_FLOAT;
        return;
    case OP_SUB:
        out->v.f = a - b;
        out->type = EXPR_FLOAT;
        return;
    case OP_MUL:
        out->v.f = a * b;
        out->type = EXPR_FLOAT;
        return;
    case OP_DIV: // b is a constant other than 0
        out->v.f = a / b;
        out->type = EXPR_FLOAT;
        return;
    default:
        out->v.i = Relate(op, a, b);
    }
    out->type = EXPR_INT;
}

// The operators Binary takes for operand types lt, rt (right operand a constant: rk).
bool BinaryTakes(int op, int lt, int rt, bool rk, ExprVal k) {
    if (!Typed(lt) || !Typed(rt)) return false;
    const bool ints = lt == EXPR_INT && rt == EXPR_INT;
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
        return rk && (rt == EXPR_INT ? k.i != 0 : k.f != 0.0f);
    case OP_MOD:
        return rk && ints && k.i != 0;
    default:
        return false;
    }
}

// The operators Binary takes whatever the (typed or bottom) operands turn out to be, with the
// runtime check of BinaryTakes for the rest.
bool BinaryForAny(int op, bool rk, ExprVal k, int rt) {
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
        return rk && (rt == EXPR_INT ? k.i != 0 : k.f != 0.0f);
    default:
        return false;
    }
}

// The type an operator leaves (EXPR_INT, EXPR_FLOAT, or -1 when it may be bottom or either).
int ResultType(int op, int lt, int rt, bool typedStep) {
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
        return EXPR_INT;
    case OP_ASSIGN_FVAR:
        return EXPR_FLOAT;
    case OP_NEG:
        return Typed(rt) ? rt : -1;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
        if (!Typed(lt) || !Typed(rt)) return -1;
        return lt == EXPR_INT && rt == EXPR_INT ? EXPR_INT : EXPR_FLOAT;
    case OP_DIV:
    case OP_MOD:
        if (!typedStep) return -1; // division by zero: bottom
        return lt == EXPR_INT && rt == EXPR_INT ? EXPR_INT : EXPR_FLOAT;
    default:
        return -1; // "**" and the ranges may give bottom
    }
}

// Stack entries a trigger's own nested evaluations need above the depth it is evaluated at.
int NestedNeed(const TriggerItem *t) {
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

} // namespace

struct ExprProgram {
    int need; // ExprProg_StackNeed of the expression
    std::vector<Step> steps;
};

int ExprProg_StackNeed(const Expr *e) {
    if (e->count <= 0) return 0;
    if (e->program) return e->program->need;
    return ItemsNeed(e);
}

void ExprProg_Free(ExprProgram *prog) {
    delete prog;
}

ExprProgram *ExprProg_Build(const Expr *e) {
    if (!e || e->count <= 0) return nullptr;
    // What the builder knows of each value on the stack: its static type (-1: any, bottom
    // included), whether it is a literal (and its value), and the step that pushed it when that
    // step pushed it alone (so that a later step may take it over).
    struct Known {
        int type;
        bool literal;
        ExprVal v;
        int step;
    };
    ExprProgram *prog = new (std::nothrow) ExprProgram;
    if (!prog) return nullptr;
    std::vector<Step> &out = prog->steps;
    std::vector<Known> known;
    std::vector<char> dropped; // steps taken over by later ones
    auto emit = [&](const Step &s) {
        out.push_back(s);
        dropped.push_back(0);
        return (int)out.size() - 1;
    };
    auto fail = [&]() -> ExprProgram * {
        delete prog;
        return nullptr;
    };
    const int n = e->count;
    for (int i = 0; i < n; i++) {
        const uint8_t type = e->types.items[i];
        const ExprVal v = e->values.items[i];
        Step s{};
        if (type == EXPR_INT || type == EXPR_FLOAT) {
            s.code = S_PUSH;
            s.type = type;
            s.k = v;
            known.push_back({type, true, v, emit(s)});
            continue;
        }
        if (type == EXPR_TRIG) {
            const TriggerItem *t = v.trig;
            if (!t) return fail();
            const int args = Trig_ArgCount(t->code);
            if ((int)known.size() < args) return fail();
            int argTypes[3] = {-1, -1, -1};
            for (int a = 0; a < args; a++)
                argTypes[a] = known[known.size() - args + a].type;
            const Known *one = args == 1 ? &known.back() : nullptr;
            const bool literalArg = one && one->literal && one->type == EXPR_INT;
            TrigFast f;
            Trig_Describe(t, argTypes, literalArg, literalArg ? one->v.i : 0, &f);
            if (f.kind != TRIGFAST_NONE && args == 1 && one->step != (int)out.size() - 1)
                f.kind = TRIGFAST_NONE;
            if (f.kind != TRIGFAST_NONE) {
                if (args == 1) dropped[one->step] = 1; // the index is part of the field's place
                s.offset = f.offset;
                switch (f.kind) {
                case TRIGFAST_INT_FIELD:
                    s.code = S_LOAD;
                    s.lt = EXPR_INT;
                    break;
                case TRIGFAST_FLOAT_FIELD:
                    s.code = S_LOAD;
                    s.lt = EXPR_FLOAT;
                    break;
                case TRIGFAST_INT_PLUS:
                    s.code = S_LOAD_PLUS;
                    s.k.i = f.operand;
                    break;
                case TRIGFAST_INT_REL:
                    s.code = S_LOAD_K;
                    s.op = (uint8_t)f.op;
                    s.lt = s.rt = EXPR_INT;
                    s.k.i = f.operand;
                    break;
                case TRIGFAST_CONTACT:
                    s.code = S_CONTACT;
                    s.offset2 = f.offset2;
                    s.k.i = f.operand;
                    break;
                case TRIGFAST_WORLD_INT:
                    s.code = S_WLOAD;
                    s.world = f.world;
                    break;
                default:
                    s.code = S_LOAD_EQ;
                    s.k.i = f.operand;
                    s.equals = (uint8_t)f.equals;
                }
            } else {
                s.code = S_TRIG;
                s.trig = t;
            }
            known.resize(known.size() - args);
            known.push_back({f.type, false, ExprVal{}, emit(s)});
            continue;
        }
        if (type != EXPR_OPER) return fail();
        const int op = v.i;
        if (op <= 0 || op >= OP_LPAREN) return fail();
        if (IsRangeOp(op)) {
            const int next = (i + 1 < n && e->types.items[i + 1] == EXPR_OPER) ? e->values.items[i + 1].i : 0;
            if (next != OP_EQ && next != OP_NE) return fail();
            if (known.size() < 3) return fail();
            s.code = S_RANGE;
            s.op = (uint8_t)op;
            s.next = (uint8_t)next;
            const int x = known[known.size() - 3].type;
            known.resize(known.size() - 3);
            known.push_back({Typed(x) ? EXPR_INT : -1, false, ExprVal{}, emit(s)});
            i++;
            continue;
        }
        if (IsPrefixOp(op)) {
            if (known.empty()) return fail();
            const Known r = known.back();
            known.pop_back();
            const bool typed = Typed(r.type) && (op != OP_BNOT || r.type == EXPR_INT);
            s.code = typed ? S_UNARY : S_OP;
            s.op = (uint8_t)op;
            s.lt = (uint8_t)(typed ? r.type : 0);
            known.push_back({ResultType(op, -1, r.type, typed), false, ExprVal{}, emit(s)});
            continue;
        }
        if (known.size() < 2) return fail();
        const Known r = known.back();
        const Known l = known[known.size() - 2];
        known.resize(known.size() - 2);
        int result;
        const bool lastIsR = r.step == (int)out.size() - 1;
        if (op == OP_ASSIGN_VAR || op == OP_ASSIGN_FVAR) {
            // the index a literal in range and the value of a type that stores without a warning
            const int count = op == OP_ASSIGN_VAR ? 60 : 40;
            const bool valueOk = op == OP_ASSIGN_VAR ? r.type == EXPR_INT : Typed(r.type);
            if (l.literal && l.type == EXPR_INT && l.v.i >= 0 && l.v.i < count && valueOk) {
                dropped[l.step] = 1;
                s.code = op == OP_ASSIGN_VAR ? S_SET_VAR : S_SET_FVAR;
                s.offset = l.v.i;
                s.lt = (uint8_t)r.type;
            } else {
                s.code = S_OP;
                s.op = (uint8_t)op;
            }
            result = ResultType(op, l.type, r.type, false);
        } else if (r.literal && lastIsR && BinaryTakes(op, l.type, r.type, true, r.v)) {
            // a constant right operand is taken into the step; a field with it: one step
            dropped[r.step] = 1;
            result = ResultType(op, l.type, r.type, true);
            if (l.step == (int)out.size() - 2 && (out[l.step].code == S_LOAD || out[l.step].code == S_TRIG)) {
                Step &f = out[l.step];
                f.code = f.code == S_LOAD ? S_LOAD_K : S_TRIG_K;
                f.op = (uint8_t)op;
                f.rt = (uint8_t)r.type;
                f.k = r.v;
                known.push_back({result, false, ExprVal{}, l.step});
                continue;
            }
            s.code = S_BIN_K;
            s.op = (uint8_t)op;
            s.lt = (uint8_t)l.type;
            s.rt = (uint8_t)r.type;
            s.k = r.v;
        } else if (r.literal && lastIsR && BinaryForAny(op, true, r.v, r.type)) {
            // a constant right operand, the left one of a type known only when it is there
            dropped[r.step] = 1;
            result = -1;
            if (IsRelation(op) || op == OP_AND || op == OP_OR || op == OP_XOR || op == OP_BAND ||
                op == OP_BOR || op == OP_BXOR)
                result = EXPR_INT;
            if (l.step == (int)out.size() - 2 && out[l.step].code == S_TRIG) {
                Step &t = out[l.step];
                t.code = S_TRIG_K;
                t.op = (uint8_t)op;
                t.rt = (uint8_t)r.type;
                t.k = r.v;
                known.push_back({result, false, ExprVal{}, l.step});
                continue;
            }
            s.code = S_BIN_K_ANY;
            s.op = (uint8_t)op;
            s.rt = (uint8_t)r.type;
            s.k = r.v;
        } else if (BinaryTakes(op, l.type, r.type, false, r.v)) {
            s.code = S_BIN;
            s.op = (uint8_t)op;
            s.lt = (uint8_t)l.type;
            s.rt = (uint8_t)r.type;
            result = ResultType(op, l.type, r.type, true);
        } else if (BinaryForAny(op, false, r.v, r.type)) {
            s.code = S_BIN_ANY;
            s.op = (uint8_t)op;
            result = ResultType(op, l.type, r.type, false);
        } else {
            s.code = S_OP;
            s.op = (uint8_t)op;
            result = ResultType(op, l.type, r.type, false);
        }
        known.push_back({result, false, ExprVal{}, emit(s)});
    }
    if (known.size() != 1) return fail();
    // the steps without those taken over by others
    size_t kept = 0;
    for (size_t k = 0; k < out.size(); k++)
        if (!dropped[k]) out[kept++] = out[k];
    out.resize(kept);
    Step end{};
    end.code = S_END;
    out.push_back(end);
    out.shrink_to_fit();
    prog->need = ItemsNeed(e);
    return prog;
}

namespace {

// The value of a stack entry as an operand: bottom is the int 0.
inline int OperandType(ExprStackEntry &x) {
    if (x.type == EXPR_BOTTOM) {
        x.v.i = 0;
        return EXPR_INT;
    }
    return x.type;
}

} // namespace

// Steps dispatch to the next step from their own end (labels as values, which GCC and Clang
// have): each step's jump learns its own successors.
// Empty and inline expressions give their value; an item list runs its program when it has one
// and the stack has the room the evaluation might need, else the items are evaluated (an
// overflow then comes where it always did).
int Expr_Eval(PlayerRec *p, const Expr *e, int32_t *outInt, float *outFloat) {
    if (e->count == 0) {
        *outInt = 0;
        return 1;
    }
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
    const ExprProgram *prog = e->program;
    const int entry = g_exprTop;
    if (!prog || entry + prog->need >= EXPR_STACK_SIZE) return Expr_EvalItems(p, e, outInt, outFloat);
    ExprStackEntry *const S = g_exprStack;
    const char *const base = (const char *)p;
    int top = entry;
    const Step *st = prog->steps.data();
    // generic: the operator through the item evaluation's own code; false when malformed
    auto apply = [&](int op, int next) {
        g_exprTop = top;
        int skip = 0;
        if (!Expr_ApplyOp(p, e, op, next, &skip)) return false;
        top = g_exprTop;
        return true;
    };
    static const void *const kSteps[] = {&&L_S_PUSH,      &&L_S_TRIG,     &&L_S_TRIG_K,    &&L_S_LOAD,
                                         &&L_S_LOAD_PLUS, &&L_S_LOAD_EQ,  &&L_S_LOAD_K,    &&L_S_BIN,
                                         &&L_S_BIN_K,     &&L_S_BIN_ANY,  &&L_S_BIN_K_ANY, &&L_S_UNARY,
                                         &&L_S_SET_VAR,   &&L_S_SET_FVAR, &&L_S_OP,        &&L_S_RANGE,
                                         &&L_S_CONTACT,   &&L_S_WLOAD,    &&L_S_END};
#define STEP(name) L_##name:
#define NEXT                                                                                                 \
    do {                                                                                                     \
        ++st;                                                                                                \
        goto *kSteps[st->code];                                                                              \
    } while (0)
    goto *kSteps[st->code];
    STEP(S_PUSH) {
        ++top;
        S[top].v = st->k;
        S[top].type = st->type;
        NEXT;
    }
    STEP(S_LOAD) {
        ++top;
        if (st->lt == EXPR_FLOAT)
            S[top].v.f = *(const float *)(base + st->offset);
        else
            S[top].v.i = *(const int32_t *)(base + st->offset);
        S[top].type = st->lt;
        NEXT;
    }
    STEP(S_LOAD_PLUS) {
        ++top;
        S[top].v.i = (int32_t)((uint32_t) * (const int32_t *)(base + st->offset) + (uint32_t)st->k.i);
        S[top].type = EXPR_INT;
        NEXT;
    }
    STEP(S_LOAD_EQ) {
        ++top;
        S[top].v.i = (*(const int32_t *)(base + st->offset) == st->k.i) == (st->equals != 0);
        S[top].type = EXPR_INT;
        NEXT;
    }
    STEP(S_LOAD_K) {
        ++top;
        ExprVal fv;
        if (st->lt == EXPR_FLOAT)
            fv.f = *(const float *)(base + st->offset);
        else
            fv.i = *(const int32_t *)(base + st->offset);
        Binary(st->op, fv, st->lt, st->k, st->rt, &S[top]);
        NEXT;
    }
    STEP(S_BIN) {
        --top;
        Binary(st->op, S[top].v, st->lt, S[top + 1].v, st->rt, &S[top]);
        NEXT;
    }
    STEP(S_BIN_K) {
        Binary(st->op, S[top].v, st->lt, st->k, st->rt, &S[top]);
        NEXT;
    }
    STEP(S_TRIG_K) {
        g_exprTop = top;
        Trig_Eval(p, st->trig);
        top = g_exprTop;
        goto bin_k_any;
    }
    STEP(S_BIN_K_ANY) {
    bin_k_any:
        const int lt = OperandType(S[top]);
        if (BinaryTakes(st->op, lt, st->rt, true, st->k)) {
            Binary(st->op, S[top].v, lt, st->k, st->rt, &S[top]);
        } else {
            ++top;
            S[top].v = st->k;
            S[top].type = st->rt;
            if (!apply(st->op, 0)) goto malformed;
        }
        NEXT;
    }
    STEP(S_BIN_ANY) {
        const int lt = OperandType(S[top - 1]), rt = OperandType(S[top]);
        if (BinaryTakes(st->op, lt, rt, false, S[top].v)) {
            --top;
            Binary(st->op, S[top].v, lt, S[top + 1].v, rt, &S[top]);
        } else if (!apply(st->op, 0)) {
            goto malformed;
        }
        NEXT;
    }
    STEP(S_UNARY) {
        ExprStackEntry &x = S[top];
        if (st->op == OP_NOT) {
            x.v.i = st->lt == EXPR_FLOAT ? x.v.f == 0.0f : x.v.i == 0;
            x.type = EXPR_INT;
        } else if (st->op == OP_NEG) {
            if (st->lt == EXPR_FLOAT)
                x.v.f = -x.v.f;
            else
                x.v.i = (int32_t)(0u - (uint32_t)x.v.i);
        } else { // OP_BNOT of an int
            x.v.i = ~x.v.i;
        }
        NEXT;
    }
    STEP(S_SET_VAR) {
        p->var[st->offset] = S[top].v.i;
        NEXT;
    }
    STEP(S_SET_FVAR) {
        ExprStackEntry &x = S[top];
        const float f = st->lt == EXPR_FLOAT ? x.v.f : (float)x.v.i;
        p->fvar[st->offset] = f;
        x.v.f = f;
        x.type = EXPR_FLOAT;
        NEXT;
    }
    STEP(S_TRIG) {
        g_exprTop = top;
        Trig_Eval(p, st->trig);
        top = g_exprTop;
        NEXT;
    }
    STEP(S_OP) {
        if (!apply(st->op, st->next)) goto malformed;
        NEXT;
    }
    STEP(S_RANGE) {
        // as the item evaluation: hi and lo (bottom read as the int 0) fix the working type,
        // a float x turns it to float, a bottom x gives bottom
        ExprStackEntry &hi = S[top], &lo = S[top - 1], &x = S[top - 2];
        top -= 2;
        const int ht = OperandType(hi), lt = OperandType(lo);
        bool fl = ht == EXPR_FLOAT;
        float lf = 0.0f, rf = fl ? hi.v.f : 0.0f;
        int32_t li = 0, ri = fl ? 0 : hi.v.i;
        if (fl) {
            lf = lt == EXPR_FLOAT ? lo.v.f : (float)lo.v.i;
        } else if (lt == EXPR_FLOAT) {
            fl = true;
            lf = lo.v.f;
            rf = (float)ri;
        } else {
            li = lo.v.i;
        }
        if (x.type == EXPR_BOTTOM) {
            x.v.i = 0;
            NEXT;
        }
        if (!fl && x.type == EXPR_FLOAT) {
            fl = true;
            lf = (float)li;
            rf = (float)ri;
        }
        const int op = st->op;
        const bool closedLo = op == OP_RANGE_CO || op == OP_RANGE_CC;
        const bool closedHi = op == OP_RANGE_OC || op == OP_RANGE_CC;
        bool inside;
        if (fl) {
            const float v = x.type == EXPR_FLOAT ? x.v.f : (float)x.v.i;
            inside = (closedLo ? lf <= v : lf < v) && (closedHi ? v <= rf : v < rf);
        } else {
            const int32_t v = x.v.i;
            inside = (closedLo ? li <= v : li < v) && (closedHi ? v <= ri : v < ri);
        }
        x.v.i = inside == (st->next == OP_EQ) ? 1 : 0;
        x.type = EXPR_INT;
        NEXT;
    }
    STEP(S_CONTACT) {
        ++top;
        const uint32_t kind = (uint32_t) * (const int32_t *)(base + st->offset);
        S[top].v.i = kind < 32 && ((uint32_t)st->k.i >> kind & 1)
                         ? (int32_t)((uint32_t) * (const int32_t *)(base + st->offset2) + 1u)
                         : 0;
        S[top].type = EXPR_INT;
        NEXT;
    }
    STEP(S_WLOAD) {
        ++top;
        S[top].v.i = *(const int32_t *)((const char *)*st->world + st->offset);
        S[top].type = EXPR_INT;
        NEXT;
    }
    STEP(S_END) {
        goto done;
    }
#undef STEP
#undef NEXT
malformed:
    if (g_exprTop > entry) g_exprTop = entry;
    return 0;
done:
    if (top != entry + 1) {
        g_exprTop = top > entry ? entry : top;
        return 0;
    }
    g_exprTop = entry;
    const ExprStackEntry &r = S[top];
    if (r.type == EXPR_INT) {
        *outInt = r.v.i;
        return 1;
    }
    if (r.type == EXPR_FLOAT) {
        *outFloat = r.v.f;
        return 2;
    }
    return 3;
}
