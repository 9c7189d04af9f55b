// STAND-IN for the screens (title, select, versus, victory, continue, result and win screens):
// their game-wide record now, their calls below until the module lands.
#pragma once

#include "engine/match/displayelem.h"
#include "engine/runtime/frameloop.h"

struct BGDef;

// Select, roster and title data: GameVars->screens.
struct ScreenVars {
    void *selectBuffer;
    double stageCoordScale;
    int continueFlag;  // read by the continue screen, starts at 1
    int selectLoop[2]; // start at 1 and 2
    int playMode;
};

struct TxtParse;

// [Select Info] of the motif (the parser on that group): 1, or 0 to fail the motif's load.
int Select_ReadInfo(TxtParse *parser);
// Frees what Select_ReadInfo made.
void Select_FreeInfo(void);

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

// A placeholder screen: a loop of the given loop mode over the background (may be null, drawn
// at the motif scale) with the draw callback (may be null) that ends after `frames` frames, on
// Escape or when the window is closed; with matchLayer the match layer runs in it. Returns 1
// when a quit was requested.
int RunPlaceholderScreen(int mode, int frames, int matchLayer, BGDef *background = nullptr,
                         LoopCallback draw = nullptr);
