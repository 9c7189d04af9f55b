// The Projectile controller: reads its parameters (with a hit definition and an optional
// afterimage of its own) and launches a projectile into its owner's projectile array.
#include <cstdlib>
#include <cstring>

#include "engine/characters/afterimage.h"
#include "engine/characters/player.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/projectile.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/records/playerrec.h"
#include "engine/records/projrec.h"
#include "engine/statelang/sl_report.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"

namespace {

// Fills n expressions (1 to 3) from one comma list. The single default is written to each target
// first, so a missing key or a short list can still leave usable values. Integer lists cut the
// default to a whole number. The letters of fmt must match n, because targets past n are null.
int ReadList(SCRead &r, const TxtKey &key, const char *fmt, Expr *e, int n, float def, bool isFloat) {
    Expr *t[3] = {&e[0], n > 1 ? &e[1] : nullptr, n > 2 ? &e[2] : nullptr};
    if (isFloat)
        SC_SetFloats(e, n, def);
    else
        SC_SetInts(e, n, (int32_t)def);
    int got = 0;
    return SC_List(r, key, fmt, t, &got);
}

int ReadProjectileParams(SCRead &r, ProjectileParams *pp) {
    // Defaults below are written for a 320-wide coordinate space and scaled by k. A 640-wide
    // character gets k = 2, so the default edge bound 40 becomes 80. A missing character or a zero
    // width falls back to k = 1.
    double k =
        (r.chr && r.chr->localcoordW > 0 ? r.chr->localcoordW : 320.0) / 320.0; // 320-wide units -> local
    if (!SC_Int(r, "projid"_key, &pp->projId, 0) || !SC_Int(r, "projanim"_key, &pp->projAnim, 0) ||
        !SC_Int(r, "projhitanim"_key, &pp->projHitAnim, -1))
        return 0;
    // The removal and cancel animations inherit in a chain, so the order of these reads matters.
    // With projhitanim = 1100 alone, all three are 1100. Adding projremanim = 1200 makes both
    // removal and cancel 1200 unless projcancelanim is given too.
    if (!SC_Copy(&pp->projRemAnim, &pp->projHitAnim)) return 0;
    if (const char *v = SC_Value(r, "projremanim"_key))
        if (!SC_IntOf(r, v, &pp->projRemAnim, 0)) return 0;
    if (!SC_Copy(&pp->projCancelAnim, &pp->projRemAnim)) return 0;
    if (const char *v = SC_Value(r, "projcancelanim"_key))
        if (!SC_IntOf(r, v, &pp->projCancelAnim, 0)) return 0;
    if (!ReadList(r, "offset"_key, "ii", pp->offset, 2, 0, false)) return 0;
    pp->posType = POSTYPE_P1;
    if (const char *v = SC_Value(r, "postype"_key)) {
        pp->posType = PosType_Parse(v);
        // An unknown position type rejects the whole controller here, at load time, so the apply
        // step doesn't check for POSTYPE_BAD.
        if (pp->posType == POSTYPE_BAD) {
            SL_ErrorRing("Illegal postype: %s\n", v);
            return 0;
        }
    }
    if (!ReadList(r, "velocity"_key, "ff", pp->velocity, 2, 0, true) ||
        !ReadList(r, "remvelocity"_key, "ff", pp->remVelocity, 2, 0, true) ||
        !ReadList(r, "velmul"_key, "ff", pp->velMul, 2, 1.0f, true) ||
        !ReadList(r, "accel"_key, "ff", pp->accel, 2, 0, true) ||
        !ReadList(r, "projscale"_key, "ff", pp->projScale, 2, 1.0f, true))
        return 0;
    if (!ReadList(r, "projhits"_key, "i", &pp->projHits, 1, 1, false) ||
        !ReadList(r, "projpriority"_key, "i", &pp->projPriority, 1, 1, false) ||
        !ReadList(r, "projremove"_key, "i", &pp->projRemove, 1, 1, false) ||
        !ReadList(r, "projremovetime"_key, "i", &pp->projRemoveTime, 1, -1, false) ||
        !ReadList(r, "projmisstime"_key, "i", &pp->projMissTime, 1, 0, false))
        return 0;
    if (!ReadList(r, "projshadow"_key, "iii", pp->projShadow, 3, 0, false)) return 0;
    if (!SC_Int(r, "projsprpriority"_key, &pp->projSprPriority, 3) ||
        !SC_Int(r, "projedgebound"_key, &pp->projEdgeBound, (int32_t)(40 * k)) ||
        !SC_Int(r, "projstagebound"_key, &pp->projStageBound, (int32_t)(40 * k)))
        return 0;
    // The two bounds have different defaults, which ReadList can't express, so they are set by
    // hand before the list is read. With k = 2 they are -480 and 2.
    Expr_SetInt(&pp->projHeightBound[0], (int32_t)(-240 * k));
    Expr_SetInt(&pp->projHeightBound[1], (int32_t)(1 * k));
    Expr *hb[2] = {&pp->projHeightBound[0], &pp->projHeightBound[1]};
    int got = 0;
    if (!SC_List(r, "projheightbound"_key, "ii", hb, &got)) return 0;
    if (!SC_Int(r, "pausemovetime"_key, &pp->pauseMoveTime, 0) ||
        !SC_Int(r, "supermovetime"_key, &pp->superMoveTime, 0) || !SC_Int(r, "ownpal"_key, &pp->ownPal, 0))
        return 0;
    // Group -1 means that no remap was asked for. SCtrl_ApplyProjectile tests for exactly this
    // value before it looks up a palette.
    Expr_SetInt(&pp->remapPal[0], -1);
    Expr_SetInt(&pp->remapPal[1], 0);
    Expr *remap[2] = {&pp->remapPal[0], &pp->remapPal[1]};
    if (!SC_List(r, "remappal"_key, "ii", remap, &got)) return 0;
    if (!SC_ReadHitDefParams(r, &pp->hit)) {
        SL_ErrorRing("Error parsing Hitdef of projectile\n");
        return 0;
    }
    // Only afterimage.time switches the afterimage on. Without it the other afterimage keys are
    // not read and the pointer keeps its null value, which the apply and free functions both test.
    if (SC_Value(r, "afterimage.time"_key)) {
        // The block is zeroed and attached to pp before it is parsed, so a parse failure halfway
        // leaves it reachable for SCtrl_FreeProjectile.
        pp->afterImage = (AfterImageParams *)calloc(1, sizeof(AfterImageParams));
        if (!pp->afterImage) {
            SL_OutOfMemory();
            return 0;
        }
        if (!SC_ReadAfterImageParams(r, pp->afterImage, "afterimage.")) {
            SL_ErrorRing("Error parsing Afterimage of projectile\n");
            return 0;
        }
    }
    return 1;
}

// Evaluates e and replaces a value below min with sub after a warning. The substitute need not
// equal min: for projremovetime the minimum is -1 and the substitute 1, so -1 passes unchanged
// while -5 becomes 1.
int Checked(PlayerRec *p, const StateController *c, const Expr *e, int min, const char *msg, int sub) {
    int v = SC_EvalI(p, e);
    if (v < min) {
        SC_Warn(p, c, "%s", msg);
        return sub;
    }
    return v;
}

} // namespace

