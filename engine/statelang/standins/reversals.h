// STAND-IN for the reversals and projectile hits of the characters module: what the hit
// phase (engine/characters/playerhits.h) runs inside it for ReversalDefs and projectiles,
// under the names, arguments and results the characters module gives them. The real module
// replaces them (calls.h says how).
#ifndef TK_STATELANG_STANDINS_REVERSALS_H
#define TK_STATELANG_STANDINS_REVERSALS_H

struct PlayerRec;

// Stand-in: no reversal connects (0); not recorded (the hit phase asks for every pair).
int Hit_CanReverse(PlayerRec *reverser, PlayerRec *attacker);
// Stand-in: recorded only.
void Hit_ApplyReversal(PlayerRec *reverser, PlayerRec *attacker);
// Stand-ins: nothing happens to projectiles in the hit phase; not recorded.
void Hit_AttackProjectiles(PlayerRec *attacker, PlayerRec *owner);
void Hit_ProjectilesOnPlayer(PlayerRec *owner, PlayerRec *defender);
void Proj_ApplyHitResults(PlayerRec *player);
void Proj_CancelPair(PlayerRec *first, PlayerRec *second);

#endif
