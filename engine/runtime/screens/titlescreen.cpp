// Title screen (mode select).
#include "engine/characters/gamesnd.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/screens/titlescreen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/bgm.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/match/match.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/screens/selectinfo.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/support/log.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"
#include "engine/support/txtparse.h"
#include "engine/support/version.h"

namespace {

// Menu input bits of the runner: up, down and the seven action buttons (A .. Start, the twelfth).
const uint64_t kUp = 0x1, kDown = 0x4, kButtons = 0xFF0;

// The line the title's bar and its info box begin with: "T.A.R.K.O 1.10 (2026.12.01)".
const char *VersionLine() {
    static const std::string line = std::string("T.A.R.K.O ") + Version_EngineText();
    return line.c_str();
}

TitleState *StateOf(void *user) {
    return (TitleState *)user;
}

void PlaySound(const MotifVars *motif, const MotifSound &sound) {
    GameSnd_Play(FightRec_Neutral(), sound.group, sound.number, 100, motif->sounds, -1);
}

// The next visible item from `from` in direction `step` (wrapping), or `from` when none.
int NextVisible(const TitleState *s, int from, int step) {
    int i = from;
    for (int n = 0; n < TITLE_ITEMS; ++n) {
        i = (i + step + TITLE_ITEMS) % TITLE_ITEMS;
        if (s->items[i]) return i;
    }
    return from;
}

void StartDemo(TitleState *s) {
    GameVarsRec *g = GameVars;
    g->match->demoMode = 1;
    g->match->demoMatchCount = 0;
    s->current = TITLE_ITEM_VERSUS;
    s->chosen = 1;
    s->player = 1;
}

uint32_t Colour(int r, int g, int b) {
    return Video_MapRGB(r, g, b);
}

// A text centred on x at a whole pixel (every renderer then places it alike).
void PrintCentred(const char *text, const Font *font, int x, int y, int r, int g, int b) {
    Font_Print(text, font, x - Font_TextWidth(text, font) / 2, y, FONT_ALIGN_LEFT, 0, r, g, b);
}

void DrawInfoBox(const TitleState *s, const MotifVars *m) {
    GameVarsRec *g = GameVars;
    const int x = (int)s->box.x, y = (int)s->box.y, w = (int)s->box.width, h = (int)s->box.height;
    const int x2 = x + w - 1, y2 = y + h - 1;
    if (g_Render.FillWeighted) g_Render.FillWeighted(x, y, x2, y2, Colour(0, 0, 64), 256, 128);
    if (g_Render.Rect) {
        g_Render.Rect(x, y, x2, y2, Colour(86, 118, 168));
        g_Render.Rect(x + 1, y + 1, x2 - 1, y2 - 1, Colour(64, 96, 148));
    }
    if (g_Render.Pixel) {
        const uint32_t corner = Colour(64, 96, 148);
        g_Render.Pixel(x + 2, y + 2, corner);
        g_Render.Pixel(x2 - 2, y + 2, corner);
        g_Render.Pixel(x + 2, y2 - 2, corner);
        g_Render.Pixel(x2 - 2, y2 - 2, corner);
    }
    Font *system = g->systemFont[0];
    const int oldWrap = Font_GetWrapMode();
    Font_SetWrapMode(FONT_WRAP_WORD);
    int textY = y + 6;
    if (m->infoboxText[0]) {
        const FontSpec &spec = m->infoboxFont;
        Font *font =
            spec.index >= 0 && spec.index <= 9 && m->fonts[spec.index] ? m->fonts[spec.index] : system;
        if (font) {
            Render_SetClip(x + 9, y, x2 - 8, y + h * 3 / 4);
            Font_Print(m->infoboxText, font, x + 9, Font_Baseline(font, textY), FONT_ALIGN_LEFT, spec.bank,
                       spec.red, spec.green, spec.blue);
            int lines = Font_LinesDrawn();
            textY += lines * (font->sizeHeight + font->spacingY) + 2;
            if (textY > y + h * 3 / 4) textY = y + h * 3 / 4;
            Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
            if (g_Render.Line)
                g_Render.Line((float)(x + 9), (float)textY, (float)(x2 - 9), (float)textY,
                              Colour(255, 255, 255));
            textY += 4;
        }
    }
    if (system) {
        // One paragraph per line of the information text, with a gap of half a line between
        // them: the small system font's lines would otherwise touch.
        Render_SetClip(x + 9, y, x2 - 8, y2 - 24);
        const int lineHeight = system->sizeHeight + system->spacingY;
        const char *para = s->info;
        while (*para) {
            const char *end = std::strchr(para, '\n');
            const std::string line(para, end ? (size_t)(end - para) : std::strlen(para));
            Font_Print(line.c_str(), system, x + 9, Font_Baseline(system, textY), FONT_ALIGN_LEFT, 0, 256,
                       256, 256);
            const int lines = Font_LinesDrawn();
            textY += (lines > 0 ? lines : 1) * lineHeight + lineHeight / 2;
            if (!end) break;
            para = end + 1;
        }
        Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
        Font_Print("Press F1 to continue.", system, x + 9, Font_Baseline(system, y + h - 21), FONT_ALIGN_LEFT,
                   0, 256, 256, 256);
    }
    Font_SetWrapMode(oldWrap);
}

void DrawBottomBar(const TitleState *s) {
    GameVarsRec *g = GameVars;
    const int W = g_RenderTarget.width, H = g_RenderTarget.height;
    float lowered = g->fade->kind != 0 ? 10.0f * g->fade->progress : 0.0f;
    const int barH = 7;
    const int barY = H - barH + (int)lowered;
    if (g_Render.FillWeighted) g_Render.FillWeighted(0, barY, W - 1, H - 1, Colour(0, 0, 64), 256, 128);
    Font *font = g->systemFont[0];
    if (!font) return;
    Render_SetClip(0, barY, W, H);
    const int base = Font_Baseline(font, barY + 1);
    if (g->match->demoMode && s->chosen) {
        Font_Print("Loading demo", font, W - 2, base, FONT_ALIGN_RIGHT, 0, 192, 192, 192);
    } else {
        Font_Print(VersionLine(), font, 2, base, FONT_ALIGN_LEFT, 0, 192, 192, 192);
        const float p = s->box.progress;
        PrintCentred("Press F1 for info", font, W / 2, base + (int)(18 * p), 256, 256, 256);
        PrintCentred("Press F1 to continue", font, W / 2, base + 18 - (int)(18 * p), 256, 256, 256);
    }
    Render_SetClip(0, 0, W, H);
}

} // namespace

