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
    // Null marks a separator. The recent row uses an empty string instead, because buildMenus
    // tests for null before it looks at the receiver. For the other rows this is the key that
    // findAction and controlledActions use, so a renamed row must be renamed there too.
    const char *name;
    quint32 textId;
    bool checkable;
    // A value from 0 to 4 is an index into the receivers array in buildMenus, so the two must keep
    // the same order.
    int receiver; // 0 the interface, 1 the main window, 2 the multi-line find window,
                  // 3 the calculator, 4 the clipboard container, -1 the recent submenu
    const char *slot;
};
const MenuRow separator = {.name = nullptr, .textId = 0, .checkable = false, .receiver = 0, .slot = nullptr};

// Rows appear in the menu in the order they have here. Exit goes to the main window's own close()
// rather than to a slot of the interface.
const MenuRow projectMenu[] = {
    {.name = "file_new", .textId = 0, .checkable = false, .receiver = 0, .slot = SLOT(fileNew())},
    {.name = "file_open", .textId = 1, .checkable = false, .receiver = 0, .slot = SLOT(fileOpen())},
    {.name = "", .textId = 42, .checkable = false, .receiver = -1, .slot = nullptr},
    {.name = "file_close", .textId = 2, .checkable = false, .receiver = 0, .slot = SLOT(fileClose())},
    {.name = "file_close_all", .textId = 3, .checkable = false, .receiver = 0, .slot = SLOT(fileCloseAll())},
    {.name = "file_close_others",
     .textId = 4,
     .checkable = false,
     .receiver = 0,
     .slot = SLOT(fileCloseAllCurr())},
    {.name = "file_save", .textId = 5, .checkable = false, .receiver = 0, .slot = SLOT(fileSave())},
    {.name = "file_saveas", .textId = 6, .checkable = false, .receiver = 0, .slot = SLOT(fileSaveAs())},
    separator,
    {.name = "file_backup", .textId = 7, .checkable = false, .receiver = 0, .slot = SLOT(fileBackup())},
    {.name = "file_load_backup",
     .textId = 8,
     .checkable = false,
     .receiver = 0,
     .slot = SLOT(fileLoadBackup())},
    separator,
    {.name = "file_check_errors", .textId = 9, .checkable = false, .receiver = 0, .slot = SLOT(fileCheck())},
    {.name = "file_run_tarko", .textId = 10, .checkable = false, .receiver = 0, .slot = SLOT(fileRunTarko())},
    separator,
    {.name = "file_exit", .textId = 11, .checkable = false, .receiver = 1, .slot = SLOT(close())},
};
// The undo, redo and clipboard rows name signals of the interface, so triggering the action emits
// that signal onward. SIGNAL and SLOT put different prefixes before the text, so swapping one for
// the other here would make the connection fail at run time.
const MenuRow editMenu[] = {
    {.name = "edit_undo", .textId = 12, .checkable = false, .receiver = 0, .slot = SIGNAL(editUndo())},
    {.name = "edit_redo", .textId = 13, .checkable = false, .receiver = 0, .slot = SIGNAL(editRedo())},
    separator,
    {.name = "edit_cut", .textId = 14, .checkable = false, .receiver = 0, .slot = SIGNAL(editCut())},
    {.name = "edit_copy", .textId = 15, .checkable = false, .receiver = 0, .slot = SIGNAL(editCopy())},
    {.name = "edit_paste", .textId = 16, .checkable = false, .receiver = 0, .slot = SIGNAL(editPaste())},
    separator,
    {.name = "edit_find_replace", .textId = 17, .checkable = false, .receiver = 0, .slot = SLOT(editFind())},
    {.name = "edit_find_replace_multi",
     .textId = 18,
     .checkable = false,
     .receiver = 2,
     .slot = SLOT(show())},
};
// The checkable rows name slots that take a bool and so receive the new checked state. The
// calculator and clipboard rows only show their window, and that is why they carry no check mark.
const MenuRow viewMenu[] = {
    {.name = "view_left_panel",
     .textId = 19,
     .checkable = true,
     .receiver = 0,
     .slot = SLOT(viewLeftPanel(bool))},
    {.name = "view_right_panel",
     .textId = 20,
     .checkable = true,
     .receiver = 0,
     .slot = SLOT(viewRightPanel(bool))},
    {.name = "view_organizer",
     .textId = 21,
     .checkable = true,
     .receiver = 0,
     .slot = SLOT(viewOrganizer(bool))},
    {.name = "view_actions", .textId = 22, .checkable = true, .receiver = 0, .slot = SLOT(viewActions(bool))},
    {.name = "view_calculator", .textId = 23, .checkable = false, .receiver = 3, .slot = SLOT(show())},
    {.name = "view_clipboard", .textId = 24, .checkable = false, .receiver = 4, .slot = SLOT(show())},
};
// This table fills the fourth menu, the one buildMenus also keeps as formToolsMenu.
const MenuRow toolsMenu[] = {
    {.name = "tools_options", .textId = 37, .checkable = false, .receiver = 0, .slot = SLOT(toolsOptions())},
    {.name = "tools_export_html",
     .textId = 38,
     .checkable = false,
     .receiver = 0,
     .slot = SLOT(toolsExpHtml())},
    {.name = "tools_script_editor",
     .textId = 39,
     .checkable = false,
     .receiver = 0,
     .slot = SLOT(toolsScript())},
};
const MenuRow helpMenu[] = {
    {.name = "ref_docs", .textId = 40, .checkable = false, .receiver = 0, .slot = SLOT(helpRefDocs())},
    {.name = "help_about", .textId = 41, .checkable = false, .receiver = 0, .slot = SLOT(helpAbout())},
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

// Turns the five row tables into actions and puts them in the window's menus. The find window,
// calculator and clipboard window have to exist before this runs, since their pointers are read
// here. It must also come before buildActionControls and restoreLayout, which use the actions made
// here.
void QInterface::buildMenus() {
    QMenuBar *bar = mainWindow->menuBar();
    // The form gives five menus; any that is missing is made here.
    while (bar->actions().size() < 5)
        bar->addMenu(QString());
    QMenu *menus[5];
    // The loop above guarantees at least five entries, so these indexes are valid. Entries beyond
    // the fifth are left as they are.
    for (int i = 0; i < 5; ++i)
        menus[i] = bar->actions().at(i)->menu();
    formToolsMenu = menus[3];

    // The tables differ in length and decay to plain pointers, so the row count has to travel with
    // each one.
    struct Table {
        const MenuRow *rows;
        int count;
    };
    // The position here selects the menu: table 0 fills menu 0, and so on. Moving a table also
    // means changing the index used for formToolsMenu.
    const Table tables[5] = {{.rows = projectMenu, .count = int(std::size(projectMenu))},
                             {.rows = editMenu, .count = int(std::size(editMenu))},
                             {.rows = viewMenu, .count = int(std::size(viewMenu))},
                             {.rows = toolsMenu, .count = int(std::size(toolsMenu))},
                             {.rows = helpMenu, .count = int(std::size(helpMenu))}};
    QObject *receivers[5] = {this, mainWindow, findDialog, calculator, clipboardDialog};
    for (int m = 0; m < 5; ++m) {
        for (int r = 0; r < tables[m].count; ++r) {
            const MenuRow &row = tables[m].rows[r];
            // This test has to come first: a separator row has receiver 0 and would otherwise be
            // made into an action with a null name.
            if (!row.name) {
                menus[m]->addSeparator();
            } else if (row.receiver < 0) {
                // Made in passing, at its row's place in the project menu. The history part below
                // needs this pointer, so it can only be set up after the loop.
                recentMenu = new QMenu(QString(), menus[m]);
                menus[m]->addMenu(recentMenu);
            } else {
                QObject *receiver = receivers[row.receiver];
                // When the receiver is null, the action is still created and listed but gets no
                // slot, so its menu entry and shortcut name stay in place.
                QAction *a = interfaceActions.createAction({7}, row.name, row.textId, row.checkable, receiver,
                                                           receiver ? row.slot : nullptr);
                menus[m]->addAction(a);
            }
        }
    }
    // These four are kept because the layout code reads and sets their check marks without testing
    // for null. The names must therefore match rows of viewMenu.
    viewLeftPanelAction = interfaceActions.findAction("view_left_panel");
    viewRightPanelAction = interfaceActions.findAction("view_right_panel");
    viewOrganizerAction = interfaceActions.findAction("view_organizer");
    viewActionsAction = interfaceActions.findAction("view_actions");

    // The history part is optional; without it history is not set here and the recent submenu gets
    // no entries from it. A chosen entry goes through openProject like any other path, and that
    // adds the path to the history again once the project has loaded.
    if (parts().history) {
        history = parts().history(recentMenu, programFolder() + "/history.xml");
        if (history) connect(history, SIGNAL(entryTriggered(QString)), this, SLOT(openProject(QString)));
    }
}

// Gives the side panels their controls: four editor commands created here, then actions that
// buildMenus has already made. Run before buildMenus, the lookup by name would not find those
// actions.
void QInterface::buildActionControls() {
    struct Command {
        const char *name;
        quint32 textId;
        const char *slot;
    };
    // Each name serves twice, as the key of the action and as the key of its control.
    const Command commands[] = {{.name = "editor_new", .textId = 49, .slot = SLOT(editorNew())},
                                {.name = "editor_open", .textId = 50, .slot = SLOT(editorOpen())},
                                {.name = "editor_save", .textId = 51, .slot = SLOT(editorSave())},
                                {.name = "editor_saveas", .textId = 52, .slot = SLOT(editorSaveAs())}};
    for (const Command &c : commands) {
        QAction *a = interfaceActions.createAction({7}, c.name, c.textId, false, this, c.slot);
        addControl(c.name, new QInterfaceControlAction(a));
    }
    for (const char *name : controlledActions)
        addControl(name, new QInterfaceControlAction(interfaceActions.findAction(name)));
}

// Runs the action behind a row of the action list. The row number is looked up in the context list
// at the moment of the call, so a row without an action, or one whose action is disabled, does
// nothing.
void QInterface::actionChanged(QModelIndex index) {
    if (!index.isValid()) return;
    QAction *a = interfaceActions.contextList()->actionAt(index.row());
    if (a && a->isEnabled()) a->trigger();
}

// Passes a clipboard command to the current editor. The lookup gives null when no editor is
// registered under the current type, and the command is then dropped.
void QInterface::execAction(QClipboardAction action) {
    QInterfaceEditor *e = editors.value(currentEditor);
    if (!e) return;
    // Whatever is neither cut nor copy is treated as paste, so a new value of QClipboardAction
    // would need its own branch.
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
    // A setting never saved reads as 0, which is no tool bar area, so it becomes the top. Other
    // numbers are the Qt flag values that saveLayout stores: 8, for example, is the bottom area.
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
    // The main window's layout does not shrink a tool bar below this size, so returning the full
    // size hint keeps all the buttons visible. Falling back to the base class value lets the bar
    // shrink and fold.
    QSize minimumSizeHint() const override {
        const QSize whole = sizeHint();
        const QScreen *s = screen();
        if (!s) return QToolBar::minimumSizeHint();
        // On a screen with 1920 usable pixels across, the limit is 1440: a horizontal bar 1400
        // wide is kept whole, one 1500 wide may fold.
        const QSize room = s->availableGeometry().size() * 3 / 4;
        // Only the length along the bar counts; its thickness is not compared.
        const bool fits =
            orientation() == Qt::Horizontal ? whole.width() <= room.width() : whole.height() <= room.height();
        return fits ? whole : QToolBar::minimumSizeHint();
    }
};

} // namespace

