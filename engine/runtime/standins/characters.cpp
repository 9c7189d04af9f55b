// STAND-IN for the characters and players (see characters.h).
#include "engine/runtime/standins/characters.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio/sound.h"
#include "engine/runtime/gamevars.h"

int AfterImage_Init(AfterImage *rec) {
    std::memset(rec, 0, sizeof *rec);
    rec->frames = (AfterImageFrame *)std::calloc(AFTERIMAGE_FRAMES, sizeof(AfterImageFrame));
    if (!rec->frames) return 0;
    rec->frameCapacity = AFTERIMAGE_FRAMES;
    return 1;
}
void AfterImage_FreeFrames(AfterImage *rec) {
    std::free(rec->frames);
    rec->frames = nullptr;
    rec->frameCapacity = 0;
}
void PalFXList_Clear(void) {}
void PalFXList_MulMasked(const uint32_t *, int, int, int) {}
void Explod_ClearList(void *) {}
void SysExplods_UpdateAll(void *) {}
void GameSnd_SetMasterVolume(double) {}
int GameSnd_Play(int group, int number, int volume, SoundSet *set, int key) {
    GameVarsRec *g = GameVars;
    if (!g || !g->soundEnabled || !set || group == -1) return -1;
    double v = g->masterVolume / 100.0 * g->wavVolume / 100.0 * volume;
    v = v < 0 ? 0 : v > 100 ? 100 : v;
    return Sound_Play(key, set, group, number, v);
}
