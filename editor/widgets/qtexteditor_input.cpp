// The code editor's interaction: completion lists and the keys around the
// completion popup, bracket matching, tool tips with the problems of a line,
// and the mouse in the text and in the gutter (folding, line selection,
// auto-scroll).
#include <QFileInfo>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDomDocument>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTimer>
#include <QToolTip>

#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qtexteditor.h"
#include "editor/widgets/qtexteditorblocks.h"
#include "editor/settings/qkitsavefile.h"

namespace {

// Typing one of these ends a word and closes the completion popup; the opening
// parenthesis is not among them.
const QString &endOfWord() {
    static const QString chars = QStringLiteral("~!@#$%^&*)_+{}|:\"<>?,./;'[]\\-=");
    return chars;
}

} // namespace

// ------------------------------------------------------------------ completion

bool QTextEditor::loadCompletion(const QString &fileName) {
    QFile file;
    // Each failure returns before a model is touched, so lists loaded earlier stay in use. A
    // further file adds its models to them and replaces those with the same prefix.
    if (!QFileInfo::exists(fileName) || !openKitReadFile(file, fileName)) return false;
    QDomDocument doc(QStringLiteral("ZWQCompletionML"));
    if (!loadXmlDocument(doc, &file)) return false;
    file.close();
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("completion")) return false;
    for (QDomElement m = root.firstChildElement(QStringLiteral("model")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("model"))) {
        const QString prefix = m.attribute(QStringLiteral("prefix"));
        QStringList words;
        for (QDomElement w = m.firstChildElement(QStringLiteral("word")); !w.isNull();
             w = w.nextSiblingElement(QStringLiteral("word")))
            words.append(w.attribute(QStringLiteral("value")));
        // A model loaded again under the same prefix replaces the old one, which goes.
        if (QStringListModel *old = completionModels.take(prefix)) {
            // The completer lets go of the model before it is deleted. keyPressEvent sets one
            // again on the next context, because it compares the completer's model with the one it
            // found.
            if (completer_->model() == old) completer_->setModel(nullptr);
            delete old;
        }
        // The model has no parent: the map holds it, which is why a replaced one is deleted by
        // hand above.
        completionModels.insert(prefix, new QStringListModel(words));
    }
    return true;
}

// Adds only the part that is still missing, so the letters already typed keep their case. With the
// prefix "pri" and the completion "print", extra is 2 and "nt" goes in.
void QTextEditor::insertCompletion(const QString &completion) {
    const QString prefix = completer_->completionPrefix();
    const int extra = completion.length() - prefix.length();
    QTextCursor cursor = textCursor();
    // With nothing typed yet the whole word goes in at the cursor; otherwise
    // the missing part goes after the word being typed.
    if (!prefix.isEmpty()) {
        // One step left puts the cursor inside the typed word even when it stands right behind it,
        // so that EndOfWord finds the end of this word and not of the text that follows.
        cursor.movePosition(QTextCursor::Left);
        cursor.movePosition(QTextCursor::EndOfWord);
    }
    if (extra > 0) cursor.insertText(completion.right(extra));
    setTextCursor(cursor);
}

