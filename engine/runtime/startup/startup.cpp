// Engine start-up, initialisation and shutdown, and the GameVars record's set-up.
#include "engine/runtime/startup/startup.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <dirent.h>
#include <climits>

#include "engine/audio/bgm.h"
#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/characters/afterimage.h"
#include "engine/characters/gamesnd.h"
#include "engine/graphics/font.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/decomppool.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/runtime/config/cmdline.h"
#include "engine/graphics/sprarchive.h"
#include "engine/runtime/config/config.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/startup/gamevarsalloc.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/runtime/input/input.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/runtime/loop/fade.h"
#include "engine/characters/charcache.h"
#include "engine/characters/charload.h"
#include "engine/runtime/lua/console.h"
#include "engine/runtime/lua/luaengine.h"
#include "engine/runtime/lua/luastate.h"
#include "engine/match/match.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/screens/storyboardloop.h"
#include "engine/runtime/base/timer.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// The error ring of a GameVars_Init that failed: GameVars is gone, but the
// reason must reach the fatal report.
TextRing *g_orphanErrorRing = nullptr;

// The match the run plays: made with the game variables (EngineInit), handed to the game flow,
// the Lua state and the console as they are made, and freed with the game variables (also on a
// fatal exit, which is why start-up keeps it). Nothing else reads it here.
RunningMatch *g_runMatch = nullptr;

// The run's match record with a match state that asks the runtime's import table; null when
// memory runs out.
RunningMatch *RunMatch_Create(void) {
    RunningMatch *m = (RunningMatch *)std::calloc(1, sizeof(RunningMatch));
    if (!m) return nullptr;
    const MatchImports imports = MatchRun_Imports(GameVars->matchHost);
    MatchState *ms = MatchState_Create(&imports);
    if (!ms) {
        std::free(m);
        return nullptr;
    }
    *m = RunningMatch_Make(ms);
    return m;
}

void RunMatch_Free(void) {
    if (!g_runMatch) return;
    MatchState_Free(g_runMatch->state);
    std::free(g_runMatch);
    g_runMatch = nullptr;
}

[[noreturn]] void Fatal(void) {
    FatalErrorExit();
}

// Back to the folder the engine was started in (after -gamedir); a failure
// changes nothing that could still be reported.
void ReturnToStartFolder(const GameVarsRec *g) {
    if (g && g->returnDir[0] && chdir(g->returnDir) != 0)
        StatusLog_Printf("Could not return to %s\n", g->returnDir);
}

void FreeMatchAssets(RunningMatch *m) {
    if (!m) return;
    Match_Unload(m->state);
    m->matchLoaded = 0;
}

// Problems of sprite archives (a refusal's reason, a sprite that cannot be drawn) reach the
// status log with the archive's name.
void SffReportToLog(int level, const char *name, const char *text) {
    StatusLog_Message("%s: SFF%s%s: %s\n", level <= 3 ? "Error" : "Warning", name ? " " : "",
                      name ? name : "", text);
}

// Sounds left out of their set (a sound of an archive or a WAV file the loader refuses) reach
// the status log with the file's name and the reason.
void SndReportToLog(int, const char *name, const char *text) {
    StatusLog_Message("Warning: SND%s%s: %s\n", name ? " " : "", name ? name : "", text);
}

void FatalBeforeReport(void) {
    // The music worker feeds the mixer: it stops before the mixer closes.
    // Both calls do nothing when their module is not running.
    BGMDeinit();
    Sound_Shutdown();
    g_ActivationCallback = nullptr;
    ReturnToStartFolder(GameVars);
}

void FatalBeforeExit(void) {
    // What a normal shutdown frees goes on this path too, in the same order: the match (its
    // players use the fight screen's explod lists), then the motif with the fight screen, then
    // the game variables.
    if (GameVars && g_runMatch) {
        FreeMatchAssets(g_runMatch);
        Motif_Unload(g_runMatch->state);
    }
    GameVars_Free();
    if (g_orphanErrorRing) {
        if (Log_ErrorRing() == g_orphanErrorRing) Log_SetErrorRing(nullptr);
        TextRing_Free(g_orphanErrorRing);
        g_orphanErrorRing = nullptr;
    }
}

// The last step of a fatal exit: the display and the devices go back to the system.
void FatalQuit(void) {
    SDL_Quit();
}

// GameVars_Init failed: the reason goes to the error ring, which is kept for
// the report while the record itself is freed.
int InitFail(const char *message) {
    if (message) ErrorPrintf("%s", message);
    if (GameVars) {
        g_orphanErrorRing = GameVars->errorRing;
        GameVars->errorRing = nullptr;
    }
    GameVars_Free();
    if (g_orphanErrorRing) Log_SetErrorRing(g_orphanErrorRing);
    return 0;
}

// SDL's video driver that opens a window on the X display.
const char kWindowDriver[] = "x11";

// Why SDL could not open the display with the video driver, in words (SDL itself says only
// that no video device is available).
void DisplayProblem(const char *driver, const char *display, const char *sdlError, char *why, size_t size) {
    int n;
    if (strcasecmp(driver, kWindowDriver) != 0)
        n = std::snprintf(why, size, "the video driver \"%s\" that SDL_VIDEODRIVER names is not available",
                          driver);
    else if (!display || !*display)
        n = std::snprintf(why, size, "there is no X display to open the window on (DISPLAY is not set)");
    else
        n = std::snprintf(why, size, "cannot connect to the X display \"%s\"", display);
    if (sdlError && *sdlError && n >= 0 && (size_t)n < size)
        std::snprintf(why + n, size - (size_t)n, " (SDL: %s)", sdlError);
}

