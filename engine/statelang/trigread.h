// Internal: the trigger readings that the full trigger evaluation (trigeval.cpp) and the
// evaluation programs (exprprog.cpp) share. A reading gives its value as a typed value (TV)
// instead of pushing it; Trig_Eval pushes what the reading gives, a program step keeps it in a
// register. Both call the same inline readers below, so a specialised step reads, converts,
// warns and gives bottom exactly as the full evaluation does.
#ifndef TK_STATELANG_TRIGREAD_H
#define TK_STATELANG_TRIGREAD_H

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/records/fight.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_report.h"
#include "engine/statelang/trigtable.h"
#include "engine/support/satmath.h"

// A value with its type (EXPR_INT, EXPR_FLOAT or EXPR_BOTTOM); a float is held by its bits.
// Eight bytes, so that functions return it in one register.
struct TV {
    int32_t i;
    int32_t type;
};
inline TV TvI(int32_t i) {
    return TV{i, EXPR_INT};
}
inline TV TvF(float f) {
    TV r;
    memcpy(&r.i, &f, sizeof f);
    r.type = EXPR_FLOAT;
    return r;
}
inline TV TvBottom() {
    return TV{0, EXPR_BOTTOM};
}
inline float TvFloat(TV v) {
    float f;
    memcpy(&f, &v.i, sizeof f);
    return f;
}
inline TV TvOf(ExprVal v, int type) {
    return TV{v.i, type};
}
inline ExprVal TvVal(TV v) {
    ExprVal e;
    e.trig = nullptr;
    e.i = v.i;
    return e;
}

// What the triggers read of the match: the fight record of the evaluating player (p->fight, never
// null).

// Warning while reading player rp for evaluating player p.
#define TWARN(rp, p, ...)                                                                                    \
    do {                                                                                                     \
        if ((rp) == (p))                                                                                     \
            SL_Warn((p), __VA_ARGS__);                                                                       \
        else                                                                                                 \
            SL_WarnRedirected((rp), (p), __VA_ARGS__);                                                       \
    } while (0)

// ---------------------------------------------------------------- related players, units

// The player a redirection names (warnings for a missing or bad one; null: none).
PlayerRec *Trig_Redirect(PlayerRec *p, const TriggerItem *t);
double Trig_BodyDistX(PlayerRec *p, PlayerRec *o); // game units
double Trig_ZStart(PlayerRec *rp);
// cond: the condition, then the branch it chooses (exprprog.cpp, beside the evaluation).
TV Trig_EvalCond(PlayerRec *p, const TriggerItem *t);

inline double Trig_CharScale(const CharData *c) {
    return (c && c->localcoordW > 0) ? c->localcoordW : 320.0;
}

inline double Trig_ToLocal(const PlayerRec *p, double v) {
    if (!p || p->fight->coordScale <= 0) return v;
    const CharData *c = p->chr;
    if (p->customOwner >= 0 && p->customChar) c = p->customChar;
    return v / (p->fight->coordScale / Trig_CharScale(c));
}

// A float in the evaluating player's local units.
inline TV TvLocal(const PlayerRec *p, double v) {
    return TvF((float)Trig_ToLocal(p, v));
}

inline PlayerRec *Trig_P2Of(PlayerRec *rp) {
    return rp->fight->gameTypeM ? nullptr : rp->p2;
}

inline double Trig_DistX(const PlayerRec *p, const PlayerRec *o) {
    return (o->pos.x - p->pos.x) * p->facing;
}

inline PlayerRec *Trig_PowerOwner(PlayerRec *p) {
    if (p->fight->gameTypeM) return p;
    PlayerRec *q = FightRec_SlotPlayer(p->fight, p->teamSide == 2 ? 2 : 1);
    return q && q->enabled ? q : p;
}

inline int32_t Trig_TruncF(float f) {
    return SatTrunc(f);
}

