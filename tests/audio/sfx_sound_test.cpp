// Mixer set-up, channel slots and what the mixer really outputs (captured
// with SDL's disk audio driver).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "tests/common/sound_capture.h"
#include "tests/common/sound_fixtures.h"

using namespace sfxtest;

namespace {

// Eight seconds of a quiet tone: the dummy driver plays in real time, so the
// sound stays playing through a test.
Bytes LongWav() {
    return MakeWav(22050, 8, 1, SineU8(8 * 22050, 22050, 200, 20));
}

// ---------------------------------------------------------------------------
// Start-up

TEST(SoundInit, SettingsGiveTheMixerFormat) {
    struct Case {
        const char *what;
        int exponent, channels, bitDepth;
        int ok;
        int wantChunk, wantChannels;
    };
    const Case cases[] = {
        {"defaults", 11, 2, 16, 1, 2048, 2},
        {"buffersize 20", 20, 2, 16, 1, 32768, 2},
        {"buffersize 3", 3, 2, 16, 1, 256, 2},
        {"channels 0 opens mono", 11, 0, 16, 1, 2048, 1},
        {"channels 6 opens stereo", 11, 6, 16, 1, 2048, 2},
        {"bitdepth 8 still mixes 16-bit", 11, 2, 8, 1, 2048, 2},
        {"bitdepth 24 fails", 11, 2, 24, 0, 0, 0},
    };
    UseDriver("dummy");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCause_Set(4);
        ASSERT_EQ(Sound_Init(8, 44100, 1, 0, c.exponent, c.channels, c.bitDepth), c.ok);
        EXPECT_EQ(ErrorCause_Get(), 4); // left as it was
        if (c.ok) {
            EXPECT_EQ(g_SoundMixer.chunkSize, c.wantChunk);
            EXPECT_EQ(g_SoundMixer.format.channels, c.wantChannels);
            EXPECT_EQ(g_SoundMixer.format.format, SAMPLEFMT_S16);
            EXPECT_EQ(g_SoundMixer.bitDepth, 16);
            EXPECT_EQ(g_SoundMixer.format.rate, 44100);
            EXPECT_EQ(g_SoundMixer.mixerChannels, 8);
            EXPECT_EQ(g_SoundMixer.slotCount, 256);
            EXPECT_EQ(g_SoundMixer.slots[255].channel, -1);
            ASSERT_NE(g_SoundMixer.resampler, nullptr);
            EXPECT_EQ(g_SoundMixer.resampler->outputBlock, c.wantChunk);
            EXPECT_EQ(g_SoundMixer.resampler->target.channels, c.wantChannels);
            // A second start-up while open fails and leaves the open device's format.
            EXPECT_EQ(Sound_Init(8, 22050, 1, 0, 11, 1, 8), 0);
            EXPECT_EQ(g_SoundMixer.format.rate, 44100);
            EXPECT_EQ(g_SoundMixer.format.channels, c.wantChannels);
            EXPECT_EQ(g_SoundMixer.active, 1);
        } else {
            EXPECT_EQ(g_SoundMixer.opened, 0);
            int f, ch;
            Uint16 fmt;
            EXPECT_EQ(Mix_QuerySpec(&f, &fmt, &ch), 0); // the device was never opened
        }
        CloseAll();
        EXPECT_EQ(g_SoundMixer.opened, 0);
        EXPECT_EQ(g_SoundMixer.slotCount, 0);
    }
    ErrorCause_Set(0);
}

TEST(SoundInit, DeviceFailureSetsTheErrorCause) {
    UseDriver("no-such-driver");
    ErrorCause_Set(0);
    EXPECT_EQ(Sound_Init(8, 44100, 1, 0, 11, 2, 16), 0);
    EXPECT_EQ(ErrorCause_Get(), 2);
    EXPECT_EQ(g_SoundMixer.opened, 0);
    EXPECT_EQ(g_SoundMixer.active, 0);
    ErrorCause_Set(0);
    CloseAll();
}

TEST(SoundInit, MixerMethodMakesNoResampler) {
    UseDriver("dummy");
    ASSERT_EQ(Sound_Init(8, 22050, 0, 0, 10, 1, 16), 1);
    EXPECT_EQ(g_SoundMixer.resampler, nullptr);
    EXPECT_EQ(g_SoundMixer.resampleMethod, 0);
    EXPECT_EQ(g_SoundMixer.format.rate, 22050);
    CloseAll();
}

