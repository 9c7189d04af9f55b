// The definitions, commands and states editors in an interface window: their
// menus and actions, the states editor's tabs with the run-wide "States %1"
// counter, closing a tab with the discard question, the selected tab and the
// cursor position remembered per project and per document, outline
// navigation, and the reports of a state file that cannot be opened and of a
// save as that cannot be written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTreeView>
#include <QtTest/QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "tests/common/files.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/animations_support.h"
#include "tests/editor-ui/texteditors_support.h"

namespace {

// The syntax descriptions loaded and the line recognisers registered, as in the program.
::testing::Environment *const documentsEnvironment =
    ::testing::AddGlobalTestEnvironment(new AnimationsEnvironment);

// Forty numbered lines, so that positions and scrolling mean something.
QString numberedLines(const QString &prefix) {
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("; %1 line %2").arg(prefix).arg(i);
    return lines.join(QLatin1Char('\n'));
}

void placeCursor(QTextEditor *edit, int line, int column) {
    QTextCursor c(edit->document()->findBlockByNumber(line));
    c.setPosition(c.position() + column);
    edit->setTextCursor(c);
}

QPoint cursorOf(QTextEditor *edit) {
    const QTextCursor c = edit->textCursor();
    return QPoint(c.blockNumber(), c.positionInBlock());
}

// Answers the next file dialog with the path.
void answerFileDialog(const QString &path) {
    whenModal<QFileDialog>([path](QFileDialog *d) {
        d->selectFile(path);
        static_cast<QDialog *>(d)->accept(); // the file dialog's own accept checks the name
    });
}

class TextEditors : public ::testing::Test {
  protected:
    void SetUp() override { defaultSettings(); }
    ScriptedPrompt prompt;
};

TEST_F(TextEditors, MenusStandBeforeToolsWithTheirActions) {
    EditorsWindow w;
    QStringList titles;
    for (QAction *a : w.window->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles.join(QLatin1Char(',')),
              QStringLiteral("Project,Edit,View,Definitions,Commands,States,Tools,Help"));

    struct Row {
        QMenu *menu;
        QStringList names;
    };
    const Row rows[] = {
        {w.definitions->menu(), {"def_new", "def_open", "def_save", "def_saveas"}},
        {w.commands->menu(), {"cmd_new", "cmd_open", "cmd_save", "cmd_saveas"}},
        {w.states->menu(),
         {"st_new", "st_open", "st_save", "st_saveas", "st_var_list", "st_var_log", "st_palfx", "st_offset",
          "st_throw"}},
    };
    for (const Row &row : rows) {
        QStringList inMenu;
        for (QAction *a : row.menu->actions())
            inMenu << (a->isSeparator() ? QStringLiteral("|") : QActionInfo::of(a)->name);
        QStringList expected = row.names;
        expected.insert(4, QStringLiteral("|"));
        EXPECT_EQ(inMenu, expected);
    }
    EXPECT_EQ(w.action("st_saveas")->text(), QStringLiteral("Save as..."));
    EXPECT_TRUE(w.action("st_var_list")->isCheckable());
    EXPECT_NE(w.frame->controlWidget("st_tree", 0), nullptr);
    EXPECT_EQ(w.states->outlineTree(), w.frame->controlWidget("st_tree", 0));
}

TEST_F(TextEditors, NewStateFilesGetTabsAndARunWideNumber) {
    EditorsWindow w;
    w.frame->switchEditor(QProjectFileType::StateFile);
    // Without state files: no tabs, tools disabled, nothing to type into.
    EXPECT_FALSE(w.tabs()->isVisible() && w.tabs()->count() > 0);
    EXPECT_TRUE(w.tabs()->isHidden());
    EXPECT_FALSE(w.action("st_var_list")->isEnabled());
    EXPECT_FALSE(w.action("st_throw")->isEnabled());
    EXPECT_TRUE(w.code()->isReadOnly());

    const int first = QStatesEditor::newCount() + 1;
    w.states->clear();
    EXPECT_EQ(w.tabTexts(), QStringList{QStringLiteral("States %1").arg(first)});
    EXPECT_FALSE(w.tabs()->isHidden());
    EXPECT_TRUE(w.action("st_var_list")->isEnabled());
    EXPECT_FALSE(w.code()->isReadOnly());
    EXPECT_EQ(w.states->document(), w.project()->states(0));
    EXPECT_EQ(w.code()->document(), w.project()->states(0)->document());

    // A second project continues the numbering.
    w.frame->newProject();
    w.frame->switchEditor(QProjectFileType::StateFile);
    EXPECT_EQ(w.project()->statesCount(), 0);
    EXPECT_TRUE(w.code()->isReadOnly());
    w.states->clear();
    EXPECT_EQ(w.tabTexts(), QStringList{QStringLiteral("States %1").arg(first + 1)});

    // Typing marks the tab; the read-only state is the states editor's alone.
    w.code()->insertPlainText(QStringLiteral("[Statedef 0]"));
    EXPECT_EQ(w.tabTexts(), QStringList{QStringLiteral("States %1*").arg(first + 1)});
    w.frame->tabs()->setCurrentIndex(0);
    w.frame->switchEditor(QProjectFileType::DefFile);
    EXPECT_TRUE(w.tabs()->isHidden());
    EXPECT_FALSE(w.code()->isReadOnly());
}

// The status bar's line and error counts follow every edit, also those after
// which the cursor stands where it stood: faulty lines selected from their end
// up and deleted, cut, pasted back, undone and redone.
TEST_F(TextEditors, TheStatusCountsFollowEveryEdit) {
    EditorsWindow w;
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.states->clear();
    QTextEditor *code = w.code();
    code->setPlainText(QStringLiteral("[Statedef 200]\ntype = S\n\n[State 200, end]\ntype = ChangeState\n"
                                      "trigger1 = AnimTime = 0\nvalue = 0\n"));
    QSyntaxProcessor *processor = w.project()->states(0)->processor();
    ASSERT_NE(processor, nullptr);
    ASSERT_EQ(processor->errorCount(), 0);
    const int clean = code->document()->blockCount(); // the last line is empty
    auto counts = [&] {
        return w.frame->statusText(0).section(QLatin1String(", "), 2) + ", " + w.frame->statusText(1);
    };
    auto expected = [](int lines, int errors) {
        return QStringLiteral("Line count: %1, Syntax error count: %2").arg(lines).arg(errors);
    };

    // two faulty lines typed at the end
    QTextCursor end(code->document());
    end.movePosition(QTextCursor::End);
    code->setTextCursor(end);
    const int faultyStart = end.position();
    code->insertPlainText(QStringLiteral("x = = 1\n[State 200"));
    const int faultyErrors = processor->errorCount();
    ASSERT_GE(faultyErrors, 2);
    EXPECT_EQ(counts(), expected(clean + 1, faultyErrors));

    // selected from their end up to their start: the cursor stays at the start when they go
    QTextCursor select(code->document());
    select.movePosition(QTextCursor::End);
    select.setPosition(faultyStart, QTextCursor::KeepAnchor);
    code->setTextCursor(select);
    const struct {
        const char *what;
        std::function<void()> edit;
        int lines, errors;
    } steps[] = {
        {"Delete", [&] { QTest::keyClick(code, Qt::Key_Delete); }, clean, 0},
        {"Undo", [&] { w.states->undo(); }, clean + 1, faultyErrors},
        {"Redo", [&] { w.states->redo(); }, clean, 0},
        {"Paste",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("x = = 1\n[State 200"));
             w.states->paste();
         },
         clean + 1, faultyErrors},
        {"Cut",
         [&] {
             QTextCursor again(code->document());
             again.movePosition(QTextCursor::End);
             again.setPosition(faultyStart, QTextCursor::KeepAnchor);
             code->setTextCursor(again);
             w.states->cut();
         },
         clean, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        EXPECT_EQ(code->document()->blockCount(), step.lines);
        EXPECT_EQ(processor->errorCount(), step.errors);
        EXPECT_EQ(counts(), expected(step.lines, step.errors));
    }
}

