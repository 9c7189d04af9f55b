// STAND-IN for the screens (title, select, versus, victory, continue, result and win screens):
// their game-wide record now, their calls below until the module lands. The roster and the
// select settings are real (engine/match/roster.h, selectinfo.h).
#pragma once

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

// Display element of a screen definition: the keys <name>.spr, .anim, .font with .text,
// .offset, .facing, .layerno, .scale (the rest comes with the display elements).
enum { ELEM_EMPTY = 0, ELEM_ANIM = 1, ELEM_SPRITE = 2, ELEM_TEXT = 3 };
struct DisplayElem {
    int kind;
    int group;  // action number, sprite group or font index
    int number; // sprite number or font bank
    int alignment;
    int red, green, blue;
    int displayTime;
    float offsetX, offsetY;
    int layer;
    int facing;
    float scaleX, scaleY;
    char text[64];
};
// Reads element `name` from the parser's current group; an element the group does not give
// keeps kind ELEM_EMPTY.
void Elem_Read(const char *name, TxtParse *parser, DisplayElem *elem);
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
