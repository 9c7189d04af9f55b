// STAND-IN for the game sounds of the characters module, until they land: the one call the
// fight screen makes, under the name and arguments the game-sound module gives it. It plays
// the sound at the volume given (the master and effects levels come with the module) and
// tells the trace hook, when one is set. The game sounds' issue deletes this header and its
// .cpp and the fight screen includes the characters' header instead.
#pragma once

struct SoundSet;

void GameSnd_Play(int group, int number, int volume, SoundSet *set, int key);
// Called with each GameSnd_Play's group, number and volume (tests follow the sounds with it).
extern void (*g_StandinGameSndTrace)(int group, int number, int volume);
