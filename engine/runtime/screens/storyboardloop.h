// Storyboard loop set-up and the storyboard player: the loop context a storyboard runs through
// RunLoop, the logic callback that lets the player skip it (a button starts a 5-frame fade-out;
// Escape or the window's close event during it ends the loop at once), and Storyboard_Play,
// which loads a storyboard (engine/match), fits it to the motif's screen and runs it.
#pragma once

struct LoopContext;
struct MotifVars;
struct RunningMatch;
struct Storyboard;

// Clears the context and fills it for a storyboard: mode 10, 60 frames a second, background
// scale 1, needs motif, no fades of its own, the storyboard as user data, the run's match, the
// game tick as start tick, Storyboard_LoopLogic as the only callback.
void LoopCtx_InitStoryboard(LoopContext *ctx, Storyboard *storyboard, RunningMatch *match);
// The logic callback (its result is not used by the runner).
int Storyboard_LoopLogic(LoopContext *ctx, void *user);
// Plays the storyboard file at path (found as a data file), fitted to the motif's screen, to its
// end or until the player skips it, in a loop over the run's match: "Playing storyboard %s:
// scene", "Finished playing storyboard %s: scene" in the status log; 1. A missing file or one that
// does not load is logged, nothing plays and the result is 0 with the reason in LibError_Text
// (the storyboard the command line names cannot be played: the run ends with it). An empty path
// does nothing (1).
int Storyboard_Play(const MotifVars *motif, const char *path, RunningMatch *match);
