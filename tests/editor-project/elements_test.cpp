// Element text documents: line recognition, the change lists of edits, grouping
// links, group lines, element writes, and a property test of the incremental
// parse against a fresh full parse.
#include <QTextBlock>
#include <QTextCursor>

#include <random>

#include "tests/editor-project/documents_support.h"

namespace {

// Selects whole lines from the start of `first` to the start of `afterLast`, so the line feeds
// between them go too. Line `afterLast` must exist: the position of an invalid block is 0, which
// would turn the selection back towards the start of the text.
QTextCursor selectLines(QTextDocument *doc, int first, int afterLast) {
    QTextCursor c(doc);
    c.setPosition(doc->findBlockByNumber(first).position());
    c.setPosition(doc->findBlockByNumber(afterLast).position(), QTextCursor::KeepAnchor);
    return c;
}

// Gives the reference result: a new document parses the text in one go, with its kinds enabled
// before the text is set. Strings are returned rather than elements, because the document is gone
// on return. As it goes through chainOf, the links of the fresh parse are checked as well.
QStringList freshChain(const QString &text, const QList<QPair<int, int>> &kinds) {
    ElementDocument fresh(kinds);
    fresh.document()->setPlainText(text);
    return chainOf(fresh);
}

const char *const actionText = "[Begin Action 10]\n"
                               "0,0, 0,0, 5\n"
                               "1,0, 0,0, 5\n"
                               "2,0, 0,0, 5\n";

} // namespace

TEST(ElementDocument, RecognisesLinesByTheEnabledKinds) {
    const auto commands = commandKinds(true);
    // Both loop recognisers accept the same line. InterFrameElement is registered and enabled
    // first, and its kind, 256, is the one expected; with that kind disabled the line falls to the
    // other one, 64.
    const QList<QPair<int, int>> both = {{InterFrameElement, 0}, {CollisionDeclElement, 0}};
    const QList<QPair<int, int>> second = {{CollisionDeclElement, 0}};
    // Leaves out parameter subtype 1 and the name comments, so a `name` line or a comment above a
    // header yields no element, though their recognisers are registered.
    const QList<QPair<int, int>> nameOnly = {{CommandElement, 0}, {ParamElement, 3}};
    const struct {
        const char *text;
        QList<QPair<int, int>> kinds;
        QStringList chain;
    } cases[] = {
        {"[command]", commands, {"0 514/0 "}},
        {"[Command] ; a comment", commands, {"0 514/0 "}},
        {"[ Command ]\n[Commands]\n[Command] x", commands, {"0 514/0 "}},
        {"; Hadouken\n\n[Command]", commands, {"0 1/0 Hadouken names 2", "2 514/0  named Hadouken"}},
        {"; Hadouken\nname = \"x\"", commands, {"1 4/1 name=x in -1"}},
        {"; Hadouken\n[Command]", nameOnly, {"1 514/0 "}},
        {"[Command]\nname = \"x\"", nameOnly, {"0 514/0 "}},
        {"[Command]\nNAME = \"Fire ball\"\nname = 5\nname = \"x\" y\nname \"x\"",
         commands,
         {"0 514/0 ", "1 4/1 name=Fire ball in 0"}},
        {"[Command]\ncommand = ~D, DF, F, x\ntime = 15\nbuffer.time = 1",
         commands,
         {"0 514/0 ", "1 4/3 command=~D, DF, F, x in 0"}},
        {"name = \"orphan\"\n[Command]\nname = \"a\"\n[Command]\ncommand = a",
         commands,
         {"0 4/1 name=orphan in -1", "1 514/0 ", "2 4/1 name=a in 1", "3 514/0 ", "4 4/3 command=a in 3"}},
        {"; just a note\nname = \"x\"\n\n; another", commands, {"1 4/1 name=x in -1"}},
        {"Loopstart", both, {"0 256/0 "}},
        {"Loopstart", second, {"0 64/0 "}},
        {"[Begin Action 10]\n007, 1.50, .5, -0.1234567, 10",
         allTestKinds(),
         {"0 18/0 10", "1 32/0 7,1.5,0.5,-0.123457,10"}},
    };
    // Frame values show the token texts after the lexer has normalised them: 007 becomes 7, 1.50
    // becomes 1.5, .5 becomes 0.5 and -0.1234567 is rounded to -0.123457.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ElementDocument doc(c.kinds);
        doc.document()->setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(chainOf(doc), c.chain);
    }
}

