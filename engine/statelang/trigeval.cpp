// Trigger evaluation: redirection, related players, readings, comparisons.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/records/playerrec.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/exprprog.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_report.h"
#include "engine/statelang/sl_stack.h"
#include "engine/statelang/trigread.h"

namespace {

// The test a slot lookup must pass before its player is used: the record exists and is enabled.
// Null is accepted, so SlotPlayer can hand over a query's result unchecked.
inline bool Active(const PlayerRec *p) {
    return p && p->enabled;
}

// How many values Trig_Eval pops for a code. It relies on the order of the TRIG_ codes: those
// below TRIG_IFELSE take none, TRIG_SIN to TRIG_CONST720P take one. A new one-argument code
// outside that range would get 0, so its argument would stay on the stack and Trig_Eval would call
// Trig_Read instead of Trig_ReadArgs.
inline int ArgCount(int code) {
    if (code < TRIG_IFELSE) return 0;
    if (code >= TRIG_SIN && code <= TRIG_CONST720P) return 1;
    return code == TRIG_LOG ? 2 : code == TRIG_IFELSE ? 3 : 0;
}

[[noreturn]] void Underflow() {
    SL_Fatal("Fatal: Expression stack underflow.");
}

// Pops one argument as it is (bottom kept).
TV PopRaw() {
    ExprVal v;
    int t;
    // Bottom is an ordinary value with its own type and pops like any other, so a failed pop means
    // the stack ran out of arguments, which is fatal.
    if (!SL_Pop(&v, &t)) Underflow();
    return TvOf(v, t);
}

// Discards the arguments of a trigger whose redirection failed, so that the stack is as deep as if
// they had been used when the result is pushed.
void PopArgs(int n) {
    for (int i = 0; i < n; i++)
        PopRaw();
}

// The camera position (0, 0 without a camera).
double CameraX(const FightRec *f) {
    return f->camera ? f->camera->x : 0.0;
}
double CameraY(const FightRec *f) {
    return f->camera ? f->camera->y : 0.0;
}

// A helper stands in its root's slot. Without a root it is placed by side: on side 2 it gets slot
// 2 when a player is there, otherwise 4, and slot 4 is not checked in turn. The occupancy test
// does not look at enabled.
int SlotOf(PlayerRec *p) {
    if (p->kind == PlayerKind::Helper) {
        if (p->root) return p->root->slot;
        // a helper without a root takes the first slot of its side, or the second
        int first = p->teamSide == 2 ? 2 : 1;
        return FightRec_SlotPlayer(p->fight, first) ? first : first + 2;
    }
    return p->slot;
}

PlayerRec *SlotPlayer(FightRec *fight, int s) {
    // The range is checked before the fight is asked, so callers may pass a computed number; an
    // empty slot and a disabled player both come back as null.
    if (s < 1 || s > 4) return nullptr;
    PlayerRec *q = FightRec_SlotPlayer(fight, s);
    return Active(q) ? q : nullptr;
}

int OtherSide(PlayerRec *p) {
    // Any side other than 1 has side 1 as its opposite, not just side 2.
    return p->teamSide == 1 ? 2 : 1;
}

// The players' rules, through the fight's queries.
PlayerRec *EnemyNear(PlayerRec *p, int n) {
    // The fight's queries are optional function pointers. This wrapper and those below turn an
    // unset one into null or 0, the same answer as when no such player exists, so callers need no
    // check of their own.
    return p->fight->enemyNear ? p->fight->enemyNear(p, n) : nullptr;
}

PlayerRec *Enemy(PlayerRec *p, int n) {
    return p->fight->enemy ? p->fight->enemy(p, n) : nullptr;
}

PlayerRec *Partner(PlayerRec *p, int n) {
    return p->fight->partner ? p->fight->partner(p, n) : nullptr;
}

int NumEnemy(const PlayerRec *p) {
    return p->fight->numEnemy ? p->fight->numEnemy(p) : 0;
}

int NumPartner(const PlayerRec *p) {
    return p->fight->numPartner ? p->fight->numPartner(p) : 0;
}

PlayerRec *FindHelper(PlayerRec *p, int id) {
    return p->fight->findHelper ? p->fight->findHelper(p, id) : nullptr;
}

int HelperCount(const PlayerRec *p, int id) {
    return p->fight->helperCount ? p->fight->helperCount(p, id) : 0;
}

PlayerRec *FromId(FightRec *fight, int id) {
    // The player list is handed to the query, so both must be set before the call.
    return fight->fromId && fight->players ? fight->fromId(fight->players, id) : nullptr;
}

TargetEntry *FindTarget(PlayerRec *p, int hitId) {
    return p->fight->findTarget ? p->fight->findTarget(p->targets, hitId) : nullptr;
}

int CountTargets(PlayerRec *p, int hitId) {
    return p->fight->numTarget ? p->fight->numTarget(p->targets, hitId) : 0;
}

TV StringCmp(const TriggerItem *t, const char *have) {
    // Names compare without regard to case. A null name equals nothing, so for a missing player
    // "=" gives 0 and "!=" gives 1 rather than bottom.
    int eq = have && t->data && !strcasecmp(have, (const char *)t->data);
    if (!have) eq = 0;
    return TvI(t->cmpOp == CMP_NE ? !eq : eq);
}

// The redirection's argument as an int (a written int as it is, anything else as
// Expr_EvalInt takes it, with its truncation warning).
inline int32_t RedirArg(PlayerRec *p, const TriggerItem *t) {
    const Expr &a = t->redirArg;
    // A count of -1 marks a single constant stored in the expression itself, so helper(33) yields
    // 33 without running the evaluator.
    if (a.count == -1 && a.types.one == EXPR_INT) return a.values.one.i;
    return Expr_EvalInt(p, &a, 1);
}

} // namespace

