// GameVars: the engine's one game-variables record, and the process-wide
// values that live beside it. Allocated zero-filled by start-up, freed by
// GameVars_Free at shutdown or on a fatal error. Each region belongs to the
// module named in its comment, which alone writes it apart from start-up.
#pragma once
#include <cstdint>

struct TextRing;
struct SprSet;
struct SlotArray;
struct SprList;
struct Font;
struct SDL_mutex;
struct AnimObjList;
struct BGMPluginList;

// Thirteen-slot key set: 1 Jump, 2 Right, 3 Crouch, 4 Left, 5 A, 6 B, 7 C,
// 8 X, 9 Y, 10 Z, 11 Start, 12 spare; slot 0 unused.
enum { KEYSET_SLOTS = 13, KEY_NONE_KEYBOARD = 512, KEY_NONE_JOYSTICK = 128 };
typedef int KeySet[KEYSET_SLOTS];

// The frame's ring of input events (32 entries).
struct KeyEventRing {
    int *entries;
    int first; // oldest event
    int next;  // where the next event goes
    int capacity;
    int count; // events held (at most capacity)
};

// Session random generator (Park-Miller).
struct SessionRng {
    uint32_t seed;
    uint32_t seedHigh;
    uint64_t state;
    uint64_t modulus;
    uint64_t multiplier;
};

// Screen fade stepped and drawn by the frame loop.
struct ScreenFadeRec {
    int kind;  // 0 none, 1 palette fade, 2 closing bars
    int value; // 256 when idle
    int fadeOut;
    int duration;
    int band;
    int frame;
    float progress;
};

struct GameVarsRec {
    // Directories (start-up).
    char returnDir[512];
    char startDir[512];

    // Start-up facts (start-up; read by the loaders).
    int writable;
    uint32_t versionCodes[3];

    // Select, roster and title data (screens).
    void *selectBuffer;
    double stageCoordScale;
    int continueFlag;  // read by the continue screen, starts at 1
    int selectLoop[2]; // start at 1 and 2
    int playMode;

    // Character information and pre-cache block (characters).
    void *charInfo;
    void *charInfoCompanion;
    struct {
        int threadExists;
        SDL_mutex *mutex;
        int busy;
        int stopRequest;
    } precache;

    // Motif screen data (motif loader writes; game flow reads).
    char logoStoryboard[512];
    char introStoryboard[512];
    char continueStoryboard[512];
    int continueStoryboardEnabled;
    char gameOverStoryboard[512];
    int gameOverEnabled;
    char defaultEnding[512];
    int defaultEndingEnabled;
    char endCredits[512];
    int endCreditsEnabled;
    int introPlayed;
    int continueScreenEnabled;
    int resultScreenEnabled;
    int winScreenEnabled;
    int victoryScreenEnabled;

    // Loop and game-flow state.
    int loopMode;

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

    // System explod lists (characters).
    void *sysExplods;
    int sysDataPresent;

    // Motif (motif loader).
    char motifFile[512];
    char motifDir[512];
    double motifLocalW;
    double motifLocalH;

    // Play state.
    int soundEnabled;
    int mixerOpen;
    int musicDisabled;
    int musicHostUp;
    double masterVolume;
    double wavVolume;
    double bgmVolume;
    uint32_t gameTick;
    int paused;
    int frameStepRequest;
    uint32_t timeSeed;
    SessionRng sessionRng;
    double cameraX, cameraY;
    double cameraFactorX, cameraFactorY;
    double cameraExtra;
    double cameraZoom;
    int cameraOffsetX, cameraOffsetY;
    // Rules.
    int gameType;
    float attackLifeToPowerMul;
    float getHitLifeToPowerMul;
    float superTargetDefenceMul;

    // Input configuration (input devices; read from the configuration).
    KeySet keysConfigured[2];
    KeySet keysDefault[2];
    KeySet joyConfigured[2];
    KeySet joyActive[2];
    int usesKeyboard[2];
    int usesJoystick[2];
    int joystickType[2];
    int forceFeedback;
    int psxDelay;
    int inputDirMode;
    int anyKeyUnpauses;

    // Input and object lists.
    KeyEventRing keyEvents;
    int playerSlots; // helpers + 4
    int helperSlots;
    int rootSlots; // 4

    // Player table (characters).
    int firstActive;
    int lastActive;
    int teamValues[4]; // 1, 1, 0, 0

    // Match and round state (match); window-active flag (start-up).
    int windowActive;
    int matchLoaded;
    int roundResetRequest;
    int matchReloadRequest;
    int demoMode;
    int demoFightPlayBgm; // fight.playbgm of the demo
    int demoFightStopBgm; // fight.stopbgm of the demo
    int musicHold;
    int humanSide;
    int quickVersus;
    int sessionMatches;
    char endingStoryboard[512];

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
    int helperMax;
    int projectileMax;
    int palMax;
    int firstRun;
    int debug;
    int allowDebugMode;
    int allowDebugKeys;
    int speedup;
    char startStage[512];
    int hideDevBanner;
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
    int stereoEffects;
    int panningWidth;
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
    int aiCheat;
    int arcadeRamp[4], teamRamp[4], survivalRamp[4];

    // Launch-option copies.
    int launchAi[4], launchColor[4], launchLife[4], launchPower[4];
    int joyOff;
    int speedTest;
    int stressTest;
    int sessionSeedOption;
    int matchLog;
    char matchLogPath[512];

    // Options ([Options] group and the option volumes).
    int difficulty;
    int life;
    int time;
    int gameSpeedOption;
    int team1VS2Life;
    int teamLoseOnKO;
    int optMasterVolume, optWavVolume, optBgmVolume;
    int optionsLoaded;

    // Frame loop (pause, frame step and frame skipping outlive a loop).
    int frameSkipLimit; // -1 automatic
    int frameSkipCounter;
    int skipDrawing;
    int screenshotRequest;
    ScreenFadeRec fade;

    // Run statistics and rings.
    int64_t runStartTick;
    int64_t runEndTick;
    int sourceLineFlag;
    TextRing *messageRing;
    int overlayLines;
    TextRing *errorRing;
    int sfxMutedInBackground;
};

extern GameVarsRec *GameVars;

// Process-wide values beside GameVars.
extern char g_FontsFolder[512];
extern char *g_FontsFolderPtr; // null while the fonts folder is unknown

int GameVars_Init(void);
void GameVars_Free(void);
uint32_t GetGameTick(void);
