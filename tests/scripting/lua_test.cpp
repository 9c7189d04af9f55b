// The engine's Lua state and the engine module: the functions that need no match, their
// errors, calls by signature, typed fields, vectors with the shipped init.lua, the characters'
// const tables, errors that only log, and the panic's fatal report.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <string>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/match/camera.h"
#include "engine/match/match.h"
#include "tests/common/testfight.h"
#include "engine/records/chardata.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/startup/startup.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/statelang/expr.h"
#include "engine/support/txtparse.h"
#include "engine/runtime/base/timer.h"
#include "tests/scripting/scripting_support.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

using scripting::ConsoleEnv;
using scripting::TakeOutput;
using shelltest::TakeLog;

// Runs a chunk that must succeed and returns what it logged.
std::string Ok(const std::string &chunk) {
    // EXPECT rather than ASSERT, so a failing chunk is reported with the status log's text and the
    // test goes on to compare what was logged.
    EXPECT_EQ(Lua_RunChunk(chunk.c_str()), 0) << chunk << "\n" << shelltest::RingText(StatusLog_Ring());
    // Taking the log after each chunk lets callers compare the exact text of a single chunk, with
    // nothing left from the one before.
    return TakeLog();
}

// Runs a chunk that must fail and returns the error message it logged (without the line feed).
std::string Fails(const std::string &chunk) {
    // Callers match the whole message, which starts with a chunk name that Lua builds from the
    // source text. Lua shortens that name for long or multi-line chunks, so the chunks passed here
    // stay short and on one line.
    EXPECT_NE(Lua_RunChunk(chunk.c_str()), 0) << chunk;
    std::string log = TakeLog();
    // Removes one line feed at most. A message that carries its own, such as the bad keybind one,
    // still ends in a line feed in the expected text.
    if (!log.empty() && log.back() == '\n') log.pop_back();
    return log;
}

using LuaEnv = ConsoleEnv;

// The loop counts every entry of the module table and fails on one that is not a function, so
// adding or removing a module function means changing the number.
TEST_F(LuaEnv, ModuleHasItsFunctionsInTheirPlaces) {
    EXPECT_EQ(Ok("local n = 0 for k, v in pairs(tarko) do assert(type(v) == 'function') n = n + 1 end "
                 "tarko.log(n .. '\\n')"),
              "37\n");
    // The player table has no metatable itself. Its _meta is the same table the registry holds
    // under 'tarko.player', and that table is its own __index, so values given this metatable find
    // their methods in it.
    EXPECT_EQ(
        Ok("assert(getmetatable(player) == nil) assert(player._meta == debug.getregistry()['tarko.player']) "
           "assert(player._meta.__index == player._meta) tarko.log('ok')"),
        "ok");
    // The standard libraries.
    EXPECT_EQ(Ok("tarko.log(string.format('%d %s %s %s', math.floor(2.5), type(io.open), type(os.time), "
                 "type(table.concat)))"),
              "2 function function function");
}

TEST_F(LuaEnv, ValuesOfTheEngine) {
    MatchState *ms = &tkt::Match();
    GameVarsRec *g = GameVars;
    g->gameTick = 1234;
    // The fraction shows where truncation happens: screenwidth gives 427, and gamewidth is 427 / 2
    // = 213.5 at zoom 2, not 427.9 / 2 = 213.95.
    g->gameWidthF = 427.9;
    g->gameHeightF = 240;
    g->loopMode = LoopMode::Options;
    Timer_SetFrameRate(60);
    ms->camera.zoom = 2.0f;
    EXPECT_EQ(Ok("tarko.log(table.concat({tarko.gametime(), tarko.tickspersecond(), tarko.screenwidth(), "
                 "tarko.screenheight(), tarko.gamewidth(), tarko.gameheight(), tarko.camerazoom(), "
                 "tarko.gamemodecode()}, ' '))"),
              "1234 60 427 240 213.5 120 2 3");
    // A second rate shows that tickspersecond reads the current setting and not one fixed when the
    // state was made.
    Timer_SetFrameRate(75);
    EXPECT_EQ(Ok("tarko.log(tarko.tickspersecond())"), "75");
    // The zoom divides the game's width and height, so it goes back to 1 once the figures for zoom
    // 2 are checked.
    ms->camera.zoom = 1.0f;
    ASSERT_EQ(SetEngineLanguage("ja"), 1);
    EXPECT_EQ(Ok("tarko.log(tarko.language())"), "ja");
}

