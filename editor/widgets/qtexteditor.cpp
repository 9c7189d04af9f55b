// The code editor's display: construction and options, the gutter, folding
// with placeholder boxes and the hover preview, the current line, the block
// highlight, the painting and the moves to a line. Keys, completion, bracket
// matching, tool tips and the mouse are in qtexteditor_input.cpp.
#include "editor/widgets/qtexteditor.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QCompleter>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>

#include "editor/language/qtextdoclayout.h"
#include "editor/widgets/qtexteditorblocks.h"
#include "editor/settings/qkitsavefile.h"

// ------------------------------------------------------------------ gutter

QEditorExtraArea::QEditorExtraArea(QTextEditor *editor) : QWidget(editor), editor(editor) {
    // The gutter decides nothing itself: its size, painting and mouse events all go to the editor,
    // which knows the geometry of the text blocks.
    setAutoFillBackground(true);
    // Without tracking, move events would arrive only while a button is held, and mouseMoveEvent()
    // could not report plain hovering to the editor.
    setMouseTracking(true);
}

// Only the width means anything here. The height is 0 because placeExtraArea() stretches the
// gutter to the full height of the editor's contents.
QSize QEditorExtraArea::sizeHint() const {
    return QSize(editor->extraAreaWidth(), 0);
}

void QEditorExtraArea::paintEvent(QPaintEvent *event) {
    editor->extraAreaPaintEvent(event);
}

void QEditorExtraArea::mousePressEvent(QMouseEvent *event) {
    editor->extraAreaMouseEvent(event);
}

void QEditorExtraArea::mouseReleaseEvent(QMouseEvent *event) {
    editor->extraAreaMouseEvent(event);
}

void QEditorExtraArea::mouseMoveEvent(QMouseEvent *event) {
    editor->extraAreaMouseEvent(event);
}

void QEditorExtraArea::leaveEvent(QEvent *) {
    editor->extraAreaLeaveEvent();
}

void QEditorExtraArea::wheelEvent(QWheelEvent *event) {
    // Sent on (not posted), so it reaches the viewport as a non-spontaneous event.
    QCoreApplication::sendEvent(editor->viewport(), event);
}

// ------------------------------------------------------------------ colours

QColor nestedBlockColor(const QColor &base, int level, int count) {
    // Levels run from 0, outside the nest, to count, the innermost block. The innermost level
    // keeps the plain base colour and the outer ones move away from it, most of all level 0. With
    // count 1 or 2 the returns for level 0 and count - 1 catch the remaining levels, so the
    // division by count - 2 further down is never reached with zero.
    if (level == count) return base;
    const int r = base.red(), g = base.green(), b = base.blue();
    QColor c1, c2;
    // Dark bases are lightened and light ones darkened, so the tint shows on either kind of
    // palette. White (255) gives 225 for c1 and 240 for c2; the qMin and qMax calls keep each
    // channel within 0 to 255.
    if (base.value() < 129) {
        c1 = QColor(qMin(r + 40, 255), qMin(g + 40, 255), qMin(b + 40, 255));
        c2 = QColor(qMin(r + 20, 255), qMin(g + 20, 255), qMin(b + 20, 255));
    } else {
        c1 = QColor(qMax(r - 30, 0), qMax(g - 30, 0), qMax(b - 30, 0));
        c2 = QColor(qMax(r - 15, 0), qMax(g - 15, 0), qMax(b - 15, 0));
    }
    if (level == 0) return c1;
    if (level == count - 1) return c2;
    // Levels in between (count >= 3 here) blend from c1 towards c2.
    const int t = (256 / (count - 2)) * level;
    // Weighted mean in 256ths, where t is the share of c2. With a white base, count 4 and level 1,
    // t is 128 and each channel becomes (240 * 128 + 225 * 128) / 256 = 232.
    auto blend = [t](int a, int b) { return (b * t + a * (256 - t)) / 256; };
    return QColor(blend(c1.red(), c2.red()), blend(c1.green(), c2.green()), blend(c1.blue(), c2.blue()), 255);
}

// ------------------------------------------------------------------ editor

// The fold indicators, compiled into this library (outside any namespace, as
// resource initialisation needs).
static bool initCodeEditorResources() {
    Q_INIT_RESOURCE(codeeditor);
    return true;
}

