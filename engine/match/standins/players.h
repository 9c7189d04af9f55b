// STAND-IN for the player table and the player calls that the camera and the stage use, until
// the players land in engine/characters. The functions carry the names the characters module
// will give them (Player_IsEnabled, Player_IndexById, Player_UpdateDrawParams); the players'
// issue deletes this header and its .cpp and the match files include the characters' header
// instead, with no other change. The table's record is the one the player table keeps.
#pragma once

#include "engine/records/player.h"

enum { PLAYER_TABLE_SLOTS = 128 };

// The player table: slots of player records (null = free), the first and last active index
// (no active slot: 0 and -1), the active count, the two team leaders and the largest player
// index. A slot's record is active when it exists and its enabled field is set.
struct PlayerTable {
    PlayerRec *slots[PLAYER_TABLE_SLOTS];
    int firstActive, lastActive;
    int activeCount;
    PlayerRec *leaders[2];
    int maxIndex;
};

// The engine's one player table (empty at start; tests fill it).
PlayerTable *Player_Table(void);
// 1 when the pointer is not null and the record is enabled.
int Player_IsEnabled(const PlayerRec *player);
// Table index of the active player with this id, or -1.
int Player_IndexById(int id);
// Rebuilds the player's drawing parameters (the stand-in leaves them as they are).
void Player_UpdateDrawParams(PlayerRec *player, int clamp);
