#include "tests/editor-common/qtenvironment.h"

// Registered before main runs, so every test has the application object.
static ::testing::Environment *const widgetsEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtWidgetsEnvironment);

// Widgets load fonts through fontconfig, which keeps its caches until the
// process ends; those are not leaks of this program.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
