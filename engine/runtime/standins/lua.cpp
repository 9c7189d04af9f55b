// STAND-IN for the Lua runtime (see lua.h).
#include "engine/runtime/standins/lua.h"

int Lua_Init(void) {
    return 1;
}
void Lua_Close(void) {}