// random: the session generator's next value modulo the modulus; modulus 1 still advances it.
TEST_F(LuaEnv, RandomFollowsTheSessionGenerator) {
    // The same seed is set twice: first to draw the expected values directly, then to let the
    // script draw the same sequence.
    SessionRng_Seed(12345);
    uint32_t expected[4];
    for (uint32_t &e : expected)
        e = SessionRng_Next();
    SessionRng_Seed(12345);
    // The second call must print 0 whatever was drawn, so expected[1] is not compared. The third
    // result matches expected[2] only if that call used up a value.
    EXPECT_EQ(Ok("tarko.log(tarko.random(1000) .. ' ' .. tarko.random(1) .. ' ' .. tarko.random(7) .. ' ' .. "
                 "tarko.random(2147483647))"),
              std::to_string(expected[0] % 1000) + " 0 " + std::to_string(expected[2] % 7) + " " +
                  std::to_string(expected[3] % 2147483647u));
    // Zero and negative moduli raise the same error, while a wrong type is caught earlier with
    // Lua's own argument message.
    EXPECT_EQ(Fails("tarko.random(0)"), "[string \"tarko.random(0)\"]:1: negative or zero random modulus");
    EXPECT_EQ(Fails("tarko.random(-5)"), "[string \"tarko.random(-5)\"]:1: negative or zero random modulus");
    EXPECT_EQ(Fails("tarko.random('x')"),
              "[string \"tarko.random('x')\"]:1: bad argument #1 to 'random' (number expected, got string)");
}

TEST_F(LuaEnv, KeyBindFunctions) {
    // Bound as '^t' and found as '^T': the lookup ignores the case of the key's letter. A key
    // without a binding gives nil, not an error.
    EXPECT_EQ(Ok("assert(tarko.keybindget('^t') == nil) tarko.keybindadd('^t', 'tarko.toggleconsole()') "
                 "tarko.log(tarko.keybindget('^T'))"),
              "tarko.toggleconsole()");
    EXPECT_EQ(Ok("tarko.keybinddel('^t') tarko.log(tostring(tarko.keybindget('^t')))"), "nil");
    // A key string that cannot be parsed raises an error in all three functions, unlike a valid
    // key that is merely unbound.
    EXPECT_EQ(Fails("tarko.keybindadd('#t', 'x')"),
              "[string \"tarko.keybindadd('#t', 'x')\"]:1: Bad keybind string: #t\n");
    EXPECT_EQ(Fails("tarko.keybinddel('nokey')"),
              "[string \"tarko.keybinddel('nokey')\"]:1: Bad keybind string: nokey\n");
    EXPECT_EQ(Fails("tarko.keybindget('^')"),
              "[string \"tarko.keybindget('^')\"]:1: Bad keybind string: ^\n");
    // A binding made from Lua fires as a chunk in Lua mode.
    Ok("tarko.keybindadd('f3', 'tarko.log(\"bound\")')");
    // 284 is the key code that the 'f3' binding answers to.
    scripting::Key(284);
    Console_RunPending();
    EXPECT_EQ(TakeLog(), "bound");
}

TEST_F(LuaEnv, ConsoleLogAndClipboards) {
    // The two functions have separate targets: consoleprint's text shows up only in the console
    // output, and log's only in the log.
    EXPECT_EQ(Ok("tarko.consoleprint('a line') tarko.log('logged\\n')"), "logged\n");
    EXPECT_EQ(TakeOutput(), "a line");
    EXPECT_EQ(Ok("tarko.toggleconsole()"), "");
    EXPECT_TRUE(Console_IsOpen());
    Ok("tarko.toggleconsole()");
    EXPECT_FALSE(Console_IsOpen());
    // clipboardprint writes to the message ring (here the status log's ring), clearclipboards
    // empties it.
    ASSERT_EQ(Lua_RunChunk("tarko.clipboardprint('clip 1\\n') tarko.clipboardprint('clip 2')"), 0);
    // The two pieces join in call order with no separator added; the only line feed is the one the
    // script wrote.
    EXPECT_EQ(shelltest::RingText(Log_MessageRing()), "clip 1\nclip 2");
    ASSERT_EQ(Lua_RunChunk("tarko.clearclipboards()"), 0);
    EXPECT_EQ(shelltest::RingText(Log_MessageRing()), "");
}

