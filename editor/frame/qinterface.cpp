// The interface object: construction, teardown, start-up, configuration,
// re-translation, the status bar, the side panels and the project tabs.
#include "editor/frame/qinterface.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QDockWidget>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include "editor/frame/qclickablelabel.h"
#include "editor/frame/qquickfind.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/model/qsprites.h"
#include "editor/model/qstreamcache.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qprojectfilekinds.h"
#include "editor/settings/qlanguagemanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"
#include "editor/settings/qkitsavefile.h"

// The optional pieces the program plugs in. Each hook is tested before it is called, so an unset
// one merely leaves its feature out.
static QInterfaceParts installedParts;
static QString programFolderPath;
// Set at the start of the constructor and cleared at the end of the destructor; the static
// functions below go through it.
static QInterface *theInterface = nullptr;

// Has to run before the interface is constructed, because the constructor calls the dialog
// factories; later calls reach only the hooks that are read afterwards.
void QInterface::setParts(const QInterfaceParts &parts) {
    installedParts = parts;
}

const QInterfaceParts &QInterface::parts() {
    return installedParts;
}

void QInterface::setProgramFolder(const QString &folder) {
    programFolderPath = folder;
}

// The fallback asks Qt for the executable's folder, which needs an application object to exist.
QString QInterface::programFolder() {
    return programFolderPath.isEmpty() ? QCoreApplication::applicationDirPath() : programFolderPath;
}

QInterface *QInterface::instance() {
    return theInterface;
}

static int interfaceProjectCount() {
    return theInterface ? theInterface->projectCount() : 0;
}

static QProject *interfaceProject(int index) {
    return theInterface ? theInterface->project(index) : nullptr;
}

// Plain functions that look the interface up at each call, so the table can be used before the
// interface exists and after it is gone: the count is then 0 and the project null.
OpenProjects openProjects = {.count = interfaceProjectCount, .project = interfaceProject};

// Without an interface the text comes from a default-constructed unit made for this one call.
QString QInterface::uiText(unsigned id) {
    if (theInterface) return theInterface->interfaceActions.texts.text(id);
    return QTranslationUnit().text(id);
}

QInterface::QInterface(QMainWindow *mainWindow, QDockWidget *dock, QListView *view)
    : QObject(nullptr), taskbar(mainWindow), interfaceActions(mainWindow), actionDock(dock), actionView(view),
      mainWindow(mainWindow), editorGroup(mainWindow) {
    // Comes first so that anything built below can already reach the interface through instance()
    // and uiText().
    theInterface = this;
    // the editors registered with the window are named by the kinds they edit
    registerKitFileKinds();

    auto *central = new QVBoxLayout(mainWindow->centralWidget());
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);

    quickFind = new QQuickFind(mainWindow);
    quickFind->hide();
    if (installedParts.findDialog) findDialog = installedParts.findDialog(mainWindow);
    if (installedParts.calculator) calculator = installedParts.calculator(mainWindow);
    if (installedParts.clipboardDialog) clipboardDialog = installedParts.clipboardDialog(mainWindow);
    if (installedParts.errorDialog) errorDialog = installedParts.errorDialog(mainWindow);

    // The order counts: setupProjectTabs places quickFind and both side panels in its layouts, so
    // they have to exist by then.
    createStatusBar();
    buildMenus();
    buildActionControls();
    createToolBars(central);
    createSidePanels();
    setupProjectTabs(central);

    connect(&editorGroup, SIGNAL(triggered(QAction *)), this, SLOT(editorSwitch(QAction *)));
    connect(statusIcon, SIGNAL(clicked()), this, SLOT(fileCheck()));
    // These connections are matched by signature text at run time. A dialog whose signal is
    // spelled differently still compiles, and Qt only prints a warning.
    if (clipboardDialog)
        connect(clipboardDialog, SIGNAL(execAction(QClipboardAction)), this,
                SLOT(execAction(QClipboardAction)));
    if (errorDialog)
        connect(errorDialog, SIGNAL(navigateTo(QProjectFileType, int, int, int)), this,
                SLOT(navigateTo(QProjectFileType, int, int, int)));
    connect(&taskbar, SIGNAL(onInitialize()), this, SLOT(win7Init()));
    connect(&taskbar, SIGNAL(onTabClick(int)), this, SLOT(projTabClick(int)));
    connect(&taskbar, SIGNAL(onTabClose(int)), this, SLOT(projTabsClosed(int)));
    connect(&taskbar, SIGNAL(onTabHover(int)), this, SLOT(projTabActivate(int)));
    connect(&taskbar, SIGNAL(getTabImage(int, QSize, bool)), this, SLOT(win7Thumb(int, QSize, bool)));
    taskbar.registerMessage();

    if (actionView) {
        actionView->setModel(interfaceActions.contextList());
        connect(actionView, SIGNAL(clicked(QModelIndex)), this, SLOT(actionChanged(QModelIndex)));
    }
    // Paired with the setHost(nullptr) in the destructor.
    if (QPresetManager::instance()) QPresetManager::instance()->setHost(this);
}