// The usual Linux font folders, first that exists.
int FindFontsFolder(char *out, size_t size) {
    const char *home = std::getenv("HOME");
    std::string candidates[4];
    int n = 0;
    candidates[n++] = "/usr/share/fonts/truetype";
    candidates[n++] = "/usr/share/fonts";
    if (home && *home) {
        candidates[n++] = std::string(home) + "/.local/share/fonts";
        candidates[n++] = std::string(home) + "/.fonts";
    }
    for (int i = 0; i < n; ++i) {
        struct stat st;
        if (candidates[i].size() + 2 <= size && stat(candidates[i].c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode)) {
            std::snprintf(out, size, "%s/", candidates[i].c_str());
            return 1;
        }
    }
    return 0;
}

// The match log named with -log is an output like any other: start-up makes sure it can be
// written (nothing, or a regular file that is no link, in a folder that is there, none of the
// files read so far nor one the game writes) and the run creates it empty once it has ended well
// (MatchLog_Write), so that a failed run leaves what was there and the log never takes the place
// of a file the run read or writes. Nothing ever records into the log: a file that holds
// anything is no match log of the engine's, and is never replaced by an empty one. The target is
// kept with the folder it was named from, which the end of the run has left.
char g_matchLogTarget[2 * 4096 + 2] = "";

