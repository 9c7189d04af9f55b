// Background-music host: the registry of music subsystems read from the
// [Music] group of the configuration, the settings handed to them, the host
// helpers, track descriptions read from definition files, and the game-side
// calls. The game-side calls never touch a subsystem: each one queues a
// time-stamped command for the music worker thread (engine/audio/bgmthread.h).
//
// Every call of this header runs on the main thread. Until BGMInit has
// succeeded (no [Music] group, sound off, failed start-up) the queuing calls
// do nothing.
#ifndef TK_ENGINE_AUDIO_BGM_H
#define TK_ENGINE_AUDIO_BGM_H

#include <cstdint>

#include "engine/audio/bgm_plugin.h"

struct TxtParse;
struct Stream;
struct GrowArray;

// ---- Settings ---------------------------------------------------------------

// Key = value texts of one subsystem (keys compare exactly, with case).
struct BGMSettings {
    GrowArray *keys;   // of char*, owned
    GrowArray *values; // of char*, owned
};

// Empty settings (capacity 8 each), or null (out of memory).
BGMSettings *BGMSettings_Create(void);
// Stores copies; an existing key gets the new value. 1, or 0 (out of memory).
int BGMSettings_Set(BGMSettings *settings, const char *key, const char *value);
// The value of key, or null. Has the shape of the settings lookup given to init.
const char *BGMSettings_Get(void *settings, const char *key);
// Frees every text and the record; null is accepted.
void BGMSettings_Clear(BGMSettings *settings);

// ---- Plug-in list -------------------------------------------------------------

// One "plugin" line of [Music] and the lines that follow it.
struct BGMPluginEntry {
    char *name;            // owned
    char *library;         // owned, or null
    char *extensions;      // owned override, or null; after registration the list in use
    BGMSettings *settings; // null after registration
};

// The list: a growable array of BGMPluginEntry* (first capacity 8).
struct BGMPluginList {
    GrowArray *entries;
};

// Reads the current group of the parser (the caller has selected [Music]).
// The list (possibly empty), or null when memory runs out (nothing is kept).
BGMPluginList *BGMReadPluginList(TxtParse *parser);
// Frees names, paths, extension texts, settings and the list; null is accepted.
void BGMFreePluginList(BGMPluginList *list);

// ---- Start-up and shutdown ----------------------------------------------------

// Resampling methods of [Sound] "BGMResampleMethod".
enum { BGM_RESAMPLE_SDL = 0, BGM_RESAMPLE_LIBRESAMPLE = 1 };

// The function that stamps commands: the game tick counter. Set it before
// BGMInit; without one every command carries the stamp 0.
void BGMSetTimeSource(uint32_t (*tick)(void));

// Starts music: registers the subsystems of the list (built-in "sdlmix" and
// "mpg123", or libraries), initialises each with its settings (the entries'
// settings are freed), makes the music resampler for the mixer's format
// (g_SoundMixer must be open) and starts the worker thread. `volume` is the
// initial master music volume (mastervolume x bgmvolume / 100).
// 1 when music runs or when there is no list; 0 on failure (a subsystem's init
// failed, method 0 or unknown, no resampler, or the worker thread could not
// start), after which music stays off and every call does nothing.
int BGMInit(BGMPluginList *list, int resampleMethod, int resampleQuality, double volume);
// Stops the worker, de-initialises every subsystem, frees the registry and the
// resampler. Plug-in libraries stay loaded. Nothing when music never started.
void BGMDeinit(void);
// 1 while music runs (BGMInit succeeded and BGMDeinit was not called).
int BGMIsRunning(void);

// ---- Registry -------------------------------------------------------------------

// 1 registered; 0 when already registered, version below 1.0.0.0, or no memory.
int BGMRegisterSubsystem(const BGMSubsystem *subsystem);
// The first registered subsystem whose extension list holds the path's
// extension (two characters or more), or null.
const BGMSubsystem *BGMFindSubsystem(const char *path);
// 1 when the comma-separated list holds the extension as a whole item
// (the extension is compared in lower case; every occurrence is tested).
int BGMExtensionListHas(const char *extension, const char *list);

