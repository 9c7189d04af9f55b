// The built-in music subsystems, driven through their tables as the worker
// drives them: "mpg123" on an MP3 that the test encodes itself (LAME, loaded
// at run time), and "sdlmix" on a small tracker module written here.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/bgm.h"
#include "engine/audio/sound.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "tests/common/files.h"
#include "tests/common/music_fixtures.h"
#include "engine/support/txtparse.h"

// This program's library loader, chosen at link time (--wrap): libmpg123 can
// be made to be missing.
bool g_HideMpg123 = false;
// The linker's --wrap works on symbol names, so the C++ function appears here under its mangled
// name, declared extern "C" to keep it from being mangled again. Calls to
// Platform_LoadLibrary(const char *) from other objects land in __wrap_, and __real_ reaches the
// real loader. A changed signature changes the mangled name, and both declarations must follow.
extern "C" void *__real__Z20Platform_LoadLibraryPKc(const char *path);
extern "C" void *__wrap__Z20Platform_LoadLibraryPKc(const char *path) {
    // A match anywhere in the path counts, so the library's folder or version suffix does not
    // matter. Other libraries, LAME among them, still load while the flag is set.
    if (g_HideMpg123 && path && strstr(path, "mpg123")) return nullptr;
    return __real__Z20Platform_LoadLibraryPKc(path);
}

namespace {

using Bytes = std::vector<unsigned char>;

// ---- an MP3 made with LAME ---------------------------------------------------------

struct Lame {
    // The encoder is reached only through these pointers, so the program needs no LAME header or
    // link. The handle that init returns is the first argument of the other calls.
    void *(*init)(void);
    int (*setInRate)(void *, int);
    int (*setChannels)(void *, int);
    int (*setBrate)(void *, int);
    int (*setMode)(void *, int);
    int (*setQuality)(void *, int);
    int (*initParams)(void *);
    int (*encode)(void *, const short *, const short *, int, unsigned char *, int);
    int (*flush)(void *, unsigned char *, int);
    size_t (*tag)(void *, unsigned char *, size_t);
    int (*close)(void *);
};

// Fills the slots of l and returns true only if every function was found. After false some slots
// may be unset, so l must not be used. The library stays loaded, since the pointers lead into it.
bool LoadLame(Lame &l) {
    void *lib = Platform_LoadLibrary("libmp3lame.so.0");
    if (!lib) return false;
    // Pairs each exported name with the address of its slot, seen as a void pointer so that one
    // loop can fill pointers of different types.
    struct {
        const char *name;
        void **slot;
    } e[] = {{"lame_init", (void **)&l.init},
             {"lame_set_in_samplerate", (void **)&l.setInRate},
             {"lame_set_num_channels", (void **)&l.setChannels},
             {"lame_set_brate", (void **)&l.setBrate},
             {"lame_set_mode", (void **)&l.setMode},
             {"lame_set_quality", (void **)&l.setQuality},
             {"lame_init_params", (void **)&l.initParams},
             {"lame_encode_buffer", (void **)&l.encode},
             {"lame_encode_flush", (void **)&l.flush},
             {"lame_get_lametag_frame", (void **)&l.tag},
             {"lame_close", (void **)&l.close}};
    for (auto &x : e)
        if (!(*x.slot = Platform_GetProc(lib, x.name))) return false;
    return true;
}

// One second of 440 Hz, then one second of 880 Hz, mono 44100 Hz, 128 kbit/s,
// with the encoder's tag frame so that the decoder trims delay and padding.
Bytes MakeMp3() {
    Lame l;
    // An empty result tells the suite that there is no encoder, and the tests that need the tone
    // are skipped.
    if (!LoadLame(l)) return {};
    const int rate = 44100;
    std::vector<short> pcm(2 * rate);
    double phase = 0;
    for (int i = 0; i < 2 * rate; i++) {
        pcm[i] = (short)(16000 * std::sin(phase));
        // The phase is summed up step by step rather than computed from i, so the wave runs on
        // without a jump where the pitch changes at sample 44100.
        phase += 2 * M_PI * (i < rate ? 440.0 : 880.0) / rate;
    }
    void *g = l.init();
    l.setInRate(g, rate);
    l.setChannels(g, 1);
    l.setMode(g, 3); // mono
    l.setBrate(g, 128);
    l.setQuality(g, 5);
    if (l.initParams(g) < 0) return {};
    // Two seconds at 128 kbit/s come to about 32000 bytes, so 188200 leave ample room.
    Bytes out(2 * rate + 100000);
    int n = l.encode(g, pcm.data(), pcm.data(), (int)pcm.size(), out.data(), (int)out.size());
    // The encoder holds back samples until it can fill a frame; the flush writes these last frames
    // right behind the first n bytes.
    int m = l.flush(g, out.data() + n, (int)out.size() - n);
    out.resize((size_t)(n + m));
    unsigned char tag[4096];
    // The tag's contents are known only after the flush. The encoder has kept the first frame of
    // the output free for it, so the tag overwrites the first t bytes and nothing has to move.
    size_t t = l.tag(g, tag, sizeof tag);
    if (t > 0 && t <= out.size()) memcpy(out.data(), tag, t);
    l.close(g);
    return out;
}

// Estimates the pitch of samples a to b from the sign changes. N changes enclose N - 1 half
// periods: 881 changes spread over 44100 samples give 880 / 2 / 1 s = 440 Hz. Measuring from the
// first change to the last keeps cut-off periods at the edges out of the result.
double Frequency(const std::vector<int16_t> &v, long a, long b) {
    int sign = 0;
    long changes = 0, first = -1, last = -1;
    for (long i = a; i < b && i < (long)v.size(); i++) {
        // Samples within 200 of zero have no sign and are passed over, so small noise around a
        // crossing is not counted as several changes.
        int s = v[i] > 200 ? 1 : v[i] < -200 ? -1 : 0;
        if (!s) continue;
        if (sign && s != sign) {
            if (first < 0) first = i;
            last = i;
            changes++;
        }
        sign = s;
    }
    // One change spans no time, and the division below would be by zero. Silence also ends here
    // and gives 0.
    if (changes < 2) return 0;
    return (changes - 1) / 2.0 / ((double)(last - first) / 44100.0);
}

// Drives one subsystem table the way a host does. The test sets s first, then calls Init, Open and
// the table's own functions; Done ends the round. There is at most one instance and one stream at
// a time.
struct Fixture {
    const BGMSubsystem *s = nullptr;
    void *inst = nullptr;
    Stream *stream = nullptr;
    BGMOutFormat out{};

