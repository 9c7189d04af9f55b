// Engine configuration file: reading at start-up, options load and save.
#include "engine/runtime/config/config.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/bgm.h"
#include "engine/audio/sndload.h"
#include "engine/records/fight.h"
#include "engine/audio/sound.h"
#include "engine/graphics/sprarchive.h"
#include "engine/runtime/input/input.h"
#include "engine/support/log.h"
#include "engine/support/pcm.h"
#include "engine/support/platform.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/motif/motif.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// Key names of a KeySet, indexed by slot. Slot 0 has no name, so KeySet_Read and KeySet_Write run
// from 1 to 11. The order is the slot numbering itself: moving an entry would attach the keys
// already in users' files to other slots.
static const char *const kKeyNames[12] = {
    nullptr, "Jump", "Right", "Crouch", "Left", "A", "B", "C", "X", "Y", "Z", "Start",
};

// Two-letter language code of the user's locale (LC_ALL, LC_MESSAGES, LANG),
// as in "de_DE.UTF-8"; 0 for the "C" and "POSIX" locales or none at all.
int SystemLanguage(char out[3]) {
    static const char *const vars[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char *var : vars) {
        const char *v = std::getenv(var);
        // An unset or empty variable passes the question on to the next one. The first variable
        // with a value decides alone, even when that value names no usable language.
        if (!v || !*v) continue;
        // The prefix test also catches forms such as "C.UTF-8", which would otherwise go on to the
        // letter tests below.
        if (std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0 || std::strncmp(v, "C.", 2) == 0)
            return 0;
        int a = ToLowerAscii((unsigned char)v[0]), b = ToLowerAscii((unsigned char)v[1]);
        if (a < 'a' || a > 'z' || b < 'a' || b > 'z') return 0;
        // The code must be exactly two letters, followed by the end or a separator. "de", "de_DE"
        // and "de@euro" give "de", while "deu" is refused because its third character is a letter.
        if (v[2] && v[2] != '_' && v[2] != '.' && v[2] != '@' && v[2] != '-') return 0;
        out[0] = (char)a;
        out[1] = (char)b;
        out[2] = '\0';
        return 1;
    }
    return 0;
}

// Lets a word setting be recognised by its first letter, whatever its case and even when it is
// quoted. The terminator is not among the skipped characters, so the loop stops inside an empty or
// all-blank string.
int FirstLetterLower(const char *s) {
    while (*s == ' ' || *s == '\t' || *s == '"')
        ++s;
    return ToLowerAscii((unsigned char)*s);
}

int EqualNoCase(const char *a, const char *b) {
    while (*a && *b) {
        if (ToLowerAscii((unsigned char)*a) != ToLowerAscii((unsigned char)*b)) return 0;
        ++a;
        ++b;
    }
    // The loop ends when either string does, so this is true only if both ended together: "open"
    // does not equal "opengl".
    return *a == *b;
}

// Reads an optional number whose result the caller doesn't test. Callers put the default into *out
// first and count on it staying there when the key is absent.
void GetIntIf(TxtParse *tp, const char *key, int *out) {
    TP_GetInt(tp, key, out);
}

// Raises a value to a lower bound without a warning. It is applied before InRange where an absent
// key, read as 0, should quietly become the minimum.
int AtLeast(int v, int low) {
    return v < low ? low : v;
}

// Every number of the file has a range that keeps the engine working. A value outside it is
// held to the nearer end, and the status log says so with the key's name. (The lower bounds
// that the format gives itself, where an absent key and 0 both mean the bound, are applied
// before, without a word.)
int InRange(const char *group, const char *key, int v, int low, int high) {
    if (v >= low && v <= high) return v;
    const int to = v < low ? low : high;
    StatusLog_Message("Warning: [%s] %s %i is out of range (%i to %i), using %i\n", group, key, v, low, high,
                      to);
    return to;
}

// Reads the key when present and holds it to its range.
void GetIntInRange(TxtParse *tp, const char *group, const char *key, int *out, int low, int high) {
    if (TP_GetInt(tp, key, out)) *out = InRange(group, key, *out, low, high);
}

// The same for a real number; one that is no finite number keeps the default.
template <class Real>
Real RealInRange(const char *group, const char *key, Real v, Real def, double low, double high) {
    if (v >= low && v <= high) return v;
    // NaN fails every comparison, so it gets past the range test above and has to be picked out
    // first here. Without isnan it would end up at the high end instead of the default.
    const double to = std::isnan((double)v) ? (double)def : v < low ? low : high;
    StatusLog_Message("Warning: [%s] %s %g is out of range (%g to %g), using %g\n", group, key, (double)v,
                      low, high, to);
    return (Real)to;
}

// Ranges of the numbers that size memory or the window, or feed arithmetic: the largest game
// and window are an 8K screen; the pools stay far below a gigabyte at their largest.
const int kMaxGameWidth = 7680, kMaxGameHeight = 4320;
// Upper ends for the pool sizes that ReadConfigGroup takes from [Config]. kMaxExplods serves both
// explodmax and sysexplodmax.
const int kMaxAfterImages = 256, kMaxLayeredSprites = 65536, kMaxExplods = 4096, kMaxProjectiles = 256;
const int kMaxPlayerPalettes = 256;
const int kMaxWavChannels = 256, kMaxPlayerCache = 64;

