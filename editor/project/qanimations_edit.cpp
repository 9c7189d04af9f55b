// Animation editing: every operation inserts, replaces or removes lines of
// the animation text, and the model follows through its update. Operations
// that go on after an edit find their objects again by line, since an edit at
// the start of a line gives that line a new element.
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include "editor/model/qtextlexer.h"
#include "editor/project/qanimations.h"
#include "editor/project/qsyntaxtexteditor.h"

namespace {
// Sprite -1,0, offset 0,0 and time 10; the flip, blend, scale and angle columns are optional and
// left out.
const QString newFrameLine = QStringLiteral("-1,0, 0,0, 10");

// Finds a frame again by its line after an edit; null when the element of that line is not a
// frame.
QAnimationFrame *frameAtLine(QElementTextEditor *editor, int line) {
    return dynamic_cast<QAnimationFrame *>(
        QElementTextEditor::elementOf(editor->document()->findBlockByNumber(line)));
}

// Text selected in a Qt document separates lines with U+2029, while clipboard text and literals
// use a newline, so both count as a break.
bool endsWithBreak(const QString &text) {
    return text.endsWith(QChar::ParagraphSeparator) || text.endsWith(QLatin1Char('\n'));
}
} // namespace

// ------------------------------------------------------------------ actions

void QAnimations::insertAtEnd(QString text) {
    QElementCursor c = document_->cursor();
    c.movePosition(QTextCursor::End);
    // A block's length counts its separator, so an empty last line has length 1 and "ab" has 3.
    // Above 1 the last line holds text, and without the added break the first inserted line would
    // be joined to it.
    if (document_->document()->lastBlock().length() > 1) text.prepend(QLatin1Char('\n'));
    c.insertText(text);
}

QAnimation *QAnimations::add(int number) {
    if (!document_) return nullptr;
    document_->appendLine(QStringLiteral("[Begin Action %1]\n").arg(number));
    // The model has followed the edit by now, and a header appended to the text is the last action
    // in the list.
    return animations.isEmpty() ? nullptr : animations.last();
}

QAnimation *QAnimations::insert(int index, int number) {
    if (!document_) return nullptr;
    // The cast turns a negative index into a huge one, so -1 as well as an index past the end
    // appends.
    if (uint(index) >= uint(animations.size())) return add(number);
    document_->insertBefore(animations.at(index), QStringLiteral("[Begin Action %1]\n").arg(number), false);
    // The new header stands above the action that was at this index, which moves to index + 1.
    return animations.value(index);
}

void QAnimations::duplicate(int index, int number) {
    if (uint(index) >= uint(animations.size())) return;
    QAnimation *a = animations.at(index);
    QString text = a->text();
    // A number of -1 keeps the header as it is. The search ignores case, so "[BEGIN ACTION 5]" is
    // found for number 5 too.
    if (number != -1)
        text.replace(QStringLiteral("[begin action %1]").arg(a->number()),
                     QStringLiteral("[Begin Action %1]").arg(number), Qt::CaseInsensitive);
    if (index + 1 < animations.size()) {
        // The copy goes directly in front of the next action's header; without a closing break,
        // that header would end up on the copy's last line.
        if (!endsWithBreak(text)) text += QChar::ParagraphSeparator;
        QElementCursor c = document_->cursor();
        c.setPosition(animations.at(index + 1)->startPosition());
        c.insertText(text);
    } else {
        insertAtEnd(text);
    }
}

// Goes through the actions from start and returns the first whose number or name equals the text,
// so an earlier action named "200" wins over a later one numbered 200. The number is compared as
// decimal text: "0200" does not match 200. A negative start gives -1, as does finding nothing.
int QAnimations::find(int start, const QString &text) const {
    if (start < 0) return -1;
    for (int i = start; i < animations.size(); ++i) {
        const QAnimation *a = animations.at(i);
        if (QString::number(a->number()) == text) return i;
        const QString name = a->name();
        if (!name.isEmpty() && name == text) return i;
    }
    return -1;
}

void QAnimations::copyToClipboard(int index) const {
    if (uint(index) >= uint(animations.size())) return;
    QGuiApplication::clipboard()->setText(animations.at(index)->text());
}

