// A reference to a player that survives the player's removal (binds, explod binds): the
// player is looked up again by table slot and id whenever the reference is used. Data only.
#ifndef TK_RECORDS_PLAYERREF_H
#define TK_RECORDS_PLAYERREF_H

struct PlayerRef {
    int valid; // 1 when set
    int id;    // the player's id
    int slot;  // its player-table slot
    int value; // for positions: non-zero adds the player's draw offset
};

#endif
