// Whole-program runs of tarko: the configuration's [Console Init] lines run through the console
// at start-up; a line that fails only logs, and the run goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"
#include "tests/runtime/shell_test_support.h"

namespace {

// A copy of the game folder the build lays out, with lines put into [Console Init].
std::string MakeGame(const std::string &name, const std::string &initLines) {
    char cwd[1024];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string dir = std::string(cwd) + "/" + name;
    EXPECT_TRUE(tkt::CopyTree(TK_GAME_DIR, dir));
    std::string cfg = shelltest::ReadFile(TK_SOURCE_DIR "/data/tarko.cfg");
    const std::string group = "[Console Init]\n";
    size_t at = cfg.find(group);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) cfg.insert(at + group.size(), initLines);
    shelltest::WriteFile(dir + "/data/tarko.cfg", cfg);
    return dir;
}

TEST(ScriptingRun, ConsoleInitLogsThroughLua) {
    std::string dir = MakeGame(
        "game", "error(\"init failure\")\n"
                "tarko.log(\"Console Init marker \" .. tostring(Vector:vec2(3, 4, 1)) .. \"\\n\")\n");
    tkt::ToolOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=360"};
    options.mergeErr = true;
    tkt::ToolRun run = tkt::RunTool("tarko", {"-nosound"}, dir, options);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::string log = shelltest::ReadFile(dir + "/tarko.log");
    size_t system = log.find("Loading system...\n");
    size_t error =
        log.find("[string \"error(\"init failure\")\"]:1: init failure\nError executing CNS2 chunk\n");
    size_t marker = log.find("Console Init marker (3, 4) @1\n");
    size_t loaded = log.find("System loaded OK\n");
    ASSERT_NE(system, std::string::npos) << log;
    ASSERT_NE(error, std::string::npos) << log;
    ASSERT_NE(marker, std::string::npos) << log;
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_LT(system, error);
    EXPECT_LT(error, marker);
    EXPECT_LT(marker, loaded);
    EXPECT_NE(log.find("Successful program termination.\n"), std::string::npos);
}

// Without init.lua the engine starts all the same; the missing script is logged.
TEST(ScriptingRun, MissingInitLuaOnlyLogs) {
    std::string dir = MakeGame("noinit", "");
    ASSERT_EQ(unlink((dir + "/init.lua").c_str()), 0);
    tkt::ToolOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=360"};
    options.mergeErr = true;
    tkt::ToolRun run = tkt::RunTool("tarko", {"-nosound"}, dir, options);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::string log = shelltest::ReadFile(dir + "/tarko.log");
    EXPECT_NE(
        log.find("Fight data loaded OK\ncannot open init.lua: No such file or directory\nSystem loaded OK\n"),
        std::string::npos)
        << log;
}

} // namespace