TEST_F(TextEditors, ClosingATabAsksBeforeDiscarding) {
    EditorsWindow w;
    w.frame->switchEditor(QProjectFileType::StateFile);
    for (int i = 0; i < 3; ++i)
        w.states->clear();
    QProject *p = w.project();
    p->states(0)->document()->setPlainText(QStringLiteral("[Statedef 10]"));
    p->states(1)->document()->setPlainText(QStringLiteral("[Statedef 20]"));
    p->states(2)->document()->setPlainText(QStringLiteral("[Statedef 30]"));
    p->states(2)->document()->setModified(false);
    QSyntaxTextEditor *second = p->states(1);
    w.tabs()->setCurrentIndex(0);

    // Refused: the tab and its document stay.
    prompt.answers = {QUserPrompt::No};
    w.states->tabClosed(1);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Discard changes"));
    EXPECT_EQ(w.tabs()->count(), 3);
    EXPECT_EQ(p->statesCount(), 3);
    EXPECT_EQ(p->states(1), second);

    // Agreed: the file goes, the tab still selected is shown.
    prompt.answers = {QUserPrompt::Yes};
    w.states->tabClosed(1);
    EXPECT_EQ(w.tabs()->count(), 2);
    ASSERT_EQ(p->statesCount(), 2);
    EXPECT_EQ(p->states(1)->toPlainText(), QStringLiteral("[Statedef 30]"));
    EXPECT_EQ(w.states->document(), p->states(w.tabs()->currentIndex()));
    EXPECT_EQ(w.code()->document(), w.states->document()->document());

    // An unmodified file closes without a question; the selected one is closed
    // and its neighbour takes its place.
    prompt.boxes.clear();
    w.tabs()->setCurrentIndex(1);
    w.states->tabClosed(1);
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(w.states->document(), p->states(0));
    EXPECT_EQ(w.code()->toPlainText(), QStringLiteral("[Statedef 10]"));

    // The last one: no tabs, no outline, nothing to type into.
    prompt.answers = {QUserPrompt::Yes};
    w.states->tabClosed(0);
    EXPECT_EQ(p->statesCount(), 0);
    EXPECT_EQ(w.states->document(), nullptr);
    EXPECT_EQ(w.states->outlineTree()->model(), nullptr);
    EXPECT_TRUE(w.tabs()->isHidden());
    EXPECT_TRUE(w.code()->isReadOnly());
    EXPECT_FALSE(w.action("st_palfx")->isEnabled());
}