bool EqualNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x < 128 && x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
        if (y < 128 && y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

// The folder part of a path ("." when it has none) and its last part.
std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPartOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether two paths name one place: the same file, or (for a file not made yet) the same name,
// in any letter case (as the game looks files up), in the same folder.
bool SamePlace(const char *a, const char *b) {
    if (Platform_SameFile(a, b)) return true;
    struct stat fa, fb;
    return EqualNoCase(LastPartOf(a).c_str(), LastPartOf(b).c_str()) && stat(FolderOf(a).c_str(), &fa) == 0 &&
           stat(FolderOf(b).c_str(), &fb) == 0 && fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino;
}

// A screenshot's name: "tarko" with three digits or more and ".png", in the working folder.
bool IsScreenshotName(const char *path) {
    const std::string name = LastPartOf(path);
    if (name.size() < 12 || !EqualNoCase(name.substr(name.size() - 4).c_str(), ".png") ||
        !EqualNoCase(name.substr(0, 5).c_str(), "tarko"))
        return false;
    for (size_t i = 5; i + 4 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return SamePlace(path, name.c_str());
}

// The character definition whose learned data the file at path is, into def: a character writes
// its learned AI ([Files] ai) only within its folder, so the definition lies in the file's folder
// or in one above it.
bool LearnedDataOf(const char *path, std::string *def) {
    char real[PATH_MAX];
    if (!realpath(FolderOf(path).c_str(), real)) return false;
    std::string folder = real;
    for (;;) {
        if (DIR *d = opendir(folder.c_str())) {
            bool found = false;
            while (struct dirent *e = readdir(d)) {
                const size_t n = std::strlen(e->d_name);
                if (n < 5 || !EqualNoCase(e->d_name + n - 4, ".def")) continue;
                const std::string candidate = (folder == "/" ? "" : folder) + "/" + e->d_name;
                char learned[TK_PATH_MAX];
                if (Platform_IsRegularFile(candidate.c_str()) == 1 &&
                    Char_LearnedDataFile(candidate.c_str(), learned) && SamePlace(learned, path)) {
                    *def = candidate;
                    found = true;
                    break;
                }
            }
            closedir(d);
            if (found) return true;
        }
        if (folder == "/") return false;
        folder = FolderOf(folder);
    }
}

// Why the file at path (resolved) must not give its place to the match log, or null: it is no
// file of its own name (a link, not a regular file), a file the game reads or writes, or it holds
// something. why receives the reason (size bytes).
const char *MatchLog_Replaces(const char *path, char *why, size_t size) {
    if (Platform_WasRead(path)) return "it is a file the game reads";
    if (const char *problem = Platform_OwnFileProblem(path, -1, why, size)) return problem;
    if (SamePlace(path, "tarko.log")) return "it is a file the game writes (its status log)";
    if (IsScreenshotName(path)) return "it is a file the game writes (a screenshot's name)";
    std::string def;
    if (LearnedDataOf(path, &def)) {
        // The definition named from the working folder when it lies in it.
        char cwd[PATH_MAX];
        if (realpath(".", cwd)) {
            const std::string here = std::string(cwd) + (std::strcmp(cwd, "/") ? "/" : "");
            if (def.compare(0, here.size(), here) == 0) def.erase(0, here.size());
        }
        std::snprintf(why, size, "it is a file the game writes (the learned AI of %s)", def.c_str());
        return why;
    }
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        return "it is not empty, and the match log would take its place empty (a match log stays empty)";
    return nullptr;
}

int MatchLog_Check(const char *path, char *why, size_t size) {
    if (!path[0]) {
        std::snprintf(why, size, "no file name");
        return 0;
    }
    // the name given, as the writer takes it (a new name in another letter case than a file
    // there is a new file)
    char resolved[4096];
    if (!Platform_ResolveOutputPath(path, resolved, sizeof resolved)) {
        std::snprintf(why, size, "the path is too long");
        return 0;
    }
    // the file the game reads or writes, or one that holds anything, said as such before any
    // other reason
    char reason[4200];
    if (const char *problem = MatchLog_Replaces(resolved, reason, sizeof reason)) {
        std::snprintf(why, size, "%s", problem);
        return 0;
    }
    if (const char *problem = SafeOutput_TargetProblem(resolved)) {
        std::snprintf(why, size, "%s", problem);
        return 0;
    }
    SafeOutput probe;
    if (!SafeOutput_OpenOwn(&probe, resolved, "w")) {
        std::snprintf(why, size, "%s", probe.error);
        return 0;
    }
    SafeOutput_Discard(&probe);
    char cwd[4096];
    if (resolved[0] != '/' && getcwd(cwd, sizeof cwd))
        std::snprintf(g_matchLogTarget, sizeof g_matchLogTarget, "%s/%s", cwd, resolved);
    else
        std::snprintf(g_matchLogTarget, sizeof g_matchLogTarget, "%s", resolved);
    return 1;
}

void MatchLog_Write(const GameVarsRec *g) {
    if (!g || !g->matchLog || !g_matchLogTarget[0]) return;
    char reason[4200];
    const char *failure = MatchLog_Replaces(g_matchLogTarget, reason, sizeof reason);
    // The file written is checked as it is opened, and the name itself takes it: whatever is put
    // at the name after the look above (a link to a file of the user's) is never written through.
    SafeOutput out;
    if (!failure && (!SafeOutput_OpenOwn(&out, g_matchLogTarget, "w") || !SafeOutput_Commit(&out)))
        failure = out.error;
    if (!failure) return;
    ErrorPrintf("Can't write the match log %s: %s\n", g->matchLogPath, failure);
    Fatal();
}

// The folder the engine runs in (the working directory): one trailing backslash removed, ending
// with "/".
void RunningFolder(char *out, size_t size) {
    char cwd[512];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    size_t n = std::strlen(cwd);
    if (n && cwd[n - 1] == '\\') cwd[--n] = '\0';
    std::snprintf(out, size, "%s%s", cwd, n && cwd[n - 1] == '/' ? "" : "/");
}

// What places a fatal report: the folder the engine runs in, where the paths of the files it
// names lie, and once it is read, the configuration file.
void NoteWhereItRuns(bool configRead) {
    char folder[520];
    RunningFolder(folder, sizeof folder);
    if (configRead)
        Log_SetReportNote("tarko runs in %s and read its configuration from %s there.\n", folder,
                          CONFIG_FILE);
    else
        Log_SetReportNote("tarko runs in %s.\n", folder);
}

void StoreStartDirectory(GameVarsRec *g) {
    RunningFolder(g->startDir, sizeof g->startDir);
}

void CopyLaunchOptions(GameVarsRec *g, const LaunchOptions *o) {
    if (o->musicOff) g->musicDisabled = 1;
    if (o->matchLog) {
        g->matchLog = 1;
        std::snprintf(g->matchLogPath, sizeof g->matchLogPath, "%s", o->matchLogPath);
        char why[4400] = "the path is longer than 511 bytes";
        if (o->matchLogCut || !MatchLog_Check(g->matchLogPath, why, sizeof why)) {
            ErrorPrintf("Can't write the match log %s: %s\n", g->matchLogPath, why);
            Fatal();
        }
    }
    std::memcpy(g->launchColor, o->color, sizeof g->launchColor);
    g->speedTest = o->speedTest;
    g->stressTest = o->stressTest;
    g->joyOff = o->joyOff;
    g->sessionSeedOption = o->sessionSeed;
    g->match->quickVersus = o->playerName[1][0] != '\0';
}

// The mixer's time in the timer's terms: the frames it has mixed.
static int64_t MixerCounter(void) {
    return Sound_FramesMixed();
}

static void SleepMs(int ms) {
    Platform_Sleep(ms);
}

// For the tests only (TK_TEST_AUDIO_CLOCK=1): the game keeps the time of the sound it makes, the
// frames the mixer has mixed, instead of the time of the clock on the wall. A test that records
// the mix (SDL's disk audio driver, whose thread mixes a buffer, writes it and sleeps) hears the
// sounds the game starts as far apart as the game's ticks: on a busy machine the mixer's thread
// may wait for a processor, and the mix it records falls behind the wall clock, which the game
// would keep on following, starting its next sounds too early in the recording. With this clock
// the game waits for the mixer.
static void UseMixerClockForTests(GameVarsRec *g) {
    const char *v = getenv("TK_TEST_AUDIO_CLOCK");
    if (!v || strcmp(v, "1") != 0 || !g->mixerOpen || g_SoundMixer.format.rate <= 0) return;
    static TimerClock mixer;
    mixer.counter = MixerCounter;
    mixer.frequency = (int64_t)g_SoundMixer.format.rate;
    mixer.highResolution = 1;
    mixer.sleepMs = SleepMs;
    mixer.inSteps = 1;
    Timer_SetClock(&mixer);
    Timer_Init();
    StatusLog_Printf("The game keeps the sound mixer's time (TK_TEST_AUDIO_CLOCK).\n");
}

void InitSound(GameVarsRec *g, const LaunchOptions *o) {
    StatusLog_Printf("Initializing sound...");
    if (o->soundOff) {
        g->rules->soundOn = 0;
        g->mixerOpen = 0;
        StatusLog_Printf("sound is disabled\n");
    }
    if (g->rules->soundOn) {
        if (Sound_Init(g->wavChannels, g->sampleRate, g->sfxResampleMethod, g->sfxResampleQuality,
                       g->bufferSize, g->channels, g->bitDepth)) {
            g->mixerOpen = 1;
            StatusLog_Printf("OK\n");
        } else {
            g->rules->soundOn = 0;
            g->mixerOpen = 0;
            StatusLog_Printf("Could not initialize sound mixer.\n");
        }
    }
    ErrorCause_Set(0);
    if (g->rules->soundOn && !g->musicDisabled) {
        StatusLog_Printf("Initializing BGM...  ");
        // Commands are stamped with the game tick; BGMDeinit clears the source.
        BGMSetTimeSource(GetGameTick);
        if (BGMInit(g->musicPlugins, g->bgmResampleMethod, g->bgmResampleQuality,
                    g->bgmVolume * g->rules->masterVolume / 100.0)) {
            // Without a [Music] group start-up succeeds but no host runs.
            g->musicHostUp = BGMIsRunning();
            StatusLog_Printf("OK\n");
            g->bgmBackgroundMode = g->bgmBackgroundConfigured;
            BGMSetBackgroundMode(g->bgmBackgroundMode);
        } else {
            StatusLog_Printf("Could not initialize BGM.\n");
            g->musicDisabled = 1;
        }
    }
}

void InitGraphics(GameVarsRec *g) {
    StatusLog_Printf("Initializing graphics...");
    StatusLog_Printf("gameCoord %ix%i...", g->gameWidth, g->gameHeight);
    if (!Render_Init()) Fatal();
    StatusLog_Printf("render mode %i_%i...", g->renderMode, g->videoFlags);
    if (g->renderMode < 0 || g->renderMode > 2) {
        ErrorPrintf("Invalid render mode %i\n", g->renderMode);
        Fatal();
    }
    Render_SelectBackend(g->renderMode);
    StatusLog_Printf("trying %ix%ix%i mode 0x%X...", g->windowWidth, g->windowHeight, g->depth, 0);
    Video_SetSwapControl(g->vretraceSetting);
    if (!Video_SetMode(g->gameWidth, g->videoFlags, g->gameHeight, g->windowWidth, g->windowHeight,
                       g->depth)) {
        StatusLog_Printf("failed. ");
        ErrorPrintf("Can't open the game's %ix%i window (depth %i, render mode %i): %s\n", g->windowWidth,
                    g->windowHeight, g->depth, g->renderMode, SDL_GetError());
        Fatal();
    }
    StatusLog_Printf("success...");
    if (g->musicHostUp && (g->videoFlags & VIDEOFLAG_FULLSCREEN)) {
        g->bgmBackgroundMode = 0;
        BGMSetBackgroundMode(0);
    }
    StatusLog_Printf("OK\n");
    g->windowActive = 1;
}

void FreeFont(Font **font) {
    if (*font) Font_Free(*font);
    *font = nullptr;
}

} // namespace

// ---- window icon -------------------------------------------------------

void SetWindowIcon(void) {
    // 32 x 32 icon drawn here: a light "T" on a dark red square with a frame.
    enum { N = 32 };
    SDL_Surface *icon =
        SDL_CreateRGBSurface(SDL_SWSURFACE, N, N, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!icon) return;
    SDL_LockSurface(icon);
    for (int y = 0; y < N; ++y) {
        Uint32 *row = (Uint32 *)((Uint8 *)icon->pixels + y * icon->pitch);
        for (int x = 0; x < N; ++x) {
            Uint32 c = 0xFF701418u;
            if (x < 2 || y < 2 || x >= N - 2 || y >= N - 2) c = 0xFF200408u;
            int bar = y >= 6 && y < 11 && x >= 6 && x < N - 6;
            int stem = y >= 11 && y < N - 5 && x >= 13 && x < 19;
            if (bar || stem) c = 0xFFF0E8D0u;
            row[x] = c;
        }
    }
    SDL_UnlockSurface(icon);
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}

// ---- activation --------------------------------------------------------

void OnWindowActivate(int gained) {
    GameVarsRec *g = GameVars;
    if (!g) return;
    if (!gained) {
        g->windowActive = 0;
        if (g->sfxBackgroundMode == 0 && !g->sfxMutedInBackground) {
            g->sfxMutedInBackground = 1;
            if (g->mixerOpen) Sound_SetMuted(1);
        }
        if (g->musicHostUp) {
            BGM_Lock();
            if (g->bgmBackgroundMode == 0 && BGMCurrentPauseReason() != 4)
                BGMPauseReason(4);
            else if (g->bgmBackgroundMode == 1 && !BGMIsMuted())
                BGMQueueMute(1);
            BGM_Unlock();
        }
        if (g->pauseOnDefocus) g->paused = 1;
    } else {
        g->windowActive = 1;
        Keyboard_Resync();
        Input_MergeKeyStates();
        if (g->sfxBackgroundMode == 0 && g->sfxMutedInBackground) {
            g->sfxMutedInBackground = 0;
            if (g->mixerOpen) Sound_SetMuted(0);
        }
        if (g->musicHostUp) {
            BGM_Lock();
            if (g->bgmBackgroundMode == 0 && BGMCurrentPauseReason() == 4)
                BGMResumeReason(4);
            else if (g->bgmBackgroundMode == 1 && BGMIsMuted())
                BGMQueueMute(0);
            BGM_Unlock();
        }
        if (g->pauseOnDefocus && !g_UserPause) g->paused = 0;
    }
}

// ---- fonts, afterimages, console ---------------------------------------

int LoadSystemFonts(void) {
    static const char *const names[2] = {"font/sys-small.def", "font/sys-large.def"};
    for (int i = 0; i < 2; ++i) {
        GameVars->systemFont[i] = Font_Load(names[i], 0);
        if (!GameVars->systemFont[i]) {
            ErrorCause_Set(1);
            // The path as the engine tried it, from the folder it runs in, and why.
            FILE *f = Platform_FOpen(names[i], "rb");
            if (f) {
                std::fclose(f);
                ErrorPrintf("Error loading %s: it is not a font the engine can read\n", names[i]);
            } else {
                ErrorPrintf("Error loading %s: %s\n", names[i], Platform_FileError());
            }
            return 0;
        }
    }
    return 1;
}

SlotArray *AfterImagePool_Create(int count) {
    if (count < 1) return nullptr;
    SlotArray *pool = SlotArray_Create(count, (int)sizeof(AfterImage));
    if (!pool) return nullptr;
    for (int i = 0; i < count; ++i) {
        AfterImage rec;
        std::memset(&rec, 0, sizeof rec);
        if (!AfterImage_Init(&rec)) {
            AfterImagePool_Free(pool);
            return nullptr;
        }
        if (SlotArray_Add(pool, &rec, 0, i) < 0) {
            AfterImage_FreeFrames(&rec);
            AfterImagePool_Free(pool);
            return nullptr;
        }
    }
    return pool;
}

void AfterImagePool_Free(SlotArray *pool) {
    if (!pool) return;
    for (void *e = SlotArray_First(pool); e; e = SlotArray_Next(pool)) {
        AfterImage *rec = (AfterImage *)e;
        AfterImage_FreeFrames(rec);
        std::memset(rec, 0, sizeof *rec);
    }
    SlotArray_Free(pool);
}

int Console_RunInitGroup(void) {
    if (!Console_Create(g_runMatch)) {
        ErrorPrintf("Could not init console\n");
        return 0;
    }
    TxtParse *tp = TP_Open(CONFIG_FILE);
    if (!tp) {
        ErrorPrintf("Can't open %s: %s\n", CONFIG_FILE, Platform_FileError());
        return 0;
    }
    if (TP_FindGroup(tp, "Console Init") >= 0) {
        for (const char *line = TP_FirstLine(tp); line; line = TP_NextLine(tp)) {
            Console_Submit(line);
            Console_RunPending();
        }
    }
    TP_Free(tp);
    return 1;
}

// ---- GameVars ----------------------------------------------------------

int GameVars_Init(void) {
    GameVarsRec *g = GameVars;
    if (!g || !g_runMatch) return 0;
    g->writable = Platform_FolderIsWritable(nullptr);

    if (!g->noScreenBuffer) {
        g->screenBuffer = RenderTarget_Create(g->depth, g->gameWidth, g->gameHeight);
        if (!g->screenBuffer) return InitFail("Can't create screen buffer.\n");
        Render_SelectTarget(g->screenBuffer, 0);
        if (g_Render.Clear) g_Render.Clear(0);
        g->currentTarget = g->screenBuffer;
    }
    // The pool size is counted in bytes on 31 bits: larger sizes cannot be made.
    if (g->decompBufferKb > CONFIG_MAX_DECOMP_KB) {
        ErrorPrintf("[Config] SpriteDecompressionBufferSize %i is more than %i kilobytes\n",
                    g->decompBufferKb, CONFIG_MAX_DECOMP_KB);
        return InitFail("Can't allocate sprite decompression buffer.\n");
    }
    g_DecompPool = DecompPool_Create((uint32_t)g->decompBufferKb * 1024u);
    if (!g_DecompPool) return InitFail("Can't allocate sprite decompression buffer.\n");
    g->sprLayer1 = SprList_Create(g->layeredSpriteMax);
    if (!g->sprLayer1) return InitFail("Can't create priority sprites layer 1.\n");
    // The players' animations (and their afterimages and the explods of layer 0) are drawn in
    // it, in the order of their sprite priorities.
    g_SprList = g->sprLayer1;
    g->persistAnims = AnimObjList_Create();
    if (!g->persistAnims) return InitFail("Can't create persistent animation array.\n");
    g_AnimObjList = g->persistAnims;
    g->afterImagePool = AfterImagePool_Create(g->afterImageMax);
    if (!g->afterImagePool) return InitFail("Can't init afterimages.\n");
    g->palGroups = (int *)Mem_Calloc(3, sizeof(int));
    if (!g->palGroups) return InitFail("Can't create palgroup array.\n");
    if (!KeyEventRing_Create(&g->input->keyEvents, 32)) return InitFail("Can't create the key event ring.\n");

    g->vretrace = g->vretraceSetting;
    g->sysDataPresent = 1;
    std::snprintf(g->motif->motifFile, sizeof g->motif->motifFile, "system.def");
    std::snprintf(g->motif->motifDir, sizeof g->motif->motifDir, "data/");
    g->gameTick = 0;
    g->frameSkipCounter = 0;
    g->skipDrawing = 0;
    g->frameSkipLimit = -1;
    g->fade->value = 256;

    g->timeSeed = (uint32_t)std::time(nullptr);
    std::srand(g->timeSeed);
    SessionRng_Seed((uint32_t)g->sessionSeedOption);

    g->sourceLineFlag = 1;
    g->overlayLines = 16;
    g->messageRing = StatusLog_Ring();
    Log_SetMessageRing(g->messageRing);
    return 1;
}

void GameVars_Free(void) {
    GameVarsRec *g = GameVars;
    if (!g) return;
    FreeMatchAssets(g_runMatch);
    if (g->consoleFont && g->consoleFont != g->systemFont[1]) Font_Free(g->consoleFont);
    g->consoleFont = nullptr;
    FreeFont(&g->systemFont[0]);
    FreeFont(&g->systemFont[1]);
    KeyEventRing_Free(&g->input->keyEvents);
    std::free(g->palGroups);
    g->palGroups = nullptr;
    AfterImagePool_Free(g->afterImagePool);
    g->afterImagePool = nullptr;
    if (g_AnimObjList == g->persistAnims) g_AnimObjList = nullptr;
    AnimObjList_Free(g->persistAnims);
    g->persistAnims = nullptr;
    if (g_SprList == g->sprLayer1) g_SprList = nullptr;
    SprList_Free(g->sprLayer1);
    g->sprLayer1 = nullptr;
    DecompPool_Free(g_DecompPool);
    g_DecompPool = nullptr;
    if (g->screenBuffer) {
        if (g_RenderTarget.set == g->screenBuffer) Render_SelectTarget(nullptr, 0);
        SprSet_Free(g->screenBuffer);
        g->screenBuffer = nullptr;
        g->currentTarget = nullptr;
    }
    if (g->errorRing) {
        if (Log_ErrorRing() == g->errorRing) Log_SetErrorRing(nullptr);
        TextRing_Free(g->errorRing);
        g->errorRing = nullptr;
    }
    if (Log_MessageRing() == g->messageRing && g->messageRing != StatusLog_Ring())
        Log_SetMessageRing(nullptr);
    // The running host keeps the list's extension texts: music stops first.
    if (g->musicPlugins) BGMDeinit();
    BGMFreePluginList(g->musicPlugins);
    g->musicPlugins = nullptr;
    GameVars_Release(g);
    GameVars = nullptr;
    RunMatch_Free();
}

RunningMatch *Engine_Match(void) {
    return g_runMatch;
}

// ---- start-up ----------------------------------------------------------

int EngineInit(void) {
    const LaunchOptions *o = g_LaunchOptions;
    // 1. SDL, error state, window captions and icon.
    setenv("SDL_DISABLE_LOCK_KEYS", "1", 1);
    ErrorCause_Set(0);
    LibError_Clear();
    NoteWhereItRuns(false);
    // Every subsystem but SDL's timers: the engine keeps its own time, and the timer subsystem
    // runs a thread that wakes every millisecond for as long as the program runs. SDL installs no
    // crash handler of its own: it would shut SDL down from within the signal, and wait there for
    // the audio thread, which may wait for a lock the crashed code holds (the program would
    // freeze instead of ending). The program's own handlers end it (Log_InstallSignalHandlers).
    const Uint32 subsystems =
        SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_CDROM | SDL_INIT_NOPARACHUTE;
    // Unless SDL_VIDEODRIVER names one, the game opens a window on the X display and nowhere
    // else: SDL would otherwise go on to the console's frame buffer or a text-mode driver and
    // play the game as characters in the terminal.
    const char *named = std::getenv("SDL_VIDEODRIVER");
    char driver[64];
    std::snprintf(driver, sizeof driver, "%s", named && *named ? named : kWindowDriver);
    if (!named || !*named) setenv("SDL_VIDEODRIVER", kWindowDriver, 1);
    if (SDL_Init(subsystems) < 0) {
        // A subsystem without its device (no sound card, no pads) leaves the others: each is
        // started on its own. Without video (no display to open) the engine cannot run.
        char sdlError[256];
        std::snprintf(sdlError, sizeof sdlError, "%s", SDL_GetError());
        const Uint32 parts[] = {SDL_INIT_VIDEO, SDL_INIT_AUDIO, SDL_INIT_JOYSTICK, SDL_INIT_CDROM};
        for (Uint32 part : parts)
            if (!SDL_WasInit(part)) SDL_InitSubSystem(part);
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            char why[512];
            DisplayProblem(driver, std::getenv("DISPLAY"), sdlError, why, sizeof why);
            FatalErrorf("Can't open the display: %s\n", why);
        }
    }
    SDL_WM_SetCaption("T.A.R.K.O", "TARKO");
    SetWindowIcon();
    Log_SetFatalHooks(FatalBeforeReport, FatalBeforeExit, FatalQuit);
    SFF_SetReportHook(SffReportToLog);
    Snd_SetReportHook(SndReportToLog);

    // 2. Game variables.
    StatusLog_Printf("Allocating game variables\n");
    GameVars = GameVars_Alloc();
    if (GameVars) g_runMatch = RunMatch_Create();
    if (!GameVars || !g_runMatch) {
        SetOutOfMemory();
        std::printf("Can't allocate game variables.\n\n");
        StatusLog_Printf("Can't allocate game variables.\n");
        std::exit(1);
    }
    GameVarsRec *g = GameVars;
    // 3. Error ring.
    g->errorRing = TextRing_Create(32, 1024);
    if (!g->errorRing) {
        std::printf("Can't allocate error clipboard.\n\n");
        StatusLog_Printf("Can't allocate error clipboard.\n");
        std::exit(1);
    }
    Log_SetErrorRing(g->errorRing);
    g->messageRing = StatusLog_Ring();
    Log_SetMessageRing(g->messageRing);

    // 4, 5. Directories.
    StoreStartDirectory(g);
    if (o->gameDir[0]) {
        std::snprintf(g->returnDir, sizeof g->returnDir, "%s", g->startDir);
        // The folder may be written the Windows way ('\\', any letter case).
        char resolved[TK_PATH_MAX];
        if (!Platform_ResolvePath(o->gameDir, resolved, sizeof resolved) || chdir(resolved) != 0)
            FatalErrorf("Could not change to gamedir %s\n", o->gameDir);
        NoteWhereItRuns(false);
    }

    // 6. Configuration.
    {
        char folder[520];
        RunningFolder(folder, sizeof folder);
        StatusLog_Printf("Reading configuration file %s in %s...", CONFIG_FILE, folder);
    }
    if (!ReadConfig()) FatalErrorf("Error reading %s\n", CONFIG_FILE);
    StatusLog_Printf("OK\n");
    NoteWhereItRuns(true);
    {
        const CharLoadSettings load = Config_CharLoadSettings(g, o->sessionSeed != 0);
        Char_SetLoadSettings(&load);
    }

    // 7. Launch options.
    CopyLaunchOptions(g, o);

    // 8. Timer.
    StatusLog_Printf("Initializing timer...");
    if (!g_Timer.started) Timer_Init();
    if (g_Timer.highResolution) StatusLog_Printf("performance timer enabled...");
    StatusLog_Printf("frequency %lli...", (long long)g_Timer.frequency);
    StatusLog_Printf("OK\n");

    // 9. Keyboard.
    StatusLog_Printf("Initializing keyboard...");
    Keyboard_Init();
    StatusLog_Printf("configuring...");
    Keyboard_Resync();
    SDL_EnableKeyRepeat(0, 0);
    StatusLog_Printf("OK\n");

    // 10. Input engine.
    StatusLog_Printf("Initializing input engine...");
    Keys_SetDefaults();
    if (!Input_Init()) FatalErrorf("Can't init input\n");
    StatusLog_Printf("OK\n");

    // 11. Sound and music.
    InitSound(g, o);
    UseMixerClockForTests(g);

    // 12. Graphics.
    InitGraphics(g);

    // 13. Callbacks.
    StatusLog_Printf("Setting callbacks...");
    g_ActivationCallback = OnWindowActivate;
    StatusLog_Printf("OK\n");

    // 14. Fonts.
    StatusLog_Printf("Initializing font...");
    if (TTF_Init() != 0) {
        StatusLog_Printf("failed. ");
        ErrorPrintf("Can't initialize the TrueType font library: %s\n", TTF_GetError());
        Fatal();
    }
    if (FindFontsFolder(g_FontsFolder, sizeof g_FontsFolder)) {
        g_FontsFolderPtr = g_FontsFolder;
        Font_SetSystemFolder(g_FontsFolder);
    }
    StatusLog_Printf("OK\n");

    // 15, 16. Game variables.
    StatusLog_Printf("Initializing game variables...");
    if (!GameVars_Init()) Fatal();
    g = GameVars;
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Session RNG seed is %u\n", g->sessionRng.seed);
    // The character cache's size and whether learned hints may be written.
    Char_CacheConfigure(g->playerCache, g->writable);

    // 17. System fonts.
    StatusLog_Printf("Loading system fonts...");
    if (!LoadSystemFonts()) Fatal();
    StatusLog_Printf("OK\n");

    // 18. Options.
    StatusLog_Printf("Loading options...\n");
    Options_SetDefaults();
    Options_Load();
    StatusLog_Printf("Options loaded OK\n");
    if (o->aiLevel > 0) g->rules->difficulty = o->aiLevel;
    if (o->speed >= -9 && o->speed <= 9) g->gameSpeedOption = o->speed;

    // 19. Motif.
    StatusLog_Printf("Loading system...\n");
    if (o->motifPath[0]) {
        // The motif path holds at most 63 characters.
        char name[TK_PATH_MAX], dir[64];
        char path[64];
        std::snprintf(path, sizeof path, "%s", o->motifPath);
        SplitPath(name, dir, path);
        std::snprintf(g->motif->motifDir, sizeof g->motif->motifDir, "data/%s", dir);
        std::snprintf(g->motif->motifFile, sizeof g->motif->motifFile, "%s", name);
    }
    if (!LoadMotif(g_runMatch->state, Gameflow_MotifSections()))
        FatalErrorf("Error loading system data: %s%s\n", g->motif->motifDir, g->motif->motifFile);

    // 20. Lua.
    if (!Lua_Init(g_runMatch)) FatalErrorf("Error initializing lua state");

    // 21. Console.
    if (!Console_RunInitGroup()) FatalErrorf("Error initializing console");

    // 22. Effects volume and system screen.
    GameSnd_SetMasterVolume(FightRec_Neutral(), g->rules->masterVolume / 100.0 * g->rules->sfxVolume);
    StatusLog_Printf("System loaded OK\n");
    SetScreenAspect(g->motif->motifLocalW, g->motif->motifLocalH, g->systemFit);
    return 1;
}

