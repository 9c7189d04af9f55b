// What the screens' loop contexts start from (title, select, options and the screens around a
// match): a context set up for a mode with a zeroed working record, the fade-out that ends a
// screen, and the callback of a step a screen does not use. Main thread only.
#pragma once

#include <cstddef>

#include "engine/records/modes.h"

struct LoopContext;
struct MotifVars;
struct RunningMatch;

// What the game flow hands the screen it runs (the frame loop's context points at it while the
// screen runs): the motif the screen reads its settings from and draws with, the match the run
// plays (the players a screen shows, the match layer's record), the loop mode of the screen's
// row in the game flow's table, and what the screens leave for each other during a run.
struct ScreenContext {
    MotifVars *motif;
    RunningMatch *match;
    LoopMode loopMode;
    int gameMode;   // the title's choice (TitleItem, titlescreen.h)
    int startSide;  // side index of the player who chose it
    int titleShown; // a title screen ran in this run
    // A player who continues after a lost arcade match chooses again (1) or goes on to the
    // versus screen (0).
    int reselectOnContinue;
    MatchMode matchMode; // the kind of match the select screen set up
};

// Zeroes the context and gives it a zeroed working record of userSize bytes (the caller frees
// ctx->user), the screen context, its match and its loop mode, 60 frames a second, fade-in and fade-out
// times of 10 and the motif's system data: 1, or 0 (the out-of-memory flag set) when memory runs
// out.
int Screen_MakeContext(LoopContext *ctx, ScreenContext *screen, size_t userSize);
// The runner's fade goes out over `frames` and the loop ends after them.
void Screen_FadeOut(LoopContext *ctx, int frames);
// 1, and nothing else.
int Screen_NoOpCallback(LoopContext *ctx, void *user);
