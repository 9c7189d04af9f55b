// What the camera, the stage, the backgrounds and the storyboards read of the engine around
// them. The match module sits below the runtime, which keeps the game-wide values (screen size,
// pause, configuration): start-up installs one host record with MatchHost_Install before the
// first screen, and a test installs one of its own. Each value member points at the live value
// and is read at every use; the record and what it points at must outlive the installation.
// Main thread only.
#pragma once

#include <cstdint>

struct MatchHost {
    // The game screen's logical size in game units (the screen buffer's size; it changes when a
    // screen or a stage sizes the screen).
    const double *screenWidth;
    const double *screenHeight;
    // The game is paused (console pause, frame step).
    const int *paused;
    // Sound is on (configuration and command line).
    const int *soundOn;
    // [Config] "drawshadows" and "forcestagezoomout"; the stage aspect setting handed to
    // setScreenAspect.
    const int *drawShadows;
    const float *forceStageZoomOut;
    const int *stageFit;
    // Demo mode and the demo fight's "fight.playbgm", "fight.endtime" and "intro.waitcycles"
    // (each can be null: 0).
    const int *demoMode;
    const int *demoFightPlayBgm;
    const int *demoFightEndTime;
    const int *demoIntroWaitCycles;
    // Sizes the game screen to a local coordinate space (fit as the aspect setting says): 1, or
    // 0 when the screen cannot be made. Can be null: the screen keeps its size.
    int (*setScreenAspect)(double localWidth, double localHeight, int fit);
    // The packed engine version of a "tarkoversion" text and the packed date of a "versiondate"
    // text (yyyy,mm,dd); 0 when the text is neither. Can be null: 0.
    uint32_t (*parseVersion)(const char *text);
    int (*parseDate)(const char *text);
    // The roster and the arcade rules. Each can be null: 0, "" or 320.
    const int *quickMatch;         // the match was set up from the command line
    const int *stressTest;         // -stresstest: matches of computer players, frames skipped
    const char *selectPath;        // the motif's select definition ("select" of its [Files])
    const int *precache;           // [Misc] "precache"
    const double *motifLocalWidth; // the motif's local-coordinate width
    const int *aiRandomColor;      // [Arcade] "ai.randomcolor"
};

// Installs the host; null installs the neutral host (a 320 x 240 screen, not paused, sound off,
// shadows drawn, no demo, the screen never resized, no versions).
void MatchHost_Install(const MatchHost *host);
const MatchHost *MatchHost_Get(void);

// The installed host's values.
double Host_ScreenWidth(void);
double Host_ScreenHeight(void);
int Host_Paused(void);
int Host_SoundOn(void);
int Host_QuickMatch(void);
int Host_StressTest(void);
int Host_DemoMode(void);
// The demo fight's "fight.playbgm" (0 outside a demo's settings).
int Host_DemoFightPlayBgm(void);
int Host_DemoFightEndTime(void);
int Host_DemoIntroWaitCycles(void);
const char *Host_SelectPath(void);
int Host_Precache(void);
double Host_MotifLocalWidth(void);
int Host_AIRandomColor(void);
