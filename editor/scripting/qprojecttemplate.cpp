/*
 * Loads a template script, lets its global `template` fill the project, and reports a standard
 * exception as false with a text.
 */
#include "editor/scripting/qprojecttemplate.h"

#include <stdexcept>

#include "editor/project/qproject.h"
#include "editor/scripting/luaconvert.h"
#include "editor/scripting/qscriptmanager.h"

bool runProjectTemplate(QScriptManager *manager, QProject *project, const QString &name, QString *error) {
    bool keep = false;
    try {
        manager->runFile(QStringLiteral("project/") + name);
        keep = luabind::call_function<bool>(manager->state(), "template", project);
    } catch (const std::exception &e) {
        keep = false;
        // Must come before close(), because failureText reads the message still on the state's
        // stack.
        if (error) *error = manager->failureText(e);
    }
    manager->close();
    return keep;
}
