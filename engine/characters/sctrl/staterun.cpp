// The state runner: a player's current state and the special states run for it each tick,
// with the players each of its controllers acts on (see sctrl.h), and the player's tick that
// runs them with what the engine itself does around the states.
#include <cmath>
#include <cstring>

#include "engine/audio/sound.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerint.h"
#include "engine/graphics/anim.h"
#include "engine/support/log.h"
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
    FightRec *w = p->fight;
    out->p2 = Trig_P2(p);
    out->powerOwner = p;
    // Without gameTypeM a side shares one power owner: a player on side 2 uses whoever sits in
    // slot 2. If that slot is empty, or the side is outside 1 to 2, the player keeps its own
    // power.
    if (!w->gameTypeM && p->teamSide >= 1 && p->teamSide <= 2 && FightRec_SlotPlayer(w, p->teamSide))
        out->powerOwner = FightRec_SlotPlayer(w, p->teamSide);
    if (p->kind == PlayerKind::Root && p->slot >= 1 && p->slot <= 4) {
        // Partners sit two slots apart: slot 1 pairs with 3 and slot 2 with 4. Slots beyond 4, and
        // players that are not Root, get no partner.
        int other = p->slot <= 2 ? p->slot + 2 : p->slot - 2;
        PlayerRec *q = FightRec_SlotPlayer(w, other);
        if (q && q != p) out->partner = q;
    }
    if (p->kind == PlayerKind::Helper) {
        PlayerRec *par = p->parent;
        // The parent counts only while its record is enabled and still carries the id the helper
        // stored. Otherwise out->parent stays null from the memset, while root is handed over
        // unchecked.
        if (par && par->id == p->parentId && par->enabled) out->parent = par;
        out->root = p->root;
    }
}

// ---------------------------------------------------------------- running

namespace {

// Stands in for ApplyEntry on the first tick of a state that has no definition, so the hit counts
// and contact of the previous state do not linger.
void ClearHitInfo(PlayerRec *p) {
    p->hitCount = 0;
    p->uniqHitCount = 0;
    p->moveContact = 0;
    p->moveContactTime = 0;
    p->hitDef.attr = 0;
    hitphase::SyncView(p);
}

// Applies the statedef parameters once, at stateTime 0 and outside hit pause. The order matters:
// the facep2 turn comes before velset, because the x velocity is multiplied by the facing.
void ApplyEntry(PlayerRec *p, StateDef *def, PlayerRelations *rel, int number) {
    // A nonzero persist value carries the old data into the new state; zero clears it. The three
    // persist parameters act independently of each other.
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
    // Zeroed counters let each controller of the new state be tested at once. The count is checked
    // against STATE_MAX_CONTROLLERS first because it sets how many bytes are cleared.
    memset(p->ctrlPersist, 0, (size_t)count);
    if (def->type != StateType::Unchanged) p->stateType = def->type;
    if (def->movetype != MoveType::Unchanged) p->moveType = def->movetype;
    if (def->physics != Physics::Unchanged) p->physics = def->physics;
    // The turn happens only when p2 exists, facep2 is nonzero and the signed distance is negative.
    if (rel->p2 && Expr_EvalInt(p, &def->facep2, 1) && Player_DistX(p, rel->p2) < 0) {
        p->facing = -p->facing;
        Player_SyncInputFacing(p);
    }
    // Here -1 means the parameter was not given and leaves the juggle points alone; anything lower
    // is refused with a warning.
    int juggle = SC_EvalI(p, &def->juggle);
    if (juggle < -1)
        SL_Warn(p, "Illegal juggle points");
    else if (juggle != -1)
        p->hitDef.juggle = juggle;
    if (!hitdefPersist) p->hitDef.guardDist = p->consts.v[CONST_SIZE_ATTACK_DIST].i;
    // Called once the hitDef fields above have their final values for this entry, as ClearHitInfo
    // does after its own changes.
    hitphase::SyncView(p);
    // The two components are independent: one without a value keeps the velocity the player
    // brought along. A positive x means forward, so 4 becomes -4 when facing is -1 and the local
    // scale is 1.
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
    // Below -1 warns and changes nothing, above 1 warns but still gives control, and -1 keeps the
    // control the player had.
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
        // The power goes to the side's shared owner found by Player_BuildRelations, not
        // necessarily to p. SatAdd keeps a huge poweradd from wrapping around, and an owner
        // without a power value counts from 0.
        PlayerRec *o = rel->powerOwner ? rel->powerOwner : p;
        Player_SetPower(o, SatAdd(o->power ? *o->power : 0, power));
    }
}

