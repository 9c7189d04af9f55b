// A second start of scripts/play and scripts/pm3 with nothing to build: the time from the start of
// the script to the start of its program (the package check, the configure check, the build
// tool's check, the script itself), against the bare build tool's check that the same targets
// have nothing to do, run in the same folder.
//
// The script runs traced: the moment it replaces itself with the program (its last exec) is the
// program's start, and the program is ended there, before it runs. The first start of each script
// (not measured) builds what the release set-up lacks, as a user's first start does.
//
// The scripts run in a clone of the kit in the folder "second-start" of the folder the program
// runs in, and write nowhere else: the source folder's files as git lists them (tracked and new
// ones, its build folders left out), each copied only when it differs from the clone's, so that
// what did not change keeps its time and is not built again; the first start builds the clone's
// release set-up (minutes, once). In the short mode the clone is a small kit instead: the source
// folder's scripts over a project whose targets tk_game_engine and pm3 lay out this build's own
// tarko, pm3 and their data files where the scripts look for them; its rows show that the scripts
// start their programs, their ratios mean nothing.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"

namespace {

using Clock = std::chrono::steady_clock;

namespace fs = std::filesystem;

const std::string kSource = TK_SOURCE_DIR;

std::string RealPath(const std::string &path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string ExeOf(pid_t pid) {
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/%d/exe", (int)pid);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, (size_t)n) : std::string();
}

std::vector<char *> Argv(std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return argv;
}

// Runs the script traced until it replaces itself with `program`, which is then ended: the
// seconds from the start to that moment. Throws when the script ends without starting it.
double SecondsToProgram(const std::string &script, const std::string &program) {
    std::vector<std::string> args = {script};
    std::vector<char *> argv = Argv(args);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + script);
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    bool first = true;
    for (;;) {
        if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("lost " + script);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            throw std::runtime_error(script + " ended (status " + std::to_string(status) +
                                     ") without starting " + program);
        if (!WIFSTOPPED(status)) continue;
        if (first) {
            // the stop at the script's own start
            first = false;
            ptrace(PTRACE_SETOPTIONS, pid, nullptr, (void *)(long)(PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            continue;
        }
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            // (the program's path is resolved now: a first start makes it)
            if (ExeOf(pid) == RealPath(program)) {
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return seconds;
            }
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else {
            ptrace(PTRACE_CONT, pid, nullptr, (void *)(long)WSTOPSIG(status));
        }
    }
}

// Seconds of one run of the command to its end; throws when it fails.
double SecondsToEnd(std::vector<std::string> args) {
    std::vector<char *> argv = Argv(args);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed (status " + std::to_string(status) + ")");
    return seconds;
}

// The standard output of the command; throws when it fails.
std::string OutputOf(std::vector<std::string> args) {
    std::vector<char *> argv = Argv(args);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("cannot start " + args[0]);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string out;
    char block[65536];
    for (ssize_t n; (n = read(pipeEnds[0], block, sizeof block)) != 0;) {
        if (n > 0)
            out.append(block, (size_t)n);
        else if (errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " " + args[1] + " failed (status " + std::to_string(status) + ")");
    return out;
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts `text` at `path` unless the file there holds it already (a file written again with the
// same text would have the build tool configure or build again).
void Put(const fs::path &path, const std::string &text, fs::perms perms) {
    const fs::file_status there = fs::symlink_status(path);
    if (!fs::is_regular_file(there) || fs::file_size(path) != text.size() || ReadFile(path) != text) {
        fs::create_directories(path.parent_path());
        fs::remove(path);
        std::ofstream out(path, std::ios::binary);
        out << text;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }
    if ((fs::status(path).permissions() & fs::perms::all) != perms) fs::permissions(path, perms);
}

// Makes `clone` hold the files of the source folder named (paths relative to it), and nothing
// else outside its own build folder but the files `own` names: a file that is the same in both
// is left as it is.
void Mirror(const std::vector<std::string> &files, const fs::path &clone,
            const std::vector<std::string> &own = {}) {
    std::set<fs::path> listed;
    for (const std::string &file : own)
        listed.insert((clone / file).lexically_normal());
    for (const std::string &file : files) {
        const fs::path from = fs::path(kSource) / file;
        if (!fs::is_regular_file(from)) continue; // a tracked file deleted in the source folder
        Put(clone / file, ReadFile(from), fs::status(from).permissions() & fs::perms::all);
        listed.insert((clone / file).lexically_normal());
    }
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(clone); it != fs::recursive_directory_iterator(); ++it) {
        if (it.depth() == 0 && it->path().filename() == "build") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_directory() && !listed.count(it->path().lexically_normal())) stale.push_back(it->path());
    }
    for (const fs::path &path : stale)
        fs::remove(path);
}

// The files of the source folder as git lists them: tracked and new, without what it ignores.
std::vector<std::string> SourceFiles() {
    const std::string list =
        OutputOf({"git", "-C", kSource, "ls-files", "-z", "--cached", "--others", "--exclude-standard"});
    std::vector<std::string> files;
    std::stringstream in(list);
    for (std::string file; std::getline(in, file, '\0');)
        if (!file.empty()) files.push_back(file);
    if (files.empty()) throw std::runtime_error("git lists no file in " + kSource);
    return files;
}

// A CMake bracket argument holding `text`.
std::string Bracketed(const std::string &text) {
    return "[==[" + text + "]==]";
}

// The short mode's project: tk_game_engine and pm3 lay out this build's own programs and data
// files, as links, where scripts/play and scripts/pm3 look for them.
std::string SmallKitProject() {
    const std::string game = TK_GAME_DIR, tarko = TK_TARKO, pm3 = TK_PM3;
    const std::string syntax = pm3.substr(0, pm3.rfind('/')) + "/syntax_tarko.xml";
    std::string text = "cmake_minimum_required(VERSION 3.16)\n"
                       "project(kit NONE)\n"
                       "set(bin ${CMAKE_BINARY_DIR}/bin)\n"
                       "set(game ${CMAKE_BINARY_DIR}/game)\n";
    auto linked = [&](const std::string &target,
                      const std::vector<std::pair<std::string, std::string>> &links) {
        std::string outputs, commands;
        for (const auto &[from, to] : links) {
            outputs += " " + to;
            commands += "  COMMAND ${CMAKE_COMMAND} -E make_directory " + to.substr(0, to.rfind('/')) + "\n" +
                        "  COMMAND ${CMAKE_COMMAND} -E create_symlink " + Bracketed(from) + " " + to + "\n";
        }
        text += "add_custom_command(OUTPUT" + outputs + "\n" + commands + "  VERBATIM)\n" +
                "add_custom_target(" + target + " ALL DEPENDS" + outputs + ")\n";
    };
    linked("tk_game_engine", {{tarko, "${bin}/tarko"}, {game + "/data/tarko.cfg", "${game}/data/tarko.cfg"}});
    linked("pm3", {{pm3, "${bin}/pm3"}, {syntax, "${bin}/syntax_tarko.xml"}});
    return text;
}

// The clone the scripts run in, made or brought up to date (once a run): its root.
std::string Kit() {
    static const std::string root = [] {
        const fs::path home = fs::current_path() / "second-start";
        if (!tkb::Short()) {
            const fs::path clone = home / "clone";
            std::fprintf(stderr, "the clone in %s\n", clone.c_str());
            Mirror(SourceFiles(), clone);
            return clone.string();
        }
        const fs::path kit = home / "small-kit";
        std::vector<std::string> files;
        for (const fs::directory_entry &e : fs::directory_iterator(fs::path(kSource) / "scripts"))
            if (e.is_regular_file()) files.push_back("scripts/" + e.path().filename().string());
        Put(kit / "CMakeLists.txt", SmallKitProject(), fs::perms::owner_read | fs::perms::owner_write);
        Mirror(files, kit, {"CMakeLists.txt"});
        return kit.string();
    }();
    return root;
}

// The build tool the release set-up was configured with (CMAKE_MAKE_PROGRAM of its cache).
std::string BuildTool(const std::string &release) {
    std::ifstream cache(release + "/CMakeCache.txt");
    for (std::string line; std::getline(cache, line);)
        if (line.rfind("CMAKE_MAKE_PROGRAM:", 0) == 0) return line.substr(line.find('=') + 1);
    throw std::runtime_error("no build tool in " + release + "/CMakeCache.txt");
}

void SecondStart(benchmark::State &state, const char *script, const char *program,
                 const std::vector<std::string> &targets, const char *path) {
    try {
        const std::string kit = Kit(), release = kit + "/build/release";
        const std::string scriptPath = kit + "/scripts/" + script;
        const std::string programPath = release + "/bin/" + program;
        // The first start: builds what is missing.
        std::fprintf(stderr, "first start of scripts/%s (builds %s when it lacks anything)\n", script,
                     release.c_str());
        SecondsToProgram(scriptPath, programPath);
        std::vector<std::string> peer = {BuildTool(release), "-C", release};
        peer.insert(peer.end(), targets.begin(), targets.end());
        std::vector<double> own, tool;
        for (auto _ : state) {
            for (int round = 0; round < tkb::Sized(7, 1); ++round) {
                tool.push_back(SecondsToEnd(peer));
                own.push_back(SecondsToProgram(scriptPath, programPath));
            }
        }
        tkb::Timing t;
        t.project = tkb::Median(own);
        t.peer = tkb::Median(tool);
        std::string names;
        for (const std::string &target : targets)
            names += " " + target;
        tkb::Row row;
        row.path = path;
        row.project = std::string("scripts/") + script + " to " + program;
        row.peer = peer[0].substr(peer[0].rfind('/') + 1) + names + ", nothing to do";
        row.target = "<= 10";
        row.limit = 10;
        tkb::Report(state, row, t);
    } catch (const std::exception &e) {
        tkb::Skip(state, e.what());
    }
}

void BM_SecondPlay(benchmark::State &state) {
    SecondStart(state, "play", "tarko", {"tk_game_engine"}, "scripts: a second start of the game");
}
BENCHMARK(BM_SecondPlay)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SecondPm3(benchmark::State &state) {
    SecondStart(state, "pm3", "pm3", {"pm3", "tk_game_engine"}, "scripts: a second start of the editor");
}
BENCHMARK(BM_SecondPm3)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
