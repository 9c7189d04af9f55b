// The game flow's states: what each step of the game flow (engine/runtime/screens/gameflow.h)
// and the screens it runs answer.
#pragma once

// The game flow's states. Each state runs one step (a screen, a storyboard, a set-up) and goes on
// to the state the step answers; the screens' _Run functions answer the next state. The
// numbers are those of the status log's "Gameflow %i" lines.
enum GameflowState {
    GAMEFLOW_START = 0,           // on to the logo
    GAMEFLOW_LOGO = 1,            // the logo storyboard (not for a quick versus)
    GAMEFLOW_CHAR_INFO = 2,       // the select screen's character information is read
    GAMEFLOW_INTRO = 3,           // the intro storyboard, once; a quick versus starts its series
    GAMEFLOW_TITLE = 4,           // the title screen
    GAMEFLOW_OPTIONS = 5,         // the options screen
    GAMEFLOW_SERIES = 6,          // a series of matches starts (the mode the title chose)
    GAMEFLOW_SELECT = 7,          // the select screen
    GAMEFLOW_STAGE = 8,           // the stage is chosen
    GAMEFLOW_CHAR_INTRO = 9,      // the first human character's intro, before the first match
    GAMEFLOW_VERSUS = 10,         // the versus screen
    GAMEFLOW_MATCH = 11,          // the match
    GAMEFLOW_VICTORY = 12,        // the victory screen
    GAMEFLOW_CONTINUE = 13,       // the continue screen
    GAMEFLOW_GAME_OVER = 14,      // the game-over storyboard
    GAMEFLOW_RESULT = 15,         // the result screen (survival)
    GAMEFLOW_WIN = 16,            // the win screen of a finished arcade
    GAMEFLOW_DEFAULT_ENDING = 17, // the motif's default ending
    GAMEFLOW_ENDING = 18,         // the winner's own ending storyboard
    GAMEFLOW_CREDITS = 19,        // the end credits
    GAMEFLOW_EXIT = 20,           // the run ends
};
