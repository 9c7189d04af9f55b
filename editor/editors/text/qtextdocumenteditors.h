// The document editors of a project's text files: the definition file, the
// command file and the state files. Each shows its document in the code editor
// of the text workspace, has a menu with the file commands, an outline tree in
// its side panel and remembers the cursor and scroll position per document.
// The states editor shows one tab per state file; the commands editor hands
// its command list to the organizer. The main window makes each once and
// registers it with the interface (after the text workspace); they own no
// document.
#ifndef PM3_EDITORS_TEXT_QTEXTDOCUMENTEDITORS_H
#define PM3_EDITORS_TEXT_QTEXTDOCUMENTEDITORS_H

#include <QDialog>
#include <QModelIndex>
#include <QObject>
#include <QPointer>

#include <functional>

#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qprojectfile.h"

class QCommands;
class QDefinitions;
class QMenu;
class QOrganizableObject;
class QOrganizerEditor;
class QProject;
class QSyntaxTextEditor;

// What the text editors share beyond the base: the menu with its actions and
// side-panel controls, the current project, the outline navigation, the
// position memory and the writing of a document under a new name.
class QTextFileEditor : public QTextDocumentEditor {
    Q_OBJECT
  public:
    QMenu *menu() override { return menu_; }
    void applyConfig() override {}
    void retranslate(QTranslationUnit *unit) override;

    QProject *project() const { return project_; }
    QTreeView *outlineTree() const { return tree; }

  public slots:
    // Moves the code editor to the line of an outline item (while active).
    void viewSelItem(QModelIndex index);

  protected:
    struct ActionRow {
        const char *name;
        unsigned textId;
        bool checkable;
        const char *slot;
        const char *enabler; // null: always enabled
    };
    // Builds the menu and its actions (a separator after the four file commands), puts
    // the menu in front of the menu bar's second entry from the end and
    // registers the action controls and the outline tree under `treeName`.
    void build(const ActionRow *rows, int count, const char *treeName);

    // Stores the shown document's cursor and scroll position in it.
    void cursorChanged(QPoint pos) override;
    // Shows the document in the text workspace, restoring its position.
    void showDocument(QSyntaxTextEditor *document);
    // The open-file question with the caption's text id and the filter; empty when cancelled.
    QString askOpenName(unsigned captionId, const QString &filter);
    // The save-file question of the interface for a file kind; empty when cancelled.
    QString askSaveName(QProjectFileType kind);
    // Loads a file into the document with the default code page; a file that
    // cannot be read is reported and leaves the document as it was.
    bool load(QSyntaxTextEditor *document, const QString &path);
    // Writes the document under the path (asking for UTF-8 when the project
    // names an engine version); a failed write is reported and leaves the
    // document modified under its old name.
    bool write(QSyntaxTextEditor *document, const QString &path);
    // Remembers the folder of a chosen file as the project's "proj_path".
    void rememberFolder(const QString &path);

    QMenu *menu_ = nullptr;
    QProject *project_ = nullptr;

  private:
    // While a document is being shown its restored position is not stored back.
    bool showing = false;
};

class QDefinitionsEditor : public QTextFileEditor {
    Q_OBJECT
  public:
    QDefinitionsEditor();

    QProjectFileType type() override { return QProjectFileType::DefFile; }
    const char *panelKey() override { return "definitions"; }
    unsigned panelFlags() override { return ExtraToolBar | LeftPanel; }
    void activate(bool current) override;
    QProjectTypes projectTypes() override { return AllProjectTypes; }
    void setProject(QProject *project) override;
    unsigned textId() override { return 64; }
    QSyntaxTextEditor *document() override;

  public slots:
    void clear() override;
    void open() override;
    void save() override;
    void saveAs() override;

  private:
    QPointer<QDefinitions> doc;
};

class QCommandsEditor : public QTextFileEditor {
    Q_OBJECT
  public:
    QCommandsEditor();

    QProjectFileType type() override { return QProjectFileType::CmdFile; }
    const char *panelKey() override { return "commands"; }
    unsigned panelFlags() override { return ExtraToolBar | LeftPanel | RightPanel | StateControllerList; }
    void activate(bool current) override;
    void deactivate() override;
    QProjectTypes projectTypes() override { return QProjectType::Character; }
    void setProject(QProject *project) override;
    unsigned textId() override { return 203; }
    QSyntaxTextEditor *document() override;

