// The state runner: a player's current state and the special states run for it each tick,
// with the players each of its controllers acts on (see sctrl.h).
#include <cstring>

#include "engine/characters/sctrl/sctrl.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_report.h"
#include "engine/statelang/statedef.h"
#include "engine/support/satmath.h"
#include "engine/support/slotarray.h"

// ---------------------------------------------------------------- relations

void Player_BuildRelations(PlayerRelations *out, PlayerRec *p) {
    memset(out, 0, sizeof *out);
    const FightRec *w = g_Fight;
    out->p2 = Trig_P2(p);
    out->powerOwner = p;
    if (!w->gameTypeM && p->teamSide >= 1 && p->teamSide <= 2 && FightRec_SlotPlayer(w, p->teamSide))
        out->powerOwner = FightRec_SlotPlayer(w, p->teamSide);
    if (p->kind == 0 && p->slot >= 1 && p->slot <= 4) {
        int other = p->slot <= 2 ? p->slot + 2 : p->slot - 2;
        PlayerRec *q = FightRec_SlotPlayer(w, other);
        if (q && q != p) out->partner = q;
    }
    if (p->kind == 1) {
        PlayerRec *par = p->parent;
        if (par && par->id == p->parentId && par->enabled) out->parent = par;
        out->root = p->root;
    }
}

// ---------------------------------------------------------------- running

namespace {

void ClearHitInfo(PlayerRec *p) {
    p->hitCount = 0;
    p->uniqHitCount = 0;
    p->moveContact = 0;
    p->moveContactTime = 0;
    p->hitDef.attr = 0;
    hitphase::SyncView(p);
}

void ApplyEntry(PlayerRec *p, StateDef *def, PlayerRelations *rel, int number) {
    if (!Expr_EvalInt(p, &def->hitcountpersist, 1)) {
        p->hitCount = 0;
        p->uniqHitCount = 0;
    }
    if (!Expr_EvalInt(p, &def->movehitpersist, 1)) {
        p->moveContact = 0;
        p->moveContactTime = 0;
    }
    int hitdefPersist = Expr_EvalInt(p, &def->hitdefpersist, 1);
    if (!hitdefPersist) {
        p->hitDef.active = 0;
        p->hitDef.attr = 0;
    }
    if (def->sprprioritySet) p->sprPriority = SC_EvalI(p, &def->sprpriority);
    int count = def->controllers ? def->controllers->capacity : 0;
    if (count > STATE_MAX_CONTROLLERS)
        SL_Fatal("State %i can only have max of %i controllers\n", number, STATE_MAX_CONTROLLERS);
    memset(p->ctrlPersist, 0, (size_t)count);
    if (def->type != StateType::Unchanged) p->stateType = def->type;
    if (def->movetype != MoveType::Unchanged) p->moveType = def->movetype;
    if (def->physics != Physics::Unchanged) p->physics = def->physics;
    if (rel->p2 && Expr_EvalInt(p, &def->facep2, 1) && Player_DistX(p, rel->p2) < 0) {
        p->facing = -p->facing;
        Player_SyncInputFacing(p);
    }
    int juggle = SC_EvalI(p, &def->juggle);
    if (juggle < -1)
        SL_Warn(p, "Illegal juggle points");
    else if (juggle != -1)
        p->hitDef.juggle = juggle;
    if (!hitdefPersist) p->hitDef.guardDist = p->consts.v[CONST_SIZE_ATTACK_DIST].i;
    hitphase::SyncView(p);
    float vx = Expr_EvalFloat(p, &def->velset[0]);
    if (vx != PARAM_NOVALUE_FLOAT) p->vel.x = Player_LocalToGame(p, vx) * p->facing;
    float vy = Expr_EvalFloat(p, &def->velset[1]);
    if (vy != PARAM_NOVALUE_FLOAT) p->vel.y = Player_LocalToGame(p, vy);
    int anim = SC_EvalI(p, &def->anim);
    if (anim < -1) {
        SL_Warn(p, "illegal anim number");
    } else if (anim != -1) {
        p->anim2 = 0;
        Player_ChangeAnim(p, anim);
    }
    int ctrl = SC_EvalI(p, &def->ctrl);
    if (ctrl < -1) {
        SL_Warn(p, "ctrl in statedef should be 1 or 0");
    } else if (ctrl > 1) {
        SL_Warn(p, "ctrl in statedef should be 1 or 0");
        p->ctrl = 1;
    } else if (ctrl != -1) {
        p->ctrl = ctrl;
    }
    int power = SC_EvalI(p, &def->poweradd);
    if (power) {
        PlayerRec *o = rel->powerOwner ? rel->powerOwner : p;
        Player_SetPower(o, SatAdd(o->power ? *o->power : 0, power));
    }
}

inline bool HeldByHitPause(const PlayerRec *p, const StateController *c) {
    return p->hitPauseTime > 0 && !c->ignorehitpause;
}

} // namespace

