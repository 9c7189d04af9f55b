// What the sound controllers and the players call of the game sounds, declared under the
// names, arguments and results the characters module gives them (the real functions:
// engine/characters/gamesnd.h).
#ifndef TK_STATELANG_STANDINS_SOUNDS_H
#define TK_STATELANG_STANDINS_SOUNDS_H

struct PlayerRec;
struct SoundSet;

// The channel key of the player's sounds on a channel (-1 for channel -1).
int GameSnd_PlayerChannel(int channel, PlayerRec *p);
// Stereo pan -127..127 of a horizontal position relative to the screen centre.
int GameSnd_PanFromX(double x);
// Plays a sound panned by its screen x (screen pixels) on any free channel.
void GameSnd_PlayPanned(int group, SoundSet *set, double x, int number, double volume);

#endif