// A filter judges a line by its first character. The character forms compare exactly, so 'x' does
// not let 'X' through, while the letter forms take either case. The values 0 and 9 belong to no
// form and let none of the tried characters pass.
TEST(ElementDocument, FirstCharacterFilters) {
    const struct {
        quint32 filter;
        const char *passes;
        const char *fails;
    } cases[] = {
        {QTextElementReg::AnyChar, "a[;0 ", ""},
        {QTextElementReg::DigitOrMinus, "0129-", "a[.+ "},
        {QTextElementReg::packFilter(QTextElementReg::OneChar, '['), "[", "]a;"},
        {QTextElementReg::packFilter(QTextElementReg::TwoChars, '[', ';'), "[;", "]a"},
        {QTextElementReg::packFilter(QTextElementReg::ThreeChars, '[', ';', 'x'), "[;x", "X]"},
        {QTextElementReg::packFilter(QTextElementReg::OneLetter, 'N'), "Nn", "mM{"},
        {QTextElementReg::packFilter(QTextElementReg::TwoLetters, 'N', 'C'), "NnCc", "Bb"},
        {QTextElementReg::packFilter(QTextElementReg::ThreeLetters, 'N', 'C', 'T'), "NnCcTt", "Ss"},
        {0, "", "a0[;"},
        {9, "", "a0[;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        for (const char *p = c.passes; *p; ++p)
            EXPECT_TRUE(QTextElementReg::filterPasses(c.filter, QLatin1Char(*p))) << *p;
        for (const char *p = c.fails; *p; ++p)
            EXPECT_FALSE(QTextElementReg::filterPasses(c.filter, QLatin1Char(*p))) << *p;
    }
    // A line without a token tests the null character.
    EXPECT_TRUE(QTextElementReg::filterPasses(QTextElementReg::AnyChar, QChar()));
    EXPECT_FALSE(QTextElementReg::filterPasses(QTextElementReg::DigitOrMinus, QChar()));
    // A parameter key starting with a letter passes that letter in either case; a digit key any digit or
    // minus.
    EXPECT_EQ(ParamReg<QStringParam>("name", 1).filter(),
              QTextElementReg::packFilter(QTextElementReg::OneLetter, 'N'));
    EXPECT_EQ(ParamReg<QStringParam>("1st", 2).filter(), quint32(QTextElementReg::DigitOrMinus));
}

TEST(ElementDocument, DeletingTwoFramesRecordsTwoRemovalsLaterFirst) {
    ElementDocument doc(allTestKinds());
    doc.document()->setPlainText(QString::fromUtf8(actionText));
    ChangeRecorder rec(&doc);
    // The recorder was connected after the text was loaded and has not heard of these elements.
    // Without this seed it would report their removal as that of unknown elements.
    rec.known = chainSet(doc);
    QTextElement *header = doc.firstElement();
    // The line numbers are taken before the edit, since a removed element no longer has a line to
    // ask for. Afterwards the pointers serve just as keys.
    QHash<const QTextElement *, int> lineOf;
    for (const QTextElement *e = doc.firstElement(); e; e = e->nextElement)
        lineOf.insert(e, e->block.blockNumber());

    QList<QTextElementChange> seen;
    // The recorder keeps change and kind as text, which cannot tell two frames apart, so a second
    // listener copies the list with its element pointers.
    QObject::connect(&doc, &QElementTextEditor::update, &doc,
                     [&seen](QElementTextEditor *, QList<QTextElementChange> &changes) { seen = changes; });
    selectLines(doc.document(), 1, 3).removeSelectedText();

    ASSERT_EQ(rec.updates, 1);
    QList<const QTextElement *> removed;
    // Filtered by change, so that a re-parse of a neighbouring line in the same list would not
    // upset the count of removals.
    for (const QTextElementChange &c : seen)
        if (c.change == QTextElementChange::Removed) removed << c.element;
    ASSERT_EQ(removed.size(), 2) << rec.lists.join(" | ").toStdString();
    EXPECT_GT(lineOf.value(removed[0]), lineOf.value(removed[1])); // the later frame first
    EXPECT_FALSE(removed.contains(header));
    EXPECT_EQ(rec.updatedArgs, QList<bool>{true});
    EXPECT_EQ(chainOf(doc), QStringList({"0 18/0 10", "1 32/0 2,0,0,0,5"}));
    EXPECT_EQ(rec.known, chainSet(doc));
}

// A deletion that runs from inside a line to the end of the text removes the
// elements of the lines it took, though the last line left holds an element.
TEST(ElementDocument, DeletingToTheEndRemovesTheElementsOfTheDeletedLines) {
    ElementDocument doc(allTestKinds());
    doc.document()->setPlainText("[Command] ; c\nname = \"ab\"\ncommand = x\n");
    ChangeRecorder rec(&doc);
    rec.known = chainSet(doc);
    QTextCursor c(doc.document());
    // Position 3 lies just behind "[Co", so the header's own line is cut as well and stops being a
    // header.
    c.setPosition(3);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(doc.toPlainText(), "[Co");
    // Entries read change:kind, and change 0 is a removal. The two parameters (kind 4) go before
    // their header (514), again from the bottom up.
    EXPECT_EQ(rec.lists, QStringList{"0:4 0:4 0:514"});
    EXPECT_EQ(chainOf(doc), QStringList());
    EXPECT_EQ(rec.known, chainSet(doc));
}

// An edit that leaves the line a frame must keep the element object and parse it again; an edit
// that makes it something else must remove the element.
TEST(ElementDocument, TypingInAFrameParsesItAgainAndACommentRemovesIt) {
    ElementDocument doc(allTestKinds());
    doc.document()->setPlainText(QString::fromUtf8(actionText));
    ChangeRecorder rec(&doc);
    rec.known = chainSet(doc);
    QTextElement *frame = QElementTextEditor::elementOf(doc.document()->findBlockByNumber(2));
    ASSERT_NE(frame, nullptr);

    QTextCursor c(doc.document());
    // One character into "1,0, 0,0, 5", so the typed 5 makes the first number 15 and the line
    // still starts with an integer.
    c.setPosition(doc.document()->findBlockByNumber(2).position() + 1);
    c.insertText("5");
    // Change 2 is a re-parse. The notifier then tells of changed items without the item count
    // flag, hence the false below.
    EXPECT_EQ(rec.lists, QStringList{"2:32"});
    EXPECT_EQ(rec.updatedArgs, QList<bool>{false});
    EXPECT_EQ(QElementTextEditor::elementOf(doc.document()->findBlockByNumber(2)), frame);
    EXPECT_EQ(static_cast<TestFrame *>(frame)->values.first(), "15");

    c.setPosition(doc.document()->findBlockByNumber(2).position());
    // A semicolon at the start turns the whole line into a comment, for which no recogniser is
    // enabled here. The header and the other two frames remain, hence three elements.
    c.insertText(";");
    EXPECT_EQ(rec.lists.last(), "0:32");
    EXPECT_EQ(rec.updatedArgs.last(), true);
    EXPECT_EQ(QElementTextEditor::elementOf(doc.document()->findBlockByNumber(2)), nullptr);
    EXPECT_EQ(chainOf(doc).size(), 3);
}

// Inside an edit block the update signal still comes once for each edit, while the notifier speaks
// once, when the block is closed.
TEST(ElementDocument, AnEditBlockGivesOneUpdatedAtItsClose) {
    ElementDocument doc(allTestKinds());
    doc.document()->setPlainText(QString::fromUtf8(actionText));
    ChangeRecorder rec(&doc);
    rec.known = chainSet(doc);

    // Edits that add and remove elements.
    doc.beginEdit();
    QElementCursor c = doc.cursor();
    c.setPosition(0);
    c.insertText("3,0, 0,0, 5\n");
    // Relies on the chain being current within the block: after the insertion it runs new frame,
    // header, old first frame, so two steps from the start reach the old first frame.
    doc.firstElement()->nextElement->nextElement->remove(true);
    doc.appendLine("[Begin Action 20]");
    EXPECT_TRUE(rec.updatedArgs.isEmpty());
    doc.endEdit();
    // One notification stands for three edits, and its flag is true because elements were added
    // and removed among them.
    EXPECT_EQ(rec.updatedArgs, QList<bool>{true});
    EXPECT_EQ(rec.updates, 3);

    // One undo step undoes all three.
    const QString after = doc.toPlainText();
    doc.document()->undo();
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(actionText));
    // Undo changes the text without passing through the element cursor, so the chain is compared
    // with a fresh parse of the restored text.
    EXPECT_EQ(chainOf(doc), freshChain(doc.toPlainText(), allTestKinds()));
    doc.document()->redo();
    EXPECT_EQ(doc.toPlainText(), after);
    EXPECT_EQ(rec.known, chainSet(doc));

    // Edits that only parse again.
    rec.updatedArgs.clear();
    doc.beginEdit();
    QTextElement *frame = QElementTextEditor::elementOf(doc.document()->findBlockByNumber(2));
    ASSERT_NE(frame, nullptr);
    QElementCursor f = frame->cursor();
    f.setPosition(frame->block.position());
    // Digits put in front of a number leave it a number, so both insertions parse the same element
    // again and the merged notification says false.
    f.insertText("9");
    f.insertText("9");
    doc.endEdit();
    EXPECT_EQ(rec.updatedArgs, QList<bool>{false});
}

