// Animation player, draw list and effect list.
#include "animedit/gfx/animplayer.h"

#include <cmath>
#include <cstring>

#include "animedit/base/lib.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/draw.h"

// ---- player --------------------------------------------------------------------------------

AnimationPlayer *AnimationPlayer_Create(AnimationSet *set, SpriteSet *sprites) {
    // A transOverride of -1 makes each element use its own transparency, and the two override
    // factors have no effect until another kind is set. The player keeps plain pointers to both
    // sets, so they must outlive it unless ownsSprites is set.
    AnimationPlayer *p = (AnimationPlayer *)Lib_Calloc(1, sizeof(AnimationPlayer));
    if (!p) return nullptr;
    p->set = set;
    p->sprites = sprites;
    p->transOverride = -1;
    p->overrideSource = 256;
    p->overrideDest = 256;
    return p;
}

// For a player embedded in another structure, as in Effect. Everything else becomes 0, including
// transOverride, and 0 is a real override kind; a caller wanting the elements' own transparency
// has to set -1 afterwards.
void AnimationPlayer_Init(AnimationPlayer *p, AnimationSet *set, SpriteSet *sprites) {
    memset(p, 0, sizeof *p);
    p->set = set;
    p->sprites = sprites;
}

// Copies pointers and the ownsSprites flag alike, so both players refer to the same sets, and only
// one of two owning copies may be freed with AnimationPlayer_Free.
void AnimationPlayer_Copy(AnimationPlayer *to, const AnimationPlayer *from) {
    *to = *from;
}

void AnimationPlayer_Free(AnimationPlayer *p) {
    if (!p) return;
    if (p->ownsSprites) SpriteSet_Free(p->sprites);
    Lib_Free(p);
}

AnimationAction *AnimationPlayer_Action(const AnimationPlayer *p) {
    return p ? AnimationSet_ActionAt(p->set, p->actionIndex) : nullptr;
}

// Moves forward to the last element that has started by the current tick. It never goes back, so
// whoever lowers the tick must call first_element before it. With start ticks 0, 4, 4, 9 and tick
// 5 it stops at index 2, passing over the element of 0 ticks at index 1.
void AnimationPlayer_SyncElement(AnimationPlayer *p) {
    AnimationAction *a = AnimationPlayer_Action(p);
    if (!a) return;
    for (int32_t i = p->elementIndex < 0 ? 0 : p->elementIndex; i < a->elementCount; i++) {
        AnimationElement *e = AnimationAction_ElementAt(a, i);
        if (!e || p->tick < e->startTick) break;
        p->element = e;
        p->elementIndex = i;
    }
}

// Leaves element null when the action is missing or has no elements; AnimationPlayer_Step then
// reports no sprite.
static void first_element(AnimationPlayer *p) {
    p->element = AnimationAction_ElementAt(AnimationPlayer_Action(p), 0);
    p->elementIndex = 0;
}

// Shows the current tick, then moves on, so after the call tick is one past what was shown, and
// each_shown subtracts that one again. Returns 1 on the step that wraps to the loop start. With 10
// total ticks and loop start 4, ten steps from tick 0 cover 0 to 9, and the next one covers 4 and
// returns 1.
int AnimationPlayer_Step(AnimationPlayer *p) {
    AnimationAction *a = AnimationPlayer_Action(p);
    if (!a) return 0;
    int looped = 0;
    AnimationPlayer_SyncElement(p);
    // A total of -1 marks an action without an end, which never wraps.
    if (a->totalTicks != -1 && a->totalTicks <= p->tick) {
        p->tick = a->loopStartTick;
        // The loop start usually lies before the current element, and AnimationPlayer_SyncElement
        // only searches forward, so the search has to begin at the first element again.
        first_element(p);
        AnimationPlayer_SyncElement(p);
        looped = 1;
    }
    // Looked up by key on each step; -1 when the sprite set lacks the picture, and the draw
    // methods then draw nothing.
    p->spriteIndex =
        p->element ? SpriteSet_FindSprite(p->sprites, p->element->group, p->element->number) : -1;
    p->ticksPlayed++;
    p->tick++;
    return looped;
}

