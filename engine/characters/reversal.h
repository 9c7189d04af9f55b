// Reversals and projectile hits: the parts of the hit phase (Player_ResolveHits, playerhits.h)
// that handle ReversalDefs (a player's attack boxes catching an opponent's armed HitDef) and
// projectiles (a player's attack destroying them, projectiles hitting or being guarded by
// players, the per-phase bookkeeping of those hits, projectiles cancelling each other). The
// functions are declared with the names the hit phase calls
// (engine/statelang/standins/reversals.h). Main thread only.
#ifndef TK_ENGINE_CHARACTERS_REVERSAL_H
#define TK_ENGINE_CHARACTERS_REVERSAL_H

#include "engine/statelang/standins/reversals.h"

#endif
