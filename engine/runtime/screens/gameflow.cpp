// Game-flow state machine.
#include "engine/runtime/screens/gameflow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/input/input.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/runtime/screens/selectinfo.h"
#include "engine/runtime/screens/selectscreen.h"
#include "engine/runtime/screens/titlescreen.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/match/match.h"
#include "engine/runtime/screens/matchscreens.h"
#include "engine/runtime/motif/motif.h"
#include "engine/support/log.h"
#include "engine/audio/bgm.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/screens/storyboardloop.h"
#include "engine/support/util.h"

namespace {

struct GameflowHolder {
    GameflowState state;
    ScreenContext screen; // handed to every step
};

GameflowHolder *g_flow = nullptr;

void PlayCharacterIntro(const MotifVars *motif, RunningMatch *match) {
    char path[TK_PATH_MAX];
    if (!MatchRun_FirstCharIntro(match->state, path, sizeof path)) return;
    char dir[TK_PATH_MAX];
    if (MatchRun_FirstCharDir(match->state, dir, sizeof dir)) {
        char joined[TK_PATH_MAX * 2];
        JoinPath(path, dir, joined);
        if (std::strlen(joined) < TK_PATH_MAX && FileExists(joined)) {
            Storyboard_Play(motif, joined, match);
            return;
        }
    }
    Storyboard_Play(motif, path, match);
}

// The steps of the states that run no screen of their own: storyboards and set-ups.
GameflowState RunStart(ScreenContext &) {
    return GAMEFLOW_LOGO;
}

GameflowState RunLogo(ScreenContext &screen) {
    if (!GameVars->match->quickVersus)
        Storyboard_Play(screen.motif, screen.motif->logoStoryboard, screen.match);
    return GAMEFLOW_CHAR_INFO;
}

GameflowState RunCharInfo(ScreenContext &) {
    Select_InitCharInfo(GameVars->matchHost);
    return GAMEFLOW_INTRO;
}

GameflowState RunIntro(ScreenContext &screen) {
    MotifVars *motif = screen.motif;
    if (GameVars->match->quickVersus) return GAMEFLOW_SERIES;
    if (motif->introStoryboard[0] && !motif->introPlayed) {
        Storyboard_Play(motif, motif->introStoryboard, screen.match);
        motif->introPlayed = 1;
    }
    return GAMEFLOW_TITLE;
}

GameflowState RunStage(ScreenContext &screen) {
    MatchRun_SelectStage(screen.match->state);
    return GAMEFLOW_CHAR_INTRO;
}

GameflowState RunCharIntro(ScreenContext &screen) {
    GameVarsRec *g = GameVars;
    if (!Versus_Skipped(screen.motif) && g->match->humanSide && Match_SeriesMatch(screen.match->state) <= 1)
        PlayCharacterIntro(screen.motif, screen.match);
    return GAMEFLOW_VERSUS;
}

GameflowState RunGameOver(ScreenContext &screen) {
    MotifVars *motif = screen.motif;
    if (motif->gameOverEnabled) Storyboard_Play(motif, motif->gameOverStoryboard, screen.match);
    motif->introPlayed = 0;
    return GAMEFLOW_INTRO;
}

// A match; its players stay after it only for a screen that poses them.
GameflowState RunMatch(ScreenContext &screen) {
    const GameflowState next = MatchLayer_Run(screen);
    if (!MatchScreen_PosesPlayers(screen.motif, next)) Match_ReleasePlayers(screen.match->state);
    return next;
}

GameflowState RunDefaultEnding(ScreenContext &screen) {
    MotifVars *motif = screen.motif;
    if (motif->defaultEndingEnabled) Storyboard_Play(motif, motif->defaultEnding, screen.match);
    return GAMEFLOW_CREDITS;
}

GameflowState RunEnding(ScreenContext &screen) {
    Storyboard_Play(screen.motif, GameVars->match->endingStoryboard, screen.match);
    return GAMEFLOW_CREDITS;
}

GameflowState RunCredits(ScreenContext &screen) {
    MotifVars *motif = screen.motif;
    if (motif->endCreditsEnabled) Storyboard_Play(motif, motif->endCredits, screen.match);
    motif->introPlayed = 0;
    return GAMEFLOW_INTRO;
}

// The game flow's table: one row for each state but the exit. A new screen is a row here (with
// its state, loop mode and motif group; a screen around a match with how its loop runs, from
// matchscreens.h) and its own files. The rows that read a group of the
// motif are in the order the groups are read (the series start reads the demo's settings:
// [Demo Mode] says whether the demo's series choose their teams on the select screen). A row's
// loop mode is the mode its screen runs in; the steps that play a storyboard run no screen of
// their own (the storyboard player runs every storyboard in the storyboard mode, also the one
// start-up plays), so their rows have none, like the set-ups.
const ScreenRow kGameflowRows[] = {
    {GAMEFLOW_START, LoopMode::None, RunStart, nullptr, {}},
    {GAMEFLOW_LOGO, LoopMode::None, RunLogo, nullptr, {}},
    {GAMEFLOW_CHAR_INFO, LoopMode::None, RunCharInfo, nullptr, {}},
    {GAMEFLOW_INTRO, LoopMode::None, RunIntro, nullptr, {}},
    {GAMEFLOW_TITLE, LoopMode::Title, Title_Run, Title_ReadMotif, {}},
    {GAMEFLOW_OPTIONS, LoopMode::Options, Options_Run, Options_ReadMotif, {}},
    {GAMEFLOW_SELECT, LoopMode::Select, Select_Run, Select_ReadMotif, {}},
    {GAMEFLOW_VERSUS,
     LoopMode::Versus,
     Versus_Run,
     Versus_ReadMotif,
     {"versus", false, nullptr, nullptr, Versus_Init, Portrait_Exit, Versus_Logic, Versus_Update,
      Versus_Draw}},
    {GAMEFLOW_VICTORY,
     LoopMode::Victory,
     Victory_Run,
     Victory_ReadMotif,
     {"victory", false, Victory_Shown, nullptr, Victory_Init, Portrait_Exit, Victory_Logic, Victory_Update,
      Victory_Draw}},
    {GAMEFLOW_SERIES, LoopMode::None, MatchRun_InitSeries, Motif_ReadDemo, {}},
    {GAMEFLOW_CONTINUE,
     LoopMode::Continue,
     Continue_Run,
     Continue_ReadMotif,
     {"continue", true, Continue_Shown, nullptr, Continue_Init, Continue_Exit, Continue_Logic,
      Continue_Update, Continue_Draw}},
    {GAMEFLOW_GAME_OVER, LoopMode::None, RunGameOver, Motif_ReadGameOver, {}},
    {GAMEFLOW_WIN,
     LoopMode::Win,
     WinScreen_Run,
     WinScreen_ReadMotif,
     {"win", true, WinScreen_Shown, WinScreen_Fades, WinScreen_Init, Pose_WaitExit, WinScreen_Logic,
      WinScreen_Update, WinScreen_Draw}},
    {GAMEFLOW_RESULT,
     LoopMode::Result,
     Result_Run,
     Result_ReadMotif,
     {"result", true, Result_Shown, Result_Fades, Result_Init, Pose_WaitExit, Result_Logic, Result_Update,
      Result_Draw}},
    {GAMEFLOW_DEFAULT_ENDING, LoopMode::None, RunDefaultEnding, Motif_ReadDefaultEnding, {}},
    {GAMEFLOW_CREDITS, LoopMode::None, RunCredits, Motif_ReadEndCredits, {}},
    {GAMEFLOW_STAGE, LoopMode::None, RunStage, nullptr, {}},
    {GAMEFLOW_CHAR_INTRO, LoopMode::None, RunCharIntro, nullptr, {}},
    {GAMEFLOW_MATCH, LoopMode::Match, RunMatch, nullptr, {}},
    {GAMEFLOW_ENDING, LoopMode::None, RunEnding, nullptr, {}},
};

GameflowState Step(GameflowHolder *flow) {
    const ScreenRow *row = Gameflow_Row(flow->state);
    if (!row) {
        // A screen answered a state the machine does not know: end the run.
        StatusLog_Printf("Unknown gameflow state %i\n", flow->state);
        return GAMEFLOW_EXIT;
    }
    flow->screen.loopMode = row->loopMode;
    return row->run(flow->screen);
}

} // namespace