TEST_F(LuaEnv, SwitchesAndRequests) {
    MatchState *ms = &tkt::Match();
    GameVarsRec *g = GameVars;
    // The max-power switch is the match's fight record's, and holds from one match to the next.
    EXPECT_EQ(Ok("tarko.togglemaxpowermode()"), "Max power mode set to 1\n");
    // Two rounds of install and uninstall show that the switch outlives the fight record it is
    // copied into.
    for (int match = 0; match < 2; ++match) {
        Match_InstallFight(ms);
        EXPECT_EQ(ms->fight.fullPower, 1) << "match " << match;
        Match_UninstallFight(ms);
    }
    // Switched off again, and a fresh install must then see 0, so the setting works in both
    // directions.
    EXPECT_EQ(Ok("tarko.togglemaxpowermode()"), "Max power mode set to 0\n");
    Match_InstallFight(ms);
    EXPECT_EQ(ms->fight.fullPower, 0);
    Match_UninstallFight(ms);
    int modes[4];
    for (int &m : modes) {
        // The value is read before each toggle, so the four reads give 0, 1, 2 and 0 again. The
        // fourth toggle leaves the mode at 1.
        m = shelltest::Running().script.clsnDisplay;
        Ok("tarko.toggleclsndisplay()");
    }
    EXPECT_EQ(modes[0], 0);
    EXPECT_EQ(modes[1], 1);
    EXPECT_EQ(modes[2], 2);
    EXPECT_EQ(modes[3], 0);
    // A single toggle ends at 0, so the bars start out displayed.
    Ok("tarko.togglebardisplay()");
    EXPECT_EQ(shelltest::Running().script.barDisplay, 0);
    // Outside a match the requests only log.
    g->loopMode = LoopMode::Title;
    EXPECT_EQ(Ok("tarko.roundreset() tarko.matchreload()"),
              "Requesting round reset\nRequesting match reload\n");
    EXPECT_EQ(shelltest::Running().roundResetRequest, 0);
    EXPECT_EQ(shelltest::Running().matchReloadRequest, 0);
    // The same two calls in match mode now set the request fields, which shows that the loop mode
    // alone decides.
    g->loopMode = LoopMode::Match;
    Ok("tarko.roundreset() tarko.matchreload()");
    EXPECT_EQ(shelltest::Running().roundResetRequest, 1);
    EXPECT_EQ(shelltest::Running().matchReloadRequest, 1);
}

// Vectors: the shipped init.lua defines Vector; the engine's vectors go to Lua and back.
TEST_F(LuaEnv, VectorRoundTripWithInitLua) {
    lua_State *L = Lua_State();
    // The test works on the Lua stack directly, so it holds the state's lock for its whole length.
    LuaLockGuard guard;
    // The fields are x, y, z, scale and dimension. Components beyond the dimension are 0, and the
    // values are exact in binary, so plain equality is right after the round trip.
    const ScaledVec cases[] = {
        {1.5, 0, 0, 2.0, 1},
        {-3.25, 7.5, 0, 0.5, 2},
        {1e6, -2, 3.125, 1.0, 3},
    };
    for (const ScaledVec &v : cases) {
        SCOPED_TRACE(v.dimension);
        int top = lua_gettop(L);
        ASSERT_EQ(Lua_PushVector(L, &v), 1);
        ASSERT_EQ(lua_gettop(L), top + 1);
        ScaledVec back{};
        // The two calls report success differently: pushing returns 1, reading returns 0.
        ASSERT_EQ(Lua_ReadVector(L, &back), 0);
        EXPECT_EQ(back.x, v.x);
        EXPECT_EQ(back.y, v.y);
        EXPECT_EQ(back.z, v.z);
        EXPECT_EQ(back.scale, v.scale);
        EXPECT_EQ(back.dimension, v.dimension);
        // Reading leaves the vector on the stack, so it is popped here. The check for an empty
        // stack after the loop relies on this.
        lua_pop(L, 1);
    }
    // Dimension 4 is outside the supported 1 to 3, so the push returns 0 and must leave nothing on
    // the stack.
    ScaledVec none{1, 2, 3, 1, 4};
    EXPECT_EQ(Lua_PushVector(L, &none), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // A vector from script reads back; a table missing a field gives -1.
    ASSERT_EQ(luaL_dostring(L, "return Vector:vec2(4, 5, 3)"), 0);
    ScaledVec v{};
    ASSERT_EQ(Lua_ReadVector(L, &v), 0);
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.scale, 3);
    EXPECT_EQ(v.dimension, 2);
    lua_settop(L, 0);
    // The table has every field but dimensions, so reading it fails with -1 and raises no error.
    ASSERT_EQ(luaL_dostring(L, "return {x = 1, y = 2, z = 3, unitsize = 1}"), 0);
    EXPECT_EQ(Lua_ReadVector(L, &v), -1);
    lua_settop(L, 0);
}

