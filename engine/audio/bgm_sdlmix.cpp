// Built-in music subsystem "sdlmix": tracker modules and MIDI played by
// SDL_mixer's own music player (self-playing mode), read through the host's
// stream for as long as the music lives. One instance at a time.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/bgm.h"
#include "engine/audio/streamrw.h"
#include "engine/support/log.h"
#include "engine/support/soundkind.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"

namespace {

// Plays tracker modules and MIDI files through SDL_mixer's single music channel and hands the host
// a function table to drive it. Init keeps the host's records and the volume per file type; Create
// makes the one live instance, which the end-of-music hook finds through a global. Open checks
// name and content, then loads music that goes on reading from the host's stream, so it must be
// closed before that stream. Play starts the music at once, while Poll only marks a start that the
// next Resume carries out. Volume and mute settings outlast a track and are combined each time
// either changes.
enum { TYPE_OTHER = 0, TYPE_MODULE = 1, TYPE_MIDI = 2, TYPE_WAV = 3, TYPE_MP3 = 4, TYPE_OGG = 5 };

// Codes this subsystem returns; GetErrorString turns them into text, and only SDLMIX_ERR_LOAD can
// carry a reason specific to the file.
enum {
    SDLMIX_OK = 0,
    SDLMIX_ERR_LOOP = 1,
    SDLMIX_ERR_FADE = 2,
    SDLMIX_ERR_NOFILE = 3,
    SDLMIX_ERR_LOAD = 4,
    SDLMIX_OK2 = 5
};

const char *const kModules = "669,amf,apun,dsm,far,gdm,it,imf,mod,med,mtm,okt,s3m,stm,stx,ult,uni,xm";
const char *const kMidi = "mid,midi";
const char *const kExtensions =
    "669,amf,apun,dsm,far,gdm,it,imf,mod,med,mtm,okt,s3m,stm,stx,ult,uni,xm,mid,midi";

struct SdlMixInstance {
    Mix_Music *music;
    SDL_RWops *rw; // what the music is read from: kept open while it lives (WAV and Ogg stream)
    char why[512]; // the reason of the last refusal of open, or empty
    int loop;
    int loopStart;
    int loopEnd;
    int type;
    double volume;
    int muted;
    // Set by Poll and consumed by Play through Resume; while it is set, IsPlaying and IsPaused
    // both report true although SDL_mixer has not started.
    int startPending;
    int ended;
    BGMEndCallback endCallback;
    void *endUser;
};

BGMHostFormat g_Host;
BGMHostHelpers g_Helpers;
// Percentages indexed by the TYPE_ codes; slot 0 is never applied, because ApplyVolume returns
// early for TYPE_OTHER.
double g_TypeVolume[6] = {100, 100, 100, 100, 100, 100};
// The only instance, or null. SDL_mixer's finished hook passes no argument, so MusicFinished has
// to find its instance here.
SdlMixInstance *g_Current = nullptr;

void MusicFinished() {
    SdlMixInstance *m = g_Current;
    if (!m) return;
    m->ended = 1;
    if (m->endCallback) m->endCallback(m->endUser);
}

// Order matters: the hook goes first so that freeing music that still plays is not reported as a
// natural end, then the music, and only then the stream it reads from. Safe to repeat, since the
// pointers are nulled. Volume, mute, loop settings and type stay as they were.
void FreeMusic(SdlMixInstance *m) {
    Mix_HookMusicFinished(nullptr);
    if (m->music) Mix_FreeMusic(m->music);
    m->music = nullptr;
    if (m->rw) SDL_RWclose(m->rw);
    m->rw = nullptr;
    m->startPending = 0;
    m->ended = 0;
}

// Scales track volume and type percentage to SDL_mixer's range of 0 to 128. Track volume 50 with a
// type volume of 100 gives 0.5 * 100 * 1.28 = 64; muting sends 0 but leaves the stored volume for
// the unmute.
void ApplyVolume(SdlMixInstance *m) {
    if (m->type == TYPE_OTHER) return;
    int v = m->muted ? 0 : (int)(m->volume / 100.0 * g_TypeVolume[m->type] * 1.28);
    Mix_VolumeMusic(v);
}

uint32_t GetVersion(void) {
    return BGM_INTERFACE_VERSION;
}
const char *GetExtensions(void) {
    return kExtensions;
}

// Copies both records because they are gone after the call. The settings pointer inside the copy
// is therefore dead later, which is why all lookups happen here.
int Init(const BGMHostFormat *host, const BGMHostHelpers *helpers, BGMGetSettingFn get) {
    if (host) g_Host = *host;
    if (helpers) g_Helpers = *helpers;
    static const char *const keys[6] = {nullptr,     "modvolume", "midivolume",
                                        "wavvolume", "mp3volume", "oggvolume"};
    for (int t = 1; t <= 5; t++) {
        g_TypeVolume[t] = 100;
        const char *text = get && host ? get(host->settings, keys[t]) : nullptr;
        double v;
        // A missing or non-numeric setting leaves the 100 assigned above.
        if (text && sscanf(text, "%lf", &v) == 1) g_TypeVolume[t] = v;
    }
    return 0;
}

int Deinit(void) {
    return 0;
}

void *Create(void) {
    // SDL_mixer has one music channel, so a second instance would fight over it; the old one must
    // be destroyed before another can be created.
    if (g_Current) return nullptr;
    // Zeroed memory is the closed state: no music, no stream, TYPE_OTHER, not muted, volume 0.
    SdlMixInstance *m = static_cast<SdlMixInstance *>(calloc(1, sizeof(SdlMixInstance)));
    if (!m) {
        SetOutOfMemory();
        return nullptr;
    }
    g_Current = m;
    return m;
}

void Destroy(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m) return;
    FreeMusic(m);
    if (g_Current == m) g_Current = nullptr;
    free(m);
}