QInterface::~QInterface() {
    // Nothing may still show a document once the projects go: leave the current
    // editor and hand every registered object the null project first.
    if (currentEditor != QProjectFileType::None) switchEditor(QProjectFileType::None);
    for (QInterfaceWorkspace *w : workspaces) {
        w->deactivate();
        w->setProject(nullptr);
    }
    for (QInterfaceEditor *e : editors) {
        e->deactivate();
        e->setProject(nullptr);
    }
    for (QInterfaceExtraEditor *e : extraEditors) {
        e->deactivate();
        e->setProject(nullptr);
    }
    // project() returns this pointer for an index out of range; cleared here, it cannot hand out a
    // project that is being deleted below.
    currentProject = nullptr;

    // Each project leaves the list before its destructor runs, so code called from there no longer
    // finds it by index.
    while (!projects.isEmpty())
        delete projects.takeFirst();
    qDeleteAll(extraEditors);
    extraEditors.clear();
    qDeleteAll(editors);
    editors.clear();
    qDeleteAll(workspaces);
    workspaces.clear();
    qDeleteAll(toolBarContents);
    toolBarContents.clear();
    qDeleteAll(controlMap);
    controlMap.clear();

    // Runs while the toolbars, the quick find bar and the dialogs still exist; they are deleted
    // just after.
    saveLayout();

    // Parts that were not installed are null, and deleting null does nothing. A widget deleted
    // here also leaves its parent's list of children, so the window does not delete it again.
    delete quickFind;
    delete findDialog;
    delete calculator;
    delete clipboardDialog;
    delete errorDialog;
    delete mainToolBar;
    delete extraToolBar;
    delete workspaceToolBar;
    delete history;

    // Left until the projects, editors and workspaces are gone.
    QTarkoSyntaxHierarchy::purgePools();
    QStreamCache::purgeFreeEntries();
    if (QPresetManager::instance()) QPresetManager::instance()->setHost(nullptr);
    // Leaves the pointer alone if another interface has taken it over meanwhile.
    if (theInterface == this) theInterface = nullptr;
}

// An index out of range, such as -1, means the current project, so a caller cannot recognise a bad
// index by a null result.
QProject *QInterface::project(int index) {
    if (index < 0 || index >= projects.size()) return currentProject;
    return projects.at(index);
}

void QInterface::setStatusText(int index, const QString &text) {
    if (index >= 0 && index < 4) statusLabels[index]->setText(text);
}

QString QInterface::statusText(int index) const {
    return index >= 0 && index < 4 ? statusLabels[index]->text() : QString();
}

// Indexes 0 to 3 are the text fields and 4 is the icon. The icon is reachable only here; the text
// functions ignore index 4.
QClickableLabel *QInterface::statusLabel(int index) const {
    if (index == 4) return statusIcon;
    return index >= 0 && index < 4 ? statusLabels[index] : nullptr;
}

// 0 is the main toolbar, 1 the extra one, and any other number the workspace toolbar.
QToolBar *QInterface::toolBar(int which) const {
    const QToolbarHolder *holder = which == 0 ? mainToolBar : which == 1 ? extraToolBar : workspaceToolBar;
    return holder ? holder->toolBar() : nullptr;
}

// An unknown name gives null.
QWidget *QInterface::panelPage(const QString &name, bool extra) {
    return extra ? rightPages.value(name) : leftPages.value(name);
}

void QInterface::createStatusBar() {
    statusBar = new QStatusBar(mainWindow);
    // Iterates by reference, so the loop fills the member array itself.
    for (auto &label : statusLabels) {
        label = new QClickableLabel(statusBar);
        statusBar->addWidget(label, 0);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A long text is cut rather than widening the window.
        label->setMinimumWidth(1);
    }
    statusIcon = new QClickableLabel(statusBar);
    statusBar->addWidget(statusIcon, 0);
    statusIcon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    statusIcon->setFixedSize(16, 16);
    // A picture of any size is drawn to fit the fixed 16 x 16 pixels.
    statusIcon->setScaledContents(true);
    mainWindow->setStatusBar(statusBar);
}

