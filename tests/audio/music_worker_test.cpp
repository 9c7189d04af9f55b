// The music host end to end: a sine-tone plug-in library named in a [Music]
// group plays through the worker thread, the ring and the mixer hook into
// SDL's disk audio driver. What the device really got is read back from the
// driver's file; the mixer's post-mix hook shows the same output as it
// happens, so that the tests can wait on it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/bgm.h"
#include "engine/audio/sound.h"
#include "engine/support/log.h"
#include "tests/common/log_capture.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tests/common/sound_fixtures.h"

namespace {

struct SineStats {
    int inits, creates, destroys, opens, closes, plays, stops, formatQueries;
    long reads;
    long bytes;
    double lastVolume;
    int volumeCalls;
    char lastSetting[64];
};

struct SineApi {
    void (*stats)(SineStats *);
    void (*reset)(void);
    void (*setStopHook)(void (*)(void));
    int (*waitStops)(int, int);
    int (*waitBytes)(long, int);
} g_Sine;

const int kRate = 44100;
const int kChunk = 1024; // frames per mixer callback

// ---- capture of the mixer output (post-mix hook, SDL's audio thread) ----------

std::mutex g_CapLock;
std::condition_variable g_CapCond;
std::vector<int16_t> g_Cap; // interleaved stereo
long g_CapFrames = 0;

void PostMix(void *, Uint8 *stream, int len) {
    std::lock_guard<std::mutex> l(g_CapLock);
    const int16_t *s = reinterpret_cast<const int16_t *>(stream);
    g_Cap.insert(g_Cap.end(), s, s + len / 2);
    g_CapFrames = (long)g_Cap.size() / 2;
    g_CapCond.notify_all();
}

long CapFrames() {
    std::lock_guard<std::mutex> l(g_CapLock);
    return g_CapFrames;
}

// Waits until the device has played `frames` more frames; the capture then.
std::vector<int16_t> WaitPlayed(long frames) {
    std::unique_lock<std::mutex> l(g_CapLock);
    const long until = g_CapFrames + frames;
    EXPECT_TRUE(g_CapCond.wait_for(l, std::chrono::seconds(20), [&] { return g_CapFrames >= until; }))
        << "the device stopped playing";
    return g_Cap;
}

// Waits until pred(capture) holds, checking after every device callback.
template <class Pred> bool WaitCapture(Pred pred, int seconds = 20) {
    std::unique_lock<std::mutex> l(g_CapLock);
    return g_CapCond.wait_for(l, std::chrono::seconds(seconds), [&] { return pred(g_Cap); });
}

// Polls a music-host query (it answers from the worker's state).
template <class Pred> bool WaitFor(Pred pred) {
    for (int i = 0; i < 20000; i++) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

long LastNonSilent(const std::vector<int16_t> &v, long from = 0) {
    for (long i = (long)v.size() / 2 - 1; i >= from; i--)
        if (v[2 * i] || v[2 * i + 1]) return i;
    return -1;
}
long FirstNonSilent(const std::vector<int16_t> &v, long from = 0) {
    for (long i = from; i < (long)v.size() / 2; i++)
        if (v[2 * i] || v[2 * i + 1]) return i;
    return -1;
}
bool Silent(const std::vector<int16_t> &v, long from, long to) {
    for (long i = from; i < to && i < (long)v.size() / 2; i++)
        if (v[2 * i] || v[2 * i + 1]) return false;
    return true;
}

// The output with the chunks the mixer hook played as silence for want of a slot taken out. A
// device that runs ahead of the decoder (the disk driver plays a chunk every 4 ms; a loaded
// machine can hold the decoder's thread back longer) finds the ring empty: the hook plays one
// whole chunk of silence and reports "possible read starvation detected". Between the first and
// the last frame of a tone nothing else is silent for a whole chunk, so those chunks are the
// starved ones; *starved counts them. What is left is the tone as the decoder made it.
std::vector<int16_t> WithoutStarvedChunks(const std::vector<int16_t> &v, long *starved) {
    const long frames = (long)v.size() / 2, first = FirstNonSilent(v), last = LastNonSilent(v);
    std::vector<int16_t> out;
    *starved = 0;
    for (long from = 0; from < frames; from += kChunk) {
        const long to = std::min(from + kChunk, frames);
        if (first >= 0 && from > first && to <= last && Silent(v, from, to)) {
            ++*starved;
            continue;
        }
        out.insert(out.end(), v.begin() + 2 * from, v.begin() + 2 * to);
    }
    return out;
}

// Frequency of the left channel over frames [a, b): sign changes / 2 / seconds.
double Frequency(const std::vector<int16_t> &v, long a, long b) {
    int sign = 0;
    long changes = 0, first = -1, last = -1;
    for (long i = a; i < b; i++) {
        int s = v[2 * i] > 0 ? 1 : v[2 * i] < 0 ? -1 : 0;
        if (!s) continue;
        if (sign && s != sign) {
            if (first < 0) first = i;
            last = i;
            changes++;
        }
        sign = s;
    }
    if (changes < 2) return 0;
    return (changes - 1) / 2.0 / ((double)(last - first) / kRate);
}

// ---- the log --------------------------------------------------------------------

// The diagnostics of the running test.
std::unique_ptr<tkt::LogCapture> g_LogCapture;

std::string LogText() {
    return g_LogCapture ? g_LogCapture->Text() : std::string();
}

// The starved callbacks the mixer hook reported.
long StarvationReports() {
    const std::string log = LogText(), report = "possible read starvation detected";
    long n = 0;
    for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1))
        ++n;
    return n;
}

