// Afterimages (see afterimage.h).
#include "engine/characters/afterimage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/sprite.h"
#include "engine/records/projrec.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/support/satmath.h"
#include "engine/support/util.h"

namespace {

// Records and draws fading trails from a ring of captured frames. AfterImage_AddFrame stores the
// source's sprite and drawing parameters in world terms, and AfterImage_Draw walks the ring
// backwards from the newest capture and converts each to the current camera. `next` is the slot
// written next and `oldest` the first one kept; equal values mean an empty ring. A record is in
// use while its `source` is set, and clearing that field hands it back to AfterImage_Acquire. The
// two Proj functions apply these steps to the projectiles of an array.
double Zoom(const FightRec *fight) {
    double z = Players_CameraScale(fight);
    return z != 0 ? z : 1.0;
}

// A capture stores only a slot number, so the sprite is looked up again at draw time and may no
// longer be there.
bool SpriteExists(const SprSet *set, int slot) {
    if (!set || !set->sprites || slot < 0 || slot >= set->sprites->capacity) return false;
    return set->sprites->slots[slot].used != 0;
}

} // namespace

int AfterImage_Init(AfterImage *rec) {
    // Wipes the record without freeing anything, so a record that already has a ring must pass
    // through AfterImage_FreeFrames first.
    std::memset(rec, 0, sizeof *rec);
    rec->frames = (AfterImageFrame *)std::calloc(AFTERIMAGE_FRAMES, sizeof(AfterImageFrame));
    if (!rec->frames) {
        SetOutOfMemory();
        LogOutOfMemory();
        return 0;
    }
    rec->frameCapacity = AFTERIMAGE_FRAMES;
    for (int i = 0; i < AFTERIMAGE_FRAMES; i++) {
        AfterImageFrame &f = rec->frames[i];
        // -1 marks a frame without a picture, which AfterImage_Draw skips; 0 would be a valid
        // sprite slot.
        f.spriteSlot = -1;
        DrawParams_Init(&f.draw);
        f.palFX.colour = 256;
        // 256 is the factor 1.0 in these fixed-point multipliers.
        f.palFX.mulR = f.palFX.mulG = f.palFX.mulB = 256;
        f.palFX.stamp = PalFX_NewStamp();
    }
    return 1;
}

void AfterImage_FreeFrames(AfterImage *rec) {
    if (!rec) return;
    std::free(rec->frames);
    rec->frames = nullptr;
    // Keeps the capacity in step with the missing ring.
    rec->frameCapacity = 0;
}

// Walks the keys (0, 0), (0, 1) and so on, and stops at the first missing one, so the pool must be
// filled without gaps. The record is not reserved by this call: the caller has to set `source`
// before the next call, or the same record is returned again.
AfterImage *AfterImage_Acquire(SlotArray *pool) {
    if (!pool) return nullptr;
    for (int i = 0;; i++) {
        AfterImage *a = (AfterImage *)SlotArray_Find(pool, 0, i);
        if (!a) return nullptr;
        if (!a->source) return a;
    }
}

