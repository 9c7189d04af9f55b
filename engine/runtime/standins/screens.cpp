// STAND-IN for the screens (see screens.h).
#include "engine/runtime/standins/screens.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"
#include "engine/runtime/standins/match.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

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

int RunPlaceholderScreen(int mode, int frames, int matchLayer, BGDef *background, LoopCallback draw) {
    PlaceholderScreen screen{frames};
    LoopContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.mode = mode;
    ctx.user = &screen;
    ctx.frameRate = 60;
    ctx.noMatchLayer = matchLayer ? 0 : 1;
    ctx.needsMotif = matchLayer ? 0 : 1;
    ctx.backgroundScale = (float)GameVars->motif->motifScale;
    ctx.update = PlaceholderUpdate;
    ctx.background = background;
    ctx.draw = draw;
    RunLoop(&ctx);
    return ctx.quitRequested;
}

int Select_InitCharInfo(void) {
    StatusLog_Printf("Initializing character info...");
    StatusLog_Printf("OK\n");
    return 1;
}
void SelectScreen_Free(void) {}

// The title shows the motif's title background and menu items for two seconds (or until
// Escape) and answers its exit item.
namespace {
int TitleDraw(LoopContext *, void *) {
    const TitleInfo &t = GameVars->motif->title;
    int shown = t.visibleItems > 0 && t.visibleItems < 11 ? t.visibleItems : 11;
    for (int i = 0; i < shown; ++i)
        FontSpec_Draw(i == 0 ? &t.itemActiveFont : &t.itemFont, t.itemNames[i],
                      (float)(t.menuPosX + i * t.itemSpacingX), (float)(t.menuPosY + i * t.itemSpacingY));
    return 1;
}
} // namespace

int Title_Run(void) {
    StatusLog_Printf("Entering mode select.\n");
    RunPlaceholderScreen(LOOP_TITLE, 120, 0, GameVars->motif->backgrounds[MOTIF_BG_TITLE], TitleDraw);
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

int Select_ReadInfo(TxtParse *) {
    return 1;
}
void Select_FreeInfo(void) {}
