// STAND-IN for the match, the round and the fight screen (see match.h).
#include "engine/runtime/standins/match.h"

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

int Match_InitSeries(void) {
    return GameVars->match->quickVersus ? 8 : 7;
}
void Match_SelectStage(void) {
    ++GameVars->match->sessionMatches;
}
void Match_FreePlayers(void) {}
void Match_FreeAnimSlots(void) {}
void Match_ResetRound(void) {}
int Demo_ShowsVersusScreen(void) {
    return 0;
}
int Match_FirstCharIntro(char *, size_t) {
    return 0;
}
int Match_FirstCharDir(char *, size_t) {
    return 0;
}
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
    if (g_StandinMatchFrames >= 0 && ctx && GameVars->match->matchLoaded && !ctx->finishing &&
        ctx->frameCount + 1 >= g_StandinMatchFrames) {
        GameVars->match->winningSide = 1;
        ctx->finishing = 1;
        ctx->fadeOutCount = ctx->fadeOutTime;
    }
    return g_StandinMatchTickResult;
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