int IsPlaying(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    return m && m->music && (m->startPending || Mix_PlayingMusic());
}

// Starts the loaded music and clears a postponed start. A looping track passes -1, which repeats
// forever; any other passes 1, which plays it once.
int Play(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m || !m->music) return SDLMIX_ERR_NOFILE;
    ApplyVolume(m);
    m->startPending = 0;
    Mix_PlayMusic(m->music, m->loop ? -1 : 1);
    Mix_HookMusicFinished(MusicFinished);
    m->ended = 0;
    return SDLMIX_OK;
}

int Stop(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    // Unhooked before halting, so a deliberate stop does not reach the end callback. The music
    // stays loaded and Play can start it again.
    Mix_HookMusicFinished(nullptr);
    Mix_HaltMusic();
    if (m) {
        m->startPending = 0;
        m->ended = 0;
    }
    return SDLMIX_OK;
}

int Rewind(void *) {
    Mix_RewindMusic();
    return SDLMIX_OK;
}

int Seek(void *inst, int32_t frame) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m) return SDLMIX_OK;
    // For modules SDL_mixer takes the position as a pattern number, so the value is passed on
    // without dividing by the rate.
    if (m->type == TYPE_MODULE) {
        Mix_SetMusicPosition((double)frame);
    } else if (m->type == TYPE_MP3 && g_Host.rate > 0) {
        Mix_RewindMusic();
        Mix_SetMusicPosition(frame / g_Host.rate);
    } else if (m->type == TYPE_OGG && g_Host.rate > 0) {
        Mix_SetMusicPosition(frame / g_Host.rate);
    }
    return SDLMIX_OK;
}

// Judges by the extension alone, and falls back to the host's function when the helper table has
// no entry. Open may still correct the result from the file's bytes.
int Classify(const char *path) {
    const char *e = g_Helpers.fileExtension ? g_Helpers.fileExtension(path) : BGMHost_FileExtension(path);
    if (!e) return TYPE_OTHER;
    if (BGMExtensionListHas(e, "mp3")) return TYPE_MP3;
    if (BGMExtensionListHas(e, kModules)) return TYPE_MODULE;
    if (BGMExtensionListHas(e, kMidi)) return TYPE_MIDI;
    if (BGMExtensionListHas(e, "wav")) return TYPE_WAV;
    if (BGMExtensionListHas(e, "ogg,vorbis")) return TYPE_OGG;
    return TYPE_OTHER;
}

