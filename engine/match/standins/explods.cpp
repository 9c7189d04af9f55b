// STAND-IN for the explod lists of the characters module (see explods.h).
#include "engine/match/standins/explods.h"

#include <cstdlib>
#include <cstring>

#include "engine/graphics/anim.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"

// Keeps explods in a fixed array of slots that are reused, with an animation object allocated once
// per slot. The three alloc functions take the first free slot, reset it and set its kind: 1
// animation, 2 sprite, 3 text. They return the slot's index, or -1. Explod_Update ages, moves and
// expires one slot, and Explod_Draw picks the drawing call by kind. The active flag marks a slot
// as taken, and count has to follow it.
ExplodList *Explod_NewList(int capacity) {
    if (capacity < 1) return nullptr;
    ExplodList *list = (ExplodList *)std::calloc(1, sizeof(ExplodList));
    if (!list) return nullptr;
    list->items = (Explod *)std::calloc((size_t)capacity, sizeof(Explod));
    if (!list->items) {
        std::free(list);
        return nullptr;
    }
    list->capacity = capacity;
    for (int i = 0; i < capacity; ++i) {
        Explod *e = &list->items[i];
        e->anim = (AnimInst *)std::calloc(1, sizeof(AnimInst));
        if (!e->anim) {
            // Usable on a half-built list: capacity is already set and the slots not reached yet
            // hold null pointers, which free ignores.
            Explod_FreeList(list);
            return nullptr;
        }
        PalFX_Init(&e->ownPalFX, nullptr);
    }
    return list;
}

void Explod_FreeList(ExplodList *list) {
    if (!list) return;
    for (int i = 0; list->items && i < list->capacity; ++i)
        std::free(list->items[i].anim);
    std::free(list->items);
    std::free(list);
}

// Slots keep their contents and their animation objects; only Explod_Reset, when a slot is taken
// again, wipes the old values.
void Explod_ClearList(ExplodList *list) {
    if (!list) return;
    for (int i = 0; i < list->capacity; ++i)
        list->items[i].active = 0;
    list->count = 0;
}

void Explod_Reset(Explod *e) {
    // The animation object belongs to the slot, so its pointer is carried over the memset; losing
    // it would leak the object and break later animation explods.
    AnimInst *anim = e->anim;
    std::memset(e, 0, sizeof *e);
    e->anim = anim;
    if (anim) {
        anim->set = nullptr;
        anim->sprites = nullptr;
        anim->drawList = nullptr;
        anim->drawPriority = 0;
    }
    e->active = 1;
    e->pos = ScaledVec_Make2D(0, 0);
    e->vel = ScaledVec_Make2D(0, 0);
    e->accel = ScaledVec_Make2D(0, 0);
    e->scaleX = e->scaleY = 1.0;
    e->coordScale = 1.0f;
    e->posType = -1;
    e->ignoreHitPause = 1;
    PalFX_Init(&e->ownPalFX, nullptr);
    e->trans = -1;
    e->alphaSrc = 256;
    e->spriteIndex = -1;
    e->colourR = e->colourG = e->colourB = 256;
    e->window[0] = e->window[1] = e->window[2] = e->window[3] = -1;
}

namespace {

int TakeFreeSlot(ExplodList *list) {
    if (!list || !list->items) return -1;
    for (int i = 0; i < list->capacity; ++i) {
        if (list->items[i].active) continue;
        Explod_Reset(&list->items[i]);
        ++list->count;
        return i;
    }
    return -1;
}

} // namespace

int Explod_AllocAnim(SprSet *sprites, ExplodList *list, int action, AnimSet *anims) {
    // The action is looked up before a slot is taken, so an unknown one leaves the list unchanged.
    if (!anims || !AnimSet_FindAction(anims, action)) return -1;
    int i = TakeFreeSlot(list);
    if (i < 0) return -1;
    Explod *e = &list->items[i];
    e->kind = 1;
    e->sprites = sprites;
    e->anim->set = anims;
    e->anim->sprites = sprites;
    e->anim->cur = nullptr;
    if (!AnimInst_SetAction(e->anim, action)) {
        // Gives the slot back through Explod_RemoveAt so that count drops again as well.
        Explod_RemoveAt(list, i);
        return -1;
    }
    AnimInst_Restart(e->anim);
    return i;
}

int Explod_AllocSprite(int group, int number, ExplodList *list, SprSet *sprites) {
    int index = sprites ? SprSet_FindSprite(sprites, group, number) : -1;
    if (index < 0) return -1;
    int i = TakeFreeSlot(list);
    if (i < 0) return -1;
    Explod *e = &list->items[i];
    e->kind = 2;
    e->sprites = sprites;
    e->spriteIndex = index;
    return i;
}

