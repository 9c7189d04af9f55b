// The player record's operations: life and power setters, units, the
// round reset and player warnings (see player.h).
#include "engine/characters/player.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/characters/playerinput.h"
#include "engine/characters/playerint.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/expr.h"
#include "engine/records/fight.h"
#include "engine/characters/ai.h"
#include "engine/characters/projectile.h"
#include "engine/statelang/statedef.h"

// Converts lengths between a character's own units and game units, keeps life and power in range,
// rebuilds a player record for a new round and sends player warnings. The fight record reached
// through the player supplies the width, round phase and rules these functions read. The reset
// builds on the unit and life helpers here, and it points each player's power at its side's
// leader, so the power setter then changes one gauge that the side shares. Width lookups fall back
// to 320, which keeps the divisions by a local width away from zero.
double Players_GameWidth(const FightRec *fight) {
    double w = fight->coordScale;
    return w > 0 ? w : 320.0;
}

// Scales a value given for a 320-wide game to the actual width, which is cut to a whole number
// first. At width 640, 0.35 becomes 0.7 and -4.5 becomes -9.
double Players_Per320(const FightRec *fight, double value) {
    return value * (double)(int)Players_GameWidth(fight) / 320.0;
}

// Returns the counter's value before the increment, so successive calls on one fight hand out
// successive numbers.
int Players_NextPalFxSerial(FightRec *fight) {
    return fight->palFxSerial++;
}

// ---------------------------------------------------------------- setters

void Player_SetLife(int value, PlayerRec *p) {
    FightRec *w = p->fight;
    // Late in the pre-over phase, once overMark has reached overHitTime, the life of a player
    // still alive is frozen and the call changes nothing.
    if (w->round->state == RoundPhase::PreOver && p->alive && w->round->overMark >= w->overHitTime) return;
    int life = value < 0 ? 0 : value > p->lifeMax ? p->lifeMax : value;
    // Runs after the clamp, so a negative value has already become 0 and ends as 1 in a round
    // without KOs.
    if (w->round->noKO && life == 0) life = 1;
    // A helper whose helperType is not 1 cannot be brought to 0 here; it stops at 1.
    if (p->kind == PlayerKind::Helper && p->helperType != 1 && life <= 0) life = 1;
    p->life = life;
    // Only a root player reaching 0 during the fight phase yields a win icon. With a recorded
    // attacker the icon follows that attacker's side and the last hit's attribute; without one it
    // goes to the side opposite the player's own.
    if (life <= 0 && p->kind == PlayerKind::Root && w->round->state == RoundPhase::Fight) {
        PlayerRec *attacker = p->ghv.lastAttacker;
        if (attacker)
            FightRec_AddWinIcon(attacker->fight, attacker->teamSide, p->teamSide, p->ghv.lastHitAttr);
        else
            FightRec_SetWinIconType(p->fight, p->teamSide == 1 ? 2 : 1, 6, 0);
    }
}

void Player_SetPower(PlayerRec *p, int value) {
    if (!p->power) return;
    RoundPhase rs = p->fight->round->state;
    // Without a maximum pointer the maximum counts as 0, so the value stored is 0.
    int max = p->powerMax ? *p->powerMax : 0;
    if (rs != RoundPhase::PreOver && rs != RoundPhase::Over)
        *p->power = value < 0 ? 0 : value > max ? max : value;
    // Runs outside the phase test above, so full power refills the gauge even when the round phase
    // blocks ordinary changes.
    if (p->fight->fullPower) *p->power = max;
}

// ---------------------------------------------------------------- units

namespace {
double LocalWidth(const CharData *c) {
    return c && c->localcoordW > 0 ? c->localcoordW : 320.0;
}

// Picks the character whose units apply: the custom-state owner's while its table slot holds an
// enabled player, else the player's own. A slot that has emptied therefore falls back to the
// player's own units.
const CharData *UnitChar(const PlayerRec *p) {
    if (p->customOwner >= 0 && p->customChar) {
        const PlayerTable *t = Player_TableOf(p->fight);
        if (p->customOwner < PLAYER_TABLE_SLOTS && Player_IsEnabled(t->slots[p->customOwner]))
            return p->customChar;
    }
    return p->chr;
}
} // namespace

int Player_LifeMaximum(const PlayerRec *p, int lifeOption, float ratio) {
    // Adding 0.5 before the cast rounds to nearest: life 333 at ratio 0.5 and option 100 gives
    // 166.5 + 0.5, so 167.
    double life = (double)p->consts.v[CONST_DATA_LIFE].i * ratio * lifeOption / 100.0 + 0.5;
    // Tests before the cast because converting a double beyond the int range is undefined. The
    // negated form also catches NaN.
    if (!(life < 2147483647.0)) return 2147483647;
    return life < 1 ? 1 : (int)life;
}

