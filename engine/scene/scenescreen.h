// The screen a scene is laid out across: a screen's backgrounds, a storyboard's scenes and a
// stage's background tile and centre themselves on the game screen's logical size in game
// units, which changes when a screen or a stage sizes the screen. The size is asked of the
// screen's owner at every use (never a pointer into its variables); a null function gives the
// neutral size, 320 x 240. The owner's record must outlive the scene. Main thread only.
#pragma once

struct SceneScreen {
    // The owner's record, handed to the functions below; the scene never reads it.
    const void *user;
    double (*width)(const void *user);
    double (*height)(const void *user);
};

inline double SceneScreen_Width(const SceneScreen &screen) {
    return screen.width ? screen.width(screen.user) : 320.0;
}
inline double SceneScreen_Height(const SceneScreen &screen) {
    return screen.height ? screen.height(screen.user) : 240.0;
}
// The screen itself, or the neutral screen for null.
inline SceneScreen SceneScreen_Or(const SceneScreen *screen) {
    return screen ? *screen : SceneScreen{};
}
