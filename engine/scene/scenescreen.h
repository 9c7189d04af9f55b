// The screen a scene is laid out across: a screen's backgrounds, a storyboard's scenes and a
// stage's background tile and centre themselves on the game screen's logical size in game
// units, which changes when a screen or a stage sizes the screen. The record points at the live
// size, read at every use; what it points at must outlive the scene. Main thread only.
#pragma once

struct SceneScreen {
    const double *width;
    const double *height;
};

// The neutral screen, 320 x 240: what a scene read with no screen keeps.
SceneScreen SceneScreen_Neutral(void);
// The screen itself, or the neutral screen for null.
inline SceneScreen SceneScreen_Or(const SceneScreen *screen) {
    return screen ? *screen : SceneScreen_Neutral();
}
