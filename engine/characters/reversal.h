// Reversals and projectile hits: the parts of the hit phase (Player_ResolveHits, playerhits.h)
// that handle ReversalDefs (a player's attack boxes catching an opponent's armed HitDef) and
// projectiles (a player's attack destroying them, projectiles hitting or being guarded by
// players, the per-phase bookkeeping of those hits, projectiles cancelling each other). Main
// thread only.
#ifndef TK_ENGINE_CHARACTERS_REVERSAL_H
#define TK_ENGINE_CHARACTERS_REVERSAL_H

struct PlayerRec;

// 1 when the reverser's armed ReversalDef catches the attacker's armed HitDef now.
int Hit_CanReverse(PlayerRec *reverser, PlayerRec *attacker);
// Applies the reversal: the attacker is hit by the ReversalDef and its HitDef is switched off.
void Hit_ApplyReversal(PlayerRec *reverser, PlayerRec *attacker);
// The attacker's HitDef with hitflag P destroys hits of the owner's projectiles.
void Hit_AttackProjectiles(PlayerRec *attacker, PlayerRec *owner);
// The owner's projectiles hit or are guarded by the defender.
void Hit_ProjectilesOnPlayer(PlayerRec *owner, PlayerRec *defender);
// The projectiles of the player marked hit in this phase take their results.
void Proj_ApplyHitResults(PlayerRec *player);
// The projectiles of two players clash.
void Proj_CancelPair(PlayerRec *first, PlayerRec *second);

#endif
