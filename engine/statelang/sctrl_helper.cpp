// Helper, bind and target controllers: Helper, DestroySelf, BindToParent, BindToRoot,
// TargetBind, BindToTarget, TargetState, TargetPowerAdd, TargetLifeAdd, TargetVelSet,
// TargetVelAdd, TargetFacing and TargetDrop.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/records/player.h"
#include "engine/support/log.h"
#include "engine/statelang/sctrl_int.h"
#include "engine/statelang/sl_report.h"

namespace {

// The presence test comes first because SC_Int is handed a default of 0; without it a controller
// lacking the key could be read as if it said 0.
int Required(SCRead &r, const TxtKey &key, Expr *target) {
    return SC_Value(r, key) && SC_Int(r, key, target, 0);
}

// Reads in a fixed order and returns 0 at the first bad parameter, leaving the later ones unread;
// the caller then adds its own line to the error ring.
int ReadHelperParams(SCRead &r, HelperParams *h) {
    int got = 0;
    if (const char *v = SC_Value(r, "helpertype"_key)) {
        while (*v == ' ' || *v == '\t')
            v++;
        // "normal" and "player" must match the whole rest of the value, while "proj" is matched by
        // its first four letters, so "projectile" also gives 2.
        if (!strcasecmp(v, "normal"))
            h->helperType = 0;
        else if (!strcasecmp(v, "player"))
            h->helperType = 1;
        else if (!strncasecmp(v, "proj", 4))
            h->helperType = 2;
        else {
            SL_ErrorRing("Illegal helper type: %s\n", v);
            return 0;
        }
    }
    if (SC_Value(r, "name"_key)) GetRequiredString(r.tp, (int)sizeof h->name, "name", h->name);
    if (!SC_Int(r, "id"_key, &h->id, 0)) return 0;
    // The defaults go in before the list is read, since SC_List is given none of its own; remappal
    // and the head and mid positions below follow the same order.
    SC_SetFloats(h->pos, 2, 0);
    Expr *pos[2] = {&h->pos[0], &h->pos[1]};
    if (!SC_List(r, "pos"_key, "ff", pos, &got)) return 0;
    h->posType = POSTYPE_P1;
    if (const char *v = SC_Value(r, "postype"_key)) {
        h->posType = PosType_Parse(v);
        if (h->posType == POSTYPE_BAD) {
            SL_ErrorRing("Illegal postype: %s\n", v);
            return 0;
        }
    }
    if (!SC_Int(r, "facing"_key, &h->facing, 1) || !SC_Int(r, "stateno"_key, &h->stateNo, 0) ||
        !SC_Int(r, "keyctrl"_key, &h->keyCtrl, 0) || !SC_Int(r, "ownpal"_key, &h->ownPal, 0))
        return 0;
    Expr_SetInt(&h->remapPal[0], -1);
    Expr_SetInt(&h->remapPal[1], 0);
    Expr *remap[2] = {&h->remapPal[0], &h->remapPal[1]};
    if (!SC_List(r, "remappal"_key, "ii", remap, &got)) return 0;
    if (!SC_Int(r, "pausemovetime"_key, &h->pauseMoveTime, 0) ||
        !SC_Int(r, "supermovetime"_key, &h->superMoveTime, 0))
        return 0;
    // The no-value marker, not 0 or 1, stands for a scale that was left out, so it can be told
    // from one the controller gives.
    if (!SC_Float(r, "size.xscale"_key, &h->xScale, PARAM_NOVALUE_FLOAT) ||
        !SC_Float(r, "size.yscale"_key, &h->yScale, PARAM_NOVALUE_FLOAT))
        return 0;
    // These sizes share one reading and one unset marker, so a further integer size needs only a
    // row here.
    struct {
        TxtKey key;
        Expr *e;
    } ints[] = {{"size.ground.back"_key, &h->groundBack},
                {"size.ground.front"_key, &h->groundFront},
                {"size.air.back"_key, &h->airBack},
                {"size.air.front"_key, &h->airFront},
                {"size.height"_key, &h->height},
                {"size.proj.doscale"_key, &h->projDoScale},
                {"size.shadowoffset"_key, &h->shadowOffset}};
    for (auto &i : ints)
        if (!SC_Int(r, i.key, i.e, SCTRL_UNSET_INT)) return 0;
    SC_SetInts(h->headPos, 2, SCTRL_UNSET_INT);
    SC_SetInts(h->midPos, 2, SCTRL_UNSET_INT);
    Expr *head[2] = {&h->headPos[0], &h->headPos[1]};
    Expr *mid[2] = {&h->midPos[0], &h->midPos[1]};
    return SC_List(r, "size.head.pos"_key, "ii", head, &got) &&
           SC_List(r, "size.mid.pos"_key, "ii", mid, &got);
}

// Fills the slots DoBindToTarget evaluates: e[0] time, e[1] the place on the target, e[2] the id,
// e[3] and e[4] the offsets. A pos whose third item has the letter H, as in "10,-5,Head", leaves
// 10, -5 and place 2.
int ReadBindToTarget(SCRead &r) {
    StateController *c = r.c;
    if (!SC_Int(r, "time"_key, &c->e[0], 1) || !SC_Int(r, "id"_key, &c->e[2], -1)) return 0;
    // An offset that keeps this marker makes DoBindToTarget leave that axis alone, which an offset
    // of 0 would not.
    SC_SetFloats(c->e + 3, 2, PARAM_NOVALUE_FLOAT);
    Expr_SetInt(&c->e[1], 0);
    const char *v = SC_Value(r, "pos"_key);
    if (!v) return 1;
    Expr *pos[2] = {&c->e[3], &c->e[4]};
    const char *end = nullptr;
    // One number is enough: "pos = 10" is accepted and y keeps its marker.
    if (Param_ReadList(v, "ff", r.chr, &end, pos) < 1) return 0;
    if (*end == ',') end++;
    while (*end == ' ' || *end == '\t')
        end++;
    // Nothing after the numbers, or just a comma and blanks, keeps place 0 set above.
    if (!*end) return 1;
    char l = SC_Letter(end);
    int where = l == 'F' ? 0 : l == 'M' ? 1 : l == 'H' ? 2 : -1;
    if (where < 0) {
        SL_ErrorRing("Invalid bind position: %s\n", end);
        return 0;
    }
    Expr_SetInt(&c->e[1], where);
    return 1;
}

} // namespace

