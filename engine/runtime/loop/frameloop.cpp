// Frame-loop runner and loop context.
#include "engine/runtime/loop/frameloop.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "engine/audio/bgm.h"
#include "engine/characters/explod.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/font.h"
#include "engine/graphics/pngglue.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/scene/storyboard.h"
#include "engine/runtime/input/input.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/motif/motif.h"
#include "engine/characters/charcache.h"
#include "engine/runtime/lua/console.h"
#include "engine/match/match.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/base/timer.h"

namespace {

int g_screenshotCounter = 0;

// The screens a test run captures (TK_TEST_CAPTURE="mode:frame,..."): the frame `frame` of the
// first loop of each mode listed is drawn whatever the frame skipping and saved as the next
// screen file, as F12 saves it. At most 16 are read.
struct TestCapture {
    int mode;
    int frame;
    int done;
};
TestCapture g_testCaptures[16];
int g_testCaptureCount = -1;

bool TestCaptureDue(const LoopContext *ctx) {
    if (g_testCaptureCount < 0) {
        g_testCaptureCount = 0;
        const char *v = std::getenv("TK_TEST_CAPTURE");
        while (v && *v && g_testCaptureCount < (int)(sizeof g_testCaptures / sizeof g_testCaptures[0])) {
            char *end = nullptr;
            long mode = std::strtol(v, &end, 10);
            if (end == v || *end != ':') break;
            v = end + 1;
            long frame = std::strtol(v, &end, 10);
            if (end == v || frame < 0 || frame > 1000000) break;
            g_testCaptures[g_testCaptureCount++] = TestCapture{(int)mode, (int)frame, 0};
            if (*end != ',') break;
            v = end + 1;
        }
    }
    for (int i = 0; i < g_testCaptureCount; ++i) {
        TestCapture &c = g_testCaptures[i];
        if (c.done || c.mode != (int)ctx->mode) continue;
        if ((int)ctx->frameCount != c.frame) return false;
        c.done = 1;
        return true;
    }
    return false;
}

// A test run that captures screens draws every frame however late it runs: the life bars and
// the combo texts advance only on drawn frames, so a frame skipped under load would change the
// captured picture. Skipping by a set limit (a stress run's) is the same in every run and stays.
bool TestRunDrawsEveryFrame(void) {
    static int draws = -1;
    if (draws < 0) {
        const char *v = std::getenv("TK_TEST_CAPTURE");
        draws = v && *v ? 1 : 0;
    }
    return draws == 1;
}

void ResetFade(ScreenFadeRec *f) {
    std::memset(f, 0, sizeof *f);
    f->value = 256;
}

void Loop_Begin(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    SetScreenAspect(g->motif->motifLocalW, g->motif->motifLocalH, g->systemFit);
    Input_PollEvents();
    KeyQueue_Clear();
    Joy_QueueClear();
    Input_MergeKeyStates();
    Input_QueueClear();
    ctx->menuKeySets = g->input->keysDefault;
    ctx->menuKeySetCount = 2;
    if (g->screenBuffer) Render_SelectTarget(g->screenBuffer, 0);
    Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
    if (g_Render.Clear) g_Render.Clear(0);
    Match_BeginLoop(ctx->match->state);
    ResetFade(g->fade);
    if (ctx->needsMotif)
        Motif_Reload();
    else if (g->unloadSystem)
        Motif_UnloadForMatch();
}

void Loop_Start(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    if (ctx->background) BG_Reset(ctx->background);
    if (g->fade->kind == 0) {
        g->fade->kind = 1;
        g->fade->frame = 0;
        g->fade->duration = ctx->fadeInTime;
        g->fade->fadeOut = 0;
    }
    int rate = ctx->frameRate > 0 ? ctx->frameRate : 60;
    Timer_SetFrameRate(rate);
    Timer_MarkFrame();
    g->frameSkipCounter = 0;
    g->skipDrawing = 0;
    Timer_MarkFrame();
    ctx->startTime = (int)Timer_Now();
    ctx->startTick = g->gameTick;
    if (ctx->music && !BGMLoadAndStart(ctx->music))
        StatusLog_Printf("Could not load BGM %s\n", BGMDesc_Path(ctx->music));
}

void Loop_ReadInput(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    ctx->key = 0;
    ctx->joyEvent = 0;
    ctx->lastInput = 0;
    ctx->menuCommands = 0;
    // (Alt+Enter, the full-screen key, is taken by the event pump and never reaches the queues.)
    Input_PollEvents();
    ctx->key = Keyboard_IsSetUp() ? KeyQueue_Pop() : 0;
    if (Joy_IsOpen() && Joy_EventQueued()) ctx->joyEvent = Joy_QueuePop();
    KeyEventRing_Clear(&g->input->keyEvents);
    int any = 0;
    while (Input_KeyQueued()) {
        KeyEventRing_Push(&g->input->keyEvents, Input_QueuePop());
        any = 1;
    }
    // The menus read one press a frame, in the order they came: a press and its release within
    // one frame still choose.
    ctx->lastInput = Input_PressPop();
    if (ctx->menuKeySets && ctx->menuKeySetCount > 0)
        ctx->menuCommands = MenuCommand_FromKey(ctx->menuKeySets, ctx->menuKeySetCount, ctx->lastInput);
    if (ctx->key || ctx->joyEvent || any) ctx->idleFrames = 0;
    if (ctx->key == KEY_ESCAPE) ctx->quitRequested = 1;
    if (ctx->key == KEY_F12 || TestCaptureDue(ctx)) {
        g->screenshotRequest = 1;
        g->skipDrawing = 0;
    }
}

void Loop_Events(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    int held = g->paused && ctx->frameCount >= 1;
    int musicShouldPlay = !(!ctx->noMatchLayer && (MatchLayer_HoldsMusic(ctx) || g->playersPosed));
    if (g->musicHostUp) {
        // The query and the command are one step under the music mutex.
        BGM_Lock();
        if (!musicShouldPlay && !BGMIsPaused())
            BGMPause();
        else if (musicShouldPlay && BGMIsPaused())
            BGMResume();
        BGM_Unlock();
    }
    if (ctx->background) {
        BG_UpdateView(ctx->background, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        if (!held) BG_Tick(ctx->background);
    }
    if (ctx->storyboard && !held) {
        if (!Storyboard_SceneRunning(ctx->storyboard) || Storyboard_Tick(ctx->storyboard)) {
            ctx->finishing = 1;
            ctx->fadeOutCount = 0;
        }
    }
    // A close event also cuts a fade-out that is already running.
    if (g_CloseWindow) {
        if (!ctx->finishing) StatusLog_Printf("CloseWindow event forced common loop quit.\n");
        ctx->finishing = 1;
        ctx->fadeOutCount = 0;
        ctx->quitRequested = 1;
    }
    if (ctx->finishing && ctx->fadeOutCount > 0 && !held) --ctx->fadeOutCount;
    if (ctx->storyboard && Storyboard_SceneRunning(ctx->storyboard)) Storyboard_ApplyFade(ctx->storyboard);
    Fade_Step(g->fade, !g->paused);
}

void Loop_End(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    if (ctx->mode == LoopMode::Match) {
        if (g->match->demoMode && !g->motif->demo.fightPlayBgm && !g->motif->demo.fightStopBgm)
            BGMResume();
        else
            BGMUnload();
    }
    g->frameSkipCounter = 0;
    g->skipDrawing = 0;
    Timer_MarkFrame();
    PalFX_ResetGlobal();
}

} // namespace

int RunLoop(LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    RunningMatch *m = ctx->match;
    MatchState *ms = m->state;
    g->loopMode = ctx->mode;
    g->playersPosed = ctx->posesPlayers;
    Loop_Begin(ctx);
    if (!ctx->noMatchLayer) MatchLayer_Init(ctx);
    int run = ctx->init ? ctx->init(ctx, ctx->user) : 1;
    if (run) {
        Loop_Start(ctx);
        while (!ctx->finishing || ctx->fadeOutCount > 0) {
            if (g->speedTest) {
                g->frameSkipLimit = 2000;
                g->speedup = 1;
                if (g->gameTick >= 30000) break;
            } else if (ctx->mode == LoopMode::Match && g->stressTest != 0 && g->stressTest != -1) {
                g->frameSkipLimit = g->stressTest;
                g->speedup = 1;
            }
            if (m->roundResetRequest) {
                Precache_Cancel();
                Precache_Wait();
                Match_ResetRoundOnRequest(ms);
                m->roundResetRequest = 0;
            }
            SprList_Clear(g->sprLayer1);
            Loop_ReadInput(ctx);
            if (!ctx->noMatchLayer) MatchLayer_Keys(ctx);
            if (ctx->logic && !Console_IsOpen()) ctx->logic(ctx, ctx->user);
            Loop_Events(ctx);
            if (!ctx->noMatchLayer) {
                MatchLayer_Tick(ctx);
            } else {
                // The console works over every screen: what it was given runs once a frame (the
                // match layer runs it in a match).
                Console_RunPending();
                Console_TickBlink();
            }
            if (ctx->update && !ctx->update(ctx, ctx->user)) continue;
            if (!g->paused) Fight_UpdateSystemExplods(ms);
            int skip = g->skipDrawing;
            if (!skip) {
                if (ctx->background) {
                    BG_SetCamera(ctx->background, ctx->backgroundScale, ctx->backgroundScale);
                    BG_DrawLayer(ctx->background, 0);
                }
                if (ctx->storyboard && Storyboard_SceneRunning(ctx->storyboard))
                    Storyboard_Draw(ctx->storyboard);
            }
            if (!ctx->noMatchLayer) MatchLayer_Draw(ctx);
            if (ctx->draw) ctx->draw(ctx, ctx->user);
            if (!g->skipDrawing) {
                if (ctx->background) {
                    BG_SetCamera(ctx->background, ctx->backgroundScale, ctx->backgroundScale);
                    BG_DrawLayer(ctx->background, 1);
                }
                if (g->fade->kind == 2) Fade_DrawBars(g->fade);
            }
            if (ctx->postDraw) ctx->postDraw(ctx, ctx->user);
            // (In a match the layer's overlay draws the console over the presented picture.)
            if (ctx->noMatchLayer && !g->skipDrawing) Console_Draw();
            if (g->skipDrawing) ++ctx->skippedFrames;
            EndFrame();
            if (!g->paused) {
                ++g->gameTick;
                ++ctx->frameCount;
                ++ctx->idleFrames;
            }
            if (g->frameStepRequest) {
                g->frameStepRequest = 0;
                g->paused = 1;
            }
        }
        if (ctx->quitRequested && Precache_Pending()) {
            Precache_Cancel();
            Precache_Wait();
        }
    }
    ctx->endTime = (int)Timer_Now();
    ctx->endTick = g->gameTick;
    if (ctx->exit && !ctx->exit(ctx, ctx->user)) StatusLog_Printf("Common loop deinit failed\n");
    if (!ctx->noMatchLayer) MatchLayer_Exit(ctx);
    Loop_End(ctx);
    return 1;
}

void FrameSkip_Update(void) {
    GameVarsRec *g = GameVars;
    Timer_FrameDone();
    int64_t behind = Timer_FrameIndex() - g_Timer.framesDone;
    if (behind < 0) behind = 0;
    g->skipDrawing = 0;
    if (g->frameSkipLimit != -1) {
        ++g->frameSkipCounter;
        if (g->frameSkipCounter > g->frameSkipLimit) g->frameSkipCounter = 0;
        g->skipDrawing = g->frameSkipCounter > 0;
        return;
    }
    g->frameSkipCounter = 0;
    if (g->speedup || TestRunDrawsEveryFrame()) return;
    if (behind > 4) {
        Timer_MarkFrame();
    } else if (behind >= 2) {
        g->frameSkipCounter = 1;
        g->skipDrawing = 1;
    }
}

void EndFrame(void) {
    if (!GameVars->speedup) Timer_WaitFrame();
    PresentScreen();
    PalFX_ResetGlobal();
    FrameSkip_Update();
}

static void DeliverScreenshot(const uint8_t *rgba, int width, int height);

void PresentScreen(void) {
    GameVarsRec *g = GameVars;
    if (g->screenshotRequest) {
        if (g_Render.CaptureNextPresent)
            g_Render.CaptureNextPresent(DeliverScreenshot);
        else
            TakeScreenshot();
        g->screenshotRequest = 0;
    }
    if (g->skipDrawing) return;
    int winW = g_Video.windowWidth, winH = g_Video.windowHeight;
    int x = 0, y = 0, w = winW, h = winH;
    if (g->keepAspect && g->gameHeight > 0 && winW > 0 && winH > 0) {
        float aspect = (float)g->gameWidth / (float)g->gameHeight;
        h = (int)std::floor(winW / aspect + 0.5);
        if (h > winH) {
            h = winH;
            w = (int)(aspect * winH);
        }
        x = (winW - w) / 2;
        y = (winH - h) / 2;
    }
    Font *font = g->systemFont[1];
    int cx = (int)g->gameWidthF / 2;
    if (g->safeMode && g->gameTick < 180)
        Font_Print("SAFE MODE", font, cx, 9, FONT_ALIGN_CENTER, 0, 255, 255, 255);
    if (!g->hideDevBanner && g->gameTick < 420 && (!g->safeMode || g->gameTick >= 180) &&
        !g->match->quickVersus)
        Font_Print("DEVELOPMENT BUILD FOR TESTING ONLY. PLEASE DON'T REDISTRIBUTE.", font, cx, 9,
                   FONT_ALIGN_CENTER, 0, 255, 255, 255);
    if (g_Render.Present)
        g_Render.Present(g_RenderTarget.set, g_RenderTarget.index, (float)x, (float)y, w, h);
}

// Writes the picture to the first free "tarko%03i.png" (a name that nothing has, a file or
// anything else); 1 when it was written whole. The picture is written beside it under a
// temporary name and takes the name only once complete, and only while nothing has it: a name
// taken meanwhile (a file, a link) keeps what it has, and the next free one is taken.
static int WriteScreenshot(SDL_Surface *shot) {
    char name[32], resolved[4096];
    for (int attempt = 0;; ++attempt) {
        for (;;) {
            std::snprintf(name, sizeof name, "tarko%03i.png", g_screenshotCounter);
            struct stat st;
            const bool taken =
                Platform_ResolvePath(name, resolved, sizeof resolved) || lstat(resolved, &st) == 0;
            if (!taken) break;
            ++g_screenshotCounter;
        }
        SafeOutput out;
        if (!SafeOutput_OpenOwn(&out, name, "wb")) {
            StatusLog_Printf("Can't write the screenshot %s: %s\n", name, out.error);
            return 0;
        }
        if (PNG_SaveSurfaceToOutput(shot, &out) != 0) {
            StatusLog_Printf("Can't write the screenshot %s: %s\n", name, out.error);
            SafeOutput_Discard(&out);
            return 0;
        }
        if (SafeOutput_CommitNew(&out)) return 1;
        if (std::strcmp(out.error, "the name is taken") != 0 || attempt == 9) {
            StatusLog_Printf("Can't write the screenshot %s: %s\n", name, out.error);
            return 0;
        }
        ++g_screenshotCounter;
    }
}

int TakeScreenshot(void) {
    SDL_Surface *screen = SDL_GetVideoSurface();
    if (!screen) return 0;
    if (screen->format->BitsPerPixel == 24 || screen->format->BitsPerPixel == 32)
        return WriteScreenshot(screen);
    SDL_Surface *converted =
        SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    if (!converted) return 0;
    SDL_BlitSurface(screen, nullptr, converted, nullptr);
    const int ok = WriteScreenshot(converted);
    SDL_FreeSurface(converted);
    return ok;
}

// The picture an OpenGL window hands over when it presents (render modes 1 and 2, whose window
// surface holds no pixels).
static void DeliverScreenshot(const uint8_t *rgba, int width, int height) {
    SDL_Surface *shot = SDL_CreateRGBSurfaceFrom(const_cast<uint8_t *>(rgba), width, height, 32, width * 4,
                                                 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    if (!shot) return;
    WriteScreenshot(shot);
    SDL_FreeSurface(shot);
}
