// The host record of the match module.
#include "engine/match/matchhost.h"

namespace {

const double kNeutralWidth = 320.0, kNeutralHeight = 240.0;
const int kZero = 0, kOne = 1;
const float kNoZoomOut = 0.0f;

const MatchHost kNeutralHost = {
    .screenWidth = &kNeutralWidth,
    .screenHeight = &kNeutralHeight,
    .paused = &kZero,
    .soundOn = &kZero,
    .drawShadows = &kOne,
    .forceStageZoomOut = &kNoZoomOut,
    .stageFit = &kZero,
    .demoMode = &kZero,
    .demoFightPlayBgm = &kZero,
    .demoFightEndTime = nullptr,
    .demoIntroWaitCycles = nullptr,
    .setScreenAspect = nullptr,
    .parseVersion = nullptr,
    .parseDate = nullptr,
    .quickMatch = nullptr,
    .stressTest = nullptr,
    .selectPath = nullptr,
    .precache = nullptr,
    .motifLocalWidth = nullptr,
    .aiRandomColor = nullptr,
};

const MatchHost *g_host = &kNeutralHost;

// A value the host may leave unset: 0 then.
int IntOrZero(const int *value) {
    return value ? *value : 0;
}

} // namespace

void MatchHost_Install(const MatchHost *host) {
    g_host = host ? host : &kNeutralHost;
}

const MatchHost *MatchHost_Get(void) {
    return g_host;
}

double Host_ScreenWidth(void) {
    return *g_host->screenWidth;
}

double Host_ScreenHeight(void) {
    return *g_host->screenHeight;
}

int Host_Paused(void) {
    return *g_host->paused;
}

int Host_SoundOn(void) {
    return *g_host->soundOn;
}

int Host_QuickMatch(void) {
    return IntOrZero(g_host->quickMatch);
}

int Host_StressTest(void) {
    return IntOrZero(g_host->stressTest);
}

int Host_DemoMode(void) {
    return IntOrZero(g_host->demoMode);
}

int Host_DemoFightPlayBgm(void) {
    return IntOrZero(g_host->demoFightPlayBgm);
}

int Host_DemoFightEndTime(void) {
    return IntOrZero(g_host->demoFightEndTime);
}

int Host_DemoIntroWaitCycles(void) {
    return IntOrZero(g_host->demoIntroWaitCycles);
}

const char *Host_SelectPath(void) {
    return g_host->selectPath ? g_host->selectPath : "";
}

int Host_Precache(void) {
    return IntOrZero(g_host->precache);
}

double Host_MotifLocalWidth(void) {
    return g_host->motifLocalWidth && *g_host->motifLocalWidth > 0 ? *g_host->motifLocalWidth : 320.0;
}

int Host_AIRandomColor(void) {
    return IntOrZero(g_host->aiRandomColor);
}