bool QAnimations::pasteAnimation(int index) {
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !document_) return false;
    beginChange();
    // An index out of range, negative ones included, becomes the list's size, which makes insert
    // append.
    const int at = uint(index) < uint(animations.size()) ? index : animations.size();
    // Action 0 is a placeholder: it gives the pasted text a place of its own between its
    // neighbours, and its whole text is then replaced by the clipboard's.
    if (QAnimation *a = insert(at, 0)) {
        // the pasted lines end where the new action's lines ended, so that the
        // action after them keeps its own first line
        if (endsWithBreak(a->text()) && !endsWithBreak(text)) text += QChar::ParagraphSeparator;
        a->replaceText(text);
    }
    endChange();
    return true;
}

void QAnimations::remove(uint i) {
    if (i < uint(animations.size())) animations.at(int(i))->remove(true);
}

// Cuts the action's text out and inserts it again so that the action ends up at index `to`,
// counted in the finished list.
void QAnimations::move(uint from, uint to) {
    const uint n = uint(animations.size());
    if (from >= n || to >= n || from == to || !document_) return;
    beginChange();
    QAnimation *a = animations.at(int(from));
    // The text is copied before the removal, which takes the action's element out of the list; `a`
    // is not used after it.
    QString text = a->text();
    QElementCursor taken = a->cursor();
    taken.removeSelectedText();
    // The list is one shorter now, so inserting in front of the action at `to` gives the right
    // place in both directions. With A B C D, move(0, 2) leaves B C D and inserts before D, giving
    // B C A D. For the last index, n - 1, no action is left to insert before, and the text goes to
    // the end.
    if (to < n - 1) {
        if (!endsWithBreak(text)) text += QChar::ParagraphSeparator;
        QElementCursor c = document_->cursor();
        c.setPosition(animations.at(int(to))->startPosition());
        c.insertText(text);
    } else {
        insertAtEnd(text);
    }
    endChange();
}

// An insertion sort by number, done with text moves. Before each round the actions below i are in
// order, and action i moves in front of the first one with a greater number: 0, 200, 5 becomes 0,
// 5, 200 through move(2, 1). The comparison is strict, so actions with equal numbers keep their
// order.
void QAnimations::autoOrganize() {
    beginChange();
    for (int i = 1; i < animations.size(); ++i) {
        const int number = animations.at(i)->number();
        for (int j = 0; j < i; ++j) {
            if (animations.at(j)->number() > number) {
                move(uint(i), uint(j));
                break;
            }
        }
    }
    endChange();
}

// ------------------------------------------------------------------ frames of an action

QAnimationFrame *QAnimation::frameAdd() {
    QTextElement *last = nullptr;
    // Goes on past the last frame to the last matching element of the action. Box or inter-frame
    // lines that stand after the last frame therefore come above the new line and fall into the
    // new frame's section.
    for (QTextElement *e = next(480, AnimationElement); e; e = e->next(480, AnimationElement))
        last = e;
    if (last)
        editor->insertAfter(last, newFrameLine, false);
    else
        editor->insertAfter(this, newFrameLine, true);
    return frames.isEmpty() ? nullptr : frames.last();
}

QAnimationFrame *QAnimation::frameInsert(int index) {
    if (uint(index) >= uint(frames.size())) return frameAdd();
    editor->insertBefore(frames.at(index), newFrameLine, false);
    // The frame that was at this index is now at index + 1, so the index gives the new one.
    return frames.value(index);
}

// ------------------------------------------------------------------ frame values