// Finds the player a redirected trigger reads. The redirection's argument is evaluated for p, the
// warnings go to p, and a null result makes Trig_Eval push bottom. For helper, target, partner and
// enemy numbers an illegal value is warned about, replaced by the lowest legal one, and the lookup
// still goes ahead.
PlayerRec *Trig_Redirect(PlayerRec *p, const TriggerItem *t) {
    switch (t->redirect) {
    case REDIR_PARENT: {
        PlayerRec *q = p->parent;
        if (!q) {
            SL_Warn(p, "has no parent");
            return nullptr;
        }
        // The ID is compared as well as the enabled flag, so a record that now holds a different
        // player is noticed too. This only warns; the recorded parent is still the result.
        if (!q->enabled || q->id != p->parentId)
            SL_Warn(p, "Parent in retargeted trigger has been destroyed");
        return q;
    }
    case REDIR_ROOT:
        if (!p->root) SL_Warn(p, "has no root");
        return p->root;
    case REDIR_HELPER: {
        int id = RedirArg(p, t);
        if (id < 0) {
            SL_Warn(p, "Illegal helper ID in retargeted trigger");
            id = 0;
        }
        PlayerRec *q = FindHelper(p, id);
        if (!q) SL_Warn(p, "has no helper %i", id);
        return q;
    }
    case REDIR_TARGET: {
        int id = RedirArg(p, t);
        // Here -1 is legal, unlike for helpers and enemies: it is the value plain numtarget passes
        // to count targets without naming a hit ID. So target(-5) warns and then looks up -1.
        if (id < -1) {
            SL_Warn(p, "Illegal target ID in retargeted trigger");
            id = -1;
        }
        TargetEntry *e = FindTarget(p, id);
        if (!e) SL_Warn(p, "has no target with hit ID %i", id);
        return e ? e->target.get() : nullptr;
    }
    case REDIR_PARTNER: {
        int n = RedirArg(p, t);
        if (n < 0) {
            SL_Warn(p, "Illegal partner number in retargeted trigger");
            n = 0;
        }
        PlayerRec *q = Partner(p, n);
        if (!q) SL_Warn(p, "has no %i-th partner", n);
        return q;
    }
    case REDIR_ENEMY: {
        int n = RedirArg(p, t);
        if (n < 0) {
            SL_Warn(p, "Illegal enemy number in retargeted trigger");
            n = 0;
        }
        PlayerRec *q = Enemy(p, n);
        if (!q) SL_Warn(p, "has no %i-th enemy", n);
        return q;
    }
    case REDIR_ENEMYNEAR: {
        int n = RedirArg(p, t);
        if (n < 0) {
            SL_Warn(p, "Illegal near enemy number in retargeted trigger");
            n = 0;
        }
        PlayerRec *q = EnemyNear(p, n);
        if (!q) SL_Warn(p, "has no %i-th nearest enemy", n);
        return q;
    }
    case REDIR_PLAYERID: {
        int id = RedirArg(p, t);
        // The number is not replaced in this case; a negative ID goes to the lookup as it is, and
        // a second warning follows when nobody is found.
        if (id < 0) SL_Warn(p, "Illegal player number in retargeted trigger");
        PlayerRec *q = FromId(p->fight, id);
        if (!q) SL_Warn(p, "tried to access non-existent player with ID %i", id);
        return q;
    }
    default:
        return p;
    }
}

double Trig_BodyDistX(PlayerRec *p, PlayerRec *o) {
    const FightRec *w = p->fight;
    // The fight's own measurement wins when it is set; the rest is the fallback computed from the
    // characters' size constants.
    if (w->bodyDistX) return w->bodyDistX(p, o);
    // The two characters may be drawn up in different coordinate sizes, so each width gets its own
    // factor. With a coordScale of 640 and a character scale of 320 the factor is 2, and a width
    // of 15 takes 30 off the distance. Without a coordScale the widths count as they are.
    double k1 = w->coordScale > 0 ? w->coordScale / Trig_CharScale(p->chr) : 1.0;
    double k2 = w->coordScale > 0 ? w->coordScale / Trig_CharScale(o->chr) : 1.0;
    return Trig_DistX(p, o) - p->consts.v[CONST_SIZE_GROUND_FRONT].i * k1 -
           o->consts.v[CONST_SIZE_GROUND_BACK].i * k2;
}