QTextEditor::QTextEditor(QWidget *parent)
    : QPlainTextEdit(parent), completer_(new QCompleter(this)), bracketTimer(new QTimer(this)),
      blockTimer(new QTimer(this)), gutter(nullptr) {
    // A function-local static, so the resources are registered once, by the first editor built,
    // and before the fold pixmaps are read from them below.
    static const bool resources = initCodeEditorResources();
    (void)resources;
    lineColor = QColor(Qt::yellow).lighter(160);
    blockColor = palette().color(QPalette::Base);
    parenFormat.setForeground(QColor(Qt::red));
    mismatchFormat.setBackground(QColor(Qt::magenta));
    parenRangeFormat.setBackground(QColor(Qt::magenta).lighter(190));
    setFont(textFormatSet()->font());
    contractImage = readKitPixmap(QStringLiteral(":/imgs/Imgs/contract.png"));
    expandImage = readKitPixmap(QStringLiteral(":/imgs/Imgs/expand.png"));

    // This is a promise to the completer, not a request to sort: it searches the model on the
    // assumption that the words are already in case-insensitive order, so a model given to it must
    // be sorted that way or matches get missed.
    completer_->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // The list holds the words that fit what is typed, and goes when none does.
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setWrapAround(false);
    completer_->setWidget(this);

    // Both timers are single shot, and starting a running timer restarts it. A burst of cursor
    // moves therefore ends in one bracket match and one block computation instead of one for each
    // move.
    bracketTimer->setSingleShot(true);
    blockTimer->setSingleShot(true);
    // Has to exist before slotUpdateExtraAreaWidth() is called below, since the width is measured
    // with the gutter's own font metrics.
    gutter = new QEditorExtraArea(this);
    viewport()->setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(this, &QPlainTextEdit::blockCountChanged, this, &QTextEditor::slotUpdateExtraAreaWidth);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &QTextEditor::slotCursorPositionChanged);
    connect(this, &QPlainTextEdit::updateRequest, this, &QTextEditor::slotUpdateRequest);
    connect(this, &QPlainTextEdit::selectionChanged, this, &QTextEditor::slotSelectionChanged);
    connect(bracketTimer, &QTimer::timeout, this, &QTextEditor::parenthesesMatchingTimeOut);
    connect(blockTimer, &QTimer::timeout, this, &QTextEditor::blockHighlightTimeOut);
    // QCompleter::activated is overloaded for a string and a model index; QOverload picks the
    // string form that insertCompletion() takes.
    connect(completer_, QOverload<const QString &>::of(&QCompleter::activated), this,
            &QTextEditor::insertCompletion);

    slotUpdateExtraAreaWidth();
    refreshHighlights();
    setFrameStyle(QFrame::NoFrame);
}

QTextEditor::~QTextEditor() {
    hoverTimer.stop();
    scrollTimer.stop();
    // Deleted by hand ahead of completionModels, so the completer does not outlive a model it has
    // been given. Deleting a child object also takes it off its parent's list, so the base
    // destructor does not delete it again.
    delete completer_;
    completer_ = nullptr;
    qDeleteAll(completionModels);
}

// Swaps the document with the cursor slot disconnected, so that slot does not run halfway through
// the change; refreshHighlights() then does its work once for the new document.
// QPlainTextEdit::setDocument() is not virtual, so a call through a base class pointer skips all
// of this.
void QTextEditor::setDocument(QTextDocument *document) {
    disconnect(this, &QPlainTextEdit::cursorPositionChanged, this, &QTextEditor::slotCursorPositionChanged);
    bracketTimer->stop();
    // The bracket selections hold cursors into the old document, so they are dropped while that
    // document is still the current one.
    setSelections(BracketSelection, {});
    QPlainTextEdit::setDocument(document);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &QTextEditor::slotCursorPositionChanged);
    slotUpdateExtraAreaWidth();
    refreshHighlights();
}

// Counts whole text lines of the editor's font: a viewport 605 pixels high with 20 pixel lines
// gives 30. The result can be 0 for a very low viewport, which is why jumpTo() raises it to at
// least 1.
int QTextEditor::visibleLineCount() const {
    const int height = fontMetrics().height();
    return height > 0 ? viewport()->height() / height : 0;
}

void QTextEditor::goToLine(int line, int align) {
    QTextDocument *doc = document();
    // Lines count from 0 here. A number outside the document goes to the first or last line;
    // blockCount() is at least 1 even for empty text, so the upper bound is never negative.
    line = qBound(0, line, doc->blockCount() - 1);
    QTextCursor cursor = textCursor();
    cursor.setPosition(doc->findBlockByNumber(line).position());
    jumpTo(cursor, align);
}