    int Init(const char *settings) {
        BGMSettings *set = BGMSettings_Create();
        if (settings) {
            char key[64], value[64];
            // Takes a single "key=value" pair, such as "volume=50". The width 63 leaves room for
            // the terminator in each buffer, and text of another shape sets nothing.
            if (sscanf(settings, "%63[^=]=%63s", key, value) == 2) BGMSettings_Set(set, key, value);
        }
        BGMHostFormat host{44100, BGM_FORMAT_S16, 2, set};
        BGMHostHelpers helpers{BGMHost_FileExtension, BGMHost_LoopInfo, nullptr};
        int r = s->init(&host, &helpers, BGMSettings_Get);
        // The settings are cleared as soon as init returns, so a subsystem has to read what it
        // needs during that call.
        BGMSettings_Clear(set);
        return r;
    }
    int Open(const char *path, int loop, int loopStart = -1, int loopEnd = -1) {
        // The instance is made on the first Open and kept for later ones. The codes -100 (no
        // instance) and -101 (no file) come from the fixture, apart from the subsystem's own
        // results.
        if (!inst) inst = s->create();
        if (!inst) return -100;
        // On a second Open the old track is closed before its stream, because the instance reads
        // through that stream.
        if (stream) {
            s->close(inst);
            Stream_Close(stream);
        }
        stream = Stream_OpenFile(path, "rb");
        if (!stream) return -101;
        BGMStreamIO io;
        BGMHost_StreamIO(stream, &io);
        BGMDesc d;
        BGMDesc_Clear(&d);
        snprintf(d.path, sizeof d.path, "%s", path);
        d.loop = loop;
        d.loopStart = loopStart;
        d.loopEnd = loopEnd;
        // Zeroed so that the format of an earlier track cannot pass for the answer of this open.
        memset(&out, 0, sizeof out);
        return s->open(inst, &io, &d, &out);
    }
    // Takes things down in reverse: instance, stream, then the subsystem. The pointers are nulled,
    // so a second call, as after a test that ends its own round, does not free them again. A null
    // s skips deinit.
    void Done() {
        if (inst) {
            s->close(inst);
            s->destroy(inst);
        }
        inst = nullptr;
        if (stream) Stream_Close(stream);
        stream = nullptr;
        if (s) s->deinit();
    }
};

class Mpg123 : public ::testing::Test {
  protected:
    // The tone is encoded once; each test writes it into its own folder.
    static void SetUpTestSuite() {
        mp3 = MakeMp3();
        haveMp3 = !mp3.empty();
    }
    void SetUp() override {
        if (haveMp3) {
            ASSERT_TRUE(tkt::WriteFile("tone.mp3", mp3));
        }
        // Init is left to each test, because the settings and the expected result differ.
        f.s = BGM_Mpg123Subsystem();
    }
    void TearDown() override { f.Done(); }

