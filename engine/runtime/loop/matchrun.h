// The runtime's side of the match: the game-flow steps before a match (series, stage choice,
// a match set up from the command line), the match configuration taken from the game
// variables and the tick the match layer runs every frame (key events from the input layer's
// ring). The match itself is engine/match (match.h); the runtime drives it through the export
// table in GameVars->matchExports. The match each function works on is handed to it (the
// screen context's or the loop context's, runningmatch.h).
#pragma once

#include <cstddef>

#include "engine/runtime/base/flowstate.h"

struct LoopContext;
struct MatchExports;
struct MatchImports;
struct MatchHost;
struct MatchState;
struct RunningMatch;
struct ScreenContext;

// Test runs follow the match layer's steps through this hook (null in the program): each step
// of the tick and of the drawing reports its name.
extern void (*g_MatchTrace)(const char *step);

// The game flow's steps before a match: the series start (the next game-flow state) and the
// stage choice.
GameflowState MatchRun_InitSeries(ScreenContext &screen);
void MatchRun_SelectStage(MatchState *ms);

// What the match asks of the runtime (the session generator, the fade, the screen, the sounds,
// the keys, the music's prebuffering) with the host record of the game-wide values: the import
// table start-up hands to the match.
MatchImports MatchRun_Imports(const MatchHost *host);
// The runtime drives the match only by an export table of its own version: another version is a
// fatal error that names both.
void MatchRun_CheckExports(const MatchExports *exports);

// After each match loop's end: what test runs ask for through the environment (the allocator's
// bytes in use after each match into TK_TEST_MEMSTATS, the window closed after
// TK_TEST_QUIT_MATCHES matches). Nothing without them.
void MatchRun_TestHooksAfterMatch(void);
// Fills the match configuration (the match state's config) from the game variables, the launch
// options, the console's training switch and what the screens chose (the kind of match and the
// starting side; none: an ordinary match from side 1).
void MatchRun_Configure(RunningMatch *match, const ScreenContext *screen);
// Builds the teams and the stage path of a match named on the command line (-p1 .. -p4, -s,
// -rounds, -pN.color): 1, or 0 when a character's definition cannot be found.
int MatchRun_SetupFromCommandLine(MatchState *ms);
// The match loop's tick: the key events of the frame handed to the export table's tick (while the
// loop's match is loaded), the loop's exit when the match ends it; 1 when the round ended this
// frame.
int MatchRun_Tick(LoopContext *ctx);

// The storyboards of the human side's first chosen character (its roster entry's [Arcade]
// intro.storyboard and ending.storyboard): 1 with the path, 0 when there is no human side or
// the character has none. The intro as written and the character's folder (the game flow joins
// them when that file exists); the ending already joined to the folder when that file exists,
// else as written.
int MatchRun_FirstCharIntro(const MatchState *ms, char *path, size_t size);
int MatchRun_FirstCharDir(const MatchState *ms, char *dir, size_t size);
int MatchRun_HumanSideFirstEnding(const MatchState *ms, char *path, int size);
