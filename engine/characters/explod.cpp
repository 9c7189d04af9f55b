// Explods (see explod.h).
#include "engine/characters/explod.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/records/fight.h"
#include "engine/characters/playerdraw.h"
#include "engine/statelang/statedef.h"

namespace {

// Runs the explods of a fixed slot list from allocation to drawing. An allocator finds an inactive
// slot, resets it and enters it in a bitmap of live slots, and the walks then follow that bitmap
// through Explod_NextLive. The update ages, moves, binds and expires a slot. Drawing turns its
// position into draw parameters and swaps the global palette effect, remap list and clip window
// around the draw call. The active flag, the bitmap and the count describe the same slots, so code
// that takes or frees one must consider all three.
void IdentityPalFX(PalFX *fx) {
    std::memset(fx, 0, sizeof *fx);
    fx->colour = 256;
    fx->mulR = fx->mulG = fx->mulB = 256;
    fx->stamp = PalFX_NewStamp();
}

// Also rejects a null list, an index out of range and a slot already freed, so a second
// Explod_RemoveAt on one slot does not lower the count twice.
bool Live(const ExplodList *list, int i) {
    return list && list->items && i >= 0 && i < list->capacity && list->items[i].active;
}

// One bit per slot, 64 to a word: slot 70 is bit 6 of word 1.
void MarkLive(ExplodList *list, int i) {
    list->live[i / 64] |= (uint64_t)1 << (i % 64);
}

void MarkFree(const ExplodList *list, int i) {
    list->live[i / 64] &= ~((uint64_t)1 << (i % 64));
}

// Slot i made live by an allocator: reset, entered in the index and counted.
Explod *Take(ExplodList *list, int i) {
    Explod *e = &list->items[i];
    Explod_Reset(e);
    MarkLive(list, i);
    list->count++;
    return e;
}

// Looks at the active flags, not the bitmap, so a slot freed by Explod_Remove alone can be taken
// again before a walk has cleared its bit.
int FreeSlot(const ExplodList *list) {
    if (!list || !list->items) return -1;
    for (int i = 0; i < list->capacity; ++i)
        if (!list->items[i].active) return i;
    return -1;
}

// The player the reference names while it is live and still carries the reference's id.
const PlayerRec *BoundPlayer(const FightRec *fight, const PlayerRef &ref) {
    if (!ref.valid || ref.slot < 0 || ref.slot >= PLAYER_TABLE_SLOTS) return nullptr;
    const PlayerRec *p = Player_TableOf(fight)->slots[ref.slot];
    return Player_IsEnabled(p) && p->id == ref.id ? p : nullptr;
}

// k: the camera's scale in stage space, 1 in screen space.
double SpaceScale(const FightRec *fight, const Explod *e) {
    if (e->space == 1) return 1.0;
    return Players_CameraScale(fight);
}

// Makes the explod's remap list and palette effect current; restores them on leaving.
class ExplodPalette {
  public:
    // The combined effect is written to the explod's own PalFX because the global keeps a pointer
    // to it while drawing lasts. The source is copied to a local first, which leaves an effect
    // shared with a player unchanged.
    explicit ExplodPalette(Explod *e) : fx_(g_PalFXCurrent), remap_(g_PalRemapCurrent) {
        g_PalRemapCurrent = e->remap;
        if (e->palFXSource && e->palFXSource != &e->ownPalFX) {
            PalFX source = *e->palFXSource;
            if (g_PalFXCurrent)
                PalFX_Combine(&source, g_PalFXCurrent, &e->ownPalFX);
            else
                e->ownPalFX = source;
        } else {
            PalFX_Init(&e->ownPalFX, g_PalFXCurrent);
        }
        g_PalFXCurrent = &e->ownPalFX;
    }
    // Restoring in the destructor means the object's scope decides how long the explod's palette
    // is current, so draw calls belong inside that scope.
    ~ExplodPalette() {
        g_PalFXCurrent = fx_;
        g_PalRemapCurrent = remap_;
    }

  private:
    const PalFX *fx_;
    const PalRemapList *remap_;
};

} // namespace

