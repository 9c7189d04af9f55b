// Projectiles (see projectile.h).
#include "engine/characters/projectile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/hitint.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playergeom.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerqueries.h"
#include "engine/records/fight.h"
#include "engine/support/satmath.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerint.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/records/afterimagerec.h"
#include "engine/records/playerrec.h"
#include "engine/support/slotarray.h"

namespace {

ProjRec *At(ProjArray *a, int slot) {
    return (ProjRec *)SlotArray_At(a->projs, slot);
}
const ProjRec *At(const ProjArray *a, int slot) {
    return (const ProjRec *)SlotArray_At(a->projs, slot);
}

bool Used(const ProjArray *a, int slot) {
    return a->projs->slots[slot].used != 0;
}

// The walk over the live projectiles, in slot order: the used slot after `slot` (-1: the
// first), or -1.
int NextProj(const ProjArray *a, int slot) {
    return SlotArray_NextUsed(a->projs, slot);
}

double CameraScale(const FightRec *fight) {
    return Players_CameraScale(fight);
}

void IdentityPalette(ProjRec *r) {
    std::memset(&r->ownPalFX, 0, sizeof r->ownPalFX);
    r->ownPalFX.colour = 256;
    r->ownPalFX.mulR = r->ownPalFX.mulG = r->ownPalFX.mulB = 256;
    r->ownPalFX.stamp = PalFX_NewStamp();
    std::memset(&r->ownRemap, 0, sizeof r->ownRemap);
}

// Whether the projectile keeps flying: the stage box (an edge counts only while it moves
// past it), the visible screen widened by its edge bound, and its remove time.
bool StaysFlying(const FightRec *fight, const ProjRec *r) {
    const double x = r->pos.x, y = r->pos.y, vx = r->vel.x, vy = r->vel.y;
    // Position and direction are judged together, so a projectile that starts outside the box may
    // fly in. With a left edge of 0, one at x = -5 stays while vx is 2 and ends when vx is -2.
    if (!((x >= r->stageBox[0] || vx >= 0) && (y >= r->stageBox[1] || vy >= 0) &&
          (x <= r->stageBox[2] || vx <= 0) && (y <= r->stageBox[3] || vy <= 0)))
        return false;
    PlayerCamera cam = Players_Camera(fight);
    double zoom = cam.scale > 0 ? cam.scale : 1.0;
    // Half the visible width in world units. A game width of 320 at zoom 2 gives 80; with an edge
    // bound of 40 and the camera at 0, the projectile stays between -120 and 120.
    double h = (double)(int)Players_GameWidth(fight) / zoom / 2;
    if (x < cam.x - r->edgeBound - h || x > cam.x + r->edgeBound + h) return false;
    // A remove time of -1 sets no limit. With 10, the projectile passes at state times 0 to 9 and
    // fails at 10.
    return r->removeTime == -1 || r->stateTime < r->removeTime;
}

// The ending states: moves on, switches to the ending action on its first tick, and is
// removed when the ending action is missing or has played once. True when it was removed.
bool EndingStep(ProjArray *a, int slot, ProjRec *r) {
    // Moves before the first-tick block below, so that tick still uses the velocity the projectile
    // arrived with; remVel takes effect from the next one.
    r->pos = ScaledVec_AddScaled(r->pos, r->vel);
    int action = r->state == PROJ_REMOVING    ? r->remAnim
                 : r->state == PROJ_CANCELLED ? r->cancelAnim
                                              : r->hitAnim;
    if (action == -1) {
        Proj_Remove(slot, a);
        return true;
    }
    // Code that enters an ending state must also set stateTime to 0, or the ending action would
    // never be started. A hit pause does no harm, as stateTime stands still until it is over.
    if (r->stateTime == 0) {
        r->vel = r->remVel;
        r->anim.set = a->anims ? a->anims : r->anim.set;
        AnimAction *act = r->anim.set ? AnimSet_FindAction(r->anim.set, action) : nullptr;
        if (!act || act->totalTicks < 1 || !AnimInst_SetAction(&r->anim, action)) {
            Proj_Remove(slot, a);
            return true;
        }
        AnimInst_Restart(&r->anim);
    }
    const AnimAction *cur =
        r->anim.set ? (const AnimAction *)SlotArray_At(r->anim.set->actions, r->anim.actionSlot) : nullptr;
    // The clock reaches the action's total ticks through the advance at the end of Proj_Update, so
    // the removal comes on a later tick than the last advance.
    if (!cur || r->anim.clock == cur->totalTicks) {
        Proj_Remove(slot, a);
        return true;
    }
    return false;
}

} // namespace