void EngineDeinit(void) {
    GameVarsRec *g = GameVars;
    MatchState *ms = g_runMatch ? g_runMatch->state : nullptr;
    // The plug-in list outlives the game variables: the music host uses it
    // until it is shut down below.
    BGMPluginList *musicPlugins = nullptr;
    if (g) {
        musicPlugins = g->musicPlugins;
        g->musicPlugins = nullptr;
        g->runEndTick = Timer_Now();
        int rate = g_Timer.runClockRate;
        if (rate > 0) {
            StatusLog_Printf("Frames      : %u\nTime elapsed: %.3f sec\n", g->gameTick,
                             (double)(g->runEndTick - g->runStartTick) / rate);
            StatusLog_Printf("ticks: %lu, tps: %lu, start %lu, end %lu\n",
                             (unsigned long)(g->runEndTick - g->runStartTick), (unsigned long)rate,
                             (unsigned long)g->runStartTick, (unsigned long)g->runEndTick);
        }
        StatusLog_Printf("\n");
        FreeMatchAssets(g_runMatch);
        StatusLog_Printf("Clearing player cache...");
        Char_CacheFlush();
        Precache_Shutdown();
        StatusLog_Printf("OK\n");
        StatusLog_Printf("Freeing character info...");
        CharInfo_Free();
        Char_CacheAttach(nullptr);
        StatusLog_Printf("OK\n");
        if (!g->match->quickVersus) {
            StatusLog_Printf("Freeing select screen...");
            SelectScreen_Free();
            StatusLog_Printf("OK\n");
        }
        StatusLog_Printf("Freeing fight data...");
        Fight_Free(ms);
        StatusLog_Printf("OK\n");
    }
    Options_FreeFont();
    Console_Destroy();
    Lua_Close();
    StatusLog_Printf("Freeing system data...");
    if (ms) Motif_Unload(ms);
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Freeing game variables...");
    GameVars_Free();
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Deinitializing input...");
    Input_Shutdown();
    StatusLog_Printf("pad...");
    Joy_CloseAll();
    StatusLog_Printf("keyboard...");
    Keyboard_Release();
    StatusLog_Printf("OK\n");
    TTF_Quit();
    StatusLog_Printf("Removing callbacks...");
    g_ActivationCallback = nullptr;
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Deintializing timer...");
    Timer_Stop();
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Deinitializing graphics...");
    Render_Shutdown();
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Deinitializing BGM...");
    BGMDeinit();
    BGMFreePluginList(musicPlugins);
    StatusLog_Printf("OK\n");
    StatusLog_Printf("Deinitializing sound...");
    Sound_Shutdown();
    StatusLog_Printf("OK\n");
    SDL_Quit();
}

