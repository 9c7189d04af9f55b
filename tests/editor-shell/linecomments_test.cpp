// Comment toggling over whole lines: the mode taken from the first line, the
// lines a selection touches, and the cursor's own line without a selection.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "editor/widgets/linecomments.h"

namespace {

// Runs a table of selections through toggleLineComments, each on a fresh document, and checks the
// text and returned cursor, then that one undo reverts a three-line toggle.
struct Case {
    const char *name;
    const char *text;
    int anchor, position; // the selection before the command
    const char *expected;
    // The caret ends in the last line touched, just past an added ';' or where a removed one
    // stood: marking "a\nb" gives ";a\n;b" and 4.
    int cursorAfter;
};

const Case cases[] = {
    {"caret at line start", "a\nb\n", 2, 2, "a\n;b\n", 3},
    {"caret mid line", "ab\ncd\n", 4, 4, "ab\n;cd\n", 4},
    {"caret at document start", "x", 0, 0, ";x", 1},
    {"caret at line start uncomments", ";a\nb", 0, 0, "a\nb", 0},
    {"selection over two lines", "a\nb\nc", 0, 3, ";a\n;b\nc", 4},
    {"selection ending at a line start leaves that line", "a\nb\nc", 0, 2, ";a\nb\nc", 1},
    {"mode from the first line", ";a\nb\n;c", 0, 7, "a\nb\nc", 4},
    {"leading blanks count as text", " ;a\n;b", 0, 5, "; ;a\n;;b", 6},
    {"empty line", "a\n\nb", 2, 2, "a\n;\nb", 3},
};

} // namespace

TEST(LineComments, TogglesTheLinesOfTheSelection) {
    for (const Case &c : cases) {
        QTextDocument doc(QString::fromUtf8(c.text));
        QTextCursor cursor(&doc);
        cursor.setPosition(c.anchor);
        // Moves only the position, so equal anchor and position leave a plain caret with no
        // selection.
        cursor.setPosition(c.position, QTextCursor::KeepAnchor);
        const QTextCursor after = toggleLineComments(cursor);
        EXPECT_EQ(doc.toPlainText().toStdString(), c.expected) << c.name;
        EXPECT_FALSE(after.hasSelection()) << c.name;
        EXPECT_EQ(after.position(), c.cursorAfter) << c.name;
    }
}

TEST(LineComments, IsOneUndoStep) {
    QTextDocument doc("a\nb\nc");
    QTextCursor cursor(&doc);
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    toggleLineComments(cursor);
    // Stops here if nothing was toggled, since the unchanged text would otherwise pass the check
    // after the undo.
    ASSERT_EQ(doc.toPlainText(), ";a\n;b\n;c");
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "a\nb\nc");
}