// Returns null when either allocation fails, with nothing left allocated. A capacity below 1 is
// raised to 1. The animation set and sprites are only pointed to; Proj_FreeArray does not free
// them.
ProjArray *ProjArray_Create(int capacity, AnimSet *anims, SprSet *sprites) {
    ProjArray *a = (ProjArray *)std::calloc(1, sizeof(ProjArray));
    if (!a) return nullptr;
    a->projs = SlotArray_Create(capacity < 1 ? 1 : capacity, (int)sizeof(ProjRec));
    if (!a->projs) {
        std::free(a);
        return nullptr;
    }
    a->anims = anims;
    a->sprites = sprites;
    for (int i = 0; i < a->projs->capacity; i++)
        IdentityPalette(At(a, i));
    return a;
}

void Proj_FreeArray(ProjArray *array) {
    if (!array) return;
    if (array->projs) {
        for (int i = 0; i < array->projs->capacity; i++) {
            // Live projectiles go through Proj_Remove so that their afterimages are detached
            // before the records they point to are freed.
            if (Used(array, i)) Proj_Remove(i, array);
            std::memset(&At(array, i)->ownRemap, 0, sizeof(PalRemapList));
        }
        SlotArray_Free(array->projs);
    }
    std::free(array);
}

// Returns the new slot, or -1 when there is no array or the slot array takes no more. The record
// is added first and its animation is then set up in place.
int Proj_Spawn(ProjArray *array, PlayerRec *owner, const ProjRec *rec, int action) {
    if (!array || !array->projs) return -1;
    int slot = SlotArray_Add(array->projs, rec, 0, 0);
    if (slot < 0) return -1;
    ProjRec *r = At(array, slot);
    if (owner && owner->animInst) {
        r->anim = *owner->animInst;
    } else {
        std::memset(&r->anim, 0, sizeof r->anim);
        r->anim.sprites = array->sprites;
    }
    r->anim.set = owner && owner->chr ? owner->chr->anims : array->anims;
    // The instance copied from the owner still points at the owner's current element, so these are
    // cleared before the projectile's own action is chosen. If cur stays null, the projectile
    // lives on but is not drawn and has no boxes to hit or be hit with.
    r->anim.cur = r->anim.next = nullptr;
    r->anim.actionSlot = -1;
    if (r->anim.set && AnimInst_SetAction(&r->anim, action)) AnimInst_Restart(&r->anim);
    return slot;
}

void Proj_Remove(int slot, ProjArray *array) {
    // The used test makes a second removal of the same slot do nothing.
    if (!array || !array->projs || slot < 0 || slot >= array->projs->capacity || !Used(array, slot)) return;
    ProjRec *r = At(array, slot);
    // The afterimage refers back to this record as its source. Both links are cut and it is
    // switched off before the slot can be used for another projectile.
    if (r->afterImage) {
        r->afterImage->source = nullptr;
        r->afterImage->active = 0;
        r->afterImage = nullptr;
    }
    SlotArray_Remove(slot, array->projs);
}

