// Lua player objects: scripts reach the players of the running match through full userdata
// values that name a player by its player-table index and its player id. Their metatable,
// registered as "tarko.player" (its __index the metatable itself, so methods are called with
// the colon form), holds the 88 methods that read what the state language's triggers read and
// change life, power, velocity, the AI switch, the state and make explods. The global table
// "player" makes such objects and answers questions about the player table (getplayer,
// getplayerlist, indexisvalid, indexfromid, enabled, enableset) and keeps the metatable in its
// field _meta.
//
// An object outlives its player harmlessly: every method but isvalid first checks that the
// player-table entry at its index is present, active and still has its id, and raises
// "Invalid player reference ID %d\n" otherwise. Errors are Lua errors (luaL_error), which end
// the current protected call; player warnings go to the message ring. Main thread only (the
// Lua lock is held by whoever runs the script).
#pragma once

#include <cstdint>

struct lua_State;
struct PlayerRec;

// A player object's userdata, in this order.
struct LuaPlayerRef {
    int32_t kind;     // 1: a player reference
    int32_t id;       // the player's id when the object was made
    int32_t index;    // the player-table index
    int32_t reserved; // 0
};

// Registers the metatable "tarko.player" with its methods and the global table "player".
void LuaPlayer_Register(lua_State *L);
// The player that argument 1 (a "tarko.player" object) names; raises "Invalid player reference
// ID %d\n" when it no longer names it (and Lua's argument error when it is no player object).
const PlayerRec *LuaPlayer_Check(lua_State *L);
// Pushes a new player object for the player at that table index.
void LuaPlayer_Push(lua_State *L, int index, const PlayerRec *player);
