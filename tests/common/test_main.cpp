// The main of every test program: GoogleTest and GoogleMock, and a fresh scratch folder for
// each test. Before a test starts, the working folder becomes <program folder>/scratch/<suite>.<test>,
// emptied first; after a test that passed it is removed (a failed test leaves its files for a
// look). A whole program that a test runs through the tool runner and that crashes fails the
// test. The tests of one program run as parallel processes in one program folder, so a file
// a test writes by a relative name can never meet another test's file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

std::string FolderOf(std::string name) {
    for (char &c : name)
        if (c == '/') c = '_';
    return g_programDir + "/scratch/" + name;
}

std::string FolderOf(const ::testing::TestInfo &info) {
    return FolderOf(std::string(info.test_suite_name()) + "." + info.name());
}

void Enter(const std::string &dir) {
    if (chdir(dir.c_str()) != 0) std::fprintf(stderr, "cannot enter the folder %s\n", dir.c_str());
}

// A program run that crashed fails the running test, whatever exit code the test expects.
void FailOnCrash(const std::string &what) {
    ADD_FAILURE() << what;
}

class ScratchFolders : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &info) override {
        const std::string dir = FolderOf(info);
        tkt::RemoveTree(dir);
        tkt::MakeDirs(dir);
        Enter(dir);
    }
    void OnTestEnd(const ::testing::TestInfo &info) override {
        Enter(g_programDir);
        if (info.result()->Passed()) tkt::RemoveTree(FolderOf(info));
    }
};

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleMock(&argc, argv);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 2;
    g_programDir = cwd;
    tkt::SetCrashReporter(FailOnCrash);
    if (InDeathTestChild()) {
        const std::string dir = FolderOf(GTEST_FLAG_GET(filter));
        tkt::MakeDirs(dir);
        Enter(dir);
    } else {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolders);
    }
    return RUN_ALL_TESTS();
}
