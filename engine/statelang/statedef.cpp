// State definitions: reading state files into a character's state table, and the message texts
// of the clipboard controllers.
#include "engine/records/fight.h"
#include "engine/statelang/statedef.h"
#include "engine/support/satmath.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/records/playerrec.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_alloc.h"
#include "engine/statelang/sl_report.h"

static int g_keepLines = 1;

void State_SetKeepLineNumbers(int on) {
    g_keepLines = on != 0;
}

int State_KeepLineNumbers(void) {
    return g_keepLines;
}

static int g_useArena = 1;

void State_SetUseArena(int on) {
    g_useArena = on != 0;
}

namespace {

// What a group header names: a state definition ("[statedef ...", without case), a state
// controller ("[state ...") or neither. Both begin with "state": its five letters are compared
// once (every header of a state file is looked at), a letter of either case being the lower
// case one with the 0x20 bit set.
enum GroupKind { kOtherGroup, kStateGroup, kStatedefGroup };

GroupKind KindOf(const char *header) {
    const char *s = header + 1;
    static const char kState[] = "state";
    for (int i = 0; i < 5; i++)
        if ((s[i] | 0x20) != kState[i]) return kOtherGroup;
    if (s[5] == ' ') return kStateGroup;
    if ((s[5] | 0x20) == 'd' && (s[6] | 0x20) == 'e' && (s[7] | 0x20) == 'f' && s[8] == ' ')
        return kStatedefGroup;
    return kOtherGroup;
}

// The name of group g (the header without its brackets), bounded by size; 0 when the name
// does not fit.
int GroupName(TxtParse *tp, int g, char *out, size_t size) {
    const char *h = tp->lines[tp->groups[g]];
    if (*h == '[') h++;
    size_t n = strlen(h);
    if (n > 0 && h[n - 1] == ']') n--;
    if (n >= size) {
        snprintf(out, size, "%.*s", (int)(size - 1), h);
        return 0;
    }
    memcpy(out, h, n);
    out[n] = 0;
    return 1;
}

// The kind of each group of tp, told once for the file (the count of statedefs, the walk over
// them and each statedef's look at the controller groups after it all ask).
std::vector<uint8_t> GroupKinds(TxtParse *tp) {
    std::vector<uint8_t> kinds((size_t)tp->groupCount);
    for (int g = 0; g < tp->groupCount; g++)
        kinds[(size_t)g] = (uint8_t)KindOf(tp->lines[tp->groups[g]]);
    return kinds;
}

// TP_CountGroups(tp, "statedef ") of the groups of those kinds: the groups whose header begins
// with "statedef " without case (a header ends in ']', which no prefix letter is, before its end),
// the selection fields left as that walk leaves them.
int CountStatedefs(TxtParse *tp, const std::vector<uint8_t> &kinds) {
    int count = 0;
    for (uint8_t k : kinds)
        count += k == kStatedefGroup;
    const int saved = tp->currentGroup;
    if (tp->groupCount > 0) TP_SelectGroup(tp, tp->groupCount - 1);
    tp->currentGroup = saved;
    return count;
}

// The kind of group g: from kinds when given, else told from its header.
GroupKind KindOfGroup(TxtParse *tp, const uint8_t *kinds, int g) {
    return kinds ? (GroupKind)kinds[g] : KindOf(tp->lines[tp->groups[g]]);
}

void FreeDef(StateDef *d, const SCtrlReader *controllers) {
    SL_Release(d->debugInfo, d->debugInfoInArena);
    d->debugInfo = nullptr;
    if (d->controllers) {
        for (int i = 0; i < d->controllers->capacity; i++)
            if (d->controllers->slots[i].used)
                controllers->release((StateController *)SlotArray_At(d->controllers, i));
        SlotArray_Free(d->controllers);
        d->controllers = nullptr;
    }
    Expr *all[] = {&d->juggle,         &d->facep2,      &d->hitdefpersist, &d->hitcountpersist,
                   &d->movehitpersist, &d->sprpriority, &d->velset[0],     &d->velset[1],
                   &d->ctrl,           &d->anim,        &d->poweradd};
    for (Expr *e : all)
        Expr_Free(e);
}

// The letter of a statedef setting: its code from letters/codes, or -2 for another letter.
int LetterCode(const char *value, const char *letters, const int *codes) {
    char c = Param_Letter(value);
    for (int i = 0; letters[i]; i++)
        if (letters[i] == c) return codes[i];
    return -2;
}

int ReadSettings(StateDef *def, TxtParse *tp, CharData *chr) {
    using ST = StateType;
    using MT = MoveType;
    using PH = Physics;
    static const int typeCodes[] = {(int)ST::Stand, (int)ST::Crouch, (int)ST::Air, (int)ST::LieDown,
                                    (int)ST::Unchanged};
    static const int moveCodes[] = {(int)MT::Idle, (int)MT::Attack, (int)MT::Hit, (int)MT::Unchanged};
    static const int physCodes[] = {(int)PH::None, (int)PH::Stand, (int)PH::Crouch, (int)PH::Air,
                                    (int)PH::Unchanged};
    // The group's key filter: a statedef is asked for a dozen keys, most of them absent.
    TxtKeyFilter filter;
    const bool filtered = TP_GetKeyFilter(tp, &filter) != 0;
    auto value = [&](const TxtKey &key) {
        return filtered && !filter.MayHold(key) ? nullptr : TP_GetValue(tp, key);
    };
    const char *v;
    def->type = ST::Stand;
    if ((v = value("type"_key))) {
        int code = LetterCode(v, "SCALU", typeCodes);
        if (code == -2) {
            SL_ErrorRing("Invalid state type: %s\n", v);
            return 0;
        }
        def->type = (ST)code;
    }
    def->movetype = MT::Idle;
    if ((v = value("movetype"_key))) {
        int code = LetterCode(v, "IAHU", moveCodes);
        if (code == -2) {
            SL_ErrorRing("Invalid state movetype: %s\n", v);
            return 0;
        }
        def->movetype = (MT)code;
    }
    if (!Param_CompileInt(value("juggle"_key), &def->juggle, chr, -1)) return 0;
    if (!Param_CompileInt(value("facep2"_key), &def->facep2, chr, 0)) return 0;
    if (!Param_CompileInt(value("hitdefpersist"_key), &def->hitdefpersist, chr, 0)) return 0;
    if (!Param_CompileInt(value("hitcountpersist"_key), &def->hitcountpersist, chr, 0)) return 0;
    if (!Param_CompileInt(value("movehitpersist"_key), &def->movehitpersist, chr, 0)) return 0;
    if ((v = value("sprpriority"_key))) {
        if (!Param_CompileInt(v, &def->sprpriority, chr, 0)) return 0;
        def->sprprioritySet = 1;
    }
    def->physics = PH::None;
    if ((v = value("physics"_key))) {
        int code = LetterCode(v, "NSCAU", physCodes);
        if (code == -2) {
            SL_ErrorRing("Invalid state physics: %s\n", v);
            return 0;
        }
        def->physics = (PH)code;
    }
    Expr_SetFloat(&def->velset[0], PARAM_NOVALUE_FLOAT);
    Expr_SetFloat(&def->velset[1], PARAM_NOVALUE_FLOAT);
    if ((v = value("velset"_key))) {
        Expr *targets[2] = {&def->velset[0], &def->velset[1]};
        const char *end = nullptr;
        int n = Param_ReadList(v, "ff", chr, &end, targets);
        if (n < 1) return 0;
        // Older characters may write a third value; it is ignored.
        if (end && *end && (chr ? chr->tarkoversion : 0) >= TK_VERSION_1_0) return 0;
    }
    if (!Param_CompileInt(value("ctrl"_key), &def->ctrl, chr, -1)) return 0;
    if (!Param_CompileInt(value("anim"_key), &def->anim, chr, -1)) return 0;
    if (!Param_CompileInt(value("poweradd"_key), &def->poweradd, chr, 0)) return 0;
    return 1;
}

int ReadStatedef(const char *header, int number, StateDef *def, TxtParse *tp, CharData *chr,
                 const SCtrlReader *controllers, const uint8_t *kinds);

int ReadDefs(TxtParse *tp, StateTable *table, CharData *chr, const std::vector<uint8_t> &kinds) {
    const SCtrlReader *controllers = table->controllers;
    int saved = tp->currentGroup;
    int ok = 1;
    for (int g = 0; g < tp->groupCount && ok; g++) {
        if (kinds[(size_t)g] != kStatedefGroup) continue;
        char name[STATEDEF_MAX_NAME + 1];
        if (!GroupName(tp, g, name, sizeof name)) {
            SL_ErrorRing("Statedef name longer than %d characters: %s...\n", STATEDEF_MAX_NAME, name);
            ok = 0;
            break;
        }
        int number = AtoiPlain(name + 9);
        TP_SelectGroup(tp, g);
        // Read in place, in the slot the add below takes (the table's next free one), so that the
        // record is not copied there; with the table full (never: it is sized to the file's
        // statedefs) it is read into a record of its own, which the add refuses.
        StateDef own;
        const int slot = SlotArray_FindFree(table->defs);
        StateDef *def = slot >= 0 ? (StateDef *)SlotArray_At(table->defs, slot) : &own;
        memset(def, 0, sizeof *def);
        if (!ReadStatedef(name, number, def, tp, chr, controllers, kinds.data())) {
            FreeDef(def, controllers);
            SL_ErrorRing("Error in %s\n", name);
            ok = 0;
            break;
        }
        if (SlotArray_Add(table->defs, nullptr, number, 0) < 0) {
            FreeDef(def, controllers);
            ok = 0;
        }
    }
    if (saved >= 0 && saved < tp->groupCount) TP_SelectGroup(tp, saved);
    return ok;
}

// State_ReadStatedef, the kinds of the groups of tp given (null: told from the headers).
int ReadStatedef(const char *header, int number, StateDef *def, TxtParse *tp, CharData *chr,
                 const SCtrlReader *controllers, const uint8_t *kinds) {
    int g = tp->currentGroup;
    if (g < 0 || g >= tp->groupCount) return 0;
    if (g_keepLines) {
        // (its one field is written below)
        def->debugInfo = (StateDebugInfo *)SL_Alloc(sizeof(StateDebugInfo), &def->debugInfoInArena);
        if (!def->debugInfo) {
            SL_OutOfMemory();
            return 0;
        }
        int raw = TP_RawLineIndex(tp->groups[g], tp);
        def->debugInfo->line = raw >= 0 ? raw + 1 : 0;
    }
    int count = 0;
    while (g + 1 + count < tp->groupCount && KindOfGroup(tp, kinds, g + 1 + count) == kStateGroup)
        count++;
    if (count == 0) {
        SL_ErrorRing("Need at least one state controller\n");
        return 0;
    }
    if (count > STATE_MAX_CONTROLLERS) {
        SL_ErrorRing("State %i can only have max of %i controllers\n", number, STATE_MAX_CONTROLLERS);
        return 0;
    }
    def->controllers = SL_NewSlotArray(count, (int)sizeof(StateController));
    if (!def->controllers) {
        SL_OutOfMemory();
        return 0;
    }
    int ok = 1;
    if (number >= 0) ok = ReadSettings(def, tp, chr); // g is the current group
    // the count groups after g are state controller groups (counted above)
    for (int i = 0; i < count && ok; i++) {
        int cg = g + 1 + i;
        TP_SelectGroup(tp, cg);
        if (!controllers->read(tp, def, i, chr)) {
            char name[256];
            GroupName(tp, cg, name, sizeof name);
            SL_ErrorRing("Error parsing %s\n", name);
            ok = 0;
        }
    }
    TP_SelectGroup(tp, g);
    return ok;
}

} // namespace