// Selects a group that must exist. The reads that follow name only a key, so they depend on the
// group found last. A result of 0 makes the calling reader fail, and with it the whole ReadConfig.
int RequireGroup(TxtParse *tp, const char *name) {
    if (TP_FindGroup(tp, name) < 0) {
        ErrorPrintf("Can't access [%s]\n", name);
        return 0;
    }
    return 1;
}

// A ramp point: a match number (-10000 to 10000) and a difficulty offset (-8 to 8, all a
// level of 1 to 8 can move).
void ReadRamp(TxtParse *tp, const char *keyStart, const char *keyEnd, AIRamp *ramp) {
    const char *const keys[2] = {keyStart, keyEnd};
    int *const at[2] = {&ramp->start, &ramp->end};
    int *const offset[2] = {&ramp->startOffset, &ramp->endOffset};
    for (int k = 0; k < 2; ++k) {
        int a = 0, b = 0;
        // A point counts only when both numbers are read. With one number or none, match and
        // offset both become 0, so half a point is never kept.
        if (TP_GetTuple(tp, keys[k], "%i,%i", &a, &b) == 2) {
            *at[k] = InRange("Arcade", keys[k], a, -10000, 10000);
            *offset[k] = InRange("Arcade", keys[k], b, -8, 8);
        } else {
            *at[k] = *offset[k] = 0;
        }
    }
}

// Turns 0, the file's way of writing an unbound key, into the marker the input code uses for the
// device. It covers slots 1 to 12, one more than KeySet_Read fills, and leaves slot 0 alone.
// Running it twice changes nothing as long as the marker is not 0.
void FillNone(KeySet set, int none) {
    for (int s = 1; s <= 12; ++s)
        if (set[s] == 0) set[s] = none;
}

// Binds only the four directions and marks the remaining slots up to 12 as unbound. ReadInput
// calls it before KeySet_Read, so these directions hold for keys the joystick group does not give.
void SetJoystickDefaults(KeySet set) {
    for (int s = 0; s < KEYSET_SLOTS; ++s)
        set[s] = 0;
    set[1] = 1; // Jump: vertical axis up
    set[2] = 4; // Right
    set[3] = 2; // Crouch
    set[4] = 3; // Left
    FillNone(set, KEY_NONE_JOYSTICK);
}

// Reads [Rules]. The gametype is required and judged by its first letter, 'm' giving 1 and 'v'
// giving 0. The multipliers are optional.
int ReadRules(TxtParse *tp, GameVarsRec *g) {
    if (!RequireGroup(tp, "Rules")) return 0;
    char type[256];
    if (!TP_GetString(tp, "gametype", type, sizeof type)) {
        ErrorPrintf("Can't get gametype.\n");
        return 0;
    }
    int c = FirstLetterLower(type);
    if (c == 'm')
        g->rules->gameType = 1;
    else if (c == 'v')
        g->rules->gameType = 0;
    else {
        ErrorPrintf("Invalid gametype: %s\n", type);
        return 0;
    }
    g->rules->attackLifeToPowerMul = 3.0f;
    g->rules->getHitLifeToPowerMul = 2.0f;
    g->rules->superTargetDefenceMul = 1.0f;
    const struct {
        const char *key;
        float *value;
        float def;
    } muls[] = {{"default.attack.lifetopowermul", &g->rules->attackLifeToPowerMul, 3.0f},
                {"default.gethit.lifetopowermul", &g->rules->getHitLifeToPowerMul, 2.0f},
                {"super.targetdefencemul", &g->rules->superTargetDefenceMul, 1.0f}};
    // Each multiplier already holds its default, so an absent key leaves it alone. The default is
    // repeated in the table because RealInRange needs it for a value that is not a number, after
    // the read has overwritten the field.
    for (const auto &m : muls)
        if (TP_GetFloat(tp, m.key, m.value))
            *m.value = RealInRange("Rules", m.key, *m.value, m.def, 0.0, 1000.0);
    return 1;
}

