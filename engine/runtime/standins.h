// PLACEHOLDERS for modules that are not built yet.
//
// Start-up, the frame loop and the game flow call these modules by their own
// names. Until each module exists, the functions below stand in for it and do
// the least their callers need (mostly nothing, or "success"). Each group
// names the module that replaces it; when that module lands, its group is
// deleted here and the callers include the real header instead.
#pragma once
#include <cstddef>
#include <cstdint>

// The music host has landed; modules that reach it only through this header
// (the game flow's BGMUnload, the fullscreen toggle's BGMSetBackgroundMode)
// get its real calls from here until they include it themselves.
#include "engine/audio/bgm.h"

struct Font;
struct LoopContext;
struct Background;
struct StoryboardPlayer;

// ---- Fonts (font module) -------------------------------------------------
Font *Font_Load(const char *path);
void Font_Free(Font *font);
// Prints text centred at (x, y) in white with the given font.
void Font_PrintBanner(Font *font, int x, int y, const char *text);

// ---- Motif loader ------------------------------------------------------
int LoadMotif(void);
void Motif_Unload(void);
void Motif_Reload(void);
void Motif_UnloadForMatch(void);
void SetScreenAspect(double width, double height, int fit);

// ---- Lua runtime ---------------------------------------------------------
int Lua_Init(void);
void Lua_Close(void);

// ---- Developer console ---------------------------------------------------
int Console_Create(void);
void Console_Destroy(void);
void Console_Submit(const char *line);
void Console_RunPending(void);
int Console_IsOpen(void);

// ---- Characters and players ----------------------------------------------
struct AfterImage {
    void *frames; // ring of afterimage frames
    int frameCapacity;
    int inUse;
};
int AfterImage_Init(AfterImage *rec);
void AfterImage_FreeFrames(AfterImage *rec);
void Char_CacheFlush(void);
void CharInfo_Free(void);
void Precache_Cancel(void);
void Precache_Wait(void);
void PalFXList_Clear(void);
void Explod_ClearList(void *list);
void SysExplods_UpdateAll(void *list);
void GameSnd_SetMasterVolume(double volume);

// ---- OpenGL renderer ---------------------------------------------------
void Render_MarkSurfaceChanged(void);

// ---- Match, stages and screens ---------------------------------------------
void Storyboard_Play(const char *path);
int Storyboard_SceneRunning(StoryboardPlayer *sb);
int Storyboard_Tick(StoryboardPlayer *sb);
void Storyboard_Draw(StoryboardPlayer *sb);
void Storyboard_ApplyFade(StoryboardPlayer *sb);
int Select_InitCharInfo(void);
void SelectScreen_Free(void);
int Title_Run(void);
int Options_Run(void);
int Match_InitSeries(void);
int Select_Run(void);
void Match_SelectStage(void);
int Versus_Run(void);
int Victory_Run(void);
int Continue_Run(void);
int Result_Run(void);
int WinScreen_Run(void);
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

// ---- Match layer of the frame loop ---------------------------------------
int Match_Run(void);
void MatchLayer_Init(LoopContext *ctx);
void MatchLayer_Keys(LoopContext *ctx);
void MatchLayer_Tick(LoopContext *ctx);
void MatchLayer_Draw(LoopContext *ctx);
void MatchLayer_Exit(LoopContext *ctx);
