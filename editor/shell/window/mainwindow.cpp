/*
 * Builds the top-level window and connects the managers, the interface and the engine run that
 * work inside it. The constructor makes the form, registers the document kinds and makes the
 * managers before the interface, because the editors and callbacks built later pick those up. The
 * interface gets its dialogs and services as callbacks from installParts, and wireCommands points
 * a few of its actions at this window and the script tools. During an engine run, signals of the
 * runner drive the run action and a progress box. The destructor deletes the interface first, then
 * saves the configuration, and frees the shared pools near the end.
 */
#include "editor/shell/window/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>

#include "editor/editors/tools/aboutdlg.h"
#include "editor/editors/tools/finddlgmlt.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/model/qstreamcache.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qfilewatchermanager.h"
#include "editor/project/qproject.h"
#include "editor/project/qprojectfilekinds.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/project/qtextelement.h"
#include "editor/editors/text/qtextdocumenteditors.h"
#include "editor/editors/tools/calculator.h"
#include "editor/editors/tools/offsetdlg.h"
#include "editor/editors/tools/thrwdlg.h"
#include "editor/scripting/throwscript.h"
#include "editor/scripting/projdlg.h"
#include "editor/scripting/qprojecttemplate.h"
#include "editor/scripting/qscriptmanager.h"
#include "editor/editors/text/qsctrlmanager.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qsettingsfiles.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/shell/options.h"
#include "editor/shell/qenginerun.h"
#include "editor/shell/startup/clipdlg.h"
#include "editor/shell/tarkodlg.h"
#include "editor/shell/startup/qhistorymanager.h"
#include "editor/shell/window/editorsregistry.h"
#include "editor/shell/window/qtoolscripts.h"
#include "editor/shell/window/screenfit.h"
#include "editor/widgets/qsnippetmanager.h"
#include "editor/widgets/qwrapanywheredelegate.h"

// Runs before the main window is made, since the Options dialog and the side-panel controls take
// these hooks from static places and not from a window.
void installProgramServices() {
    Options::setEntryDialog(editEngineEntry);
    initEngineIcon();
    QPaletteWidget::installControlMaker();
    createScriptMessages();
}

// Resets the entry dialog and the script message list; the icon and the palette control maker stay
// installed.
void removeProgramServices() {
    Options::setEntryDialog(nullptr);
    destroyScriptMessages();
}

// A null project counts as empty, so closeEvent can pass on what the interface returns without a
// test of its own.
bool projectIsEmpty(QProject *project) {
    return !project || project->isEmpty();
}

// The order matters: document kinds and syntax first, then the managers, then the callbacks, then
// the interface with its editors, and init() after all of them are registered.
MainWindow::MainWindow(const MainWindowStart &start, QWidget *parent)
    : QMainWindow(parent, Qt::WindowFlags()), ui(new Form) {
    buildForm();
    retranslateForm();
    folder = QInterface::programFolder();
    // every window and dialog of the program opens within its screen
    qApp->installEventFilter(new QScreenFit(this));

    // The kinds of document, before the editors that edit them; the text
    // documents' machinery: syntax definitions, the line kinds of the animation
    // and command files, the image cache's decoders, name/comment lines.
    registerKitFileKinds();
    loadSyntaxProperties(folder);
    // Empties the registry first, so that the element kinds registered below are not added to
    // those of an earlier window in the same process.
    QElementTextEditor::clearRegistrations();
    QAnimations::registerElements();
    QCommands::registerElements();
    QStreamCache::registerCacheFilters();
    QNameComment::registerElement();

    if (QLanguageManager *languages = QLanguageManager::instance())
        connect(languages, SIGNAL(langChanged()), this, SLOT(retranslate()));

    // scriptManager and snippetManager are not members of this class but pointers shared with
    // other code. The text workspace reads snippetManager and QSCtrlManager::instance() while it
    // is being built, so these objects must exist before registerEditors.
    scriptManager = new QScriptManager(this, folder);
    snippetManager = new QSnippetManager(this, folder + QStringLiteral("/snippets"));
    fileWatchers = new QFileWatcherManager;
    sctrls = new QSCtrlManager(folder + QStringLiteral("/sctrls"));

    tools = new QToolScripts(this, scriptManager, this);
    runner = new QEngineRunner(this, tarkoModel(), this);
    // Must follow the creation of scriptManager and tools, whose pointers the callbacks copy, and
    // comes before the interface is constructed.
    installParts(start);
    interface = new QInterface(this, ui->actions, ui->actList);
    registerEditors(interface);
    // Needs the interface's action manager, and so cannot run before the interface exists.
    wireCommands();
    interface->init();
    if (start.firstStart) fitFirstStart();
}

