// Reads sound archives through the engine's own sound archive loader, so that
// the editor's archives are checked the way the engine sees them. The engine's
// headers stay in the .cpp.
#ifndef PM3_TESTS_EDITOR_MODEL_SOUNDS_ENGINE_READER_H
#define PM3_TESTS_EDITOR_MODEL_SOUNDS_ENGINE_READER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sndtest {

struct EngineSound {
    bool found = false;
    std::vector<uint8_t> pcm; // the mixer chunk: 16-bit stereo at 44100 Hz
};

// Loads the archive at `path` (a ".snd" file) with the engine's mixer open on
// SDL's dummy driver at 44100 Hz, 16-bit stereo; fills `sounds` for the
// (group, number) pairs asked for and `count` with the number of sounds in the
// set. False when the engine refuses the archive.
// `method` is the engine's SFXResampleMethod (1 libresample, 0 SDL); `reports`, when given,
// receives what the engine's log says of the sounds it leaves out ("sound 1,2 left out: why").
bool EngineLoadSounds(const std::string &path, const std::vector<std::pair<int, int>> &ids,
                      std::vector<EngineSound> *sounds, int *count, int method = 1,
                      std::vector<std::string> *reports = nullptr);

// The mixer chunk the engine's loader makes of one WAV image with its shipped settings
// (SFXResampleMethod = libresample, SFXResampleQuality = 0, BufferSize = 11) for a mixer of
// 44100 Hz, 16-bit stereo, opened on SDL's dummy driver and closed again (SDL_AUDIODRIVER is put
// back as it was). Empty when the loader refuses the image.
std::vector<uint8_t> EngineChunk(const std::vector<uint8_t> &wav);

} // namespace sndtest

#endif
