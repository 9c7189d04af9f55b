// State, animation, variable and clipboard controllers: ChangeState, SelfState, Turn,
// CtrlSet, ChangeAnim, ChangeAnim2, VarSet, VarAdd, VarRangeSet, VarRandom, ParentVarSet,
// ParentVarAdd, VictoryQuote, DisplayToClipboard, AppendToClipboard, ClearClipboard, Null,
// ForceFeedback and Tag.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/characters/player.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/sl_report.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

namespace {

// Variable kinds of E3 of VarSet and VarAdd.
enum { VK_VAR = 0, VK_FVAR = 1, VK_SYSVAR = 3, VK_SYSFVAR = 4 };

// Unlike SC_Int, this has no default: a missing key makes the read fail, and the callers pass that
// failure on.
int Required(SCRead &r, const TxtKey &key, Expr *target) {
    const char *v = SC_Value(r, key);
    if (!v) return 0;
    return SC_IntOf(r, v, target, 0);
}

// The line form "var(index) = value" (and fvar, sysvar, sysfvar) of VarSet and VarAdd.
int ReadVarLine(SCRead &r, bool parentForm) {
    static const char *const prefixes[] = {"var", "fvar", "sysvar", "sysfvar"};
    static const int kinds[] = {VK_VAR, VK_FVAR, VK_SYSVAR, VK_SYSFVAR};
    // The parent form knows only var and fvar. A sysvar line there matches no prefix and is
    // skipped like unrelated lines, and the function returns 0 if nothing else matches.
    int nPrefixes = parentForm ? 2 : 4;
    for (const char *line = TP_FirstLine(r.tp); line; line = TP_NextLine(r.tp)) {
        int k = -1;
        // The comparison ignores case. No prefix in the table begins with another one, so their
        // order doesn't affect the match.
        for (int i = 0; i < nPrefixes && k < 0; i++)
            if (!strncasecmp(line, prefixes[i], strlen(prefixes[i]))) k = i;
        if (k < 0) continue;
        const char *s = line + strlen(prefixes[k]);
        while (*s == ' ' || *s == '\t')
            s++;
        if (*s != '(') return 0;
        // For "var(3) = 5" the index compiles from "3", end stops at the closing bracket, and the
        // value compiles from the text after the equals sign. The result is value 5, index 3 and
        // kind 0.
        Expr index{};
        const char *end = nullptr;
        if (!Expr_Compile(s + 1, &index, r.chr, &end, EXPR_KIND_INT)) return 0;
        if (!end || *end != ')') {
            Expr_Free(&index);
            return 0;
        }
        // The search starts at the closing bracket, so a comparison inside the index, as in
        // var(var(1) = 2), isn't mistaken for the assignment.
        const char *eq = strchr(end, '=');
        if (!eq) {
            Expr_Free(&index);
            return 0;
        }
        int kind = kinds[k];
        Expr value{};
        // The value is compiled as an integer or a float according to the kind of its target; the
        // index was compiled as an integer in either case.
        int vk = (kind == VK_VAR || kind == VK_SYSVAR) ? EXPR_KIND_INT : EXPR_KIND_FLOAT;
        if (!Expr_Compile(eq + 1, &value, r.chr, nullptr, vk)) {
            Expr_Free(&index);
            return 0;
        }
        StateController *c = r.c;
        // Old expressions are freed before the slots are overwritten. The locals are then moved in
        // by plain assignment, so the controller owns them and they must not be freed here. On the
        // failure paths above, index still belongs to this function.
        Expr_Free(&c->e[0]);
        c->e[0] = value;
        Expr_Free(&c->e[1]);
        c->e[1] = index;
        Expr_SetInt(&c->e[2], kind);
        return 1;
    }
    return 0;
}

// Fills the layout that DoVarSet and DoParentVar expect: e[0] the value, e[1] the index, e[2] the
// kind. The "value" key selects the keyed form; without it the lines are searched for the
// "var(index) = value" form. If both v and fv are given, v wins.
int ReadVarSet(SCRead &r, bool parentForm) {
    StateController *c = r.c;
    const char *value = SC_Value(r, "value"_key);
    if (!value) return ReadVarLine(r, parentForm);
    if (const char *v = SC_Value(r, "v"_key)) {
        if (!SC_IntOf(r, value, &c->e[0], 0) || !SC_IntOf(r, v, &c->e[1], 0)) return 0;
        Expr_SetInt(&c->e[2], VK_VAR);
    } else if (const char *fv = SC_Value(r, "fv"_key)) {
        if (!SC_FloatOf(r, value, &c->e[0], 0) || !SC_IntOf(r, fv, &c->e[1], 0)) return 0;
        Expr_SetInt(&c->e[2], VK_FVAR);
    }
    return 1;
}

int ReadClipboard(SCRead &r) {
    StateController *c = r.c;
    const char *text = SC_Value(r, "text"_key);
    if (!text) {
        SL_ErrorRing("Text not specified for %s.\n", r.name);
        return 0;
    }
    MsgFormat *fmt = MsgFmt_Parse(text);
    if (!fmt) return 0;
    // The format is handed to the controller before the arguments are read, so it isn't lost if
    // reading them fails.
    c->params = fmt;
    if (SC_Value(r, "params"_key)) {
        Expr *targets[6] = {&c->e[0], &c->e[1], &c->e[2], &c->e[3], &c->e[4], &c->e[5]};
        int got = 0;
        if (!SC_List(r, "params"_key, "nnnnnn", targets, &got)) return 0;
        // The number of arguments must equal what the text consumes. A text with two placeholders
        // and three params is refused at load, so MsgFmt_Render isn't given a list of the wrong
        // length.
        if (got != fmt->count) return 0;
    }
    return 1;
}

} // namespace

