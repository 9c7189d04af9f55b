// What the sound-effect mixer really outputs: a sound played through SDL's disk audio driver,
// the samples the device wrote read back. For the test programs that link the engine's
// sound effects (engine/audio/sound.h).
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "tests/common/sound_fixtures.h"

namespace sfxtest {

inline void UseDriver(const char *driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
}

// Closes the device and SDL's audio, and puts the stereo sign back to its start.
inline void CloseAll() {
    Sound_Shutdown();
    Sound_SetStereoSign(1);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A set with one sound under (1, 2) made from a WAV image.
inline SoundSet *SetFromWav(const Bytes &wav) {
    Stream *s = Stream_OpenMemory(wav.data(), (long)wav.size());
    int st = -1;
    Mix_Chunk *c = Sound_LoadWav(s, &st);
    Stream_Close(s);
    if (!c) return nullptr;
    SoundSet *set = SoundSet_Create(4);
    if (!set || !SoundSet_Add(set, 1, 2, c)) return nullptr;
    return set;
}

struct Capture {
    std::vector<int16_t> out;   // interleaved stereo frames written by the device
    std::vector<int16_t> chunk; // the sound as loaded (mixer format)
};

inline SDL_sem *&CaptureFinished() {
    static SDL_sem *finished = nullptr;
    return finished;
}

inline void OnCaptureFinished(int) {
    SDL_SemPost(CaptureFinished());
}

// Opens a stereo 16-bit device of `rate` Hz (44100 unless said) on the disk driver, plays the
// sound (1, 2) of the set made from `wav` with `play` (given the set) and waits until it
// finished; then closes the device so that the last buffer is written. The driver writes its
// buffers as fast as it can, or `delayMs` apart (a test whose sound may never end keeps the file
// small that way). The effects convert with the shipped method, libresample, unless `method`
// says otherwise.
template <class Play>
Capture RunCapture(const std::string &name, const Bytes &wav, Play play, const char *delayMs = "0",
                   int rate = 44100, int method = SOUND_RESAMPLE_LIBRESAMPLE) {
    Capture cap;
    const std::string file = name + ".raw";
    remove(file.c_str());
    UseDriver("disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delayMs, 1);
    EXPECT_EQ(Sound_Init(8, rate, method, 0, 11, 2, 16), 1);
    if (!g_SoundMixer.opened) return cap;
    SoundSet *set = SetFromWav(wav);
    EXPECT_NE(set, nullptr);
    if (!set) {
        CloseAll();
        return cap;
    }
    SoundEntry *e = static_cast<SoundEntry *>(SlotArray_Find(set->sounds, 1, 2));
    const int16_t *s = reinterpret_cast<const int16_t *>(e->chunk->abuf);
    cap.chunk.assign(s, s + e->chunk->alen / 2);
    CaptureFinished() = SDL_CreateSemaphore(0);
    Mix_ChannelFinished(OnCaptureFinished);
    play(set);
    EXPECT_EQ(SDL_SemWaitTimeout(CaptureFinished(), 20000), 0);
    Mix_ChannelFinished(nullptr);
    CloseAll();
    SDL_DestroySemaphore(CaptureFinished());
    CaptureFinished() = nullptr;
    SoundSet_Free(set);
    Bytes raw = ReadFile(file);
    cap.out.resize(raw.size() / 2);
    memcpy(cap.out.data(), raw.data(), cap.out.size() * 2);
    remove(file.c_str());
    return cap;
}

// Frames [first, last] that are not silent, or {-1, -1}.
inline std::pair<long, long> Span(const std::vector<int16_t> &v) {
    long first = -1, last = -1;
    for (long i = 0; i < (long)v.size() / 2; i++)
        if (v[2 * i] || v[2 * i + 1]) {
            if (first < 0) first = i;
            last = i;
        }
    return {first, last};
}

} // namespace sfxtest