// Releases the previous file, filters by extension and then by content, and loads. The zeroed
// `out` already means self-playing mode, as BGM_MODE_SELFPLAYING is 0, so nothing more is filled
// in.
int Open(void *inst, const BGMStreamIO *io, const BGMDesc *desc, BGMOutFormat *out) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (out) memset(out, 0, sizeof *out);
    if (!m || !io || !desc) return SDLMIX_ERR_LOAD;
    m->ended = 0;
    // Cleared on each attempt, so a refusal without its own reason gets the general text and not
    // the one from an earlier file.
    m->why[0] = 0;
    FreeMusic(m);
    m->type = Classify(desc->path);
    if (m->type != TYPE_MODULE && m->type != TYPE_MIDI) return SDLMIX_ERR_LOAD;
    // SDL_mixer picks its reader by the bytes, not the name: its own WAV, Ogg, AIFF and FLAC
    // readers are no player of the kit's (a WAV is played as the kit's check reads it), so this
    // subsystem takes modules and MIDI files alone, and says what it was given instead
    const int kind = BGMHost_ContentKind(io);
    // SOUNDKIND_OTHER passes: content that was not recognised is left for SDL_mixer to accept or
    // reject, with the type taken from the extension.
    if (kind != SOUNDKIND_MODULE && kind != SOUNDKIND_MIDI && kind != SOUNDKIND_OTHER) {
        snprintf(m->why, sizeof m->why, "it holds %s, not a tracker module or MIDI file (sdlmix plays those)",
                 SoundKind_Name(kind));
        return SDLMIX_ERR_LOAD;
    }
    // Content outranks the name here: a module named "x.mid" becomes TYPE_MODULE and so gets the
    // module volume.
    if (kind == SOUNDKIND_MIDI) m->type = TYPE_MIDI;
    if (kind == SOUNDKIND_MODULE) m->type = TYPE_MODULE;
    // Being built in, this subsystem can use the host's Stream directly in place of the callbacks
    // in `io`.
    m->rw = Stream_ToRWops(static_cast<Stream *>(io->user));
    if (!m->rw) return SDLMIX_ERR_LOAD;
    // Drops any older error text, so that the message read after a failed load belongs to this
    // load.
    SDL_ClearError();
    m->music = Mix_LoadMUS_RW(m->rw);
    if (!m->music) {
        const char *e = Mix_GetError();
        snprintf(m->why, sizeof m->why, "SDL_mixer cannot read it as %s: %s",
                 kind == SOUNDKIND_MIDI ? "MIDI" : "a tracker module", e && *e ? e : "no reason given");
        FreeMusic(m);
        return SDLMIX_ERR_LOAD;
    }
    m->loop = desc->loop;
    m->loopStart = desc->loopStart;
    m->loopEnd = desc->loopEnd;
    // On a fresh instance the stored volume is still 0, so the music stays silent until the host
    // calls SetVolume, which it does before play.
    ApplyVolume(m);
    return SDLMIX_OK;
}

int Close(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (m) FreeMusic(m);
    return SDLMIX_OK;
}

double GetVolume(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    return m ? m->volume : 0;
}

int SetVolume(void *inst, double v) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    // Before the first Open the type is TYPE_OTHER and the value is dropped, not remembered.
    if (!m || m->type == TYPE_OTHER) return SDLMIX_OK;
    // Written as a negated test so that NaN also becomes 0, along with negative values.
    if (!(v >= 0)) v = 0;
    if (v > 100) v = 100;
    m->volume = v;
    ApplyVolume(m);
    return SDLMIX_OK;
}

int GetLoop(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    return m ? m->loop : 0;
}

int SetLoop(void *inst, int flag) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m) return SDLMIX_OK;
    // The repeat count was handed over when playback began, so a change is refused while music
    // plays; passing the current value still succeeds.
    if (flag != m->loop && Mix_PlayingMusic()) return SDLMIX_ERR_LOOP;
    m->loop = flag;
    return SDLMIX_OK;
}

