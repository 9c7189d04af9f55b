/*
 * Keeps the two syntax definitions in file-local pointers: loading makes and fills both, freeing
 * returns both to null, and the getters lend the pointers without giving up ownership.
 */
#include "editor/language/qsyntaxdefinitions.h"

#include "editor/language/qluasyntax.h"
#include "editor/language/qtarkosyntaxproperties.h"

namespace {
QTarkoSyntaxProperties *tarkoDefinition = nullptr;
QLuaSyntaxProperties *luaDefinition = nullptr;
} // namespace

void loadSyntaxProperties(const QString &folder) {
    // Freeing first keeps a second load from leaking; pointers fetched earlier must be fetched
    // again.
    freeSyntaxProperties();
    tarkoDefinition = new QTarkoSyntaxProperties;
    tarkoDefinition->load(folder + QStringLiteral("/syntax_tarko.xml"));
    luaDefinition = new QLuaSyntaxProperties;
    luaDefinition->load(folder + QStringLiteral("/syntax_lua.xml"));
}

void freeSyntaxProperties() {
    delete tarkoDefinition;
    tarkoDefinition = nullptr;
    delete luaDefinition;
    luaDefinition = nullptr;
}

QTarkoSyntaxProperties *tarkoSyntaxProperties() {
    return tarkoDefinition;
}

QLuaSyntaxProperties *luaSyntaxProperties() {
    return luaDefinition;
}
