// The editor's Lua scripting: the script lists of the scripts folder by
// category, and every script run (a fresh Lua state with the editor's Lua
// interface, a script file or text run in it). Callers then call one entry
// function in the state, show any error and close the state.
#ifndef PM3_SCRIPTING_QSCRIPTMANAGER_H
#define PM3_SCRIPTING_QSCRIPTMANAGER_H

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>

struct lua_State;
class QMessages;
class QProject;
class QTextDocument;

// The message list that the Lua global `print` fills; every run empties it.
// Made by the program before its main window (`createScriptMessages`).
extern QMessages *scriptMessages;
QMessages *createScriptMessages();
void destroyScriptMessages();

// The text output of the open script editor, which the Lua global
// `debugOutput` of every run writes to; null while there is none, and the
// text then goes nowhere (as `print`'s lines go to a list that only the
// script editor shows), so that a script runs the same everywhere.
extern QTextDocument *scriptDebugDocument;

// The name given to the last `QScriptManager::runFile` (for example
// "tool/Mirror"): the translation comment of the Lua global `translate`.
extern QByteArray currentScriptName;

class QScriptManager : public QObject {
    Q_OBJECT
  public:
    // The scripts folder is `programFolder` + "/scripts"; scans it.
    QScriptManager(QObject *owner, const QString &programFolder);
    ~QScriptManager() override;

    // Rebuilds the script lists from the scripts folder. The manager also
    // watches the folder and its category folders: a script added, renamed or
    // removed while the program runs rebuilds the lists, with `scriptsChanged`.
    void scanScripts();
    // The scripts of a category, as listed names ("Name" or "Folder/Name").
    QStringList scripts(const QString &category);
    // Runs scripts/<name>.lua (name with its category, "project/Group/Name")
    // in a fresh state. Throws std::runtime_error with the Lua message when the
    // file cannot be loaded or its top-level code fails; the state stays open.
    void runFile(const QString &name);
    // The same for a source text; leaves `currentScriptName` unchanged. Its
    // errors name `sourceName` and the line as runFile's name the file (the
    // edited script's file); without one, the start of the text.
    void runString(const QString &source, const QString &sourceName = QString());
    // lua_pcall of the function under `arguments` values on the stack, an
    // error from a bound function given the place of the script line that
    // called it (as `luabind::call_function` does in every run's state).
    int call(int arguments, int results);
    // Closes the state of the last run.
    void close();
    // The string on top of the state's stack; a null string when the top is
    // not a string or number (or no state is open).
    QString errorMessage() const;
    // What a box says of a run that failed with `e`: the exception's text, then the message on
    // top of the state's stack where it adds to it (a bound function's error names only its
    // kind, "lua runtime error"; a Lua error's text is the message itself, said once).
    QString failureText(const std::exception &e) const;
    // The translation of a script text (a script name, a folder name) in the
    // context "QScriptManager" under the comment (the class's own `tr`).
    static QString translate(const QString &text, const QString &comment);

    // The state of the current or last run, for the caller's entry function.
    lua_State *state() const { return L; }
    QString scriptsFolder() const { return folder; }
    QObject *owner() const { return ownerWindow; }

  signals:
    // Emitted once every run's interface is registered, so that a listener can
    // add functions of its own to the new state.
    void registerBinding();
    // Emitted when the watched scripts folder changed the script lists, so
    // that every list shown takes them up at once.
    void scriptsChanged();

  private:
    void folderChanged();
    void open();
    void registerBindings();
    void runLoaded(int loadStatus);
    QString fileOf(const QString &name) const;

    QObject *ownerWindow;
    QString folder;
    QMap<QString, QStringList> lists;
    // The real file of each listed script ("tool/Test" -> ".../tool/Test.LUA").
    QMap<QString, QString> files;
    QFileSystemWatcher watcher;
    lua_State *L = nullptr;
};

// The one script manager of the program (made by the main window).
extern QScriptManager *scriptManager;

#endif
