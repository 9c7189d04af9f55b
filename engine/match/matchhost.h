// What the match, the camera, the stage, the backgrounds, the storyboards, the roster, the fight
// screen and the display elements read of the engine around them. The match module sits below
// the runtime, which keeps the game-wide values (screen size, pause, configuration, the motif's
// assets): the runtime keeps one host record over them and hands it to the match in its import
// table (MatchImports::host), which the match keeps for its whole life; code that runs with no
// match (the roster, a storyboard or the backgrounds of a screen) is handed the record by its
// caller. A test hands one of its own. Each value member points at the live value and is read
// at every use; the record and what it points at must outlive every holder. Main thread only.
#pragma once

#include <cstdint>

struct SprSet;
struct AnimSet;
struct Font;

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
    // The fight screen and the display elements: the motif's assets, its factor and fight
    // scale, whether the sound system is open, the frame loop's skip-drawing flag, the
    // configuration's explod capacities and debug switch. Each can be null: the neutral value
    // named beside it.
    SprSet *const *motifSprites; // the motif's sprite set (none)
    AnimSet *const *motifAnims;  // the motif's animation set (none)
    Font *const *motifFonts;     // the motif's ten fonts (none)
    const double *motifFactor;   // game screen width / motif local width (1)
    const double *fightScale;    // the motif's fight scale (the motif factor)
    const int *skipDrawing;      // the runner skips the drawing of this frame (0)
    const int *soundOpen;        // the sound system is open (0)
    const int *explodMax;        // [Config] explodmax (256)
    const int *sysExplodMax;     // [Config] sysexplodmax (128)
    const int *debug;            // [Debug] debug (0)
    Font *const *defaultFont;    // the engine's default font (none)
    const char *motifDir;        // the motif's folder, ending in a separator (none)
    const int *frameStepping;    // the game is held: paused, or paused again after a frame step (0)
    // The run's count of the display elements read, which numbers the motif's and the fight
    // screen's elements in one sequence (Elem_Read); null: the match counts its own.
    int *elemSerial;
};

// The neutral host: a 320 x 240 screen, not paused, sound off, shadows drawn, no demo, the
// screen never resized, no versions, no motif. What a match made without a host keeps, and what
// a reader handed no host reads.
const MatchHost *MatchHost_Neutral(void);
// The host itself, or the neutral host for null.
inline const MatchHost *MatchHost_Or(const MatchHost *h) {
    return h ? h : MatchHost_Neutral();
}

// A host's values (the host is never null; the neutral value where a member that can be null
// is).
inline int HostInt(const int *value, int neutral) {
    return value ? *value : neutral;
}
inline double Host_ScreenWidth(const MatchHost *h) {
    return *h->screenWidth;
}
inline double Host_ScreenHeight(const MatchHost *h) {
    return *h->screenHeight;
}
inline int Host_Paused(const MatchHost *h) {
    return *h->paused;
}
inline int Host_SoundOn(const MatchHost *h) {
    return *h->soundOn;
}
inline int Host_QuickMatch(const MatchHost *h) {
    return HostInt(h->quickMatch, 0);
}
inline int Host_StressTest(const MatchHost *h) {
    return HostInt(h->stressTest, 0);
}
inline int Host_DemoMode(const MatchHost *h) {
    return HostInt(h->demoMode, 0);
}
// The demo fight's "fight.playbgm" (0 outside a demo's settings).
inline int Host_DemoFightPlayBgm(const MatchHost *h) {
    return HostInt(h->demoFightPlayBgm, 0);
}
inline int Host_DemoFightEndTime(const MatchHost *h) {
    return HostInt(h->demoFightEndTime, 0);
}
inline int Host_DemoIntroWaitCycles(const MatchHost *h) {
    return HostInt(h->demoIntroWaitCycles, 0);
}
inline const char *Host_SelectPath(const MatchHost *h) {
    return h->selectPath ? h->selectPath : "";
}
inline int Host_Precache(const MatchHost *h) {
    return HostInt(h->precache, 0);
}
inline double Host_MotifLocalWidth(const MatchHost *h) {
    return h->motifLocalWidth && *h->motifLocalWidth > 0 ? *h->motifLocalWidth : 320.0;
}
inline int Host_AIRandomColor(const MatchHost *h) {
    return HostInt(h->aiRandomColor, 0);
}
inline SprSet *Host_MotifSprites(const MatchHost *h) {
    return h->motifSprites ? *h->motifSprites : nullptr;
}
inline AnimSet *Host_MotifAnims(const MatchHost *h) {
    return h->motifAnims ? *h->motifAnims : nullptr;
}
// Null outside 0..9.
inline Font *Host_MotifFont(const MatchHost *h, int index) {
    return h->motifFonts && index >= 0 && index <= 9 ? h->motifFonts[index] : nullptr;
}
inline double Host_MotifFactor(const MatchHost *h) {
    return h->motifFactor && *h->motifFactor > 0 ? *h->motifFactor : 1.0;
}
inline double Host_FightScale(const MatchHost *h) {
    return h->fightScale && *h->fightScale > 0 ? *h->fightScale : Host_MotifFactor(h);
}
inline int Host_SkipDrawing(const MatchHost *h) {
    return HostInt(h->skipDrawing, 0);
}
inline int Host_SoundOpen(const MatchHost *h) {
    return HostInt(h->soundOpen, 0);
}
inline int Host_ExplodMax(const MatchHost *h) {
    return HostInt(h->explodMax, 256);
}
inline int Host_SysExplodMax(const MatchHost *h) {
    return HostInt(h->sysExplodMax, 128);
}
inline int Host_Debug(const MatchHost *h) {
    return HostInt(h->debug, 0);
}
inline Font *Host_DefaultFont(const MatchHost *h) {
    return h->defaultFont ? *h->defaultFont : nullptr;
}
// "" when none.
inline const char *Host_MotifDir(const MatchHost *h) {
    return h->motifDir ? h->motifDir : "";
}
inline int Host_FrameStepping(const MatchHost *h) {
    return HostInt(h->frameStepping, 0);
}
