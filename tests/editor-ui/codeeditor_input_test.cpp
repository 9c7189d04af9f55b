// The code editor's interaction: completion lists and the popup, bracket
// matching, tool tips with the problems of a line, and the mouse in the
// gutter (line selection, auto-scroll, the wheel) and the viewport.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QStringListModel>
#include <QToolTip>

#include "tests/editor-ui/codeeditor_support.h"

namespace {

void writeFile(const QString &name, const QByteArray &bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Word lists of three contexts, each sorted without regard to case.
const char *const completionFixture =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE ZWQCompletionML>\n"
    "<completion>\n"
    "  <model prefix=\"type=\">\n"
    "    <word value=\"ChangeState\"/><word value=\"CtrlSet\"/>"
    "<word value=\"VarSet\"/>\n"
    "  </model>\n"
    "  <model prefix=\"math.\"><word value=\"abs\"/><word value=\"floor\"/></model>\n"
    "  <model prefix=\"(\"><word value=\"AnimTime\"/><word value=\"Time\"/></model>\n"
    "  <note>ignored</note>\n"
    "</completion>\n";

QStringList wordsOf(const QTextEditor &e, const QString &prefix) {
    const QStringListModel *model = QTextEditorProbe::models(e).value(prefix);
    return model ? model->stringList() : QStringList{QStringLiteral("<none>")};
}

// An empty editor with the fixture's word lists, focused, ready for typing.
struct TypingEditor : ShownEditor {
    TypingEditor() : ShownEditor(QString()) {
        writeFile(QStringLiteral("completer.xml"), completionFixture);
        EXPECT_TRUE(editor.loadCompletion(QStringLiteral("completer.xml")));
        editor.activateWindow();
        editor.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
    }
    QAbstractItemView *popup() const { return editor.completer()->popup(); }
    QString text() const { return doc()->toPlainText(); }
};

TEST(CodeEditorCompletion, LoadingWordLists) {
    QTextEditor e;
    EXPECT_FALSE(e.loadCompletion(QStringLiteral("missing.xml")));
    writeFile(QStringLiteral("completer.xml"), completionFixture);
    ASSERT_TRUE(e.loadCompletion(QStringLiteral("completer.xml")));
    EXPECT_EQ(QTextEditorProbe::models(e).keys(),
              (QStringList{QStringLiteral("("), QStringLiteral("math."), QStringLiteral("type=")}));
    EXPECT_EQ(
        wordsOf(e, QStringLiteral("type=")),
        (QStringList{QStringLiteral("ChangeState"), QStringLiteral("CtrlSet"), QStringLiteral("VarSet")}));

    struct Case {
        const char *name;
        const char *xml;
        bool loads;
    } const cases[] = {
        {"not well-formed", "<completion><model prefix=\"x\">", false},
        {"another root", "<syntax><model prefix=\"math.\"><word value=\"x\"/></model></syntax>", false},
        // A list loaded again under a prefix replaces it; attributes that are
        // missing read as empty texts.
        {"replacing",
         "<completion><model prefix=\"math.\"><word value=\"sqrt\"/><word/></model><model>"
         "<word value=\"w\"/></model></completion>",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("other.xml"), c.xml);
        EXPECT_EQ(e.loadCompletion(QStringLiteral("other.xml")), c.loads);
        // Lists loaded earlier under other prefixes stay.
        EXPECT_EQ(wordsOf(e, QStringLiteral("(")),
                  (QStringList{QStringLiteral("AnimTime"), QStringLiteral("Time")}));
    }
    EXPECT_EQ(wordsOf(e, QStringLiteral("math.")), (QStringList{QStringLiteral("sqrt"), QString()}));
    EXPECT_EQ(wordsOf(e, QString()), QStringList{QStringLiteral("w")});
}

TEST(CodeEditorCompletion, ThePopupOpensAfterAKnownPrefix) {
    struct Case {
        const char *typed;
        bool opens;
        const char *words; // the first word the popup offers
    } const cases[] = {
        {"type=", true, "ChangeState"},
        {"type = ", true, "ChangeState"},
        {"ty pe =", true, "ChangeState"}, // spaces do not break a match
        {"TYPE=", true, "ChangeState"},
        {"math.", true, "abs"},         // a name and a point at the start of a line
        {"x = 1 + math.", true, "abs"}, // after an operator
        {"y = math.", true, "abs"},     // after a blank
        {"xmath.", false, nullptr},     // right after a letter
        {"2math.", false, nullptr},     // right after a digit
        {"a.math.", false, nullptr},    // right after a point
        {"value = ", false, nullptr},   // no list for this
        {"trigger1 = (", true, "AnimTime"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TypingEditor t;
        QTest::keyClicks(&t.editor, QString::fromLatin1(c.typed));
        EXPECT_EQ(t.text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(t.popup()->isVisible(), c.opens);
        if (c.opens) {
            EXPECT_EQ(t.popup()->currentIndex().data().toString(), QString::fromLatin1(c.words));
        }
    }
}

TEST(CodeEditorCompletion, TypingNarrowsAndEndOfWordCloses) {
    TypingEditor t;
    QTest::keyClicks(&t.editor, QStringLiteral("type = "));
    ASSERT_TRUE(t.popup()->isVisible());
    QTest::keyClicks(&t.editor, QStringLiteral("ct"));
    EXPECT_TRUE(t.popup()->isVisible());
    EXPECT_EQ(t.editor.completer()->completionPrefix(), QStringLiteral("ct"));
    EXPECT_EQ(t.popup()->currentIndex().data().toString(), QStringLiteral("CtrlSet"));
    // An opening parenthesis keeps the popup, a closing one closes it.
    QTest::keyClicks(&t.editor, QStringLiteral("("));
    EXPECT_TRUE(t.popup()->isVisible());
    QTest::keyClicks(&t.editor, QStringLiteral(")"));
    EXPECT_FALSE(t.popup()->isVisible());

    // So does an equals sign.
    QTest::keyClick(&t.editor, Qt::Key_Return);
    QTest::keyClicks(&t.editor, QStringLiteral("type=Var"));
    ASSERT_TRUE(t.popup()->isVisible());
    QTest::keyClicks(&t.editor, QStringLiteral("="));
    EXPECT_FALSE(t.popup()->isVisible());
    EXPECT_EQ(t.text(), QStringLiteral("type = ct()\ntype=Var="));
}

TEST(CodeEditorCompletion, ThePopupTakesItsKeysAndInsertsTheWord) {
    struct Case {
        const char *typed;
        Qt::Key pick;
        const char *result;
    } const cases[] = {
        {"type=", Qt::Key_Tab, "type=ChangeState"}, // Tab goes to the popup, which completes
        {"type=", Qt::Key_Escape, "type="},
        {"type=", Qt::Key_Backtab, "type="},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TypingEditor t;
        QTest::keyClicks(&t.editor, QString::fromLatin1(c.typed));
        ASSERT_TRUE(t.popup()->isVisible());
        // Sent to the editor, the key is refused (no tab) ...
        QKeyEvent press(QEvent::KeyPress, c.pick, Qt::NoModifier,
                        c.pick == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        QApplication::sendEvent(&t.editor, &press);
        EXPECT_FALSE(press.isAccepted());
        EXPECT_EQ(t.text(), QString::fromLatin1(c.typed));
        // ... so that the popup acts on it.
        QTest::keyClick(t.popup(), c.pick);
        EXPECT_EQ(t.text(), QString::fromLatin1(c.result));
        EXPECT_FALSE(t.popup()->isVisible());
    }
}

// Enter takes the word the list offers; once the typed word is whole, or the
// list offers nothing, it ends the line. Either way the list closes, and the
// same happens whether the key reaches the editor through the list (where the
// keyboard goes while it shows) or straight.
TEST(CodeEditorCompletion, EnterTakesAnOfferedWordOrEndsTheLine) {
    struct Case {
        const char *typed;
        Qt::Key key;
        const char *result;
    } const cases[] = {
        {"type = Ch", Qt::Key_Return, "type = ChangeState"}, // the missing part after the typed word
        {"type=va", Qt::Key_Enter, "type=varSet"},           // the typed letters stay as typed
        {"type = ", Qt::Key_Return, "type = ChangeState"},   // nothing typed yet: at the cursor
        {"x = (an", Qt::Key_Return, "x = (animTime"},
        {"type = ChangeState", Qt::Key_Return, "type = ChangeState\n"}, // whole: a line break
        {"type = changestate", Qt::Key_Enter, "type = changestate\n"},  // whole in another case
        {"x = (time", Qt::Key_Return, "x = (time\n"},
        {"type = NoSuchController", Qt::Key_Return, "type = NoSuchController\n"}, // the list offers none
    };
    for (const bool throughList : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (throughList ? ", through the list" : ", to the editor"));
            TypingEditor t;
            for (const QChar ch : QString::fromLatin1(c.typed))
                QTest::keyClicks(throughList && t.popup()->isVisible() ? static_cast<QWidget *>(t.popup())
                                                                       : &t.editor,
                                 QString(ch));
            QTest::keyClick(
                throughList && t.popup()->isVisible() ? static_cast<QWidget *>(t.popup()) : &t.editor, c.key);
            EXPECT_EQ(t.text(), QString::fromLatin1(c.result));
            EXPECT_FALSE(t.popup()->isVisible());
            // the next Enter ends the line in every case
            QTest::keyClick(&t.editor, c.key);
            EXPECT_TRUE(t.text().endsWith(QLatin1Char('\n')));
        }
}

// The list holds the words that fit what is typed, and no other.
TEST(CodeEditorCompletion, TheListOffersTheWordsThatFit) {
    struct Case {
        const char *typed;
        QStringList offered; // empty: the list is closed
    } const cases[] = {
        {"type = ", {"ChangeState", "CtrlSet", "VarSet"}},
        {"type = C", {"ChangeState", "CtrlSet"}},
        {"type = ct", {"CtrlSet"}},
        {"type = v", {"VarSet"}},
        {"type = x", {}},
        {"trigger1 = (t", {"Time"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TypingEditor t;
        QTest::keyClicks(&t.editor, QString::fromLatin1(c.typed));
        ASSERT_EQ(t.popup()->isVisible(), !c.offered.isEmpty());
        if (c.offered.isEmpty()) continue;
        QStringList shown;
        for (int row = 0; row < t.popup()->model()->rowCount(); ++row)
            shown << t.popup()->model()->index(row, 0).data().toString();
        EXPECT_EQ(shown, c.offered);
        EXPECT_EQ(t.popup()->currentIndex().data().toString(), c.offered.first());
    }
}

TEST(CodeEditorKeys, InsertTogglesOverwriting) {
    TypingEditor t;
    QTest::keyClicks(&t.editor, QStringLiteral("abc"));
    QTest::keyClick(&t.editor, Qt::Key_Home);
    QTest::keyClick(&t.editor, Qt::Key_Insert);
    EXPECT_TRUE(t.editor.overwriteMode());
    QTest::keyClicks(&t.editor, QStringLiteral("x"));
    EXPECT_EQ(t.text(), QStringLiteral("xbc"));
    QTest::keyClick(&t.editor, Qt::Key_Insert);
    EXPECT_FALSE(t.editor.overwriteMode());
    QTest::keyClicks(&t.editor, QStringLiteral("y"));
    EXPECT_EQ(t.text(), QStringLiteral("xybc"));
    // With a modifier the key is an ordinary one.
    QTest::keyClick(&t.editor, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_FALSE(t.editor.overwriteMode());
}

// ------------------------------------------------------------------ brackets

// The bracket highlight as text: the range (when shown) and each bracket, as
// "start-end" in document positions.
QStringList bracketRanges(const QTextEditor &e) {
    QStringList ranges;
    for (const QTextEdit::ExtraSelection &s : QTextEditorProbe::brackets(e))
        ranges << QStringLiteral("%1-%2%3")
                      .arg(s.cursor.selectionStart())
                      .arg(s.cursor.selectionEnd())
                      .arg(s.format.hasProperty(QTextFormat::ForegroundBrush) ? QStringLiteral("b")
                                                                              : QString());
    return ranges;
}

TEST(CodeEditorBrackets, PairsByNestingFromTheProcessorsEntries) {
    const QString text = QStringLiteral("trigger1 = (Time > 10) && var(3) = 1\n"
                                        "trigger2 = (var(3) + 2] = 4 ; (note)\n"
                                        "trigger3 = command = \"(x)\"\n"
                                        "value = ifelse(time,\n"
                                        "1, 2)\n");
    ShownEditor shown(text);
    QTextEditor &e = shown.editor;
    const int line1 = shown.block(1).position(), line3 = shown.block(3).position(),
              line4 = shown.block(4).position();
    struct Case {
        const char *what;
        int position;
        QStringList expected;
    } const cases[] = {
        {"after a closing parenthesis", 22, {"11-22", "11-12b", "21-22b"}},
        {"before an opening parenthesis", 11, {"11-22", "11-12b", "21-22b"}},
        {"after a call with one argument", 32, {"29-32", "29-30b", "31-32b"}},
        {"a parenthesis closed by a square bracket",
         line1 + 23,
         {QStringLiteral("%1-%2").arg(line1 + 11).arg(line1 + 23),
          QStringLiteral("%1-%2b").arg(line1 + 11).arg(line1 + 12),
          QStringLiteral("%1-%2b").arg(line1 + 22).arg(line1 + 23)}},
        {"inside a comment", line1 + 36, {}},
        {"inside a string", shown.block(2).position() + 25, {}},
        {"across lines",
         line4 + 5,
         {QStringLiteral("%1-%2").arg(line3 + 14).arg(line4 + 5),
          QStringLiteral("%1-%2b").arg(line3 + 14).arg(line3 + 15),
          QStringLiteral("%1-%2b").arg(line4 + 4).arg(line4 + 5)}},
        {"no bracket", 5, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTextCursor cursor(shown.doc());
        cursor.setPosition(c.position);
        e.setTextCursor(cursor);
        QTextEditorProbe::matchBrackets(e);
        EXPECT_EQ(bracketRanges(e), c.expected);
    }

    // Without the range only the two brackets; a read-only editor keeps what it shows.
    e.highlightParenRange = false;
    QTextCursor cursor(shown.doc());
    cursor.setPosition(22);
    e.setTextCursor(cursor);
    QTextEditorProbe::matchBrackets(e);
    EXPECT_EQ(bracketRanges(e), (QStringList{"11-12b", "21-22b"}));
    e.setReadOnly(true);
    cursor.setPosition(5);
    e.setTextCursor(cursor);
    QTextEditorProbe::matchBrackets(e);
    EXPECT_EQ(bracketRanges(e), (QStringList{"11-12b", "21-22b"}));
}

TEST(CodeEditorBrackets, TheTimerFollowsTheCursorWhileFocused) {
    ShownEditor shown(QStringLiteral("trigger1 = (Time > 10)\nvalue = 1\n"));
    QTextEditor &e = shown.editor;
    e.activateWindow();
    e.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    shown.moveTo(0, 22);
    EXPECT_EQ_SOON(bracketRanges(e), (QStringList{"11-22", "11-12b", "21-22b"}));
    shown.moveTo(1, 3);
    EXPECT_TRUE_SOON(bracketRanges(e).isEmpty());
}

// ------------------------------------------------------------------ tool tips

TEST(CodeEditorToolTips, TheFirstProblemAtTheMouse) {
    ShownEditor shown(QStringLiteral("abcdefghijklmnop\nsecond line"), ShownEditor::Nested);
    QTextEditor &e = shown.editor;
    QTextEditorBlockData *data = editorBlockData(shown.block(0));
    ASSERT_NE(data, nullptr);
    data->problems = {QTextProblem{QTextProblem::Warning, 2, 6, QStringLiteral("first")},
                      QTextProblem{QTextProblem::Error, 4, 9, QStringLiteral("second")}};
    const int advance = QFontMetrics(testFont()).horizontalAdvance(QLatin1Char('a'));
    const int margin = int(shown.doc()->documentMargin());
    auto tipAt = [&](int column, int line) {
        // A tool tip goes a moment after it is told to.
        QToolTip::hideText();
        for (int i = 0; i < 200 && QToolTip::isVisible(); ++i)
            QTest::qWait(10);
        EXPECT_FALSE(QToolTip::isVisible());
        const QPoint pos(margin + column * advance + 1, shown.lineTop(line) + 3);
        QHelpEvent help(QEvent::ToolTip, pos, e.viewport()->mapToGlobal(pos));
        EXPECT_TRUE(QApplication::sendEvent(e.viewport(), &help));
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(5, 0), QStringLiteral("first")); // both hold column 5: the first
    EXPECT_EQ(tipAt(2, 0), QStringLiteral("first"));
    EXPECT_EQ(tipAt(8, 0), QStringLiteral("second"));
    EXPECT_EQ(tipAt(12, 0), QString());
    EXPECT_EQ(tipAt(5, 1), QString()); // a line without problems

    // While Ctrl is held nothing is shown.
    QTest::keyPress(e.windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(QApplication::keyboardModifiers() & Qt::ControlModifier);
    EXPECT_EQ(tipAt(5, 0), QString());
    QTest::keyRelease(e.windowHandle(), Qt::Key_Control);

    // The engine-language processor's own problem.
    ShownEditor state(QStringLiteral("[State 200, x]\ntype = NoSuchController\n"));
    const QTextEditorBlockData *stateData = editorBlockData(state.block(1));
    ASSERT_TRUE(stateData && !stateData->problems.isEmpty());
    const QTextProblem &problem = stateData->problems.first();
    const QPoint pos(margin + (problem.start + 1) * advance + 1, state.lineTop(1) + 3);
    QHelpEvent help(QEvent::ToolTip, pos, state.editor.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(state.editor.viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), problem.message);
    QToolTip::hideText();
}

// ------------------------------------------------------------------ mouse

QString numbered(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("line %1").arg(i);
    return list.join(QLatin1Char('\n'));
}

// The selection as "first line:column-last line:column".
QString selection(const QTextEditor &e) {
    const QTextCursor c = e.textCursor();
    QTextCursor start(c), end(c);
    start.setPosition(c.selectionStart());
    end.setPosition(c.selectionEnd());
    return QStringLiteral("%1:%2-%3:%4")
        .arg(start.blockNumber())
        .arg(start.positionInBlock())
        .arg(end.blockNumber())
        .arg(end.positionInBlock());
}

TEST(CodeEditorMouse, GutterDragSelectsWholeLines) {
    ShownEditor shown(numbered(10));
    QTextEditor &e = shown.editor;
    QWidget *gutter = e.extraArea();
    const int mid = shown.lineHeight() / 2;
    auto at = [&](int line) { return QPoint(3, shown.lineTop(line) + mid); };

    sendMouse(gutter, QEvent::MouseButtonPress, at(2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(selection(e), QStringLiteral("2:0-3:0"));
    sendMouse(gutter, QEvent::MouseMove, at(5), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(selection(e), QStringLiteral("2:0-6:0"));
    EXPECT_EQ(e.textCursor().position(), shown.block(6).position()); // the moving end follows the mouse
    // Above the anchor the selection still holds the anchor's whole line.
    sendMouse(gutter, QEvent::MouseMove, at(0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(selection(e), QStringLiteral("0:0-3:0"));
    EXPECT_EQ(e.textCursor().position(), 0);
    sendMouse(gutter, QEvent::MouseButtonRelease, at(0), Qt::LeftButton, Qt::NoButton);
    // After the release, moves select nothing more.
    sendMouse(gutter, QEvent::MouseMove, at(7), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(selection(e), QStringLiteral("0:0-3:0"));

    // The last line has no line break: the selection ends with the text.
    sendMouse(gutter, QEvent::MouseButtonDblClick, at(9), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(selection(e), QStringLiteral("9:0-9:6"));
    sendMouse(gutter, QEvent::MouseMove, at(8), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(selection(e), QStringLiteral("8:0-9:6"));
    sendMouse(gutter, QEvent::MouseButtonRelease, at(8), Qt::LeftButton, Qt::NoButton);
}

TEST(CodeEditorMouse, DraggingBelowTheGutterScrolls) {
    EXPECT_EQ(QTextEditorProbe::autoScrollInterval(70), 1);
    EXPECT_EQ(QTextEditorProbe::autoScrollInterval(35), 4);
    EXPECT_EQ(QTextEditorProbe::autoScrollInterval(8), 76);
    for (int d : {7, 3, 0, -20})
        EXPECT_EQ(QTextEditorProbe::autoScrollInterval(d), 100) << d;
    EXPECT_EQ(QTextEditorProbe::autoScrollInterval(500), 1);

    ShownEditor shown(numbered(200));
    QTextEditor &e = shown.editor;
    QWidget *gutter = e.extraArea();
    const int mid = shown.lineHeight() / 2;
    sendMouse(gutter, QEvent::MouseButtonPress, QPoint(3, shown.lineTop(2) + mid), Qt::LeftButton,
              Qt::LeftButton);
    const QPoint below(3, gutter->height() + 70);
    QCursor::setPos(gutter->mapToGlobal(below));
    ASSERT_EQ(gutter->mapFromGlobal(QCursor::pos()), below);
    sendMouse(gutter, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(QTextEditorProbe::scrolling(e));
    const int firstEnd = e.textCursor().blockNumber();
    EXPECT_TRUE_SOON(e.verticalScrollBar()->value() >= 10);
    // Each step extends the selection with the lines that came into view.
    EXPECT_GT(e.textCursor().blockNumber(), firstEnd);
    EXPECT_EQ(e.textCursor().selectionStart(), shown.block(2).position());
    EXPECT_EQ(e.textCursor().positionInBlock(), 0);

    // Back over the gutter the scrolling stops, at the next step already when
    // no move reports it; the release ends the selection.
    const QPoint inside(3, gutter->height() / 2);
    QCursor::setPos(gutter->mapToGlobal(inside));
    EXPECT_TRUE_SOON(!QTextEditorProbe::scrolling(e));
    sendMouse(gutter, QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(QTextEditorProbe::scrolling(e));
    const int value = e.verticalScrollBar()->value();
    QTest::qWait(150);
    EXPECT_EQ(e.verticalScrollBar()->value(), value);
    // Above the gutter it scrolls back up.
    const QPoint above(3, -30);
    QCursor::setPos(gutter->mapToGlobal(above));
    sendMouse(gutter, QEvent::MouseMove, above, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE_SOON(e.verticalScrollBar()->value() < value);
    sendMouse(gutter, QEvent::MouseButtonRelease, above, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(QTextEditorProbe::scrolling(e));
}

TEST(CodeEditorMouse, WheelOverTheGutterAndContextMenu) {
    ShownEditor shown(numbered(200));
    QTextEditor &e = shown.editor;
    QWidget *gutter = e.extraArea();
    const QPoint pos(3, 20);
    QWheelEvent wheel(pos, gutter->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(gutter, &wheel);
    EXPECT_GT(e.verticalScrollBar()->value(), 0);

    // A context menu asked for with the mouse, nothing selected, first moves
    // the cursor to the click; with a selection the cursor stays.
    e.setContextMenuPolicy(Qt::CustomContextMenu);
    e.verticalScrollBar()->setValue(0);
    const QPoint click(int(shown.doc()->documentMargin()) + 2, shown.lineTop(4) + 3);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, click, e.viewport()->mapToGlobal(click));
    QApplication::sendEvent(e.viewport(), &menu);
    EXPECT_EQ(e.textCursor().blockNumber(), 4);
    QTextCursor c(shown.block(1));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    QContextMenuEvent again(QContextMenuEvent::Mouse, click, e.viewport()->mapToGlobal(click));
    QApplication::sendEvent(e.viewport(), &again);
    EXPECT_EQ(e.textCursor().blockNumber(), 1);
}

} // namespace
