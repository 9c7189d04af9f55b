// Coordinate conversions between the screen and the stage.
#include "engine/runtime/base/screencoords.h"

#include "engine/match/match.h"
#include "engine/runtime/base/gamevars.h"

// Scales lengths by the game width in GameVars and hands that width, in stage units, to the
// match's camera functions.
float ScaleFrom320(float value) {
    return value * (float)GameVars->gameWidth / 320.0f;
}

static double StageUnitsPerScreen(void) {
    // A scale of 0 is never divided by; 640 wide at scale 2 gives 320.
    double scale = GameVars->stageCoordScale;
    return scale != 0.0 ? GameVars->gameWidth / scale : GameVars->gameWidth;
}

float Camera_OriginX(const MatchState *ms) {
    return Camera_OriginX(ms, StageUnitsPerScreen());
}

float Camera_OriginY(const MatchState *ms) {
    return Camera_OriginY(ms, StageUnitsPerScreen());
}