// Releases what the parameters own but not the ProjectileParams block itself. A new Expr field
// must be added here as well, or its compiled expression leaks.
void SCtrl_FreeProjectile(ProjectileParams *pp) {
    Expr *all[] = {&pp->projId,         &pp->projAnim,      &pp->projHitAnim,     &pp->projRemAnim,
                   &pp->projCancelAnim, &pp->projHits,      &pp->projPriority,    &pp->projRemove,
                   &pp->projRemoveTime, &pp->projMissTime,  &pp->projSprPriority, &pp->projEdgeBound,
                   &pp->projStageBound, &pp->pauseMoveTime, &pp->superMoveTime,   &pp->ownPal};
    for (Expr *e : all)
        Expr_Free(e);
    SC_FreeN(pp->offset, 2);
    SC_FreeN(pp->velocity, 2);
    SC_FreeN(pp->remVelocity, 2);
    SC_FreeN(pp->velMul, 2);
    SC_FreeN(pp->accel, 2);
    SC_FreeN(pp->projScale, 2);
    SC_FreeN(pp->projShadow, 3);
    SC_FreeN(pp->projHeightBound, 2);
    SC_FreeN(pp->remapPal, 2);
    SCtrl_FreeHitDef(&pp->hit);
    if (pp->afterImage) {
        SCtrl_FreeAfterImage(pp->afterImage);
        free(pp->afterImage);
        pp->afterImage = nullptr;
    }
}

