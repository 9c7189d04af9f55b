// What the engine around the match changes of the match's players, each change by its name (see
// match.h): the console's and the scripts' changes. The engine reads the players through the
// read-only player table (Match_Players) and changes them only here.
#include <cstring>

#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprite.h"
#include "engine/match/match.h"
#include "engine/match/matchstate.h"
#include "engine/records/playerrec.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"

namespace {

// The active player of a table index, or null.
PlayerRec *Active(MatchState *ms, int index) {
    // The range is checked before the table is read. A bad index, an empty slot and a disabled
    // player all come back as null, which the functions below take as nothing to do.
    if (index < 0 || index >= PLAYER_TABLE_SLOTS) return nullptr;
    PlayerRec *p = ms->players.slots[index];
    return Player_IsEnabled(p) ? p : nullptr;
}

} // namespace

void Match_SetPlayerLife(MatchState *ms, int index, int life) {
    if (PlayerRec *p = Active(ms, index)) Player_SetLife(life, p);
}

void Match_SetPlayerPower(MatchState *ms, int index, int power) {
    if (PlayerRec *p = Active(ms, index)) Player_SetPower(p, power);
}

void Match_SetPlayerAI(MatchState *ms, int index, int on) {
    // Any nonzero value is stored as 1. While it is set, Match_TickBody drops the key events meant
    // for this player.
    if (PlayerRec *p = Active(ms, index)) p->aiOn = on ? 1 : 0;
}

void Match_SetPlayerCtrl(MatchState *ms, int index, int ctrl) {
    if (PlayerRec *p = Active(ms, index)) p->ctrl = ctrl;
}

void Match_SetPlayerVel(MatchState *ms, int index, int setX, double x, int setY, double y) {
    PlayerRec *p = Active(ms, index);
    if (!p) return;
    // The given x counts along the player's facing: 3 becomes -3 for a facing of -1. The y is
    // taken as it is, and a component whose flag is 0 keeps its speed.
    if (setX) p->vel.x = x * p->facing;
    if (setY) p->vel.y = y;
}

void Match_SetPlayerVar(MatchState *ms, int index, int var, int32_t value) {
    PlayerRec *p = Active(ms, index);
    // The limit is worked out from the array itself, so it follows a change of its length; a var
    // outside it is ignored.
    if (p && var >= 0 && var < (int)(sizeof p->var / sizeof p->var[0])) p->var[var] = value;
}

void Match_ClearPlayerCustomState(MatchState *ms, int index) {
    if (PlayerRec *p = Active(ms, index)) Player_ClearCustomState(p);
}

void Match_ChangePlayerState(MatchState *ms, int index, int state) {
    if (PlayerRec *p = Active(ms, index)) Player_ChangeState(state, p);
}

void Match_TurnPlayerToEnemy(MatchState *ms, int index, int enemyIndex) {
    PlayerRec *p = Active(ms, index);
    PlayerRec *enemy = Active(ms, enemyIndex);
    // Both must be active, or neither is touched.
    if (p && enemy) Player_TurnToEnemy(p, enemy);
}

void Match_ChangePlayerAnim(MatchState *ms, int index, int action) {
    if (PlayerRec *p = Active(ms, index)) Player_ChangeAnimSelf(p, action);
}

ScaledVec Match_PlayerScreenPos(MatchState *ms, int index) {
    PlayerRec *p = Active(ms, index);
    // An inactive player answers (0, 0), which a real player can also have, so a caller who must
    // tell them apart checks the player table first.
    return p ? Player_ScreenPos(p) : ScaledVec_Make2D(0, 0);
}

double Match_PlayerEdgeDist(MatchState *ms, int index, int body, int front) {
    PlayerRec *p = Active(ms, index);
    // The distance is worked out in game units and then turned into the player's own. A 0 may also
    // mean that there is no active player.
    return p ? Player_GameToLocal(p, Player_EdgeDist(body, p, front)) : 0;
}

void Match_RefillPlayers(MatchState *ms) {
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = Active(ms, i);
        // Helpers are passed over; only root players are refilled.
        if (!p || p->kind != PlayerKind::Root) continue;
        // Done ahead of the refill, so the full life and the alive mark stand whatever the change
        // of state does.
        if (p->stateno == 5150) Player_ChangeState(5120, p);
        p->life = p->lifeMax;
        p->alive = 1;
        // Both gauges are reached through pointers that may be null; without either one the power
        // is left alone.
        if (p->power && p->powerMax) *p->power = *p->powerMax;
    }
}

void Match_ClearPlayerClipboards(MatchState *ms) {
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = Active(ms, i);
        // Printing an empty string is what empties the ring. The ring stands between the format
        // and its argument, and helpers are cleared too.
        if (p && p->clipboard) TextRing_SetPrintf("%s", p->clipboard, "");
    }
}