int SC_ReadNothing(SCRead &) {
    return 1;
}

// The slots are e[0] state, e[1] ctrl and e[2] anim. The default -1 of the last two tells
// DoChangeState to leave control and animation alone.
int SC_ReadChangeState(SCRead &r) {
    StateController *c = r.c;
    return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "ctrl"_key, &c->e[1], -1) &&
           SC_Int(r, "anim"_key, &c->e[2], -1);
}

int SC_ReadCtrlSet(SCRead &r) {
    return Required(r, "value"_key, &r.c->e[0]);
}

// An omitted elem reads as 0, which DoChangeAnim takes as "no element given".
int SC_ReadChangeAnim(SCRead &r) {
    StateController *c = r.c;
    return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "elem"_key, &c->e[1], 0);
}

int SC_ReadVarSet(SCRead &r) {
    return ReadVarSet(r, false);
}

int SC_ReadParentVarSet(SCRead &r) {
    return ReadVarSet(r, true);
}

// The slots are e[0] first, e[1] last, e[2] value and e[3] the float flag. Omitting both bounds
// covers the whole array, 0 to 59 for var or 0 to 39 for fvar. If both values are given, "value"
// wins over "fvalue".
int SC_ReadVarRangeSet(SCRead &r) {
    StateController *c = r.c;
    int isFloat = 0;
    if (const char *v = SC_Value(r, "value"_key)) {
        if (!SC_IntOf(r, v, &c->e[2], 0)) return 0;
    } else if (const char *fv = SC_Value(r, "fvalue"_key)) {
        if (!SC_FloatOf(r, fv, &c->e[2], 0)) return 0;
        isFloat = 1;
    } else {
        // An ordinary reader error: characters also load on the pre-caching thread.
        SL_ErrorRing("VarRangeSet value not specified.\n");
        return 0;
    }
    Expr_SetInt(&c->e[3], isFloat);
    return SC_Int(r, "first"_key, &c->e[0], 0) && SC_Int(r, "last"_key, &c->e[1], isFloat ? 39 : 59);
}

int SC_ReadVarRandom(SCRead &r) {
    StateController *c = r.c;
    if (!Required(r, "v"_key, &c->e[1])) return 0;
    // The slots are e[0] low, e[1] the variable index and e[2] high. The bounds 0 and 1000 are set
    // first and hold when no range is given.
    Expr_SetInt(&c->e[0], 0);
    Expr_SetInt(&c->e[2], 1000);
    Expr *targets[2] = {&c->e[0], &c->e[2]};
    int got = 0;
    if (!SC_List(r, "range"_key, "ii", targets, &got)) return 0;
    if (got == 1) { // one value is the high bound
        // With "range = 50" the list stored 50 in e[0]. It moves to e[2], giving 0 to 50. Blanking
        // e[0] before setting it keeps the two slots from owning the same expression.
        Expr_Free(&c->e[2]);
        c->e[2] = c->e[0];
        c->e[0] = Expr{};
        Expr_SetInt(&c->e[0], 0);
    }
    return 1;
}

