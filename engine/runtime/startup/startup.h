// Engine start-up, initialisation and shutdown.
#pragma once

struct RunningMatch;
struct SlotArray;

// The whole run: EngineStart, the game flow (or the storyboard of -storyboard), EngineStop;
// returns 0 (fatal errors end the process with code 1).
int EngineMain(int argc, char **argv);
// The run's start: the command line, the status log, EngineInit, the screen and the timer;
// 1, or 0 without memory for the launch options (other failures end the process).
int EngineStart(int argc, char **argv);
// The end of a run that went well: the match log in its place, EngineDeinit, the status log
// closed.
void EngineStop(void);
// Start-up steps 1 to 22; returns 1 or does not return.
int EngineInit(void);
// Shutdown in reverse order; ends by shutting SDL down.
void EngineDeinit(void);
// The GameVars record of the run: allocated and filled from the configuration, and freed (the
// run's match with it).
int GameVars_Init(void);
void GameVars_Free(void);
// The run's match, which start-up makes with the game variables and hands to the game flow, the
// Lua state and the console (a harness that drives the game flow's steps itself hands it on the
// same way); null before EngineInit and after the game variables are freed.
RunningMatch *Engine_Match(void);

int LoadSystemFonts(void);
SlotArray *AfterImagePool_Create(int count);
void AfterImagePool_Free(SlotArray *pool);
void SetWindowIcon(void);
int Console_RunInitGroup(void);
void OnWindowActivate(int gained);