TEST_F(LuaEnv, InitLuaVectorArithmetic) {
    // The left operand sets the unit size of the result. With a = (1, 2) @1 and b = (4, 6) @2, b
    // becomes (8, 12) at size 1, so a + b is (9, 14) @1. For b - a, a becomes (0.5, 1) at size 2,
    // which gives (3.5, 5) @2. Vector:new without a size prints @1.
    EXPECT_EQ(
        Ok("local a = Vector:vec2(1, 2, 1) local b = Vector:vec2(4, 6, 2) "
           "tarko.log(tostring(a + b) .. ' | ' .. tostring(b - a) .. ' | ' .. tostring(2 * a) .. ' | ' .. "
           "tostring(b:rescale(1)) .. ' | ' .. tostring(Vector:vec1(3, 1)) .. ' | ' .. "
           "tostring(Vector:new(1, 2, 3)))"),
        "(9, 14) @1 | (3.5, 5) @2 | (2, 4) @1 | (8, 12) @1 | (3) @1 | (1, 2, 3) @1");
}

TEST_F(LuaEnv, CameraPosNeedsVector) {
    MatchState *ms = &tkt::Match();
    // The match's camera, read while the match's fight is in force.
    ms->camera.x = 12;
    ms->camera.y = -4;
    Match_InstallFight(ms);
    GameVars->gameWidthF = 320;
    // The edges lie half the game width from the camera: 12 - 160 = -148 and 12 + 160 = 172.
    EXPECT_EQ(Ok("local p = tarko.camerapos() tarko.log(tostring(p) .. ' ' .. p.dimensions .. ' ' .. "
                 "tarko.leftedge() .. ' ' .. tarko.rightedge())"),
              "(12, -4) @1 2 -148 172");
    // From here on Vector stays broken in this state, so the working call has to come first.
    Ok("Vector = nil");
    EXPECT_EQ(Fails("tarko.camerapos()"), "[string \"tarko.camerapos()\"]:1: Vector not a valid table");
    // An empty table passes the table check and fails at the next one, the lookup of vec2.
    Ok("Vector = {}");
    EXPECT_EQ(Fails("tarko.camerapos()"),
              "[string \"tarko.camerapos()\"]:1: Vector.vec2 not a valid function");
    Match_UninstallFight(ms);
    ms->camera.x = ms->camera.y = 0;
}

