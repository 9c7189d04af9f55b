// The player table (see player.h). An object of its own: the camera and the stage read the
// table without pulling in the rest of the players.
#include "engine/characters/player.h"

namespace {
PlayerTable g_table = {{}, 0, -1, 0, {nullptr, nullptr}, 0};

bool Enabled(const PlayerRec *p) {
    return p && p->enabled;
}
} // namespace

PlayerTable *Player_Table(void) {
    return &g_table;
}

int Player_IsEnabled(const PlayerRec *player) {
    return Enabled(player) ? 1 : 0;
}

void Player_SetActive(int index, int on) {
    if (index < 0 || index >= PLAYER_TABLE_SLOTS) return;
    PlayerRec *p = g_table.slots[index];
    if (!p) return;
    on = on ? 1 : 0;
    if (p->enabled == on) return;
    if (on) {
        if (g_table.activeCount == 0) {
            g_table.firstActive = g_table.lastActive = index;
        } else {
            if (index < g_table.firstActive) g_table.firstActive = index;
            if (index > g_table.lastActive) g_table.lastActive = index;
        }
    } else if (g_table.activeCount == 1) {
        g_table.firstActive = 0;
        g_table.lastActive = -1;
    } else if (index == g_table.firstActive) {
        int i = index + 1;
        while (i < g_table.lastActive && !Enabled(g_table.slots[i]))
            i++;
        g_table.firstActive = i;
    } else if (index == g_table.lastActive) {
        int i = index - 1;
        while (i > g_table.firstActive && !Enabled(g_table.slots[i]))
            i--;
        g_table.lastActive = i;
    }
    p->enabled = on;
    g_table.activeCount += on ? 1 : -1;
}

int Player_IndexById(int id) {
    for (int i = g_table.firstActive; i <= g_table.lastActive && i < PLAYER_TABLE_SLOTS; ++i)
        if (i >= 0 && Enabled(g_table.slots[i]) && g_table.slots[i]->id == id) return i;
    return -1;
}

PlayerRec *Player_FromId(int id) {
    int i = Player_IndexById(id);
    return i < 0 ? nullptr : g_table.slots[i];
}

// ---------------------------------------------------------------- player references

int PlayerRef_Init(PlayerRef *ref, PlayerRec *player, int value) {
    if (!ref || !Player_IsEnabled(player)) return 0;
    ref->valid = 1;
    ref->id = player->id;
    ref->slot = player->index;
    ref->value = value;
    return 1;
}

int PlayerRef_InitById(PlayerRef *ref, int id) {
    int index = Player_IndexById(id);
    if (index < 0) return 0;
    return PlayerRef_Init(ref, Player_Table()->slots[index], 1);
}

int PlayerRef_IsValid(const PlayerRef *ref, const PlayerRec *player) {
    if (!ref || !ref->valid || ref->slot < 0 || ref->slot >= PLAYER_TABLE_SLOTS) return 0;
    const PlayerRec *held = Player_Table()->slots[ref->slot];
    if (!Player_IsEnabled(held) || held->id != ref->id) return 0;
    if (player && (!Player_IsEnabled(player) || player->id != ref->id)) return 0;
    return 1;
}

int PlayerRef_GetPos(const PlayerRef *ref, float *x, float *y, int *facing) {
    if (!ref || ref->slot < 0 || ref->slot >= PLAYER_TABLE_SLOTS) return 0;
    const PlayerRec *p = Player_Table()->slots[ref->slot];
    if (!p) return 0;
    double px = p->pos.x, py = p->pos.y;
    if (ref->value) {
        px += p->drawOffset.x;
        py += p->drawOffset.y;
    }
    if (x) *x = (float)px;
    if (y) *y = (float)py;
    if (facing) *facing = p->facing;
    return 1;
}