// Stores parameters as expressions, evaluated only when the controller runs. The slots of c->e
// mean different things per type, so a change here needs the same change in SC_ExecHelperFamily.
// Returns 0 on a failed read or a type outside this family.
int SC_ReadHelperFamily(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    switch (c->type) {
    case SCT_HELPER: {
        HelperParams *h = (HelperParams *)SC_NewParams(c, sizeof(HelperParams));
        if (!h) return 0;
        if (!ReadHelperParams(r, h)) {
            SL_ErrorRing("Error parsing Helper\n");
            return 0;
        }
        return 1;
    }
    case SCT_DESTROYSELF:
        return SC_Int(r, "recursive"_key, &c->e[0], 0) && SC_Int(r, "removeexplods"_key, &c->e[1], 0);
    case SCT_BINDTOPARENT:
    case SCT_BINDTOROOT:
    case SCT_TARGETBIND: {
        // Here the offsets default to 0 and not to the no-value marker, because the executors of
        // these three types apply both without testing for it.
        SC_SetFloats(c->e + 3, 2, 0);
        Expr *pos[2] = {&c->e[3], &c->e[4]};
        if (!SC_Int(r, "time"_key, &c->e[0], 1) || !SC_List(r, "pos"_key, "ff", pos, &got)) return 0;
        // TargetBind needs an id to select targets; the other two have a single partner and take a
        // facing instead.
        if (c->type == SCT_TARGETBIND) return SC_Int(r, "id"_key, &c->e[2], -1);
        return SC_Int(r, "facing"_key, &c->e[1], 0);
    }
    case SCT_BINDTOTARGET:
        return ReadBindToTarget(r);
    case SCT_TARGETSTATE:
    case SCT_TARGETPOWERADD:
        return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "id"_key, &c->e[2], -1);
    case SCT_TARGETLIFEADD:
        // The id sits in e[5] here, not in e[2] as for the other target controllers, because e[2]
        // holds absolute.
        return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "kill"_key, &c->e[1], 1) &&
               SC_Int(r, "absolute"_key, &c->e[2], 0) && SC_Int(r, "id"_key, &c->e[5], -1);
    case SCT_TARGETVELSET:
    case SCT_TARGETVELADD:
        return SC_Float(r, "x"_key, &c->e[3], PARAM_NOVALUE_FLOAT) &&
               SC_Float(r, "y"_key, &c->e[4], PARAM_NOVALUE_FLOAT) &&
               SC_Float(r, "z"_key, &c->e[5], PARAM_NOVALUE_FLOAT) && SC_Int(r, "id"_key, &c->e[2], -1);
    case SCT_TARGETFACING:
        return SC_Int(r, "value"_key, &c->e[0], 0) && SC_Int(r, "id"_key, &c->e[2], -1);
    case SCT_TARGETDROP:
        return SC_Int(r, "excludeid"_key, &c->e[0], -1) && SC_Int(r, "keepone"_key, &c->e[1], 1);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- executors

