// The camera and player references. The camera decides which part of the stage is on screen:
// it follows the outermost players horizontally with a tension margin, zooms between the
// stage's "zoomin" and "zoomout", follows them vertically with a follow factor or with tension
// limits, eases every move and keeps the view inside the stage bounds; a script-driven zoom
// window can narrow the view further. Camera positions are game units. Also the conversions
// between stage and screen positions and the player reference that binds follow.
// Main thread only.
#pragma once

#include "engine/match/match.h"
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

// Screen and stage positions (the screen's reference point, the zoom and the screen-edge
// conversion the engine around the match reads are in match.h).
ScaledVec Camera_ScreenToWorld(MatchState *ms, double sx, double sy);
ScaledVec Camera_WorldToScreen(MatchState *ms, double x, double y);
// (x / zoom, y / zoom); unchanged at zoom 0.
ScaledVec Camera_DivideByZoom(MatchState *ms, double x, double y);
