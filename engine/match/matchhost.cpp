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
    return g_host->quickMatch ? *g_host->quickMatch : 0;
}

int Host_StressTest(void) {
    return g_host->stressTest ? *g_host->stressTest : 0;
}

int Host_DemoMode(void) {
    return g_host->demoMode ? *g_host->demoMode : 0;
}

int Host_DemoFightPlayBgm(void) {
    return g_host->demoFightPlayBgm ? *g_host->demoFightPlayBgm : 0;
}

int Host_DemoFightEndTime(void) {
    return g_host->demoFightEndTime ? *g_host->demoFightEndTime : 0;
}

int Host_DemoIntroWaitCycles(void) {
    return g_host->demoIntroWaitCycles ? *g_host->demoIntroWaitCycles : 0;
}

const char *Host_SelectPath(void) {
    return g_host->selectPath ? g_host->selectPath : "";
}

int Host_Precache(void) {
    return g_host->precache ? *g_host->precache : 0;
}

double Host_MotifLocalWidth(void) {
    return g_host->motifLocalWidth && *g_host->motifLocalWidth > 0 ? *g_host->motifLocalWidth : 320.0;
}

int Host_AIRandomColor(void) {
    return g_host->aiRandomColor ? *g_host->aiRandomColor : 0;
}
