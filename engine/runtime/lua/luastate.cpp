// The engine's Lua state: creation, protected runs, the lock, the panic hand-over, calls by
// signature, typed field readers, vectors and the characters' tables.
#include "engine/runtime/lua/luastate.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/records/chardata.h"
#include "engine/support/platform.h"
#include "engine/support/log.h"
#include "engine/support/satmath.h"

namespace {

lua_State *g_L = nullptr;

// Bytes held by the state's allocator. Plain (not atomic) on purpose: the lock serialises every
// use of the state, and a use that slipped past it shows up as a race on this counter.
size_t g_luaBytes = 0;

void *LuaAlloc(void *, void *ptr, size_t osize, size_t nsize) {
    if (nsize == 0) {
        std::free(ptr);
        g_luaBytes -= osize;
        return nullptr;
    }
    void *block = std::realloc(ptr, nsize);
    if (block) g_luaBytes += nsize - osize;
    return block;
}

// The Lua lock: an owner thread and a depth, so that the thread holding it may enter again
// (a C function of a module that calls back into the glue). The panic hand-over lives beside it.
struct LuaLockState {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    int depth = 0;
    // Waiting threads take the lock in the order they asked for it, so a thread that runs Lua
    // back to back cannot starve the loader thread.
    unsigned long nextTicket = 0;
    unsigned long serving = 0;
    std::thread::id mainThread;
    bool panicPending = false;
    std::string panicMessage;
};

// Never destroyed: a thread parked by the panic hand-over still waits on it while the process
// exits.
LuaLockState &Lock() {
    static LuaLockState *state = new LuaLockState;
    return *state;
}

[[noreturn]] void ReportHandedOverPanic(std::unique_lock<std::mutex> &held) {
    std::string message = Lock().panicMessage;
    held.unlock();
    FatalErrorf("Lua fatal error: %s\n", message.c_str());
}

std::string g_lastError;

int CallStatus(lua_State *L, int status) {
    if (status != 0) {
        const char *message = lua_tostring(L, -1);
        g_lastError = message ? message : "(error object is not a string)";
        StatusLog_Printf("%s\n", g_lastError.c_str());
        lua_pop(L, 1);
    }
    return status;
}

// Pushes the character's table; raises "Table expected" when the reference names none.
void PushCharTable(lua_State *L, const CharData *chr) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chr->luaRef);
    if (!lua_istable(L, -1)) luaL_error(L, "Table expected");
}

// Pushes the character's const table; raises "Table expected" when it is missing.
void PushConstTable(lua_State *L, const CharData *chr) {
    PushCharTable(L, chr);
    lua_getfield(L, -1, "const");
    if (!lua_istable(L, -1)) luaL_error(L, "Table expected");
    lua_remove(L, -2);
}

// A loader-side operation, run protected under the lock: the operation's arguments travel in a
// record given to lua_cpcall.
struct ConstOp {
    CharData *chr;
    const char *name;
    int kind;             // 0 int, 1 number, 2 vector, 3 read vector, 4 reset, 5 create, 6 alias
    const char *existing; // the entry an alias names
    int intValue;
    double number;
    ScaledVec vec;
    int result;
};

int ConstOpBody(lua_State *L) {
    ConstOp *op = (ConstOp *)lua_touserdata(L, 1);
    lua_settop(L, 0);
    switch (op->kind) {
    case 5:
        lua_newtable(L);
        op->chr->luaRef = luaL_ref(L, LUA_REGISTRYINDEX);
        op->result = 1;
        return 0;
    case 4:
        PushCharTable(L, op->chr);
        lua_newtable(L);
        lua_setfield(L, -2, "const");
        op->result = 1;
        return 0;
    case 6:
        PushConstTable(L, op->chr);
        lua_getfield(L, -1, op->existing);
        lua_setfield(L, -2, op->name);
        op->result = 1;
        return 0;
    case 3:
        PushConstTable(L, op->chr);
        lua_getfield(L, -1, op->name);
        op->result = lua_istable(L, -1) ? Lua_ReadVector(L, &op->vec) : -1;
        return 0;
    default:
        break;
    }
    PushConstTable(L, op->chr);
    if (op->kind == 0)
        lua_pushinteger(L, op->intValue);
    else if (op->kind == 1)
        lua_pushnumber(L, op->number);
    else if (!Lua_PushVector(L, &op->vec))
        lua_pushnil(L);
    lua_setfield(L, -2, op->name);
    op->result = 1;
    return 0;
}

