// The sounds a game maker adds, as the running tarko plays them: tones of every sample rate from
// 8000 to 96000 Hz, 8 and 16 bits, mono and stereo, as sound effects and as music, recorded from
// the mixer through SDL's disk audio driver and measured (pitch of each channel, length); and a
// sound the loader refuses, named in tarko.log with the reason. Each run is a copy of the kit's
// game folder; the sounds are made by code here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/support/wavcheck.h"
#include "tests/common/files.h"
#include "tests/common/music_fixtures.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tones.h"
#include "tests/common/tool_runner.h"

using namespace sfxtest;

namespace {

const int kMixRate = 44100; // the shipped [Sound] samplerate, stereo 16-bit

// A copy of the kit's game folder with its configuration edited (each pair: the text and what
// replaces it).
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
    long maxRssKb = 0; // the most memory the run held at once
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
    return GameRun{run.exitCode, run.maxRssKb, run.out, tkt::ReadFile(dir + "/tarko.log")};
}

const double kToneSeconds = 0.25;

// The environment of a run whose mix is recorded into `raw` (SDL's disk audio driver: its thread
// mixes a buffer of 2048 frames, 46 ms, writes it and sleeps 40 ms) and whose game keeps the
// mixer's time (TK_TEST_AUDIO_CLOCK): the scenes' sounds lie as far apart in the recording as
// the game's ticks, also when the device's thread waits for a processor on a busy machine (the
// mix it records then falls behind the clock on the wall; a game following that clock started
// its next sounds too early in the recording, two tones heard as one).
// `delayMs`: how long the device's thread sleeps after each buffer.
std::vector<std::string> Recorded(const std::string &raw, int delayMs = 40) {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw,
            "SDL_DISKAUDIODELAY=" + std::to_string(delayMs), "TK_TEST_AUDIO_CLOCK=1"};
}

// One tone of the table: its file's rate, sample size and channels, and the pitch of its left
// channel (each tone has its own, so that a tone missing from the recording shows where).
struct Tone {
    uint32_t rate;
    int bits, channels;
    double hz;
    Bytes other; // a format chunk a reader that forgets the pad after an odd chunk sees (TwoFacedWav)
    const char *otherName;
};

std::string Describe(const Tone &t) {
    std::ostringstream s;
    s << t.rate << " Hz " << t.bits << "-bit " << (t.channels == 1 ? "mono" : "stereo") << " (" << t.hz
      << " Hz)";
    if (!t.other.empty()) s << ", two-faced: " << t.otherName;
    return s.str();
}

Bytes ToneFile(const Tone &t) {
    return t.other.empty() ? ToneWav(t.rate, t.bits, t.channels, kToneSeconds, t.hz)
                           : TwoFacedWav(t.other, t.rate, t.bits, t.channels, kToneSeconds, t.hz);
}

// Effects: every rate with two of the four kinds of file, the kinds taking turns, then files whose
// chunks read as another format to a reader that forgets the pad byte after an odd-sized chunk (no
// sound, no channels, 256 channels, 1 Hz): each is played as the kit's check reads it; music: every
// rate with one kind.
std::vector<Tone> EffectTones() {
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 64000, 88200, 96000};
    std::vector<Tone> tones;
    for (int i = 0; i < 10; i++) {
        const bool even = i % 2 == 0;
        tones.push_back({rates[i], even ? 8 : 16, 1, 0, {}, nullptr});
        tones.push_back({rates[i], even ? 16 : 8, 2, 0, {}, nullptr});
    }
    tones.push_back({22050, 16, 1, 0, FmtBody(22050, 16, 0), "0 channels"});
    tones.push_back({44100, 8, 2, 0, FmtBody(22050, 8, 256), "256 channels"});
    tones.push_back({11025, 16, 2, 0, FmtBody(0, 16, 1), "0 Hz"});
    tones.push_back({48000, 16, 1, 0, FmtBody(1, 16, 1), "1 Hz"});
    for (size_t i = 0; i < tones.size(); i++)
        tones[i].hz = 500 + 40.0 * (double)i;
    return tones;
}

std::vector<Tone> MusicTones() {
    const uint32_t rates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000};
    std::vector<Tone> tones;
    for (int i = 0; i < 8; i++)
        tones.push_back({rates[i], i % 2 ? 16 : 8, (i / 2) % 2 ? 1 : 2, 530 + 40.0 * i, {}, nullptr});
    return tones;
}