// A key passes three stages: the open popup's claim on it, the normal edit by the base class, and
// the search for a word list. The search has to follow the edit, because it reads the line and the
// word with the new character in them.
void QTextEditor::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The pointer is hidden while typing, and mouseMoveEvent brings it back. handCursor goes with
    // it, since it stands for a hand pointer that is no longer shown.
    viewport()->setCursor(Qt::BlankCursor);
    handCursor = false;
    clearFoldPreview();

    QAbstractItemView *popup = completer_->popup();
    if (popup->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The completer offers the popup's keys to its widget first; an ignored event leaves
            // the key to the completer.
            event->ignore(); // the popup takes them
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter takes the word the list offers; when what is typed is that
            // word already, or the list offers none, it ends the line. Either
            // way the list closes. The editor decides this itself, so that the
            // same happens whether the key reaches it through the list or not.
            const QModelIndex current = popup->currentIndex();
            const QString offered = current.isValid() ? current.data(Qt::DisplayRole).toString() : QString();
            popup->hide();
            if (!offered.isEmpty() &&
                offered.compare(completer_->completionPrefix(), Qt::CaseInsensitive) != 0) {
                insertCompletion(offered);
                event->accept();
                return;
            }
            break;
        }
        default:
            break;
        }
    }

    QPlainTextEdit::keyPressEvent(event);

    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrlOrShift = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    const QString typed = event->text();
    // Ctrl or Shift pressed alone carries no text. Returning here keeps an open list open while a
    // shifted character is on its way.
    if (ctrlOrShift && typed.isEmpty()) return;

    const QTextCursor cursor = textCursor();
    // Blanks are taken out, so that "type =" is found under the prefix "type=" as well.
    QString before = cursor.block().text().left(cursor.positionInBlock());
    before.remove(QLatin1Char(' '));

    // The context: the first prefix (in ascending order) that ends the text
    // before the cursor and does not continue a word or a name with a point.
    QStringListModel *context = nullptr;
    for (auto it = completionModels.cbegin(); it != completionModels.cend(); ++it) {
        const QString &prefix = it.key();
        if (!before.endsWith(prefix, Qt::CaseInsensitive)) continue;
        // The index of the character in front of the prefix. For "x.type=" and the prefix "type="
        // it is 7 - 5 - 1 = 1, the point, so the prefix is passed over. At -1 the prefix starts
        // the line and nothing stands before it.
        const int at = before.size() - prefix.size() - 1;
        if (at >= 0) {
            const QChar c = before.at(at);
            if (c.isLetter() || c.isDigit() || c == QLatin1Char('.')) continue;
        }
        context = it.value();
        break;
    }

    QTextCursor wordCursor = cursor;
    wordCursor.select(QTextCursor::WordUnderCursor);
    const QString word = wordCursor.selectedText();

    // Without a context an open popup keeps the model it has and only follows the word being
    // typed.
    if (!context && !popup->isVisible()) return;
    // A key that completes a context prefix opens the popup even when it ends
    // a word ("type=", "math."); otherwise an end-of-word key closes it.
    const bool show = (modifiers == Qt::NoModifier || ctrlOrShift) && !typed.isEmpty() &&
                      (context || !endOfWord().contains(typed.right(1)));
    if (!show) {
        popup->hide();
        return;
    }
    const bool newList = context && completer_->model() != context;
    if (newList) completer_->setModel(context);
    // The new model goes in before the prefix that filters it. When neither list nor word has
    // changed, the row chosen in the popup is kept; otherwise the first match becomes current,
    // which gives Enter a word to take.
    if (newList || word != completer_->completionPrefix()) {
        completer_->setCompletionPrefix(word);
        popup->setCurrentIndex(completer_->completionModel()->index(0, 0));
    }
    QRect rect = cursorRect();
    rect.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    completer_->complete(rect);
}

// ------------------------------------------------------------------ brackets

void QTextEditor::parenthesesMatchingTimeOut() {
    if (isReadOnly()) return;
    // Looks for a closing bracket just left of the cursor and an opening one just right of it.
    // Each search has its own cursor and leaves the whole range selected, both brackets included,
    // so between ")" and "(" two pairs can be shown.
    QTextCursor back = textCursor();
    const bool found1 = matchBackward(back);
    QTextCursor forward = textCursor();
    const bool found2 = matchForward(forward);
    if (!found1 && !found2) {
        setSelections(BracketSelection, {});
        return;
    }
    QList<QTextEdit::ExtraSelection> list;
    for (const QTextCursor *match : {&back, &forward}) {
        // A failed search leaves its cursor without a selection; this skips it when only the other
        // one succeeded.
        if (!match->hasSelection()) continue;
        QTextEdit::ExtraSelection selection;
        if (highlightParenRange) {
            selection.cursor = *match;
            selection.format = parenRangeFormat;
            list.append(selection);
        }
        selection.format = parenFormat;
        selection.cursor = *match;
        selection.cursor.setPosition(match->selectionStart());
        selection.cursor.setPosition(match->selectionStart() + 1, QTextCursor::KeepAnchor);
        list.append(selection);
        selection.cursor.setPosition(match->selectionEnd() - 1);
        selection.cursor.setPosition(match->selectionEnd(), QTextCursor::KeepAnchor);
        list.append(selection);
    }
    setSelections(BracketSelection, list);
}