void QAnimationFrame::setSpriteGroup(int group) {
    // Like the setters below, passes the stored values on with its own one exchanged. setValues
    // does the comparison and the rewriting, so setting an equal value leaves the text alone.
    setValues(group, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend_, blendTarget_, scaleX_, scaleY_,
              angle_);
}
void QAnimationFrame::setSpriteIndex(int index) {
    setValues(spriteGroup_, index, offsetX_, offsetY_, time_, flip_, blend_, blendTarget_, scaleX_, scaleY_,
              angle_);
}
void QAnimationFrame::setOffsetX(int x) {
    setValues(spriteGroup_, spriteIndex_, x, offsetY_, time_, flip_, blend_, blendTarget_, scaleX_, scaleY_,
              angle_);
}
void QAnimationFrame::setOffsetY(int y) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, y, time_, flip_, blend_, blendTarget_, scaleX_, scaleY_,
              angle_);
}
// Both coordinates go into one setValues call, so the line is rewritten once rather than once for
// each.
void QAnimationFrame::setOffset(const QPoint &offset) {
    setValues(spriteGroup_, spriteIndex_, offset.x(), offset.y(), time_, flip_, blend_, blendTarget_, scaleX_,
              scaleY_, angle_);
}
void QAnimationFrame::setTime(int time) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time, flip_, blend_, blendTarget_, scaleX_,
              scaleY_, angle_);
}
void QAnimationFrame::setFlip(int flip) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip, blend_, blendTarget_, scaleX_,
              scaleY_, angle_);
}
void QAnimationFrame::setTrans(int blend) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend, blendTarget_, scaleX_,
              scaleY_, angle_);
}
// Exchanges one factor and passes the blend mode on unchanged, so setting a factor does not turn
// blending on.
void QAnimationFrame::setBlendSource(quint16 source) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend_,
              QBlendTarget(source, blendTarget_.destination), scaleX_, scaleY_, angle_);
}
void QAnimationFrame::setBlendDestination(quint16 destination) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend_,
              QBlendTarget(blendTarget_.source, destination), scaleX_, scaleY_, angle_);
}
void QAnimationFrame::setBlend(int blend, QBlendTarget target) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend, target, scaleX_, scaleY_,
              angle_);
}
// Flip, blend, scale and angle stay as they are.
void QAnimationFrame::setFrame(const QPoint &sprite, const QPoint &offset, int time) {
    setValues(sprite.x(), sprite.y(), offset.x(), offset.y(), time, flip_, blend_, blendTarget_, scaleX_,
              scaleY_, angle_);
}
void QAnimationFrame::setScaleX(double scale) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend_, blendTarget_, scale,
              scaleY_, angle_);
}
void QAnimationFrame::setScaleY(double scale) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend_, blendTarget_, scaleX_,
              scale, angle_);
}
void QAnimationFrame::setAngle(double angle) {
    setValues(spriteGroup_, spriteIndex_, offsetX_, offsetY_, time_, flip_, blend_, blendTarget_, scaleX_,
              scaleY_, angle);
}

// ------------------------------------------------------------------ boxes and inter-frame lines

QCollisionBox *QAnimationFrame::insertBox(int type, const QBoxRect &rect) {
    if (type < 0 || type > 3 || !editor) return nullptr;
    // Kept in a local because inserting the declaration can give the frame's line a new element;
    // from then on the work goes through `f` and not through this object.
    QElementTextEditor *ed = editor;
    ed->beginEdit();
    QAnimationFrame *f = this;
    if (!hitBoxes_[type]) {
        // Sections built this way read Clsn1Default, Clsn2Default, Clsn1, Clsn2, frame.
        QTextElement *anchor = this;
        // The anchor is the nearest declaration that comes later in that order, or the frame line
        // when there is none. A frame with just a Clsn2 declaration gets a new Clsn2Default above
        // that declaration, while a new Clsn2 goes directly above the frame line.
        switch (type) {
        case QCollisionBoxes::Attack:
            if (hitBoxes_[1]) anchor = hitBoxes_[1];
            break;
        case QCollisionBoxes::AttackDefault:
            if (hitBoxes_[3])
                anchor = hitBoxes_[3];
            else if (hitBoxes_[0])
                anchor = hitBoxes_[0];
            else if (hitBoxes_[1])
                anchor = hitBoxes_[1];
            break;
        case QCollisionBoxes::CollisionDefault:
            if (hitBoxes_[0])
                anchor = hitBoxes_[0];
            else if (hitBoxes_[1])
                anchor = hitBoxes_[1];
            break;
        default:
            break;
        }
        const int line = block.blockNumber();
        const int lines = ed->document()->blockCount();
        // Written with a count of 0; the count is corrected when the box line is added.
        ed->insertBefore(anchor, QCollisionBoxes::lineText(type, 0), true);
        f = frameAtLine(ed, line + ed->document()->blockCount() - lines);
    }
    QCollisionBox *box = nullptr;
    // The update has already linked the new declaration to the frame found again. When that frame
    // or declaration is missing the result is null, but endEdit below still runs and closes the
    // edit.
    if (f && f->hitBoxes_[type]) box = f->hitBoxes_[type]->insert(rect);
    ed->endEdit();
    return box;
}