// Being below actionCount is not enough: there must also be an action stored at that index.
static bool valid_index(const AnimationPlayer *p) {
    return p->set && p->actionIndex >= 0 && p->actionIndex < p->set->actionCount &&
           AnimationSet_ActionAt(p->set, p->actionIndex);
}

// Starts the current action over, falling back to index 0 when the current index has no action.
// The sprite index is not refreshed until the next AnimationPlayer_Step.
void AnimationPlayer_Restart(AnimationPlayer *p) {
    if (!valid_index(p)) p->actionIndex = 0;
    p->ticksPlayed = 0;
    p->tick = 0;
    first_element(p);
}

// Asking for the action already playing returns 1 and leaves its ticks alone, so this can be
// called every frame without restarting it. A tick of -1 keeps the counters running across the
// change. An unknown key returns 0.
int AnimationPlayer_SetAction(AnimationPlayer *p, int32_t k1, int32_t number, int32_t tick) {
    if (!p || !p->set) return 0;
    if (!valid_index(p)) {
        p->actionIndex = 0;
        first_element(p);
    }
    int32_t i = SlotTable_FindIndex(p->set->actions, k1, number);
    if (i < 0) return 0;
    if (i != p->actionIndex) {
        p->actionIndex = i;
        if (tick != -1) {
            p->ticksPlayed = tick;
            p->tick = tick;
        }
        // The old element pointer belongs to the previous action. If the tick is not 0, the next
        // step moves on from here to the right element.
        first_element(p);
    }
    return 1;
}

int AnimationPlayer_SetActionNow(AnimationPlayer *p, int32_t k1, int32_t number) {
    return AnimationPlayer_SetAction(p, k1, number, 0);
}

// Plays the action silently until element e is current and leaves the player ready to show that
// element's first tick. Returns 0 when e is out of range or cannot be reached.
int AnimationPlayer_Seek(AnimationPlayer *p, int32_t k1, int32_t number, int32_t e) {
    if (!AnimationPlayer_SetAction(p, k1, number, 0)) return 0;
    // Needed when the action was already playing, because AnimationPlayer_SetAction then leaves
    // its ticks as they are.
    AnimationPlayer_Restart(p);
    AnimationAction *a = AnimationPlayer_Action(p);
    if (!a || e < 0 || e >= a->elementCount) return 0;
    if (e == 0) return 1;
    // Past the latest start tick (and the action's end) nothing new becomes current: an
    // element of 0 ticks, or one behind an element that lasts for ever, is never reached.
    int64_t limit = a->totalTicks > 0 ? a->totalTicks : 0;
    for (int32_t i = 0; i < a->elementCount; i++) {
        AnimationElement *el = AnimationAction_ElementAt(a, i);
        if (el && el->startTick > limit) limit = el->startTick;
    }
    limit += 2;
    AnimationPlayer_SyncElement(p);
    for (int64_t steps = 0;; steps++) {
        if (p->elementIndex == e) {
            // The step that reached e has already moved past its first tick. With start ticks 0,
            // 4, 9 and e = 1, the step covering tick 4 leaves 5, and going back to 4 lets the next
            // step show the element from its beginning.
            p->tick--;
            p->ticksPlayed--;
            return 1;
        }
        // A wrap means the whole action went by without e becoming current; the step limit ends
        // the search in an action that never wraps.
        if (steps > limit || AnimationPlayer_Step(p)) return 0;
    }
}

// Bit 1 mirrors horizontally, bit 2 vertically. Mirroring twice cancels out: facing 1 with flip 1
// gives 0, while facing 1 with flip 2 gives 3.
int32_t CombineFlip(int32_t facing, int32_t flip) {
    return facing ^ flip;
}

// Multiplies two factors in which 256 means full strength, so 128 and 128 give 64. The product is
// taken in 64 bits to keep it from overflowing.
int32_t ScaleSourceFactor(int32_t o, int32_t e) {
    return (int32_t)(((int64_t)o * e) >> 8);
}

