// STAND-IN for the developer console (see console.h).
#include "engine/runtime/standins/console.h"

int Console_Create(void) {
    return 1;
}
void Console_Destroy(void) {}
void Console_Submit(const char *) {}
void Console_RunPending(void) {}
int Console_IsOpen(void) {
    return 0;
}