// A storyboard in the game's data folder: one scene per effect, which plays sound (k, 0) of its
// archive at once and lasts half a second, then one scene per music track (played once), three
// quarters of a second each, and one with a track the music plug-in refuses. The run ends with the
// storyboard.
void WriteStoryboard(const std::string &dir, const std::vector<Tone> &effects,
                     const std::vector<Tone> &music) {
    std::vector<SndSound> sounds;
    for (size_t k = 0; k < effects.size(); k++) {
        const Tone &t = effects[k];
        sounds.push_back({(int32_t)k, 0, ToneFile(t)});
    }
    ASSERT_TRUE(WriteFile(dir + "/data/rates.snd", MakeSnd(sounds)));
    std::string sb = "[Info]\nlocalcoord = 320,240\n\n[SceneDef]\nspr = intro.sff\nsnd = rates.snd\n\n";
    for (size_t k = 0; k < effects.size(); k++)
        sb += "[Scene " + std::to_string(k) + "]\nsound0.value = " + std::to_string(k) +
              ",0\nsound0.starttime = 0\nend.time = 30\n\n";
    for (size_t m = 0; m < music.size(); m++) {
        const Tone &t = music[m];
        const std::string file = "m" + std::to_string(m) + ".wav";
        ASSERT_TRUE(
            WriteFile(dir + "/data/" + file, ToneWav(t.rate, t.bits, t.channels, kToneSeconds, t.hz)));
        sb += "[Scene music " + std::to_string(m) + "]\nbgm = " + file + "\nbgm.loop = 0\nend.time = 45\n\n";
    }
    // a track the music plug-in refuses (not plain PCM): no tone, and a line in tarko.log
    ASSERT_TRUE(WriteFile(dir + "/data/wide.wav", ToneWavExtensible(96000, 16, 2, kToneSeconds, 440)));
    sb += "[Scene refused music]\nbgm = wide.wav\nbgm.loop = 0\nend.time = 45\n\n";
    ASSERT_TRUE(tkt::WriteFile(dir + "/data/rates.sb", sb));
}

// The run of the storyboard with the sound settings of a case, recorded: the tones in the order
// they sound, each of the length it was made and at its pitch on both channels (the right one of a
// stereo tone a quarter higher).
struct Methods {
    const char *name;
    const char *effects; // SFXResampleMethod
    int musicQuality;    // BGMResampleQuality
};

class SoundRates : public ::testing::TestWithParam<Methods> {};