TEST(SoundInit, EverySlotOperationIsOffWhileClosed) {
    UseDriver("dummy");
    ASSERT_EQ(Sound_Init(8, 44100, 1, 0, 11, 2, 16), 1);
    SoundSet *set = SetFromWav(LongWav());
    ASSERT_NE(set, nullptr);
    CloseAll();
    EXPECT_EQ(Sound_Play(1, set, 1, 2, 100), -1);
    EXPECT_EQ(Sound_Prepare(1, set, 1, 2), -1);
    EXPECT_EQ(Sound_PlaySlot(0, set, 1, 2, 100), -1);
    EXPECT_EQ(Sound_IsPlaying(1), -1);
    EXPECT_EQ(Sound_FindIdleSlot(), -1);
    Sound_Stop(-1);
    Sound_SetSlotVolume(0, 10);
    Sound_StartSlot(0);
    SoundSet_Free(set); // chunks can still be freed after the device is closed
}

// ---------------------------------------------------------------------------
// Slots (the dummy driver plays in real time, so long sounds keep playing)

class SoundSlots : public ::testing::Test {
  protected:
    void Open(int mixingChannels) {
        UseDriver("dummy");
        ASSERT_EQ(Sound_Init(mixingChannels, 44100, 1, 0, 11, 2, 16), 1);
        set = SetFromWav(LongWav());
        ASSERT_NE(set, nullptr);
        Bytes other = MakeWav(22050, 8, 1, SineU8(8 * 22050, 22050, 300, 20));
        Stream *m = Stream_OpenMemory(other.data(), (long)other.size());
        int st;
        Mix_Chunk *c = Sound_LoadWav(m, &st);
        Stream_Close(m);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(SoundSet_Add(set, 1, 3, c), 1);
    }
    void TearDown() override {
        Sound_SetMuted(0);
        Sound_Stop(-1);
        SoundSet_Free(set);
        CloseAll();
    }
    SoundSet *set = nullptr;
};

TEST_F(SoundSlots, VolumeIsClampedAndScaled) {
    Open(8);
    int slot = Sound_Prepare(7, set, 1, 2);
    ASSERT_GE(slot, 0);
    const SoundSlot &s = g_SoundMixer.slots[slot];
    EXPECT_EQ(s.volume, 50);
    EXPECT_EQ(s.mixerVolume, 64);
    EXPECT_EQ(Mix_Volume(s.channel, -1), 64);
    const struct {
        double in, stored;
        int mixer;
    } cases[] = {{150, 100, 128}, {50, 50, 64}, {-5, 0, 0}, {99.9, 99.9, 127}, {0.5, 0.5, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.in);
        Sound_SetSlotVolume(slot, c.in);
        EXPECT_EQ(s.volume, c.stored);
        EXPECT_EQ(s.mixerVolume, c.mixer);
        EXPECT_EQ(Mix_Volume(s.channel, -1), c.mixer);
    }
}

TEST_F(SoundSlots, SameKeyCutsOffItsPreviousSound) {
    Open(8);
    int a = Sound_Play(5, set, 1, 2, 100);
    ASSERT_GE(a, 0);
    int ch = g_SoundMixer.slots[a].channel;
    Mix_Chunk *first = Mix_GetChunk(ch);
    EXPECT_EQ(Sound_IsPlaying(5), 1);
    int b = Sound_Play(5, set, 1, 3, 100);
    EXPECT_EQ(b, a);
    EXPECT_EQ(g_SoundMixer.slots[b].channel, ch);
    EXPECT_NE(Mix_GetChunk(ch), first);
    EXPECT_EQ(Mix_Playing(-1), 1); // one channel, the new sound
    // Another owner gets its own slot and channel.
    int c = Sound_Play(6, set, 1, 2, 100);
    ASSERT_GE(c, 0);
    EXPECT_NE(c, a);
    EXPECT_NE(g_SoundMixer.slots[c].channel, ch);
    EXPECT_EQ(Mix_Playing(-1), 2);
}

