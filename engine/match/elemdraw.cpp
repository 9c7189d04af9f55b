// Display elements spawned as system explods, scaled and drawn.
#include "engine/match/elemdraw.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/anim.h"
#include "engine/match/fightscreen.h"
#include "engine/characters/explod.h"
#include "engine/support/satmath.h"

namespace {

// Rounds to the nearest whole number with halves going up, so 2.5 gives 3 and -2.5 gives -2.
int Round(float v) {
    return SatTrunc(std::floor(v + 0.5f));
}

// Multiplies in place, so a second call on the same explod would scale it twice. It belongs after
// Elem_Spawn, which rewrites these fields from the element on each call.
void ScaleIn(ExplodList *list, int slot, float f, float e) {
    if (!list || slot < 0 || slot >= list->capacity) return;
    Explod *x = &list->items[slot];
    x->pos.x *= f;
    x->pos.y *= f;
    x->vel.x *= f;
    x->vel.y *= f;
    x->scaleX *= (double)f * e;
    x->scaleY *= (double)f * e;
    x->offsetX = (float)Round(x->offsetX * f);
    x->offsetY = (float)Round(x->offsetY * f);
    for (int i = 0; i < 4; ++i) {
        int v = x->window[i];
        // A corner of -1 stands for no clipping and has to survive the scaling.
        if (v == -1) continue;
        bool lowCorner = i < 2;
        // The far corners are inclusive: corner 9 covers its pixel up to 10, so at f = 2 it
        // becomes 2 * 10 - 1 = 19, and a window of 0..9 grows to 0..19, twice the pixels.
        x->window[i] = lowCorner || f <= 1 ? Round(f * (float)v) : Round(f * ((float)v + 1) - 1);
    }
}

} // namespace

void Elem_MotifFonts(const MatchHost *host, Font *fonts[10]) {
    for (int i = 0; i < 10; ++i)
        fonts[i] = Host_MotifFont(host, i);
}

int Elem_Spawn(const DisplayElem *e, ExplodList *list, SprSet *sprites, AnimSet *anims, Font *const *fonts,
               float x, float y) {
    if (!e || !list || e->kind == ELEM_EMPTY) return -1;
    // An explod still alive from an earlier frame is reused, which keeps its animation running.
    // Its text, font and colours are then left as they were at creation.
    int slot = Explod_FindIndex(list, e->serial, e->owner);
    bool created = false;
    if (slot < 0) {
        if (e->kind == ELEM_ANIM) {
            if (!sprites || !anims) return -1;
            slot = Explod_AllocAnim(sprites, list, e->group, anims);
            if (slot < 0) return -1;
            AnimInst *inst = list->items[slot].anim;
            // The slot is already taken at this point, so an action that can't be set has to give
            // it back before failing.
            if (!inst || !AnimInst_SetAction(inst, e->group)) {
                Explod_RemoveAt(list, slot);
                return -1;
            }
            AnimInst_Restart(inst);
        } else if (e->kind == ELEM_SPRITE) {
            if (!sprites) return -1;
            slot = Explod_AllocSprite(e->group, e->number, list, sprites);
        } else if (e->kind == ELEM_TEXT) {
            // The group is the font index here, and the font tables have ten entries.
            if (e->group < 0 || e->group > 9 || !fonts) return -1;
            bool hasText = e->text[0] || (e->longText && e->longText[0]);
            if (!hasText || !fonts[e->group]) return -1;
            slot = Explod_AllocText(list, e->text, fonts[e->group], e->number, e->alignment, e->red, e->green,
                                    e->blue);
            // The element doesn't own this string, so whoever sets longText has to keep it valid
            // while the explod lives.
            if (slot >= 0 && e->longText) list->items[slot].longText = e->longText;
        } else {
            return -1;
        }
        if (slot < 0) return -1;
        created = true;
    }
    // From here on a new and a found explod are treated alike: placement, scale, angles and window
    // come from the element on each call, which undoes the scaling of the previous frame.
    Explod *x0 = &list->items[slot];
    x0->ownerId = e->owner;
    x0->explodId = e->serial;
    x0->ignoreHitPause = 1;
    x0->space = 1;
    // Bit 1 mirrors horizontally, bit 2 vertically; facing and vfacing of -1 both set give 3.
    x0->flip = (e->facing == -1 ? 1 : 0) | (e->vfacing == -1 ? 2 : 0);
    x0->offsetX = e->offsetX + x;
    x0->offsetY = e->offsetY + y;
    x0->pos = ScaledVec_Make2D(x0->offsetX, x0->offsetY);
    x0->vel = ScaledVec_Make2D(0, 0);
    x0->accel = ScaledVec_Make2D(0, 0);
    x0->scaleX = e->scaleX;
    x0->scaleY = e->scaleY;
    x0->angle = e->angle;
    x0->yAngle = e->yAngle;
    x0->xAngle = e->xAngle;
    x0->layer = e->layer;
    // The times are set at creation only. Setting them again on a found explod would restart its
    // countdown with each spawn.
    if (created) {
        int time = e->displayTime;
        // -2 takes the length of the animation's action, or -1, which stays until removed, if the
        // action isn't found.
        if (time == -2 && e->kind == ELEM_ANIM) {
            AnimAction *action = AnimSet_FindAction(anims, e->group);
            time = action ? action->totalTicks : -1;
        }
        x0->removeTime = x0->superMoveTime = x0->pauseMoveTime = time;
    }
    std::memcpy(x0->window, e->window, sizeof x0->window);
    x0->textWrap = e->textWrap;
    return slot;
}