// ---------------------------------------------------------------- lists

ExplodList *Explod_NewList(int capacity) {
    // A capacity of zero or less gives a valid list without arrays: the allocators and
    // Explod_NextLive answer -1 for it.
    if (capacity < 0) capacity = 0;
    ExplodList *list = (ExplodList *)Mem_Calloc(1, (int)sizeof(ExplodList));
    if (!list) return nullptr;
    list->capacity = capacity;
    if (capacity > 0) {
        list->items = (Explod *)Mem_Calloc(capacity, (int)sizeof(Explod));
        // Rounded up to whole words: 64 slots need one word, 65 need two.
        list->live = (uint64_t *)Mem_Calloc((capacity + 63) / 64, (int)sizeof(uint64_t));
        if (!list->items || !list->live) {
            std::free(list->items);
            std::free(list->live);
            std::free(list);
            return nullptr;
        }
    }
    for (int i = 0; i < capacity; ++i) {
        Explod *e = &list->items[i];
        e->anim = (AnimInst *)Mem_Calloc(1, (int)sizeof(AnimInst));
        if (!e->anim) {
            // Explod_FreeList can take the half-built list, since the zeroed slots after the
            // failed one hold null animation pointers.
            Explod_FreeList(list);
            return nullptr;
        }
        IdentityPalFX(&e->ownPalFX);
    }
    return list;
}

void Explod_FreeList(ExplodList *list) {
    if (!list) return;
    for (int i = 0; list->items && i < list->capacity; ++i)
        std::free(list->items[i].anim);
    std::free(list->items);
    std::free(list->live);
    std::free(list);
}

void Explod_ClearList(ExplodList *list) {
    if (!list || !list->items) return;
    // Only the flags, the bitmap and the count are cleared. Other fields keep their old values
    // until an allocator resets the slot.
    for (int i = 0; i < list->capacity; ++i)
        list->items[i].active = 0;
    std::memset(list->live, 0, (size_t)(list->capacity + 63) / 64 * sizeof(uint64_t));
    list->count = 0;
}

// Zeroes the whole slot except the animation pointer, which is saved across the memset because
// losing it would leak the instance. The remove time ends up 0, which Explod_Update treats as
// already expired, so whoever makes an explod must set it (-1 for no limit) before the first
// update.
void Explod_Reset(Explod *e) {
    AnimInst *anim = e->anim;
    std::memset(e, 0, sizeof *e);
    e->anim = anim;
    if (anim) std::memset(anim, 0, sizeof *anim);
    e->active = 1;
    e->pos = ScaledVec_Make2D(0, 0);
    e->vel = ScaledVec_Make2D(0, 0);
    e->accel = ScaledVec_Make2D(0, 0);
    e->scaleX = e->scaleY = 1.0;
    e->coordScale = 1.0f;
    e->ignoreHitPause = 1;
    e->trans = -1;
    e->alphaSrc = 256;
    e->alphaDst = 0;
    e->spriteIndex = -1;
    e->colourR = e->colourG = e->colourB = 256;
    // A last value of -1 means no clip window; Explod_Draw tests only that one.
    e->window[0] = e->window[1] = e->window[2] = e->window[3] = -1;
    IdentityPalFX(&e->ownPalFX);
}

int Explod_AllocAnim(SprSet *sprites, ExplodList *list, int action, AnimSet *anims) {
    // The action is checked before a slot is taken, so a missing action leaves the list unchanged.
    if (!anims || !AnimSet_FindAction(anims, action)) return -1;
    int i = FreeSlot(list);
    if (i < 0) return -1;
    Explod *e = Take(list, i);
    e->kind = 1;
    e->sprites = sprites;
    if (e->anim) {
        // The reset has just zeroed the instance, so its animation set and sprites are put back
        // before the action is selected.
        e->anim->set = anims;
        e->anim->sprites = sprites;
        AnimInst_SetAction(e->anim, action);
    }
    return i;
}