TEST_F(SoundSlots, StopByKeyAndStopAll) {
    Open(8);
    ASSERT_GE(Sound_Play(1, set, 1, 2, 100), 0);
    ASSERT_GE(Sound_Play(2, set, 1, 2, 100), 0);
    ASSERT_GE(Sound_Play(-1, set, 1, 2, 100), 0); // without owner
    EXPECT_EQ(Mix_Playing(-1), 3);
    EXPECT_EQ(Sound_IsPlaying(-1), 0);
    EXPECT_EQ(Sound_FindSlot(-1), -1);
    Sound_Stop(1);
    EXPECT_EQ(Sound_IsPlaying(1), 0);
    EXPECT_EQ(Sound_FindSlot(1), -1);
    EXPECT_EQ(Sound_IsPlaying(2), 1);
    EXPECT_EQ(Mix_Playing(-1), 2);
    Sound_Stop(-1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(Sound_IsPlaying(2), 0);
}

TEST_F(SoundSlots, UnknownSoundAndBusyChannelsGiveMinusOne) {
    Open(4);
    EXPECT_EQ(Sound_Play(1, set, 9, 9, 100), -1);
    EXPECT_EQ(Sound_Play(1, nullptr, 1, 2, 100), -1);
    EXPECT_EQ(Sound_FindSlot(1), -1); // the key was not stored
    for (int k = 1; k <= 4; k++)
        ASSERT_GE(Sound_Play(k, set, 1, 2, 100), 0) << k;
    EXPECT_EQ(Sound_FreeMixerChannel(), -1);
    EXPECT_EQ(Sound_Play(5, set, 1, 2, 100), -1);
    EXPECT_EQ(Sound_Prepare(5, set, 1, 2), -1);
}

TEST_F(SoundSlots, FullSlotTableGivesMinusOne) {
    Open(300);
    ASSERT_EQ(g_SoundMixer.mixerChannels, 300);
    for (int k = 1; k <= 256; k++)
        ASSERT_EQ(Sound_Play(k, set, 1, 2, 10), k - 1) << k;
    EXPECT_EQ(Sound_FindIdleSlot(), -1);
    EXPECT_EQ(Sound_Play(1000, set, 1, 2, 10), -1);
    // An owner that already has a slot still plays.
    EXPECT_EQ(Sound_Play(17, set, 1, 3, 10), 16);
}

TEST_F(SoundSlots, MutedSoundsComeBackAtTheSlotVolume) {
    Open(8);
    Sound_SetMuted(1);
    int slot = Sound_Play(3, set, 1, 2, 80);
    ASSERT_GE(slot, 0);
    int ch = g_SoundMixer.slots[slot].channel;
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
    int prepared = Sound_Prepare(4, set, 1, 2);
    Sound_SetSlotVolume(prepared, 90);
    Sound_StartSlot(prepared);
    EXPECT_EQ(Mix_Volume(g_SoundMixer.slots[prepared].channel, -1), 0);
    Sound_SetMuted(0);
    EXPECT_EQ(Mix_Volume(ch, -1), 64); // the slot's stored 50, not the 80 it started with
    EXPECT_EQ(Mix_Volume(g_SoundMixer.slots[prepared].channel, -1), 115);
    Sound_SetMuted(1);
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
}

TEST_F(SoundSlots, PreparedSlotStartsWithItsLoopFlag) {
    Open(8);
    int slot = Sound_Prepare(9, set, 1, 2);
    ASSERT_GE(slot, 0);
    const SoundSlot &s = g_SoundMixer.slots[slot];
    ASSERT_GE(s.channel, 0);
    EXPECT_EQ(Mix_Playing(s.channel), 0);
    EXPECT_EQ(s.loop, 0);
    Sound_SetSlotLoop(slot, 1);
    Sound_SetSlotPan(slot, 64);
    Sound_StartSlot(slot);
    EXPECT_EQ(s.loop, 1);
    EXPECT_EQ(Mix_Playing(s.channel), 1);
    EXPECT_EQ(Sound_IsPlaying(9), 1);
}

SDL_sem *g_Finished = nullptr;
void OnChannelFinished(int) {
    SDL_SemPost(g_Finished);
}

TEST_F(SoundSlots, FinishedSlotsAreReleasedAtTheNextBind) {
    Open(8);
    // A 20 ms sound.
    Bytes shortWav = MakeWav(22050, 8, 1, SineU8(441, 22050, 200));
    Stream *m = Stream_OpenMemory(shortWav.data(), (long)shortWav.size());
    int st;
    Mix_Chunk *c = Sound_LoadWav(m, &st);
    Stream_Close(m);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(SoundSet_Add(set, 2, 0, c), 1);
    g_Finished = SDL_CreateSemaphore(0);
    Mix_ChannelFinished(OnChannelFinished);
    int slot = Sound_Play(11, set, 2, 0, 100);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(SDL_SemWaitTimeout(g_Finished, 20000), 0);
    Mix_ChannelFinished(nullptr);
    SDL_DestroySemaphore(g_Finished);
    EXPECT_EQ(Sound_IsPlaying(11), 0);
    EXPECT_EQ(g_SoundMixer.slots[slot].key, 11); // not yet released
    Sound_ReleaseFinished();
    EXPECT_EQ(g_SoundMixer.slots[slot].key, -1);
    EXPECT_EQ(g_SoundMixer.slots[slot].channel, -1);
    EXPECT_EQ(g_SoundMixer.slots[slot].chunk, nullptr);
}

// ---------------------------------------------------------------------------
// Captured output

// The mixer's output for one sample: the panning gain (out of 255), then the
// channel volume (out of 128).
int Expected(int16_t s, int pan255, int volume128) {
    int16_t panned = pan255 == 255 ? s : (int16_t)((float)s * ((float)pan255 / 255.0f));
    return panned * volume128 / 128;
}

// Checks that the capture holds the sound, every frame as the mixer makes it
// from the loaded samples with these gains, and silence around it.
void CheckCapture(const Capture &cap, int left255, int right255, int volume128) {
    ASSERT_FALSE(cap.out.empty());
    const long n = (long)cap.chunk.size() / 2;
    std::vector<int16_t> want(2 * n);
    for (long i = 0; i < n; i++) {
        want[2 * i] = (int16_t)Expected(cap.chunk[2 * i], left255, volume128);
        want[2 * i + 1] = (int16_t)Expected(cap.chunk[2 * i + 1], right255, volume128);
    }
    auto got = Span(cap.out);
    auto exp = Span(want);
    ASSERT_GE(exp.first, 0);
    ASSERT_GE(got.first, 0) << "the output is silent";
    EXPECT_EQ(got.second - got.first, exp.second - exp.first);
    const long offset = got.first - exp.first; // where the sound starts in the output
    ASSERT_GE(offset, 0);
    ASSERT_LE(offset + n, (long)cap.out.size() / 2);
    for (long i = 0; i < n; i++) {
        ASSERT_NEAR(cap.out[2 * (offset + i)], want[2 * i], 1) << "left, frame " << i;
        ASSERT_NEAR(cap.out[2 * (offset + i) + 1], want[2 * i + 1], 1) << "right, frame " << i;
    }
}

const int kSourceFrames = 4410; // 0.2 s at 22050 Hz

Bytes CaptureWav() {
    return MakeWav(22050, 8, 1, SineU8(kSourceFrames, 22050, 441, 120));
}

TEST(SoundCapture, PlayedSoundAppearsAtTwiceItsLengthOnBothChannels) {
    Capture cap = RunCapture("centred", CaptureWav(),
                             [](SoundSet *set) { EXPECT_GE(Sound_Play(-1, set, 1, 2, 100), 0); });
    ASSERT_FALSE(cap.out.empty());
    // The sound itself is duplicated to both channels.
    for (size_t i = 0; i + 1 < cap.chunk.size(); i += 2)
        ASSERT_EQ(cap.chunk[i], cap.chunk[i + 1]);
    auto span = Span(cap.out);
    ASSERT_GE(span.first, 0) << "the output is silent";
    const long length = span.second - span.first + 1;
    EXPECT_GE(length, 2 * kSourceFrames - 64);
    EXPECT_LE(length, 2 * kSourceFrames + 4);
    // Pan 0 is left 128, right 127 out of 255; the volume 100 is the full 128.
    CheckCapture(cap, 128, 127, 128);
    int peak = 0;
    for (int16_t v : cap.out)
        peak = std::max(peak, std::abs((int)v));
    // 120/128 of full scale through a gain of about one half.
    EXPECT_NEAR(peak, 120 * 256 * 128 / 255, 600);
}

// A one-shot sound played on the slot of a looping sound (the same owner's key) plays once and
// ends: the slot forgets the loop it had. The device writes in real time, so that a sound that
// went on looping would not fill the disk while the capture waits for its end.
TEST(SoundCapture, AOneShotSoundOnTheSlotOfALoopingSoundPlaysOnce) {
    Capture cap = RunCapture(
        "reusedslot", CaptureWav(),
        [](SoundSet *set) {
            const int looping = Sound_Prepare(42, set, 1, 2);
            ASSERT_GE(looping, 0);
            Sound_SetSlotLoop(looping, 1);
            Sound_StartSlot(looping);
            EXPECT_EQ(Sound_Play(42, set, 1, 2, 100), looping) << "the owner's slot again";
            // The looping sound was halted for it: its end is not the one the capture waits for.
            EXPECT_EQ(SDL_SemTryWait(CaptureFinished()), 0);
        },
        "10");
    ASSERT_FALSE(cap.out.empty());
    auto span = Span(cap.out);
    ASSERT_GE(span.first, 0) << "the output is silent";
    // The one-shot sound at twice its length, and at most a buffer of the looping sound before it.
    const long length = span.second - span.first + 1;
    EXPECT_GE(length, 2 * kSourceFrames - 64);
    EXPECT_LE(length, 2 * kSourceFrames + 8192);
}

TEST(SoundCapture, PanningAndVolumeScaleTheSamples) {
    struct Case {
        const char *what;
        int pan;
        double volume;
        int reverse;
        int left255, right255, volume128;
    };
    const Case cases[] = {
        {"full right", 127, 100, 0, 0, 255, 128},
        {"full left", -127, 100, 0, 255, 0, 128},
        {"centre at half volume", 0, 50, 0, 128, 127, 64},
        {"full right with reversed stereo", 127, 100, 1, 255, 0, 128},
        {"half right at volume 25", 64, 25, 0, 64, 191, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Capture cap = RunCapture(std::string("pan") + std::to_string(c.pan) + "_" + std::to_string(c.reverse),
                                 CaptureWav(), [&](SoundSet *set) {
                                     Sound_SetStereoSign(c.reverse ? -1 : 1);
                                     int slot = Sound_Prepare(42, set, 1, 2);
                                     ASSERT_GE(slot, 0);
                                     Sound_SetSlotVolume(slot, c.volume);
                                     Sound_SetSlotPan(slot, c.pan);
                                     Sound_StartSlot(slot);
                                 });
        CheckCapture(cap, c.left255, c.right255, c.volume128);
    }
}

// A 1 kHz tone of whole periods and the zero that ends the last, 16-bit mono at 0.7 of full scale:
// its first and its last sample are zeros.
Bytes KiloHertzTone(uint32_t rate, long periods) {
    const long frames = periods * (long)rate / 1000 + 1;
    Bytes samples;
    for (long i = 0; i < frames; i++)
        Put16(&samples, (uint16_t)(int16_t)std::lround(
                            0.7 * 32767 * std::sin(2 * 3.14159265358979 * 1000 * (double)i / rate)));
    return MakeWav(rate, 16, 1, samples);
}

// A sound plays to its last sample, at either mixer rate and by either conversion method: the
// recorded mix holds the tone for its whole length at the mixer's rate, loud to its last period
// and ending at the zero it ends on, not cut off at full amplitude (a click). The lengths put the
// sound's last frames in a nearly full block of the effect conversion (the 0.610 s tone is as
// the user heard it).
TEST(SoundCapture, ASoundPlaysToItsLastSampleAtEveryMixerRate) {
    struct Case {
        uint32_t rate;
        long periods;
        int mixer;
    };
    const Case cases[] = {{8000, 418, 44100},  {8000, 470, 48000},  {16000, 511, 44100}, {16000, 512, 48000},
                          {22050, 640, 48000}, {48000, 511, 44100}, {16000, 610, 44100}, {16000, 610, 48000}};
    for (int method : {SOUND_RESAMPLE_LIBRESAMPLE, SOUND_RESAMPLE_MIXER})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (method == SOUND_RESAMPLE_MIXER ? "SDL, " : "libresample, ") << c.rate << " Hz, "
                         << c.periods << " periods, mixer at " << c.mixer << " Hz");
            Capture cap = RunCapture(
                "whole", KiloHertzTone(c.rate, c.periods),
                [](SoundSet *set) { EXPECT_GE(Sound_Play(-1, set, 1, 2, 100), 0); }, "0", c.mixer, method);
            auto span = Span(cap.out);
            ASSERT_GE(span.first, 0) << "the output is silent";
            // from the tone's first zero to its last at the mixer's rate, give or take the zeros
            // themselves; the resampling filter's tail may add a few frames after the last
            const double want = (double)(c.periods * (long)c.rate / 1000) * c.mixer / c.rate;
            const long length = span.second - span.first + 1;
            EXPECT_GE(length, std::floor(want) - 2) << "frames lost at the end";
            EXPECT_LE(length, want + 3 * std::ceil((double)c.mixer / c.rate));
            int peak = 0, lastPeriod = 0;
            const long period = c.mixer / 1000;
            for (long i = span.first; i <= span.second; i++) {
                const int v = std::abs((int)cap.out[2 * i]);
                peak = std::max(peak, v);
                if (i > span.second - period) lastPeriod = std::max(lastPeriod, v);
            }
            EXPECT_GT(lastPeriod, peak * 8 / 10) << "the tone is loud to its last period";
            EXPECT_LT(std::abs((int)cap.out[2 * span.second]), peak * 3 / 10)
                << "the sound ends at the zero of its last period, not cut off";
        }
}

} // namespace
