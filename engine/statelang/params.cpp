// Controller parameter readers and the fixed vocabularies of state files.
#include "engine/statelang/params.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/records/playerrec.h"
#include "engine/support/txtparse.h"
#include "engine/statelang/sl_report.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
const char *SkipBlanks(const char *s) {
    // Stops at the terminating zero, which is not a blank, so s must not be null but may be empty.
    while (IsBlank(*s))
        s++;
    return s;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// Splits a format into its letters and its list of closing characters.
// 0 when the format is not letters followed by ":" or its end.
int SplitFormat(const char *fmt, int *letters, const char **closers) {
    // For "nnn:)" this gives 3 letters and the closers ")"; for "ii" it gives 2 and an empty
    // closer list. A format with no letters counts as malformed.
    int n = 0;
    while (fmt[n] == 'f' || fmt[n] == 'i' || fmt[n] == 'n')
        n++;
    if (fmt[n] != 0 && fmt[n] != ':') return 0;
    *letters = n;
    *closers = fmt[n] == ':' ? fmt + n + 1 : "";
    return n > 0;
}

int KindOf(char letter) {
    return letter == 'f' ? EXPR_KIND_FLOAT : letter == 'i' ? EXPR_KIND_INT : EXPR_KIND_ANY;
}

// After a value ending at e: 1 go on (comma skipped, *next set), 2 list ends
// with this value kept, 0 value discarded and the list ends.
int AfterValue(const char *e, bool last, const char *closers, const char **next) {
    // A comma after the last value is left unread and *next stays unset, so the caller sees the
    // comma at its end position.
    if (*e == ',') {
        if (last) return 2;
        *next = e + 1;
        return 1;
    }
    // The end of the text is accepted after any value, which is how a list shorter than its format
    // succeeds.
    if (*e == 0) return 2;
    // A closer counts only after the last value: with "nnn:)" a ')' after the second value
    // discards that value.
    if (last && strchr(closers, *e)) return 2;
    return 0;
}

} // namespace

// Each value is compiled into a temporary and reaches its target only once the text after it is
// accepted. A bad value therefore leaves its own target untouched, while targets before it have
// already been replaced. With null text or a malformed format *end is not written, so callers must
// look at the count first.
int Param_ReadList(const char *text, const char *fmt, CharData *chr, const char **end, Expr *const *targets) {
    int letters;
    const char *closers;
    if (!text || !SplitFormat(fmt, &letters, &closers)) return 0;
    const char *s = text;
    const char *last = SkipBlanks(text);
    int got = 0;
    for (int i = 0; i < letters; i++) {
        Expr tmp = {};
        const char *e = nullptr;
        const char *start = s;
        if (!Expr_Compile(s, &tmp, chr, &e, KindOf(fmt[i]))) {
            // The reported end goes back to the start of the rejected value, so a caller that
            // wants the whole text used sees that something is left.
            last = SkipBlanks(start);
            break;
        }
        const char *next = nullptr;
        int r = AfterValue(e, i == letters - 1, closers, &next);
        if (r == 0) {
            Expr_Free(&tmp);
            last = SkipBlanks(start);
            break;
        }
        if (targets && targets[i]) {
            // The old contents are released, then the struct copy hands over what tmp holds; tmp
            // must not be freed on this path.
            Expr_Free(targets[i]);
            *targets[i] = tmp;
        } else {
            Expr_Free(&tmp);
        }
        got++;
        last = SkipBlanks(e);
        if (r == 2) break;
        s = next;
        // A trailing comma ends the list without an error here, but last still points at that
        // comma: "5," read with "ii" gives one value and *end at ','.
        if (!*SkipBlanks(s)) break;
    }
    if (end) *end = last;
    return got;
}