int State_ReadStatedef(const char *header, int number, StateDef *def, TxtParse *tp, CharData *chr,
                       const SCtrlReader *controllers) {
    return ReadStatedef(header, number, def, tp, chr, controllers, nullptr);
}

StateTable *State_ReadAll(TxtParse *tp, CharData *chr, const SCtrlReader *controllers) {
    if (!tp || !controllers) return nullptr;
    const std::vector<uint8_t> kinds = GroupKinds(tp);
    int n = CountStatedefs(tp, kinds);
    if (n == 0) {
        SL_ErrorRing("Need at least one statedef\n");
        return nullptr;
    }
    StateTable *table = (StateTable *)calloc(1, sizeof(StateTable));
    if (!table) {
        SL_OutOfMemory();
        return nullptr;
    }
    table->controllers = controllers;
    // Not zeroed: every reader of the table reads the statedefs added (each written whole).
    table->defs = SlotArray_CreateUnzeroed(n, (int)sizeof(StateDef));
    if (!table->defs) {
        free(table);
        SL_OutOfMemory();
        return nullptr;
    }
    table->arena = g_useArena ? SLArena_Create() : nullptr;
    if (g_useArena && !table->arena) {
        State_FreeTable(table);
        SL_OutOfMemory();
        return nullptr;
    }
    SLArenaScope scope(table->arena);
    if (!ReadDefs(tp, table, chr, kinds)) {
        State_FreeTable(table);
        return nullptr;
    }
    return table;
}

