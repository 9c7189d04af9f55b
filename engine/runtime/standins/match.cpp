// STAND-IN for the match, stages and backgrounds (see match.h).
#include "engine/runtime/standins/match.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/sprite.h"
#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

int Match_InitSeries(void) {
    return GameVars->match->quickVersus ? 8 : 7;
}
void Match_SelectStage(void) {
    ++GameVars->match->sessionMatches;
}
void Fight_Free(void) {}
void Match_FreePlayers(void) {}
void Match_FreeAnimSlots(void) {}
void Stage_Unload(void) {}
void Match_ResetRound(void) {}
void Camera_UpdateVertical(void) {}
int Demo_ShowsVersusScreen(void) {
    return 0;
}
int Match_FirstCharIntro(char *, size_t) {
    return 0;
}
int Match_FirstCharDir(char *, size_t) {
    return 0;
}
struct BGStandInElem {
    int layer;
    int spriteIndex;
    float x, y;
};
struct Background {
    SprSet *sprites;
    std::vector<BGStandInElem> elems;
    float scaleX = 1.0f, scaleY = 1.0f;
};

Background *BG_ReadDef(TxtParse *parser, const char *prefix, const char *, SprSet *sprites, AnimSet *) {
    if (!parser || !prefix || !sprites) return nullptr;
    Background *bg = new Background;
    bg->sprites = sprites;
    size_t n = std::strlen(prefix);
    int count = 0;
    for (const char *h = TP_FirstGroup(parser); h; h = TP_NextGroup(parser)) {
        if (h[0] == '[') ++h;
        if (!StrNEqualNoCase(h, prefix, (int)n) || (h[n] != 0 && h[n] != ' ' && h[n] != ']')) continue;
        ++count;
        int group = -1, number = -1, layer = 0;
        float x = 0, y = 0;
        if (!TP_GetValue(parser, "type")) continue;
        TP_GetTuple(parser, "spriteno", "%i,%i", &group, &number);
        TP_GetInt(parser, "layerno", &layer);
        TP_GetTuple(parser, "start", "%f,%f", &x, &y);
        int index = SprSet_FindSprite(sprites, group, number);
        if (index < 0) {
            ErrorPrintf("Sprite doesn't exist: %i,%i", group, number);
            delete bg;
            return nullptr;
        }
        bg->elems.push_back(BGStandInElem{layer, index, x, y});
    }
    if (count == 0) {
        ErrorPrintf("Need at least one [%s] type bg", prefix);
        delete bg;
        return nullptr;
    }
    return bg;
}
void BG_Free(Background *bg) {
    delete bg;
}
void BG_Reset(Background *) {}
void BG_SetCamera(Background *bg, float sx, float sy) {
    if (!bg) return;
    bg->scaleX = sx;
    bg->scaleY = sy;
}
void BG_Draw(Background *bg, int layer) {
    if (!bg) return;
    float s = (float)GameVars->motif->motifScale;
    for (const BGStandInElem &e : bg->elems) {
        if (e.layer != layer) continue;
        DrawParams p;
        DrawParams_Init(&p);
        p.offsetX = e.x * s * bg->scaleX;
        p.offsetY = e.y * s * bg->scaleY;
        p.scaleX = s * bg->scaleX;
        p.scaleY = s * bg->scaleY;
        Sprite_Draw(&p, e.spriteIndex, bg->sprites);
    }
}
int Fight_ReadDef(const char *path) {
    StatusLog_Printf("    Opening fight data file %s...", path);
    TxtParse *tp = TP_Open(path);
    if (!tp) {
        ErrorPrintf("Can't open %s\n", path);
        return 0;
    }
    StatusLog_Printf("OK\n");
    int ok = TP_FindGroup(tp, "Files") >= 0;
    if (!ok) ErrorPrintf("Missing files info\n");
    TP_Free(tp);
    return ok;
}
void BG_SetView(Background *, float, float, float) {}
void BG_Tick(Background *) {}

void (*g_StandinMatchTrace)(const char *step) = nullptr;
int g_StandinMatchTickResult = 0;
static void Trace(const char *step) {
    if (g_StandinMatchTrace) g_StandinMatchTrace(step);
}
void Match_LoadAssets(void) {
    Trace("Match_LoadAssets");
    GameVars->match->matchLoaded = 1;
}
void Match_Finish(void) {
    Trace("Match_Finish");
}
int g_StandinMatchFrames = 60;
int Match_Tick(LoopContext *ctx) {
    Trace("Match_Tick");
    if (g_StandinMatchFrames >= 0 && ctx && !ctx->finishing && ctx->frameCount + 1 >= g_StandinMatchFrames) {
        GameVars->match->winningSide = 1;
        ctx->finishing = 1;
        ctx->fadeOutCount = ctx->fadeOutTime;
    }
    return g_StandinMatchTickResult;
}
void Stage_DrawBack(void) {
    Trace("Stage_DrawBack");
}
void Stage_DrawFront(void) {
    Trace("Stage_DrawFront");
}
void Fight_DrawBars(int depth) {
    static const char *const names[3] = {"Fight_DrawBars 0", "Fight_DrawBars 1", "Fight_DrawBars 2"};
    if (depth >= 0 && depth < 3) Trace(names[depth]);
}
void Fight_UpdateBars(void) {
    Trace("Fight_UpdateBars");
}
void Fight_DrawCombo(int side) {
    Trace(side == 1 ? "Fight_DrawCombo 1" : "Fight_DrawCombo 2");
}
void Fight_ComboUpdate(int side) {
    Trace(side == 1 ? "Fight_ComboUpdate 1" : "Fight_ComboUpdate 2");
}
int Training_MenuStep(int) {
    Trace("Training_MenuStep");
    return 0;
}
void Training_MenuDraw(void) {
    Trace("Training_MenuDraw");
}
void PalFXList_ResetFrame(void) {
    Trace("PalFXList_ResetFrame");
}
void PalFXList_AdvanceTimers(void) {
    Trace("PalFXList_AdvanceTimers");
}
void PalFXList_ApplyAll(int) {
    Trace("PalFXList_ApplyAll");
}
void Match_DrawShadows(void) {
    Trace("Match_DrawShadows");
}
void Match_DrawPersistentAnims(int layer) {
    Trace(layer == 2 ? "Match_DrawPersistentAnims 2" : "Match_DrawPersistentAnims 1");
}
void Match_DrawPlayers(void) {
    Trace("Match_DrawPlayers");
}
void Match_DrawExplods(int layer) {
    static const char *const names[3] = {"Match_DrawExplods 0", "Match_DrawExplods 1", "Match_DrawExplods 2"};
    if (layer >= 0 && layer < 3) Trace(names[layer]);
}
void Match_DrawSystemExplods(void) {
    Trace("Match_DrawSystemExplods");
}
void Match_DrawClsn(void) {
    Trace("Match_DrawClsn");
}
void Match_ResetPersistVars(void) {}
int Match_HumanSideFirstEnding(char *, int) {
    return 0;
}