Explod *Explod_NewForPlayer(PlayerRec *p, int action, int fightFx) {
    FightRec *w = p->fight;
    SprSet *sprites = fightFx ? w->fightFxSprites : p->sprites;
    AnimSet *anims = fightFx ? w->fightFxAnims : (p->chr ? p->chr->anims : nullptr);
    ExplodList *list = w->explods;
    const int slot = Explod_AllocAnim(sprites, list, action, anims);
    if (slot < 0) return nullptr;
    Explod *e = &list->items[slot];
    // Effects from the fight's set are not drawn in the character's own coordinates, so the
    // default scale of 1 is replaced by the effects scale converted to the player's local units.
    if (fightFx) e->coordScale = (float)(Player_GameToLocal(p, w->fightFxScale) * w->coordScaleFactor);
    return e;
}

int Explod_AllocSprite(int group, int number, ExplodList *list, SprSet *sprites) {
    int index = sprites ? SprSet_FindSprite(sprites, group, number) : -1;
    if (index < 0) return -1;
    int i = FreeSlot(list);
    if (i < 0) return -1;
    Explod *e = Take(list, i);
    e->kind = 2;
    e->sprites = sprites;
    e->spriteIndex = index;
    return i;
}

int Explod_AllocText(ExplodList *list, const char *text, Font *font, int bank, int alignment, int r, int g,
                     int b) {
    int i = FreeSlot(list);
    if (i < 0) return -1;
    Explod *e = Take(list, i);
    e->kind = 3;
    // The text passes through "%s", so percent signs in it stay literal, and a null text becomes
    // an empty one.
    std::snprintf(e->text, sizeof e->text, "%s", text ? text : "");
    e->font = font;
    e->bank = bank;
    e->alignment = alignment;
    e->colourR = r;
    e->colourG = g;
    e->colourB = b;
    return i;
}

void Explod_Remove(Explod *e) {
    if (e) e->active = 0;
}

void Explod_RemoveAt(ExplodList *list, int index) {
    if (!Live(list, index)) return;
    Explod_Remove(&list->items[index]);
    MarkFree(list, index);
    list->count--;
}

// Starts at the slot after the index, masks off the lower bits of its word and takes the lowest
// set bit of each word in turn. From index 66 it starts at slot 67: word 1, with bits 0 to 2
// masked. Because it resumes from an index, a caller may remove the slot it was just given and go
// on walking.
int Explod_NextLive(const ExplodList *list, int index) {
    if (!list || !list->live) return -1;
    const int from = index < 0 ? 0 : index + 1;
    if (from >= list->capacity) return -1;
    const int words = (list->capacity + 63) / 64;
    int w = from / 64;
    uint64_t bits = list->live[w] & (~(uint64_t)0 << (from % 64));
    for (;;) {
        while (bits) {
            const int i = w * 64 + __builtin_ctzll(bits);
            // Clears the lowest set bit of the local copy only, so a stale slot is passed over and
            // the loop moves on to the next candidate.
            bits &= bits - 1;
            list->visits++;
            if (list->items[i].active) return i;
            MarkFree(list, i); // freed by Explod_Remove alone
        }
        if (++w >= words) return -1;
        bits = list->live[w];
    }
}

// The owner comes before the id here, but after it in Explod_FindIndex, Explod_CountById and
// Explod_SetBindTime. All are ints, so the compiler does not catch a swap.
void Explod_RemoveById(ExplodList *list, int ownerId, int id) {
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        const Explod &e = list->items[i];
        if (e.ownerId == ownerId && (id == -1 || e.explodId == id)) Explod_RemoveAt(list, i);
    }
}

void Explod_RemoveOnGetHit(ExplodList *list, int ownerId) {
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        const Explod &e = list->items[i];
        if (e.ownerId == ownerId && e.removeOnGetHit) Explod_RemoveAt(list, i);
    }
}

int Explod_FindIndex(ExplodList *list, int id, int ownerId) {
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        const Explod &e = list->items[i];
        if (e.ownerId == ownerId && (id == -1 || e.explodId == id)) return i;
    }
    return -1;
}

