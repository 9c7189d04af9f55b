// Coordinate conversions between the screen and the stage: a length of the 320-wide screen at
// the game's width, and the match's camera's origin and centre in stage units.
#pragma once

struct MatchState;

float ScaleFrom320(float value);
float Camera_OriginX(const MatchState *ms);
float Camera_OriginY(const MatchState *ms);
float Camera_CenterX(const MatchState *ms);
float Camera_CenterY(const MatchState *ms);