// Reads [Config] and must run before ReadVideo, which takes the game size set here as the default
// window size. It also settles the language, asking the system locale when the file leaves it
// empty and falling back to "en".
int ReadConfigGroup(TxtParse *tp, GameVarsRec *g) {
    if (!RequireGroup(tp, "Config")) return 0;
    g->gameSpeed = 60;
    g->drawShadows = 1;
    GetIntInRange(tp, "Config", "gamespeed", &g->gameSpeed, 1, 1000);
    GetIntIf(tp, "drawshadows", &g->drawShadows);

    char language[256] = "";
    GetRequiredString(tp, sizeof language, "language", language);
    if (!language[0]) {
        char detected[3] = "";
        if (SystemLanguage(detected)) {
            StatusLog_Printf("Autodetected system language. ");
            std::snprintf(language, sizeof language, "%s", detected);
        } else {
            StatusLog_Printf("Unable to detect system language. ");
            std::snprintf(language, sizeof language, "en");
        }
    }
    StatusLog_Printf("Setting language \"%s\".\n", language);
    std::snprintf(g->language, sizeof g->language, "%s", language);
    SetEngineLanguage(language);

    g->gameWidth = 640;
    g->gameHeight = 480;
    GetIntInRange(tp, "Config", "gamewidth", &g->gameWidth, 320, kMaxGameWidth);
    GetIntInRange(tp, "Config", "gameheight", &g->gameHeight, 240, kMaxGameHeight);
    // The floating-point copies and the centre are derived from the size after it has been held to
    // its range. They must be worked out again if the width or height is ever changed.
    g->gameWidthF = g->gameWidth;
    g->gameHeightF = g->gameHeight;
    // This is the middle of the pixel indices 0 to width - 1, not half the width: 640 gives 319.5.
    // Dividing by 2.0 keeps the half.
    g->centerX = (g->gameWidth - 1) / 2.0;
    g->centerY = (g->gameHeight - 1) / 2.0;

    int v;
    // v is set back to 0 before each pool size, because an absent key would otherwise inherit the
    // number read before it. AtLeast then lifts small values silently, and InRange warns only
    // about the upper end: explodmax absent gives 8 without a word, 5000 gives 4096 with a
    // warning.
    v = 0;
    GetIntIf(tp, "afterimagemax", &v);
    g->afterImageMax = InRange("Config", "afterimagemax", AtLeast(v, 1), 1, kMaxAfterImages);
    v = 0;
    GetIntIf(tp, "layeredspritemax", &v);
    g->layeredSpriteMax = InRange("Config", "layeredspritemax", AtLeast(v, 32), 32, kMaxLayeredSprites);
    v = 0;
    // Refused when the pool is made if above CONFIG_MAX_DECOMP_KB.
    GetIntIf(tp, "spritedecompressionbuffersize", &v);
    g->decompBufferKb = AtLeast(v, 128);
    v = 0;
    GetIntIf(tp, "explodmax", &v);
    g->explodMax = InRange("Config", "explodmax", AtLeast(v, 8), 8, kMaxExplods);
    v = 0;
    GetIntIf(tp, "sysexplodmax", &v);
    g->sysExplodMax = InRange("Config", "sysexplodmax", AtLeast(v, 8), 8, kMaxExplods);
    v = 0;
    GetIntIf(tp, "helpermax", &v);
    // Held to 4 to 56 without a warning at either end, unlike the sizes around it.
    g->rules->helperMax = v < 4 ? 4 : (v > 56 ? 56 : v);
    v = 0;
    GetIntIf(tp, "playerprojectilemax", &v);
    g->rules->projectileMax = InRange("Config", "playerprojectilemax", AtLeast(v, 5), 5, kMaxProjectiles);
    v = 0;
    GetIntIf(tp, "playerpalmax", &v);
    g->palMax = InRange("Config", "playerpalmax", AtLeast(v, 12), 12, kMaxPlayerPalettes);
    g->firstRun = 0;
    GetIntIf(tp, "firstrun", &g->firstRun);
    return 1;
}

// Reads the optional [Debug] group. All its fields are set before the group is looked for, so a
// file without it leaves debugging off and the frame rate display on.
void ReadDebug(TxtParse *tp, GameVarsRec *g) {
    g->debug = g->allowDebugMode = g->allowDebugKeys = g->speedup = g->hideDevBanner = 0;
    g->showFrameRate = 1;
    g->startStage[0] = '\0';
    if (TP_FindGroup(tp, "Debug") < 0) return;
    GetIntIf(tp, "allowdebugmode", &g->allowDebugMode);
    GetIntIf(tp, "debug", &g->debug);
    // debug implies allowDebugMode, even when the file sets allowdebugmode to 0. This has to come
    // after both keys are read.
    if (g->debug) g->allowDebugMode = 1;
    GetIntIf(tp, "allowdebugkeys", &g->allowDebugKeys);
    GetIntIf(tp, "speedup", &g->speedup);
    TP_GetString(tp, "startstage", g->startStage, sizeof g->startStage);
    GetIntIf(tp, "HideDevelopmentBuildBanner", &g->hideDevBanner);
    GetIntIf(tp, "ShowFrameRate", &g->showFrameRate);
}