int Title_InitContext(LoopContext *ctx, ScreenContext *screen) {
    if (!Screen_MakeContext(ctx, screen, sizeof(TitleState))) return 0;
    ctx->noMatchLayer = 1;
    ctx->init = Title_Init;
    ctx->exit = Title_Exit;
    ctx->logic = Title_Logic;
    ctx->update = Title_Update;
    ctx->draw = Title_Draw;
    return 1;
}

GameflowState Title_Run(ScreenContext &screen) {
    StatusLog_Printf("Entering mode select.\n");
    LoopContext ctx;
    if (!Title_InitContext(&ctx, &screen)) return GAMEFLOW_EXIT;
    int ran = RunLoop(&ctx);
    std::free(ctx.user);
    if (!ran) return GAMEFLOW_EXIT;
    switch (screen.gameMode) {
    case TITLE_ITEM_EXIT:
        return GAMEFLOW_EXIT;
    case TITLE_ITEM_OPTIONS:
        return GAMEFLOW_OPTIONS;
    default:
        return GAMEFLOW_SERIES;
    }
}

TitleInfo &Title_Info(MotifVars *motif) {
    return Motif_Settings<TitleInfo>(motif, GAMEFLOW_TITLE);
}

int Title_ReadMotif(TxtParse *tp, MotifVars *motif) {
    static const char *const keys[TITLE_ITEMS] = {"arcade",   "versus",   "teamarcade",   "teamversus",
                                                  "teamcoop", "survival", "survivalcoop", "training",
                                                  "watch",    "options",  "exit"};
    static const char *const names[TITLE_ITEMS] = {
        "Arcade",         "VS Mode",  "Team Arcade", "Team Versus", "Team Co-op", "Survival",
        "Survival Co-op", "Training", "Watch",       "Options",     "Exit"};
    if (!Motif_RequiredGroup(tp, "Title Info")) return 0;
    TitleInfo *t = &Title_Info(motif);
    t->fadeInTime = t->fadeOutTime = 1;
    TP_GetInt(tp, "fadein.time", &t->fadeInTime);
    TP_GetInt(tp, "fadeout.time", &t->fadeOutTime);
    if (t->fadeInTime < 1) t->fadeInTime = 1;
    if (t->fadeOutTime < 1) t->fadeOutTime = 1;
    t->menuPosX = 159;
    t->menuPosY = 158;
    Motif_ReadPair(tp, "menu.pos", &t->menuPosX, &t->menuPosY);
    FontSpec_Read(&t->itemFont, tp, "menu.item.font");
    FontSpec_Read(&t->itemActiveFont, tp, "menu.item.active.font");
    t->itemSpacingX = 0;
    t->itemSpacingY = 13;
    Motif_ReadPair(tp, "menu.item.spacing", &t->itemSpacingX, &t->itemSpacingY);
    for (int i = 0; i < TITLE_ITEMS; ++i) {
        std::snprintf(t->itemNames[i], sizeof t->itemNames[i], "%s", names[i]);
        char key[64];
        std::snprintf(key, sizeof key, "menu.itemname.%s", keys[i]);
        Motif_ReadString(tp, key, t->itemNames[i], (int)sizeof t->itemNames[i]);
    }
    t->windowMarginTop = 12;
    t->windowMarginBottom = 8;
    Motif_ReadPair(tp, "menu.window.margins.y", &t->windowMarginTop, &t->windowMarginBottom);
    t->visibleItems = 5;
    TP_GetInt(tp, "menu.window.visibleitems", &t->visibleItems);
    t->boxCursorVisible = 1;
    TP_GetInt(tp, "menu.boxcursor.visible", &t->boxCursorVisible);
    t->boxCursor[0] = -32, t->boxCursor[1] = -10, t->boxCursor[2] = 32, t->boxCursor[3] = 2;
    TP_GetTuple(tp, "menu.boxcursor.coords", "%i,%i,%i,%i", &t->boxCursor[0], &t->boxCursor[1],
                &t->boxCursor[2], &t->boxCursor[3]);
    MotifSound_Read(tp, "cursor.move.snd", &t->cursorMove);
    MotifSound_Read(tp, "cursor.done.snd", &t->cursorDone);
    MotifSound_Read(tp, "cancel.snd", &t->cancel);
    StatusLog_Printf("OK\n");
    return 1;
}

