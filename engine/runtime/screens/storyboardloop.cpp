// Storyboard loop set-up, its skip logic and the storyboard player.
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/screens/storyboardloop.h"

#include <cstring>

#include "engine/graphics/render.h"
#include "engine/scene/storyboard.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {
// The action buttons of the menu commands (A .. Start and the twelfth key).
const uint64_t kActionButtons = 0x0FF0;
const int kSkipFadeFrames = 5;
} // namespace

void LoopCtx_InitStoryboard(LoopContext *ctx, Storyboard *storyboard, RunningMatch *match) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->match = match;
    ctx->frameRate = 60;
    ctx->backgroundScale = 1.0f;
    ctx->needsMotif = 1;
    ctx->mode = LoopMode::Storyboard;
    ctx->fadeInTime = 0;
    ctx->fadeOutTime = 0;
    ctx->user = storyboard;
    ctx->startTick = GameVars->gameTick;
    ctx->logic = Storyboard_LoopLogic;
}

int Storyboard_LoopLogic(LoopContext *ctx, void *) {
    GameVarsRec *g = GameVars;
    if (ctx->finishing) {
        if (ctx->fadeOutCount > 0 && (ctx->key == KEY_ESCAPE || g_CloseWindow)) ctx->fadeOutCount = 0;
        return 1;
    }
    if (g->paused) return 1;
    if ((ctx->menuCommands & kActionButtons) || ctx->quitRequested) Screen_FadeOut(ctx, kSkipFadeFrames);
    return 1;
}

int Storyboard_Play(const MotifVars *motif, const char *path, RunningMatch *match) {
    if (!path || !path[0]) return 1;
    StatusLog_Printf("Playing storyboard %s: %s\n", path, "scene");
    char found[TK_PATH_MAX];
    if (!FindDataFile(path, found, nullptr, nullptr)) {
        StatusLog_Printf("Storyboard file not found: %s\n", path);
        LibError_Set("%s", Platform_FileError());
        return 0;
    }
    TxtParse *tp = TP_Open(found);
    if (!tp) {
        LibError_Set("TXTPARSE error opening %s: %s", found, Platform_FileError());
        StatusLog_Printf("Error loading storyboard: %s\n", LibError_Text());
        return 0;
    }
    int lw = 320, lh = 240;
    if (TP_FindGroup(tp, "Info") >= 0) TP_GetTuple(tp, "localcoord", "%i,%i", &lw, &lh);
    TP_Free(tp);
    if (lw < 1) lw = 1;
    if (lh < 1) lh = 1;
    // Fit the storyboard's space into the motif's, centred. The offsets are screen pixels: the
    // motif's units times the motif scale.
    const MotifVars *m = motif;
    const double mw = m->motifLocalW > 0 ? m->motifLocalW : 320,
                 mh = m->motifLocalH > 0 ? m->motifLocalH : 240;
    const double s = mw * lh < mh * lw ? mw / lw : mh / lh;
    const double factor = m->motifScale > 0 ? m->motifScale : 1.0;
    const int ox = (int)((mw - lw * s) / 2), oy = (int)((mh - lh * s) / 2);
    LibError_Clear();
    Storyboard *sb = Storyboard_Load(found, "font/", &GameVars->sceneScreen);
    if (!sb) {
        StatusLog_Printf("Error loading storyboard: %s\n", LibError_Text());
        return 0;
    }
    Storyboard_SetScale(sb, (float)(s * factor), (float)(s * factor));
    sb->offsetX = (float)(ox * factor);
    sb->offsetY = (float)(oy * factor);
    Render_SetClip((int)(ox * factor), (int)(oy * factor), (int)((ox + lw * s) * factor),
                   (int)((oy + lh * s) * factor));
    LoopContext ctx;
    LoopCtx_InitStoryboard(&ctx, sb, match);
    ctx.storyboard = sb;
    RunLoop(&ctx);
    Storyboard_Free(sb);
    StatusLog_Printf("Finished playing storyboard %s: %s\n", path, "scene");
    return 1;
}