    // Decodes up to `frames` mono frames in reads of 8192 bytes.
    std::vector<int16_t> Decode(long frames, int *lastStatus, int *firstEnd = nullptr) {
        std::vector<int16_t> all;
        std::vector<unsigned char> buf(8192);
        if (firstEnd) *firstEnd = -1;
        // One read brings up to 4096 samples, so the result can run past `frames` by up to 4095.
        while ((long)all.size() < frames) {
            uint32_t got = 0;
            int st = 0;
            int r = f.s->read(f.inst, buf.data(), (uint32_t)buf.size(), &got, &st);
            EXPECT_EQ(r, 0) << f.s->getErrorString(f.inst, r);
            // EXPECT_EQ does not leave the function; without this break a lasting error would loop
            // forever.
            if (r) break;
            const int16_t *p = reinterpret_cast<const int16_t *>(buf.data());
            all.insert(all.end(), p, p + got / 2);
            *lastStatus = st;
            // The final read can carry data along with the end status. That data is already
            // appended, so firstEnd is the full length of the track.
            if (st == BGM_STATUS_END) {
                if (firstEnd && *firstEnd < 0) *firstEnd = (int)all.size();
                break;
            }
            EXPECT_EQ(got, buf.size()) << "status 1 fills the request";
        }
        return all;
    }

