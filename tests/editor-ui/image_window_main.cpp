// The image editor window's picture is taken on an X display of the test's own
// (a virtual server started here) with Qt's xcb platform, as a user sees it.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/editor-common/virtualdisplay.h"

namespace {

class WindowDisplayEnvironment : public ::testing::Environment {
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
    char name[16] = "editor-image";
    char *argv[2] = {name, nullptr};
    VirtualDisplay *display = nullptr;
    QApplication *app = nullptr;
};

::testing::Environment *const windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowDisplayEnvironment);

} // namespace
