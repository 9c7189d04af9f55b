// The match module's neutral host record.
#include "engine/match/matchhost.h"

namespace {

const double kNeutralWidth = 320.0, kNeutralHeight = 240.0;
const int kZero = 0, kOne = 1;
const float kNoZoomOut = 0.0f;

// The values above; every other member null (the value each member's comment gives for none).
constexpr MatchHost NeutralHost() {
    MatchHost h{};
    h.screenWidth = &kNeutralWidth;
    h.screenHeight = &kNeutralHeight;
    h.paused = &kZero;
    h.soundOn = &kZero;
    h.drawShadows = &kOne;
    h.forceStageZoomOut = &kNoZoomOut;
    h.stageFit = &kZero;
    h.demoMode = &kZero;
    h.demoFightPlayBgm = &kZero;
    return h;
}

constexpr MatchHost kNeutralHost = NeutralHost();

} // namespace

const MatchHost *MatchHost_Neutral(void) {
    return &kNeutralHost;
}
