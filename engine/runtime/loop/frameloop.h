// Frame-loop runner: every screen runs through RunLoop with a loop context of
// callbacks; the runner polls input, calls the callbacks, draws the
// background and fade, presents, paces to the frame rate and skips drawing
// when it falls behind.
#pragma once
#include <cstdint>

#include "engine/records/modes.h"

#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/input/input.h"

struct BGMDesc;
struct BGDef;
struct Storyboard;
struct LoopContext;
struct ScreenContext;

// Each callback gets the context and its user data.
//  init: once before the first frame; 0 skips the frames (exit still runs).
//  exit: once after the last frame; 0 is logged as a failed deinit.
//  logic: each frame after input (not while the console is open).
//  update: each frame after the match tick; 0 ends this frame at once (no
//          drawing, presentation, tick count or pacing).
//  draw: each frame between the match picture and the front background.
//  postDraw: each frame after the fade.
typedef int (*LoopCallback)(LoopContext *ctx, void *user);

struct LoopContext {
    LoopMode mode;
    ScreenContext *screen; // the screen this loop runs (null for a storyboard)
    // The match the run plays (never null): the loop clears and moves the fight screen's
    // system explods, takes the round-reset request, and the match layer runs it.
    RunningMatch *match;
    void *user;
    int frameRate;
    int noMatchLayer;
    int needsMotif;
    int loadMatch;
    // The screen poses the last match's players (its row in the screens' table says so): the
    // match scene stays (no unload at the loop's start), the match holds the players and the
    // stage as after a match (MatchLoop::playersPosed), the music stays paused.
    int posesPlayers;
    int fadeInTime;
    int fadeOutTime;
    BGDef *background;
    float backgroundScale;
    BGMDesc *music;
    Storyboard *storyboard;
    int finishing;
    int fadeOutCount;
    const KeySet *menuKeySets;
    int menuKeySetCount;
    int key;
    int joyEvent;
    int lastInput;
    uint64_t menuCommands;
    int quitRequested;
    int frameCount;
    int idleFrames;
    int startTime, endTime;
    uint32_t startTick, endTick;
    int skippedFrames;
    int result, resultDetail;
    LoopCallback init, exit, logic, update, draw, postDraw;
};

// Runs the loop described by ctx; returns 1.
int RunLoop(LoopContext *ctx);
// End of every frame: pacing, presentation, frame-skip bookkeeping.
void EndFrame(void);
// Draws the banners and presents the current target.
void PresentScreen(void);
// Writes the window's picture to the first free "tarko%03i.png"; 1 on success.
int TakeScreenshot(void);
// Counts the finished frame and decides whether the next one is drawn.
void FrameSkip_Update(void);