// During a hit pause only controllers marked ignorehitpause may run. It reads hitPauseTime anew
// for each controller, so a change made by one controller affects those after it.
inline bool HeldByHitPause(const PlayerRec *p, const StateController *c) {
    return p->hitPauseTime > 0 && !c->ignorehitpause;
}

} // namespace

// Runs the controllers of the current state in slot order. A result of 1 means a controller
// changed the state and the caller must call again to run the new one in the same tick; 0 ends the
// round.
int State_RunCurrent(PlayerRec *p) {
    PlayerRelations rel;
    Player_BuildRelations(&rel, p);
    int number = p->stateno;
    StateDef *def = State_Find(Player_StateTable(p), number);
    bool inHitPause = p->hitPauseTime > 0;
    if (!def) {
        if (!inHitPause) {
            p->stateExists = 0;
            // A missing state is not an error here: the player just runs no controllers. The hit
            // data is cleared only on the state's first tick and never during a hit pause.
            if (p->stateTime == 0) ClearHitInfo(p);
        }
        return 0;
    }
    if (!inHitPause) {
        p->stateExists = 1;
        // Entry parameters wait while a hit pause lasts, since stateTime does not advance during
        // it and is still 0 when the pause ends.
        if (p->stateTime == 0) ApplyEntry(p, def, &rel, number);
    }
    SlotArray *ctrls = def->controllers;
    int count = ctrls->capacity;
    // ctrlPersist is indexed by the controller's slot, so the loop must stop at the limit even on
    // ticks when ApplyEntry did not run its check.
    if (count > STATE_MAX_CONTROLLERS) count = STATE_MAX_CONTROLLERS;
    for (int i = 0; i < count; i++) {
        StateController *c = (StateController *)SlotArray_At(ctrls, i);
        if (!ctrls->slots[i].used) continue;
        // Skipping here also leaves the persist counter untouched, so a hit pause does not use up
        // the waiting time of a held controller.
        if (HeldByHitPause(p, c)) continue;
        int r = 0;
        uint8_t counter = (uint8_t)p->ctrlPersist[i];
        if (counter == 0) {
            // Reset before each trigger test so that a match left by an earlier controller is not
            // taken for one of this controller.
            p->matchedCmds[0] = -1;
            if (TrigGroups_Test(c->triggers, p, c->groupCount)) {
                // The counter says how many ticks to wait. With persistent 3 it is set to 3 and
                // lowered to 2 below, then 1, then 0, so the triggers are tested again on the
                // third tick after. With persistent 0 it is set to 1 and never lowered, so the
                // controller runs once until the state is entered again.
                p->ctrlPersist[i] = (int8_t)(uint8_t)(c->persistent < 1 ? 1 : c->persistent);
                r = SCtrl_Run(p, c, &rel);
                // Tested before the state change: when both bits are set the result is 0, and no
                // further controller runs for this player.
                if (r & SCTRL_DESTROYED) return 0;
                if (r & SCTRL_STATE_CHANGED) return 1;
            }
        }
        if (c->persistent > 0) {
            // A counter already at 0 wraps to 255 on the subtraction, and the test for 128 and up
            // turns it back into 0. Controllers whose triggers failed therefore stay ready.
            uint8_t v = (uint8_t)((uint8_t)p->ctrlPersist[i] - 1);
            p->ctrlPersist[i] = (int8_t)(v >= 128 ? 0 : v);
        }
        if (r & SCTRL_STOP) break;
    }
    return 0;
}

// Bit 1 of flags picks the player's own states over the table in use, bit 2 allows the run outside
// custom states and bit 4 allows it inside them. Unlike State_RunCurrent it applies no entry
// parameters and keeps no persist counters, so a controller whose triggers hold runs every time.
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

// ---------------------------------------------------------------- the tick

