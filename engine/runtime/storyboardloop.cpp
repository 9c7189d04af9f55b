// Storyboard loop set-up and its skip logic.
#include "engine/runtime/storyboardloop.h"

#include <cstring>

#include "engine/runtime/fade.h"
#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/input.h"

namespace {
// The action buttons of the menu commands (A .. Start and the twelfth key).
const uint64_t kActionButtons = 0x0FF0;
const int kSkipFadeFrames = 5;
} // namespace

void LoopCtx_InitStoryboard(LoopContext *ctx, StoryboardPlayer *storyboard) {
    // Zeroing first leaves the fields not named below at 0 or null, so a context can be reused.
    // GameVars must already exist, since its tick is read here.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->frameRate = 60;
    ctx->backgroundScale = 1.0f;
    ctx->needsMotif = 1;
    ctx->mode = LOOP_STORYBOARD;
    ctx->fadeInTime = 0;
    ctx->fadeOutTime = 0;
    ctx->user = storyboard;
    ctx->startTick = GameVars->gameTick;
    ctx->logic = Storyboard_LoopLogic;
}

int Storyboard_LoopLogic(LoopContext *ctx, void *) {
    GameVarsRec *g = GameVars;
    // Once finishing is set, buttons are no longer looked at, so a second press cannot restart the
    // fade.
    if (ctx->finishing) {
        if (ctx->fadeOutCount > 0 && (ctx->key == KEY_ESCAPE || g_CloseWindow)) ctx->fadeOutCount = 0;
        return 1;
    }
    // Tested after the finishing branch: a pause holds back a new skip but not the cutting short
    // of a running fade.
    if (g->paused) return 1;
    if ((ctx->menuCommands & kActionButtons) || ctx->quitRequested) {
        ctx->finishing = 1;
        ctx->fadeOutCount = kSkipFadeFrames;
        ScreenFadeRec *f = g->fade;
        f->kind = 1;
        f->fadeOut = 1;
        f->duration = kSkipFadeFrames;
        f->frame = 0;
    }
    return 1;
}
