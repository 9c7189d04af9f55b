// Reversals: the part of the hit phase (Player_ResolveHits, playerhits.h) that handles
// ReversalDefs (a player's attack boxes catching an opponent's armed HitDef). The hit phase's
// projectile steps are the projectiles' (projectile.h). Main thread only.
#ifndef TK_ENGINE_CHARACTERS_REVERSAL_H
#define TK_ENGINE_CHARACTERS_REVERSAL_H

struct PlayerRec;

// 1 when the reverser's armed ReversalDef catches the attacker's armed HitDef now.
int Hit_CanReverse(PlayerRec *reverser, PlayerRec *attacker);
// Applies the reversal: the attacker is hit by the ReversalDef and its HitDef is switched off.
void Hit_ApplyReversal(PlayerRec *reverser, PlayerRec *attacker);

#endif
