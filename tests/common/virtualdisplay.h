// An X display of a test's own: a virtual X server (Xvfb) started with the screen and the
// resolution the test asks for, ended with the object. Tests of what depends on the screen (its
// dots per inch), and tests that read back what a window shows (which another test's window on
// a shared display could cover), run their programs on it.
//
// The server never resets: by default an X server resets when its last client leaves, and a
// client connecting during the reset is left waiting or turned away (a test's short-lived
// helper, or a first client gone before the program under test connects, made runs fail or
// hang on a busy machine). Keys do not repeat: a program that drives the display (xdotool)
// presses and releases a key in two requests, and on a busy machine the time between them can
// pass the repeat delay, so that the key went on into whichever window had the focus by then
// (a message box's Return into the editor behind it). It ends with the test's process, also
// when a timeout kills that.
#ifndef TK_TESTS_COMMON_VIRTUALDISPLAY_H
#define TK_TESTS_COMMON_VIRTUALDISPLAY_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class VirtualDisplay {
  public:
    // Starts the server; name() is empty when it did not start. The server's output goes to
    // `log`; `screen` is Xvfb's screen 0 (width x height x depth).
    VirtualDisplay(int dpi, const std::string &log, const std::string &screen = "800x600x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // the server goes with the test's process
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            const std::string fd = std::to_string(fds[1]), resolution = std::to_string(dpi);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi",
                   resolution.c_str(), "-nolisten", "tcp", "-noreset", "-r", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its number once it takes clients (the number and its line feed
        // apart: the whole line is read), within a minute however busy the machine is.
        std::string number;
        char c;
        pollfd ready{fds[0], POLLIN, 0};
        while (poll(&ready, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    const std::string &name() const { return display; }

  private:
    pid_t pid = -1;
    std::string display;
};

#endif