// The size the configuration gives a window that was never saved is too
// narrow for the menu bar: the first window is made as wide as every menu
// needs (at least 1000 pixels), as high as the configuration says, both
// within the screen, in its middle; and the action list is shown.
void MainWindow::fitFirstStart() {
    // Checking the action, not showing the dock directly, keeps the menu's check mark in step with
    // what is seen.
    if (QAction *list = interface->actions()->findAction(QStringLiteral("view_actions")))
        list->setChecked(true);
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // room for a window manager's title bar and border
    const QSize frame(assumedFrame.left() + assumedFrame.right(), assumedFrame.top() + assumedFrame.bottom());
    // The menu bar's size hint is the width all menus need: a hint of 1120 gives 1120, a hint of
    // 800 gives 1000. The height is the one the window already has.
    const QSize wanted(qMax(1000, ui->menuBar->sizeHint().width()), height());
    // On a small screen the wish is cut down: with an area 1024 wide and a frame of 10 in all, a
    // wanted width of 1120 becomes 1014. Width and height are limited separately.
    const QSize size = wanted.boundedTo(area.size() - frame);
    QRect placed(QPoint(), size);
    placed.moveCenter(area.center());
    setGeometry(placed);
}

// Runs in a fixed order: what uses the managers and pools goes before they do. The runner and the
// tools are children of the window and are deleted by the base class after this body.
MainWindow::~MainWindow() {
    // Goes before the configuration is saved, because the text workspace writes the state of its
    // two bar actions into the settings in its destructor. The pointer is then cleared since
    // retranslate and nativeEvent test it and may still be called.
    delete interface;
    interface = nullptr;
    // The configuration is written by the one pm3 that owns the folder's
    // settings; every settings file that could not be saved is told in one box.
    if (QSettingsFiles::mayWrite() && !tarkoModel()->save(folder + QStringLiteral("/config.xml")))
        QSettingsFiles::noteFailedSave(tarkoModel()->errorString());
    // Collects the failures noted so far, including one from the save just above, so the user gets
    // one box and not one per file.
    const QStringList failed = QSettingsFiles::takeFailedSaves();
    if (!failed.isEmpty()) promptCritical(tr("Settings"), QSettingsFiles::failedSavesText(folder, failed));
    // the states editor's tools hold the script manager
    QStatesEditor::setTools(QStatesEditorTools());
    delete fileWatchers;
    delete sctrls;
    delete scriptManager;
    // Cleared after deletion because the pointer is visible to other code, which could otherwise
    // reach a deleted manager.
    scriptManager = nullptr;
    delete snippetManager;
    snippetManager = nullptr;
    // The pools and syntax tables are shared by all documents, so they are released after the
    // interface and the managers are gone.
    freeParamElementPools();
    freeSyntaxProperties();
    QTarkoSyntaxHierarchy::freePools();
    QAnimations::freeElementPools();
    QCommands::freePools();
    QElementTextEditor::clearRegistrations();
    // Frees just the struct of pointers; the widgets belong to their Qt parents.
    delete ui;
}

