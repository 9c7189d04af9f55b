// What the match, the camera, the stage, the roster, the fight screen and the display elements
// read of the engine around them (a stage's background is laid out across the screen the host
// sizes: Host_SceneScreen). The match module sits below the runtime, which keeps the game-wide
// values (screen size, pause, configuration, the motif's assets): the runtime keeps one host
// record over them and hands it to the match in its import table (MatchImports::host), which the
// match keeps for its whole life; code that runs with no match (the roster reader) is handed the
// record by its caller. A test hands one of its own. The record is a part of the import table, of its version
// (MATCH_IMPORTS_VERSION): the match reaches the engine's values only through its functions,
// each read at every use (never a pointer into the engine's variables); the record and its user
// record must outlive every holder. The match reads it only through the Host_ accessors below.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/scene/scenescreen.h"

struct SprSet;
struct AnimSet;
struct Font;

struct MatchHost {
    // The host's own record, handed to each of its value functions below; the match never reads
    // it.
    void *user;
    // Each value is a function the match calls at every use, so that it always reads the value
    // in force; a null function gives the neutral value named beside it.
    // The game screen's logical size in game units (the screen buffer's size; it changes when a
    // screen or a stage sizes the screen): 320 x 240.
    double (*screenWidth)(const void *user);
    double (*screenHeight)(const void *user);
    // The game is paused (console pause, frame step): 0.
    int (*paused)(const void *user);
    // Sound is on (configuration and command line): 0.
    int (*soundOn)(const void *user);
    // [Config] "drawshadows" (1) and "forcestagezoomout" (0); the stage aspect setting handed to
    // setScreenAspect (0).
    int (*drawShadows)(const void *user);
    float (*forceStageZoomOut)(const void *user);
    int (*stageFit)(const void *user);
    // Demo mode and the demo fight's "fight.playbgm" and "fight.endtime" (0).
    int (*demoMode)(const void *user);
    int (*demoFightPlayBgm)(const void *user);
    int (*demoFightEndTime)(const void *user);
    // Sizes the game screen to a local coordinate space (fit as the aspect setting says): 1, or
    // 0 when the screen cannot be made. Can be null: the screen keeps its size.
    int (*setScreenAspect)(double localWidth, double localHeight, int fit);
    // The packed engine version of a "tarkoversion" text and the packed date of a "versiondate"
    // text (yyyy,mm,dd); 0 when the text is neither. Can be null: 0.
    uint32_t (*parseVersion)(const char *text);
    int (*parseDate)(const char *text);
    // The roster and the arcade rules.
    int (*quickMatch)(const void *user); // the match was set up from the command line (0)
    int (*stressTest)(const void *user); // -stresstest: matches of computer players, frames skipped (0)
    const char *(*selectPath)(
        const void *user);             // the motif's select definition ("select" of its [Files]; "")
    int (*precache)(const void *user); // [Misc] "precache" (0)
    double (*motifLocalWidth)(const void *user); // the motif's local-coordinate width (320)
    int (*aiRandomColor)(const void *user);      // [Arcade] "ai.randomcolor" (0)
    // The fight screen and the display elements: the motif's assets, its factor and fight
    // scale, whether the sound system is open, the frame loop's skip-drawing flag, the
    // configuration's explod capacities and debug switch.
    SprSet *(*motifSprites)(const void *user);       // the motif's sprite set (none)
    AnimSet *(*motifAnims)(const void *user);        // the motif's animation set (none)
    Font *(*motifFont)(const void *user, int index); // the motif's font 0..9 (none)
    double (*motifFactor)(const void *user);         // game screen width / motif local width (1)
    double (*fightScale)(const void *user);          // the motif's fight scale (the motif factor)
    int (*skipDrawing)(const void *user);            // the runner skips the drawing of this frame (0)
    int (*soundOpen)(const void *user);              // the sound system is open (0)
    int (*explodMax)(const void *user);              // [Config] explodmax (256)
    int (*sysExplodMax)(const void *user);           // [Config] sysexplodmax (128)
    int (*debug)(const void *user);                  // [Debug] debug (0)
    Font *(*defaultFont)(const void *user);          // the engine's default font (none)
    const char *(*motifDir)(const void *user);       // the motif's folder, ending in a separator ("")
    int (*frameStepping)(
        const void *user); // the game is held: paused, or paused again after a frame step (0)
    // The run's count of the display elements read, which numbers the motif's and the fight
    // screen's elements in one sequence (Elem_Read): the count, and the count after the
    // elements the match read. Null: the match counts its own.
    int (*elemSerial)(const void *user);
    void (*setElemSerial)(void *user, int count);
};

// The neutral host: a 320 x 240 screen, not paused, sound off, shadows drawn, no demo, the
// screen never resized, no versions, no motif. What a match made without a host keeps, and what
// a reader handed no host reads.
const MatchHost *MatchHost_Neutral(void);
// The host itself, or the neutral host for null.
inline const MatchHost *MatchHost_Or(const MatchHost *h) {
    return h ? h : MatchHost_Neutral();
}

