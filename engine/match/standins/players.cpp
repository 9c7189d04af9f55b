// STAND-IN for the player table (see players.h).
#include "engine/match/standins/players.h"

namespace {
PlayerTable g_table = {{}, 0, -1, 0, {nullptr, nullptr}, 0};
} // namespace

PlayerTable *Player_Table(void) {
    return &g_table;
}

int Player_IsEnabled(const PlayerRec *player) {
    return player && player->enabled ? 1 : 0;
}

int Player_IndexById(int id) {
    // With the starting bounds 0 and -1 the loop never runs and the result is -1. Free and
    // disabled slots inside the bounds are skipped, and the lowest matching index wins.
    for (int i = g_table.firstActive; i <= g_table.lastActive && i < PLAYER_TABLE_SLOTS; ++i)
        if (i >= 0 && Player_IsEnabled(g_table.slots[i]) && g_table.slots[i]->id == id) return i;
    return -1;
}

void Player_UpdateDrawParams(PlayerRec *, int) {}