// The same walk as Param_ReadList, but the items of all values are laid end to end in vals and
// types. Unlike there, *end and *itemCount are set even when the text or format is refused.
int Param_ReadArgItems(const char *text, const char *fmt, CharData *chr, const char **end, ExprVal *vals,
                       uint8_t *types, int room, int *itemCount) {
    int letters;
    const char *closers;
    *itemCount = 0;
    if (end) *end = text;
    if (!text || !SplitFormat(fmt, &letters, &closers)) return 0;
    const char *s = text;
    const char *last = SkipBlanks(text);
    int got = 0, n = 0;
    for (int i = 0; i < letters; i++) {
        const char *e = nullptr;
        const char *start = s;
        // Writing starts behind the items already accepted, and room shrinks by the same n, so the
        // values together stay within the caller's arrays.
        int m = Expr_Parse(s, vals + n, types + n, chr, room - n, &e, KindOf(fmt[i]));
        if (!m) {
            last = SkipBlanks(start);
            break;
        }
        const char *next = nullptr;
        int r = AfterValue(e, i == letters - 1, closers, &next);
        if (r == 0) {
            // Only the rejected value's items, n to n + m - 1, are released. As n is not advanced
            // they are left out of *itemCount, and earlier values keep theirs.
            for (int k = n; k < n + m; k++)
                if (types[k] == EXPR_TRIG) TrigItem_Free(vals[k].trig);
            last = SkipBlanks(start);
            break;
        }
        n += m;
        got++;
        last = SkipBlanks(e);
        if (r == 2) break;
        s = next;
        if (!*SkipBlanks(s)) break;
    }
    *itemCount = n;
    if (end) *end = last;
    return got;
}

// Gives 3 or 0, a partial read counting as 0. On success the caller owns the array and the three
// expressions in it.
int Param_ReadCondArgs(const char *text, CharData *chr, const char **end, Expr **out) {
    *out = nullptr;
    // The zero fill matters: Param_ReadList frees a target before filling it, and the failure path
    // below frees all three, read or not.
    Expr *br = (Expr *)calloc(3, sizeof(Expr));
    if (!br) {
        SL_OutOfMemory();
        return 0;
    }
    Expr *targets[3] = {&br[0], &br[1], &br[2]};
    int got = Param_ReadList(text, "nnn:)", chr, end, targets);
    if (got != 3) {
        for (int i = 0; i < 3; i++)
            Expr_Free(&br[i]);
        free(br);
        // Printed only when one or two branches were read.
        if (got != 0) SL_ErrorRing("cond needs three arguments: cond(condition, then, else)\n");
        return got == 3 ? 3 : 0;
    }
    *out = br;
    return 3;
}

// The letter must stand alone, so that a name merely starting with n still goes to the expression
// compiler.
static bool IsNoValue(const char *s) {
    return (*s == 'n' || *s == 'N') && (s[1] == 0 || IsBlank(s[1]) || s[1] == ',');
}

// "N, -2.5" stores the no-value float in x and compiles -2.5 into y. Null text succeeds and
// changes nothing. x is stored before y is read, so a failure in the second half leaves x already
// changed.
int Param_ReadVelPair(Expr *x, const char *text, Expr *y, CharData *chr) {
    if (!text) return 1;
    const char *s = SkipBlanks(text);
    if (IsNoValue(s)) {
        Expr_SetFloat(x, PARAM_NOVALUE_FLOAT);
        s = SkipBlanks(s + 1);
    } else {
        Expr tmp = {};
        const char *e = nullptr;
        if (!Expr_Compile(s, &tmp, chr, &e, EXPR_KIND_FLOAT)) return 0;
        Expr_Free(x);
        *x = tmp;
        s = SkipBlanks(e);
    }
    // Without a comma y keeps what it had, and the result is 1 only if the text ends here.
    if (*s != ',') return *s == 0;
    s = SkipBlanks(s + 1);
    if (IsNoValue(s)) {
        Expr_SetFloat(y, PARAM_NOVALUE_FLOAT);
        s = SkipBlanks(s + 1);
        return *s == 0;
    }
    Expr tmp = {};
    const char *e = nullptr;
    if (!Expr_Compile(s, &tmp, chr, &e, EXPR_KIND_FLOAT)) return 0;
    Expr_Free(y);
    *y = tmp;
    return *SkipBlanks(e) == 0;
}