// setText is for a caller that has already changed the element's fields and wants the line to
// match. It does not read the line back, so fields and text agree only if the caller keeps them
// so.
TEST(ElementDocument, SetTextWritesTheLineWithoutParsingOrSignals) {
    ElementDocument doc(allTestKinds());
    doc.document()->setPlainText(QString::fromUtf8(actionText));
    // The known set stays unseeded here because no change list is expected; a list that did arrive
    // would show in `updates`.
    ChangeRecorder rec(&doc);
    QTextElement *frame = QElementTextEditor::elementOf(doc.document()->findBlockByNumber(1));
    frame->setText("7,7, 0,0, 3");
    EXPECT_EQ(doc.document()->findBlockByNumber(1).text(), "7,7, 0,0, 3");
    EXPECT_EQ(rec.updates, 0);
    EXPECT_TRUE(rec.updatedArgs.isEmpty());
    EXPECT_EQ(static_cast<TestFrame *>(frame)->values.first(), "0"); // what the caller stores
    EXPECT_EQ(QElementTextEditor::elementOf(doc.document()->findBlockByNumber(1)), frame);
}

TEST(ElementDocument, InsertBeforeAndAfter) {
    ElementDocument doc(commandKinds(true));
    doc.document()->setPlainText("[Command]\nname = \"a\"\n\n[Command]\nname = \"b\"");
    QTextElement *first = doc.firstElement();
    doc.insertBefore(first, "; top", true);
    EXPECT_TRUE(doc.toPlainText().startsWith("; top\n[Command]\n"));

    // The last group of a text that does not end with a line feed.
    QTextElement *last = nullptr;
    // Walks the chain after the insertion rather than before it, since a line put above the first
    // line can replace the header element there. The loop ends with the last command header.
    for (QTextElement *e = doc.firstElement(); e; e = e->nextElement)
        if (e->kind() == CommandElement) last = e;
    // With false the line goes behind the whole group, not behind its header. The text has no
    // final line feed, so one has to be put in front of the new line.
    doc.insertAfter(last, "command = a", false);
    EXPECT_TRUE(doc.toPlainText().endsWith("name = \"b\"\ncommand = a"));
    // Own line: right after the header line.
    doc.insertAfter(last, "; inside", true);
    EXPECT_TRUE(doc.toPlainText().endsWith("[Command]\n; inside\nname = \"b\"\ncommand = a"));
    // Without an element: at the end, and at the very start.
    doc.insertAfter(nullptr, "x", false);
    EXPECT_TRUE(doc.toPlainText().endsWith("\nx"));
    doc.insertBefore(nullptr, "y", false);
    EXPECT_TRUE(doc.toPlainText().startsWith("y\n; top\n"));
    // The inserted lines must have been parsed on the way in: the chain after these edits has to
    // equal that of a fresh parse.
    EXPECT_EQ(chainOf(doc), freshChain(doc.toPlainText(), commandKinds(true)));
}