void Elem_ScaleExplod(ExplodList *list, int slot, float f, float e) {
    ScaleIn(list, slot, f, e);
}

int Elem_DrawOnce(const ElemDrawing &d, ExplodList *list, int slot) {
    if (!list || slot < 0 || slot >= list->capacity) return -1;
    Explod *x = &list->items[slot];
    if (!x->active) return -1;
    // A new animation is stepped once before its first drawing, and that step may already end it,
    // hence the second check of active.
    if (x->kind == 1 && x->age == 0) {
        Explod_Update(d.fight, list, slot);
        if (!x->active) return -1;
    }
    // Skipping affects the drawing alone; the release below still happens, so display times don't
    // depend on how many frames are drawn.
    if (!Host_SkipDrawing(d.host)) Explod_Draw(d.fight, x);
    x->elementDrawn = 1;
    // A display time of 1 means drawn once and released here. The -1 returned then tells the
    // caller that the slot is no longer its own.
    if (x->removeTime > 1 || x->removeTime == -1) return slot;
    Explod_RemoveAt(list, slot);
    return -1;
}

int Elem_SpawnFight(const ElemDrawing &d, const DisplayElem *e, float x, float y) {
    FightScreen &f = d.fightScreen->screen;
    int slot = Elem_Spawn(e, d.fightScreen->sysExplods, f.sprites, f.anims, f.fonts, x, y);
    // The scale belongs to the spawn: Elem_Spawn has just reset the explod to the element's
    // unscaled values.
    if (slot >= 0) Elem_ScaleExplod(d.fightScreen->sysExplods, slot, (float)Host_MotifFactor(d.host), 1.0f);
    return slot;
}

int Elem_SpawnMotif(const ElemDrawing &d, const DisplayElem *e, float x, float y) {
    Font *fonts[10];
    // The table lives on the stack for the length of this call; Elem_Spawn picks one font pointer
    // out of it.
    Elem_MotifFonts(d.host, fonts);
    int slot = Elem_Spawn(e, d.fightScreen->sysExplods, Host_MotifSprites(d.host), Host_MotifAnims(d.host),
                          fonts, x, y);
    if (slot >= 0) Elem_ScaleExplod(d.fightScreen->sysExplods, slot, (float)Host_MotifFactor(d.host), 1.0f);
    return slot;
}

int Elem_DrawFightLayer(const ElemDrawing &d, const DisplayElem *e, int layer, float x, float y) {
    // The layer is tested before spawning, so a call for another layer leaves no explod behind.
    if (!e || (layer != -1 && e->layer != layer)) return -1;
    int slot = Elem_SpawnFight(d, e, x, y);
    return Elem_DrawOnce(d, d.fightScreen->sysExplods, slot);
}

int Elem_DrawAt(const ElemDrawing &d, int layer, AnimSet *anims, SprSet *sprites, ExplodList *list,
                const DisplayElem *e, Font *const *fonts, float x, float y, float factor, float extraScale) {
    if (!e || (layer != -1 && e->layer != layer)) return -1;
    int slot = Elem_Spawn(e, list, sprites, anims, fonts, x, y);
    if (slot < 0) return -1;
    // factor and the motif factor scale position and size, while extraScale changes the size
    // alone.
    ScaleIn(list, slot, factor * (float)Host_MotifFactor(d.host), extraScale);
    return Elem_DrawOnce(d, list, slot);
}