void QTextEditor::jumpTo(const QTextCursor &cursor, int align) {
    setTextCursor(cursor);
    // May scroll the view itself, so the scroll bar is read only after this call.
    ensureCursorVisible();
    // The scroll bar counts the lines of the view (a wrapped line counts each of its lines): the
    // first line shown is its value.
    const QTextBlock block = cursor.block();
    int line = block.firstLineNumber();
    if (const QTextLayout *layout = block.layout())
        if (layout->lineCount() > 0)
            line += layout->lineForTextPosition(cursor.positionInBlock()).lineNumber();
    const int n = qMax(1, visibleLineCount());
    // Limited to half the view, so that the context above and the context below can both be met.
    // In a view of 5 lines it is at most 2.
    const int context = qMin(contextLines, (n - 1) / 2);
    QScrollBar *bar = verticalScrollBar();
    int top = bar->value();
    // a line shown with its lines around already leaves the view where it is
    if (line - top < context || top + n - 1 - line < context) {
        if (align == 2)
            top = line - (n - 1) / 2;
        else if (align == 1 || line - top < context)
            top = line - context;
        else
            top = line + context - (n - 1);
    }
    // Near the start or end of the document the wanted first line can lie outside the scroll
    // range; the line is then shown with less context on one side.
    bar->setValue(qBound(bar->minimum(), top, bar->maximum()));
    bracketTimer->start(50);
}

// Restores a saved line, column and scroll value. The document may have become shorter since, so
// line and column are clamped to what exists now.
void QTextEditor::setEditPosition(const EditPosition &position) {
    QTextDocument *doc = document();
    const QTextBlock block = doc->findBlockByNumber(qBound(0, position.line, doc->blockCount() - 1));
    QTextCursor cursor(block);
    // A block's length counts its separator, so length() - 1 is the end of its text: "abc" has
    // length 4 and accepts columns 0 to 3.
    cursor.setPosition(block.position() + qBound(0, position.column, block.length() - 1));
    setTextCursor(cursor);
    // Set after the cursor, because setTextCursor() scrolls to make the cursor visible and would
    // otherwise override the saved scroll position.
    verticalScrollBar()->setValue(position.scroll);
    bracketTimer->start(50);
    // Sent explicitly because cursorPositionChanged stays silent when the cursor was already at
    // this place. When it did move, listeners get the same position twice.
    emit cursorChanged(QPoint(cursor.positionInBlock(), cursor.blockNumber()));
}

void QTextEditor::updateBlockHighlight() {
    // The gutter's columns may have been switched on or off with the options.
    slotUpdateExtraAreaWidth();
    // Turning the highlight off needs only blockStarts emptied: paintBlockHighlight() returns if
    // one of its lists is empty, and the gutter takes an empty list as no block. The next computed
    // highlight then differs from the stored one and gets painted.
    if (highlightBlocks)
        refreshHighlights();
    else
        blockStarts.clear();
    viewport()->update();
    gutter->update();
}

int QTextEditor::foldBoxSize() const {
    const int spacing = gutter->fontMetrics().lineSpacing();
    // Always odd, so that the box has a middle pixel column: a line spacing of 16 gives 17, and 17
    // gives 19.
    return spacing + spacing % 2 + 1;
}

int QTextEditor::extraAreaWidth() {
    const QFontMetrics metrics = gutter->fontMetrics();
    int width = 0;
    if (lineNumbers) {
        int count = qMax(1, blockCount());
        // Room for at least two digits, so the text does not shift when the tenth line is added.
        // Each further digit takes one division by ten: 1234 becomes 123 and then 12, which makes
        // 4 digits.
        int digits = 2;
        while (count > 99) {
            ++digits;
            count /= 10;
        }
        width += digits * metrics.horizontalAdvance(QLatin1Char('9'));
    }
    // This padding stays even with both columns switched off. Four of the pixels are the gap that
    // extraAreaPaintEvent() leaves to the right of the numbers.
    width += 2 + 4;
    if (foldingMarkers) width += foldBoxSize();
    return width;
}

// Puts the gutter over the strip that slotUpdateExtraAreaWidth() keeps free with the viewport
// margins, so both must use extraAreaWidth(). visualRect() mirrors the rectangle to the right side
// in right-to-left layouts.
void QTextEditor::placeExtraArea() {
    const QRect cr = contentsRect();
    gutter->setGeometry(
        QStyle::visualRect(layoutDirection(), cr, QRect(cr.left(), cr.top(), extraAreaWidth(), cr.height())));
}

// Only reserves the space. When the margin really changes, the viewport is resized, its resize
// event comes to resizeEvent(), and the gutter is placed there.
void QTextEditor::slotUpdateExtraAreaWidth() {
    const int width = extraAreaWidth();
    if (isLeftToRight())
        setViewportMargins(width, 0, 0, 0);
    else
        setViewportMargins(0, 0, width, 0);
}

void QTextEditor::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    placeExtraArea();
}

