// Helpers of the code editor tests: the program's syntax definitions, a fixed
// editor font, style and colours (so pictures and measures are the same on
// every machine), a state document shown in a code editor, state texts, and
// the probe that reads the editor's highlight and fold-preview state.
#ifndef PM3_TESTS_EDITOR_UI_CODEEDITOR_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_CODEEDITOR_SUPPORT_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <memory>

#include "editor/project/qsyntaxtexteditor.h"
#include "editor/language/qtextdoclayout.h"
#include "editor/widgets/qtexteditor.h"
#include "editor/widgets/qtexteditorblocks.h"
#include "tests/editor-common/qstringprint.h"

// The editor font of the tests: DejaVu Sans Mono at 13 pixels.
inline QFont testFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    font.setFixedPitch(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The code editor's private state, for the tests.
struct QTextEditorProbe {
    static QList<int> starts(const QTextEditor &e) { return e.blockStarts; }
    static QList<int> ends(const QTextEditor &e) { return e.blockEnds; }
    static QList<int> indents(const QTextEditor &e) { return e.blockIndents; }
    static int blockLine(const QTextEditor &e) { return e.blockLine; }
    static void setBlockLine(QTextEditor &e, int line) { e.blockLine = line; }
    static void blockHighlight(QTextEditor &e) { e.blockHighlightTimeOut(); }
    static void matchBrackets(QTextEditor &e) { e.parenthesesMatchingTimeOut(); }
    static int shownPreview(const QTextEditor &e) { return e.shownPreview; }
    static int pendingPreview(const QTextEditor &e) { return e.pendingPreview; }
    static QRectF placeholderRect(const QTextEditor &e, const QTextBlock &b) { return e.placeholderRect(b); }
    static QTextBlock placeholderAt(const QTextEditor &e, const QPoint &p) { return e.placeholderAt(p); }
    static int autoScrollInterval(int outside) { return QTextEditor::autoScrollInterval(outside); }
    static bool scrolling(const QTextEditor &e) { return e.scrollTimer.isActive(); }
    static QList<QTextEdit::ExtraSelection> brackets(const QTextEditor &e) { return e.selections[1]; }
    static QMap<QString, QStringListModel *> models(const QTextEditor &e) { return e.completionModels; }
    // A line's rectangle in viewport (and gutter) coordinates.
    static QRectF geometry(const QTextEditor &e, const QTextBlock &b) {
        return e.blockBoundingGeometry(b).translated(e.contentOffset());
    }
};

// A processor that folds by indentation: a line's level is its count of
// leading spaces over two. It records no problems and no brackets.
class IndentProcessor : public QSyntaxProcessor {
  public:
    explicit IndentProcessor(QTextDocument *document) : QSyntaxProcessor(document, NoLanguage, nullptr) {}
    QSyntaxHierarchy *hierarchy() override { return &outline; }

  protected:
    void highlightBlock(const QString &text) override {
        int spaces = 0;
        while (spaces < text.size() && text.at(spaces) == QLatin1Char(' '))
            ++spaces;
        currentBlockData()->level = spaces / 2;
    }

  private:
    QNullSyntaxHierarchy outline;
};

// A document shown in a code editor of a fixed size, on screen: a state
// document (engine language, no project), or a document folded by
// indentation, laid out by the text documents' layout.
struct ShownEditor {
    enum Kind { State, Nested };
    std::unique_ptr<QSyntaxTextEditor> state;
    std::unique_ptr<QTextDocument> nested;
    std::unique_ptr<IndentProcessor> indent;
    QTextEditor editor;

    explicit ShownEditor(const QString &text, Kind kind = State, QSize size = QSize(520, 300)) {
        if (kind == State) {
            state.reset(new QSyntaxTextEditor(nullptr, QProjectFileType::StateFile, false,
                                              QSyntaxProcessor::DefaultVersion, false));
        } else {
            nested.reset(new QTextDocument);
            nested->setDocumentLayout(new QTextDocLayout(nested.get()));
            nested->setDefaultFont(textFormatSet()->font());
            indent.reset(new IndentProcessor(nested.get()));
        }
        doc()->setPlainText(text);
        editor.setDocument(doc());
        editor.resize(size);
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
        // Without the focus the text cursor does not blink, so pictures of the
        // editor do not depend on the moment they are taken.
        editor.clearFocus();
    }
    QTextDocument *doc() const { return state ? state->document() : nested.get(); }
    QTextBlock block(int n) const { return doc()->findBlockByNumber(n); }
    // The top of a line in viewport (and gutter) coordinates.
    int lineTop(int n) const { return int(QTextEditorProbe::geometry(editor, block(n)).top()); }
    int lineHeight() const { return int(QTextEditorProbe::geometry(editor, block(0)).height()); }
    void moveTo(int line, int column = 0) {
        QTextCursor c(block(line));
        c.setPosition(block(line).position() + column);
        editor.setTextCursor(c);
    }
    // Which lines are visible, as a string of 'v' and '-'.
    QString visibility() const {
        QString s;
        for (QTextBlock b = doc()->firstBlock(); b.isValid(); b = b.next())
            s += b.isVisible() ? QLatin1Char('v') : QLatin1Char('-');
        return s;
    }
};

// Lines by level for the nesting tests (two spaces a level):
//   0 top  L0      3 c  L2      6 f  L0
//   1 a    L0      4 d  L2      7 g  L1
//   2 b    L1      5 e  L1      8 h  L1 (the last line)
inline QString nestedText() {
    return QStringLiteral("top\na\n  b\n    c\n    d\n  e\nf\n  g\n  h");
}

// Runs the event loop until the condition holds, half a minute at most (a
// busy machine may take its time); the checks that follow tell whether it
// came to hold. (QtTest's own waiting checks report to QtTest, not here.)
template <class Condition> bool waitFor(Condition condition, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QTest::qWait(5);
    }
    return true;
}
#define EXPECT_EQ_SOON(a, b)                                                                                 \
    do {                                                                                                     \
        waitFor([&] { return (a) == (b); });                                                                 \
        EXPECT_EQ(a, b);                                                                                     \
    } while (0)
#define EXPECT_TRUE_SOON(c)                                                                                  \
    do {                                                                                                     \
        waitFor([&] { return bool(c); });                                                                    \
        EXPECT_TRUE(c) << #c;                                                                                \
    } while (0)

// A state file of `states` statedefs with two controllers each; every line
// of a statedef section and its controllers is one fold deeper than its header.
QString stateText(int states);

// A state file of at least `lines` lines, of the usual shapes.
QString bigStateText(int lines);

// Sends a mouse event to a widget (mouse moves with buttons held included).
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons);

#endif
