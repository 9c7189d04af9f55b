// Music host: the [Music] plug-in list, settings, extension lists, track
// descriptions, registration and the ways music start-up fails.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/bgm.h"
#include "engine/audio/sound.h"
#include "engine/support/log.h"
#include "tests/common/files.h"
#include "tests/common/log_capture.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

// This program's thread creation, chosen at link time (--wrap): the music
// worker's start-up can be made to fail.
std::atomic<bool> g_FailThreads{false};
// The linker's --wrap sends calls to pthread_create here, and __real_ reaches the library's own.
// It is a C function, so its symbol is the plain name.
extern "C" int __real_pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
extern "C" int __wrap_pthread_create(pthread_t *t, const pthread_attr_t *a, void *(*f)(void *), void *arg) {
    // pthread_create reports failure through its return value and not through errno, and EAGAIN is
    // its code for lack of resources. No thread is made and *t is not written.
    if (g_FailThreads) return EAGAIN;
    return __real_pthread_create(t, a, f, arg);
}

namespace {

// Parses configuration text from memory. The stream is closed at once, so the parser does not
// depend on it afterwards. The caller frees the result with TP_Free.
TxtParse *Parse(const std::string &text) {
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    TxtParse *tp = TP_Load(s, 0);
    Stream_Close(s);
    return tp;
}

// Parses the text and reads its [Music] group into a list, which outlives the parser and which the
// caller frees with BGMFreePluginList.
BGMPluginList *ReadList(const std::string &text) {
    TxtParse *tp = Parse(text);
    EXPECT_NE(tp, nullptr);
    if (!tp) return nullptr;
    // The group is looked up before the read, because BGMReadPluginList is given no group name.
    EXPECT_GE(TP_FindGroup(tp, "Music"), 0);
    BGMPluginList *list = BGMReadPluginList(tp);
    TP_Free(tp);
    return list;
}

// The list stores untyped pointers. The index is not checked, so a test asserts the count before
// it asks for an entry.
BGMPluginEntry *Entry(BGMPluginList *l, int i) {
    return static_cast<BGMPluginEntry **>(l->entries->items)[i];
}

TEST(MusicPluginList, ReadsEntriesOverridesAndSettings) {
    // Settings belong to the plug-in line above them. "stray" has none above it, the empty plug-in
    // line makes no entry and takes "lost" with it, and the last plug-in stands in another group.
    // So three entries remain of five plug-in lines.
    BGMPluginList *l = ReadList("[Music]\n"
                                "stray = 1\n"
                                "plugin = sdlmix , ignored\\path.dll\n"
                                "modvolume = 80\n"
                                "plugin = \n"
                                "lost = 5\n"
                                "plugin = sonrel,   plugins\\sonrel.dll\n"
                                "Extensions = wav,wave,wv\n"
                                "EXTENSIONS = again\n"
                                "Volume = 150\n"
                                "empty =\n"
                                "plugin = MPG123\n"
                                "[Other]\n"
                                "plugin = late\n");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->entries->count, 3);
    BGMPluginEntry *e = Entry(l, 0);
    EXPECT_STREQ(e->name, "sdlmix");
    // The library is recorded as written, backslashes included, even for a built-in name that does
    // not need one.
    EXPECT_STREQ(e->library, "ignored\\path.dll");
    EXPECT_EQ(e->extensions, nullptr);
    EXPECT_STREQ(BGMSettings_Get(e->settings, "modvolume"), "80");
    EXPECT_EQ(BGMSettings_Get(e->settings, "stray"), nullptr);
    e = Entry(l, 1);
    EXPECT_STREQ(e->name, "sonrel");
    EXPECT_STREQ(e->library, "plugins\\sonrel.dll");
    // The first extensions line goes into its own field and not among the settings; its key is
    // recognised in any case, here as "Extensions".
    EXPECT_STREQ(e->extensions, "wav,wave,wv");
    EXPECT_STREQ(BGMSettings_Get(e->settings, "EXTENSIONS"), "again"); // a later one is a setting
    EXPECT_STREQ(BGMSettings_Get(e->settings, "Volume"), "150");
    EXPECT_EQ(BGMSettings_Get(e->settings, "volume"), nullptr); // keys keep their case
    // A key without a value is not stored, so it looks the same as a key that was never given.
    EXPECT_EQ(BGMSettings_Get(e->settings, "empty"), nullptr);
    EXPECT_EQ(BGMSettings_Get(e->settings, "lost"), nullptr);
    e = Entry(l, 2);
    EXPECT_STREQ(e->name, "MPG123");
    // Without a comma in the line there is no library, which is null and not an empty string.
    EXPECT_EQ(e->library, nullptr);
    BGMFreePluginList(l);
}

