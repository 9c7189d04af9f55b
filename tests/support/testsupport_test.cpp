// The test support itself: every test starts in a fresh folder of its own in the build tree,
// wherever the program was started (so tests running in parallel never share a file, and a
// failed test's files stay in the build tree), and the tool runner tells a crash from a
// refusal: sanitizer exit codes and reports, and signals, fail the running test whatever exit
// code it expects; a plain refusal does not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace {

// Two tests write the same relative name; each finds only its own file, in a folder named
// after it.
void ExpectOwnEmptyFolder() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = tkt::CurrentDir();
    const std::string name = std::string("/scratch/") + info->test_suite_name() + "." + info->name();
    EXPECT_EQ(dir.substr(dir.size() - std::min(dir.size(), name.size())), name);
    EXPECT_TRUE(tkt::ListDir(".").empty());
    EXPECT_FALSE(tkt::FileExists("shared.txt"));
    ASSERT_TRUE(tkt::WriteFile("shared.txt", info->name()));
}
TEST(ScratchFolder, FirstTestHasItsOwn) {
    ExpectOwnEmptyFolder();
}
TEST(ScratchFolder, SecondTestHasItsOwn) {
    ExpectOwnEmptyFolder();
}

// Run only by the test below, as a program of its own: it leaves a file in its scratch folder
// and one in its temporary folder, and fails.
TEST(ScratchFolder, DISABLED_FailedRun) {
    ASSERT_TRUE(tkt::WriteFile("left.txt", "x"));
    std::string temp;
    const int fd = tkt::MakeTempFile("left-XXXXXX", &temp);
    ASSERT_GE(fd, 0);
    close(fd);
    FAIL() << "fails on purpose";
}

// A test program started in any folder keeps what its tests write in its own folder of the
// build tree; a failed test's files stay there for a look, none where the program started.
TEST(ScratchFolder, AFailedTestLeavesItsFilesInTheBuildTree) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const std::string programDir = tkt::CurrentDir() + "/../..";
    const std::string name = "ScratchFolder.DISABLED_FailedRun";
    tkt::RemoveTree(programDir + "/scratch/" + name);
    tkt::RemoveTree(programDir + "/tmp/" + name);
    tkt::MakeDirs("elsewhere");
    tkt::ToolRun r = tkt::RunTool(self, {"--gtest_also_run_disabled_tests", "--gtest_filter=" + name},
                                  tkt::CurrentDir() + "/elsewhere");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("fails on purpose"), std::string::npos) << r.out;
    EXPECT_EQ(tkt::ListDir("elsewhere"), std::vector<std::string>{});
    EXPECT_EQ(tkt::ListDir(programDir + "/scratch/" + name), std::vector<std::string>{"left.txt"});
    const std::vector<std::string> temp = tkt::ListDir(programDir + "/tmp/" + name);
    ASSERT_EQ(temp.size(), 1u);
    EXPECT_EQ(temp[0].rfind("left-", 0), 0u) << temp[0];
    tkt::RemoveTree(programDir + "/scratch/" + name);
    tkt::RemoveTree(programDir + "/tmp/" + name);
}

tkt::ToolRun Shell(const std::string &script) {
    return tkt::RunTool("/bin/sh", {"-c", script}, tkt::CurrentDir());
}

