// The engine's Lua interface: state set-up and the engine module "tarko".
#include "engine/runtime/lua/luaengine.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/characters/charload.h"
#include "engine/match/match.h"
#include "engine/runtime/lua/console.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/lua/luaconst.h"
#include "engine/runtime/lua/luaplayer.h"
#include "engine/runtime/lua/luastate.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/base/timer.h"
#include "engine/records/fight.h"
#include "engine/statelang/expr.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

namespace {

// The registry key of the run's match (a light userdata that Lua_Init stores).
const char kMatchKey = 0;

// The run's match state.
MatchState *RunState(lua_State *L) {
    return LuaEngine_Match(L)->state;
}

// Truncates the float width towards zero, so 426.67 reads as 426, and gives 0 while GameVars is
// null.
double GameWidthInt(void) {
    return GameVars ? (double)(int)GameVars->gameWidthF : 0.0;
}

double GameHeightInt(void) {
    return GameVars ? (double)(int)GameVars->gameHeightF : 0.0;
}

// A zoom of 0 counts as 1 here, because callers divide by the result.
double CameraZoom(const MatchState *ms) {
    return Camera_Zoom(ms) != 0 ? (double)Camera_Zoom(ms) : 1.0;
}

// The game width in stage units at the camera's zoom (the gamewidth function's value).
double ZoomedGameWidth(lua_State *L) {
    // At a game width of 320 and a zoom of 2 the visible width is 160 stage units; at zoom 0.5 it
    // is 640.
    return GameWidthInt() / CameraZoom(LuaEngine_Match(L)->state);
}

// Parses the key text of a keybind function or raises "Bad keybind string: %s\n".
void CheckKey(lua_State *L, const char *text, KeyBinding *out) {
    // luaL_error does not return, so a caller that gets past this function has a fully parsed
    // binding in out.
    if (!KeyBind_Parse(text, out)) luaL_error(L, "Bad keybind string: %s\n", text);
}

KeyBindTable *Bindings(lua_State *L) {
    // Raises a Lua error instead of returning null, so the keybind functions use the result
    // without a test.
    if (!g_Console) luaL_error(L, "console not created");
    return g_Console->bindings;
}

int L_LifeReset(lua_State *L) {
    ResetLifePowerTime(LuaEngine_Match(L));
    return 0;
}

int L_WinningTeam(lua_State *L) {
    lua_pushnumber(L, Match_FightWinningSide(RunState(L)));
    return 1;
}

int L_GameTime(lua_State *L) {
    lua_pushnumber(L, GameVars ? (double)GameVars->gameTick : 0.0);
    return 1;
}

int L_RoundNo(lua_State *L) {
    lua_pushnumber(L, Match_FightRoundNo(RunState(L)));
    return 1;
}

int L_RoundState(lua_State *L) {
    lua_pushnumber(L, Match_FightRoundState(RunState(L)));
    return 1;
}

int L_MatchNo(lua_State *L) {
    lua_pushnumber(L, Match_FightMatchNo(RunState(L)));
    return 1;
}

int L_TicksPerSecond(lua_State *L) {
    lua_pushnumber(L, g_Timer.frameRate);
    return 1;
}

int L_GameWidth(lua_State *L) {
    lua_pushnumber(L, ZoomedGameWidth(L));
    return 1;
}

int L_GameHeight(lua_State *L) {
    lua_pushnumber(L, GameHeightInt() / CameraZoom(LuaEngine_Match(L)->state));
    return 1;
}

int L_ScreenWidth(lua_State *L) {
    lua_pushnumber(L, GameWidthInt());
    return 1;
}

int L_ScreenHeight(lua_State *L) {
    lua_pushnumber(L, GameHeightInt());
    return 1;
}

int L_CameraPos(lua_State *L) {
    ScaledVec v{};
    Camera_GetPos(Match_Fight(RunState(L)), &v);
    // The script gets a plain two-dimensional vector at scale 1, whatever scale and dimension
    // Camera_GetPos left in v.
    v.scale = 1.0;
    v.dimension = 2;
    Lua_PushVector(L, &v);
    return 1;
}

int L_CameraZoom(lua_State *L) {
    MatchState *ms = LuaEngine_Match(L)->state;
    // Pushes the raw zoom, without the replacement of 0 by 1 that CameraZoom makes for divisions.
    lua_pushnumber(L, Camera_Zoom(ms));
    return 1;
}

int L_LeftEdge(lua_State *L) {
    ScaledVec v{};
    Camera_GetPos(Match_Fight(RunState(L)), &v);
    // Half the zoomed width to the left of the camera's x: with camera x 10, game width 320 and
    // zoom 2 this is 10 - 80 = -70, and rightedge gives 90.
    lua_pushnumber(L, v.x - ZoomedGameWidth(L) / 2);
    return 1;
}

int L_RightEdge(lua_State *L) {
    ScaledVec v{};
    Camera_GetPos(Match_Fight(RunState(L)), &v);
    lua_pushnumber(L, v.x + ZoomedGameWidth(L) / 2);
    return 1;
}

int L_TopEdge(lua_State *L) {
    MatchState *ms = LuaEngine_Match(L)->state;
    lua_pushnumber(L, Camera_ScreenToWorldEdge(ms, 0, 0).y);
    return 1;
}

int L_BottomEdge(lua_State *L) {
    lua_pushnumber(L, Trig_BottomEdge(Match_Fight(RunState(L))));
    return 1;
}

int L_Random(lua_State *L) {
    lua_Integer m = luaL_checkinteger(L, 1);
    // Must come before the modulo below, which is undefined for 0. The result lies in 0 to m - 1,
    // so a modulus of 10 gives 0 to 9.
    if (m <= 0) return luaL_error(L, "negative or zero random modulus");
    lua_pushnumber(L, (double)(SessionRng_Next() % (uint32_t)m));
    return 1;
}

int L_RoundTimeLeft(lua_State *L) {
    MatchState *ms = LuaEngine_Match(L)->state;
    lua_pushnumber(L, Match_RoundTimer(ms));
    return 1;
}

int L_RoundTimeMax(lua_State *L) {
    MatchState *ms = LuaEngine_Match(L)->state;
    // Training mode reports -1 in place of the full round time, the same value setroundtimeleft
    // accepts as its lowest.
    lua_pushnumber(L, LuaEngine_Match(L)->script.matchMode == MatchMode::Training ? -1
                                                                                  : Match_FullRoundTimer(ms));
    return 1;
}

int L_SetRoundTimeLeft(lua_State *L) {
    MatchState *ms = LuaEngine_Match(L)->state;
    lua_Integer t = luaL_checkinteger(L, 1);
    // -1 is the one negative value let through; -2 and below raise an error and leave the timer
    // untouched.
    if (t < -1) return luaL_error(L, "invalid round time left");
    Match_SetRoundTimer(ms, (int)t);
    return 0;
}

int L_KeyBindAdd(lua_State *L) {
    const char *key = luaL_checkstring(L, 1);
    const char *command = luaL_checkstring(L, 2);
    KeyBinding b;
    // The key is parsed before the console is looked up, so a bad key string is reported even when
    // no console exists.
    CheckKey(L, key, &b);
    KeyBind_Add(Bindings(L), command, &b);
    return 0;
}

int L_KeyBindDel(lua_State *L) {
    const char *key = luaL_checkstring(L, 1);
    KeyBinding b;
    CheckKey(L, key, &b);
    KeyBind_Remove(Bindings(L), &b);
    return 0;
}

int L_KeyBindGet(lua_State *L) {
    const char *key = luaL_checkstring(L, 1);
    KeyBinding b;
    CheckKey(L, key, &b);
    // The lookup uses all four parsed parts of the key, the pressed flag included. A key without a
    // command gives the script nil, not an error.
    const char *command = KeyBind_Find(Bindings(L), b.modifiers, b.key, b.character, b.pressed);
    if (command)
        lua_pushstring(L, command);
    else
        lua_pushnil(L);
    return 1;
}

int L_GameModeCode(lua_State *L) {
    lua_pushnumber(L, GameVars ? (int)GameVars->loopMode : 0);
    return 1;
}

int L_Language(lua_State *L) {
    // Room for two characters and the terminating zero that lua_pushstring needs.
    char code[3];
    GetEngineLanguage(code);
    lua_pushstring(L, code);
    return 1;
}

int L_ToggleConsole(lua_State *) {
    Console_Toggle();
    return 0;
}

int L_ToggleMaxPowerMode(lua_State *L) {
    MatchState *ms = LuaEngine_Match(L)->state;
    // The toggle itself happens while the arguments of this log call are evaluated, so removing
    // the message would also remove the switch. The logged number is what Match_ToggleFullPower
    // returns.
    StatusLog_Printf("Max power mode set to %i\n", Match_ToggleFullPower(ms));
    return 0;
}

int L_RoundReset(lua_State *L) {
    StatusLog_Printf("Requesting round reset\n");
    // Only sets a flag on the running match; nothing is reset inside the script's call. Outside
    // the match loop the request is logged but dropped. matchreload works the same way with its
    // own flag.
    if (GameVars && GameVars->loopMode == LoopMode::Match) LuaEngine_Match(L)->roundResetRequest = 1;
    return 0;
}

int L_MatchReload(lua_State *L) {
    StatusLog_Printf("Requesting match reload\n");
    if (GameVars && GameVars->loopMode == LoopMode::Match) LuaEngine_Match(L)->matchReloadRequest = 1;
    return 0;
}

int L_ClearClipboards(lua_State *L) {
    ClearClipboards(LuaEngine_Match(L));
    return 0;
}

int L_ToggleBarDisplay(lua_State *L) {
    ScriptMatch &m = LuaEngine_Match(L)->script;
    m.barDisplay = !m.barDisplay;
    return 0;
}

int L_ToggleClsnDisplay(lua_State *L) {
    ScriptMatch &m = LuaEngine_Match(L)->script;
    // Steps through three settings: 0, 1, 2 and back to 0.
    m.clsnDisplay = (m.clsnDisplay + 1) % 3;
    return 0;
}

int L_ToggleTrainingMode(lua_State *L) {
    ToggleTrainingMode(LuaEngine_Match(L));
    return 0;
}

int L_ClipboardPrint(lua_State *L) {
    // The text goes in as an argument of "%s", so a percent sign in a script's message is printed
    // as it is and not read as a format. consoleprint and log do the same.
    MessagePrintf("%s", luaL_checkstring(L, 1));
    return 0;
}

int L_ConsolePrint(lua_State *L) {
    Console_Printf("%s", luaL_checkstring(L, 1));
    return 0;
}

// Lua's print in the engine: its values (each through tostring, tab-separated) as one line of
// the console, where the developer who typed the chunk reads them.
int L_Print(lua_State *L) {
    std::string line;
    const int n = lua_gettop(L);
    // Fetched at each call, so a script that replaces the global tostring changes what print
    // shows. The function stays on top of the stack, above the n arguments, throughout the loop.
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        // Consumes the copied function and argument and leaves one result; the pop at the end of
        // the loop brings tostring back to the top for the next value.
        lua_call(L, 1, 1);
        const char *s = lua_tostring(L, -1);
        // lua_tostring gives null for a result that is neither a string nor a number.
        if (!s) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) line += '\t';
        line += s;
        lua_pop(L, 1);
    }
    Console_Print(line.c_str());
    return 0;
}

