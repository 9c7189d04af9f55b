// The screens' game-wide record (GameVars->screens): what the title, select and continue
// screens leave for each other and for the game flow. The screens themselves are titlescreen.h,
// optionsscreen.h, keyconfig.h, selectscreen.h and matchscreens.h; the select settings, the
// roster and the display elements are selectinfo.h, engine/match/roster.h and
// engine/match/displayelem.h.
#pragma once

// The title screen's answer (ScreenVars::gameMode): the item chosen, in the menu's order: the nine
// game modes, then the options and the exit.
enum TitleItem {
    TITLE_ITEM_ARCADE = 0,
    TITLE_ITEM_VERSUS = 1,
    TITLE_ITEM_TEAM_ARCADE = 2,
    TITLE_ITEM_TEAM_VERSUS = 3,
    TITLE_ITEM_TEAM_COOP = 4,
    TITLE_ITEM_SURVIVAL = 5,
    TITLE_ITEM_SURVIVAL_COOP = 6,
    TITLE_ITEM_TRAINING = 7,
    TITLE_ITEM_WATCH = 8,
    TITLE_ITEM_OPTIONS = 9,
    TITLE_ITEM_EXIT = 10,
    TITLE_ITEMS = 11,
};

// The kind of play the select screen sets up from the game mode (ScreenVars::playMode; the match
// takes training over as its mode class).
enum PlayMode { PLAY_ORDINARY = 0, PLAY_SURVIVAL = 1, PLAY_WATCH = 2, PLAY_TRAINING = 3 };

struct ScreenVars {
    void *selectBuffer;
    double stageCoordScale;
    int continueFlag;  // read by the continue screen, starts at 1
    int selectLoop[2]; // start at 1 and 2
    int playMode;      // PlayMode
    int gameMode;      // the title's choice: TitleItem
    int startSide;     // side index of the player who chose it
    int titleShown;    // a title screen ran in this run
};