// Evaluates the parameters on p, the character that runs the controller, while the projectile
// array and team side come from owner. The record is built in a local and spawned, then finished
// in its slot. Returns the slot, or -1 if the spawn failed.
int SCtrl_ApplyProjectile(const ProjectileParams *pp, PlayerRec *p, PlayerRelations *ctx, PlayerRec *owner,
                          const StateController *c) {
    FightRec *w = p->fight;
    ProjRec pr;
    memset(&pr, 0, sizeof pr);
    DrawParams_Init(&pr.draw);
    // 1. id, removal
    pr.id = SC_EvalWhole(p, &pp->projId);
    if (pr.id < 0) {
        SC_Warn(p, c, "negative projectile ID");
        pr.id = 0;
    }
    pr.removeOnHit = SC_EvalI(p, &pp->projRemove) != 0;
    pr.removeTime = Checked(p, c, &pp->projRemoveTime, -1, "illegal projremovetime", 1);
    // 2. shadow
    int rgb[3];
    // A channel of -1 turns the shadow off quietly, while one outside -1 to 255 warns and turns it
    // off too. So -1,0,0 gives 0 without a warning, and 300,0,0 gives 0 with one.
    bool none = false, bad = false;
    for (int i = 0; i < 3; i++) {
        rgb[i] = SC_EvalI(p, &pp->projShadow[i]);
        if (rgb[i] < -1 || rgb[i] > 255) bad = true;
        if (rgb[i] == -1) none = true;
    }
    if (bad) SC_Warn(p, c, "illegal shadowcolor");
    pr.shadow = (bad || none) ? 0 : (int32_t)Video_MapRGB(rgb[0], rgb[1], rgb[2]);
    // 3. timing, hits, actions
    pr.missTime = Checked(p, c, &pp->projMissTime, 0, "negative projectile miss time", 2);
    pr.hitsLeft = Checked(p, c, &pp->projHits, 0, "negative # of projectile hits", 1);
    pr.priority = SC_EvalI(p, &pp->projPriority);
    pr.hitAnim = Checked(p, c, &pp->projHitAnim, -1, "illegal projhit actionid", -1);
    pr.remAnim = SC_EvalI(p, &pp->projRemAnim);
    if (pr.remAnim < -1) SC_Warn(p, c, "illegal projremove actionid");
    pr.cancelAnim = SC_EvalI(p, &pp->projCancelAnim);
    if (pr.cancelAnim < -1) SC_Warn(p, c, "illegal projcancel actionid");
    // 4. motion in game units
    pr.vel = ScaledVec_Make2D(Player_LocalToGame(p, SC_EvalF(p, &pp->velocity[0])),
                              Player_LocalToGame(p, SC_EvalF(p, &pp->velocity[1])));
    pr.remVel = ScaledVec_Make2D(Player_LocalToGame(p, SC_EvalF(p, &pp->remVelocity[0])),
                                 Player_LocalToGame(p, SC_EvalF(p, &pp->remVelocity[1])));
    pr.velMulX = SC_EvalF(p, &pp->velMul[0]);
    pr.velMulY = SC_EvalF(p, &pp->velMul[1]);
    pr.accel = ScaledVec_Make2D(Player_LocalToGame(p, SC_EvalF(p, &pp->accel[0])),
                                Player_LocalToGame(p, SC_EvalF(p, &pp->accel[1])));
    // 5. scale
    double factor = Player_LocalToGame(p, 1.0);
    // The factor turns the character's local units into game units, so the sprite keeps its
    // proportion to positions and speeds, which are converted the same way.
    pr.scaleX = SC_EvalF(p, &pp->projScale[0]) * factor;
    pr.scaleY = SC_EvalF(p, &pp->projScale[1]) * factor;
    if (p->consts.v[18].i) { // size.proj.doscale
        pr.scaleX *= p->consts.v[CONST_SIZE_XSCALE].f;
        pr.scaleY *= p->consts.v[CONST_SIZE_YSCALE].f;
    }
    // 6. hit definition
    SCtrl_ApplyHitDef(p, &pp->hit, &pr.hit, c);
    // These fields are set after SCtrl_ApplyHitDef so that they have the last word. A hit
    // definition whose attr is 0 stays inactive, which lets a projectile fly without being able to
    // hit.
    pr.hit.serial = -1;
    pr.hit.active = pr.hit.attr != 0;
    if (pr.hit.guardDist == -1) pr.hit.guardDist = p->consts.v[7].i; // size.proj.attack.dist
    // 7. position and facing
    float ox = 0, oy = 0, ex = 0, ey = 0;
    int of = 1;
    PlayerRef ref{};
    Player_PosTypeOrigin(&ref, p, pp->posType, ctx ? ctx->p2 : nullptr, 0, &ox, &oy, &ex, &ey, &of);
    // This relies on the order of the POSTYPE enumerators from FRONT to RIGHT. For that range the
    // origin's height is dropped, so the vertical position comes from the offset alone.
    if (pp->posType >= POSTYPE_FRONT && pp->posType <= POSTYPE_RIGHT) oy = 0;
    pr.pos = ScaledVec_Make2D(ox + Player_LocalToGame(p, SC_EvalI(p, &pp->offset[0])) * p->facing,
                              oy + Player_LocalToGame(p, SC_EvalI(p, &pp->offset[1])));
    pr.facing = p->facing;
    // Horizontal speeds are written relative to the character's facing, like the x offset above.
    // Multiplying by facing mirrors them; vertical parts and velocity multipliers need no
    // mirroring.
    pr.vel.x *= p->facing;
    pr.remVel.x *= p->facing;
    pr.accel.x *= p->facing;
    // 8. priority and bounds
    pr.sprPriority = SC_EvalI(p, &pp->projSprPriority);
    double stageBound = Player_LocalToGame(p, SC_EvalI(p, &pp->projStageBound));
    // The box is left, top, right, bottom. The horizontal limits lie half a screen plus the stage
    // bound outside the camera bounds: a left bound of -150, a stage bound of 40 and a width of
    // 320 give -150 - 40 - 160 = -350.
    pr.stageBox[0] = SatTrunc(w->stageBoundLeft - stageBound - w->screenWidthStage / 2);
    pr.stageBox[2] = SatTrunc(w->stageBoundRight + stageBound + w->screenWidthStage / 2);
    pr.edgeBound = SatTrunc(Player_LocalToGame(p, SC_EvalI(p, &pp->projEdgeBound)));
    pr.stageBox[1] = SatTrunc(Player_LocalToGame(p, SC_EvalI(p, &pp->projHeightBound[0])));
    pr.stageBox[3] = SatTrunc(Player_LocalToGame(p, SC_EvalI(p, &pp->projHeightBound[1])));
    // 9. action and pause move times
    int anim = Checked(p, c, &pp->projAnim, -1, "illegal projanim", 0);
    pr.moveTime[0] = SC_EvalFTrunc(p, &pp->pauseMoveTime);
    pr.moveTime[1] = SC_EvalFTrunc(p, &pp->superMoveTime);
    pr.state = PROJ_FLYING;
    pr.side = owner->teamSide;
    // By default the projectile shares the character's palette effect and remap through these
    // pointers, so it follows later changes to them. Step 12 breaks the link when ownpal is set.
    pr.palFX = p->palFx;
    pr.remap = p->remap;
    // 10. into the owner's array
    int slot = Proj_Spawn(owner->projs, owner, &pr, anim);
    // Everything below needs the stored record, so a failed spawn ends here, before an afterimage
    // is taken from the pool.
    if (slot < 0) return -1;
    ProjRec *np = (ProjRec *)SlotArray_At(owner->projs->projs, slot);
    if (!np) return slot;
    // 11. afterimage
    if (pp->afterImage) {
        // An afterimage already attached to the record is reused. If the pool has none to give,
        // the projectile simply flies without one.
        if (!np->afterImage) np->afterImage = AfterImage_Acquire(w->afterImagePool);
        if (np->afterImage) SCtrl_ApplyAfterImage(p, pp->afterImage, np->afterImage, &np->anim, c);
    }
    // 12. palette
    if (SC_EvalI(p, &pp->ownPal)) {
        int g = SC_EvalI(p, &pp->remapPal[0]);
        int n = SC_EvalI(p, &pp->remapPal[1]);
        // This must work on the stored record and not on the local pr, because remap is made to
        // point into the record itself and would dangle once this function returned.
        np->palFX = nullptr;
        PalFX_Init(&np->ownPalFX, nullptr);
        // The private remap starts as a snapshot of the character's current one, so later changes
        // to the character no longer reach the projectile.
        if (p->remap)
            np->ownRemap = *p->remap;
        else
            memset(&np->ownRemap, 0, sizeof np->ownRemap);
        np->remap = &np->ownRemap;
        if (g != -1) {
            if (SprSet_FindPalette(p->sprites, g, n)) {
                // Resetting the count discards the inherited entries, leaving the requested
                // palette as the only one. If the palette isn't found, the inherited snapshot
                // stays in force.
                np->ownRemap.count = 0;
                PalRemapEntry e{-1, 0, g, n};
                PalRemap_Set(&np->ownRemap, &e);
            } else {
                SC_Warn(p, c, "Projectile invalid remappal %i,%i", g, n);
            }
        }
    }
    // 13. bookkeeping and damage scaling
    p->projLastId = np->id;
    np->hit.damage = Player_ScaleDamage(p, np->hit.damage);
    np->hit.guardDamage = Player_ScaleDamage(p, np->hit.guardDamage);
    return slot;
}

// ---------------------------------------------------------------- the family

int SC_ReadProjectile(SCRead &r) {
    ProjectileParams *pp = (ProjectileParams *)SC_NewParams(r.c, sizeof(ProjectileParams));
    if (!pp) return 0;
    return ReadProjectileParams(r, pp);
}

int SC_RunProjectile(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    // A projectile launched by a helper goes into the root's array. Without a context or a root,
    // the character itself is the owner.
    PlayerRec *owner = ctx && ctx->root ? ctx->root : p;
    SCtrl_ApplyProjectile((const ProjectileParams *)c->params, p, ctx, owner, c);
    return 0;
}

void SC_FreeProjectile(StateController *c) {
    SCtrl_FreeProjectile((ProjectileParams *)c->params);
}
