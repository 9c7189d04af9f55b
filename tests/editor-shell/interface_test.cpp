// The interface: start-up, the editor switch, menus, the saved layout, the
// project rebind and the teardown, over placeholder editors.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTabBar>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "editor/frame/qclickablelabel.h"
#include "editor/frame/qquickfind.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/interface_support.h"
#include "tests/editor-shell/shellactions.h"

namespace {

class InterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override { freshSettings(); }
    ScriptedPrompt prompt;
};

// The entries of a menu: action names, "-" for a separator, "recent" for the submenu.
QStringList menuEntries(QInterface &frame, QMenu *menu) {
    QStringList entries;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            entries << "-";
        else if (a->menu() == frame.recentFilesMenu())
            entries << "recent";
        else if (const QActionInfo *info = QActionInfo::of(a))
            entries << info->name;
        else
            entries << "?";
    }
    return entries;
}

void click(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

} // namespace

TEST_F(InterfaceTest, StartGivesOneEmptyProjectWithTheDefinitionsEditor) {
    TestWindow w;
    w.frame->init();
    ASSERT_EQ(w.frame->projectCount(), 1);
    EXPECT_EQ(w.frame->tabs()->count(), 1);
    EXPECT_EQ(w.frame->tabs()->tabText(0), QStringLiteral("Project 1"));
    EXPECT_EQ(w.frame->project(), w.frame->current());
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::DefFile);
    EXPECT_EQ(w.frame->currentWorkspaceType(), QWorkspaceType::Text);
    EXPECT_TRUE(w.set->editors[0]->isActive());
    EXPECT_TRUE(w.set->text->isActive());
    EXPECT_FALSE(w.set->graphic->isActive());
    EXPECT_TRUE(w.frame->editorAction(QProjectFileType::DefFile)->isChecked());
    // The definitions editor shows the new project's definition document.
    EXPECT_EQ(w.set->text->editor->document(), w.frame->current()->definitions()->document());
    // Every registered object was handed the project.
    EXPECT_EQ(w.set->text->project, w.frame->current());
    EXPECT_EQ(w.set->plain(5)->project, w.frame->current());
    EXPECT_EQ(w.set->extras[2]->project, w.frame->current());
    // An index outside the tabs gives the current project.
    for (int index : {-1, 1, 7})
        EXPECT_EQ(w.frame->project(index), w.frame->current()) << index;
}

TEST_F(InterfaceTest, MenusHoldTheirActionsInOrder) {
    TestWindow w;
    const QList<QAction *> menus = w.window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 5);
    const QStringList expected[5] = {
        {"file_new", "file_open", "recent", "file_close", "file_close_all", "file_close_others", "file_save",
         "file_saveas", "-", "file_backup", "file_load_backup", "-", "file_check_errors", "file_run_tarko",
         "-", "file_exit"},
        {"edit_undo", "edit_redo", "-", "edit_cut", "edit_copy", "edit_paste", "-", "edit_find_replace",
         "edit_find_replace_multi"},
        {"view_left_panel", "view_right_panel", "view_organizer", "view_actions", "view_calculator",
         "view_clipboard"},
        {"tools_options", "tools_export_html", "tools_script_editor"},
        {"ref_docs", "help_about"},
    };
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(menuEntries(*w.frame, menus[m]->menu()), expected[m]);
    }

    // The manager's list: the menus' actions and the four editor commands in
    // the order of the shortcut table, then the editors' switches.
    QActionManager *manager = w.frame->actions();
    int row = 0;
    for (const ShellAction &a : shellActions()) {
        if (!manager->findAction(a.name)) continue; // a workspace's own command
        ASSERT_LT(row, manager->rowCount());
        const QActionInfo *info = QActionInfo::of(manager->actionAt(row));
        EXPECT_EQ(info->name, QString::fromLatin1(a.name)) << row;
        EXPECT_EQ(info->textId, a.textId) << a.name;
        EXPECT_EQ(manager->actionAt(row)->isCheckable(), a.checkable) << a.name;
        ++row;
    }
    EXPECT_EQ(row, manager->rowCount());
    // The side-panel controls over the interface's own actions: the first 17
    // of the shell's (the workspaces' follow).
    for (const ShellControl &c : shellControls().mid(0, 17)) {
        QInterfaceControl *control = w.frame->control(QString::fromLatin1(c.key));
        ASSERT_NE(control, nullptr) << c.key;
        EXPECT_EQ(static_cast<QInterfaceControlAction *>(control)->action, w.action(c.action)) << c.key;
    }

    // The recent submenu reads its title once the interface is retranslated.
    w.frame->retranslate();
    EXPECT_EQ(w.frame->recentFilesMenu()->title(), QStringLiteral("Open recent"));
    EXPECT_EQ(w.action("file_new")->text(), QStringLiteral("New"));
}