TEST(ElementDocument, GroupLines) {
    // A group takes the comment lines directly above it and ends before the next
    // bracketed section, with one trailing blank or comment line when that
    // section is no element.
    ElementDocument doc(commandKinds(true));
    doc.document()->setPlainText("[Defaults]\n"          // 0
                                 "; about\n"             // 1
                                 ";-- fireball\n"        // 2
                                 "[Command]\n"           // 3
                                 "name = \"fireball\"\n" // 4
                                 "[Command]\n"           // 5
                                 "name = \"jab\"\n"      // 6
                                 "time=1;x\n"            // 7
                                 "\n"                    // 8
                                 "; note\n"              // 9
                                 "\n"                    // 10
                                 "[Statedef -1]\n"       // 11
                                 "[Command]\n"           // 12
                                 "name = \"last\"");     // 13
    QList<QGroupHeader *> groups;
    for (QTextElement *e = doc.firstElement(); e; e = e->nextElement)
        if (auto *h = dynamic_cast<QGroupHeader *>(e)) groups << h;
    // [Defaults] and [Statedef -1] are not elements for the enabled kinds, so they end a group
    // without being one.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0]->firstLine(), 1);
    EXPECT_EQ(groups[0]->lastLine(), 4); // the next section is an element: before its first line
    EXPECT_EQ(groups[1]->firstLine(), 5);
    EXPECT_EQ(groups[1]->lastLine(), 8); // one trailing blank line
    EXPECT_EQ(groups[2]->firstLine(), 12);
    // For the groups above, lastLine() is the last line that belongs to them. For a group that
    // runs to the end of the text it is the number of lines, 14 here, and names no existing block.
    EXPECT_EQ(groups[2]->lastLine(), 14); // one past the last line
    // characterCount() includes the closing paragraph separator, so one less is the last position
    // a cursor can take.
    EXPECT_EQ(groups[2]->endPosition(), doc.document()->characterCount() - 1);
    // The element cursor gives line feeds here, whereas QTextCursor::selectedText() has U+2029
    // between lines. The selection includes the line feed after the last line.
    EXPECT_EQ(groups[0]->cursor().selectedText(), "; about\n;-- fireball\n[Command]\nname = \"fireball\"\n");

    // A next section directly after the last parameter line.
    doc.document()->setPlainText("[Command]\nname = \"a\"\n[Statedef -1]\n");
    auto *h = dynamic_cast<QGroupHeader *>(doc.firstElement());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->lastLine(), 1);
}