  public slots:
    // The organizable command list of the document, whatever the flag.
    QOrganizableObject *orgObject(bool palettes);
    // Asks the organizer to refresh its enabled state once the commands were
    // read again.
    void commandsChanged(QProjectFileChanges what);
    // Moves the code editor to command `row`.
    void definePos(int row);
    void clear() override;
    void open() override;
    void save() override;
    void saveAs() override;

  private:
    QOrganizerEditor *organizer() const;

    QPointer<QCommands> doc;
    QPointer<QCommands> connectedDoc;
};

// The states editor's record in each project (a child of the project, gone
// with it): the selected tab.
class QStatesEditorData : public QObject {
    Q_OBJECT
  public:
    int selectedTab = 0;
    // The record of the project, made and attached when it has none.
    static QStatesEditorData *of(QProject *project);
};

class QPlainTextEdit;

// The authoring dialogs the program above this library supplies to the states
// editor; a tool not installed does nothing.
struct QStatesEditorTools {
    // Runs the offset viewer on the project, modally.
    std::function<void(QWidget *parent, QProject *project)> offsetViewer;
    // Runs the throw creator on the project; once it is accepted, `target`
    // makes the states editor current and gives the code editor the throw's
    // text goes into, at its cursor.
    std::function<void(QWidget *parent, QProject *project, const std::function<QPlainTextEdit *()> &target)>
        throwCreator;
};

class QStatesEditor : public QTextFileEditor {
    Q_OBJECT
  public:
    QStatesEditor();
    static void setTools(const QStatesEditorTools &tools);

    QProjectFileType type() override { return QProjectFileType::StateFile; }
    const char *panelKey() override { return "states"; }
    unsigned panelFlags() override { return ExtraToolBar | LeftPanel | StateControllerList; }
    void activate(bool current) override;
    void deactivate() override;
    QProjectTypes projectTypes() override { return QProjectType::Character; }
    void setProject(QProject *project) override;
    unsigned textId() override { return 208; }
    void navigateTo(int fileIndex, int index, int line) override;
    // The state file of the selected tab; none while inactive.
    QSyntaxTextEditor *document() override { return current; }
    // Whether the state file of the selected tab is changed, also while the
    // editor does not show it yet.
    bool isModified() override;

    bool variableView() const { return varView; }
    // How many state files New has made in this run.
    static int newCount();

  signals:
    // True exactly while the project has a state file.
    void enabled(bool on);

  public slots:
    void clear() override;
    void open() override;
    void save() override;
    void saveAs() override;
    void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) override;
    void textChanged();
    void tabChanged(int index);
    void tabMoved(int from, int to);
    void tabClosed(int index);
    // Shows the variable usage tree instead of the outline, for every tab.
    void varList(bool on);
    // Inserts, as comment lines at the cursor, the state definitions that set
    // each variable, formatted as chosen in VarDlg.
    void varLog();
    // Inserts the PalFX controller designed in the PalFX editor into the state
    // the cursor is in, after the group the cursor is in (a box says so when
    // the cursor is in no state).
    void palFXEditor();
    // The offset viewer and the throw creator, through the dialogs the program installs.
    void offsetViewer();
    void throwCreator();

  private:
    void updateEnabled();
    void connectTabs(bool on);
    void refreshTabText();
    void dropCurrent();

    QSyntaxTextEditor *current = nullptr;
    QStatesEditorData *data = nullptr;
    bool varView = false;
};

// The variable usage log's options.
struct VarLogOptions {
    quint8 format = 0; // 0 state number, 1 state name, 2 both
    bool onlyUsed = true;
    bool oneLine = true; // entries joined on one line ("One per line" off)
    bool integer = true;
    bool floats = true;
};

class QCheckBox;
class QRadioButton;

class VarDlg : public QDialog {
    Q_OBJECT
  public:
    explicit VarDlg(QWidget *parent);
    VarLogOptions options() const;

  private:
    QRadioButton *radioButton, *radioButton_2, *radioButton_3;
    QCheckBox *checkBox, *checkBox_2, *checkBox_3, *checkBox_4;
};

class QTarkoSyntaxHierarchy;
// The log's text over the outlines of the scanned documents, in their order.
QString variableLogText(const VarLogOptions &options, const QList<QTarkoSyntaxHierarchy *> &outlines);

#endif