// Moves the override towards 256 by the element's share of what is left: 128 and 128 give 128 + 64
// = 192. An override of 0 returns the element's factor unchanged, one of 256 stays 256.
int32_t ScaleDestFactor(int32_t o, int32_t e) {
    return (int32_t)(o + (((int64_t)(256 - o) * e) >> 8));
}

// The flip, transparency kind and factors of one element once the facing and the player's override
// are worked in.
struct ElementDraw {
    int32_t flip, kind, source, dest;
};

static ElementDraw element_draw(const AnimationPlayer *p, const AnimationElement *e, int32_t facing) {
    ElementDraw d;
    // Only the two low flag bits are mirror bits.
    d.flip = CombineFlip(facing, e->flags & 3);
    if (p->transOverride == -1) {
        d.kind = e->trans;
        d.source = e->source;
        d.dest = e->dest;
    } else {
        // The override replaces the element's kind altogether, but the factors are combined, so an
        // element that fades keeps fading under it.
        d.kind = p->transOverride;
        d.source = ScaleSourceFactor(p->overrideSource, e->source);
        d.dest = ScaleDestFactor(p->overrideDest, e->dest);
    }
    return d;
}

// Calls fn for every element of the current action whose span holds the tick the last step
// covered.
template <class Fn> static void each_shown(AnimationPlayer *p, Fn &&fn) {
    AnimationAction *a = AnimationPlayer_Action(p);
    if (!a) return;
    // Before the first step this is -1, so no element has started and nothing is drawn.
    int64_t t = (int64_t)p->tick - 1;
    for (int32_t i = 0; i < a->elementCount; i++) {
        AnimationElement *e = AnimationAction_ElementAt(a, i);
        // Stopping here relies on the elements being in order of their start ticks.
        if (!e || e->startTick > t) break;
        // The end is exclusive: start 4 with 5 ticks covers 4 to 8, and an element of 0 ticks is
        // never shown. A length of -1 has no end. The 64-bit sum cannot overflow.
        if (e->ticks == -1 || t < (int64_t)e->startTick + e->ticks) fn(e);
    }
}

static DrawItem item_for(const AnimationPlayer *p, int32_t kind, int32_t x, int32_t y, const ElementDraw &d) {
    DrawItem it;
    // The zeroed palette pointer tells DrawList_DrawItem to leave the set's own palettes in use.
    memset(&it, 0, sizeof it);
    it.layer = p->layer;
    it.sprites = p->sprites;
    // The picture is the one found by the last step, whichever element the item is made for.
    it.spriteIndex = p->spriteIndex;
    it.x = x;
    it.y = y;
    it.kind = kind;
    it.trans = d.kind;
    it.source = d.source;
    it.dest = d.dest;
    it.sx = it.sy = 1.0f;
    it.flip = d.flip;
    return it;
}

// Draws what the last AnimationPlayer_Step made current, either straight away or, when the player
// has a draw list, as an item for DrawList_DrawAll.
void AnimationPlayer_Draw(AnimationPlayer *p, int32_t x, int32_t y, int32_t facing) {
    if (!p) return;
    // Facing mirrors the element's offset as well as its picture: at x 100 an offset of 10 lands
    // on 110, or on 90 with facing 1. The element's own flip turns only the picture.
    int32_t xs = (facing & 1) ? -1 : 1, ys = (facing & 2) ? -1 : 1;
    each_shown(p, [&](AnimationElement *e) {
        int32_t px = x + xs * e->x, py = y + ys * e->y;
        ElementDraw d = element_draw(p, e, facing);
        if (p->spriteIndex == -1) return;
        if (!p->drawList) {
            DrawSpriteTrans(p->sprites, p->spriteIndex, px, py, d.flip, d.kind, d.source, d.dest);
        } else {
            DrawItem it = item_for(p, DRAW_PLAIN, px, py, d);
            DrawList_Add(p->drawList, &it);
        }
    });
}

