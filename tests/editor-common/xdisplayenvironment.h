// The application of a test program that runs on an X display of its own: a
// virtual server started before the tests, with Qt's xcb platform, so that
// windows are painted (and OpenGL contexts made) as a user's would be. When the
// server cannot start, no application is made and the tests skip themselves.
// `opengl`: the program makes OpenGL contexts, so Qt's GLX integration is switched
// on for it (scripts/test switches it off for every other Qt program). `screen`:
// the server's screen, as Xvfb takes it (width x height x depth). `windowManager`: openbox
// runs on the display (its files in window-manager/ of the test's folder); the test waits for
// it to frame a window.
#ifndef PM3_TESTS_EDITOR_COMMON_XDISPLAYENVIRONMENT_H
#define PM3_TESTS_EDITOR_COMMON_XDISPLAYENVIRONMENT_H

#include <gtest/gtest.h>

#include <QApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/common/virtualdisplay.h"
#include "tests/common/windowmanager.h"

class XDisplayEnvironment : public ::testing::Environment {
  public:
    // `program`: the application's name (at most 15 characters).
    explicit XDisplayEnvironment(const char *program, bool opengl = false, const char *screen = "800x600x24",
                                 bool windowManager = false)
        : opengl(opengl), windowManager(windowManager), screen(screen) {
        std::strncpy(name, program, sizeof name - 1);
    }
    void SetUp() override {
        display = new VirtualDisplay(96, "xvfb.log", screen);
        if (display->name().empty()) return;
        qputenv("DISPLAY", display->name().c_str());
        if (windowManager) {
            // in the test's folder, as the server's log
            char here[4096];
            const std::string home = std::string(getcwd(here, sizeof here) ? here : ".") + "/window-manager";
            mkdir(home.c_str(), 0755);
            manager = new WindowManager(display->name(), home);
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (opengl) qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
        app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
        delete manager;
        manager = nullptr;
        delete display;
        display = nullptr;
    }

  private:
    bool opengl;
    bool windowManager;
    const char *screen;
    int argc = 1;
    char name[16] = {};
    char *argv[2] = {name, nullptr};
    VirtualDisplay *display = nullptr;
    WindowManager *manager = nullptr;
    QApplication *app = nullptr;
};

#endif
