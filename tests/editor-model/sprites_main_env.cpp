#include "sprites_support.h"

static ::testing::Environment *const widgetsEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtWidgetsEnvironment);
