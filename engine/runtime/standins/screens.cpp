// STAND-IN for the screens (see screens.h).
#include "engine/runtime/standins/screens.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"
#include "engine/runtime/standins/match.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

int Select_Run(void) {
    StatusLog_Printf("Entering character select.\n");
    StatusLog_Printf("Canceled character select.\n");
    return 4;
}
int Versus_Run(void) {
    StatusLog_Printf("Entering versus screen.\n");
    return 11;
}
int Victory_Run(void) {
    StatusLog_Printf("Entering victory screen.\n");
    return GameVars->match->humanSide ? 8 : 6;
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
