// STAND-IN for the screens (see screens.h).
#include "engine/runtime/standins/screens.h"

#include <cstring>

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/standins/match.h"
#include "engine/support/log.h"

namespace {

struct PlaceholderScreen {
    int frames;
};

int PlaceholderUpdate(LoopContext *ctx, void *user) {
    const PlaceholderScreen *s = (const PlaceholderScreen *)user;
    if (!ctx->finishing && (ctx->quitRequested || ctx->frameCount + 1 >= s->frames)) {
        ctx->finishing = 1;
        ctx->fadeOutCount = 0;
    }
    return 1;
}

} // namespace

int RunPlaceholderScreen(int mode, int frames, int matchLayer) {
    PlaceholderScreen screen{frames};
    LoopContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.mode = mode;
    ctx.user = &screen;
    ctx.frameRate = 60;
    ctx.noMatchLayer = matchLayer ? 0 : 1;
    ctx.needsMotif = matchLayer ? 0 : 1;
    ctx.backgroundScale = 1.0f;
    ctx.update = PlaceholderUpdate;
    RunLoop(&ctx);
    return ctx.quitRequested;
}

void Storyboard_Play(const char *path) {
    if (!path || !path[0]) return;
    if (!FileExists(path)) {
        StatusLog_Printf("Storyboard file not found: %s\n", path);
        return;
    }
    StatusLog_Printf("Playing storyboard %s: %s\n", path, "(storyboards are not played yet)");
}
int Storyboard_SceneRunning(StoryboardPlayer *) {
    return 0;
}
int Storyboard_Tick(StoryboardPlayer *) {
    return 1;
}
void Storyboard_Draw(StoryboardPlayer *) {}
void Storyboard_ApplyFade(StoryboardPlayer *) {}

int Select_InitCharInfo(void) {
    StatusLog_Printf("Initializing character info...");
    StatusLog_Printf("OK\n");
    return 1;
}
void SelectScreen_Free(void) {}

// The title shows a blank screen for two seconds (or until Escape) and
// answers its exit item.
int Title_Run(void) {
    StatusLog_Printf("Entering mode select.\n");
    RunPlaceholderScreen(LOOP_TITLE, 120, 0);
    return 20;
}
int Options_Run(void) {
    StatusLog_Printf("Entering options screen.\n");
    return 4;
}
int Select_Run(void) {
    StatusLog_Printf("Entering character select.\n");
    StatusLog_Printf("Canceled character select.\n");
    return 4;
}
int Versus_Run(void) {
    StatusLog_Printf("Entering versus screen.\n");
    return 11;
}
int Victory_Run(void) {
    StatusLog_Printf("Entering victory screen.\n");
    return GameVars->match->humanSide ? 8 : 6;
}
int Continue_Run(void) {
    StatusLog_Printf("Entering continue screen.\n");
    return 14;
}
int Result_Run(void) {
    StatusLog_Printf("Entering result screen.\n");
    return 6;
}
int WinScreen_Run(void) {
    StatusLog_Printf("Entering win screen.\n");
    return 17;
}