// One switch from the definitions editor: which workspace is current after
// it, which one was deactivated, where the status field's clicks go, and the
// panels with both view actions on.
struct SwitchCase {
    QProjectFileType to;
    QWorkspaceType workspace;
    bool textDeactivated;
    bool leftShown;
    bool rightShown;
    QExtraEditorType extraEditor;
};

TEST_F(InterfaceTest, SwitchMatrixFromTheDefinitionsEditor) {
    const SwitchCase cases[] = {
        // again: reactivated, panels as before
        {QProjectFileType::DefFile, QWorkspaceType::Text, false, true, false, QExtraEditorType::None},
        // sprites: graphic workspace, palettes on the right
        {QProjectFileType::SffFile, QWorkspaceType::Graphic, true, true, true, QExtraEditorType::Palettes},
        // animations in text mode
        {QProjectFileType::AirFile, QWorkspaceType::Text, false, true, false, QExtraEditorType::None},
        // commands: the organizer on the right
        {QProjectFileType::CmdFile, QWorkspaceType::Text, false, true, true, QExtraEditorType::Organizer},
        // states: no right panel (flags 11)
        {QProjectFileType::StateFile, QWorkspaceType::Text, false, true, false, QExtraEditorType::None},
        {QProjectFileType::SndFile, QWorkspaceType::Graphic, true, true, true, QExtraEditorType::Palettes},
    };
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(int(c.to));
        freshSettings();
        tarkoModel()->settings["show_left_panel"] = true;
        tarkoModel()->settings["show_right_panel"] = true;
        TestWindow w;
        w.frame->init();
        w.window->show();
        ASSERT_EQ(w.frame->currentEditorType(), QProjectFileType::DefFile);
        frameLog().clear();
        w.frame->switchEditor(c.to);
        EXPECT_EQ(w.frame->currentEditorType(), c.to);
        EXPECT_EQ(w.frame->currentWorkspaceType(), c.workspace);
        EXPECT_EQ(frameLog().contains("text.deactivate"), c.textDeactivated);
        EXPECT_TRUE(frameLog().contains(c.workspace == QWorkspaceType::Graphic ? "animsprites.activate"
                                                                               : "text.activate"));
        EXPECT_TRUE(w.set->editors[int(c.to)]->isActive());
        for (int t = 0; t < 6; ++t)
            if (t != int(c.to)) {
                EXPECT_FALSE(w.set->editors[t]->isActive()) << t;
            }
        EXPECT_TRUE(w.frame->editorAction(c.to)->isChecked());
        EXPECT_EQ(w.frame->currentExtraEditorType(), c.extraEditor);
        EXPECT_EQ(w.frame->panel(false)->isVisible(), c.leftShown);
        EXPECT_EQ(w.frame->panel(true)->isVisible(), c.rightShown);

        // Status field 2 reaches the current workspace only.
        click(w.frame->statusLabel(2));
        EXPECT_EQ(w.set->text->statusClicks, c.workspace == QWorkspaceType::Text ? 1 : 0);
        EXPECT_EQ(w.set->graphic->statusClicks, c.workspace == QWorkspaceType::Graphic ? 1 : 0);
        // The action-list panel lists the current editor's context.
        EXPECT_EQ(w.frame->actions()->currentContext(), int(c.to));
    }
}

