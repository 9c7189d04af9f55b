// Game-flow state machine.
#include "engine/runtime/screens/gameflow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/input/input.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/runtime/screens/selectscreen.h"
#include "engine/runtime/screens/titlescreen.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/match/match.h"
#include "engine/runtime/screens/matchscreens.h"
#include "engine/runtime/motif/motif.h"
#include "engine/support/log.h"
#include "engine/audio/bgm.h"
#include "engine/match/roster.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/screens/storyboardloop.h"
#include "engine/support/util.h"
#include "engine/match/matchstate.h"

namespace {

struct GameflowHolder {
    GameflowState state;
};

GameflowHolder *g_flow = nullptr;

// Quick versus shows no versus screen, nor does demo mode unless the motif's [Demo Mode] asks
// for one (vsscreen.enabled).
int NoVersusScreen(void) {
    const MotifVars *motif = GameVars->motif;
    const bool demoVersus = motif && motif->demo.versusEnabled;
    return GameVars->match->quickVersus || (GameVars->match->demoMode && !demoVersus);
}

void PlayCharacterIntro(void) {
    char path[TK_PATH_MAX];
    if (!MatchRun_FirstCharIntro(path, sizeof path)) return;
    char dir[TK_PATH_MAX];
    if (MatchRun_FirstCharDir(dir, sizeof dir)) {
        char joined[TK_PATH_MAX * 2];
        JoinPath(path, dir, joined);
        if (std::strlen(joined) < TK_PATH_MAX && FileExists(joined)) {
            Storyboard_Play(joined);
            return;
        }
    }
    Storyboard_Play(path);
}

GameflowState Step(GameflowState state) {
    GameVarsRec *g = GameVars;
    MatchState *ms = g->matchState;
    switch (state) {
    case GAMEFLOW_START:
        return GAMEFLOW_LOGO;
    case GAMEFLOW_LOGO:
        if (!g->match->quickVersus) Storyboard_Play(g->motif->logoStoryboard);
        return GAMEFLOW_CHAR_INFO;
    case GAMEFLOW_CHAR_INFO:
        Select_InitCharInfo();
        return GAMEFLOW_INTRO;
    case GAMEFLOW_INTRO:
        if (g->match->quickVersus) return GAMEFLOW_SERIES;
        if (g->motif->introStoryboard[0] && !g->motif->introPlayed) {
            Storyboard_Play(g->motif->introStoryboard);
            g->motif->introPlayed = 1;
        }
        return GAMEFLOW_TITLE;
    case GAMEFLOW_TITLE:
        return Title_Run();
    case GAMEFLOW_OPTIONS:
        return Options_Run();
    case GAMEFLOW_SERIES:
        return MatchRun_InitSeries();
    case GAMEFLOW_SELECT:
        return Select_Run();
    case GAMEFLOW_STAGE:
        MatchRun_SelectStage();
        return GAMEFLOW_CHAR_INTRO;
    case GAMEFLOW_CHAR_INTRO:
        if (!NoVersusScreen() && g->match->humanSide && ms->round.seriesMatch <= 1) PlayCharacterIntro();
        return GAMEFLOW_VERSUS;
    case GAMEFLOW_VERSUS:
        if (NoVersusScreen()) return GAMEFLOW_MATCH;
        return Versus_Run();
    case GAMEFLOW_MATCH:
        return MatchLayer_Run();
    case GAMEFLOW_VICTORY:
        if (NoVersusScreen()) return GAMEFLOW_INTRO;
        return Victory_Run();
    case GAMEFLOW_CONTINUE:
        if (g->motif->continueScreenEnabled) return Continue_Run();
        return GAMEFLOW_GAME_OVER;
    case GAMEFLOW_GAME_OVER:
        if (g->motif->gameOverEnabled) Storyboard_Play(g->motif->gameOverStoryboard);
        g->motif->introPlayed = 0;
        return GAMEFLOW_INTRO;
    case GAMEFLOW_RESULT:
        BGMUnload();
        if (g->motif->resultScreenEnabled) Result_Run();
        return GAMEFLOW_SERIES;
    case GAMEFLOW_WIN:
        BGMUnload();
        if (g->motif->winScreenEnabled) WinScreen_Run();
        return GAMEFLOW_DEFAULT_ENDING;
    case GAMEFLOW_DEFAULT_ENDING:
        if (g->motif->defaultEndingEnabled) Storyboard_Play(g->motif->defaultEnding);
        return GAMEFLOW_CREDITS;
    case GAMEFLOW_ENDING:
        Storyboard_Play(g->match->endingStoryboard);
        return GAMEFLOW_CREDITS;
    case GAMEFLOW_CREDITS:
        if (g->motif->endCreditsEnabled) Storyboard_Play(g->motif->endCredits);
        g->motif->introPlayed = 0;
        return GAMEFLOW_INTRO;
    default:
        // A screen answered a state the machine does not know: end the run.
        StatusLog_Printf("Unknown gameflow state %i\n", state);
        return GAMEFLOW_EXIT;
    }
}

} // namespace

void RunGameflow(void) {
    if (!g_flow) {
        g_flow = (GameflowHolder *)Mem_Calloc(1, sizeof(GameflowHolder));
        if (!g_flow) return;
    }
    while (g_flow->state != GAMEFLOW_EXIT) {
        StatusLog_Printf("Gameflow %i\n", g_flow->state);
        // A closed window ends the run whatever the screen that saw it answered: a screen that
        // did not take the close as its way out (its logic held by the console, a pause, a match
        // quit to the next series) would go on to the next screen, which ends at once, and so on.
        if (g_CloseWindow) {
            StatusLog_Printf("The window was closed: the game flow ends.\n");
            g_flow->state = GAMEFLOW_EXIT;
            break;
        }
        g_flow->state = Step(g_flow->state);
    }
    BGMUnload();
}

void Gameflow_Free(void) {
    std::free(g_flow);
    g_flow = nullptr;
}

GameflowState Gameflow_State(void) {
    return g_flow ? g_flow->state : GAMEFLOW_START;
}
