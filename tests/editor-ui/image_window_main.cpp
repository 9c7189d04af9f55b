// The image editor window's picture is taken on an X display of the test's own
// (a virtual server started here) with Qt's xcb platform, as a user sees it.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/editor-common/xdisplayenvironment.h"

namespace {

::testing::Environment *const windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment("editor-image"));

} // namespace
