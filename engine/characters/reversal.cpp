// Reversals and projectile hits (see reversal.h).
#include "engine/characters/reversal.h"

#include <cmath>
#include <cstring>

#include "engine/characters/hitint.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playergeom.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/projectile.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/records/playerrec.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/expr.h"
#include "engine/records/fight.h"
#include "engine/characters/explod.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/gamesnd.h"
#include "engine/statelang/statedef.h"
#include "engine/support/satmath.h"

using namespace playergeom;
using namespace hitphase;

namespace {

// A side in an affectteam mask seen from `side` (own and other exchanged for side 2).
bool SideAffected(int affectTeam, int side, int target) {
    int m = affectTeam;
    if (side == 2) m = ((m & 1) << 1) | ((m & 2) >> 1);
    return (m & target) != 0;
}

// Box lists placed at (ax, ay) facing af and at (bx, by) facing bf: whether a box of la meets a
// box of lb (Clsn_Overlap's placing, as the players' test).
bool BoxesMeet(const ClsnList *la, double ax, double ay, int af, const ClsnList *lb, double bx, double by,
               int bf) {
    if (!la || !lb) return false;
    double dx = bx - ax, dy = by - ay;
    if (!(std::fabs(dx) < 1e9 && std::fabs(dy) < 1e9)) return false;
    return Clsn_Overlap(bf < 0 ? 1 : 0, af < 0 ? 1 : 0, la, lb, (int)dx, (int)dy) != 0;
}

const ClsnList *ProjBoxes(const ProjRec *r, int which) {
    if (!r->anim.cur) return nullptr;
    return which == 1 ? r->anim.cur->clsn1 : r->anim.cur->clsn2;
}

ProjRec *ProjAt(ProjArray *a, int slot) {
    return a->projs->slots[slot].used ? (ProjRec *)SlotArray_At(a->projs, slot) : nullptr;
}

// The slots a walk of the projectiles visits: the used ones lie between the array's first and
// last used slot (an empty array: none). The bounds are read at every step, as a walk of the
// whole array would meet a projectile added behind the one it is at.
int FirstProj(const ProjArray *a) {
    return a->projs->usedCount > 0 ? a->projs->firstUsed : 0;
}
bool BeforeLastProj(const ProjArray *a, int slot) {
    return a->projs->usedCount > 0 && slot <= a->projs->lastUsed;
}

bool HasProjArray(const PlayerRec *p) {
    return p->projs && p->projs->projs;
}

// Where a projectile's spark goes: its sparkxy converted with the owner, x by its facing,
// plus its position.
void ProjSpark(PlayerRec *o, const ProjRec *r, int *x, int *y) {
    *x = (int)(Player_LocalToGame(o, r->hit.sparkX) * r->facing + r->pos.x);
    *y = (int)(Player_LocalToGame(o, r->hit.sparkY) + r->pos.y);
}

} // namespace

// ---------------------------------------------------------------- reversals

int Hit_CanReverse(PlayerRec *r, PlayerRec *a) {
    const HitDefRec &hr = r->hitDef, &ha = a->hitDef;
    if (!hr.active || !ha.active || !hr.reversalAttr) return 0;
    if (int *s = AttackerEntry(r->lastHitSerial, r, a); s && *s == ha.serial) return 0;
    if (int *s = AttackerEntry(a->lastHitSerial, a, r); s && *s == hr.serial) return 0;
    if (!Overlap(r, Boxes(r, 1), a, Boxes(a, 1))) return 0;
    return AttrMatch(hr.reversalAttr, ha.attr) ? 1 : 0;
}