// Builds the main and extra bars and docks them as saveLayout recorded them, then places the
// workspace bar at the end of the given central layout.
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
    // A break only has meaning between bars that share an area. With the bars in different areas
    // the saved flag is ignored.
    const bool breakBetween = mainArea == extraArea && settings->settings["toolbar_break"].toBool();
    QToolBar *first = main, *second = extra;
    Qt::ToolBarArea firstArea = mainArea, secondArea = extraArea;
    // Bars in one area line up in the order they are added. The areas are swapped along with the
    // bars, so each bar keeps its own area and only the order changes. With nothing saved, the
    // flag is false and the extra bar is added first.
    if (!settings->settings["toolbar_first"].toBool()) {
        std::swap(first, second);
        std::swap(firstArea, secondArea);
    }
    mainWindow->addToolBar(firstArea, first);
    // The break goes after what the area already holds, so it has to be added between the two
    // bars.
    if (breakBetween) mainWindow->addToolBarBreak(firstArea);
    mainWindow->addToolBar(secondArea, second);

    // This bar is an ordinary widget in the central layout, not docked in the main window, so it
    // has no area or order to save.
    auto *workspaceBar = new QToolBar(mainWindow->centralWidget());
    workspaceBar->setFloatable(false);
    workspaceToolBar = new QToolbarHolder(workspaceBar);
    central->addWidget(workspaceBar, 0);
}

