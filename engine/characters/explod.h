// Explods: free-standing animations, sprites and texts in fixed-capacity lists (Explod,
// ExplodList, engine/records/explodrec.h). The players' list holds what characters make with the
// state controllers explod and modifyexplod (engine/characters/sctrl) and the engine's hit sparks
// and dust; the system list holds the screens' display elements. A list's slots are reused,
// never moved: a slot is taken by one of the three allocators (the first free one) and freed
// when its age reaches its remove time, by a remove call or by a list clear. Each slot keeps
// one animation instance for the list's lifetime.
//
// A list keeps an index of its live slots; every walk over a list (the updates, the drawing,
// the queries) goes through it (Explod_NextLive) and meets the live explods only, in slot
// order. Every tick the match updates the live explods of the players' list (Explod_Update);
// the frame loop updates the system list every frame. The match drawing draws them by layer (Explod_Draw,
// Explod_DrawLayer) after their shadows (Explod_DrawShadows). Positions are game units in
// stage space and screen pixels in screen space; what the explods read of the camera, the
// pauses and the stage comes through the fight record handed in. Controller problems are player
// warnings in the message ring; the explod is still made with the fallback value. Main thread
// only.
#ifndef TK_ENGINE_CHARACTERS_EXPLOD_H
#define TK_ENGINE_CHARACTERS_EXPLOD_H

#include "engine/records/explodrec.h"
#include "engine/support/util.h"

struct FightRec;
struct PlayerRec;
struct DrawParams;
struct SprSet;
struct AnimSet;

// ---------------------------------------------------------------- lists

// A list of `capacity` free slots, each with its own animation instance and an identity palette
// effect; null (with the out-of-memory flag) when memory runs out.
ExplodList *Explod_NewList(int capacity);
// Frees the animation instances and the slots; null is ignored.
void Explod_FreeList(ExplodList *list);
// Every slot free, count 0 (round reset, loop entry and exit); null is ignored.
void Explod_ClearList(ExplodList *list);

// Allocators: the first free slot, reset (Explod_Reset) and counted; its index or -1.
// Explod_AllocAnim (below; a missing action or a full list: -1). A sprite explod of (group, number) of the
// set (-1 when the sprite is missing), and a text explod (the text cut to 63 characters; font, bank,
// alignment and colour as given).
int Explod_AllocSprite(int group, int number, ExplodList *list, SprSet *sprites);
int Explod_AllocText(ExplodList *list, const char *text, Font *font, int bank, int alignment, int r, int g,
                     int b);
// Every field back to its default, the slot active; the animation instance stays (its sprite
// set, animation set, draw list and priority are cleared). A slot of a list is made live by
// the allocators alone, which also enter it in the list's index.
void Explod_Reset(Explod *e);

// Removal only frees the slot. Explod_Remove leaves the count (and the index) to the caller;
// Explod_RemoveAt lowers the count and takes the slot out of the index. Explod_RemoveById and
// Explod_RemoveOnGetHit are declared below.
void Explod_Remove(Explod *e);
void Explod_RemoveAt(ExplodList *list, int index);

// The walk over the live explods in slot order: the live slot after `index` (-1: the first),
// or -1. A slot made live behind the walk's position is met, one freed ahead of it skipped.
int Explod_NextLive(const ExplodList *list, int index);
// The first live slot of that owner and id (-1: any id), or -1.
int Explod_FindIndex(ExplodList *list, int id, int ownerId);
// Live explods of that owner and id (-1: all of the owner's): the trigger numexplod.
int Explod_CountById(const ExplodList *list, int id, int ownerId);
// A player leaves: the explods bound to it are unbound (bind and bind time cleared), and those
// that share its palette effect or remap list by pointer get their own copies.
void Explod_UnlinkPlayer(PlayerRec *p, ExplodList *list);

// ---------------------------------------------------------------- ticks and drawing

// One tick of slot `index`: pauses and hit pauses hold it; removal at its remove time;
// animation, motion, bind and age.
void Explod_Update(const FightRec *fight, ExplodList *list, int index);
// Explod_Update of every live explod, in slot order; null is ignored.
void Explod_UpdateAll(const FightRec *fight, ExplodList *list);
// Screen position: as stored in screen space, through the camera in stage space.
ScaledVec Explod_ScreenPos(const FightRec *fight, const Explod *e);
// The explod's draw parameters: screen position, scale, angles, flips and blending.
void Explod_MakeDrawParams(const FightRec *fight, const Explod *e, DrawParams *out);
// Draws one explod with its clip window, remap list and palette effect: an animation (deferred
// into the layered list when it has one), a sprite or a text.
void Explod_Draw(const FightRec *fight, Explod *e);
// Every live explod of that layer (-1: every layer) that the display elements do not draw
// themselves, in slot order.
void Explod_DrawLayer(const FightRec *fight, ExplodList *list, int layer);
// The stage shadow of one explod, and of every live explod whose shadow is on.
void Explod_DrawShadow(const FightRec *fight, Explod *e);
void Explod_DrawShadows(const FightRec *fight, ExplodList *list);

// removeexplod (id -1: all of the owner's) and explodbindtime.
void Explod_RemoveById(ExplodList *list, int ownerId, int id);
void Explod_SetBindTime(ExplodList *list, int bindTime, int id, int ownerId);
// Those of the owner with removeongethit set (the KO, hits).
void Explod_RemoveOnGetHit(ExplodList *list, int ownerId);
// The first free slot of the list as an animation explod of the action (at its first
// element), or -1 when the action is missing or the list is full or null.
int Explod_AllocAnim(SprSet *sprites, ExplodList *list, int action, AnimSet *anims);
// A new explod on the player's fight's explod list of the action of the player's own animations,
// or with fightFx of the fight's effects (their sprites and animations, at the fight's effects
// scale); null when the action is missing or the list is full or null.
Explod *Explod_NewForPlayer(PlayerRec *p, int action, int fightFx);

#endif