TEST(ToolRunner, RefusalIsNoCrash) {
    tkt::ToolRun r = Shell("echo 'cannot open x.wav' >&2; exit 1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "cannot open x.wav\n");
    EXPECT_EQ(tkt::CrashReason(r), "");
}

// What the program gets: its folder, standard input, the test's environment with the run's
// variables put in place or added; a folder that is not there is the child's exit code 126.
TEST(ToolRunner, FolderInputAndEnvironment) {
    const std::string dir = tkt::FreshDir("inner");
    setenv("TK_TOOL_KEPT", "kept", 1);
    setenv("TK_TOOL_REPLACED", "old", 1);
    tkt::ToolOptions options;
    options.input = "typed\n";
    options.env = {"TK_TOOL_REPLACED=new", "TK_TOOL_ADDED=added"};
    tkt::ToolRun r = tkt::RunTool(
        "/bin/sh", {"-c", "pwd; read line; echo \"$line $TK_TOOL_KEPT $TK_TOOL_REPLACED $TK_TOOL_ADDED\""},
        dir, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, dir + "\ntyped kept new added\n");
    unsetenv("TK_TOOL_KEPT");
    unsetenv("TK_TOOL_REPLACED");
    r = tkt::RunTool("/bin/sh", {"-c", "exit 0"}, dir + "/missing", options);
    EXPECT_EQ(r.exitCode, 126);
}

TEST(ToolRunner, SanitizersGetTheirOwnExitCodes) {
    tkt::ToolRun r = Shell("echo \"$ASAN_OPTIONS|$UBSAN_OPTIONS\"");
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    EXPECT_NE(r.out.find("exitcode=86|"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("exitcode=87\n"), std::string::npos) << r.out;
    // The options already set are kept.
    if (!asan.empty() && asan.find("exitcode=") == std::string::npos) {
        EXPECT_EQ(r.out.find(asan + ":exitcode=86"), 0u) << r.out;
    }
}

// Programs a test starts itself (through Qt) get the same options: the test's own, an exit code
// already named replaced by the sanitizer's.
TEST(ToolRunner, SanitizerOptionsOfAProgramStartedElsewhere) {
    const std::string before = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    const bool had = std::getenv("ASAN_OPTIONS") != nullptr;
    const struct {
        const char *set; // null: not set
        const char *asan;
    } cases[] = {
        {nullptr, "exitcode=86"},
        {"detect_leaks=1", "detect_leaks=1:exitcode=86"},
        {"exitcode=3:detect_leaks=1", "detect_leaks=1:exitcode=86"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set ? c.set : "not set");
        if (c.set)
            setenv("ASAN_OPTIONS", c.set, 1);
        else
            unsetenv("ASAN_OPTIONS");
        EXPECT_EQ(tkt::SanitizerOptionsWithExitCode("ASAN_OPTIONS"), c.asan);
    }
    if (had)
        setenv("ASAN_OPTIONS", before.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    const std::string ubsan = tkt::SanitizerOptionsWithExitCode("UBSAN_OPTIONS");
    EXPECT_EQ(ubsan.substr(ubsan.size() - 11), "exitcode=87") << ubsan;
}

TEST(ToolRunner, CrashesFailTheTestWhateverTheExitCode) {
    const struct {
        const char *script;
        const char *reason;
    } cases[] = {
        {"echo '==12==ERROR: AddressSanitizer: heap-use-after-free on address' >&2; exit 1",
         "sanitizer report: ==12==ERROR: AddressSanitizer: heap-use-after-free"},
        {"echo 'x.cpp:3:5: runtime error: signed integer overflow' >&2; exit 1",
         "sanitizer report: x.cpp:3:5: runtime error: signed integer overflow"},
        {"echo '==7==ERROR: LeakSanitizer: detected memory leaks'; exit 0",
         "sanitizer report: ==7==ERROR: LeakSanitizer"},
        {"exit 86", "AddressSanitizer's exit code"},
        {"exit 87", "UndefinedBehaviorSanitizer's exit code"},
        {"kill -SEGV $$", "killed by signal"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        tkt::ToolRun r;
        EXPECT_NONFATAL_FAILURE(r = Shell(c.script), "crashed");
        EXPECT_EQ(tkt::CrashReason(r).rfind(c.reason, 0), 0u) << tkt::CrashReason(r);
    }
}

// A full disk through a file-size limit: writes past it fail (the program is not killed); a
// program that hangs is ended by the time limit and counts as a crash.
TEST(ToolRunner, FileSizeLimitAndTimeout) {
    tkt::ToolOptions full;
    full.fileSizeLimit = 10;
    tkt::ToolRun r = tkt::RunTool("/bin/sh", {"-c", "printf 0123456789abcdef > big || echo refused"},
                                  tkt::CurrentDir(), full);
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.out.find("refused"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(tkt::ReadFile("big"), "0123456789");
    // As a shell's `ulimit -f` sets it: a program that does not ignore SIGXFSZ is killed by it.
    full.fileSizeSignal = true;
    EXPECT_NONFATAL_FAILURE(
        r = tkt::RunTool("/bin/sh", {"-c", "printf 0123456789abcdef > big2"}, tkt::CurrentDir(), full),
        "crashed");
    EXPECT_EQ(r.signal, SIGXFSZ);

    tkt::ToolOptions slow;
    slow.timeoutSeconds = 1;
    EXPECT_NONFATAL_FAILURE(r = tkt::RunTool("/bin/sleep", {"30"}, tkt::CurrentDir(), slow), "crashed");
    EXPECT_EQ(r.signal, SIGALRM);
    // One that ignores the alarm is killed.
    EXPECT_NONFATAL_FAILURE(
        r = tkt::RunTool("/bin/sh", {"-c", "trap '' ALRM; exec sleep 30"}, tkt::CurrentDir(), slow),
        "crashed");
    EXPECT_EQ(r.signal, SIGKILL);
}

} // namespace
