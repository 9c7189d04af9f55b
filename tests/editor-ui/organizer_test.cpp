// The organizer panel over the commands editor's command list: shown with the
// setting, enabled only with rows, moves and deletes as one undo step of the
// command file each, double clicks that reach the command, the "Palettes"
// toggle shown only for the sprites editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "editor/project/qcommands.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/texteditors_support.h"

namespace {

// Commands c0 .. c<n-1>, each with a line of its own.
QString commandFile(int n) {
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("[Command]\nname = \"c%1\"\ncommand = x\n\n").arg(i);
    return text;
}

QString names(QCommands *cmd) {
    QStringList out;
    for (int i = 0; i < cmd->commandCount(); ++i)
        out << cmd->commandAt(i)->name(false);
    return out.join(QLatin1Char(' '));
}

void select(QListView *list, const QList<int> &rows) {
    list->selectionModel()->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select);
}

class Organizer : public ::testing::Test {
  protected:
    void SetUp() override {
        defaultSettings();
        tarkoModel()->settings["show_organizer"] = true;
    }
    // The commands editor current with n commands in its file.
    QCommands *showCommands(EditorsWindow &w, int n) {
        QCommands *cmd = w.project()->commands();
        cmd->document()->setPlainText(commandFile(n));
        cmd->document()->clearUndoRedoStacks();
        w.frame->switchEditor(QProjectFileType::CmdFile);
        return cmd;
    }
    ScriptedPrompt prompt;
};

TEST_F(Organizer, ShowsTheCommandListWhenSwitchedOn) {
    EditorsWindow w;
    QCommands *cmd = showCommands(w, 3);
    EXPECT_EQ(w.frame->currentExtraEditorType(), QExtraEditorType::Organizer);
    EXPECT_EQ(w.organizer->object(), cmd->organizer());
    EXPECT_EQ(w.organizer->list()->model(), cmd->organizer());
    EXPECT_EQ(w.organizer->list()->model()->rowCount(), 3);
    EXPECT_TRUE(w.action("org_up")->isEnabled());
    EXPECT_TRUE(w.action("org_auto")->isEnabled());
    EXPECT_FALSE(w.organizer->paletteAction()->isVisible());

    // Without commands the moves are disabled; a command typed in enables them.
    cmd->document()->setPlainText(QString());
    EXPECT_FALSE(w.action("org_down")->isEnabled());
    cmd->document()->setPlainText(commandFile(1));
    EXPECT_TRUE(w.action("org_down")->isEnabled());

    // Switched off: no extra editor with the commands editor, and the moves
    // stay disabled even where the list shows items.
    tarkoModel()->settings["show_organizer"] = false;
    w.frame->switchEditor(QProjectFileType::DefFile);
    w.frame->switchEditor(QProjectFileType::CmdFile);
    EXPECT_EQ(w.frame->currentExtraEditorType(), QExtraEditorType::None);
    w.frame->switchExtraEditor(QExtraEditorType::Organizer);
    EXPECT_EQ(w.organizer->list()->model()->rowCount(), 1);
    EXPECT_FALSE(w.action("org_up")->isEnabled());
}

TEST_F(Organizer, NoEditorAnswersWhileTheStatesEditorIsCurrent) {
    EditorsWindow w;
    showCommands(w, 2);
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.frame->switchExtraEditor(QExtraEditorType::None);
    w.frame->switchExtraEditor(QExtraEditorType::Organizer);
    EXPECT_EQ(w.organizer->object(), nullptr);
    EXPECT_EQ(w.organizer->list()->model(), nullptr);
    EXPECT_FALSE(w.action("org_up")->isEnabled());
    w.organizer->moveUp(); // nothing to move, nothing happens
}

TEST_F(Organizer, MovesGatherTheSelectionInOneUndoStep) {
    EditorsWindow w;
    QCommands *cmd = showCommands(w, 6);
    QSignalSpy changed(w.organizer, SIGNAL(changed(bool)));
    const QString before = cmd->toPlainText();

    // Picked in any order: rows 5 and 2 move up into one block at row 1.
    select(w.organizer->list(), {5, 2});
    w.action("org_up")->trigger();
    EXPECT_EQ(names(cmd), QStringLiteral("c0 c2 c5 c1 c3 c4"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toBool(), false);
    cmd->document()->undo();
    EXPECT_EQ(cmd->toPlainText(), before);
    EXPECT_EQ(names(cmd), QStringLiteral("c0 c1 c2 c3 c4 c5"));

    // Already at the bottom: nothing moves and nothing is announced.
    select(w.organizer->list(), {5});
    w.action("org_bottom")->trigger();
    EXPECT_EQ(changed.count(), 1);
    select(w.organizer->list(), {0, 1});
    w.action("org_bottom")->trigger();
    EXPECT_EQ(names(cmd), QStringLiteral("c2 c3 c4 c5 c0 c1"));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Organizer, DeleteRemovesFromTheHighestRowAsOneUndoStep) {
    EditorsWindow w;
    QCommands *cmd = showCommands(w, 5);
    QSignalSpy changed(w.organizer, SIGNAL(changed(bool)));
    const QString before = cmd->toPlainText();
    QListView *list = w.organizer->list();

    // Refused: nothing goes.
    select(list, {1, 3});
    prompt.answers = {QUserPrompt::No};
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Delete"));
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("Do you really want to delete the selected item(s)?"));
    EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    EXPECT_EQ(names(cmd), QStringLiteral("c0 c1 c2 c3 c4"));
    EXPECT_EQ(changed.count(), 0);

    // Agreed, with modifiers held: rows 1 and 3 go, and one undo brings both back.
    select(list, {3, 1});
    prompt.answers = {QUserPrompt::Yes};
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(names(cmd), QStringLiteral("c0 c2 c4"));
    EXPECT_EQ(changed.count(), 1);
    cmd->document()->undo();
    EXPECT_EQ(cmd->toPlainText(), before);

    // An empty selection, agreed: nothing goes, the change is still announced.
    list->selectionModel()->clearSelection();
    prompt.answers = {QUserPrompt::Yes};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(cmd->commandCount(), 5);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Organizer, ADoubleClickedRowMovesTheCodeEditorToItsCommand) {
    EditorsWindow w;
    showCommands(w, 4);
    w.organizer->itemDblClick(w.organizer->list()->model()->index(2, 0));
    EXPECT_EQ(w.code()->textCursor().blockNumber(), 8);
}

TEST_F(Organizer, ThePalettesToggleShowsOnlyWithTheSpritesEditor) {
    EditorsWindow w;
    w.frame->switchEditor(QProjectFileType::SffFile);
    w.frame->switchExtraEditor(QExtraEditorType::Organizer);
    EXPECT_TRUE(w.organizer->paletteAction()->isVisible());
    // Its button, placed in the organizer's page as a preset places it, follows it.
    QWidget *button =
        w.frame->control("org_palette")
            ->place(w.frame->panelPage("organizer", true), "org_palette", QPoint(), QSize(), nullptr);
    EXPECT_FALSE(button->isHidden());
    showCommands(w, 2);
    EXPECT_FALSE(w.organizer->paletteAction()->isVisible());
    EXPECT_TRUE(button->isHidden());
    // Toggled from the commands editor, it simply asks that editor again.
    w.organizer->paletteAction()->toggle();
    EXPECT_EQ(w.organizer->object(), w.project()->commands()->organizer());
}

} // namespace
