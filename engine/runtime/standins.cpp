// PLACEHOLDERS for modules that are not built yet (see standins.h). Each
// group is removed when its module lands.
#include "engine/runtime/standins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/support/log.h"

// ---- Fonts -----------------------------------------------------------------
// A font record that draws nothing.
struct Font {
    char path[512];
};

Font *Font_Load(const char *path) {
    Font *f = (Font *)std::calloc(1, sizeof(Font));
    if (f) std::snprintf(f->path, sizeof f->path, "%s", path ? path : "");
    return f;
}
void Font_Free(Font *font) {
    std::free(font);
}
void Font_PrintBanner(Font *, int, int, const char *) {}

// ---- Motif loader ------------------------------------------------------------
// The default motif's local coordinate space; no screens, fonts or sounds.
int LoadMotif(void) {
    GameVars->motifLocalW = 320.0;
    GameVars->motifLocalH = 240.0;
    return 1;
}
void Motif_Unload(void) {}
void Motif_Reload(void) {}
void Motif_UnloadForMatch(void) {}
void SetScreenAspect(double, double, int) {}

// ---- Lua runtime -------------------------------------------------------------
int Lua_Init(void) {
    return 1;
}
void Lua_Close(void) {}

// ---- Developer console -------------------------------------------------------
int Console_Create(void) {
    return 1;
}
void Console_Destroy(void) {}
void Console_Submit(const char *) {}
void Console_RunPending(void) {}
int Console_IsOpen(void) {
    return 0;
}

// ---- Characters and players ------------------------------------------------
int AfterImage_Init(AfterImage *rec) {
    std::memset(rec, 0, sizeof *rec);
    rec->frames = std::calloc(60, 64);
    if (!rec->frames) return 0;
    rec->frameCapacity = 60;
    return 1;
}
void AfterImage_FreeFrames(AfterImage *rec) {
    std::free(rec->frames);
    rec->frames = nullptr;
    rec->frameCapacity = 0;
}
void Char_CacheFlush(void) {}
void CharInfo_Free(void) {}
void Precache_Cancel(void) {}
void Precache_Wait(void) {}
void PalFXList_Clear(void) {}
void Explod_ClearList(void *) {}
void SysExplods_UpdateAll(void *) {}
void GameSnd_SetMasterVolume(double) {}

// ---- OpenGL renderer ---------------------------------------------------------
void Render_MarkSurfaceChanged(void) {}

// ---- Match, stages and screens -----------------------------------------------
namespace {

// A placeholder screen: a blank loop that ends after `frames` frames, on
// Escape or when the window is closed.
struct PlaceholderScreen {
    int frames;
};

int PlaceholderUpdate(LoopContext *ctx, void *user) {
    const PlaceholderScreen *s = (const PlaceholderScreen *)user;
    if (!ctx->finishing && (ctx->quitRequested || ctx->frameCount + 1 >= s->frames)) {
        ctx->finishing = 1;
        ctx->fadeOutCount = 0;
    }
    return 1;
}

int RunPlaceholderScreen(int mode, int frames, int matchLayer) {
    PlaceholderScreen screen{frames};
    LoopContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.mode = mode;
    ctx.user = &screen;
    ctx.frameRate = 60;
    ctx.noMatchLayer = matchLayer ? 0 : 1;
    ctx.needsMotif = matchLayer ? 0 : 1;
    ctx.backgroundScale = 1.0f;
    ctx.update = PlaceholderUpdate;
    RunLoop(&ctx);
    return ctx.quitRequested;
}

} // namespace

void Storyboard_Play(const char *path) {
    if (!path || !path[0]) return;
    if (!FileExists(path)) {
        StatusLog_Printf("Storyboard file not found: %s\n", path);
        return;
    }
    StatusLog_Printf("Playing storyboard %s: %s\n", path, "(storyboards are not played yet)");
}
int Storyboard_SceneRunning(StoryboardPlayer *) {
    return 0;
}
int Storyboard_Tick(StoryboardPlayer *) {
    return 1;
}
void Storyboard_Draw(StoryboardPlayer *) {}
void Storyboard_ApplyFade(StoryboardPlayer *) {}

int Select_InitCharInfo(void) {
    StatusLog_Printf("Initializing character info...");
    StatusLog_Printf("OK\n");
    return 1;
}
void SelectScreen_Free(void) {}

// The title shows a blank screen for two seconds (or until Escape) and
// answers its exit item.
int Title_Run(void) {
    StatusLog_Printf("Entering mode select.\n");
    RunPlaceholderScreen(LOOP_TITLE, 120, 0);
    return 20;
}
int Options_Run(void) {
    StatusLog_Printf("Entering options screen.\n");
    return 4;
}
int Match_InitSeries(void) {
    return GameVars->quickVersus ? 8 : 7;
}
int Select_Run(void) {
    StatusLog_Printf("Entering character select.\n");
    StatusLog_Printf("Canceled character select.\n");
    return 4;
}
void Match_SelectStage(void) {
    ++GameVars->sessionMatches;
}
int Versus_Run(void) {
    StatusLog_Printf("Entering versus screen.\n");
    return 11;
}
int Victory_Run(void) {
    StatusLog_Printf("Entering victory screen.\n");
    return GameVars->humanSide ? 8 : 6;
}
int Continue_Run(void) {
    StatusLog_Printf("Entering continue screen.\n");
    return 14;
}
int Result_Run(void) {
    StatusLog_Printf("Entering result screen.\n");
    return 6;
}
int WinScreen_Run(void) {
    StatusLog_Printf("Entering win screen.\n");
    return 17;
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

// ---- Match layer of the frame loop -------------------------------------------
// The match runs one second of a blank match loop; a quick versus then ends
// the run, anything else returns to the series start.
int Match_Run(void) {
    RunPlaceholderScreen(LOOP_MATCH, 60, 1);
    return GameVars->quickVersus ? 20 : 6;
}
void MatchLayer_Init(LoopContext *) {}
void MatchLayer_Keys(LoopContext *) {}
void MatchLayer_Tick(LoopContext *) {}
void MatchLayer_Draw(LoopContext *) {}
void MatchLayer_Exit(LoopContext *) {}
