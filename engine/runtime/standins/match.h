// The runtime's match record (modes, series, pauses of the layer, debug switches) and the
// stand-ins of the screens around the match that have not landed (the match itself is
// engine/match's: match.h).
#pragma once

#include <cstddef>

struct LoopContext;

// Match and round state, camera and rules: GameVars->match.
struct MatchVars {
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
    int demoMatchCount;   // demo matches played since the demo started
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

// STAND-IN for the training menu and the palette-effect frame steps until they land. The match's
// drawing (players, shadows, explods, boxes) is the runtime's own (matchrun.cpp); each call
// reports its name through the trace hook when one is set (tests follow the layer's order
// with it).
extern void (*g_MatchTrace)(const char *step);
int Training_MenuStep(int lastInput);
void Training_MenuDraw(void);
void PalFXList_ResetFrame(void);
void PalFXList_AdvanceTimers(void);
void PalFXList_ApplyAll(int frameMask);
void Match_DrawShadows(void);
void Match_DrawPersistentAnims(int layer);
void Match_DrawPlayers(void);
void Match_DrawAfterImages(void);
void Match_DrawExplods(int layer);
void Match_DrawSystemExplods(void);
void Match_DrawClsn(void);
void Match_ResetPersistVars(void);

struct LoopContext;

int Match_InitSeries(void);
void Match_SelectStage(void);
int Demo_ShowsVersusScreen(void);