void QAnimationFrame::setInterFrame(int kind, bool on) {
    QInterFrameElement *found = nullptr;
    for (QInterFrameElement *i : qAsConst(interFrames))
        if (i->interKind == kind) {
            found = i;
            break;
        }
    // Nothing to do when the line is already there or already absent, so repeating a call adds no
    // second line.
    if (on == (found != nullptr) || !editor) return;
    if (!on) {
        found->remove(true);
        return;
    }
    const QString text = interFrameText(kind);
    if (text.isEmpty()) return;
    QTextElement *anchor = nullptr;
    // Looks upward past box lines and elements no longer living; the first other element decides.
    // A declaration or inter-frame line becomes the anchor, so with "Clsn2: 1", its box line and
    // the frame, the new line goes above "Clsn2: 1" and does not part the declaration from its
    // boxes.
    for (QTextElement *e = previousElement; e; e = e->previousElement) {
        if (!e->living || e->kind() == CollisionBoxElement) continue;
        if (e->kind() == CollisionDeclElement || e->kind() == InterFrameElement) anchor = e;
        break;
    }
    if (anchor)
        editor->insertBefore(anchor, text, true);
    else
        editor->insertBefore(this, text, false);
}

void QAnimationFrame::pasteBoxes(const QString &text) {
    if (!editor) return;
    // The text's tokens, line by line.
    struct Token {
        int type;
        QString text;
    };
    // An entry is made only together with its first token, so blank lines leave none and at(0)
    // below is valid for every entry.
    QList<QList<Token>> lines;
    {
        QTextLexer lx(text);
        int line = -1;
        for (int t = lx.next(); t != QTextLexer::End; t = lx.next()) {
            if (t == QTextLexer::EndOfLine) continue;
            if (lx.line() != line || lines.isEmpty()) {
                lines.append(QList<Token>());
                line = lx.line();
            }
            lines.last().append(
                Token{.type = t, .text = t == QTextLexer::Integer ? QString::number(lx.toInt()) : lx.text()});
        }
    }
    // The bracket tells a box line "Clsn1[0] = ..." from a declaration "Clsn1: 2", which starts
    // with the same name.
    auto isBoxLine = [](const QList<Token> &l) {
        return l.size() > 1 && l.at(0).type == QTextLexer::Identifier &&
               l.at(0).text.startsWith(QLatin1String("clsn"), Qt::CaseInsensitive) &&
               l.at(1).type == QTextLexer::LBracket;
    };

    QElementTextEditor *ed = editor;
    ed->beginEdit();
    QAnimationFrame *f = this;
    int frameLine = block.blockNumber();
    int li = 0;
    // Each declaration line names a type and a count; its box lines follow. The
    // count is only an upper bound: the boxes end with the text or at the first
    // line that is no box line.
    while (f && li < lines.size() && lines.at(li).at(0).type == QTextLexer::Identifier) {
        const QList<Token> &declaration = lines.at(li++);
        const QString name = declaration.at(0).text;
        // Bit 0 stands for Clsn2 and bit 1 for Default, matching QCollisionBoxes::Type: Clsn1 is
        // 0, Clsn2 is 1, Clsn1Default is 2 and Clsn2Default is 3.
        const int type = (name.startsWith(QLatin1String("clsn2"), Qt::CaseInsensitive) ? 1 : 0) |
                         (name.endsWith(QLatin1String("default"), Qt::CaseInsensitive) ? 2 : 0);
        // The third token has to be the count, as in "Clsn1: 2". The line index has already moved
        // on, so skipping the line cannot stall the loop.
        if (declaration.size() < 3 || declaration.at(2).type != QTextLexer::Integer) continue;
        const int count = declaration.at(2).text.toInt();
        for (int b = 0; b < count && li < lines.size() && isBoxLine(lines.at(li)); ++b) {
            const QList<Token> &box = lines.at(li++);
            // A corner that is missing or no integer keeps these values, the same as those of a
            // default QBoxRect.
            int values[4] = {0, 0, -1, -1};
            // The tokens of "Clsn1[0] = 1, 2, 3, 4" are the name, bracket, index, bracket and
            // equals sign at 0 to 4, so the corners are at 5, 7, 9 and 11 with commas between
            // them.
            for (int v = 0, k = 5; v < 4; ++v, k += 2)
                if (k < box.size() && box.at(k).type == QTextLexer::Integer)
                    values[v] = box.at(k).text.toInt();
            const int before = ed->document()->blockCount();
            f->insertBox(type, QBoxRect(values[0], values[1], values[2], values[3]));
            frameLine += ed->document()->blockCount() - before;
            f = frameAtLine(ed, frameLine);
            if (!f) break;
        }
    }
    ed->endEdit();
}