TEST_F(InterfaceTest, RequestsReachTheCurrentEditorExactlyOnce) {
    TestWindow w;
    w.frame->init();
    // Back and forth, and to the same editor again, before any request.
    for (int type : {1, 5, 1, 1, 0, 1})
        w.frame->switchEditor(QProjectFileType(type));
    PlaceholderEditor *sprites = w.set->plain(1), *sounds = w.set->plain(5);

    struct Request {
        const char *action;
        int EditorCalls::*counter;
    };
    const Request requests[] = {{"edit_undo", &EditorCalls::undo},
                                {"edit_redo", &EditorCalls::redo},
                                {"edit_cut", &EditorCalls::cut},
                                {"edit_copy", &EditorCalls::copy},
                                {"edit_paste", &EditorCalls::paste}};
    for (const Request &r : requests) {
        SCOPED_TRACE(r.action);
        w.action(r.action)->trigger();
        EXPECT_EQ(sprites->calls.*r.counter, 1);
        EXPECT_EQ(sounds->calls.*r.counter, 0);
    }
    w.frame->findBar()->findField()->setText("x");
    click(w.frame->findBar()->findPushButton());
    click(w.frame->findBar()->replacePushButton());
    EXPECT_EQ(sprites->calls.find, 1);
    EXPECT_EQ(sprites->calls.replace, 1);

    // After a project rebind the current editor is wired once again.
    w.frame->rebindProject();
    w.frame->switchEditor(QProjectFileType::SndFile);
    w.action("edit_undo")->trigger();
    EXPECT_EQ(sprites->calls.undo, 1);
    EXPECT_EQ(sounds->calls.undo, 1);

    // The editor commands and the clipboard requests go to the current editor.
    w.frame->editorSave();
    w.frame->editorNew();
    EXPECT_EQ(sounds->calls.save, 1);
    EXPECT_EQ(sounds->calls.clear, 1);
    EXPECT_EQ(sprites->calls.save, 0);
}

TEST_F(InterfaceTest, PanelsAndToolBarsFollowTheFlagsAndViewActions) {
    TestWindow w;
    w.frame->init();
    w.window->show();
    // Contents for the extra bar and the text workspace's list.
    QAction *extraA = w.action("edit_undo"), *extraB = w.action("edit_redo"), *textA = w.action("edit_cut");
    w.frame->toolBarList("extra")->actions = {extraA, nullptr, extraB};
    w.frame->toolBarList("text")->actions = {textA};
    w.frame->toolBarList("sprites")->actions = {w.action("edit_copy")};

    w.action("view_left_panel")->setChecked(false);
    w.action("view_right_panel")->setChecked(true);
    for (int type : {1, 0, 3}) {
        SCOPED_TRACE(type);
        w.frame->switchEditor(QProjectFileType(type));
        EXPECT_FALSE(w.frame->panel(false)->isVisible());
    }
    // Commands (text workspace): the extra actions, then the workspace's.
    QList<QAction *> shown = w.frame->toolBar(1)->actions();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], extraA);
    EXPECT_TRUE(shown[1]->isSeparator());
    EXPECT_EQ(shown[2], extraB);
    EXPECT_EQ(shown[3], textA);
    EXPECT_TRUE(w.frame->toolBar(1)->isVisible());
    // The workspace bar shows the editor's own list; the commands editor has none.
    EXPECT_FALSE(w.frame->toolBar(2)->isVisible());
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_EQ(w.frame->toolBar(2)->actions(), QList<QAction *>{w.action("edit_copy")});
    EXPECT_TRUE(w.frame->toolBar(2)->isVisible());

    // Definitions (flags 3) never show the right panel, even with its view on.
    w.action("view_left_panel")->setChecked(true);
    w.frame->switchEditor(QProjectFileType::DefFile);
    EXPECT_TRUE(w.frame->panel(false)->isVisible());
    EXPECT_FALSE(w.frame->panel(true)->isVisible());

    // Both lists empty: the extra bar is hidden.
    w.frame->toolBarList("extra")->actions.clear();
    w.frame->toolBarList("text")->actions.clear();
    w.frame->switchEditor(QProjectFileType::CmdFile);
    EXPECT_FALSE(w.frame->toolBar(1)->isVisible());
    // No editor: nothing current, both bars and panels hidden.
    w.frame->switchEditor(QProjectFileType::None);
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::None);
    EXPECT_EQ(w.frame->currentWorkspaceType(), QWorkspaceType::None);
    EXPECT_EQ(w.frame->currentExtraEditorType(), QExtraEditorType::None);
    EXPECT_FALSE(w.frame->toolBar(1)->isVisible());
    EXPECT_FALSE(w.frame->toolBar(2)->isVisible());
    EXPECT_FALSE(w.frame->panel(false)->isVisible());
    // A clipboard request or an editor command without an editor does nothing.
    w.frame->editorSave();
    EXPECT_EQ(w.set->plain(1)->calls.save + w.set->plain(5)->calls.save, 0);
}

