// The text workspace inside the program's main window: its commands on the
// document the code editor shows (comments, problem navigation, go to line,
// snippets at the CURSOR marker, the state-controller templates in a folder of
// the test), the visibility of its bars, re-highlighting on new options, the
// code-page reload behind the status field, and the editor options it gives
// every code editor.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>

#include <functional>
#include <map>
#include <vector>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/frame/encdlg.h"
#include "editor/frame/qclickablelabel.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/editors/text/qsctrlmanager.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/editors/text/qtextdocumenteditors.h"
#include "editor/model/qmessages.h"
#include "editor/frame/qquickfind.h"
#include "editor/widgets/qsnippetmanager.h"
#include "editor/settings/codepages.h"
#include "editor/shell/window/qcodeworkspace.h"
#include "editor/widgets/qtexteditor.h"
#include "editor/widgets/snipdlg.h"
#include "editor/widgets/texteditoroptions.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

// Builds a real main window over a program folder the test lays out, drives it through actions,
// mouse clicks and key presses, and checks the resulting text, cursor, files on disk and questions
// asked. The tests of the window start from a Program, which sets up the folder, runs the test's
// file-writing callback and only then makes the window. Commands act on one code editor shared by
// the project's documents, so a test first makes a document current and sets its text and cursor.
// An action that opens a modal dialog does not return until the dialog is closed, so whenModal
// handlers and scripted answers have to be in place before the trigger. Settings and colours are
// shared state reached through tarkoModel and QColorsetManager, which tests write directly.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT records the failure and leaves only this helper, so the calling test goes
    // on. The macro also requires the function to return void, which is why no success flag comes
    // back.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from an empty one, so a comparison
    // with the expected bytes fails visibly in both cases.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The program with its main window; `prepare` lays out files in the program
// folder before the window is made.
struct Program {
    // Member order matters: members are destroyed in reverse, so the window goes first, while the
    // program folder's setup and the scripted prompt still exist. The prompt likewise exists
    // before the window is made.
    ScriptedPrompt prompt;
    ProgramSetup setup;
    std::unique_ptr<MainWindow> window;
    // Borrowed from the window, not owned. It dangles once `window` is reset, as do the pointers
    // that frame(), editor() and action() gave out.
    QCodeWorkspace *text = nullptr;

    // `setup` is already constructed when the body runs, so the callback receives a ready folder.
    // An empty callback tests false and is skipped.
    explicit Program(const std::function<void(const QString &folder)> &prepare = nullptr) {
        if (prepare) prepare(setup.folder);
        window.reset(new MainWindow);
        // The cast gives null when the text page is of another class; the first test asserts that
        // it is not.
        text = qobject_cast<QCodeWorkspace *>(window->frame()->workspace(QWorkspaceType::Text));
    }
    QInterface *frame() const { return window->frame(); }
    QTextEditor *editor() const { return text->textEditor(); }
    QAction *action(const char *name) const { return frame()->actions()->findAction(name); }
    // The definitions editor current, showing `content`, the cursor at `position`.
    QSyntaxTextEditor *showDefinitions(const QString &content, int position = 0) {
        frame()->switchEditor(QProjectFileType::DefFile);
        QSyntaxTextEditor *doc = frame()->current()->definitions();
        doc->document()->setPlainText(content);
        QTextCursor cursor(doc->document());
        cursor.setPosition(position);
        editor()->setTextCursor(cursor);
        return doc;
    }
    QString plain() const { return editor()->document()->toPlainText(); }
    // Counted from the start of the document, with each line break as one character: in "[A]\nx =
    // 1\n" the x is at 4.
    int position() const { return editor()->textCursor().position(); }
};

} // namespace

TEST(TextWorkspace, IsTheProgramsTextPage) {
    Program p;
    ASSERT_NE(p.text, nullptr);
    EXPECT_STREQ(p.text->name(), "text");
    // The Code menu in the Edit menu, the two view actions in the View menu.
    const QList<QAction *> menus = p.window->menuBar()->actions();
    // Menus are found by their place in the menu bar, counted from 0: the second is Edit, the
    // third View. Another menu put before them shifts both indexes.
    EXPECT_TRUE(menus.at(1)->menu()->actions().contains(p.text->codeMenu()->menuAction()));
    const QList<QAction *> view = menus.at(2)->menu()->actions();
    EXPECT_TRUE(view.contains(p.action("view_sctrl_list")));
    EXPECT_TRUE(view.contains(p.action("view_text_bar")));
    QStringList codeMenu;
    // Turns the menu into a comparable list: "-" for a separator, "1" for the comment action, "0"
    // for anything else. The expected list therefore pins five entries, a separator and then the
    // comment command, without naming the five.
    for (QAction *a : p.text->codeMenu()->actions())
        codeMenu << (a->isSeparator() ? QStringLiteral("-") : QString::number(a == p.action("txt_comment")));
    EXPECT_EQ(codeMenu, QStringList({"0", "0", "0", "0", "0", "-", "1"}));
    for (const char *name : {"view_sctrl_list", "view_text_bar", "txt_goto", "txt_next_error",
                             "txt_prev_error", "txt_next_deprecation", "txt_prev_deprecation", "txt_comment"})
        EXPECT_NE(p.frame()->control(name), nullptr) << name;
    // The states editor fills the workspace's tab bar.
    p.frame()->current()->addState(QStringLiteral("One"));
    p.frame()->current()->addState(QStringLiteral("Two"));
    p.frame()->switchEditor(QProjectFileType::StateFile);
    EXPECT_EQ(p.text->tabBar()->count(), 2);
    // isHidden answers for the tab bar itself. The window is never shown in this test, so
    // isVisible would be false on both pages and could not tell them apart.
    EXPECT_FALSE(p.text->tabBar()->isHidden());
    p.frame()->switchEditor(QProjectFileType::DefFile);
    EXPECT_TRUE(p.text->tabBar()->isHidden());
}

// Each case gives a selection as anchor and position; equal values mean a bare caret. Commenting
// leaves the caret just behind the new semicolon wherever it stood in the line: x is at 4 in
// "[A]\nx = 1\n", so carets at 4 and at 6 both end at 5. Uncommenting two lines ends at the start
// of the last one, 4 once both semicolons are gone.
TEST(TextWorkspace, CommentTogglesTheLinesOfTheCursor) {
    struct Case {
        const char *name;
        const char *text;
        int anchor, position;
        bool readOnly;
        const char *expected;
        int cursor;
    };
    const Case cases[] = {
        {"caret at line start", "[A]\nx = 1\n", 4, 4, false, "[A]\n;x = 1\n", 5},
        {"caret mid line", "[A]\nx = 1\n", 6, 6, false, "[A]\n;x = 1\n", 5},
        {"selection over two lines uncomments", ";[A]\n;x = 1\ny", 0, 8, false, "[A]\nx = 1\ny", 4},
        {"read-only editor", "[A]\n", 0, 0, true, "[A]\n", 0},
    };
    Program p;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.showDefinitions(QString::fromUtf8(c.text));
        QTextCursor cursor = p.editor()->textCursor();
        // The first setPosition moves anchor and caret together, the second leaves the anchor
        // behind. With equal numbers no selection results.
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.position, QTextCursor::KeepAnchor);
        p.editor()->setTextCursor(cursor);
        p.editor()->setReadOnly(c.readOnly);
        p.action("txt_comment")->trigger();
        // The editor is shared by all cases, so the read-only state has to be undone before the
        // next case loads its text.
        p.editor()->setReadOnly(false);
        EXPECT_EQ(p.plain().toStdString(), c.expected);
        EXPECT_EQ(p.position(), c.cursor);
        EXPECT_FALSE(p.editor()->textCursor().hasSelection());
    }
}