// Only creates the panels and their stacks; setupProjectTabs puts them to the left and right of
// the editor area.
void QInterface::createSidePanels() {
    leftPanel = new QPanelWidget(mainWindow);
    leftPanel->setPanelWidth(220);
    leftPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    leftStack = new QStackedLayout(leftPanel);
    rightPanel = new QPanelWidget(mainWindow);
    rightPanel->setPanelWidth(220);
    rightPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    rightStack = new QStackedLayout(rightPanel);
}

void QInterface::setupProjectTabs(QVBoxLayout *central) {
    workspaceStack = new QStackedLayout;
    projectTabs = new QTabBar(mainWindow);
    projectTabs->setExpanding(false);
    projectTabs->setMovable(true);
    projectTabs->setTabsClosable(true);
    projectTabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Connected while the bar is still empty. QTabBar reports currentChanged when it receives its
    // first tab, so the first project already passes through projTabsChanged.
    connect(projectTabs, SIGNAL(currentChanged(int)), this, SLOT(projTabsChanged(int)));
    connect(projectTabs, SIGNAL(tabMoved(int, int)), this, SLOT(projTabsMoved(int, int)));
    connect(projectTabs, SIGNAL(tabCloseRequested(int)), this, SLOT(projTabsClosed(int)));
    // Index 0 puts the tabs above whatever the column already holds.
    central->insertWidget(0, projectTabs);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stack was made without a parent; adding it here hands it to the column. The quick find
    // bar sits below it, between the two side panels.
    column->addLayout(workspaceStack);
    column->addWidget(quickFind);
    auto *row = new QHBoxLayout;
    row->addWidget(leftPanel);
    row->addLayout(column);
    row->addWidget(rightPanel);
    central->addLayout(row);
}

// Brings up the interface after construction. The order is layout, a first project, then the
// settings, so that the editor chosen by applyConfig has a project to show.
void QInterface::init() {
    restoreLayout();
    const QList<QAction *> switches = editorGroup.actions();
    if (!switches.isEmpty()) {
        // setChecked does not emit triggered, so editorSwitch does not run here. The type is only
        // noted, and the real switch happens in checkCurrentEditor at the end of applyConfig.
        switches.first()->setChecked(true);
        currentEditor = switchedType(switches.first());
    } else {
        switchEditor(QProjectFileType::None);
    }
    newProject(false);
    applyConfig();
    if (installedParts.toolScripts) installedParts.toolScripts(formToolsMenu);
    // Only the first instance opens the files handed over and watches for more.
    if (installedParts.firstInstance && installedParts.firstInstance()) {
        openPendingFiles();
        // The folder is watched too: a hand-off file made or replaced after
        // the start is watched from then on.
        const QString file = installedParts.handoffFile.isEmpty() ? QDir::tempPath() + "/open.pm3"
                                                                  : installedParts.handoffFile;
        handoffWatcher.addPath(QFileInfo(file).absolutePath());
        // QFileSystemWatcher cannot watch a path that does not exist, so without the file only its
        // folder is added for now.
        if (QFileInfo::exists(file)) handoffWatcher.addPath(file);
        connect(&handoffWatcher, SIGNAL(fileChanged(QString)), this, SLOT(fileChanged(QString)));
        connect(&handoffWatcher, SIGNAL(directoryChanged(QString)), this, SLOT(fileChanged(QString)));
    }
}

// Runs at start-up and again each time the options dialog calls back. Language and preset come
// first and the choice of editor last, after the main toolbar has been filled, because
// checkCurrentEditor consults that toolbar's list.
void QInterface::applyConfig() {
    QTarkoModel *settings = tarkoModel();
    if (QLanguageManager::instance())
        QLanguageManager::instance()->setLanguage(settings->settings["language"].toString());
    if (QPresetManager::instance())
        QPresetManager::instance()->apply(
            settings->settings["preset"].toString(), settings->settings["iconset"].toString(),
            settings->settings["stylesheet"].toString(), settings->settings["colorset"].toString());
    fillToolBar(mainToolBar, "main", false);
    quickFind->applyConfig();
    for (QInterfaceExtraEditor *e : extraEditors)
        e->applyConfig();
    for (QInterfaceEditor *e : editors)
        e->applyConfig();
    for (QInterfaceWorkspace *w : workspaces)
        w->applyConfig();
    checkCurrentEditor();
}

void QInterface::checkCurrentEditor() {
    // The switch below runs completely; the editor that was current is let go
    // first, or it would keep receiving the requests beside the new one.
    if (QInterfaceEditor *old = editors.value(currentEditor)) {
        // Both steps use the editor found under the old currentEditor value, so they come before
        // it is reset.
        unwireEditor(old);
        old->deactivate();
    }
    currentEditor = QProjectFileType::None;
    QAction *selected = editorGroup.checkedAction();
    const ToolBarList *main = toolBarContents.value("main");
    // The checked switch is kept only if it is visible and stands on the main toolbar. Otherwise
    // the first checkable action of the group is checked instead; if there is none, currentEditor
    // stays None.
    if (!selected || !selected->isVisible() || !main || !main->contains(selected)) {
        selected = nullptr;
        for (QAction *a : editorGroup.actions())
            if (a->isCheckable()) {
                a->setChecked(true);
                selected = a;
                break;
            }
    }
    // Checking an action emits no triggered signal, so the switch has to be made explicitly.
    if (selected) switchEditor(switchedType(selected));
}