TEST_F(InterfaceTest, ExtraEditorsAndTitles) {
    tarkoModel()->settings["show_left_panel"] = true;
    tarkoModel()->settings["show_right_panel"] = true;
    TestWindow w;
    w.frame->init();
    w.window->show();
    w.frame->switchEditor(QProjectFileType::SffFile);
    EXPECT_EQ(w.frame->panel(false)->panelTitle(), QStringLiteral("Sprites"));
    EXPECT_EQ(w.frame->panel(true)->panelTitle(), QStringLiteral("Palettes"));
    w.set->plain(1)->modified = true;
    w.frame->updateEditorName();
    EXPECT_EQ(w.frame->panel(false)->panelTitle(), QStringLiteral("Sprites*"));
    w.set->plain(1)->modified = false;
    w.frame->updateEditorName();
    EXPECT_EQ(w.frame->panel(false)->panelTitle(), QStringLiteral("Sprites"));

    // Asking for the shown extra editor again only activates it again.
    frameLog().clear();
    w.frame->switchExtraEditor(QExtraEditorType::Palettes);
    EXPECT_EQ(frameLog(), QStringList{"palettes.activate(1)"});
    // 3 hides the right panel and deactivates the shown one.
    w.frame->switchExtraEditor(QExtraEditorType::None);
    EXPECT_FALSE(w.frame->panel(true)->isVisible());
    EXPECT_FALSE(w.set->extras[1]->isActive());
    EXPECT_EQ(w.frame->currentExtraEditorType(), QExtraEditorType::None);
}

TEST_F(InterfaceTest, RebindHandsTheProjectOverInOrder) {
    TestWindow w;
    w.frame->init();
    frameLog().clear();
    w.frame->rebindProject();
    QStringList expected = {"text.deactivate", "text.setProject", "animsprites.deactivate",
                            "animsprites.setProject"};
    for (const char *key : {"definitions", "sprites", "animations", "commands", "states", "sounds"})
        expected << QStringLiteral("%1.deactivate").arg(key) << QStringLiteral("%1.setProject").arg(key)
                 << QStringLiteral("%1.activate(0)").arg(key);
    for (const char *key : {"organizer", "palettes", "thumbnails"})
        expected << QStringLiteral("%1.deactivate").arg(key) << QStringLiteral("%1.setProject").arg(key)
                 << QStringLiteral("%1.activate(0)").arg(key);
    ASSERT_GE(frameLog().size(), expected.size());
    EXPECT_EQ(frameLog().mid(0, expected.size()), expected);
    // Then the type check makes the definitions editor current afresh.
    EXPECT_TRUE(frameLog().mid(expected.size()).contains("definitions.activate(1)"));
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::DefFile);

    // A project type hides the editors it has no use for, and a hidden
    // current editor gives way to the first visible one.
    w.frame->switchEditor(QProjectFileType::CmdFile);
    w.frame->current()->setType(QProjectType::Stage);
    emit w.frame->current()->definitions()->typeChanged(w.frame->current());
    EXPECT_FALSE(w.frame->editorAction(QProjectFileType::CmdFile)->isVisible());
    EXPECT_FALSE(w.frame->editorAction(QProjectFileType::SndFile)->isVisible());
    EXPECT_TRUE(w.frame->editorAction(QProjectFileType::AirFile)->isVisible());
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::DefFile);
}

