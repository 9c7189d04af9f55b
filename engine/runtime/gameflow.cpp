// Game-flow state machine and engine-wide helpers.
#include "engine/runtime/gameflow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/optionsscreen.h"
#include "engine/runtime/selectscreen.h"
#include "engine/runtime/titlescreen.h"
#include "engine/runtime/matchlayer.h"
#include "engine/runtime/matchrun.h"
#include "engine/match/match.h"
#include "engine/runtime/matchscreens.h"
#include "engine/runtime/motif.h"
#include "engine/support/log.h"
#include "engine/audio/bgm.h"
#include "engine/match/camera.h"
#include "engine/match/roster.h"
#include "engine/runtime/standins/match.h"
#include "engine/runtime/standins/screens.h"
#include "engine/runtime/storyboardloop.h"
#include "engine/support/util.h"

namespace {

// Drives the whole run as a numbered state machine and holds a few helpers that read the shared
// GameVars record. RunGameflow passes the current state to Step, which plays a storyboard or runs
// a screen and returns the next state; several screens choose that state themselves. The loop ends
// at GAMEFLOW_EXIT. The camera functions combine g_Camera with the game width in stage units, and
// the session generator keeps its state in GameVars, so GameVars must exist before any of this
// runs.
struct GameflowHolder {
    int state;
};

// Null until RunGameflow first allocates it; it outlives the loop, so Gameflow_State still answers
// 20 until Gameflow_Free.
GameflowHolder *g_flow = nullptr;

// Quick versus shows no versus screen, nor does demo mode unless the motif's [Demo Mode] asks
// for one (vsscreen.enabled).
int NoVersusScreen(void) {
    const MotifVars *motif = GameVars->motif;
    const bool demoVersus = motif && motif->demo.versusEnabled;
    // Quick versus wins over the motif's demo setting. States 9, 10 and 12 share this test, so the
    // character intro, versus screen and victory screen are skipped together.
    return GameVars->match->quickVersus || (GameVars->match->demoMode && !demoVersus);
}

void PlayCharacterIntro(void) {
    char path[TK_PATH_MAX];
    if (!Match_FirstCharIntro(path, sizeof path)) return;
    char dir[TK_PATH_MAX];
    if (Match_FirstCharDir(dir, sizeof dir)) {
        // Double size because JoinPath is given no limit; the result is used only if it fits
        // TK_PATH_MAX. A file in the character's own directory is preferred, otherwise the path is
        // played as it stands.
        char joined[TK_PATH_MAX * 2];
        JoinPath(path, dir, joined);
        if (std::strlen(joined) < TK_PATH_MAX && FileExists(joined)) {
            Storyboard_Play(joined);
            return;
        }
    }
    Storyboard_Play(path);
}

int Step(int state) {
    GameVarsRec *g = GameVars;
    switch (state) {
    case 0:
        return 1;
    case 1:
        if (!g->match->quickVersus) Storyboard_Play(g->motif->logoStoryboard);
        return 2;
    case 2:
        Select_InitCharInfo();
        return 3;
    case 3:
        if (g->match->quickVersus) return 6;
        // introPlayed stops the intro from repeating when the flow comes back to state 3, for
        // instance from state 12 after a demo. States 14 and 19 clear it, so it plays again after
        // a game over or the credits.
        if (g->motif->introStoryboard[0] && !g->motif->introPlayed) {
            Storyboard_Play(g->motif->introStoryboard);
            g->motif->introPlayed = 1;
        }
        return 4;
    case 4:
        return Title_Run();
    case 5:
        return Options_Run();
    case 6:
        return Match_InitSeries();
    case 7:
        return Select_Run();
    case 8:
        Match_SelectStage();
        return 9;
    case 9:
        if (!NoVersusScreen() && g->match->humanSide && g_RoundState.seriesMatch <= 1) PlayCharacterIntro();
        return 10;
    case 10:
        if (NoVersusScreen()) return 11;
        return Versus_Run();
    case 11:
        return Match_Run();
    case 12:
        if (NoVersusScreen()) return 3;
        return Victory_Run();
    case 13:
        if (g->motif->continueScreenEnabled) return Continue_Run();
        return 14;
    case 14:
        if (g->motif->gameOverEnabled) Storyboard_Play(g->motif->gameOverStoryboard);
        g->motif->introPlayed = 0;
        return 3;
    case 15:
        BGMUnload();
        if (g->motif->resultScreenEnabled) Result_Run();
        return 6;
    case 16:
        BGMUnload();
        if (g->motif->winScreenEnabled) WinScreen_Run();
        return 17;
    case 17:
        if (g->motif->defaultEndingEnabled) Storyboard_Play(g->motif->defaultEnding);
        return 19;
    case 18:
        Storyboard_Play(g->match->endingStoryboard);
        return 19;
    case 19:
        if (g->motif->endCreditsEnabled) Storyboard_Play(g->motif->endCredits);
        g->motif->introPlayed = 0;
        return 3;
    default:
        // A screen answered a state the machine does not know: end the run.
        StatusLog_Printf("Unknown gameflow state %i\n", state);
        return GAMEFLOW_EXIT;
    }
}

} // namespace

