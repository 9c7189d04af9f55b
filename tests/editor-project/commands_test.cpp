// The command document: command values, the list of [Command] groups and its
// organizer model, moving and sorting commands.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTextBlock>

#include "tests/editor-project/documents_support.h"

namespace {

// The text has a [Remap] section before the commands and state sections after them, so a test can
// see that edits to the list leave both neighbours alone. A name without a value at the same index
// gets no command line.
QString commandFile(const QStringList &names, const QStringList &values = {}) {
    QString text = QStringLiteral("[Remap]\nx = x\n\n");
    for (int i = 0; i < names.size(); ++i) {
        // The one argument fills both places of %1, so for "a" the comment reads "a move" and the
        // quoted name is "a". The tests read the first with name(true) and the second with
        // name(false).
        text += QStringLiteral("; %1 move\n[Command]\nname = \"%1\"\n").arg(names[i]);
        // The check is on the length of the list, not on the value: an empty string still writes
        // the line "command = ", which SortByWeightIsStable relies on.
        if (i < values.size()) text += QStringLiteral("command = %1\n").arg(values[i]);
        text += QStringLiteral("time = 15\n\n");
    }
    return text + QStringLiteral("[Statedef -1]\n\n[State -1, a]\ntype = ChangeState\nvalue = 200\n");
}

QStringList order(QCommands &doc) {
    QStringList out;
    for (int i = 0; i < doc.commandCount(); ++i)
        out << doc.commandAt(i)->name(false);
    return out;
}

// Reads the names through the model's data(), while order() asks the document, so the two helpers
// check the list from different sides.
QStringList rows(QAbstractItemModel *model) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->data(model->index(r, 0)).toString();
    return out;
}

} // namespace

