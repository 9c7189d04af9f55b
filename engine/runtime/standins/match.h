// STAND-IN for the match, stages and backgrounds: their game-wide record now, their calls
// below until the module lands.
#pragma once

#include <cstddef>

// Match and round state, camera and rules: GameVars->match.
struct MatchVars {
    // Camera.
    double cameraX, cameraY;
    double cameraFactorX, cameraFactorY;
    double cameraExtra;
    double cameraZoom;
    int cameraOffsetX, cameraOffsetY;
    // Rules.
    int gameType;
    float attackLifeToPowerMul;
    float getHitLifeToPowerMul;
    float superTargetDefenceMul;
    // Match and round.
    int matchLoaded;
    int roundResetRequest;
    int matchReloadRequest;
    int demoMode;
    int demoFightPlayBgm; // fight.playbgm of the demo
    int demoFightStopBgm; // fight.stopbgm of the demo
    int musicHold;
    int humanSide;
    int quickVersus;
    int sessionMatches;
    char endingStoryboard[512];
};

struct Background;

int Match_InitSeries(void);
void Match_SelectStage(void);
void Fight_Free(void);
void Match_FreePlayers(void);
void Match_FreeAnimSlots(void);
void Stage_Unload(void);
void Match_ResetRound(void);
void Camera_UpdateVertical(void);
int Demo_ShowsVersusScreen(void);
int Match_FirstCharIntro(char *path, size_t size);
int Match_FirstCharDir(char *dir, size_t size);
void BG_Reset(Background *bg);
void BG_SetCamera(Background *bg, float sx, float sy);
void BG_Draw(Background *bg, int layer);
void BG_SetView(Background *bg, float x, float y, float scale);
void BG_Tick(Background *bg);