void Proj_Update(const FightRec *fight, ProjArray *array) {
    if (!array || !array->projs) return;
    const int pause = fight->round->pauseIndex;
    for (int i = NextProj(array, -1); i >= 0; i = NextProj(array, i)) {
        ProjRec *r = At(array, i);
        // 1. Pauses.
        r->pauseHeld = 0;
        // The index test must come first, since moveTime has entries for pauses 0 and 1 only as
        // used here. A move time of -1 ignores the pause; with 20, the projectile goes on until
        // its own time passes 20 and is then held, its clocks stopped too.
        if ((pause == 0 || pause == 1) && r->moveTime[pause] != -1 && r->time > r->moveTime[pause]) {
            r->pauseHeld = 1;
            continue;
        }
        // 2-4.
        if (r->hitPause <= 0) {
            if (r->state == PROJ_FLYING) {
                // The position takes the old velocity, then the multiplier and then the
                // acceleration change it. At equal scales, velocity 4, multiplier 0.5 and
                // acceleration 1 move it by 4 and leave a velocity of 3.
                r->pos = ScaledVec_AddScaled(r->pos, r->vel);
                r->vel.x *= r->velMulX;
                r->vel.y *= r->velMulY;
                r->vel = ScaledVec_AddScaled(r->vel, r->accel);
                // Facing follows the direction of flight; at a horizontal velocity of exactly 0
                // the last facing is kept.
                if (r->vel.x > 0)
                    r->facing = 1;
                else if (r->vel.x < 0)
                    r->facing = -1;
                if (StaysFlying(fight, r)) {
                    if (r->missTimer > 0) r->missTimer--;
                } else {
                    r->state = PROJ_REMOVING;
                    r->stateTime = 0;
                }
            }
            // A separate test rather than part of the flying branch, so a projectile that has just
            // stopped flying starts its ending action in the same tick. After a removal the record
            // must not be touched again, hence the continue.
            if (r->state == PROJ_REMOVING || r->state == PROJ_CANCELLED || r->state == PROJ_HIT) {
                if (EndingStep(array, i, r)) continue;
            } else if (r->state != PROJ_FLYING) {
                Proj_Remove(i, array);
                continue;
            }
        }
        // 5.
        r->anim.drawPriority = r->sprPriority;
        if (r->anim.cur) AnimInst_Advance(&r->anim);
        // The projectile's time and state time stand still during a hit pause, so neither its
        // remove time nor its pause move time runs down.
        if (r->hitPause < 1) {
            r->time++;
            r->stateTime++;
        } else {
            r->hitPause--;
        }
    }
}

// Has to run before Proj_Draw, Proj_DrawShadows and Proj_DrawDebug, which all take the screen
// position from r->draw. Without a worldToScreen hook the world position is used as it is.
void Proj_UpdateDrawParams(const FightRec *fight, ProjArray *array) {
    if (!array || !array->projs) return;
    const double k = CameraScale(fight);
    for (int i = NextProj(array, -1); i >= 0; i = NextProj(array, i)) {
        ProjRec *r = At(array, i);
        if (r->state < PROJ_FLYING || r->state > PROJ_HIT) continue;
        DrawParams *d = &r->draw;
        DrawParams_Init(d);
        ScaledVec s = fight->worldToScreen ? fight->worldToScreen(fight, r->pos.x, r->pos.y)
                                           : ScaledVec_Make2D(r->pos.x, r->pos.y);
        // Rounds to the nearest whole pixel, halves upward: 10.5 gives 11 and -2.5 gives -2. The
        // zoom shift is subtracted after the rounding.
        double x = std::floor(s.x + 0.5), y = std::floor(s.y + 0.5);
        {
            double dx = 0, dy = 0;
            Players_ZoomShift(fight, &dx, &dy);
            x -= dx;
            y -= dy;
        }
        d->offsetX = (float)x;
        d->offsetY = (float)y;
        d->flip = r->facing != 1 ? DP_FLIP_H : 0;
        d->scaleX = (float)(k * r->scaleX);
        d->scaleY = (float)(k * r->scaleY);
        d->partMask = DP_OFFSET | DP_FLIP | DP_SCALE;
        r->screenFactor = (float)k;
    }
}

void Proj_Draw(ProjArray *array) {
    if (!array || !array->projs) return;
    // The palette effect and remap are globals that the loop sets for each projectile. They are
    // put back at the end, or whatever is drawn next would take on the last projectile's colours.
    const PalFX *prevFX = g_PalFXCurrent;
    const PalRemapList *prevRemap = g_PalRemapCurrent;
    for (int i = NextProj(array, -1); i >= 0; i = NextProj(array, i)) {
        ProjRec *r = At(array, i);
        if (r->state < PROJ_FLYING || r->state > PROJ_HIT || !r->anim.cur) continue;
        g_PalFXCurrent = r->palFX;
        g_PalRemapCurrent = r->remap;
        AnimInst_Draw(&r->anim, &r->draw, 1.0f, 1.0f);
    }
    g_PalFXCurrent = prevFX;
    g_PalRemapCurrent = prevRemap;
}

void Proj_DrawShadows(const FightRec *w, ProjArray *array) {
    if (!array || !array->projs || !w->drawShadowReflection) return;
    for (int i = NextProj(array, -1); i >= 0; i = NextProj(array, i)) {
        ProjRec *r = At(array, i);
        if (r->state < PROJ_FLYING || r->state > PROJ_HIT || !r->shadow || !r->anim.cur) continue;
        w->drawShadowReflection(w, &r->anim, &r->draw, (float)r->pos.y, 0.0f, 0.0f, 1.0f, 1.0f, 1);
    }
}