double Trig_ZStart(PlayerRec *rp) {
    // The clamp keeps the index within entries 1 to 5 of zStart: slot 0 reads entry 1, slot 9
    // reads entry 5.
    int s = SlotOf(rp);
    if (s < 1) s = 1;
    if (s > 5) s = 5;
    return rp->fight->zStart[s];
}

// Reads a trigger that takes no stack arguments. The value belongs to rp, the redirected player,
// while p is the one evaluating: lengths passed through TvLocal or Trig_ToLocal come out in p's
// units. Swapping the two gives wrong numbers only under redirection or between characters of
// different scale, which is easy to miss.
TV Trig_Read(PlayerRec *p, PlayerRec *rp, const TriggerItem *t) {
    const FightRec *w = p->fight;
    switch (t->code) {
    // ---- state and animation
    case TRIG_ANIMTIME:
        return Trig_ReadAnimTime(rp);
    case TRIG_ANIMELEM:
        return Trig_ReadAnimElem(rp, t);
    case TRIG_ANIM:
        return Trig_ReadAnim(rp);
    case TRIG_TIMEMOD:
        return Trig_ReadTimeMod(rp, t);
    case TRIG_HITDEFATTR:
        return Trig_ReadHitDefAttr(rp, t);

    // ---- position and space
    case TRIG_POS:
        // Operands 0 and 1 are the x and y axes; any other operand gives the start depth of the
        // player's slot.
        if (t->operand == 0 || t->operand == 1) return Trig_ReadPos(p, rp, t->operand);
        return TvF((float)Trig_ZStart(rp));
    case TRIG_SCREENPOS: {
        if (t->operand == 2) return TvF((float)Trig_ZStart(rp));
        double x = 0, y = 0;
        if (w->screenPos) w->screenPos(rp, &x, &y);
        return TvLocal(p, t->operand == 0 ? x : y);
    }
    case TRIG_VEL:
        if (t->operand == 0 || t->operand == 1) return Trig_ReadVel(p, rp, t->operand);
        return TvF(0.0f);
    case TRIG_P2DIST:
        return Trig_ReadAxisDist(p, rp, Trig_P2Of(rp), t->operand, false);
    case TRIG_P2BODYDIST:
        return Trig_ReadAxisDist(p, rp, Trig_P2Of(rp), t->operand, true);
    case TRIG_PARENTDIST: {
        PlayerRec *q = rp->parent;
        // A parent that is disabled or whose ID no longer matches counts as no parent, so the
        // distance is never measured to a stale record.
        if (q && (!q->enabled || q->id != rp->parentId)) q = nullptr;
        return Trig_ReadAxisDist(p, rp, q, t->operand, false);
    }
    case TRIG_ROOTDIST:
        return Trig_ReadAxisDist(p, rp, rp->root, t->operand, false);
    case TRIG_FRONTEDGEDIST:
    case TRIG_BACKEDGEDIST:
        // measured for the player read, in the evaluating player's units
        return TvI(w->edgeDist
                       ? SatTrunc(Trig_ToLocal(p, w->edgeDist(t->param, rp, t->code == TRIG_FRONTEDGEDIST)))
                       : 0);
    case TRIG_CAMERAPOS:
        return TvLocal(p, t->operand == 0 ? CameraX(w) : CameraY(w));
    case TRIG_CAMERAZOOM:
        return TvF((float)FightRec_CameraZoom(w));
    case TRIG_HITVEL:
        // The x velocity is multiplied by facing, so its sign is relative to the way the player
        // looks: -4 with facing -1 reads as 4. The y velocity has no such turn.
        return TvF(t->operand == 0 ? rp->ghv.xvel * rp->facing : rp->ghv.yvel);
    case TRIG_INGUARDDIST:
        return TvI(w->enemyInGuardDist ? w->enemyInGuardDist(rp) : 0);
    case TRIG_SCREENWIDTH:
        return TvLocal(p, floor(w->screenWidth));
    case TRIG_SCREENHEIGHT:
        return TvLocal(p, floor(w->screenHeight));
    case TRIG_GAMEWIDTH:
    case TRIG_GAMEHEIGHT: {
        double z = FightRec_CameraZoom(w);
        // The visible area shrinks as the camera zooms in: a width of 320 at zoom 2 is 160 before
        // the conversion to p's units.
        return TvLocal(p, (t->code == TRIG_GAMEWIDTH ? w->screenWidth : w->screenHeight) / z);
    }
    case TRIG_LEFTEDGE:
    case TRIG_RIGHTEDGE:
    case TRIG_BACKEDGE:
    case TRIG_FRONTEDGE: {
        double z = FightRec_CameraZoom(w);
        // The edges lie half a visible width to each side of the camera. With the camera at x 100,
        // a width of 320 and zoom 2, half is 80, so left is 20 and right is 180.
        double left = CameraX(w) - w->screenWidth / 2 / z;
        double right = CameraX(w) + w->screenWidth / 2 / z;
        // Back and front are turned into left and right by the facing of rp, not of p: with facing
        // 1 the back edge is the left one, with any other facing it is the right one.
        bool wantLeft = t->code == TRIG_LEFTEDGE || (t->code == TRIG_BACKEDGE && rp->facing == 1) ||
                        (t->code == TRIG_FRONTEDGE && rp->facing != 1);
        return TvLocal(p, wantLeft ? left : right);
    }
    case TRIG_TOPEDGE:
        return TvLocal(p, Trig_TopEdge(p->fight));
    case TRIG_BOTTOMEDGE:
        return TvLocal(p, Trig_BottomEdge(p->fight));

    // ---- life, power and hits
    case TRIG_POWER:
    case TRIG_POWERMAX:
        return Trig_ReadPower(rp, t->code == TRIG_POWERMAX);
    case TRIG_P2LIFE:
        return Trig_ReadP2Life(rp);
    case TRIG_CANRECOVER:
        return TvI(rp->ghv.fallRecover && rp->ghv.fallTime >= rp->ghv.fallRecovertime);
    case TRIG_GETHITVAR: {
        int32_t vi = 0;
        float vf = 0.0f;
        int isF = 0, conv = 0;
        if (!GetHitVar_Get(rp, t->operand, &vi, &vf, &isF, &conv)) {
            TWARN(rp, p, "Illegal gethitvar - programmer's fault");
            return TvBottom();
        }
        // Conversion happens here because GetHitVar_Get does not know the evaluating player. An
        // integer field was already truncated when read, so 2.7 with a conversion factor of 2
        // becomes 2 and then 4, not 5.
        if (isF) return TvF(conv ? (float)Trig_ToLocal(p, vf) : vf);
        return TvI(conv ? SatTrunc(Trig_ToLocal(p, vi)) : vi);
    }

    // ---- match and rounds
    case TRIG_WIN:
        // Winner 0 means that no side has won, so it must be excluded before the sides are
        // compared. A param of -1 accepts every win type.
        return TvI(w->round->winner != 0 && w->round->winner == rp->teamSide &&
                   (t->param == -1 || (int32_t)w->round->winType == t->param));
    case TRIG_LOSE:
        return TvI(w->round->winner != 0 && w->round->winner != rp->teamSide &&
                   (t->param == -1 || (int32_t)w->round->winType == t->param));
    case TRIG_WINPERFECT:
        return TvI(FightRec_RoundEnded(w) && w->round->winner == rp->teamSide && w->round->winner != 0 &&
                   w->teamAtFullLife && w->teamAtFullLife(w, rp->teamSide));
    case TRIG_DRAWGAME:
        return TvI(FightRec_RoundEnded(w) && w->round->winner == 0);
    case TRIG_MATCHOVER:
        return TvI(w->matchIsOver ? w->matchIsOver(w) != 0 : 0);
    case TRIG_TEAMMODE: {
        // Only sides 1 and 2 have an entry in teams; any other side becomes 0 and reads mode 0,
        // which keeps the index side - 1 from going below the array.
        int side = (rp->teamSide == 1 || rp->teamSide == 2) ? rp->teamSide : 0;
        int mode = side ? w->teams[side - 1].mode : 0;
        // Comparing the match with the operator covers both forms: with mode 1, operand 2 and
        // "!=", false equals false and the result is 1.
        return TvI((mode == t->operand) == (t->cmpOp == CMP_EQ));
    }
    case TRIG_ISHOMETEAM:
        return TvI(w->homeSide == 0 ? rp->teamSide == 1 : rp->teamSide == 3 - w->homeSide);
    case TRIG_RANDOM:
        return Trig_ReadRandom(p->fight);
    case TRIG_AILEVEL:
        return TvI(rp->aiOn ? rp->aiLevel : 0);
    case TRIG_COMMAND:
        return Trig_ReadCommand(rp, t->operand, t->cmpOp == CMP_EQ);

    // ---- players, helpers, projectiles
    case TRIG_NUMHELPER:
        return TvI(HelperCount(rp, 0));
    case TRIG_NUMEXPLOD:
        return TvI(w->explodCount ? w->explodCount(rp, -1) : 0);
    case TRIG_NUMTARGET:
        return TvI(CountTargets(rp, -1));
    case TRIG_NUMPROJ:
        return TvI(w->projCount ? w->projCount(rp, -1) : 0);
    case TRIG_PROJHIT:
    case TRIG_PROJGUARDED:
    case TRIG_PROJCONTACT:
        return Trig_ReadProjContact(rp, t);
    case TRIG_NUMPARTNER:
        return TvI(NumPartner(rp));
    case TRIG_NUMENEMY:
        return TvI(NumEnemy(rp));
    case TRIG_P2STATENO:
        return Trig_ReadP2StateNo(rp);
    case TRIG_P2STATETYPE:
    case TRIG_P2MOVETYPE:
        return Trig_ReadP2TypeIs(rp, t->code == TRIG_P2MOVETYPE, t->operand, t->cmpOp == CMP_EQ);
    case TRIG_NAME:
        return StringCmp(t, rp->chr ? rp->chr->name : rp->name);
    case TRIG_AUTHORNAME:
        return StringCmp(t, rp->chr ? rp->chr->author : "");
    case TRIG_P2NAME:
    case TRIG_P3NAME:
    case TRIG_P4NAME: {
        PlayerRec *q = t->code == TRIG_P2NAME   ? Trig_P2(rp)
                       : t->code == TRIG_P3NAME ? Trig_P3(rp)
                                                : Trig_P4(rp);
        // With no such player a null name is passed on, so "!=" holds. This differs from a missing
        // author or stage text, which is compared as an empty string.
        return StringCmp(t, q ? (q->chr ? q->chr->name : q->name) : nullptr);
    }
    case TRIG_STAGEVAR: {
        const char *s = t->param == 0 ? w->stageName : t->param == 1 ? w->stageDisplayName : w->stageAuthor;
        return StringCmp(t, s ? s : "");
    }

    // ---- constants
    case TRIG_CONST: {
        int i = t->operand;
        // The index is checked before Const_IsFloat and Const_IsScaled see it.
        if (i < 0 || i >= CONST_COUNT) return TvBottom();
        return Trig_ReadConst(p, rp, i, Const_IsFloat(i), Const_IsScaled(i));
    }
    case TRIG_PI:
        return TvF(3.1415927f);
    case TRIG_E:
        return TvF(2.7182817f);
    case TRIG_COND:
        return Trig_EvalCond(p, t);
    default:
        break;
    }
    // a field of the player or the fight, as the trigger's row in the table says
    if (const TrigField *f = TrigField_Of(t->code)) {
        // An Element row needs an index, and nothing was popped on this path, so such a code falls
        // through to the fatal report.
        if (f->how != TrigHow::Element) return Trig_ReadField(p, rp, t, *f);
    }
    // A trigger without arguments needs either a case above or a row in the field table; a code
    // with neither ends here.
    SL_Fatal("Missing trigger code %i\n", t->code);
}

