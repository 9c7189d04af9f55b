// The changes of state, animation and facing (see player.h); the player's tick that runs its
// states is the state runner's (sctrl/staterun.cpp).
#include <cstring>

#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerint.h"
#include "engine/graphics/anim.h"
#include "engine/support/log.h"
#include "engine/statelang/statedef.h"

// ---------------------------------------------------------------- state and animation

namespace {

// State 0 always counts as existing, so a character without it can still be sent there without a
// warning.
bool StateExists(PlayerRec *p, int state) {
    return state == 0 || State_Find(Player_StateTable(p), state) != nullptr;
}

void SetAction(PlayerRec *p, int action, bool warn) {
    int ok = p->animInst && AnimInst_SetAction(p->animInst, action);
    // invalidAnim follows the latest change: a failed one sets it, also when the player has no
    // animation at all, and the next good one clears it.
    p->invalidAnim = !ok;
    if (ok) {
        AnimInst_Restart(p->animInst);
        AnimInst_FindElement(p->animInst);
    } else if (warn) {
        WarnPlayerf(p, "Changed to invalid action %i", action);
    }
}

void SetActionElem(PlayerRec *p, int action, int element) {
    int hasAction = p->animInst && AnimInst_SetAction(p->animInst, action);
    // Elements are numbered from 1 for the caller and from 0 inside, so element 1 becomes 0. The
    // two warnings tell a missing action from a missing element.
    int ok = hasAction && AnimInst_SetElement(p->animInst, element - 1);
    p->invalidAnim = !ok;
    if (!hasAction)
        WarnPlayerf(p, "Changed to invalid action %i", action);
    else if (!ok)
        WarnPlayerf(p, "Changed to invalid animelem %i within action %i", element, action);
}

// Has to run before the action is set, since the action number is looked up in the set the
// animation points to at that time.
void UseOwnAnims(PlayerRec *p) {
    if (p->animInst) p->animInst->set = p->chr ? p->chr->anims : p->anims;
    p->anim2 = 0;
}

void UseAnim2(PlayerRec *p) {
    bool custom = p->customOwner >= 0;
    if (!custom) WarnPlayer(p, "used Anim2 outside of custom state");
    // Outside a custom state, or when the state's owner brought no animations, this falls back to
    // the player's own set. anim2 is set to 1 even then.
    if (p->animInst)
        p->animInst->set = custom && p->customAnims ? p->customAnims : p->chr ? p->chr->anims : p->anims;
    p->anim2 = 1;
}

} // namespace

// Unlike Player_ChangeState, leaves prevstateno alone and reports nothing to the caller.
void Player_EnterDirect(PlayerRec *p, int state) {
    int from = p->stateno;
    p->stateno = state;
    p->stateTime = 0;
    if (!StateExists(p, state)) WarnPlayerf(p, "changed to invalid state %i (from state %i)", state, from);
}

int Player_ChangeState(int state, PlayerRec *p) {
    int from = p->stateno;
    // An unknown state is still entered, with a warning and a result of 0. State_RunCurrent then
    // finds no definition and runs no controllers.
    int valid = StateExists(p, state);
    p->prevstateno = from;
    p->stateno = state;
    p->stateTime = 0;
    if (!valid) WarnPlayerf(p, "changed to invalid state %i (from state %i)", state, from);
    return valid;
}

void Player_ChangeAnim(PlayerRec *p, int action) {
    SetAction(p, action, true);
}

void Player_SetAnimAndElem(PlayerRec *p, int action, int element) {
    SetActionElem(p, action, element);
}

void Player_ChangeAnimSelf(PlayerRec *p, int action) {
    UseOwnAnims(p);
    SetAction(p, action, true);
}

void Player_ChangeAnimElem(PlayerRec *p, int action, int element) {
    UseOwnAnims(p);
    SetActionElem(p, action, element);
}

void Player_ChangeAnim2(PlayerRec *p, int action) {
    UseAnim2(p);
    SetAction(p, action, true);
}

void Player_ChangeAnim2Elem(PlayerRec *p, int action, int element) {
    UseAnim2(p);
    SetActionElem(p, action, element);
}

void Player_Turn(PlayerRec *p) {
    p->facing = -p->facing;
    Player_SyncInputFacing(p);
}

void Player_TurnToEnemy(PlayerRec *p, PlayerRec *enemy) {
    if (!enemy) return;
    // Up to and including the Fight phase only a player with control turns by itself; in later
    // phases control is not needed.
    if (!p->ctrl && p->fight->round->state <= RoundPhase::Fight) return;
    // Positive means the enemy is behind: at x 100 with facing 1, an enemy at 40 gives 60 and a
    // turn, one at 160 gives -60 and none. Standing on the same spot does not turn.
    if ((p->pos.x - enemy->pos.x) * p->facing <= 0 || p->specialFlags[ASSERT_NOAUTOTURN]) return;
    p->facing = -p->facing;
    Player_SyncInputFacing(p);
    if (p->stateType == StateType::Stand)
        SetAction(p, 5, false);
    else if (p->stateType == StateType::Crouch)
        SetAction(p, 6, false);
}

void Player_ReleaseTargets(PlayerRec *p, PlayerRec *except) {
    for (TargetEntry &e : p->targets) {
        PlayerRec *t = e.target;
        if (!t || t == except) continue;
        if (t->kind == PlayerKind::Root && e.bindTimePrev != 0) {
            // The custom state goes first, so that state 5050 is looked up in the target's own
            // states and not in those of the player letting go.
            Player_ClearCustomState(t);
            Player_EnterDirect(t, 5050);
        }
        // The entry is emptied even when the target was not bound; only the one passed as except
        // is kept.
        std::memset(&e, 0, sizeof e);
    }
}

// ---------------------------------------------------------------- custom states

void Player_SetCustomState(PlayerRec *p, const StateOwner *owner) {
    p->customOwner = owner->playerNo;
    p->customStates = owner->states;
    p->customChar = owner->chr;
    p->customAnims = owner->anims;
    // The alreadyHit marks belong to the states of one character, so they are wiped when the new
    // owner's character differs and kept when it is the same.
    if (owner->chr != p->hitFlagsChar) {
        memset(p->alreadyHit, 0, sizeof p->alreadyHit);
        p->hitFlagsChar = owner->chr;
    }
}

void Player_ClearCustomState(PlayerRec *p) {
    // Must come before customChar is cleared below, as the comparison needs it.
    if (p->customChar && p->hitFlagsChar == p->customChar) {
        memset(p->alreadyHit, 0, sizeof p->alreadyHit);
        p->hitFlagsChar = p->chr;
    }
    p->customOwner = -1;
    p->customStates = nullptr;
    p->customChar = nullptr;
    p->customAnims = nullptr;
}

void Player_GetStateOwner(PlayerRec *p, StateOwner *out) {
    // customOwner decides everywhere whether custom states apply; -1 means the player runs its
    // own, and the owner reported is the player itself.
    if (p->customOwner >= 0) {
        out->playerNo = p->customOwner;
        out->states = p->customStates;
        out->chr = p->customChar;
        out->anims = p->customAnims;
    } else {
        out->playerNo = p->index;
        out->states = p->ownStates;
        out->chr = p->chr;
        out->anims = p->anims;
    }
}

StateTable *Player_StateTable(PlayerRec *p) {
    return p->customOwner >= 0 ? p->customStates : p->ownStates;
}