void Proj_DrawDebug(const FightRec *fight, ProjArray *array, int mode) {
    if (!array || !array->projs || !fight->drawBoxes) return;
    const float k = (float)CameraScale(fight);
    for (int i = NextProj(array, -1); i >= 0; i = NextProj(array, i)) {
        ProjRec *r = At(array, i);
        const AnimElem *e = r->anim.cur;
        if (!e) continue;
        // A negative horizontal scale mirrors the boxes about the projectile's position, matching
        // the flip of its sprite.
        const float sx = r->facing != 1 ? -k : k;
        const int fill = mode;
        if (e->clsn2)
            fight->drawBoxes(e->clsn2, Video_MapRGB(0, 0, 255), r->draw.offsetX, r->draw.offsetY, sx, k,
                             fill);
        if (e->clsn1)
            fight->drawBoxes(e->clsn1, Video_MapRGB(255, 0, 0), r->draw.offsetX, r->draw.offsetY, sx, k,
                             fill);
    }
}

int Proj_Count(const ProjArray *array) {
    if (!array || !array->projs) return 0;
    int n = 0;
    for (int i = NextProj(array, -1); i >= 0; i = NextProj(array, i))
        if (At(array, i)->state == PROJ_FLYING) n++;
    return n;
}

// The id is compared as it is: -1 has no special meaning here, and Proj_Count is the one that
// counts all ids.
int Proj_CountById(const ProjArray *array, int id) {
    if (!array || !array->projs) return 0;
    int n = 0;
    for (int i = NextProj(array, -1); i >= 0; i = NextProj(array, i))
        if (At(array, i)->state == PROJ_FLYING && At(array, i)->id == id) n++;
    return n;
}

// ---------------------------------------------------------------- hits

using namespace playergeom;
using namespace hitphase;

namespace {

// A side in an affectteam mask seen from `side` (own and other exchanged for side 2).
bool SideAffected(int affectTeam, int side, int target) {
    int m = affectTeam;
    // Swaps the two low bits. Mask 1 seen from side 2 becomes 2 and so affects side 2, while mask
    // 3 stays 3. The target side itself serves as the bit, so side 0 never matches.
    if (side == 2) m = ((m & 1) << 1) | ((m & 2) >> 1);
    return (m & target) != 0;
}

// Box lists placed at (ax, ay) facing af and at (bx, by) facing bf: whether a box of la meets a
// box of lb (Clsn_Overlap's placing, as the players' test).
bool BoxesMeet(const ClsnList *la, double ax, double ay, int af, const ClsnList *lb, double bx, double by,
               int bf) {
    if (!la || !lb) return false;
    double dx = bx - ax, dy = by - ay;
    // Written as a negated "less than" so that a NaN distance is refused as well; converting NaN
    // or a huge value to int below would be undefined.
    if (!(std::fabs(dx) < 1e9 && std::fabs(dy) < 1e9)) return false;
    return Clsn_Overlap(bf < 0 ? 1 : 0, af < 0 ? 1 : 0, la, lb, (int)dx, (int)dy) != 0;
}

// Kind 1 gives the current element's clsn1 and any other value its clsn2. The result may be null,
// which BoxesMeet treats as no contact.
const ClsnList *ProjBoxes(const ProjRec *r, int which) {
    if (!r->anim.cur) return nullptr;
    return which == 1 ? r->anim.cur->clsn1 : r->anim.cur->clsn2;
}

ProjRec *ProjAt(ProjArray *a, int slot) {
    return a->projs->slots[slot].used ? (ProjRec *)SlotArray_At(a->projs, slot) : nullptr;
}

bool HasProjArray(const PlayerRec *p) {
    return p->projs && p->projs->projs;
}

// Where a projectile's spark goes: its sparkxy converted with the owner, x by its facing,
// plus its position.
void ProjSpark(PlayerRec *o, const ProjRec *r, int *x, int *y) {
    *x = SatTrunc(Player_LocalToGame(o, r->hit.sparkX) * r->facing + r->pos.x);
    *y = SatTrunc(Player_LocalToGame(o, r->hit.sparkY) + r->pos.y);
}

} // namespace