namespace {

// A target entry the controllers act on: not guarding, and hit by the controller's id
// (-1 any); the id is evaluated again for every entry.
bool Selected(PlayerRec *p, const TargetEntry &t, const Expr *id, bool guarding = false) {
    // A slot without a target is empty; DoTargetDrop makes such slots by zeroing them in place, so
    // they can lie between used ones.
    if (!t.target) return false;
    if (!guarding && t.target->guarding) return false;
    int want = SC_EvalI(p, id);
    return want == -1 || want == t.hitId;
}

// Lets -1 through unchanged; anything lower is warned about and becomes 1, so -5 gives 1.
int BindTime(PlayerRec *p, StateController *c) {
    int time = SC_EvalI(p, &c->e[0]);
    if (time < -1) {
        SC_Warn(p, c, "set illegal target bindtime");
        time = 1;
    }
    return time;
}

// Does nothing, without a warning, unless p is a helper (kind 1). The bind time, facing and
// offsets are written only after refInit has succeeded, so a failed bind leaves those fields as
// they were.
void DoBindToParent(PlayerRec *p, StateController *c, PlayerRelations *ctx, bool root) {
    if (p->kind != 1) return;
    PlayerRec *to = root ? ctx->root : ctx->parent;
    if (!to) {
        SC_Warn(p, c, root ? "No root for bindtoroot" : "No parent for bindtoparent");
        return;
    }
    if (!SCtrl_PlayerCalls()->refInit(&p->bindTarget, to, 0)) {
        SC_Warn(p, c, "Unable to set bind");
        return;
    }
    int time = SC_EvalI(p, &c->e[0]);
    if (time < -1) {
        SC_Warn(p, c, "illegal helper bindtime");
        time = 1;
    }
    int facing = SC_EvalI(p, &c->e[1]);
    if (facing < -1 || facing > 1) {
        SC_Warn(p, c, "bind's facing param not +/-1 or 0");
        // Clamps to the nearer end: 3 becomes 1 and -4 becomes -1.
        facing = facing < -1 ? -1 : 1;
    }
    p->bindTime = time;
    p->bindFacing = facing;
    p->bindX = (float)SCtrl_PlayerCalls()->localToGame(p, SC_EvalF(p, &c->e[3]));
    p->bindY = (float)SCtrl_PlayerCalls()->localToGame(p, SC_EvalF(p, &c->e[4]));
}

// Moves p to the first selected target and stores in that entry the reverse offset, from p to the
// target. With both offsets left out, only the bind time is set.
void DoBindToTarget(PlayerRec *p, StateController *c) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[2])) continue;
        PlayerRec *tg = t.target;
        int where = SC_EvalI(p, &c->e[1]);
        int offX = 0, offY = 0;
        if (where == 1 || where == 2) {
            int cx = where == 1 ? 21 : 19; // size.mid.pos / size.head.pos
            // The constants belong to the target, so they are converted with tg; the controller's
            // own offsets below are converted with p.
            offX = (int)SCtrl_PlayerCalls()->localToGame(tg, tg->consts.v[cx].i);
            offY = (int)SCtrl_PlayerCalls()->localToGame(tg, tg->consts.v[cx + 1].i);
        }
        t.bindTime = BindTime(p, c);
        // Both offsets are evaluated before p moves, so an expression reading p's position sees
        // the old one for y as well as for x.
        float px = SC_EvalF(p, &c->e[3]);
        float py = SC_EvalF(p, &c->e[4]);
        if (px != PARAM_NOVALUE_FLOAT) {
            double sx = SCtrl_PlayerCalls()->localToGame(p, px) + offX;
            // With the target at 100 facing -1, p facing 1 and sx 10, p goes to 90 and bindX is
            // 10: from p, 10 along its facing leads back to 100.
            p->pos.x = tg->pos.x + sx * tg->facing;
            t.bindX = (int)(-sx * tg->facing * p->facing);
        }
        if (py != PARAM_NOVALUE_FLOAT) {
            double sy = SCtrl_PlayerCalls()->localToGame(p, py) + offY;
            p->pos.y = tg->pos.y + sy;
            t.bindY = (int)-sy;
        }
        // Only one target can place p, so later matches are left untouched.
        return;
    }
}

