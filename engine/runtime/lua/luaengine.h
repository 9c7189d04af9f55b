// The engine's Lua interface: Lua_Init creates the state (engine/runtime/lua/luastate.h) with the
// engine module, the global table "tarko" of 37 functions, and the player module, then runs the
// script "init.lua" from the working directory (the game folder), which defines the script-side
// vector type Vector.
#pragma once

struct lua_State;

// 1 when the state exists or has been created and set up; a missing or failing "init.lua" is
// only logged. 0 when the state cannot be created.
int Lua_Init(void);
// Registers the global table "tarko" in the state (Lua_Init does this).
void LuaEngine_Register(lua_State *L);
// The engine function gamewidth's value: the game width truncated to an integer, divided by
// the camera zoom.
double LuaEngine_GameWidth(void);
