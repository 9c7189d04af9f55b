// The build tree itself: a configure that changes nothing writes nothing the build reads, and a
// build with nothing changed runs nothing (scripts/play and scripts/pm3 build at every start).
// Both hold under the generator the enclosing build tree was configured with: Ninja, which
// scripts/build takes when it is installed, or CMake's default, Unix Makefiles. The scripts every
// start runs: scripts/build configures a folder only when it is not configured as its set-up
// asks, and scripts/install-deps installs what the list names and the machine lacks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>
#include <sstream>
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

bool IsNinja() {
    return std::string(TK_CMAKE_GENERATOR) == "Ninja";
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What CMake writes at every configure of its own: the build manifests, which the build tool
// reads to know its rules and never as an input of one, the compile commands and its
// bookkeeping. Ninja's manifest is build.ninja; the Makefiles generator's are the Makefiles, the
// progress counts, and beside each target's rules (CMakeFiles/<target>.dir/) its clean lists and
// the dependency lists that its builds fill in.
bool CmakesOwn(const std::string &path) {
    if (path == "build.ninja" || path == "compile_commands.json" ||
        (path.rfind("CMakeFiles/", 0) == 0 && path.find('/', 11) == std::string::npos))
        return true;
    if (IsNinja()) return false;
    const std::string name = BaseName(path);
    if (name == "Makefile" || name == "progress.marks") return true;
    const size_t dir = path.rfind(".dir/");
    const bool targetFile = dir != std::string::npos && path.find('/', dir + 5) == std::string::npos &&
                            path.rfind("CMakeFiles/", dir) != std::string::npos;
    return targetFile &&
           (name == "progress.make" || name == "cmake_clean.cmake" || name == "cmake_clean_target.cmake" ||
            name == "depend.make" || name == "compiler_depend.make");
}

// Files the build tool writes at a build of its own, whether or not anything is built: its log
// and the header dependencies gathered from the compiler (which the Makefiles generator's
// build gathers again after each configure).
bool BuildToolsOwn(const std::string &path) {
    const std::string name = BaseName(path);
    return name == ".ninja_log" || name == ".ninja_deps" || name == "compiler_depend.make" ||
           name == "compiler_depend.internal";
}

// Targets that run a command of their own at every build, which does work at every build: the
// work of a target lies in commands with outputs. In a Ninja manifest such a target is the rule
// "<folder>/CMakeFiles/<name>", an output its command never makes. The Makefiles generator
// writes the same rule, with its commands, into the target's build.make; there it also gives
// every target with AUTOMOC a step "<name>_autogen" of its own that runs at every build (CMake's
// automatic moc decides inside it whether moc has work; that it writes nothing then is
// ABuildWithNothingChangedRunsNothing's to show).
std::vector<std::string> AlwaysRun(const std::string &dir) {
    std::vector<std::string> found;
    auto selfRule = [](const std::string &output) {
        const size_t files = output.rfind("CMakeFiles/");
        return files != std::string::npos && output.find('/', files + 11) == std::string::npos;
    };
    if (IsNinja()) {
        tkt::ToolRun targets = tkt::RunTool(TK_NINJA, {"-C", dir, "-t", "targets", "all"}, Cwd());
        EXPECT_EQ(targets.exitCode, 0) << targets.out << targets.err;
        std::istringstream lines(targets.out);
        for (std::string line; std::getline(lines, line);) {
            const size_t colon = line.rfind(": CUSTOM_COMMAND");
            if (colon == std::string::npos || colon + 16 != line.size()) continue;
            const std::string output = line.substr(0, colon);
            // CMake's own utilities (edit_cache, rebuild_cache) are not part of a build.
            if (!selfRule(output) ||
                (output.size() > 5 && output.compare(output.size() - 5, 5, ".util") == 0))
                continue;
            found.push_back(output);
        }
        return found;
    }
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() != "build.make") continue;
        std::ifstream in(e.path());
        std::string rule;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '\t') {
                if (!rule.empty()) found.push_back(rule);
                rule.clear();
                continue;
            }
            rule.clear();
            const size_t colon = line.find(':');
            if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
            const std::string output = line.substr(0, colon);
            const bool autogen = output.size() > 8 && output.compare(output.size() - 8, 8, "_autogen") == 0;
            if (output.find(' ') == std::string::npos && selfRule(output) && !autogen) rule = output;
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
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
    EXPECT_EQ(AlwaysRun(dir), std::vector<std::string>()) << "run at every build";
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
    const auto before = Times(dir);
    tkt::ToolRun again = Cmake(build);
    ASSERT_EQ(again.exitCode, 0) << again.out;
    std::vector<std::string> written;
    for (const auto &[path, time] : Times(dir)) {
        const auto was = before.find(path);
        if ((was == before.end() || was->second != time) && !BuildToolsOwn(path)) written.push_back(path);
    }
    EXPECT_TRUE(written.empty()) << "written: " << testing::PrintToString(written) << "\n" << again.out;
    if (IsNinja()) {
        EXPECT_NE(again.out.find("ninja: no work to do."), std::string::npos) << again.out;
    } else {
        // The Makefiles' build names its automatic moc step at every build (see AlwaysRun), and
        // nothing else.
        for (const char *work : {"Building", "Linking", "Generating"})
            EXPECT_EQ(again.out.find(work), std::string::npos) << again.out;
    }
}

