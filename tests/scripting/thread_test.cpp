// The character loader's Lua entry points run on the pre-caching thread while the main thread
// runs Lua: the one Lua lock keeps the two apart. Built with ThreadSanitizer too (scripts/test,
// build/tsan), where any use of the state that slips past the lock shows as a race on the
// state's allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/records/chardata.h"
#include "engine/runtime/lua/luaconst.h"
#include "engine/runtime/lua/luastate.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"

namespace {

TEST(LuaThreads, LoaderBuildsConstTablesWhileTheMainThreadRunsLua) {
    ASSERT_EQ(Lua_CreateState(), 1);
    ASSERT_EQ(Lua_RunFile(TK_SOURCE_DIR "/data/init.lua"), 0);
    const int kChars = 6;
    const int kRounds = 120;
    std::vector<CharData> chars(kChars);
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int round = 0; round < kRounds; ++round) {
            CharData &c = chars[round % kChars];
            LuaChar_ReleaseTable(&c);
            if (!LuaChar_CreateTable(&c) || !LuaConst_Reset(&c)) ++failures;
            for (int k = 0; k < 20; ++k) {
                std::string name = "const." + std::to_string(k);
                ScaledVec v{(double)k, (double)round, 0, 1.0, 2};
                if (!LuaConst_SetInt(&c, nullptr, name.c_str(), round * 100 + k)) ++failures;
                if (!LuaConst_SetNumber((name + ".f").c_str(), k * 0.5, &c, nullptr)) ++failures;
                if (!LuaConst_SetVectorXYZ(&c, nullptr, (name + ".v").c_str(), &v)) ++failures;
                ScaledVec back{};
                if (LuaConst_GetVector(&c, &back, nullptr, (name + ".v").c_str()) != 0 || back.y != round)
                    ++failures;
            }
        }
        done = true;
    });
    // Meanwhile the main thread allocates and walks the registry, where the characters' tables
    // live.
    int runs = 0;
    while (!done || runs < 10) {
        ASSERT_EQ(
            Lua_RunChunk(
                "local t = {} for i = 1, 200 do t[i] = tostring(i) .. 'x' end "
                "local n = 0 for k, v in pairs(debug.getregistry()) do "
                "if type(v) == 'table' and v.const then for a, b in pairs(v.const) do n = n + 1 end end "
                "end"),
            0);
        ++runs;
    }
    loader.join();
    EXPECT_EQ(failures.load(), 0);
    // The last round of each character is there, whole.
    for (int i = 0; i < kChars; ++i) {
        int last = kRounds - kChars + i;
        std::string chunk = "local c = debug.getregistry()[" + std::to_string(chars[i].luaRef) +
                            "].const assert(c['const.19'] == " + std::to_string(last * 100 + 19) +
                            ") assert(c['const.3.v'].y == " + std::to_string(last) + ")";
        EXPECT_EQ(Lua_RunChunk(chunk.c_str()), 0) << chunk;
    }
    Lua_Close();
}

// The loader reads whole const tables from a constants text while the main thread walks them:
// a script sees a character's const table only whole (every entry), never half made.
TEST(LuaThreads, ConstTablesAreSeenWhole) {
    ASSERT_EQ(Lua_CreateState(), 1);
    ASSERT_EQ(Lua_RunFile(TK_SOURCE_DIR "/data/init.lua"), 0);
    static const char kConstants[] = "[Data]\nlife = 900\nattack = 90\n[Size]\nground.back = 10\n"
                                     "[Velocity]\njump.neu = 0,-8\n[Movement]\nyaccel = 0.5\n";
    Stream *s = Stream_OpenMemory(kConstants, (long)sizeof kConstants - 1);
    ASSERT_NE(s, nullptr);
    TxtParse *tp = TP_Load(s, TP_MODE_PLAIN);
    Stream_Close(s);
    ASSERT_NE(tp, nullptr);
    const int kChars = 4;
    std::vector<CharData> chars(kChars);
    for (CharData &c : chars)
        c.localcoordW = 320;
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int round = 0; round < 60; ++round) {
            CharData &c = chars[round % kChars];
            LuaChar_ReleaseTable(&c);
            if (!LuaChar_CreateTable(&c) || !LuaConst_ReadAll(tp, &c)) ++failures;
        }
        done = true;
    });
    int runs = 0, seenBroken = 0;
    while (!done || runs < 10) {
        seenBroken += Lua_RunChunk("for k, v in pairs(debug.getregistry()) do "
                                   "if type(v) == 'table' and v.const then "
                                   "local n = 0 for a in pairs(v.const) do n = n + 1 end "
                                   "assert(n == 77, 'a const table of ' .. n .. ' entries') "
                                   "assert(v.const['data.life'] == 900 and v.const['velocity.jump'].y == -8) "
                                   "end end") != 0;
        ++runs;
    }
    loader.join();
    EXPECT_EQ(seenBroken, 0);
    EXPECT_EQ(failures.load(), 0);
    TP_Free(tp);
    Lua_Close();
}

} // namespace
