// Match layer of the frame loop and the match screen's loop.
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/base/flowstate.h"
#include "engine/runtime/loop/matchlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/characters/explod.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/match/match.h"
#include "engine/characters/player.h"
#include "engine/graphics/anim.h"
#include "engine/runtime/loop/fade.h"
#include "engine/records/fight.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/base/screencoords.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/motif/motif.h"
#include "engine/characters/charcache.h"
#include "engine/runtime/lua/console.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/base/timer.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"

namespace {

// Codes carrying KEY_JOYSTICK_BIT are filtered out with a mask, so pad input neither ends a pause
// nor counts as a key press in a demo; the demo check looks at ctx->joyEvent separately.
enum { KEY_SCROLLLOCK = 302, KEY_JOYSTICK_BIT = 512 };
enum { KEY_D = 'd', KEY_F = 'f', KEY_S = 's', KEY_V = 'v' };

// The flag is cleared together with the unload because MatchLayer_Draw, the Ctrl+D handling and
// the overlay all choose their path by matchLoaded.
void UnloadMatchAssets(RunningMatch *m) {
    Match_Unload(m->state);
    m->matchLoaded = 0;
}

// A press of the Start button of a pad a player plays with (as [P1 Joystick] and [P2 Joystick]
// of the configuration name it) in the frame's joystick event.
bool PadStartPressed(const LoopContext *ctx) {
    const int ev = ctx->joyEvent;
    if (ev <= 0 || ev >= 256) return false; // none, or a release
    const InputVars *in = GameVars->input;
    // The configured Start code counts only for a player who uses a joystick, so a mapping left
    // over for an unused pad cannot match.
    for (int p = 0; p < 2; ++p)
        if (in->usesJoystick[p] && in->joyActive[p][KEYSLOT_START] == ev) return true;
    return false;
}

// The next frame-skip limit of Ctrl+F: -1, 0, 1, 2, 2000 (sound off), -1 (sound on).
void StepFrameSkip(GameVarsRec *g) {
    switch (g->frameSkipLimit) {
    case -1:
        g->frameSkipLimit = 0;
        break;
    case 0:
        g->frameSkipLimit = 1;
        break;
    case 1:
        g->frameSkipLimit = 2;
        break;
    case 2:
        g->frameSkipLimit = 2000;
        g->rules->soundOn = 0;
        break;
    // Catches 2000 and also a limit outside the cycle, so the next press always gets back to -1
    // with the sound on.
    default:
        g->frameSkipLimit = -1;
        g->rules->soundOn = 1;
        break;
    }
}

// Having a player shown in the debug overlay is enough to enable the Ctrl keys, even where
// allowDebugKeys is off.
bool HasActiveMatchLayerDebug(const GameVarsRec *g, const RunningMatch *m) {
    return m->overlayPlayer > 0 || g->allowDebugKeys;
}

// The next active slot of the player table after `slot`, or 0 past the last.
int NextActiveSlot(const MatchState *ms, int slot) {
    // The search begins at slot + 1, so slot 0 is never returned and 0 can mean "none". With slots
    // 1, 2 and 5 enabled, repeated calls starting from 0 give 1, 2, 5 and then 0. lastActive is
    // inclusive; the second bound keeps the index inside the table.
    const PlayerTable *t = Match_Players(ms);
    for (int i = slot + 1; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; ++i)
        if (Player_IsEnabled(t->slots[i])) return i;
    return 0;
}

} // namespace

