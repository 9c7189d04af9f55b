// Helpers: extra players that a character spawns with the helper controller. A helper runs
// its own state machine on its parent's character data, with its own position, state, life
// and variables; it lives in the player table from slot 5 on, whose records the match creates
// bare (Player_Create(null)) at set-up, so spawning fills a free record and destroying marks
// it inactive again. Spawning and destroying are declared with the controllers' calls
// (engine/statelang/standins/helpers.h). Parameter problems are player warnings with the
// fallback value. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_HELPER_H
#define TK_ENGINE_CHARACTERS_HELPER_H

#include "engine/statelang/standins/helpers.h"

enum { HELPER_FIRST_SLOT = 5 };

// Live helpers whose root is the player or the player's root, with helper id `id` (0: any).
int Helper_Count(PlayerRec *player, int id);
// The first such helper in player-table order, or null.
PlayerRec *Helper_FindById(PlayerRec *player, int id);

#endif
