// Coordinate conversions between the screen and the stage.
#include "engine/runtime/base/screencoords.h"

#include "engine/match/camera.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/base/screenvars.h"
#include "engine/match/matchstate.h"

float ScaleFrom320(float value) {
    return value * (float)GameVars->gameWidth / 320.0f;
}

static double StageUnitsPerScreen(void) {
    double scale = GameVars->screens->stageCoordScale;
    return scale != 0.0 ? GameVars->gameWidth / scale : GameVars->gameWidth;
}

// The camera's x and y factors are its horizontal draw offset and vertical screen offset
// (stage units); the integer offsets are the shake (vertical only).
float Camera_OriginX(void) {
    return (float)(StageUnitsPerScreen() * g_Match.camera.drawOffsetX + g_Match.camera.x);
}

float Camera_OriginY(void) {
    return (float)(StageUnitsPerScreen() * g_Match.camera.screenOffsetY +
                   (double)g_Match.camera.zoom * g_Match.camera.y);
}

float Camera_CenterX(void) {
    return (float)(g_Match.camera.drawOffsetX * StageUnitsPerScreen() + g_Match.camera.x);
}

float Camera_CenterY(void) {
    return (float)((g_Match.camera.screenOffsetY - g_Match.camera.shakeOffset) * StageUnitsPerScreen() +
                   (double)g_Match.camera.zoom * g_Match.camera.y);
}
