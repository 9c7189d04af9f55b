// The editor window's interface: the one process-wide object that owns the
// open projects and their tab bar, the two workspaces, the document editors,
// the extra editors, the side panels with their pages and controls, the tool
// bars and their contents, the status bar, the action manager with every
// interface action, the find bar and the tool windows, and carries the
// project and view commands. The main window creates it, registers the
// workspaces and editors with it (each kind in ascending type order, without
// gaps) and then starts it with init.
//
// The windows that belong to the program above this library (the multi-line
// find dialog, the calculator, the clipboard container, the issues list, the
// recent-files list, the options and about dialogs, the tool scripts menu)
// come through QInterfaceParts, which the program installs before it creates
// the interface; a part not installed is absent and its command does nothing.
#ifndef PM3_FRAME_QINTERFACE_H
#define PM3_FRAME_QINTERFACE_H

#include <QActionGroup>
#include <QFileSystemWatcher>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include "editor/frame/qinterfaceeditor.h"
#include "editor/frame/qwin7taskbar.h"
#include "editor/model/qprojectfile.h"
#include "editor/settings/qactionmanager.h"
#include "editor/widgets/qpresetmanager.h"

class QAction;
class QClickableLabel;
class QDockWidget;
class QInterfaceControl;
class QListView;
class QMainWindow;
class QMenu;
class QPanelWidget;
class QProject;
class QQuickFind;
struct QRGBPal;
class QStackedLayout;
class QStatusBar;
class QTabBar;
class QVBoxLayout;

// The open projects in tab order, as the tool windows and the scripts list
// them: by default the one interface's (none is open while there is none).
struct OpenProjects {
    // The number of open projects.
    int (*count)();
    // The open project at a tab index; the current project when the index is
    // negative or too large; null when no project is open.
    QProject *(*project)(int index);
};
extern OpenProjects openProjects;

// Requests of the clipboard container to the interface.
enum QClipboardAction { ClipboardCut = 0, ClipboardCopy = 1, ClipboardPaste = 2 };

// The parts of the window that the program above supplies. Each is optional.
struct QInterfaceParts {
    // Tool windows, each made with the main window as parent. The find window
    // has the signals find(QString,QMap<QQuickFindOption,bool>) and
    // replace(QString,QString,QMap<QQuickFindOption,bool>,bool); the clipboard
    // container execAction(QClipboardAction); the issues list
    // navigateTo(QProjectFileType,int,int,int) and the slot
    // setModel(QAbstractItemModel*), which the interface calls with the current
    // project's message list.
    std::function<QWidget *(QWidget *mainWindow)> findDialog, calculator, clipboardDialog, errorDialog;
    // The recent-files list over the "Open recent" menu and its file, with the
    // signal entryTriggered(QString); saved and rebuilt through the two others.
    std::function<QObject *(QMenu *recent, const QString &file)> history;
    std::function<void(QObject *history)> rebuildHistory;
    // Writes the history file: false, with the reason in `error`, when it could not.
    std::function<bool(QObject *history, QString *error)> saveHistory;
    // The options dialog, shown modally; it calls `applied` for each change applied.
    std::function<void(QWidget *mainWindow, const std::function<void()> &applied)> options;
    // The about dialog, shown modally.
    std::function<void(QWidget *mainWindow)> about;
    // Builds the tool-scripts entries of the Tools menu.
    std::function<void(QMenu *tools)> toolScripts;
    // Whether this process is the first instance of the editor.
    std::function<bool()> firstInstance;
    // Where the hand-off file lies (default: the temporary folder + "/open.pm3").
    QString handoffFile;
    // Takes the paths waiting in the hand-off file and empties it; without it
    // the interface reads and empties `handoffFile` itself.
    std::function<QStringList()> takePending;
    // Records an opened definition file in the recent-files list.
    std::function<void(QObject *history, const QString &path)> addHistoryEntry;
    // The project template dialog, shown modally: false when it was not
    // accepted, else true with the chosen template ("Group/Name"; empty when
    // none was selected). Without it a new project is made empty.
    std::function<bool(QWidget *mainWindow, QString *templateName)> chooseTemplate;
    // Runs the template script "project/" + name and calls its function
    // "template" with the new project: its answer. A failure answers false and
    // puts the error's text (the exception's and the script's message) in `error`.
    std::function<bool(QProject *project, const QString &name, QString *error)> runTemplate;
    // The sprite archive version dialog, shown modally with `version`
    // preselected: the chosen version word, 0 when cancelled.
    std::function<quint32(QWidget *mainWindow, quint32 version)> spritesVersion;
};