// The order must match toolWindowKeys, since callers use one index for both. The index is not
// checked and must be 0 to 2; the result may be null.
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
        // Only the position is stored, so the window opens at its preferred size. Placing it
        // before show() keeps it from appearing elsewhere first.
        w->setGeometry(QRect(QPoint(settings->settings[QString("%1_x").arg(key)].toInt(),
                                    settings->settings[QString("%1_y").arg(key)].toInt()),
                             w->sizeHint()));
        w->show();
    }
}

// Records which tool windows are open and where, then hides them. Because of the hiding, a second
// call would store all of them as closed.
void QInterface::saveToolWindows() {
    QTarkoModel *settings = tarkoModel();
    for (int i = 0; i < 3; ++i) {
        const QString key = toolWindowKeys[i];
        QWidget *w = toolWindow(i);
        const bool shown = w && w->isVisible();
        settings->settings[QString("show_%1").arg(key)] = shown;
        // A closed window keeps the position stored earlier; only its show flag is updated.
        if (!shown) continue;
        settings->settings[QString("%1_x").arg(key)] = w->geometry().x();
        settings->settings[QString("%1_y").arg(key)] = w->geometry().y();
        w->hide();
    }
}

// Applies the saved settings to the window, panels and tool windows. The menus, their view actions
// and the quick find bar must already exist.
void QInterface::restoreLayout() {
    QTarkoModel *settings = tarkoModel();
    // A shortcuts file that exists but cannot be read (its box has said why)
    // leaves the window with the shortcuts the editor ships with.
    const QString shortcuts = programFolder() + "/shortcuts.xml";
    // A missing shortcuts file is no error and loads nothing in its place; the shipped set is used
    // only when the file is there but fails to load.
    if (!interfaceActions.loadShortcuts(shortcuts) && QFileInfo::exists(shortcuts)) {
        // Registers the built-in resource before its path is used, which Qt needs when the
        // resource is linked from a static library.
        Q_INIT_RESOURCE(shippedshortcuts);
        interfaceActions.loadShortcuts(":/shipped/shortcuts.xml");
    }
    const int width = settings->settings["window_width"].toInt();
    const int height = settings->settings["window_height"].toInt();
    // With no saved size both values read as 0, and the window keeps the geometry it already has.
    if (width > 0 && height > 0)
        mainWindow->setGeometry(settings->settings["window_left"].toInt(),
                                settings->settings["window_top"].toInt(), width, height);
    // The number holds Qt's window state flags as saveLayout stored them; 2, for example, means
    // maximized.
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

// Copies the current layout into the settings and writes the history and shortcuts files. It has
// to run while the main window is still showing: isVisible() is false for a child of a hidden
// window, so the quick find bar would be stored as off.
void QInterface::saveLayout() {
    QTarkoModel *settings = tarkoModel();
    // The settings files are written by the one pm3 that owns them; a save
    // that fails is told when the window has closed, with the others.
    if (QSettingsFiles::mayWrite()) {
        QString error;
        // A failed history save is noted and does not stop the shortcuts from being saved.
        if (history && parts().saveHistory && !parts().saveHistory(history, &error))
            QSettingsFiles::noteFailedSave(error);
        if (!interfaceActions.saveShortcuts(programFolder() + "/shortcuts.xml", &error))
            QSettingsFiles::noteFailedSave(error);
    }
    settings->settings["show_quicksearch"] = quickFind->isVisible();
    settings->settings["show_left_panel"] = viewLeftPanelAction->isChecked();
    settings->settings["show_right_panel"] = viewRightPanelAction->isChecked();
    // Both geometry() and setGeometry() leave out the window frame, so saving and restoring does
    // not shift the window by the size of its title bar.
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
    // The bar that is higher up comes first, and on the same row the one further left. With main
    // at (0, 24) and extra at (300, 24) the rows are equal and 0 < 300, so main is first.
    const bool mainFirst = mp.y() < ep.y() || (mp.y() == ep.y() && mp.x() < ep.x());
    // Qt reports a break as standing before a given bar, so the question is put to the second of
    // the two.
    settings->settings["toolbar_break"] = mainWindow->toolBarBreak(mainFirst ? extra : main);
    settings->settings["toolbar_first"] = mainFirst;
    saveToolWindows();
}

// The panel stays hidden while the editor group has no actions, even when the check mark is on.
// The saved setting follows the check mark, not the panel, so the user's choice survives that.
void QInterface::viewLeftPanel(bool on) {
    leftPanel->setVisible(on && !editorGroup.actions().isEmpty());
}

void QInterface::viewRightPanel(bool on) {
    rightPanel->setVisible(on && !editorGroup.actions().isEmpty());
}

// The setting is stored here at once, as saveLayout does not write it. Switching to the editor
// that is already current comes after that.
void QInterface::viewOrganizer(bool on) {
    tarkoModel()->settings["show_organizer"] = on;
    switchEditor(currentEditor);
}

// Stored at once for the same reason as the organizer's setting. The dock may be absent, and then
// only the setting changes.
void QInterface::viewActions(bool on) {
    tarkoModel()->settings["show_action_list"] = on;
    if (actionDock) actionDock->setVisible(on);
}
