// The interface's own actions and menus, the side-panel controls of those
// actions, and the saved layout of the window, its tool bars, panels and tool
// windows.
#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include "editor/frame/qinterface.h"
#include "editor/frame/qquickfind.h"
#include "editor/settings/qsettingsfiles.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"

namespace {
// One row of a menu: an action, a separator (null name) or the recent submenu.
struct MenuRow {
    const char *name;
    quint32 textId;
    bool checkable;
    int receiver; // 0 the interface, 1 the main window, 2 the multi-line find window,
                  // 3 the calculator, 4 the clipboard container, -1 the recent submenu
    const char *slot;
};
const MenuRow separator = {nullptr, 0, false, 0, nullptr};

const MenuRow projectMenu[] = {
    {"file_new", 0, false, 0, SLOT(fileNew())},
    {"file_open", 1, false, 0, SLOT(fileOpen())},
    {"", 42, false, -1, nullptr},
    {"file_close", 2, false, 0, SLOT(fileClose())},
    {"file_close_all", 3, false, 0, SLOT(fileCloseAll())},
    {"file_close_others", 4, false, 0, SLOT(fileCloseAllCurr())},
    {"file_save", 5, false, 0, SLOT(fileSave())},
    {"file_saveas", 6, false, 0, SLOT(fileSaveAs())},
    separator,
    {"file_backup", 7, false, 0, SLOT(fileBackup())},
    {"file_load_backup", 8, false, 0, SLOT(fileLoadBackup())},
    separator,
    {"file_check_errors", 9, false, 0, SLOT(fileCheck())},
    {"file_run_tarko", 10, false, 0, SLOT(fileRunTarko())},
    separator,
    {"file_exit", 11, false, 1, SLOT(close())},
};
const MenuRow editMenu[] = {
    {"edit_undo", 12, false, 0, SIGNAL(editUndo())},
    {"edit_redo", 13, false, 0, SIGNAL(editRedo())},
    separator,
    {"edit_cut", 14, false, 0, SIGNAL(editCut())},
    {"edit_copy", 15, false, 0, SIGNAL(editCopy())},
    {"edit_paste", 16, false, 0, SIGNAL(editPaste())},
    separator,
    {"edit_find_replace", 17, false, 0, SLOT(editFind())},
    {"edit_find_replace_multi", 18, false, 2, SLOT(show())},
};
const MenuRow viewMenu[] = {
    {"view_left_panel", 19, true, 0, SLOT(viewLeftPanel(bool))},
    {"view_right_panel", 20, true, 0, SLOT(viewRightPanel(bool))},
    {"view_organizer", 21, true, 0, SLOT(viewOrganizer(bool))},
    {"view_actions", 22, true, 0, SLOT(viewActions(bool))},
    {"view_calculator", 23, false, 3, SLOT(show())},
    {"view_clipboard", 24, false, 4, SLOT(show())},
};
const MenuRow toolsMenu[] = {
    {"tools_options", 37, false, 0, SLOT(toolsOptions())},
    {"tools_export_html", 38, false, 0, SLOT(toolsExpHtml())},
    {"tools_script_editor", 39, false, 0, SLOT(toolsScript())},
};
const MenuRow helpMenu[] = {
    {"ref_docs", 40, false, 0, SLOT(helpRefDocs())},
    {"help_about", 41, false, 0, SLOT(helpAbout())},
};

// The existing actions that get a side-panel control, after the four editor commands.
const char *const controlledActions[] = {"edit_undo",
                                         "edit_redo",
                                         "edit_cut",
                                         "edit_copy",
                                         "edit_paste",
                                         "edit_find_replace",
                                         "edit_find_replace_multi",
                                         "view_left_panel",
                                         "view_right_panel",
                                         "view_organizer",
                                         "view_actions",
                                         "view_calculator",
                                         "view_clipboard"};

// The tool windows in the order they are saved and restored.
const char *const toolWindowKeys[3] = {"find_multi", "clipboard", "calculator"};
} // namespace

void QInterface::buildMenus() {
    QMenuBar *bar = mainWindow->menuBar();
    // The form gives five menus; any that is missing is made here.
    while (bar->actions().size() < 5)
        bar->addMenu(QString());
    QMenu *menus[5];
    for (int i = 0; i < 5; ++i)
        menus[i] = bar->actions().at(i)->menu();
    formToolsMenu = menus[3];

    struct Table {
        const MenuRow *rows;
        int count;
    };
    const Table tables[5] = {{projectMenu, int(std::size(projectMenu))},
                             {editMenu, int(std::size(editMenu))},
                             {viewMenu, int(std::size(viewMenu))},
                             {toolsMenu, int(std::size(toolsMenu))},
                             {helpMenu, int(std::size(helpMenu))}};
    QObject *receivers[5] = {this, mainWindow, findDialog, calculator, clipboardDialog};
    for (int m = 0; m < 5; ++m) {
        for (int r = 0; r < tables[m].count; ++r) {
            const MenuRow &row = tables[m].rows[r];
            if (!row.name) {
                menus[m]->addSeparator();
            } else if (row.receiver < 0) {
                recentMenu = new QMenu(QString(), menus[m]);
                menus[m]->addMenu(recentMenu);
            } else {
                QObject *receiver = receivers[row.receiver];
                QAction *a = interfaceActions.createAction({7}, row.name, row.textId, row.checkable, receiver,
                                                           receiver ? row.slot : nullptr);
                menus[m]->addAction(a);
            }
        }
    }
    viewLeftPanelAction = interfaceActions.findAction("view_left_panel");
    viewRightPanelAction = interfaceActions.findAction("view_right_panel");
    viewOrganizerAction = interfaceActions.findAction("view_organizer");
    viewActionsAction = interfaceActions.findAction("view_actions");

    if (parts().history) {
        history = parts().history(recentMenu, programFolder() + "/history.xml");
        if (history) connect(history, SIGNAL(entryTriggered(QString)), this, SLOT(openProject(QString)));
    }
}

