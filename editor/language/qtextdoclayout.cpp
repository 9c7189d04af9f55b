#include "editor/language/qtextdoclayout.h"

#include "moc_qtextdoclayout.cpp"
