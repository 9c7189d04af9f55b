// Players for the posing screens' tests, in a source of their own: the players' records and the
// team records each define the persistent block, so the screens' tests (which read the teams)
// reach the players only through these functions.
#pragma once

struct CharData;
struct PlayerRec;

namespace screenplayers {

// Four players in the table, all active, reset: `first` in slots 1 and 3 (side 1), `second` in
// slots 2 and 4 (side 2). False when a player cannot be made.
bool Make(CharData *first, CharData *second);
// Frees them and empties the table.
void Free();

// What a test reads of the player in a slot (1..4).
struct Look {
    int state;
    int facing;
    int enabled;
    int noCommands;
    double x;
};
Look Of(int slot);
PlayerRec *Slot(int slot);
void SetActive(int slot, int on);
void SetLife(int slot, int life);

} // namespace screenplayers