TEST(ElementDocument, NameCommentsLinkAndFollowEdits) {
    ElementDocument doc(commandKinds(true));
    doc.document()->setPlainText("; Fireball\n");
    // A header added below an existing comment does not make it a name comment...
    QTextCursor c(doc.document());
    c.movePosition(QTextCursor::End);
    c.insertText("[Command]\nname = \"x\"");
    EXPECT_EQ(chainOf(doc), QStringList({"1 514/0 ", "2 4/1 name=x in 1"}));
    // ...until the comment line is parsed again.
    doc.reparseAll();
    EXPECT_EQ(chainOf(doc),
              QStringList({"0 1/0 Fireball names 1", "1 514/0  named Fireball", "2 4/1 name=x in 1"}));

    auto *command = static_cast<QCommand *>(doc.firstElement()->nextElement);
    // True prefers the name comment; false gives the value of the `name` parameter.
    EXPECT_EQ(command->name(true), "Fireball");
    EXPECT_EQ(command->name(false), "x");
    // Rewrites the comment line and leaves the `name` parameter as it was.
    command->setName("Big fireball");
    EXPECT_EQ(doc.document()->firstBlock().text(), "; Big fireball");
    EXPECT_EQ(command->name(true), "Big fireball");
    // A null name takes away the comment line altogether instead of leaving an empty comment.
    command->setName(QString());
    EXPECT_EQ(doc.toPlainText(), "[Command]\nname = \"x\"");
    // Taken from the chain again, because the removal happened at the top of the text and the old
    // pointer may not have survived it.
    command = static_cast<QCommand *>(doc.firstElement());
    EXPECT_EQ(command->nameComment, nullptr);
    command->setName("Again");
    EXPECT_EQ(doc.toPlainText(), "; Again\n[Command]\nname = \"x\"");
    // A line put above the first line splits that line's block: the header's line is parsed anew.
    EXPECT_EQ(chainOf(doc),
              QStringList({"0 1/0 Again names 1", "1 514/0  named Again", "2 4/1 name=x in 1"}));

    // Below the first line the header stays the same element.
    doc.document()->setPlainText("[Remap]\n[Command]\nname = \"x\"");
    command = static_cast<QCommand *>(doc.firstElement());
    command->setName("Jab");
    EXPECT_EQ(doc.toPlainText(), "[Remap]\n; Jab\n[Command]\nname = \"x\"");
    EXPECT_EQ(doc.firstElement()->nextElement, command);
    EXPECT_EQ(command->name(true), "Jab");
    // The cast calls name() as the group header offers it, without the argument that chooses
    // between comment and parameter.
    EXPECT_EQ(static_cast<QGroupHeader *>(command)->name(), "Jab");

    // Removing a header hands its name comment to the header that follows.
    doc.document()->setPlainText("; Again\n[Command]\n[Command]\nname = \"y\"");
    EXPECT_EQ(chainOf(doc)[0], "0 1/0 Again names 1");
    QTextCursor header(doc.document());
    // A block's length counts its separator, so this is the end of "; Again", position 7. The
    // selection then runs over the line feed and the nine characters of "[Command]", which leaves
    // the comment's own line in place.
    header.setPosition(doc.document()->firstBlock().length() - 1);
    header.setPosition(doc.document()->findBlockByNumber(1).position() + 9, QTextCursor::KeepAnchor);
    header.removeSelectedText();
    EXPECT_EQ(doc.toPlainText(), "; Again\n[Command]\nname = \"y\"");
    EXPECT_EQ(chainOf(doc),
              QStringList({"0 1/0 Again names 1", "1 514/0  named Again", "2 4/1 name=y in 1"}));
}

