// STAND-IN for the Lua player objects until the players land (engine/characters): registers
// the metatable "tarko.player" (its __index the metatable itself, no methods yet) and the
// global table "player" with the field _meta and none of its functions. The player module
// replaces this header and its .cpp with the 88 methods and the six functions of "player".
#pragma once

struct lua_State;

void LuaPlayer_Register(lua_State *L);
