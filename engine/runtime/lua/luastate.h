// The engine's Lua 5.1 state and the glue around it: running chunks and script files, calling a
// Lua function by a signature string, typed readers of table fields, the conversion between
// scaled vectors and script-side vectors (the global table Vector of "init.lua"), and the
// characters' Lua tables with their "const" tables.
//
// One state for the whole run, reached through Lua_State(). It is shared by the main thread
// (console lines, key bindings, scripts, player objects) and the character loader, which may run
// on the pre-caching thread: every entry point below that is called from outside Lua takes the
// one Lua lock (Lua_Lock), so no two threads ever run Lua at the same time. The loader's entry
// points run protected: a Lua error there fails the call and is logged, it never unwinds into
// the loader. An unprotected error reaches the panic handler, which ends the program through the
// fatal report on the main thread ("Lua fatal error: %s\n"); on another thread the handler hands
// the message to the main thread, which reports it the next time it takes the lock or calls
// Lua_CheckPanic (once per frame), and parks the failing thread.
//
// Functions taking a lua_State are called from inside Lua (C functions of the engine's modules)
// or with the lock held; the others take the lock themselves.
#pragma once

#include <stddef.h>

#include "engine/support/util.h"

struct lua_State;
struct CharData;

// ---- the state ----
// The state, or null before Lua_CreateState and after Lua_Close.
lua_State *Lua_State(void);
// Creates the state when there is none (standard libraries open, panic handler set); the
// calling thread becomes the main thread. 1, or 0 when the state cannot be created.
int Lua_CreateState(void);
// Closes the state (nothing without one).
void Lua_Close(void);
// Loads the chunk / the file and runs it protected with no arguments and no results. 0 on
// success; otherwise the Lua status, after writing the error message and "\n" to the status log.
int Lua_RunChunk(const char *chunk);
int Lua_RunFile(const char *path);
// The error message of the last chunk or file that failed ("" before any); main thread.
const char *Lua_LastError(void);
// The panic handler installed in the state (see above); does not return.
int Lua_PanicHandler(lua_State *L);
// Bytes the state's allocator holds now.
size_t Lua_MemoryInUse(void);

// ---- the lock ----
// Takes the Lua lock (recursive for the thread that holds it). On the main thread, a panic that
// another thread handed over is reported here instead of waiting.
void Lua_Lock(void);
void Lua_Unlock(void);
struct LuaLockGuard {
    LuaLockGuard() { Lua_Lock(); }
    ~LuaLockGuard() { Lua_Unlock(); }
    LuaLockGuard(const LuaLockGuard &) = delete;
    LuaLockGuard &operator=(const LuaLockGuard &) = delete;
};
// On the main thread: reports a panic handed over by another thread (does not return then).
void Lua_CheckPanic(void);
// 1 on the thread that created the state.
int Lua_IsMainThread(void);

// ---- calls by signature ----
// Finds table.func (table null: the global func), pushes the arguments as the signature says up
// to ">" and calls it, asking for one result per letter after ">"; results are stored through
// the pointers that follow the arguments and stay on the stack. Argument letters: f double,
// i int, s string, g the global of that name, t the table itself (no argument taken). Result
// letters: f double *, i int *, s const char ** (valid while the value is on the stack), - none
// (the value stays). Lua errors: "%s not a valid table", "%s.%s not a valid function",
// "wrong result type", "invalid option (%c)", "too many arguments". Returns the result count.
int Lua_CallSig(lua_State *L, const char *table, const char *func, const char *sig, ...);

// ---- typed fields of the table at the top of the stack ----
// Each pops the value again; -1 when the field is nil, 0 when read; a value of another type
// is the Lua error "Number expected" / "Boolean expected" / "Table expected".
int LuaField_GetNumber(lua_State *L, const char *name, double *out);
int LuaField_GetInt(lua_State *L, const char *name, int *out);
int LuaField_GetBool(lua_State *L, const char *name, int *out);
int LuaField_GetIndexInt(lua_State *L, int index, int *out);
// Leaves the table "remappal" on the stack (0), or pushes nothing and gives -1 when nil.
int LuaField_OpenTable(lua_State *L);

// ---- vectors ----
// Pushes a script-side vector made by Vector:vec1 (dimension 1), Vector:vec2 (2) or Vector:new
// (3) from the components and the scale (unitsize): 1; any other dimension pushes nothing: 0.
int Lua_PushVector(lua_State *L, const ScaledVec *v);
// Reads x, y, z, unitsize and dimensions of the table at the top: 0, or -1 when any is nil.
int Lua_ReadVector(lua_State *L, ScaledVec *out);
// The named field of the table at the top as a vector: 0 read, -1 nil; not such a table:
// "Vector expected".
int Lua_GetVectorField(const char *name, ScaledVec *out, lua_State *L);
// The named field as a number: a number as is, a one-dimensional vector at scale 1 (x times
// unitsize): 0; -1 when nil; "Vector or number expected", "Vector must be a 1D vector".
int Lua_GetScalarField(const char *name, lua_State *L, double *out);

// ---- characters' tables (the character loader's entry points; any thread) ----
// Creates the character's Lua table and stores its registry reference in the character: 1, or
// 0 (logged) when there is no state or the table cannot be made.
int LuaChar_CreateTable(CharData *chr);
// Releases the character's table (nothing without one) and clears the reference.
void LuaChar_ReleaseTable(CharData *chr);
// Replaces the "const" table of the character's table by a new empty table: 1, or 0 (logged).
int LuaConst_Reset(CharData *chr);
// const[name] = value; the state argument may be null (the engine's state). 1, or 0 after
// logging the Lua error ("Table expected" when the character's table has no "const" table).
int LuaConst_SetInt(CharData *chr, lua_State *L, const char *name, int value);
int LuaConst_SetNumber(const char *name, double value, CharData *chr, lua_State *L);
int LuaConst_SetVectorXYZ(CharData *chr, lua_State *L, const char *name, const ScaledVec *v);
// const[name] = const[existing] (a second name of an entry): 1, or 0 after logging the Lua error.
int LuaConst_Alias(CharData *chr, lua_State *L, const char *name, const char *existing);
// Reads const[name] as a vector: 0, or -1 when it is missing or not a vector (or on an error,
// logged).
int LuaConst_GetVector(CharData *chr, ScaledVec *out, lua_State *L, const char *name);