void QInterface::buildActionControls() {
    struct Command {
        const char *name;
        quint32 textId;
        const char *slot;
    };
    const Command commands[] = {{"editor_new", 49, SLOT(editorNew())},
                                {"editor_open", 50, SLOT(editorOpen())},
                                {"editor_save", 51, SLOT(editorSave())},
                                {"editor_saveas", 52, SLOT(editorSaveAs())}};
    for (const Command &c : commands) {
        QAction *a = interfaceActions.createAction({7}, c.name, c.textId, false, this, c.slot);
        addControl(c.name, new QInterfaceControlAction(a));
    }
    for (const char *name : controlledActions)
        addControl(name, new QInterfaceControlAction(interfaceActions.findAction(name)));
}

void QInterface::actionChanged(QModelIndex index) {
    if (!index.isValid()) return;
    QAction *a = interfaceActions.contextList()->actionAt(index.row());
    if (a && a->isEnabled()) a->trigger();
}

void QInterface::execAction(QClipboardAction action) {
    QInterfaceEditor *e = editors.value(currentEditor);
    if (!e) return;
    if (action == ClipboardCut)
        e->cut();
    else if (action == ClipboardCopy)
        e->copy();
    else
        e->paste();
}

// ---------------------------------------------------------------------------
// Layout.

static Qt::ToolBarArea toolBarArea(int stored) {
    return stored == 0 ? Qt::TopToolBarArea : Qt::ToolBarArea(stored);
}

namespace {

// The main tool bar (the project's commands, the editors and Run) keeps every
// button in sight: when a row is too short for both tool bars, the other one
// gives up its room and folds its last buttons behind its extension button.
// A main tool bar longer than three quarters of its screen folds its own last
// buttons too, so that the window always fits the screen.
class QWholeToolBar : public QToolBar {
  public:
    using QToolBar::QToolBar;
    QSize minimumSizeHint() const override {
        const QSize whole = sizeHint();
        const QScreen *s = screen();
        if (!s) return QToolBar::minimumSizeHint();
        const QSize room = s->availableGeometry().size() * 3 / 4;
        const bool fits =
            orientation() == Qt::Horizontal ? whole.width() <= room.width() : whole.height() <= room.height();
        return fits ? whole : QToolBar::minimumSizeHint();
    }
};

} // namespace

void QInterface::createToolBars(QVBoxLayout *central) {
    auto *main = new QWholeToolBar(tr("Main"), mainWindow);
    main->setFloatable(false);
    main->setObjectName("mainToolBar");
    mainToolBar = new QToolbarHolder(main);
    toolBarContents.insert("main", new ToolBarList);
    auto *extra = new QToolBar(tr("Extra"), mainWindow);
    extra->setFloatable(false);
    extra->setObjectName("extraToolBar");
    extraToolBar = new QToolbarHolder(extra);
    toolBarContents.insert("extra", new ToolBarList);

    QTarkoModel *settings = tarkoModel();
    const Qt::ToolBarArea mainArea = toolBarArea(settings->settings["main_toolbar"].toInt());
    const Qt::ToolBarArea extraArea = toolBarArea(settings->settings["extra_toolbar"].toInt());
    const bool breakBetween = mainArea == extraArea && settings->settings["toolbar_break"].toBool();
    QToolBar *first = main, *second = extra;
    Qt::ToolBarArea firstArea = mainArea, secondArea = extraArea;
    if (!settings->settings["toolbar_first"].toBool()) {
        std::swap(first, second);
        std::swap(firstArea, secondArea);
    }
    mainWindow->addToolBar(firstArea, first);
    if (breakBetween) mainWindow->addToolBarBreak(firstArea);
    mainWindow->addToolBar(secondArea, second);

    auto *workspaceBar = new QToolBar(mainWindow->centralWidget());
    workspaceBar->setFloatable(false);
    workspaceToolBar = new QToolbarHolder(workspaceBar);
    central->addWidget(workspaceBar, 0);
}

QWidget *QInterface::toolWindow(int i) const {
    QWidget *const windows[3] = {findDialog, clipboardDialog, calculator};
    return windows[i];
}