int GetLoopPoints(void *inst, int32_t *start, int32_t *end) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m) return SDLMIX_OK;
    if (start) *start = m->loopStart;
    if (end) *end = m->loopEnd;
    return SDLMIX_OK;
}

// The points are only stored for GetLoopPoints; Play passes SDL_mixer nothing but the loop flag.
int SetLoopPoints(void *inst, int32_t start, int32_t end) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m) return SDLMIX_OK;
    m->loopStart = start;
    m->loopEnd = end;
    return SDLMIX_OK;
}

void SetEndCallback(void *inst, BGMEndCallback cb, void *user) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m) return;
    m->endCallback = cb;
    m->endUser = user;
}

// The returned reason lies in the instance's own buffer, so it lasts only until the next Open or
// Destroy.
const char *GetErrorString(void *inst, int code) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (code == SDLMIX_ERR_LOAD && m && m->why[0]) return m->why;
    switch (code) {
    case SDLMIX_OK:
        return "OK";
    case SDLMIX_ERR_LOOP:
        return "Can't change looping while file is playing";
    case SDLMIX_ERR_FADE:
        return "Can't change volume during fade";
    case SDLMIX_ERR_NOFILE:
        return "No music file loaded!";
    case SDLMIX_ERR_LOAD:
        return "Error attempting to load the file.";
    case SDLMIX_OK2:
        return "OK";
    default:
        return nullptr;
    }
}

int Read(void *inst, void *, uint32_t, uint32_t *delivered, int *status) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (delivered) *delivered = 0;
    if (status) *status = m ? m->ended : 0;
    return SDLMIX_OK;
}

int Poll(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    // Does nothing when music is already playing or a start is already pending, so repeated calls
    // are harmless.
    if (m && m->music && !m->startPending && !Mix_PlayingMusic()) m->startPending = 1;
    return SDLMIX_OK;
}

int IsPaused(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (m && m->startPending) return 1;
    return Mix_PausedMusic() ? 1 : 0;
}

int Pause(void *) {
    Mix_PauseMusic();
    return SDLMIX_OK;
}

int Resume(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    // A start postponed by Poll has nothing to resume yet, so it goes through Play, which also
    // applies the volume and installs the hook.
    if (m && m->startPending)
        Play(m);
    else
        Mix_ResumeMusic();
    return SDLMIX_OK;
}

int Mute(void *inst, int flag) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    if (!m) return SDLMIX_OK;
    // Reduced to 0 or 1 so that two different non-zero flags do not count as a change.
    int f = flag != 0;
    if (f != m->muted) {
        m->muted = f;
        ApplyVolume(m);
    }
    return SDLMIX_OK;
}

int GetState(void *inst) {
    SdlMixInstance *m = static_cast<SdlMixInstance *>(inst);
    return m ? m->muted : 0;
}

// The order follows the slots of BGMSubsystem. getFormat may be null because it belongs to decoder
// mode, which Open never selects.
const BGMSubsystem kSdlMix = {
    .getVersion = GetVersion,
    .getExtensions = GetExtensions,
    .init = Init,
    .deinit = Deinit,
    .create = Create,
    .destroy = Destroy,
    .isPlaying = IsPlaying,
    .play = Play,
    .stop = Stop,
    .rewind = Rewind,
    .seek = Seek,
    .open = Open,
    .close = Close,
    .getVolume = GetVolume,
    .setVolume = SetVolume,
    .getLoop = GetLoop,
    .setLoop = SetLoop,
    .getLoopPoints = GetLoopPoints,
    .setLoopPoints = SetLoopPoints,
    .setEndCallback = SetEndCallback,
    .getErrorString = GetErrorString,
    .read = Read,
    .getFormat = nullptr,
    .poll = Poll,
    .isPaused = IsPaused,
    .pause = Pause,
    .resume = Resume,
    .mute = Mute,
    .getState = GetState,
    .reserved = nullptr,
};

} // namespace

// The table is constant and static, so the caller must not free it.
const BGMSubsystem *BGM_SdlMixSubsystem(void) {
    return &kSdlMix;
}
