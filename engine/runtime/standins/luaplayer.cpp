// STAND-IN for the Lua player objects (see luaplayer.h).
#include "engine/runtime/standins/luaplayer.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

void LuaPlayer_Register(lua_State *L) {
    luaL_newmetatable(L, "tarko.player");
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_newtable(L);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "_meta");
    lua_setglobal(L, "player");
    lua_pop(L, 1);
}
