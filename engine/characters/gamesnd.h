// Game sounds: the layer between the game and the sound-effect mixer (engine/audio/sound.h).
// It scales every volume by the configured master and effects volumes, turns a horizontal
// screen position into a stereo pan, and gives each player its own range of channel keys.
// The settings are read at every call from the fight record the caller hands it (a player's
// own): sound on, the panning width, the volumes, the stereo switch, the game screen width and
// the player table's largest index. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_GAMESND_H
#define TK_ENGINE_CHARACTERS_GAMESND_H

#include "engine/records/fight.h"

struct SoundSet;
struct PlayerRec;

// Plays (group, number) of the set on the channel of `key` (-1: any free channel, what the menus
// ask for) at the volume scaled by the master and effects volumes (0..100 after scaling).
// Nothing while sound is off or for a null set.
void GameSnd_Play(const FightRec *fight, int group, int number, double volume, SoundSet *set, int key);
// The same with the rules a fight is played by (what the fight screen and the round machine,
// which are handed the rules alone, play with).
void GameSnd_PlayByRules(const MatchRules *rules, int group, int number, double volume, SoundSet *set,
                         int key);
// On any free channel, panned by x, the sound's screen x in pixels; nothing while sound is off,
// for a null set or group -1.
void GameSnd_PlayPanned(const FightRec *fight, int group, SoundSet *set, double x, int number, double volume);
// Pan -127..127 of x relative to the screen centre, 0 within 40 units (of 320) of it and with a
// panning width of 20 or less.
int GameSnd_PanFromX(const FightRec *fight, double x);
// -1 for channel -1, else channel x the last slot index + the player's slot index + 1000.
int GameSnd_PlayerChannel(int channel, PlayerRec *p);

// The effects level (0..100) that the game keeps for the mixer; -1 is ignored. Start-up sets it
// to master volume / 100 x effects volume.
void GameSnd_SetMasterVolume(const FightRec *fight, double level);
double GameSnd_MasterVolume(void);

#endif