// Reads [Video]. The order matters: the render mode decides whether safemode is read at all, and
// mode and safe mode then override fit, depth and flag settings taken from the file. In
// videoFlags, 2 stands for fullscreen, 4 for a blitmode beginning with 'p', and 16 for resizable.
int ReadVideo(TxtParse *tp, GameVarsRec *g) {
    if (!RequireGroup(tp, "Video")) return 0;
    g->videoFlags = 0;
    g->windowWidth = g->gameWidth;
    g->windowHeight = g->gameHeight;
    g->depth = 0;
    g->vretraceSetting = 0;
    g->stageFit = g->systemFit = 0;
    g->noScreenBuffer = 0;
    g->keepAspect = 1;
    g->filterIndexed = 1;
    // A window of no size takes the game's; a larger one than an 8K screen is held to it.
    const int size[2] = {g->gameWidth, g->gameHeight};
    int *window[2] = {&g->windowWidth, &g->windowHeight};
    const char *const sizeKeys[2] = {"width", "height"};
    const int maxSize[2] = {kMaxGameWidth, kMaxGameHeight};
    for (int i = 0; i < 2; ++i) {
        // Without the key the window keeps the game size assigned above. With a game width of 640,
        // a width of 0 gives 640 with a warning, and 9000 is held to 7680.
        if (!TP_GetInt(tp, sizeKeys[i], window[i])) continue;
        if (*window[i] < 1) {
            StatusLog_Message("Warning: [Video] %s %i is out of range (1 to %i), using %i\n", sizeKeys[i],
                              *window[i], maxSize[i], size[i]);
            *window[i] = size[i];
        }
        *window[i] = InRange("Video", sizeKeys[i], *window[i], 1, maxSize[i]);
    }
    GetIntIf(tp, "depth", &g->depth);
    GetIntIf(tp, "vretrace", &g->vretraceSetting);
    GetIntIf(tp, "keepaspect", &g->keepAspect);
    GetIntIf(tp, "filterindexed", &g->filterIndexed);
    int fullscreen = 0;
    GetIntIf(tp, "fullscreen", &fullscreen);
    g->fullscreen = fullscreen != 0;
    if (fullscreen) g->videoFlags |= 2;

    // The buffer starts with the default word, so an absent rendermode goes through the same
    // comparisons as a written one. An unknown word fails the start-up reading instead of falling
    // back.
    char text[256] = "system";
    TP_GetString(tp, "rendermode", text, sizeof text);
    if (EqualNoCase(text, "system"))
        g->renderMode = 0;
    else if (EqualNoCase(text, "openglscreen"))
        g->renderMode = 1;
    else if (EqualNoCase(text, "opengl"))
        g->renderMode = 2;
    else if (EqualNoCase(text, "directx"))
        g->renderMode = 0; // the software mode; the video driver stays SDL's choice
    else {
        ErrorPrintf("Invalid RenderMode: %s\n", text);
        return 0;
    }
    g->safeMode = 0;
    // Only mode 2 reads safemode; in the other modes it stays 0, so the safe-mode block at the end
    // does nothing.
    if (g->renderMode == 2) GetIntIf(tp, "safemode", &g->safeMode);

    char blit[256] = "normal";
    TP_GetString(tp, "blitmode", blit, sizeof blit);
    int b = FirstLetterLower(blit);
    if (b == 'p')
        g->videoFlags |= 4;
    else if (b != 'n') {
        ErrorPrintf("Invalid BlitMode: %s\n", blit);
        return 0;
    }
    int resizable = 0;
    GetIntIf(tp, "resizable", &resizable);
    if (resizable) g->videoFlags |= 16;
    GetIntIf(tp, "stagefit", &g->stageFit);
    GetIntIf(tp, "systemfit", &g->systemFit);

    // Modes 0 and 1 run at depth 16 with both fits switched off. Mode 2 runs at depth 32 and sets
    // flag 4 whatever blitmode said. This must follow the reading of those keys, or the file's
    // values would win.
    if (g->renderMode == 0 || g->renderMode == 1) {
        g->depth = 16;
        g->stageFit = 0;
        g->systemFit = 0;
    } else {
        g->videoFlags |= 4;
        g->depth = 32;
    }
    // Safe mode takes back the resizable flag and both fits, so it has to come after every place
    // that sets them.
    if (g->safeMode) {
        g->videoFlags &= ~16;
        g->stageFit = 0;
        g->systemFit = 0;
        if (g->renderMode == 2) g->noScreenBuffer = 1;
    }
    return 1;
}

// Returns 0 only for the word "SDL" in any case. An absent key or any other word gives 1, the
// method for which ReadSound goes on to read a quality.
int ResampleMethod(TxtParse *tp, const char *key) {
    char text[256];
    if (TP_GetString(tp, key, text, sizeof text) && EqualNoCase(text, "SDL")) return 0;
    return 1;
}

// Reads [Sound]. Numbers out of range are corrected with a warning and do not fail the reading;
// only a missing group does. The three volumes are percentages from 0 to 100, from which
// Options_Load later derives the whole numbers of the options.
int ReadSound(TxtParse *tp, GameVarsRec *g) {
    if (!RequireGroup(tp, "Sound")) return 0;
    g->rules->soundOn = 1;
    g->rules->stereoEffects = 1;
    g->rules->panningWidth = 160;
    GetIntIf(tp, "sound", &g->rules->soundOn);
    GetIntIf(tp, "stereoeffects", &g->rules->stereoEffects);
    GetIntInRange(tp, "Sound", "panningwidth", &g->rules->panningWidth, 0, 100000);
    int reverse = 0;
    // The sign is set only when the key is present. Without it Sound keeps the sign it already
    // has.
    if (TP_GetInt(tp, "reversestereo", &reverse)) Sound_SetStereoSign(reverse ? -1 : 1);
    g->sfxResampleMethod = ResampleMethod(tp, "SFXResampleMethod");
    // the defaults are the conversion the character editor plays a sound with (engine/support/pcm.h)
    g->sfxResampleQuality = PCM_SFX_DEFAULT_QUALITY;
    if (g->sfxResampleMethod == 1)
        TP_GetIntDef(tp, "SFXResampleQuality", &g->sfxResampleQuality, PCM_SFX_DEFAULT_QUALITY);
    g->bgmResampleMethod = ResampleMethod(tp, "BGMResampleMethod");
    g->bgmResampleQuality = 0;
    if (g->bgmResampleMethod == 1) TP_GetIntDef(tp, "BGMResampleQuality", &g->bgmResampleQuality, 0);
    TP_GetDoubleDef(100.0, tp, "mastervolume", &g->rules->masterVolume);
    TP_GetDoubleDef(100.0, tp, "wavvolume", &g->rules->sfxVolume);
    TP_GetDoubleDef(100.0, tp, "bgmvolume", &g->bgmVolume);
    g->rules->masterVolume = RealInRange("Sound", "mastervolume", g->rules->masterVolume, 100.0, 0.0, 100.0);
    g->rules->sfxVolume = RealInRange("Sound", "wavvolume", g->rules->sfxVolume, 100.0, 0.0, 100.0);
    g->bgmVolume = RealInRange("Sound", "bgmvolume", g->bgmVolume, 100.0, 0.0, 100.0);
    TP_GetIntDef(tp, "samplerate", &g->sampleRate, 44100);
    g->sampleRate = InRange("Sound", "samplerate", g->sampleRate, 8000, 192000);
    TP_GetIntDef(tp, "channels", &g->channels, 2);
    g->channels = InRange("Sound", "channels", g->channels, 1, 2);
    TP_GetIntDef(tp, "bitdepth", &g->bitDepth, 16);
    // Only two separate values are valid, so a range check would not do: 12 lies between them and
    // must still become 16.
    if (g->bitDepth != 8 && g->bitDepth != 16) {
        StatusLog_Message("Warning: [Sound] bitdepth %i is neither 8 nor 16, using 16\n", g->bitDepth);
        g->bitDepth = 16;
    }
    TP_GetIntDef(tp, "buffersize", &g->bufferSize, PCM_SFX_DEFAULT_BLOCK_EXPONENT);
    g->bufferSize = InRange("Sound", "buffersize", g->bufferSize, 8, 15);
    g->wavChannels = 8;
    GetIntInRange(tp, "Sound", "wavchannels", &g->wavChannels, 1, kMaxWavChannels);
    return 1;
}

