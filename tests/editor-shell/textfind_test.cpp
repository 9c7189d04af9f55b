// The text document editors' find and replace, navigation and status fields,
// over the definitions editor placeholder and its project's definition text.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTreeView>

#include "editor/language/qsyntaxprocessor.h"

#include "editor/frame/qinterface.h"
#include "editor/frame/qquickfind.h"
#include "editor/widgets/qpanelwidget.h"

#include <QLineEdit>
#include <QPushButton>
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/interface_support.h"

namespace {

using Options = QMap<QQuickFindOption, bool>;

// Sets all four keys explicitly, false ones too. The tables pass four bare flags, so the order
// matters: expression, case, backward, circular.
Options opts(bool regexp, bool caseSensitive, bool backward, bool circular) {
    return {{QuickFindRegExp, regexp},
            {QuickFindCase, caseSensitive},
            {QuickFindBackward, backward},
            {QuickFindCircular, circular}};
}

// Gives each test its own window, with the first text editor and the text widget it works on.
// Tests drive the editor and then read the result from the widget, the document or the recorded
// boxes.
class TextFindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the window is built, because tests here write to the shared settings
        // (auto_expand_tree) and do not put them back.
        freshSettings();
        w = new TestWindow;
        w->frame->init();
        w->window->resize(640, 480);
        w->window->show();
        editor = w->set->textEditor(0);
        edit = w->set->text->editor;
        // The tests reach the text both through the widget and through the project's definitions,
        // so both must be the same document. If this fails, the test body does not run, but
        // TearDown still does.
        ASSERT_EQ(edit->document(), w->frame->current()->definitions()->document());
    }
    void TearDown() override { delete w; }

    // Starts a step from known text, with the modified flag cleared so that it later tells only of
    // the step under test. The cursor is placed last, since replacing the text moves it; it must
    // lie within the new text.
    void setText(const QString &text, int cursor) {
        edit->document()->setPlainText(text);
        edit->document()->setModified(false);
        QTextCursor c = edit->textCursor();
        c.setPosition(cursor);
        // textCursor() returns a copy, so moving it has no effect on the widget until it is set
        // back.
        edit->setTextCursor(c);
    }
    // The anchor goes to the first position and the cursor to the second. Equal positions leave a
    // bare cursor with no selection.
    void select(int from, int to) {
        QTextCursor c = edit->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
    // The pair is ordered whichever way the selection was made. Without a selection both values
    // are the cursor position, so a bare cursor at 3 reads as {3, 3}.
    QPair<int, int> selection() const {
        return {edit->textCursor().selectionStart(), edit->textCursor().selectionEnd()};
    }
    // Counts only the box of a failed search; a box with another title or text is not seen here.
    int notFoundBoxes() const {
        int n = 0;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            if (b.title == QStringLiteral("Find") && b.text == QStringLiteral("No text found!")) ++n;
        return n;
    }

    // Being a member, it exists before SetUp builds the window and outlives the window's deletion
    // in TearDown.
    ScriptedPrompt prompt;
    TestWindow *w = nullptr;
    QTextDocumentEditor *editor = nullptr;
    QTextEditor *edit = nullptr;
};

// A search from a cursor position, repeated: the selection after each search
// (start == end == -1: no match, the selection stays) and the boxes shown.
struct FindCase {
    const char *name;
    const char *text;
    int cursor;
    const char *pattern;
    Options options;
    // One search is made per entry, each going on from where the one before left the selection.
    QList<QPair<int, int>> selections;
    // The total over all searches of the case, not per search.
    int boxes;
};

} // namespace

