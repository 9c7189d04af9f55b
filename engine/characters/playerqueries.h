// Player queries: what the triggers, the script interface and the spawners of explods,
// helpers and projectiles ask about players: p2, partners and enemies, distances, edges,
// guard distance, position-type origins, actions, targets and scaled damage. They change
// nothing except the stored screen limits (Player_EdgeDist) and, through the match, p2.
//
// Distances are game units; a caller converts them to its local units
// (Player_GameToLocal). Enabled means the record exists and is enabled; the player table is
// scanned from its first to its last active index. An enemy has a non-zero side other than
// the player's; root players are kind 0. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PLAYERQUERIES_H
#define TK_ENGINE_CHARACTERS_PLAYERQUERIES_H

#include "engine/records/playerrec.h"
#include "engine/records/playerref.h"

struct FightRec;

// The nearest enemy that can be fought (the match stores it as p2 every tick): a root player
// or player-type helper of an enemy side, not lying dead; while the player attacks its
// targets are looked at first. Null when there is none.
PlayerRec *Player_FindP2(PlayerRec *player);
// The match tick's search of p2 for an active player: its p2, when there is one that is active
// and is no helper, becomes its current enemy (PlayerRec::enemyNear, what the scripts' changestate
// turns toward); then p2 is searched again (Player_FindP2).
void Player_UpdateP2(PlayerRec *player);
// The n-th (from 0) enabled root player of the player's side other than it and its root, in
// table order, and how many there are.
PlayerRec *Player_GetPartner(PlayerRec *player, int n);
int Player_NumPartner(const PlayerRec *player);
// The same for the enabled root players of an enemy side.
PlayerRec *Player_GetEnemy(PlayerRec *player, int n);
int Player_NumEnemy(const PlayerRec *player);
// n 0: the nearer of the other side's two members (the only one when one is there); n 1:
// the farther (needs both). Null otherwise.
PlayerRec *Player_GetEnemyNear(PlayerRec *player, int n);

// The player's position on the screen (its drawing parameters are rebuilt first), scale 1.
ScaledVec Player_ScreenPos(PlayerRec *player);
// Distance from the player (or its body, with `body`) to the screen edge in front of it
// (front) or behind it; positive inside the screen. Stores the screen limits.
double Player_EdgeDist(int body, PlayerRec *player, int front);
// Horizontal distance from p to q, positive in front of p.
float Player_DistX(PlayerRec *p, PlayerRec *q);
// The same between p's front and q's nearest body edge.
float Player_BodyDistX(PlayerRec *p, PlayerRec *q);
// 1 when the player stands within the guard distance in front of the attacker (attacking)
// or of one of its projectiles with an armed hit.
int Player_InGuardDist(const PlayerRec *attacker, const PlayerRec *player);
// 1 when an enabled player of an enemy side has the player within its guard distance.
int Player_EnemyInGuardDist(const PlayerRec *player);
// The player's flying projectiles (not those playing their hit, cancel or remove animation):
// all for id -1, else those with that projectile id. What the triggers numproj and numprojid
// count.
int Player_NumProj(const PlayerRec *player, int id);
// The affectteam mask of an attacker of side 2 (its own side and the other one exchanged),
// ANDed with the side.
int AffectTeam_MatchSide2(const HitDefRec *record, int side);
// Whether the action exists in the player's current animation set, or in its own
// character's.
int Player_AnimExist(const PlayerRec *player, int action);
int Player_SelfAnimExist(const PlayerRec *player, int action);
// Target entries: the one holding `target`; the first whose target last took the hit of id
// `hitId` (-1: the first entry); how many do.
TargetEntry *TargetList_Find(TargetEntry *list, PlayerRec *target);
// The hit id a held target entry answers to: the id of the hit its target took last (its get-hit
// chainid); whether the entry holds a target hit with `hitId` (-1: any). Every selection of
// targets by hit id (triggers, scripts, the target controllers) goes through these.
int TargetEntry_HitId(const TargetEntry *entry);
int TargetEntry_HitBy(const TargetEntry *entry, int hitId);
TargetEntry *Player_FindTarget(TargetEntry *list, int hitId);
int Player_NumTarget(const TargetEntry *list, int hitId);
// Damage scaled by the player's attack multiplier, rounded; a positive damage gives at least
// 1 while the multiplier is not 0.
int Player_ScaleDamage(PlayerRec *player, int value);
// Where a position type (0 p1, 1 front, 2 back, 3 left, 4 right, 5 p2, -1 none) starts:
// origin and offset (in screen space, with screenSpace), the facing that offsets follow, and
// (when ref is given) the player it names. p2 without a p2 warns and takes the player.
void Player_PosTypeOrigin(PlayerRef *ref, PlayerRec *player, int posType, PlayerRec *p2, int screenSpace,
                          float *originX, float *originY, float *offsetX, float *offsetY, int *facing);

// Fills the fight record's queries of the triggers from the players: the current action, its
// time and elements, whether actions exist, projectile counts, screen positions, edge
// distances, body distances, the guard distance, the nearest enemies, the targets by hit id,
// partners and enemies, players by id and helpers by helper id. (Explod counts belong to the
// explods.)
void Players_FillTriggerQueries(FightRec *fight);

#endif