int Explod_CountById(const ExplodList *list, int id, int ownerId) {
    int n = 0;
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        const Explod &e = list->items[i];
        if (e.ownerId == ownerId && (id == -1 || e.explodId == id)) n++;
    }
    return n;
}

void Explod_SetBindTime(ExplodList *list, int bindTime, int id, int ownerId) {
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        Explod &e = list->items[i];
        if (e.ownerId == ownerId && (id == -1 || e.explodId == id)) e.bindTime = bindTime;
    }
}

// Must run while the player is still enabled, because BoundPlayer rejects a disabled one and the
// bind would then stay. Explods of every owner are checked, since any of them may be bound to this
// player or share its palette data.
void Explod_UnlinkPlayer(PlayerRec *p, ExplodList *list) {
    if (!p) return;
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        Explod &e = list->items[i];
        if (e.bind.valid && e.bind.id == p->id && BoundPlayer(p->fight, e.bind) == p) {
            std::memset(&e.bind, 0, sizeof e.bind);
            e.bindTime = 0;
        }
        if (e.palFXSource && e.palFXSource == p->palFx) {
            // The value is copied before the pointer is redirected, so the explod no longer
            // depends on the player's record.
            e.ownPalFX = *p->palFx;
            e.palFXSource = &e.ownPalFX;
        }
        if (e.remap && e.remap == p->remap) {
            e.ownRemap = *p->remap;
            e.remap = &e.ownRemap;
        }
    }
}

// ---------------------------------------------------------------- ticks

void Explod_Update(const FightRec *fight, ExplodList *list, int index) {
    if (!Live(list, index)) return;
    Explod *e = &list->items[index];
    // Pauses: an explod older than its move time for the running pause is held.
    int pause = fight->round->pauseIndex;
    if (pause == 0 || pause == 1) {
        int moveTime = pause == 0 ? e->pauseMoveTime : e->superMoveTime;
        // A held explod does not age, so it stays held until the pause ends. With a move time of 0
        // it gets one tick at age 0 and is held from age 1; -1 lets it run through the pause.
        if (moveTime != -1 && e->age > moveTime) return;
    }
    if (e->ownerId != 0 && !e->ignoreHitPause) {
        const PlayerTable *players = Player_TableOf(fight);
        int owner = Player_IndexById(players, e->ownerId);
        // An explod whose owner is no longer in the table is not held.
        if (owner >= 0 && players->slots[owner]->hitPauseTime > 0) return;
    }
    // Tested before the age goes up: a remove time of 2 gives ticks at ages 0 and 1, and the third
    // update frees the slot.
    if (e->removeTime != -1 && e->age >= e->removeTime) {
        Explod_RemoveAt(list, index);
        return;
    }
    if (e->kind == 1 && e->anim) AnimInst_Advance(e->anim);
    // The first tick leaves the explod at its starting position. Afterwards the position moves by
    // the old velocity before acceleration is added: velocity 2 and acceleration 1 in one scale
    // move it by 2, then by 3.
    if (e->age > 0) {
        e->pos = ScaledVec_AddScaled(e->pos, e->vel);
        e->vel = ScaledVec_AddScaled(e->vel, e->accel);
    }
    // Comes after the motion so that a bind overrides the position. The velocity still builds up
    // meanwhile and takes effect when the bind ends.
    if (e->bindTime != 0) {
        const PlayerRec *bound = BoundPlayer(fight, e->bind);
        if (bound) {
            double x = bound->pos.x, y = bound->pos.y;
            if (e->bind.value) {
                x += bound->drawOffset.x;
                y += bound->drawOffset.y;
            }
            e->pos = ScaledVec_Make2D(x + e->offsetX, y + e->offsetY);
        }
        // A negative bind time never runs down. A positive one does even when the bound player is
        // gone, in which case the explod simply moves on its own.
        if (e->bindTime > 0) e->bindTime--;
    }
    // Stops at the largest int instead of overflowing.
    if (e->age < 2147483647) e->age++;
}

void Explod_UpdateAll(const FightRec *fight, ExplodList *list) {
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i))
        Explod_Update(fight, list, i);
}

