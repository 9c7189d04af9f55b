// GameVars: the engine's one game-variables record, and the process-wide
// values that live beside it. Allocated zero-filled by start-up, freed by
// GameVars_Free at shutdown or on a fatal error. Each region belongs to the
// module named in its comment, which alone writes it apart from start-up.
// The regions of other modules are records in those modules' headers, held
// here by pointer (allocated with the record, never null while it lives), so
// that this header includes none of them (the scenes' screen, a small record of functions, is held
// by value).
#pragma once
#include <cstdint>

#include "engine/records/modes.h"     // LoopMode
#include "engine/scene/scenescreen.h" // SceneScreen

struct TextRing;
struct SprSet;
struct SlotArray;
struct SprList;
struct Font;
struct AnimObjList;
struct BGMPluginList;
struct InputVars;     // engine/runtime/input/input.h
struct MatchRules;    // engine/records/fight.h
struct ScreenFadeRec; // engine/runtime/loop/fade.h
struct MotifVars;     // engine/runtime/motif/motif.h
struct MatchVars;     // engine/runtime/base/matchvars.h
struct MatchExports;  // engine/match/match.h
struct MatchHost;     // engine/match/matchhost.h

// Session random generator (Park-Miller).
struct SessionRng {
    uint32_t seed;
    uint32_t seedHigh;
    uint64_t state;
    uint64_t modulus;
    uint64_t multiplier;
};

struct GameVarsRec {
    // Directories (start-up).
    char returnDir[512];
    char startDir[512];

    // Start-up facts (start-up).
    int writable;       // the game folder is writable: the character cache writes learned hints
    int sysDataPresent; // the engine's system data is in place: the match layer shows the fight screen

    // Loop and game-flow state: the mode of the loop that runs (or ran last) and whether its
    // screen poses the last match's players (LoopContext::posesPlayers).
    LoopMode loopMode;
    int playersPosed;

    // Engine objects (created by start-up).
    SprSet *screenBuffer;
    SprSet *currentTarget;
    Font *systemFont[2];
    Font *consoleFont;
    AnimObjList *persistAnims;
    SprList *sprLayer1;
    int *palGroups;
    SlotArray *afterImagePool;
    int vretrace;

    // Play state.
    int mixerOpen;
    int musicDisabled;
    int musicHostUp;
    double bgmVolume;
    uint32_t gameTick;
    int paused;
    int frameStepRequest;
    uint32_t timeSeed;
    SessionRng sessionRng;
    // Window-active flag (start-up).
    int windowActive;

    // Configuration values.
    int gameSpeed;
    int drawShadows;
    char language[256];
    int gameWidth, gameHeight;
    double gameWidthF, gameHeightF;
    double centerX, centerY;
    int afterImageMax;
    int layeredSpriteMax;
    int decompBufferKb;
    int explodMax;
    int sysExplodMax;
    int palMax;
    int firstRun;
    int debug;
    int allowDebugMode;
    int allowDebugKeys;
    int speedup;
    char startStage[512];
    int hideDevBanner;
    int showFrameRate; // [Debug] ShowFrameRate: the match's frame-rate text (1 unless set to 0)
    int windowWidth, windowHeight;
    int depth;
    int vretraceSetting;
    int keepAspect;
    int filterIndexed;
    int fullscreen;
    int renderMode;
    int videoFlags;
    int safeMode;
    int noScreenBuffer;
    int stageFit;
    int systemFit;
    int sfxResampleMethod, sfxResampleQuality;
    int bgmResampleMethod, bgmResampleQuality;
    int sampleRate, channels, bitDepth, bufferSize, wavChannels;
    BGMPluginList *musicPlugins; // the music host's plug-in list from [Music]
    int playerCache;
    int precacheEnabled;
    int unloadSystem;
    int pauseOnDefocus;
    int sfxBackgroundMode; // 0 mute, 1 play
    int bgmBackgroundMode; // 0 pause, 1 mute, 2 play
    int bgmBackgroundConfigured;
    float forceStageZoomOut;
    int aiRandomColor;

    // Launch-option copies.
    int launchColor[4];
    int joyOff;
    int speedTest;
    int stressTest;
    int sessionSeedOption;
    int matchLog;
    char matchLogPath[512];

    // Options ([Options] group and the option volumes).
    // The rules a match is played by as the configuration and the options screen set them:
    // life, round time, the team options, the helper and projectile limits, difficulty, the
    // computer's cheat and ramps, the stereo effects, the panning width and the volumes (the
    // match copies the record as it is configured and adds the mode, the input and the sound
    // switch).
    MatchRules *rules;
    int gameSpeedOption;
    int optMasterVolume, optWavVolume, optBgmVolume;
    int optionsLoaded;

    // Frame loop (pause, frame step and frame skipping outlive a loop).
    int frameSkipLimit; // -1 automatic
    int frameSkipCounter;
    int skipDrawing;
    int screenshotRequest;

    // Run statistics and rings.
    int64_t runStartTick;
    int64_t runEndTick;
    int sourceLineFlag;
    TextRing *messageRing;
    int overlayLines;
    TextRing *errorRing;
    int sfxMutedInBackground;
    double stageCoordScale; // stage units across the screen for the camera's offsets (0: the game width)

    // Regions of other modules.
    InputVars *input;     // input configuration and the event ring (input devices)
    ScreenFadeRec *fade;  // screen fade (frame loop)
    MotifVars *motif;     // motif files and screen data (motif loader)
    MatchVars *match;     // the series and the mode of the matches (match)
    MatchHost *matchHost; // what the match module reads of this record (the import table's host)
    // The screen the motif's backgrounds and the storyboards are laid out across (the game
    // screen's size above).
    SceneScreen sceneScreen;
    // The run's count of the display elements read: the motif's and the fight screen's in one
    // sequence (the elements' serials, which find their system explods again).
    int elemSerial;
    // How the runtime drives the match (begin, tick, draw, finish): the match's own table
    // (Match_Exports); a test puts one of its own here.
    const MatchExports *matchExports;
};

extern GameVarsRec *GameVars;

// Process-wide values beside GameVars.
extern char g_FontsFolder[512];
extern char *g_FontsFolderPtr; // null while the fonts folder is unknown

uint32_t GetGameTick(void);
// 1 while the loop that runs is a screen after a match that poses its players (continue, result,
// win: the screens' table says which).
int InPostMatchScreen(void);

uint32_t SessionRng_Seed(uint32_t seed);
uint32_t SessionRng_Next(void);