int RunConstOp(ConstOp *op, lua_State *L) {
    LuaLockGuard guard;
    if (!L) L = g_L;
    if (!L || !op->chr) return 0;
    if (op->kind != 5 && op->chr->luaRef == 0) return 0;
    op->result = 0;
    if (CallStatus(L, lua_cpcall(L, ConstOpBody, op)) != 0) return 0;
    return 1;
}

bool IsVectorTable(lua_State *L, int index) {
    if (!lua_istable(L, index)) return false;
    lua_getfield(L, index, "dimensions");
    bool ok = lua_isnumber(L, -1) != 0;
    lua_pop(L, 1);
    return ok;
}

} // namespace

// ---- the state ----

lua_State *Lua_State(void) {
    return g_L;
}

size_t Lua_MemoryInUse(void) {
    LuaLockGuard guard;
    return g_luaBytes;
}

int Lua_CreateState(void) {
    LuaLockGuard guard;
    if (g_L) return 1;
    lua_State *L = lua_newstate(LuaAlloc, nullptr);
    if (!L) return 0;
    {
        std::lock_guard<std::mutex> lk(Lock().m);
        Lock().mainThread = std::this_thread::get_id();
    }
    lua_atpanic(L, Lua_PanicHandler);
    luaL_openlibs(L);
    g_L = L;
    return 1;
}

void Lua_Close(void) {
    LuaLockGuard guard;
    if (!g_L) return;
    lua_close(g_L);
    g_L = nullptr;
}

int Lua_RunChunk(const char *chunk) {
    LuaLockGuard guard;
    lua_State *L = g_L;
    if (!L) return LUA_ERRRUN;
    int status = luaL_loadstring(L, chunk ? chunk : "");
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    return CallStatus(L, status);
}

// Loads the script file at path as a chunk onto the stack, or its error message: the file is read as
// every data file is (only a regular file, never waited on, at most as large as a text file may be)
// and Lua is handed its bytes, never the name. A first line that begins with '#' (a Unix script's)
// is skipped, its line kept so that the lines keep their numbers.
static int LoadScriptFile(lua_State *L, const char *path) {
    const long kMaxScript = 64L << 20;
    FILE *f = path ? Platform_FOpen(path, "rb") : nullptr;
    if (!f) {
        lua_pushfstring(L, "cannot open %s: %s", path ? path : "(no name)",
                        path ? Platform_FileError() : "no file name");
        return LUA_ERRFILE;
    }
    std::string text;
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && (long)text.size() <= kMaxScript)
        text.append(buffer, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || (long)text.size() > kMaxScript) {
        lua_pushfstring(L, "cannot read %s: %s", path, failed ? "read error" : "more than 64 MB");
        return LUA_ERRFILE;
    }
    if (!text.empty() && text[0] == '#')
        for (size_t i = 0; i < text.size() && text[i] != '\n'; ++i)
            text[i] = ' ';
    const std::string name = std::string("@") + path;
    return luaL_loadbuffer(L, text.data(), text.size(), name.c_str());
}

int Lua_RunFile(const char *path) {
    LuaLockGuard guard;
    lua_State *L = g_L;
    if (!L) return LUA_ERRRUN;
    int status = LoadScriptFile(L, path);
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    return CallStatus(L, status);
}

const char *Lua_LastError(void) {
    return g_lastError.c_str();
}

int Lua_PanicHandler(lua_State *L) {
    const char *message = lua_tostring(L, -1);
    if (!message) message = "(error object is not a string)";
    if (Lua_IsMainThread()) FatalErrorf("Lua fatal error: %s\n", message);
    // Another thread: the main thread writes the report; this thread keeps the lock and waits.
    std::unique_lock<std::mutex> lk(Lock().m);
    Lock().panicPending = true;
    Lock().panicMessage = message;
    Lock().cv.notify_all();
    for (;;)
        Lock().cv.wait(lk);
}

// ---- the lock ----

int Lua_IsMainThread(void) {
    std::lock_guard<std::mutex> lk(Lock().m);
    return Lock().mainThread == std::thread::id() || Lock().mainThread == std::this_thread::get_id();
}

