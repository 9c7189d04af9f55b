// The sounds a game maker adds, as the running tarko plays them: a sound the loader refuses, named
// in tarko.log with the reason. Each run is a copy of the kit's game folder; the sounds are made by
// code here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tones.h"
#include "tests/common/tool_runner.h"

using namespace sfxtest;

namespace {

const int kMixRate = 44100; // the shipped [Sound] samplerate, stereo 16-bit

// A copy of the kit's game folder with its configuration edited (each pair: the text and what
// replaces it). The runs keep to the clock, as the disk audio driver does.
std::string MakeGame(const std::string &name, const std::vector<std::pair<std::string, std::string>> &edits) {
    const std::string dir = tkt::CurrentDir() + "/" + name;
    tkt::RemoveTree(dir);
    EXPECT_TRUE(tkt::CopyTree(TK_GAME_DIR, dir));
    std::string cfg = tkt::ReadFile(TK_SOURCE_DIR "/data/tarko.cfg");
    for (const auto &e : edits) {
        const size_t at = cfg.find(e.first);
        EXPECT_NE(at, std::string::npos) << e.first;
        if (at != std::string::npos) cfg.replace(at, e.first.size(), e.second);
    }
    EXPECT_TRUE(tkt::WriteFile(dir + "/data/tarko.cfg", cfg));
    return dir;
}

struct GameRun {
    int exitCode = -1;
    std::string output, log;
};

GameRun RunTarko(const std::string &dir, const std::vector<std::string> &args,
                 const std::vector<std::string> &env) {
    tkt::ToolOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.mergeErr = true;
    options.timeoutSeconds = 300;
    const tkt::ToolRun run = tkt::RunTool("tarko", args, dir, options);
    return GameRun{run.exitCode, run.out, tkt::ReadFile(dir + "/tarko.log")};
}

// A character's sound the loader refuses (a 96000 Hz tone written as WAVE_FORMAT_EXTENSIBLE, as
// ffmpeg writes one above 48000 Hz) is named in tarko.log with its group, number and reason, by
// either method; the archive's other sounds load.
TEST(RefusedSounds, ASoundTheLoaderRefusesIsNamedWithItsReason) {
    struct Case {
        const char *method;
        const char *reason;
    } cases[] = {
        {"libresample", "Unsupported sample format (only PCM supported) (format tag 0xFFFE, "
                        "WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1)"},
        {"SDL", "Unknown error (SDL_mixer: Unknown WAVE data format: 0xfffe)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const std::string dir =
            MakeGame(std::string("refused_") + c.method,
                     {{"SFXResampleMethod = libresample", std::string("SFXResampleMethod = ") + c.method}});
        ASSERT_TRUE(WriteFile(dir + "/chars/basic/basic.snd",
                              MakeSnd({{0, 0, ToneWav(22050, 16, 1, 0.1, 600)},
                                       {1, 0, ToneWavExtensible(96000, 16, 1, 0.1, 600)},
                                       {2, 5, ToneWav(96000, 16, 1, 0.1, 600)}})));
        const GameRun r =
            RunTarko(dir, {"-p1", "basic", "-p2", "second", "-s", "stage0", "-rounds", "1", "-nomusic"},
                     {"SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=30"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string line =
            std::string("Warning: SND chars/basic/basic.snd: sound 1,0 left out: ") + c.reason + "\n";
        const size_t at = r.log.find(line);
        EXPECT_NE(at, std::string::npos) << line << r.log;
        EXPECT_NE(r.log.find("SND file loaded with errors: basic.snd\n", at), std::string::npos) << r.log;
        // the one refusal only: the 96000 Hz plain PCM sound loads
        EXPECT_EQ(r.log.find("left out"), r.log.rfind("left out")) << r.log;
    }
}

} // namespace