void MatchLayer_Init(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    RunningMatch *m = ctx->match;
    MatchState *ms = m->state;
    // The request outlives the loop that raised it: AfterMatch reads it to choose GAMEFLOW_MATCH,
    // and only the next init clears it here. The old assets, persistent variables and character
    // cache must go before the load below, or the new match would start from them.
    if (m->matchReloadRequest) {
        StatusLog_Printf("Reloading match\n");
        UnloadMatchAssets(m);
        Match_ResetPersistVars(ms);
        Char_CacheFlush();
        m->matchReloadRequest = 0;
    }
    // A loop that loads a match configures it first and begins it second, and sets matchLoaded
    // only once begin has returned. A loop that poses players changes nothing here, so the
    // previous scene stays drawable. Other loops drop the old match.
    if (ctx->loadMatch) {
        MatchRun_Configure(m, ctx->screen);
        MatchRun_CheckExports(g->matchExports);
        g->matchExports->begin(ms);
        m->matchLoaded = 1;
    } else if (!ctx->posesPlayers) {
        UnloadMatchAssets(m);
    }
    // A storyboard has no screen, so the null test must come before matchMode is read.
    m->trainingMenuActive =
        ctx->screen && ctx->screen->matchMode == MatchMode::Training && g->loopMode == LoopMode::Match;
    if (m->trainingMenuActive) Training_Begin(ms);
    // The hook keeps a bare pointer to ctx, which is a local variable in MatchLayer_Run.
    // MatchLayer_Exit therefore has to clear both globals before that context goes away.
    Render_PrePresentUser = ctx;
    Render_PrePresentHook = Overlay_Draw;
    StatusLog_Printf("Game loop init\n");
}

void MatchLayer_Exit(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    Match_EndLoop(ms);
    // Channel -1 stands for all channels in SDL_mixer; the call is made only while the mixer is
    // open.
    if (g->mixerOpen) Mix_HaltChannel(-1);
    // Pairs with the begin made in MatchLayer_Init under the same flag. matchLoaded is left set
    // here, so a following screen that poses the players still finds the match marked as loaded.
    if (ctx->loadMatch) {
        g->matchExports->finish(ms);
        MatchRun_TestHooksAfterMatch();
    }
    // The screen that posed the last match's players is over: they go now.
    if (ctx->posesPlayers) Match_ReleasePlayers(ms);
    Render_PrePresentHook = nullptr;
    Render_PrePresentUser = nullptr;
    StatusLog_Printf("Game loop deinit\n");
}

void MatchLayer_Keys(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    if (Console_IsOpen()) return;
    int k = ctx->key;
    if (!g->paused) {
        if (k == KEY_PAUSE) {
            if (ctx->frameCount >= 1) g->paused = 1;
            // The key is consumed even on frame 0, when no pause starts. Code that reads ctx->key
            // later, DebugKeys_Handle included, then sees no key; in a demo a leftover key would
            // count as a request to quit.
            ctx->key = 0;
        } else if (ctx->match->trainingMenuActive && PadStartPressed(ctx) && ctx->frameCount >= 1) {
            // A pad has no Pause key: its Start pauses a training match and opens the menu. The
            // press is the pause's own, not a choice of the menu (where Start ends the pause).
            g->paused = 1;
            g_UserPause = 1;
            // MatchLoop_Logic passes lastInput to Training_MenuStep, whose nonzero answer ends the
            // pause.
            ctx->lastInput = 0;
        }
    } else if (k != 0 && !(k & KEY_JOYSTICK_BIT) && k != KEY_F12) {
        // The any-key option is ignored while the training menu is active, since the menu takes
        // its own input during the pause.
        bool anyKey = g->input->anyKeyUnpauses && !ctx->match->trainingMenuActive;
        if (k == KEY_PAUSE || k == KEY_SCROLLLOCK || anyKey) g->paused = 0;
        // Frame step works only from a pause: the same press lifts the pause and files the
        // request. Scroll Lock does nothing here while the match is running.
        if (k == KEY_SCROLLLOCK) g->frameStepRequest = 1;
        // Escape ends the pause whatever the any-key setting says, and is the one key here that
        // also clears g_UserPause.
        if (k == KEY_ESCAPE) {
            g->paused = 0;
            g_UserPause = 0;
        }
    }
    DebugKeys_Handle(ctx);
}