void AnimationPlayer_DrawScaled(AnimationPlayer *p, int32_t x, int32_t y, float sx, float sy,
                                int32_t facing) {
    if (!p) return;
    // At scale 1 the unscaled routines do the job, and a queued item becomes DRAW_PLAIN.
    if (sx == 1.0f && sy == 1.0f) {
        AnimationPlayer_Draw(p, x, y, facing);
        return;
    }
    int32_t xs = (facing & 1) ? -1 : 1, ys = (facing & 2) ? -1 : 1;
    each_shown(p, [&](AnimationElement *e) {
        // Only the element's offset is scaled; x and y are taken as final positions, so a caller
        // that scales the whole scene has to scale them itself.
        int32_t px = x + (int32_t)Float_Round((double)xs * e->x * sx);
        int32_t py = y + (int32_t)Float_Round((double)ys * e->y * sy);
        ElementDraw d = element_draw(p, e, facing);
        if (p->spriteIndex == -1) return;
        // The scaled draws have no flip argument, so mirroring is passed as a negative scale.
        float xf = (d.flip & 1) ? -1.0f : 1.0f, yf = (d.flip & 2) ? -1.0f : 1.0f;
        if (!p->drawList) {
            DrawSpriteScaledTrans(p->sprites, p->spriteIndex, (float)px, (float)py, xf * sx, yf * sy, d.kind,
                                  d.source, d.dest);
        } else {
            DrawItem it = item_for(p, DRAW_SCALED, px, py, d);
            // The item stores the scale without the mirror sign. DrawList_DrawItem applies the
            // sign from the item's flip, and a sign stored here as well would cancel it.
            it.sx = sx;
            it.sy = sy;
            DrawList_Add(p->drawList, &it);
        }
    });
}

// The angle turns the picture only; the element's offset is mirrored and scaled but not rotated.
void AnimationPlayer_DrawRotated(AnimationPlayer *p, int32_t x, int32_t y, float angle, float sx, float sy,
                                 int32_t facing) {
    if (!p) return;
    int32_t xs = (facing & 1) ? -1 : 1, ys = (facing & 2) ? -1 : 1;
    each_shown(p, [&](AnimationElement *e) {
        // The cast drops the fraction of the final position: x 100, offset 3 and scale 1.6 give
        // 104.8, drawn at 104.
        int32_t px = (int32_t)((double)xs * e->x * sx + x);
        int32_t py = (int32_t)((double)ys * e->y * sy + y);
        ElementDraw d = element_draw(p, e, facing);
        if (p->spriteIndex == -1) return;
        // A picture mirrored horizontally turns the other way, so the two facings look like mirror
        // images. Vertical facing leaves the angle alone.
        float a = angle * (float)xs;
        float xf = (d.flip & 1) ? -1.0f : 1.0f, yf = (d.flip & 2) ? -1.0f : 1.0f;
        if (!p->drawList) {
            DrawSpriteRotoZoomTrans(p->sprites, p->spriteIndex, (float)px, (float)py, a, xf * sx, yf * sy,
                                    1.0f, 1.0f, d.kind, d.source, d.dest);
        } else {
            DrawItem it = item_for(p, DRAW_ROTATED, px, py, d);
            it.sx = sx;
            it.sy = sy;
            // Already has its sign, unlike the scales; the draw list passes it on unchanged.
            it.angle = a;
            DrawList_Add(p->drawList, &it);
        }
    });
}

void AnimationPlayer_DrawAt(AnimationPlayer *p, int32_t x, int32_t y) {
    AnimationPlayer_Draw(p, x, y, 0);
}

void AnimationPlayer_DrawScaledAt(AnimationPlayer *p, int32_t x, int32_t y, float sx, float sy) {
    AnimationPlayer_DrawScaled(p, x, y, sx, sy, 0);
}

// Group part of the current action's key; AnimationPlayer_ActionNumber gives the other part.
// Without a player or a set it is -1.
int32_t AnimationPlayer_ActionKey(const AnimationPlayer *p) {
    return p && p->set ? SlotTable_KeyGroup(p->set->actions, p->actionIndex) : -1;
}