// Function-like triggers; args: their arguments in the order they were pushed.
TV Trig_ReadArgs(PlayerRec *p, PlayerRec *rp, const TriggerItem *t, const TV *args) {
    const FightRec *w = p->fight;
    switch (t->code) {
    case TRIG_IFELSE:
        return Trig_ReadIfElse(args[0], args[1], args[2]);
    case TRIG_LOG:
        return Trig_ReadLog(p, rp, args[0], args[1]);
    case TRIG_ABS:
        return Trig_ReadAbs(args[0]);
    case TRIG_FLOOR:
        return Trig_ReadRounded(p, rp, args[0], true);
    case TRIG_CEIL:
        return Trig_ReadRounded(p, rp, args[0], false);
    default:
        break;
    }
    // This also relies on the order of the codes: TRIG_SIN to TRIG_LN are the float functions.
    // They must return before the integer conversion below, which would lose the argument's
    // fraction.
    if (t->code >= TRIG_SIN && t->code <= TRIG_LN) return Trig_ReadMath(p, rp, t->code, args[0]);
    if (t->code == TRIG_CONST240P || t->code == TRIG_CONST480P || t->code == TRIG_CONST720P) {
        float v;
        // A result of 3 from Trig_ArgFloat or Trig_ArgInt means the argument was bottom, and
        // bottom is passed on as the trigger's value.
        if (Trig_ArgFloat(args[0], &v) == 3) return TvBottom();
        // Each code names the screen width its number was written for. With a coordScale of 640 a
        // value of 10 becomes 20 for const240p, 10 for const480p and 5 for const720p, before
        // TvLocal brings it into p's units.
        double width = t->code == TRIG_CONST240P ? 320.0 : t->code == TRIG_CONST480P ? 640.0 : 1280.0;
        return TvLocal(p, v * (w->coordScale > 0 ? w->coordScale : 320.0) / width);
    }
    // int argument
    int32_t a;
    // Every trigger below takes exactly one integer, so the conversion is shared; a bottom
    // argument ends the reading here.
    if (Trig_ArgInt(p, args[0], &a) == 3) return TvBottom();
    switch (t->code) {
    case TRIG_ANIMELEMTIME: {
        int32_t et = 0;
        // elements are counted from 1 (the lowest number has no element before it)
        if (!w->animElemTime || !w->animElemTime(rp, a == INT32_MIN ? a : a - 1, &et)) return TvBottom();
        return TvI(et);
    }
    case TRIG_ANIMELEMNO: {
        int32_t no = 0;
        if (!w->animElemNo || !w->animElemNo(rp, a, &no)) return TvBottom();
        return TvI(no);
    }
    case TRIG_ANIMEXIST:
        return TvI(w->animExist ? w->animExist(rp, a, 0) != 0 : 0);
    // Differs from animexist only in the last argument handed to the query.
    case TRIG_SELFANIMEXIST:
        return TvI(w->animExist ? w->animExist(rp, a, 1) != 0 : 0);
    case TRIG_PLAYERIDEXIST:
        return TvI(FromId(p->fight, a) != nullptr);
    case TRIG_ISHELPER_ID:
        return TvI(rp->kind == PlayerKind::Helper && rp->helperId == a);
    case TRIG_NUMHELPER_ID:
        return TvI(HelperCount(rp, a));
    case TRIG_NUMEXPLOD_ID:
        // -1 is the value plain numexplod passes, so an illegal lower ID is counted as if no ID
        // had been given.
        if (a < -1) {
            TWARN(rp, p, "illegal explod ID for numexplod");
            a = -1;
        }
        return TvI(w->explodCount ? w->explodCount(rp, a) : 0);
    case TRIG_NUMTARGET_ID:
        if (a < -1) {
            TWARN(rp, p, "illegal target ID for numtarget");
            a = -1;
        }
        return TvI(CountTargets(rp, a));
    case TRIG_NUMPROJID:
        // A negative ID is answered with 0 and not passed on, because -1 is what plain numproj
        // hands to the same query.
        if (a < 0) {
            TWARN(rp, p, "Negative projID specified.");
            return TvI(0);
        }
        return TvI(w->projCount ? w->projCount(rp, a) : 0);
    case TRIG_PROJHITTIME:
    case TRIG_PROJGUARDEDTIME:
    case TRIG_PROJCONTACTTIME:
    case TRIG_PROJCANCELTIME:
        if (a < 0) {
            TWARN(rp, p, "Negative projectile ID specified.");
            a = 0;
        }
        // Only the one contact recorded on the player is consulted. ID 0 accepts any projectile,
        // and -1 means no matching contact. If the kind fits, the recorded ID is 5 and the time 3,
        // asking for 5 or 0 gives 3 and asking for 6 gives -1.
        return TvI(Trig_ProjKindMatches(t->code, rp->projContactKind) && (a == 0 || rp->projContactId == a)
                       ? rp->projContactTime
                       : -1);
    default:
        break;
    }
    // an element of an array of the player's fields
    if (const TrigField *f = TrigField_Of(t->code)) {
        if (f->how == TrigHow::Element) {
            // The row's k is the number of elements, so valid indices run from 0 to k - 1;
            // anything else warns with the row's own text and gives bottom.
            if (a >= 0 && a < f->k) return Trig_ReadElement(rp, *f, a);
            TWARN(rp, p, "%s", f->warning);
            return TvBottom();
        }
    }
    SL_Fatal("Missing trigger code %i\n", t->code);
}

