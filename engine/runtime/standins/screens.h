// STAND-IN for the screens (title, select, versus, victory, continue, result, win screens and
// storyboards): their game-wide record now, their calls below until the module lands.
#pragma once

// Select, roster and title data: GameVars->screens.
struct ScreenVars {
    void *selectBuffer;
    double stageCoordScale;
    int continueFlag;  // read by the continue screen, starts at 1
    int selectLoop[2]; // start at 1 and 2
    int playMode;
};

struct StoryboardPlayer;

void Storyboard_Play(const char *path);
int Storyboard_SceneRunning(StoryboardPlayer *sb);
int Storyboard_Tick(StoryboardPlayer *sb);
void Storyboard_Draw(StoryboardPlayer *sb);
void Storyboard_ApplyFade(StoryboardPlayer *sb);
int Select_InitCharInfo(void);
void SelectScreen_Free(void);
int Title_Run(void);
int Options_Run(void);
int Select_Run(void);
int Versus_Run(void);
int Victory_Run(void);
int Continue_Run(void);
int Result_Run(void);
int WinScreen_Run(void);

// A placeholder screen: a blank loop of the given loop mode that ends after `frames` frames,
// on Escape or when the window is closed; with matchLayer the match layer runs in it.
// Returns 1 when a quit was requested.
int RunPlaceholderScreen(int mode, int frames, int matchLayer);