    static bool haveMp3;
    static Bytes mp3;
    Fixture f;
};
bool Mpg123::haveMp3 = false;
Bytes Mpg123::mp3;

TEST_F(Mpg123, DecodesToTheEnd) {
    if (!haveMp3) GTEST_SKIP() << "no MP3 encoder library on this machine";
    ASSERT_EQ(f.Init(nullptr), 0);
    ASSERT_EQ(f.Open("tone.mp3", 0), 0);
    EXPECT_EQ(f.out.mode, BGM_MODE_DECODER);
    EXPECT_EQ(f.out.rate, 44100.0);
    EXPECT_EQ(f.out.format, BGM_FORMAT_S16);
    EXPECT_EQ(f.out.channels, 1);
    f.s->setVolume(f.inst, 100);
    ASSERT_EQ(f.s->play(f.inst), 0);
    int st = 0;
    // Ten seconds are asked for and the tone has two, so the loop ends through the status and not
    // through the limit.
    std::vector<int16_t> pcm = Decode(10 * 44100, &st);
    EXPECT_EQ(st, BGM_STATUS_END);
    EXPECT_NEAR((double)pcm.size(), 88200, 2000);
    // Each range lies well inside one half of the tone (the pitch changes at sample 44100), so a
    // small decoder delay cannot mix the two. The tolerance is one percent.
    EXPECT_NEAR(Frequency(pcm, 5000, 40000), 440, 4.4);
    EXPECT_NEAR(Frequency(pcm, 50000, 85000), 880, 8.8);
}

TEST_F(Mpg123, LoopStartContinuesOneSecondIn) {
    if (!haveMp3) GTEST_SKIP() << "no MP3 encoder library on this machine";
    ASSERT_EQ(f.Init(nullptr), 0);
    ASSERT_EQ(f.Open("tone.mp3", 0), 0);
    f.s->setVolume(f.inst, 100);
    f.s->play(f.inst);
    int st = 0;
    // The real decoded length is measured first, since the checks below count from the point where
    // the track wraps.
    const long length = (long)Decode(10 * 44100, &st).size();
    // Loop start 44100 is the first sample of the 880 Hz half; -1 sets no loop end, so the track's
    // own end is used.
    ASSERT_EQ(f.Open("tone.mp3", 1, 44100, -1), 0);
    f.s->setVolume(f.inst, 100);
    f.s->play(f.inst);
    // The looped part lasts about one second, so three more seconds pass the end several times.
    std::vector<int16_t> pcm = Decode(length + 3 * 44100, &st);
    EXPECT_EQ(st, BGM_STATUS_DATA) << "a looping track never ends";
    ASSERT_GE((long)pcm.size(), length + 3 * 44100);
    // After the end the second second (880 Hz) follows, then the end again.
    EXPECT_NEAR(Frequency(pcm, length + 2000, length + 40000), 880, 8.8);
    EXPECT_NEAR(Frequency(pcm, 5000, 40000), 440, 4.4);
}

TEST_F(Mpg123, VolumeSettingScalesTheDecoder) {
    if (!haveMp3) GTEST_SKIP() << "no MP3 encoder library on this machine";
    // Plays a whole round from Init to Done for each setting, because the settings are handed over
    // only in init.
    auto peak = [&](const char *setting) {
        EXPECT_EQ(f.Init(setting), 0);
        EXPECT_EQ(f.Open("tone.mp3", 0), 0);
        f.s->setVolume(f.inst, 100);
        f.s->play(f.inst);
        int st = 0;
        std::vector<int16_t> pcm = Decode(20000, &st);
        int p = 0;
        // The first 2000 samples are left out, so that the onset of the sound does not count
        // towards the peak.
        for (size_t i = 2000; i < pcm.size(); i++)
            p = std::max(p, std::abs((int)pcm[i]));
        f.Done();
        f.s = BGM_Mpg123Subsystem();
        return p;
    };
    const int full = peak(nullptr);
    const int half = peak("volume=50");
    // The tone was made with an amplitude of 16000; 5 percent is allowed for the lossy coding. The
    // ratio below compares two decodes of the same file.
    EXPECT_NEAR(full, 16000, 800);
    EXPECT_NEAR((double)half / full, 0.5, 0.03);
}

// Needs no encoder, as the file is made of 5000 equal bytes, and so it has no skip.
TEST_F(Mpg123, RefusesWhatIsNotAnMp3) {
    ASSERT_EQ(f.Init(nullptr), 0);
    Bytes junk(5000, 0x11);
    ASSERT_TRUE(tkt::WriteFile("junk.mp3", junk));
    int r = f.Open("junk.mp3", 0);
    EXPECT_NE(r, 0);
    EXPECT_NE(f.s->getErrorString(f.inst, r), nullptr);
    // The instance exists but holds no track, so play answers 4, whose text is checked next.
    EXPECT_EQ(f.s->play(f.inst), 4);
    // The fixed codes have texts even without an instance; a code without a text gives null.
    EXPECT_STREQ(f.s->getErrorString(nullptr, 4), "file not loaded or plugin not initiated");
    EXPECT_STREQ(f.s->getErrorString(nullptr, 5), "I/O error");
    EXPECT_EQ(f.s->getErrorString(nullptr, 7), nullptr);
}

TEST_F(Mpg123, MissingLibraryFailsInitAndMusicStartUp) {
    // Set before Init, where the library is looked for. The first half checks the table alone, the
    // second the same failure through the host's start-up.
    g_HideMpg123 = true;
    EXPECT_EQ(f.Init(nullptr), 6);
    EXPECT_STREQ(f.s->getErrorString(nullptr, 6), "libmpg123 library not found");
    EXPECT_EQ(f.s->create(), nullptr);
    f.s->deinit();

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(Sound_Init(8, 44100, 1, 0, 11, 2, 16), 1);
    const std::string cfg = "[Music]\nplugin = mpg123\n";
    Stream *s = Stream_OpenMemory(cfg.data(), (long)cfg.size());
    TxtParse *tp = TP_Load(s, 0);
    // The stream is needed only while parsing, and the parser only until the list is read; the
    // list is used after both are gone.
    Stream_Close(s);
    ASSERT_GE(TP_FindGroup(tp, "Music"), 0);
    BGMPluginList *list = BGMReadPluginList(tp);
    TP_Free(tp);
    EXPECT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 0);
    EXPECT_EQ(BGMIsRunning(), 0);
    g_HideMpg123 = false;
    // Clears what the failed start left, so that the next BGMInit begins afresh with the same
    // list.
    BGMDeinit();
    // With the library there, the same configuration starts.
    EXPECT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
    BGMDeinit();
    BGMFreePluginList(list);
    Sound_Shutdown();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // TearDown calls Done, which would call deinit once more if the table were still set.
    f.s = nullptr;
}