TEST(ElementDocument, PoolsReuseReleasedElements) {
    ElementDocument doc(commandKinds(false));
    doc.document()->setPlainText("[Command]");
    QTextElement *first = doc.firstElement();
    ASSERT_NE(first, nullptr);
    // The pool is shared by the documents of the whole program and may already hold free elements,
    // so the checks below compare with this count.
    const int free = QCommand::pool().free.size();
    doc.document()->setPlainText("");
    EXPECT_EQ(QCommand::pool().free.size(), free + 1);
    EXPECT_TRUE(QCommand::pool().free.contains(static_cast<QCommand *>(first)));
    // Reading a released element is possible because the pool keeps the object allocated. Its
    // links must be cleared, or its next use would start with stale neighbours.
    EXPECT_EQ(first->editor, nullptr);
    EXPECT_EQ(first->nextElement, nullptr);
    doc.document()->setPlainText("[Command]");
    EXPECT_EQ(doc.firstElement(), first); // taken again from the free list
    EXPECT_TRUE(first->living);
    doc.document()->setPlainText("");
    const int all = QCommand::pool().all.size();
    // Drops the free elements, `free` from before plus the one just released, from the pool.
    // `first` was among them and must not be used after this line.
    QCommand::pool().purge();
    EXPECT_TRUE(QCommand::pool().free.isEmpty());
    EXPECT_EQ(QCommand::pool().all.size(), all - free - 1);
}