// Problems recorded by hand on the lines of a document without a language:
//   line 0 "aaaa bbbb cccc"  error 5-9, deprecation 10-14
//   line 1 "dddd"            none
//   line 2 "eeee ffff"       error 0-4, error 5-9
TEST(TextWorkspace, NavigatesErrorsAndDeprecations) {
    Program p;
    // Declared after `p`, so it is destroyed before the window is. The workspace must therefore
    // let go of it before the test ends, which the last statement does.
    QSyntaxTextEditor doc(nullptr, QProjectFileType::DefFile, false, 0, false);
    doc.setProcessor(QSyntaxProcessor::NoLanguage);
    doc.document()->setPlainText(QStringLiteral("aaaa bbbb cccc\ndddd\neeee ffff"));
    // Lets work queued by the new text run first, so that it cannot replace the block data
    // attached below.
    QApplication::processEvents();
    auto mark = [&](int line, QVector<QTextProblem> problems) {
        auto *data = new QTextEditorBlockData;
        data->problems = problems;
        // The block takes ownership of the data object, so there is no delete here.
        doc.document()->findBlockByNumber(line).setUserData(data);
    };
    mark(0, {{QTextProblem::Error, 5, 9, "e1"}, {QTextProblem::Warning, 10, 14, "d1"}});
    mark(2, {{QTextProblem::Error, 0, 4, "e2"},
             {QTextProblem::Error, 5, 9, "e3"},
             {QTextProblem::Notice, 0, 1, "n"}});
    p.frame()->switchEditor(QProjectFileType::DefFile);
    p.text->setDocument(&doc);

    struct Case {
        const char *name;
        const char *command;
        int from;
        int to;
    };
    const Case cases[] = {
        {"next error from the start", "txt_next_error", 0, 5},
        {"next error on its start column skips it", "txt_next_error", 5, 20},
        {"next error in a later line", "txt_next_error", 12, 20},
        {"next error at the last one stays", "txt_next_error", 25, 25},
        {"next deprecation", "txt_next_deprecation", 0, 10},
        {"next deprecation after the last stays", "txt_next_deprecation", 11, 11},
        {"previous error beyond the end column", "txt_prev_error", 10, 5},
        {"previous error right after the marked text goes earlier", "txt_prev_error", 29, 20},
        {"previous error inside the marked text goes earlier", "txt_prev_error", 26, 20},
        {"previous error from a later line", "txt_prev_error", 16, 5},
        {"previous error before the first stays", "txt_prev_error", 3, 3},
        {"previous deprecation from the last line", "txt_prev_deprecation", 27, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextCursor cursor(doc.document());
        cursor.setPosition(c.from);
        p.editor()->setTextCursor(cursor);
        p.action(c.command)->trigger();
        EXPECT_EQ(p.position(), c.to);
    }

    // Without problems of the kind the selection stays.
    QTextCursor selection(doc.document());
    selection.setPosition(15);
    selection.setPosition(19, QTextCursor::KeepAnchor);
    p.editor()->setTextCursor(selection);
    p.action("txt_next_deprecation")->trigger();
    EXPECT_EQ(p.editor()->textCursor().selectedText(), QStringLiteral("dddd"));
    // Detaches the local document while it still exists; the workspace would otherwise keep
    // pointing at it when it is destroyed on return.
    p.text->setDocument(nullptr);
}

// The problem list is the shown document's messages; choosing one puts the
// cursor on its line and column.
TEST(TextWorkspace, ProblemListMovesTheCursorToTheProblem) {
    Program p;
    QSyntaxTextEditor *state = p.frame()->current()->addState(QStringLiteral("kit.cns"));
    QTextCursor(state->document())
        .insertText(QStringLiteral("[Statedef 0]\ntype = S\n\n[State 0, Odd]\ntype = Unheard\n"));
    state->updateHierarchy();
    p.frame()->switchEditor(QProjectFileType::StateFile);
    QComboBox *box = p.text->problemBox();
    ASSERT_GT(box->count(), 0);
    const QMessage problem = state->messages.message(0);
    ASSERT_GT(problem.line, 0);
    p.text->errorActivated(0);
    EXPECT_EQ(p.editor()->textCursor().blockNumber(), problem.line);
    // A negative column in the message is taken as the start of the line.
    EXPECT_EQ(p.editor()->textCursor().positionInBlock(), qMax(0, int(problem.position)));
    // Without a document the list is empty and choosing does nothing.
    p.text->setDocument(nullptr);
    EXPECT_EQ(box->count(), 0);
    // The row no longer exists here, and neither does a document, so the call has to return
    // without using either.
    p.text->errorActivated(0);
}

// The dialog counts lines from 1 and blocks count from 0. The caret at offset 2 is on "b", block
// 1, so the dialog must start at 2, and entering 3 lands on block 2. The text has five lines: 6
// brings up the question, where Yes goes to block 4 and No leaves block 1.
TEST(TextWorkspace, GoesToALine) {
    struct Case {
        const char *name;
        int number; // 0: cancelled
        QList<QUserPrompt::Button> answers;
        int line;
        bool asked;
    };
    const Case cases[] = {
        {"inside the document", 3, {}, 2, false},
        {"one past the end, Yes", 6, {QUserPrompt::Yes}, 4, true},
        {"one past the end, No", 6, {QUserPrompt::No}, 1, true},
        {"cancelled", 0, {}, 1, false},
    };
    Program p;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.showDefinitions(QStringLiteral("a\nb\nc\nd\ne"), 2);
        // The prompt keeps its record between cases; cleared here, the count below covers this
        // case alone.
        p.prompt.boxes.clear();
        p.prompt.answers = c.answers;
        int preset = -1;
        // Armed before the trigger, because trigger returns only after the dialog has closed.
        // `preset` starts at -1, so a dialog that never appeared fails the check after it.
        whenModal<GtoToDlg>([&](GtoToDlg *d) {
            preset = d->value();
            if (!c.number) return d->reject();
            d->spinBox->setValue(c.number);
            d->accept();
        });
        p.action("txt_goto")->trigger();
        EXPECT_EQ(preset, 2);
        EXPECT_EQ(p.editor()->textCursor().blockNumber(), c.line);
        ASSERT_EQ(p.prompt.boxes.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(p.prompt.boxes[0].text,
                      QStringLiteral("Invalid line! Do you want go to the last line?"));
            EXPECT_EQ(p.prompt.boxes[0].defaultButton, QUserPrompt::Yes);
        }
    }
}

