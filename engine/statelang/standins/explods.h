// What the explod controllers, MakeDust and the players call of the explods, declared under
// the names, arguments and results the characters module gives them (the real functions:
// engine/characters/explod.h, which declares the rest of the explod operations).
#ifndef TK_STATELANG_STANDINS_EXPLODS_H
#define TK_STATELANG_STANDINS_EXPLODS_H

#include "engine/records/explod.h"

struct PlayerRec;
struct ExplodParams;
struct PlayerRelations;
struct StateController;
struct SprSet;
struct AnimSet;

// The controllers explod and modifyexplod on the players' explod list (SCtrlWorld::explods).
void Explod_Spawn(PlayerRec *p, const ExplodParams *params, PlayerRelations *ctx, const StateController *c);
void Explod_Modify(PlayerRec *p, const ExplodParams *params, PlayerRelations *ctx, const StateController *c);
// removeexplod (id -1: all of the owner's) and explodbindtime.
void Explod_RemoveById(ExplodList *list, int ownerId, int id);
void Explod_SetBindTime(ExplodList *list, int bindTime, int id, int ownerId);
// Those of the owner with removeongethit set (the KO, hits).
void Explod_RemoveOnGetHit(ExplodList *list, int ownerId);
// The first free slot of the list as an animation explod of the action (at its first
// element), or -1 when the action is missing or the list is full or null.
int Explod_AllocAnim(SprSet *sprites, ExplodList *list, int action, AnimSet *anims);

#endif
