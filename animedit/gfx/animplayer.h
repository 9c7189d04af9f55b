// The animation player: walks an action of an animation set tick by tick, finds the element
// of the current tick and its sprite, and draws it with the element's offset, flip and
// transparency, unscaled, scaled or rotated. Beside it a layered draw list that collects
// sprite draws and paints them in layer order, and an effect list of one-shot animations.
// A facing is a flip code: bit 0 mirrors left-right, bit 1 top-bottom.
#ifndef TK_ANIMEDIT_GFX_ANIMPLAYER_H
#define TK_ANIMEDIT_GFX_ANIMPLAYER_H

#include <cstdint>

#include "animedit/data/animset.h"

struct SpriteSet;
struct PaletteEntry;
struct DrawList;

struct AnimationPlayer {
    AnimationSet *set;
    SpriteSet *sprites;
    int32_t ownsSprites; // released with the player when not 0
    int32_t actionIndex;
    AnimationElement *element; // the current element
    int32_t elementIndex;
    int32_t ticksPlayed;
    int32_t tick;           // action tick
    int32_t transOverride;  // -1 none, else a kind used instead of the element's
    int32_t overrideSource; // 256 at creation
    int32_t overrideDest;   // 256 at creation
    int32_t spriteIndex;    // -1 when the element's sprite is absent
    DrawList *drawList;     // null: draw directly
    int32_t layer;
};

AnimationPlayer *AnimationPlayer_Create(AnimationSet *set, SpriteSet *sprites);
void AnimationPlayer_Init(AnimationPlayer *p, AnimationSet *set, SpriteSet *sprites);
void AnimationPlayer_Copy(AnimationPlayer *to, const AnimationPlayer *from);
void AnimationPlayer_Free(AnimationPlayer *p);

void AnimationPlayer_SyncElement(AnimationPlayer *p);
// 1 when the action looped during this tick.
int AnimationPlayer_Step(AnimationPlayer *p);
void AnimationPlayer_Restart(AnimationPlayer *p);
int AnimationPlayer_SetAction(AnimationPlayer *p, int32_t k1, int32_t number, int32_t tick);
int AnimationPlayer_SetActionNow(AnimationPlayer *p, int32_t k1, int32_t number);
// Puts the player on element e of the action so that the next step shows it; 0 for an
// absent action, an element out of range or one that never becomes current.
int AnimationPlayer_Seek(AnimationPlayer *p, int32_t k1, int32_t number, int32_t e);

void AnimationPlayer_Draw(AnimationPlayer *p, int32_t x, int32_t y, int32_t facing);
void AnimationPlayer_DrawScaled(AnimationPlayer *p, int32_t x, int32_t y, float sx, float sy, int32_t facing);
void AnimationPlayer_DrawRotated(AnimationPlayer *p, int32_t x, int32_t y, float angle, float sx, float sy,
                                 int32_t facing);
// The editor's short forms (facing 0).
void AnimationPlayer_DrawAt(AnimationPlayer *p, int32_t x, int32_t y);
void AnimationPlayer_DrawScaledAt(AnimationPlayer *p, int32_t x, int32_t y, float sx, float sy);

AnimationAction *AnimationPlayer_Action(const AnimationPlayer *p);
int32_t AnimationPlayer_ActionKey(const AnimationPlayer *p);
int32_t AnimationPlayer_ActionNumber(const AnimationPlayer *p);
int32_t AnimationPlayer_ElementStart(const AnimationPlayer *p, int32_t n);
int32_t AnimationPlayer_ActionKeyAt(const AnimationPlayer *p, int32_t index);
int32_t AnimationPlayer_ActionNumberAt(const AnimationPlayer *p, int32_t index);
int32_t AnimationPlayer_FindAction(const AnimationPlayer *p, int32_t k1, int32_t number);
int32_t AnimationPlayer_TotalTicks(const AnimationPlayer *p);
int32_t AnimationPlayer_TotalTicksOf(const AnimationPlayer *p, int32_t k1, int32_t number);
int32_t AnimationPlayer_LoopStart(const AnimationPlayer *p);
int32_t AnimationPlayer_LoopStartOf(const AnimationPlayer *p, int32_t k1, int32_t number);
int32_t AnimationPlayer_Tick(const AnimationPlayer *p);
int32_t AnimationPlayer_LoopedTick(const AnimationPlayer *p);
int32_t AnimationPlayer_SpriteIndex(const AnimationPlayer *p);

void DrawSpriteTrans(const SpriteSet *set, int32_t index, int32_t x, int32_t y, int32_t flip, int32_t kind,
                     int32_t source, int32_t dest);
void DrawSpriteScaledTrans(const SpriteSet *set, int32_t index, float x, float y, float sx, float sy,
                           int32_t kind, int32_t source, int32_t dest);
void DrawSpriteRotoZoomTrans(const SpriteSet *set, int32_t index, float x, float y, float angle, float sx,
                             float sy, float px, float py, int32_t kind, int32_t source, int32_t dest);
int32_t CombineFlip(int32_t facing, int32_t flip);
int32_t ScaleSourceFactor(int32_t o, int32_t e);
int32_t ScaleDestFactor(int32_t o, int32_t e);

enum { DRAW_PLAIN = 1, DRAW_SCALED = 2, DRAW_ROTATED = 3 };

struct DrawItem {
    int32_t layer;
    SpriteSet *sprites;
    int32_t spriteIndex;
    PaletteEntry *palette; // null: none
    int32_t x, y;
    int32_t kind; // DRAW_*
    int32_t trans, source, dest;
    float sx, sy;
    float angle;
    int32_t flip;
};

struct DrawList {
    SlotTable *items; // keyed (0, layer)
    int32_t *order;   // slots sorted by layer
    int32_t count, capacity;
};

DrawList *DrawList_Create(int32_t n);
void DrawList_Free(DrawList *list);
void DrawList_Clear(DrawList *list);
int DrawList_Add(DrawList *list, const DrawItem *item);
void DrawList_DrawItem(const DrawItem *item);
void DrawList_DrawAll(DrawList *list);
void DrawList_ScaleAll(DrawList *list, float factor);
// The item at position i of the drawing order, or null.
DrawItem *DrawList_ItemAt(DrawList *list, int32_t i);

struct Effect {
    int32_t x, y, facing;
    float sx, sy;
    AnimationPlayer player;
};

struct EffectList {
    SlotTable *effects; // keyed (group mask, 0)
};

EffectList *EffectList_Create(int32_t n);
void EffectList_Free(EffectList *list);
int32_t EffectList_Add(EffectList *list, AnimationSet *set, SpriteSet *sprites, int32_t k1, int32_t number,
                       int32_t x, int32_t y, int32_t facing, int32_t overrideKind);
void EffectList_SetMask(EffectList *list, int32_t slot, int32_t mask);
void EffectList_Remove(EffectList *list, int32_t slot);
void EffectList_Clear(EffectList *list);
void EffectList_StepAll(EffectList *list);
void EffectList_StepMasked(EffectList *list, int32_t mask);
void EffectList_DrawAll(EffectList *list, int32_t dx, int32_t dy);
void EffectList_DrawMasked(EffectList *list, int32_t mask, int32_t dx, int32_t dy);
void EffectList_DrawMaskedScaled(EffectList *list, int32_t mask, int32_t dx, int32_t dy, float factor);

#endif