inline bool Trig_CmpInt(const TriggerItem *t, int32_t v) {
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

// Appends to a -1-terminated list of at most 9 values; 0 when full.
inline int Trig_IdListAppend(int *list, int value) {
    for (int i = 0; i < 9; i++)
        if (list[i] == -1) {
            list[i] = value;
            list[i + 1] = -1;
            return 1;
        }
    return 0;
}

// A projectile contact of the kind the trigger asks for.
inline bool Trig_ProjKindMatches(int code, int kind) {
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

// ---------------------------------------------------------------- arguments

// A trigger argument as an int (1 int, 2 float truncated with a warning, 3 bottom) or as a
// float (1 int converted, 2 float, 3 bottom), as TrigArg_PopInt and TrigArg_PopFloat take it.
inline int Trig_ArgInt(PlayerRec *p, TV v, int32_t *out) {
    if (v.type == EXPR_BOTTOM) {
        *out = 0;
        return 3;
    }
    if (v.type == EXPR_FLOAT) {
        SL_Warn(p, "trigger arg truncated to int");
        *out = Trig_TruncF(TvFloat(v));
        return 2;
    }
    *out = v.i;
    return 1;
}
inline int Trig_ArgFloat(TV v, float *out) {
    if (v.type == EXPR_BOTTOM) {
        *out = 0.0f;
        return 3;
    }
    if (v.type == EXPR_FLOAT) {
        *out = TvFloat(v);
        return 2;
    }
    *out = (float)v.i;
    return 1;
}

// ---------------------------------------------------------------- readings

// A trigger that reads a field (its row f of the table, not an array's): rp's, or the fight's.
inline TV Trig_ReadField(const PlayerRec *p, const PlayerRec *rp, const TriggerItem *t, const TrigField &f) {
    const int32_t v = TrigField_IntAt(TrigField_Record(f, p, rp), f.offset);
    switch (f.how) {
    case TrigHow::Plus:
        return TvI((int32_t)((uint32_t)v + (uint32_t)f.k));
    case TrigHow::Is:
        return TvI((v == t->operand) == (t->cmpOp == CMP_EQ));
    case TrigHow::Relation:
        return TvI(TrigField_Relate(f, v));
    case TrigHow::Contact:
        return TvI(TrigField_Contact(rp, f.k));
    default:
        return TV{v, f.type};
    }
}
// Element i (within the array) of rp's array of row f.
inline TV Trig_ReadElement(const PlayerRec *rp, const TrigField &f, int32_t i) {
    return TV{TrigField_IntAt(rp, f.offset + i * 4), f.type};
}

// pos and vel, axes x (0) and y (1).
inline TV Trig_ReadPos(PlayerRec *p, PlayerRec *rp, int axis) {
    return axis == 0 ? TvLocal(p, rp->pos.x - p->fight->stageOriginX) : TvLocal(p, rp->pos.y);
}
inline TV Trig_ReadVel(PlayerRec *p, PlayerRec *rp, int axis) {
    return axis == 0 ? TvLocal(p, rp->vel.x * rp->facing) : TvLocal(p, rp->vel.y);
}

// Distance from rp to o (bottom without o): x (axis 0) between the players or their body
// edges, y otherwise.
inline TV Trig_ReadAxisDist(PlayerRec *p, PlayerRec *rp, PlayerRec *o, int axis, bool body) {
    if (!o) return TvBottom();
    if (axis == 0) return TvLocal(p, body ? Trig_BodyDistX(rp, o) : Trig_DistX(rp, o));
    return TvLocal(p, o->pos.y - rp->pos.y);
}

inline TV Trig_ReadP2Life(PlayerRec *rp) {
    PlayerRec *q = Trig_P2Of(rp);
    return q ? TvI(q->life) : TvBottom();
}
inline TV Trig_ReadP2StateNo(PlayerRec *rp) {
    PlayerRec *q = Trig_P2Of(rp);
    return q ? TvI(q->stateno) : TvBottom();
}
// p2statetype (moveType false) and p2movetype compared with operand ("=" when equals).
inline TV Trig_ReadP2TypeIs(PlayerRec *rp, bool moveType, int32_t operand, bool equals) {
    PlayerRec *q = Trig_P2Of(rp);
    if (!q) return TvBottom();
    int32_t kind = moveType ? (int32_t)q->moveType : (int32_t)q->stateType;
    return TvI((kind == operand) == equals);
}

inline TV Trig_ReadPower(PlayerRec *rp, bool max) {
    PlayerRec *o = Trig_PowerOwner(rp);
    if (!max) return TvI(o->power ? *o->power : o->ownPower);
    return TvI(o->powerMax ? *o->powerMax : o->ownPowerMax);
}

inline TV Trig_ReadCommand(PlayerRec *rp, int idx, bool equals) {
    int active = (idx >= 0 && idx < 128) ? rp->cmdActive[idx] != 0 : 0;
    if (equals) {
        if (active) Trig_IdListAppend(rp->matchedCmds, idx);
        return TvI(active);
    }
    return TvI(!active);
}

inline TV Trig_ReadRandom(FightRec *fight) {
    int r = fight->rand ? fight->rand(fight) : 0;
    r %= 1000;
    return TvI(r < 0 ? -r : r);
}

inline TV Trig_ReadAnim(PlayerRec *rp) {
    return TvI(rp->fight->animNo ? rp->fight->animNo(rp) : 0);
}
inline TV Trig_ReadAnimTime(PlayerRec *rp) {
    return TvI(rp->fight->animTime ? rp->fight->animTime(rp) : 0);
}
// animelem = n with its comparison of the element's time (bottom without element n).
inline TV Trig_ReadAnimElem(PlayerRec *rp, const TriggerItem *t) {
    int32_t et = 0;
    if (!rp->fight->animElemTime || !rp->fight->animElemTime(rp, t->param, &et)) return TvBottom();
    return TvI(Trig_CmpInt(t, et));
}

inline TV Trig_ReadTimeMod(PlayerRec *rp, const TriggerItem *t) {
    return TvI(t->param ? Trig_CmpInt(t, rp->stateTime % t->param) : 0);
}

inline TV Trig_ReadHitDefAttr(PlayerRec *rp, const TriggerItem *t) {
    int a = rp->hitDefView.attr;
    int hit =
        rp->moveType == MoveType::Attack && (a & t->operand & HA_STATES) && (a & t->operand & HA_CLASSES);
    return TvI(t->cmpOp == CMP_NE ? !hit : hit);
}

// projhit, projguarded, projcontact with their "= value" and comparison.
inline TV Trig_ReadProjContact(PlayerRec *rp, const TriggerItem *t) {
    bool hit = Trig_ProjKindMatches(t->code, rp->projContactKind) &&
               (t->param == 0 || rp->projContactId == t->param) && Trig_CmpInt(t, rp->projContactTime);
    return TvI(t->value == 0 ? !hit : hit);
}

// const(i) of a valid index, with its float and scaled flags.
inline TV Trig_ReadConst(PlayerRec *p, PlayerRec *rp, int i, bool isF, bool scaled) {
    ConstValue c = rp->consts.v[i];
    if (!scaled) return isF ? TvF(c.f) : TvI(c.i);
    double k = p->fight->coordScale > 0 ? p->fight->coordScale / Trig_CharScale(rp->chr) : 1.0;
    double v = Trig_ToLocal(p, (isF ? (double)c.f : (double)c.i) * k);
    return isF ? TvF((float)v) : TvI(SatTrunc(floor(v)));
}

// sin, cos, tan, asin, acos, atan, exp, ln of an argument.
inline TV Trig_ReadMath(PlayerRec *p, PlayerRec *rp, int code, TV arg) {
    float x;
    if (Trig_ArgFloat(arg, &x) == 3) return TvBottom();
    double d = x;
    switch (code) {
    case TRIG_SIN:
        return TvF((float)sin(d));
    case TRIG_COS:
        return TvF((float)cos(d));
    case TRIG_TAN:
        return TvF((float)tan(d));
    case TRIG_ATAN:
        return TvF((float)atan(d));
    case TRIG_EXP:
        return TvF((float)exp(d));
    case TRIG_ASIN:
    case TRIG_ACOS:
        if (d < -1.0 || d > 1.0) {
            TWARN(rp, p, code == TRIG_ASIN ? "asin argument out of range" : "acos argument out of range");
            return TvBottom();
        }
        return TvF((float)(code == TRIG_ASIN ? asin(d) : acos(d)));
    default: // TRIG_LN
        if (d <= 0.0) {
            TWARN(rp, p, "took ln of a non-positive number");
            return TvBottom();
        }
        return TvF((float)log(d));
    }
}

inline TV Trig_ReadAbs(TV v) {
    if (v.type == EXPR_BOTTOM) return TvBottom();
    if (v.type == EXPR_FLOAT) return TvF(fabsf(TvFloat(v)));
    return TvI(v.i < 0 ? (int32_t)(0u - (uint32_t)v.i) : v.i);
}

// floor (isFloor) or ceil of an argument, clamped to the int range with a warning.
inline TV Trig_ReadRounded(PlayerRec *p, PlayerRec *rp, TV v, bool isFloor) {
    if (v.type == EXPR_BOTTOM) return TvBottom();
    if (v.type == EXPR_INT) return v;
    const float x = TvFloat(v);
    if (x >= -2147483648.0f && x < 2147483648.0f) {
        // within the int range (so not a NaN): the truncation, one down (up) when it lies above
        // (below) x; a float of 2^23 or more is whole and the int holds it exactly
        int32_t i = (int32_t)x;
        if (isFloor && (float)i > x) i--;
        if (!isFloor && (float)i < x) i++;
        return TvI(i);
    }
    double d = isFloor ? floor((double)x) : ceil((double)x);
    if (d < -2147483648.0) {
        TWARN(rp, p, isFloor ? "Floor() result clamped to INT_MIN" : "Ceil() result clamped to INT_MIN");
        return TvI(INT_MIN);
    }
    if (d >= 2147483648.0) {
        TWARN(rp, p, isFloor ? "Floor() result clamped to INT_MAX" : "Ceil() result clamped to INT_MAX");
        return TvI(INT_MAX);
    }
    if (std::isnan(d)) return TvBottom();
    return TvI((int32_t)d);
}

// log(b, x).
inline TV Trig_ReadLog(PlayerRec *p, PlayerRec *rp, TV bv, TV xv) {
    float x, b;
    int rx = Trig_ArgFloat(xv, &x), rb = Trig_ArgFloat(bv, &b);
    if (rx == 3 || rb == 3) return TvBottom();
    if (b <= 0.0f || b == 1.0f || x <= 0.0f) {
        TWARN(rp, p, "took log with non-positive base or argument.");
        return TvBottom();
    }
    return TvF((float)(log((double)x) / log((double)b)));
}

// ifelse(c, a, b).
inline TV Trig_ReadIfElse(TV c, TV a, TV b) {
    if (a.type == EXPR_BOTTOM || b.type == EXPR_BOTTOM || c.type == EXPR_BOTTOM) return TvBottom();
    bool cond = c.type == EXPR_FLOAT ? TvFloat(c) != 0.0f : c.i != 0;
    return cond ? a : b;
}

// Every reading: of a trigger without stack arguments, and of one with its arguments (in the
// order they were pushed). A code without a reading ends the program.
TV Trig_Read(PlayerRec *p, PlayerRec *rp, const TriggerItem *t);
TV Trig_ReadArgs(PlayerRec *p, PlayerRec *rp, const TriggerItem *t, const TV *args);

// The get-hit fields that are a plain int or float of the received-hit data: 1 and the
// field's byte offset in the player; 0 for the others (converted, computed or none).
int GetHitVar_PlainField(int index, int *offset, int *isFloat);
// The float fields that are converted to local units: 1 and the offset.
int GetHitVar_ConvertedFloat(int index, int *offset);

#endif