void Hit_ApplyReversal(PlayerRec *r, PlayerRec *a) {
    HitDefRec &h = r->hitDef;
    HitDefRec &ah = a->hitDef;
    const FightRec *tw = g_Fight;
    // 1.
    if (h.hitOnce) {
        if (h.onceUsed) return;
        Player_ReleaseTargets(r, a);
        h.onceUsed = 1;
    }
    // 2.
    int slot = h.p2StateNo != -1 ? OverrideSlot(a, h.attr) : -1;
    bool overridden = slot >= 0;
    TargetEntry *entry = nullptr;
    if (!overridden) {
        entry = FindOrAddTarget(r, a);
        if (entry) {
            entry->bindX = entry->bindY = 0;
            entry->bindTime = 0;
            entry->hitSerial = h.serial;
            entry->hitId = h.id;
        }
    }
    // 3. Sprite priorities and the spark's place.
    r->sprPriority = h.p1SprPriority;
    a->sprPriority = h.p2SprPriority;
    double s = Player_LocalToGame(a, ah.sparkX) + Player_LocalToGame(r, h.sparkX);
    double off = r->facing == a->facing ? -s - WholeGameUnits(r, SizeWidth(r, false))
                                        : s + WholeGameUnits(r, SizeWidth(r, true));
    int sparkX = (int)((off - r->drawOffset.x) * r->facing + r->pos.x);
    int sparkY = (int)(Player_LocalToGame(a, ah.sparkY) + Player_LocalToGame(r, h.sparkY) + a->pos.y -
                       a->drawOffset.y);
    // 4.
    if (!overridden) {
        Player_TakeHit(-1, a, r, &h, r->pos.x, r->pos.y, r->facing, 0);
        if (entry && r->juggleCost > 0 && (a->ghv.fall || (h.hitFlag & 1))) {
            entry->juggle = SatSub(entry->juggle, r->juggleCost);
            h.juggle = 0;
            r->hitDefView.juggle = 0;
        }
        if (h.p1Flip) r->pendingFacing = -r->facing;
    }
    // 5.
    r->pendingHitPause = h.p1PauseTime;
    a->pendingHitPause = h.p2ShakeTime;
    if (tw->round->state != RoundPhase::PreOver && tw->round->state != RoundPhase::Over)
        AddPower(r, h.getPower);
    a->moveContact = 4;
    a->moveContactTime = 0;
    a->ghv.hitByAttr[0] = a->ghv.hitByAttr[1] = 4095;
    a->ghv.hitByTime[0] = a->ghv.hitByTime[1] = 0;
    a->ghv.hitOnceLock = h.p1PauseTime + 1;
    if (h.attr & HIT_THROW_CLASSES) r->ghv.hitOnceLock = h.p1PauseTime + 1;
    r->comboHits = SatAdd(r->comboHits, h.numHits);
    r->hitCount = SatAdd(r->hitCount, h.numHits);
    r->uniqHitCount = SatAdd(r->uniqHitCount, h.numHits);
    r->moveContact = 2;
    r->moveContactTime = 0;
    FightRec_ComboAdd(r->teamSide, h.numHits);
    // 6.
    if (overridden) {
        if (a->hitOverride[slot].stateno != -1) Player_ChangeState(a->hitOverride[slot].stateno, a);
    } else {
        if (h.palFX.time > 0 || h.palFX.time == -1) a->palTimer = h.palFX;
        Player_SpawnHitSpark(h.sparkNo, r, sparkX, sparkY, h.sparkOwn, a->facing < 0 ? 1 : 0, 0);
        if (h.p1StateNo != -1) Player_ChangeState(h.p1StateNo, r);
        if (h.p2GetP1State) {
            Player_SetCustomState(a, &h.p2StateOwner);
            a->moveType = MoveType::Hit;
        }
        if (h.p2StateNo != -1) {
            Player_ReleaseTargets(a, nullptr);
            Explod_RemoveOnGetHit(g_Fight->explods, a->id);
            Player_ChangeState(h.p2StateNo, a);
            a->ctrl = 0;
        }
        if (entry) {
            entry->bindTime = h.p2BindTime;
            entry->bindX = h.maxDistX != -1025 ? (int)Player_LocalToGame(r, h.maxDistX) : 0;
            entry->bindY = h.maxDistY != -1025 ? (int)Player_LocalToGame(r, h.maxDistY) : 0;
        }
    }
    // 7.
    ah.active = 0;
    SyncView(a);
    if (h.hitOnce) h.onceUsed = 1;
    SyncView(r);
}

// ---------------------------------------------------------------- projectiles

