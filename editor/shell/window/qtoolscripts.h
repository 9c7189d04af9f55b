// The Tools and Help commands around the scripts: the tool scripts listed at
// the end of the Tools menu (the scripts folder's category "tool", a submenu
// per subfolder) and run on demand against the open projects, the HTML export
// command's project check, the script editor, and the reference documentation opened in the
// system's browser in the interface language.
#ifndef PM3_SHELL_WINDOW_QTOOLSCRIPTS_H
#define PM3_SHELL_WINDOW_QTOOLSCRIPTS_H

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QScriptManager;
class QWidget;
class ScriptEd;

class QToolScripts : public QObject {
    Q_OBJECT
  public:
    // `window` parents the boxes; `scripts` runs the scripts (neither owned).
    QToolScripts(QWidget *window, QScriptManager *scripts, QObject *parent = nullptr);

    // The Tools menu: its first three actions are its own, the rest is ours.
    void setToolsMenu(QMenu *menu) { tools = menu; }
    QMenu *toolsMenu() const { return tools; }
    // Rebuilds the tool script entries after the three fixed actions from the
    // scripts folder as it is now.
    void updateToolsMenu();
    // Runs the tool script at `path` ("tool/Name" or "tool/Folder/Name"): its
    // file, then its function "main"; a failure shows "Tool script error".
    // The editors take the project up again after every run, failed or not,
    // since a script may have changed it before it failed.
    void runTool(const QString &path);
    // Closes the script editor when it is open, asking first about unsaved
    // text; false when it stays open (the program does not quit then).
    bool closeScriptEditor();

  public slots:
    // The tool script named by the sending action's data.
    void toolActivated();
    // Characters only: other projects get an information box.
    void toolsExpHtml();
    // The script editor, modal over the window; afterwards the tool script
    // entries are rebuilt and the editors take the project up again (a test
    // run may have changed it).
    void toolsScript();
    // Opens <program folder>/docs/<language>/index.html.
    void helpRefDocs();

  private:
    QWidget *window;
    QScriptManager *scripts;
    QMenu *tools = nullptr;
    QPointer<ScriptEd> scriptEditor;
};

#endif