// After random edits (typing, deletions, undo, redo, element-cursor writes,
// element removals, edit blocks) the chain equals that of a fresh full parse of
// the same text, and the change lists told the listeners exactly that chain.
TEST(ElementDocument, IncrementalParseEqualsAFreshParse) {
    // Whole lines are mixed with single tokens and lone quotes or brackets, so that random edits
    // break lines, join them and complete them again.
    static const char *const snippets[] = {
        "[Command]\n",
        "name = \"ab\"\n",
        "command = ~D, DF, F, x\n",
        "; note\n",
        "\n",
        "[Begin Action 10]\n",
        "0,0, 0,0, 5\n",
        "x",
        "\"",
        "=",
        "[",
        "]",
        ";",
        " ",
        "name",
        "command",
        "10",
        "\n\n",
        "[Statedef -1]\n",
        "time = 15\n",
        "-1,2, 3,4, 5, H\n",
        "[command] ; c\n",
        "NAME=\"q\"",
        ",",
        "~30a",
    };
    const int snippetCount = int(sizeof snippets / sizeof *snippets);
    const auto kinds = allTestKinds();
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Returns 0 to n-1, and 0 when n is not positive. The generator's output is fixed by the
        // standard, so a reported seed and step can be replayed.
        auto pick = [&rng](int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); };
        ElementDocument doc(kinds);
        // The document starts empty, so the known set needs no seed: it can match the chain only
        // if the additions were announced.
        ChangeRecorder rec(&doc);
        QTextDocument *d = doc.document();
        for (int step = 0; step < 250; ++step) {
            // The last valid cursor position. An empty document has a character count of 1, which
            // gives 0.
            const int len = d->characterCount() - 1;
            const int op = pick(10);
            QString what;
            if (op <= 2) { // typing
                QTextCursor c(d);
                c.setPosition(pick(len + 1));
                const QString s = QString::fromUtf8(snippets[pick(snippetCount)]);
                c.insertText(s);
                what = "type";
            } else if (op == 3) { // deletion
                QTextCursor c(d);
                const int from = pick(len + 1);
                c.setPosition(from);
                // Clamped, because a cursor refuses a position beyond the end. Above 3000
                // characters a deletion may take up to 799 instead of 39, which keeps the text,
                // and so the full parse in each step, from growing without limit.
                c.setPosition(qMin(len, from + pick(len > 3000 ? 800 : 40)), QTextCursor::KeepAnchor);
                c.removeSelectedText();
                what = "delete";
            } else if (op == 4) {
                d->undo();
                what = "undo";
            } else if (op == 5) {
                d->redo();
                what = "redo";
            } else if (op == 6) { // element cursor
                QElementCursor c = doc.cursor();
                const int from = pick(len + 1);
                c.setPosition(from);
                c.setPosition(qMin(len, from + pick(6)), QTextCursor::KeepAnchor);
                // Replaces the selection of up to five characters, so removal and insertion reach
                // the parser through one call.
                c.insertText(QString::fromUtf8(snippets[pick(snippetCount)]));
                what = "element cursor";
            } else if (op == 7) { // element removal
                QList<QTextElement *> all;
                for (QTextElement *e = doc.firstElement(); e; e = e->nextElement)
                    all << e;
                if (!all.isEmpty()) all.at(pick(all.size()))->remove(true);
                what = "remove element";
            } else if (op == 8) { // an edit block of two element-cursor edits
                doc.beginEdit();
                for (int k = 0; k < 2; ++k) {
                    QElementCursor c = doc.cursor();
                    // The count is read again in each round, since the first insertion has moved
                    // the end of the text.
                    c.setPosition(pick(d->characterCount()));
                    c.insertText(QString::fromUtf8(snippets[pick(snippetCount)]));
                }
                doc.endEdit();
                what = "edit block";
            } else { // line-wise deletion through the element cursor
                QElementCursor c = doc.cursor();
                const int line = pick(d->blockCount());
                c.setPosition(d->findBlockByNumber(line).position());
                // Selects one to three lines with their line feeds. On the last line there is no
                // next block, so the selection stays empty and nothing is deleted.
                c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 1 + pick(3));
                c.removeSelectedText();
                what = "delete lines";
            }
            const QStringList chain = chainOf(doc);
            const QStringList expected = freshChain(doc.toPlainText(), kinds);
            // Stops at the first difference, as later steps would build on a chain that is already
            // wrong. The message holds the step, the kind of edit and the text.
            ASSERT_EQ(chain, expected) << "step " << step << " (" << what.toStdString() << ") text:\n"
                                       << doc.toPlainText().toStdString();
            ASSERT_TRUE(rec.known == chainSet(doc)) << "step " << step << " (" << what.toStdString() << ")";
        }
    }
}