int Title_Init(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    TitleState *s = StateOf(user);
    std::memset(s, 0, sizeof *s);
    const TitleInfo &t = Title_Info(ctx->screen->motif);
    ScreenContext *screen = ctx->screen;
    int last = screen->gameMode;
    s->current = g->match->demoMode || last < 0 || last >= TITLE_ITEMS ? 0 : last;
    g->match->demoMode = 0;
    Select_ForgetChoices(ctx->screen->motif);

    int visible = 0;
    for (int i = 0; i < TITLE_ITEMS; ++i) {
        s->items[i] = t.itemNames[i][0] ? t.itemNames[i] : nullptr;
        if (s->items[i]) ++visible;
    }
    if (visible == 0) {
        if (Roster_Table()->count == 0 || Keyboard_KeyHeld(KEY_ESCAPE) || g_CloseWindow) {
            s->current = TITLE_ITEM_EXIT;
        } else {
            StartDemo(s);
        }
        ctx->finishing = 1;
        ctx->fadeOutCount = 0;
        return 1;
    }
    while (!s->items[s->current])
        s->current = (s->current + 1) % TITLE_ITEMS;

    std::snprintf(s->info, sizeof s->info,
                  "%s\n"
                  "A fighting game engine whose characters, stages and screens are all data.\n"
                  "Menus: the arrow keys move, any button chooses, Esc leaves. F12 saves the screen.",
                  VersionLine());

    const float W = (float)g->gameWidthF, H = (float)g->gameHeightF;
    s->box.x = (W - TITLE_BOX_WIDTH) / 2;
    s->box.hiddenY = TITLE_BOX_HIDDEN_Y;
    s->box.shownY = (H - TITLE_BOX_HEIGHT) / 2;
    s->box.y = s->box.hiddenY;
    s->box.target = s->box.hiddenY;
    s->box.width = TITLE_BOX_WIDTH;
    s->box.height = TITLE_BOX_HEIGHT;
    if (!screen->titleShown) {
        screen->titleShown = 1;
        s->autoOpen = g->firstRun;
    }

    ctx->background = ctx->screen->motif->backgrounds[MOTIF_BG_TITLE];
    ctx->backgroundScale = (float)ctx->screen->motif->motifScale;
    BGMDesc *music = &ctx->screen->motif->music[MOTIF_BGM_TITLE];
    ctx->music = BGMDesc_Path(music)[0] ? music : nullptr;
    ctx->fadeInTime = t.fadeInTime;
    StatusLog_Printf("Mode select init\n");
    return 1;
}