void Match_PlayerExplod(MatchState *ms, int index, const PlayerExplodSpec *s) {
    PlayerRec *p = Active(ms, index);
    if (!p) return;
    // The explod is made first with its defaults, and each has... flag in the spec then replaces
    // one of them, so an unset flag keeps the default.
    Explod *e = Explod_NewForPlayer(p, s->action, s->fightFx);
    if (!e) return;
    if (s->hasId) {
        int id = s->id;
        if (id < 0) {
            WarnPlayer(p, "negative explod ID");
            id = 0;
        }
        e->explodId = id;
    }
    // Set with or without an id, because TrigExplodCount counts a player's explods by this owner.
    e->ownerId = p->id;
    if (s->hasPos) e->pos = s->pos;
    if (s->hasVel) e->vel = s->vel;
    if (s->hasAccel) e->accel = s->accel;
    if (s->hasScale) {
        // The asked scale is in the player's units: with a coordScale of 1 and a local unit worth
        // 2, a scale of 1.5 is stored as 3. A scale with one dimension serves for both axes.
        double k = e->coordScale * Player_LocalToGame(p, 1.0);
        e->scaleX = s->scale.x * k;
        e->scaleY = (s->scale.dimension >= 2 ? s->scale.y : s->scale.x) * k;
    }
    if (s->hasAngle) e->angle = s->angle;
    if (s->hasYAngle) e->yAngle = s->yAngle;
    if (s->hasXAngle) e->xAngle = s->xAngle;
    if (s->hasRemoveTime) {
        int removeTime = s->removeTime;
        // The clamp comes first so that, say, -5 becomes -2 and then takes the -2 branch below.
        if (removeTime < -2) {
            WarnPlayer(p, "Illegal removetime for explod");
            removeTime = -2;
        }
        // -2 stands for the animation's length less the age: 40 ticks at age 5 leave 35. With no
        // action found, or a negative total, it is -1 less the age, so -1 at age 0.
        if (removeTime == -2) {
            const AnimAction *act =
                e->anim && e->anim->set && e->anim->set->actions
                    ? (const AnimAction *)SlotArray_At(e->anim->set->actions, e->anim->actionSlot)
                    : nullptr;
            int total = act ? act->totalTicks : -1;
            removeTime = total < 0 ? -1 - e->age : total - e->age;
        }
        e->removeTime = removeTime;
    }
    // Here -2 copies the explod's remove time, so both lines must stay after the block that
    // settles it.
    if (s->hasSuperMoveTime) e->superMoveTime = s->superMoveTime == -2 ? e->removeTime : s->superMoveTime;
    if (s->hasPauseMoveTime) e->pauseMoveTime = s->pauseMoveTime == -2 ? e->removeTime : s->pauseMoveTime;
    if (e->anim) {
        if (s->hasPriority) e->anim->drawPriority = s->priority;
        // Set whether or not a priority was given; any layer but 0 gets no draw list.
        e->anim->drawList = e->layer == 0 ? g_SprList : nullptr;
    }
    if (s->hasShadow) e->shadow = s->shadow ? -1 : 0;
    if (s->hasRemoveOnGetHit) e->removeOnGetHit = s->removeOnGetHit;
    if (s->hasHitPauseMove) e->ignoreHitPause = s->hitPauseMove;
    // The palette.
    if (!s->ownPal) {
        // Shared by pointer, so later changes to the player's palette effects and remap show on
        // the explod too. A fightFx explod keeps the remap it was made with.
        e->palFXSource = p->palFx;
        if (!s->fightFx) e->remap = p->remap;
        return;
    }
    e->palFXSource = nullptr;
    if (s->fightFx) return;
    if (!s->hasRemap) {
        // A copy of the player's remap as it is now; later changes do not reach the explod. The
        // remap pointer then points inside the explod's own record, so a bytewise copy of that
        // record would still point at the old one.
        if (p->remap) e->ownRemap = *p->remap;
        e->remap = &e->ownRemap;
    } else if (SprSet_FindPalette(e->sprites, s->remap[0], s->remap[1])) {
        // Cleared first so that the asked palette is the only entry left.
        std::memset(&e->ownRemap, 0, sizeof e->ownRemap);
        PalRemapEntry entry = {-1, 0, s->remap[0], s->remap[1]};
        PalRemap_Set(&e->ownRemap, &entry);
        e->remap = &e->ownRemap;
    } else {
        WarnPlayerf(p, "Explod invalid remappal %i,%i", s->remap[0], s->remap[1]);
        // With the palette not found, only the warning is given and ownRemap is used with what it
        // already holds.
        e->remap = &e->ownRemap;
    }
}
