// STAND-IN for the match values and the player call of the console and the Lua module (see
// scriptmatch.h).
#include "engine/runtime/standins/scriptmatch.h"

#include "engine/records/player.h"

ScriptMatchStandin g_ScriptMatch = {0, -1, 0, 60, 0, 1, 0, 0, 0, 0, {0, 0}, 0};
