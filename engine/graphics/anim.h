// Animations: the reader of the animation text (.air) into an AnimSet, playback of actions
// through AnimInst (one tick at a time, loop starts, element and time lookups, interpolation,
// drawing at once or through the layered draw list), and the list of positioned one-shot
// animation objects (AnimObjList).
//
// Reading failures leave their reason in the library error text (LibError_Text) and return
// null. Sets may be read on the character pre-caching thread; playback and drawing run on
// the main thread.
#ifndef TK_ENGINE_GRAPHICS_ANIM_H
#define TK_ENGINE_GRAPHICS_ANIM_H

#include <cstdint>

#include "engine/graphics/drawparams.h"

struct SlotArray;
struct SprSet;
struct SprList;
struct TxtParse;
struct ClsnList;
struct AirRules;

enum { ANIMELEM_DEFAULT_CLSN1 = 4, ANIMELEM_DEFAULT_CLSN2 = 8 };

struct AnimElem {
    int32_t startTick; // action clock at which the element begins
    int32_t ticks;     // -1: forever
    int32_t sprGroup, sprNumber;
    int32_t interpOffset, interpBlend, interpScale, interpAngle; // previous element moves toward this one
    DrawParams params;
    int32_t defaultFlags; // ANIMELEM_DEFAULT_CLSN1 / _CLSN2
    ClsnList *clsn1;      // one reference each, or null
    ClsnList *clsn2;
};

struct AnimAction {
    SlotArray *elements; // AnimElem keyed (0, index from 0)
    int32_t elementCount;
    int32_t totalTicks; // sum of the ticks, -1 once an element lasts forever
    int32_t loopStartTick;
    int32_t loopStartElement;
};

struct AnimBlock;

struct AnimSet {
    SlotArray *actions; // AnimAction keyed (0, action number)
    int32_t groupCount; // "begin action" groups the text declares
    // The blocks the reader carves the actions' element arrays and box lists from (a file has
    // hundreds of each), freed with the set; null before the first.
    AnimBlock *blocks;
};

struct AnimInst {
    AnimSet *set;
    SprSet *sprites; // set by the owner before the first AnimInst_SetAction
    int32_t actionSlot;
    AnimElem *cur;  // null until an action is set
    AnimElem *next; // interpolated toward; after the last element the loop-start element
    int32_t curIndex;
    int32_t elapsed;    // ticks since the action was set
    int32_t clock;      // ticks since the action start, back to the loop start at the end
    int32_t spriteSlot; // -1 when the current sprite is absent
    DrawParams params;  // current element's parameters after interpolation
    SprList *drawList;  // defer drawing to this list, or null to draw at once
    int32_t drawPriority;
};

struct AnimObj {
    int32_t x, y;
    int32_t flip;
    float scaleX, scaleY;
    AnimInst inst;
};

// 32 one-shot animation objects; each object's key group holds its layer bits (1 in front
// of the players, 2 behind).
struct AnimObjList {
    SlotArray *objects;
};
enum { ANIMOBJLIST_CAPACITY = 32 };

// The engine's one list of animation objects (made at start-up).
extern AnimObjList *g_AnimObjList;

// ---- reading ----
// Reads an animation file; null with the reason in the library error text.
AnimSet *AIR_Load(const char *path);
AnimSet *AIR_Parse(TxtParse *tp);
// AIR_Parse with the collision boxes multiplied by (clsnScaleX, clsnScaleY): the character
// loader's coordinate scale (AIR_Parse uses 1.0).
AnimSet *AIR_ParseScaled(TxtParse *tp, float clsnScaleX, float clsnScaleY);
void AnimSet_Free(AnimSet *set);
// The rules the engine reads element and collision-box lines with (airtext.h).
extern const AirRules kEngineAir;
AnimAction *AnimSet_FindAction(AnimSet *set, int action);

// ---- playback ----
// 0 when the set has no such action; 1 unchanged when it already plays it; otherwise
// switches and rewinds, 1.
int AnimInst_SetAction(AnimInst *inst, int action);
void AnimInst_Restart(AnimInst *inst);
// Rewinds and moves to element `element` (from 0), the clock at its start tick; 0 when out
// of range or when the action would loop first.
int AnimInst_SetElement(AnimInst *inst, int element);
// One tick; 1 when the action wrapped to its loop start on this tick.
int AnimInst_Advance(AnimInst *inst);
void AnimInst_FindElement(AnimInst *inst);
void AnimInst_Interpolate(AnimInst *inst);
// Draws the current sprite: the instance's parameters, their offset carried into `params`'
// frame and multiplied by the factors, then `params` composed onto them.
void AnimInst_Draw(AnimInst *inst, const DrawParams *params, float offsetFactorX, float offsetFactorY);
void AnimInst_DrawAt(AnimInst *inst, float x, float y, float scaleX, float scaleY, float offsetFactorX,
                     float offsetFactorY, int flip);
// Start tick of element `element` (from 0), -1 when out of range.
int AnimInst_ElementStart(int element, const AnimInst *inst);
// Element number (from 1) shown at clock + dt; -1 for a time before the action's start.
int AnimInst_ElementAtTime(const AnimInst *inst, int dt);

// ---- animation objects ----
AnimObjList *AnimObjList_Create(void);
void AnimObjList_Free(AnimObjList *list);
// Slot of the new object, or -1 when the action does not exist or the list is full.
int AnimObjList_Spawn(int x, int y, int flip, AnimObjList *list, AnimSet *anims, SprSet *sprites, int action);
void AnimObjList_Update(AnimObjList *list);
// Removes every object; null is ignored.
void AnimObjList_Clear(AnimObjList *list);
void AnimObjList_Draw(AnimObjList *list, float x, float y, int layerMask, float scale);

#endif
