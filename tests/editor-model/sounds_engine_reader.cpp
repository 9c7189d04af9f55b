/*
 * Runs sounds through the engine's loader and copies the resulting mixer chunks into plain byte
 * vectors, either for a whole archive or for one WAV image. The mixer is open only within a call,
 * and the bytes are copied out before the set or chunk is freed. A file-wide pointer leads the
 * engine's report hook to the caller's list, so archive loads must not overlap.
 */
#include "sounds_engine_reader.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"

namespace sndtest {

namespace {
// Borrowed from the caller and set only while an archive is loading.
std::vector<std::string> *g_Reports = nullptr;
void Report(int, const char *, const char *text) {
    if (g_Reports) g_Reports->push_back(text);
}
} // namespace

bool EngineLoadSounds(const std::string &path, const std::vector<std::pair<int, int>> &ids,
                      std::vector<EngineSound> *sounds, int *count, int method,
                      std::vector<std::string> *reports) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A failure here returns before the outputs are written, so they may be read only after true.
    if (Sound_Init(8, 44100, method, 0, 11, 2, 16) != 1) return false;
    g_Reports = reports;
    Snd_SetReportHook(reports ? Report : nullptr);
    SoundSet *set = Sound_LoadFile(path.c_str());
    Snd_SetReportHook(nullptr);
    g_Reports = nullptr;
    // One default entry per id, so results keep the order of ids and a sound not found stays found
    // = false.
    sounds->assign(ids.size(), EngineSound());
    *count = 0;
    if (set) {
        *count = set->sounds->usedCount;
        for (size_t i = 0; i < ids.size(); ++i) {
            auto *e = static_cast<SoundEntry *>(SlotArray_Find(set->sounds, ids[i].first, ids[i].second));
            if (!e || !e->chunk) continue;
            (*sounds)[i].found = true;
            (*sounds)[i].pcm.assign(e->chunk->abuf, e->chunk->abuf + e->chunk->alen);
        }
        SoundSet_Free(set);
    }
    Sound_Shutdown();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return set != nullptr;
}

std::vector<uint8_t> EngineChunk(const std::vector<uint8_t> &wav) {
    const char *was = getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the text getenv returned; after that, was only tells
    // unset from empty.
    const std::string driver = was ? was : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<uint8_t> pcm;
    if (Sound_Init(8, 44100, SOUND_RESAMPLE_LIBRESAMPLE, 0, 11, 2, 16) == 1) {
        Stream *s = Stream_OpenMemory(wav.data(), (long)wav.size());
        int status = -1;
        Mix_Chunk *chunk = s ? Sound_LoadWav(s, &status) : nullptr;
        if (s) Stream_Close(s);
        if (chunk) pcm.assign(chunk->abuf, chunk->abuf + chunk->alen);
        Sound_FreeChunk(chunk);
        Sound_Shutdown();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (was)
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    return pcm;
}

} // namespace sndtest