void QTextEditor::slotUpdateRequest(const QRect &rect, int dy) {
    // The blinking text cursor repaints a strip around itself, a few pixels
    // wider than the cursor; that never changes the gutter.
    const bool cursorOnly = rect.width() <= 4 || cursorRect().adjusted(-6, -2, 6, 2).contains(rect);
    // A scroll moves the gutter's pixels by the same distance as the text; other updates repaint
    // the rows level with the changed strip.
    if (dy)
        gutter->scroll(0, dy);
    else if (!cursorOnly)
        gutter->update(0, rect.y(), gutter->width(), rect.height());
    // A repaint of the whole viewport can follow from a change such as another font, so the width
    // is measured again.
    if (rect.contains(viewport()->rect())) slotUpdateExtraAreaWidth();
}

void QTextEditor::slotCursorPositionChanged() {
    refreshHighlights();
    const QTextCursor cursor = textCursor();
    // The point carries the column as x and the line as y, both counted from 0.
    emit cursorChanged(QPoint(cursor.positionInBlock(), cursor.blockNumber()));
}

void QTextEditor::slotSelectionChanged() {}

// setExtraSelections() replaces the whole list, so each kind is kept apart and both are joined
// again on every change. The current line comes first, which lets bracket formats override its
// background where they overlap.
void QTextEditor::setSelections(int kind, const QList<QTextEdit::ExtraSelection> &list) {
    selections[kind] = list;
    setExtraSelections(selections[CurrentLineSelection] + selections[BracketSelection]);
}

void QTextEditor::refreshHighlights() {
    // Brackets already marked are probably out of date after a move, so they are matched again as
    // soon as control returns to the event loop. With none marked, the work waits 50 ms.
    if (parenMatching && hasFocus()) bracketTimer->start(selections[BracketSelection].isEmpty() ? 50 : 0);
    updateCurrentLine();
    if (highlightBlocks) {
        // The line is noted now and read by blockHighlightTimeOut() once the cursor has rested for
        // 100 ms.
        blockLine = textCursor().blockNumber();
        blockTimer->start(100);
    }
}

// Rebuilds the selection for the current line, then, only if the line number changed, repaints the
// gutter rows of the old and the new line and announces the change. Moves within a line stop at
// the early return.
void QTextEditor::updateCurrentLine() {
    QList<QTextEdit::ExtraSelection> line;
    if (highlightLine) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(lineColor);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = textCursor();
        // paintEvent() treats a full-width format with an empty cursor as "the line of this
        // cursor". With the selection kept, the line colour would cover the selected text instead.
        selection.cursor.clearSelection();
        line.append(selection);
    }
    setSelections(CurrentLineSelection, line);

    const int number = textCursor().blockNumber();
    if (number == currentLine) return;
    auto repaintRow = [this](const QTextBlock &block) {
        const QRectF r = blockBoundingGeometry(block).translated(contentOffset());
        gutter->update(0, int(r.top()), gutter->width(), int(r.height()) + 1);
    };
    // The old number may lie past the end of the document after lines were removed; the block is
    // then invalid and has no row to repaint.
    const QTextBlock old = document()->findBlockByNumber(currentLine);
    if (currentLine >= 0 && old.isValid()) repaintRow(old);
    const QTextBlock current = document()->findBlockByNumber(number);
    if (current.isValid() && current.isVisible()) repaintRow(current);
    currentLine = number;
    emit currentLineChanged(number);
}

// ------------------------------------------------------------------ folding

void QTextEditor::updateDocumentLayout() {
    // Changing a block's visibility or line count sends no signal of its own. Announcing the
    // document size makes the view adjust its scroll bars to the lines that are left.
    auto *layout = qobject_cast<QTextDocLayout *>(document()->documentLayout());
    if (!layout) return;
    layout->requestUpdate();
    emit layout->documentSizeChanged(layout->documentSize());
}