int CallSigCase(lua_State *L) {
    const char *which = lua_tostring(L, 1);
    std::string w = which;
    double f = 0;
    int i = 0;
    const char *s = nullptr;
    if (w == "ok") {
        // In the signature, letters before '>' are arguments and letters after it are results: f a
        // double, i an int, s a string. The t passes the named table itself as self and takes no C
        // argument, so 1.5, 2 and "x" go to a, b and c.
        Lua_CallSig(L, "T", "f", "tfis>fis", 1.5, 2, "x", &f, &i, &s);
        lua_pushfstring(L, "%f %d %s", f, i, s);
        return 1;
    }
    if (w == "global") {
        // With no table name, "g" is looked up as a global function. The g in the signature takes
        // a name, here "T", and passes the global of that name, so the function sees t == T and
        // returns 7.
        Lua_CallSig(L, nullptr, "g", "g>i", "T", &i);
        lua_pushinteger(L, i);
        return 1;
    }
    // T.f returns 2, 3 and "xy" here. The first two fit f, but the third is read as an int and
    // "xy" is no number, so the result type is wrong.
    if (w == "badresult") Lua_CallSig(L, "T", "f", "tfis>ffi", 1.0, 2, "x", &f, &f, &i);
    if (w == "badarg") Lua_CallSig(L, "T", "f", "q>", 1);
    if (w == "badres") Lua_CallSig(L, "T", "f", "tfis>q", 1.0, 2, "x");
    if (w == "notable") Lua_CallSig(L, "Nope", "f", ">");
    if (w == "nofunc") Lua_CallSig(L, "T", "missing", ">");
    // The t option needs a named table to pass, so with a null table name it counts as an invalid
    // option.
    if (w == "tnotable") Lua_CallSig(L, nullptr, "g", "t>");
    // The failing cases raise a Lua error inside Lua_CallSig and do not get here. If one did
    // return, the chunk would succeed and Fails would report it.
    return 0;
}

TEST_F(LuaEnv, CallBySignature) {
    lua_State *L = Lua_State();
    {
        // The lock covers only the direct registration; the inner block releases it before the
        // chunks run.
        LuaLockGuard guard;
        lua_register(L, "callsig", CallSigCase);
    }
    Ok("T = {} function T.f(self, a, b, c) assert(self == T) return a * 2, b + 1, c .. 'y' end "
       "function g(t) return t == T and 7 or 0 end");
    // 1.5 * 2 and 2 + 1 both print as 3, because lua_pushfstring writes a whole double without
    // decimals.
    EXPECT_EQ(Ok("tarko.log(callsig('ok'))"), "3 3 xy");
    EXPECT_EQ(Ok("tarko.log(callsig('global'))"), "7");
    EXPECT_EQ(Fails("callsig('badresult')"), "[string \"callsig('badresult')\"]:1: wrong result type");
    EXPECT_EQ(Fails("callsig('badarg')"), "[string \"callsig('badarg')\"]:1: invalid option (q)");
    EXPECT_EQ(Fails("callsig('badres')"), "[string \"callsig('badres')\"]:1: invalid option (q)");
    EXPECT_EQ(Fails("callsig('notable')"), "[string \"callsig('notable')\"]:1: Nope not a valid table");
    EXPECT_EQ(Fails("callsig('nofunc')"), "[string \"callsig('nofunc')\"]:1: T.missing not a valid function");
    EXPECT_EQ(Fails("callsig('tnotable')"), "[string \"callsig('tnotable')\"]:1: invalid option (t)");
}

int FieldCase(lua_State *L) {
    // The name is copied into a std::string because the next line drops it from the stack, after
    // which Lua may free it.
    std::string which = lua_tostring(L, 2);
    lua_settop(L, 1); // the table
    double d = 0;
    int i = 0, r = 0;
    ScaledVec v{};
    // The helpers return 0 for a field that was read and -1 for one that is absent; a wrong type
    // raises an error. The output variables start at 0, so an absent field prints "-1 0".
    if (which == "number") r = LuaField_GetNumber(L, "n", &d);
    if (which == "int") r = LuaField_GetInt(L, "n", &i), d = i;
    if (which == "bool") r = LuaField_GetBool(L, "b", &i), d = i;
    if (which == "index") r = LuaField_GetIndexInt(L, 2, &i), d = i;
    // Shows the stack height: 2 when the nested table was pushed on top of the outer one, 1 when
    // nothing was. The helper takes no name; the cases use the field remappal.
    if (which == "open") r = LuaField_OpenTable(L), d = lua_gettop(L);
    // Packs two fields into one number: x = 3 in a 2D vector gives 3 * 10 + 2 = 32.
    if (which == "vector") r = Lua_GetVectorField("v", &v, L), d = v.x * 10 + v.dimension;
    if (which == "scalar") r = Lua_GetScalarField("s", L, &d);
    lua_pushfstring(L, "%d %f", r, d);
    return 1;
}