int Explod_AllocText(ExplodList *list, const char *text, Font *font, int bank, int alignment, int red,
                     int green, int blue) {
    int i = TakeFreeSlot(list);
    if (i < 0) return -1;
    Explod *e = &list->items[i];
    e->kind = 3;
    e->font = font;
    e->bank = bank;
    e->alignment = alignment;
    e->colourR = red;
    e->colourG = green;
    e->colourB = blue;
    // Longer text is cut to fit and null becomes an empty string; strncpy does not terminate cut
    // text, hence the next line.
    std::strncpy(e->text, text ? text : "", sizeof e->text - 1);
    e->text[sizeof e->text - 1] = 0;
    return i;
}

// Leaves the list's count alone, as it has no list to hand; use Explod_RemoveAt where the count
// must stay right.
void Explod_Remove(Explod *e) {
    if (e) e->active = 0;
}

void Explod_RemoveAt(ExplodList *list, int index) {
    // The active test keeps a second removal of the same slot from lowering count twice.
    if (!list || index < 0 || index >= list->capacity || !list->items[index].active) return;
    Explod_Remove(&list->items[index]);
    --list->count;
}

// Returns the first match in slot order. An id of -1 accepts any explod, but the owner must still
// match.
int Explod_FindIndex(ExplodList *list, int id, int owner) {
    if (!list) return -1;
    for (int i = 0; i < list->capacity; ++i) {
        const Explod &e = list->items[i];
        if (e.active && e.ownerId == owner && (id == -1 || e.explodId == id)) return i;
    }
    return -1;
}

void Explod_Update(ExplodList *list, int index) {
    if (!list || index < 0 || index >= list->capacity) return;
    Explod *e = &list->items[index];
    if (!e->active) return;
    // A removeTime of -1 never expires. With 3, updates at ages 0, 1 and 2 run and the next one
    // removes it. Explod_Reset leaves 0, which expires on the first update unless the creator sets
    // another value.
    if (e->removeTime != -1 && e->age >= e->removeTime) {
        Explod_RemoveAt(list, index);
        return;
    }
    if (e->kind == 1 && e->anim && e->anim->cur) AnimInst_Advance(e->anim);
    // The first update leaves the explod where it was placed. After that position moves before
    // velocity changes: speed 2 with acceleration 1 moves it by 2, then 3.
    if (e->age > 0) {
        e->pos.x += e->vel.x;
        e->pos.y += e->vel.y;
        e->vel.x += e->accel.x;
        e->vel.y += e->accel.y;
    }
    ++e->age;
}

void Explod_Draw(Explod *e) {
    if (!e || !e->active) return;
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = (float)e->pos.x;
    p.offsetY = (float)e->pos.y;
    p.scaleX = (float)e->scaleX;
    p.scaleY = (float)e->scaleY;
    p.angle = (float)e->angle;
    p.xAngle = (float)e->xAngle;
    p.yAngle = (float)e->yAngle;
    if (p.angle == 0 && p.xAngle == 0 && p.yAngle == 0) p.partMask &= ~DP_ANGLE;
    p.flip = e->flip;
    DrawParams_SetBlend(&p, e->trans, e->alphaSrc, e->alphaDst);
    // Without an explicit transparency the blend is taken out of the mask, so these parameters do
    // not impose one.
    if (e->trans == -1) p.partMask &= ~DP_BLEND;
    RenderClip savedClip = g_RenderClip;
    // A bottom edge of -1, as Explod_Reset leaves it, means no window.
    bool clipped = e->window[3] != -1;
    // The window's corners are inclusive; the clip's right and bottom edges are not.
    if (clipped) Render_SetClip(e->window[0], e->window[1], e->window[2] + 1, e->window[3] + 1);
    const PalFX *savedFX = g_PalFXCurrent;
    PalFX_Init(&e->ownPalFX, savedFX);
    g_PalFXCurrent = &e->ownPalFX;
    if (e->kind == 1) {
        if (e->anim && e->anim->cur) AnimInst_Draw(e->anim, &p, 1.0f, 1.0f);
    } else if (e->kind == 2) {
        Sprite_Draw(&p, e->spriteIndex, e->sprites);
    } else if (e->kind == 3 && e->font) {
        // A text keeps its letters the right way round whatever its facing.
        p.flip = 0;
        int wrap = Font_GetWrapMode();
        Font_SetWrapMode(e->textWrap);
        Font_DrawText(e->longText ? e->longText : e->text, e->font, &p, e->alignment, e->bank, e->colourR,
                      e->colourG, e->colourB);
        Font_SetWrapMode(wrap);
    }
    // The palette effect, the clip and the font's wrap mode are global, so each is put back for
    // whatever is drawn next.
    g_PalFXCurrent = savedFX;
    if (clipped) Render_SetClip(savedClip.x1, savedClip.y1, savedClip.x2, savedClip.y2);
}
