// STAND-IN for the screens' game-wide record. The screens are real (titlescreen.h,
// optionsscreen.h, keyconfig.h, selectscreen.h, matchscreens.h), and so are the select settings,
// the roster and the display elements (selectinfo.h, engine/match/roster.h,
// engine/match/displayelem.h).
#pragma once

// Select, roster and title data: GameVars->screens.
struct ScreenVars {
    void *selectBuffer;
    double stageCoordScale;
    int continueFlag;  // read by the continue screen, starts at 1
    int selectLoop[2]; // start at 1 and 2
    int playMode;
    int gameMode;   // the title's choice: 0 Arcade .. 8 Watch, 9 options, 10 exit
    int startSide;  // side index of the player who chose it
    int titleShown; // a title screen ran in this run
};
