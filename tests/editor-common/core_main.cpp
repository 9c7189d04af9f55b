#include "tests/editor-common/qtenvironment.h"

// Registered before main runs, so every test has the application object.
static ::testing::Environment *const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