int SC_ReadVictoryQuote(SCRead &r) {
    return SC_Int(r, "value"_key, &r.c->e[0], -1);
}

int SC_ReadClipboard(SCRead &r) {
    return ReadClipboard(r);
}

int SC_ReadTag(SCRead &r) {
    StateController *c = r.c;
    return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "partnerstateno"_key, &c->e[1], -1);
}

// ---------------------------------------------------------------- executors

namespace {

int DoChangeState(PlayerRec *p, StateController *c, PlayerRelations *ctx, bool self) {
    // SelfState drops the custom state first, so that both the evaluation of the number and the
    // state change itself happen after the character is back on its own states.
    if (self) Player_ClearCustomState(p);
    int value = SC_EvalI(p, &c->e[0]);
    if (value < 0) {
        SC_Warn(p, c,
                self ? "attempted to selfstate to negative state" : "attempted change to negative state");
        value = 0;
    }
    Player_ChangeState(value, p);
    FightRec *w = p->fight;
    // Only ChangeState turns the player towards the enemy, and only a root that has control while
    // standing or crouching. This uses the control flag as it is before the ctrl parameter below
    // is applied, so a state change that grants control doesn't turn the player here.
    if (!self && p->kind == PlayerKind::Root && p->ctrl &&
        (p->stateType == StateType::Stand || p->stateType == StateType::Crouch) && w->autoTurn &&
        !w->playersPosed && Player_IsEnabled(ctx->p2))
        Player_TurnToEnemy(p, ctx->p2);
    // ctrl and anim are evaluated after the state change, so their expressions see the character
    // in its new state. Moving them up could change their results.
    int ctrl = SC_EvalI(p, &c->e[1]);
    // Only -1 keeps the current control; other values are reduced to 0 or 1, so 5 gives control.
    if (ctrl != -1) p->ctrl = ctrl != 0;
    int anim = SC_EvalI(p, &c->e[2]);
    if (anim != -1) {
        // -1 was excluded above, so this catches -2 and below, which warn and play animation 0.
        if (anim < 0) {
            SC_Warn(p, c, "attempted change to negative anim");
            anim = 0;
        }
        Player_ChangeAnimSelf(p, anim);
    }
    // These flags report the state change to the caller, even when the new state number equals the
    // old one.
    return SCTRL_STOP | SCTRL_STATE_CHANGED;
}

int DoChangeAnim(PlayerRec *p, StateController *c, bool second) {
    // A negative element warns and becomes 0, which selects the calls without an element below. An
    // explicit elem = 0 and an omitted one therefore behave alike.
    int elem = SC_EvalI(p, &c->e[1]);
    if (elem < 0) {
        SC_Warn(p, c, "changed to negative animelem");
        elem = 0;
    }
    int value = SC_EvalI(p, &c->e[0]);
    if (value < 0) {
        SC_Warn(p, c, "attempted change to negative anim");
        value = 0;
    }
    if (second) {
        if (elem)
            Player_ChangeAnim2Elem(p, value, elem);
        else
            Player_ChangeAnim2(p, value);
    } else {
        if (elem)
            Player_ChangeAnimElem(p, value, elem);
        else
            Player_ChangeAnimSelf(p, value);
    }
    return 0;
}

int32_t WrapAdd(int32_t a, int32_t b) {
    // Signed overflow is undefined in C++, so the sum is made in unsigned arithmetic and wraps:
    // 2147483647 plus 1 gives -2147483648.
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

int DoVarSet(PlayerRec *p, StateController *c, bool add) {
    // Kind and index are checked before the value is evaluated, so a rejected controller writes
    // nothing and its value expression never runs. Valid indexes are 0 to 59 for var, 0 to 39 for
    // fvar and 0 to 4 for both system kinds.
    int kind = SC_EvalI(p, &c->e[2]);
    int index = SC_EvalI(p, &c->e[1]);
    if (kind == VK_VAR || kind == VK_FVAR) {
        if (index < 0 || index > (kind == VK_VAR ? 59 : 39)) {
            SC_Warn(p, c, "set var out of range (%i)", index);
            return 0;
        }
    } else if (kind == VK_SYSVAR || kind == VK_SYSFVAR) {
        if (index < 0 || index > 4) {
            SC_Warn(p, c, "set sysvar out of range (%i)", index);
            return 0;
        }
    } else {
        return 0;
    }
    switch (kind) {
    case VK_VAR: {
        int32_t v = SC_EvalWhole(p, &c->e[0]);
        p->var[index] = add ? WrapAdd(p->var[index], v) : v;
        break;
    }
    case VK_FVAR: {
        float v = SC_EvalF(p, &c->e[0]);
        p->fvar[index] = add ? p->fvar[index] + v : v;
        break;
    }
    case VK_SYSVAR: {
        int32_t v = SC_EvalWhole(p, &c->e[0]);
        p->sysvar[index] = add ? WrapAdd(p->sysvar[index], v) : v;
        break;
    }
    // Only VK_SYSFVAR gets here, because unknown kinds have already returned above.
    default: {
        float v = SC_EvalF(p, &c->e[0]);
        p->sysfvar[index] = add ? p->sysfvar[index] + v : v;
        break;
    }
    }
    return 0;
}

int DoParentVar(PlayerRec *p, StateController *c, PlayerRelations *ctx, bool add) {
    // Anything but a helper is ignored without a warning, while a helper whose parent is gone gets
    // one.
    if (p->kind != PlayerKind::Helper) return 0;
    PlayerRec *parent = ctx->parent;
    if (!parent) {
        SC_Warn(p, c, add ? "no parent for parentvaradd" : "no parent for parentvarset");
        return 0;
    }
    // The expressions are evaluated on the helper p, yet the result is stored in the parent. So
    // "value = var(1)" copies the helper's variable, not the parent's.
    int kind = SC_EvalI(p, &c->e[2]);
    int index = SC_EvalI(p, &c->e[1]);
    if (index < 0 || index > (kind == VK_FVAR ? 39 : 59)) {
        SC_Warn(p, c, "set parentvar out of range");
        return 0;
    }
    if (kind == VK_FVAR) {
        float v = SC_EvalF(p, &c->e[0]);
        parent->fvar[index] = add ? parent->fvar[index] + v : v;
    } else {
        int32_t v = SC_EvalWhole(p, &c->e[0]);
        parent->var[index] = add ? WrapAdd(parent->var[index], v) : v;
    }
    return 0;
}

int DoVarRangeSet(PlayerRec *p, StateController *c) {
    int isFloat = SC_EvalI(p, &c->e[3]);
    int first = SC_EvalI(p, &c->e[0]);
    int last = SC_EvalI(p, &c->e[1]);
    // A bad range is refused whole, not clipped: 50 to 70 on var writes nothing at all. Equal
    // bounds are fine and set a single variable.
    if (first < 0 || first > last || last > (isFloat ? 39 : 59)) {
        SC_Warn(p, c, "set illegal var range (%i-%i)", first, last);
        return 0;
    }
    if (isFloat) {
        // The value is evaluated once, before the loop, so each variable in the range gets the
        // same number even if the expression is random or reads a variable being overwritten.
        float v = SC_EvalF(p, &c->e[2]);
        for (int i = first; i <= last; i++)
            p->fvar[i] = v;
    } else {
        int32_t v = SC_EvalWhole(p, &c->e[2]);
        for (int i = first; i <= last; i++)
            p->var[i] = v;
    }
    return 0;
}

int DoVarRandom(PlayerRec *p, StateController *c) {
    int index = SC_EvalI(p, &c->e[1]);
    if (index < 0 || index > 59) {
        SC_Warn(p, c, "randomized var out of range (%i)", index);
        return 0;
    }
    int64_t low = SC_EvalWhole(p, &c->e[0]);
    int64_t high = SC_EvalWhole(p, &c->e[2]);
    // Bounds given in the wrong order are swapped, so "range = 10, 5" draws from 5 to 10. This
    // also keeps the span positive.
    if (high < low) {
        int64_t t = high;
        high = low;
        low = t;
    }
    // The span of the full int range is 2^32: held in 64 bits, never 0.
    int64_t span = high - low + 1;
    int64_t r = Trig_Rand(p->fight);
    // The remainder of a negative number is negative in C++ and would land below low, so the sign
    // is dropped first. With low 5, high 10 and a draw of 20, the span is 6, 20 % 6 is 2 and the
    // result is 7. Both bounds can come up.
    if (r < 0) r = -r;
    p->var[index] = (int32_t)(low + r % span);
    return 0;
}

int DoClipboard(PlayerRec *p, StateController *c, bool append) {
    const MsgFormat *fmt = (const MsgFormat *)c->params;
    if (!fmt) return 0;
    char text[MSGFMT_RENDER_SIZE];
    // The arguments come from c->e, where ReadClipboard put them, and are evaluated on p at each
    // run.
    MsgFmt_Render(fmt, p, c->e, text);
    TextRing *ring = p->clipboard;
    if (!ring) return 0;
    if (!append) {
        // The rendered text is passed as an argument and not as the format, so a percent sign in
        // it is printed and not interpreted.
        TextRing_SetPrintf("%s", ring, text);
    } else {
        // The line break is added only when the current line already holds text. Appending to a
        // cleared clipboard therefore doesn't leave an empty line at the top.
        if (ring->lines[ring->current][0]) TextRing_Append(ring, "\n");
        TextRing_Append(ring, text);
    }
    return 0;
}

int DoTagIn(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    int own = SC_EvalI(p, &c->e[0]);
    // A negative number leaves the character in its present state, without a warning.
    if (own >= 0) Player_ChangeState(own, p);
    PlayerRec *partner = ctx->partner;
    if (partner) {
        // The partner is turned before it enters its state, so that state starts with both facing
        // the same way.
        if (partner->facing != p->facing) Player_Turn(partner);
        // The partner's state number is evaluated on p, not on the partner, and after p's own
        // state change.
        int ps = SC_EvalI(p, &c->e[1]);
        if (ps >= 0)
            Player_ChangeState(ps, partner);
        else
            SC_Warn(p, c, "attempted change to negative anim");
        partner->taggedOut = 0;
    }
    return SCTRL_STOP | SCTRL_STATE_CHANGED;
}

} // namespace

int SC_RunNothing(PlayerRec *, StateController *, PlayerRelations *) {
    return 0;
}

int SC_RunChangeState(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    return DoChangeState(p, c, ctx, false);
}

int SC_RunSelfState(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    return DoChangeState(p, c, ctx, true);
}

int SC_RunTurn(PlayerRec *p, StateController *, PlayerRelations *) {
    Player_Turn(p);
    return 0;
}

int SC_RunCtrlSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    p->ctrl = SC_EvalI(p, &c->e[0]) != 0;
    return 0;
}

