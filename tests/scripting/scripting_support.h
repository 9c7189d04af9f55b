// Shared set-up of the scripting tests: game variables, the engine's Lua state with the shipped
// init.lua, the developer console, and readers of the console's output and the status log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/lua/console.h"
#include "engine/runtime/lua/luaengine.h"
#include "engine/runtime/lua/luastate.h"
#include "engine/support/util.h"
#include "tests/runtime/shell_test_support.h"

namespace scripting {

// The console's output lines, oldest first.
inline std::vector<std::string> Output() {
    std::vector<std::string> lines;
    if (!g_Console) return lines;
    GrowArray *a = g_Console->pane.lines;
    for (int i = 0; i < a->count; ++i)
        lines.push_back(((TextBuf **)a->items)[i]->data);
    return lines;
}

// The output lines written since the last call, joined.
inline std::string TakeOutput() {
    std::string text;
    for (const std::string &line : Output())
        text += line;
    Console_Clear();
    return text;
}

// Presses and releases a key carrying a character (SDL sends the character with the key-down).
inline void Key(int key, int character = 0) {
    Console_OnKey(character, key, 1);
    Console_OnKey(0, key, 0);
}

// Types the text (ASCII) and Enter into the shown console.
inline void TypeLine(const std::string &text) {
    for (char c : text)
        Key((unsigned char)c, (unsigned char)c);
    Key(13, 13);
}

// Game variables, the state (the shipped init.lua copied into the test's folder) and the console.
class ConsoleEnv : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(shelltest::WriteFile("init.lua", shelltest::ReadFile(TK_SOURCE_DIR "/data/init.lua")));
        ASSERT_EQ(Lua_Init(&shelltest::Running()), 1);
        ASSERT_EQ(Console_Create(&shelltest::Running()), 1);
        shelltest::TakeLog();
    }
    void TearDown() override {
        Console_Destroy();
        Lua_Close();
    }
    // Runs one line as the frame loop would: submitted, then the pending lines run.
    static void Run(const std::string &line) {
        Console_Submit(line.c_str());
        Console_RunPending();
    }
    shelltest::ScopedGameVars vars;
};

} // namespace scripting
