// The text-document tests run with the syntax definitions loaded and the line
// recognisers registered, as in the program.
#include "tests/editor-project/documents_support.h"

static ::testing::Environment *const documentsEnvironment =
    ::testing::AddGlobalTestEnvironment(new DocumentsEnvironment);
