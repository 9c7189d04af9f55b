// The editor's one top-level window. Its form gives the menu bar with the
// five menus Project, Edit, View, Tools and Help, an empty central widget and
// the action list docked on the right; the constructor prepares the text
// documents' machinery, makes the script and file-watcher managers and the
// interface, which fills the window, registers every editor kind with it and
// starts it. The destructor deletes the interface (which saves the shortcuts
// and the recent files) and saves "config.xml", when this process owns the
// program folder's settings (QSettingsFiles); a settings file that could not
// be saved is told in one box, with the reason and what the user can do.
//
// The window also carries the engine test run (the run action starts it,
// is disabled while it runs and the window does not close meanwhile) and the
// Tools and Help commands around the scripts.
#ifndef PM3_SHELL_WINDOW_MAINWINDOW_H
#define PM3_SHELL_WINDOW_MAINWINDOW_H

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class QDockWidget;
class QEngineRunner;
class QFileWatcherManager;
class QHBoxLayout;
class QInterface;
class QListView;
class QMenu;
class QMenuBar;
class QProgress;
class QToolScripts;

// What the start-up tells the window about this process.
struct MainWindowStart {
    // This process holds the single-instance marker: it watches the hand-off file.
    bool firstInstance = false;
    // The hand-off file (empty: the interface's default).
    QString handoffFile;
    // Reads and empties the hand-off file under the lock its writers take.
    std::function<QStringList()> takePending;
    // No configuration was saved yet (the program's first start): the window
    // fits the screen with every menu in sight and shows the action list.
    bool firstStart = false;
};

class QSCtrlManager;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    struct Form {
        QWidget *centralWidget;
        QMenuBar *menuBar;
        QMenu *menuFile, *menuEdit, *menuView, *menuTools, *menuHelp;
        QDockWidget *actions;
        QWidget *dockWidgetContents;
        QHBoxLayout *horizontalLayout_2;
        QListView *actList;
    };

    explicit MainWindow(const MainWindowStart &start = MainWindowStart(), QWidget *parent = nullptr);
    ~MainWindow() override;

    Form *form() const { return ui; }
    QInterface *frame() const { return interface; }
    QEngineRunner *engineRunner() const { return runner; }
    QToolScripts *toolScripts() const { return tools; }

  public slots:
    void retranslate();

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

  private slots:
    void runEngine();
    void runningChanged(bool running);
    void runProgress(uint pos, uint max, bool &allow);
    void runEnded();

  private:
    void buildForm();
    void retranslateForm();
    void installParts(const MainWindowStart &start);
    void wireCommands();
    void fitFirstStart();

    Form *ui;
    QString folder;
    QInterface *interface = nullptr;
    QFileWatcherManager *fileWatchers = nullptr;
    // The state-controller templates' list.
    QSCtrlManager *sctrls = nullptr;
    QEngineRunner *runner = nullptr;
    QProgress *runProgressDialog = nullptr;
    QToolScripts *tools = nullptr;
};

// Installs what the libraries leave to the program, before the main window
// is made: the engine entry dialog of the Options' Add and Edit buttons, the
// default engine icon, the palette grid of the side-panel controls and the
// message list of the scripts' print.
void installProgramServices();
void removeProgramServices();

// Whether every document of the project is empty and it holds no state file.
class QProject;
bool projectIsEmpty(QProject *project);

#endif
