#include "tests/common/tool_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/common/files.h"

namespace tkt {

namespace {

void (*g_reporter)(const std::string &) = nullptr;

// Reports and texts that only a sanitizer prints.
const char *const kReportMarks[] = {
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "ERROR: UndefinedBehaviorSanitizer",
    "ERROR: ThreadSanitizer",
    "WARNING: ThreadSanitizer",
    "ERROR: MemorySanitizer",
    "WARNING: AddressSanitizer",
    "SUMMARY: AddressSanitizer",
    "SUMMARY: UndefinedBehaviorSanitizer",
    "runtime error:",
};

// The options already set (those the run's environment gives, else the test's own), then
// the extra items, with exitcode replaced.
std::string WithExitCode(const char *name, int code, const std::vector<std::string> &runEnv) {
    std::string value;
    if (const char *old = std::getenv(name)) value = old;
    const std::string prefix = std::string(name) + "=";
    for (const std::string &e : runEnv)
        if (e.compare(0, prefix.size(), prefix) == 0) value += ":" + e.substr(prefix.size());
    std::string out;
    size_t at = 0;
    while (at <= value.size()) {
        size_t end = value.find(':', at);
        if (end == std::string::npos) end = value.size();
        std::string item = value.substr(at, end - at);
        if (!item.empty() && item.compare(0, 9, "exitcode=") != 0) out += item + ":";
        at = end + 1;
    }
    return std::string(name) + "=" + out + "exitcode=" + std::to_string(code);
}

} // namespace

std::string SanitizerOptionsWithExitCode(const char *name) {
    const bool asan = std::string(name) == "ASAN_OPTIONS";
    const std::string item = WithExitCode(name, asan ? kAsanExitCode : kUbsanExitCode, {});
    return item.substr(item.find('=') + 1);
}

namespace {

// The environment of the run: this process's, with each VAR=value of `env` put in place of its
// variable (or added).
std::vector<std::string> RunEnvironment(const std::vector<std::string> &env) {
    std::vector<std::string> out;
    for (char **e = environ; *e; ++e)
        out.push_back(*e);
    for (const std::string &item : env) {
        const std::string name = item.substr(0, item.find('=') + 1);
        bool replaced = false;
        for (std::string &have : out) {
            if (have.compare(0, name.size(), name) == 0) {
                have = item;
                replaced = true;
            }
        }
        if (!replaced) out.push_back(item);
    }
    return out;
}

// Starts the program without copying this process's memory map (a test program under the
// sanitizers maps a great deal; after a fork, every page it writes is copied again). -1 when it
// cannot be started this way.
pid_t Spawn(const std::string &exe, char *const *argv, const std::vector<std::string> &env,
            const std::string &dir, int inFd, int outFd, int errFd) {
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    pid_t pid = -1;
    if (posix_spawn_file_actions_adddup2(&actions, inFd, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, outFd, 1) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, errFd, 2) == 0 &&
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) == 0 &&
        posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child until `deadline`: true when it has ended (its status and use collected).
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int *status, struct rusage *usage) {
    // A descriptor of the process becomes readable when it ends: one sleep instead of a look
    // every few milliseconds.
    const int pidFd = (int)syscall(SYS_pidfd_open, pid, 0);
    for (;;) {
        const pid_t waited = wait4(pid, status, WNOHANG, usage);
        if (waited == pid || waited < 0) {
            if (pidFd >= 0) close(pidFd);
            return waited == pid;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        if (pidFd >= 0) {
            pollfd p = {pidFd, POLLIN, 0};
            poll(&p, 1, (int)std::min(left, 1000LL));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (pidFd >= 0) close(pidFd);
    return false;
}

} // namespace

std::string SanitizerReport(const std::string &text) {
    size_t first = std::string::npos;
    for (const char *mark : kReportMarks) {
        const size_t at = text.find(mark);
        if (at < first) first = at;
    }
    if (first == std::string::npos) return std::string();
    const size_t start = text.rfind('\n', first);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, text.find('\n', first) - from);
}

std::string CrashReason(const ToolRun &run) {
    const std::string report = SanitizerReport(run.out + "\n" + run.err);
    if (!report.empty()) return "sanitizer report: " + report;
    if (run.signal) return std::string("killed by signal ") + strsignal(run.signal);
    if (run.exitCode == kAsanExitCode) return "AddressSanitizer's exit code";
    if (run.exitCode == kUbsanExitCode) return "UndefinedBehaviorSanitizer's exit code";
    return std::string();
}

void SetCrashReporter(void (*reporter)(const std::string &what)) {
    g_reporter = reporter;
}

std::string ScratchDir() {
    return FreshDir("scratch");
}

ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                const std::string &input) {
    ToolOptions options;
    options.input = input;
    return RunTool(program, args, dir, options);
}

ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                const ToolOptions &options) {
    // Standard streams go through files so that no pipe can fill up and block.
    std::string inPath, outPath, errPath;
    const int inFd = MakeTempFile("tktool-in-XXXXXX", &inPath);
    const int outFd = MakeTempFile("tktool-out-XXXXXX", &outPath);
    const int errFd = MakeTempFile("tktool-err-XXXXXX", &errPath);
    if (inFd < 0 || outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp");
    const std::string &input = options.input;
    if (!input.empty() && write(inFd, input.data(), input.size()) != ssize_t(input.size()))
        throw std::runtime_error("write stdin");
    lseek(inFd, 0, SEEK_SET);

    const std::string exe =
        program.find('/') != std::string::npos ? program : std::string(TK_BIN_DIR) + "/" + program;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(exe.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = options.env;
    env.push_back(WithExitCode("ASAN_OPTIONS", kAsanExitCode, options.env));
    env.push_back(WithExitCode("UBSAN_OPTIONS", kUbsanExitCode, options.env));

    // Without a file-size limit (which the child sets for itself) the program is spawned; its
    // time limit is then kept from here, with the same signal.
    pid_t pid = -1;
    const bool asOther = options.uid >= 0 || options.gid >= 0;
    // The child takes over the binding of the thread that starts it.
    cpu_set_t all;
    const bool bound = options.oneProcessor && sched_getaffinity(0, sizeof all, &all) == 0;
    if (bound) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) != 0) throw std::runtime_error("sched_setaffinity");
    }
    if (options.fileSizeLimit < 0 && !asOther)
        pid =
            Spawn(exe, argv.data(), RunEnvironment(env), dir, inFd, outFd, options.mergeErr ? outFd : errFd);
    const bool spawned = pid > 0;
    if (!spawned) pid = fork();
    if (pid == 0) {
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(options.mergeErr ? outFd : errFd, 2);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (options.fileSizeLimit >= 0) {
            // an ignored signal stays ignored across exec
            signal(SIGXFSZ, options.fileSizeSignal ? SIG_DFL : SIG_IGN);
            const rlimit limit = {rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        if (asOther) {
            if (setgroups(0, nullptr) != 0) _exit(124);
            if (options.gid >= 0 && setgid((gid_t)options.gid) != 0) _exit(124);
            if (options.uid >= 0 && setuid((uid_t)options.uid) != 0) _exit(124);
        }
        if (options.timeoutSeconds) alarm(options.timeoutSeconds); // the alarm survives exec
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    if (bound) sched_setaffinity(0, sizeof all, &all);
    ToolRun r;
    int status = 0;
    struct rusage usage = {};
    // A program that ignores or catches the alarm (or waits where the signal cannot reach it)
    // is killed two seconds after its time is up.
    pid_t waited = -1;
    if (pid > 0 && options.timeoutSeconds) {
        const auto start = std::chrono::steady_clock::now();
        const bool alarmed = !spawned || !WaitUntil(pid, start + std::chrono::seconds(options.timeoutSeconds),
                                                    &status, &usage);
        if (spawned && alarmed) kill(pid, SIGALRM); // what the child's own alarm does after a fork
        if (!alarmed ||
            WaitUntil(pid, start + std::chrono::seconds(options.timeoutSeconds + 2), &status, &usage)) {
            waited = pid;
        } else {
            kill(pid, SIGKILL);
            waited = wait4(pid, &status, 0, &usage);
        }
    } else if (pid > 0) {
        waited = wait4(pid, &status, 0, &usage);
    }
    if (pid > 0 && waited == pid) {
        r.maxRssKb = usage.ru_maxrss;
        r.processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    close(inFd);
    close(outFd);
    close(errFd);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    unlink(inPath.c_str());
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    const std::string crash = CrashReason(r);
    if (!crash.empty()) {
        const std::string what = exe + " crashed (" + crash + ")\n" + r.out + r.err;
        if (g_reporter)
            g_reporter(what);
        else
            std::fprintf(stderr, "%s\n", what.c_str());
    }
    return r;
}

} // namespace tkt