int SC_RunChangeAnim(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoChangeAnim(p, c, false);
}

int SC_RunChangeAnim2(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoChangeAnim(p, c, true);
}

int SC_RunVarSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoVarSet(p, c, false);
}

int SC_RunVarAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoVarSet(p, c, true);
}

int SC_RunParentVarSet(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    return DoParentVar(p, c, ctx, false);
}

int SC_RunParentVarAdd(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    return DoParentVar(p, c, ctx, true);
}

int SC_RunVarRangeSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoVarRangeSet(p, c);
}

int SC_RunVarRandom(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoVarRandom(p, c);
}

int SC_RunVictoryQuote(PlayerRec *p, StateController *c, PlayerRelations *) {
    // The slot is used directly as an index, so entries 1 to 4 are written. Helpers are ignored
    // and can't overwrite the quote of their root.
    if (p->kind == PlayerKind::Root && p->slot >= 1 && p->slot <= 4)
        p->fight->victoryQuote[p->slot] = SC_EvalI(p, &c->e[0]);
    return 0;
}

int SC_RunDisplayToClipboard(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoClipboard(p, c, false);
}

int SC_RunAppendToClipboard(PlayerRec *p, StateController *c, PlayerRelations *) {
    return DoClipboard(p, c, true);
}

int SC_RunClearClipboard(PlayerRec *p, StateController *, PlayerRelations *) {
    // Clearing means setting an empty text through the same call that DisplayToClipboard uses. A
    // character without a clipboard is skipped.
    if (p->clipboard) TextRing_SetPrintf("%s", p->clipboard, "");
    return 0;
}

// Tag's parameters are those of the tag-in handler: it runs that handler.
int SC_RunTagIn(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    return DoTagIn(p, c, ctx);
}

int SC_RunTagOut(PlayerRec *p, StateController *, PlayerRelations *) {
    // Tagging out only raises this flag on the character itself. DoTagIn is the counterpart that
    // lowers it, and it does so on the partner of the character running it.
    p->taggedOut = 1;
    return SCTRL_STOP | SCTRL_STATE_CHANGED;
}

void SC_FreeNothing(StateController *) {}

// The message format of the clipboard controllers, their record, holds no expression.
void SC_FreeClipboard(StateController *) {}
