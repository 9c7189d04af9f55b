// The match module's neutral host record.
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
};

} // namespace

const MatchHost *MatchHost_Neutral(void) {
    return &kNeutralHost;
}