TEST_F(InterfaceTest, ProjectsTakeTabsNamedByTheirCounterAndDefinition) {
    TestWindow w;
    w.frame->init();
    w.frame->newProject();
    w.frame->newProject();
    ASSERT_EQ(w.frame->projectCount(), 3);
    // Numbered by one counter for the whole run.
    const int first = w.frame->tabs()->tabText(0).section(' ', 1).toInt();
    EXPECT_GE(first, 1);
    EXPECT_EQ(w.frame->tabs()->tabText(2), QStringLiteral("Project %1").arg(first + 2));
    // The last new project is current and every editor has it.
    EXPECT_EQ(w.frame->tabs()->currentIndex(), 2);
    EXPECT_EQ(w.frame->current(), w.frame->project(2));
    EXPECT_EQ(w.set->plain(1)->project, w.frame->project(2));
    EXPECT_EQ(w.set->text->editor->document(), w.frame->project(2)->definitions()->document());

    // The definition names the project; an empty name keeps the title.
    QProject *second = w.frame->project(1);
    emit second->definitions()->nameChanged(second, QStringLiteral("Kit"));
    EXPECT_EQ(w.frame->tabs()->tabText(1), QStringLiteral("Kit"));
    emit second->definitions()->nameChanged(second, QString());
    EXPECT_EQ(w.frame->tabs()->tabText(1), QStringLiteral("Kit"));

    // Another tab made current hands its project over.
    w.frame->tabs()->setCurrentIndex(1);
    EXPECT_EQ(w.frame->current(), second);
    EXPECT_EQ(w.set->extras[0]->project, second);
    // Moving tabs keeps the projects in tab order.
    w.frame->tabs()->moveTab(1, 0);
    EXPECT_EQ(w.frame->project(0), second);
    EXPECT_EQ(w.frame->tabs()->tabText(0), QStringLiteral("Kit"));
}

// The views and editors still hold the project when the interface goes; the
// teardown hands them the null project before it deletes the projects (each
// placeholder reads its project as it is deleted).
TEST_F(InterfaceTest, TeardownReleasesTheProjectBeforeDeletingIt) {
    for (int type : {0, 1, 3}) {
        SCOPED_TRACE(type);
        freshSettings();
        TestWindow w;
        w.frame->init();
        w.frame->switchEditor(QProjectFileType(type));
        w.frame->newProject();
        ASSERT_EQ(w.frame->projectCount(), 2);
        frameLog().clear();
        w.destroyInterface();
        EXPECT_FALSE(frameLog().join(" ").contains("touch"));
        EXPECT_TRUE(frameLog().contains("definitions.setProject"));
    }
}

TEST_F(InterfaceTest, LayoutSurvivesARestart) {
    QRect geometry;
    {
        TestWindow w;
        // Both tool bars hold something, so both stand in the window.
        w.frame->toolBarList("main")->actions = {w.action("file_new")};
        w.frame->toolBarList("extra")->actions = {w.action("edit_undo")};
        w.frame->init();
        w.window->show();
        w.window->setGeometry(120, 90, 1000, 640);
        geometry = w.window->geometry();
        w.action("view_left_panel")->setChecked(true);
        w.action("view_right_panel")->setChecked(false);
        w.action("view_actions")->setChecked(true);
        w.frame->editFind();
        // The extra tool bar on the bottom.
        w.window->addToolBar(Qt::BottomToolBarArea, w.frame->toolBar(1));
        QApplication::processEvents();
        ASSERT_LT(w.frame->toolBar(0)->pos().y(), w.frame->toolBar(1)->pos().y());
    }
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    EXPECT_EQ(QRect(s["window_left"].toInt(), s["window_top"].toInt(), s["window_width"].toInt(),
                    s["window_height"].toInt()),
              geometry);
    EXPECT_TRUE(s["show_left_panel"].toBool());
    EXPECT_FALSE(s["show_right_panel"].toBool());
    EXPECT_TRUE(s["show_action_list"].toBool());
    EXPECT_TRUE(s["show_quicksearch"].toBool());
    EXPECT_EQ(s["extra_toolbar"].toInt(), int(Qt::BottomToolBarArea));
    EXPECT_EQ(s["main_toolbar"].toInt(), int(Qt::TopToolBarArea));
    EXPECT_TRUE(s["toolbar_first"].toBool());
    EXPECT_TRUE(QFile::exists("shortcuts.xml"));

    frameLog().clear();
    TestWindow w;
    w.frame->init();
    w.window->show();
    EXPECT_EQ(w.window->geometry(), geometry);
    EXPECT_TRUE(w.action("view_left_panel")->isChecked());
    EXPECT_FALSE(w.action("view_right_panel")->isChecked());
    EXPECT_TRUE(w.action("view_actions")->isChecked());
    EXPECT_TRUE(w.frame->findBar()->isVisible());
    EXPECT_TRUE(w.dock->isVisible());
    EXPECT_EQ(w.window->toolBarArea(w.frame->toolBar(1)), Qt::BottomToolBarArea);
    EXPECT_EQ(w.window->toolBarArea(w.frame->toolBar(0)), Qt::TopToolBarArea);
    EXPECT_TRUE(w.frame->panel(false)->isVisible());
}