int32_t AnimationPlayer_ActionNumber(const AnimationPlayer *p) {
    return p ? AnimationSet_ActionNumber(p->set, p->actionIndex) : -1;
}

// Returns -1 when the current action has no element n, since 0 is a valid start tick.
int32_t AnimationPlayer_ElementStart(const AnimationPlayer *p, int32_t n) {
    AnimationElement *e = AnimationAction_ElementAt(AnimationPlayer_Action(p), n);
    return e ? e->startTick : -1;
}

int32_t AnimationPlayer_ActionKeyAt(const AnimationPlayer *p, int32_t index) {
    return p && p->set && AnimationSet_ActionAt(p->set, index) ? SlotTable_KeyGroup(p->set->actions, index)
                                                               : -1;
}

int32_t AnimationPlayer_ActionNumberAt(const AnimationPlayer *p, int32_t index) {
    return p ? AnimationSet_ActionNumber(p->set, index) : -1;
}

int32_t AnimationPlayer_FindAction(const AnimationPlayer *p, int32_t k1, int32_t number) {
    return p && p->set ? SlotTable_FindIndex(p->set->actions, k1, number) : -1;
}

// Finds an action by key without touching what the player is playing; null when there is none.
static AnimationAction *keyed(const AnimationPlayer *p, int32_t k1, int32_t number) {
    return p && p->set ? (AnimationAction *)SlotTable_Find(p->set->actions, k1, number) : nullptr;
}

// A result of 0 means there is no current action, while -1 means an action that never ends.
int32_t AnimationPlayer_TotalTicks(const AnimationPlayer *p) {
    AnimationAction *a = AnimationPlayer_Action(p);
    return a ? a->totalTicks : 0;
}

int32_t AnimationPlayer_TotalTicksOf(const AnimationPlayer *p, int32_t k1, int32_t number) {
    AnimationAction *a = keyed(p, k1, number);
    return a ? a->totalTicks : 0;
}

int32_t AnimationPlayer_LoopStart(const AnimationPlayer *p) {
    AnimationAction *a = AnimationPlayer_Action(p);
    return a ? a->loopStartTick : 0;
}

int32_t AnimationPlayer_LoopStartOf(const AnimationPlayer *p, int32_t k1, int32_t number) {
    AnimationAction *a = keyed(p, k1, number);
    return a ? a->loopStartTick : 0;
}

int32_t AnimationPlayer_Tick(const AnimationPlayer *p) {
    return p ? p->tick : 0;
}

// For an action with an end, this is the tick the next step will cover: with 10 total ticks and
// loop start 4, tick 9 stays 9 and tick 10 gives 4.
int32_t AnimationPlayer_LoopedTick(const AnimationPlayer *p) {
    AnimationAction *a = AnimationPlayer_Action(p);
    if (!a) return 0;
    if (a->totalTicks == -1) return a->loopStartTick;
    return p->tick < a->totalTicks ? p->tick : a->loopStartTick;
}

int32_t AnimationPlayer_SpriteIndex(const AnimationPlayer *p) {
    return p ? p->spriteIndex : -1;
}

// ---- sprite draws by transparency ------------------------------------------------------------

void DrawSpriteTrans(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t flip, int32_t kind,
                     int32_t source, int32_t dest) {
    // Flip is used as an index into the tables below, which are ordered unflipped, H, V, HV; other
    // values draw nothing.
    if (flip < 0 || flip > 3) return;
    typedef void (*Plain)(const SpriteSet *, int32_t, int32_t, int32_t);
    static const Plain plain[4] = {SpriteSet_Draw, SpriteSet_DrawH, SpriteSet_DrawV, SpriteSet_DrawHV};
    static const Plain add[4] = {SpriteSet_DrawAdd, SpriteSet_DrawAddH, SpriteSet_DrawAddV,
                                 SpriteSet_DrawAddHV};
    static const Plain sub[4] = {SpriteSet_DrawSub, SpriteSet_DrawSubH, SpriteSet_DrawSubV,
                                 SpriteSet_DrawSubHV};
    typedef void (*Alpha)(const SpriteSet *, int32_t, int32_t, int32_t, int32_t, int32_t);
    static const Alpha alpha[4] = {SpriteSet_DrawAlpha, SpriteSet_DrawAlphaH, SpriteSet_DrawAlphaV,
                                   SpriteSet_DrawAlphaHV};
    // Both -1 and 0 draw opaquely, and source and dest matter to kind 3 alone. Any other kind
    // draws nothing.
    switch (kind) {
    case -1:
    case 0:
        return plain[flip](set, index, x, y);
    case 1:
        return add[flip](set, index, x, y);
    case 2:
        return sub[flip](set, index, x, y);
    case 3:
        return alpha[flip](set, index, x, y, source, dest);
    }
}