int Title_Exit(LoopContext *ctx, void *user) {
    TitleState *s = StateOf(user);
    ctx->screen->gameMode = s->current;
    ctx->screen->startSide = s->player > 0 ? s->player - 1 : 0;
    StatusLog_Printf("End of mode select loop\n");
    std::memset(s, 0, sizeof *s);
    return 1;
}

int Title_Logic(LoopContext *ctx, void *user) {
    TitleState *s = StateOf(user);
    const TitleInfo &t = Title_Info(ctx->screen->motif);
    if (ctx->finishing) {
        if (ctx->fadeOutCount > 0 && (ctx->key == KEY_ESCAPE || g_CloseWindow)) ctx->fadeOutCount = 0;
        return 1;
    }
    const uint64_t menu = ctx->menuCommands & 0xFFFFFFFFu;
    int choseNow = 0;
    if (!s->box.shown && !s->chosen) {
        if (menu & kUp) {
            s->current = NextVisible(s, s->current, -1);
            PlaySound(ctx->screen->motif, t.cursorMove);
        } else if (menu & kDown) {
            s->current = NextVisible(s, s->current, 1);
            PlaySound(ctx->screen->motif, t.cursorMove);
        }
        if (menu & kButtons) {
            s->chosen = choseNow = 1;
            s->player = (int)((ctx->menuCommands >> 32) & 1) + 1;
            PlaySound(ctx->screen->motif, t.cursorDone);
        }
    }
    if (menu || s->box.moving) ctx->idleFrames = 0;
    const int wait = ctx->screen->motif->demo.titleWaitTime;
    if (!s->chosen && wait != -1 && ctx->idleFrames > wait && Roster_Table()->count > 0) {
        StartDemo(s);
        choseNow = 1;
    }
    // Escape closes the information box as F1 does (the box says "Press F1 to continue"): it
    // leaves the program only from the menu.
    const bool closeBox = ctx->key == KEY_ESCAPE && s->box.shown && !g_CloseWindow;
    if (ctx->key == TITLE_KEY_F1 || s->autoOpen || closeBox) {
        s->autoOpen = 0;
        s->box.moving = 1;
        s->box.shown = !s->box.shown;
        s->box.target = s->box.shown ? s->box.shownY : s->box.hiddenY;
        s->box.direction = s->box.shown ? 1 : -1;
    }
    if ((ctx->key == KEY_ESCAPE && !closeBox) || g_CloseWindow) {
        s->current = TITLE_ITEM_EXIT;
        s->chosen = choseNow = 1;
    }
    if (!choseNow) return 1;
    Screen_FadeOut(ctx, t.fadeOutTime);
    return 1;
}