TEST_F(InterfaceTest, ToolBarOrderAndBreakAreRestored) {
    // Extra above main in one area, with a break between them.
    tarkoModel()->settings["toolbar_first"] = false;
    tarkoModel()->settings["toolbar_break"] = true;
    {
        TestWindow w;
        w.frame->init();
        w.frame->toolBarList("main")->actions = {w.action("file_new")};
        w.frame->toolBarList("extra")->actions = {w.action("edit_undo")};
        w.frame->toolBar(0)->addAction(w.action("file_new"));
        w.frame->toolBar(0)->show();
        w.frame->toolBar(1)->addAction(w.action("edit_undo"));
        w.frame->toolBar(1)->show();
        w.window->show();
        EXPECT_TRUE(w.window->toolBarBreak(w.frame->toolBar(0)));
        EXPECT_LT(w.frame->toolBar(1)->pos().y(), w.frame->toolBar(0)->pos().y());
    }
    EXPECT_FALSE(tarkoModel()->settings["toolbar_first"].toBool());
    EXPECT_TRUE(tarkoModel()->settings["toolbar_break"].toBool());
}

TEST_F(InterfaceTest, ViewTogglesAndTheFindCommand) {
    TestWindow w;
    w.frame->init();
    w.window->show();
    w.action("view_actions")->setChecked(true);
    EXPECT_TRUE(w.dock->isVisible());
    EXPECT_TRUE(tarkoModel()->settings["show_action_list"].toBool());
    w.action("view_actions")->setChecked(false);
    EXPECT_FALSE(w.dock->isVisible());

    frameLog().clear();
    w.action("view_organizer")->setChecked(true);
    EXPECT_TRUE(tarkoModel()->settings["show_organizer"].toBool());
    EXPECT_TRUE(frameLog().contains("definitions.activate(1)")); // switched again at once

    // The find command shows the bar with its text selected, also when it is shown.
    w.frame->findBar()->findField()->setText("needle");
    w.action("edit_find_replace")->trigger();
    EXPECT_TRUE(w.frame->findBar()->isVisible());
    EXPECT_EQ(w.frame->findBar()->findField()->selectedText(), QStringLiteral("needle"));
    w.frame->findBar()->findField()->deselect();
    w.frame->editFind();
    EXPECT_EQ(w.frame->findBar()->findField()->selectedText(), QStringLiteral("needle"));
    click(w.frame->findBar()->closeToolButton());
    EXPECT_FALSE(w.frame->findBar()->isVisible());
}

TEST(InterfaceWithoutEditors, PanelsStayHidden) {
    freshSettings();
    ScriptedPrompt prompt;
    QInterface::setProgramFolder(QDir::currentPath());
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto *frame = new QInterface(&window, nullptr, nullptr);
    frame->init();
    window.show();
    EXPECT_EQ(frame->currentEditorType(), QProjectFileType::None);
    frame->actions()->findAction("view_left_panel")->setChecked(true);
    frame->actions()->findAction("view_right_panel")->setChecked(true);
    EXPECT_FALSE(frame->panel(false)->isVisible());
    EXPECT_FALSE(frame->panel(true)->isVisible());
    EXPECT_EQ(window.menuBar()->actions().size(), 5);
    delete frame;
}