// Takes the same kinds as DrawSpriteTrans, but mirroring comes in through a negative sx or sy.
void DrawSpriteScaledTrans(const SpriteSet *set, int32_t index, float x, float y, float sx, float sy,
                           int32_t kind, int32_t source, int32_t dest) {
    switch (kind) {
    case -1:
    case 0:
        return SpriteSet_DrawScaled(set, index, x, y, sx, sy);
    case 1:
        return SpriteSet_DrawAddScaled(set, index, x, y, sx, sy);
    case 2:
        return SpriteSet_DrawSubScaled(set, index, x, y, sx, sy);
    case 3:
        return SpriteSet_DrawAlphaScaled(set, index, x, y, sx, sy, source, dest);
    }
}

void DrawSpriteRotoZoomTrans(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx,
                             float sy, float px, float py, int32_t kind, int32_t source, int32_t dest) {
    switch (kind) {
    case -1:
    case 0:
        return SpriteSet_DrawRotoZoom(set, index, x, y, angle, sx, sy, px, py);
    case 1:
        return SpriteSet_DrawAddRotoZoom(set, index, x, y, angle, sx, sy, px, py);
    case 2:
        return SpriteSet_DrawSubRotoZoom(set, index, x, y, angle, sx, sy, px, py);
    case 3:
        return SpriteSet_DrawAlphaRotoZoom(set, index, x, y, angle, sx, sy, px, py, source, dest);
    }
}

// ---- draw list -------------------------------------------------------------------------------

static void *slot_data(SlotTable *t, int32_t slot) {
    // Does not check that the slot is in range or in use; callers pass slots they already know to
    // be filled.
    return t->block + (size_t)slot * (size_t)t->elementSize;
}

// The capacity is fixed at n because the order array never grows.
DrawList *DrawList_Create(int32_t n) {
    if (n < 1) return nullptr;
    DrawList *list = (DrawList *)Lib_Calloc(1, sizeof(DrawList));
    if (!list) return nullptr;
    list->items = SlotTable_Create(n, sizeof(DrawItem), 0);
    // Holds slot numbers sorted by layer, so sorting moves small integers and the items themselves
    // stay where they are.
    list->order = (int32_t *)Lib_Calloc((size_t)n, sizeof(int32_t));
    list->capacity = n;
    if (!list->items || !list->order) {
        Lib_SetMessage("Out of memory.");
        DrawList_Free(list);
        return nullptr;
    }
    return list;
}

void DrawList_Free(DrawList *list) {
    if (!list) return;
    SlotTable_Free(list->items);
    Lib_Free(list->order);
    Lib_Free(list);
}

void DrawList_Clear(DrawList *list) {
    if (!list) return;
    SlotTable_Clear(list->items);
    // Old entries in order can stay, since nothing is read at or beyond count.
    list->count = 0;
}