void DebugKeys_Handle(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    if (!(g_KeyModifiers & KMOD_CTRL)) return;
    int k = ctx->key;
    RunningMatch *m = ctx->match;
    if (HasActiveMatchLayerDebug(g, m)) {
        bool changed = true;
        if (k == KEY_V) {
            g->vretrace = !g->vretrace;
            Video_SetSwapControl(g->vretrace);
        } else if (k == KEY_S) {
            g->speedup = !g->speedup;
            if (!g->speedup) Timer_MarkFrame();
        } else if (k == KEY_F) {
            StepFrameSkip(g);
        } else {
            changed = false;
        }
        // A limit of 2000 is kept only while speedup is on. With speedup off, Ctrl+F at limit 2
        // steps to 2000 and falls back to -1 in the same press, sound on again; switching speedup
        // off with Ctrl+S at 2000 has the same effect.
        if (changed && g->frameSkipLimit >= 2000 && !g->speedup) {
            g->frameSkipLimit = -1;
            g->rules->soundOn = 1;
        }
    }
    if (k == KEY_D && g->allowDebugMode) {
        // With a match loaded, each press moves to the next enabled player and the display goes
        // off when the search wraps to 0: for slots 1 and 2 that is off, 1, 2, off. Without a
        // match there are no slots to walk, so the key is a plain toggle.
        if (m->matchLoaded) {
            m->overlayPlayer = NextActiveSlot(m->state, m->overlayPlayer);
            m->debugDisplay = m->overlayPlayer > 0;
        } else {
            m->overlayPlayer = 0;
            m->debugDisplay = !m->debugDisplay;
        }
    }
}

void MatchLayer_Tick(LoopContext *ctx) {
    RunningMatch *m = ctx->match;
    Console_RunPending();
    Console_TickBlink();
    // A reload leaves no fade-out to play, and finishing also keeps MatchLoop_Update from starting
    // one. The request itself stays set for AfterMatch.
    if (m->matchReloadRequest) {
        ctx->finishing = 1;
        ctx->fadeOutCount = 0;
    }
    MatchRun_Tick(ctx);
}

int MatchLayer_HoldsMusic(const LoopContext *ctx) {
    return Match_FightSpecialFlag(ctx->match->state, ASSERT_NOMUSIC);
}

void MatchLayer_Draw(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    RunningMatch *m = ctx->match;
    MatchState *ms = m->state;
    if (g->skipDrawing) return;
    // The console and scripts switch the bars off and on (togglebardisplay) and show the
    // collision boxes (toggleclsndisplay: 1 half filled, 2 filled boxes); the debug display
    // shows them too.
    MatchDrawRequest r{};
    r.loaded = m->matchLoaded;
    r.fightScreen = ctx->mode == LoopMode::Match;
    // The bars need system data, the script switch and, in a demo, the motif's consent; outside a
    // demo the motif setting is not consulted.
    r.bars =
        g->sysDataPresent && m->script.barDisplay && (!g->match->demoMode || g->motif->demo.fightBarsDisplay);
    r.clsnShown = m->debugDisplay || m->script.clsnDisplay;
    // Stays 0 when only the debug display asks for the boxes, which clsnShown already covers.
    r.clsnMode = m->script.clsnDisplay;
    r.clsnInfo = m->debugDisplay;
    r.combos = g->sysDataPresent;
    r.paused = g->paused;
    r.persistAnims = g->persistAnims;
    r.originX = Camera_OriginX(ms);
    r.originY = Camera_OriginY(ms);
    r.layer1 = g->sprLayer1;
    r.trace = g_MatchTrace;
    g->matchExports->draw(ms, &r);
}

