// The "*" of an editor's heading follows the undo history: a change marks the
// document, Edit > Undo back to the state last opened or saved takes the mark
// away, Redo brings it back; after a save the saved state is the one without
// the mark. The same in every document editor of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTextCursor>

#include <functional>

#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/widgets/qpanelwidget.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

void typeInto(QSyntaxTextEditor *document) {
    QTextCursor cursor(document->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n; typed"));
}

} // namespace

TEST(UndoHeadings, TheMarkOfAChangeFollowsTheUndoHistoryInEveryEditor) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    tarkoModel()->settings["show_left_panel"] = true;
    const QString def = fixture::writeCharacter(QDir::currentPath() + "/hero");
    MainWindow window;
    window.show();
    QInterface *frame = window.frame();
    frame->openProject(def);
    QProject *project = frame->current();
    ASSERT_NE(project, nullptr);
    QAction *undo = frame->actions()->findAction(QStringLiteral("edit_undo"));
    QAction *redo = frame->actions()->findAction(QStringLiteral("edit_redo"));
    ASSERT_TRUE(undo && redo);

    const struct {
        QProjectFileType editor;
        const char *heading;
        std::function<void()> change;
        QProjectFile *document;
    } editors[] = {
        {QProjectFileType::DefFile, "Definitions", [&] { typeInto(project->definitions()); },
         project->definitions()},
        {QProjectFileType::SffFile, "Sprites", [&] { project->sprites()->at(0)->setOffsetX(17); },
         project->sprites()},
        {QProjectFileType::AirFile, "Animations", [&] { typeInto(project->animationText()); },
         project->animationText()},
        {QProjectFileType::CmdFile, "Commands", [&] { typeInto(project->commands()); }, project->commands()},
        {QProjectFileType::StateFile, "States", [&] { typeInto(project->states(0)); }, project->states(0)},
        {QProjectFileType::SndFile, "Sounds", [&] { project->sounds()->setSubItem(0, QSubItem(9, 9)); },
         project->sounds()},
    };
    for (const auto &e : editors) {
        SCOPED_TRACE(e.heading);
        frame->switchEditor(e.editor);
        const QString clean = QLatin1String(e.heading), marked = clean + QLatin1Char('*');
        auto heading = [&] {
            QApplication::processEvents();
            return frame->panel(false)->panelTitle();
        };
        EXPECT_EQ(heading(), clean);
        e.change();
        EXPECT_EQ(heading(), marked);
        undo->trigger();
        EXPECT_EQ(heading(), clean) << "undone back to the file's state";
        redo->trigger();
        EXPECT_EQ(heading(), marked);
        // saved: that is the state without the mark from now on
        ASSERT_TRUE(e.document->save(QProjectFile::SaveOptions(), nullptr));
        EXPECT_EQ(heading(), clean);
        undo->trigger();
        EXPECT_EQ(heading(), marked) << "undone to a state the file no longer holds";
        redo->trigger();
        EXPECT_EQ(heading(), clean);
    }
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
}