// A host's values (the host is never null; the neutral value where a function is null).
template <class T> T HostValue(const MatchHost *h, T (*get)(const void *), T neutral) {
    return get ? get(h->user) : neutral;
}
inline double Host_ScreenWidth(const MatchHost *h) {
    return HostValue(h, h->screenWidth, 320.0);
}
inline double Host_ScreenHeight(const MatchHost *h) {
    return HostValue(h, h->screenHeight, 240.0);
}
inline int Host_Paused(const MatchHost *h) {
    return HostValue(h, h->paused, 0);
}
inline int Host_SoundOn(const MatchHost *h) {
    return HostValue(h, h->soundOn, 0);
}
inline int Host_DrawShadows(const MatchHost *h) {
    return HostValue(h, h->drawShadows, 1);
}
inline float Host_ForceStageZoomOut(const MatchHost *h) {
    return HostValue(h, h->forceStageZoomOut, 0.0f);
}
inline int Host_StageFit(const MatchHost *h) {
    return HostValue(h, h->stageFit, 0);
}
inline int Host_QuickMatch(const MatchHost *h) {
    return HostValue(h, h->quickMatch, 0);
}
inline int Host_StressTest(const MatchHost *h) {
    return HostValue(h, h->stressTest, 0);
}
inline int Host_DemoMode(const MatchHost *h) {
    return HostValue(h, h->demoMode, 0);
}
// The demo fight's "fight.playbgm" (0 outside a demo's settings).
inline int Host_DemoFightPlayBgm(const MatchHost *h) {
    return HostValue(h, h->demoFightPlayBgm, 0);
}
inline int Host_DemoFightEndTime(const MatchHost *h) {
    return HostValue(h, h->demoFightEndTime, 0);
}
inline const char *Host_SelectPath(const MatchHost *h) {
    const char *path = HostValue<const char *>(h, h->selectPath, nullptr);
    return path ? path : "";
}
inline int Host_Precache(const MatchHost *h) {
    return HostValue(h, h->precache, 0);
}
inline double Host_MotifLocalWidth(const MatchHost *h) {
    const double w = HostValue(h, h->motifLocalWidth, 0.0);
    return w > 0 ? w : 320.0;
}
inline int Host_AIRandomColor(const MatchHost *h) {
    return HostValue(h, h->aiRandomColor, 0);
}
inline SprSet *Host_MotifSprites(const MatchHost *h) {
    return HostValue<SprSet *>(h, h->motifSprites, nullptr);
}
inline AnimSet *Host_MotifAnims(const MatchHost *h) {
    return HostValue<AnimSet *>(h, h->motifAnims, nullptr);
}
// Null outside 0..9.
inline Font *Host_MotifFont(const MatchHost *h, int index) {
    return h->motifFont && index >= 0 && index <= 9 ? h->motifFont(h->user, index) : nullptr;
}
inline double Host_MotifFactor(const MatchHost *h) {
    const double f = HostValue(h, h->motifFactor, 0.0);
    return f > 0 ? f : 1.0;
}
inline double Host_FightScale(const MatchHost *h) {
    const double s = HostValue(h, h->fightScale, 0.0);
    return s > 0 ? s : Host_MotifFactor(h);
}
inline int Host_SkipDrawing(const MatchHost *h) {
    return HostValue(h, h->skipDrawing, 0);
}
inline int Host_SoundOpen(const MatchHost *h) {
    return HostValue(h, h->soundOpen, 0);
}
inline int Host_ExplodMax(const MatchHost *h) {
    return HostValue(h, h->explodMax, 256);
}
inline int Host_SysExplodMax(const MatchHost *h) {
    return HostValue(h, h->sysExplodMax, 128);
}
inline int Host_Debug(const MatchHost *h) {
    return HostValue(h, h->debug, 0);
}
inline Font *Host_DefaultFont(const MatchHost *h) {
    return HostValue<Font *>(h, h->defaultFont, nullptr);
}
// "" when none.
inline const char *Host_MotifDir(const MatchHost *h) {
    const char *dir = HostValue<const char *>(h, h->motifDir, nullptr);
    return dir ? dir : "";
}
inline int Host_FrameStepping(const MatchHost *h) {
    return HostValue(h, h->frameStepping, 0);
}
// The count of display elements read so far (own: the match's count, for a host without one),
// and the count after the elements the match read (into *own for a host without one).
inline int Host_ElemSerial(const MatchHost *h, int own) {
    return HostValue(h, h->elemSerial, own);
}
inline void Host_SetElemSerial(const MatchHost *h, int count, int *own) {
    if (h->setElemSerial)
        h->setElemSerial(h->user, count);
    else
        *own = count;
}
// The screen a scene is laid out across, sized as the host's screen is (its screenWidth and
// screenHeight).
inline SceneScreen Host_SceneScreen(const MatchHost *h) {
    return SceneScreen{h->user, h->screenWidth, h->screenHeight};
}
// The packed date of a "versiondate" text and the packed engine version of a "tarkoversion" text
// into *out: false, and nothing written, for a host without the function.
inline bool Host_ParseDate(const MatchHost *h, const char *text, int *out) {
    if (!h->parseDate) return false;
    *out = h->parseDate(text);
    return true;
}
inline bool Host_ParseVersion(const MatchHost *h, const char *text, uint32_t *out) {
    if (!h->parseVersion) return false;
    *out = h->parseVersion(text);
    return true;
}
// The game screen sized to a local coordinate space as the host's aspect setting says
// (Host_StageFit): the host's answer, or 1 for a host that keeps its screen's size.
inline int Host_SetScreenAspect(const MatchHost *h, double localWidth, double localHeight) {
    return h->setScreenAspect ? h->setScreenAspect(localWidth, localHeight, Host_StageFit(h)) : 1;
}
