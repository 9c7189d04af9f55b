// Expression compiler (infix text to postfix items) and evaluator.
#include "engine/records/fight.h"
#include "engine/statelang/expr.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/records/playerrec.h"
#include "engine/statelang/exprprog.h"
#include "engine/statelang/numscan.h"
#include "engine/statelang/sl_report.h"
#include "engine/statelang/sl_stack.h"
#include "engine/support/satmath.h"

// ---------------------------------------------------------------- operator table

namespace {

struct OpInfo {
    int prec;
    int rightAssoc;
    int operands;
    int intOnly;
};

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

bool IsPrefix(int op) {
    return op == OP_NOT || op == OP_NEG || op == OP_BNOT;
}
bool IsRange(int op) {
    return op >= OP_RANGE_OO && op <= OP_RANGE_CC;
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// What a token of the parser may be, told by its first character (a look-up: the parser asks it
// of every character it does not skip). A digit also starts an identifier where no number may
// stand; '-' may start a number or be an operator; ':' is an operator only before '='.
enum {
    TOK_OTHER,
    TOK_END, // the end of the text
    TOK_BLANK,
    TOK_DIGIT,
    TOK_MINUS,
    TOK_DOT,
    TOK_OPEN,  // '(' or '['
    TOK_CLOSE, // ')' or ']'
    TOK_COMMA,
    TOK_OPER,  // the other characters RecogniseOp knows
    TOK_IDENT, // a letter or '_'
};
struct TokenKinds {
    uint8_t v[256];
    constexpr TokenKinds() : v() {
        for (int c = 0; c < 256; ++c) {
            uint8_t k = TOK_OTHER;
            if (c == 0)
                k = TOK_END;
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                k = TOK_BLANK;
            else if (c >= '0' && c <= '9')
                k = TOK_DIGIT;
            else if (c == '-')
                k = TOK_MINUS;
            else if (c == '.')
                k = TOK_DOT;
            else if (c == '(' || c == '[')
                k = TOK_OPEN;
            else if (c == ')' || c == ']')
                k = TOK_CLOSE;
            else if (c == ',')
                k = TOK_COMMA;
            else if (c == '!' || c == '%' || c == '&' || c == '*' || c == '+' || c == '/' || c == ':' ||
                     c == '<' || c == '=' || c == '>' || c == '^' || c == '|' || c == '~')
                k = TOK_OPER;
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
                k = TOK_IDENT;
            v[c] = k;
        }
    }
};
constexpr TokenKinds kTokenKind;

// Operator at s: code and length; 0 when none.
inline int RecogniseOp(const char *s, int *len) {
    *len = 1;
    switch (s[0]) {
    case '!':
        if (s[1] == '=') {
            *len = 2;
            return OP_NE;
        }
        return OP_NOT;
    case '%':
        return OP_MOD;
    case '&':
        if (s[1] == '&') {
            *len = 2;
            return OP_AND;
        }
        return OP_BAND;
    case '(':
        return OP_LPAREN;
    case ')':
        return OP_RPAREN;
    case '*':
        if (s[1] == '*') {
            *len = 2;
            return OP_POW;
        }
        return OP_MUL;
    case '+':
        return OP_ADD;
    case '-':
        return OP_SUB;
    case '/':
        return OP_DIV;
    case ':':
        if (s[1] == '=') {
            *len = 2;
            return OP_ASSIGN_VAR;
        }
        return 0;
    case '<':
        if (s[1] == '=') {
            *len = 2;
            return OP_LE;
        }
        return OP_LT;
    case '=':
        return OP_EQ;
    case '>':
        if (s[1] == '=') {
            *len = 2;
            return OP_GE;
        }
        return OP_GT;
    case '^':
        if (s[1] == '^') {
            *len = 2;
            return OP_XOR;
        }
        return OP_BXOR;
    case '|':
        if (s[1] == '|') {
            *len = 2;
            return OP_OR;
        }
        return OP_BOR;
    case '~':
        return OP_BNOT;
    default:
        return 0;
    }
}

enum { ST_START, ST_LITERAL, ST_OPERATOR, ST_RANGE, ST_TRIGGER, ST_GROUP };

// Nesting depth of the parse running on this thread (brackets, trigger
// arguments, redirections, cond branches all pass through Expr_Parse). Initial-exec: the library
// is linked into programs only, and the variable is then read in place, without the call that
// would make every compile save its registers first.
thread_local int t_parseDepth __attribute__((tls_model("initial-exec"))) = 0;

void FreeItems(ExprVal *vals, uint8_t *types, int n) {
    for (int i = 0; i < n; i++)
        if (types[i] == EXPR_TRIG && vals[i].trig) {
            TrigItem_Free(vals[i].trig);
            vals[i].trig = nullptr;
        }
}

// The two item lists of an Expr made apart from a program (a copy, a grown list, a list the
// program builder does not take): *types and the values, or null (nothing kept) when memory
// runs out.
ExprVal *AllocItems(int n, uint8_t **types) {
    ExprVal *v = (ExprVal *)malloc(sizeof(ExprVal) * (size_t)n);
    uint8_t *t = (uint8_t *)malloc((size_t)n);
    if (!v || !t) {
        free(v);
        free(t);
        *types = nullptr;
        return nullptr;
    }
    *types = t;
    return v;
}

// Frees the item lists of e (not the trigger items) unless its program holds them.
void FreeItemLists(Expr *e) {
    if (ExprProg_HoldsItems(e->program, e)) return;
    free(e->values.items);
    free(e->types.items);
}

inline int ValidateDepth(const ExprVal *vals, const uint8_t *types, int n) {
    int depth = 0;
    for (int i = 0; i < n; i++) {
        switch (types[i]) {
        case EXPR_INT:
        case EXPR_FLOAT:
            depth++;
            break;
        case EXPR_OPER: {
            int op = vals[i].i;
            if (op <= 0 || op >= OP_LPAREN) return 0;
            if (IsRange(op)) {
                if (depth < 3) return 0;
                depth -= 2;
                i++; // its "=" or "!="
                if (i >= n || types[i] != EXPR_OPER || (vals[i].i != OP_EQ && vals[i].i != OP_NE)) return 0;
            } else if (IsPrefix(op)) {
                if (depth < 1) return 0;
            } else {
                if (depth < 2) return 0;
                depth--;
            }
            break;
        }
        case EXPR_TRIG:
            depth -= Trig_ArgCount(vals[i].trig->code);
            if (depth < 0) return 0;
            depth++;
            break;
        default:
            return 0;
        }
    }
    return depth == 1;
}

struct DepthGuard {
    DepthGuard() { t_parseDepth++; }
    ~DepthGuard() { t_parseDepth--; }
};

// Whether a number literal starts at s (where one may stand): a digit, or '-' or '.' before one,
// or "-." before one.
bool NumberStarts(const char *s) {
    return IsDigit(s[0]) || ((s[0] == '-' || s[0] == '.') && IsDigit(s[1])) ||
           (s[0] == '-' && s[1] == '.' && IsDigit(s[2]));
}

// Reads the number literal at s (NumberStarts) into *val and *type: an int held at the int range,
// or a float when a point follows its digits (or its sign). Returns where it ends.
inline const char *ReadNumber(const char *s, ExprVal *val, uint8_t *type) {
    const char *p = s;
    if (*p == '-') p++;
    // the digits, held at the int range as they are read
    long long v = 0;
    for (; IsDigit(*p); p++)
        if (v <= (long long)INT_MAX + 1) v = v * 10 + (*p - '0');
    if ((*p == '.') || (s[0] == '-' && s[1] == '.')) {
        double d;
        const char *scanned = nullptr;
        char *after = nullptr;
        if (Num_DecimalPointIsDot() && Num_ScanDouble(s, &d, &scanned))
            after = (char *)scanned;
        else
            d = strtod(s, &after);
        val->f = (float)d;
        *type = EXPR_FLOAT;
        return after;
    }
    if (s[0] == '-') v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    val->i = (int32_t)v;
    *type = EXPR_INT;
    return p;
}

int ParseCore(const char *text, ExprVal *vals, uint8_t *types, CharData *chr, int maxItems, const char **end,
              int kind) {
    if (!text) return 0;
    if (!*text) return 0;
    DepthGuard guard;
    if (t_parseDepth > EXPR_MAX_NESTING) {
        SL_SetError("Expression nested too deeply: %.200s", text);
        return 0;
    }
    int opstack[EXPR_OPSTACK_SIZE];
    int nops = 0;
    int n = 0;
    int state = ST_START;
    const char *s = text;

    auto fail = [&]() {
        FreeItems(vals, types, n);
        return 0;
    };
    auto emitOp = [&](int op) -> bool {
        if (n >= maxItems) return false;
        vals[n].i = op;
        types[n] = EXPR_OPER;
        n++;
        return true;
    };
    // The trigger at s: its items, s after it; 0 (the reason in the library error text) when it
    // does not compile.
    auto trigger = [&]() -> bool {
        const char *tend = nullptr;
        const int serial = SL_ErrorSerial();
        int m = Trig_Compile(s, chr, vals + n, types + n, maxItems - n, &tend);
        if (!m) {
            // keep a reason the trigger compiler gave, and add where it died
            if (SL_ErrorSerial() != serial) {
                char buf[600];
                snprintf(buf, sizeof buf, "\nDied parsing %.500s", text);
                SL_AppendError(buf);
            } else {
                SL_SetError("Died parsing %s", text);
            }
            return false;
        }
        n += m;
        s = tend;
        state = ST_TRIGGER;
        return true;
    };
    auto endsAt = [&](const char *p) { return !*p || (end && (*p == ',' || *p == ')' || *p == ']')); };

    // Most texts are a trigger, alone or in relation to a number ("ctrl", "time = 0", "vel y >
    // 0"): read here as the loop below reads them, at once. Any other text goes on through the
    // loop from where this reading leaves it (after its first trigger).
    while (IsBlank(*s))
        s++;
    if (kTokenKind.v[(unsigned char)*s] == TOK_IDENT) {
        if (!trigger()) return fail();
        // a trigger of no argument is one item, and one of arguments its argument items
        // (each a whole expression) before it: complete, as ValidateDepth would find
        const bool complete = n == 1;
        if (endsAt(s)) {
            if (!complete && !ValidateDepth(vals, types, n)) {
                SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            if (end) *end = s;
            return n;
        }
        int len = 0;
        const int op = RecogniseOp(s, &len);
        const char *num = s + len;
        while (IsBlank(*num))
            num++;
        if (op >= OP_EQ && op <= OP_LE && n + 2 <= maxItems && NumberStarts(num)) {
            const char *after = ReadNumber(num, &vals[n], &types[n]);
            while (IsBlank(*after))
                after++;
            if (endsAt(after)) {
                vals[n + 1].i = op;
                types[n + 1] = EXPR_OPER;
                n += 2;
                if (!complete && !ValidateDepth(vals, types, n)) {
                    SL_SetError("Malformed expression encountered: %s", text);
                    return fail();
                }
                if (end) *end = after;
                return n;
            }
        }
    }

    for (;;) {
        const char c = *s;
        const int tok = kTokenKind.v[(unsigned char)c];
        if (tok == TOK_BLANK) {
            s++;
            continue;
        }
        // the end, and where a wanted end may stop the text
        if (tok == TOK_END || (end && (tok == TOK_COMMA || tok == TOK_CLOSE))) break;
        // number literal
        bool numStart = false;
        if (state != ST_LITERAL && state != ST_TRIGGER && state != ST_GROUP) {
            if (tok == TOK_DIGIT)
                numStart = true;
            else if (tok == TOK_MINUS)
                numStart = IsDigit(s[1]) || (s[1] == '.' && IsDigit(s[2]));
            else if (tok == TOK_DOT)
                numStart = IsDigit(s[1]);
        }
        if (numStart) {
            if (n >= maxItems) {
                SL_SetError("Overabundance.");
                return fail();
            }
            s = ReadNumber(s, &vals[n], &types[n]);
            n++;
            state = ST_LITERAL;
            continue;
        }
        if (tok == TOK_OPEN) {
            bool square = (c == '[');
            bool rangeAllowed = state == ST_OPERATOR && nops > 0 &&
                                (opstack[nops - 1] == OP_EQ || opstack[nops - 1] == OP_NE);
            if (square && !rangeAllowed) {
                SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            if (!square && state == ST_LITERAL) {
                SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            const char *subEnd = nullptr;
            int serial = SL_ErrorSerial();
            int m = ParseCore(s + 1, vals + n, types + n, chr, maxItems - n, &subEnd, 0);
            if (!m) {
                if (SL_ErrorSerial() == serial) SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            if (!square && *subEnd == ')') {
                n += m;
                s = subEnd + 1;
                state = ST_GROUP;
                continue;
            }
            if (*subEnd != ',' || (!square && (!rangeAllowed || state == ST_GROUP))) {
                FreeItems(vals + n, types + n, m);
                SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            n += m;
            const char *hiEnd = nullptr;
            serial = SL_ErrorSerial();
            int m2 = ParseCore(subEnd + 1, vals + n, types + n, chr, maxItems - n, &hiEnd, 0);
            if (!m2) {
                if (SL_ErrorSerial() == serial) SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            n += m2;
            if (*hiEnd != ')' && *hiEnd != ']') {
                SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            int op;
            if (square)
                op = (*hiEnd == ')') ? OP_RANGE_CO : OP_RANGE_CC;
            else
                op = (*hiEnd == ')') ? OP_RANGE_OO : OP_RANGE_OC;
            s = hiEnd + 1;
            while (IsBlank(*s))
                s++;
            if (*s && *s != ')') {
                SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            if (!emitOp(op)) {
                SL_SetError("Overabundance.");
                return fail();
            }
            state = ST_RANGE;
            continue;
        }
        int len = 0;
        int op = (tok == TOK_OPER || tok == TOK_MINUS) ? RecogniseOp(s, &len) : 0;
        if (op) {
            if (op == OP_SUB && (state == ST_START || state == ST_OPERATOR)) op = OP_NEG;
            if (state == ST_OPERATOR && !IsPrefix(op)) {
                SL_SetError("Malformed expression encountered: %s", text);
                return fail();
            }
            if (op == OP_ASSIGN_VAR) {
                TriggerItem *t =
                    (state == ST_TRIGGER && n > 0 && types[n - 1] == EXPR_TRIG) ? vals[n - 1].trig : nullptr;
                if (!t || t->redirect != REDIR_NONE || (t->code != TRIG_VAR && t->code != TRIG_FVAR)) {
                    SL_SetError("Malformed expression encountered: %s", text);
                    return fail();
                }
                if (nops > 0 && kOps[opstack[nops - 1]].prec > 7 && opstack[nops - 1] != OP_ASSIGN_VAR &&
                    opstack[nops - 1] != OP_ASSIGN_FVAR) {
                    SL_SetError("Malformed expression encountered: %s", text);
                    return fail();
                }
                op = (t->code == TRIG_VAR) ? OP_ASSIGN_VAR : OP_ASSIGN_FVAR;
                TrigItem_Free(t);
                n--;
            }
            const OpInfo &info = kOps[op];
            while (nops > 0) {
                int top = opstack[nops - 1];
                bool pop = info.rightAssoc ? kOps[top].prec > info.prec : kOps[top].prec >= info.prec;
                if (!pop) break;
                if (!emitOp(top)) {
                    SL_SetError("Overabundance.");
                    return fail();
                }
                nops--;
            }
            if (nops >= EXPR_OPSTACK_SIZE) {
                SL_SetError("Parser stack overflow error");
                return fail();
            }
            opstack[nops++] = op;
            state = ST_OPERATOR;
            s += len;
            continue;
        }
        if (tok == TOK_IDENT || tok == TOK_DIGIT) {
            if (!trigger()) return fail();
            continue;
        }
        SL_SetError("Malformed expression encountered: %s", text);
        return fail();
    }
    while (nops > 0) {
        if (!emitOp(opstack[--nops])) {
            SL_SetError("Overabundance.");
            return fail();
        }
    }
    if (n == 0) return 0;
    if (n == 1 && types[0] == EXPR_INT && kind == EXPR_KIND_FLOAT) {
        vals[0].f = (float)vals[0].i;
        types[0] = EXPR_FLOAT;
    } else if (n == 1 && types[0] == EXPR_FLOAT && kind == EXPR_KIND_INT) {
        SL_SetError("Expected int value and read float.");
        return fail();
    }
    if (!ValidateDepth(vals, types, n)) {
        SL_SetError("Malformed expression encountered: %s", text);
        return fail();
    }
    if (end) *end = s;
    return n;
}

// A plain literal ("12", "-3", "2.5", "-.5e2", blanks around it; when `end` is wanted, a ',',
// ')' or ']' may follow, where the parser stops too): its item and end as the parser makes them,
// without the parse (most parameter values and arguments are such literals). 0 for any other
// text, which the parser decides on (a float where an int is wanted among them: the parser
// words that error). With ints only (ints != 0), -1 for a float literal, not read: the ints
// need no call, and Expr_Compile reads them without a frame of its own.
inline int PlainLiteral(const char *text, const char **end, int kind, ExprVal *val, uint8_t *type,
                        bool ints = false) {
    if (t_parseDepth >= EXPR_MAX_NESTING) return 0; // the parser refuses it
    const char *s = text;
    while (IsBlank(*s))
        s++;
    const char *d = s[0] == '-' ? s + 1 : s;
    const char *p = d;
    // the digits held at the int range as they are read, as the parser holds them
    long long v = 0;
    for (; IsDigit(*p); p++)
        if (v <= (long long)INT_MAX + 1) v = v * 10 + (*p - '0');
    // the parser's float: digits then a point, or a point after the sign
    const bool isFloat = *p == '.' && (p > d || IsDigit(p[1]));
    if (!isFloat && p == d) return 0;
    double f = 0;
    if (isFloat) {
        if (ints) return -1;
        if (kind == EXPR_KIND_INT) return 0;
        const char *scanned = nullptr;
        if (!Num_DecimalPointIsDot() || !Num_ScanDouble(s, &f, &scanned)) return 0;
        p = scanned;
    }
    const char *q = p;
    while (IsBlank(*q))
        q++;
    if (*q && !(end && (*q == ',' || *q == ')' || *q == ']'))) return 0;
    if (isFloat) {
        val->f = (float)f;
        *type = EXPR_FLOAT;
        if (end) *end = q;
        return 1;
    }
    if (s[0] == '-') v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    if (kind == EXPR_KIND_FLOAT) {
        val->f = (float)(int32_t)v;
        *type = EXPR_FLOAT;
    } else {
        val->i = (int32_t)v;
        *type = EXPR_INT;
    }
    if (end) *end = q;
    return 1;
}

// Expr_Compile of a text that is not a plain literal: the parse into items on the stack, then the
// program that holds them (apart from Expr_Compile, so that a literal costs no frame for them).
__attribute__((noinline)) int CompileItems(const char *text, Expr *target, CharData *chr, const char **end,
                                           int kind) {
    ExprVal vals[EXPR_MAX_ITEMS];
    uint8_t types[EXPR_MAX_ITEMS];
    int n = ParseCore(text, vals, types, chr, EXPR_MAX_ITEMS, end, kind);
    if (!n) return 0;
    if (n == 1 && (types[0] == EXPR_INT || types[0] == EXPR_FLOAT)) {
        target->values.one = vals[0];
        target->types.one = types[0];
        target->count = -1;
        target->program = nullptr;
    } else {
        // Usually one block: the program and the items it holds; the items alone when the
        // program does not take them.
        Expr scratch{};
        scratch.values.items = vals;
        scratch.types.items = types;
        scratch.count = n;
        ExprVal *v = nullptr;
        uint8_t *t = nullptr;
        ExprProgram *prog = ExprProg_BuildHoldingItems(&scratch, &v, &t);
        if (!prog) {
            v = AllocItems(n, &t);
            if (!v) {
                FreeItems(vals, types, n);
                SL_OutOfMemory();
                SL_SetError("Out of memory while compiling an expression");
                return 0;
            }
            memcpy(v, vals, sizeof(ExprVal) * n);
            memcpy(t, types, n);
        }
        target->values.items = v;
        target->types.items = t;
        target->count = n;
        target->program = prog;
    }
    if (chr) chr->exprCount++;
    return 1;
}

} // namespace

int Expr_Parse(const char *text, ExprVal *vals, uint8_t *types, CharData *chr, int maxItems, const char **end,
               int kind) {
    if (text && maxItems >= 1 && PlainLiteral(text, end, kind, &vals[0], &types[0])) return 1;
    return ParseCore(text, vals, types, chr, maxItems, end, kind);
}

namespace {

// The literal compiled into target (one inline item).
inline int CompileLiteral(Expr *target, CharData *chr, ExprVal lit, uint8_t litType) {
    target->values.one = lit;
    target->types.one = litType;
    target->count = -1;
    target->program = nullptr;
    if (chr) chr->exprCount++;
    return 1;
}

// Expr_Compile of a text that starts as a float literal.
__attribute__((noinline)) int CompileFloat(const char *text, Expr *target, CharData *chr, const char **end,
                                           int kind) {
    ExprVal lit;
    uint8_t litType;
    if (PlainLiteral(text, end, kind, &lit, &litType)) return CompileLiteral(target, chr, lit, litType);
    return CompileItems(text, target, chr, end, kind);
}

} // namespace

int Expr_Compile(const char *text, Expr *target, CharData *chr, const char **end, int kind) {
    if (!text) return 1;
    ExprVal lit;
    uint8_t litType;
    const int r = PlainLiteral(text, end, kind, &lit, &litType, true);
    if (r == 0) return CompileItems(text, target, chr, end, kind);
    if (r < 0) return CompileFloat(text, target, chr, end, kind);
    return CompileLiteral(target, chr, lit, litType);
}

// ---------------------------------------------------------------- helpers

void Expr_Free(Expr *e) {
    if (!e) return;
    // A program belongs to an item list: an Expr without items owns none (a shallow copy of an
    // Expr whose count was then cleared, as the trigger copy makes of a redirection argument,
    // still points at its source's).
    if (e->count > 0) {
        FreeItems(e->values.items, e->types.items, e->count);
        FreeItemLists(e);
        ExprProg_Free(e->program);
    }
    e->program = nullptr;
    e->values.items = nullptr;
    e->types.items = nullptr;
    e->count = 0;
}

int Expr_Copy(Expr *dst, const Expr *src) {
    if (dst == src) return 1;
    Expr_Free(dst);
    if (src->count <= 0) {
        *dst = *src;
        dst->program = nullptr;
        return 1;
    }
    int n = src->count;
    uint8_t *t = nullptr;
    ExprVal *v = AllocItems(n, &t);
    if (!v) {
        SL_OutOfMemory();
        SL_SetError("Uh-oh. Alloc error");
        return 0;
    }
    memcpy(t, src->types.items, n);
    for (int i = 0; i < n; i++) {
        if (t[i] != EXPR_TRIG) {
            v[i] = src->values.items[i];
            continue;
        }
        TriggerItem *ti = (TriggerItem *)calloc(1, sizeof(TriggerItem));
        if (!ti || !TrigItem_Copy(src->values.items[i].trig, ti)) {
            free(ti);
            FreeItems(v, t, i);
            free(v);
            free(t);
            SL_OutOfMemory();
            SL_SetError("Uh-oh. Alloc error");
            return 0;
        }
        v[i].trig = ti;
    }
    dst->values.items = v;
    dst->types.items = t;
    dst->count = n;
    dst->program = ExprProg_Build(dst);
    return 1;
}

// Appends a literal and an operator; 0 (items and program unchanged) when they cannot grow. The
// program is made anew (it keeps where the items are, which now lie in a new block).
static int AppendTwo(Expr *e, ExprVal lit, uint8_t litType, int op) {
    int n = e->count;
    uint8_t *t = nullptr;
    ExprVal *v = AllocItems(n + 2, &t);
    if (!v) {
        SL_OutOfMemory();
        SL_SetError("Can't realloc memory.");
        return 0;
    }
    memcpy(v, e->values.items, sizeof(ExprVal) * (size_t)n);
    memcpy(t, e->types.items, (size_t)n);
    FreeItemLists(e); // before the program, which may hold them
    ExprProg_Free(e->program);
    e->program = nullptr;
    e->values.items = v;
    e->types.items = t;
    v[n] = lit;
    t[n] = litType;
    v[n + 1].i = op;
    t[n + 1] = EXPR_OPER;
    e->count = n + 2;
    e->program = ExprProg_Build(e);
    return 1;
}

int Expr_MulFloat(Expr *e, float factor) {
    if (e->count == 0) return 1;
    if (e->count == -1) {
        if (e->types.one == EXPR_INT) {
            e->values.one.f = factor * (float)e->values.one.i;
            e->types.one = EXPR_FLOAT;
        } else {
            e->values.one.f *= factor;
        }
        return 1;
    }
    ExprVal lit;
    lit.f = factor;
    return AppendTwo(e, lit, EXPR_FLOAT, OP_MUL);
}

int Expr_Halve(Expr *e) {
    if (e->count == 0) return 1;
    if (e->count == -1) {
        if (e->types.one == EXPR_INT)
            e->values.one.i /= 2;
        else
            e->values.one.f *= 0.5f;
        return 1;
    }
    ExprVal lit;
    lit.i = 2;
    return AppendTwo(e, lit, EXPR_INT, OP_DIV);
}

// ---------------------------------------------------------------- the stack

ExprStackEntry g_exprStack[EXPR_STACK_SIZE];
int g_exprTop = -1;

void SL_StackOverflow(void) {
    SL_Fatal("Expression stack overflow.");
}

void ExprStack_Push(ExprVal v, int type) {
    SL_Push(v, type);
}

int ExprStack_Pop(ExprVal *v, int *type) {
    return SL_Pop(v, type);
}

int ExprStack_Depth(void) {
    return g_exprTop + 1;
}

// ---------------------------------------------------------------- evaluation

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

[[noreturn]] void TypeMismatch(PlayerRec *p, const Expr *e, int op) {
    SL_ErrorRing("Type mismatch detected: %d\n", op);
    Expr_Dump(e, p);
    SL_FatalExit();
}

} // namespace

// Applies one operator; 0 when the stack does not hold its operands or a range
// is misplaced. *skip is set when the next item was consumed.
int Expr_ApplyOp(PlayerRec *p, const Expr *e, int op, int nextOp, int *skip) {
    ExprVal rv, lv;
    int rt, lt;
    if (!SL_Pop(&rv, &rt)) return 0;
    if (op == OP_ASSIGN_VAR || op == OP_ASSIGN_FVAR) {
        if (!SL_Pop(&lv, &lt)) return 0;
        int32_t idx = (lt == EXPR_FLOAT) ? SatTrunc(lv.f) : (lt == EXPR_BOTTOM ? 0 : lv.i);
        if (op == OP_ASSIGN_VAR) {
            int32_t val;
            if (rt == EXPR_INT) {
                val = rv.i;
            } else {
                val = SatTrunc((rt == EXPR_FLOAT) ? rv.f : 0.0f);
                SL_Warn(p, "Float truncated to int in var assignment");
            }
            if (idx >= 0 && idx < 60)
                p->var[idx] = val;
            else
                SL_Warn(p, "Assignment to illegal variable ignored");
            PushI(val);
        } else {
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
    bool fl = (rt == EXPR_FLOAT);
    float rf = fl ? rv.f : 0.0f, lf = 0.0f;
    int32_t ri = fl ? 0 : rv.i, li = 0;
    if (!IsPrefix(op)) {
        if (!SL_Pop(&lv, &lt)) return 0;
        if (lt == EXPR_BOTTOM) {
            lt = EXPR_INT;
            lv.i = 0;
        }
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
    if (fl && kOps[op].intOnly) TypeMismatch(p, e, op);

    switch (op) {
    case OP_EQ:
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
        PushI(fl ? !(lf < rf) : !(li < ri));
        break;
    case OP_LE:
        PushI(fl ? !(lf > rf) : !(li > ri));
        break;
    case OP_AND:
        PushI(fl ? (lf != 0.0f && rf != 0.0f) : (li != 0 && ri != 0));
        break;
    case OP_OR:
        PushI(fl ? (lf != 0.0f || rf != 0.0f) : (li != 0 || ri != 0));
        break;
    case OP_XOR:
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
        if (fl)
            PushF(-rf);
        else
            PushI((int32_t)(0u - (uint32_t)ri));
        break;
    case OP_ADD:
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
        if (fl ? rf == 0.0f : ri == 0) {
            SL_Warn(p, "Divison by zero");
            PushBottom();
        } else if (fl) {
            PushF(lf / rf);
        } else if (li == INT_MIN && ri == -1) {
            PushI(INT_MIN); // does not fit: the quotient stays INT_MIN
        } else {
            PushI(li / ri);
        }
        break;
    case OP_MOD:
        if (ri == 0) {
            SL_Warn(p, "Modulus by zero");
            PushBottom();
        } else if (ri == -1) {
            PushI(0); // INT_MIN % -1 would trap; every x % -1 is 0
        } else {
            PushI(li % ri);
        }
        break;
    case OP_POW:
        if (!fl) {
            if (ri < 0) {
                PushF((float)pow((double)li, (double)ri));
            } else if (li == 0 && ri == 0) {
                PushI(1);
            } else {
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
        if (nextOp != OP_EQ && nextOp != OP_NE) return 0;
        ExprVal xv;
        int xt;
        if (!SL_Pop(&xv, &xt)) return 0;
        *skip = 1;
        if (xt == EXPR_BOTTOM) {
            PushBottom();
            break;
        }
        // hi = right, lo = left
        bool inside;
        if (!fl && xt == EXPR_FLOAT) {
            fl = true;
            lf = (float)li;
            rf = (float)ri;
        }
        if (fl) {
            float x = (xt == EXPR_FLOAT) ? xv.f : (float)xv.i;
            bool lo = (op == OP_RANGE_CO || op == OP_RANGE_CC) ? lf <= x : lf < x;
            bool hi = (op == OP_RANGE_OC || op == OP_RANGE_CC) ? x <= rf : x < rf;
            inside = lo && hi;
        } else {
            int32_t x = xv.i;
            bool lo = (op == OP_RANGE_CO || op == OP_RANGE_CC) ? li <= x : li < x;
            bool hi = (op == OP_RANGE_OC || op == OP_RANGE_CC) ? x <= ri : x < ri;
            inside = lo && hi;
        }
        PushI(inside == (nextOp == OP_EQ) ? 1 : 0);
        break;
    }
    default:
        return 0;
    }
    return 1;
}

// The items one by one (Expr_Eval, in exprprog.cpp, runs the program when there is one).
int Expr_EvalItems(PlayerRec *p, const Expr *e, int32_t *outInt, float *outFloat) {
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
            Trig_Eval(p, vals[i].trig);
            break;
        case EXPR_OPER: {
            int op = vals[i].i;
            if (op <= 0 || op >= OP_LPAREN) {
                ok = false;
                break;
            }
            int next = (i + 1 < n && types[i + 1] == EXPR_OPER) ? vals[i + 1].i : 0;
            int skip = 0;
            if (IsRange(op) && next != OP_EQ && next != OP_NE) {
                ok = false;
                break;
            }
            if (!Expr_ApplyOp(p, e, op, next, &skip)) ok = false;
            i += skip;
            break;
        }
        default:
            ok = false;
        }
    }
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
    return 3;
}

[[noreturn]] static void MalformedFatal(PlayerRec *p) {
    SL_Fatal("%4i: Fatal: Player %s (%i) in state %i: malformed expression", p ? p->fight->tick : 0,
             p ? p->name : "", p ? p->id : 0, p ? p->stateno : 0);
}

int32_t Expr_EvalInt(PlayerRec *p, const Expr *e, int warn) {
    int32_t i = 0;
    float f = 0.0f;
    switch (Expr_Eval(p, e, &i, &f)) {
    case 1:
        return i;
    case 2: {
        if (warn) {
            SL_Message("%i Warning: expression truncated to integer:\nplayer %s (%i) in state %i: %f\n",
                       p ? p->fight->tick : 0, p ? p->name : "", p ? p->id : 0, p ? p->stateno : 0,
                       (double)f);
        }
        return SatTrunc(f);
    }
    case 3:
        return 0;
    default:
        MalformedFatal(p);
    }
}

float Expr_EvalFloat(PlayerRec *p, const Expr *e) {
    int32_t i = 0;
    float f = 0.0f;
    switch (Expr_Eval(p, e, &i, &f)) {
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

int Expr_EvalBool(PlayerRec *p, const Expr *e) {
    int32_t i = 0;
    float f = 0.0f;
    switch (Expr_Eval(p, e, &i, &f)) {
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

void Expr_Dump(const Expr *e, PlayerRec *p) {
    char buf[4096];
    size_t len = 0;
    auto add = [&](const char *fmt, auto... args) {
        if (len >= sizeof buf) return;
        int k = snprintf(buf + len, sizeof buf - len, fmt, args...);
        if (k > 0) len += (size_t)k;
        if (len >= sizeof buf) len = sizeof buf - 1;
    };
    buf[0] = 0;
    if (e->count == 0) {
        add("%s", "<null>");
    } else if (e->count == -1) {
        if (e->types.one == EXPR_INT)
            add("%d (int)", e->values.one.i);
        else if (e->types.one == EXPR_FLOAT)
            add("%f (float)", (double)e->values.one.f);
        else
            add("%s", "(bottom)");
    } else {
        static const char *const names[] = {"int", "float", "oper", "trig"};
        add("%s", "\nData: ");
        for (int i = 0; i < e->count; i++) {
            uint8_t t = e->types.items[i];
            if (t == EXPR_FLOAT)
                add("%f,", (double)e->values.items[i].f);
            else if (t == EXPR_TRIG)
                add("%d,", e->values.items[i].trig->code);
            else
                add("%d,", e->values.items[i].i);
        }
        add("%s", "\nTypes: ");
        for (int i = 0; i < e->count; i++) {
            uint8_t t = e->types.items[i];
            add("%s,", t < 4 ? names[t] : "?");
        }
    }
    SL_SetError("%s", buf);
}