void Hit_AttackProjectiles(PlayerRec *p, PlayerRec *o) {
    HitDefRec &h = p->hitDef;
    if (!h.active || !(h.hitFlag & 0x80) || p->moveType == MoveType::Idle || !HasProjArray(o)) return;
    FightRec *sw = g_Fight;
    ProjArray *arr = o->projs;
    for (int i = FirstProj(arr); BeforeLastProj(arr, i) && h.active; i++) {
        ProjRec *r = ProjAt(arr, i);
        if (!r || r->state != PROJ_FLYING) continue;
        if (!SideAffected(h.affectTeam, p->teamSide, r->side)) continue;
        if (r->hitPause >= 1 || r->missTimer >= 1 || r->hitsLeft < 1) continue;
        if (!BoxesMeet(Boxes(p, 1), p->pos.x + p->drawOffset.x, p->pos.y + p->drawOffset.y, p->facing,
                       ProjBoxes(r, 2), r->pos.x, r->pos.y, r->facing))
            continue;
        h.active = 0;
        SyncView(p);
        int sx, sy;
        ProjSpark(o, r, &sx, &sy);
        if (r->hit.hitSoundGroup >= 0) {
            if (r->hit.hitSoundFight)
                GameSnd_PlayPanned(r->hit.hitSoundGroup, sw->fightFxSounds, sx, r->hit.hitSoundNumber, 100.0);
            else if (o->chr)
                GameSnd_PlayPanned(r->hit.hitSoundGroup, o->chr->sounds, sx, r->hit.hitSoundNumber,
                                   o->chr->soundVolume);
        }
        if (h.p1StateNo != -1) Player_ChangeState(h.p1StateNo, p);
        r->hitsLeft--;
        if (r->hitsLeft <= 0 && r->removeOnHit) {
            r->state = PROJ_REMOVING;
            r->stateTime = 0;
        } else {
            r->hitPause = r->hit.p1PauseTime;
        }
    }
}

void Hit_ProjectilesOnPlayer(PlayerRec *o, PlayerRec *d) {
    if (d->ghv.hitOnceLock > 0 || !HasProjArray(o)) return;
    const FightRec *tw = g_Fight;
    FightRec *w = g_Fight;
    ProjArray *arr = o->projs;
    for (int i = FirstProj(arr); BeforeLastProj(arr, i); i++) {
        ProjRec *r = ProjAt(arr, i);
        if (!r || (r->state != PROJ_FLYING && r->state != PROJ_REMOVING) || r->hitPause > 0) continue;
        HitDefRec &h = r->hit;
        if (!SideAffected(h.affectTeam, r->side, d->teamSide)) continue;
        if (!AttrMatch(h.attr, d->ghv.hitByAttr[0] & d->ghv.hitByAttr[1])) continue;
        if (r->missTimer > 0 || r->hitsLeft < 1) continue;
        if (!BoxesMeet(ProjBoxes(r, 1), r->pos.x, r->pos.y, r->facing, Boxes(d, 2),
                       d->pos.x + d->drawOffset.x, d->pos.y + d->drawOffset.y, d->facing))
            continue;
        if (!Hit_FlagsMatch(d, h.hitFlag)) continue;
        // Guard or hit, kill or not.
        bool guarded = false, kill = false;
        if (d->guarding && Hit_FlagsMatch(d, h.guardFlag) && !o->specialFlags[7]) {
            int gd = Player_DamageAmount(d, h.guardDamage, h.guardKill);
            if (SatMinus(SatMinus(d->life, d->ghv.damage), gd) > 0) {
                guarded = true;
            } else {
                kill = true;
                int wins = Players_RoundWins(o->teamSide);
                if (tw->round->state != RoundPhase::PreOver && wins < 10)
                    FightRec_SetWinIconType(o->teamSide, 3, 0);
            }
        } else if (SatMinus(SatMinus(d->life, d->ghv.damage), Player_DamageAmount(d, h.damage, h.kill)) <=
                   0) {
            kill = true;
            FightRec_AddWinIcon(o->teamSide, d->teamSide, h.attr);
        }
        if (w->round->noKO) kill = false;
        int slot = OverrideSlot(d, h.attr);
        bool overridden = slot >= 0;
        TargetEntry *entry = nullptr;
        if (overridden) {
            guarded = kill = false;
        } else {
            entry = FindOrAddTarget(o, d);
            if (!entry) continue; // a full target list skips this projectile
            if (!o->specialFlags[5] && h.juggle != -1 && entry->juggle < h.juggle) continue;
        }
        d->sprPriority = h.p2SprPriority;
        int sx, sy;
        ProjSpark(o, r, &sx, &sy);
        const int flip = r->facing < 0 ? 1 : 0;
        if (guarded) {
            Player_TakeGuard(d, o, &h, r->facing);
            AddPower(o, h.getPowerGuard);
            Player_SpawnHitSpark(h.guardSparkNo, o, sx, sy, h.guardSparkOwn, flip, 1);
            o->projContactId = r->id;
            o->projContactKind = 1;
            o->projContactTime = 0;
        } else {
            Player_TakeHit(slot, d, o, &h, r->pos.x, r->pos.y, r->facing, kill ? 1 : 0);
            AddPower(o, h.getPower);
            if (!overridden && !o->specialFlags[5] && d->ghv.fall && h.juggle != -1) {
                entry->juggle = SatSub(entry->juggle, h.juggle);
                h.juggle = 0;
            }
            o->comboHits = SatAdd(o->comboHits, h.numHits);
            FightRec_ComboAdd(o->teamSide, h.numHits);
            o->projContactId = r->id;
            o->projContactKind = 2;
            o->projContactTime = 0;
            d->ghv.hitByAttr[1] = 511;
            d->ghv.hitByTime[1] = 0;
            if (!overridden && (h.palFX.time > 0 || h.palFX.time == -1)) d->palTimer = h.palFX;
            Player_SpawnHitSpark(h.sparkNo, o, sx, sy, h.sparkOwn, flip, 0);
            Hit_ApplyStates(o, d, h, slot, entry);
        }
        // Marked hit in this phase; the results apply after every player had its turn.
        r->pendingHit = 1;
        if (r->hitsLeft <= 1 && r->removeOnHit) {
            r->pendingHitPause = 0;
            r->pendingMissTime = 0;
        } else {
            r->pendingHitPause = h.p1PauseTime;
            r->pendingMissTime = r->missTime;
        }
    }
}

