// Projectiles (see projectile.h).
#include "engine/characters/projectile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/characters/player.h"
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

bool Used(const ProjArray *a, int slot) {
    return a->projs->slots[slot].used != 0;
}

double CameraScale() {
    return Players_CameraScale();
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
bool StaysFlying(const ProjRec *r) {
    const double x = r->pos.x, y = r->pos.y, vx = r->vel.x, vy = r->vel.y;
    if (!((x >= r->stageBox[0] || vx >= 0) && (y >= r->stageBox[1] || vy >= 0) &&
          (x <= r->stageBox[2] || vx <= 0) && (y <= r->stageBox[3] || vy <= 0)))
        return false;
    PlayerCamera cam = Players_Camera();
    double zoom = cam.scale > 0 ? cam.scale : 1.0;
    double h = (double)(int)Players_GameWidth() / zoom / 2;
    if (x < cam.x - r->edgeBound - h || x > cam.x + r->edgeBound + h) return false;
    return r->removeTime == -1 || r->stateTime < r->removeTime;
}

// The ending states: moves on, switches to the ending action on its first tick, and is
// removed when the ending action is missing or has played once. True when it was removed.
bool EndingStep(ProjArray *a, int slot, ProjRec *r) {
    r->pos = ScaledVec_AddScaled(r->pos, r->vel);
    int action = r->state == PROJ_REMOVING    ? r->remAnim
                 : r->state == PROJ_CANCELLED ? r->cancelAnim
                                              : r->hitAnim;
    if (action == -1) {
        Proj_Remove(slot, a);
        return true;
    }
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
    if (!cur || r->anim.clock == cur->totalTicks) {
        Proj_Remove(slot, a);
        return true;
    }
    return false;
}

} // namespace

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
            if (Used(array, i)) Proj_Remove(i, array);
            std::memset(&At(array, i)->ownRemap, 0, sizeof(PalRemapList));
        }
        SlotArray_Free(array->projs);
    }
    std::free(array);
}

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
    r->anim.cur = r->anim.next = nullptr;
    r->anim.actionSlot = -1;
    if (r->anim.set && AnimInst_SetAction(&r->anim, action)) AnimInst_Restart(&r->anim);
    return slot;
}

void Proj_Remove(int slot, ProjArray *array) {
    if (!array || !array->projs || slot < 0 || slot >= array->projs->capacity || !Used(array, slot)) return;
    ProjRec *r = At(array, slot);
    if (r->afterImage) {
        r->afterImage->source = nullptr;
        r->afterImage->active = 0;
        r->afterImage = nullptr;
    }
    SlotArray_Remove(slot, array->projs);
}

void Proj_Update(ProjArray *array) {
    if (!array || !array->projs) return;
    const int pause = g_Fight->round->pauseIndex;
    for (int i = 0; i < array->projs->capacity; i++) {
        if (!Used(array, i)) continue;
        ProjRec *r = At(array, i);
        // 1. Pauses.
        r->pauseHeld = 0;
        if ((pause == 0 || pause == 1) && r->moveTime[pause] != -1 && r->time > r->moveTime[pause]) {
            r->pauseHeld = 1;
            continue;
        }
        // 2-4.
        if (r->hitPause <= 0) {
            if (r->state == PROJ_FLYING) {
                r->pos = ScaledVec_AddScaled(r->pos, r->vel);
                r->vel.x *= r->velMulX;
                r->vel.y *= r->velMulY;
                r->vel = ScaledVec_AddScaled(r->vel, r->accel);
                if (r->vel.x > 0)
                    r->facing = 1;
                else if (r->vel.x < 0)
                    r->facing = -1;
                if (StaysFlying(r)) {
                    if (r->missTimer > 0) r->missTimer--;
                } else {
                    r->state = PROJ_REMOVING;
                    r->stateTime = 0;
                }
            }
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
        if (r->hitPause < 1) {
            r->time++;
            r->stateTime++;
        } else {
            r->hitPause--;
        }
    }
}

void Proj_UpdateDrawParams(ProjArray *array) {
    if (!array || !array->projs) return;
    FightRec *w = g_Fight;
    const double k = CameraScale();
    for (int i = 0; i < array->projs->capacity; i++) {
        if (!Used(array, i)) continue;
        ProjRec *r = At(array, i);
        if (r->state < PROJ_FLYING || r->state > PROJ_HIT) continue;
        DrawParams *d = &r->draw;
        DrawParams_Init(d);
        ScaledVec s =
            w->worldToScreen ? w->worldToScreen(r->pos.x, r->pos.y) : ScaledVec_Make2D(r->pos.x, r->pos.y);
        double x = std::floor(s.x + 0.5), y = std::floor(s.y + 0.5);
        {
            double dx = 0, dy = 0;
            Players_ZoomShift(&dx, &dy);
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
    const PalFX *prevFX = g_PalFXCurrent;
    PalRemapList *prevRemap = g_PalRemapCurrent;
    for (int i = 0; i < array->projs->capacity; i++) {
        if (!Used(array, i)) continue;
        ProjRec *r = At(array, i);
        if (r->state < PROJ_FLYING || r->state > PROJ_HIT || !r->anim.cur) continue;
        g_PalFXCurrent = r->palFX;
        g_PalRemapCurrent = r->remap;
        AnimInst_Draw(&r->anim, &r->draw, 1.0f, 1.0f);
    }
    g_PalFXCurrent = prevFX;
    g_PalRemapCurrent = prevRemap;
}

void Proj_DrawShadows(ProjArray *array) {
    FightRec *w = g_Fight;
    if (!array || !array->projs || !w->drawShadowReflection) return;
    for (int i = 0; i < array->projs->capacity; i++) {
        if (!Used(array, i)) continue;
        ProjRec *r = At(array, i);
        if (r->state < PROJ_FLYING || r->state > PROJ_HIT || !r->shadow || !r->anim.cur) continue;
        w->drawShadowReflection(&r->anim, &r->draw, (float)r->pos.y, 0.0f, 0.0f, 1.0f, 1.0f);
    }
}

void Proj_DrawDebug(ProjArray *array, int mode) {
    FightRec *w = g_Fight;
    if (!array || !array->projs || !w->drawBoxes) return;
    const float k = (float)CameraScale();
    for (int i = 0; i < array->projs->capacity; i++) {
        if (!Used(array, i)) continue;
        ProjRec *r = At(array, i);
        const AnimElem *e = r->anim.cur;
        if (!e) continue;
        const float sx = r->facing != 1 ? -k : k;
        const int fill = mode;
        if (e->clsn2)
            w->drawBoxes(e->clsn2, Video_MapRGB(0, 0, 255), r->draw.offsetX, r->draw.offsetY, sx, k, fill);
        if (e->clsn1)
            w->drawBoxes(e->clsn1, Video_MapRGB(255, 0, 0), r->draw.offsetX, r->draw.offsetY, sx, k, fill);
    }
}

int Proj_Count(ProjArray *array) {
    if (!array || !array->projs) return 0;
    int n = 0;
    for (int i = 0; i < array->projs->capacity; i++)
        if (Used(array, i) && At(array, i)->state == PROJ_FLYING) n++;
    return n;
}

int Proj_CountById(ProjArray *array, int id) {
    if (!array || !array->projs) return 0;
    int n = 0;
    for (int i = 0; i < array->projs->capacity; i++)
        if (Used(array, i) && At(array, i)->state == PROJ_FLYING && At(array, i)->id == id) n++;
    return n;
}