int TrigArg_PopInt(PlayerRec *p, int32_t *out) {
    // Returns Trig_ArgInt's result code, not the value: 3 means that bottom was popped. The value
    // is removed from the stack in every case.
    return Trig_ArgInt(p, PopRaw(), out);
}

int TrigArg_PopFloat(PlayerRec *p, float *out) {
    (void)p;
    return Trig_ArgFloat(PopRaw(), out);
}

int Trig_Rand(FightRec *fight) {
    return fight->rand ? fight->rand(fight) : 0;
}

void Camera_GetPos(const FightRec *fight, ScaledVec *out) {
    // A null out is ignored. Without a camera the position is 0, 0.
    if (out) *out = ScaledVec_Make2D(CameraX(fight), CameraY(fight));
}

double Trig_TopEdge(const FightRec *fight) {
    return fight->topEdge ? fight->topEdge(fight) : 0.0;
}
double Trig_BottomEdge(const FightRec *fight) {
    return fight->bottomEdge ? fight->bottomEdge(fight) : 0.0;
}

PlayerRec *Trig_P2(PlayerRec *p) {
    return Trig_P2Of(p);
}

PlayerRec *Trig_P3(PlayerRec *p) {
    if (p->fight->gameTypeM) return nullptr;
    int s = SlotOf(p);
    if (s < 1 || s > 4) return nullptr;
    // Steps two slots on, wrapping round, to reach the other slot of the same side: 1 gives 3, 2
    // gives 4, 3 gives 1 and 4 gives 2.
    return SlotPlayer(p->fight, (s + 1) % 4 + 1);
}