// Without a leading letter *mark is left as it was, so the caller must preset its default.
static const char *SoundMark(const char *text, int *mark) {
    const char *s = SkipBlanks(text);
    if (*s == 'F' || *s == 'f') {
        *mark = 1;
        s++;
    } else if (*s == 'S' || *s == 's') {
        *mark = 0;
        s++;
    }
    return s;
}

int Param_ReadSoundValue(const char *text, int *mark, Expr *target, CharData *chr) {
    if (!text) return 1;
    const char *s = SoundMark(text, mark);
    const char *e = nullptr;
    Expr *targets[1] = {target};
    int got = Param_ReadList(s, "i", chr, &e, targets);
    // e is read only when a value was read, in which case Param_ReadList has set it.
    return got >= 1 && *SkipBlanks(e) == 0;
}

int Param_ReadSoundPair(const char *text, int *mark, Expr *group, Expr *number, CharData *chr) {
    if (!text) return 1;
    const char *s = SoundMark(text, mark);
    const char *e = nullptr;
    Expr *targets[2] = {group, number};
    int got = Param_ReadList(s, "ii", chr, &e, targets);
    // One value is enough: "F5,2" sets mark 1, group 5 and number 2, while "S7" sets mark 0 and
    // group 7 and leaves number alone.
    return got >= 1 && *SkipBlanks(e) == 0;
}

int PosType_Parse(const char *text) {
    if (!text) return POSTYPE_BAD;
    const char *s = SkipBlanks(text);
    // Only the first letter decides, in either case, except that P also looks for a 2 right behind
    // it.
    switch (Upper(*s)) {
    case 'P':
        return s[1] == '2' ? POSTYPE_P2 : POSTYPE_P1;
    case 'F':
        return POSTYPE_FRONT;
    case 'B':
        return POSTYPE_BACK;
    case 'L':
        return POSTYPE_LEFT;
    case 'R':
        return POSTYPE_RIGHT;
    case 'N':
        return POSTYPE_NONE;
    default:
        return POSTYPE_BAD;
    }
}

int SpecialFlag_Parse(const char *text, int *group, int *number) {
    // The order is part of the result: the first 11 names are group 0, the rest group 1, numbered
    // from 0 in each. "noautoturn" at index 14 gives group 1, number 3.
    static const char *const names[] = {"intro",         "roundnotover", "noko",           "nokosnd",
                                        "nokoslow",      "nomusic",      "globalnoshadow", "timerfreeze",
                                        "nobardisplay",  "nobg",         "nofg",           "nostandguard",
                                        "nocrouchguard", "noairguard",   "noautoturn",     "noshadow",
                                        "nojugglecheck", "nowalk",       "unguardable",    "invisible"};
    if (!text) return 0;
    char low[64];
    size_t n = strlen(text);
    // 63 characters and the terminator just fill low; the loop below copies the terminator too.
    if (n > 63) return 0;
    for (size_t i = 0; i <= n; i++)
        low[i] = (char)tolower((unsigned char)text[i]);
    for (int i = 0; i < 20; i++)
        if (!strcmp(low, names[i])) {
            *group = i < 11 ? 0 : 1;
            *number = i < 11 ? i : i - 11;
            return 1;
        }
    return 0;
}

