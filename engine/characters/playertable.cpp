// The player table's operations (see player.h). An object of its own: the camera and the stage
// use them without pulling in the rest of the players.
#include "engine/characters/player.h"

#include <cstring>

namespace {
// Stands in for a missing table. The active range 0 to -1 is empty, so a loop from first to last
// runs no times and callers need no null test.
const PlayerTable kNoPlayers = {{}, 0, -1, 0, {nullptr, nullptr}, 0};
// The same for a fight that may be changed: nothing writes it (every slot stays empty).
PlayerTable g_noPlayers = {{}, 0, -1, 0, {nullptr, nullptr}, 0};

bool Enabled(const PlayerRec *p) {
    return p && p->enabled;
}
} // namespace

void PlayerTable_Clear(PlayerTable *t) {
    std::memset(t, 0, sizeof *t);
    // After the memset alone the range would be 0 to 0, which a scan takes as one slot to visit;
    // -1 makes it empty.
    t->lastActive = -1;
}

const PlayerTable *Player_TableOf(const FightRec *fight) {
    return fight && fight->players ? fight->players.get() : &kNoPlayers;
}

PlayerTable *Player_TableOf(FightRec *fight) {
    return fight && fight->players ? fight->players.get() : &g_noPlayers;
}

int Player_IsEnabled(const PlayerRec *player) {
    return Enabled(player) ? 1 : 0;
}

void Player_SetActive(PlayerTable *t, int index, int on) {
    if (!t || index < 0 || index >= PLAYER_TABLE_SLOTS) return;
    PlayerRec *p = t->slots[index];
    if (!p) return;
    on = on ? 1 : 0;
    // A repeated call for the same state must stop here, or activeCount would be changed twice for
    // one player. The comparison relies on `on` having been reduced to 0 or 1.
    if (p->enabled == on) return;
    if (on) {
        if (t->activeCount == 0) {
            t->firstActive = t->lastActive = index;
        } else {
            if (index < t->firstActive) t->firstActive = index;
            if (index > t->lastActive) t->lastActive = index;
        }
    } else if (t->activeCount == 1) {
        t->firstActive = 0;
        t->lastActive = -1;
    } else if (index == t->firstActive) {
        int i = index + 1;
        // Walks inward to the next enabled slot, passing null and disabled ones. At least two
        // players are active here, so the walk ends at lastActive at the latest. With 0, 3 and 5
        // active, disabling 0 moves firstActive to 3.
        while (i < t->lastActive && !Enabled(t->slots[i]))
            i++;
        t->firstActive = i;
    } else if (index == t->lastActive) {
        int i = index - 1;
        while (i > t->firstActive && !Enabled(t->slots[i]))
            i--;
        t->lastActive = i;
    }
    p->enabled = on;
    t->activeCount += on ? 1 : -1;
}

// Only the active range is searched, and the lowest index wins if two enabled players share an id.
int Player_IndexById(const PlayerTable *t, int id) {
    if (!t) return -1;
    for (int i = t->firstActive; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; ++i)
        if (i >= 0 && Enabled(t->slots[i]) && t->slots[i]->id == id) return i;
    return -1;
}

// A null table gives index -1, so it is not dereferenced.
PlayerRec *Player_FromId(PlayerTable *t, int id) {
    int i = Player_IndexById(t, id);
    return i < 0 ? nullptr : t->slots[i].get();
}

// ---------------------------------------------------------------- player references

int PlayerRef_Init(PlayerRef *ref, const PlayerRec *player, int value) {
    if (!ref || !Player_IsEnabled(player)) return 0;
    ref->valid = 1;
    ref->id = player->id;
    ref->slot = player->index;
    ref->value = value;
    return 1;
}

int PlayerRef_InitById(const PlayerTable *t, PlayerRef *ref, int id) {
    int index = Player_IndexById(t, id);
    if (index < 0) return 0;
    // The value 1 makes PlayerRef_GetPos add the player's draw offset to the position.
    return PlayerRef_Init(ref, t->slots[index], 1);
}

int PlayerRef_IsValid(const PlayerTable *t, const PlayerRef *ref, const PlayerRec *player) {
    if (!t || !ref || !ref->valid || ref->slot < 0 || ref->slot >= PLAYER_TABLE_SLOTS) return 0;
    const PlayerRec *held = t->slots[ref->slot];
    // A slot can be taken over by another player, so the stored id has to match as well as the
    // slot.
    if (!Player_IsEnabled(held) || held->id != ref->id) return 0;
    if (player && (!Player_IsEnabled(player) || player->id != ref->id)) return 0;
    return 1;
}

// Looks up the slot alone; whether the same player still holds it is what PlayerRef_IsValid
// answers. Each output may be null.
int PlayerRef_GetPos(const PlayerTable *t, const PlayerRef *ref, float *x, float *y, int *facing) {
    if (!t || !ref || ref->slot < 0 || ref->slot >= PLAYER_TABLE_SLOTS) return 0;
    const PlayerRec *p = t->slots[ref->slot];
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