class QInterface : public QObject, public QPresetHost {
    Q_OBJECT
  public:
    // Installs the parts for the interfaces made from now on.
    static void setParts(const QInterfaceParts &parts);
    static const QInterfaceParts &parts();
    // The folder of shortcuts.xml and history.xml (default: the program's folder).
    static void setProgramFolder(const QString &folder);
    static QString programFolder();
    // The one interface; null before it is made and after it is gone.
    static QInterface *instance();
    // The text of a UI text id, in the interface language.
    static QString uiText(unsigned id);

    // `dock` and `view` may be null: then the action list is not shown.
    QInterface(QMainWindow *mainWindow, QDockWidget *dock, QListView *view);
    ~QInterface() override;

    // The project of a tab, or the current project for an index outside the tabs.
    QProject *project(int index = -1);
    int projectCount() const { return projects.size(); }
    QProject *current() const { return currentProject; }
    void setStatusText(int index, const QString &text);
    QString statusText(int index) const;
    void init();
    void retranslate();
    void checkCurrentEditor();
    // Opens every path waiting in the hand-off file by its suffix; false when
    // none waited.
    bool openPendingFiles();
    // Opens each path by its suffix (a definition as a project, the other
    // documents into the last project or a new one); empty lines are skipped.
    void openFiles(const QStringList &paths);
    // Shows the current project's type and engine version in status field 3.
    void updateProjectStatus();
    // Asks whether files saved under new names are written in UTF-8: the text
    // documents among `documents`, or any when the list is empty. Documents
    // whose bytes are the same either way (UTF-8 already, or text of plain
    // ASCII) are written so whatever the answer: nothing is asked then, and
    // the answer is false (each keeps its code page).
    bool askSaveAsUtf8(const QList<QProjectFile *> &documents = {});
    // How a document's own Save as writes `path`: as the document's file
    // (NewName) where the definition can name it, or the project has no
    // folder yet; as a copy (AsCopy) where it cannot (outside the
    // definition's folder, no key left), so that the project keeps loading
    // and saving the document's own file.
    QProjectFile::SaveMode saveAsMode(QProject *project, QProjectFile *document, const QString &path);
    // After a document of `project`, whose file was `oldPath`, was written to
    // `written` by its own Save as: a file it took as its own is named by the
    // definition (one undo step of it); a box says which file the project
    // loads from now on, unless the definition named the file already.
    void followNewName(QProject *project, QProjectFile *document, const QString &oldPath,
                       const QString &written);

    // Registration, in ascending type order without gaps.
    void addWorkspace(QInterfaceWorkspace *workspace);
    void addEditor(QInterfaceEditor *editor);
    void addExtraEditor(QInterfaceExtraEditor *editor);
    void addControl(const QString &name, QInterfaceControl *control);
    QWidget *controlWidget(const QString &name, int index);

    // Makes the document editor of the type current (None: none).
    void switchEditor(QProjectFileType type);
    // Shows the extra editor of the type in the right panel (None: none).
    void switchExtraEditor(QExtraEditorType type);
    // Hands the current project to every registered object.
    void rebindProject();