void Lua_Lock(void) {
    LuaLockState &s = Lock();
    std::unique_lock<std::mutex> lk(s.m);
    std::thread::id me = std::this_thread::get_id();
    if (s.owner == me) {
        ++s.depth;
        return;
    }
    bool main = s.mainThread == std::thread::id() || s.mainThread == me;
    unsigned long ticket = s.nextTicket++;
    for (;;) {
        if (main && s.panicPending) ReportHandedOverPanic(lk);
        if (s.owner == std::thread::id() && s.serving == ticket) break;
        s.cv.wait(lk);
    }
    ++s.serving;
    s.owner = me;
    s.depth = 1;
}

void Lua_Unlock(void) {
    LuaLockState &s = Lock();
    std::lock_guard<std::mutex> lk(s.m);
    if (s.owner != std::this_thread::get_id() || s.depth <= 0) return;
    if (--s.depth == 0) {
        s.owner = std::thread::id();
        s.cv.notify_all();
    }
}

void Lua_CheckPanic(void) {
    LuaLockState &s = Lock();
    std::unique_lock<std::mutex> lk(s.m);
    bool main = s.mainThread == std::thread::id() || s.mainThread == std::this_thread::get_id();
    if (main && s.panicPending) ReportHandedOverPanic(lk);
}

// ---- calls by signature ----

int Lua_CallSig(lua_State *L, const char *table, const char *func, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    int base = lua_gettop(L);
    if (table) {
        lua_getglobal(L, table);
        if (!lua_istable(L, -1)) {
            va_end(args);
            return luaL_error(L, "%s not a valid table", table);
        }
        lua_getfield(L, -1, func);
        if (!lua_isfunction(L, -1)) {
            va_end(args);
            return luaL_error(L, "%s.%s not a valid function", table, func);
        }
        lua_remove(L, -2); // the table (pushed again by "t")
    } else {
        lua_getglobal(L, func);
    }
    int nargs = 0;
    const char *s = sig;
    for (; *s && *s != '>'; ++s) {
        if (!lua_checkstack(L, 1)) {
            va_end(args);
            return luaL_error(L, "too many arguments");
        }
        switch (*s) {
        case 'f':
            lua_pushnumber(L, va_arg(args, double));
            break;
        case 'i':
            lua_pushnumber(L, va_arg(args, int));
            break;
        case 's':
            lua_pushstring(L, va_arg(args, const char *));
            break;
        case 'g':
            lua_getglobal(L, va_arg(args, const char *));
            break;
        case 't':
            // The table itself (the method's self); only with a table name.
            if (!table) {
                va_end(args);
                return luaL_error(L, "invalid option (%c)", *s);
            }
            lua_getglobal(L, table);
            break;
        default:
            va_end(args);
            return luaL_error(L, "invalid option (%c)", *s);
        }
        ++nargs;
    }
    if (*s == '>') ++s;
    int nres = (int)std::strlen(s);
    lua_call(L, nargs, nres);
    int at = -nres;
    for (; *s; ++s, ++at) {
        switch (*s) {
        case 'f':
            if (!lua_isnumber(L, at)) {
                va_end(args);
                return luaL_error(L, "wrong result type");
            }
            *va_arg(args, double *) = lua_tonumber(L, at);
            break;
        case 'i':
            if (!lua_isnumber(L, at)) {
                va_end(args);
                return luaL_error(L, "wrong result type");
            }
            *va_arg(args, int *) = (int)lua_tointeger(L, at);
            break;
        case 's':
            if (!lua_isstring(L, at)) {
                va_end(args);
                return luaL_error(L, "wrong result type");
            }
            *va_arg(args, const char **) = lua_tostring(L, at);
            break;
        case '-':
            break;
        default:
            va_end(args);
            return luaL_error(L, "invalid option (%c)", *s);
        }
    }
    va_end(args);
    (void)base;
    return nres;
}

// ---- typed fields ----

int LuaField_GetNumber(lua_State *L, const char *name, double *out) {
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    if (!lua_isnumber(L, -1)) luaL_error(L, "Number expected");
    *out = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return 0;
}

int LuaField_GetInt(lua_State *L, const char *name, int *out) {
    double v = 0;
    int r = LuaField_GetNumber(L, name, &v);
    if (r == 0) *out = SatTrunc(v);
    return r;
}

int LuaField_GetBool(lua_State *L, const char *name, int *out) {
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    if (!lua_isboolean(L, -1)) luaL_error(L, "Boolean expected");
    *out = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    return 0;
}