int AfterImage_AddFrame(const FightRec *fight, const DrawParams *owner, AfterImage *rec,
                        const PalRemapList *remap, int advance) {
    // 1-2.
    if (!rec || !rec->active || !rec->source || !rec->frames) return 0;
    // The ring is used only up to `length`, limited to 1..frameCapacity so that the remainders
    // below neither divide by zero nor run past the allocation.
    int length = rec->length < 1 ? 1 : rec->length > rec->frameCapacity ? rec->frameCapacity : rec->length;
    int timegap = rec->timegap < 1 ? 1 : rec->timegap;
    // The record outlives `time` by one full ring so that the trail can drain. With time 20,
    // timegap 2 and length 10 it ends when the clock reaches 39, as 39 + 1 >= 20 + 20. A time of
    // -1 never ends, and the sums are 64-bit so that large settings do not overflow.
    if (rec->time != -1 && (long long)rec->clock + 1 >= (long long)rec->time + (long long)timegap * length) {
        rec->active = 0;
        return 0;
    }
    // 3.
    if (rec->clock % timegap == 0) {
        // The length may have become smaller since the last capture, which would leave the indexes
        // outside the part in use.
        if (rec->next < 0 || rec->next >= length) rec->next = 0;
        if (rec->oldest < 0 || rec->oldest >= length) rec->oldest = 0;
        AfterImageFrame &f = rec->frames[rec->next];
        const AnimInst *src = rec->source;
        f.spriteSlot = src->spriteSlot;
        f.draw = src->params;
        if (owner) {
            DrawParams_TransformOffset(&f.draw, owner);
            DrawParams_Compose(&f.draw, owner);
        }
        // Stored in world coordinates so that the copy stays where it was taken while the camera
        // moves on. AfterImage_Draw makes the opposite conversion.
        ScaledVec s = fight->screenToWorld ? fight->screenToWorld(fight, f.draw.offsetX, f.draw.offsetY)
                                           : ScaledVec_Make2D(f.draw.offsetX, f.draw.offsetY);
        f.draw.offsetX = (float)s.x;
        f.draw.offsetY = (float)s.y;
        const double zoom = Zoom(fight);
        // Takes the camera's zoom out of the scale: a drawn scale of 2 at zoom 2 is stored as 1,
        // and is drawn as 1.5 once the zoom is 1.5.
        f.draw.scaleX = (float)(f.draw.scaleX / zoom);
        f.draw.scaleY = (float)(f.draw.scaleY / zoom);
        f.priority = src->drawPriority;
        if (remap)
            f.remap = *remap;
        else
            std::memset(&f.remap, 0, sizeof f.remap);
        // After `time` has run out, empty frames go on being captured. They push the remaining
        // pictures out of the ring one by one instead of ending the trail at once.
        if (rec->time != -1 && (long long)rec->clock + 1 >= rec->time) f.spriteSlot = -1;
        rec->next = (rec->next + 1) % length;
        // When the writer catches up, the oldest capture is given up, so at most length - 1 are
        // kept. With length 4, the captures 0, 1, 2 leave next at 3; the fourth moves next to 0
        // and oldest to 1, keeping 1, 2 and 3. A length of 1 therefore keeps nothing.
        if (rec->next == rec->oldest) rec->oldest = (rec->oldest + 1) % length;
    }
    // 4.
    if (advance) rec->clock++;
    return 1;
}

// Starts from the identity effect, applies the record's base settings, then adds the fade for age
// j. It rebuilds the effect from scratch on each call, so nothing accumulates from one draw to the
// next.
void AfterImage_CopyPalette(const AfterImage *rec, int j, PalFX *fx) {
    std::memset(fx, 0, sizeof *fx);
    fx->colour = 256;
    fx->mulR = fx->mulG = fx->mulB = 256;
    fx->stamp = PalFX_NewStamp();
    if (rec->palColor != 256) fx->colour = rec->palColor;
    if (rec->palInvertAll) fx->invert = 1;
    fx->addR += rec->palBright[0];
    fx->addG += rec->palBright[1];
    fx->addB += rec->palBright[2];
    if (rec->palContrast[0] != 256 || rec->palContrast[1] != 256 || rec->palContrast[2] != 256) {
        fx->mulR = rec->palContrast[0];
        fx->mulG = rec->palContrast[1];
        fx->mulB = rec->palContrast[2];
    }
    int32_t *add[3] = {&fx->addR, &fx->addG, &fx->addB};
    // The post-brightness is divided by the contrast, so a channel with zero contrast is left out.
    for (int c = 0; c < 3; c++)
        if (rec->palContrast[c] != 0 && rec->palPostBright[c] / rec->palContrast[c] != 0)
            *add[c] += rec->palPostBright[c] / rec->palContrast[c];
    // Copy 0 has the base palette alone. Copy j gets palAdd j times and palMul to the power j:
    // with an add of 10 and a factor of 0.5, j = 2 adds 20 and multiplies by 256 * 0.25 = 64. The
    // saturating arithmetic keeps long trails from wrapping round.
    if (j >= 1) {
        fx->addR = SatAdd(fx->addR, SatMul(rec->palAdd[0], j));
        fx->addG = SatAdd(fx->addG, SatMul(rec->palAdd[1], j));
        fx->addB = SatAdd(fx->addB, SatMul(rec->palAdd[2], j));
        PalFX_ScaleMul(fx, SatTrunc(256 * std::pow((double)rec->palMul[0], j)),
                       SatTrunc(256 * std::pow((double)rec->palMul[1], j)),
                       SatTrunc(256 * std::pow((double)rec->palMul[2], j)));
    }
}

