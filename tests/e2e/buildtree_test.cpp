// The build tree itself: a configure that changes nothing writes nothing the build reads, and a
// build with nothing changed runs nothing (scripts/play and scripts/pm3 configure and build at
// every start).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace fs = std::filesystem;

namespace {

std::string Cwd() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

tkt::ToolRun Cmake(const std::vector<std::string> &args) {
    tkt::ToolOptions options;
    options.mergeErr = true;
    options.timeoutSeconds = 600;
    return tkt::RunTool(TK_CMAKE, args, Cwd(), options);
}

// The files of a folder (paths relative to it) with their times.
std::map<std::string, fs::file_time_type> Times(const std::string &dir) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) times[fs::relative(e.path(), dir).string()] = e.last_write_time();
    return times;
}

// What CMake writes at every configure of its own: the build manifests, which ninja reads to
// know its rules and never as an input of one, the compile commands and its bookkeeping.
bool CmakesOwn(const std::string &path) {
    return path == "build.ninja" || path == "compile_commands.json" ||
           (path.rfind("CMakeFiles/", 0) == 0 && path.find('/', 11) == std::string::npos);
}

} // namespace

// The kit configured twice in a folder of its own, with the tests and benchmarks: the second
// configure writes none of the files the first made (the editor's resource lists, the tests'
// entries), and no target of the build runs a command of its own, which would run at every
// build: the work of a target lies in commands with outputs.
TEST(BuildTree, ASecondConfigureWritesNothingTheBuildReads) {
    const std::string dir = Cwd() + "/kit";
    const std::vector<std::string> configure = {"-S",
                                                TK_SOURCE_DIR,
                                                "-B",
                                                dir,
                                                "-G",
                                                TK_CMAKE_GENERATOR,
                                                "-DCMAKE_BUILD_TYPE=Release",
                                                "-DTK_TESTS=ON",
                                                "-DTK_BENCH=ON"};
    tkt::ToolRun first = Cmake(configure);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    // Every file an hour old: a file written again is newer, however coarse the file times.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto &[path, time] : Times(dir))
        fs::last_write_time(dir + "/" + path, past);
    tkt::ToolRun second = Cmake(configure);
    ASSERT_EQ(second.exitCode, 0) << second.out;
    std::vector<std::string> written;
    for (const auto &[path, time] : Times(dir))
        if (time != past && !CmakesOwn(path)) written.push_back(path);
    EXPECT_TRUE(written.empty()) << "written again: " << testing::PrintToString(written);

    if (std::string(TK_CMAKE_GENERATOR) != "Ninja") return;
    tkt::ToolRun targets = tkt::RunTool(TK_NINJA, {"-C", dir, "-t", "targets", "all"}, Cwd());
    ASSERT_EQ(targets.exitCode, 0) << targets.out << targets.err;
    // A custom target with a command of its own is the rule "<folder>/CMakeFiles/<name>", an
    // output its command never makes.
    std::vector<std::string> alwaysRun;
    size_t at = 0;
    while (at < targets.out.size()) {
        size_t end = targets.out.find('\n', at);
        if (end == std::string::npos) end = targets.out.size();
        const std::string line = targets.out.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.rfind(": CUSTOM_COMMAND");
        if (colon == std::string::npos || colon + 16 != line.size()) continue;
        const std::string output = line.substr(0, colon);
        const size_t files = output.rfind("CMakeFiles/");
        if (files == std::string::npos || output.find('/', files + 11) != std::string::npos) continue;
        // CMake's own utilities (edit_cache, rebuild_cache) are not part of a build.
        if (output.size() > 5 && output.compare(output.size() - 5, 5, ".util") == 0) continue;
        alwaysRun.push_back(output);
    }
    EXPECT_TRUE(alwaysRun.empty()) << "run at every build: " << testing::PrintToString(alwaysRun);
}

// A library of the editor's kind (its meta-object code made by moc, a resource list made by the
// configure through pm3_resources) built, configured again and built again: the second build
// has nothing to do.
TEST(BuildTree, ABuildWithNothingChangedRunsNothing) {
    const std::string src = Cwd() + "/src", dir = Cwd() + "/build";
    tkt::WriteFile(src + "/CMakeLists.txt",
                   "cmake_minimum_required(VERSION 3.25)\n"
                   "project(resources LANGUAGES CXX)\n"
                   "list(APPEND CMAKE_MODULE_PATH " TK_SOURCE_DIR "/cmake)\n"
                   "find_package(Qt5 REQUIRED COMPONENTS Core)\n"
                   "set(CMAKE_AUTOMOC ON)\n"
                   "include(Pm3Resources)\n"
                   "pm3_resources(words OUT words_qrc PREFIX /text COMMENT \"Words\"\n"
                   "  FILES hello.txt ${CMAKE_CURRENT_SOURCE_DIR}/hello.txt)\n"
                   "add_library(words STATIC counter.h counter.cpp ${words_qrc})\n"
                   "target_link_libraries(words PRIVATE Qt5::Core)\n");
    tkt::WriteFile(src + "/hello.txt", "hello\n");
    tkt::WriteFile(src + "/counter.h",
                   "#pragma once\n#include <QObject>\n"
                   "class Counter : public QObject {\n  Q_OBJECT\n public:\n  int count = 0;\n"
                   " signals:\n  void counted(int);\n};\n");
    tkt::WriteFile(src + "/counter.cpp", "#include \"counter.h\"\n");
    const std::vector<std::string> configure = {"-S", src, "-B", dir, "-G", TK_CMAKE_GENERATOR};
    const std::vector<std::string> build = {"--build", dir};
    for (const auto *args : {&configure, &build, &configure}) {
        tkt::ToolRun run = Cmake(*args);
        ASSERT_EQ(run.exitCode, 0) << run.out;
    }
    tkt::ToolRun again = Cmake(build);
    ASSERT_EQ(again.exitCode, 0) << again.out;
    if (std::string(TK_CMAKE_GENERATOR) == "Ninja") {
        EXPECT_NE(again.out.find("ninja: no work to do."), std::string::npos) << again.out;
    } else {
        for (const char *work : {"Automatic MOC", "Building", "Linking", "Generating"})
            EXPECT_EQ(again.out.find(work), std::string::npos) << again.out;
    }
}
