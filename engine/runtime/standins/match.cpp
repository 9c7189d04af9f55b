// STAND-IN for the match, stages and backgrounds (see match.h).
#include "engine/runtime/standins/match.h"

#include "engine/runtime/gamevars.h"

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
void BG_Reset(Background *) {}
void BG_SetCamera(Background *, float, float) {}
void BG_Draw(Background *, int) {}
void BG_SetView(Background *, float, float, float) {}
void BG_Tick(Background *) {}