TEST_P(SoundRates, EveryToneSoundsAtItsPitchForItsLength) {
    const Methods &m = GetParam();
    const std::string dir =
        MakeGame(std::string("rates_") + m.name,
                 {{"SFXResampleMethod = libresample", std::string("SFXResampleMethod = ") + m.effects},
                  {"BGMResampleQuality = 0", "BGMResampleQuality = " + std::to_string(m.musicQuality)}});
    const std::vector<Tone> effects = EffectTones(), music = MusicTones();
    WriteStoryboard(dir, effects, music);
    const std::string raw = dir + "/mixer.raw";
    const GameRun r = RunTarko(dir, {"-storyboard", "data/rates.sb"}, Recorded(raw));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.log.find("Finished playing storyboard data/rates.sb"), std::string::npos) << r.log;
    for (const char *bad : {"Warning: SND", "left out"})
        EXPECT_EQ(r.log.find(bad), std::string::npos) << bad << "\n" << r.log;
    // the one track refused is named with the reason of the kit's one check of a WAV file
    const std::string refused =
        "Warning: music ./data/wide.wav cannot be played: Unsupported sample format (only PCM supported) "
        "(format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1)\n";
    EXPECT_NE(r.log.find(refused), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("cannot be played"), r.log.rfind("cannot be played")) << r.log;

    const Bytes pcm = ReadFile(raw);
    std::vector<int16_t> v(pcm.size() / 2);
    std::memcpy(v.data(), pcm.data(), v.size() * 2);
    // tones are parted by a quarter of a second and more; a tone's own samples are quiet for a few
    // frames only, about its zeros
    const std::vector<Span> spans = Spans(v, 2, kMixRate / 20);
    std::vector<Tone> all = effects;
    all.insert(all.end(), music.begin(), music.end());
    std::ostringstream heard;
    for (const Span &s : spans) {
        const long from = s.first + (s.last - s.first) / 10, to = s.last - (s.last - s.first) / 10;
        heard << "  at " << (double)s.first / kMixRate << " s: " << s.Seconds(kMixRate) << " s, "
              << Frequency(v, 2, 0, from, to, kMixRate) << " Hz / " << Frequency(v, 2, 1, from, to, kMixRate)
              << " Hz\n";
    }
    ASSERT_EQ(spans.size(), all.size()) << "the tones heard:\n" << heard.str();
    for (size_t i = 0; i < all.size(); i++) {
        const Tone &t = all[i];
        SCOPED_TRACE(testing::Message() << (i < effects.size() ? "effect " : "music ") << Describe(t) << "\n"
                                        << heard.str());
        const Span &s = spans[i];
        EXPECT_NEAR(s.Seconds(kMixRate), kToneSeconds, 0.01);
        const long from = s.first + (s.last - s.first) / 10, to = s.last - (s.last - s.first) / 10;
        const double right = t.channels == 2 ? t.hz * kRightPitch : t.hz;
        EXPECT_NEAR(Frequency(v, 2, 0, from, to, kMixRate), t.hz, t.hz * 0.005);
        EXPECT_NEAR(Frequency(v, 2, 1, from, to, kMixRate), right, right * 0.005);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, SoundRates,
                         ::testing::Values(Methods{"libresample", "libresample", 0},
                                           Methods{"SDL", "SDL", 1}),
                         [](const ::testing::TestParamInfo<Methods> &info) {
                             return std::string(info.param.name);
                         });

// A sound plays to its last sample at either mixer rate, as an effect and as sonrel's music: a
// 1 kHz tone of whole periods (ending on the zero of its last) whose last frames nearly fill a
// block of the conversion is heard for its whole length, loud to its last period and ending at
// that zero, not cut off at full amplitude (a click); the 0.610 s tone among them.
class WholeSounds : public ::testing::TestWithParam<int> {};

TEST_P(WholeSounds, EverySoundPlaysToItsLastSample) {
    const int mixer = GetParam();
    struct Kilohertz {
        uint32_t rate;
        long periods;
    };
    const std::vector<Kilohertz> tones =
        mixer == 44100 ? std::vector<Kilohertz>{{8000, 418}, {16000, 511}, {48000, 511}, {16000, 610}}
                       : std::vector<Kilohertz>{{8000, 470}, {16000, 512}, {22050, 640}, {16000, 610}};
    const std::string dir = MakeGame("whole_" + std::to_string(mixer),
                                     {{"SampleRate = 44100", "SampleRate = " + std::to_string(mixer)}});
    auto file = [](const Kilohertz &t) {
        const long frames = t.periods * (long)t.rate / 1000 + 1;
        return ToneWav(t.rate, 16, 1, (double)frames / t.rate, 1000);
    };
    std::vector<SndSound> sounds;
    std::string sb = "[Info]\nlocalcoord = 320,240\n\n[SceneDef]\nspr = intro.sff\nsnd = whole.snd\n\n";
    for (size_t k = 0; k < tones.size(); k++) {
        sounds.push_back({(int32_t)k, 0, file(tones[k])});
        sb += "[Scene " + std::to_string(k) + "]\nsound0.value = " + std::to_string(k) +
              ",0\nsound0.starttime = 0\nend.time = 60\n\n";
    }
    ASSERT_TRUE(WriteFile(dir + "/data/whole.snd", MakeSnd(sounds)));
    for (size_t k = 0; k < tones.size(); k++) {
        const std::string name = "m" + std::to_string(k) + ".wav";
        ASSERT_TRUE(WriteFile(dir + "/data/" + name, file(tones[k])));
        sb += "[Scene music " + std::to_string(k) + "]\nbgm = " + name + "\nbgm.loop = 0\nend.time = 70\n\n";
    }
    ASSERT_TRUE(tkt::WriteFile(dir + "/data/whole.sb", sb));
    const std::string raw = dir + "/mixer.raw";
    const GameRun r = RunTarko(dir, {"-storyboard", "data/whole.sb"}, Recorded(raw));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Bytes pcm = ReadFile(raw);
    std::vector<int16_t> v(pcm.size() / 2);
    std::memcpy(v.data(), pcm.data(), v.size() * 2);
    const std::vector<Span> spans = Spans(v, 2, mixer / 20);
    std::ostringstream heard;
    for (const Span &s : spans)
        heard << "  at " << (double)s.first / mixer << " s: " << s.last - s.first + 1 << " frames, ends at "
              << v[2 * s.last] << "\n";
    ASSERT_EQ(spans.size(), 2 * tones.size()) << "the tones heard:\n" << heard.str();
    for (size_t i = 0; i < spans.size(); i++) {
        const Kilohertz &t = tones[i % tones.size()];
        SCOPED_TRACE(testing::Message() << (i < tones.size() ? "effect " : "music ") << t.rate << " Hz, "
                                        << t.periods << " periods\n"
                                        << heard.str());
        const Span &s = spans[i];
        const long length = s.last - s.first + 1;
        // from the first loud frame to the last: the tone's length at the mixer's rate, less the
        // frame about each zero; the resampling filter's tail may add a few frames
        const double want = (double)t.periods * mixer / 1000;
        EXPECT_GE(length, want - 3) << "frames lost at the end";
        EXPECT_LE(length, want + 3 * std::ceil((double)mixer / t.rate));
        int peak = 0, lastPeriod = 0;
        for (long f = s.first; f <= s.last; f++) {
            const int a = std::abs((int)v[2 * f]);
            peak = std::max(peak, a);
            if (f > s.last - mixer / 1000) lastPeriod = std::max(lastPeriod, a);
        }
        EXPECT_GT(lastPeriod, peak * 8 / 10) << "the tone is loud to its last period";
        EXPECT_LT(std::abs((int)v[2 * s.last]), peak * 3 / 10) << "the tone ends at its zero, not cut off";
    }
}