// Every jump to a line shows it with lines around it, wherever the view stood: a double click on
// an outline item (a parameter of a controller), an issue of the Issues box (F7), a find, Go to
// line, the next syntax error and the problem list. As the window shows it: the line lies at least
// contextLines lines below the top of the view and above its bottom, and the lines around it are
// the document's.
TEST(TextWorkspace, EveryJumpShowsItsLineWithLinesAroundIt) {
    Program p;
    p.window->resize(900, 640);
    p.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.window.get()));
    QSyntaxTextEditor *state = p.frame()->current()->addState(QStringLiteral("jumps.cns"));
    // 300 lines: a controller of an unknown type on line 120, another whose "value" parameter is on
    // line 200, comments around them
    const std::map<int, QString> lines = {
        {110, QStringLiteral("[Statedef 5]")},   {118, QStringLiteral("[State 5, Odd]")},
        {120, QStringLiteral("type = Unheard")}, {121, QStringLiteral("trigger1 = 1")},
        {197, QStringLiteral("[State 5, Far]")}, {198, QStringLiteral("type = VarSet")},
        {199, QStringLiteral("v = 1")},          {200, QStringLiteral("value = 7")},
        {201, QStringLiteral("trigger1 = 1")},
    };
    QString text;
    for (int i = 0; i < 300; ++i)
        text += (lines.count(i) ? lines.at(i) : QStringLiteral("; line %1").arg(i)) + QLatin1Char('\n');
    QTextCursor(state->document()).insertText(text);
    state->updateHierarchy();
    p.frame()->switchEditor(QProjectFileType::StateFile);
    QApplication::processEvents();
    QTextEditor *editor = p.editor();
    ASSERT_EQ(editor->document(), state->document());
    const int n = editor->visibleLineCount();
    // The view must have room for the context on both sides of the line and more; in a smaller one
    // the two row checks below could not both hold.
    ASSERT_GT(n, 2 * QTextEditor::contextLines + 1);

    // the outline's item of a parameter of the far controller, on one of that controller's lines
    auto *states = qobject_cast<QTextFileEditor *>(p.frame()->editor(QProjectFileType::StateFile));
    ASSERT_NE(states, nullptr);
    QSyntaxHierarchy *outline = state->processor()->hierarchy();
    ASSERT_EQ(outline->mode(), 0u);
    QModelIndex parameter;
    int parameterLine = -1;
    // Walks the outline depth first, parents before children, and keeps the first item whose line
    // is between 197 and 201. lineOf counts from 1, hence the subtraction. The walk goes on after
    // a hit, but the isValid test stops later items from replacing it.
    std::function<void(const QModelIndex &)> look = [&](const QModelIndex &parent) {
        for (int r = 0; r < outline->rowCount(parent); ++r) {
            const QModelIndex i = outline->index(r, 0, parent);
            const int line = outline->lineOf(i) - 1;
            if (line >= 197 && line <= 201 && !parameter.isValid()) {
                parameter = i;
                parameterLine = line;
            }
            look(i);
        }
    };
    look(QModelIndex());
    ASSERT_TRUE(parameter.isValid()) << "no outline item on the far controller's lines";
    // The row is looked up by line instead of assumed, since the message list may hold other
    // entries. It and the outline index stay usable only while the document's text is unchanged,
    // and the jumps do not edit it.
    int problemRow = -1;
    for (int r = 0; r < state->messages.rowCount(); ++r)
        if (state->messages.message(r).line == 120) problemRow = r;
    ASSERT_GE(problemRow, 0) << "no problem found on line 120";

    // Each jump is tried from several cursor lines: the two ends of the document, where the view
    // has to travel far, and the lines directly before and after the target, where it lies just
    // outside the view and the smallest scroll would leave it at the edge.
    struct Jump {
        const char *name;
        int line;
        std::vector<int> from; // the lines the cursor stands on before the jump
        std::function<void()> jump;
    } const jumps[] = {
        {"outline item",
         parameterLine,
         {0, 299, parameterLine - 1, parameterLine + 1},
         [&] { states->viewSelItem(parameter); }},
        {"issue of the Issues box (F7), double-clicked",
         120,
         {0, 299, 119, 121},
         [&] {
             p.action("file_check_errors")->trigger();
             auto *issues = p.window->findChild<ErrorDlg *>();
             // An ASSERT in this lambda leaves only the lambda. The check of the cursor's line
             // after the jump then runs on whatever the jump had done so far.
             ASSERT_NE(issues, nullptr);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(issues));
             auto *list = qobject_cast<QMessageList *>(issues->list()->model());
             ASSERT_NE(list, nullptr);
             int row = -1;
             for (int r = 0; r < list->rowCount(); ++r) {
                 // message() also writes the number of the document the entry belongs to. It is
                 // not needed here, as the search goes by line alone.
                 int document = 0;
                 if (list->message(r, document).line == 120) row = r;
             }
             ASSERT_GE(row, 0) << "the issue of line 120 is not listed";
             const QRect place = issues->list()->visualRect(list->index(row, 0));
             // as a user double-clicks: the first click's press and release, then the second's
             QTest::mouseClick(issues->list()->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
             QTest::mouseDClick(issues->list()->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
             issues->close();
         }},
        {"find",
         200,
         {0, 299, 199, 201},
         [&] {
             states->find(QStringLiteral("value = 7"),
                          QQuickFindOptions{{QuickFindBackward, false}, {QuickFindCircular, true}});
         }},
        {"go to line",
         200,
         {0, 299, 199, 201},
         [&] {
             whenModal<GtoToDlg>([](GtoToDlg *d) {
                 // The dialog counts from 1, so 201 is block 200.
                 d->spinBox->setValue(201);
                 d->accept();
             });
             p.action("txt_goto")->trigger();
         }},
        {"next syntax error", 120, {0, 119}, [&] { p.action("txt_next_error")->trigger(); }},
        {"problem list", 120, {0, 299, 119, 121}, [&] { p.text->errorActivated(problemRow); }},
    };
    const int height = editor->fontMetrics().height();
    for (const Jump &j : jumps)
        for (const int from : j.from) {
            SCOPED_TRACE(std::string(j.name) + ", from line " + std::to_string(from));
            // the view where the user left it, the line of the cursor at its top or its bottom edge
            QTextCursor start(state->document()->findBlockByNumber(from));
            editor->setTextCursor(start);
            editor->verticalScrollBar()->setValue(from < j.line ? qMax(0, from - (n - 1)) : from);
            QApplication::processEvents();
            j.jump();
            QApplication::processEvents();
            ASSERT_EQ(editor->textCursor().blockNumber(), j.line);
            // Converts pixels to a row of the view, which works because every line here has the
            // same height and none is wrapped.
            const int row = editor->cursorRect().top() / height;
            EXPECT_GE(row, QTextEditor::contextLines) << "too near the top of the view";
            EXPECT_LE(row, n - 1 - QTextEditor::contextLines) << "too near the bottom of the view";
            // the lines shown around it are the document's own
            for (const int d : {-QTextEditor::contextLines, QTextEditor::contextLines}) {
                const QTextCursor around =
                    editor->cursorForPosition(QPoint(2, (row + d) * height + height / 2));
                EXPECT_EQ(around.blockNumber(), j.line + d);
            }
        }
}