int L_Log(lua_State *L) {
    StatusLog_Printf("%s", luaL_checkstring(L, 1));
    return 0;
}

// Names as scripts see them in the table "tarko". The null pair ends the list for luaL_register
// and must stay last. print is not here because it is registered as a global.
const luaL_Reg kEngineModule[] = {
    {"lifereset", L_LifeReset},
    {"winningteam", L_WinningTeam},
    {"gametime", L_GameTime},
    {"roundno", L_RoundNo},
    {"roundstate", L_RoundState},
    {"matchno", L_MatchNo},
    {"tickspersecond", L_TicksPerSecond},
    {"gamewidth", L_GameWidth},
    {"gameheight", L_GameHeight},
    {"screenwidth", L_ScreenWidth},
    {"screenheight", L_ScreenHeight},
    {"camerapos", L_CameraPos},
    {"camerazoom", L_CameraZoom},
    {"leftedge", L_LeftEdge},
    {"rightedge", L_RightEdge},
    {"topedge", L_TopEdge},
    {"bottomedge", L_BottomEdge},
    {"random", L_Random},
    {"roundtimeleft", L_RoundTimeLeft},
    {"roundtimemax", L_RoundTimeMax},
    {"setroundtimeleft", L_SetRoundTimeLeft},
    {"keybindadd", L_KeyBindAdd},
    {"keybinddel", L_KeyBindDel},
    {"keybindget", L_KeyBindGet},
    {"gamemodecode", L_GameModeCode},
    {"language", L_Language},
    {"toggleconsole", L_ToggleConsole},
    {"togglemaxpowermode", L_ToggleMaxPowerMode},
    {"roundreset", L_RoundReset},
    {"matchreload", L_MatchReload},
    {"clearclipboards", L_ClearClipboards},
    {"togglebardisplay", L_ToggleBarDisplay},
    {"toggleclsndisplay", L_ToggleClsnDisplay},
    {"toggletrainingmode", L_ToggleTrainingMode},
    {"clipboardprint", L_ClipboardPrint},
    {"consoleprint", L_ConsolePrint},
    {"log", L_Log},
    {nullptr, nullptr},
};

} // namespace

