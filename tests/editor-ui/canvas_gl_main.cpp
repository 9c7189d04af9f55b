// The OpenGL host test runs on an X display of its own (a virtual server
// started here) with Qt's xcb platform, so that QGLWidget gets a real context.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/editor-common/virtualdisplay.h"
#include "tests/editor-project/animations_support.h"

namespace {

class GLDisplayEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        display = new VirtualDisplay(96, "xvfb.log");
        if (!display->name().empty()) {
            qputenv("DISPLAY", display->name().c_str());
            qputenv("QT_QPA_PLATFORM", "xcb");
            app = new QApplication(argc, argv);
        }
    }
    void TearDown() override {
        delete app;
        app = nullptr;
        delete display;
        display = nullptr;
    }

  private:
    int argc = 1;
    char name[16] = "editor-gl";
    char *argv[2] = {name, nullptr};
    VirtualDisplay *display = nullptr;
    QApplication *app = nullptr;
};

::testing::Environment *const glEnvironment = ::testing::AddGlobalTestEnvironment(new GLDisplayEnvironment);
::testing::Environment *const animationsEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationsEnvironment);

} // namespace
