// Running a project template: the script "project/<Group>/<Name>.lua" fills a
// new project through its global function `template`, which takes the project
// and answers whether it is to be kept.
#ifndef PM3_SCRIPTING_QPROJECTTEMPLATE_H
#define PM3_SCRIPTING_QPROJECTTEMPLATE_H

#include <QString>

class QProject;
class QScriptManager;

// Runs "project/" + `name` with the manager, calls its `template` with the
// project and closes the run. The answer of `template` (a Lua boolean); false
// when anything fails on the way (the script cannot be loaded or fails, there
// is no `template`, it fails or answers anything but a boolean), with the
// error's text in `error`: the failure's message, a space and the message the
// script left on its stack.
bool runProjectTemplate(QScriptManager *manager, QProject *project, const QString &name, QString *error);

#endif
