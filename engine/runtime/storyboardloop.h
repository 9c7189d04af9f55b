// Storyboard loop set-up: the loop context a storyboard's player runs through RunLoop, and the
// logic callback that lets the player skip it (a button starts a 5-frame fade-out; Escape or
// the window's close event during it ends the loop at once).
#pragma once

struct LoopContext;
struct StoryboardPlayer;

// Clears the context and fills it for a storyboard: mode 10, 60 frames a second, background
// scale 1, needs motif, no fades of its own, the storyboard as user data, the game tick as
// start tick, Storyboard_LoopLogic as the only callback.
void LoopCtx_InitStoryboard(LoopContext *ctx, StoryboardPlayer *storyboard);
// The logic callback (its result is not used by the runner).
int Storyboard_LoopLogic(LoopContext *ctx, void *user);