// Positions count from 0 and a line break takes one, so "third" after "first" and "second" starts
// at 13. In "ab x ab" with the cursor at 6 only "b" lies ahead, so the circular search wraps to 0.
// Backward from 0 in "x ab y ab z" wraps to the last match at 7, and the repeat goes back to 2.
// The invalid expression gives one box even though circular is on.
TEST_F(TextFindTest, FindCases) {
    const FindCase cases[] = {
        {"forward twice over a single match",
         "one two three",
         0,
         "two",
         opts(false, false, false, false),
         {{4, 7}, {4, 7}},
         1},
        {"forward steps over the selected match",
         "ab ab ab",
         0,
         "ab",
         opts(false, false, false, false),
         {{0, 2}, {3, 5}, {6, 8}},
         0},
        {"backward from the start wraps to the last match",
         "x ab y ab z",
         0,
         "ab",
         opts(false, false, true, true),
         {{7, 9}, {2, 4}},
         0},
        {"forward circular wraps to the first",
         "ab x ab",
         6,
         "ab",
         opts(false, false, false, true),
         {{0, 2}},
         0},
        {"case sensitive misses another case",
         "Beta beta",
         0,
         "BETA",
         opts(false, true, false, false),
         {{-1, -1}},
         1},
        {"case insensitive finds it", "Beta beta", 1, "BETA", opts(false, false, false, false), {{5, 9}}, 0},
        {"a fixed string is not an expression",
         "b.ta beta",
         1,
         "b.ta",
         opts(false, false, false, false),
         {{-1, -1}},
         1},
        {"an expression", "bxta beta", 1, "b.ta", opts(true, false, false, false), {{5, 9}}, 0},
        {"an invalid expression finds nothing", "(a", 0, "(", opts(true, false, false, true), {{-1, -1}}, 1},
        {"over lines", "first\nsecond\nthird", 0, "third", opts(false, false, false, false), {{13, 18}}, 0},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt gathers boxes for the whole test, so each case must start from an empty list.
        prompt.boxes.clear();
        setText(QString::fromLatin1(c.text), c.cursor);
        for (const QPair<int, int> &expected : c.selections) {
            // Taken before the search because a miss must leave exactly this selection in place.
            const QPair<int, int> before = selection();
            editor->find(QString::fromLatin1(c.pattern), c.options);
            EXPECT_EQ(selection(), expected.first < 0 ? before : expected);
        }
        EXPECT_EQ(notFoundBoxes(), c.boxes);
        EXPECT_EQ(edit->toPlainText(), QString::fromLatin1(c.text));
    }
}

// Absent option keys count as false.
TEST_F(TextFindTest, AnEmptyOptionMapSearchesForwardAsFixedText) {
    // The upper-case pattern matches at 0, so a missing case key ignores case. A backward search
    // from 0 without wrapping would have nothing to find.
    setText("a.c abc", 0);
    editor->find("A.C", Options());
    EXPECT_EQ(selection(), qMakePair(0, 3));
}

// One call of replace on a given selection, and the text, selection and boxes expected after it.
struct ReplaceCase {
    const char *name;
    const char *text;
    int selFrom, selTo;
    const char *source, *dest;
    Options options;
    bool all;
    const char *result;
    QPair<int, int> selection; // after the step (-1: not checked)
    int boxes;
};

// In "cat dog cat" the selection 0 to 2 is only "ca", so nothing is replaced and the search moves
// on to 8. With 0 to 3 selected, "cat" becomes "cow" and then 8 to 11 is selected. In "cat dog" no
// match follows, so the cursor stays at 3, after the new word, and a box appears. With
// back-references, "b=22" becomes "22:b".
TEST_F(TextFindTest, ReplaceCases) {
    const ReplaceCase cases[] = {
        {"a selection that does not match only moves on",
         "cat dog cat",
         0,
         2,
         "cat",
         "cow",
         opts(false, false, false, false),
         false,
         "cat dog cat",
         {8, 11},
         0},
        {"a matching selection is replaced, the next one selected",
         "cat dog cat",
         0,
         3,
         "cat",
         "cow",
         opts(false, false, false, false),
         false,
         "cow dog cat",
         {8, 11},
         0},
        {"the last match replaced, then nothing is found",
         "cat dog",
         0,
         3,
         "cat",
         "cow",
         opts(false, false, false, false),
         false,
         "cow dog",
         {3, 3},
         1},
        {"all, fixed text, any case",
         "Cat cat CAT",
         0,
         0,
         "cat",
         "x",
         opts(false, false, false, false),
         true,
         "x x x",
         {-1, -1},
         0},
        {"all with back-references",
         "a=1\nb=22",
         0,
         0,
         "(\\w)=(\\d+)",
         "\\2:\\1",
         opts(true, false, false, false),
         true,
         "1:a\n22:b",
         {-1, -1},
         0},
        {"all ignores backward and circular",
         "ab ab",
         5,
         5,
         "ab",
         "c",
         opts(false, false, true, true),
         true,
         "c c",
         {-1, -1},
         0},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        prompt.boxes.clear();
        setText(QString::fromLatin1(c.text), 0);
        select(c.selFrom, c.selTo);
        editor->replace(QString::fromLatin1(c.source), QString::fromLatin1(c.dest), c.options, c.all);
        EXPECT_EQ(edit->toPlainText(), QString::fromLatin1(c.result));
        if (c.selection.first >= 0) {
            EXPECT_EQ(selection(), c.selection);
        }
        EXPECT_EQ(notFoundBoxes(), c.boxes);
        // Together with the line above, this rules out boxes of any other kind.
        EXPECT_EQ(prompt.boxes.size(), c.boxes);
    }
}