TEST(MusicSettings, StoreReplacesAndLooksUpWithCase) {
    BGMSettings *s = BGMSettings_Create();
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(BGMSettings_Set(s, ("k" + std::to_string(i)).c_str(), "v"), 1);
    EXPECT_EQ(BGMSettings_Set(s, "k3", "new"), 1);
    EXPECT_STREQ(BGMSettings_Get(s, "k3"), "new");
    EXPECT_STREQ(BGMSettings_Get(s, "k19"), "v");
    EXPECT_EQ(BGMSettings_Get(s, "K3"), nullptr);
    // Setting k3 again replaced its value, so 21 calls leave 20 keys.
    EXPECT_EQ(s->keys->count, 20);
    BGMSettings_Clear(s);
}

TEST(MusicExtensions, ListMatchesWholeItems) {
    struct Case {
        const char *ext;
        const char *list;
        int want;
    };
    // The extension must equal a whole item between commas, in any case. "p3" is only the tail of
    // "mp3", and "mp3" only the head of "mp3x", yet after such a near miss the search goes on and
    // finds the "mp3" behind it. An empty extension or an empty list never matches.
    const Case cases[] = {
        {"mp3", "mp3", 1},      {"MP3", "mp3", 1},       {"mp3", "mp3x,mp3", 1},   {"mp3", "mp3x", 0},
        {"mp3", "xmp3,ogg", 0}, {"p3", "mp3", 0},        {"wv", "wav,wave,wv", 1}, {"wave", "wav", 0},
        {"av", "wav,wave", 0},  {"mod", "it,mod,xm", 1}, {"", "mp3", 0},           {"ogg", "", 0},
        {"mid", "midi,mid", 1}, {"mp3", "mp3,mp3x", 1},  {"xm", "xmx,axm,xm", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ext << " in " << c.list);
        EXPECT_EQ(BGMExtensionListHas(c.ext, c.list), c.want);
    }
}

