// Coordinate conversions between the screen and the stage.
#include "engine/runtime/base/screencoords.h"

#include "engine/match/camera.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/match/matchstate.h"

float ScaleFrom320(float value) {
    return value * (float)GameVars->gameWidth / 320.0f;
}

static double StageUnitsPerScreen(void) {
    double scale = GameVars->stageCoordScale;
    return scale != 0.0 ? GameVars->gameWidth / scale : GameVars->gameWidth;
}

// The camera's x and y factors are its horizontal draw offset and vertical screen offset
// (stage units); the integer offsets are the shake (vertical only).
float Camera_OriginX(const MatchState *ms) {
    return (float)(StageUnitsPerScreen() * ms->camera.drawOffsetX + ms->camera.x);
}

float Camera_OriginY(const MatchState *ms) {
    return (float)(StageUnitsPerScreen() * ms->camera.screenOffsetY + (double)ms->camera.zoom * ms->camera.y);
}

float Camera_CenterX(const MatchState *ms) {
    return (float)(ms->camera.drawOffsetX * StageUnitsPerScreen() + ms->camera.x);
}

float Camera_CenterY(const MatchState *ms) {
    return (float)((ms->camera.screenOffsetY - ms->camera.shakeOffset) * StageUnitsPerScreen() +
                   (double)ms->camera.zoom * ms->camera.y);
}
