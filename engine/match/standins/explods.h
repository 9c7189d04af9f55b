// STAND-IN for the explod lists of the characters module, until the explods land: the list
// operations that the display elements and the fight screen use, under the names, arguments
// and results the explods module gives them. It handles screen-space explods only (what the
// display elements make): no binding, no pause or hit-pause hold, no shadows, no layered draw
// list, no remap. The explods' issue deletes this header and its .cpp, and the match files
// include the characters' explod header instead, with no other change.
#pragma once

#include "engine/records/explod.h"

struct AnimSet;
struct SprSet;
struct Font;

// A list of `capacity` free slots, each with its own animation instance; null when memory runs
// out or the capacity is below 1.
ExplodList *Explod_NewList(int capacity);
void Explod_FreeList(ExplodList *list);
// Every slot free, count 0. Null is ignored.
void Explod_ClearList(ExplodList *list);
// The slot's defaults, marked active; keeps the animation instance (its sets cleared).
void Explod_Reset(Explod *explod);
// The first free slot made an animation of the action (its first element, clock 0), a sprite
// or a text (cut to 63 characters); -1 when the action or sprite is missing or no slot is free.
int Explod_AllocAnim(SprSet *sprites, ExplodList *list, int action, AnimSet *anims);
int Explod_AllocSprite(int group, int number, ExplodList *list, SprSet *sprites);
int Explod_AllocText(ExplodList *list, const char *text, Font *font, int bank, int alignment, int red,
                     int green, int blue);
// Clears the active flag (the caller lowers the count); RemoveAt also lowers it.
void Explod_Remove(Explod *explod);
void Explod_RemoveAt(ExplodList *list, int index);
// First live slot of that owner with that id (-1: any id), or -1.
int Explod_FindIndex(ExplodList *list, int id, int owner);
// One tick of a slot: removal at its remove time, the animation, movement, age.
void Explod_Update(ExplodList *list, int index);
// Draws a live explod in screen space.
void Explod_Draw(Explod *explod);
