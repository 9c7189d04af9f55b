// tolvek's archives read by the engine's sound archive loader: every sound is
// found under its group and number with its samples unchanged.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/support/slotarray.h"
#include "tests/common/bytes.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

using namespace tkt;

namespace {

// A PCM WAV file of 16-bit stereo samples at 44100 Hz (the mixer's own format,
// so the loaded chunk holds the samples as written).
std::string Wav16Stereo(const std::vector<int16_t> &samples) {
    const sfxtest::Bytes wav = sfxtest::MakeWav(44100, 16, 2, sfxtest::S16(samples));
    return std::string(wav.begin(), wav.end());
}

} // namespace

TEST(TolvekEngine, EngineLoadsEverySound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(Sound_Init(8, 44100, SOUND_RESAMPLE_LIBRESAMPLE, 0, 11, 2, 16), 1);
    std::string dir = ScratchDir();
    struct Snd {
        const char *name;
        int group, number;
        std::vector<int16_t> samples;
    };
    std::vector<Snd> sounds = {{"hit.wav", 0, 0, {1, -1, 2, -2}},
                               {"Voice.wav", 5, 12, {100, 200, 300, 400, 500, 600}},
                               {"last.wav", 65535, 99, {-32768, 32767}}};
    std::string answers = "out.snd\n";
    for (const Snd &s : sounds) {
        WriteFile(dir + "/" + s.name, Wav16Stereo(s.samples));
        answers +=
            std::string(s.name) + "\n" + std::to_string(s.group) + "\n" + std::to_string(s.number) + "\n";
    }
    ToolRun r = RunTool("tolvek", {}, dir, answers);
    ASSERT_EQ(r.exitCode, 0) << r.out;

    SoundSet *set = Sound_LoadFile((dir + "/out.snd").c_str());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->sounds->usedCount, int(sounds.size()));
    for (const Snd &s : sounds) {
        SCOPED_TRACE(s.name);
        SoundEntry *e = static_cast<SoundEntry *>(SlotArray_Find(set->sounds, s.group, s.number));
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->chunk, nullptr);
        ASSERT_EQ(e->chunk->alen, s.samples.size() * 2);
        EXPECT_EQ(memcmp(e->chunk->abuf, s.samples.data(), e->chunk->alen), 0);
    }
    SoundSet_Free(set);
    Sound_Shutdown();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