void Overlay_Draw(void *layer, SprSet *target, int index) {
    GameVarsRec *g = GameVars;
    if (!layer) return;
    RunningMatch *m = static_cast<const LoopContext *>(layer)->match;
    MatchState *ms = m->state;
    Render_SelectTarget(target, index);
    int w = (int)g->gameWidthF;
    int h = (int)g->gameHeightF;
    // The pause box and training menu are left out of the picture while a screenshot is requested.
    if (g->paused && !g->screenshotRequest) {
        if (m->trainingMenuActive && Training_MenuShown(ms)) {
            Training_DrawMenu(ms, g->systemFont[1]);
        } else {
            // Three nested boxes are drawn from the largest inwards, each leaving a one-pixel rim
            // of the one before. At a width of 320, x is 160 and the boxes span 133 to 187, 134 to
            // 186 and 135 to 185. Another order would cover the rims.
            int x = w / 2;
            if (g_Render.Fill) g_Render.Fill(x - 27, 8, x + 27, 27, Video_MapRGB(128, 80, 80));
            if (g_Render.Fill) g_Render.Fill(x - 26, 9, x + 26, 26, Video_MapRGB(240, 192, 192));
            if (g_Render.FillWeighted)
                g_Render.FillWeighted(x - 25, 10, x + 25, 25, Video_MapRGB(24, 0, 0), 256, 128);
            Font_Print("PAUSED", g->systemFont[1], x, 20, FONT_ALIGN_CENTER, 0, 256, 256, 256);
        }
    }
    // When the motif hides debug information in a demo, debug is false and the plain frame rate
    // may appear instead.
    bool debug = m->debugDisplay && (!g->match->demoMode || g->motif->demo.debugInfo);
    if (!debug && g->showFrameRate) {
        float fps = Timer_GetFPS();
        if (fps < 0) fps = 0;
        Font_Printf(g->systemFont[0], w - 2, 7, FONT_ALIGN_RIGHT, 0, 256, 256, 256, "%.1f", fps);
    } else if (debug) {
        // Slot 0 limits the overlay to the message ring, so no player is looked up without a
        // loaded match.
        DebugOverlay_Draw(ms, m->matchLoaded ? m->overlayPlayer : 0);
    }
    (void)h;
    // Drawn last so that the console lies over the pause box and debug text.
    Console_Draw();
}

void DebugOverlay_Draw(const MatchState *ms, int playerIndex) {
    GameVarsRec *g = GameVars;
    TextRing_Draw(g->messageRing, g->overlayLines, g->systemFont[0], 40);
    if (playerIndex == 0) return;
    int h = (int)g->gameHeightF;
    int y0 = h - 39;
    Font *f = g->systemFont[0];
    Font_Printf(f, 10, y0, FONT_ALIGN_LEFT, 0, 256, 256, 256, "Frames: %i (%.1f FPS)", (int)g->gameTick,
                (double)Timer_GetFPS());
    // Only the last digit is shown: a limit of 2 prints 2, while 2000 prints 0, the same as a
    // limit of 0. The automatic limit of -1 prints a.
    char skip = g->frameSkipLimit == -1 ? 'a' : (char)('0' + (g->frameSkipLimit % 10));
    Font_Printf(f, 110, y0, FONT_ALIGN_LEFT, 0, 256, 256, 256, "VRet: %i, Speed: %i, Skip: %c", g->vretrace,
                g->speedup, skip);
    const PlayerTable *t = Match_Players(ms);
    const PlayerRec *p = playerIndex < PLAYER_TABLE_SLOTS ? t->slots[playerIndex].get() : nullptr;
    // The chosen slot can become disabled after Ctrl+D selected it, because the selection is not
    // rechecked until the next press.
    if (!Player_IsEnabled(p)) {
        Font_Printf(f, 10, h - 31, FONT_ALIGN_LEFT, 0, 256, 256, 256, "Player %i Disabled", playerIndex);
        return;
    }
    char line[256];
    int n = std::snprintf(line, sizeof line, "%s %i", p->name, playerIndex);
    const PlayerRec *owner =
        p->customOwner >= 0 && p->customOwner < PLAYER_TABLE_SLOTS ? t->slots[p->customOwner].get() : nullptr;
    // snprintf returns the length it wanted, not the length it wrote. If n reached the buffer
    // size, line + n would point past the end, so the owner is appended only when the first part
    // fitted.
    if (owner && owner != p && n > 0 && n < (int)sizeof line)
        std::snprintf(line + n, sizeof line - (size_t)n, " (in %s %i's state rc)", owner->name,
                      p->customOwner);
    Font_Print(line, f, 10, h - 31, FONT_ALIGN_LEFT, 0, 256, 256, 256);
    // The animation: action, sprite, element and time.
    const AnimInst *a = p->animInst;
    const AnimAction *action =
        a && a->set && a->cur ? (const AnimAction *)SlotArray_At(a->set->actions, a->actionSlot) : nullptr;
    const char *invalid = p->invalidAnim || !action ? " (invalid)" : "";
    // Elements are shown counting from 1, so curIndex 0 of 5 prints as 1/5. An action that is
    // found but flagged by invalidAnim still prints its numbers, with the invalid mark added.
    if (action)
        Font_Printf(f, 10, y0 + 15, FONT_ALIGN_LEFT, 0, 256, 256, 256,
                    "ActionID: %i; Spr: %i,%i; Elemno: %i/%i; Time: %i/%i%s",
                    SlotArray_KeyNumber(a->set->actions, a->actionSlot), a->cur->sprGroup, a->cur->sprNumber,
                    a->curIndex + 1, action->elementCount, a->clock, action->totalTicks, invalid);
    else
        Font_Printf(f, 10, y0 + 15, FONT_ALIGN_LEFT, 0, 256, 256, 256, "ActionID: -1%s", invalid);
    Font_Printf(f, 10, y0 + 22, FONT_ALIGN_LEFT, 0, 256, 256, 256,
                "State no: %i; Ctrl: %i; Type: %i; Movetype %i; Time: %i%s", p->stateno, p->ctrl,
                (int)p->stateType, (int)p->moveType, p->stateTime,
                !p->stateExists && p->stateno >= 200 ? " (invalid)" : "");
    TextRing_Draw(p->clipboard, 1, f, h - 10);
}