int State_RunCurrent(PlayerRec *p) {
    PlayerRelations rel;
    Player_BuildRelations(&rel, p);
    int number = p->stateno;
    StateDef *def = State_Find(Player_StateTable(p), number);
    bool inHitPause = p->hitPauseTime > 0;
    if (!def) {
        if (!inHitPause) {
            p->stateExists = 0;
            if (p->stateTime == 0) ClearHitInfo(p);
        }
        return 0;
    }
    if (!inHitPause) {
        p->stateExists = 1;
        if (p->stateTime == 0) ApplyEntry(p, def, &rel, number);
    }
    SlotArray *ctrls = def->controllers;
    int count = ctrls->capacity;
    if (count > STATE_MAX_CONTROLLERS) count = STATE_MAX_CONTROLLERS;
    for (int i = 0; i < count; i++) {
        StateController *c = (StateController *)SlotArray_At(ctrls, i);
        if (!ctrls->slots[i].used) continue;
        if (HeldByHitPause(p, c)) continue;
        int r = 0;
        uint8_t counter = (uint8_t)p->ctrlPersist[i];
        if (counter == 0) {
            p->matchedCmds[0] = -1;
            if (TrigGroups_Test(c->triggers, p, c->groupCount)) {
                p->ctrlPersist[i] = (int8_t)(uint8_t)(c->persistent < 1 ? 1 : c->persistent);
                r = SCtrl_Run(p, c, &rel);
                if (r & SCTRL_DESTROYED) return 0;
                if (r & SCTRL_STATE_CHANGED) return 1;
            }
        }
        if (c->persistent > 0) {
            uint8_t v = (uint8_t)((uint8_t)p->ctrlPersist[i] - 1);
            p->ctrlPersist[i] = (int8_t)(v >= 128 ? 0 : v);
        }
        if (r & SCTRL_STOP) break;
    }
    return 0;
}

void State_RunSpecial(PlayerRec *p, int number, int flags) {
    PlayerRelations rel;
    Player_BuildRelations(&rel, p);
    bool custom = p->customOwner >= 0;
    StateTable *table = (flags & 1) ? p->ownStates : Player_StateTable(p);
    if (!table) return;
    if (custom && !(flags & 4)) return;
    if (!custom && !(flags & 2)) return;
    StateDef *def = State_Find(table, number);
    if (!def || !def->controllers) return;
    SlotArray *ctrls = def->controllers;
    for (int i = 0; i < ctrls->capacity; i++) {
        if (!ctrls->slots[i].used) continue;
        StateController *c = (StateController *)SlotArray_At(ctrls, i);
        if (HeldByHitPause(p, c)) continue;
        p->matchedCmds[0] = -1;
        if (!TrigGroups_Test(c->triggers, p, c->groupCount)) continue;
        int r = SCtrl_Run(p, c, &rel);
        if (r & (SCTRL_STOP | SCTRL_DESTROYED)) break;
    }
}
