// The camera and player references. The camera decides which part of the stage is on screen:
// it follows the outermost players horizontally with a tension margin, zooms between the
// stage's "zoomin" and "zoomout", follows them vertically with a follow factor or with tension
// limits, eases every move and keeps the view inside the stage bounds; a script-driven zoom
// window can narrow the view further. Camera positions are game units. Also the conversions
// between stage and screen positions and the player reference that binds follow.
// Main thread only.
#pragma once

#include "engine/records/fight.h"
#include "engine/records/playerref.h"
#include "engine/support/util.h"

struct MatchState;
struct PlayerRec;

// The camera's game-wide values (CameraVars, engine/records/fight.h).

// Round reset: the stage's start zoom and position, no shake, the vertical split, no zoom window.
void Camera_Reset(MatchState *ms);
void Camera_SetPos(MatchState *ms, float x, float y);
// Every tick: follow, zoom and ease (Camera_Update), then the zoom window of the tick's zoom
// request (Camera_UpdateZoom).
void Camera_Update(MatchState *ms);
void Camera_UpdateZoom(MatchState *ms, const ZoomRequest &request);
// The vertical split of the stage's surplus height into the top and bottom cut.
void Camera_UpdateVertical(MatchState *ms);

// Screen and stage positions.
// The stage position of the screen's reference point, from which the engine draws what it
// places on the screen: the camera's position moved by its horizontal draw offset and its
// vertical screen offset (in screens of `unitsPerScreen` stage units), the height at the
// camera's zoom.
float Camera_OriginX(const MatchState *ms, double unitsPerScreen);
float Camera_OriginY(const MatchState *ms, double unitsPerScreen);
// The camera's zoom (game width / visible width).
float Camera_Zoom(const MatchState *ms);
ScaledVec Camera_ScreenToWorld(MatchState *ms, double sx, double sy);
ScaledVec Camera_WorldToScreen(MatchState *ms, double x, double y);
// As Camera_ScreenToWorld without the horizontal draw offset and the shake (the screen-edge
// triggers).
ScaledVec Camera_ScreenToWorldEdge(MatchState *ms, double sx, double sy);
// (x / zoom, y / zoom); unchanged at zoom 0.
ScaledVec Camera_DivideByZoom(MatchState *ms, double x, double y);