INSTANTIATE_TEST_SUITE_P(MixerRates, WholeSounds, ::testing::Values(44100, 48000),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param);
                         });

// The recording keeps the game's time when the device's thread falls behind the clock on the wall,
// as it does while it waits for a processor on a busy machine: here it sleeps 80 ms after each
// buffer of 46 ms, so that the mix it writes in a second holds about half a second. Tones the
// scenes start half a second apart by the game's ticks are heard that far apart in the recording
// (a game that followed the wall clock started each next tone a quarter of a second after the one
// before ended in the recording: one span).
TEST(SoundRecording, TonesLieAsFarApartAsTheGameTicksWhenTheDeviceFallsBehind) {
    const std::string dir = MakeGame("slow_device", {});
    std::vector<Tone> tones;
    for (int i = 0; i < 6; i++)
        tones.push_back({22050, 16, 1, 600 + 90.0 * i, {}, nullptr});
    WriteStoryboard(dir, tones, {});
    const std::string raw = dir + "/mixer.raw";
    const GameRun r = RunTarko(dir, {"-storyboard", "data/rates.sb"}, Recorded(raw, 80));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Bytes pcm = ReadFile(raw);
    std::vector<int16_t> v(pcm.size() / 2);
    std::memcpy(v.data(), pcm.data(), v.size() * 2);
    const std::vector<Span> spans = Spans(v, 2, kMixRate / 20);
    std::ostringstream heard;
    for (const Span &s : spans)
        heard << "  at " << (double)s.first / kMixRate << " s: " << s.Seconds(kMixRate) << " s\n";
    ASSERT_EQ(spans.size(), tones.size()) << "the tones heard:\n" << heard.str();
    for (size_t i = 0; i < spans.size(); i++) {
        SCOPED_TRACE(testing::Message() << "tone " << i << "\n" << heard.str());
        EXPECT_NEAR(spans[i].Seconds(kMixRate), kToneSeconds, 0.01);
        if (i > 0) {
            EXPECT_NEAR(double(spans[i].first - spans[i - 1].first) / kMixRate, 0.5, 0.05);
        }
        const long from = spans[i].first + (spans[i].last - spans[i].first) / 10,
                   to = spans[i].last - (spans[i].last - spans[i].first) / 10;
        EXPECT_NEAR(Frequency(v, 2, 0, from, to, kMixRate), tones[i].hz, tones[i].hz * 0.005);
    }
}