// Reads [Misc]. It depends on ReadVideo having run, because the render mode can overrule the
// precache setting.
int ReadMisc(TxtParse *tp, GameVarsRec *g) {
    if (!RequireGroup(tp, "Misc")) return 0;
    g->playerCache = g->precacheEnabled = g->unloadSystem = g->pauseOnDefocus = 0;
    g->forceStageZoomOut = 0.0f;
    GetIntInRange(tp, "Misc", "playercache", &g->playerCache, 0, kMaxPlayerCache);
    GetIntIf(tp, "precache", &g->precacheEnabled);
    // Render mode 2 turns precaching off whatever the file says, so this line must stay after the
    // read.
    if (g->renderMode == 2) g->precacheEnabled = 0;
    int buffered = 0;
    if (TP_GetInt(tp, "bufferedread", &buffered)) {
        SFF_SetBufferedRead(buffered);
        Sound_SetBufferedRead(buffered);
    }
    GetIntIf(tp, "unloadsystem", &g->unloadSystem);
    GetIntIf(tp, "pauseondefocus", &g->pauseOnDefocus);
    char text[256];
    g->sfxBackgroundMode = 1;
    if (TP_GetString(tp, "sfxbackgroundmode", text, sizeof text) && EqualNoCase(text, "mute"))
        g->sfxBackgroundMode = 0;
    // The mode is 0 for "pause", 1 for "mute" and 2 for any other word or an absent key. The
    // configured value is stored apart from bgmBackgroundMode, which starts as a copy of it.
    g->bgmBackgroundConfigured = 2;
    if (TP_GetString(tp, "bgmbackgroundmode", text, sizeof text)) {
        if (EqualNoCase(text, "pause"))
            g->bgmBackgroundConfigured = 0;
        else if (EqualNoCase(text, "mute"))
            g->bgmBackgroundConfigured = 1;
    }
    g->bgmBackgroundMode = g->bgmBackgroundConfigured;
    if (TP_GetFloat(tp, "forcestagezoomout", &g->forceStageZoomOut))
        g->forceStageZoomOut =
            RealInRange("Misc", "forcestagezoomout", g->forceStageZoomOut, 0.0f, 0.0, 10.0);
    return 1;
}

// Reads [Arcade]. The index in aiRamps is fixed by position: 0 for arcade, 1 for team and 2 for
// survival.
int ReadArcade(TxtParse *tp, GameVarsRec *g) {
    if (!RequireGroup(tp, "Arcade")) return 0;
    g->aiRandomColor = g->rules->aiCheat = 0;
    GetIntIf(tp, "ai.randomcolor", &g->aiRandomColor);
    GetIntIf(tp, "ai.cheat", &g->rules->aiCheat);
    ReadRamp(tp, "arcade.AIramp.start", "arcade.AIramp.end", &g->rules->aiRamps[0]);
    ReadRamp(tp, "team.AIramp.start", "team.AIramp.end", &g->rules->aiRamps[1]);
    ReadRamp(tp, "survival.AIramp.start", "survival.AIramp.end", &g->rules->aiRamps[2]);
    return 1;
}