// Shows or hides the lines after block that are nested deeper than it, up to the first line at its
// level or less. The text cursor is left alone even if its line gets hidden;
// moveCursorOutOfHiddenLines() deals with that.
void QTextEditor::toggleFold(QTextBlock block, bool show) {
    if (!qobject_cast<QTextDocLayout *>(document()->documentLayout())) return;
    if (!editorBlockCanFold(block)) return;
    const int level = editorBlockLevel(block);
    QTextBlock b = block.next();
    while (b.isValid() && editorBlockLevel(b) > level) {
        if (!show && !b.next().isValid()) break; // the last line stays visible
        b.setVisible(show);
        // Hidden lines count as 0 so that the scroll bar skips them. A shown line counts at least
        // 1, even if its layout has no lines yet.
        b.setLineCount(show ? qMax(1, b.layout()->lineCount()) : 0);
        const QTextEditorBlockData *data = editorBlockData(b);
        // For a header at level 0 followed by levels 1, 1 (folded), 2, 2, 1, opening shows the
        // three lines at level 1 and steps over both at level 2. Closing never touches the inner
        // folded marks, so nested folds come back as they were.
        if (show && data && data->folded == 1 && b.next().isValid()) {
            // A nested fold stays closed: its deeper lines stay hidden.
            const int inner = data->level;
            b = b.next();
            while (b.isValid() && editorBlockLevel(b) > inner)
                b = b.next();
            continue;
        }
        b = b.next();
    }
    QTextEditorBlockData *data = editorBlockData(block);
    if (show) {
        if (data) data->folded = 0;
    } else {
        if (!data) {
            data = new QTextEditorBlockData;
            // The block takes ownership of the data object, so it must not be deleted here.
            block.setUserData(data);
        }
        data->folded = 1;
    }
    updateDocumentLayout();
}

void QTextEditor::moveCursorOutOfHiddenLines() {
    QTextCursor cursor = textCursor();
    if (cursor.block().isVisible()) return;
    // With visual navigation the cursor passes over hidden blocks, so one step up lands on a
    // visible line, normally the header of the fold. The move also drops the selection.
    cursor.setVisualNavigation(true);
    cursor.movePosition(QTextCursor::Up);
    setTextCursor(cursor);
}

// Gives the box in viewport coordinates, or an empty rectangle if the block has no closed fold
// after it. A block without a layout also yields an empty one, so the callers measure the block
// first, which lays it out.
QRectF QTextEditor::placeholderRect(const QTextBlock &block) const {
    if (!block.isValid() || !block.isVisible() || !block.next().isValid() || block.next().isVisible())
        return QRectF();
    QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0) return QRectF();
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    const QPointF offset = contentOffset();
    const QRectF geometry = blockBoundingGeometry(block).translated(offset);
    const QRectF text = line.naturalTextRect();
    const QFontMetrics metrics(textFormatSet()->font());
    // Starts 12 pixels after the end of the block's last wrapped line. The width is that of the
    // dots with a space on both sides, though only the dots are drawn.
    return QRectF(offset.x() + text.x() + text.width() - 1 + 12, geometry.top() + line.y(),
                  metrics.horizontalAdvance(QStringLiteral(" ... ")), line.height() - 1);
}

// Walks down the visible blocks from the top of the view, adding up heights, until a box contains
// pos, given in viewport coordinates. An invalid block means there is no box at that point.
QTextBlock QTextEditor::placeholderAt(const QPoint &pos) const {
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int height = viewport()->height();
    for (; block.isValid() && top <= height; block = block.next()) {
        if (!block.isVisible()) continue;
        top += blockBoundingRect(block).height();
        const QRectF box = placeholderRect(block);
        if (!box.isEmpty() && box.contains(pos)) return block;
    }
    return QTextBlock();
}

// Cancels both the preview on screen and one still waiting for the hover timer; -1 stands for
// none. The viewport is repainted only if a preview was really shown.
void QTextEditor::clearFoldPreview() {
    const bool shown = shownPreview >= 0;
    pendingPreview = shownPreview = -1;
    hoverTimer.stop();
    if (shown) viewport()->update();
}

// ------------------------------------------------------------------ block highlight

int QTextEditor::indentX(const QTextBlock &block) const {
    const QString text = block.text();
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // A blank line has no first character to measure, so its indent counts as 0.
    if (i == text.size()) return 0;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + i);
    // In document coordinates, so the tint keeps its place when scrolled sideways.
    return int(cursorRect(cursor).x() - contentOffset().x());
}

void QTextEditor::blockHighlightTimeOut() {
    QList<int> starts, ends, indents;
    QTextBlock b = document()->findBlockByNumber(blockLine);
    if (blockLine >= 0 && b.isValid()) {
        // On a header line the highlight starts inside its block.
        if (b.next().isValid() && editorBlockLevel(b.next()) > editorBlockLevel(b)) b = b.next();
        QTextBlock e = b;
        while (b.isValid()) {
            const int level = editorBlockLevel(b);
            while (b.previous().isValid() && editorBlockLevel(b) >= level)
                b = b.previous();
            if (editorBlockLevel(b) >= level) break; // nothing encloses it
            starts.prepend(b.blockNumber());
            while (e.next().isValid() && editorBlockLevel(e.next()) >= level)
                e = e.next();
            ends.append(e.blockNumber());
            indents.prepend(qMin(indentX(b), indentX(e)));
        }
    }
    // Most cursor moves stay within the same blocks, and an unchanged result saves the repaint.
    if (starts == blockStarts && ends == blockEnds && indents == blockIndents) return;
    blockStarts = starts;
    blockEnds = ends;
    blockIndents = indents;
    viewport()->update();
    gutter->update();
}