// Dropping the selection puts the anchor at the cursor, from where findOpening extends it. The
// bracket entry found here also guarantees that the block has data, which findOpening reads
// without a test of its own.
bool QTextEditor::matchBackward(QTextCursor &cursor) const {
    cursor.clearSelection();
    const QTextEditorBlockData *data = editorBlockData(cursor.block());
    if (!data || data->brackets.isEmpty()) return false;
    const int column = cursor.positionInBlock() - 1;
    for (const QTextBracket &b : data->brackets)
        if (b.closing && b.column == column) return findOpening(cursor);
    return false;
}

bool QTextEditor::matchForward(QTextCursor &cursor) const {
    cursor.clearSelection();
    const QTextEditorBlockData *data = editorBlockData(cursor.block());
    if (!data || data->brackets.isEmpty()) return false;
    const int column = cursor.positionInBlock();
    for (const QTextBracket &b : data->brackets)
        if (!b.closing && b.column == column) return findClosing(cursor);
    return false;
}

// Walks back from the closing bracket and counts nesting, whatever the kind of bracket. In
// "f(a(b))" with the cursor at 7, the search starts before the entry at column 6: the ")" at 5
// raises depth to 1, the "(" at 3 lowers it to 0, and the "(" at 1 is the match. The entries of a
// line must be in column order for this.
bool QTextEditor::findOpening(QTextCursor &cursor) const {
    QTextBlock block = cursor.block();
    const QVector<QTextBracket> *list = &editorBlockData(block)->brackets;
    const int column = cursor.positionInBlock() - 1;
    int i = list->size() - 1;
    while (i >= 0 && list->at(i).column != column)
        --i;
    --i;
    int depth = 0;
    for (;;) {
        for (; i >= 0; --i) {
            const QTextBracket &b = list->at(i);
            if (b.closing)
                ++depth;
            else if (depth > 0)
                --depth;
            else {
                cursor.setPosition(block.position() + b.column, QTextCursor::KeepAnchor);
                return true;
            }
        }
        // Lines without data or brackets are passed over. Before the first line the block becomes
        // invalid, and the search fails with the cursor still unselected.
        const QTextEditorBlockData *data = nullptr;
        do {
            block = block.previous();
            data = editorBlockData(block);
        } while (block.isValid() && (!data || data->brackets.isEmpty()));
        if (!block.isValid()) return false;
        list = &data->brackets;
        i = list->size() - 1;
    }
}

// The mirror of findOpening. In "f(a(b))" with the cursor at 1, the "(" at 3 and the ")" at 5
// cancel out, and the ")" at 6 is the match.
bool QTextEditor::findClosing(QTextCursor &cursor) const {
    QTextBlock block = cursor.block();
    const QVector<QTextBracket> *list = &editorBlockData(block)->brackets;
    const int column = cursor.positionInBlock();
    int i = 0;
    while (i < list->size() && list->at(i).column != column)
        ++i;
    ++i;
    int depth = 0;
    for (;;) {
        for (; i < list->size(); ++i) {
            const QTextBracket &b = list->at(i);
            if (!b.closing)
                ++depth;
            else if (depth > 0)
                --depth;
            else {
                // One past the bracket, so that the selection includes it: column 6 gives position
                // 7 in the example.
                cursor.setPosition(block.position() + b.column + 1, QTextCursor::KeepAnchor);
                return true;
            }
        }
        const QTextEditorBlockData *data = nullptr;
        do {
            block = block.next();
            data = editorBlockData(block);
        } while (block.isValid() && (!data || data->brackets.isEmpty()));
        if (!block.isValid()) return false;
        list = &data->brackets;
        i = 0;
    }
}

