// The throw creator's script: "common/Throw" turns the values the throw
// creator hands back (ThrwDlg::values) into state code.
//
// Use (the states editor's throw command):
//   ThrwDlg dialog(mainWindow, project);
//   if (dialog.exec() == QDialog::Accepted)
//       insertThrowText(scriptManager, dialog.values(), codeEditor);
#ifndef PM3_SCRIPTING_THROWSCRIPT_H
#define PM3_SCRIPTING_THROWSCRIPT_H

#include <QString>

#include "editor/editors/tools/thrwdlg.h"

class QPlainTextEdit;
class QScriptManager;

// Runs "common/Throw" with the manager and calls its makeThrow with a table of
// the values (StateDef, P1AnimStart, P1Anim, P2Anim, XVelocity, YVelocity,
// BindCount) and a list of the binds (X, Y, SprPriority); the text it returns.
// Throws std::exception when the script cannot be run, has no makeThrow, fails
// or returns anything but a string. The caller closes the run.
QString makeThrowText(QScriptManager *manager, const ThrowValues &values);

// The states editor's insertion of a throw: makeThrowText, then the text at
// the editor's cursor (replacing its selection), the cursor set back after it.
// A failure inserts nothing and shows the "Throw script error" box with the
// failure and the script's message. The run is closed in every case. True
// when the text was inserted.
bool insertThrowText(QScriptManager *manager, const ThrowValues &values, QPlainTextEdit *editor);

#endif
