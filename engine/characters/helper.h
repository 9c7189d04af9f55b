// Helpers: extra players that a character spawns with the helper controller. A helper runs
// its own state machine on its parent's character data, with its own position, state, life
// and variables; it lives in the player table from slot 5 on, whose records the match creates
// bare (Player_Create(null)) at set-up, so spawning fills a free record and destroying marks
// it inactive again. Spawning and destroying are what the helper and destroyself controllers
// call (through the players' controller calls). Parameter problems are player warnings with the
// fallback value. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_HELPER_H
#define TK_ENGINE_CHARACTERS_HELPER_H

struct PlayerRec;
struct HelperParams;
struct PlayerRelations;
struct StateController;

enum { HELPER_FIRST_SLOT = 5 };

// Live helpers whose root is the player or the player's root, with helper id `id` (0: any).
int Helper_Count(PlayerRec *player, int id);
// The first such helper in player-table order, or null.
PlayerRec *Helper_FindById(PlayerRec *player, int id);

// Fills the first free helper record of the player table (slots 5 and up) as a helper of the
// parent and returns it; null when no helper slot is free (no message).
PlayerRec *Helper_Spawn(PlayerRec *parent, const HelperParams *params, PlayerRelations *ctx,
                        const StateController *c);
// Destroys a helper (its children too with `recursive`; its explods with `removeExplods`);
// nothing for a root player.
void Helper_Destroy(PlayerRec *helper, int recursive, int removeExplods);

#endif