// ------------------------------------------------------------------ viewport

bool QTextEditor::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        // With Ctrl held, a tip already on screen is neither replaced nor hidden.
        if (!(QApplication::keyboardModifiers() & Qt::ControlModifier)) {
            const auto *help = static_cast<QHelpEvent *>(event);
            const QTextCursor cursor = cursorForPosition(help->pos());
            const QTextEditorBlockData *data = editorBlockData(cursor.block());
            const int column = cursor.positionInBlock();
            bool shown = false;
            if (data)
                for (const QTextProblem &p : data->problems)
                    if (p.start <= column && column <= p.end) {
                        QToolTip::showText(help->globalPos(), p.message, viewport());
                        shown = true;
                        break;
                    }
            if (!shown) QToolTip::hideText();
        }
        return true; // never the base tool tip
    }
    if (event->type() == QEvent::ContextMenu) {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        // A right click moves the cursor to the mouse only when nothing is selected; otherwise the
        // menu's commands would lose the selection they are to work on.
        if (menu->reason() == QContextMenuEvent::Mouse && !textCursor().hasSelection())
            setTextCursor(cursorForPosition(menu->pos()));
    }
    return QPlainTextEdit::viewportEvent(event);
}

void QTextEditor::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const QTextBlock folded = placeholderAt(event->pos());
        if (folded.isValid()) {
            toggleFold(folded, true);
            clearFoldPreview();
            handCursor = false;
            viewport()->setCursor(Qt::IBeamCursor);
        }
    }
    QPlainTextEdit::mousePressEvent(event);
}

void QTextEditor::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() == Qt::NoButton) {
        if (viewport()->cursor().shape() == Qt::BlankCursor) viewport()->setCursor(Qt::IBeamCursor);
        const QTextBlock folded = placeholderAt(event->pos());
        if (!folded.isValid()) {
            clearFoldPreview();
            if (handCursor) {
                handCursor = false;
                viewport()->setCursor(Qt::IBeamCursor);
            }
        } else {
            const int first = folded.next().blockNumber();
            // A preview is known by the number of its first hidden line. Every move over the box
            // restarts the 40 ms, so the preview comes up once the mouse rests.
            if (first != shownPreview) {
                pendingPreview = first;
                hoverTimer.start(40, this);
            }
            handCursor = true;
            viewport()->setCursor(Qt::PointingHandCursor);
        }
    }
    QPlainTextEdit::mouseMoveEvent(event);
}

void QTextEditor::timerEvent(QTimerEvent *event) {
    if (event->timerId() == hoverTimer.timerId()) {
        // A QBasicTimer repeats until stopped; one shot is enough for a hover.
        hoverTimer.stop();
        shownPreview = pendingPreview;
        viewport()->update();
    } else if (event->timerId() == scrollTimer.timerId()) {
        autoScroll();
    } else {
        QPlainTextEdit::timerEvent(event);
    }
}

// ------------------------------------------------------------------ gutter mouse