PlayerRec *Trig_P4(PlayerRec *p) {
    if (p->fight->gameTypeM) return nullptr;
    int other = OtherSide(p);
    // Side 1 holds slots 1 and 3, side 2 holds slots 2 and 4, so for a player of side 1 the
    // candidates are slots 2 and 4. Either is null when empty or disabled.
    PlayerRec *e1 = SlotPlayer(p->fight, other == 1 ? 1 : 2);
    PlayerRec *e2 = SlotPlayer(p->fight, other == 1 ? 3 : 4);
    PlayerRec *p2 = p->p2;
    if (e1 && e2) {
        // With both opponents present, p4 is the one that is not p2. If p2 is neither of them, the
        // farther one is taken, and the first on equal distance.
        if (p2 == e1) return e2;
        if (p2 == e2) return e1;
        return fabs(Trig_DistX(p, e1)) >= fabs(Trig_DistX(p, e2)) ? e1 : e2;
    }
    if (p2) {
        // At most one opponent is active here. A helper in p2 is traced to its root, so that a
        // player is not reported as p4 while its own helper is p2. If p2 is the helper of e1 and
        // e2 is empty, the result is null.
        bool p2IsFirst = p2 == e1 || (p2->kind == PlayerKind::Helper && e1 && p2->root == e1);
        return p2IsFirst ? e2 : e1;
    }
    // Without a recorded p2, a single active opponent is not reported as p4.
    return nullptr;
}