std::atomic<uint32_t> g_Tick{0};
uint32_t TestTick(void) {
    return g_Tick.load();
}

void WriteText(const char *path, const std::string &text) {
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
}

BGMPluginList *ReadMusicGroup(const std::string &cfg) {
    Stream *s = Stream_OpenMemory(cfg.data(), (long)cfg.size());
    TxtParse *tp = TP_Load(s, 0);
    Stream_Close(s);
    EXPECT_NE(tp, nullptr);
    if (!tp) return nullptr;
    EXPECT_GE(TP_FindGroup(tp, "Music"), 0);
    BGMPluginList *list = BGMReadPluginList(tp);
    TP_Free(tp);
    return list;
}

BGMDesc Track(const char *path, int loop) {
    BGMDesc d;
    BGMDesc_Clear(&d);
    snprintf(d.path, sizeof d.path, "%s", path);
    d.loop = loop;
    return d;
}

class MusicWorker : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        void *lib = Platform_LoadLibrary(TK_BIN_DIR "/libmusic_sine.so");
        ASSERT_NE(lib, nullptr) << Platform_LibraryError();
        g_Sine.stats = reinterpret_cast<void (*)(SineStats *)>(Platform_GetProc(lib, "sine_stats"));
        g_Sine.reset = reinterpret_cast<void (*)(void)>(Platform_GetProc(lib, "sine_reset"));
        g_Sine.setStopHook =
            reinterpret_cast<void (*)(void (*)(void))>(Platform_GetProc(lib, "sine_set_stop_hook"));
        g_Sine.waitStops = reinterpret_cast<int (*)(int, int)>(Platform_GetProc(lib, "sine_wait_stops"));
        g_Sine.waitBytes = reinterpret_cast<int (*)(long, int)>(Platform_GetProc(lib, "sine_wait_bytes"));
        ASSERT_TRUE(g_Sine.stats && g_Sine.reset && g_Sine.setStopHook && g_Sine.waitStops &&
                    g_Sine.waitBytes);
    }

    void SetUp() override {
        ASSERT_NE(g_Sine.reset, nullptr);
        g_Sine.reset();
        g_LogCapture.reset(new tkt::LogCapture(9));
        rawFile = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw";
        remove(rawFile.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", rawFile.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "4", 1);
        ASSERT_EQ(Sound_Init(8, kRate, 1, 0, 10, 2, 16), 1);
        ASSERT_EQ(g_SoundMixer.chunkSize, kChunk);
        {
            std::lock_guard<std::mutex> l(g_CapLock);
            g_Cap.clear();
            g_Cap.reserve((size_t)kRate * 2 * 60);
            g_CapFrames = 0;
        }
        Mix_SetPostMix(PostMix, nullptr);
        g_Tick = 1;
        BGMSetTimeSource(TestTick);
        list = ReadMusicGroup("[Music]\nplugin = sine, " TK_BIN_DIR "/music_sine.dll\ntone = on\n");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
        ASSERT_EQ(BGMIsRunning(), 1);
    }

    void TearDown() override {
        BGMDeinit();
        Mix_SetPostMix(nullptr, nullptr);
        Sound_Shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        BGMFreePluginList(list);
        g_LogCapture.reset();
        remove(rawFile.c_str());
    }

    // What the disk driver wrote (after TearDown-like shutdown of the device).
    std::vector<int16_t> DeviceOutput() {
        BGMDeinit();
        Mix_SetPostMix(nullptr, nullptr);
        Sound_Shutdown();
        std::vector<int16_t> v;
        FILE *f = fopen(rawFile.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return v;
        fseek(f, 0, SEEK_END);
        long n = ftell(f);
        rewind(f);
        v.resize((size_t)n / 2);
        EXPECT_EQ(fread(v.data(), 2, v.size(), f), v.size());
        fclose(f);
        return v;
    }

    SineStats Stats() {
        SineStats s;
        g_Sine.stats(&s);
        return s;
    }

    BGMPluginList *list = nullptr;
    std::string rawFile;
};

// At the moment the worker stops the finished track: the last non-silent
// frame the device has been given.
std::atomic<long> g_LastAtStop{-2};
void RecordAtStop() {
    SDL_LockAudio(); // a callback in progress completes first
    std::vector<int16_t> copy;
    {
        std::lock_guard<std::mutex> l(g_CapLock);
        copy = g_Cap;
    }
    SDL_UnlockAudio();
    g_LastAtStop = LastNonSilent(copy);
}

TEST_F(MusicWorker, ToneReachesTheDeviceAndEndsAfterItsLastSlot) {
    const long frames = 22050;
    WriteText("tone.sine", "441 22050 44100\n");
    SineStats st = Stats();
    EXPECT_EQ(st.inits, 1);
    EXPECT_STREQ(st.lastSetting, "on"); // the [Music] setting reached init
    g_LastAtStop = -2;
    g_Sine.setStopHook(RecordAtStop);
    BGMDesc d = Track("tone.sine", 0);
    EXPECT_EQ(BGMLoadAndStart(&d), 1);
    ASSERT_EQ(g_Sine.waitStops(1, 20000), 1) << "the end of the track never came";
    // Let the device play on; nothing of the tone may come after the stop.
    std::vector<int16_t> cap = WaitPlayed(8 * kChunk);
    EXPECT_EQ(g_LastAtStop.load(), LastNonSilent(cap))
        << "the track was stopped before its last slot was played";
    long starved = 0;
    cap = WithoutStarvedChunks(cap, &starved);
    const long first = FirstNonSilent(cap), last = LastNonSilent(cap);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(last - first + 1, frames, 2) << "frames of the tone that reached the mixer";
    EXPECT_EQ(Stats().plays, 1);

    std::vector<int16_t> dev = WithoutStarvedChunks(DeviceOutput(), &starved);
    EXPECT_LE(starved, StarvationReports()) << "a silent chunk inside the tone that no starvation explains";
    const long dFirst = FirstNonSilent(dev), dLast = LastNonSilent(dev);
    ASSERT_GE(dFirst, 0);
    EXPECT_NEAR(dLast - dFirst + 1, frames, 2);
    const double f = Frequency(dev, dFirst, dLast + 1);
    EXPECT_NEAR(f, 441.0, 441.0 * 0.01) << "frequency captured from the device";
    // Amplitude 0.5 of full scale reaches the device unchanged (volume 100, master 100).
    int16_t peak = 0;
    for (long i = dFirst; i <= dLast; i++)
        peak = std::max<int16_t>(peak, (int16_t)std::abs(dev[2 * i]));
    EXPECT_NEAR(peak, 16384, 200);
    EXPECT_EQ(LogText().find("unexpected decoder underrun"), std::string::npos) << LogText();
}

TEST_F(MusicWorker, OtherRateIsResampled) {
    // A 22050 Hz tone reaches the 44100 Hz device at its own pitch and length.
    WriteText("half.sine", "300 11025 22050\n");
    BGMDesc d = Track("half.sine", 0);
    BGMLoadAndStart(&d);
    ASSERT_EQ(g_Sine.waitStops(1, 20000), 1);
    WaitPlayed(4 * kChunk);
    long starved = 0;
    std::vector<int16_t> dev = WithoutStarvedChunks(DeviceOutput(), &starved);
    EXPECT_LE(starved, StarvationReports()) << "a silent chunk inside the tone that no starvation explains";
    const long a = FirstNonSilent(dev), b = LastNonSilent(dev);
    ASSERT_GE(a, 0);
    EXPECT_NEAR(b - a + 1, 22050, 100);
    EXPECT_NEAR(Frequency(dev, a + 200, b - 200), 300.0, 3.0);
}

TEST_F(MusicWorker, FormatChangeCompletesAndTheToneGoesOn) {
    // 10000 frames at 44100 Hz, then a format change to 22050 Hz for the rest:
    // 10000 + 12050 x 2 output frames, 441 Hz throughout.
    WriteText("change.sine", "441 22050 44100 10000 22050\n");
    BGMDesc d = Track("change.sine", 0);
    BGMLoadAndStart(&d);
    ASSERT_EQ(g_Sine.waitStops(1, 20000), 1) << "a pending format change never completed";
    EXPECT_EQ(Stats().formatQueries, 1);
    WaitPlayed(4 * kChunk);
    long starved = 0;
    std::vector<int16_t> dev = WithoutStarvedChunks(DeviceOutput(), &starved);
    EXPECT_LE(starved, StarvationReports()) << "a silent chunk inside the tone that no starvation explains";
    const long a = FirstNonSilent(dev), b = LastNonSilent(dev);
    ASSERT_GE(a, 0);
    EXPECT_NEAR(b - a + 1, 10000 + 12050 * 2, 200);
    EXPECT_NEAR(Frequency(dev, a, a + 9800), 441.0, 4.41);
    EXPECT_NEAR(Frequency(dev, a + 10500, b), 441.0, 4.41);
    // The frames before the change are played once: no repeated block.
    EXPECT_TRUE(Silent(dev, b + 1, (long)dev.size() / 2));
}

// Waits until the diagnostics hold `text`.
bool WaitLogged(const std::string &text) {
    return WaitFor([&] { return LogText().find(text) != std::string::npos; });
}

// Music of a rate no WAV file may have is refused before the resampler is sized by it, whatever
// subsystem decodes it (a tune of 1 Hz took gigabytes): a track of 1 Hz from its start, one whose
// format changes to 1 Hz on the way, and a WAV file of 1 Hz handed to a subsystem that takes WAV
// files, which never sees it; a WAV file the check passes reaches that subsystem.
TEST_F(MusicWorker, ARateNoWavFileMayHaveIsRefusedForEverySubsystem) {
    const std::string range = "music of 1000 to 384000 Hz is played)";
    WriteText("low.sine", "1 2000 1\n");
    BGMDesc low = Track("low.sine", 0);
    BGMLoadAndStart(&low);
    ASSERT_TRUE(WaitLogged("Error loading file low.sine: unusable decoded format (1 Hz; " + range))
        << LogText();
    EXPECT_EQ(Stats().plays, 0);

    g_Tick = 2;
    WriteText("drop.sine", "441 22050 44100 10000 1\n");
    BGMDesc drop = Track("drop.sine", 0);
    BGMLoadAndStart(&drop);
    ASSERT_TRUE(WaitLogged("Subsystem returned error: unusable decoded format (1 Hz; " + range)) << LogText();

    // the sine subsystem takes WAV files too
    BGMDeinit();
    BGMFreePluginList(list);
    list = ReadMusicGroup("[Music]\nplugin = sine, " TK_BIN_DIR "/music_sine.dll\nextensions = sine,wav\n");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
    ASSERT_TRUE(sfxtest::WriteFile("low.wav", sfxtest::MakeWav(1, 16, 1, sfxtest::Bytes(24000, 0))));
    BGMDesc wav = Track("low.wav", 0);
    BGMLoadAndStart(&wav);
    ASSERT_TRUE(WaitLogged(
        "Error loading file low.wav: Unsupported sample rate (1 Hz; sounds of 1000 to 384000 Hz are played)"))
        << LogText();
    EXPECT_EQ(LogText().find("Error loading file low.wav: not a tone file"), std::string::npos)
        << "the subsystem was given the file";
    g_Tick = 3;
    ASSERT_TRUE(sfxtest::WriteFile("ok.wav", sfxtest::MakeWav(22050, 16, 1, sfxtest::Bytes(2000, 0))));
    BGMDesc ok = Track("ok.wav", 0);
    BGMLoadAndStart(&ok);
    ASSERT_TRUE(WaitLogged("Error loading file ok.wav: not a tone file")) << LogText();
    // a WAV file under a name of another subsystem is known by its first bytes and checked all the
    // same: the reason is the check's, and the subsystem is never given the file
    g_Tick = 4;
    ASSERT_TRUE(sfxtest::WriteFile("named.sine", sfxtest::MakeWav(1, 16, 1, sfxtest::Bytes(24000, 0))));
    BGMDesc named = Track("named.sine", 0);
    BGMLoadAndStart(&named);
    ASSERT_TRUE(WaitLogged("Error loading file named.sine: Unsupported sample rate (1 Hz; sounds of 1000 to "
                           "384000 Hz are played)"))
        << LogText();
    EXPECT_EQ(LogText().find("Error loading file named.sine: not a tone file"), std::string::npos)
        << "the subsystem was given the file";
}

TEST_F(MusicWorker, PauseHoldsTheRingAndResumeGoesOn) {
    WriteText("loop.sine", "441 44100 44100\n");
    BGMDesc d = Track("loop.sine", 1);
    BGMLoadAndStart(&d);
    ASSERT_TRUE(WaitCapture([](const std::vector<int16_t> &v) { return LastNonSilent(v) > 4 * kChunk; }));
    BGMPause();
    ASSERT_TRUE(WaitFor([] { return BGMIsPaused() == 1; }));
    EXPECT_EQ(BGMCurrentPauseReason(), BGM_REASON_GAME);
    const long pausedAt = CapFrames();
    std::vector<int16_t> cap = WaitPlayed(40 * kChunk);
    // At most the callback in progress still sounds; then silence.
    EXPECT_TRUE(Silent(cap, pausedAt + 2 * kChunk, (long)cap.size() / 2));
    // The decoder fills the ring once and then waits.
    const long held = Stats().bytes;
    WaitPlayed(20 * kChunk);
    EXPECT_EQ(Stats().bytes, held);
    EXPECT_LE(held, (long)(4 + 32 + 2) * kChunk * 4 + 4 * kRate);

    BGMResume();
    ASSERT_TRUE(WaitFor([] { return BGMIsPaused() == 0; }));
    const long resumedAt = CapFrames();
    ASSERT_TRUE(WaitCapture(
        [&](const std::vector<int16_t> &v) { return LastNonSilent(v) > resumedAt + 4 * kChunk; }));
    // The decoder refills the ring as the mixer drains it (on its own thread: waited for).
    EXPECT_TRUE(WaitFor([&] { return Stats().bytes > held; })) << Stats().bytes << " vs " << held;
}

TEST_F(MusicWorker, MuteSilencesWhileTheTrackAdvances) {
    WriteText("loop.sine", "441 44100 44100\n");
    BGMDesc d = Track("loop.sine", 1);
    BGMLoadAndStart(&d);
    ASSERT_TRUE(WaitCapture([](const std::vector<int16_t> &v) { return LastNonSilent(v) > 4 * kChunk; }));
    BGMQueueMute(1);
    ASSERT_TRUE(WaitFor([] { return BGMIsMuted() == 1; }));
    const long mutedAt = CapFrames();
    const long before = Stats().bytes;
    std::vector<int16_t> cap = WaitPlayed(64 * kChunk);
    EXPECT_TRUE(Silent(cap, mutedAt + 2 * kChunk, (long)cap.size() / 2));
    // More than a whole ring went through while muted.
    EXPECT_GT(Stats().bytes - before, 40L * kChunk * 4);
    BGMQueueMute(0);
    ASSERT_TRUE(WaitFor([] { return BGMIsMuted() == 0; }));
    const long unmutedAt = CapFrames();
    ASSERT_TRUE(WaitCapture(
        [&](const std::vector<int16_t> &v) { return LastNonSilent(v) > unmutedAt + 2 * kChunk; }));
}

TEST_F(MusicWorker, LoopingTrackNeverEndsAndSameTrackIsNotReloaded) {
    WriteText("short.sine", "441 3000 44100\n");
    BGMDesc d = Track("short.sine", 1);
    BGMLoadAndStart(&d);
    // Ten times the track's length plays on without a stop.
    ASSERT_EQ(g_Sine.waitBytes(10L * 3000 * 4, 20000), 1);
    std::vector<int16_t> cap = WaitPlayed(16 * kChunk);
    const long a = FirstNonSilent(cap);
    ASSERT_GE(a, 0);
    EXPECT_GT(LastNonSilent(cap) - a, 5 * 3000);
    EXPECT_EQ(Stats().stops, 0);
    // Load and start of the same track with the same loop flag: nothing to do.
    g_Tick = 2;
    BGMLoadAndStart(&d);
    g_Tick = 3;
    BGMSetVolume(50); // a later command, to know that the one before has run
    ASSERT_TRUE(WaitFor([&] { return Stats().lastVolume == 50; }));
    EXPECT_EQ(Stats().opens, 1);
    EXPECT_NE(LogText().find("nothing to do!"), std::string::npos);
    // The same file with the other loop flag is loaded again.
    BGMDesc once = Track("short.sine", 0);
    g_Tick = 4;
    BGMLoadAndStart(&once);
    ASSERT_TRUE(WaitFor([&] { return Stats().opens == 2; }));
    ASSERT_EQ(g_Sine.waitStops(2, 20000), 1); // and this time it ends
}

TEST_F(MusicWorker, VolumeIsScaledByTheMasterVolume) {
    WriteText("loop.sine", "441 44100 44100\n");
    BGMDesc d = Track("loop.sine", 1);
    d.volume = 50;
    BGMSetMasterVolume(80);
    BGMLoadAndStart(&d);
    ASSERT_TRUE(WaitFor([&] { return Stats().plays == 1; }));
    EXPECT_DOUBLE_EQ(Stats().lastVolume, 40.0);
    g_Tick = 2;
    BGMSetMasterVolume(50);
    ASSERT_TRUE(WaitFor([&] { return Stats().lastVolume == 25.0; }));
    g_Tick = 3;
    BGMSetVolume(100);
    ASSERT_TRUE(WaitFor([&] { return Stats().lastVolume == 50.0; }));
}

TEST_F(MusicWorker, PrebufferFillsTheRingSilentlyThenResumePlays) {
    WriteText("loop.sine", "441 44100 44100\n");
    BGMDesc d = Track("loop.sine", 1);
    BGMLoad(&d);
    g_Tick = 2;
    BGMPrebuffer();
    ASSERT_EQ(g_Sine.waitBytes(20L * kChunk * 4, 20000), 1);
    EXPECT_EQ(BGMCurrentPauseReason(), BGM_REASON_GAME);
    std::vector<int16_t> cap = WaitPlayed(16 * kChunk);
    EXPECT_EQ(FirstNonSilent(cap), -1);
    g_Tick = 3;
    BGMResume();
    ASSERT_TRUE(WaitCapture([](const std::vector<int16_t> &v) { return LastNonSilent(v) > 0; }));
    EXPECT_EQ(Stats().plays, 1);
}

TEST_F(MusicWorker, SeventeenthCommandOfATickIsDropped) {
    WriteText("loop.sine", "441 44100 44100\n");
    BGMDesc d = Track("loop.sine", 1);
    g_Tick = 7;
    BGM_Lock(); // the worker cannot take any of them meanwhile
    BGMLoadAndStart(&d);
    for (int i = 1; i <= 15; i++)
        BGMSetVolume(i);
    EXPECT_EQ(LogText().find("capacity exceeded"), std::string::npos);
    BGMSetVolume(99);
    BGM_Unlock();
    EXPECT_NE(LogText().find("BGM command queue capacity exceeded at time 7"), std::string::npos)
        << LogText();
    // The sixteen run in order in one pass; the queue goes on afterwards.
    g_Tick = 8;
    ASSERT_TRUE(WaitFor([&] { return Stats().lastVolume == 15; }));
    BGMSetVolume(42);
    ASSERT_TRUE(WaitFor([&] { return Stats().lastVolume == 42; }));
    SineStats st = Stats();
    EXPECT_EQ(st.plays, 1);
    EXPECT_EQ(st.volumeCalls, 1 + 15 + 1) << "the start, the fifteen volumes, the last one";
}

TEST_F(MusicWorker, MissingFileAndUnknownExtensionLeaveTheTrackEmpty) {
    BGMDesc none = Track("nothing.sine", 1);
    BGMLoadAndStart(&none);
    BGMDesc other = Track("tune.xyz", 1);
    g_Tick = 2;
    BGMLoadAndStart(&other);
    g_Tick = 3;
    WriteText("bad.sine", "not a tone\n");
    BGMDesc bad = Track("bad.sine", 1);
    BGMLoadAndStart(&bad);
    ASSERT_TRUE(WaitFor(
        [] { return LogText().find("Error loading file bad.sine: not a tone file") != std::string::npos; }));
    std::string log = LogText();
    EXPECT_NE(log.find("Couldn't open BGM file nothing.sine!"), std::string::npos) << log;
    EXPECT_NE(log.find("playback system not found for tune.xyz!"), std::string::npos) << log;
    EXPECT_EQ(Stats().plays, 0);
}

} // namespace
