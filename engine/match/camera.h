// The camera and player references. The camera decides which part of the stage is on screen:
// it follows the outermost players horizontally with a tension margin, zooms between the
// stage's "zoomin" and "zoomout", follows them vertically with a follow factor or with tension
// limits, eases every move and keeps the view inside the stage bounds; a script-driven zoom
// window can narrow the view further. Camera positions are game units. Also the conversions
// between stage and screen positions and the player reference that binds follow.
// Main thread only.
#pragma once

#include "engine/match/matchhost.h"
#include "engine/match/stage.h"
#include "engine/records/fight.h"
#include "engine/records/playerref.h"
#include "engine/support/util.h"

struct PlayerRec;

// The camera's game-wide values (CameraVars, engine/records/fight.h).

// What the camera moves and looks at: its values, the stage (its start, bounds, zooms, tensions
// and floor line), the players of the table it follows, the round (its tick and state) and the
// host (the screen's size, the pause).
struct CameraScene {
    CameraVars *camera;
    const StageVars *stage;
    PlayerTable *players; // their drawing parameters rebuilt at the camera's scale
    const RoundState *round;
    const MatchHost *host;
};

// Round reset: the stage's start zoom and position, no shake, the vertical split, no zoom window.
void Camera_Reset(const CameraScene &cs);
void Camera_SetPos(const CameraScene &cs, float x, float y);
// Every tick: follow, zoom and ease (Camera_Update), then the zoom window of the tick's zoom
// request (Camera_UpdateZoom).
void Camera_Update(const CameraScene &cs);
void Camera_UpdateZoom(const CameraScene &cs, const ZoomRequest &request);
// The vertical split of the stage's surplus height into the top and bottom cut.
void Camera_UpdateVertical(const CameraScene &cs);

// Screen and stage positions (the screen's reference point, the zoom and the screen-edge
// conversion the engine around the match reads are in match.h). Camera_ScreenEdgeToWorld: a
// screen position as a stage position without the horizontal draw offset and the shake (the
// screen-edge triggers).
// Each reads the camera, the stage and the host alone (StageView, stage.h).
ScaledVec Camera_ScreenToWorld(const StageView &v, double sx, double sy);
ScaledVec Camera_WorldToScreen(const StageView &v, double x, double y);
ScaledVec Camera_ScreenEdgeToWorld(const StageView &v, double sx, double sy);
// (x / zoom, y / zoom); unchanged at zoom 0.
ScaledVec Camera_DivideByZoom(const CameraVars *camera, double x, double y);