void QTextEditor::extraAreaLeaveEvent() {
    // Leaving is treated as a move without buttons to a point outside the fold column, so
    // blockLine falls back to the cursor's line or to -1.
    QMouseEvent move(QEvent::MouseMove, QPointF(-1, -1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    extraAreaMouseEvent(&move);
}

void QTextEditor::extraAreaMouseEvent(QMouseEvent *event) {
    const int box = foldBoxSize();
    const int x = event->pos().x();
    const int y = event->pos().y();
    // The fold column is the rightmost strip of the gutter: with a width of 40 and a box of 12 it
    // covers x from 28 to 39.
    const bool inFoldColumn = foldingMarkers && x >= gutter->width() - box && x < gutter->width();
    const int line = cursorForPosition(QPoint(0, y)).blockNumber();
    const QEvent::Type type = event->type();

    if (type == QEvent::MouseMove && event->buttons() == Qt::NoButton) {
        if (foldingMarkers) {
            const int previous = blockLine;
            blockLine = inFoldColumn ? line : highlightBlocks ? textCursor().blockNumber() : -1;
            if (blockLine != previous) blockTimer->start(blockStarts.isEmpty() ? 120 : 0);
        }
        return;
    }

    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        event->button() == Qt::LeftButton) {
        if (inFoldColumn) {
            const QTextBlock block = document()->findBlockByNumber(line);
            if (block.next().isValid() && !block.next().isVisible()) {
                toggleFold(block, true);
            } else if (!blockStarts.isEmpty() && !blockEnds.isEmpty()) {
                // The last start and the first end belong to the innermost highlighted block. A
                // click folds it only when it falls within that block's height on screen.
                const QTextBlock first = document()->findBlockByNumber(blockStarts.last());
                const QTextBlock last = document()->findBlockByNumber(blockEnds.first());
                if (first.isValid() && last.isValid()) {
                    const QPointF offset = contentOffset();
                    const qreal top = blockBoundingGeometry(first).translated(offset).top();
                    const qreal bottom = blockBoundingGeometry(last).translated(offset).bottom();
                    if (y >= top && y <= bottom) toggleFold(first, !first.next().isVisible());
                }
            }
            moveCursorOutOfHiddenLines();
        } else if (lineNumbers) {
            anchorLine = line;
            QTextCursor cursor(document()->findBlockByNumber(line));
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // Takes in the line break too. On the last line there is none, and the selection ends
            // with the text.
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
        }
        return;
    }

    // Beyond this point only a line selection in progress matters. A move extends it; a release,
    // or another press that was not handled above, ends it.
    if (anchorLine < 0) return;
    if (type == QEvent::MouseMove) {
        selectLines(line);
        if (y < 0 || y > gutter->height()) {
            if (!scrollTimer.isActive()) scrollTimer.start(100, this);
        } else {
            scrollTimer.stop();
        }
        return;
    }
    scrollTimer.stop();
    anchorLine = -1;
}

void QTextEditor::selectLines(int line) {
    QTextDocument *doc = document();
    const QTextBlock anchor = doc->findBlockByNumber(anchorLine);
    const QTextBlock target = doc->findBlockByNumber(line);
    if (!anchor.isValid() || !target.isValid()) return;
    // The last position a cursor can take. For "ab" and "cd" on two lines characterCount is 6, so
    // the end of the second line, 3 + 3 = 6, is cut to 5. Dragging upwards puts the anchor behind
    // its own line, so that this line stays selected whole.
    const int last = doc->characterCount() - 1;
    QTextCursor cursor(doc);
    if (line >= anchorLine) {
        cursor.setPosition(anchor.position());
        cursor.setPosition(qMin(last, target.position() + target.length()), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(qMin(last, anchor.position() + anchor.length()));
        cursor.setPosition(target.position(), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
}

int QTextEditor::autoScrollInterval(int outside) {
    // The lower bound of 7 also rules out a division by zero. 14 pixels give 4900 / 196 = 25 ms,
    // and from 70 pixels on the result is 1 ms.
    const int d = qMax(outside, 7);
    return qMax(1, 4900 / (d * d));
}

void QTextEditor::autoScroll() {
    const QPoint pos = gutter->mapFromGlobal(QCursor::pos());
    const int height = gutter->height();
    verticalScrollBar()->triggerAction(pos.y() < height / 2 ? QAbstractSlider::SliderSingleStepSub
                                                            : QAbstractSlider::SliderSingleStepAdd);
    // Scrolling alone sends no mouse event, so a move with the left button held is made up after
    // it, which extends the selection to the line now under the mouse.
    QMouseEvent move(QEvent::MouseMove, pos, gutter->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    extraAreaMouseEvent(&move);
    // The move stopped the timer when the mouse is back over the gutter.
    if (!scrollTimer.isActive()) return;
    // The distance beyond the nearer edge. With a height of 200, y = -10 gives 210 - 200 = 10 and
    // y = 215 gives 215 - 200 = 15.
    const int outside = qMax(qAbs(pos.y()), qAbs(pos.y() - height)) - height;
    scrollTimer.start(autoScrollInterval(outside), this);
}