void RunGameflow(void) {
    if (!g_flow) {
        // The zero fill makes state 0 the starting point. A holder left at 20 by an earlier run
        // would end the loop at once, so free it before running again.
        g_flow = (GameflowHolder *)Mem_Calloc(1, sizeof(GameflowHolder));
        if (!g_flow) return;
    }
    while (g_flow->state != GAMEFLOW_EXIT) {
        StatusLog_Printf("Gameflow %i\n", g_flow->state);
        g_flow->state = Step(g_flow->state);
    }
    BGMUnload();
}

void Gameflow_Free(void) {
    std::free(g_flow);
    g_flow = nullptr;
}

int Gameflow_State(void) {
    return g_flow ? g_flow->state : 0;
}

int InPostMatchScreen(void) {
    int m = GameVars->loopMode;
    return m == LOOP_WIN || m == LOOP_RESULT || m == LOOP_CONTINUE;
}

float ScaleFrom320(float value) {
    return value * (float)GameVars->gameWidth / 320.0f;
}

// Screen width in stage units: width 1280 with scale 4 gives 320. A scale of 0 counts as 1,
// avoiding the division.
static double StageUnitsPerScreen(void) {
    double scale = GameVars->screens->stageCoordScale;
    return scale != 0.0 ? GameVars->gameWidth / scale : GameVars->gameWidth;
}

// The camera's x and y factors are its horizontal draw offset and vertical screen offset
// (stage units); the integer offsets are the shake (vertical only).
float Camera_OriginX(void) {
    return (float)(StageUnitsPerScreen() * g_Camera.drawOffsetX + g_Camera.x);
}

float Camera_OriginY(void) {
    return (float)(StageUnitsPerScreen() * g_Camera.screenOffsetY + (double)g_Camera.zoom * g_Camera.y);
}

float Camera_CenterX(void) {
    return (float)(g_Camera.drawOffsetX * StageUnitsPerScreen() + g_Camera.x);
}

float Camera_CenterY(void) {
    // Same as Camera_OriginY but with the shake subtracted before scaling; the two agree when
    // shakeOffset is 0.
    return (float)((g_Camera.screenOffsetY - g_Camera.shakeOffset) * StageUnitsPerScreen() +
                   (double)g_Camera.zoom * g_Camera.y);
}

uint32_t SessionRng_Seed(uint32_t seed) {
    uint32_t given = seed;
    if (seed == 0) given = seed = (uint32_t)std::time(nullptr);
    // The state must stay within 1 to 2147483646, since 0 would repeat forever. The returned value
    // is the one before this clamp: seed 2147483647 is returned unchanged while the sequence
    // starts from 1.
    if (seed == 0 || seed >= 2147483647u) seed = 1;
    SessionRng &r = GameVars->sessionRng;
    r.seed = seed;
    r.seedHigh = 0;
    r.state = seed;
    r.modulus = 2147483647u;
    r.multiplier = 16807u;
    return given;
}

uint32_t SessionRng_Next(void) {
    SessionRng &r = GameVars->sessionRng;
    // A zero modulus means the generator was never seeded, so it falls back to the fixed seed 1.
    if (!r.modulus) SessionRng_Seed(1);
    // The product stays below 2^46, so 64 bits cannot overflow. From seed 1 the first result is
    // 16807.
    r.state = (r.multiplier * r.state) % r.modulus;
    return (uint32_t)r.state;
}