TEST_F(LuaEnv, TypedFieldsAndScalars) {
    {
        LuaLockGuard guard;
        lua_register(Lua_State(), "field", FieldCase);
    }
    struct Case {
        const char *table, *which, *result;
    };
    // Some values to note: 9.9 read as an int is cut to 9, false gives "0 0" and so differs from
    // an absent field, and a 1D vector counts as a scalar after multiplying by its unit size, 3 *
    // 0.5 = 1.5.
    const Case cases[] = {
        {"{n = 2.75}", "number", "0 2.75"},
        {"{}", "number", "-1 0"},
        {"{n = 9.9}", "int", "0 9"},
        {"{b = true}", "bool", "0 1"},
        {"{b = false}", "bool", "0 0"},
        {"{}", "bool", "-1 0"},
        {"{5, 6}", "index", "0 6"},
        {"{5}", "index", "-1 0"},
        {"{remappal = {1, 2}}", "open", "0 2"},
        {"{}", "open", "-1 1"},
        {"{v = Vector:vec2(3, 4, 1)}", "vector", "0 32"},
        {"{}", "vector", "-1 0"},
        {"{s = 2.5}", "scalar", "0 2.5"},
        {"{s = Vector:vec1(3, 0.5)}", "scalar", "0 1.5"},
        {"{}", "scalar", "-1 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.which);
        EXPECT_EQ(Ok(std::string("tarko.log(field(") + c.table + ", '" + c.which + "'))"), c.result);
    }
    // A present field of the wrong kind is an error, not -1. A table that lacks vector fields is
    // refused like a plain number, and a 1D vector with unit size 0 gets the same message as a 2D
    // one.
    const Case errors[] = {
        {"{n = 'x'}", "number", "Number expected"},
        {"{n = {}}", "int", "Number expected"},
        {"{b = 1}", "bool", "Boolean expected"},
        {"{'a', 'b'}", "index", "Number expected"},
        {"{remappal = 3}", "open", "Table expected"},
        {"{v = 3}", "vector", "Vector expected"},
        {"{v = {x = 1}}", "vector", "Vector expected"},
        {"{s = 'a'}", "scalar", "Vector or number expected"},
        {"{s = Vector:vec2(1, 2, 1)}", "scalar", "Vector must be a 1D vector"},
        {"{s = Vector:vec1(1, 0)}", "scalar", "Vector must be a 1D vector"},
    };
    for (const Case &c : errors) {
        std::string chunk = std::string("field(") + c.table + ", '" + c.which + "')";
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Fails(chunk), "[string \"" + chunk + "\"]:1: " + c.result);
    }
}

// The characters' tables: const entries set by the loader's entry points, read back by script.
TEST_F(LuaEnv, CharacterConstTable) {
    // Zero-initialised, so luaRef is 0, the value that means the character has no table.
    CharData chr{};
    EXPECT_EQ(LuaConst_SetInt(&chr, nullptr, "x", 1), 0); // no table yet
    ASSERT_EQ(LuaChar_CreateTable(&chr), 1);
    ASSERT_NE(chr.luaRef, 0);
    // Without a const table the setters fail with the Lua error, logged.
    EXPECT_EQ(LuaConst_SetInt(&chr, nullptr, "data.life", 1000), 0);
    EXPECT_EQ(TakeLog(), "Table expected\n");
    ASSERT_EQ(LuaConst_Reset(&chr), 1);
    EXPECT_EQ(LuaConst_SetInt(&chr, nullptr, "data.life", 1000), 1);
    // The argument order differs between the setters: this one takes the name and value first, the
    // others the character first.
    EXPECT_EQ(LuaConst_SetNumber("data.fall.defence_mul", 0.5, &chr, nullptr), 1);
    ScaledVec jump{2.5, -8.25, 0, 0.5, 2};
    EXPECT_EQ(LuaConst_SetVectorXYZ(&chr, nullptr, "velocity.jump.neu", &jump), 1);
    // luaRef is the table's index in the Lua registry. The dotted names are flat string keys of
    // const, not nested tables.
    EXPECT_EQ(Ok("local c = debug.getregistry()[" + std::to_string(chr.luaRef) +
                 "].const tarko.log(c['data.life'] .. ' ' .. c['data.fall.defence_mul'] .. ' ' .. "
                 "tostring(c['velocity.jump.neu']))"),
              "1000 0.5 (2.5, -8.25) @0.5");
    ScaledVec back{};
    EXPECT_EQ(LuaConst_GetVector(&chr, &back, nullptr, "velocity.jump.neu"), 0);
    EXPECT_EQ(back.y, -8.25);
    EXPECT_EQ(back.dimension, 2);
    // A constant that is not a vector and one that does not exist both give -1, with no error
    // raised.
    EXPECT_EQ(LuaConst_GetVector(&chr, &back, nullptr, "data.life"), -1);
    EXPECT_EQ(LuaConst_GetVector(&chr, &back, nullptr, "missing"), -1);
    // Without Vector a vector constant cannot be made: logged, the call fails, the state lives.
    Ok("Vector = nil");
    EXPECT_EQ(LuaConst_SetVectorXYZ(&chr, nullptr, "velocity.run.fwd", &jump), 0);
    EXPECT_EQ(TakeLog(), "Vector not a valid table\n");
    // Releasing sets luaRef back to 0, so a later setter fails just as it did before the table was
    // created.
    LuaChar_ReleaseTable(&chr);
    EXPECT_EQ(chr.luaRef, 0);
    EXPECT_EQ(LuaConst_SetInt(&chr, nullptr, "data.life", 1), 0);
}