// ---------------------------------------------------------------------------------
// The match screen
// ---------------------------------------------------------------------------------

int MatchLoop_Init(LoopContext *, void *) {
    StatusLog_Printf("Match loop init\n");
    return 1;
}

int MatchLoop_Exit(LoopContext *ctx, void *) {
    StatusLog_Printf("End of match loop\n");
    // The loop's start and end times are the run clock's (hundredths of a second).
    double rate = g_Timer.runClockRate > 0 ? (double)g_Timer.runClockRate : 100.0;
    // For example, a start of 1000 and an end of 4000 at rate 100 give 30.00s. With 1800 ticks,
    // 300 of them skipped, the log shows a game rate of 60.00 and a frame rate of 50.00.
    double time = (ctx->endTime - ctx->startTime) / rate;
    // Unsigned subtraction still gives the right count if the tick counter wrapped during the
    // match.
    unsigned ticks = ctx->endTick - ctx->startTick;
    StatusLog_Printf("Total time: %.2fs\n", time);
    StatusLog_Printf("Total frames: %u \tSkipped frames: %u\n", ticks, (unsigned)ctx->skippedFrames);
    // A match of zero length logs rates of 0 instead of dividing by zero.
    double perSecond = time > 0 ? 1.0 / time : 0.0;
    StatusLog_Printf("Avg game rate: %.2f\n", ticks * perSecond);
    StatusLog_Printf("Avg frame rate: %.2f\n\n", (ticks - (double)ctx->skippedFrames) * perSecond);
    return 1;
}

int MatchLoop_Logic(LoopContext *ctx, void *) {
    GameVarsRec *g = GameVars;
    if (ctx->match->trainingMenuActive && Training_MenuStep(ctx->match->state, ctx->lastInput)) g->paused = 0;
    if (g->match->demoMode) {
        bool key = ctx->key != 0 && !(ctx->key & KEY_JOYSTICK_BIT) && ctx->key != KEY_SCROLLLOCK;
        if (key || ctx->joyEvent) {
            ctx->quitRequested = 1;
            g->speedup = 0;
        }
    }
    return 1;
}

