// The code editor's display: gutter width and line numbers, folding and the
// placeholder boxes with their preview, the block highlight and its tints, the
// current line, moves to a line, a large state file, and the picture of the
// whole editor.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "tests/editor-ui/codeeditor_support.h"

namespace {

QString lines(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("line %1").arg(i + 1);
    return list.join(QLatin1Char('\n'));
}

// The darkest grey level among a rectangle's pixels.
int darkest(const QImage &image, const QRect &rect) {
    int result = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            result = qMin(result, qGray(image.pixel(x, y)));
    return result;
}

TEST(CodeEditorDisplay, GutterWidthFromFontMetrics) {
    const QFontMetrics metrics(testFont());
    const int nine = metrics.horizontalAdvance(QLatin1Char('9'));
    const int spacing = metrics.lineSpacing();
    const int box = spacing + spacing % 2 + 1;
    ASSERT_EQ(box % 2, 1);
    struct Case {
        int lines;
        bool numbers, folding;
        int digits;
    } const cases[] = {{1, true, true, 2},    {5, true, true, 2},    {99, true, true, 2},
                       {100, true, true, 3},  {1000, true, true, 4}, {100, false, true, 0},
                       {100, true, false, 3}, {5, false, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 lines, numbers %2, folding %3")
                         .arg(c.lines)
                         .arg(c.numbers)
                         .arg(c.folding)
                         .toStdString());
        ShownEditor shown(lines(c.lines));
        shown.editor.lineNumbers = c.numbers;
        shown.editor.foldingMarkers = c.folding;
        const int expected = c.digits * nine + 6 + (c.folding ? box : 0);
        EXPECT_EQ(shown.editor.extraAreaWidth(), expected);
    }

    // The gutter and the viewport margin follow the line count: the hundredth
    // line widens both.
    ShownEditor shown(lines(99));
    EXPECT_EQ(shown.editor.extraArea()->width(), 2 * nine + 6 + box);
    EXPECT_EQ(shown.editor.viewport()->x(), 2 * nine + 6 + box);
    shown.editor.appendPlainText(QStringLiteral("line 100"));
    EXPECT_EQ(shown.editor.extraArea()->width(), 3 * nine + 6 + box);
    EXPECT_EQ(shown.editor.viewport()->x(), 3 * nine + 6 + box);
    EXPECT_EQ(shown.editor.extraArea()->sizeHint().width(), 3 * nine + 6 + box);
}

TEST(CodeEditorDisplay, FoldAndUnfold) {
    ShownEditor shown(nestedText(), ShownEditor::Nested);
    QTextEditor &e = shown.editor;
    const int height = shown.lineHeight();
    auto folded = [&](int n) {
        const QTextEditorBlockData *d = editorBlockData(shown.block(n));
        return d ? d->folded : -1;
    };

    // Lines whose successor is not deeper do not fold.
    for (int n : {0, 3, 4, 5, 8}) {
        e.toggleFold(shown.block(n), false);
        EXPECT_EQ(shown.visibility(), QStringLiteral("vvvvvvvvv")) << n;
    }

    // An inner fold, then the outer one around it.
    e.toggleFold(shown.block(2), false);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvv--vvvv"));
    EXPECT_EQ(folded(2), 1);
    EXPECT_EQ(shown.doc()->lineCount(), 7);
    e.toggleFold(shown.block(1), false);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vv----vvv"));
    EXPECT_EQ(shown.lineTop(6), shown.lineTop(1) + height);

    // Unfolding the outer block keeps the inner one closed, with its box.
    e.toggleFold(shown.block(1), true);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvv--vvvv"));
    EXPECT_EQ(folded(1), 0);
    EXPECT_EQ(folded(2), 1);
    EXPECT_FALSE(QTextEditorProbe::placeholderRect(e, shown.block(2)).isEmpty());
    EXPECT_TRUE(QTextEditorProbe::placeholderRect(e, shown.block(1)).isEmpty());

    // A block that reaches the end of the document leaves the last line visible.
    e.toggleFold(shown.block(6), false);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvv--vv-v"));
    EXPECT_EQ(folded(6), 1);

    // Hidden lines stay hidden and take no room when the text is highlighted again.
    shown.indent->rehighlight();
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvv--vv-v"));
    EXPECT_EQ(shown.doc()->lineCount(), 6);
    EXPECT_EQ(shown.lineTop(5), shown.lineTop(2) + height);
    EXPECT_EQ(e.verticalScrollBar()->maximum(), 0);

    e.toggleFold(shown.block(2), true);
    e.toggleFold(shown.block(6), true);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvvvvvvvv"));
    EXPECT_EQ(shown.doc()->lineCount(), 9);

    // Documents laid out otherwise do not fold.
    QTextDocument plain;
    plain.setDocumentLayout(new QPlainTextDocumentLayout(&plain));
    IndentProcessor processor(&plain);
    plain.setPlainText(nestedText());
    e.setDocument(&plain);
    e.toggleFold(plain.findBlockByNumber(1), false);
    EXPECT_TRUE(plain.findBlockByNumber(2).isVisible());
    e.setDocument(shown.doc());
}

TEST(CodeEditorDisplay, FoldingFromTheGutter) {
    ShownEditor shown(nestedText(), ShownEditor::Nested);
    QTextEditor &e = shown.editor;
    QWidget *gutter = e.extraArea();
    const int foldX = gutter->width() - 3;
    const int mid = shown.lineHeight() / 2;

    // Hovering the fold column shows the blocks around the hovered line; a
    // press in their strip folds the innermost from its first line.
    sendMouse(gutter, QEvent::MouseMove, QPoint(foldX, shown.lineTop(3) + mid), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(QTextEditorProbe::blockLine(e), 3);
    EXPECT_EQ_SOON(QTextEditorProbe::starts(e), (QList<int>{1, 2}));
    EXPECT_EQ(QTextEditorProbe::ends(e), (QList<int>{4, 5}));
    shown.moveTo(4, 2);
    sendMouse(gutter, QEvent::MouseButtonPress, QPoint(foldX, shown.lineTop(4) + mid), Qt::LeftButton,
              Qt::LeftButton);
    sendMouse(gutter, QEvent::MouseButtonRelease, QPoint(foldX, shown.lineTop(2) + mid), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvv--vvvv"));
    // The text cursor left the hidden line for the folded one.
    EXPECT_EQ(e.textCursor().blockNumber(), 2);
    EXPECT_TRUE(e.textCursor().block().isVisible());

    // A press on a line whose successor is hidden unfolds it.
    sendMouse(gutter, QEvent::MouseButtonPress, QPoint(foldX, shown.lineTop(2) + mid), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvvvvvvvv"));

    // Leaving the gutter drops the highlight when it does not follow the cursor.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(gutter, &leave);
    EXPECT_EQ(QTextEditorProbe::blockLine(e), -1);
    EXPECT_TRUE_SOON(QTextEditorProbe::starts(e).isEmpty());
}

TEST(CodeEditorDisplay, PlaceholderBoxHitTestAndPreview) {
    ShownEditor shown(nestedText(), ShownEditor::Nested);
    QTextEditor &e = shown.editor;
    e.toggleFold(shown.block(2), false);
    const QTextBlock two = shown.block(2);

    // The box: 12 pixels after the line's text, " ... " wide in the editor
    // font, one pixel less high than the line.
    const QTextLine line = two.layout()->lineAt(0);
    const QRectF box = QTextEditorProbe::placeholderRect(e, two);
    const QFontMetrics metrics(testFont());
    EXPECT_DOUBLE_EQ(box.x(), line.naturalTextRect().right() - 1 + 12);
    EXPECT_EQ(box.top(), shown.lineTop(2));
    EXPECT_EQ(box.width(), metrics.horizontalAdvance(QStringLiteral(" ... ")));
    EXPECT_EQ(box.height(), line.height() - 1);
    struct Probe {
        QPointF at;
        bool hit;
    } const probes[] = {{box.center(), true},
                        {box.topLeft(), true},
                        {box.topLeft() + QPointF(-1, 0), false},
                        {box.topRight() + QPointF(1, 0), false},
                        {box.bottomLeft() + QPointF(1, 1), false},
                        {QPointF(box.center().x(), shown.lineTop(1) + 2), false}};
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.at.x());
        const QTextBlock hit = QTextEditorProbe::placeholderAt(e, p.at.toPoint());
        EXPECT_EQ(hit.isValid(), p.hit);
        if (p.hit) {
            EXPECT_EQ(hit.blockNumber(), 2);
        }
    }

    // Hovering the box shows the hidden lines after 40 ms, drawn under the
    // folded line; the view outside that frame stays as it was.
    const QImage before = e.viewport()->grab().toImage();
    QWidget *viewport = e.viewport();
    sendMouse(viewport, QEvent::MouseMove, box.center().toPoint(), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(QTextEditorProbe::pendingPreview(e), 3);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ_SOON(QTextEditorProbe::shownPreview(e), 3);
    const QImage preview = viewport->grab().toImage();
    const int top = shown.lineTop(2) + shown.lineHeight(); // the folded line's bottom
    const QRect frame(0, top, viewport->width(), 2 * shown.lineHeight() + 3);
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != preview.pixel(x, y))
                ++(frame.contains(x, y) ? changedInside : changedOutside);
    EXPECT_GT(changedInside, 50);
    EXPECT_EQ(changedOutside, 0);

    // The hidden lines are hidden again after the drawing.
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvv--vvvv"));
    EXPECT_EQ(shown.doc()->lineCount(), 7);

    // A key press clears the preview and hides the mouse pointer; the next
    // move away from the box brings the I-beam back.
    QTest::keyClick(&e, Qt::Key_Right);
    EXPECT_EQ(QTextEditorProbe::shownPreview(e), -1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::BlankCursor);
    sendMouse(viewport, QEvent::MouseMove, QPoint(2, shown.lineTop(0) + 2), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(viewport->cursor().shape(), Qt::IBeamCursor);

    // A left press on the box unfolds the block.
    sendMouse(viewport, QEvent::MouseButtonPress, box.center().toPoint(), Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, box.center().toPoint(), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(shown.visibility(), QStringLiteral("vvvvvvvvv"));
    EXPECT_EQ(viewport->cursor().shape(), Qt::IBeamCursor);
}

TEST(CodeEditorDisplay, NestedBlockColours) {
    struct Case {
        QColor base;
        int level, count;
        QColor expected;
    } const cases[] = {{QColor(200, 100, 50), 0, 4, QColor(170, 70, 20)},
                       {QColor(200, 100, 50), 1, 4, QColor(177, 77, 27)},
                       {QColor(200, 100, 50), 2, 4, QColor(185, 85, 35)},
                       {QColor(200, 100, 50), 3, 4, QColor(185, 85, 35)},
                       {QColor(200, 100, 50), 4, 4, QColor(200, 100, 50)},
                       {QColor(20, 10, 30), 0, 1, QColor(60, 50, 70)},
                       {QColor(20, 10, 30), 1, 1, QColor(20, 10, 30)},
                       {QColor(100, 20, 120), 1, 2, QColor(120, 40, 140)},
                       {QColor(250, 240, 10), 0, 2, QColor(220, 210, 0)},
                       {QColor(230, 230, 230), 1, 5, QColor(204, 204, 204)},
                       {QColor(230, 230, 230), 2, 5, QColor(209, 209, 209)},
                       {QColor(230, 230, 230), 3, 5, QColor(214, 214, 214)},
                       {QColor(230, 230, 230), 4, 5, QColor(215, 215, 215)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 level %2 of %3").arg(c.base.name()).arg(c.level).arg(c.count).toStdString());
        EXPECT_EQ(nestedBlockColor(c.base, c.level, c.count), c.expected);
    }
}

TEST(CodeEditorDisplay, BlockHighlightTintLevels) {
    ShownEditor shown(nestedText(), ShownEditor::Nested);
    QTextEditor &e = shown.editor;
    e.highlightLine = false;
    e.highlightBlocks = true;
    e.blockColor = QColor(200, 220, 250);
    shown.moveTo(8);
    e.updateBlockHighlight();
    const QColor outside = nestedBlockColor(e.blockColor, 0, 2);
    const QColor outer = nestedBlockColor(e.blockColor, 1, 2);
    const QColor white = e.palette().color(QPalette::Base);
    const int width = e.viewport()->width();
    const int mid = shown.lineHeight() / 2;
    // Samples at the right end of a line: the outside tint reaches the edge,
    // each deeper block ends 8 pixels earlier.
    const int xs[] = {width - 2, width - 12, width - 20};
    struct Case {
        int cursorLine;
        QList<int> starts, ends;
        // the colours at the three samples, per line 0 to 8
        QList<QList<QColor>> rows;
    };
    const QList<QColor> plain{white, white, white};
    const QList<QColor> tint0{outside, outside, outside};
    const QList<QColor> tint1{outside, outer, outer};
    const QList<QColor> tint2{outside, outer, e.blockColor};
    const Case cases[] = {
        // Outside every block: nothing is tinted.
        {0, {}, {}, {plain, plain, plain, plain, plain, plain, plain, plain, plain}},
        // Inside two nested blocks: three tints.
        {3, {1, 2}, {4, 5}, {tint0, tint1, tint2, tint2, tint2, tint1, tint0, tint0, tint0}},
        // On a header line the highlight starts inside its block.
        {6, {6}, {8}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursorLine);
        shown.moveTo(c.cursorLine);
        EXPECT_EQ(QTextEditorProbe::blockLine(e), c.cursorLine);
        EXPECT_EQ_SOON(QTextEditorProbe::starts(e), c.starts);
        EXPECT_EQ(QTextEditorProbe::ends(e), c.ends);
        if (c.rows.isEmpty()) continue;
        const QImage image = e.viewport()->grab().toImage();
        for (int n = 0; n < 9; ++n)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(QColor(image.pixel(xs[i], shown.lineTop(n) + mid)), c.rows[n][i])
                    << "line " << n << " sample " << i;
    }
    // The indents are those of the blocks' first non-blank characters.
    shown.moveTo(3);
    EXPECT_EQ_SOON(QTextEditorProbe::starts(e), (QList<int>{1, 2}));
    const int advance = QFontMetrics(testFont()).horizontalAdvance(QLatin1Char(' '));
    const int margin = int(shown.doc()->documentMargin());
    EXPECT_EQ(QTextEditorProbe::indents(e), (QList<int>{margin, margin + 2 * advance}));

    // Switched off, the highlight goes at once.
    e.highlightBlocks = false;
    e.updateBlockHighlight();
    const QImage image = e.viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(xs[0], shown.lineTop(3) + mid)), white);

    // A deeper first line does not enclose the lines after it.
    ShownEditor deeper(QStringLiteral("    x\n  y\nz"), ShownEditor::Nested);
    deeper.editor.highlightBlocks = true;
    deeper.moveTo(1);
    QTextEditorProbe::blockHighlight(deeper.editor);
    EXPECT_EQ(QTextEditorProbe::blockLine(deeper.editor), 1);
    EXPECT_TRUE(QTextEditorProbe::starts(deeper.editor).isEmpty());
}

TEST(CodeEditorDisplay, PreviewOfLinesNeverShownKeepsTheScrollRange) {
    // A fold far down the text, whose hidden lines were never laid out.
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("filler %1\n").arg(i);
    text += QStringLiteral("block\n");
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("  inside %1\n").arg(i);
    text += QStringLiteral("after");
    ShownEditor shown(text, ShownEditor::Nested);
    QTextEditor &e = shown.editor;
    e.toggleFold(shown.block(40), false);
    e.verticalScrollBar()->setValue(35);
    QApplication::processEvents();
    const int maximum = e.verticalScrollBar()->maximum();
    EXPECT_EQ(maximum, shown.doc()->lineCount() - e.visibleLineCount());
    const QRectF box = QTextEditorProbe::placeholderRect(e, shown.block(40));
    ASSERT_FALSE(box.isEmpty());
    sendMouse(e.viewport(), QEvent::MouseMove, box.center().toPoint(), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ_SOON(QTextEditorProbe::shownPreview(e), 41);
    e.viewport()->repaint();
    EXPECT_EQ(shown.doc()->lineCount(), 42);
    EXPECT_EQ(e.verticalScrollBar()->maximum(), maximum);
}

TEST(CodeEditorDisplay, CurrentLineAndLitLineNumbers) {
    ShownEditor shown(lines(8));
    QTextEditor &e = shown.editor;
    QSignalSpy lineSpy(&e, &QTextEditor::currentLineChanged);
    QSignalSpy cursorSpy(&e, &QTextEditor::cursorChanged);
    shown.moveTo(3, 4);
    ASSERT_EQ(lineSpy.count(), 1);
    EXPECT_EQ(lineSpy.at(0).at(0).toInt(), 3);
    ASSERT_GE(cursorSpy.count(), 1);
    EXPECT_EQ(cursorSpy.last().at(0).toPoint(), QPoint(4, 3));
    shown.moveTo(3, 1);
    EXPECT_EQ(lineSpy.count(), 1);

    // The current line's background reaches the viewport's right edge.
    QImage view = e.viewport()->grab().toImage();
    EXPECT_EQ(QColor(view.pixel(view.width() - 1, shown.lineTop(3) + 2)), e.lineColor);
    EXPECT_NE(QColor(view.pixel(view.width() - 1, shown.lineTop(2) + 2)), e.lineColor);

    const int spacing = QFontMetrics(testFont()).lineSpacing();
    const QRect numbers(0, 0, e.extraArea()->width() - (spacing + spacing % 2 + 1), shown.lineHeight());
    auto litLines = [&]() {
        const QImage gutter = e.extraArea()->grab().toImage();
        QString lit;
        for (int n = 0; n < 8; ++n)
            lit += darkest(gutter, numbers.translated(0, shown.lineTop(n))) < 60 ? QLatin1Char('#')
                                                                                 : QLatin1Char('.');
        return lit;
    };
    // Without a selection only the cursor's line; with one, every line it
    // touches (a selection ending at a line's start does not touch it).
    EXPECT_EQ(litLines(), QStringLiteral("...#...."));
    QTextCursor c(shown.block(1));
    c.setPosition(shown.block(1).position() + 3);
    c.setPosition(shown.block(5).position(), QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    EXPECT_EQ(litLines(), QStringLiteral(".####..."));
    shown.moveTo(6, 0);
    EXPECT_EQ(litLines(), QStringLiteral("......#."));
}

TEST(CodeEditorDisplay, BlinkingCursorDoesNotRepaintTheGutter) {
    ShownEditor shown(lines(20));
    QTextEditor &e = shown.editor;
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    QApplication::setCursorFlashTime(100);
    e.activateWindow();
    e.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    shown.moveTo(5, 3);
    QTest::qWait(100);
    e.extraArea()->installEventFilter(&counter);
    QSignalSpy updates(&e, &QPlainTextEdit::updateRequest);
    // several blinks
    EXPECT_TRUE(waitFor([&] { return updates.count() >= 2; })) << updates.count();
    EXPECT_EQ(counter.paints, 0);
    // A real change of the text repaints it.
    QTest::keyClick(&e, Qt::Key_X);
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
    e.extraArea()->removeEventFilter(&counter);
    QApplication::setCursorFlashTime(1000);
}

TEST(CodeEditorDisplay, GoToLineClamps) {
    ShownEditor shown(lines(100));
    QTextEditor &e = shown.editor;
    const int n = e.visibleLineCount();
    ASSERT_GT(n, 6);
    ASSERT_EQ(n, e.viewport()->height() / QFontMetrics(testFont()).height());
    auto firstVisible = [&]() { return e.cursorForPosition(QPoint(0, 1)).blockNumber(); };
    auto rowOf = [&](int line) { return (shown.lineTop(line) + 1) / shown.lineHeight(); };
    struct Case {
        int line, align;
        int cursor;
        int first; // first visible line, -1: not checked
        int row;   // the line's row in the view, -1: not checked, -2: the middle
    } const cases[] = {
        {3, 1, 3, 0, 3}, // within the first screen: no scrolling
        {50, 1, 50, 50 - QTextEditor::contextLines, QTextEditor::contextLines}, // near the top
        {50, 2, 50, -1, -2},                                                    // centred
        {50, 0, 50, -1, -1},                                                    // just visible
        {97, 2, 97, 100 - n, -1}, // near the end: the view does not scroll past it
        {99, 1, 99, 100 - n, -1},
        {250, 0, 99, 100 - n, -1}, // past the end: the last line
        {-7, 2, 0, 0, 0},          // before the start: the first line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("line %1 align %2").arg(c.line).arg(c.align).toStdString());
        e.goToLine(0, 0);
        e.goToLine(c.line, c.align);
        EXPECT_EQ(e.textCursor().blockNumber(), c.cursor);
        EXPECT_EQ(e.textCursor().positionInBlock(), 0);
        if (c.first >= 0) {
            EXPECT_EQ(firstVisible(), c.first);
        }
        if (c.row >= 0) {
            EXPECT_EQ(rowOf(c.cursor), c.row);
        }
        if (c.row == -2) {
            EXPECT_LE(qAbs(rowOf(c.cursor) - n / 2), 1) << "centred";
        }
        EXPECT_LE(e.verticalScrollBar()->value(), e.verticalScrollBar()->maximum());
        const int row = rowOf(c.cursor);
        EXPECT_TRUE(row >= 0 && row < n) << row;
        // with lines around it, where the document has them
        EXPECT_GE(row, qMin(QTextEditor::contextLines, c.cursor)) << "too near the top of the view";
        EXPECT_LE(row, n - 1 - qMin(QTextEditor::contextLines, 99 - c.cursor)) << "too near the bottom";
    }

    // An edit position restores line, column and scroll value.
    QSignalSpy spy(&e, &QTextEditor::cursorChanged);
    e.setEditPosition(EditPosition{40, 3, 30});
    EXPECT_EQ(e.textCursor().blockNumber(), 40);
    EXPECT_EQ(e.textCursor().positionInBlock(), 3);
    EXPECT_EQ(e.verticalScrollBar()->value(), 30);
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().at(0).toPoint(), QPoint(3, 40));
    e.setEditPosition(EditPosition{400, 99, 0});
    EXPECT_EQ(e.textCursor().blockNumber(), 99);
    EXPECT_EQ(e.textCursor().positionInBlock(), 8); // "line 100"
}

TEST(CodeEditorDisplay, LargeStateFileOpensHighlightsAndScrollsToItsEnd) {
    const QString text = bigStateText(20000);
    {
        QFile file(QStringLiteral("big.cns"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QSyntaxTextEditor document(nullptr, QProjectFileType::StateFile, false, QSyntaxProcessor::DefaultVersion,
                               false);
    ASSERT_TRUE(document.fromFile(QStringLiteral("big.cns"), 0, false));
    ASSERT_GE(document.document()->blockCount(), 20000);
    QTextEditor e;
    e.resize(520, 300);
    e.setDocument(document.document());
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));

    // Every line was highlighted: each has its data, the headers fold.
    int withData = 0, headers = 0;
    for (QTextBlock b = document.document()->firstBlock(); b.isValid(); b = b.next()) {
        const QTextEditorBlockData *data = editorBlockData(b);
        withData += data != nullptr;
        headers += data && data->header;
    }
    EXPECT_EQ(withData, document.document()->blockCount());
    EXPECT_EQ(headers, text.count(QStringLiteral("\n[")) + (text.startsWith(QLatin1Char('[')) ? 1 : 0));
    const QFontMetrics metrics(testFont());
    EXPECT_EQ(e.extraAreaWidth(), 5 * metrics.horizontalAdvance(QLatin1Char('9')) + 6 +
                                      metrics.lineSpacing() + metrics.lineSpacing() % 2 + 1);

    e.moveCursor(QTextCursor::End);
    QApplication::processEvents();
    QScrollBar *bar = e.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 19000);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QTextBlock last = document.document()->lastBlock();
    const QRectF r = QTextEditorProbe::geometry(e, last);
    EXPECT_GE(r.top(), 0);
    EXPECT_LE(r.bottom(), e.viewport()->height());
    EXPECT_EQ(e.cursorForPosition(QPoint(5, int(r.center().y()))).blockNumber(), last.blockNumber());

    // Folding a section near the end keeps the view at the end.
    QTextBlock header = last;
    while (!editorBlockData(header)->header)
        header = header.previous();
    e.toggleFold(header, false);
    EXPECT_FALSE(header.next().isVisible());
    e.goToLine(header.blockNumber(), 0);
    EXPECT_EQ(e.textCursor().blockNumber(), header.blockNumber());
}

// The whole editor with a highlighted state file, two folds, the block
// highlight and a line with an error, compared with a picture looked at.
TEST(CodeEditorDisplay, GoldenPicture) {
    const QString text = QStringLiteral("; Test states of a character\n"
                                        "[Statedef 200]\n"
                                        "type = S\n"
                                        "physics = S\n"
                                        "anim = 200\n"
                                        "\n"
                                        "[State 200, Change]\n"
                                        "type = ChangeState\n"
                                        "trigger1 = (Time > 10) && command = \"x\"\n"
                                        "value = 0\n"
                                        "\n"
                                        "[State 200, Velocity]\n"
                                        "type = VelSet\n"
                                        "trigger1 = AnimElem = 2\n"
                                        "x = 1.5\n"
                                        "\n"
                                        "[State 200, Broken]\n"
                                        "type = NoSuchController\n"
                                        "trigger1 = 1\n"
                                        "\n"
                                        "[Statedef 210]\n"
                                        "type = A\n"
                                        "physics = A\n"
                                        "\n"
                                        "[State 210, End]\n"
                                        "type = ChangeState\n"
                                        "trigger1 = AnimTime = 0\n"
                                        "value = 0\n");
    ShownEditor shown(text, ShownEditor::State, QSize(480, 320));
    QTextEditor &e = shown.editor;
    e.highlightBlocks = true;
    e.blockColor = QColor(255, 255, 240);
    e.toggleFold(shown.block(11), false);
    e.toggleFold(shown.block(20), false);
    shown.moveTo(8, 14);
    EXPECT_EQ_SOON(QTextEditorProbe::starts(e), (QList<int>{6}));
    e.clearFocus();
    QApplication::processEvents();
    const QImage actual = e.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QString golden = QStringLiteral(TK_SOURCE_DIR "/tests/editor-ui/golden/codeeditor_folds.png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).path());
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    if (actual != expected) {
        actual.save(QStringLiteral("codeeditor_folds.actual.png"));
        FAIL() << "the editor differs from " << golden.toStdString() << "; see "
               << QDir::current().filePath(QStringLiteral("codeeditor_folds.actual.png")).toStdString();
    }
}

} // namespace
