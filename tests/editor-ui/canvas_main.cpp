// The canvas tests run with the animation text's line recognisers registered,
// as in the program.
#include "tests/editor-project/animations_support.h"

static ::testing::Environment *const animationsEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationsEnvironment);
