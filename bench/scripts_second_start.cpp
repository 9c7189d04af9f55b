// A second start of scripts/play and scripts/pm3 with nothing to build: the time from the start of
// the script to the start of its program (the package check, the configure check, the build
// tool's check, the script itself), against the bare build tool's check that the same targets
// have nothing to do, run in the same folder.
//
// The script runs traced: the moment it replaces itself with the program (its last exec) is the
// program's start, and the program is ended there, before it runs. The first start of each script
// (not measured) builds what the release set-up lacks, as a user's first start does.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_table.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSource = TK_SOURCE_DIR;
const std::string kRelease = kSource + "/build/release";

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
    const std::string want = RealPath(program);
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
            if (ExeOf(pid) == want) {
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

// The build tool the release set-up was configured with (CMAKE_MAKE_PROGRAM of its cache).
std::string BuildTool() {
    std::ifstream cache(kRelease + "/CMakeCache.txt");
    for (std::string line; std::getline(cache, line);)
        if (line.rfind("CMAKE_MAKE_PROGRAM:", 0) == 0) return line.substr(line.find('=') + 1);
    throw std::runtime_error("no build tool in " + kRelease + "/CMakeCache.txt");
}

void SecondStart(benchmark::State &state, const char *script, const char *program,
                 const std::vector<std::string> &targets, const char *path) {
    try {
        const std::string scriptPath = kSource + "/scripts/" + script;
        const std::string programPath = kRelease + "/bin/" + program;
        // The first start: builds what is missing.
        std::fprintf(stderr, "first start of scripts/%s (builds %s when it lacks anything)\n", script,
                     kRelease.c_str());
        SecondsToProgram(scriptPath, programPath);
        std::vector<std::string> peer = {BuildTool(), "-C", kRelease};
        peer.insert(peer.end(), targets.begin(), targets.end());
        std::vector<double> own, tool;
        for (auto _ : state) {
            for (int round = 0; round < 7; ++round) {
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
        state.SkipWithError(e.what());
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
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

BENCHMARK_MAIN();