// Reads a run of state letters, then comma-separated pairs of level and kind. "SC, NA, HP" gives 3
// | 8 | 2048 = 2059. A wrong letter in the first run gives -1, but a wrong pair only stops the
// reading, with the bits so far kept.
int Hit_ParseAttr(const char *text, const char **end) {
    if (!text) return -1;
    const char *s = text;
    int bits = 0;
    while (isalpha((unsigned char)*s)) {
        char c = Upper(*s);
        if (c == 'S')
            bits |= HA_S;
        else if (c == 'C')
            bits |= HA_C;
        else if (c == 'A')
            bits |= HA_A;
        else
            return -1;
        s++;
    }
    // Moves on only after a whole pair is accepted, so *end lies before the comma of a pair that
    // was not.
    const char *used = s;
    for (;;) {
        const char *q = SkipBlanks(used);
        if (*q != ',') break;
        q = SkipBlanks(q + 1);
        char level = Upper(*q);
        int li = level == 'N' ? 0 : level == 'S' ? 1 : level == 'H' ? 2 : level == 'A' ? 3 : -1;
        if (li < 0) break;
        q++;
        char kind = Upper(*q);
        int ki;
        if (kind == 'A')
            ki = 0;
        else if (kind == 'T')
            ki = 1;
        else if (kind == 'P')
            ki = 2;
        else if (kind == 0 || kind == ' ' || kind == '\t' || kind == ',')
            ki = -1;
        else
            break;
        if (ki >= 0) q++;
        // The pair must end here; for "S, NAx" the pair is dropped and *end stays just after the
        // S.
        if (isalnum((unsigned char)*q) || *q == '_') break;
        int add;
        // The class bits from HA_NA up are three groups of three: the kind picks the group (shift
        // 3 * ki), the level the bit in it (shift li). SP is 8 << 7 = 1024; S alone is (8 | 64 |
        // 512) << 1 = 1168, all three S bits; AT is 56 << 3 = 448. The HA_ values must keep this
        // layout.
        if (li == 3)
            add = ki < 0 ? HA_CLASSES : (HA_NA | HA_SA | HA_HA) << (3 * ki);
        else if (ki < 0)
            add = (HA_NA | HA_NT | HA_NP) << li;
        else
            add = HA_NA << (3 * ki + li);
        bits |= add;
        used = q;
    }
    if (end) *end = used;
    return bits;
}

int Hit_ParseFlags(const char *text) {
    // Bit 2 is set from the start, even for null text, and no letter sets it again after '-'
    // clears it. "MA" gives 2 | 12 | 16 = 30, "M-" gives 12.
    int bits = 2;
    if (!text) return bits;
    for (const char *s = text; *s; s++) {
        switch (Upper(*s)) {
        case 'H':
            bits |= 4;
            break;
        case 'L':
            bits |= 8;
            break;
        case 'M':
            bits |= 12;
            break;
        case 'A':
            bits |= 16;
            break;
        case 'F':
            bits |= 32;
            break;
        case 'D':
            bits |= 64;
            break;
        case 'P':
            bits |= 128;
            break;
        case '+':
            bits |= 256;
            break;
        case '-':
            bits &= ~2;
            break;
        // Other characters, blanks and commas among them, are skipped without an error.
        default:
            break;
        }
    }
    return bits;
}

char Param_Letter(const char *value) {
    if (!value) return 0;
    while (IsBlank(*value))
        value++;
    return (char)toupper((unsigned char)*value);
}

// ---------------------------------------------------------------- TXTPARSE readers

int Param_CompileInt(const char *value, Expr *target, CharData *chr, int32_t def) {
    // The default goes in first, so a missing value or a failed compile leaves the target with it.
    Expr_SetInt(target, def);
    if (!value) return 1;
    Expr tmp = {};
    if (!Expr_Compile(value, &tmp, chr, nullptr, EXPR_KIND_INT)) return 0;
    *target = tmp;
    return 1;
}

int Param_CompileFloat(const char *value, Expr *target, CharData *chr, float def) {
    Expr_SetFloat(target, def);
    if (!value) return 1;
    Expr tmp = {};
    if (!Expr_Compile(value, &tmp, chr, nullptr, EXPR_KIND_FLOAT)) return 0;
    *target = tmp;
    return 1;
}

int Param_ReadInt(const TxtKey &key, TxtParse *tp, Expr *target, CharData *chr, int32_t def) {
    // A null tp is treated like an absent key: the default stays and the result is 1.
    return Param_CompileInt(tp ? TP_GetValue(tp, key) : nullptr, target, chr, def);
}

int Param_ReadFloat(const TxtKey &key, TxtParse *tp, Expr *target, CharData *chr, float def) {
    return Param_CompileFloat(tp ? TP_GetValue(tp, key) : nullptr, target, chr, def);
}

int Param_ReadIntPair(int *first, int *second, TxtParse *tp, const char *key) {
    *first = -1;
    // Only *first is preset, so the caller must give *second a value before the call if the key
    // may be absent or hold one number.
    return TP_GetTuple(tp, key, "%i,%i", first, second);
}