int EngineStart(int argc, char **argv) {
    g_LaunchOptions = (LaunchOptions *)std::malloc(sizeof(LaunchOptions));
    if (!g_LaunchOptions) return 0;
    // The help asked for is all the run does: it writes no status log into the folder it is
    // shown in.
    if (LaunchOptions_Parse(g_LaunchOptions, argc, argv, nullptr) == LAUNCH_HELP) ShowHelpDialog();
    StatusLog_Open();
    StatusLog_Printf("Parsing command line...\n");
    ParseCommandLine(argc, argv);
    StatusLog_Printf("Parse command line OK\n");
    StatusLog_Printf("Initializing...\n");
    EngineInit();
    StatusLog_Printf("Initialize OK\n");

    GameVarsRec *g = GameVars;
    StatusLog_Printf("Set up graphics...");
    if (g->screenBuffer) Render_SelectTarget(g->screenBuffer, 0);
    if (g_Render.Clear) g_Render.Clear(0);
    Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
    StatusLog_Printf("timer...");
    Timer_ResetFPS();
    Timer_SetFrameRate(60);
    g->runStartTick = Timer_Now();
    StatusLog_Printf("OK\n");
    return 1;
}

void EngineStop(void) {
    GameVarsRec *g = GameVars;
    // The run has ended well: its outputs take their places.
    MatchLog_Write(g);
    StatusLog_Printf("Deinitializing...\n");
    ReturnToStartFolder(g);
    EngineDeinit();
    std::free(g_LaunchOptions);
    g_LaunchOptions = nullptr;
    StatusLog_Printf("Successful program termination.\n");
    if (StatusLog_Get()) {
        StatusLog_Printf("\nLog file successfully closed.\n");
        StatusLog_Close();
    }
}

int EngineMain(int argc, char **argv) {
    if (!EngineStart(argc, argv)) return 0;
    GameVarsRec *g = GameVars;
    if (g_LaunchOptions->storyboard[0]) {
        // the storyboard the command line asks for, or the run ends saying why
        LibError_Clear();
        if (!Storyboard_Play(g->motif, g_LaunchOptions->storyboard, g_runMatch)) {
            char why[512];
            std::snprintf(why, sizeof why, "%s", LibError_Text()[0] ? LibError_Text() : "it does not load");
            LibError_Clear();
            ErrorPrintf("Can't play the storyboard %s: %s\n", g_LaunchOptions->storyboard, why);
            Fatal();
        }
    } else {
        if (g->match->quickVersus) StatusLog_Printf("Playing quick VS.\n");
        StatusLog_Printf("\nEntering gameflow loop");
        StatusLog_Printf("\n");
        RunGameflow(g_runMatch);
        Gameflow_Free();
        StatusLog_Printf("Returned from gameflow loop");
        StatusLog_Printf("\n");
    }
    EngineStop();
    return 0;
}