// Lets player p's own attack strike the flying projectiles of o. Clearing h.active at the first
// contact ends the loop, so one hit definition is not spent on several projectiles in a row.
void Hit_AttackProjectiles(PlayerRec *p, PlayerRec *o) {
    HitDefRec &h = p->hitDef;
    if (!h.active || !(h.hitFlag & 0x80) || p->moveType == MoveType::Idle || !HasProjArray(o)) return;
    FightRec *fight = p->fight;
    ProjArray *arr = o->projs;
    for (int i = NextProj(arr, -1); i >= 0 && h.active; i = NextProj(arr, i)) {
        ProjRec *r = ProjAt(arr, i);
        if (!r || r->state != PROJ_FLYING) continue;
        if (!SideAffected(h.affectTeam, p->teamSide, r->side)) continue;
        // A projectile that survives without removeOnHit can keep flying with no hits left; the
        // last test keeps it from being struck again.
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
                GameSnd_PlayPanned(fight, r->hit.hitSoundGroup, fight->fightFxSounds, sx,
                                   r->hit.hitSoundNumber, 100.0);
            else if (o->chr)
                GameSnd_PlayPanned(fight, r->hit.hitSoundGroup, o->chr->sounds, sx, r->hit.hitSoundNumber,
                                   o->chr->soundVolume);
        }
        if (h.p1StateNo != -1) Player_ChangeState(h.p1StateNo, p);
        r->hitsLeft--;
        // The last hit sends the projectile to its removal animation; otherwise it freezes for its
        // own p1PauseTime. With hitsLeft 2, the first strike pauses it and the second removes it,
        // provided removeOnHit is set.
        if (r->hitsLeft <= 0 && r->removeOnHit) {
            r->state = PROJ_REMOVING;
            r->stateTime = 0;
        } else {
            r->hitPause = r->hit.p1PauseTime;
        }
    }
}