// Reads [Input] and then the key groups of both players. It leaves the [Input] group when it
// reaches the key groups, so every plain input key has to be read before the loops.
int ReadInput(TxtParse *tp, GameVarsRec *g) {
    if (!RequireGroup(tp, "Input")) return 0;
    g->input->usesKeyboard[0] = g->input->usesKeyboard[1] = 0;
    g->input->joystickType[0] = g->input->joystickType[1] = 0;
    g->input->psxDelay = g->rules->inputDirMode = g->input->anyKeyUnpauses = 0;
    GetIntIf(tp, "p1.usekeyboard", &g->input->usesKeyboard[0]);
    GetIntIf(tp, "p2.usekeyboard", &g->input->usesKeyboard[1]);
    GetIntIf(tp, "p1.joystick.type", &g->input->joystickType[0]);
    GetIntIf(tp, "p2.joystick.type", &g->input->joystickType[1]);
    g->input->usesJoystick[0] = g->input->joystickType[0] != 0;
    g->input->usesJoystick[1] = g->input->joystickType[1] != 0;
    // Force feedback defaults to on as soon as either player has a joystick type other than 0. The
    // types must therefore be known first; an explicit key still overrides the result.
    g->input->forceFeedback = (g->input->usesJoystick[0] || g->input->usesJoystick[1]) ? 1 : 0;
    GetIntIf(tp, "forcefeedback", &g->input->forceFeedback);
    GetIntIf(tp, "psxdelay", &g->input->psxDelay);
    GetIntIf(tp, "inputdirmode", &g->rules->inputDirMode);
    GetIntIf(tp, "anykeyunpauses", &g->input->anyKeyUnpauses);

    static const char *const kbGroups[2] = {"p1 keys", "p2 keys"};
    static const char *const joyGroups[2] = {"P1 joystick", "P2 joystick"};
    for (int p = 0; p < 2; ++p) {
        std::memset(g->input->keysConfigured[p], 0, sizeof(KeySet));
        // A keyboard player must have a key group, or the reading fails. For a player without the
        // keyboard the group is not read, and the cleared slots all become unbound.
        if (g->input->usesKeyboard[p] && !KeySet_Read(kbGroups[p], g->input->keysConfigured[p], tp)) {
            ErrorPrintf("Can't read p%i key config.\n", p + 1);
            return 0;
        }
        FillNone(g->input->keysConfigured[p], KEY_NONE_KEYBOARD);
    }
    for (int p = 0; p < 2; ++p) {
        SetJoystickDefaults(g->input->joyConfigured[p]);
        // The result is ignored on purpose of the rule here: a missing joystick group just leaves
        // the default directions in place.
        KeySet_Read(joyGroups[p], g->input->joyConfigured[p], tp);
        FillNone(g->input->joyConfigured[p], KEY_NONE_JOYSTICK);
        // joyConfigured keeps what the file says even for a player without a joystick, while
        // joyActive is what applies now. Such a player gets the unbound marker in every slot,
        // including slot 0.
        for (int s = 0; s < KEYSET_SLOTS; ++s)
            g->input->joyActive[p][s] =
                g->input->usesJoystick[p] ? g->input->joyConfigured[p][s] : KEY_NONE_JOYSTICK;
    }
    return 1;
}

// Reads every group; the caller frees the parser.
int ReadGroups(TxtParse *tp, GameVarsRec *g) {
    // The groups are read in a fixed order: [Config] before [Video] for the game size, and [Video]
    // before [Misc] for the render mode. The first reader that fails ends the run, leaving
    // GameVars partly filled.
    if (!ReadRules(tp, g)) return 0;
    if (!ReadConfigGroup(tp, g)) return 0;
    ReadDebug(tp, g);
    if (!ReadVideo(tp, g)) return 0;
    if (!ReadSound(tp, g)) return 0;
    // A list from an earlier reading is replaced (start-up reads the file
    // once, before music starts).
    BGMFreePluginList(g->musicPlugins);
    // The pointer is cleared right after the list is freed, because without a [Music] group
    // nothing else would replace it and it would point to freed memory.
    g->musicPlugins = nullptr;
    if (TP_FindGroup(tp, "Music") >= 0) g->musicPlugins = BGMReadPluginList(tp);
    if (!ReadMisc(tp, g)) return 0;
    if (!ReadArcade(tp, g)) return 0;
    if (!ReadInput(tp, g)) return 0;
    return 1;
}

// Writes FirstRun as 0 to the file so that the next start no longer sees it. The field in GameVars
// is untouched and stays set for this run. A failed write is only logged, since start-up can go on
// without it.
void ClearFirstRun(void) {
    TxtParse *tp = TP_OpenForWrite(CONFIG_FILE);
    if (!tp) return;
    if (TP_FindGroup(tp, "Config") >= 0 && TP_SetValue(tp, "FirstRun", "%s", "0") == 1 &&
        !TP_WriteFile(tp, CONFIG_FILE))
        StatusLog_Printf("Can't save %s: %s\n", CONFIG_FILE, Platform_FileError());
    TP_Free(tp);
}

} // namespace

// Collects the settings a character load depends on into a separate record. The two switches are
// brought to 0 or 1, so any nonzero value in GameVars counts the same.
CharLoadSettings Config_CharLoadSettings(const GameVarsRec *g, int seeded) {
    CharLoadSettings s;
    s.gameWidth = g->gameWidthF;
    s.keepRawLines = g->allowDebugMode ? 1 : 0;
    s.seeded = seeded ? 1 : 0;
    s.attackLifeToPowerMul = g->rules->attackLifeToPowerMul;
    s.getHitLifeToPowerMul = g->rules->getHitLifeToPowerMul;
    return s;
}