TEST_F(TextEditors, SelectedTabAndPositionsSurviveProjectSwitches) {
    EditorsWindow w;
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.states->clear();
    w.states->clear();
    QProject *a = w.project();
    a->states(0)->document()->setPlainText(numberedLines(QStringLiteral("first")));
    a->states(1)->document()->setPlainText(numberedLines(QStringLiteral("second")));
    w.window->resize(600, 300);
    w.window->show();
    QApplication::processEvents();

    // The second tab with its cursor on line 30; the first tab's on line 5.
    w.tabs()->setCurrentIndex(0);
    placeCursor(w.code(), 5, 3);
    w.tabs()->setCurrentIndex(1);
    // Placing the cursor below the view scrolls it; that scroll is remembered.
    placeCursor(w.code(), 30, 7);
    const int scroll = w.code()->verticalScrollBar()->value();
    EXPECT_GT(scroll, 0);

    // Back and forth between the tabs.
    w.tabs()->setCurrentIndex(0);
    EXPECT_EQ(cursorOf(w.code()), QPoint(5, 3));
    w.tabs()->setCurrentIndex(1);
    EXPECT_EQ(cursorOf(w.code()), QPoint(30, 7));
    EXPECT_EQ(w.code()->verticalScrollBar()->value(), scroll);

    // Another project (with a state file of its own) and back.
    w.frame->newProject();
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.states->clear();
    EXPECT_EQ(w.tabs()->count(), 1);
    w.frame->tabs()->setCurrentIndex(0);
    w.frame->switchEditor(QProjectFileType::StateFile);
    EXPECT_EQ(w.project(), a);
    EXPECT_EQ(w.tabs()->count(), 2);
    EXPECT_EQ(w.tabs()->currentIndex(), 1);
    EXPECT_EQ(w.states->document(), a->states(1));
    EXPECT_EQ(cursorOf(w.code()), QPoint(30, 7));
    EXPECT_EQ(w.code()->verticalScrollBar()->value(), scroll);

    // The definitions editor keeps its own position the same way.
    w.frame->switchEditor(QProjectFileType::DefFile);
    w.code()->setPlainText(numberedLines(QStringLiteral("def")));
    placeCursor(w.code(), 12, 2);
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.frame->switchEditor(QProjectFileType::DefFile);
    EXPECT_EQ(cursorOf(w.code()), QPoint(12, 2));
}

