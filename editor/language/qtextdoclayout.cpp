#include "editor/language/qtextdoclayout.h"