void QTextEditor::paintBlockHighlight(QPainter &painter, const QRect &exposed) {
    if (blockStarts.isEmpty() || blockEnds.isEmpty() || blockIndents.isEmpty()) return;
    const int count = blockStarts.size();
    const int width = viewport()->width();
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible()) continue;
        const QRectF r = blockBoundingRect(block).translated(offset);
        offset.ry() += r.height();
        if (r.top() > exposed.bottom()) break;
        if (r.bottom() < exposed.top()) continue;
        const int number = block.blockNumber();
        int depth = 0;
        for (int s : blockStarts)
            depth += s <= number;
        for (int e : blockEnds)
            depth -= e < number;
        depth = qBound(0, depth, qMin(count, int(blockIndents.size())));
        // Painted from the outside in, each level over the last. A level begins at its block's
        // indent and ends 8 pixels further from the right edge than the one before, so the outer
        // colours remain visible as borders.
        for (int level = 0; level <= depth; ++level) {
            const qreal x = r.x() + (level == 0 ? 0 : blockIndents.at(level - 1));
            painter.fillRect(QRectF(x, r.top(), width - x - 8 * level, r.height()),
                             nestedBlockColor(blockColor, level, count));
        }
    }
}

// ------------------------------------------------------------------ painting

void QTextEditor::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const QRect viewportRect = viewport()->rect();
    QPointF offset = contentOffset();
    painter.setBrushOrigin(offset);

    paintBlockHighlight(painter, exposed);

    // The selections to draw: the extra selections and the text cursor's own
    // selection, with underline-only selections and the cursor's selection last.
    QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    QVector<QAbstractTextDocumentLayout::Selection> ordered;
    QVector<QAbstractTextDocumentLayout::Selection> late;
    const QTextCursor current = textCursor();
    // getPaintContext() appends the text cursor's own selection after the extra ones, so it is the
    // last entry whenever there is a selection.
    const int cursorSelection = current.hasSelection() ? context.selections.size() - 1 : -1;
    for (int i = 0; i < context.selections.size(); ++i) {
        const QAbstractTextDocumentLayout::Selection &s = context.selections.at(i);
        const bool underlineOnly = s.format.hasProperty(QTextFormat::TextUnderlineStyle) &&
                                   !s.format.hasProperty(QTextFormat::ForegroundBrush) &&
                                   !s.format.hasProperty(QTextFormat::BackgroundBrush);
        (underlineOnly || i == cursorSelection ? late : ordered).append(s);
    }
    ordered += late;

    const bool editable = !isReadOnly();
    // Read-only text still shows a cursor if it can be selected with the keyboard.
    const bool cursorShown = editable || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QTextLayout *cursorLayout = nullptr;
    QPointF cursorOffset;
    int cursorColumn = 0;

    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible()) continue;
        const QRectF r = blockBoundingRect(block).translated(offset);
        QTextLayout *layout = block.layout();
        if (r.bottom() >= exposed.top() && r.top() <= exposed.bottom()) {
            const QBrush background = block.blockFormat().background();
            if (background != Qt::NoBrush) {
                QRectF fill = r;
                fill.setRight(viewportRect.right());
                painter.fillRect(fill, background);
            }
            const int position = block.position();
            const int length = block.length();
            QVector<QTextLayout::FormatRange> ranges;
            for (const QAbstractTextDocumentLayout::Selection &s : ordered) {
                // Format ranges are relative to the block. A selection that began in an earlier
                // block has a negative start: for a block at 100, a selection from 90 to 110 gives
                // start -10 and length 20.
                const int start = s.cursor.selectionStart() - position;
                const int end = s.cursor.selectionEnd() - position;
                if (start < length && end > 0 && end > start) {
                    QTextLayout::FormatRange range;
                    range.start = start;
                    range.length = end - start;
                    range.format = s.format;
                    ranges.append(range);
                } else if (!s.cursor.hasSelection() &&
                           s.format.hasProperty(QTextFormat::FullWidthSelection) &&
                           block.contains(s.cursor.position())) {
                    const QTextLine line = layout->lineForTextPosition(s.cursor.position() - position);
                    QTextLayout::FormatRange range;
                    range.start = line.textStart();
                    range.length = line.textLength();
                    if (range.start + range.length == length - 1) ++range.length; // the line break too
                    range.format = s.format;
                    ranges.append(range);
                }
            }
            const bool cursorHere = cursorShown && context.cursorPosition >= position &&
                                    context.cursorPosition < position + length;
            // Filled after the block tint and before the text, so the line colour hides the tint
            // but not the characters. On a wrapped line only the row holding the cursor is filled.
            if (highlightLine && block.contains(current.position())) {
                const QTextLine line = layout->lineForTextPosition(current.position() - position);
                if (line.isValid()) {
                    const qreal left = r.x() + line.x();
                    painter.fillRect(
                        QRectF(left, r.top() + line.y(), viewportRect.right() + 1 - left, line.height()),
                        lineColor);
                }
            }
            bool blockCursor = cursorHere && overwriteMode();
            // In overwrite mode the cursor is the character under it with swapped colours. At the
            // end of a line there is no character to swap, so the ordinary thin cursor is used.
            if (blockCursor && context.cursorPosition == position + length - 1) blockCursor = false;
            if (blockCursor) {
                QTextLayout::FormatRange range;
                range.start = context.cursorPosition - position;
                range.length = 1;
                range.format.setForeground(palette().base());
                range.format.setBackground(palette().text());
                // Added last, so that it wins over a selection format on the same character.
                ranges.append(range);
            }
            layout->draw(&painter, r.topLeft(), ranges, exposed);
            if (cursorHere && !blockCursor) {
                // Only remembered here and drawn after the loop, so the backgrounds of later lines
                // and the fold boxes cannot cover it.
                cursorLayout = layout;
                cursorOffset = r.topLeft();
                cursorColumn = context.cursorPosition - position;
            }
        }
        offset.ry() += r.height();
        if (offset.y() > viewportRect.height()) break;
    }

    paintPlaceholders(painter, exposed);
    if (cursorLayout) cursorLayout->drawCursor(&painter, cursorOffset, cursorColumn, cursorWidth());
    paintFoldPreview(painter);
}

