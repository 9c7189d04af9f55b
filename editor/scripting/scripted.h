// The script editor: lists the scripts of one category of the scripts folder
// (Common, Project, Code snippet, Tool), edits one script in the code editor
// with Lua highlighting, saves it, test-runs the text with the category's
// entry function (a project script's `template` gets a throw-away project; a
// snippet script's `codeSnippet` result goes to the text output), shows what
// the run printed and what it wrote with `debugOutput`, and exports the
// script's translatable texts as a translation source.
#ifndef PM3_SCRIPTING_SCRIPTED_H
#define PM3_SCRIPTING_SCRIPTED_H

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include "editor/settings/qactionmanager.h"

class QComboBox;
class QListView;
class QPlainTextEdit;
class QStringListModel;
class QSyntaxHighlighter;
class QTextDocument;
class QTextEditor;
class QToolBar;

class ScriptEd : public QDialog {
    Q_OBJECT
  public:
    explicit ScriptEd(QWidget *parent);
    ~ScriptEd() override;

    // The category folder's path (program folder + "/scripts/" + folder).
    QString categoryFolder() const { return categFolder; }
    // The edited script's file; empty for a script not saved yet.
    QString fileName() const { return file; }
    QTextDocument *scriptDocument() const { return script; }
    QTextEditor *codeEditor() const { return editor; }
    QListView *messageList() const { return messages; }
    QPlainTextEdit *textOutput() const { return output; }
    QComboBox *categoryBox() const { return categories; }
    QListView *scriptList() const { return scriptsView; }
    QStringListModel *scriptListModel() const { return scriptsModel; }
    QActionManager *actionManager() { return &actions; }

    // True when the edited text may be dropped (the editor closed, another
    // script shown): it has no unsaved changes, or the user saves them (as
    // Save does) or lets them go; false when the user keeps them (Cancel, or
    // a save that did not write them).
    bool confirmDiscard();

    // The translation source of the script as it would be exported (the
    // file name decides the relative name), lines ended by a line feed
    // except the last.
    QString translationSource() const;

  public slots:
    void sNew();
    void sOpen();
    void sSave();
    void sSaveAs();
    void sRun();
    void sTrans();
    void categChanged(int index);
    void refreshScriptList();
    void currChanged(QModelIndex current, QModelIndex previous);
    // Closing (Escape, the close button, the program quitting) asks before
    // unsaved text is dropped; a No keeps the dialog open.
    void reject() override;

  private:
    // Writes the edited script; a failure is shown with its reason.
    bool writeScript(const QString &path);
    // Writes the text as UTF-8, replacing a file only once the new text is
    // complete: the reason of a failure, empty when it was written.
    static QString writeText(const QString &path, const QString &text);
    bool readScript(const QString &path);

    QActionManager actions;
    QToolBar *toolBar = nullptr;
    QTextEditor *editor = nullptr;
    QTextDocument *script = nullptr;
    QTextDocument *debug = nullptr;
    QSyntaxHighlighter *luaHighlighter = nullptr;
    QSyntaxHighlighter *debugHighlighter = nullptr;
    QListView *messages = nullptr;
    QPlainTextEdit *output = nullptr;
    QStringListModel *scriptsModel = nullptr;
    QListView *scriptsView = nullptr;
    QComboBox *categories = nullptr;
    QString categFolder;
    QString file;
    // Set while the script list goes back to the script kept after a No.
    bool keepingScript = false;
};

#endif
