// The five short screens around a match, each run by the frame-loop runner from a game-flow
// state and each answering the next state:
//   versus (state 10, before every match): both teams' portraits and names, in arcade play the
//     match number; the coming match's characters are pre-cached while it shows;
//   victory (state 12): the winner's portrait, name and win quote;
//   continue (state 13, after a lost arcade match): the losing team poses over the last match's
//     scene and the player chooses Yes or No;
//   result (state 15, end of a survival series): the survival team poses, its round wins shown;
//   win (state 16, arcade completed): the winning team poses with a text.
// Versus and victory draw over their own motif backgrounds; continue, result and win keep the
// last match's scene and pose its players over it. Each is one row of the game flow's table
// (gameflow.cpp), which says besides its state, loop mode, run function and motif reader how its
// loop runs (MatchScreenLoop: the motif's switch, the fades, the callbacks declared below); its
// loop context is made from that row. Each run function decides the state that follows its
// screen. Main thread only.
#pragma once

#include "engine/runtime/screens/gameflow.h"

#include <cstddef>

struct LoopContext;
struct ScreenContext;
struct MatchState;
struct SelectCell;
struct TxtParse;

// The versus and victory screens' working record: per side the cells of the members shown.
struct PortraitScreenState {
    const SelectCell *cells[2][4];
};

// The continue, result and win screens' working record.
struct PoseScreenState {
    int choice;      // continue: 1 Yes, 0 No
    int roundWins;   // result: the survival side's round wins
    int side;        // the side that poses, 1 or 2
    int quietFrames; // continue: frames in a row with none of the choosing player's buttons down
};

// The versus screen's settings of the motif ([VS Screen]).
struct VSScreenInfo {
    int time;
    int fadeInTime, fadeOutTime;
    DisplayElem player[2];
    int nameOffsetX[2], nameOffsetY[2];
    FontSpec nameFont[2];
    int nameSpacingX[2], nameSpacingY[2];
    DisplayElem match;
};

// The versus screen's settings in the motif record (zeroed until [VS Screen] is read).
VSScreenInfo &Versus_Info(MotifVars *motif);
// Reads [VS Screen], which is required, into the motif's versus settings (a side without an
// element of its own shows its character's large portrait, facing the middle): 1, or 0 with
// "Can't access [VS Screen]" in the error ring.
int Versus_ReadMotif(TxtParse *parser, MotifVars *motif);

// Quick versus shows no versus (and no victory) screen, nor does demo mode unless the motif's
// [Demo Mode] asks for one (vsscreen.enabled).
int Versus_Skipped(const MotifVars *motif);
// The match at once when the screen is skipped (Versus_Skipped); else "Entering versus
// screen.\n" (the teams' current records queued for pre-caching first), then the screen: the
// match, the series start when canceled ("Canceled versus screen.\n"), the title when the runner
// fails; the pre-cache job is waited for in every case.
GameflowState Versus_Run(ScreenContext &screen);
int Versus_Init(LoopContext *ctx, void *user);
int Versus_Logic(LoopContext *ctx, void *user);
int Versus_Update(LoopContext *ctx, void *user);
int Versus_Draw(LoopContext *ctx, void *user);
// The versus and victory screens' exit: their working record cleared.
int Portrait_Exit(LoopContext *ctx, void *user);

// The victory screen's settings of the motif ([Victory Screen]).
struct VictoryScreenInfo {
    int enabled; // the screen shows
    int time;
    int fadeInTime, fadeOutTime;
    DisplayElem player;
    int nameOffsetX, nameOffsetY;
    FontSpec nameFont;
    int nameSpacingX, nameSpacingY;
    DisplayElem winQuote;
};

// The victory screen's settings in the motif record (zeroed until [Victory Screen] is read).
VictoryScreenInfo &Victory_Info(MotifVars *motif);
// Reads [Victory Screen], which may be absent ("Couldn't load" in the status log: the settings
// stay as they were), into the motif's victory settings: 1.
int Victory_ReadMotif(TxtParse *parser, MotifVars *motif);

// The intro at once when the versus screen is skipped (Versus_Skipped); else "Entering victory
// screen.\n", then the screen when the motif enables it (Victory_Shown) and the match was not
// drawn: the stage choice in arcade play, else the series start.
GameflowState Victory_Run(ScreenContext &screen);
int Victory_Shown(MotifVars *motif);
int Victory_Init(LoopContext *ctx, void *user);
int Victory_Logic(LoopContext *ctx, void *user);
int Victory_Update(LoopContext *ctx, void *user);
int Victory_Draw(LoopContext *ctx, void *user);

// The continue screen's settings of the motif ([Continue Screen]).
struct ContinueScreenInfo {
    int enabled; // the screen shows
    int posX, posY;
    DisplayElem cont, yes, no, yesActive, noActive;
    char storyboard[512]; // named by the group; nothing plays it
    int storyboardEnabled;
};

