#include "tests/common/tool_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

    const pid_t pid = fork();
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
        if (options.timeoutSeconds) alarm(options.timeoutSeconds); // the alarm survives exec
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    ToolRun r;
    int status = 0;
    struct rusage usage = {};
    // A program that ignores or catches the alarm (or waits where the signal cannot reach it)
    // is killed two seconds after its time is up.
    pid_t waited = -1;
    if (pid > 0 && options.timeoutSeconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds + 2);
        while ((waited = wait4(pid, &status, WNOHANG, &usage)) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waited = wait4(pid, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else if (pid > 0) {
        waited = wait4(pid, &status, 0, &usage);
    }
    if (pid > 0 && waited == pid) {
        r.maxRssKb = usage.ru_maxrss;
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
