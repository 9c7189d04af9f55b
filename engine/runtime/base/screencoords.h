// Coordinate conversions between the screen and the stage: a length of the 320-wide screen at
// the game's width, and the camera's origin and centre in stage units.
#pragma once

float ScaleFrom320(float value);
float Camera_OriginX(void);
float Camera_OriginY(void);
float Camera_CenterX(void);
float Camera_CenterY(void);