// The built-in subsystems.
const BGMSubsystem *BGM_SdlMixSubsystem(void);
const BGMSubsystem *BGM_Mpg123Subsystem(void);

// ---- Host helpers ----------------------------------------------------------------

// The extension of a path (see BGMHostHelpers.fileExtension).
const char *BGMHost_FileExtension(const char *path);
// Loop flag, loop start and loop end of the descriptor.
void BGMHost_LoopInfo(const BGMDesc *desc, BGMLoopInfo *out);
// The stream record over an open engine stream (read, seek, tell, end-of-file).
void BGMHost_StreamIO(Stream *stream, BGMStreamIO *out);

// The kind of the file the record reads (SOUNDKIND_* of engine/support/soundkind.h, the kit's one
// identification), from its first SOUNDKIND_HEAD_BYTES bytes; the record stands at the file's
// start afterwards. The built-in subsystems play only the kinds they are made for and name the
// kind of a file they refuse (SoundKind_Name).
int BGMHost_ContentKind(const BGMStreamIO *io);

// ---- Track descriptions ------------------------------------------------------------

// An empty descriptor with the defaults: no path, volume 100, loop 1, no loop points.
void BGMDesc_Clear(BGMDesc *desc);
const char *BGMDesc_Path(const BGMDesc *desc);
// Reads "<prefix>", "<prefix>.volume", "<prefix>.loop", "<prefix>.loopstart" and
// "<prefix>.loopend" from the current group. 1 when a path was found.
int BGMReadDesc(TxtParse *parser, const char *prefix, BGMDesc *desc);
// The same from five named keys (the optional keys may be null).
int BGMReadDescKeys(const char *pathKey, BGMDesc *desc, TxtParse *parser, const char *volumeKey,
                    const char *loopKey, const char *loopStartKey, const char *loopEndKey);

// ---- Game-side calls (each queues one command) ----------------------------------------

// Pause reasons: the game's pause and the window-focus pause.
enum { BGM_REASON_GAME = 1, BGM_REASON_FOCUS = 4 };

// Background modes: what music does when the window loses focus.
enum { BGM_BACKGROUND_PAUSE = 0, BGM_BACKGROUND_MUTE = 1, BGM_BACKGROUND_PLAY = 2 };

// Load the track without starting it (command 0); always 1.
int BGMLoad(const BGMDesc *desc);
// Load the track unless the same one plays, then start it (command 1); always 1.
int BGMLoadAndStart(const BGMDesc *desc);
void BGMUnload(void);
void BGMPause(void);
void BGMResume(void);
// Start the loaded track held paused, so that its buffer fills (command 6).
void BGMPrebuffer(void);
// Pause and resume with a lasting reason (window focus).
void BGMPauseReason(int reasonMask);
void BGMResumeReason(int reasonMask);
void BGMQueueMute(int flag);
// Track volume 0..100, or -1 for the track's own volume.
void BGMSetVolume(double volume);
// Sets the master music volume and re-applies the track's volume.
void BGMSetMasterVolume(double volume);
double BGMGetMasterVolume(void);
// volume x master / 100; 0 for negative volumes.
double BGMScaleVolume(double volume);

// ---- Queries (each takes the music mutex briefly) ---------------------------------------

// 1 when the current track has any pause reason; 0 when music is off.
int BGMIsPaused(void);
// The current track's pause reasons (0 when music is off).
int BGMCurrentPauseReason(void);
// The mute state of the worker (0 when music is off).
int BGMIsMuted(void);
// Waits at most `ms` milliseconds until the worker has run every command queued so far (what it
// logs of them, such as a track it cannot play, is then in the status log). 1 when it has, or
// when music is off; 0 when the time ran out.
int BGMWaitForWorker(int ms);

// The background mode (BGM_BACKGROUND_*), used by the window-focus handling.
void BGMSetBackgroundMode(int mode);

// The music mutex, for a caller that reads a state and queues a command as
// one step (the window-focus handling). It is recursive: the queuing calls
// may be made while it is held. Never hold it across a wait.
void BGM_Lock(void);
void BGM_Unlock(void);

#endif