int State_ReadMore(TxtParse *tp, StateTable *table, CharData *chr) {
    if (!tp || !table || !table->defs) return 0;
    const std::vector<uint8_t> kinds = GroupKinds(tp);
    int n = CountStatedefs(tp, kinds);
    if (n == 0) return 0;
    if (!SlotArray_GrowUnzeroed(table->defs->capacity + n, table->defs)) {
        SL_OutOfMemory();
        return 0;
    }
    SLArenaScope scope(table->arena);
    return ReadDefs(tp, table, chr, kinds);
}

void State_FreeTable(StateTable *table) {
    if (!table) return;
    if (table->defs) {
        for (int i = 0; i < table->defs->capacity; i++)
            if (table->defs->slots[i].used)
                FreeDef((StateDef *)SlotArray_At(table->defs, i), table->controllers);
        SlotArray_Free(table->defs);
    }
    SLArena_Free(table->arena); // after every record that lies in it
    free(table);
}

StateDef *State_Find(StateTable *table, int number) {
    if (!table || !table->defs) return nullptr;
    return (StateDef *)SlotArray_Find(table->defs, number, 0);
}

// ---------------------------------------------------------------- message texts

namespace {

struct Specifier {
    int kind;     // 1 int, 2 float, 3 "%%", 0 invalid
    int len;      // length in the source text
    char out[64]; // the specifier as kept (width and precision capped)
};

// Reads one digit run, capped at MSGFMT_MAX_WIDTH; *q moves past it.
int ReadCapped(const char **q) {
    int v = 0;
    while (isdigit((unsigned char)**q)) {
        if (v <= MSGFMT_MAX_WIDTH) v = v * 10 + (**q - '0');
        (*q)++;
    }
    return v > (int)MSGFMT_MAX_WIDTH ? (int)MSGFMT_MAX_WIDTH : v;
}

Specifier ReadSpec(const char *t) {
    Specifier s{};
    if (t[0] != '%') return s;
    if (t[1] == '%') {
        s.kind = 3;
        s.len = 2;
        return s;
    }
    const char *q = t + 1;
    bool alt = false, plus = false, left = false;
    for (;; q++) {
        if (*q == '#')
            alt = true;
        else if (*q == '+')
            plus = true;
        else if (*q == '-')
            left = true;
        else
            break;
    }
    bool zero = *q == '0'; // a width written with a leading 0 pads with zeros
    int width = isdigit((unsigned char)*q) ? ReadCapped(&q) : -1;
    int prec = -1;
    bool dot = false;
    if (*q == '.') {
        q++;
        if (*q == '*') return s;
        dot = true;
        if (isdigit((unsigned char)*q)) prec = ReadCapped(&q);
    }
    char conv = *q;
    if (conv == 'd' || conv == 'i')
        s.kind = 1;
    else if (conv && strchr("efgEFG", conv))
        s.kind = 2;
    else
        return s;
    s.len = (int)(q + 1 - t);
    // The specifier as kept: each flag once, the width and precision within the cap.
    char w[24] = "", pr[24] = "";
    if (width >= 0) snprintf(w, sizeof w, "%s%d", zero && width > 0 ? "0" : "", width);
    if (dot && prec >= 0)
        snprintf(pr, sizeof pr, ".%d", prec);
    else if (dot)
        snprintf(pr, sizeof pr, ".");
    snprintf(s.out, sizeof s.out, "%%%s%s%s%s%s%c", alt ? "#" : "", plus ? "+" : "", left ? "-" : "", w, pr,
             conv);
    return s;
}

} // namespace