// Pops the trigger's arguments (a missing one is fatal) and pushes its value, or bottom when
// the redirection finds no player.
void Trig_Eval(PlayerRec *p, const TriggerItem *t) {
    const int n = ArgCount(t->code);
    PlayerRec *rp = p;
    if (t->redirect != REDIR_NONE) {
        rp = Trig_Redirect(p, t);
        if (!rp) {
            // The arguments were pushed before this trigger ran, so they must come off even though
            // nobody reads them; otherwise later items would pop the wrong values.
            PopArgs(n);
            SL_PushBottom();
            return;
        }
    }
    TV r;
    if (n) {
        TV args[3];
        // The last argument is on top of the stack, so the array is filled from the back: for
        // ifelse(1, 2, 3) the 3 is popped first into args[2] and the 1 ends in args[0].
        for (int i = n - 1; i >= 0; i--)
            args[i] = PopRaw();
        r = Trig_ReadArgs(p, rp, t, args);
    } else {
        r = Trig_Read(p, rp, t);
    }
    // Exactly one value is pushed on every path, bottom included, which is what the items that
    // follow count on.
    SL_Push(TvVal(r), r.type);
}

// ---------------------------------------------------------------- get-hit fields

namespace {
// How a get-hit field is read of the received-hit data.
enum class Ghv : uint8_t {
    Int,       // an int field
    Float,     // a float field
    Truncated, // a float field given as an int, truncated
    Bound,     // whether boundBy names a player
    Zero,      // none: 0.0 (zoff, of the characters before 1.0)
};
// One row for each name usable in gethitvar. The offset has no meaning for Bound and Zero rows,
// which GetHitVar_Get answers without it.
struct GhvField {
    const char *name;
    int isFloat;   // the value is a float
    int converted; // kept in game units, given in the evaluating player's
    Ghv how;
    uint16_t offset; // the field's in GetHitData
};
// The how argument is written without its Ghv:: prefix. The member's size and offset both come
// from GetHitData, so a row follows its field when the structure is rearranged.
#define TK_GHV(name, isFloat, converted, how, member)                                                        \
    GhvField {                                                                                               \
        name, isFloat, converted, Ghv::how,                                                                  \
            trigtable::At<sizeof(GetHitData::member)>(offsetof(GetHitData, member))                          \
    }
// A row's position is its index: GetHitVar_Lookup hands it out and GetHitVar_Get takes it back.
// Inserting a row moves those after it, and zoff must stay at 16, the number GetHitVar_Lookup
// tests for.
constexpr GhvField kGhv[36] = {
    TK_GHV("xveladd", 0, 1, Truncated, xveladd),
    TK_GHV("yveladd", 0, 1, Truncated, yveladd),
    TK_GHV("type", 0, 0, Int, type),
    TK_GHV("animtype", 0, 0, Int, animtype),
    TK_GHV("airtype", 0, 0, Int, airtype),
    TK_GHV("groundtype", 0, 0, Int, groundtype),
    TK_GHV("damage", 0, 0, Int, damage),
    TK_GHV("hitcount", 0, 0, Int, hitcount),
    TK_GHV("fallcount", 0, 0, Int, fallcount),
    TK_GHV("hitshaketime", 0, 0, Int, hitshaketime),
    TK_GHV("hittime", 0, 0, Int, hittime),
    TK_GHV("slidetime", 0, 0, Int, slidetime),
    TK_GHV("ctrltime", 0, 0, Int, ctrltime),
    TK_GHV("recovertime", 0, 0, Int, recovertime),
    TK_GHV("xoff", 1, 1, Float, xoff),
    TK_GHV("yoff", 1, 1, Float, yoff),
    GhvField{"zoff", 1, 1, Ghv::Zero, 0},
    TK_GHV("xvel", 1, 1, Float, xvel),
    TK_GHV("yvel", 1, 1, Float, yvel),
    TK_GHV("yaccel", 1, 1, Float, yaccel),
    TK_GHV("chainid", 0, 0, Int, chainid),
    TK_GHV("guarded", 0, 0, Int, guarded),
    GhvField{"isbound", 0, 0, Ghv::Bound, 0},
    TK_GHV("fall", 0, 0, Int, fall),
    TK_GHV("fall.damage", 0, 0, Int, fallDamage),
    TK_GHV("fall.xvel", 1, 1, Float, fallXvel),
    TK_GHV("fall.yvel", 1, 1, Float, fallYvel),
    TK_GHV("fall.recover", 0, 0, Int, fallRecover),
    TK_GHV("fall.time", 0, 0, Int, fallTime),
    TK_GHV("fall.recovertime", 0, 0, Int, fallRecovertime),
    TK_GHV("fall.kill", 0, 0, Int, fallKill),
    TK_GHV("fall.envshake.time", 0, 0, Int, fallEnvshakeTime),
    TK_GHV("fall.envshake.dir", 0, 0, Int, fallEnvshakeDir),
    TK_GHV("fall.envshake.ampl", 0, 1, Truncated, fallEnvshakeAmpl),
    TK_GHV("fall.envshake.freq", 1, 0, Float, fallEnvshakeFreq),
    TK_GHV("fall.envshake.phase", 1, 0, Float, fallEnvshakePhase),
};
#undef TK_GHV
// (a field read as it is has the value's type)
constexpr bool GhvRowsHold() {
    // Int, Truncated and Bound rows must have isFloat 0, Float and Zero rows must have it set. A
    // mismatch would make Trig_Read pick the output that GetHitVar_Get left at 0.
    for (const GhvField &g : kGhv)
        if ((g.how == Ghv::Int || g.how == Ghv::Truncated || g.how == Ghv::Bound) == (g.isFloat != 0))
            return false;
    return true;
}
static_assert(GhvRowsHold(), "a get-hit field of the wrong type");
} // namespace

