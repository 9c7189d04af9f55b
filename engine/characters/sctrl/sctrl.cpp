// State controllers: the type table, the reader of a controller group, the dispatch of the
// executor, the run wrapper with the AI's bookkeeping, and the release of a controller.
#include "engine/characters/sctrl/sctrl.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/records/playerrec.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtcore.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/characters/ai.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/statelang/sl_alloc.h"
#include "engine/statelang/sl_report.h"

// ---------------------------------------------------------------- the type table

namespace {

enum Family { F_STATE, F_MOTION, F_HIT, F_PROJ, F_HELPER, F_EFFECT, F_PAUSE };

struct TypeEntry {
    const char *name;
    int code;
    Family family;
};

const TypeEntry kTypes[] = {
    {"null", SCT_NULL, F_STATE},
    {"forcefeedback", SCT_NULL, F_STATE},
    {"changestate", SCT_CHANGESTATE, F_STATE},
    {"selfstate", SCT_SELFSTATE, F_STATE},
    {"turn", SCT_TURN, F_STATE},
    {"varset", SCT_VARSET, F_STATE},
    {"varadd", SCT_VARADD, F_STATE},
    {"varrandom", SCT_VARRANDOM, F_STATE},
    {"varrangeset", SCT_VARRANGESET, F_STATE},
    {"lifeset", SCT_LIFESET, F_MOTION},
    {"lifeadd", SCT_LIFEADD, F_MOTION},
    {"powerset", SCT_POWERSET, F_MOTION},
    {"poweradd", SCT_POWERADD, F_MOTION},
    {"ctrlset", SCT_CTRLSET, F_STATE},
    {"posset", SCT_POSSET, F_MOTION},
    {"posadd", SCT_POSADD, F_MOTION},
    {"posfreeze", SCT_POSFREEZE, F_MOTION},
    {"velset", SCT_VELSET, F_MOTION},
    {"veladd", SCT_VELADD, F_MOTION},
    {"velmul", SCT_VELMUL, F_MOTION},
    {"gravity", SCT_GRAVITY, F_MOTION},
    {"offset", SCT_OFFSET, F_MOTION},
    {"hitby", SCT_HITBY, F_MOTION},
    {"nothitby", SCT_HITBY, F_MOTION},
    {"changeanim", SCT_CHANGEANIM, F_STATE},
    {"changeanim2", SCT_CHANGEANIM2, F_STATE},
    {"playsnd", SCT_PLAYSND, F_PAUSE},
    {"stopsnd", SCT_STOPSND, F_PAUSE},
    {"sndpan", SCT_SNDPAN, F_PAUSE},
    {"hitdef", SCT_HITDEF, F_HIT},
    {"reversaldef", SCT_REVERSALDEF, F_HIT},
    {"projectile", SCT_PROJECTILE, F_PROJ},
    {"width", SCT_WIDTH, F_MOTION},
    {"screenbound", SCT_SCREENBOUND, F_MOTION},
    {"sprpriority", SCT_SPRPRIORITY, F_MOTION},
    {"angledraw", SCT_ANGLEDRAW, F_MOTION},
    {"angleset", SCT_ANGLESET, F_MOTION},
    {"angleadd", SCT_ANGLEADD, F_MOTION},
    {"anglemul", SCT_ANGLEMUL, F_MOTION},
    {"trans", SCT_TRANS, F_MOTION},
    {"targetbind", SCT_TARGETBIND, F_HELPER},
    {"bindtotarget", SCT_BINDTOTARGET, F_HELPER},
    {"targetstate", SCT_TARGETSTATE, F_HELPER},
    {"targetpoweradd", SCT_TARGETPOWERADD, F_HELPER},
    {"targetlifeadd", SCT_TARGETLIFEADD, F_HELPER},
    {"targetvelset", SCT_TARGETVELSET, F_HELPER},
    {"targetveladd", SCT_TARGETVELADD, F_HELPER},
    {"targetfacing", SCT_TARGETFACING, F_HELPER},
    {"targetdrop", SCT_TARGETDROP, F_HELPER},
    {"attackdist", SCT_ATTACKDIST, F_MOTION},
    {"playerpush", SCT_PLAYERPUSH, F_MOTION},
    {"hitfallset", SCT_HITFALLSET, F_MOTION},
    {"hitvelset", SCT_HITVELSET, F_MOTION},
    {"hitfalldamage", SCT_HITFALLDAMAGE, F_MOTION},
    {"hitfallvel", SCT_HITFALLVEL, F_MOTION},
    {"hitadd", SCT_HITADD, F_MOTION},
    {"attackmulset", SCT_ATTACKMULSET, F_MOTION},
    {"defencemulset", SCT_DEFENCEMULSET, F_MOTION},
    {"statetypeset", SCT_STATETYPESET, F_MOTION},
    {"hitoverride", SCT_HITOVERRIDE, F_HIT},
    {"movehitreset", SCT_MOVEHITRESET, F_MOTION},
    {"victoryquote", SCT_VICTORYQUOTE, F_STATE},
    {"assertspecial", SCT_ASSERTSPECIAL, F_MOTION},
    {"zoom", SCT_ZOOM, F_MOTION},
    {"envshake", SCT_ENVSHAKE, F_EFFECT},
    {"fallenvshake", SCT_FALLENVSHAKE, F_EFFECT},
    {"envcolor", SCT_ENVCOLOR, F_EFFECT},
    {"gamemakeanim", SCT_GAMEMAKEANIM, F_EFFECT},
    {"afterimage", SCT_AFTERIMAGE, F_EFFECT},
    {"afterimagetime", SCT_AFTERIMAGETIME, F_EFFECT},
    {"pause", SCT_PAUSE, F_PAUSE},
    {"superpause", SCT_SUPERPAUSE, F_PAUSE},
    {"makedust", SCT_MAKEDUST, F_EFFECT},
    {"palfx", SCT_PALFX, F_PAUSE},
    {"bgpalfx", SCT_PALFX, F_PAUSE},
    {"allpalfx", SCT_PALFX, F_PAUSE},
    {"remappal", SCT_REMAPPAL, F_PAUSE},
    {"explod", SCT_EXPLOD, F_EFFECT},
    {"removeexplod", SCT_REMOVEEXPLOD, F_EFFECT},
    {"explodbindtime", SCT_EXPLODBINDTIME, F_EFFECT},
    {"modifyexplod", SCT_MODIFYEXPLOD, F_EFFECT},
    {"helper", SCT_HELPER, F_HELPER},
    {"destroyself", SCT_DESTROYSELF, F_HELPER},
    {"parentvarset", SCT_PARENTVARSET, F_STATE},
    {"parentvaradd", SCT_PARENTVARADD, F_STATE},
    {"displaytoclipboard", SCT_DISPLAYTOCLIPBOARD, F_STATE},
    {"appendtoclipboard", SCT_APPENDTOCLIPBOARD, F_STATE},
    {"clearclipboard", SCT_CLEARCLIPBOARD, F_STATE},
    {"bindtoparent", SCT_BINDTOPARENT, F_HELPER},
    {"bindtoroot", SCT_BINDTOROOT, F_HELPER},
    {"tag", SCT_TAG, F_STATE},
};
const int kTypeCount = (int)(sizeof kTypes / sizeof kTypes[0]);

const TypeEntry *FindType(const char *lowerName) {
    for (const TypeEntry &t : kTypes)
        if (t.name[0] == lowerName[0] && !strcmp(t.name, lowerName)) return &t;
    return nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits a cleaned line "key = value" at its "=": 1 and the key (lower-cased, at most
// keySize - 1 characters) and the value (past blanks), 0 for a line without "=".
int SplitLine(const char *line, char *key, size_t keySize, const char **value) {
    const char *eq = strchr(line, '=');
    if (!eq) return 0;
    const char *e = eq;
    while (e > line && IsBlank(e[-1]))
        e--;
    size_t n = (size_t)(e - line);
    if (n >= keySize) n = keySize - 1;
    for (size_t i = 0; i < n; i++)
        key[i] = (char)ToLowerAscii(line[i]);
    key[n] = 0;
    const char *v = eq + 1;
    while (IsBlank(*v))
        v++;
    *value = v;
    return 1;
}

// The trigger group of a key: -1 triggerall, k >= 1 for "trigger<k>", 0 for other keys.
int TriggerGroupOf(const char *key) {
    if (strncmp(key, "trigger", 7) != 0) return 0;
    const char *s = key + 7;
    if (!strcmp(s, "all")) return -1;
    if (!*s) return 0;
    long k = 0;
    for (; *s; s++) {
        if (!isdigit((unsigned char)*s)) return 0;
        k = k * 10 + (*s - '0');
        if (k > 1000000) return 0;
    }
    return k >= 1 ? (int)k : 0;
}

struct TriggerLine {
    int group; // -1 triggerall, else the trigger number
    const char *value;
};

} // namespace

int SCtrl_TypeCode(const char *lowerName) {
    const TypeEntry *t = lowerName ? FindType(lowerName) : nullptr;
    return t ? t->code : -1;
}

int SCtrl_TypeAllowed(int type, uint32_t version) {
    if (type == SCT_VICTORYQUOTE) return version >= TK_VERSION_1_0;
    if (type == SCT_ZOOM) return version >= TK_VERSION_1_1;
    return 1;
}

int SCtrl_TypeNameCount(void) {
    return kTypeCount;
}

const char *SCtrl_TypeName(int i) {
    return i >= 0 && i < kTypeCount ? kTypes[i].name : nullptr;
}

// ---------------------------------------------------------------- reading

int SCtrl_ReadType(TxtParse *tp, StateController *c, CharData *chr) {
    const char *value = TP_GetValue(tp, "type"_key);
    if (!value) return 0;
    size_t n = strlen(value);
    if (n > SCTRL_MAX_TYPE_NAME) {
        SL_ErrorRing("Controller type name longer than %d characters: %.40s...\n", SCTRL_MAX_TYPE_NAME,
                     value);
        return 0;
    }
    char name[SCTRL_MAX_TYPE_NAME + 1];
    for (size_t i = 0; i <= n; i++)
        name[i] = (char)ToLowerAscii(value[i]);
    for (Expr &e : c->e) {
        Expr_Free(&e);
        Expr_SetInt(&e, 0);
    }
    const TypeEntry *t = FindType(name);
    if (!t) {
        SL_ErrorRing("Not a valid elem type: %s\n", name);
        return 0;
    }
    c->type = t->code;
    SCRead r{tp, c, chr, t->name};
    int ok = 0;
    switch (t->family) {
    case F_STATE:
        ok = SC_ReadStateFamily(r);
        break;
    case F_MOTION:
        ok = SC_ReadMotionFamily(r);
        break;
    case F_HIT:
        ok = SC_ReadHitFamily(r);
        break;
    case F_PROJ:
        ok = SC_ReadProjFamily(r);
        break;
    case F_HELPER:
        ok = SC_ReadHelperFamily(r);
        break;
    case F_EFFECT:
        ok = SC_ReadEffectFamily(r);
        break;
    case F_PAUSE:
        ok = SC_ReadPauseFamily(r);
        break;
    }
    if (!ok) return 0;
    if (!SCtrl_TypeAllowed(c->type, chr ? chr->tarkoversion : 0)) {
        SL_ErrorRing("Controller not valid for tarkoversion of character: %s\n", name);
        return 0;
    }
    return 1;
}

static int ReadTriggers(TxtParse *tp, StateController *c, CharData *chr) {
    // a list of this thread's, kept from controller to controller
    thread_local std::vector<TriggerLine> lines;
    lines.clear();
    char key[64];
    for (const char *line = TP_FirstLine(tp); line; line = TP_NextLine(tp)) {
        // Only keys beginning with "trigger" matter here.
        if (line[0] != 't' && line[0] != 'T') continue;
        const char *value;
        if (!SplitLine(line, key, sizeof key, &value)) continue;
        int g = TriggerGroupOf(key);
        if (g != 0) lines.push_back({g, value});
    }
    int allCount = 0;
    for (const TriggerLine &l : lines)
        allCount += l.group == -1;
    // Numbered groups: trigger1, trigger2 ... up to the first number without a line.
    int groups = 0, numbered = 0;
    for (int k = 1;; k++) {
        int n = 0;
        for (const TriggerLine &l : lines)
            n += l.group == k;
        if (!n) break;
        groups = k;
        numbered += n;
    }
    if (groups == 0) {
        SL_ErrorRing("Need at least 1 trigger\n");
        return 0;
    }
    c->triggers = SL_NewSlotArray(allCount + numbered, (int)sizeof(Expr));
    if (!c->triggers) {
        SL_OutOfMemory();
        return 0;
    }
    c->groupCount = groups;
    for (int k = 1; k <= groups; k++) {
        int index = 0;
        for (const TriggerLine &l : lines) {
            if (l.group != k) continue;
            Expr e{};
            if (!Expr_Compile(l.value, &e, chr, nullptr, EXPR_KIND_ANY)) {
                SL_ErrorRing("Error parsing trigger%d, %i\n", k, index + 1);
                return 0;
            }
            if (chr) chr->trigExprCount++;
            if (SlotArray_Add(c->triggers, &e, k - 1, index) < 0) {
                Expr_Free(&e);
                return 0;
            }
            index++;
        }
    }
    int index = 0;
    for (const TriggerLine &l : lines) {
        if (l.group != -1) continue;
        Expr e{};
        if (!Expr_Compile(l.value, &e, chr, nullptr, EXPR_KIND_ANY)) {
            SL_ErrorRing("Error parsing triggerall\n");
            return 0;
        }
        if (chr) chr->trigExprCount++;
        if (SlotArray_Add(c->triggers, &e, -1, index) < 0) {
            Expr_Free(&e);
            return 0;
        }
        index++;
    }
    return 1;
}

int SCtrl_Read(TxtParse *tp, StateDef *def, int position, CharData *chr) {
    StateController c;
    memset(&c, 0, sizeof c);
    TP_RewindGroup(tp);
    if (State_KeepLineNumbers()) {
        c.source = (SCtrlSource *)SL_Calloc(sizeof(SCtrlSource), &c.sourceInArena);
        if (!c.source) {
            SL_OutOfMemory();
            return 0;
        }
        c.source->def = def;
        int raw = tp->currentGroup >= 0 && tp->currentGroup < tp->groupCount
                      ? TP_RawLineIndex(tp->groups[tp->currentGroup], tp)
                      : -1;
        c.source->line = raw >= 0 ? raw + 1 : 0;
    }
    int ok = ReadTriggers(tp, &c, chr);
    if (ok) {
        const char *v = TP_GetValue(tp, "persistent"_key);
        c.persistent = v ? atoi(v) : 1;
        v = TP_GetValue(tp, "ignorehitpause"_key);
        c.ignorehitpause = v ? atoi(v) : 0;
        ok = SCtrl_ReadType(tp, &c, chr);
    }
    if (ok && SlotArray_Add(def->controllers, &c, c.type, position) < 0) ok = 0;
    if (!ok) SCtrl_Free(&c);
    return ok;
}

namespace {

const SCtrlReader kReader = {
    .read = SCtrl_Read,
    .release = SCtrl_Free,
};

} // namespace

const SCtrlReader *SCtrl_Reader(void) {
    return &kReader;
}

// ---------------------------------------------------------------- running

int PlayerSCtrlApplyElem(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    switch (c->type) {
    case SCT_NULL:
        return 0;
    case SCT_CHANGESTATE:
    case SCT_SELFSTATE:
    case SCT_TURN:
    case SCT_VARSET:
    case SCT_VARADD:
    case SCT_VARRANDOM:
    case SCT_VARRANGESET:
    case SCT_CTRLSET:
    case SCT_CHANGEANIM:
    case SCT_CHANGEANIM2:
    case SCT_VICTORYQUOTE:
    case SCT_PARENTVARSET:
    case SCT_PARENTVARADD:
    case SCT_DISPLAYTOCLIPBOARD:
    case SCT_APPENDTOCLIPBOARD:
    case SCT_CLEARCLIPBOARD:
    case SCT_TAG:
    case SCT_TAGIN:
    case SCT_TAGOUT:
        return SC_ExecStateFamily(p, c, ctx);
    case SCT_LIFESET:
    case SCT_LIFEADD:
    case SCT_POWERSET:
    case SCT_POWERADD:
    case SCT_POSSET:
    case SCT_POSADD:
    case SCT_POSFREEZE:
    case SCT_VELSET:
    case SCT_VELADD:
    case SCT_VELMUL:
    case SCT_GRAVITY:
    case SCT_OFFSET:
    case SCT_HITBY:
    case SCT_WIDTH:
    case SCT_SCREENBOUND:
    case SCT_SPRPRIORITY:
    case SCT_ANGLEDRAW:
    case SCT_ANGLESET:
    case SCT_ANGLEADD:
    case SCT_ANGLEMUL:
    case SCT_TRANS:
    case SCT_ATTACKDIST:
    case SCT_PLAYERPUSH:
    case SCT_HITFALLSET:
    case SCT_HITVELSET:
    case SCT_HITFALLDAMAGE:
    case SCT_HITFALLVEL:
    case SCT_HITADD:
    case SCT_ATTACKMULSET:
    case SCT_DEFENCEMULSET:
    case SCT_STATETYPESET:
    case SCT_MOVEHITRESET:
    case SCT_ASSERTSPECIAL:
    case SCT_ZOOM:
        return SC_ExecMotionFamily(p, c, ctx);
    case SCT_HITDEF:
    case SCT_REVERSALDEF:
    case SCT_HITOVERRIDE:
        return SC_ExecHitFamily(p, c, ctx);
    case SCT_PROJECTILE:
        return SC_ExecProjFamily(p, c, ctx);
    case SCT_TARGETBIND:
    case SCT_BINDTOTARGET:
    case SCT_TARGETSTATE:
    case SCT_TARGETPOWERADD:
    case SCT_TARGETLIFEADD:
    case SCT_TARGETVELSET:
    case SCT_TARGETVELADD:
    case SCT_TARGETFACING:
    case SCT_TARGETDROP:
    case SCT_HELPER:
    case SCT_DESTROYSELF:
    case SCT_BINDTOPARENT:
    case SCT_BINDTOROOT:
        return SC_ExecHelperFamily(p, c, ctx);
    case SCT_ENVSHAKE:
    case SCT_FALLENVSHAKE:
    case SCT_ENVCOLOR:
    case SCT_GAMEMAKEANIM:
    case SCT_AFTERIMAGE:
    case SCT_AFTERIMAGETIME:
    case SCT_MAKEDUST:
    case SCT_EXPLOD:
    case SCT_REMOVEEXPLOD:
    case SCT_EXPLODBINDTIME:
    case SCT_MODIFYEXPLOD:
        return SC_ExecEffectFamily(p, c, ctx);
    case SCT_PLAYSND:
    case SCT_STOPSND:
    case SCT_SNDPAN:
    case SCT_PAUSE:
    case SCT_SUPERPAUSE:
    case SCT_PALFX:
    case SCT_REMAPPAL:
        return SC_ExecPauseFamily(p, c, ctx);
    default:
        SL_Fatal("PlayerSCtrlApplyElem not recognised\n");
    }
}

int SCtrl_Run(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    p->before.stateno = p->stateno;
    p->before.stateType = p->stateType;
    p->before.moveType = p->moveType;
    p->before.ctrl = p->ctrl;
    bool ownStates = p->customOwner < 0;
    int r = PlayerSCtrlApplyElem(p, c, ctx);
    if (p->enabled && (r & SCTRL_STATE_CHANGED) && ownStates && p->customOwner < 0 &&
        p->matchedCmds[0] != -1) {
        int i = 0;
        for (; i < 9 && p->matchedCmds[i] != -1; i++)
            p->aiEnterCmds[i] = p->matchedCmds[i];
        p->aiEnterCmds[i] = -1;
        p->aiEnterTick = g_Fight->tick;
        AI_RecordState(p);
        AI_PostObservation(p);
    }
    return r;
}

// ---------------------------------------------------------------- release

void SCtrl_Free(StateController *c) {
    if (!c) return;
    ExprSet_Free(c->triggers);
    c->triggers = nullptr;
    SC_FreeN(c->e, 6);
    SC_FreeParams(c);
    SL_Release(c->source, c->sourceInArena);
    c->source = nullptr;
    c->sourceInArena = 0;
}

void SC_FreeParams(StateController *c) {
    if (!c->params) return;
    switch (c->type) {
    case SCT_HITDEF:
    case SCT_REVERSALDEF:
        SCtrl_FreeHitDef((HitDefParams *)c->params);
        break;
    case SCT_HITOVERRIDE: {
        HitOverrideParams *h = (HitOverrideParams *)c->params;
        Expr_Free(&h->stateNo);
        Expr_Free(&h->time);
        Expr_Free(&h->forceAir);
        break;
    }
    case SCT_PROJECTILE:
        SCtrl_FreeProjectile((ProjectileParams *)c->params);
        break;
    case SCT_HELPER: {
        HelperParams *h = (HelperParams *)c->params;
        Expr *all[] = {&h->id,          &h->pos[0],        &h->pos[1],        &h->facing,
                       &h->stateNo,     &h->keyCtrl,       &h->ownPal,        &h->remapPal[0],
                       &h->remapPal[1], &h->pauseMoveTime, &h->superMoveTime, &h->xScale,
                       &h->yScale,      &h->groundBack,    &h->groundFront,   &h->airBack,
                       &h->airFront,    &h->height,        &h->projDoScale,   &h->shadowOffset,
                       &h->headPos[0],  &h->headPos[1],    &h->midPos[0],     &h->midPos[1]};
        for (Expr *e : all)
            Expr_Free(e);
        break;
    }
    case SCT_EXPLOD:
    case SCT_MODIFYEXPLOD:
        SCtrl_FreeExplod((ExplodParams *)c->params);
        break;
    case SCT_AFTERIMAGE:
        SCtrl_FreeAfterImage((AfterImageParams *)c->params);
        break;
    case SCT_ENVSHAKE:
        SCtrl_FreeEnvShake((EnvShakeParams *)c->params);
        break;
    case SCT_PAUSE:
        SCtrl_FreePause((PauseParams *)c->params);
        break;
    case SCT_SUPERPAUSE:
        SCtrl_FreeSuperPause((SuperPauseParams *)c->params);
        break;
    case SCT_PALFX:
        SCtrl_FreePalFX((PalFXParams *)c->params);
        break;
    case SCT_PLAYSND:
        SCtrl_FreePlaySnd((PlaySndParams *)c->params);
        break;
    default: // the message format of the clipboard controllers holds no expression
        break;
    }
    SL_Release(c->params, c->paramsInArena);
    c->params = nullptr;
    c->paramsInArena = 0;
}

void *SC_NewParams(StateController *c, size_t size) {
    void *rec = SL_Calloc(size, &c->paramsInArena);
    if (!rec) {
        c->paramsInArena = 0;
        SL_OutOfMemory();
        return nullptr;
    }
    c->params = rec;
    return rec;
}

// ---------------------------------------------------------------- shared helpers

int SC_HasKeysFrom(TxtParse *tp, const char *prefix) {
    // The group's key filter rules out most prefixes its lines do not begin with.
    TxtKeyFilter filter;
    if (TP_GetKeyFilter(tp, &filter) && !filter.MayHoldKeysFrom(TxtKey::Of(prefix))) return 0;
    const size_t n = strlen(prefix);
    for (int i = tp->groupFirstLine; i >= 0 && i < tp->lineCount; i++) {
        const char *line = tp->lines[i];
        if (TxtCore_EndsGroup(line, kEngineTextRules)) break;
        size_t k = 0;
        while (k < n && line[k] && ToLowerAscii(line[k]) == ToLowerAscii(prefix[k]))
            k++;
        if (k == n) return 1;
    }
    return 0;
}

const char *SC_Value(SCRead &r, const TxtKey &key) {
    return r.Absent(key) ? nullptr : TP_GetValue(r.tp, key);
}

int SC_Int(SCRead &r, const TxtKey &key, Expr *target, int32_t def) {
    if (r.Absent(key)) {
        Expr_SetInt(target, def);
        return 1;
    }
    return Param_ReadInt(key, r.tp, target, r.chr, def);
}

int SC_Float(SCRead &r, const TxtKey &key, Expr *target, float def) {
    if (r.Absent(key)) {
        Expr_SetFloat(target, def);
        return 1;
    }
    return Param_ReadFloat(key, r.tp, target, r.chr, def);
}

int SC_Any(SCRead &r, const TxtKey &key, Expr *target, int32_t def) {
    Expr_SetInt(target, def);
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    Expr tmp{};
    if (!Expr_Compile(v, &tmp, r.chr, nullptr, EXPR_KIND_ANY)) return 0;
    *target = tmp;
    return 1;
}

void SC_JoinKey(char *out, size_t size, const char *prefix, const char *key) {
    if (!size) return;
    size_t used = 0;
    for (const char *part : {prefix ? prefix : "", key}) {
        size_t n = strnlen(part, size - 1 - used);
        memcpy(out + used, part, n);
        used += n;
    }
    out[used] = 0;
}

// The readers with a prefix give their default at once when the group holds no key of the
// prefix, without joining the key.

int SC_IntP(SCRead &r, const char *prefix, const char *key, Expr *target, int32_t def) {
    if (r.noKeys) {
        Expr_SetInt(target, def);
        return 1;
    }
    char k[128];
    SC_JoinKey(k, sizeof k, prefix, key);
    return SC_Int(r, TxtKey::Of(k), target, def);
}

int SC_FloatP(SCRead &r, const char *prefix, const char *key, Expr *target, float def) {
    if (r.noKeys) {
        Expr_SetFloat(target, def);
        return 1;
    }
    char k[128];
    SC_JoinKey(k, sizeof k, prefix, key);
    return SC_Float(r, TxtKey::Of(k), target, def);
}

int SC_List(SCRead &r, const TxtKey &key, const char *fmt, Expr *const *targets, int *got) {
    *got = 0;
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    const char *end = nullptr;
    int n = Param_ReadList(v, fmt, r.chr, &end, targets);
    if (n < 1 || !end || *end) return 0;
    *got = n;
    return 1;
}

int SC_ListP(SCRead &r, const char *prefix, const char *key, const char *fmt, Expr *const *targets,
             int *got) {
    if (r.noKeys) {
        *got = 0;
        return 1;
    }
    char k[128];
    SC_JoinKey(k, sizeof k, prefix, key);
    return SC_List(r, TxtKey::Of(k), fmt, targets, got);
}

void SC_SetInts(Expr *e, int n, int32_t v) {
    for (int i = 0; i < n; i++)
        Expr_SetInt(&e[i], v);
}

void SC_SetFloats(Expr *e, int n, float v) {
    for (int i = 0; i < n; i++)
        Expr_SetFloat(&e[i], v);
}

int SC_Copy(Expr *dst, const Expr *src) {
    return Expr_Copy(dst, src);
}

void SC_FreeN(Expr *e, int n) {
    for (int i = 0; i < n; i++)
        Expr_Free(&e[i]);
}

void SC_Warn(PlayerRec *p, const StateController *c, const char *fmt, ...) {
    if (!p) return;
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    int line = c && c->source && c->source->line > 0 ? c->source->line : -1;
    WarnPlayerText(g_Fight->tick, p->name, p->id, p->stateno, line, text);
}