// Creates the widgets without their visible texts, which retranslateForm sets, so that a language
// change need not rebuild anything.
void MainWindow::buildForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("MainWindow"));
    resize(553, 391);
    setWindowTitle(QStringLiteral("Nemquist Pelmora"));

    ui->centralWidget = new QWidget(this);
    ui->centralWidget->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(ui->centralWidget);

    ui->menuBar = new QMenuBar(this);
    ui->menuBar->setObjectName(QStringLiteral("menuBar"));
    ui->menuBar->setGeometry(QRect(0, 0, 553, 21));
    // The order of this array is the order in the menu bar. The text workspace finds the Edit and
    // View menus by their positions 1 and 2, so a menu inserted before them would receive its
    // entries instead.
    QMenu **menus[5] = {&ui->menuFile, &ui->menuEdit, &ui->menuView, &ui->menuTools, &ui->menuHelp};
    const char *names[5] = {"menuFile", "menuEdit", "menuView", "menuTools", "menuHelp"};
    for (int i = 0; i < 5; ++i) {
        *menus[i] = new QMenu(ui->menuBar);
        (*menus[i])->setObjectName(QLatin1String(names[i]));
        ui->menuBar->addAction((*menus[i])->menuAction());
    }
    setMenuBar(ui->menuBar);

    ui->actions = new QDockWidget(this);
    ui->actions->setObjectName(QStringLiteral("actions"));
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(ui->actions->sizePolicy().hasHeightForWidth());
    ui->actions->setSizePolicy(policy);
    // Minimum and maximum width are both 160, so the dock cannot be widened; just its height can
    // change.
    ui->actions->setMinimumSize(160, 352);
    ui->actions->setMaximumSize(160, 524287);
    // Movable alone: the dock has no close button and cannot float, and the allowed areas keep it
    // to the left or right side.
    ui->actions->setFeatures(QDockWidget::DockWidgetMovable);
    ui->actions->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Made without a parent; setWidget below hands it to the dock.
    ui->dockWidgetContents = new QWidget();
    ui->dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    ui->horizontalLayout_2 = new QHBoxLayout(ui->dockWidgetContents);
    ui->horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    ui->horizontalLayout_2->setSpacing(0);
    ui->horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    ui->actList = new QListView(ui->dockWidgetContents);
    ui->actList->setObjectName(QStringLiteral("actList"));
    ui->actList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->actList->setMinimumSize(100, 330);
    ui->actList->setMaximumSize(480, 65535);
    // The dock keeps its width: a long text takes more lines, whole words on
    // each, laid out again when the list's width changes. The rows are
    // measured for the width beside a scroll bar, so it always stands there:
    // a short list is drawn at the width it was measured for.
    ui->actList->setWordWrap(true);
    ui->actList->setItemDelegate(new QWrapAnywhereDelegate(ui->actList));
    ui->actList->setResizeMode(QListView::Adjust);
    ui->actList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->actList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui->horizontalLayout_2->addWidget(ui->actList);
    ui->actions->setWidget(ui->dockWidgetContents);
    addDockWidget(Qt::RightDockWidgetArea, ui->actions);
}

// Holds the texts that depend on the language. The constructor calls it once and retranslate calls
// it again after a change.
void MainWindow::retranslateForm() {
    ui->menuFile->setTitle(tr("Project"));
    ui->menuEdit->setTitle(tr("Edit"));
    ui->menuView->setTitle(tr("View"));
    ui->menuTools->setTitle(tr("Tools"));
    ui->menuHelp->setTitle(tr("Help"));
    ui->actions->setWindowTitle(tr("Action list"));
}

