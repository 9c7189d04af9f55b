// Screen fades of the frame loop: a palette fade in or out over a number of frames, and
// the closing bars drawn over the frame.
#pragma once

// Screen fade stepped and drawn by the frame loop.
struct ScreenFadeRec {
    int kind;  // 0 none, 1 palette fade, 2 closing bars
    int value; // 256 when idle
    int fadeOut;
    int duration;
    int band;
    int frame;
    float progress;
};

// One frame of the fade: a palette fade scales the global palette effect; a finished fade
// goes back to idle. advance 0 holds the fade where it is (paused).
void Fade_Step(ScreenFadeRec *fade, int advance);
// Draws the closing bars of a kind-2 fade over the current target.
void Fade_DrawBars(ScreenFadeRec *fade);