// ---------------------------------------------------------------- drawing

ScaledVec Explod_ScreenPos(const FightRec *fight, const Explod *e) {
    // Screen-space explods skip both the camera and the zoom shift, matching the scale of 1 that
    // SpaceScale gives them.
    if (e->space == 1) return ScaledVec_Make2D(e->pos.x, e->pos.y);
    ScaledVec s = fight->worldToScreen ? fight->worldToScreen(fight, e->pos.x, e->pos.y)
                                       : ScaledVec_Make2D(e->pos.x, e->pos.y);
    {
        double dx = 0, dy = 0;
        Players_ZoomShift(fight, &dx, &dy);
        s.x -= dx;
        s.y -= dy;
    }
    return s;
}

void Explod_MakeDrawParams(const FightRec *fight, const Explod *e, DrawParams *out) {
    DrawParams_Init(out);
    ScaledVec at = Explod_ScreenPos(fight, e);
    out->offsetX = (float)at.x;
    out->offsetY = (float)at.y;
    double k = SpaceScale(fight, e);
    out->scaleX = (float)(k * e->scaleX);
    out->scaleY = (float)(k * e->scaleY);
    out->angle = (float)e->angle;
    out->xAngle = (float)e->xAngle;
    out->yAngle = (float)e->yAngle;
    // The angle part is dropped only when all three angles are zero; one non-zero angle keeps it.
    if (e->angle == 0 && e->xAngle == 0 && e->yAngle == 0) out->partMask &= ~DP_ANGLE;
    out->flip = e->flip;
    DrawParams_SetBlend(out, e->trans, e->alphaSrc, e->alphaDst);
}

void Explod_Draw(const FightRec *fight, Explod *e) {
    if (!e || !e->active) return;
    DrawParams d;
    Explod_MakeDrawParams(fight, e, &d);
    const bool windowed = e->window[3] != -1;
    RenderClip saved = g_RenderClip;
    if (windowed) Render_SetClip(e->window[0], e->window[1], e->window[2], e->window[3]);
    {
        // The inner block ends the palette's life before the clip window is restored, so both
        // globals are back in place when the function returns.
        ExplodPalette palette(e);
        if (e->kind == 1) {
            AnimInst_Draw(e->anim, &d, 1.0f, 1.0f);
        } else if (e->kind == 2) {
            Sprite_Draw(&d, e->spriteIndex, e->sprites);
        } else if (e->kind == 3) {
            // The wrap mode is global to the font code, so it is saved and put back for other
            // text.
            int wrap = Font_GetWrapMode();
            Font_SetWrapMode(e->textWrap);
            Font_DrawText(e->longText ? e->longText : e->text, e->font, &d, e->alignment, e->bank, e->colourR,
                          e->colourG, e->colourB);
            Font_SetWrapMode(wrap);
        }
    }
    if (windowed) Render_SetClip(saved.x1, saved.y1, saved.x2, saved.y2);
}

void Explod_DrawLayer(const FightRec *fight, ExplodList *list, int layer) {
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        Explod *e = &list->items[i];
        // Explods marked elementDrawn are skipped even for layer -1, otherwise they would be drawn
        // twice.
        if (!e->elementDrawn && (layer == -1 || e->layer == layer)) Explod_Draw(fight, e);
    }
}

void Explod_DrawShadow(const FightRec *fight, Explod *e) {
    if (!fight->drawShadowReflection || !e->anim) return;
    DrawParams d;
    Explod_MakeDrawParams(fight, e, &d);
    fight->drawShadowReflection(fight, e->anim, &d, (float)e->pos.y, 0.0f, 0.0f, 1.0f, 1.0f, 1);
}

void Explod_DrawShadows(const FightRec *fight, ExplodList *list) {
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        Explod *e = &list->items[i];
        if (e->elementDrawn || e->shadow == 0) continue;
        // Explod_DrawShadow does not set the palette itself, so it is made current here for each
        // explod.
        ExplodPalette palette(e);
        Explod_DrawShadow(fight, e);
    }
}