void QInterface::restoreToolWindows() {
    QTarkoModel *settings = tarkoModel();
    for (int i = 0; i < 3; ++i) {
        const QString key = toolWindowKeys[i];
        QWidget *w = toolWindow(i);
        if (!w || !settings->settings[QString("show_%1").arg(key)].toBool()) continue;
        w->setGeometry(QRect(QPoint(settings->settings[QString("%1_x").arg(key)].toInt(),
                                    settings->settings[QString("%1_y").arg(key)].toInt()),
                             w->sizeHint()));
        w->show();
    }
}

void QInterface::saveToolWindows() {
    QTarkoModel *settings = tarkoModel();
    for (int i = 0; i < 3; ++i) {
        const QString key = toolWindowKeys[i];
        QWidget *w = toolWindow(i);
        const bool shown = w && w->isVisible();
        settings->settings[QString("show_%1").arg(key)] = shown;
        if (!shown) continue;
        settings->settings[QString("%1_x").arg(key)] = w->geometry().x();
        settings->settings[QString("%1_y").arg(key)] = w->geometry().y();
        w->hide();
    }
}

void QInterface::restoreLayout() {
    QTarkoModel *settings = tarkoModel();
    // A shortcuts file that exists but cannot be read (its box has said why)
    // leaves the window with the shortcuts the editor ships with.
    const QString shortcuts = programFolder() + "/shortcuts.xml";
    if (!interfaceActions.loadShortcuts(shortcuts) && QFileInfo::exists(shortcuts)) {
        Q_INIT_RESOURCE(shippedshortcuts);
        interfaceActions.loadShortcuts(":/shipped/shortcuts.xml");
    }
    const int width = settings->settings["window_width"].toInt();
    const int height = settings->settings["window_height"].toInt();
    if (width > 0 && height > 0)
        mainWindow->setGeometry(settings->settings["window_left"].toInt(),
                                settings->settings["window_top"].toInt(), width, height);
    mainWindow->setWindowState(Qt::WindowStates(settings->settings["window_state"].toInt()));
    viewActionsAction->setChecked(settings->settings["show_action_list"].toBool());
    viewLeftPanelAction->setChecked(settings->settings["show_left_panel"].toBool());
    viewRightPanelAction->setChecked(settings->settings["show_right_panel"].toBool());
    viewOrganizerAction->setChecked(settings->settings["show_organizer"].toBool());
    quickFind->setVisible(settings->settings["show_quicksearch"].toBool());
    restoreToolWindows();
    if (!actionDock) return;
    actionDock->resize(settings->settings["action_list_width"].toInt(), 100);
    const int area = settings->settings["action_list_area"].toInt();
    mainWindow->addDockWidget(area == 0 ? Qt::RightDockWidgetArea : Qt::DockWidgetArea(area), actionDock);
}

void QInterface::saveLayout() {
    QTarkoModel *settings = tarkoModel();
    // The settings files are written by the one pm3 that owns them; a save
    // that fails is told when the window has closed, with the others.
    if (QSettingsFiles::mayWrite()) {
        QString error;
        if (history && parts().saveHistory && !parts().saveHistory(history, &error))
            QSettingsFiles::noteFailedSave(error);
        if (!interfaceActions.saveShortcuts(programFolder() + "/shortcuts.xml", &error))
            QSettingsFiles::noteFailedSave(error);
    }
    settings->settings["show_quicksearch"] = quickFind->isVisible();
    settings->settings["show_left_panel"] = viewLeftPanelAction->isChecked();
    settings->settings["show_right_panel"] = viewRightPanelAction->isChecked();
    const QRect g = mainWindow->geometry();
    settings->settings["window_left"] = g.x();
    settings->settings["window_top"] = g.y();
    settings->settings["window_width"] = g.width();
    settings->settings["window_height"] = g.height();
    settings->settings["window_state"] = int(mainWindow->windowState());
    QToolBar *main = mainToolBar->toolBar();
    QToolBar *extra = extraToolBar->toolBar();
    settings->settings["main_toolbar"] = uint(mainWindow->toolBarArea(main));
    settings->settings["extra_toolbar"] = uint(mainWindow->toolBarArea(extra));
    const QPoint mp = main->pos(), ep = extra->pos();
    const bool mainFirst = mp.y() < ep.y() || (mp.y() == ep.y() && mp.x() < ep.x());
    settings->settings["toolbar_break"] = mainWindow->toolBarBreak(mainFirst ? extra : main);
    settings->settings["toolbar_first"] = mainFirst;
    saveToolWindows();
}

void QInterface::viewLeftPanel(bool on) {
    leftPanel->setVisible(on && !editorGroup.actions().isEmpty());
}

void QInterface::viewRightPanel(bool on) {
    rightPanel->setVisible(on && !editorGroup.actions().isEmpty());
}

void QInterface::viewOrganizer(bool on) {
    tarkoModel()->settings["show_organizer"] = on;
    switchEditor(currentEditor);
}

void QInterface::viewActions(bool on) {
    tarkoModel()->settings["show_action_list"] = on;
    if (actionDock) actionDock->setVisible(on);
}