// Returns 0 when the group is missing, without touching the set. Otherwise slots 1 to 11 are read
// over what the set held, so callers prepare defaults before and run FillNone afterwards.
int KeySet_Read(const char *group, KeySet set, TxtParse *parser) {
    if (TP_FindGroup(parser, group) < 0) return 0;
    for (int s = 1; s <= 11; ++s)
        TP_GetInt(parser, kKeyNames[s], &set[s]);
    return 1;
}

// Writes into the group selected last; the caller must have found the right one. Unbound markers
// have to be turned into 0 beforehand, as Options_Save does.
void KeySet_Write(const KeySet set, TxtParse *parser) {
    for (int s = 1; s <= 11; ++s)
        TP_SetValue(parser, kKeyNames[s], "%i", set[s]);
}

// Reads the whole file into GameVars at start-up and returns 0 on any failure. GameVars and the
// records it points to must exist already.
int ReadConfig(void) {
    GameVarsRec *g = GameVars;
    if (!g) return 0;
    TxtParse *tp = TP_Open(CONFIG_FILE);
    if (!tp) {
        ErrorPrintf("Can't open config file %s: %s\n", CONFIG_FILE, Platform_FileError());
        return 0;
    }
    // The result is kept so that the parser is freed on both paths before returning.
    int ok = ReadGroups(tp, g);
    TP_Free(tp);
    if (!ok) return 0;
    // This comes after the parser is freed, because ClearFirstRun opens the same file again for
    // writing.
    if (g->firstRun) ClearFirstRun();
    TP_SetLanguage(g->language[0] ? g->language : nullptr);
    return 1;
}

// Converts a stored percentage to an option step. Exactly 0 and exactly 100 get the special steps
// -1 and 101; everything else is rounded, so 49.6 becomes 50, and 99.7 becomes 100 rather than
// 101.
int Options_VolumeFromConfig(double volume) {
    if (volume == 0.0) return -1;
    if (volume == 100.0) return 101;
    return (int)std::floor(volume + 0.5);
}

// The inverse of Options_VolumeFromConfig. It adds back the fraction lost in rounding, so an
// untouched option saves the value it came from: old 49.6 shows as 50, and 50 + (49.6 - 50) is
// 49.6 again. Moving the option to 60 gives 59.6. The end steps give exactly 0 and 100.
double Options_VolumeToConfig(int option, double old) {
    if (option == -1) return 0.0;
    if (option == 101) return 100.0;
    return option + (old - std::floor(old + 0.5));
}

// Sets the options without reading the file. The volumes come from the values in GameVars, so
// ReadConfig must have filled those before.
void Options_SetDefaults(void) {
    GameVarsRec *g = GameVars;
    if (!g) return;
    g->rules->difficulty = 4;
    g->rules->lifeOption = 100;
    g->rules->timeOption = 99;
    g->gameSpeedOption = 0;
    g->optMasterVolume = (int)std::floor(g->rules->masterVolume + 0.5);
    g->optWavVolume = (int)std::floor(g->rules->sfxVolume + 0.5);
    g->optBgmVolume = (int)std::floor(g->bgmVolume + 0.5);
}

// Reads the file again for the options and key bindings, then puts the input settings into effect.
// The volumes are not read again here but converted from what ReadConfig stored. A file that can't
// be opened, or a failed remapping, is fatal.
void Options_Load(void) {
    GameVarsRec *g = GameVars;
    if (!g) return;
    TxtParse *tp = TP_Open(CONFIG_FILE);
    if (!tp) FatalErrorf("Error reading %s\n", CONFIG_FILE);

    if (TP_FindGroup(tp, "Options") >= 0) {
        // the ranges of the options screen (Time: -1 for no limit)
        GetIntInRange(tp, "Options", "Difficulty", &g->rules->difficulty, 1, 8);
        GetIntInRange(tp, "Options", "Life", &g->rules->lifeOption, 30, 300);
        GetIntInRange(tp, "Options", "Time", &g->rules->timeOption, -1, 99);
        GetIntInRange(tp, "Options", "GameSpeed", &g->gameSpeedOption, -9, 9);
        char motif[512] = "";
        GetRequiredString(tp, sizeof motif, "motif", motif);
        // An empty motif falls back to the standard one, so SplitPath is given a real path to
        // divide into file and directory.
        if (!motif[0]) std::snprintf(motif, sizeof motif, "data/system.def");
        SplitPath(g->motif->motifFile, g->motif->motifDir, motif);
        GetIntInRange(tp, "Options", "Team.1VS2Life", &g->rules->team1VS2Life, 100, 300);
        GetIntIf(tp, "Team.LoseOnKO", &g->rules->teamLoseOnKO);
    }
    if (TP_FindGroup(tp, "Sound") >= 0) {
        g->optMasterVolume = Options_VolumeFromConfig(g->rules->masterVolume);
        g->optWavVolume = Options_VolumeFromConfig(g->rules->sfxVolume);
        g->optBgmVolume = Options_VolumeFromConfig(g->bgmVolume);
    }
    g->optionsLoaded = 1;
    // A missing key group is tolerated here, and the bindings from before remain. FillNone runs
    // again because the file holds 0 for an unbound key, which may just have overwritten the
    // marker.
    KeySet_Read("p1 keys", g->input->keysConfigured[0], tp);
    KeySet_Read("p2 keys", g->input->keysConfigured[1], tp);
    FillNone(g->input->keysConfigured[0], KEY_NONE_KEYBOARD);
    FillNone(g->input->keysConfigured[1], KEY_NONE_KEYBOARD);
    if (TP_FindGroup(tp, "Input") >= 0) {
        GetIntIf(tp, "p1.joystick.type", &g->input->joystickType[0]);
        GetIntIf(tp, "p2.joystick.type", &g->input->joystickType[1]);
    }
    // Derived again, since the types may just have been read anew. Both must agree before the pads
    // are set up at the end.
    g->input->usesJoystick[0] = g->input->joystickType[0] != 0;
    g->input->usesJoystick[1] = g->input->joystickType[1] != 0;
    KeySet_Read("P1 joystick", g->input->joyConfigured[0], tp);
    KeySet_Read("P2 joystick", g->input->joyConfigured[1], tp);
    FillNone(g->input->joyConfigured[0], KEY_NONE_JOYSTICK);
    FillNone(g->input->joyConfigured[1], KEY_NONE_JOYSTICK);
    TP_Free(tp);
    Input_ReinitPads();
    if (!RemapKeys()) FatalErrorf("Cannot init input\n");
}