QElementCursor QAnimationFrame::clsnSectionCursor() const {
    QElementCursor c = editor->cursor();
    QTextDocument *doc = editor->document();
    const int sectionStart = doc->findBlockByNumber(firstLine()).position();
    const QTextElement *top = nullptr;
    // Each step goes to a declaration further up, stopping at the previous frame, action or group
    // header, so the last one kept is the topmost of this frame's section.
    for (const QTextElement *e =
             previous(CollisionDeclElement, FrameElement | AnimationElement | GroupHeaderBit);
         e; e = e->previous(CollisionDeclElement, FrameElement | AnimationElement | GroupHeaderBit))
        top = e;
    const int start = top ? top->block.position() : sectionStart;
    const QTextElement *box = previous(CollisionBoxElement, 114);
    int end = sectionStart;
    // The block length takes in the line break after the box. In the document's last line that
    // would pass the last valid cursor position, characterCount() - 1, hence the limit.
    if (box) end = qMin(box->block.position() + box->block.length(), doc->characterCount() - 1);
    // Without a box, end is still the section's start, which can lie above the topmost declaration
    // when an inter-frame line comes first; moving it to start leaves an empty selection.
    if (end < start) end = start;
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    return c;
}

// ------------------------------------------------------------------ declarations and boxes

QCollisionBox *QCollisionBoxes::insert(const QBoxRect &rect) {
    QElementTextEditor *ed = editor;
    if (!ed) return nullptr;
    // the line and the count the update rewrites are one undo step
    ed->beginEdit();
    // Boxes count from 0, so the current size is the new box's index: after boxes 0 to 2 it is
    // written as 3.
    ed->insertAfter(this, QCollisionBox::lineText(type_, boxes.size(), rect), false);
    QCollisionBox *box = boxes.isEmpty() ? nullptr : boxes.last();
    ed->endEdit();
    return box;
}

void QCollisionBoxes::clear() {
    if (boxes.isEmpty() || !editor) return;
    QTextDocument *doc = editor->document();
    // The starting values are the opposite extremes, so the first box sets both ends. The loop
    // finds one span from the first box line to the end of the last, which a single removal takes
    // out.
    int start = doc->characterCount(), end = 0;
    for (const QCollisionBox *b : qAsConst(boxes)) {
        start = qMin(start, b->block.position());
        end = qMax(end, b->block.position() + b->block.length());
    }
    // The last block's position plus length equals characterCount(), which counts a final
    // separator no cursor can select. In "a" and "b" on two lines the count is 4 and the box line
    // "b" runs from 2 to 4; the selection becomes 1 to 3, which removes the break and "b" and
    // leaves no empty line.
    if (end >= doc->characterCount()) {
        // the last box line ends the document: the line break before the first one goes
        start = qMax(0, start - 1);
        end = doc->characterCount() - 1;
    }
    QElementTextEditor *ed = editor;
    ed->beginEdit();
    QElementCursor c = ed->cursor();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    ed->endEdit();
}

void QCollisionBox::remove(bool whole) {
    QElementTextEditor *ed = editor;
    if (!ed) return;
    // Read before the removal, after which neither this box nor its pointer to the declaration
    // should be relied on. The declaration stands above its boxes, so its line number stays right
    // when the box line goes.
    const int declarationLine = hitBoxes ? hitBoxes->block.blockNumber() : -1;
    ed->beginEdit();
    QTextElement::remove(whole);
    if (declarationLine >= 0) {
        auto *d = dynamic_cast<QCollisionBoxes *>(
            QElementTextEditor::elementOf(ed->document()->findBlockByNumber(declarationLine)));
        // The model has followed the removal, so an empty list means this was the declaration's
        // last box.
        if (d && d->boxes.isEmpty()) d->remove(true);
    }
    ed->endEdit();
}
