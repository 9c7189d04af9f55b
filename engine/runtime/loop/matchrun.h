// The runtime's side of the match: the game-flow steps before a match (series, stage choice,
// a match set up from the command line), the match configuration taken from the game
// variables, the tick the match layer runs every frame (key events from the input layer's
// ring), and the match drawing the layer calls. The match itself is engine/match (match.h).
#pragma once

#include <cstddef>

#include "engine/runtime/base/flowstate.h"

struct LoopContext;
struct ScreenContext;

// Test runs follow the match layer's steps through this hook (null in the program): each step
// of the tick and of the drawing reports its name.
extern void (*g_MatchTrace)(const char *step);

// The game flow's steps before a match: the series start (the next game-flow state) and the
// stage choice.
GameflowState MatchRun_InitSeries(ScreenContext &screen);
void MatchRun_SelectStage(void);

// The match picture, in the layer's order: the shadows of the players, projectiles and player
// explods; the persistent animations of layer 2 (behind the players) or 1 (in front), placed by
// the camera's origin; the players and their projectiles; the player explods of a layer; the
// afterimages; the system explods the display elements do not draw themselves; the collision
// boxes of the players and then of their projectiles, from the last player to the first,
// outlined (mode 0), half filled (1) or filled (2), with `info` the players' debug texts.
void MatchRun_DrawShadows(void);
void MatchRun_DrawPersistentAnims(int layer);
void MatchRun_DrawPlayers(void);
void MatchRun_DrawAfterImages(void);
void MatchRun_DrawExplods(int layer);
void MatchRun_DrawSystemExplods(void);
void MatchRun_DrawClsn(int boxMode, int info);

// The match entries the layer calls: the real match unless a test installs its own.
struct MatchEntries {
    void (*loadAssets)(void);
    void (*finish)(void);
    int (*tick)(LoopContext *ctx);
};
extern MatchEntries g_MatchEntries;
// Puts back the real entries.
void MatchEntries_Reset(void);

// After each match loop's end: what test runs ask for through the environment (the allocator's
// bytes in use after each match into TK_TEST_MEMSTATS, the window closed after
// TK_TEST_QUIT_MATCHES matches). Nothing without them.
void MatchRun_TestHooksAfterMatch(void);
// Fills the match configuration (the match state's config) from the game variables, the launch
// options and what the screens chose (the kind of match and the starting side; none: an
// ordinary match from side 1).
void MatchRun_Configure(const ScreenContext *screen);
// Builds the teams and the stage path of a match named on the command line (-p1 .. -p4, -s,
// -rounds, -pN.color): 1, or 0 when a character's definition cannot be found.
int MatchRun_SetupFromCommandLine(void);
// The match loop's tick: the frame hook's pauses and slow motion, the key events of the frame,
// Match_TickBody; 1 when the round ended this frame.
int MatchRun_Tick(LoopContext *ctx);

// The storyboards of the human side's first chosen character (its roster entry's [Arcade]
// intro.storyboard and ending.storyboard): 1 with the path, 0 when there is no human side or
// the character has none. The intro as written and the character's folder (the game flow joins
// them when that file exists); the ending already joined to the folder when that file exists,
// else as written.
int MatchRun_FirstCharIntro(char *path, size_t size);
int MatchRun_FirstCharDir(char *dir, size_t size);
int MatchRun_HumanSideFirstEnding(char *path, int size);