// Options_Save's refusal: said in the status log and handed to the caller.
static int SaveRefused(char *why, int size, const char *format, const char *reason) {
    char text[600];
    // format must contain exactly two %s, first for the file name and then for the reason. Longer
    // text is cut to the buffer.
    std::snprintf(text, sizeof text, format, CONFIG_FILE, reason);
    StatusLog_Printf("%s; the options are not saved\n", text);
    if (why && size > 0) std::snprintf(why, (size_t)size, "%s", text);
    return 0;
}

// Updates the existing configuration file with the current options and returns 1 once it is
// written, 0 otherwise. Groups the file lacks are skipped, not created. why may be null; if given,
// it is emptied first and receives the reason for a refused read or write.
int Options_Save(char *why, int size) {
    GameVarsRec *g = GameVars;
    if (why && size > 0) why[0] = 0;
    if (!g) return 0;
    TxtParse *tp = TP_OpenForWrite(CONFIG_FILE);
    if (!tp) return SaveRefused(why, size, "Can't read %s: %s", Platform_FileError());

    if (TP_FindGroup(tp, "Options") >= 0) {
        TP_SetValue(tp, "Difficulty", "%i", g->rules->difficulty);
        TP_SetValue(tp, "Life", "%i", g->rules->lifeOption);
        TP_SetValue(tp, "Time", "%i", g->rules->timeOption);
        TP_SetValue(tp, "GameSpeed", "%i", g->gameSpeedOption);
        TP_SetValue(tp, "Team.1VS2Life", "%i", g->rules->team1VS2Life);
        TP_SetValue(tp, "Team.LoseOnKO", "%i", g->rules->teamLoseOnKO);
    }
    if (TP_FindGroup(tp, "Sound") >= 0) {
        // The music plays at the product of master and music volume, for example 80 * 50 / 100 =
        // 40. It is worked out before and after the change, so BGMSetMasterVolume is called only
        // when the product differs.
        double before = g->rules->masterVolume * g->bgmVolume / 100.0;
        // The old volume is passed in for its fraction, so each field must be converted exactly
        // once before it is written below.
        g->rules->masterVolume = Options_VolumeToConfig(g->optMasterVolume, g->rules->masterVolume);
        g->rules->sfxVolume = Options_VolumeToConfig(g->optWavVolume, g->rules->sfxVolume);
        g->bgmVolume = Options_VolumeToConfig(g->optBgmVolume, g->bgmVolume);
        double after = g->rules->masterVolume * g->bgmVolume / 100.0;
        if (after != before) BGMSetMasterVolume(after);
        TP_SetValue(tp, "MasterVolume", "%g", g->rules->masterVolume);
        TP_SetValue(tp, "WavVolume", "%g", g->rules->sfxVolume);
        TP_SetValue(tp, "BGMVolume", "%g", g->bgmVolume);
    }
    if (TP_FindGroup(tp, "Input") >= 0) {
        TP_SetValue(tp, "p1.joystick.type", "%i", g->input->joystickType[0]);
        TP_SetValue(tp, "p2.joystick.type", "%i", g->input->joystickType[1]);
    }
    static const char *const groups[4] = {"p1 keys", "p2 keys", "p1 joystick", "p2 joystick"};
    for (int i = 0; i < 4; ++i) {
        if (TP_FindGroup(tp, groups[i]) < 0) continue;
        const int *src = i < 2 ? g->input->keysConfigured[i] : g->input->joyConfigured[i - 2];
        int none = i < 2 ? KEY_NONE_KEYBOARD : KEY_NONE_JOYSTICK;
        // The bindings are translated into a copy, with the unbound marker written as 0. Changing
        // the live set instead would leave the running game with 0 where it expects the marker.
        KeySet out;
        for (int s = 0; s < KEYSET_SLOTS; ++s)
            out[s] = src[s] == none ? 0 : src[s];
        KeySet_Write(out, tp);
    }
    int written = TP_WriteFile(tp, CONFIG_FILE);
    TP_Free(tp);
    if (!written) return SaveRefused(why, size, "Can't write %s: %s", Platform_FileError());
    return 1;
}