int GetHitVar_Lookup(const char *name, int oldNames, int *index, int *isFloat) {
    for (int i = 0; i < 36; i++) {
        // Row 16 is zoff, which is found only when the caller allows the old names.
        if (i == 16 && !oldNames) continue;
        // The comparison is case-sensitive, so the name must arrive in lower case as in the table.
        if (name[0] == kGhv[i].name[0] && !strcmp(name, kGhv[i].name)) { // most differ at once
            *index = i;
            *isFloat = kGhv[i].isFloat;
            return 1;
        }
    }
    return 0;
}

int GetHitVar_Get(const PlayerRec *p, int index, int32_t *outInt, float *outFloat, int *isFloat,
                  int *converted) {
    // On a refused index none of the outputs is written; the caller must test the result before
    // using them.
    if (index < 0 || index >= 36) return 0;
    const GhvField &g = kGhv[index];
    *isFloat = g.isFloat;
    *converted = g.converted;
    int32_t i = 0;
    float f = 0.0f;
    const char *const at = (const char *)&p->ghv + g.offset;
    switch (g.how) {
    case Ghv::Int:
        // The field's bytes are copied at full int size, so a member used in an Int row must be as
        // wide as int32_t; the Float rows need the same of float.
        std::memcpy(&i, at, sizeof i);
        break;
    case Ghv::Float:
        std::memcpy(&f, at, sizeof f);
        break;
    case Ghv::Truncated:
        std::memcpy(&f, at, sizeof f);
        i = Trig_TruncF(f);
        // Cleared so that the float output is 0 for every integer-valued field.
        f = 0.0f;
        break;
    case Ghv::Bound:
        i = p->ghv.boundBy != nullptr;
        break;
    case Ghv::Zero:
        break;
    }
    *outInt = i;
    *outFloat = f;
    return 1;
}

int GetHitVar_PlainField(int index, int *offset, int *isFloat) {
    if (index < 0 || index >= 36) return 0;
    const GhvField &g = kGhv[index];
    // Accepts only fields whose stored bytes are already the trigger's value, so a caller can read
    // them straight from the player record. damage qualifies; xvel needs conversion, xveladd
    // truncation, and isbound and zoff have no such field.
    if ((g.how != Ghv::Int && g.how != Ghv::Float) || g.converted) return 0;
    *offset = (int)(offsetof(PlayerRec, ghv) + g.offset);
    *isFloat = g.isFloat;
    return 1;
}

int GetHitVar_ConvertedFloat(int index, int *offset) {
    if (index < 0 || index >= 36) return 0;
    const GhvField &g = kGhv[index];
    // The counterpart for floats that only need converting to the evaluating player's units, such
    // as xoff or fall.yvel. zoff is marked converted but is refused, since its kind is Zero and
    // its offset points at no field of its own.
    if (g.how != Ghv::Float || !g.converted) return 0;
    *offset = (int)(offsetof(PlayerRec, ghv) + g.offset);
    return 1;
}
