// STAND-INs of the steps of the match layer that have not landed (the runtime's match record is
// matchvars.h).
#pragma once

#include <cstddef>

#include "engine/runtime/gameflow.h"
#include "engine/runtime/matchvars.h"

struct LoopContext;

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

GameflowState Match_InitSeries(void);
void Match_SelectStage(void);
int Demo_ShowsVersusScreen(void);
