// STAND-IN for the game sounds of the characters module (see sounds.h).
#include "engine/statelang/standins/sounds.h"

#include "engine/records/player.h"
#include "engine/statelang/standins/calls.h"

// Derives channel keys from the player's index and records pan and play calls without sounding
// anything; the pan is always 0.
int GameSnd_PlayerChannel(int channel, PlayerRec *p) {
    if (channel == -1) return -1;
    // Channel 2 for index 1 gives twice the stride plus 1001.
    return channel * STANDIN_CHANNEL_STRIDE + p->index + 1000;
}

int GameSnd_PanFromX(double x) {
    StandIn_Record("GameSnd_PanFromX(%g)", x);
    return 0;
}

void GameSnd_PlayPanned(int group, SoundSet *set, double x, int number, double volume) {
    StandIn_Record("GameSnd_PlayPanned(%d, %s, %g, %d, %g)", group, set ? "set" : "null", x, number, volume);
}