TEST(TextWorkspace, InsertsSnippetsAtTheCursorMarker) {
    // The prefixes a_ to d_ fix the order in the box, which the `row` values of the cases rely on.
    // The fourth file has a root element other than snippet: it is listed, but inserting it
    // changes nothing.
    Program p([](const QString &folder) {
        const QString snippets = folder + "/snippets/";
        writeFile(snippets + "a_once.xml",
                  "<snippet><code>\n  [State CURSOR]\n\ttype = Null\n</code></snippet>");
        writeFile(snippets + "b_twice.xml", "<snippet><code>x = CURSOR + CURSOR</code></snippet>");
        writeFile(snippets + "c_none.xml", "<snippet><code>\nvalue = 1\n</code></snippet>");
        writeFile(snippets + "d_other.xml", "<notes><code>not a snippet</code></notes>");
    });
    QComboBox *box = p.text->snippetBox();
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(0), QStringLiteral("a_once"));

    struct Case {
        const char *name;
        int row;
        const char *text;
        int anchor, position;
        const char *expected;
        int cursor;
    };
    // Inserted code loses its leading line break and indentation and ends in exactly one line
    // break, even where the file has none, as in the second case. The caret goes where the first
    // marker was: in "a[State ]" that is 1 + 7 = 8, just before the bracket. Without a marker it
    // goes behind the code: "value = 1\n" has 10 characters, so 1 + 10 = 11. Both CURSOR words are
    // removed in the second case.
    const Case cases[] = {
        {"one marker", 0, "ab", 1, 1, "a[State ]\ntype = Null\nb", 8},
        {"two markers: the first one", 1, "", 0, 0, "x =  + \n", 4},
        {"no marker: after the code", 2, "ab", 1, 1, "avalue = 1\nb", 11},
        {"a selection is replaced", 2, "abcd", 1, 3, "avalue = 1\nd", 11},
        {"not a snippet", 3, "ab", 1, 1, "ab", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.showDefinitions(QString::fromUtf8(c.text));
        QTextCursor cursor = p.editor()->textCursor();
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.position, QTextCursor::KeepAnchor);
        p.editor()->setTextCursor(cursor);
        box->setCurrentIndex(c.row);
        p.action("code_snippet_insert")->trigger();
        EXPECT_EQ(p.plain().toStdString(), c.expected);
        EXPECT_EQ(p.position(), c.cursor);
    }

    // A read-only editor takes nothing.
    p.showDefinitions(QStringLiteral("ab"), 1);
    p.editor()->setReadOnly(true);
    // Calls the box's handler directly, so the refusal is tested in the insertion itself and does
    // not depend on an action being disabled.
    p.text->snipActivated(2);
    EXPECT_EQ(p.plain().toStdString(), "ab");
    p.editor()->setReadOnly(false);

    // New code snippet opens the snippet editor on the selected text.
    QTextCursor selection = p.editor()->textCursor();
    selection.setPosition(0);
    selection.setPosition(2, QTextCursor::KeepAnchor);
    p.editor()->setTextCursor(selection);
    QString code;
    // The text is copied out while the dialog is open, then the dialog is rejected, so no snippet
    // file is written.
    whenModal<SnipDlg>([&](SnipDlg *d) {
        code = d->codeEditor()->toPlainText();
        d->reject();
    });
    p.action("code_snippet_new")->trigger();
    EXPECT_EQ(code, QStringLiteral("ab"));
}

// A snippet made from selected text is saved among the program's snippets:
// Save opens in the snippets folder, a name typed without ".xml" gets it, and
// the snippet box lists the new snippet at once, ready to insert.
TEST(TextWorkspace, ANewSnippetIsSavedAmongTheSnippetsAndListed) {
    Program p([](const QString &folder) {
        writeFile(folder + "/snippets/Alpha.xml", "<snippet><code>alpha</code></snippet>");
    });
    const QString snippets = p.setup.folder + "/snippets";
    QComboBox *box = p.text->snippetBox();
    ASSERT_EQ(box->count(), 1);
    // the character's folder is elsewhere: the project remembers it
    const QString character = QString::fromStdString(tkt::FreshDir("hero"));
    // A remembered folder other than the snippets folder is what gives the check of `startedIn`
    // its meaning: a dialog that opened at the project's last path would show here.
    p.frame()->current()->setLastPath(QStringLiteral("proj_path"), character);
    p.showDefinitions(QStringLiteral("[State 0, Hadouken]\ntype = Projectile\n"));
    QTextCursor selection = p.editor()->textCursor();
    selection.select(QTextCursor::Document);
    p.editor()->setTextCursor(selection);

    QString startedIn;
    whenModal<SnipDlg>([&](SnipDlg *d) {
        // Armed inside the outer handler and before the click, because Save opens the file dialog
        // from within the click and does not return until it is closed.
        whenModal<QFileDialog>([&](QFileDialog *f) {
            startedIn = f->directory().absolutePath();
            f->selectFile(f->directory().absoluteFilePath(QStringLiteral("Hadouken")));
            // The qualified call runs the base class's accept and not QFileDialog's override,
            // which would apply its own checks to the chosen name. The name therefore reaches the
            // snippet editor as typed, without a suffix.
            static_cast<QDialog *>(f)->QDialog::accept();
        });
        d->findChild<QPushButton *>(QStringLiteral("saveBut"))->click();
        d->accept();
    });
    p.action("code_snippet_new")->trigger();
    EXPECT_EQ(startedIn.toStdString(), QDir(snippets).absolutePath().toStdString());
    EXPECT_TRUE(QFileInfo(snippets + "/Hadouken.xml").isFile());
    // Makes sure the suffix was part of the name when the file was written, and that no second
    // file without it was left behind.
    EXPECT_FALSE(QFileInfo::exists(snippets + "/Hadouken"));
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), QStringLiteral("Hadouken"));
    // inserted from the box like any other
    p.showDefinitions(QString());
    box->setCurrentIndex(1);
    p.action("code_snippet_insert")->trigger();
    // The saved text already ended in a line break; inserting it gives exactly the same text, with
    // no extra line at the end.
    EXPECT_EQ(p.plain().toStdString(), "[State 0, Hadouken]\ntype = Projectile\n");
    EXPECT_TRUE(p.prompt.boxes.isEmpty());

    // a snippet that cannot be written says so and lists nothing new
    QDir().mkpath(snippets + "/Taken.xml");
    whenModal<SnipDlg>([&](SnipDlg *d) {
        whenModal<QFileDialog>([&](QFileDialog *f) {
            f->selectFile(f->directory().absoluteFilePath(QStringLiteral("Taken")));
            static_cast<QDialog *>(f)->QDialog::accept();
        });
        d->findChild<QPushButton *>(QStringLiteral("saveBut"))->click();
        d->accept();
    });
    p.action("code_snippet_new")->trigger();
    ASSERT_EQ(p.prompt.boxes.size(), 1);
    EXPECT_EQ(p.prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_TRUE(p.prompt.boxes[0].text.contains(QStringLiteral("Taken.xml")));
    // Still Alpha and Hadouken: neither the failed snippet nor the folder named Taken.xml appears
    // in the box.
    EXPECT_EQ(box->count(), 2);
}