TEST(Commands, StepsParseAndWriteBack) {
    // The rows give the typed value, the text written back, the step count and the weight. Weight
    // is one for a step and two more for a step with ">": "~D, DF, F, >x" has 4 steps and weighs 4
    // + 2 = 6, while "~", "/" and "$" add nothing. A trailing comma opens an empty step, so "F,"
    // has two. Modifiers come back in a fixed order (">~U" as "~>U"), and a charge time of 0 is
    // dropped.
    const struct {
        const char *value;
        const char *text;
        int steps;
        int weight;
    } cases[] = {
        {"~30a, F+x", "~30a, Fx", 2, 2},
        {"~D, DF, F, >x", "~D, DF, F, >x", 4, 6},
        {"/F, $D, >~U", "/F, $D, ~>U", 3, 5},
        {"a+b+c+x+y+z+s", "a+b+c+x+y+zs", 1, 1},
        {"UB, UF, DB, DF", "UB, UF, DB, DF", 4, 4},
        {"F,", "F, ", 2, 2},
        {"~, a", "~, a", 2, 2},
        {"~0a", "~a", 1, 1},
        {"q, Fx, 007", ", , ", 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        QCommands doc(nullptr);
        doc.document()->setPlainText(QStringLiteral("[Command]\nname = \"n\"\ncommand = %1").arg(c.value));
        ASSERT_EQ(doc.commandCount(), 1);
        auto *p = dynamic_cast<QCommandParam *>(doc.commandAt(0)->param("command"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->steps.size(), c.steps);
        EXPECT_EQ(p->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(p->weight(), c.weight);
        EXPECT_EQ(doc.commandAt(0)->command(), QString::fromLatin1(c.text));
    }
    // The example of a charged button then a forward punch.
    QCommands doc(nullptr);
    doc.document()->setPlainText("[Command]\ncommand = ~30a, F+x");
    auto *p = dynamic_cast<QCommandParam *>(doc.commandAt(0)->param("command"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->steps.size(), 2);
    // Inputs are a set of bits: the lone button sets one, 0x10, and F+x sets two in the same step,
    // 0x80 and 0x08. The charge time of 30 is kept apart from the modifier bits.
    EXPECT_EQ(p->steps[0].inputs, 0x10u);
    EXPECT_EQ(p->steps[0].modifiers, 2u);
    EXPECT_EQ(p->steps[0].chargeTime, 30u);
    EXPECT_EQ(p->steps[1].inputs, 0x88u);
    EXPECT_EQ(p->steps[1].modifiers, 0u);
    EXPECT_EQ(p->steps[1].chargeTime, 0u);

    // Editing the line twice leaves the steps of the current line only.
    QTextCursor c(doc.document());
    c.movePosition(QTextCursor::End);
    c.insertText(", y");
    c.movePosition(QTextCursor::End);
    // The three characters selected backwards are the ", y" just inserted, so the line is again
    // what it was. Steps left over from either parse would show in the text below.
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 3);
    c.removeSelectedText();
    EXPECT_EQ(p->text(), "~30a, Fx");
    // The parameter object survives the edits and is parsed again in place, which is why the
    // pointer taken before them can still be read.
    EXPECT_EQ(doc.commandAt(0)->param("command"), p);
}

TEST(Commands, ListAndOrganizerFollowTheText) {
    QCommands doc(nullptr);
    QCommandsOrg *org = doc.organizer();
    // Attached before any text is set, so it follows each row change from the empty list on. In
    // Fatal mode a signal that disagrees with the model's rows ends the test run at once.
    QAbstractItemModelTester tester(org, QAbstractItemModelTester::FailureReportingMode::Fatal);
    doc.document()->setPlainText(commandFile({"a", "b", "c"}));
    EXPECT_EQ(rows(org), QStringList({"a", "b", "c"}));
    EXPECT_EQ(doc.commandAt(0)->name(true), "a move");
    EXPECT_EQ(doc.commandAt(3), nullptr);
    EXPECT_EQ(doc.commandAt(-1), nullptr);
    EXPECT_FALSE(org->data(org->index(0, 0), Qt::DecorationRole).isValid());

    // A command without a name has an empty row.
    QTextCursor c(doc.document());
    c.movePosition(QTextCursor::End);
    c.insertText("[Command]\ncommand = x\n");
    EXPECT_EQ(rows(org), QStringList({"a", "b", "c", ""}));

    // Editing a quoted name announces its row; adding a name line does not.
    QSignalSpy changed(org, &QAbstractItemModel::dataChanged);
    // A command's block is its [Command] header line, so the next block is the name line.
    const QTextBlock nameLine = doc.commandAt(1)->block.next();
    ASSERT_EQ(nameLine.text(), "name = \"b\"");
    // In name = "b" the letter is character 8 and the closing quote character 9, so the insertion
    // lands inside the quotes and gives "b2".
    c.setPosition(nameLine.position() + 9);
    c.insertText("2");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(rows(org)[1], "b2");
    changed.clear();
    c.movePosition(QTextCursor::End);
    c.insertText("name = \"d\"\n");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(rows(org)[3], "d");

    // Removing a row removes the command's text with its name comment.
    QSignalSpy removed(org, &QAbstractItemModel::rowsRemoved);
    org->remove(0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(rows(org), QStringList({"b2", "c", "d"}));
    EXPECT_FALSE(doc.toPlainText().contains("a move"));
    // A row past the end is ignored; the three commands stay.
    org->remove(7);
    EXPECT_EQ(doc.commandCount(), 3);

    // Undo brings the list back along with the text.
    doc.document()->undo();
    // One undo takes back the whole removal and nothing more: "a" returns to the front, and the
    // earlier edits "b2" and "d" remain.
    EXPECT_EQ(rows(org), QStringList({"a", "b2", "c", "d"}));
    doc.clear();
    EXPECT_EQ(org->rowCount(), 0);
}

TEST(Commands, MoveKeepsNamesAndParametersWithTheCommand) {
    // The target is the index the command has afterwards: moving 0 to 2 turns a, b, c into b, c,
    // a. Equal indexes and an index outside the list leave the order as it is.
    const struct {
        int from, to;
        QStringList result;
    } cases[] = {
        {0, 2, {"b", "c", "a"}}, {2, 0, {"c", "a", "b"}}, {0, 1, {"b", "a", "c"}}, {1, 0, {"b", "a", "c"}},
        {1, 2, {"a", "c", "b"}}, {1, 1, {"a", "b", "c"}}, {0, 3, {"a", "b", "c"}}, {-1, 0, {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.from).arg(c.to).toStdString());
        QCommands doc(nullptr);
        QAbstractItemModelTester tester(doc.organizer(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QString text = commandFile({"a", "b", "c"}, {"x", "y", "z"});
        doc.document()->setPlainText(text);
        doc.document()->setModified(false);
        ChangeCount updated(&doc, QProjectFileChange::Items);
        // The cast turns -1 into the largest unsigned value, so that row tests an index far past
        // the end.
        doc.organizer()->move(uint(c.from), uint(c.to));
        EXPECT_EQ(order(doc), c.result);
        // Taken from the expected order and not from the indexes, so the rows 1 to 1, 0 to 3 and
        // -1 to 0 all count as not moved: no update, no modified flag.
        const bool moved = c.result != QStringList({"a", "b", "c"});
        EXPECT_EQ(updated.count, moved ? 1 : 0);
        EXPECT_EQ(doc.isModified(), moved);
        for (int i = 0; i < 3; ++i) {
            QCommand *command = doc.commandAt(i);
            EXPECT_EQ(command->name(true), command->name(false) + " move");
            // Works out the value the command was made with from its name: "b" is one after "a",
            // so its value must be one after "x", which is "y".
            EXPECT_EQ(command->command(), QString(QChar('x' + (command->name(false).at(0).unicode() - 'a'))));
        }
        // The last place in the list is still in front of the state sections, so a command moved
        // there must not end up behind them.
        EXPECT_TRUE(
            doc.toPlainText().endsWith("[Statedef -1]\n\n[State -1, a]\ntype = ChangeState\nvalue = 200\n"));
        EXPECT_TRUE(doc.toPlainText().startsWith("[Remap]\nx = x\n\n; "));
        EXPECT_EQ(doc.toPlainText().count("[Command]\n"), 3);
        if (moved) {
            doc.document()->undo(); // one step
            EXPECT_EQ(doc.toPlainText(), text);
            EXPECT_EQ(order(doc), QStringList({"a", "b", "c"}));
        }
    }
}

TEST(Commands, MovingToTheEndOfTheFile) {
    // Commands that end the file, with and without a final line feed.
    for (const char *end : {"", "\n"}) {
        SCOPED_TRACE(end);
        QCommands doc(nullptr);
        // The empty line between the groups and the ending of the file belong to their places and
        // not to the commands: after the move the gap is still in the middle and the last line
        // ends as before.
        doc.document()->setPlainText(QStringLiteral("[Command]\nname = \"a\"\n\n[Command]\nname = \"b\"") +
                                     end);
        doc.moveCommand(0, 1);
        EXPECT_EQ(order(doc), QStringList({"b", "a"}));
        EXPECT_EQ(doc.toPlainText(),
                  QStringLiteral("[Command]\nname = \"b\"\n\n[Command]\nname = \"a\"") + end);
    }
}

TEST(Commands, SortByWeightIsStable) {
    QCommands doc(nullptr);
    // weights 1, 4, 4, 2 (and a command without a value, weight 0)
    doc.document()->setPlainText(
        commandFile({"w0", "w1", "w4a", "w4b", "w2"}, {"", "x", "~D, DF, F, x", ">a, b", "F, x"}));
    QTextCursor c(doc.document());
    // From the header line, one block on is the name and two on is the command line.
    const QTextBlock empty = doc.commandAt(0)->block.next().next();
    ASSERT_EQ(empty.text(), "command = ");
    c.setPosition(empty.position());
    // Selecting up to the next block takes the line break along, so the whole line goes and the
    // parameter with it, instead of an empty line staying behind.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    ASSERT_EQ(doc.commandAt(0)->param("command"), nullptr);
    const QString before = doc.toPlainText();
    ChangeCount updated(&doc, QProjectFileChange::Items);
    doc.organizer()->autoOrganize();
    // Heaviest first; the tied w4a and w4b keep their text order, and the command without a value
    // comes last.
    EXPECT_EQ(order(doc), QStringList({"w4a", "w4b", "w2", "w1", "w0"}));
    // Several groups change place, yet the sort announces one update and is taken back by one
    // undo.
    EXPECT_EQ(updated.count, 1);
    doc.document()->undo();
    EXPECT_EQ(doc.toPlainText(), before);

    // Fewer than two commands: nothing moves.
    QCommands one(nullptr);
    one.document()->setPlainText("[Command]\nname = \"x\"");
    one.sortByWeight();
    EXPECT_EQ(one.toPlainText(), "[Command]\nname = \"x\"");
}

// Several groups added by one edit join the list in text order, also in front
// of groups that were listed before.
TEST(Commands, GroupsAddedTogetherKeepTheirOrder) {
    QCommands doc(nullptr);
    doc.document()->setPlainText(commandFile({"c"}));
    QTextCursor c(doc.document());
    c.setPosition(doc.commandAt(0)->startPosition());
    c.insertText("[Command]\nname = \"a\"\n\n[Command]\nname = \"b\"\n\n");
    EXPECT_EQ(order(doc), QStringList({"a", "b", "c"}));
    c.movePosition(QTextCursor::End);
    // These groups follow the state sections and have no empty line between them; they still join
    // the list behind "c".
    c.insertText("\n[Command]\nname = \"d\"\n[Command]\nname = \"e\"\n");
    EXPECT_EQ(order(doc), QStringList({"a", "b", "c", "d", "e"}));
    // The first undo takes out d and e, the second a and b. The redo then puts a and b back in
    // front of the "c" that stayed listed, so order is also tested for groups that return.
    doc.document()->undo();
    doc.document()->undo();
    doc.document()->redo();
    EXPECT_EQ(order(doc), QStringList({"a", "b", "c"}));
}
