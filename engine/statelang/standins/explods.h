// STAND-IN for the explods of the characters module: what the explod controllers,
// MakeDust and the players call, under the names, arguments and results the characters module gives them.
// Recorded (calls.h); the real module replaces them (calls.h says how).
#ifndef TK_STATELANG_STANDINS_EXPLODS_H
#define TK_STATELANG_STANDINS_EXPLODS_H

#include "engine/records/explod.h"

struct PlayerRec;
struct ExplodParams;
struct PlayerRelations;
struct StateController;
struct SprSet;
struct AnimSet;

// Stand-ins: record the call and the parameter record (StandIn_LastExplodParams).
void Explod_Spawn(PlayerRec *p, const ExplodParams *params, PlayerRelations *ctx, const StateController *c);
void Explod_Modify(PlayerRec *p, const ExplodParams *params, PlayerRelations *ctx, const StateController *c);
// Stand-ins: recorded only.
void Explod_RemoveById(ExplodList *list, int ownerId, int id);
void Explod_SetBindTime(ExplodList *list, int bindTime, int id, int ownerId);
// Those of the owner with removeongethit set (the KO, hits). Stand-in: recorded only.
void Explod_RemoveOnGetHit(ExplodList *list, int ownerId);
// Stand-in: the first inactive slot of the list, cleared and marked active as an animation
// explod with the sprite set (count + 1); -1 for a null or full list.
int Explod_AllocAnim(SprSet *sprites, ExplodList *list, int action, AnimSet *anims);

const ExplodParams *StandIn_LastExplodParams(void);

#endif