    QInterfaceWorkspace *workspace(QWorkspaceType type) const { return workspaces.value(type); }
    QInterfaceEditor *editor(QProjectFileType type) const { return editors.value(type); }
    QInterfaceExtraEditor *extraEditor(QExtraEditorType type) const { return extraEditors.value(type); }
    QProjectFileType currentEditorType() const { return currentEditor; }
    QWorkspaceType currentWorkspaceType() const { return currentWorkspace; }
    QExtraEditorType currentExtraEditorType() const { return currentExtraEditor; }
    QAction *editorAction(QProjectFileType type) const { return editorActions.value(type); }
    QActionGroup *editorActionGroup() { return &editorGroup; }
    QActionManager *actions() { return &interfaceActions; }
    QWin7Taskbar *taskbarButton() { return &taskbar; }
    QMainWindow *window() const { return mainWindow; }
    QQuickFind *findBar() const { return quickFind; }
    QWidget *findWindow() const { return findDialog; }
    QTabBar *tabs() const { return projectTabs; }
    QMenu *recentFilesMenu() const { return recentMenu; }
    QToolBar *toolBar(int which) const; // 0 main, 1 extra, 2 the workspace's
    QPanelWidget *panel(bool right) const { return right ? rightPanel : leftPanel; }
    QClickableLabel *statusLabel(int index) const;

    // QPresetHost
    QActionManager *actionManager() override { return &interfaceActions; }
    QList<ToolBarList *> toolBarLists() override { return toolBarContents.values(); }
    ToolBarList *toolBarList(const QString &name) override { return toolBarContents.value(name); }
    QPanelWidget *sidePanel(bool extra) override { return extra ? rightPanel : leftPanel; }
    QWidget *panelPage(const QString &name, bool extra) override;
    QList<QInterfaceControl *> controls() override { return controlMap.values(); }
    QInterfaceControl *control(const QString &name) override { return controlMap.value(name); }

  signals:
    void editUndo();
    void editRedo();
    void editCut();
    void editCopy();
    void editPaste();

  public slots:
    void newProject(bool askTemplate);
    void newProject() { newProject(false); }
    void fileNew() { newProject(true); }
    void fileOpen();
    void openProject(QString path);
    void fileClose();
    void fileCloseAll();
    void fileCloseAllCurr();
    void fileSave();
    void fileSaveAs();
    void fileBackup();
    void fileLoadBackup();
    void fileCheck();
    // The file name for a document of a kind (QProjectFileType), starting at
    // `start` (a folder or a suggested path); empty when cancelled. The
    // dialog's title is `caption`, or without one the kind's.
    QString saveFileName(QProjectFileType kind, QString start, QString caption = QString());
    // The sprite archive version to write, `version` preselected; 0 when cancelled.
    quint32 spritesVersionToSave(quint32 version);
    void fileRunTarko() {}
    void updateEditorName();
    void updateExtraEditorName();
    void editorNew();
    void editorOpen();
    void editorSave();
    void editorSaveAs();
    void viewLeftPanel(bool on);
    void viewRightPanel(bool on);
    void viewOrganizer(bool on);
    void viewActions(bool on);
    void toolsExpHtml() {}
    void toolsScript() {}
    void toolActivated() {}
    void helpRefDocs() {}
    void editFind();
    void toolsOptions();
    void helpAbout();

  private slots:
    void fileChanged(QString path);
    void projTabsChanged(int index);
    void projTabsMoved(int from, int to);
    // Closes the project of the tab, after its question where it has changes; false when it stays.
    bool projTabsClosed(int index);
    void projTabClick(int index);
    void projTabActivate(int index);
    void projTypeChanged(QProject *project);
    void changeTabName(QProject *project, QString name);
    void projVerChanged(QProject *project);
    void charPalette(QRGBPal *pal);
    void navigateTo(QProjectFileType kind, int fileIndex, int index, int line);
    void updateErrorStatus();
    void editorSwitch(QAction *action);
    void actionChanged(QModelIndex index);
    void execAction(QClipboardAction action);
    void win7Init();
    QPixmap win7Thumb(int index, QSize size, bool live);
    void applyConfig();