int MsgFmt_ParseSpec(const char *text, int *len) {
    Specifier s = ReadSpec(text);
    if (len) *len = s.len;
    return s.kind;
}

MsgFormat *MsgFmt_Parse(const char *value) {
    if (!value || value[0] != '"') {
        SL_ErrorRing("Message text not quote-delimited.\n");
        return nullptr;
    }
    // The kept text is never longer than the value (specifiers only get shorter).
    size_t cap = strlen(value) + 1;
    char *out = (char *)malloc(cap);
    if (!out) {
        SL_OutOfMemory();
        SL_ErrorRing("Out of memory error parsing format string.\n");
        return nullptr;
    }
    MsgFormat head;
    memset(&head, 0, sizeof head);
    size_t o = 0;
    const char *s = value + 1;
    bool closed = false;
    while (*s) {
        if (*s == '"') {
            closed = true;
            s++;
            break;
        }
        if (*s == '%') {
            Specifier sp = ReadSpec(s);
            if (sp.kind == 0) {
                free(out);
                SL_ErrorRing("Invalid format specifier in %s\n", value);
                return nullptr;
            }
            if (sp.kind == 3) {
                out[o++] = '%';
                s += 2;
                continue;
            }
            if (head.count == MSGFMT_MAX_PARAMS) {
                free(out);
                SL_ErrorRing("More than 6 parameters in %s\n", value);
                return nullptr;
            }
            size_t n = strlen(sp.out); // at most sp.len: flags, width and precision only shrink
            head.pos[head.count] = (int)o;
            head.len[head.count] = (int)n;
            head.kind[head.count] = (uint8_t)sp.kind;
            head.count++;
            memcpy(out + o, sp.out, n);
            o += n;
            s += sp.len;
            continue;
        }
        if (*s == '\\' && s[1]) {
            char c = s[1];
            out[o++] = c == 'n' ? '\n' : c == 't' ? '\t' : c;
            s += 2;
            continue;
        }
        out[o++] = *s++;
    }
    out[o] = 0;
    if (!closed) {
        free(out);
        SL_ErrorRing("Message text not quote-delimited: %s\n", value);
        return nullptr;
    }
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
        s++;
    if (*s) {
        free(out);
        SL_ErrorRing("Trailing non-delimited text detected: %s\n", value);
        return nullptr;
    }
    MsgFormat *fmt = (MsgFormat *)malloc(offsetof(MsgFormat, text) + o + 1);
    if (!fmt) {
        free(out);
        SL_OutOfMemory();
        SL_ErrorRing("Out of memory error parsing format string.\n");
        return nullptr;
    }
    memcpy(fmt, &head, offsetof(MsgFormat, text));
    memcpy(fmt->text, out, o + 1);
    free(out);
    return fmt;
}