void AfterImage_Draw(const FightRec *fight, AfterImage *rec, int ownerPriority) {
    // 1.
    if (!rec || !rec->active || !rec->source || !rec->frames || rec->next == rec->oldest) return;
    const AnimInst *src = rec->source;
    SprList *list = src->drawList;
    if (!list) return;
    int length = rec->length < 1 ? 1 : rec->length > rec->frameCapacity ? rec->frameCapacity : rec->length;
    int framegap = rec->framegap < 1 ? 1 : rec->framegap;
    const double zoom = Zoom(fight);
    // 2.
    bool wrapped = rec->next < rec->oldest;
    int j = 0;
    // Steps back from the newest capture. With length 6, framegap 2, next 1 and oldest 2, i starts
    // at -1, wraps to 5, then visits 3 and stops at 1, which is older than the oldest kept. While
    // the wrap is still to come no lower test is needed, since every slot below `next` holds a
    // capture.
    for (int i = rec->next - framegap;; i -= framegap) {
        if (i < 0) {
            if (!wrapped) break;
            i += length;
            wrapped = false;
        }
        if (!wrapped && i < rec->oldest) break;
        AfterImageFrame &f = rec->frames[i];
        // A skipped capture does not raise j, so the palette fade and the priorities stay
        // consecutive over the copies really drawn.
        if (f.spriteSlot < 0 || !SpriteExists(src->sprites, f.spriteSlot)) continue;
        // 3.
        AfterImage_CopyPalette(rec, j, &f.palFX);
        // 4.
        SprListItem item;
        std::memset(&item, 0, sizeof item);
        item.set = src->sprites;
        item.index = f.spriteSlot;
        item.palFXCopy = f.palFX;
        item.palFX = &item.palFXCopy;
        item.remapCopy = f.remap;
        item.remap = &item.remapCopy;
        item.params = f.draw;
        ScaledVec s = fight->worldToScreen ? fight->worldToScreen(fight, f.draw.offsetX, f.draw.offsetY)
                                           : ScaledVec_Make2D(f.draw.offsetX, f.draw.offsetY);
        item.params.offsetX = (float)s.x;
        item.params.offsetY = (float)s.y;
        item.params.scaleX = (float)(f.draw.scaleX * zoom);
        item.params.scaleY = (float)(f.draw.scaleY * zoom);
        DrawParams_SetBlend(&item.params, rec->trans, rec->alphaSrc, rec->alphaDst);
        // Takes the lower of the owner's present and captured priority, then one less per copy.
        // Owner 3, capture 5 and j = 2 give 3 - 1 - 2 = 0, so older copies lie further back.
        item.priority = (ownerPriority < f.priority ? ownerPriority : f.priority) - 1 - j;
        SprList_Add(&item, list);
        j++;
    }
}

void Proj_AfterImageStep(const FightRec *fight, ProjArray *array) {
    if (!array || !array->projs) return;
    for (int i = SlotArray_NextUsed(array->projs, -1); i >= 0; i = SlotArray_NextUsed(array->projs, i)) {
        ProjRec *r = (ProjRec *)SlotArray_At(array->projs, i);
        // A projectile held by a pause takes no captures and its clock stands still. During its
        // own hit pause AddFrame still runs, but with the clock stopped.
        if (!r->afterImage || r->pauseHeld) continue;
        if (!AfterImage_AddFrame(fight, &r->draw, r->afterImage, r->remap, r->hitPause < 1)) {
            // Returns the record to the pool. This must happen through the link before the link
            // itself is dropped.
            r->afterImage->source = nullptr;
            r->afterImage = nullptr;
        }
    }
}

void Proj_DrawAfterImages(const FightRec *fight, ProjArray *array) {
    if (!array || !array->projs) return;
    for (int i = SlotArray_NextUsed(array->projs, -1); i >= 0; i = SlotArray_NextUsed(array->projs, i)) {
        ProjRec *r = (ProjRec *)SlotArray_At(array->projs, i);
        // No pause test here: a held projectile keeps showing its trail.
        if (r->afterImage) AfterImage_Draw(fight, r->afterImage, r->sprPriority);
    }
}
