// STAND-IN for the developer console until it lands: a console that never opens.
#pragma once

int Console_Create(void);
void Console_Destroy(void);
void Console_Submit(const char *line);
void Console_RunPending(void);
int Console_IsOpen(void);
