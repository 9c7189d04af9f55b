// Players for the posing screens' tests (see screen_players.h).
#include "tests/match/screen_players.h"

#include <cstring>

#include "engine/characters/player.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace screenplayers {

// Builds the four players directly in the shared match's player table, which the other functions
// here then read and change, so Make has to run first and Free last.
bool Make(CharData *first, CharData *second) {
    MatchState *ms = &tkt::Match();
    PlayerTable *t = &tkt::Match().players;
    std::memset(t, 0, sizeof *t);
    t->lastActive = -1;
    // As the match lays them out: slot n at table index n (index 0 stays empty).
    for (int i = 0; i < 4; ++i) {
        // Even i takes the first character: i = 2 gives slot 3 on side 1, i = 3 gives slot 4 on
        // side 2.
        PlayerRec *p = Player_Create(i % 2 == 0 ? first : second, &ms->fight);
        if (!p) return false;
        p->index = i + 1;
        p->slot = i + 1;
        p->teamSide = i % 2 + 1;
        t->slots[i + 1] = p;
        Player_SetActive(&tkt::Match().players, i + 1, 1);
        Player_Reset(p);
    }
    // Leaders are indexed by side minus one, so slots 1 and 2 lead sides 1 and 2.
    t->leaders[0] = t->slots[1];
    t->leaders[1] = t->slots[2];
    return true;
}

void Free() {
    PlayerTable *t = &tkt::Match().players;
    for (int i = 1; i <= 4; ++i)
        Player_Free(t->slots[i]);
    // Clears the pointers to the freed records, so Slot returns null afterwards.
    std::memset(t, 0, sizeof *t);
    t->lastActive = -1;
}

PlayerRec *Slot(int slot) {
    return slot >= 1 && slot <= 4 ? tkt::Match().players.slots[slot] : nullptr;
}

Look Of(int slot) {
    const PlayerRec *p = Slot(slot);
    // An empty or out-of-range slot reads as state -1 with the rest zero.
    if (!p) return Look{-1, 0, 0, 0, 0};
    return Look{p->stateno, p->facing, Player_IsEnabled(p), p->noCommandState, p->pos.x};
}

void SetActive(int slot, int on) {
    Player_SetActive(&tkt::Match().players, slot, on);
}

void SetLife(int slot, int life) {
    if (PlayerRec *p = Slot(slot)) p->life = life;
}

} // namespace screenplayers