// For a 640-wide character in a 320-wide game, 10 local units become 5 game units.
// Player_GameToLocal is the exact inverse and picks its character the same way.
double Player_LocalToGame(const PlayerRec *p, double x) {
    return x * Players_GameWidth(p->fight) / LocalWidth(UnitChar(p));
}

double Player_GameToLocal(const PlayerRec *p, double x) {
    return x * LocalWidth(UnitChar(p)) / Players_GameWidth(p->fight);
}

// Uses the player's own character even during a custom state, unlike the two conversions above, so
// body sizes keep their scale.
double Players_OwnScale(const PlayerRec *p) {
    return Players_GameWidth(p->fight) / LocalWidth(p->chr);
}

ScaledVec ScaledVec_Make2DFromLocal(const FightRec *fight, const CharData *chr, double x, double y) {
    double k = Players_GameWidth(fight) / LocalWidth(chr);
    return ScaledVec_Make2D(x * k, y * k);
}

float Math_Sign(float x) {
    return x < 0 ? -1.0f : x > 0 ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------- round reset

void Player_Reset(PlayerRec *p) {
    // A record without a character is left untouched, since the steps below read its commands and
    // animations.
    if (!p || !p->chr) return;
    const ConstBlock &k = p->consts;
    PlayerTable *t = Player_TableOf(p->fight);
    PlayerRec *leader = p->teamSide >= 1 && p->teamSide <= 2 && t->leaders[p->teamSide - 1]
                            ? t->leaders[p->teamSide - 1].get()
                            : p;
    // 1. Facing, power, multipliers.
    p->held = 0;
    p->facing = 1;
    p->visible = 1;
    p->pendingFacing = 0;
    p->ownPower = 0;
    p->ownPowerMax = k.v[CONST_DATA_POWER].i;
    p->attackMul = (float)k.v[CONST_DATA_ATTACK].i / 100.0f;
    // Defence works as a divisor: 200 gives 0.5 and 50 gives 2. A defence of 0 gives 1 instead of
    // dividing by zero.
    p->defenceMul = k.v[CONST_DATA_DEFENCE].i ? 100.0f / (float)k.v[CONST_DATA_DEFENCE].i : 1.0f;
    // Points at the leader's storage, or at the player's own when its side has no leader. The
    // leader's maximum is filled by the leader's own reset, not by this one.
    p->power = &leader->ownPower;
    p->powerMax = &leader->ownPowerMax;
    p->airJumps = 0;
    p->sprPriority = 0;
    // 2. Position and motion.
    p->pos = p->posStart = p->vel = p->drawOffset = ScaledVec_Make2D(0, 0);
    // 3. Life (the match sets the team's share of it afterwards).
    p->lifeMax = Player_LifeMaximum(p, p->fight->rules->lifeOption, 1.0f);
    // Written directly, not through Player_SetLife, so the round phase of the previous round
    // cannot block the refill.
    p->life = p->lifeCopy[0] = p->lifeCopy[1] = p->lifeMax;
    // 4. Per-tick values, projectiles, targets.
    p->pauseMoveTime[0] = p->pauseMoveTime[1] = 0;
    p->screenBound = 1;
    p->edgeWidthFront = p->edgeWidthBack = p->bodyWidthFront = p->bodyWidthBack = 0;
    p->projContactId = p->projContactKind = p->projContactTime = 0;
    if (p->projs && p->projs->projs) {
        SlotArray *a = p->projs->projs;
        for (int i = 0; i < a->capacity; i++)
            if (a->slots[i].used) Proj_Remove(i, p->projs);
    }
    // A null target marks an entry as free, so zeroing the array empties the whole list.
    std::memset(p->targets, 0, sizeof p->targets);
    // 5. Slide, input, commands, custom state.
    p->slideVel = ScaledVec_Make2D(0, 0);
    p->slideMulX = p->slideMulY = 1.0f;
    p->slideThreshold = 0;
    p->slideTime = 0;
    PlayerInput_Clear(p);
    p->commands = &p->chr->commands;
    p->input.mirrored = 0;
    Player_ClearCustomState(p);
    // 6. State.
    p->stateno = p->prevstateno = 0;
    std::memset(p->ctrlPersist, 0, sizeof p->ctrlPersist);
    p->stateTime = 0;
    p->stateType = StateType::Stand;
    p->moveType = MoveType::Idle;
    p->physics = Physics::Stand;
    p->ctrl = 1;
    p->guarding = p->idleTime = 0;
    p->hitPauseTime = p->pendingHitPause = p->inHitPause = p->boundNoMove = 0;
    p->alive = 1;
    p->koTime = 0;
    p->lastRunTick = -1;
    p->moveContact = p->moveContactTime = 0;
    p->spareOne = 1;
    // 7. Variables below the persist indexes.
    int iv = k.v[CONST_DATA_INTPERSISTINDEX].i, fv = k.v[CONST_DATA_FLOATPERSISTINDEX].i;
    // Clears only the variables below the persist index: an index of 55 clears 0 to 54 and keeps
    // 55 to 59. An index of 0 keeps them all, and one above 60 stops at the array's end.
    for (int i = 0; i < 60 && i < iv; i++)
        p->var[i] = 0;
    for (int i = 0; i < 40 && i < fv; i++)
        p->fvar[i] = 0;
    std::memset(p->sysvar, 0, sizeof p->sysvar);
    std::memset(p->sysfvar, 0, sizeof p->sysfvar);
    // 8. Get-hit data.
    std::memset(&p->ghv, 0, sizeof p->ghv);
    // 4095 sets the twelve low bits, which are exactly the state bits (7) and class bits (4088)
    // that AttrMatch tests.
    p->ghv.hitByAttr[0] = p->ghv.hitByAttr[1] = 4095;
    p->ghv.recovertime = k.v[CONST_DATA_LIEDOWN_TIME].i;
    p->ghv.yaccel = (float)Players_Per320(p->fight, 0.35);
    p->ghv.fallXvel = -3.4028235e38f;
    p->ghv.fallYvel = (float)Players_Per320(p->fight, -4.5);
    // These tables have one entry per attacker, found by the attacker's table index. Either may be
    // absent, so each is tested by itself.
    for (int i = 0; i < p->attackerTableSize; i++) {
        if (p->lastHitSerial) p->lastHitSerial[i] = -1;
        if (p->hitPending) p->hitPending[i] = 0;
    }
    // 9. HitDef, drawing parameters, afterimage, hit counters.
    std::memset(&p->hitDef, 0, sizeof p->hitDef);
    // Zeroed along with hitDef, because the triggers' view has to agree with the record.
    std::memset(&p->hitDefView, 0, sizeof p->hitDefView);
    DrawParams_Init(&p->drawPersist);
    DrawParams_Init(&p->drawTick);
    Players_DetachAfterImage(p);
    p->comboHits = p->hitCount = p->uniqHitCount = 0;
    p->lastHitTick = -1;
    p->cornerPush = 0;
    // 10. Animation.
    if (p->animInst) p->animInst->set = p->chr->anims;
    p->anim2 = 0;
    // Needs the instance's set to be the character's own by now, since the previous round may have
    // ended on another player's animations.
    Player_ChangeAnim(p, 0);
    if (p->animInst && p->animInst->cur) AnimInst_Restart(p->animInst);
    // 11. Palette effect.
    p->ownPalFx.colour = 256;
    p->ownPalFx.addR = p->ownPalFx.addG = p->ownPalFx.addB = 0;
    p->ownPalFx.mulR = p->ownPalFx.mulG = p->ownPalFx.mulB = 256;
    p->serial = Players_NextPalFxSerial(p->fight);
    // 12. The chosen palette: a root player draws what uses palette (1,1) with its own (1,n).
    // Archives of every version: a version-2 archive keeps its palettes under (1,n) too, and a
    // mirror match would otherwise show two fighters in the same colours.
    if (p->kind == PlayerKind::Root && p->sprites) {
        // Emptied first so that no remap from an earlier round survives. palNo counts from 0: a
        // palNo of 3 maps (1,1) to (1,4).
        std::memset(&p->ownRemap, 0, sizeof p->ownRemap);
        PalRemapEntry e = {1, 1, 1, p->palNo + 1};
        PalRemap_Set(&p->ownRemap, &e);
    }
    // 13. AI, opponents, bind, clipboard.
    AI_ResetBlock(p);
    p->p2 = nullptr;
    std::memset(&p->bindTarget, 0, sizeof p->bindTarget);
    // A bind time of 0 is what makes Player_ApplyBind return at once.
    p->bindTime = 0;
    p->bindX = p->bindY = 0;
    p->bindFacing = 0;
    p->invalidAnim = 0;
    if (p->clipboard) TextRing_SetPrintf("%s", p->clipboard, "");
}

// ---------------------------------------------------------------- warnings

void WarnPlayer(const PlayerRec *p, const char *text) {
    if (!p) return;
    // The -1 stands for no source line.
    WarnPlayerText(p->fight->tick, p->name, p->id, p->stateno, -1, text);
}

void WarnPlayerf(const PlayerRec *p, const char *format, ...) {
    if (!p) return;
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    // Text longer than 2047 characters is cut, and the buffer is still terminated.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    WarnPlayerText(p->fight->tick, p->name, p->id, p->stateno, -1, buf);
}

void WarnPlayerLinef(const StateController *c, PlayerRec *p, const char *format, ...) {
    if (!p) return;
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // Falls back to -1 when the controller or its source is missing, which gives the same warning
    // as WarnPlayerf.
    int line = c && c->source ? c->source->line : -1;
    WarnPlayerText(p->fight->tick, p->name, p->id, p->stateno, line, buf);
}
