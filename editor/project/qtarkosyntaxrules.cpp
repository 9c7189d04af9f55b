// The rules of the lines that are not section headers: the controller type
// line and the key and value rules of each section. Until they are built a
// rule consumes nothing, so the line-end check reports every code line.
#include "editor/project/qtarkosyntaxprocessor.h"

void QTarkoSyntaxProcessor::controllerTypeLine(int) {}

void QTarkoSyntaxProcessor::sectionLine(int) {}