void Proj_ApplyHitResults(PlayerRec *p) {
    if (!HasProjArray(p)) return;
    ProjArray *arr = p->projs;
    for (int i = FirstProj(arr); BeforeLastProj(arr, i); i++) {
        ProjRec *r = ProjAt(arr, i);
        if (!r || !r->pendingHit) continue;
        r->hitsLeft--;
        r->missTimer = r->pendingMissTime;
        r->hitPause = r->pendingHitPause;
        r->pendingHit = 0;
        if (r->hitsLeft <= 0 && r->removeOnHit) {
            r->state = PROJ_HIT;
            r->stateTime = 0;
        }
    }
}

namespace {

// A projectile that lost a hit in a clash: cancelled at 0 hits (the owner's projectile contact
// becomes kind 3), else held for its pause time.
void LoseClashHit(PlayerRec *owner, ProjRec *r) {
    r->hitsLeft--;
    if (r->hitsLeft <= 0) {
        r->state = PROJ_CANCELLED;
        r->stateTime = 0;
        owner->projContactId = r->id;
        owner->projContactKind = 3;
        owner->projContactTime = 0;
    } else {
        r->hitPause = r->hit.p1PauseTime;
    }
}

} // namespace

void Proj_CancelPair(PlayerRec *P, PlayerRec *Q) {
    if (!HasProjArray(P) || !HasProjArray(Q)) return;
    ProjArray *pa = P->projs, *qa = Q->projs;
    for (int i = FirstProj(pa); BeforeLastProj(pa, i); i++) {
        ProjRec *p = ProjAt(pa, i);
        if (!p || p->state != PROJ_FLYING || !ProjBoxes(p, 2)) continue;
        for (int j = FirstProj(qa); BeforeLastProj(qa, j); j++) {
            ProjRec *q = ProjAt(qa, j);
            if (!q || q->state != PROJ_FLYING) continue;
            if (!SideAffected(p->hit.affectTeam, p->side, q->side) &&
                !SideAffected(q->hit.affectTeam, q->side, p->side))
                continue;
            if (!BoxesMeet(ProjBoxes(p, 2), p->pos.x, p->pos.y, p->facing, ProjBoxes(q, 2), q->pos.x,
                           q->pos.y, q->facing))
                continue;
            const int pPriority = p->priority;
            bool pLost = false;
            if (p->priority <= q->priority) {
                LoseClashHit(P, p);
                pLost = true;
            }
            if (q->priority <= pPriority) {
                p->priority--;
                LoseClashHit(Q, q);
            }
            if (pLost) q->priority--;
            break; // one cancel per projectile and phase
        }
    }
}