// Fills the set of callbacks through which the interface opens dialogs and reaches services it
// does not make itself. They outlive this call, so they capture copies of pointers and values and
// never the reference `start`.
void MainWindow::installParts(const MainWindowStart &start) {
    QInterfaceParts parts;
    parts.findDialog = [](QWidget *window) -> QWidget * { return new FindDlgMlt(window); };
    parts.clipboardDialog = [](QWidget *window) -> QWidget * { return new ClipDlg(window); };
    parts.errorDialog = [](QWidget *window) -> QWidget * { return new ErrorDlg(window); };
    parts.calculator = [](QWidget *window) -> QWidget * { return new Calculator(window); };
    // The history is handed over as a plain QObject. The callbacks below cast it back with
    // static_cast, which holds because the object they receive is the one made here.
    parts.history = [](QMenu *recent, const QString &file) -> QObject * {
        auto *history = new QHistoryManager(recent, file);
        history->updateMenu();
        history->load();
        return history;
    };
    parts.saveHistory = [](QObject *history, QString *error) {
        return static_cast<QHistoryManager *>(history)->save(error);
    };
    parts.rebuildHistory = [](QObject *history) { static_cast<QHistoryManager *>(history)->updateMenu(); };
    // The interface is looked up when the dialog opens, as none exists yet while the callbacks are
    // being installed.
    parts.options = [](QWidget *window, const std::function<void()> &applied) {
        Options::open(window, QInterface::instance() ? QInterface::instance()->actions() : nullptr, applied);
    };
    parts.about = [](QWidget *window) { AboutDlg(window).exec(); };
    // The Tools menu of the form, whatever the menu bar's order: the editors
    // put their own menus into the bar beside it.
    QToolScripts *toolScripts = tools;
    QMenu *toolsMenu = ui->menuTools;
    parts.toolScripts = [toolScripts, toolsMenu](QMenu *) {
        toolScripts->setToolsMenu(toolsMenu);
        toolScripts->updateToolsMenu();
    };
    parts.chooseTemplate = chooseProjectTemplate;
    // Copied out of `start`, which need not exist any more when the callback is called.
    const bool first = start.firstInstance;
    parts.firstInstance = [first] { return first; };
    parts.handoffFile = start.handoffFile;
    parts.takePending = start.takePending;
    parts.addHistoryEntry = [](QObject *history, const QString &path) {
        static_cast<QHistoryManager *>(history)->addEntry(path);
    };
    // Returns 0 when the dialog is cancelled, so 0 stands for no choice and not for a version.
    parts.spritesVersion = [](QWidget *window, quint32 version) {
        SaveSpr dialog(window, version);
        return dialog.exec() == QDialog::Accepted ? dialog.version() : quint32(0);
    };
    QScriptManager *scripts = scriptManager;
    parts.runTemplate = [scripts](QProject *project, const QString &name, QString *error) {
        return runProjectTemplate(scripts, project, name, error);
    };
    QInterface::setParts(parts);

    QStatesEditorTools stateTools;
    stateTools.offsetViewer = [](QWidget *window, QProject *project) {
        OffsetDlg dialog(window, project);
        dialog.exec();
    };
    // The target editor is asked for after the dialog is confirmed, so the text goes to the editor
    // valid at that moment; a null one inserts nothing.
    stateTools.throwCreator = [scripts](QWidget *window, QProject *project,
                                        const std::function<QPlainTextEdit *()> &target) {
        ThrwDlg dialog(window, project);
        if (dialog.exec() != QDialog::Accepted) return;
        if (QPlainTextEdit *editor = target()) insertThrowText(scripts, dialog.values(), editor);
    };
    QStatesEditor::setTools(stateTools);
}