// Keeps order sorted by rising layer, so higher layers are drawn later and end up on top. Returns
// 0 without adding when the list is full.
int DrawList_Add(DrawList *list, const DrawItem *item) {
    if (!list || !item || list->count >= list->capacity) return 0;
    int32_t slot = SlotTable_Place(list->items, item, 0, item->layer);
    if (slot < 0) return 0;
    int32_t at = 0;
    // The strict comparison puts a new item in front of those of the same layer, so it is drawn
    // beneath them. With layers 1, 3, 3 a new 3 goes to position 1.
    while (at < list->count && ((DrawItem *)slot_data(list->items, list->order[at]))->layer < item->layer)
        at++;
    // The capacity test above leaves room for this shift by one. The ranges overlap, which memmove
    // allows.
    memmove(list->order + at + 1, list->order + at, (size_t)(list->count - at) * sizeof(int32_t));
    list->order[at] = slot;
    list->count++;
    return 1;
}

// Here i is a position in drawing order, not a slot number; the order array translates it.
DrawItem *DrawList_ItemAt(DrawList *list, int32_t i) {
    if (!list || i < 0 || i >= list->count) return nullptr;
    return (DrawItem *)slot_data(list->items, list->order[i]);
}

void DrawList_DrawItem(const DrawItem *it) {
    if (!it || !it->sprites) return;
    PaletteEntry *saved = it->sprites->listPalette;
    // The item's palette is passed by lending it to the set as its list-wide palette, which
    // SpriteSet_DrawPalette prefers. It has to be put back after the draw, or every later sprite
    // of this set would use it.
    if (it->palette) it->sprites->listPalette = it->palette;
    float xs = (it->flip & 1) ? -1.0f : 1.0f, ys = (it->flip & 2) ? -1.0f : 1.0f;
    switch (it->kind) {
    case DRAW_PLAIN:
        DrawSpriteTrans(it->sprites, it->spriteIndex, it->x, it->y, it->flip, it->trans, it->source,
                        it->dest);
        break;
    case DRAW_SCALED:
        DrawSpriteScaledTrans(it->sprites, it->spriteIndex, (float)it->x, (float)it->y, it->sx * xs,
                              it->sy * ys, it->trans, it->source, it->dest);
        break;
    case DRAW_ROTATED:
        DrawSpriteRotoZoomTrans(it->sprites, it->spriteIndex, (float)it->x, (float)it->y, it->angle,
                                it->sx * xs, it->sy * ys, 1.0f, 1.0f, it->trans, it->source, it->dest);
        break;
    }
    if (it->palette) it->sprites->listPalette = saved;
}

void DrawList_DrawAll(DrawList *list) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; i++)
        DrawList_DrawItem(DrawList_ItemAt(list, i));
}

// Scales a queued scene as a whole, both positions and sizes. Positions lose their fraction: x 15
// at 0.5 becomes 7.
void DrawList_ScaleAll(DrawList *list, float f) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; i++) {
        DrawItem *it = DrawList_ItemAt(list, i);
        it->x = (int32_t)((double)it->x * f);
        it->y = (int32_t)((double)it->y * f);
        // A plain draw ignores sx and sy, so the item has to change kind for the new scale to
        // show. Its scales start at 1 in item_for.
        if (it->kind == DRAW_PLAIN) it->kind = DRAW_SCALED;
        it->sx *= f;
        it->sy *= f;
    }
}

// ---- effect list -----------------------------------------------------------------------------

EffectList *EffectList_Create(int32_t n) {
    if (n < 1) return nullptr;
    EffectList *list = (EffectList *)Lib_Calloc(1, sizeof(EffectList));
    if (!list) return nullptr;
    list->effects = SlotTable_Create(n, sizeof(Effect), 0);
    if (!list->effects) {
        Lib_Free(list);
        return nullptr;
    }
    return list;
}

void EffectList_Free(EffectList *list) {
    if (!list) return;
    SlotTable_Free(list->effects);
    Lib_Free(list);
}

