// The window manager openbox on a test's X display, for as long as the object lives, with its
// files in `home`. running() once `ready` says it has taken the display (without a test of its
// own: as soon as it has started); its output goes to home/openbox.log.
#ifndef TK_TESTS_COMMON_WINDOWMANAGER_H
#define TK_TESTS_COMMON_WINDOWMANAGER_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

class WindowManager {
  public:
    WindowManager(const std::string &display, const std::string &home,
                  const std::function<bool()> &ready = nullptr) {
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
                setenv(v, home.c_str(), 1);
            FILE *log = freopen((home + "/openbox.log").c_str(), "w", stdout);
            if (log) dup2(fileno(log), 2);
            execlp("openbox", "openbox", (char *)nullptr);
            _exit(127);
        }
        if (pid < 0) return;
        if (!ready) {
            up = true;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(up = ready()) && std::chrono::steady_clock::now() < deadline &&
               waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~WindowManager() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    bool running() const { return up; }

  private:
    pid_t pid = -1;
    bool up = false;
};

#endif
