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

void Elem_Read(const char *name, TxtParse *parser, DisplayElem *elem) {
    std::memset(elem, 0, sizeof *elem);
    elem->red = elem->green = elem->blue = 256;
    elem->scaleX = elem->scaleY = 1.0f;
    char key[128];
    std::snprintf(key, sizeof key, "%s.spr", name);
    if (TP_GetTuple(parser, key, "%i,%i", &elem->group, &elem->number) == 2) {
        elem->kind = ELEM_SPRITE;
    } else {
        std::snprintf(key, sizeof key, "%s.anim", name);
        if (TP_GetInt(parser, key, &elem->group)) {
            elem->kind = ELEM_ANIM;
        } else {
            std::snprintf(key, sizeof key, "%s.font", name);
            if (TP_GetTuple(parser, key, "%i,%i,%i,%i,%i,%i", &elem->group, &elem->number, &elem->alignment,
                            &elem->red, &elem->green, &elem->blue) < 1)
                return;
            elem->kind = ELEM_TEXT;
            std::snprintf(key, sizeof key, "%s.text", name);
            TP_GetString(parser, key, elem->text, sizeof elem->text);
            TP_Unquote(elem->text);
        }
    }
    elem->displayTime = -2;
    std::snprintf(key, sizeof key, "%s.displaytime", name);
    TP_GetInt(parser, key, &elem->displayTime);
    std::snprintf(key, sizeof key, "%s.offset", name);
    TP_GetTuple(parser, key, "%f,%f", &elem->offsetX, &elem->offsetY);
    std::snprintf(key, sizeof key, "%s.facing", name);
    TP_GetInt(parser, key, &elem->facing);
    std::snprintf(key, sizeof key, "%s.layerno", name);
    TP_GetInt(parser, key, &elem->layer);
    std::snprintf(key, sizeof key, "%s.scale", name);
    TP_GetTuple(parser, key, "%f,%f", &elem->scaleX, &elem->scaleY);
}