TEST_F(TextEditors, OutlineItemsAndCommandsMoveTheCursorToTheirLines) {
    EditorsWindow w;
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.states->clear();
    QSyntaxTextEditor *st = w.project()->states(0);
    st->document()->setPlainText(QStringLiteral("; states\n[Statedef 200]\ntype = S\n\n[State 200, hit]\n"
                                                "type = HitDef\ntrigger1 = 1\n"));
    st->updateHierarchy();
    QTreeView *tree = w.states->outlineTree();
    ASSERT_EQ(tree->model(), st->processor()->hierarchy());
    const QModelIndex statedef = tree->model()->index(0, 0);
    ASSERT_TRUE(statedef.isValid());
    w.states->viewSelItem(statedef);
    EXPECT_EQ(w.code()->textCursor().blockNumber(), 1);
    const QModelIndex controller = tree->model()->index(0, 0, statedef);
    ASSERT_TRUE(controller.isValid());
    w.states->viewSelItem(controller);
    EXPECT_EQ(w.code()->textCursor().blockNumber(), 4);

    // The variable view holds for every tab.
    w.action("st_var_list")->trigger();
    EXPECT_EQ(st->processor()->hierarchy()->mode(), 1u);
    w.states->clear();
    EXPECT_EQ(w.project()->states(1)->processor()->hierarchy()->mode(), 1u);
    w.action("st_var_list")->trigger();
    EXPECT_EQ(w.project()->states(1)->processor()->hierarchy()->mode(), 0u);

    // Commands: the organizer's double click reaches the command's header.
    w.frame->switchEditor(QProjectFileType::CmdFile);
    QCommands *cmd = w.project()->commands();
    cmd->document()->setPlainText(QStringLiteral("[Command]\nname = \"a\"\ncommand = x\n\n"
                                                 "[Command]\nname = \"b\"\ncommand = y\n"));
    ASSERT_EQ(cmd->commandCount(), 2);
    w.commands->definePos(1);
    EXPECT_EQ(w.code()->textCursor().blockNumber(), 4);
    w.commands->definePos(7);
    EXPECT_EQ(w.code()->textCursor().blockNumber(), 4);
    // An outline click while another editor is current does nothing.
    w.frame->switchEditor(QProjectFileType::DefFile);
    const QPoint before = cursorOf(w.code());
    w.states->viewSelItem(statedef);
    EXPECT_EQ(cursorOf(w.code()), before);
}

TEST_F(TextEditors, AStateFileThatCannotBeReadLeavesNoNamelessState) {
    EditorsWindow w;
    w.frame->switchEditor(QProjectFileType::StateFile);
    // A FIFO lists like a file but is no regular file, so it cannot be loaded.
    const QString fifo = QDir::current().filePath(QStringLiteral("pipe.st"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    answerFileDialog(fifo);
    w.states->open();
    EXPECT_EQ(w.project()->statesCount(), 0);
    EXPECT_EQ(w.tabs()->count(), 0);
    EXPECT_TRUE(w.code()->isReadOnly());
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
    EXPECT_TRUE(prompt.boxes[0].text.contains(fifo)) << prompt.boxes[0].text.toStdString();
    EXPECT_TRUE(prompt.boxes[0].text.contains(QStringLiteral("not a regular file")));

    // One its code page cannot read (UTF-16 with a byte over) says so in one box.
    const QString odd = QDir::current().filePath(QStringLiteral("odd.st"));
    {
        QFile f(odd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xFE[\0S\0]\0!", 9));
    }
    answerFileDialog(odd);
    w.states->open();
    EXPECT_EQ(w.project()->statesCount(), 0);
    EXPECT_EQ(w.tabs()->count(), 0);
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[1].icon, QUserPrompt::Critical);
    EXPECT_EQ(prompt.boxes[1].text,
              QStringLiteral("\"odd.st\" can't be read in the code page UTF-16LE: its 7 bytes "
                             "after the byte-order mark are not a whole number of 2-byte units."));

    // A readable one opens under its name, and proj_path stays.
    const QString good = QDir::current().filePath(QStringLiteral("kit.st"));
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Statedef 0]\r\ntype = S\r\n");
    }
    answerFileDialog(good);
    w.states->open();
    ASSERT_EQ(w.project()->statesCount(), 1);
    EXPECT_EQ(w.tabTexts(), QStringList{QStringLiteral("kit.st")});
    EXPECT_EQ(w.code()->toPlainText(), QStringLiteral("[Statedef 0]\ntype = S\n"));
    EXPECT_FALSE(w.code()->isReadOnly());
    EXPECT_TRUE(w.project()->lastPath(QStringLiteral("proj_path")).isEmpty());
}

