// The OpenGL host test runs on an X display of its own (a virtual server
// started here) with Qt's xcb platform, so that QGLWidget gets a real context.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/editor-common/xdisplayenvironment.h"
#include "tests/editor-project/animations_support.h"

namespace {

::testing::Environment *const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment("editor-gl", true));
::testing::Environment *const animationsEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationsEnvironment);

} // namespace