// Takes over actions that the interface has created and follows the engine run's signals.
void MainWindow::wireCommands() {
    QActionManager *actions = interface->actions();
    // Commands of the program: the interface's own slots for them stay empty.
    struct Command {
        const char *action;
        QObject *receiver;
        const char *slot;
    };
    const Command commands[] = {
        {.action = "file_run_tarko", .receiver = this, .slot = SLOT(runEngine())},
        {.action = "tools_export_html", .receiver = tools, .slot = SLOT(toolsExpHtml())},
        {.action = "tools_script_editor", .receiver = tools, .slot = SLOT(toolsScript())},
        {.action = "ref_docs", .receiver = tools, .slot = SLOT(helpRefDocs())},
    };
    for (const Command &c : commands) {
        QAction *a = actions->findAction(QLatin1String(c.action));
        if (!a) continue;
        // Cuts the action's links to the interface, so that one click runs the receiver's slot
        // alone.
        disconnect(a, nullptr, interface, nullptr);
        connect(a, SIGNAL(triggered()), c.receiver, c.slot);
    }
    connect(runner, SIGNAL(runningChanged(bool)), this, SLOT(runningChanged(bool)));
    // The slot answers through the reference `allow`, so it has to run before the emit returns; a
    // queued call could not deliver the answer.
    connect(runner, SIGNAL(progress(uint, uint, bool &)), this, SLOT(runProgress(uint, uint, bool &)),
            Qt::DirectConnection);
    connect(runner, SIGNAL(runEnded()), this, SLOT(runEnded()));
}

// Passes the current project together with the list of all open ones; the runner decides what to
// do with them.
void MainWindow::runEngine() {
    QList<QProject *> projects;
    for (int i = 0; i < interface->projectCount(); ++i)
        projects << interface->project(i);
    runner->run(interface->current(), projects);
}

// Blocks a second start for as long as the engine run lasts, and shows the progress box meanwhile.
void MainWindow::runningChanged(bool running) {
    if (QAction *a = interface->actions()->findAction(QStringLiteral("file_run_tarko")))
        a->setEnabled(!running);
    if (running) {
        // An earlier box is deleted first, so two reports of a start in a row leave one box;
        // deleting a null pointer does nothing.
        delete runProgressDialog;
        runProgressDialog =
            new QProgress(this, tr("Saving project for testing..."), interface->taskbarButton());
    } else {
        delete runProgressDialog;
        runProgressDialog = nullptr;
    }
}

void MainWindow::runProgress(uint pos, uint max, bool &allow) {
    // Without a box the report is dropped and `allow` keeps the value the runner gave it.
    if (runProgressDialog) runProgressDialog->onProgress(pos, max, allow);
}

// Switches the current editor off and on again, which takes it through its normal activation after
// the run.
void MainWindow::runEnded() {
    if (QInterfaceEditor *editor = interface->editor(interface->currentEditorType())) {
        editor->deactivate();
        editor->activate(true);
    }
}

// Reached both from the language manager's signal and from changeEvent, possibly while the
// interface or the snippet manager does not exist, hence the tests.
void MainWindow::retranslate() {
    retranslateForm();
    if (interface) interface->retranslate();
    if (snippetManager) snippetManager->refresh();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
}

void MainWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange) retranslate();
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result) {
    // Messages can arrive while the window is being built or destroyed, when there is no
    // interface. Returning true keeps Qt from handling the message further.
    if (interface && interface->taskbarButton()->handleMessage(message)) return true;
    return QMainWindow::nativeEvent(eventType, message, result);
}

// Asks its questions in turn, and the first refusal keeps the window open. The projects are closed
// last, so a refusal before that leaves them as they were.
void MainWindow::closeEvent(QCloseEvent *event) {
    // The engine still reads the test copies: they go when it has ended.
    if (runner->isRunning()) {
        promptWarning(tr("Close"), tr("The engine is still running. Close it first."));
        event->ignore();
        return;
    }
    // A setting that is absent reads as false, and the window then closes without this question.
    if (tarkoModel()->settings[QStringLiteral("confirm_close")].toBool() &&
        !promptYesNo(tr("Close"), tr("Do you really want to close Pelmora?"))) {
        event->ignore();
        return;
    }
    // The script editor's text is not a project's: it asks on its own.
    if (!tools->closeScriptEditor()) {
        event->ignore();
        return;
    }
    // The call returns no result, so the outcome is read from what remains. Two projects left, or
    // one with content, mean that closing was not completed and the window stays; a single empty
    // project lets it close.
    interface->fileCloseAll();
    if (interface->projectCount() < 2 && projectIsEmpty(interface->project(0)))
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

#include "moc_mainwindow.cpp"
