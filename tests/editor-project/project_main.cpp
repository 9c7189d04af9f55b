// The project tests run with the program's set-up: syntax definitions, line
// recognisers, cache filters and default settings.
#include "tests/editor-project/animations_support.h"

static ::testing::Environment *const projectEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationsEnvironment);
