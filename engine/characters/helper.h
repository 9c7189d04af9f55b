// Helpers: extra players that a character spawns with the helper controller. A helper runs
// its own state machine on its parent's character data, with its own position, state, life
// and variables; it lives in the player table from slot 5 on, whose records the match creates
// bare (Player_Create(null)) at set-up, so spawning fills a free record and destroying marks
// it inactive again. The helper controller spawns them (engine/characters/sctrl); destroying is
// what the destroyself controller and the release of a parent call. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_HELPER_H
#define TK_ENGINE_CHARACTERS_HELPER_H

struct PlayerRec;

enum { HELPER_FIRST_SLOT = 5 };

// Live helpers whose root is the player or the player's root, with helper id `id` (0: any); none
// for a helper without a root. What the trigger numhelper counts.
int Helper_Count(const PlayerRec *player, int id);
// The first such helper in player-table order, or null.
PlayerRec *Helper_FindById(PlayerRec *player, int id);

// Destroys a helper (its children too with `recursive`; its explods with `removeExplods`);
// nothing for a root player.
void Helper_Destroy(PlayerRec *helper, int recursive, int removeExplods);

#endif
