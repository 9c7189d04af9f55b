// The editor window on an X display of the test's own (a virtual server),
// arranged by the shipped Classic preset: the states editor with two state
// tabs and the outline of the selected one, and the commands editor with the
// organizer listing its commands. Both are grabbed and compared with the
// pictures looked at when they were made (TK_UPDATE_GOLDEN=1 makes them anew).
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QTextBlock>
#include <QTreeView>

#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-common/xdisplayenvironment.h"
#include "tests/editor-project/animations_support.h"
#include "tests/editor-ui/golden_support.h"
#include "tests/editor-ui/texteditors_support.h"

namespace {

::testing::Environment *const xEnvironment =
    ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment("editor-window"));
::testing::Environment *const documentsEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationsEnvironment);

const char *const constants = "; Kit's constants\n"
                              "[Data]\nlife = 1000\nattack = 100\n\n"
                              "[Size]\nxscale = 1\nyscale = 1\n\n"
                              "[Velocity]\nwalk.fwd = 2.4\nwalk.back = -2.2\n";
const char *const states = "; Kit's moves\n"
                           "[Statedef 200]\ntype = S\nmovetype = A\nanim = 200\n\n"
                           "[State 200, hit]\ntype = HitDef\ntrigger1 = AnimElem = 3\ndamage = 30\n\n"
                           "[State 200, end]\ntype = ChangeState\ntrigger1 = !AnimTime\nvalue = 0\n\n"
                           "[Statedef 210]\ntype = S\nmovetype = A\nanim = 210\n\n"
                           "[State 210, var]\ntype = VarSet\ntrigger1 = Time = 0\nv = 5\nvalue = 1\n";
const char *const commands = "[Command]\nname = \"punch\"\ncommand = x\n\n"
                             "[Command]\nname = \"kick\"\ncommand = a\n\n"
                             "[Command]\nname = \"fireball\"\ncommand = ~D, DF, F, x\n\n"
                             "[Command]\nname = \"holdfwd\"\ncommand = /$F\ntime = 1\n";

TEST(TextEditorsWindow, StatesAndOrganizerMatchTheGoldens) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    defaultSettings();
    ScriptedPrompt prompt;
    QIconsetManager icons(QStringLiteral(TK_BIN_DIR "/iconsets"));
    QPresetManager presets(QStringLiteral(TK_BIN_DIR));
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    s["preset"] = QStringLiteral("Classic");
    s["show_left_panel"] = true;
    s["show_right_panel"] = true;
    s["show_organizer"] = true;
    s["window_left"] = 0;
    s["window_top"] = 0;
    s["window_width"] = 960;
    s["window_height"] = 600;

    EditorsWindow w;
    w.window->setWindowTitle(QStringLiteral("Pelmora"));
    w.window->show();
    QProject *p = w.project();
    p->definitions()->document()->setPlainText(QStringLiteral("[Info]\nname = \"Kit\"\n"));
    p->commands()->document()->setPlainText(QString::fromLatin1(commands));
    // Their outlines now, not a second later from a timer.
    for (QSyntaxTextEditor *doc : {static_cast<QSyntaxTextEditor *>(p->definitions()),
                                   static_cast<QSyntaxTextEditor *>(p->commands())}) {
        doc->updateHierarchy();
        doc->outlineTimer().stop();
    }

    // Two state files made with New, the second one selected.
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.states->clear();
    w.states->clear();
    // Typed in, so that the files keep their names and show as modified.
    QTextCursor(p->states(0)->document()).insertText(QString::fromLatin1(constants));
    QTextCursor(p->states(1)->document()).insertText(QString::fromLatin1(states));
    for (int i = 0; i < 2; ++i) {
        // The outline now, and no later rebuild that would fold the tree again.
        p->states(i)->updateHierarchy();
        p->states(i)->outlineTimer().stop();
    }
    w.tabs()->setCurrentIndex(0);
    w.tabs()->setCurrentIndex(1);
    w.states->outlineTree()->expandAll();
    QAbstractItemModel *outline = w.states->outlineTree()->model();
    w.states->viewSelItem(outline->index(0, 0, outline->index(0, 0)));
    // The cursor away from brackets, whose highlight comes late from a timer.
    w.code()->setTextCursor(QTextCursor(w.code()->document()->findBlockByNumber(7)));
    QApplication::processEvents();
    ASSERT_EQ(w.tabs()->count(), 2);
    goldentest::expectGolden(w.window->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("texteditors_states"));

    // The commands editor: the organizer lists the commands, one selected.
    w.frame->switchEditor(QProjectFileType::CmdFile);
    p->commands()->updateHierarchy();
    p->commands()->outlineTimer().stop();
    w.commands->outlineTree()->expandAll();
    w.code()->setTextCursor(QTextCursor(w.code()->document()->findBlockByNumber(1)));
    QListView *list = w.organizer->list();
    ASSERT_EQ(list->model()->rowCount(), 4);
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
    QApplication::processEvents();
    goldentest::expectGolden(w.window->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("texteditors_organizer"));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

} // namespace