TEST(MusicExtensions, FileExtension) {
    struct Case {
        const char *path;
        const char *want; // null: none
    };
    // The extension follows the last dot of the last path part, where slash, backslash and colon
    // all end a part: "dir.d/file" and "x.y:z" have none. A dot at the very end gives none, and a
    // leading dot counts. The case is kept as written.
    const Case cases[] = {
        {"sound/track.MP3", "MP3"}, {"a.b.ogg", "ogg"},       {"noext", nullptr}, {"trail.", nullptr},
        {"dir.d/file", nullptr},    {"dir.d\\file", nullptr}, {"x.y:z", nullptr}, {".wav", "wav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const char *e = BGMHost_FileExtension(c.path);
        if (!c.want)
            EXPECT_EQ(e, nullptr);
        else
            EXPECT_STREQ(e, c.want);
    }
}

TEST(MusicDesc, ReadsAndCorrectsDescriptors) {
    TxtParse *tp = Parse("[Music]\n"
                         "bgm = Sound\\Stage Theme.MP3\n"
                         "bgm.volume = 55.5\n"
                         "bgm.loop = 0\n"
                         "bgm.loopstart = 500\n"
                         "bgm.loopend = 200\n"
                         "menu = menu.wav\n"
                         "menu.loop = junk\n"
                         "menu.loopend = 9000000000\n"
                         "title = \n"
                         "p = x.ogg\n"
                         "vol = 20\n");
    ASSERT_NE(tp, nullptr);
    ASSERT_GE(TP_FindGroup(tp, "Music"), 0);
    BGMDesc d;
    ASSERT_EQ(BGMReadDesc(tp, "bgm", &d), 1);
    // The path is turned to lower case; the space and the backslash stay.
    EXPECT_STREQ(d.path, "sound\\stage theme.mp3");
    EXPECT_EQ(d.volume, 55.5);
    EXPECT_EQ(d.loop, 0);
    EXPECT_EQ(d.loopStart, 500);
    EXPECT_EQ(d.loopEnd, -1); // not after the loop start

    ASSERT_EQ(BGMReadDesc(tp, "menu", &d), 1);
    EXPECT_STREQ(d.path, "menu.wav");
    // The defaults of a track that gives only its path: volume 100, looping, no loop points.
    EXPECT_EQ(d.volume, 100.0);
    EXPECT_EQ(d.loop, 1); // unreadable: the default
    EXPECT_EQ(d.loopStart, -1);
    // 9000000000 does not fit into 32 bits and is held at the largest value. Merely dropping the
    // high bits would give 410065408.
    EXPECT_EQ(d.loopEnd, INT32_MAX); // a long, narrowed

    EXPECT_EQ(BGMReadDesc(tp, "title", &d), 0);
    // The descriptor was filled by the "menu" read before; an empty title has to clear the path,
    // or the old track would remain in it.
    EXPECT_EQ(d.path[0], 0);
    EXPECT_EQ(BGMReadDesc(tp, "absent", &d), 0);

    // Here the caller names the key of each field itself, so the volume comes from "vol" and not
    // from "p.volume".
    ASSERT_EQ(BGMReadDescKeys("p", &d, tp, "vol", nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(d.path, "x.ogg");
    EXPECT_EQ(d.volume, 20.0);
    // A path longer than 512 characters is cut to 512.
    std::string longPath(700, 'a');
    TP_Free(tp);
    tp = Parse("[Music]\nbgm = " + longPath + ".wav\n");
    ASSERT_GE(TP_FindGroup(tp, "Music"), 0);
    EXPECT_EQ(BGMReadDesc(tp, "bgm", &d), 1);
    // The value has 704 characters with its ending, so the cut also removes ".wav".
    EXPECT_EQ(strlen(d.path), 512u);
    TP_Free(tp);
}

// ---- start-up --------------------------------------------------------------------

struct SineApi {
    // Functions exported by the sine plug-in itself, through which a test chooses the version and
    // the init result that the plug-in reports to the host.
    void (*reset)(void);
    void (*setVersion)(uint32_t);
    void (*setInitResult)(int);
} g_Sine;

// The diagnostics of the running test.
std::unique_ptr<tkt::LogCapture> g_LogCapture;

// Before SetUp has made the capture, and after TearDown, the text is empty.
std::string LogText() {
    return g_LogCapture ? g_LogCapture->Text() : std::string();
}

// The entry names a .dll, while the file that SetUpTestSuite loads is libmusic_sine.so. Both have
// to lead to the same loaded library, or the switches in g_Sine would not reach the plug-in that
// the host uses.
const std::string kSine = std::string("plugin = sine, ") + TK_BIN_DIR + "/music_sine.dll\n";

class MusicStartup : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The library is never freed, so the pointers in g_Sine stay valid for the rest of the
        // program.
        void *lib = Platform_LoadLibrary(TK_BIN_DIR "/libmusic_sine.so");
        ASSERT_NE(lib, nullptr) << Platform_LibraryError();
        g_Sine.reset = reinterpret_cast<void (*)(void)>(Platform_GetProc(lib, "sine_reset"));
        g_Sine.setVersion = reinterpret_cast<void (*)(uint32_t)>(Platform_GetProc(lib, "sine_set_version"));
        g_Sine.setInitResult = reinterpret_cast<void (*)(int)>(Platform_GetProc(lib, "sine_set_init_result"));
        ASSERT_TRUE(g_Sine.reset && g_Sine.setVersion && g_Sine.setInitResult);
    }
    void SetUp() override {
        // If loading failed above, this stops the test before a call through a null pointer.
        ASSERT_NE(g_Sine.reset, nullptr);
        // The plug-in stays loaded from test to test, so what an earlier test set in it has to be
        // undone here.
        g_Sine.reset();
        g_LogCapture.reset(new tkt::LogCapture(9));
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(Sound_Init(8, 44100, 1, 0, 11, 2, 16), 1);
    }
    void TearDown() override {
        // First of all, since a test that stopped at an ASSERT may have left thread creation
        // failing for everything after it.
        g_FailThreads = false;
        // Music stops before its list is freed and before the sound system goes. The log capture
        // is dropped last, so it still takes the messages of the shutdown.
        BGMDeinit();
        BGMFreePluginList(list);
        list = nullptr;
        Sound_Shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_LogCapture.reset();
    }
    // Builds a new list from the lines of a [Music] group and starts music with it. The former
    // list is freed first, so a test that calls this twice has to bring music down with BGMDeinit
    // in between.
    int Init(const std::string &group, int method = BGM_RESAMPLE_LIBRESAMPLE) {
        BGMFreePluginList(list);
        list = ReadList("[Music]\n" + group);
        return BGMInit(list, method, 0, 100);
    }
    BGMPluginList *list = nullptr;
};

TEST_F(MusicStartup, NoMusicGroupMeansNoMusicAndSuccess) {
    // A null list stands for a configuration without the group. That is a success, but nothing
    // runs, and later calls answer 1 without effect.
    EXPECT_EQ(BGMInit(nullptr, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
    EXPECT_EQ(BGMIsRunning(), 0);
    BGMDesc d;
    BGMDesc_Clear(&d);
    EXPECT_EQ(BGMLoadAndStart(&d), 1); // does nothing
    EXPECT_EQ(BGMIsPaused(), 0);
}

TEST_F(MusicStartup, RegistersBuiltInsAndLibraries) {
    // Five entries, of which two can be used. The second sdlmix is refused as a duplicate, and the
    // last two lead to no library; each leaves a message, and start-up still returns 1.
    ASSERT_EQ(Init("plugin = sdlmix, anything.dll\nmodvolume = 80\n" + kSine + "plugin = sdlmix\n" +
                   "plugin = nowhere, /no/such/library.dll\nplugin = nameonly\n"),
              1);
    EXPECT_EQ(BGMIsRunning(), 1);
    std::string log = LogText();
    EXPECT_NE(log.find("Internal error while registering plugin: sdlmix"), std::string::npos) << log;
    EXPECT_NE(log.find("Unrecognized plugin: nowhere"), std::string::npos) << log;
    EXPECT_NE(log.find("Unrecognized plugin: nameonly"), std::string::npos) << log;
    // sdlmix resolves to the built-in table, so the "anything.dll" behind it is not needed.
    EXPECT_EQ(BGMFindSubsystem("music/a.xm"), BGM_SdlMixSubsystem());
    const BGMSubsystem *sine = BGMFindSubsystem("a.sine");
    ASSERT_NE(sine, nullptr);
    EXPECT_NE(sine, BGM_SdlMixSubsystem());
    EXPECT_EQ(BGMFindSubsystem("A.SINE"), sine);
    EXPECT_EQ(BGMFindSubsystem("a.s"), nullptr); // one letter never finds one
    // No entry for an MP3 player is in this list, so the extension belongs to nobody.
    EXPECT_EQ(BGMFindSubsystem("a.mp3"), nullptr);
    EXPECT_EQ(BGMFindSubsystem("noext"), nullptr);
    // The extension list of an entry becomes the subsystem's own.
    EXPECT_STREQ(Entry(list, 1)->extensions, "sine");
    EXPECT_EQ(Entry(list, 0)->settings, nullptr); // freed after init
}

// A plug-in that cannot be used is left out and start-up goes on; the status log, which a
// user reads, names the plug-in and why: the loader's own error text.
TEST_F(MusicStartup, PluginsLeftOutAreLoggedWithTheirReason) {
    tkt::WriteFile("bad.so", std::string(200, 'x')); // no library at all
    // a library of another kind in the folder (a copy of the system's maths library)
    void *libm = Platform_LoadLibrary("libm.so.6");
    ASSERT_NE(libm, nullptr) << Platform_LibraryError();
    // A valid shared library that lacks the entry point, so it loads and fails only at the symbol
    // lookup.
    ASSERT_TRUE(tkt::WriteFile("foreign.so", tkt::ReadFile(Platform_LibraryFile(libm))));
    Platform_FreeLibrary(libm);
    ASSERT_EQ(StatusLog_Open(), 1);
    // Each byte is one part of the version, so this reads as 0.9.0.0.
    g_Sine.setVersion(0x00090000);
    const int r = Init("plugin = missing, nothere.dll\n"
                       "plugin = garbage, ./bad.so\n"
                       "plugin = noexport, libm.so.6\n"
                       "plugin = foreign, ./foreign.so\n"
                       "plugin = nameonly\n" +
                       kSine + "plugin = sdlmix\n");
    // Closed before tarko.log is read below, so that the file is complete.
    StatusLog_Close();
    ASSERT_EQ(r, 1);
    EXPECT_NE(BGMFindSubsystem("a.xm"), nullptr); // the others still play
    const std::string log = tkt::ReadFile("tarko.log");
    // Each piece is searched for on its own, so the order in the log is not checked. Where the
    // loader puts a longer path into its message, the text is split around it.
    for (const char *line : {
             "Unrecognized plugin: missing (nothere.dll: cannot open shared object file: No such file or "
             "directory)\n",
             "Unrecognized plugin: garbage (",
             "./bad.so: not a shared library: the file has no ELF header)\n",
             "Unrecognized plugin: noexport (no getBGMSubsystem: ",
             "undefined symbol: getBGMSubsystem)\n",
             "Unrecognized plugin: foreign (no getBGMSubsystem: ./foreign.so: undefined symbol: "
             "getBGMSubsystem)\n",
             "Unrecognized plugin: nameonly (no library named)\n",
             "Subsystem version 0.9.0.0 is too old for this version of T.A.R.K.O\n",
             "Internal error while registering plugin: sine\n",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    }
}

TEST_F(MusicStartup, BareLibraryNameIsFoundInTheWorkingFolder) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The plug-in's folder becomes the working folder, so the bare name can be found there.
    ASSERT_EQ(chdir(TK_BIN_DIR), 0);
    const int r = Init("plugin = sine, music_sine.dll\n");
    // Goes back before the result is asserted; otherwise a failure would leave the later tests in
    // the wrong folder.
    EXPECT_EQ(chdir(here), 0);
    ASSERT_EQ(r, 1);
    EXPECT_NE(BGMFindSubsystem("a.sine"), nullptr) << LogText();
}

TEST_F(MusicStartup, ExtensionOverrideRoutesFiles) {
    ASSERT_EQ(Init(kSine + "extensions = wav,wave,wv\n"), 1);
    const BGMSubsystem *s = BGMFindSubsystem("x.wv");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(BGMFindSubsystem("x.wave"), s);
    // The override replaces the plug-in's own extensions and does not add to them, so .sine finds
    // nothing now.
    EXPECT_EQ(BGMFindSubsystem("x.sine"), nullptr);
}

TEST_F(MusicStartup, TooOldVersionIsLeftOut) {
    g_Sine.setVersion(0x00090000);
    ASSERT_EQ(Init(kSine + "plugin = sdlmix\n"), 1);
    EXPECT_NE(LogText().find("Subsystem version 0.9.0.0 is too old for this version of T.A.R.K.O"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(BGMFindSubsystem("a.sine"), nullptr);
    // Leaving out the old plug-in does not touch the entry after it.
    EXPECT_EQ(BGMFindSubsystem("a.mod"), BGM_SdlMixSubsystem());
}

// Unlike a plug-in that cannot be loaded, which is skipped, each of these makes BGMInit return 0.
TEST_F(MusicStartup, FailuresOfStartUp) {
    struct Case {
        const char *what;
        std::string group;
        int method;
        int initResult;
        const char *message;
    };
    const Case cases[] = {
        {"a subsystem's init fails", kSine, BGM_RESAMPLE_LIBRESAMPLE, 1, nullptr},
        {"resampling by SDL", kSine, BGM_RESAMPLE_SDL, 0,
         "The chosen resampling method is of unacceptable quality."},
        {"unknown method", kSine, 7, 0, "Unrecognized resampling method: 7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before Init, where the plug-in's init is run. The other two cases use 0, so that
        // only the resampling method can be the cause.
        g_Sine.setInitResult(c.initResult);
        EXPECT_EQ(Init(c.group, c.method), 0);
        EXPECT_EQ(BGMIsRunning(), 0);
        if (c.message) {
            EXPECT_NE(LogText().find(c.message), std::string::npos) << LogText();
        }
        BGMDesc d;
        BGMDesc_Clear(&d);
        strcpy(d.path, "x.sine");
        EXPECT_EQ(BGMLoadAndStart(&d), 1); // nothing queued, nothing run
        EXPECT_EQ(BGMIsPaused(), 0);
        // Each round ends with a clean-up, so the next one starts from nothing, and the same
        // plug-in can be registered again.
        BGMDeinit();
    }
    // Music comes up once the cause is gone.
    g_Sine.setInitResult(0);
    // Start-up works in the same process after three failures, so none of them left a lasting
    // state.
    EXPECT_EQ(Init(kSine), 1);
    EXPECT_EQ(BGMIsRunning(), 1);
}

TEST_F(MusicStartup, WorkerThatCannotStartFailsStartUp) {
    // The plug-in and the method are fine here, so the failure comes from the worker thread alone.
    g_FailThreads = true;
    EXPECT_EQ(Init(kSine), 0);
    g_FailThreads = false;
    EXPECT_EQ(BGMIsRunning(), 0);
    // The calls of a failed start-up do nothing (no command waits forever in a queue).
    BGMDesc d;
    BGMDesc_Clear(&d);
    strcpy(d.path, "x.sine");
    EXPECT_EQ(BGMLoadAndStart(&d), 1);
    // The pause is dropped and not remembered: neither the paused flag nor a reason is set
    // afterwards.
    BGMPause();
    EXPECT_EQ(BGMIsPaused(), 0);
    EXPECT_EQ(BGMCurrentPauseReason(), 0);
    // There is no worker to answer, so both calls have to return by themselves; a wait would hang
    // the test here.
    BGM_Lock();
    BGM_Unlock();
    BGMDeinit();
    // And a later start-up works.
    EXPECT_EQ(Init(kSine), 1);
    EXPECT_EQ(BGMIsRunning(), 1);
}

TEST_F(MusicStartup, RegisterRefusesDuplicatesAndOldVersions) {
    // Static, because the registry holds on to the table after the call. The other members are
    // null, so registration may use nothing but getVersion.
    static BGMSubsystem old = {};
    old.getVersion = [] { return 0x00FFFFFFu; };
    // 0x00FFFFFF is the highest version with a leading 0 and is refused; 0x01000001 below is
    // accepted.
    EXPECT_EQ(BGMRegisterSubsystem(&old), 0);
    EXPECT_NE(LogText().find("Subsystem version 0.255.255.255 is too old"), std::string::npos);
    static BGMSubsystem ok = {};
    ok.getVersion = [] { return 0x01000001u; };
    EXPECT_EQ(BGMRegisterSubsystem(&ok), 1);
    // The same table a second time is refused, and the first registration stays.
    EXPECT_EQ(BGMRegisterSubsystem(&ok), 0);
    BGMDeinit();
    EXPECT_EQ(BGMRegisterSubsystem(&ok), 1); // the registry was emptied
    BGMDeinit();
}

TEST_F(MusicStartup, MasterVolumeScales) {
    ASSERT_EQ(Init(kSine), 1);
    BGMSetMasterVolume(80);
    // 50 * 80 / 100 = 40; a volume below zero is raised to 0.
    EXPECT_DOUBLE_EQ(BGMScaleVolume(50), 40.0);
    EXPECT_DOUBLE_EQ(BGMScaleVolume(-3), 0.0);
    // The 100 passed here does not replace the 80 set above, as the next check shows.
    EXPECT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1); // already running: nothing
    EXPECT_DOUBLE_EQ(BGMGetMasterVolume(), 80.0);
}

} // namespace