TEST(TextWorkspace, MakesEditsAndDeletesTemplates) {
    Program p([](const QString &folder) {
        writeFile(folder + "/sctrls/Jump.sctrl", "[State 0, Jump]\ntype = VelSet\n");
        // Of the four entries only Jump.sctrl counts. The others differ in one way each: the
        // suffix in capitals, a further suffix behind it, and a folder in place of a file.
        writeFile(folder + "/sctrls/jump.SCTRL", "not listed");
        writeFile(folder + "/sctrls/Walk.sctrl.bak", "not listed");
        QDir().mkpath(folder + "/sctrls/Folder.sctrl");
    });
    const QString folder = p.setup.folder + "/sctrls";
    QListView *list = p.text->templateList();
    // Reads the rows afresh at each call, so it can be used again after the folder has been
    // scanned anew.
    auto names = [&] {
        QStringList all;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            all << list->model()->index(i, 0).data().toString();
        return all;
    };
    // Edit and Delete work on the row last clicked, so the tests choose a template with a real
    // click at the centre of its row. The list must be visible and the row within the view for the
    // click to reach it.
    auto clickRow = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
    };
    p.window->show();
    p.frame()->current()->addState(QStringLiteral("One"));
    p.frame()->switchEditor(QProjectFileType::StateFile);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(names(), QStringList({"Jump"}));

    // New: the dialog starts with the two lines, OK, then the file's name.
    QString shown;
    whenModal<SCtrlEdit>([&](SCtrlEdit *d) {
        shown = d->editor->toPlainText();
        d->editor->setPlainText(QStringLiteral("[State 0, Hit]\ntype = HitDef"));
        QTest::mouseClick(d->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        // Armed after the click, unlike for the snippet editor's Save: the OK click returns first,
        // and the file dialog follows once this editor is finished.
        whenModal<QFileDialog>([&](QFileDialog *f) {
            f->selectFile(folder + "/Hit.sctrl");
            // accept is protected in QFileDialog but is a slot, so it can be called by name.
            // Queued, it runs from the event loop after this handler has returned.
            QMetaObject::invokeMethod(f, "accept", Qt::QueuedConnection);
        });
    });
    p.action("st_sctrl_new")->trigger();
    EXPECT_EQ(shown, QStringLiteral("[State ]\ntype = "));
    EXPECT_EQ(readFile(folder + "/Hit.sctrl"), QByteArray("[State 0, Hit]\ntype = HitDef"));
    EXPECT_EQ(names(), QStringList({"Hit", "Jump"}));

    // Edit the clicked one; Cancel writes nothing.
    clickRow(1);
    whenModal<SCtrlEdit>([&](SCtrlEdit *d) {
        shown = d->editor->toPlainText();
        d->editor->setPlainText(QStringLiteral("[State 0, Jump]\ntype = PosAdd"));
        // pushButton is Cancel and pushButton_2 is OK. The changed text must not reach the file
        // this way, which the comparison with the old contents checks.
        QTest::mouseClick(d->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    });
    p.action("st_sctrl_edit")->trigger();
    EXPECT_EQ(shown, QStringLiteral("[State 0, Jump]\ntype = VelSet\n"));
    EXPECT_EQ(readFile(folder + "/Jump.sctrl"), QByteArray("[State 0, Jump]\ntype = VelSet\n"));
    whenModal<SCtrlEdit>([&](SCtrlEdit *d) {
        d->editor->setPlainText(QStringLiteral("[State 0, Jump]\ntype = PosAdd"));
        QTest::mouseClick(d->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
    });
    // No new click comes before this second Edit: the template stays chosen after the first one
    // was cancelled.
    p.action("st_sctrl_edit")->trigger();
    EXPECT_EQ(readFile(folder + "/Jump.sctrl"), QByteArray("[State 0, Jump]\ntype = PosAdd"));

    // A double click inserts it at the cursor.
    QSyntaxTextEditor *state = p.frame()->current()->states(0);
    // A cursor made from the document stands at its start. The state is still empty, so the whole
    // text afterwards is the template alone, without an added line break.
    p.editor()->setTextCursor(QTextCursor(state->document()));
    p.text->insertSCtrl(list->model()->index(1, 0));
    EXPECT_EQ(p.plain(), QStringLiteral("[State 0, Jump]\ntype = PosAdd"));

    // Delete asks while confirm_delete is on: No keeps it, Yes removes it.
    clickRow(0);
    tarkoModel()->settings["confirm_delete"] = true;
    p.prompt.answers = {QUserPrompt::No};
    p.action("st_sctrl_delete")->trigger();
    EXPECT_TRUE(QFile::exists(folder + "/Hit.sctrl"));
    ASSERT_EQ(p.prompt.boxes.size(), 1);
    EXPECT_EQ(p.prompt.boxes[0].text,
              QStringLiteral("Do you really want to delete the state controller template \"Hit\"?"));
    EXPECT_EQ(p.prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    // Deleting again without clicking works because the answer No keeps both the file and the
    // chosen row.
    p.prompt.answers = {QUserPrompt::Yes};
    p.action("st_sctrl_delete")->trigger();
    EXPECT_FALSE(QFile::exists(folder + "/Hit.sctrl"));
    EXPECT_EQ(names(), QStringList({"Jump"}));
    // The rescan forgot the deleted row: a second Delete does not take the
    // template that moved into its place.
    tarkoModel()->settings["confirm_delete"] = false;
    // Jump is now in row 0, where Hit was. A remembered row number would delete it here; the file
    // must survive although the question is switched off.
    p.action("st_sctrl_delete")->trigger();
    EXPECT_TRUE(QFile::exists(folder + "/Jump.sctrl"));
    // Without the question the clicked one goes at once.
    clickRow(0);
    p.action("st_sctrl_delete")->trigger();
    EXPECT_FALSE(QFile::exists(folder + "/Jump.sctrl"));
    // Only the two deletions made with the setting on asked; the count would be higher if either
    // of the last two had.
    EXPECT_EQ(p.prompt.boxes.size(), 2);
    EXPECT_TRUE(names().isEmpty());
}

// The snippet editor and the template editor keep what was typed in them: closing either with
// its text changed (Escape, its close button) asks first. Cancel keeps the editor and the text,
// Save writes the file (the template's as OK does), Discard closes it leaving the file as it was;
// an editor whose text is as it was opened closes without a question.
TEST(TextWorkspace, TheSnippetAndTemplateEditorsAskBeforeDroppingTheirText) {
    Program p([](const QString &folder) {
        writeFile(folder + "/snippets/Alpha.xml", "<snippet><code>alpha</code></snippet>");
        writeFile(folder + "/sctrls/Jump.sctrl", "[State 0, Jump]\ntype = VelSet\n");
    });
    const QString snippet = p.setup.folder + "/snippets/Alpha.xml";
    const QString sctrl = p.setup.folder + "/sctrls/Jump.sctrl";
    p.window->show();
    p.frame()->current()->addState(QStringLiteral("One"));
    p.frame()->switchEditor(QProjectFileType::StateFile);
    QListView *list = p.text->templateList();
    ASSERT_TRUE(list->isVisible());
    // st_sctrl_edit needs a clicked template. One click serves all the rounds below, since neither
    // saving nor closing the editor forgets it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    const QByteArray snippetBefore = readFile(snippet), sctrlBefore = readFile(sctrl);
    // Lets one loop run both editors. The `type` functions cast down from QDialog, so each has to
    // be paired with the action that opens its own dialog class.
    struct Editor {
        const char *name;
        const char *action;
        QString file;
        std::function<void(QDialog *)> type; // types a line into the editor's text
        const char *written;                 // what Save writes shows this
    } const editors[] = {
        {"snippet editor", "code_snippet_edit", snippet,
         [](QDialog *d) {
             static_cast<SnipDlg *>(d)->codeEditor()->appendPlainText(QStringLiteral("typed"));
         },
         "typed"},
        {"template editor", "st_sctrl_edit", sctrl,
         [](QDialog *d) {
             static_cast<SCtrlEdit *>(d)->editor->appendPlainText(QStringLiteral("typed = 1"));
         },
         "typed = 1"},
    };
    struct Way {
        const char *name;
        std::function<void(QDialog *)> close;
    } const ways[] = {{"Escape", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }},
                      {"the close button", [](QDialog *d) { d->close(); }}};
    for (const Editor &e : editors)
        for (const Way &way : ways)
            for (const QUserPrompt::Button answer :
                 {QUserPrompt::Cancel, QUserPrompt::Discard, QUserPrompt::Save}) {
                SCOPED_TRACE(std::string(e.name) + ", " + way.name + ", answer " +
                             std::to_string(int(answer)));
                // Both files are put back for each round, because a round answered with Save
                // leaves the typed text in one of them and would make the next check for that text
                // wrong.
                writeFile(snippet, snippetBefore);
                writeFile(sctrl, sctrlBefore);
                p.prompt.boxes.clear();
                bool open = false;
                // Runs inside the open dialog. It types, closes with the answer under test and
                // notes whether the dialog survived; `open` has to be read before the second
                // close, which would always find it going away. Without that second close a round
                // answered with Cancel would leave the dialog open and the trigger would not
                // return.
                auto drive = [&](QDialog *d) {
                    e.type(d);
                    p.prompt.answers = {answer};
                    way.close(d);
                    open = d->isVisible();
                    // kept: closed once more, dropping the text, so that the test goes on
                    p.prompt.answers = {QUserPrompt::Discard};
                    if (d->isVisible()) way.close(d);
                };
                // whenModal takes the dialog's class as a template argument, so the choice has to
                // be made by a branch in the code and cannot come from the table.
                if (QLatin1String(e.action) == QLatin1String("code_snippet_edit"))
                    whenModal<SnipDlg>([&](SnipDlg *d) { drive(d); });
                else
                    whenModal<SCtrlEdit>([&](SCtrlEdit *d) { drive(d); });
                p.action(e.action)->trigger();
                // At least one, not exactly one: a round answered with Cancel asks a second time
                // when the dialog is closed for good. The first entry is the one under test.
                ASSERT_GE(p.prompt.boxes.size(), 1);
                EXPECT_EQ(p.prompt.boxes[0].buttons,
                          QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
                EXPECT_EQ(open, answer == QUserPrompt::Cancel) << "the editor stayed open";
                EXPECT_EQ(readFile(e.file).contains(e.written), answer == QUserPrompt::Save);
            }
    // unchanged: no question
    p.prompt.boxes.clear();
    whenModal<SnipDlg>([&](SnipDlg *d) { QTest::keyClick(d, Qt::Key_Escape); });
    p.action("code_snippet_edit")->trigger();
    whenModal<SCtrlEdit>([&](SCtrlEdit *d) { QTest::keyClick(d, Qt::Key_Escape); });
    p.action("st_sctrl_edit")->trigger();
    EXPECT_TRUE(p.prompt.boxes.isEmpty());
}

// Edit and Delete act on the template clicked: their buttons are greyed out
// until one is clicked, and again once the list is read anew (after a Delete).
TEST(TextWorkspace, EditAndDeleteOfTemplatesWaitForOneToBeClicked) {
    Program p([](const QString &folder) {
        writeFile(folder + "/sctrls/Jump.sctrl", "[State 0, Jump]\ntype = VelSet\n");
        writeFile(folder + "/sctrls/Walk.sctrl", "[State 0, Walk]\ntype = VelSet\n");
    });
    QListView *list = p.text->templateList();
    p.window->show();
    p.frame()->current()->addState(QStringLiteral("One"));
    p.frame()->switchEditor(QProjectFileType::StateFile);
    ASSERT_TRUE(list->isVisible());
    // Lists the actions whose buttons could be pressed now. It asks the buttons on the bar and not
    // the actions, so a button missing from the bar or hidden counts as unusable too.
    auto usable = [&] {
        QStringList out;
        for (const char *name : {"st_sctrl_new", "st_sctrl_edit", "st_sctrl_delete"}) {
            QWidget *button = p.text->templateBar()->widgetForAction(p.action(name));
            if (button && button->isVisible() && button->isEnabled()) out << QLatin1String(name);
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(usable(), "st_sctrl_new");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(usable(), "st_sctrl_new st_sctrl_edit st_sctrl_delete");
    tarkoModel()->settings["confirm_delete"] = false;
    // Clicks the button itself, not the action, so the way a user deletes is covered. Row 1 is
    // Walk, as the names are sorted.
    QTest::mouseClick(p.text->templateBar()->widgetForAction(p.action("st_sctrl_delete")), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(p.setup.folder + "/sctrls/Walk.sctrl"));
    EXPECT_EQ(usable(), "st_sctrl_new");
}

TEST(TextWorkspace, ShowsTheTemplateListOnlyForEditorsThatHaveIt) {
    tarkoModel()->settings["show_text_bar"] = false;
    Program p;
    p.window->show();
    p.frame()->switchEditor(QProjectFileType::DefFile);
    QAction *list = p.action("view_sctrl_list");
    QAction *bar = p.action("view_text_bar");
    // Switched off first so that switching it on is a real change: QAction emits toggled only when
    // the state differs. The next two checks then show that the list depends on both the action
    // and the current editor.
    list->setChecked(false);
    EXPECT_FALSE(p.text->templateList()->isVisible());
    list->setChecked(true);
    EXPECT_FALSE(p.text->templateList()->isVisible()); // definitions: no list
    EXPECT_FALSE(p.text->textBar()->isVisible());
    bar->setChecked(true);
    EXPECT_TRUE(p.text->textBar()->isVisible());
    // The action stays checked from before, so changing to an editor that has templates is enough
    // to bring the list up.
    p.frame()->switchEditor(QProjectFileType::CmdFile);
    EXPECT_TRUE(p.text->templateList()->isVisible());
    EXPECT_TRUE(p.text->templateBar()->isVisible());
    list->setChecked(false);
    EXPECT_FALSE(p.text->templateList()->isVisible());
    // The check states go into the settings when the window closes.
    p.window.reset();
    EXPECT_FALSE(tarkoModel()->settings["show_sctrl_list"].toBool());
    EXPECT_TRUE(tarkoModel()->settings["show_text_bar"].toBool());
}

TEST(TextWorkspace, ApplyConfigRehighlightsTheOpenDocuments) {
    Program p;
    QSyntaxTextEditor *defs = p.showDefinitions(QStringLiteral("; a comment\n[Info]\n"));
    QSyntaxTextEditor *state = p.frame()->current()->addState(QStringLiteral("One"));
    state->document()->setPlainText(QStringLiteral("; another\n"));
    // Lets any queued highlighting run with the old colour, so that the later change can come only
    // from applyConfig.
    QApplication::processEvents();
    // Reads the highlighter's formats from the layout of the first line, which is a comment in
    // both documents. A line without formats gives an invalid colour, which equals no real one and
    // fails the later checks.
    auto commentColour = [](QSyntaxTextEditor *doc) {
        const QVector<QTextLayout::FormatRange> formats = doc->document()->firstBlock().layout()->formats();
        return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
    };
    QColorsetManager::instance()->colors["comment"].color = QColor(200, 10, 20);
    tarkoModel()->settings["font_name"] = QStringLiteral("DejaVu Sans Mono");
    tarkoModel()->settings["font_size"] = 13;
    // Guards the test's own premise: changing the colour set alone must not have recoloured the
    // text already.
    ASSERT_NE(commentColour(defs), QColor(200, 10, 20));
    p.text->applyConfig();
    EXPECT_EQ(commentColour(defs), QColor(200, 10, 20));
    // The state file is open but not the one shown, so this covers documents in the background as
    // well.
    EXPECT_EQ(commentColour(state), QColor(200, 10, 20));
    EXPECT_EQ(defs->document()->defaultFont().pointSize(), 13);
    EXPECT_EQ(state->document()->defaultFont().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(textFormatSet()->font().fixedPitch());
}

TEST(TextWorkspace, StatusClickReloadsWithAnotherCodePage) {
    Program p;
    const QString path = p.setup.folder + "/kit.def";
    writeFile(path, "[Info]\nname = \"Kit\"\n");
    const int latin1 = codecIndex("ISO-8859-1");
    ASSERT_GT(latin1, 0);
    // Reading the file again drops the text's changes not yet saved: only
    // after the question that closing asks.
    struct Case {
        const char *name;
        bool saved;
        bool edited; // changes not yet saved
        // The answers also state how many questions are expected: their number is compared with
        // the questions recorded. An unchanged document brings one, dropping changes a second, and
        // a document without a file none.
        QList<QUserPrompt::Button> answers;
        bool reloaded;
    };
    const Case cases[] = {
        {"Yes reloads the file", true, false, {QUserPrompt::Yes}, true},
        {"Yes, and Yes to dropping the changes", true, true, {QUserPrompt::Yes, QUserPrompt::Yes}, true},
        {"Yes, but No to dropping the changes", true, true, {QUserPrompt::Yes, QUserPrompt::No}, false},
        {"No only changes the code page", true, true, {QUserPrompt::No}, false},
        {"a document never saved is not asked about", false, true, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSyntaxTextEditor *doc = p.frame()->current()->definitions();
        if (c.saved) {
            ASSERT_TRUE(doc->fromFile(path, 0, false));
        } else {
            doc->clear();
        }
        // Replaces the text just loaded with one that is not in the file, so a reload can be told
        // from no reload by the text. This holds for the unchanged case too, where only the
        // modified flag says there is nothing to lose.
        p.showDefinitions(QStringLiteral("edited"));
        // Set after the text goes in, so that the case and not the way the text was loaded decides
        // the flag.
        doc->document()->setModified(c.edited);
        p.prompt.boxes.clear();
        p.prompt.answers = c.answers;
        int preset = -1;
        whenModal<EncDlg>([&](EncDlg *d) {
            // The page the dialog starts with must be a listed one; -1 remains if the dialog never
            // opened.
            preset = d->codePage();
            d->findChild<QComboBox *>("codePage")->setCurrentIndex(latin1);
            d->accept();
        });
        emit p.frame()->statusLabel(2)->clicked();
        EXPECT_GE(preset, 0);
        // Holds in every case, also where the reload was refused: the chosen code page applies to
        // the document either way.
        EXPECT_EQ(doc->codePage(), latin1);
        EXPECT_EQ(p.prompt.boxes.size(), c.answers.size());
        EXPECT_EQ(doc->toPlainText(),
                  c.reloaded ? QStringLiteral("[Info]\nname = \"Kit\"\n") : QStringLiteral("edited"));
        if (c.saved) {
            EXPECT_EQ(doc->fileName(), QFileInfo(path).absoluteFilePath());
        }
    }
}

namespace {

// The code blocks of a numbered step of the README's "A character from
// scratch", without their indentation.
QStringList readmeStepBlocks(int step) {
    QFile file(QStringLiteral(TK_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The search begins at the heading, so numbered lists further up are passed over. The leading
    // line break ties the number to the start of a line.
    const int from = text.indexOf(QStringLiteral("\n%1. ").arg(step),
                                  text.indexOf(QStringLiteral("### A character from scratch")));
    const int to = text.indexOf(QStringLiteral("\n%1. ").arg(step + 1), from);
    if (from < 0 || to < 0) return {};
    QStringList blocks;
    QString block;
    bool inside = false;
    for (const QString &line : text.mid(from, to - from).split(QLatin1Char('\n'))) {
        // Only a bare fence counts; one followed by a language name would not switch `inside`. A
        // block left open at the end of the step is dropped.
        if (line.trimmed() == QLatin1String("```")) {
            if (inside) blocks << block;
            block.clear();
            inside = !inside;
        } else if (inside) {
            // Three characters, the width of "5. ": "   type = S" becomes "type = S". A line
            // shorter than that, such as a blank one, becomes empty.
            block += line.mid(3) + QLatin1Char('\n'); // the step's indentation
        }
    }
    return blocks;
}

} // namespace

// The README's steps 5 and 6 typed key by key over the shipped word lists:
// the command at the top of the commands and what it does at their end, the
// state at the end of a state file. The texts come out as the README gives
// them, without a syntax error, whether the keys go straight to the editor or
// where the keyboard goes (to the word list while it shows).
TEST(TextWorkspace, TheReadmesCommandAndStateTypedKeyByKeyComeOutAsWritten) {
    const QStringList command = readmeStepBlocks(5);
    ASSERT_EQ(command.size(), 2) << "the README's step 5 gives a command and what it does";
    const QStringList state = readmeStepBlocks(6);
    ASSERT_EQ(state.size(), 1) << "the README's step 6 gives a state";
    const QString commands = QStringLiteral("; the commands\n\n[Statedef -1]\n");
    const QString states = QStringLiteral("; the states\n[Statedef 0]\ntype = S\nphysics = S\n");
    for (const bool toTheList : {false, true}) {
        SCOPED_TRACE(toTheList ? "where the keyboard goes" : "into the editor");
        Program p;
        p.window->show();
        QProject *project = p.frame()->current();
        project->addState(QStringLiteral("basic.cns"));
        p.window->activateWindow();
        // Key presses and the word list depend on focus, which needs the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(p.window.get()));
        QTextEditor *editor = p.editor();
        QAbstractItemView *list = editor->completer()->popup();
        bool listOpened = false;
        auto type = [&](const QString &text) {
            for (const QChar c : text) {
                listOpened = listOpened || list->isVisible();
                // Chosen anew for each character, since the list can open or close after any key.
                // In the first round the keys go to the editor even while the list shows.
                QWidget *target = toTheList && list->isVisible() ? static_cast<QWidget *>(list) : editor;
                // A line break is sent as the Return key a user would press. That is the delicate
                // one, as an open word list could take it as accepting a word.
                if (c == QLatin1Char('\n'))
                    QTest::keyClick(target, Qt::Key_Return);
                else
                    QTest::keyClicks(target, QString(c));
            }
        };
        auto show = [&](QProjectFileType type, QSyntaxTextEditor *doc, const QString &text) {
            p.frame()->switchEditor(type);
            doc->document()->setPlainText(text);
            EXPECT_EQ(editor->document(), doc->document());
            editor->setFocus();
        };

        show(QProjectFileType::CmdFile, project->commands(), commands);
        editor->moveCursor(QTextCursor::Start);
        // The block already ends in a line break, so the added one makes a blank line between it
        // and the text that was there.
        type(command[0] + QLatin1Char('\n'));
        editor->moveCursor(QTextCursor::End);
        type(QLatin1Char('\n') + command[1]);
        // An exact comparison, so a word completed, an indentation added or a character swallowed
        // by the list shows up as a difference.
        EXPECT_EQ(project->commands()->toPlainText().toStdString(),
                  (command[0] + QLatin1Char('\n') + commands + QLatin1Char('\n') + command[1]).toStdString());

        show(QProjectFileType::StateFile, project->states(0), states);
        editor->moveCursor(QTextCursor::End);
        type(QLatin1Char('\n') + state[0]);
        EXPECT_EQ(project->states(0)->toPlainText().toStdString(),
                  (states + QLatin1Char('\n') + state[0]).toStdString());

        // Without this the test would pass in a run where the word list never opened and so could
        // not interfere.
        EXPECT_TRUE(listOpened) << "the word list showed while typing";
        for (QSyntaxTextEditor *doc :
             {static_cast<QSyntaxTextEditor *>(project->commands()), project->states(0)}) {
            doc->check();
            EXPECT_EQ(doc->messages.count(0), 0u) << "syntax errors";
        }
    }
}

TEST(TextEditorOptions, FollowTheSettingsAndTheColourSet) {
    ProgramSetup setup;
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    QColorsetManager *sets = QColorsetManager::instance();
    // Leaves only the two roles set below, so that the editor options have to deal with roles
    // missing from the set.
    sets->colors.clear();
    sets->colors["line"].color = QColor(1, 2, 3);
    sets->colors["paren"] = QColorsetColor{QColor(9, 8, 7), true, true};
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        for (const char *key : {"code_line_numbers", "code_highlight_line", "code_highlight_blocks",
                                "code_folding_markers", "code_paren_matching"})
            s[key] = on;
        // A new editor for each round, so both values of the settings are applied to the defaults
        // and not to what the round before left.
        QTextEditor editor;
        applyTextEditorOptions(&editor);
        EXPECT_EQ(editor.lineNumbers, on);
        EXPECT_EQ(editor.highlightLine, on);
        EXPECT_EQ(editor.highlightBlocks, on);
        EXPECT_EQ(editor.foldingMarkers, on);
        EXPECT_EQ(editor.parenMatching, on);
        EXPECT_EQ(editor.lineColor, QColor(1, 2, 3));
        EXPECT_EQ(editor.parenFormat.foreground().color(), QColor(9, 8, 7));
        // 75 is the weight of QFont::Bold; it comes from the first of the two flags given for
        // "paren", the italic from the second.
        EXPECT_EQ(editor.parenFormat.fontWeight(), 75);
        EXPECT_TRUE(editor.parenFormat.fontItalic());
        // Roles the set lacks join it as black.
        EXPECT_EQ(editor.blockColor, QColor(Qt::black));
        EXPECT_EQ(editor.parenRangeFormat.background().color(), QColor(Qt::black));
        // The missing roles are added to the shared set itself. In the second round they are
        // already there, still black, so the same checks hold.
        EXPECT_TRUE(sets->colors.contains("block_range"));
        EXPECT_TRUE(sets->colors.contains("paren_range"));
    }
}

// The program's window with the states editor current: the tab bar of the
// state files, the text bar with the snippets and the problems, the template
// list and the code editor, against the picture looked at when it was made
// (TK_UPDATE_GOLDEN=1 makes it anew).
TEST(TextWorkspace, MatchesTheGolden) {
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    // The settings are written in the callback because it runs after the setup and before the
    // window is made, so the window starts with them.
    Program p([&](const QString &folder) {
        s["show_left_panel"] = true;
        s["show_right_panel"] = true;
        s["show_text_bar"] = true;
        s["show_sctrl_list"] = true;
        s["window_left"] = 0;
        s["window_top"] = 0;
        // as wide as the test's screen (800 pixels) leaves room for with a window manager's frame
        s["window_width"] = 790;
        s["window_height"] = 560;
        writeFile(folder + "/snippets/Hit definition.xml", "<snippet><code>[State CURSOR]</code></snippet>");
        writeFile(folder + "/sctrls/ChangeState.sctrl", "[State ]\ntype = ChangeState\n");
        writeFile(folder + "/sctrls/VelSet.sctrl", "[State ]\ntype = VelSet\n");
    });
    p.window->show();
    QProject *project = p.frame()->current();
    QSyntaxTextEditor *kit = project->addState(QStringLiteral("kit.cns"));
    QTextCursor(kit->document())
        .insertText(QStringLiteral("; Standing\n[Statedef 0]\ntype = S\nphysics = S\n\n"
                                   "[State 0, Turn]\ntype = Turn\ntrigger1 = Time = 0\n\n"
                                   "[State 0, Odd]\ntype = Unheard\n"));
    // Inserting the text marked the document as changed; cleared, the picture shows a file without
    // unsaved changes.
    kit->document()->setModified(false);
    kit->updateHierarchy();
    project->addState(QStringLiteral("moves.st"));
    p.frame()->switchEditor(QProjectFileType::StateFile);
    p.frame()->retranslate();
    // Layout and painting that are still queued have to finish before the window is grabbed, or
    // the picture would depend on timing.
    QApplication::processEvents();
    EXPECT_EQ(p.text->tabBar()->count(), 2);
    EXPECT_TRUE(p.text->textBar()->isVisible());
    EXPECT_TRUE(p.text->templateList()->isVisible());
    EXPECT_TRUE(p.prompt.boxes.isEmpty());

    // Both pictures are brought to one format, because QImage compares images of different formats
    // as unequal even when their pixels match.
    const QImage actual = p.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString golden = QStringLiteral(TK_SOURCE_DIR "/tests/editor-shell/golden/text_workspace.png");
    // After saving, the test goes on, reads the new file back and compares, so a picture that was
    // not stored properly fails at once.
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    // Compares every pixel without tolerance. On a difference the actual picture is saved in the
    // working folder, not beside the golden, so a failing run leaves the expected picture
    // untouched.
    if (actual != expected) {
        actual.save(QStringLiteral("text_workspace.actual.png"));
        FAIL() << "the window differs from " << golden.toStdString() << "; see "
               << QDir::current().filePath(QStringLiteral("text_workspace.actual.png")).toStdString();
    }
}