int LuaField_GetIndexInt(lua_State *L, int index, int *out) {
    lua_rawgeti(L, -1, index);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    if (!lua_isnumber(L, -1)) luaL_error(L, "Number expected");
    *out = SatTrunc(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return 0;
}

int LuaField_OpenTable(lua_State *L) {
    lua_getfield(L, -1, "remappal");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    if (!lua_istable(L, -1)) luaL_error(L, "Table expected");
    return 0;
}

// ---- vectors ----

int Lua_PushVector(lua_State *L, const ScaledVec *v) {
    switch (v->dimension) {
    case 1:
        Lua_CallSig(L, "Vector", "vec1", "tff>-", v->x, v->scale);
        return 1;
    case 2:
        Lua_CallSig(L, "Vector", "vec2", "tfff>-", v->x, v->y, v->scale);
        return 1;
    case 3:
        Lua_CallSig(L, "Vector", "new", "tffff>-", v->x, v->y, v->z, v->scale);
        return 1;
    default:
        return 0;
    }
}

int Lua_ReadVector(lua_State *L, ScaledVec *out) {
    ScaledVec v{};
    int dimensions = 0;
    if (LuaField_GetNumber(L, "x", &v.x) < 0 || LuaField_GetNumber(L, "y", &v.y) < 0 ||
        LuaField_GetNumber(L, "z", &v.z) < 0 || LuaField_GetNumber(L, "unitsize", &v.scale) < 0 ||
        LuaField_GetInt(L, "dimensions", &dimensions) < 0)
        return -1;
    v.dimension = dimensions;
    *out = v;
    return 0;
}

int Lua_GetVectorField(const char *name, ScaledVec *out, lua_State *L) {
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    if (!IsVectorTable(L, -1) || Lua_ReadVector(L, out) < 0) luaL_error(L, "Vector expected");
    lua_pop(L, 1);
    return 0;
}

int Lua_GetScalarField(const char *name, lua_State *L, double *out) {
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    if (lua_type(L, -1) == LUA_TNUMBER) {
        *out = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return 0;
    }
    ScaledVec v{};
    if (!IsVectorTable(L, -1) || Lua_ReadVector(L, &v) < 0) luaL_error(L, "Vector or number expected");
    if (v.dimension != 1 || v.scale == 0) luaL_error(L, "Vector must be a 1D vector");
    *out = v.x * v.scale;
    lua_pop(L, 1);
    return 0;
}

// ---- characters' tables ----

int LuaChar_CreateTable(CharData *chr) {
    ConstOp op{};
    op.chr = chr;
    op.kind = 5;
    return RunConstOp(&op, nullptr) && op.result;
}

void LuaChar_ReleaseTable(CharData *chr) {
    LuaLockGuard guard;
    if (!chr || chr->luaRef == 0) return;
    if (g_L) luaL_unref(g_L, LUA_REGISTRYINDEX, chr->luaRef);
    chr->luaRef = 0;
}

int LuaConst_Reset(CharData *chr) {
    ConstOp op{};
    op.chr = chr;
    op.kind = 4;
    return RunConstOp(&op, nullptr) && op.result;
}

int LuaConst_SetInt(CharData *chr, lua_State *L, const char *name, int value) {
    ConstOp op{};
    op.chr = chr;
    op.name = name;
    op.kind = 0;
    op.intValue = value;
    return RunConstOp(&op, L) && op.result;
}

int LuaConst_SetNumber(const char *name, double value, CharData *chr, lua_State *L) {
    ConstOp op{};
    op.chr = chr;
    op.name = name;
    op.kind = 1;
    op.number = value;
    return RunConstOp(&op, L) && op.result;
}

int LuaConst_SetVectorXYZ(CharData *chr, lua_State *L, const char *name, const ScaledVec *v) {
    ConstOp op{};
    op.chr = chr;
    op.name = name;
    op.kind = 2;
    op.vec = *v;
    return RunConstOp(&op, L) && op.result;
}

int LuaConst_GetVector(CharData *chr, ScaledVec *out, lua_State *L, const char *name) {
    ConstOp op{};
    op.chr = chr;
    op.name = name;
    op.kind = 3;
    if (!RunConstOp(&op, L) || op.result != 0) return -1;
    *out = op.vec;
    return 0;
}

int LuaConst_Alias(CharData *chr, lua_State *L, const char *name, const char *existing) {
    ConstOp op{};
    op.chr = chr;
    op.name = name;
    op.existing = existing;
    op.kind = 6;
    return RunConstOp(&op, L) && op.result;
}