TEST_F(TextEditors, AFailedSaveAsIsReportedAndKeepsTheChanges) {
    EditorsWindow w;
    const QString nowhere = QDir::current().filePath(QStringLiteral("missing/folder/out.st"));
    auto criticals = [&] {
        QStringList texts;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            if (b.icon == QUserPrompt::Critical) texts << b.text;
        return texts;
    };

    // The states editor asks through the save dialog.
    w.frame->switchEditor(QProjectFileType::StateFile);
    w.states->clear();
    QSyntaxTextEditor *st = w.project()->states(0);
    w.code()->insertPlainText(QStringLiteral("[Statedef 1]"));
    answerFileDialog(nowhere);
    w.states->saveAs();
    ASSERT_EQ(criticals().size(), 1);
    EXPECT_TRUE(criticals()[0].contains(nowhere)) << criticals()[0].toStdString();
    EXPECT_TRUE(st->isModified());
    EXPECT_EQ(w.tabTexts(), QStringList{st->documentTitle() + QStringLiteral("*")});

    // The commands editor too.
    const QString cmdPath = QDir::current().filePath(QStringLiteral("nowhere/kit.cmd"));
    w.frame->switchEditor(QProjectFileType::CmdFile);
    w.code()->insertPlainText(QStringLiteral("[Command]\nname = \"a\"\ncommand = x\n"));
    prompt.boxes.clear();
    answerFileDialog(cmdPath);
    w.commands->saveAs();
    ASSERT_EQ(criticals().size(), 1);
    EXPECT_TRUE(criticals()[0].contains(cmdPath));
    EXPECT_TRUE(w.project()->commands()->isModified());

    // A good name writes, clears the mark and renames the tab.
    w.frame->switchEditor(QProjectFileType::StateFile);
    const QString good = QDir::current().filePath(QStringLiteral("out.st"));
    prompt.boxes.clear();
    answerFileDialog(good);
    w.states->saveAs();
    EXPECT_TRUE(criticals().isEmpty());
    EXPECT_FALSE(st->isModified());
    EXPECT_EQ(w.tabTexts(), QStringList{QStringLiteral("out.st")});
    EXPECT_TRUE(QFileInfo(good).isFile());
}