// Starts an effect and returns its slot, which EffectList_SetMask and EffectList_Remove take. It
// returns -1 when there is no list or the set lacks the action.
int32_t EffectList_Add(EffectList *list, AnimationSet *set, SpriteSet *sprites, int32_t k1, int32_t number,
                       int32_t x, int32_t y, int32_t facing, int32_t overrideKind) {
    if (!list) return -1;
    Effect e;
    memset(&e, 0, sizeof e);
    AnimationPlayer_Init(&e.player, set, sprites);
    // AnimationPlayer_Init leaves these at 0, which under an override would make the source factor
    // 0 as well.
    e.player.overrideSource = 256;
    e.player.overrideDest = 256;
    e.player.transOverride = overrideKind;
    if (!AnimationPlayer_SetActionNow(&e.player, k1, number)) return -1;
    // Required even for a fresh player: if the action sits at index 0, where the player already
    // stands, AnimationPlayer_SetActionNow changes nothing and the element would still be null.
    AnimationPlayer_Restart(&e.player);
    e.x = x;
    e.y = y;
    e.facing = facing;
    e.sx = e.sy = 1.0f;
    // The table's group key serves as the effect's mask, so a new effect begins with mask 1.
    return SlotTable_Place(list->effects, &e, 1, 0);
}

static bool used(const SlotTable *t, int32_t slot) {
    return t && slot >= 0 && slot < t->capacity && t->records[slot].used;
}

// Replaces the whole mask. With 0 the effect is passed over by the masked calls but still handled
// by EffectList_StepAll and EffectList_DrawAll.
void EffectList_SetMask(EffectList *list, int32_t slot, int32_t mask) {
    if (list && used(list->effects, slot)) list->effects->records[slot].group = mask;
}

void EffectList_Remove(EffectList *list, int32_t slot) {
    if (list) SlotTable_Remove(list->effects, slot);
}

void EffectList_Clear(EffectList *list) {
    if (list) SlotTable_Clear(list->effects);
}

// Visits used slots whose mask shares at least one bit with the given one, or all used slots. The
// used flag is read afresh at each slot, so fn may remove the effect it was given.
template <class Fn> static void each_effect(EffectList *list, int32_t mask, bool all, Fn &&fn) {
    if (!list || !list->effects) return;
    SlotTable *t = list->effects;
    for (int32_t slot = 0; slot < t->capacity; slot++)
        if (t->records[slot].used && (all || (t->records[slot].group & mask)))
            fn(slot, (Effect *)slot_data(t, slot));
}

// An effect plays once: the step that would wrap it to its loop start removes it. An action
// without an end never wraps, so such an effect stays until removed by hand.
void EffectList_StepAll(EffectList *list) {
    each_effect(list, 0, true, [&](int32_t slot, Effect *e) {
        if (AnimationPlayer_Step(&e->player)) SlotTable_Remove(list->effects, slot);
    });
}

// Effects outside the mask keep their tick, so they stand still while the others move on.
void EffectList_StepMasked(EffectList *list, int32_t mask) {
    each_effect(list, mask, false, [&](int32_t slot, Effect *e) {
        if (AnimationPlayer_Step(&e->player)) SlotTable_Remove(list->effects, slot);
    });
}

// The offset is added for this draw only; the effects' own positions do not change.
void EffectList_DrawAll(EffectList *list, int32_t dx, int32_t dy) {
    each_effect(list, 0, true, [&](int32_t, Effect *e) {
        AnimationPlayer_DrawScaled(&e->player, e->x + dx, e->y + dy, e->sx, e->sy, e->facing);
    });
}

void EffectList_DrawMasked(EffectList *list, int32_t mask, int32_t dx, int32_t dy) {
    each_effect(list, mask, false, [&](int32_t, Effect *e) {
        AnimationPlayer_DrawScaled(&e->player, e->x + dx, e->y + dy, e->sx, e->sy, e->facing);
    });
}

// Scales the position after adding the offset, as AnimationPlayer_DrawScaled expects final
// coordinates: x 30 with dx 10 at 0.5 is drawn at 20. Element offsets shrink along with it through
// the scaled sx and sy.
void EffectList_DrawMaskedScaled(EffectList *list, int32_t mask, int32_t dx, int32_t dy, float f) {
    each_effect(list, mask, false, [&](int32_t, Effect *e) {
        AnimationPlayer_DrawScaled(&e->player, (int32_t)((double)(e->x + dx) * f),
                                   (int32_t)((double)(e->y + dy) * f), e->sx * f, e->sy * f, e->facing);
    });
}