namespace {

float ConstF(const PlayerRec *p, int i) {
    return p->consts.v[i].f;
}
int ConstI(const PlayerRec *p, int i) {
    return p->consts.v[i].i;
}

float BaseDefence(const PlayerRec *p) {
    int d = ConstI(p, CONST_DATA_DEFENCE);
    return d ? 100.0f / (float)d : 1.0f;
}

// Gives -1 when there is no animation, set or current action to measure. Callers must test for
// that before comparing it with stateTime.
int ActionLength(const PlayerRec *p) {
    const AnimInst *a = p->animInst;
    if (!a || !a->set || !a->set->actions || !a->cur) return -1;
    const AnimAction *act = (const AnimAction *)SlotArray_At(a->set->actions, a->actionSlot);
    return act ? act->totalTicks : -1;
}

void ClearAttacker(PlayerRec *p) {
    p->ghv.chainid = 0;
    p->ghv.lastAttacker = nullptr;
    p->ghv.lastHitAttr = 0;
}

// The factor scales the character's own sound volume: the KO itself plays at 1.0 and the echoes at
// 0.5 and 0.25. Players without character data make no sound.
void PlayKOSound(PlayerRec *p, double volumeFactor) {
    if (!p->chr) return;
    GameSnd_PlayPanned(p->fight, 11, p->chr->sounds, p->drawPersist.offsetX, 0,
                       p->chr->soundVolume * volumeFactor);
}

// Whether the holder still holds p by a target bind.
bool StillBound(PlayerRec *p, PlayerRec *holder) {
    // The holder must already have run in this tick, because lastRunTick is written at the end of
    // its tick. Its bind step has then lowered bindTime, so the value saved before, bindTimePrev,
    // is the one to test: a bind of 1 still holds for this tick.
    if (!Player_IsEnabled(holder) || holder->lastRunTick != p->fight->tick) return false;
    for (const TargetEntry &e : holder->targets)
        if (e.target == p && e.bindTimePrev != 0) return true;
    return false;
}

// Step 12: what the engine itself does in some states. 1 when the current state must run
// again (a state was entered).
bool BuiltIn(PlayerRec *p) {
    switch (p->stateno) {
    case 40:
        // Air jumps are refilled once, on the first tick of state 40, not on landing.
        if (p->stateTime == 0) p->airJumps = ConstI(p, CONST_MOVEMENT_AIRJUMP_NUM);
        break;
    case 120:
    case 150:
    case 151:
    case 152:
    case 153:
    case 154:
    case 155:
        p->guarding = 1;
        break;
    case 130:
    case 131:
    case 132:
        p->guarding = 1;
        p->defenceMul = BaseDefence(p);
        break;
    case 140: {
        p->guarding = 1;
        p->defenceMul = BaseDefence(p);
        int length = ActionLength(p);
        // Stays in the state until its animation has played through: a length of 12 ends it at
        // stateTime 12. Without a measurable animation the engine never ends it.
        if (length < 0 || p->stateTime < length) break;
        ClearAttacker(p);
        if (p->stateType == StateType::Crouch) {
            Player_ChangeState(11, p);
        } else if (p->stateType == StateType::Air) {
            Player_ChangeState(51, p);
        } else {
            // Does by hand what Player_ChangeState does. That function treats state 0 as existing
            // in any case, so no check is lost.
            p->prevstateno = p->stateno;
            p->stateno = 0;
            p->stateTime = 0;
        }
        return true;
    }
    case 5070:
        if (p->stateTime == 0) {
            p->ghv.fallcount++;
            // Multiplied once per fall, and the factors pile up over several falls until the
            // defence is set back to its base, for example in state 5120 or on leaving
            // MoveType::Hit.
            p->defenceMul *= ConstF(p, CONST_DATA_FALL_DEFENCE_MUL);
        }
        break;
    case 5100:
        if (p->stateTime == 0) {
            // Must come before the count goes up: the first fall keeps the whole recovery time,
            // while a player with fallcount 1 and 60 ticks left goes down to 30.
            if (p->ghv.fallcount > 0) p->ghv.recovertime /= 2;
            p->ghv.fallcount++;
            p->defenceMul *= ConstF(p, CONST_DATA_FALL_DEFENCE_MUL);
        }
        break;
    case 5110:
        if (p->ghv.recovertime > 0) p->ghv.recovertime--;
        // A dead player never gets up this way, and the stateTime test keeps a living one down for
        // at least the entry tick. The recovery time is refilled before the change, ready for the
        // next fall.
        if (p->ghv.recovertime <= 0 && p->alive && p->stateTime > 0) {
            p->ghv.recovertime = ConstI(p, CONST_DATA_LIEDOWN_TIME);
            Player_ChangeState(5120, p);
            return true;
        }
        break;
    case 5120:
        if (p->stateTime == 0) p->defenceMul = BaseDefence(p);
        ClearAttacker(p);
        break;
    case 5200:
    case 5210:
        if (p->stateTime == 0) p->defenceMul = BaseDefence(p);
        break;
    default:
        break;
    }
    return false;
}

// Steps 10-15. 1 when the current state must run again (a state was entered).
bool AfterState(PlayerRec *p, bool pre10) {
    FightRec *w = p->fight;
    // 10. Damage of a hit, or the get-hit data cleared.
    if (p->moveType == MoveType::Hit) {
        // The offset is zeroed once added, since AfterState can run several times in one tick and
        // would otherwise shift the player again.
        if (p->ghv.xoff != 0) {
            p->pos.x += p->ghv.xoff;
            p->ghv.xoff = 0;
        }
        if (p->ghv.yoff != 0) {
            p->pos.y += p->ghv.yoff;
            p->ghv.yoff = 0;
        }
        if (p->ghv.hitshaketime > 0) p->ghv.hitshaketime--;
        // In the PreOver phase, once overMark reaches overHitTime, players still alive lose no
        // more life; the damage is dropped below.
        if (!(w->round->state == RoundPhase::PreOver && p->alive && w->round->overMark >= w->overHitTime)) {
            int life = SatSub(p->life, p->ghv.damage);
            // Held between 0 and lifeMax: life 30 with damage 50 gives 0, or 1 when the round has
            // noKO.
            life = life < 0 ? 0 : life > p->lifeMax ? p->lifeMax : life;
            if (w->round->noKO && life == 0) life = 1;
            p->life = life;
        }
        // Cleared even when it was not applied, so a second pass in this tick, or a later tick,
        // cannot take the same damage again.
        p->ghv.damage = 0;
    } else {
        p->ghv.damage = 0;
        ClearAttacker(p);
        p->ghv.fall = 0;
        // Outside MoveType::Hit the get-hit data goes back to its defaults on every tick that is
        // not paused, so each new combo starts with a full recovery time and no falls counted.
        p->ghv.recovertime = ConstI(p, CONST_DATA_LIEDOWN_TIME);
        p->ghv.fallcount = 0;
        p->ghv.hitshaketime = 0;
        p->ghv.fallEnvshakeTime = 0;
        p->ghv.fallKill = 1;
        p->defenceMul = BaseDefence(p);
    }
    // 11. Pending facing.
    if (p->pendingFacing && p->pendingFacing != p->facing) {
        p->facing = -p->facing;
        Player_SyncInputFacing(p);
    }
    p->pendingFacing = 0;
    if (pre10 && p->specialFlags[ASSERT_INVISIBLE]) p->visible = 0;
    // 12.
    if (BuiltIn(p)) return true;
    // 13. Velocity (PosFreeze holds the position of this tick).
    if (p->boundNoMove < 1) {
        // Position and velocity carry their own scales. With vel.scale 2 and pos.scale 1, a
        // velocity of 3 moves the player by 6. A zero position scale falls back to 1.0 rather than
        // dividing by zero.
        double f = p->pos.scale != 0 ? p->vel.scale / p->pos.scale : 1.0;
        if (!p->posFreeze) {
            p->pos.x += p->vel.x * f;
            p->pos.y += p->vel.y * f;
            p->pos.z += p->vel.z * f;
        }
    } else {
        // The holder's bind step sets this to at least 1, so a bound target skips its own velocity
        // for one tick and stays where it was placed.
        p->boundNoMove--;
    }
    // 14. Slide velocity.
    if (p->slideTime != 0 && w->round->pauseIndex != 1) {
        double f = p->pos.scale != 0 ? p->slideVel.scale / p->pos.scale : 1.0;
        if (!p->posFreeze) {
            p->pos.x += p->slideVel.x * f;
            p->pos.y += p->slideVel.y * f;
        }
        p->slideVel.x = (float)p->slideVel.x * p->slideMulX;
        p->slideVel.y = (float)p->slideVel.y * p->slideMulY;
        // Only the x speed decides. From 4 with a multiplier of 0.5 and a threshold of 1, the
        // slide moves by 4, 2 and 1, then drops to 0.5 and stops if its time has not run out
        // before.
        if (std::fabs(p->slideVel.x) < p->slideThreshold) p->slideTime = 0;
        if (p->slideTime > 0) p->slideTime--;
        if (p->slideTime == 0) p->slideVel = ScaledVec_Make2D(0, 0);
    }
    // 15. Physics.
    switch (p->physics) {
    case Physics::Stand: {
        p->vel.x *= ConstF(p, CONST_MOVEMENT_STAND_FRICTION);
        // The cutoff grows with the game width in whole steps: 1 at 320 and 4 at 1280. Below 320
        // it is 0 and friction alone slows the player. Crouching has no such cutoff.
        float threshold = (float)((int)Players_GameWidth(p->fight) / 320);
        if (std::fabs(p->vel.x) < threshold) p->vel.x = 0;
        break;
    }
    case Physics::Crouch:
        p->vel.x *= ConstF(p, CONST_MOVEMENT_CROUCH_FRICTION);
        break;
    case Physics::Air:
        p->vel.y += ConstF(p, CONST_MOVEMENT_YACCEL) * Players_OwnScale(p);
        // Positive y points down and the ground is at 0, so this is a landing while falling. State
        // 105 is left out and may pass ground level without being sent to state 52.
        if (p->stateno != 105 && p->vel.y > 0 && p->pos.y >= 0) {
            // Player_EnterDirect leaves prevstateno as it was, so state 52 still sees the state
            // before the jump state there.
            Player_EnterDirect(p, 52);
            if (pre10) p->drawOffset.x = 0;
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

[[noreturn]] void StuckInLoop(PlayerRec *p) {
    // The 2500 printed here repeats the loop limit in Player_RunStateMachine; the two have to be
    // changed together.
    ErrorPrintf("State machine stuck in loop (stopped after %i loops): %i for %s\n"
                "Check your states for infinite ChangeState loops.\n",
                2500, p->stateno, p->chr ? p->chr->name : p->name);
    FatalErrorExit();
}

// Steps 16-20.
void Counters(PlayerRec *p) {
    FightRec *w = p->fight;
    const bool noKoSound = w->specialFlags[ASSERT_NOKOSND] != 0;
    // 16. KO.
    if (p->life <= 0 && p->alive && !w->specialFlags[ASSERT_NOKO]) {
        if (!noKoSound) {
            Sound_Stop(p->index + 1000);
            PlayKOSound(p, 1.0);
        }
        p->alive = 0;
        p->koTime = 0;
        p->ctrl = 0;
        // A player that dies outside a hit, for example from a controller taking life, is thrown
        // into the falling state 5030 with a velocity scaled to the game width. One already being
        // hit keeps its own fall.
        if (p->moveType != MoveType::Hit) {
            Player_ChangeState(5030, p);
            p->ghv.xvel = (float)Players_Per320(p->fight, -2.8);
            p->ghv.yvel = (float)Players_Per320(p->fight, -3.5);
            p->ghv.fall = 1;
        }
        Player_ReleaseTargets(p, nullptr);
        Explod_RemoveOnGetHit(w->explods, p->id);
    }
    // 17. Dead.
    if (!p->alive) {
        // koTime was set to 0 above, so it reads 1 on the tick of the KO itself and the first echo
        // comes 19 ticks later.
        p->koTime++;
        if (ConstI(p, CONST_DATA_KO_ECHO) && !noKoSound) {
            if (p->koTime == 20) PlayKOSound(p, 0.5);
            if (p->koTime == 50) PlayKOSound(p, 0.25);
        }
        if (p->kind == PlayerKind::Root && p->teamSide >= 1 && p->teamSide <= 2 &&
            FightRec_SlotPlayer(w, p->teamSide) && FightRec_SlotPlayer(w, p->teamSide + 2)) {
            // Step 5 sets these fields back to 1 every tick, so they have to be cleared again on
            // each tick the player is dead. It applies only when both slots of the side are
            // filled.
            p->playerPush = 0;
            if (p->stateno == 5150 && p->stateTime >= 10)
                p->screenBound = p->moveCameraX = p->moveCameraY = 0;
        }
    }
    // 18. HitBy slots.
    for (int k = 0; k < 2; k++) {
        // A slot whose time reaches 0 keeps its attributes until the next unpaused tick, which
        // sets them to 4095. A negative time is never touched, so that slot lasts.
        if (p->ghv.hitByTime[k] == 0)
            p->ghv.hitByAttr[k] = 4095;
        else if (p->ghv.hitByTime[k] > 0)
            p->ghv.hitByTime[k]--;
    }
    // 19. Blinking out while lying dead.
    if (w->gameTypeM && p->stateno == 5150) {
        // The flicker gets faster and then sparser: four ticks on and four off from 60, two and
        // two from 90, one in four from 120, one in eight from 150, and hidden for good from 180.
        int t = p->stateTime;
        if (t >= 60 && t < 90)
            p->visible = (t & 4) != 0;
        else if (t >= 90 && t < 120)
            p->visible = (t & 2) != 0;
        else if (t >= 120 && t < 150)
            p->visible = (t & 3) == 1;
        else if (t >= 150 && t < 180)
            p->visible = (t & 7) == 1;
        else if (t >= 180)
            p->visible = 0;
    }
    // 20. Counters.
    p->stateTime++;
    p->idleTime = p->moveType == MoveType::Idle ? p->idleTime + 1 : 0;
    if (w->rules->mode == MatchMode::Training) {
        if (p->stateno == 5150 && p->stateTime >= 90) {
            p->stateno = 5120;
            p->stateTime = -1;
            Player_SetLife(p->lifeMax, p);
            p->alive = 1;
            p->ghv.xveladd = p->ghv.yveladd = 0;
        }
        // Any tick outside MoveType::Idle sets idleTime back to 0, so power is refilled only after
        // 31 idle ticks in a row and life after 61.
        if (p->idleTime > 30 && p->power && p->powerMax) Player_SetPower(p, *p->powerMax);
        if (p->idleTime > 60) Player_SetLife(p->lifeMax, p);
    }
    if (p->moveContact) p->moveContactTime++;
    // The hit time starts running only once the shake is over, and it comes to rest at -1, not 0.
    if (p->ghv.hittime >= 0 && p->ghv.hitshaketime <= 0) p->ghv.hittime--;
    if (p->ghv.fall && p->moveType == MoveType::Hit) p->ghv.fallTime++;
    p->ticksSinceHit = p->moveType == MoveType::Hit ? 0 : p->ticksSinceHit + 1;
    int k = w->round->pauseIndex;
    // Only the allowance of the pause now in force is used up. With no pause of index 0 or 1,
    // being hit takes away both.
    if (k == 0 || k == 1) {
        if (p->pauseMoveTime[k] > 0) p->pauseMoveTime[k]--;
    } else if (p->moveType == MoveType::Hit) {
        p->pauseMoveTime[0] = p->pauseMoveTime[1] = 0;
    }
    p->projContactTime++;
}

} // namespace

void Player_RunStateMachine(PlayerRec *p) {
    FightRec *w = p->fight;
    // 1.
    if (p->held) return;
    // 2. Hit pause.
    if (p->ghv.hitshaketime > 0) p->hitPauseTime = p->pendingHitPause = 0;
    // A pause requested during a tick takes effect at the start of the next one. The line before
    // drops both values while the player is still shaking from a hit.
    if (p->pendingHitPause > 0) {
        p->hitPauseTime = p->pendingHitPause;
        p->pendingHitPause = 0;
    }
    // Sampled once so that a pause set by a controller further down does not skip the engine's
    // steps for the rest of this tick.
    const bool inPause = p->hitPauseTime > 0;
    p->inHitPause = inPause ? 1 : 0;
    const bool pre10 = p->chr && p->chr->tarkoversion < TK_VERSION_1_0;
    // 3. Hit overrides.
    for (HitOverrideSlot &o : p->hitOverride) {
        // A time of -1 never runs out. Any other slot loses one tick here, before the states run,
        // and turns inactive when it falls below 1.
        if (!o.active || o.time == -1) continue;
        o.time--;
        if (o.time < 1) o.active = 0;
    }
    // 4. Bound by another player.
    if (p->ghv.boundBy && !StillBound(p, p->ghv.boundBy)) p->ghv.boundBy = nullptr;
    // 5. Per-tick reset.
    if (!(pre10 && inPause)) {
        // Controllers that change these must do so every tick, because they start again from here.
        // Characters older than 1.0 keep the values of the previous tick during a hit pause.
        p->screenBound = p->moveCameraX = p->moveCameraY = p->playerPush = 1;
        DrawParams_Init(&p->drawTick);
        p->drawTick.partMask = 0;
        p->edgeWidthFront = p->edgeWidthBack = p->bodyWidthFront = p->bodyWidthBack = 0;
        p->visible = 1;
        p->posFreeze = 0;
        p->drawOffset = ScaledVec_Make2D(0, 0);
        // Helpers with a helperType other than 1 start each tick free of the screen edges and
        // camera and push nobody.
        if (p->kind == PlayerKind::Helper && p->helperType != 1)
            p->screenBound = p->moveCameraX = p->moveCameraY = p->playerPush = 0;
        p->posStart = p->pos;
    }
    // 6. Special states.
    if (p->kind == PlayerKind::Root || p->helperType == 1) {
        // All three special states come from the player's own table, even in custom states. Flags
        // 3 stop -3 and -1 while the player is in a custom state; flags 7 let -2 run there too.
        State_RunSpecial(p, -3, 3);
        State_RunSpecial(p, -2, 7);
    }
    if (!p->noCommandState) State_RunSpecial(p, -1, 3);
    // 7-15; a state entered by the engine runs the current state again.
    int loops = 0;
    // Controllers and engine take turns: whenever AfterState enters a state, that state runs in
    // the same tick. In a hit pause the engine's part is skipped and the loop ends after one
    // round.
    for (;;) {
        while (State_RunCurrent(p)) {
            // The count covers the whole tick and does not start over when the engine enters a
            // state.
            if (loops > 2500) StuckInLoop(p);
            loops++;
            if (w->quitRequested) break;
        }
        if (p->specialFlags[ASSERT_INVISIBLE]) p->visible = 0;
        if (inPause || !AfterState(p, pre10)) break;
    }
    // 16-20.
    if (!inPause) Counters(p);
    // 21. Draw offset.
    if (!(pre10 && inPause)) {
        // Needs the same condition as the reset in step 5. Without it, an older character in a hit
        // pause would add its constant offset again each tick and drift away.
        p->drawOffset.x += Player_LocalToGame(p, ConstI(p, CONST_SIZE_DRAW_OFFSET_X)) * p->facing;
        p->drawOffset.y += Player_LocalToGame(p, ConstI(p, CONST_SIZE_DRAW_OFFSET_Y));
    }
    // 22. Stage, drawing.
    Player_ClampToStage(p);
    Player_UpdateDrawParams(p, 1);
    // 23. Target binds.
    for (TargetEntry &e : p->targets) {
        // Saved before the countdown below, because StillBound and Player_ReleaseTargets need to
        // know whether the bind held on this tick. A target that has left MoveType::Hit is not
        // moved and its bind time stands still.
        e.bindTimePrev = e.bindTime;
        PlayerRec *t = e.target;
        if (!t || t->moveType != MoveType::Hit || e.bindTime == 0) continue;
        // bindX counts forward from the holder: at x 100 with facing -1 and bindX 30, the target
        // is put at 70.
        t->pos.x = p->pos.x + p->facing * e.bindX;
        t->pos.y = p->pos.y + e.bindY;
        t->vel = p->vel;
        // Pending hit offsets are dropped, or step 10 of the target's tick would push it off the
        // position just given.
        t->ghv.xoff = t->ghv.yoff = 0;
        t->ghv.boundBy = p;
        if (t->boundNoMove < 1) t->boundNoMove = 1;
        if (e.bindTime > 0) e.bindTime--;
    }
    // 24.
    p->lastRunTick = w->tick;
}
