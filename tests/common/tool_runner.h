// Runs a whole program for a test: arguments, standard input, environment, working folder;
// captures its output and exit status, and tells a crash from a refusal. The program runs
// with ASAN_OPTIONS=exitcode=86 and UBSAN_OPTIONS=exitcode=87 added to the options already
// set, so a sanitizer's exit never looks like the program's own exit code 1. A run that was
// killed by a signal, ended with a sanitizer's exit code or printed any sanitizer report is a
// crash: the crash reporter (in a test program, a test failure) hears of it whatever exit code
// the test expects.
#pragma once

#include <string>
#include <vector>

namespace tkt {

enum { kAsanExitCode = 86, kUbsanExitCode = 87 };

// The value of ASAN_OPTIONS or UBSAN_OPTIONS for a program a test starts by other means (a
// QProcess): the test's own options with the sanitizer's exit code above.
std::string SanitizerOptionsWithExitCode(const char *name);

struct ToolRun {
    int exitCode = -1;           // -1 when the program did not exit normally
    int signal = 0;              // the signal that ended it, or 0
    long maxRssKb = 0;           // the most memory it held at once (resident, kilobytes)
    double processorSeconds = 0; // the processor time it took, all its threads, user and system
    std::string out;
    std::string err;
};

struct ToolOptions {
    std::string input;            // standard input
    std::vector<std::string> env; // VAR=value set for the run; ASAN_OPTIONS and UBSAN_OPTIONS
                                  // items are added to the test's own
    bool mergeErr = false;        // standard error goes to `out` too, in order
    // A full disk: files the program writes cannot grow past this many bytes (RLIMIT_FSIZE,
    // with SIGXFSZ ignored, so a write past it fails with EFBIG). The captured standard output
    // and error are files too: keep them below the limit. -1: no limit.
    long fileSizeLimit = -1;
    // With the file-size limit: SIGXFSZ keeps its default action, as under a user's `ulimit -f`
    // (a program that does not ignore the signal itself is killed by it).
    bool fileSizeSignal = false;
    // A program still running after this many seconds is ended by SIGALRM, and two seconds
    // later by SIGKILL (a crash: a hang fails the test instead of blocking it). 0: no limit.
    unsigned timeoutSeconds = 0;
    // The user and group the program runs as (only root may give them; the groups it belongs to
    // besides are none): a user replacing another's file. -1: the test's own.
    long uid = -1, gid = -1;
    // The program is bound to the first processor the test may use (as `taskset -c` binds it).
    bool oneProcessor = false;
};

// Runs `program` (a name in the build's program folder, or a path with a '/') in `dir`.
ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                const std::string &input = std::string());
ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                const ToolOptions &options);

// The first line of a sanitizer report in the text, or "" when there is none.
std::string SanitizerReport(const std::string &text);
// Why the run counts as a crash ("" when it does not).
std::string CrashReason(const ToolRun &run);

// Who hears of crashes (the test main installs one that fails the running test). Without one,
// a crash is written to standard error.
void SetCrashReporter(void (*reporter)(const std::string &what));

// A fresh, empty folder "scratch" in the working folder; its absolute path.
std::string ScratchDir();

} // namespace tkt
