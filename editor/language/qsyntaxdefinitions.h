// The two global syntax definitions (engine language and Lua), loaded once at
// start-up from the program folder and shared by every processor of their
// language.
#ifndef PM3_LANGUAGE_QSYNTAXDEFINITIONS_H
#define PM3_LANGUAGE_QSYNTAXDEFINITIONS_H

#include <QString>

class QTarkoSyntaxProperties;
class QLuaSyntaxProperties;

// Creates both definitions and loads "syntax_tarko.xml" and "syntax_lua.xml"
// from the folder; a missing or invalid file leaves its definition empty.
void loadSyntaxProperties(const QString &folder);
// Deletes the engine-language definition, then the Lua definition.
void freeSyntaxProperties();

// The global definitions; null before loadSyntaxProperties and after freeSyntaxProperties.
QTarkoSyntaxProperties *tarkoSyntaxProperties();
QLuaSyntaxProperties *luaSyntaxProperties();

#endif
