// STAND-IN for the game sounds of the characters module (channel keys of a player, stereo
// pan from a screen position, panned playing), under the names, arguments and results the
// characters module gives them. Recorded (calls.h); the real module replaces them (calls.h
// says how).
#ifndef TK_STATELANG_STANDINS_SOUNDS_H
#define TK_STATELANG_STANDINS_SOUNDS_H

struct PlayerRec;
struct SoundSet;

// Stand-in: -1 for channel -1, else channel x STANDIN_CHANNEL_STRIDE + the player's index
// + 1000 (the real stride is the player table's last slot index); not recorded.
enum { STANDIN_CHANNEL_STRIDE = 64 };
int GameSnd_PlayerChannel(int channel, PlayerRec *p);
// Stand-in: records the x and gives pan 0.
int GameSnd_PanFromX(double x);
// Stand-in: recorded only.
void GameSnd_PlayPanned(int group, SoundSet *set, double x, int number, double volume);

#endif
