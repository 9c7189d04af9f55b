// The engine's Lua interface: Lua_Init creates the state (engine/runtime/lua/luastate.h) with the
// engine module, the global table "tarko" of 37 functions, and the player module, then runs the
// script "init.lua" from the working directory (the game folder), which defines the script-side
// vector type Vector.
#pragma once

struct lua_State;
struct RunningMatch;

// 1 when the state exists or has been created and set up with the run's match (kept in the
// state's registry, where the engine's and the player module's functions find it); a missing or
// failing "init.lua" is only logged. 0 when the state cannot be created.
int Lua_Init(RunningMatch *match);
// Registers the global table "tarko" in the state (Lua_Init does this).
void LuaEngine_Register(lua_State *L);
// The engine function gamewidth's value: the game width truncated to an integer, divided by
// the match's camera zoom.
double LuaEngine_GameWidth(lua_State *L);
// The match the state was set up with (Lua_Init); a state without one raises "no match".
RunningMatch *LuaEngine_Match(lua_State *L);