void QTextEditor::paintPlaceholders(QPainter &painter, const QRect &exposed) {
    const QTextCursor cursor = textCursor();
    const QFont font = textFormatSet()->font();
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible()) continue;
        const QRectF r = blockBoundingRect(block).translated(offset);
        offset.ry() += r.height();
        if (r.top() > exposed.bottom()) break;
        const QRectF box = placeholderRect(block);
        if (box.isEmpty()) continue;
        const int hidden = block.next().position();
        // The box looks selected when the selection includes the first hidden character. If that
        // is at 120, a selection from 100 to 121 counts and one from 100 to 120 does not.
        const bool selected = cursor.selectionStart() <= hidden && cursor.selectionEnd() > hidden;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Half a pixel puts the one pixel wide outline on pixel centres, which keeps it sharp with
        // antialiasing.
        painter.translate(0.5, 0.5);
        const QRectF drawn(box.x(), box.y(), box.width(), box.height() - 1);
        painter.setPen(Qt::gray);
        painter.setBrush(selected ? palette().highlight() : QBrush());
        painter.drawRoundedRect(drawn, 2, 2);
        painter.setFont(font);
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(drawn, Qt::AlignCenter, QStringLiteral("..."));
        painter.restore();
    }
}

void QTextEditor::paintFoldPreview(QPainter &painter) {
    if (shownPreview < 0) return;
    const QTextBlock first = document()->findBlockByNumber(shownPreview);
    const QTextBlock folded = first.previous();
    // shownPreview is the number of the first hidden line. Edits or an opened fold can make it
    // stale, so the preview is drawn only if that line is still hidden right below a visible one.
    if (!first.isValid() || first.isVisible() || !folded.isValid() || !folded.isVisible()) return;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QPointF offset = contentOffset();
    const qreal top = blockBoundingGeometry(folded).translated(offset).bottom() + 1;
    const qreal bottom = viewport()->height();

    // The hidden lines are laid out visible for the measuring and the drawing,
    // and hidden again afterwards; only those that reach into the view count.
    QList<QTextBlock> hidden;
    qreal width = 0;
    qreal height = 0;
    bool relaid = false;
    for (QTextBlock b = first; b.isValid() && !b.isVisible() && top + height <= bottom; b = b.next()) {
        // Checked before the measuring, because blockBoundingRect() creates the missing lines and
        // the difference would be gone.
        relaid = relaid || b.layout()->lineCount() == 0;
        b.setVisible(true);
        height += layout->blockBoundingRect(b).height();
        const QTextLayout *lines = b.layout();
        for (int i = 0; i < lines->lineCount(); ++i)
            width = qMax(width, lines->lineAt(i).naturalTextWidth());
        hidden.append(b);
    }
    const qreal margin = document()->documentMargin();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(0.5, 0.5);
    painter.setPen(Qt::gray);
    painter.setBrush(palette().base());
    painter.drawRoundedRect(QRectF(offset.x(), top, width + 2 * margin, height), 2, 2);
    painter.restore();
    qreal y = top;
    for (QTextBlock &b : hidden) {
        b.layout()->draw(&painter, QPointF(offset.x(), y));
        y += layout->blockBoundingRect(b).height();
    }
    for (QTextBlock &b : hidden) {
        // QTextBlock is a handle, so the change above was made in the document itself. Both
        // visibility and line count must be put back, or the folded lines would take up room in
        // the view again.
        b.setVisible(false);
        b.setLineCount(0);
    }
    // Laying out a hidden line counted it in the document's size for a moment.
    if (relaid) emit layout->documentSizeChanged(layout->documentSize());
}