void MsgFmt_Render(const MsgFormat *fmt, PlayerRec *p, const Expr *params, char *out) {
    const size_t cap = MSGFMT_RENDER_SIZE - 1; // characters, the terminator aside
    size_t o = 0;
    auto put = [&](const char *text, size_t n) {
        size_t room = cap - o;
        if (n > room) n = room;
        memcpy(out + o, text, n);
        o += n;
    };
    auto putf = [&](int written) {
        if (written < 0) return;
        size_t room = cap - o;
        o += (size_t)written < room ? (size_t)written : room;
    };
    size_t from = 0;
    for (int i = 0; i < fmt->count; i++) {
        put(fmt->text + from, (size_t)fmt->pos[i] - from);
        char pattern[40];
        int n = fmt->len[i] < (int)sizeof pattern - 1 ? fmt->len[i] : (int)sizeof pattern - 1;
        memcpy(pattern, fmt->text + fmt->pos[i], (size_t)n);
        pattern[n] = 0;
        int32_t vi = 0;
        float vf = 0;
        int t = Expr_Eval(p, &params[i], &vi, &vf);
        if (t == 0) {
            Expr_Dump(&params[i], p);
            SL_Fatal("%4i: Fatal: Player %s (%i) in state %i: malformed expression", p->fight->tick, p->name,
                     p->id, p->stateno);
        }
        char *dst = out + o;
        size_t room = cap - o + 1; // snprintf counts the terminator
        if (t == 3)
            put("(bottom)", 8);
        else if (fmt->kind[i] == 1 && t == 2)
            putf(snprintf(dst, room, "%g", (double)vf));
        else if (fmt->kind[i] == 2)
            putf(snprintf(dst, room, pattern, t == 2 ? (double)vf : (double)vi));
        else
            putf(snprintf(dst, room, pattern, (int)vi));
        from = (size_t)fmt->pos[i] + (size_t)fmt->len[i];
    }
    put(fmt->text + from, strlen(fmt->text + from));
    out[o] = 0;
}
