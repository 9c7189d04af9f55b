// What the screens' loop contexts start from (title, select, options and the screens around a
// match): a context set up for a mode with a zeroed working record, the fade-out that ends a
// screen, and the callback of a step a screen does not use. Main thread only.
#pragma once

#include <cstddef>

#include "engine/records/modes.h"

struct LoopContext;

// Zeroes the context and gives it a zeroed working record of userSize bytes (the caller frees
// ctx->user), the mode, 60 frames a second, fade-in and fade-out times of 10 and the motif's
// system data: 1, or 0 (the out-of-memory flag set) when memory runs out.
int Screen_MakeContext(LoopContext *ctx, LoopMode mode, size_t userSize);
// The runner's fade goes out over `frames` and the loop ends after them.
void Screen_FadeOut(LoopContext *ctx, int frames);
// 1, and nothing else.
int Screen_NoOpCallback(LoopContext *ctx, void *user);