// Save as asks whether to write UTF-8 only where the answer changes the file:
// for a character with an engine version and a file read in another code
// page that holds letters beyond ASCII. A file in UTF-8, or one of plain
// ASCII (the same bytes either way), is written without a question.
TEST_F(TextEditors, TheUtf8QuestionComesOnlyWhereItChangesTheFile) {
    const char *const latin1 = "[Command]\nname = \"Caf\xe9\"\ncommand = a\n";
    const char *const utf8 = "[Command]\nname = \"Caf\xc3\xa9 Ry\xc5\xab\"\ncommand = a\n";
    struct Case {
        const char *what;
        const char *definition;
        const char *file;
        bool asked;
    };
    const Case cases[] = {
        {"another code page", "[Info]\nname = \"Kit\"\ntarkoversion = 1.1\n", latin1, true},
        {"UTF-8", "[Info]\nname = \"Kit\"\ntarkoversion = 1.1\n", utf8, false},
        {"plain ASCII", "[Info]\nname = \"Kit\"\ntarkoversion = 1.1\n",
         "[Command]\nname = \"Cafe\"\ncommand = a\n", false},
        {"no engine version", "[Info]\nname = \"Kit\"\n", latin1, false},
        {"an engine version it does not read", "[Info]\nname = \"Kit\"\ntarkoversion = later\n", latin1,
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EditorsWindow w;
        QDefinitions *def = w.project()->definitions();
        def->document()->setPlainText(QString::fromLatin1(c.definition));
        def->updateHierarchy();
        const QString from = QDir::current().filePath(QStringLiteral("kit%1.cmd").arg(++n));
        {
            QFile f(from);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        answerFileDialog(from);
        w.commands->open();
        QSyntaxTextEditor *cmd = w.project()->commands();
        ASSERT_EQ(cmd->filePath(), from);
        prompt.boxes.clear();
        // A new name each time: the dialog would ask before overwriting.
        const QString to = QDir::current().filePath(QStringLiteral("saved%1.cmd").arg(n));
        answerFileDialog(to);
        w.commands->saveAs();
        // asked once or not at all (the box that the project does not name the file yet follows)
        int asked = 0;
        for (const ScriptedPrompt::Box &box : prompt.boxes)
            if (box.title == QStringLiteral("Save as UTF-8")) ++asked;
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(cmd->filePath(), to);
        // the file keeps its code page (the question answered No)
        QFile out(to);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll().replace("\r\n", "\n").toStdString(), std::string(c.file));
    }
}

// Definitions, Save definitions as a new file: the name typed is the file written. One that differs
// only in letter case from a file of the character's folder (COMMON.CNS beside common.cns) is a
// new file, and common.cns keeps its bytes; the file of another user that a save as root replaces
// stays that user's, of its group and its mode.
TEST_F(TextEditors, TheNameTypedForANewFileIsTheFileWritten) {
    QDir().mkpath(QStringLiteral("chars/kit"));
    const QString common = QDir::current().filePath(QStringLiteral("chars/kit/common.cns"));
    const std::string states = "[Statedef 0]\ntype = S\n; the character's common states\n";
    ASSERT_TRUE(tkt::WriteFile(common.toStdString(), states));
    const QString theirs = QDir::current().filePath(QStringLiteral("chars/kit/theirs.def"));
    ASSERT_TRUE(tkt::WriteFile(theirs.toStdString(), "[Info]\nname = \"Theirs\"\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0640), 0);
    // (only root may give a file away: as another user the owner part is not tried)
    const bool asRoot = ::chown(QFile::encodeName(theirs).constData(), 4321, 4322) == 0;
    const struct {
        const char *typed;
        const QString *kept; // a file that must keep its bytes
    } cases[] = {{"chars/kit/COMMON.CNS", &common}, {"chars/kit/theirs.def", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EditorsWindow w;
        w.project()->definitions()->document()->setPlainText(QStringLiteral("[Info]\nname = \"Kit\"\n"));
        const QString typed = QDir::current().filePath(QLatin1String(c.typed));
        prompt.boxes.clear();
        answerFileDialog(typed);
        // (the file dialog asks whether to replace a file that is there: Yes)
        if (QFileInfo::exists(typed))
            whenModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        w.definitions->saveAs();
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            EXPECT_NE(b.icon, QUserPrompt::Critical) << b.text.toStdString();
        // the file of the name typed holds the definitions
        QFile written(typed);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly) && written.readAll().contains("name = \"Kit\""))
            << typed.toStdString() << " does not hold the definitions";
        if (c.kept) {
            EXPECT_EQ(tkt::ReadFile(c.kept->toStdString()), states);
        } else if (asRoot) {
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(typed).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
}

// Definitions, Save as... asks in a dialog titled for the definitions.
TEST_F(TextEditors, TheDefinitionsSaveAsIsTitledForThem) {
    EditorsWindow w;
    QString title;
    whenModal<QFileDialog>([&title](QFileDialog *d) {
        title = d->windowTitle();
        d->reject();
    });
    w.definitions->saveAs();
    EXPECT_EQ(title, QStringLiteral("Save definitions"));
}

TEST_F(TextEditors, OpeningADefinitionRemembersItsFolder) {
    EditorsWindow w;
    QDir().mkpath(QStringLiteral("chars/kit"));
    const QString def = QDir::current().filePath(QStringLiteral("chars/kit/kit.def"));
    {
        QFile f(def);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Info]\r\nname = \"Kit\"\r\n");
    }
    answerFileDialog(def);
    w.definitions->open();
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::DefFile);
    EXPECT_EQ(w.project()->definitions()->documentTitle(), QStringLiteral("kit.def"));
    EXPECT_EQ(w.project()->lastPath(QStringLiteral("proj_path")), QFileInfo(def).absolutePath());
    EXPECT_EQ(tarkoModel()->settings["proj_path"].toString(), QFileInfo(def).absolutePath());
}

} // namespace