// ------------------------------------------------------------------ gutter painting

void QTextEditor::extraAreaPaintEvent(QPaintEvent *event) {
    QPainter painter(gutter);
    const QRect exposed = event->rect();
    const int box = foldBoxSize();
    const int numbersWidth = gutter->width() - (foldingMarkers ? box : 0);
    const QColor base = palette().color(QPalette::Base);
    painter.fillRect(exposed, base);
    painter.fillRect(exposed.intersected(QRect(0, 0, numbersWidth, gutter->height())), base.darker(115));

    // The last start and the first end both belong to the innermost block, the one the gutter
    // marks with a line.
    const int start = blockStarts.isEmpty() ? -1 : blockStarts.last();
    const int end = blockEnds.isEmpty() ? -1 : blockEnds.first();
    const bool endVisible = end >= 0 && document()->findBlockByNumber(end).isVisible();
    const QTextCursor cursor = textCursor();
    const int selectionStart = cursor.selectionStart();
    const int selectionEnd = cursor.selectionEnd();
    const QByteArray styleName = style()->metaObject()->className();
    const int styleShift = styleName == "QGtkStyle" ? -2 : styleName == "QMacStyle" ? -1 : 0;
    QColor numberColor = palette().color(QPalette::WindowText);
    QColor dimColor = numberColor;
    dimColor.setAlpha(100);
    painter.setFont(gutter->font());

    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= exposed.bottom()) {
        const qreal height = blockBoundingRect(block).height();
        // Hidden lines are skipped here and add no height, so the next row begins directly below
        // this one.
        QTextBlock next = block.next();
        while (next.isValid() && !next.isVisible())
            next = next.next();
        const qreal bottom = top + height;
        if (bottom >= exposed.top()) {
            const int number = block.blockNumber();
            if (foldingMarkers) {
                painter.setRenderHint(QPainter::Antialiasing, false);
                if (start >= 0 && number >= start && number <= end) {
                    const int half = box / 2;
                    const int x = numbersWidth + half - 1;
                    // The line normally closes at the last row of the block. If that row is folded
                    // away, it closes at the start row instead.
                    const bool closes = number == end || (number == start && !endVisible);
                    const int y1 = int(top) + (number == start ? half : 0);
                    const int y2 = int(bottom) - (closes ? half : 0);
                    painter.setPen(Qt::gray);
                    painter.drawLine(x, y1, x, y2);
                    if (closes) painter.drawLine(x, y2, x + box / 4, y2);
                }
                const QTextBlock successor = block.next();
                // A marker goes on each line followed by a deeper one. Whether that next line is
                // visible tells if the fold is open, and so picks the picture.
                if (successor.isValid() && editorBlockLevel(successor) > editorBlockLevel(block)) {
                    const int q = box / 4;
                    const int side = qMin(2 * q + 1, 9);
                    painter.drawPixmap(QRect(numbersWidth + q + styleShift, int(top) + q, side, side),
                                       successor.isVisible() ? contractImage : expandImage);
                }
            }
            if (lineNumbers) {
                // Lights the numbers of the lines touched by the selection, or of the cursor's
                // line. A selection that ends at column 0 does not light that line: for a block at
                // 50, a selection from 30 to 50 leaves it dim. The second test is for a bare
                // cursor at 50, which the first one misses.
                const bool lit =
                    (selectionStart < block.position() + block.length() && selectionEnd > block.position()) ||
                    (selectionStart == selectionEnd && selectionStart == block.position());
                painter.setPen(lit ? numberColor : dimColor);
                painter.drawText(QRectF(0, top, numbersWidth - 4, height), Qt::AlignRight | Qt::AlignTop,
                                 QString::number(number + 1));
            }
        }
        block = next;
        top = bottom;
    }
}

#include "moc_qtexteditor.cpp"
