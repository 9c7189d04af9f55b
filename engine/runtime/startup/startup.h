// Engine start-up, initialisation and shutdown.
#pragma once

struct SlotArray;

// The whole run; returns 0 (fatal errors end the process with code 1).
int EngineMain(int argc, char **argv);
// Start-up steps 1 to 22; returns 1 or does not return.
int EngineInit(void);
// Shutdown in reverse order; ends by shutting SDL down.
void EngineDeinit(void);
// The GameVars record of the run: allocated and filled from the configuration, and freed.
int GameVars_Init(void);
void GameVars_Free(void);

int LoadSystemFonts(void);
SlotArray *AfterImagePool_Create(int count);
void AfterImagePool_Free(SlotArray *pool);
void SetWindowIcon(void);
int Console_RunInitGroup(void);
void OnWindowActivate(int gained);