// A character's sound the loader refuses (a 96000 Hz tone written as WAVE_FORMAT_EXTENSIBLE, as
// ffmpeg writes one above 48000 Hz) is named in tarko.log with its group, number and reason, by
// either method (the same reason: the kit's one check of a WAV file stands before both); the
// archive's other sounds load.
TEST(RefusedSounds, ASoundTheLoaderRefusesIsNamedWithItsReason) {
    struct Case {
        const char *method;
        const char *reason;
    } cases[] = {
        {"libresample", "Unsupported sample format (only PCM supported) (format tag 0xFFFE, "
                        "WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1)"},
        {"SDL", "Unsupported sample format (only PCM supported) (format tag 0xFFFE, "
                "WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1)"},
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

// However many of a character's sounds the loader refuses, tarko.log names every one with its
// reason (it once named 16 and counted the rest), each on a line of its own (the first once ran on
// into the line of the archive's load); a sound with no samples, which plays as silence, is named
// too, in the words pm3 uses; and the archive's load goes on to its end. Either resampling method.
TEST(RefusedSounds, EveryRefusedSoundIsNamedOnALineOfItsOwn) {
    std::vector<SndSound> sounds = {{0, 0, ToneWav(22050, 16, 1, 0.1, 600)}};
    std::vector<std::string> lines;
    const std::string prefix = "Warning: SND chars/basic/basic.snd: ";
    for (int k = 0; k < 20; k++) {
        Bytes wav;
        std::string reason;
        switch (k % 4) {
        case 0:
            wav = MakeWav(uint32_t(10 + k), 16, 1, Bytes(60, 0));
            reason = "Unsupported sample rate (" + std::to_string(10 + k) +
                     " Hz; sounds of 1000 to 384000 Hz are played)";
            break;
        case 1:
            wav = MakeWav(22050, 16, 3, Bytes(60, 0));
            reason = "Unsupported number of channels (only mono or stereo supported) (3 channels)";
            break;
        case 2:
            wav = MakeWav(22050, 24, 1, Bytes(60, 0));
            reason = "Unsupported sample size (only 8-bit or 16-bit supported) (24 bits)";
            break;
        default:
            wav = ToneWavExtensible(96000, 16, 1, 0.01, 600);
            reason =
                "Unsupported sample format (only PCM supported) (format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: "
                "save it as plain PCM, format tag 1)";
            break;
        }
        sounds.push_back({1, k, wav});
        lines.push_back(prefix + "sound 1," + std::to_string(k) + " left out: " + reason);
    }
    sounds.push_back({2, 0, MakeWav(22050, 16, 1, Bytes())});
    lines.push_back(prefix +
                    "sound 2,0 has no samples (its data chunk holds 0 bytes), so it plays as silence");
    sounds.push_back({2, 1, MakeWav(44100, 16, 2, Bytes(2, 0))});
    lines.push_back(
        prefix + "sound 2,1 has no samples (its data chunk holds 2 bytes, less than one frame of 4), so it "
                 "plays as silence");
    for (const char *method : {"libresample", "SDL"}) {
        SCOPED_TRACE(method);
        const std::string dir =
            MakeGame(std::string("every_refused_") + method,
                     {{"SFXResampleMethod = libresample", std::string("SFXResampleMethod = ") + method}});
        ASSERT_TRUE(WriteFile(dir + "/chars/basic/basic.snd", MakeSnd(sounds)));
        const GameRun r =
            RunTarko(dir, {"-p1", "basic", "-p2", "second", "-s", "stage0", "-rounds", "1", "-nomusic"},
                     {"SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=30"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string expected = "\n  Loading snd basic.snd...\n";
        for (const std::string &line : lines)
            expected += line + "\n";
        expected += "SND file loaded with errors: basic.snd\nOK\n";
        EXPECT_NE(r.log.find(expected), std::string::npos) << expected << "\n---\n" << r.log;
        EXPECT_EQ(r.log.find("not listed"), std::string::npos) << r.log;
    }
}

// Sounds whose format chunks say what no sound is, in a character's archive and as a stage's music,
// with either resampling method of the effects: a rate of 0 Hz (SDL's conversion divided by it),
// 0 and 256 channels (SDL's conversion set-up recursed without end), 24 kilobytes that say 1 Hz
// and 3 Hz (they took gigabytes to resample, and minutes with SDL). The match is played; each
// sound is named in tarko.log with its group and number, the music with its file, each with the
// reason; and the run holds no more memory than the same game with none of these sounds, plus
// what the sounds' bytes may become at the lowest rate a sound may have (1000 Hz: a byte of mono
// 8-bit samples becomes 44.1 frames of 4 bytes in the 44100 Hz stereo 16-bit mixer) and a margin
// for the run's own variance.
TEST(RefusedSounds, SoundsOfNoRateOrChannelsAreNamedAndHeldToTheirSize) {
    const Bytes quiet(24000, 0);
    const std::string rate = "Unsupported sample rate (%s Hz; sounds of 1000 to 384000 Hz are played)";
    auto rateReason = [&](const char *hz) {
        std::string r = rate;
        r.replace(r.find("%s"), 2, hz);
        return r;
    };
    const std::vector<SndSound> hostile = {
        {1, 0, MakeWav(0, 16, 1, quiet)},      {1, 1, MakeWav(1, 16, 1, quiet)},
        {1, 2, MakeWav(3, 8, 1, quiet)},       {1, 3, MakeWav(22050, 16, 0, quiet)},
        {1, 4, MakeWav(22050, 8, 256, quiet)},
    };
    const std::vector<std::string> says = {
        rateReason("0"), rateReason("1"), rateReason("3"),
        "Unsupported number of channels (only mono or stereo supported) (0 channels)",
        "Unsupported number of channels (only mono or stereo supported) (256 channels)"};
    // the lowest rate taken: 24 seconds of 8-bit mono at 1000 Hz, played
    const SndSound slowest = {1, 5, MakeWav(1000, 8, 1, Bytes(24000, 128))};
    const Bytes music = MakeWav(1, 16, 1, quiet);
    const SndSound good = {0, 0, ToneWav(22050, 16, 1, 0.1, 600)};
    long bytes = (long)(slowest.wav.size() + music.size());
    for (const SndSound &h : hostile)
        bytes += (long)h.wav.size();
    const long allowedKb = (long)(bytes * (44100.0 / WAV_MIN_RATE) * 4 / 1024) + 96 * 1024;
    const std::vector<std::string> args = {"-p1", "basic", "-p2", "second", "-s", "stage0", "-rounds", "1"};
    for (const char *method : {"libresample", "SDL"}) {
        SCOPED_TRACE(method);
        const std::string edit = std::string("SFXResampleMethod = ") + method;
        // the same game without these sounds: what the run holds of its own
        const std::string plain =
            MakeGame(std::string("plain_") + method, {{"SFXResampleMethod = libresample", edit}});
        ASSERT_TRUE(WriteFile(plain + "/chars/basic/basic.snd", MakeSnd({good})));
        ASSERT_TRUE(WriteFile(plain + "/sound/stage0.wav", ToneWav(22050, 16, 1, 0.1, 600)));
        const GameRun base = RunTarko(plain, args, {"SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=60"});
        ASSERT_EQ(base.exitCode, 0) << base.output;

        const std::string dir =
            MakeGame(std::string("hostile_") + method, {{"SFXResampleMethod = libresample", edit}});
        std::vector<SndSound> sounds = {good};
        sounds.insert(sounds.end(), hostile.begin(), hostile.end());
        sounds.push_back(slowest);
        ASSERT_TRUE(WriteFile(dir + "/chars/basic/basic.snd", MakeSnd(sounds)));
        ASSERT_TRUE(WriteFile(dir + "/sound/stage0.wav", music));
        const GameRun r = RunTarko(dir, args, {"SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=60"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.log.find("Successful program termination."), std::string::npos) << r.log;
        for (size_t k = 0; k < hostile.size(); k++) {
            const std::string line = "Warning: SND chars/basic/basic.snd: sound 1," + std::to_string(k) +
                                     " left out: " + says[k] + "\n";
            EXPECT_NE(r.log.find(line), std::string::npos) << line << r.log;
        }
        EXPECT_EQ(r.log.find("sound 1,5 left out"), std::string::npos) << "the sound of 1000 Hz plays\n"
                                                                       << r.log;
        const std::string refused =
            "Warning: music sound/stage0.wav cannot be played: " + rateReason("1") + "\n";
        EXPECT_NE(r.log.find(refused), std::string::npos) << refused << r.log;
        EXPECT_LE(r.maxRssKb, base.maxRssKb + allowedKb)
            << "the run held " << r.maxRssKb << " KB, the game without these sounds " << base.maxRssKb
            << " KB";
    }
}

} // namespace

namespace {

// Music of every kind the kit or a user brings (WAV, Ogg Vorbis, MP3, a tracker module, MIDI, and
// the heads of FLAC and AIFF files) under the names of each built-in music subsystem and of the WAV
// plug-in: a storyboard scene per file, with sonrel, sdlmix and mpg123 loaded. Each file is heard
// or named in tarko.log with the reason it cannot be played, every subsystem saying in the same
// words what a file of another kind holds (the WAV plug-in once gave the WAV check's "not a
// RIFF/WAVE file" for all of them), and the run ends as the storyboard does (SDL_mixer's reader of
// a WAV or Ogg stream named as a module once read a stream closed under it).
TEST(MusicKinds, EverySubsystemPlaysOrRefusesEveryKindUnderEveryName) {
    const std::string dir = MakeGame(
        "music_kinds",
        {{"plugin = sonrel, sonrel.dll", "plugin = sonrel, sonrel.dll\nplugin = sdlmix\nplugin = mpg123"}});
    const std::string data = dir + "/data/";
    const double hz = 660;
    ASSERT_TRUE(WriteFile(data + "tone.wav", ToneWav(44100, 16, 1, kToneSeconds, hz)));
    for (const auto &e :
         {std::make_pair("libvorbis", "tone.ogg"), std::make_pair("libmp3lame", "tone.mp3")}) {
        const std::string why = musictest::FfmpegEncode(data + "tone.wav", e.first, data + e.second);
        ASSERT_EQ(why, "");
    }
    const musictest::Bytes mod = musictest::MakeMod(), midi = musictest::MakeMidi();
    ASSERT_TRUE(tkt::WriteFile(data + "song.mod", mod));
    ASSERT_TRUE(tkt::WriteFile(data + "song.mid", midi));
    const Bytes wav = ReadFile(data + "tone.wav"), ogg = ReadFile(data + "tone.ogg"),
                mp3 = ReadFile(data + "tone.mp3");

    const std::string notModule = ", not a tracker module or MIDI file (sdlmix plays those)";
    const std::string notMp3 = ", not MPEG audio (mpg123 plays MP3 files)";
    const std::string notWav = ", not a WAV sound (sonrel plays those)";
    // the heads of a FLAC and an AIFF file (their signatures and room after them), and bytes of no
    // kind at all
    Bytes flac = {'f', 'L', 'a', 'C'}, aiff = {'F', 'O', 'R', 'M', 200, 0, 0, 0, 'A', 'I', 'F', 'F'};
    flac.resize(200, 0);
    aiff.resize(208, 0);
    Bytes noise(500);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = uint8_t(i * 37 + 11);
    struct Case {
        std::string name; // the file's name in data/
        Bytes bytes;
        std::string refusal; // what tarko.log says after "cannot be played: ", or "" when it is heard
        bool tone;           // heard as the 660 Hz tone (else a module's or MIDI's own sound)
    };
    const Bytes midiBytes(midi.begin(), midi.end()), modBytes(mod.begin(), mod.end());
    const std::vector<Case> cases = {
        {"a.wav", wav, "", true},
        {"c.mod", modBytes, "", false},
        {"e.mod", wav, "it holds a WAV sound (RIFF/WAVE)" + notModule, false},
        {"d.mid", modBytes, "", false}, // the module under a MIDI name: the bytes decide
        {"f.xm", ogg, "it holds an Ogg stream" + notModule, false},
        {"b.mp3", mp3, "", true},
        {"g.mid", wav, "it holds a WAV sound (RIFF/WAVE)" + notModule, false},
        {"h.xm", mp3, "it holds MPEG audio (MP3)" + notModule, false},
        {"i.mp3", wav, "it holds a WAV sound (RIFF/WAVE)" + notMp3, false},
        {"j.mp3", ogg, "it holds an Ogg stream" + notMp3, false},
        {"k.mp3", modBytes, "it holds a tracker module" + notMp3, false},
        {"l.mp3", midiBytes, "it holds a MIDI file" + notMp3, false},
        {"m.wav", ogg, "it holds an Ogg stream" + notWav, false},
        {"n.wav", mp3, "it holds MPEG audio (MP3)" + notWav, false},
        {"p.wav", modBytes, "it holds a tracker module" + notWav, false},
        {"q.wav", midiBytes, "it holds a MIDI file" + notWav, false},
        {"r.wav", flac, "it holds a FLAC sound" + notWav, false},
        {"s.wav", aiff, "it holds an AIFF sound" + notWav, false},
        {"t.wav", noise, "Unsupported sample format (only PCM supported) (not a RIFF/WAVE file)", false},
        {"o.ogg", ogg, "no music plug-in plays it", false},
    };
    std::string sb = "[Info]\nlocalcoord = 320,240\n\n[SceneDef]\nspr = intro.sff\n\n";
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteFile(data + c.name, c.bytes));
        sb += "[Scene " + c.name + "]\nbgm = " + c.name + "\nbgm.loop = 0\nend.time = 45\n\n";
    }
    // MIDI needs instruments SDL_mixer may not find: it is heard, or refused with SDL_mixer's reason
    sb += "[Scene midi]\nbgm = song.mid\nbgm.loop = 0\nend.time = 45\n\n";
    sb += "[Scene quiet]\nbgm = a.wav\nbgm.loop = 0\nend.time = 45\n\n";
    ASSERT_TRUE(tkt::WriteFile(data + "kinds.sb", sb));

    const std::string raw = dir + "/mixer.raw";
    const GameRun r = RunTarko(dir, {"-storyboard", "data/kinds.sb"}, Recorded(raw));
    ASSERT_EQ(r.exitCode, 0) << r.output << r.log;
    EXPECT_NE(r.log.find("Finished playing storyboard data/kinds.sb"), std::string::npos) << r.log;
    std::vector<bool> tones; // what is heard, in order: a tone (true) or a module's or MIDI's own sound
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = "Warning: music ./data/" + c.name + " cannot be played: ";
        if (c.refusal.empty()) {
            tones.push_back(c.tone);
            EXPECT_EQ(r.log.find(line), std::string::npos) << r.log;
        } else {
            EXPECT_NE(r.log.find(line + c.refusal + "\n"), std::string::npos) << r.log;
        }
    }
    const std::string midiLine = "Warning: music ./data/song.mid cannot be played: ";
    const size_t midiAt = r.log.find(midiLine);
    if (midiAt != std::string::npos)
        EXPECT_EQ(r.log.compare(midiAt + midiLine.size(), 34, "SDL_mixer cannot read it as MIDI: "), 0)
            << r.log;
    else
        tones.push_back(false);
    tones.push_back(true); // the last scene's tone

    // what is heard: the tones at their pitch, the module's and MIDI's own sound, in the order of
    // the scenes
    const Bytes pcm = ReadFile(raw);
    std::vector<int16_t> v(pcm.size() / 2);
    std::memcpy(v.data(), pcm.data(), v.size() * 2);
    const std::vector<Span> spans = Spans(v, 2, kMixRate / 20);
    std::ostringstream heard;
    for (const Span &s : spans)
        heard << "  at " << (double)s.first / kMixRate << " s: " << s.Seconds(kMixRate) << " s, "
              << Frequency(v, 2, 0, s.first, s.last, kMixRate) << " Hz\n";
    ASSERT_EQ(spans.size(), tones.size()) << "the sounds heard:\n" << heard.str() << r.log;
    for (size_t i = 0; i < spans.size(); i++) {
        if (!tones[i]) continue;
        SCOPED_TRACE(testing::Message() << "sound " << i << " heard\n" << heard.str());
        const Span &s = spans[i];
        const long from = s.first + (s.last - s.first) / 10, to = s.last - (s.last - s.first) / 10;
        EXPECT_NEAR(s.Seconds(kMixRate), kToneSeconds, 0.03);
        EXPECT_NEAR(Frequency(v, 2, 0, from, to, kMixRate), hz, hz * 0.01);
    }
}

} // namespace
