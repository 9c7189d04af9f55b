// The interface with the tool windows the program supplies: the multi-line
// find window and the clipboard container reach the current editor, the menus
// show the windows, and their places survive a restart.
#include <gtest/gtest.h>

#include <QDialog>
#include <QListView>
#include <QSignalSpy>

#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/interface_support.h"

namespace {

class FakeFindWindow : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;
  signals:
    void find(QString text, QMap<QQuickFindOption, bool> options);
    void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all);
};

// Carries cut, copy and paste through one signal, with the action as its argument, so one
// connection serves all three requests.
class FakeClipboardWindow : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;
  signals:
    void execAction(QClipboardAction action);
};

class InterfacePartsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        freshSettings();
        QInterfaceParts parts;
        // The factory stores the window as well as returning it, which gives the test a pointer to
        // the very dialog the interface uses. The parent owns the dialog, and each further
        // interface overwrites the pointer with its own.
        parts.findDialog = [this](QWidget *parent) { return findWindow = new FakeFindWindow(parent); };
        parts.clipboardDialog = [this](QWidget *parent) {
            return clipboardWindow = new FakeClipboardWindow(parent);
        };
        parts.calculator = [this](QWidget *parent) { return calculator = new QDialog(parent); };
        QInterface::setParts(parts);
    }
    // The parts are set through the class, not through one interface, and their lambdas capture
    // this fixture. Empty parts must replace them before the fixture goes, or a later test would
    // call into a dead object.
    void TearDown() override { QInterface::setParts(QInterfaceParts()); }

    ScriptedPrompt prompt;
    FakeFindWindow *findWindow = nullptr;
    FakeClipboardWindow *clipboardWindow = nullptr;
    QDialog *calculator = nullptr;
};

} // namespace

TEST_F(InterfacePartsTest, FindWindowAndClipboardReachTheCurrentEditorOnly) {
    TestWindow w;
    w.frame->init();
    ASSERT_NE(findWindow, nullptr);
    // Sprites becomes current twice, so a switch that left old connections in place would deliver
    // each request below twice and give counts of 2.
    for (int type : {1, 5, 1})
        w.frame->switchEditor(QProjectFileType(type));
    PlaceholderEditor *sprites = w.set->plain(1), *sounds = w.set->plain(5);
    emit findWindow->find("a", {});
    emit findWindow->replace("a", "b", {}, true);
    EXPECT_EQ(sprites->calls.find, 1);
    EXPECT_EQ(sprites->calls.replace, 1);
    EXPECT_EQ(sounds->calls.find, 0);

    const QClipboardAction requests[3] = {ClipboardCut, ClipboardCopy, ClipboardPaste};
    for (QClipboardAction r : requests)
        emit clipboardWindow->execAction(r);
    EXPECT_EQ(sprites->calls.cut, 1);
    EXPECT_EQ(sprites->calls.copy, 1);
    EXPECT_EQ(sprites->calls.paste, 1);

    w.frame->switchEditor(QProjectFileType::SndFile);
    emit findWindow->find("a", {});
    // Still 1: leaving sprites has to cut its connection as well as make the one to sounds.
    EXPECT_EQ(sprites->calls.find, 1);
    EXPECT_EQ(sounds->calls.find, 1);

    // Without an editor a clipboard request changes nothing.
    w.frame->switchEditor(QProjectFileType::None);
    emit clipboardWindow->execAction(ClipboardPaste);
    EXPECT_EQ(sounds->calls.paste, 0);
    EXPECT_EQ(sprites->calls.paste, 1);
}

TEST_F(InterfacePartsTest, ToolWindowsKeepTheirPlaces) {
    {
        // The inner scope ends in the destructor of the window, so the settings read after it are
        // those left by a complete teardown.
        TestWindow w;
        w.frame->init();
        w.window->show();
        w.action("view_calculator")->trigger();
        EXPECT_TRUE(calculator->isVisible());
        calculator->move(50, 60);
        w.action("edit_find_replace_multi")->trigger();
        EXPECT_TRUE(findWindow->isVisible());
        findWindow->move(70, 80);
        // Hidden again before the teardown, so the stored flag must follow the state at the end:
        // false here, while the calculator, left open, gives true.
        findWindow->hide();
    }
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    EXPECT_TRUE(s["show_calculator"].toBool());
    EXPECT_FALSE(s["show_find_multi"].toBool());
    EXPECT_FALSE(s["show_clipboard"].toBool());
    // The restored position is compared with these stored values, not with 50 and 60, so an
    // adjustment by the window system does not matter.
    const int x = s["calculator_x"].toInt(), y = s["calculator_y"].toInt();
    s["find_multi_x"] = 11; // a place kept from an earlier run

    // The parts are still set, so init() runs the factories again, and calculator and findWindow
    // now point to the new dialogs.
    TestWindow w;
    w.frame->init();
    EXPECT_TRUE(calculator->isVisible());
    EXPECT_EQ(calculator->geometry().topLeft(), QPoint(x, y));
    EXPECT_FALSE(findWindow->isVisible());
    // Torn down by hand so the settings can be checked while w is in scope; its destructor repeats
    // the call, which then deletes null pointers.
    w.destroyInterface();
    // The find window was never shown in this run, so the teardown must leave its stored place
    // alone.
    EXPECT_EQ(s["find_multi_x"].toInt(), 11);
}

TEST_F(InterfacePartsTest, AClickInTheActionListRunsTheCommand) {
    TestWindow w;
    w.frame->init();
    // A command of the definitions editor's context, listed once that editor is current.
    QAction *probe = w.frame->actions()->createAction({0}, "probe", 12, false);
    QSignalSpy runs(probe, SIGNAL(triggered()));
    w.action("view_actions")->setChecked(true);
    w.frame->switchEditor(QProjectFileType::DefFile);
    QAbstractItemModel *model = w.view->model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    emit w.view->clicked(model->index(0, 0));
    EXPECT_EQ(runs.size(), 1);
    // A disabled command or an invalid entry runs nothing.
    probe->setEnabled(false);
    emit w.view->clicked(model->index(0, 0));
    emit w.view->clicked(QModelIndex());
    EXPECT_EQ(runs.size(), 1);
    // Another editor's context lists other commands.
    w.frame->switchEditor(QProjectFileType::SffFile);
    // The model pointer was taken before the switch, so the list has to change its rows in place.
    EXPECT_EQ(model->rowCount(), 0);
}

#include "interface_parts_test.moc"
