// Match layer of the frame loop: what RunLoop calls at fixed points of every frame of a screen
// that shows a match (load and free the match assets, the pause, frame-step and debug keys,
// the match tick with its palette effects and pauses, the match picture), the overlay drawn
// before presentation (pause box, frame rate, debug overlay), and the match screen's own loop.
#pragma once

#include "engine/runtime/base/flowstate.h"

struct LoopContext;
struct MatchState;
struct ScreenContext;
struct SprSet;

void MatchLayer_Init(LoopContext *ctx);
void MatchLayer_Keys(LoopContext *ctx);
void MatchLayer_Tick(LoopContext *ctx);
void MatchLayer_Draw(LoopContext *ctx);
void MatchLayer_Exit(LoopContext *ctx);
// 1 while the loop's match asks the music to hold (AssertSpecial NoMusic in its last tick).
int MatchLayer_HoldsMusic(const LoopContext *ctx);
// The Ctrl keys of the debug settings (called by MatchLayer_Keys).
void DebugKeys_Handle(LoopContext *ctx);
// The pre-present hook installed while a match layer runs (it draws the overlay of that layer,
// the loop context handed as the hook's user data).
void Overlay_Draw(void *layer, SprSet *target, int index);
// The message ring's last lines and, for a player slot above 0, that player of the match's state.
void DebugOverlay_Draw(const MatchState *ms, int playerIndex);

// The match screen: sets up the match loop, runs it and answers the next game-flow state (the
// game flow then lets the players a finished match held go, unless that state's screen poses
// them).
GameflowState MatchLayer_Run(ScreenContext &screen);
void MatchLoop_Setup(LoopContext *ctx, ScreenContext *screen);
int MatchLoop_Init(LoopContext *ctx, void *user);
int MatchLoop_Exit(LoopContext *ctx, void *user);
int MatchLoop_Logic(LoopContext *ctx, void *user);
int MatchLoop_Update(LoopContext *ctx, void *user);
