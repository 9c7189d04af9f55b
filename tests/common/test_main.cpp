// The main of every test program: GoogleTest and GoogleMock, and a fresh scratch folder for
// each test. Every file a test writes stays in the build tree: the program's own folder is
// <build>/testwork/<program>, wherever the program was started from. Before a test starts,
// the working folder becomes <program folder>/scratch/<suite>.<test> and TMPDIR (where Qt's
// and the code's temporary files go, and the programs the test runs) names
// <program folder>/tmp/<suite>.<test>, both emptied first; after a test that passed both are
// removed (a failed test leaves its files for a look). A whole program that a test runs
// through the tool runner and that crashes fails the test. The tests of one program run as
// parallel processes in one program folder, so a file a test writes by a relative name can
// never meet another test's file. Fonts come from the test set-up's fontconfig file
// (tests/common/fonts.conf.in), for the test and every program it starts, so that pictures
// with text in them do not depend on the fonts a machine has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace {

std::string g_programDir;

// A death test's child (run as its own process with the one test as its filter, and without
// test events) runs the test body again in the test's folder: it enters it and keeps it.
bool InDeathTestChild() {
    return !GTEST_FLAG_GET(internal_run_death_test).empty();
}

// The program's own folder in the build tree, named after the program file.
std::string ProgramDir() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string name = n > 0 ? std::string(exe, size_t(n)) : std::string("tests");
    name = name.substr(name.rfind('/') + 1);
    return std::string(TK_TEST_WORK_ROOT) + "/" + name;
}

std::string TestName(std::string name) {
    for (char &c : name)
        if (c == '/') c = '_';
    return name;
}

std::string TestName(const ::testing::TestInfo &info) {
    return TestName(std::string(info.test_suite_name()) + "." + info.name());
}

std::string FolderOf(const std::string &test) {
    return g_programDir + "/scratch/" + test;
}

std::string TempFolderOf(const std::string &test) {
    return g_programDir + "/tmp/" + test;
}

void Enter(const std::string &dir) {
    if (chdir(dir.c_str()) != 0) std::fprintf(stderr, "cannot enter the folder %s\n", dir.c_str());
}

// The test's folders made afresh (the temporary one kept when `fresh` is false: a death
// test's child shares it with its parent); the test works in the scratch folder.
void Prepare(const std::string &test, bool fresh) {
    const std::string dir = FolderOf(test), tmp = TempFolderOf(test);
    if (fresh) {
        tkt::RemoveTree(dir);
        tkt::RemoveTree(tmp);
    }
    tkt::MakeDirs(dir);
    tkt::MakeDirs(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    Enter(dir);
}

// A program run that crashed fails the running test, whatever exit code the test expects.
void FailOnCrash(const std::string &what) {
    ADD_FAILURE() << what;
}

class ScratchFolders : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &info) override { Prepare(TestName(info), true); }
    void OnTestEnd(const ::testing::TestInfo &info) override {
        Enter(g_programDir);
        setenv("TMPDIR", (g_programDir + "/tmp").c_str(), 1);
        if (info.result()->Passed()) {
            tkt::RemoveTree(FolderOf(TestName(info)));
            tkt::RemoveTree(TempFolderOf(TestName(info)));
        }
    }
};

} // namespace

int main(int argc, char **argv) {
    setenv("FONTCONFIG_FILE", TK_TEST_FONTCONFIG, 1);
    ::testing::InitGoogleMock(&argc, argv);
    g_programDir = ProgramDir();
    // What the test environments make before the first test starts lands in the program's
    // folder too.
    tkt::MakeDirs(g_programDir + "/tmp");
    setenv("TMPDIR", (g_programDir + "/tmp").c_str(), 1);
    Enter(g_programDir);
    tkt::SetCrashReporter(FailOnCrash);
    if (InDeathTestChild()) {
        Prepare(TestName(GTEST_FLAG_GET(filter)), false);
    } else {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolders);
    }
    const int result = RUN_ALL_TESTS();
    // A run whose every test was skipped (GTEST_SKIP) says so to ctest (the entries' skip code,
    // cmake/TkTargets.cmake); one that skipped some tests and passed the others passes.
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return result;
}