int MatchLoop_Update(LoopContext *ctx, void *) {
    // quitRequested stays set until AfterMatch reads it, so without the finishing test the
    // fade-out would be started again on later frames.
    if (ctx->quitRequested && !ctx->finishing) Screen_FadeOut(ctx, ctx->fadeOutTime);
    return 1;
}

void MatchLoop_Setup(LoopContext *ctx, ScreenContext *screen) {
    GameVarsRec *g = GameVars;
    // Out of memory leaves ctx->user null, which the caller reports.
    Screen_MakeContext(ctx, screen, sizeof(int));
    // The match runs at the game speed of the options and draws no motif behind it.
    int rate = g->gameSpeed + 5 * g->gameSpeedOption;
    // For example, gameSpeed 60 with option 2 gives 70 frames a second, and option -2 gives 50.
    // The floor of 10 keeps a strongly negative option from producing a zero or negative rate.
    ctx->frameRate = rate < 10 ? 10 : rate;
    ctx->needsMotif = 0;
    ctx->backgroundScale = 1.0f;
    ctx->loadMatch = 1;
    // Baseline for the frame total that MatchLoop_Exit logs.
    ctx->startTick = g->gameTick;
    ctx->init = MatchLoop_Init;
    ctx->exit = MatchLoop_Exit;
    ctx->logic = MatchLoop_Logic;
    ctx->update = MatchLoop_Update;
    ctx->draw = Screen_NoOpCallback;
    ctx->postDraw = Screen_NoOpCallback;
}

namespace {

// The game-flow state after the match loop ended (quit: the player quit the match).
GameflowState AfterMatch(const RunningMatch *running, bool quit) {
    GameVarsRec *g = GameVars;
    MatchVars *m = g->match;
    // The order of these tests decides the outcome. A reload beats everything, and a demo returns
    // to the title even though a key press also sets quit. Survival leaves before the win counters
    // below are touched.
    if (running->matchReloadRequest) return GAMEFLOW_MATCH;
    if (m->quickVersus) return GAMEFLOW_EXIT;
    if (m->demoMode) return GAMEFLOW_TITLE;
    if (quit) return GAMEFLOW_SERIES;
    if (m->seriesRunning && m->survival) return GAMEFLOW_RESULT;
    if (m->seriesRunning && m->humanSide) {
        if (m->winningSide != m->humanSide) return GAMEFLOW_CONTINUE;
        ++m->seriesWins;
        // A whole team counts as several opponents but one win: with nextTeamSize 3 and 5
        // opponents left, seriesWins rises by 1, seriesMatches by 3, and 2 opponents remain. A
        // size of 0 counts as one opponent.
        const int beaten = m->nextTeamSize > 0 ? m->nextTeamSize : 1;
        m->seriesMatches += beaten;
        m->opponentsLeft -= beaten;
        // The arcade list moves on to the next opponents.
        Roster_AdvanceOrder(beaten);
        // The last team may be larger than the number left, such as 3 against 2, which gives -1;
        // hence the test is not for exactly zero.
        if (m->opponentsLeft <= 0) {
            char path[512];
            if (MatchRun_HumanSideFirstEnding(running->state, path, (int)sizeof path)) {
                std::snprintf(m->endingStoryboard, sizeof m->endingStoryboard, "%s", path);
                return GAMEFLOW_ENDING;
            }
            return GAMEFLOW_WIN;
        }
    }
    // Reached by matches outside a series, by a series without a human side, and by a human win
    // with opponents still to come.
    return GAMEFLOW_VICTORY;
}

} // namespace

GameflowState MatchLayer_Run(ScreenContext &screen) {
    LoopContext ctx;
    MatchLoop_Setup(&ctx, &screen);
    if (!ctx.user) FatalErrorf("Out of memory\n");
    if (!RunLoop(&ctx)) FatalErrorf("Error running match loop\n");
    std::free(ctx.user);
    // The quit flag lives in the local context, and the reload request must be read before the
    // next MatchLayer_Init clears it, so the next state is worked out here.
    return AfterMatch(screen.match, ctx.quitRequested != 0);
}