TEST_F(TextFindTest, ReplaceAllIsOneUndoStep) {
    setText("one two one two one", 0);
    editor->replace("one", "1", opts(false, true, false, false), true);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("1 two 1 two 1"));
    EXPECT_TRUE(edit->document()->isModified());
    // A single undo must bring back all three replaced words.
    editor->undo();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("one two one two one"));
}

// Nothing matches: the document keeps its text, its modified flag and its
// undo history.
TEST_F(TextFindTest, ReplaceAllWithoutAMatchChangesNothing) {
    setText("alpha beta", 3);
    // Empties the history so that an undo step found afterwards can only come from the replace.
    edit->document()->clearUndoRedoStacks();
    editor->replace("gamma", "delta", opts(false, false, false, false), true);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("alpha beta"));
    EXPECT_FALSE(edit->document()->isModified());
    EXPECT_FALSE(edit->document()->isUndoAvailable());
    EXPECT_EQ(edit->textCursor().position(), 3);
    // Replacing all without a match stays silent, unlike a single find or replace, which reports
    // it.
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST_F(TextFindTest, NavigationAndStatusFields) {
    QString text;
    // Each of the twelve lines ends in a break, which leaves an empty last one; hence the line
    // count of 13 below.
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("line%1\n").arg(i);
    setText(text, 0);
    // The second argument is the column and the third the line, both counted from 0, whereas the
    // status text counts from 1.
    editor->navigateTo(0, 3, 0);
    EXPECT_EQ(edit->textCursor().position(), 3);
    EXPECT_FALSE(edit->textCursor().hasSelection());
    editor->navigateTo(0, 2, 9);
    EXPECT_EQ(edit->textCursor().blockNumber(), 9);
    EXPECT_EQ(edit->textCursor().positionInBlock(), 2);

    // The cursor on line index 9, column index 0.
    QTextCursor c(edit->document()->findBlockByNumber(9));
    edit->setTextCursor(c);
    EXPECT_EQ(w->frame->statusText(0), QStringLiteral("Line: 10, Column: 1, Line count: 13"));
    EXPECT_TRUE(w->frame->statusText(1).startsWith(QStringLiteral("Syntax error count: ")));
    EXPECT_TRUE(w->frame->statusText(2).startsWith(QStringLiteral("Encoding: ")));

    // Switching away stops the status updates of this editor.
    w->frame->switchEditor(QProjectFileType::SffFile);
    // Emptied by hand so that any later update from the text editor would show.
    w->frame->setStatusText(0, QString());
    edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(2)));
    EXPECT_TRUE(w->frame->statusText(0).isEmpty());
}