// ---- "sdlmix" on a tracker module ------------------------------------------------------

using musictest::MakeMod;

class SdlMix : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL's dummy driver lets the mixer run on a machine without a sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(Sound_Init(8, 44100, 1, 0, 11, 2, 16), 1);
        ASSERT_TRUE(tkt::WriteFile("song.mod", MakeMod()));
        // Every name gets the same module bytes, so a difference between the results can come only
        // from the extension.
        for (const char *n : {"song.xm", "song.ogg", "song.wav", "song.mp3", "song.xyz", "song.midi"})
            ASSERT_TRUE(tkt::WriteFile(n, MakeMod()));
        f.s = BGM_SdlMixSubsystem();
    }
    void TearDown() override {
        // The subsystem lets go of its music before the sound system below it shuts down.
        f.Done();
        Sound_Shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Fixture f;
};

TEST_F(SdlMix, ClassifiesByExtension) {
    ASSERT_EQ(f.Init(nullptr), 0);
    EXPECT_EQ(f.s->getVersion(), 0x01000000u);
    struct Case {
        const char *path;
        int want;
    };
    // 4 is the refusal to load. It comes although the contents are a valid module, because the
    // extension decides how the file is treated.
    const Case cases[] = {{"song.mod", 0}, {"song.xm", 0},  {"song.ogg", 4},
                          {"song.wav", 4}, {"song.mp3", 4}, {"song.xyz", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        int r = f.Open(c.path, 1);
        EXPECT_EQ(r, c.want);
        EXPECT_EQ(f.out.mode, BGM_MODE_SELFPLAYING);
        if (r) {
            EXPECT_STREQ(f.s->getErrorString(f.inst, r), "Error attempting to load the file.");
        }
    }
    // One instance at a time.
    EXPECT_EQ(f.s->create(), nullptr);
}

TEST_F(SdlMix, ModuleVolumeAndMute) {
    ASSERT_EQ(f.Init("modvolume=50"), 0);
    ASSERT_EQ(f.Open("song.mod", 1), 0);
    f.s->setVolume(f.inst, 100);
    // An argument of -1 asks for the volume without changing it. The mixer's full volume is 128:
    // 128 * 0.50 (modvolume) * 1.00 = 64, and with the track at 50 it is 32.
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    f.s->setVolume(f.inst, 50);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    f.s->mute(f.inst, 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(f.s->getState(f.inst), 1);
    f.s->mute(f.inst, 0);
    // Unmuting brings back the 32 from before, so muting does not overwrite the track's volume.
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
}

TEST_F(SdlMix, PollThenResumeStartsPlayback) {
    ASSERT_EQ(f.Init(nullptr), 0);
    ASSERT_EQ(f.Open("song.mod", 1), 0);
    f.s->setVolume(f.inst, 100);
    // After poll the track is ready but held: the mixer is idle, while the subsystem reports both
    // paused and playing until resume starts it.
    EXPECT_EQ(f.s->poll(f.inst), 0);
    EXPECT_EQ(f.s->isPaused(f.inst), 1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(f.s->isPlaying(f.inst), 1); // start pending
    EXPECT_EQ(f.s->resume(f.inst), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(f.s->isPaused(f.inst), 0);
    // The loop flag cannot change while the music plays.
    EXPECT_EQ(f.s->setLoop(f.inst, 0), 1);
    EXPECT_EQ(f.s->getLoop(f.inst), 1);
    // Pause keeps the music; resume goes on.
    f.s->pause(f.inst);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    f.s->resume(f.inst);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    f.s->stop(f.inst);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // Without an instance play answers 3, a different code from the 4 for an instance without a
    // track.
    EXPECT_EQ(f.s->play(nullptr), 3);
}

} // namespace