// Errors in console lines, key bindings and scripts only log; the state stays usable.
TEST_F(LuaEnv, ErrorsOnlyLogAndTheStateStaysUsable) {
    // A chunk that does not compile logs two lines: Lua's message, then the console's own line
    // about the chunk.
    Console_Submit("local x = = 1");
    Console_RunPending();
    EXPECT_EQ(TakeLog(),
              "[string \"local x = = 1\"]:1: unexpected symbol near '='\nError executing CNS2 chunk\n");
    // Binding succeeds although the function does not exist; the error comes only when the key is
    // pressed and the chunk runs.
    Ok("tarko.keybindadd('f4', 'undefinedfunction()')");
    scripting::Key(285);
    Console_RunPending();
    EXPECT_EQ(TakeLog(),
              "[string \"undefinedfunction()\"]:1: attempt to call global 'undefinedfunction' (a nil value)\n"
              "Error executing CNS2 chunk\n");
    // A table as error value has no text to log, so a fixed message stands in for it.
    EXPECT_EQ(Fails("error({})"), "(error object is not a string)");
    EXPECT_EQ(Fails("for"), "[string \"for\"]:1: '<name>' expected near '<eof>'");
    // Globals persist between chunks, so the value set here is still there for the next one, even
    // after the errors above.
    Ok("kept = 41");
    EXPECT_EQ(Ok("tarko.log(kept + 1)"), "42");
}

// [Console Init] runs at start-up through the console; a failing line only logs and the lines
// after it still run.
TEST_F(LuaEnv, ConsoleInitGroupLinesRunInOrder) {
    // The fixture's console is removed so that the mode, bindings and output checked below come
    // only from the init group.
    Console_Destroy();
    // The groups around it show that only [Console Init] is run. The lmode line turns Lua mode
    // off, so the keybind line after it is read as a console command; as Lua it would be a syntax
    // error.
    ASSERT_TRUE(shelltest::WriteFile("data/tarko.cfg", "[Config]\n[Console Init]\n"
                                                       "tarko.log(\"first\\n\")\n"
                                                       "error(\"broken line\")\n"
                                                       "lmode\n"
                                                       "keybind ^k pause\n"
                                                       "[Other]\nnot = run\n"));
    // Returns 1 even though a line of the group fails.
    ASSERT_EQ(Console_RunInitGroup(), 1);
    EXPECT_EQ(TakeLog(),
              "first\n[string \"error(\"broken line\")\"]:1: broken line\nError executing CNS2 chunk\n");
    EXPECT_EQ(g_Console->luaMode, 0);
    EXPECT_EQ(g_Console->bindings->bindings->count, 1);
    // The error text goes to the console output as well as the log, but the line about the chunk
    // is in the log only.
    EXPECT_EQ(TakeOutput(), "[string \"error(\"broken line\")\"]:1: broken line\nCNS2 mode disabled\n");
}