// Tests each projectile of o against player d, cheap conditions first. Effects on the player
// happen at once, while the projectile's own losses are only noted and left to
// Proj_ApplyHitResults. A projectile playing its removal animation can still hit.
void Hit_ProjectilesOnPlayer(PlayerRec *o, PlayerRec *d) {
    if (d->ghv.hitOnceLock > 0 || !HasProjArray(o)) return;
    ProjArray *arr = o->projs;
    for (int i = NextProj(arr, -1); i >= 0; i = NextProj(arr, i)) {
        ProjRec *r = ProjAt(arr, i);
        if (!r || (r->state != PROJ_FLYING && r->state != PROJ_REMOVING) || r->hitPause > 0) continue;
        HitDefRec &h = r->hit;
        if (!SideAffected(h.affectTeam, r->side, d->teamSide)) continue;
        // The two hitByAttr masks are ANDed, so the attack's attribute has to be allowed by both.
        if (!AttrMatch(h.attr, d->ghv.hitByAttr[0] & d->ghv.hitByAttr[1])) continue;
        if (r->missTimer > 0 || r->hitsLeft < 1) continue;
        if (!BoxesMeet(ProjBoxes(r, 1), r->pos.x, r->pos.y, r->facing, Boxes(d, 2),
                       d->pos.x + d->drawOffset.x, d->pos.y + d->drawOffset.y, d->facing))
            continue;
        if (!Hit_FlagsMatch(d, h.hitFlag)) continue;
        // Guard or hit, kill or not (a projectile kills helpers too).
        GuardOrKill decided = DecideGuardOrKill(o, d, h, true);
        bool guarded = decided.guarded, kill = decided.kill;
        int slot = OverrideSlot(d, h.attr);
        bool overridden = slot >= 0;
        TargetEntry *entry = nullptr;
        if (overridden) {
            // An override takes the place of both guarding and killing. No target entry is made
            // either, so entry stays null and the juggle code below must not read it.
            guarded = kill = false;
        } else {
            entry = FindOrAddTarget(o, d);
            if (!entry) continue; // a full target list skips this projectile
            // The target's remaining juggle points must cover the cost: with 15 left a cost of 6
            // passes, with 4 left the projectile is skipped. A cost of -1 or the owner's
            // no-juggle-check flag bypasses the test.
            if (!o->specialFlags[ASSERT_NOJUGGLECHECK] && h.juggle != -1 && entry->juggle < h.juggle)
                continue;
        }
        d->sprPriority = h.p2SprPriority;
        int sx, sy;
        ProjSpark(o, r, &sx, &sy);
        const int flip = r->facing < 0 ? 1 : 0;
        if (guarded) {
            Player_TakeGuard(d, o, &h, r->facing);
            AddPower(o, h.getPowerGuard);
            Player_SpawnHitSpark(h.guardSparkNo, o, sx, sy, h.guardSparkOwn, flip, 1);
            // The owner remembers its latest projectile contact: kind 1 is guarded, 2 is a hit and
            // 3, set in LoseClashHit, is cancelled by another projectile.
            o->projContactId = r->id;
            o->projContactKind = 1;
            o->projContactTime = 0;
        } else {
            Player_TakeHit(slot, d, o, &h, r->pos.x, r->pos.y, r->facing, kill ? 1 : 0);
            AddPower(o, h.getPower);
            // Must follow Player_TakeHit, since it reads the fall state as it stands after the
            // hit. Points are paid only for a falling player.
            if (!overridden && !o->specialFlags[ASSERT_NOJUGGLECHECK] && d->ghv.fall && h.juggle != -1) {
                entry->juggle = SatSub(entry->juggle, h.juggle);
                // The cost is charged once per projectile. With 15 points and a cost of 6, the
                // first hit leaves 9 and further hits of the same projectile cost nothing.
                h.juggle = 0;
            }
            o->comboHits = SatAdd(o->comboHits, h.numHits);
            FightRec_ComboAdd(o->fight, o->teamSide, h.numHits);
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
        // On the last hit both times are 0. A pause left on the projectile would hold back its hit
        // animation, because Proj_Update skips the ending step while hitPause is above 0.
        if (r->hitsLeft <= 1 && r->removeOnHit) {
            r->pendingHitPause = 0;
            r->pendingMissTime = 0;
        } else {
            r->pendingHitPause = h.p1PauseTime;
            r->pendingMissTime = r->missTime;
        }
    }
}

// Call it once all players have been tested with Hit_ProjectilesOnPlayer. Clearing pendingHit
// makes a second call harmless to the counts.
void Proj_ApplyHitResults(PlayerRec *p) {
    if (!HasProjArray(p)) return;
    ProjArray *arr = p->projs;
    for (int i = NextProj(arr, -1); i >= 0; i = NextProj(arr, i)) {
        ProjRec *r = ProjAt(arr, i);
        if (!r || !r->pendingHit) continue;
        r->hitsLeft--;
        r->missTimer = r->pendingMissTime;
        r->hitPause = r->pendingHitPause;
        r->pendingHit = 0;
        // Unlike a projectile struck by a player, which goes to PROJ_REMOVING, one used up by
        // hitting ends in PROJ_HIT and plays hitAnim from the next unpaused Proj_Update.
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
        // A survivor keeps flying in state terms but does not move until the pause has run out.
        r->hitPause = r->hit.p1PauseTime;
    }
}

} // namespace

// Clashes each flying projectile of P with the first one of Q that its clsn2 boxes meet. It is
// enough that one of the two may affect the other's side.
void Proj_CancelPair(PlayerRec *P, PlayerRec *Q) {
    if (!HasProjArray(P) || !HasProjArray(Q)) return;
    ProjArray *pa = P->projs, *qa = Q->projs;
    for (int i = NextProj(pa, -1); i >= 0; i = NextProj(pa, i)) {
        ProjRec *p = ProjAt(pa, i);
        if (!p || p->state != PROJ_FLYING || !ProjBoxes(p, 2)) continue;
        for (int j = NextProj(qa, -1); j >= 0; j = NextProj(qa, j)) {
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
            // The lower priority loses a hit, and on a tie both do. The winner pays with one point
            // of priority: 3 against 1 costs the second a hit and leaves the first at 2.
            if (p->priority <= q->priority) {
                LoseClashHit(P, p);
                pLost = true;
            }
            if (q->priority <= pPriority) {
                p->priority--;
                LoseClashHit(Q, q);
            }
            // Lowered only now because the test above needs q's original priority. With p at 2 and
            // q at 3, lowering q at once would give 2 against 2 and wrongly cost q a hit as well.
            if (pLost) q->priority--;
            break; // one cancel per projectile and phase
        }
    }
}