TEST_F(TextFindTest, ModifiedTitleAndEditRequests) {
    setText("abc", 3);
    edit->insertPlainText("d");
    w->frame->updateEditorName();
    EXPECT_EQ(w->frame->panel(false)->panelTitle(), QStringLiteral("Definitions*"));
    w->action("edit_undo")->trigger();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("abc"));
    w->action("edit_redo")->trigger();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("abcd"));
    // The find bar reaches the current text editor.
    w->frame->findBar()->findField()->setText("bc");
    QTextCursor c = edit->textCursor();
    // The match at 1 must lie ahead of the cursor, so that the result does not depend on wrapping.
    c.setPosition(0);
    edit->setTextCursor(c);
    // The signal is emitted directly, so the button needs no mouse event and need not be visible.
    emit w->frame->findBar()->findPushButton()->clicked();
    EXPECT_EQ(selection(), qMakePair(1, 3));
}

// An edit of the document made elsewhere moves the cursor's line: once the
// outline is made anew, it shows the cursor's line (its key) again.
TEST_F(TextFindTest, OutlineFollowsTheCursorAfterAnEditMadeElsewhere) {
    QSyntaxTextEditor *doc = w->frame->current()->definitions();
    setText("[Info]\nname = \"Kit\"\n\n[Files]\nsprite = kit.sff\nanim = kit.air\n", 0);
    doc->updateHierarchy();
    QSyntaxHierarchy *outline = doc->processor()->hierarchy();
    QTreeView tree;
    tree.setModel(outline);
    // The cast is unchecked: the set's first text editor must be a PlaceholderTextEditor.
    static_cast<PlaceholderTextEditor *>(editor)->setTree(&tree);
    tarkoModel()->settings["auto_expand_tree"] = true;
    edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(4)));
    ASSERT_TRUE(tree.selectionModel()->isSelected(outline->indexOfLine(4)));

    const struct {
        const char *what;
        const char *inserted; // at the start of the text
        int line;             // the cursor's line after it
    } cases[] = {
        {"a section above", "[Extra]\nx = 1\n\n", 7},
        {"a comment above", "; a note\n", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTextCursor(doc->document()).insertText(QString::fromLatin1(c.inserted));
        ASSERT_EQ(edit->textCursor().blockNumber(), c.line);
        doc->updateHierarchy();
        // Looked up after the outline was updated, as an index from before need not hold any
        // longer.
        const QModelIndex sprite = outline->indexOfLine(c.line);
        ASSERT_TRUE(sprite.isValid());
        EXPECT_EQ(outline->data(sprite, Qt::DisplayRole).toString(), QStringLiteral("sprite"));
        EXPECT_TRUE(tree.selectionModel()->isSelected(sprite));
    }
    // The tree is a local object, while the editor lives on until TearDown, so the editor must let
    // go of it first.
    static_cast<PlaceholderTextEditor *>(editor)->setTree(nullptr);
}

// The outline follows the cursor only with "auto_expand_tree" on.
TEST_F(TextFindTest, OutlineFollowsTheCursorWhenAsked) {
    QSyntaxTextEditor *doc = w->frame->current()->definitions();
    setText("[Info]\nname = \"Kit\"\n\n[Files]\nsprite = kit.sff\nanim = kit.air\n", 0);
    doc->updateHierarchy();
    QSyntaxHierarchy *outline = doc->processor()->hierarchy();
    ASSERT_GE(outline->rowCount(), 2);
    QTreeView tree;
    tree.setModel(outline);
    static_cast<PlaceholderTextEditor *>(editor)->setTree(&tree);
    const QModelIndex files = outline->indexOfLine(4);
    ASSERT_TRUE(files.isValid());

    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        tarkoModel()->settings["auto_expand_tree"] = follow;
        edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(0)));
        tree.expandAll();
        tree.selectionModel()->clearSelection();
        edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(4)));
        const QModelIndex info = outline->index(0, 0);
        // When following, the section the cursor is not in gets collapsed; otherwise the tree
        // stays fully expanded as set above.
        EXPECT_EQ(tree.isExpanded(info), !follow);
        EXPECT_EQ(tree.selectionModel()->isSelected(files), follow);
        if (follow) {
            // A row without children has nothing to expand, so it passes either way.
            EXPECT_TRUE(tree.isExpanded(files) || outline->rowCount(files) == 0);
        }
    }
    static_cast<PlaceholderTextEditor *>(editor)->setTree(nullptr);
}
