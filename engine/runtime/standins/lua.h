// STAND-IN for the Lua runtime until it lands.
#pragma once

int Lua_Init(void);
void Lua_Close(void);