void QInterface::retranslate() {
    QTranslationUnit *unit = &interfaceActions.texts;
    for (QInterfaceControl *c : controlMap)
        c->retranslate(unit);
    for (QInterfaceExtraEditor *e : extraEditors)
        e->retranslate(unit);
    for (QInterfaceEditor *e : editors)
        e->retranslate(unit);
    for (QInterfaceWorkspace *w : workspaces)
        w->retranslate(unit);
    unit->translateMenu(recentMenu, 42);
    if (history && installedParts.rebuildHistory) installedParts.rebuildHistory(history);
    interfaceActions.retranslate();
    quickFind->retranslate();
    // The dialogs are called by name through the meta-object. Only a slot, a signal or an
    // invokable method named retranslate without arguments is found; a dialog lacking one is
    // skipped.
    for (QWidget *w : {findDialog, calculator, clipboardDialog})
        if (w && w->metaObject()->indexOfMethod("retranslate()") >= 0)
            QMetaObject::invokeMethod(w, "retranslate");
    mainToolBar->toolBar()->setWindowTitle(tr("Main"));
    extraToolBar->toolBar()->setWindowTitle(tr("Extra"));
}

// Shown first, since a hidden bar cannot take the keyboard focus.
void QInterface::editFind() {
    quickFind->show();
    quickFind->focusFind();
}

void QInterface::toolsOptions() {
    // The callback holds a bare pointer to this object, so the options part must not call it after
    // the interface is gone.
    if (installedParts.options) installedParts.options(mainWindow, [this] { applyConfig(); });
}

void QInterface::helpAbout() {
    if (installedParts.about) installedParts.about(mainWindow);
}

// ---------------------------------------------------------------------------
// Project tabs.

void QInterface::projTabsMoved(int from, int to) {
    // A tab's index is also its project's index, so the list and the taskbar have to follow each
    // move. Moving tab 0 to 2 turns A, B, C into B, C, A in the list.
    if (from < 0 || from >= projects.size() || to < 0 || to >= projects.size()) return;
    projects.move(from, to);
    taskbar.moveTab(from, to);
}

// Answers a click on a taskbar preview. Only the minimized flag is cleared, so a maximized window
// comes back maximized.
void QInterface::projTabClick(int index) {
    mainWindow->setWindowState((mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    mainWindow->raise();
    mainWindow->activateWindow();
    if (projectTabs->currentIndex() != index) projectTabs->setCurrentIndex(index);
}

// Hovering over a preview switches the tab but leaves the window where it is, neither restored nor
// raised.
void QInterface::projTabActivate(int index) {
    if (projectTabs->currentIndex() != index) projectTabs->setCurrentIndex(index);
}

void QInterface::win7Init() {
    // The first project exists before the button does.
    taskbar.addTab(projectTabs->tabText(0), mainWindow->windowIcon(), QPixmap());
}

// A picture for projects without a portrait: a grey card with a question mark.
static QPixmap unknownPicture() {
    // The card below is drawn only when the resource cannot be read.
    const QPixmap resource = readKitPixmap(QStringLiteral(":/imgs/Imgs/unknown.png"));
    if (!resource.isNull()) return resource;
    QPixmap card(64, 64);
    card.fill(QColor(96, 96, 96));
    QPainter painter(&card);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(card.rect(), Qt::AlignCenter, "?");
    return card;
}

// Gives either a live picture of the whole window or the project's portrait, with the unknown
// picture for a project without sprites or without that sprite.
QPixmap QInterface::win7Thumb(int index, QSize size, bool live) {
    QPixmap picture;
    QProject *p = project(index);
    if (live) {
        picture = mainWindow->grab();
    } else {
        const int at = p && p->sprites() ? p->sprites()->find(0, 9000, 1) : -1;
        QSprite *portrait = at >= 0 ? p->sprites()->at(uint(at)) : nullptr;
        picture =
            portrait ? QPixmap::fromImage(portrait->image(QSpriteImagePalette::Default)) : unknownPicture();
    }
    // The proportions are kept, so the result may be smaller than asked for on one side: the 64 x
    // 64 card requested at 200 x 120 becomes 120 x 120.
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
}

#include "moc_qinterface.cpp"