int Title_Update(LoopContext *ctx, void *user) {
    TitleState *s = StateOf(user);
    const TitleInfo &t = Title_Info(ctx->screen->motif);
    const float step = (float)t.itemSpacingY;
    const int visibleItems = t.visibleItems;
    int n = 0;
    for (int i = 0; i <= s->current && i < TITLE_ITEMS; ++i)
        if (s->items[i]) ++n;
    for (int pass = 0; pass < 2; ++pass) {
        float c = step * (n - 1) - s->scrollTarget;
        if (c > step * (visibleItems - 1))
            s->scrollTarget += step;
        else if (c < 0)
            s->scrollTarget -= step;
    }
    const float gap = s->scrollTarget - s->scrollShown;
    if (ctx->frameCount == 0 || std::fabs(gap) <= 2.0f)
        s->scrollShown = s->scrollTarget;
    else
        s->scrollShown += gap / 5.0f + (gap > 0 ? 1.0f : -1.0f);

    if (s->box.moving && s->box.y != s->box.target) {
        const float d = s->box.target - s->box.y;
        const float before = s->box.y;
        s->box.y += d / 12.0f + (d > 0 ? 5.0f : -5.0f);
        if ((before < s->box.target && s->box.y >= s->box.target) ||
            (before > s->box.target && s->box.y <= s->box.target))
            s->box.y = s->box.target;
    }
    if (s->box.moving && s->box.y == s->box.target && !s->box.shown) s->box.moving = 0;
    const float span = s->box.shownY - s->box.hiddenY;
    s->box.progress = span != 0 ? (s->box.y - s->box.hiddenY) / span : 0.0f;
    return 1;
}

int Title_Draw(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    if (g->skipDrawing) return 1;
    TitleState *s = StateOf(user);
    const TitleInfo &t = Title_Info(ctx->screen->motif);
    const float scale = (float)ctx->screen->motif->motifScale;
    const int W = g_RenderTarget.width, H = g_RenderTarget.height;
    const int step = t.itemSpacingY;
    Render_SetClip(0, SatTrunc((t.menuPosY - t.windowMarginTop) * scale), W,
                   SatTrunc((t.menuPosY + (t.visibleItems - 1) * step + t.windowMarginBottom) * scale));
    int k = 0;
    for (int i = 0; i < TITLE_ITEMS; ++i) {
        if (!s->items[i]) continue;
        const float y = (float)(t.menuPosY + step * k) - s->scrollShown;
        const float targetX = (float)(g->gameWidth * (i % 2 ? 409 : -91)) / 320.0f;
        const float x = (float)t.menuPosX + (targetX - (float)t.menuPosX) * s->box.progress;
        ++k;
        if (i == s->current && !g->match->demoMode) {
            if (t.boxCursorVisible && g->fade->kind == 0 && g_Render.FillAdd) {
                const int d = 2 * ctx->frameCount;
                const int e = d % 64 > 31 ? 47 - d % 32 : d % 32 + 16;
                g_Render.FillAdd(SatTrunc((x + t.boxCursor[0]) * scale),
                                 SatTrunc((y + t.boxCursor[1]) * scale),
                                 SatTrunc((x + t.boxCursor[2]) * scale),
                                 SatTrunc((y + t.boxCursor[3]) * scale), Colour(e, e, e / 2));
            }
            FontSpec_Draw(ctx->screen->motif, ctx->match->state, &t.itemActiveFont, s->items[i], x, y);
        } else {
            FontSpec_Draw(ctx->screen->motif, ctx->match->state, &t.itemFont, s->items[i], x, y);
        }
    }
    Render_SetClip(0, 0, W, H);
    if (s->box.moving || s->box.shown) DrawInfoBox(s, ctx->screen->motif);
    DrawBottomBar(s);
    return 1;
}