double LuaEngine_GameWidth(lua_State *L) {
    return ZoomedGameWidth(L);
}

RunningMatch *LuaEngine_Match(lua_State *L) {
    // The key is the address of kMatchKey, not its value, so no other registry entry can share it.
    // The same address is used by Lua_Init to store the match.
    lua_pushlightuserdata(L, (void *)&kMatchKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    RunningMatch *match = (RunningMatch *)lua_touserdata(L, -1);
    lua_pop(L, 1);
    // An absent registry entry is nil, which lua_touserdata turns into null. The stack is already
    // balanced at this point, and callers never see a null match.
    if (!match) luaL_error(L, "no match");
    return match;
}

void LuaEngine_Register(lua_State *L) {
    // luaL_register leaves the module table on the stack, hence the pop that follows.
    luaL_register(L, "tarko", kEngineModule);
    lua_pop(L, 1);
    // Takes the place of any global print already in the state, so script output goes to the
    // console.
    lua_register(L, "print", L_Print);
}

int Lua_Init(RunningMatch *match) {
    // Held until the function returns, so the whole set-up, including the run of init.lua, happens
    // under the lock.
    LuaLockGuard guard;
    // A second call changes nothing: the state keeps the match of the first call, and the one
    // passed now is ignored.
    if (Lua_State()) return 1;
    if (!Lua_CreateState()) return 0;
    lua_State *L = Lua_State();
    // The match must be stored before any script runs, since the module functions look it up
    // through LuaEngine_Match and raise an error without it. Key first, then value, as lua_rawset
    // expects.
    lua_pushlightuserdata(L, (void *)&kMatchKey);
    lua_pushlightuserdata(L, match);
    lua_rawset(L, LUA_REGISTRYINDEX);
    LuaEngine_Register(L);
    LuaPlayer_Register(L);
    // From now on the character loader makes each character's Lua table and const table.
    static const CharLuaHooks kHooks = {.createTable = LuaChar_CreateTable,
                                        .readConstants = LuaConst_ReadAll,
                                        .releaseTable = LuaChar_ReleaseTable};
    // kHooks is static so that the pointer handed over here stays valid after Lua_Init returns.
    Char_SetLuaHooks(&kHooks);
    // Runs last, so init.lua can already use the tables "tarko" and "player" and the match. Its
    // result is not looked at, and Lua_Init still returns 1.
    Lua_RunFile("init.lua");
    return 1;
}