// The command list follows random edits of a command file the same way.
TEST(ElementDocument, CommandListFollowsRandomEdits) {
    static const char *const snippets[] = {
        "[Command]\n", "name = \"ab\"\n", "command = ~D, F, x\n", "; Fire\n", "\n", "[",
        "x",           "[Statedef -1]\n"};
    // The expected list, read from the element chain in text order.
    auto headers = [](QCommands &doc) {
        QList<int> lines;
        for (QTextElement *e = doc.firstElement(); e; e = e->nextElement)
            if (e->kind() == CommandElement) lines << e->block.blockNumber();
        return lines;
    };
    // The same line numbers as the command list gives them. Comparing the two checks the order of
    // the commands as well as their number.
    auto listed = [](QCommands &doc) {
        QList<int> lines;
        for (int i = 0; i < doc.commandCount(); ++i)
            lines << doc.commandAt(i)->block.blockNumber();
        return lines;
    };
    std::mt19937 rng(7);
    QCommands doc(nullptr);
    QTextDocument *d = doc.document();
    for (int step = 0; step < 300; ++step) {
        const int len = d->characterCount() - 1;
        QTextCursor c(d);
        switch (rng() % 5) {
        case 0:
        case 1:
            c.setPosition(int(rng() % unsigned(len + 1)));
            // The 8 is the number of snippets above and must change with them.
            c.insertText(QString::fromUtf8(snippets[rng() % 8]));
            break;
        case 2:
            c.setPosition(int(rng() % unsigned(len + 1)));
            // The position is read after the call before it has moved the cursor, so the selection
            // starts at the random place and spans at most 29 characters.
            c.setPosition(qMin(len, c.position() + int(rng() % 30)), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            break;
        case 3:
            d->undo();
            break;
        default:
            d->redo();
            break;
        }
        ASSERT_EQ(listed(doc), headers(doc)) << "step " << step;
        // The organizer's rows must keep up with the command list after each edit, undo and redo
        // included.
        ASSERT_EQ(doc.organizer()->rowCount(), doc.commandCount());
    }
}
