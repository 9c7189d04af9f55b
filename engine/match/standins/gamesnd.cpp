// STAND-IN for the game sounds of the characters module (see gamesnd.h).
#include "engine/match/standins/gamesnd.h"

#include "engine/audio/sound.h"
#include "engine/match/matchhost.h"

void (*g_StandinGameSndTrace)(int group, int number, int volume) = nullptr;

void GameSnd_Play(int group, int number, int volume, SoundSet *set, int key) {
    if (g_StandinGameSndTrace) g_StandinGameSndTrace(group, number, volume);
    if (!Host_SoundOn() || !set || key == -1) return;
    Sound_Play(key, set, group, number, volume > 100 ? 100 : volume);
}
