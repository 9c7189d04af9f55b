// Coordinate conversions between the screen and the stage: a length of the 320-wide screen at
// the game's width, and the stage position of the match's screen reference point at the game's
// stage units (Camera_OriginX, Camera_OriginY of match.h).
#pragma once

struct MatchState;

float ScaleFrom320(float value);
float Camera_OriginX(const MatchState *ms);
float Camera_OriginY(const MatchState *ms);