// The continue screen's settings in the motif record (zeroed until [Continue Screen] is read).
ContinueScreenInfo &Continue_Info(MotifVars *motif);
// Reads [Continue Screen], which may be absent (the settings then stay as they were), into the
// motif's continue settings: 1.
int Continue_ReadMotif(TxtParse *parser, MotifVars *motif);

// The game over at once when the motif does not show the screen (Continue_Shown); else "Entering
// continue screen.\n", then the screen: the select screen when the player continued and the
// screen context asks for a new choice after continuing, the versus screen when continued
// without it, the game over else.
GameflowState Continue_Run(ScreenContext &screen);
int Continue_Shown(MotifVars *motif);
int Continue_Init(LoopContext *ctx, void *user);
int Continue_Exit(LoopContext *ctx, void *user);
int Continue_Logic(LoopContext *ctx, void *user);
int Continue_Update(LoopContext *ctx, void *user);
int Continue_Draw(LoopContext *ctx, void *user);

// The result screen's settings of the motif ([Survival Results Screen]).
struct SurvivalResultsInfo {
    int enabled; // the screen shows
    DisplayElem winsText;
    int fadeInTime, showTime, fadeOutTime;
    int roundsToWin;
};

// The result screen's settings in the motif record (zeroed until the group is read).
SurvivalResultsInfo &Result_Info(MotifVars *motif);
// Reads [Survival Results Screen], which may be absent (the settings then stay as they were), into
// the motif's result settings: 1.
int Result_ReadMotif(TxtParse *parser, MotifVars *motif);

// The music unloaded; when the motif shows the screen, "Entering result screen.\n" and the screen.
// The series start, or the title when its loop could not run.
GameflowState Result_Run(ScreenContext &screen);
int Result_Shown(MotifVars *motif);
void Result_Fades(MotifVars *motif, int *fadeIn, int *fadeOut);
int Result_Init(LoopContext *ctx, void *user);
int Result_Logic(LoopContext *ctx, void *user);
int Result_Update(LoopContext *ctx, void *user);
int Result_Draw(LoopContext *ctx, void *user);

// The win screen's settings of the motif ([Win Screen]).
struct WinScreenInfo {
    int enabled; // the screen shows
    DisplayElem winText;
    int fadeInTime, poseTime, fadeOutTime;
};

// The win screen's settings in the motif record (zeroed until [Win Screen] is read).
WinScreenInfo &WinScreen_Info(MotifVars *motif);
// Reads [Win Screen], which may be absent (the settings then stay as they were), into the motif's
// win settings: 1.
int WinScreen_ReadMotif(TxtParse *parser, MotifVars *motif);

// The music unloaded; when the motif shows the screen, "Entering win screen.\n" and the screen.
// The default ending, or the title when its loop could not run.
GameflowState WinScreen_Run(ScreenContext &screen);
int WinScreen_Shown(MotifVars *motif);
void WinScreen_Fades(MotifVars *motif, int *fadeIn, int *fadeOut);
int WinScreen_Init(LoopContext *ctx, void *user);
int WinScreen_Logic(LoopContext *ctx, void *user);
int WinScreen_Update(LoopContext *ctx, void *user);
int WinScreen_Draw(LoopContext *ctx, void *user);
// The result and win screens' exit: the match's wait for a button ended, their working record
// cleared.
int Pose_WaitExit(LoopContext *ctx, void *user);

// The loop context of the screen of a game-flow state (versus, victory, continue, result, win)
// from its row of the game flow's table: the screen context's loop mode, a zeroed working record (freed by
// the caller), the screen's fades and callbacks; over its own background without the match layer, or over the
// last match's scene with its players kept. 1, or 0 when memory runs out or the state has no row.
int MatchScreen_InitContext(GameflowState state, LoopContext *ctx, ScreenContext *screen);
// Whether the motif shows the screen of a game-flow state (its switch: victory, continue, result
// and win have one; false for a state without a row), and whether it poses the last match's
// players: continue, result and win when the motif shows them.
bool MatchScreen_Shown(MotifVars *motif, GameflowState state);
bool MatchScreen_PosesPlayers(MotifVars *motif, GameflowState state);

// Halves the three multipliers of every effect of the palette-effect list whose first flag word
// is set, with a new stamp (the posing screens darken the scene every frame).
void Screen_DarkenPalFX(MatchState *ms);
// A motif text used as a format for one number: the first "%i" or "%d" becomes the number, "%%"
// a percent sign, anything else stays as written (the text never acts as a format of its own).
// At most size - 1 characters.
void Screen_FormatNumber(const char *format, int value, char *out, size_t size);