void RunGameflow(RunningMatch *match) {
    if (!g_flow) {
        g_flow = (GameflowHolder *)Mem_Calloc(1, sizeof(GameflowHolder));
        if (!g_flow) return;
        g_flow->screen = Gameflow_ScreenContext(GAMEFLOW_START, match);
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
        g_flow->state = Step(g_flow);
    }
    BGMUnload();
}

const ScreenRow *Gameflow_Row(GameflowState state) {
    for (const ScreenRow &row : kGameflowRows)
        if (row.state == state) return &row;
    return nullptr;
}

const MotifSectionReader *Gameflow_MotifSections(void) {
    static MotifSectionReader sections[sizeof kGameflowRows / sizeof kGameflowRows[0] + 1];
    int n = 0;
    for (const ScreenRow &row : kGameflowRows)
        if (row.readSection) sections[n++] = row.readSection;
    sections[n] = nullptr;
    return sections;
}

ScreenContext Gameflow_ScreenContext(GameflowState state, RunningMatch *match) {
    ScreenContext screen{};
    screen.motif = GameVars ? GameVars->motif : nullptr;
    screen.match = match;
    const ScreenRow *row = Gameflow_Row(state);
    screen.loopMode = row ? row->loopMode : LoopMode::None;
    screen.reselectOnContinue = 1;
    screen.matchMode = MatchMode::Ordinary;
    return screen;
}

void Gameflow_Free(void) {
    std::free(g_flow);
    g_flow = nullptr;
}

GameflowState Gameflow_State(void) {
    return g_flow ? g_flow->state : GAMEFLOW_START;
}
