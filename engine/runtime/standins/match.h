// STAND-IN for the match, stages and backgrounds: their game-wide record now, their calls
// below until the module lands.
#pragma once

#include <cstddef>

struct LoopContext;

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
    // Series.
    int seriesRunning;
    int survival;
    int winningSide;
    int seriesWins, seriesMatches;
    int opponentsLeft;
    int nextTeamSize;
    int quitMatch; // the player quit the match
    // Pauses (Pause and SuperPause), slow motion, screen colour and drawing switches.
    struct PauseRec {
        int time;
        int darken;
        int mask[5];
    } pause[2];
    int activePause; // -1 none
    int slowMotionStep, slowMotionAcc;
    int envColourTime, envColourUnder, envColour;
    int clearScreen, shadowHold, frontHold, barHide;
    // Training pause menu and the debug display.
    int trainingMenuActive;
    int trainingMenuValue[2];
    int debugDisplay;
    int overlayPlayer;
    int activePlayers; // player slots 1.. that are active
};

// STAND-IN match: what the match layer calls until the match lands. Each call reports its
// name through the trace hook when one is set (tests follow the layer's order with it).
extern void (*g_StandinMatchTrace)(const char *step);
void Match_LoadAssets(void);
void Match_Finish(void);
// One tick of the match; 1 asks the layer to end the frame's tick (the stand-in answers
// g_StandinMatchTickResult). The stand-in match is over after g_StandinMatchFrames ticks
// (-1: never): side 1 wins and the loop finishes with its fade-out.
int Match_Tick(LoopContext *ctx);
extern int g_StandinMatchTickResult;
extern int g_StandinMatchFrames;
void Stage_DrawBack(void);
void Stage_DrawFront(void);
void Fight_DrawBars(int depth);
void Fight_UpdateBars(void);
void Fight_DrawCombo(int side);
void Fight_ComboUpdate(int side);
int Training_MenuStep(int lastInput);
void Training_MenuDraw(void);
void PalFXList_ResetFrame(void);
void PalFXList_AdvanceTimers(void);
void PalFXList_ApplyAll(int frameMask);
void Match_DrawShadows(void);
void Match_DrawPersistentAnims(int layer);
void Match_DrawPlayers(void);
void Match_DrawExplods(int layer);
void Match_DrawSystemExplods(void);
void Match_DrawClsn(void);
void Match_ResetPersistVars(void);
int Match_HumanSideFirstEnding(char *path, int size);

struct Background;
struct LoopContext;
struct SprSet;
struct AnimSet;
struct TxtParse;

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
// Backgrounds, as far as the motif's screens use them until the backgrounds land: the
// elements of the definition groups <prefix> and "<prefix> ..." with a type, a sprite and a
// layer, drawn at their start positions in the motif's coordinates. Null when the group has
// no such element (or a sprite is missing from the set).
Background *BG_ReadDef(TxtParse *parser, const char *prefix, const char *directory, SprSet *sprites,
                       AnimSet *anims);
void BG_Free(Background *bg);
// The fight screen's definition: until the fight screen lands, 1 when the file can be read as
// a text-group file with a [Files] group ("Can't open %s\n" or "Missing files info\n" otherwise).
int Fight_ReadDef(const char *path);
void BG_Reset(Background *bg);
void BG_SetCamera(Background *bg, float sx, float sy);
void BG_Draw(Background *bg, int layer);
void BG_SetView(Background *bg, float x, float y, float scale);
void BG_Tick(Background *bg);