  private:
    // Saves the whole project as Save does (its questions, the failure said); true when it was written.
    bool saveProject(QProject *project);
    // The question before the project of the tab is closed with changes: one box that names the
    // project and its changed documents, Save, Discard or Cancel. True when it may be closed.
    bool confirmClose(int index);
    friend struct QInterfaceProbe;

    void createStatusBar();
    void createSidePanels();
    void buildMenus();
    void buildActionControls();
    void createToolBars(QVBoxLayout *central);
    void setupProjectTabs(QVBoxLayout *central);
    void connectProject(QProject *project);
    void restoreLayout();
    void saveLayout();
    void restoreToolWindows();
    void saveToolWindows();
    // The editor type a switch action stands for (its object name).
    static QProjectFileType switchedType(const QAction *switchAction);
    // The switch action of the editor of that type; null when there is none.
    QAction *groupAction(QProjectFileType type) const;
    void wireEditor(QInterfaceEditor *editor);
    void unwireEditor(QInterfaceEditor *editor);
    void fillToolBar(QToolbarHolder *holder, const QString &key, bool append);
    QWidget *toolWindow(int i) const;

    bool engineFinished = false;
    QFileSystemWatcher handoffWatcher;
    QWin7Taskbar taskbar;
    QActionManager interfaceActions;
    QDockWidget *actionDock;
    QListView *actionView;
    QMainWindow *mainWindow;
    QQuickFind *quickFind = nullptr;
    QWidget *findDialog = nullptr;
    QWidget *calculator = nullptr;
    QWidget *clipboardDialog = nullptr;
    QWidget *errorDialog = nullptr;
    QToolbarHolder *mainToolBar = nullptr;
    QToolbarHolder *extraToolBar = nullptr;
    QToolbarHolder *workspaceToolBar = nullptr;
    QMap<QString, ToolBarList *> toolBarContents;
    QPanelWidget *leftPanel = nullptr;
    QPanelWidget *rightPanel = nullptr;
    QStackedLayout *leftStack = nullptr;
    QStackedLayout *rightStack = nullptr;
    QMap<QString, QWidget *> leftPages;
    // The left panel's page of each document editor, by its type: the types of
    // the kinds of document need not follow each other.
    QMap<QProjectFileType, QWidget *> leftAreas;
    QMap<QString, QWidget *> rightPages;
    QClickableLabel *statusLabels[4] = {};
    QClickableLabel *statusIcon = nullptr;
    QStatusBar *statusBar = nullptr;
    QMenu *recentMenu = nullptr;
    // The form's Tools menu; the editors' menus registered later stand before it.
    QMenu *formToolsMenu = nullptr;
    QAction *viewLeftPanelAction = nullptr;
    QAction *viewRightPanelAction = nullptr;
    QAction *viewActionsAction = nullptr;
    QAction *viewOrganizerAction = nullptr;
    QActionGroup editorGroup;
    QObject *history = nullptr;
    QMap<QString, QInterfaceControl *> controlMap;
    QTabBar *projectTabs = nullptr;
    QProject *currentProject = nullptr;
    QList<QProject *> projects;
    QProjectFileType currentEditor = QProjectFileType::None;
    QMap<QProjectFileType, QInterfaceEditor *> editors;
    QMap<QProjectFileType, QAction *> editorActions;
    QExtraEditorType currentExtraEditor = QExtraEditorType::None;
    QMap<QExtraEditorType, QInterfaceExtraEditor *> extraEditors;
    QStackedLayout *workspaceStack = nullptr;
    QWorkspaceType currentWorkspace = QWorkspaceType::None;
    QMap<QWorkspaceType, QInterfaceWorkspace *> workspaces;
};

#endif