// Unlike the other target controllers, it evaluates its parameters once for the whole list, and -1
// is compared as an ordinary id. With exclude 5 and hit ids 5, 5, 7, keepone leaves just the first
// entry; with keepone 0 both 5s stay.
void DoTargetDrop(PlayerRec *p, StateController *c) {
    int exclude = SC_EvalI(p, &c->e[0]);
    int keepOne = SC_EvalI(p, &c->e[1]);
    bool kept = false;
    for (TargetEntry &t : p->targets) {
        if (!t.target) continue;
        if (t.hitId != exclude || kept) {
            memset(&t, 0, sizeof t);
        } else if (keepOne) {
            kept = true;
        }
    }
}

} // namespace

// The target cases walk every slot of p->targets and evaluate the parameters again for each
// selected entry, so one run can give targets different values. The result is 0 except after
// DestroySelf has destroyed p.
int SC_ExecHelperFamily(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    switch (c->type) {
    case SCT_HELPER:
        SCtrl_PlayerCalls()->helperSpawn(p, (const HelperParams *)c->params, ctx, c);
        return 0;
    case SCT_DESTROYSELF: {
        // Evaluated before the kind test, so the expressions run for a non-helper too, and before
        // helperDestroy, while p is still there to evaluate them.
        int recursive = SC_EvalI(p, &c->e[0]);
        int removeExplods = SC_EvalI(p, &c->e[1]);
        if (p->kind != 1) {
            SC_Warn(p, c, "destroyself called for non-helper");
            return 0;
        }
        SCtrl_PlayerCalls()->helperDestroy(p, recursive, removeExplods);
        return SCTRL_DESTROYED;
    }
    case SCT_BINDTOPARENT:
    case SCT_BINDTOROOT:
        DoBindToParent(p, c, ctx, c->type == SCT_BINDTOROOT);
        return 0;
    case SCT_TARGETBIND:
        // Binds every selected target and leaves p where it is; the casts drop the fraction toward
        // zero, so -2.7 becomes -2.
        for (TargetEntry &t : p->targets) {
            if (!Selected(p, t, &c->e[2])) continue;
            t.bindTime = BindTime(p, c);
            t.bindX = (int)SCtrl_PlayerCalls()->localToGame(p, SC_EvalF(p, &c->e[3]));
            t.bindY = (int)SCtrl_PlayerCalls()->localToGame(p, SC_EvalF(p, &c->e[4]));
        }
        return 0;
    case SCT_BINDTOTARGET:
        DoBindToTarget(p, c);
        return 0;
    case SCT_TARGETSTATE:
        for (TargetEntry &t : p->targets) {
            if (!Selected(p, t, &c->e[2])) continue;
            StateOwner owner;
            Player_GetStateOwner(p, &owner);
            // The target gets p's state owner before changeState, so it already holds that owner
            // when the new state number is applied.
            Player_SetCustomState(t.target, &owner);
            int value = SC_EvalI(p, &c->e[0]);
            if (value < 0) {
                SC_Warn(p, c, "attempted targetstate to negative");
                // A negative number does not cancel the change: the target goes to state 0.
                value = 0;
            }
            SCtrl_PlayerCalls()->changeState(value, t.target);
        }
        return 0;
    case SCT_TARGETPOWERADD:
        for (TargetEntry &t : p->targets) {
            if (!Selected(p, t, &c->e[2])) continue;
            int v = SC_EvalI(p, &c->e[0]);
            PlayerRec *tg = t.target;
            // The sum is made in unsigned arithmetic because signed overflow is undefined in C++;
            // a target without a power value counts as 0.
            SCtrl_PlayerCalls()->setPower(tg,
                                          (int32_t)((uint32_t)(tg->power ? *tg->power : 0) + (uint32_t)v));
        }
        return 0;
    case SCT_TARGETLIFEADD:
        for (TargetEntry &t : p->targets) {
            if (!Selected(p, t, &c->e[5])) continue;
            int v = SC_EvalI(p, &c->e[0]);
            int kill = SC_EvalI(p, &c->e[1]);
            int absolute = SC_EvalI(p, &c->e[2]);
            SCtrl_PlayerCalls()->lifeAdd(t.target, v, kill, absolute); // the value as given
        }
        return 0;
    case SCT_TARGETVELSET:
    case SCT_TARGETVELADD:
        for (TargetEntry &t : p->targets) {
            if (!Selected(p, t, &c->e[2])) continue;
            PlayerRec *tg = t.target;
            float x = SC_EvalF(p, &c->e[3]);
            float y = SC_EvalF(p, &c->e[4]);
            bool add = c->type == SCT_TARGETVELADD;
            if (x != PARAM_NOVALUE_FLOAT) {
                // x is measured along the target's own facing: -4 on a target facing -1 gives 4
                // before conversion.
                double v = SCtrl_PlayerCalls()->localToGame(p, (double)x * tg->facing);
                tg->vel.x = add ? tg->vel.x + v : v;
            }
            if (y != PARAM_NOVALUE_FLOAT) {
                double v = SCtrl_PlayerCalls()->localToGame(p, y);
                tg->vel.y = add ? tg->vel.y + v : v;
            }
        }
        return 0;
    case SCT_TARGETFACING:
        for (TargetEntry &t : p->targets) {
            // Passing true lets this controller turn guarding targets too.
            if (!Selected(p, t, &c->e[2], true)) continue;
            int v = SC_EvalI(p, &c->e[0]);
            // A positive value makes the target face the same way as p, a negative one the
            // opposite way, and 0 never turns it.
            if ((v > 0 && t.target->facing != p->facing) || (v < 0 && t.target->facing == p->facing))
                SCtrl_PlayerCalls()->turn(t.target);
        }
        return 0;
    case SCT_TARGETDROP:
        DoTargetDrop(p, c);
        return 0;
    default:
        return 0;
    }
}