namespace {

// A copy of a script of the kit at the same place under `root` (scripts find the kit's folder
// from their own).
void CopyScript(const std::string &root, const std::string &name) {
    fs::create_directories(root + "/scripts");
    fs::copy_file(std::string(TK_SOURCE_DIR) + "/scripts/" + name, root + "/scripts/" + name,
                  fs::copy_options::overwrite_existing);
    fs::permissions(root + "/scripts/" + name, fs::perms::owner_all);
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Lines(const std::string &text) {
    return (size_t)std::count(text.begin(), text.end(), '\n');
}

} // namespace

// scripts/build over a small project in the kit's place: the first build of a set-up configures
// its folder; a second one with nothing changed does not configure again (a configure at every
// start cost a second start of the game 1.8 s); a changed CMakeLists.txt is configured again by
// the build tool itself; a folder whose settings differ from the set-up's (changed by hand) is
// configured again with the set-up's, and another set-up has a folder of its own.
TEST(Scripts, BuildConfiguresOnlyWhatIsNotConfiguredAsItsSetUpAsks) {
    const std::string root = Cwd() + "/kit";
    fs::remove_all(root);
    CopyScript(root, "build");
    // Every configure adds a line to configures.txt in the folder it configures.
    const std::string lists =
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(kit LANGUAGES CXX)\n"
        "option(TK_TESTS \"\" OFF)\noption(TK_BENCH \"\" OFF)\noption(TK_SANITIZE \"\" OFF)\n"
        "file(APPEND ${CMAKE_BINARY_DIR}/configures.txt \"${CMAKE_BUILD_TYPE}\\n\")\n"
        "add_executable(hello hello.cpp)\n";
    tkt::WriteFile(root + "/CMakeLists.txt", lists);
    tkt::WriteFile(root + "/hello.cpp", "int main() { return 0; }\n");
    tkt::ToolOptions options;
    options.mergeErr = true;
    options.timeoutSeconds = 600;
    options.env = {"TK_JOBS=2"};
    auto build = [&](const std::string &setUp) {
        tkt::ToolRun run = tkt::RunTool(root + "/scripts/build", {setUp}, root, options);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        return run.out;
    };
    const std::string release = root + "/build/release/configures.txt";
    build("release");
    EXPECT_EQ(ReadText(release), "Release\n");
    EXPECT_TRUE(tkt::FileExists(root + "/build/release/hello"));
    build("release");
    EXPECT_EQ(Lines(ReadText(release)), 1u) << "configured again with nothing changed";
    tkt::WriteFile(root + "/CMakeLists.txt", lists + "# changed\n");
    build("release");
    EXPECT_EQ(Lines(ReadText(release)), 2u) << "a changed CMakeLists.txt was not configured again";
    build("release");
    EXPECT_EQ(Lines(ReadText(release)), 2u);
    // Settings changed by hand: the set-up's come back.
    tkt::ToolRun byHand =
        tkt::RunTool(TK_CMAKE, {"-DCMAKE_BUILD_TYPE=Debug", root + "/build/release"}, root, options);
    ASSERT_EQ(byHand.exitCode, 0) << byHand.out;
    build("release");
    EXPECT_EQ(ReadText(release), "Release\nRelease\nDebug\nRelease\n");
    build("test-debug");
    EXPECT_EQ(ReadText(root + "/build/test-debug/configures.txt"), "Debug\n");
    EXPECT_EQ(Lines(ReadText(release)), 4u);
}

// scripts/install-deps on machines that lack packages, the fresh one included, with dpkg-query
// and apt-get stood in for by scripts that answer as Debian's do (dpkg-query: the packages it
// knows in the format asked, an error and exit code 1 for a name it knows not at all; apt-get:
// writes what it was asked into a file). What the list names and is not installed is installed,
// in one apt-get run after an update; nothing is installed when everything is there.
TEST(Scripts, InstallDepsInstallsWhatTheMachineLacks) {
    const std::string root = Cwd() + "/deps", shims = root + "/shims";
    fs::remove_all(root);
    CopyScript(root, "install-deps");
    fs::create_directories(shims);
    // INSTALLED and KNOWN name packages (blank-separated): installed, and known but not installed.
    tkt::WriteFile(
        shims + "/dpkg-query",
        "#!/usr/bin/env bash\n"
        "format='${Status}'\nstatus=0\n"
        "for a in \"$@\"; do\n"
        "  case \"$a\" in\n"
        "    -W) ;;\n"
        "    -f*) format=\"${a#-f}\"; format=\"${format#=}\" ;;\n"
        "    *) if [[ \" $INSTALLED \" == *\" $a \"* ]]; then s='install ok installed'\n"
        "       elif [[ \" $KNOWN \" == *\" $a \"* ]]; then s='unknown ok not-installed'\n"
        "       else echo \"dpkg-query: no packages found matching $a\" >&2; status=1; continue; fi\n"
        "       line=\"${format//'${Status}'/$s}\"; line=\"${line//'${Package}'/$a}\"\n"
        "       printf '%b' \"$line\" ;;\n"
        "  esac\n"
        "done\n"
        "exit $status\n");
    tkt::WriteFile(shims + "/apt-get", "#!/bin/sh\necho \"$*\" >>\"$APT_LOG\"\n");
    tkt::WriteFile(shims + "/sudo", "#!/bin/sh\nexec \"$@\"\n");
    for (const char *shim : {"dpkg-query", "apt-get", "sudo"})
        fs::permissions(shims + "/" + shim, fs::perms::owner_all);
    // The list as the script holds it.
    std::vector<std::string> list;
    {
        const std::string text = ReadText(root + "/scripts/install-deps");
        const size_t open = text.find("PACKAGES=(");
        const size_t close = text.find(')', open);
        ASSERT_NE(open, std::string::npos);
        std::istringstream words(text.substr(open + 10, close - open - 10));
        for (std::string w; words >> w;)
            list.push_back(w);
    }
    ASSERT_GT(list.size(), 30u);
    std::string all;
    for (const std::string &p : list)
        all += p + " ";
    const char *path = std::getenv("PATH");
    const struct {
        const char *what;
        std::string installed, known;
        std::vector<std::string> missing;
    } machines[] = {
        {"everything there", all, "", {}},
        {"a fresh machine: dpkg knows none of them", "", "", list},
        {"some known but not installed, some unknown",
         all.substr(all.find(' ') + 1),
         list[0] + " ",
         {list[0]}},
        {"the last unknown", all.substr(0, all.rfind(' ', all.size() - 2) + 1), "", {list.back()}},
    };
    for (const auto &m : machines) {
        SCOPED_TRACE(m.what);
        const std::string log = root + "/apt.log";
        fs::remove(log);
        tkt::ToolOptions options;
        options.mergeErr = true;
        options.env = {std::string("PATH=") + shims + ":" + (path ? path : "/usr/bin:/bin"),
                       "INSTALLED=" + m.installed, "KNOWN=" + m.known, "APT_LOG=" + log};
        tkt::ToolRun run = tkt::RunTool(root + "/scripts/install-deps", {}, root, options);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        if (m.missing.empty()) {
            EXPECT_FALSE(tkt::FileExists(log)) << ReadText(log);
            EXPECT_EQ(run.out, "");
            continue;
        }
        std::string names;
        for (const std::string &p : m.missing)
            names += (names.empty() ? "" : " ") + p;
        EXPECT_EQ(ReadText(log), "update -qq\ninstall -y -qq --no-install-recommends " + names + "\n");
        EXPECT_EQ(run.out, "Installing: " + names + "\n");
    }
}
