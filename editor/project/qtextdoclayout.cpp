#include "editor/project/qtextdoclayout.h"
