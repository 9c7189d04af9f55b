// An X display of a test's own: a virtual X server started with the resolution
// the test asks for, ended with the object. Tests of what depends on the
// screen (its dots per inch) run their application on it.
#ifndef PM3_TESTS_EDITOR_COMMON_VIRTUALDISPLAY_H
#define PM3_TESTS_EDITOR_COMMON_VIRTUALDISPLAY_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class VirtualDisplay {
  public:
    // Starts the server with a screen of `screen` ("WIDTHxHEIGHT"); name() is
    // empty when it did not start. The server's output goes to `log`.
    VirtualDisplay(int dpi, const std::string &log, const std::string &screen = "800x600") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            const std::string fd = std::to_string(fds[1]), resolution = std::to_string(dpi);
            const std::string size = screen + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-dpi",
                   resolution.c_str(), "-nolisten", "tcp", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its number once it takes clients.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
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
