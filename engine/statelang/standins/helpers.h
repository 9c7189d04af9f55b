// What the helper and destroyself controllers call of the helpers, declared under the names,
// arguments and results the characters module gives them (the real functions:
// engine/characters/helper.h, which declares the rest of the helper operations).
#ifndef TK_STATELANG_STANDINS_HELPERS_H
#define TK_STATELANG_STANDINS_HELPERS_H

struct PlayerRec;
struct HelperParams;
struct PlayerRelations;
struct StateController;

// Fills the first free helper record of the player table (slots 5 and up) as a helper of the
// parent and returns it; null when no helper slot is free (no message).
PlayerRec *Helper_Spawn(PlayerRec *parent, const HelperParams *params, PlayerRelations *ctx,
                        const StateController *c);
// Destroys a helper (its children too with `recursive`; its explods with `removeExplods`);
// nothing for a root player.
void Helper_Destroy(PlayerRec *helper, int recursive, int removeExplods);

#endif
