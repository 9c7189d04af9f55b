// What the hit phase (engine/characters/playerhits.h) runs for ReversalDefs and projectiles,
// declared under the names, arguments and results the characters module gives them (the real
// functions: engine/characters/reversal.cpp, described in engine/characters/reversal.h).
#ifndef TK_STATELANG_STANDINS_REVERSALS_H
#define TK_STATELANG_STANDINS_REVERSALS_H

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
