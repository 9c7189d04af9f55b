// STAND-IN for the screens not built yet (select, versus, victory, continue, result and win
// screens): their game-wide record now, their calls below until they land. The title, options
// and key configuration screens, the select settings, the roster and the display elements are
// real (titlescreen.h, optionsscreen.h, keyconfig.h, selectinfo.h, engine/match/roster.h,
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

int Select_Run(void);
int Versus_Run(void);
int Victory_Run(void);
int Continue_Run(void);
int Result_Run(void);
int WinScreen_Run(void);