TEST(LuaStateLife, MissingInitLuaOnlyLogsAndMemoryIsCounted) {
    shelltest::ScopedGameVars vars;
    // Empties the log first, since the next comparison expects nothing but the message about
    // init.lua.
    TakeLog();
    ASSERT_EQ(Lua_Init(&shelltest::Running()), 1);
    EXPECT_EQ(TakeLog(), "cannot open init.lua: No such file or directory\n");
    EXPECT_EQ(Lua_Init(&shelltest::Running()), 1); // already there
    size_t before = Lua_MemoryInUse();
    EXPECT_GT(before, 0u);
    // Each array slot takes more than one byte, so 100000 entries must raise the count by more
    // than 100000 bytes. The limit is loose on purpose and does not depend on the slot size.
    Ok("big = {} for i = 1, 100000 do big[i] = i end");
    EXPECT_GT(Lua_MemoryInUse(), before + 100000);
    // Dropping the reference frees nothing by itself; the explicit collection makes the drop in
    // memory certain before it is measured.
    Ok("big = nil collectgarbage('collect')");
    EXPECT_LT(Lua_MemoryInUse(), before + 100000);
    Lua_Close();
    EXPECT_EQ(Lua_State(), nullptr);
    // Zero after closing means that every counted allocation was given back.
    EXPECT_EQ(Lua_MemoryInUse(), 0u);
    // Running a chunk without a state returns an error instead of using the null state.
    EXPECT_NE(Lua_RunChunk("x = 1"), 0);
}

// An unprotected error becomes the fatal report: on the main thread at once, from another
// thread through the main thread's next use of the state.
int RaiseUnprotected(lua_State *L) {
    lua_pushstring(L, "unprotected");
    // lua_error jumps out and does not return; the return below only satisfies the signature.
    lua_error(L);
    return 0;
}

// The report's first step names the thread that writes it.
pthread_t g_mainThread;
void SayWhichThread() {
    // Written to stderr because that is the stream death tests match their pattern against.
    std::fprintf(stderr, "[report on the %s thread]\n",
                 pthread_equal(pthread_self(), g_mainThread) ? "main" : "other");
}

void PanicOnMainThread() {
    g_mainThread = pthread_self();
    Log_SetFatalHooks(SayWhichThread, nullptr, nullptr);
    shelltest::ScopedGameVars vars;
    Lua_Init(&shelltest::Running());
    LuaLockGuard guard;
    lua_State *L = Lua_State();
    lua_pushcfunction(L, RaiseUnprotected);
    // lua_call and not lua_pcall: with no protected call around it, the error reaches the state's
    // panic handler.
    lua_call(L, 0, 0);
}

void PanicOnAnotherThread() {
    g_mainThread = pthread_self();
    Log_SetFatalHooks(SayWhichThread, nullptr, nullptr);
    shelltest::ScopedGameVars vars;
    Lua_Init(&shelltest::Running());
    // The worker takes the state's lock itself, and the error is raised while it still holds it.
    std::thread worker([] {
        LuaLockGuard guard;
        lua_State *L = Lua_State();
        lua_pushcfunction(L, RaiseUnprotected);
        lua_call(L, 0, 0);
    });
    // Detached because nothing joins it: the process is meant to end inside the loop below, when
    // the main thread writes the report and exits.
    worker.detach();
    // The main thread waits for the state and writes the report instead.
    for (;;)
        Lua_RunChunk("x = 1");
}

TEST(LuaPanicDeathTest, FatalReportOnTheMainThread) {
    // The threadsafe style runs the test binary anew for each death test instead of going on in a
    // forked copy, which matters as one of the two starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern wants the thread line first and the Lua error later. The [^$]* between them
    // spans any text without a dollar sign, line feeds included.
    EXPECT_EXIT(PanicOnMainThread(), ::testing::ExitedWithCode(1),
                "\\[report on the main thread\\][^$]*Lua fatal error: unprotected");
    // The error comes from the worker, yet the expected line names the main thread, so a report
    // written by the worker would fail here.
    EXPECT_EXIT(PanicOnAnotherThread(), ::testing::ExitedWithCode(1),
                "\\[report on the main thread\\][^$]*Lua fatal error: unprotected");
}

} // namespace
