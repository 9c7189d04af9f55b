/*
 * Keeps a chain of element objects in step with the lines of a QTextDocument. An edit ends up in
 * contentsChanged, which first finds the elements whose lines are gone, then lexes the changed
 * lines and lets the registered recognisers compete for them. The resulting change list goes to
 * the listeners before removed elements return to their pools. Each element is reachable both from
 * its block's user data and through the linked chain, so the two have to be updated together. The
 * internalEdits counter holds parsing off while the code itself edits the text, and the linking
 * functions at the end tie comments and parameters to their headers.
 */
#include "editor/project/qtextelement.h"

#include <QTextDocument>

#include "editor/model/qtextlexer.h"
#include "editor/project/qcommands.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/language/qtextdoclayout.h"

namespace {
// Built on first use, so a recogniser can be registered before anything else here has run. The
// order of the list matters: the earliest entry wins when several fit a line.
QList<QTextElementReg *> &registry() {
    static QList<QTextElementReg *> list;
    return list;
}

// Subtype in the upper 32 bits, kind in the lower: kind 4 with subtype 1 gives 0x100000004. Going
// through quint32 stops a negative value from spilling its sign bits into the other half.
quint64 kindKey(int kind, int subtype) {
    return quint64(quint32(subtype)) << 32 | quint32(kind);
}

// Null both for a block without user data and for one whose data is of another class.
QTextEditorBlockData *blockDataOf(const QTextBlock &block) {
    return dynamic_cast<QTextEditorBlockData *>(block.userData());
}

// A line counts as a comment line when a ';' comes before any blank.
bool isCommentLine(const QString &text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        // The ';' need not come first: "ab;c" counts, "ab ;c" does not.
        if (c == QLatin1Char(';')) return true;
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return false;
    }
    return false;
}

// Clamps a position to what a cursor can reach.
int clampPosition(QTextDocument *doc, int position) {
    // characterCount includes the final paragraph separator, so the last reachable position is one
    // less; an empty document has a count of 1 and clamps to 0.
    return qBound(0, position, doc->characterCount() - 1);
}
} // namespace

// ------------------------------------------------------------------ cursor

QElementCursor::QElementCursor(QTextDocument *document, QElementTextEditor *editor)
    : cursor_(document), editor_(editor) {}

// The selection bounds are read before the edit moves the cursor. The counter mutes the
// signal-driven parse and must be lowered again before the direct call, which would otherwise
// return at once. Inserting "ab" at 5 without a selection reports (5, 1, 2): the removed count is
// at least 1, which makes contentsChanged look one character further.
void QElementCursor::insertText(const QString &text) {
    const int start = cursor_.selectionStart();
    const int end = cursor_.selectionEnd();
    ++editor_->internalEdits;
    cursor_.insertText(text);
    --editor_->internalEdits;
    editor_->contentsChanged(start, end - start + 1, text.size());
}

void QElementCursor::removeSelectedText() {
    const int start = cursor_.selectionStart();
    const int end = cursor_.selectionEnd();
    ++editor_->internalEdits;
    cursor_.removeSelectedText();
    --editor_->internalEdits;
    editor_->contentsChanged(start, end - start + 1, 0);
}

// Qt separates the lines of a selection with U+2029, not with a line feed.
QString QElementCursor::selectedText() const {
    return cursor_.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// ------------------------------------------------------------------ elements

int QTextElement::firstLine() const {
    // Asked from the block each time, so the number stays right when lines are inserted or deleted
    // above.
    return block.blockNumber();
}

int QTextElement::lastLine() const {
    return block.blockNumber();
}

// Goes through the virtual firstLine, so for a group header the range begins at the comment lines
// above it.
int QTextElement::startPosition() const {
    const QTextBlock b = editor->document()->findBlockByNumber(firstLine());
    return b.isValid() ? b.position() : 0;
}

int QTextElement::endPosition() const {
    QTextDocument *doc = editor->document();
    const QTextBlock b = doc->findBlockByNumber(lastLine());
    // Reached for a group header with no section after it, whose lastLine is blockCount(), one
    // past the last block number.
    if (!b.isValid()) return doc->characterCount() - 1;
    // A block's length counts its separator. If the last line is "abc" at position 10, the sum is
    // 14, equal to characterCount, and is clamped to 13.
    return clampPosition(doc, b.position() + b.length());
}

// Works on a copy, so the editor's own cursor stays where it was.
QElementCursor QTextElement::cursor() const {
    QElementCursor c = editor->cursor();
    c.setPosition(startPosition());
    c.setPosition(endPosition(), QTextCursor::KeepAnchor);
    return c;
}

QString QTextElement::text() const {
    return cursor().textCursor().selectedText();
}

// Parsing the new text may release this very element, so nothing of it may be used after the
// insertion.
void QTextElement::replaceText(const QString &text) {
    QElementCursor c = cursor();
    c.insertText(text);
}

QTextElement *QTextElement::previous(int mask, int stopMask) const {
    for (QTextElement *e = previousElement; e; e = e->previousElement) {
        // Removed elements stay in the chain until the listeners have been told, so the walk has
        // to step over them.
        if (!e->living) continue;
        // mask is tested before stopMask, so a kind that shares bits with both is returned.
        if (e->kind() & mask) return e;
        if (e->kind() & stopMask) return nullptr;
    }
    return nullptr;
}

QTextElement *QTextElement::next(int mask, int stopMask) const {
    for (QTextElement *e = nextElement; e; e = e->nextElement) {
        if (!e->living) continue;
        if (e->kind() & mask) return e;
        if (e->kind() & stopMask) return nullptr;
    }
    return nullptr;
}

void QTextElement::setText(const QString &text) {
    QElementTextEditor *ed = editor;
    ++ed->internalEdits;
    QTextCursor &c = ed->cursor_.cursor_;
    c.setPosition(block.position());
    // Leaves out the line's separator, so the line is not merged with the next one and the block
    // remains.
    c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    c.insertText(text);
    --ed->internalEdits;
}

void QTextElement::remove(bool) {
    // Kept in a local because the parse at the end may release this element, and unlink then
    // clears its editor pointer.
    QElementTextEditor *ed = editor;
    QElementCursor c = cursor();
    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    ++ed->internalEdits;
    c.cursor_.removeSelectedText();
    --ed->internalEdits;
    ed->contentsChanged(start, end - start + 1, 0);
}

int QGroupHeader::firstLine() const {
    int result = block.blockNumber();
    for (QTextBlock b = block.previous(); b.isValid() && isCommentLine(b.text()); b = b.previous())
        result = b.blockNumber();
    return result;
}

// Looks for the next line starting with '['. Without one the result is blockCount(), which is no
// valid line; endPosition and insertAfter turn it into the end of the text.
int QGroupHeader::lastLine() const {
    QTextBlock b = block.next();
    while (b.isValid() && !b.text().startsWith(QLatin1Char('[')))
        b = b.next();
    if (!b.isValid()) return editor->document()->blockCount();
    // The next section's own comment lines belong to it, so this group ends before them.
    if (QTextElement *e = QElementTextEditor::elementOf(b)) return e->firstLine() - 1;
    const int bracketLine = b.blockNumber();
    QTextBlock l = b.previous();
    // Backs over empty and ';' lines to the last line with content, stopping at the header itself
    // when the group has none.
    while (l.isValid() && l != block && (l.text().isEmpty() || l.text().startsWith(QLatin1Char(';'))))
        l = l.previous();
    const int last = l.isValid() ? l.blockNumber() : block.blockNumber();
    return last + 1 == bracketLine ? last : last + 1;
}

QString QGroupHeader::name() const {
    return nameComment ? nameComment->text : QString();
}

// An existing comment is rewritten without a parse, a missing one is inserted with a parse, and an
// empty name deletes the comment.
void QGroupHeader::setName(const QString &name) {
    if (nameComment) {
        if (name.isEmpty()) {
            nameComment->remove(true);
            // The removal was parsed, so the comment may already be unlinked and released; it must
            // not be touched again.
            return;
        }
        nameComment->setText(QStringLiteral("; ") + name);
    } else {
        if (name.isEmpty()) return;
        editor->insertBefore(this, QStringLiteral("; ") + name, true);
    }
    // setText does not parse, so the field is stored by hand. After an insertion the pointer is
    // set only if the parse created the comment and a listener linked it.
    if (nameComment) nameComment->text = name;
}

QElementPool<QNameComment> &QNameComment::pool() {
    static QElementPool<QNameComment> p;
    return p;
}

// Clears the fields so that the next user of the pooled object starts empty. The header's pointer
// back to this comment is not cleared here; linkElementChange does that.
void QNameComment::release() {
    header = nullptr;
    text.clear();
    pool().put(this);
}

// For a comment-only line the first token holds the comment and the second is the empty closing
// one.
void QNameComment::parse(const QElementTokens &tokens) {
    text = tokens.isEmpty() ? QString() : tokens.first()->text.trimmed();
}

// The registry takes ownership; clearRegistrations deletes the recogniser.
void QNameComment::registerElement() {
    QElementTextEditor::registerElement(new NameCmmReg);
}

// Drops the links but does not pool the object: this class is abstract, so a concrete group has to
// put itself back. The parameters are merely referenced, not owned.
void QParamGroup::release() {
    nameComment = nullptr;
    params.clear();
}

// Compares with case, although the recogniser accepts the key in any case: name holds the
// registered spelling, not the one in the text.
QGroupParam *QParamGroup::param(const QString &name) const {
    for (QGroupParam *p : params)
        if (p->name == name) return p;
    return nullptr;
}

void QGroupParam::release() {
    group = nullptr;
}

QElementPool<QStringParam> &QStringParam::pool() {
    static QElementPool<QStringParam> p;
    return p;
}

// The base part is cleared first and the pool comes last, since the object counts as free from
// then on.
void QStringParam::release() {
    QGroupParam::release();
    value.clear();
    pool().put(this);
}

void QStringParam::parse(const QElementTokens &tokens) {
    // The tokens are key, equals sign, value, so the value is at index 2; a shorter line leaves it
    // empty.
    value = tokens.size() > 2 ? tokens.at(2)->text : QString();
}

void purgeParamElementPools() {
    QNameComment::pool().purge();
    QStringParam::pool().purge();
    QCommandParam::pool().purge();
}

void freeParamElementPools() {
    QNameComment::pool().deleteAll();
    QStringParam::pool().deleteAll();
    QCommandParam::pool().deleteAll();
}

// ------------------------------------------------------------------ recognisers

QTextElementReg::~QTextElementReg() = default;

// A cheap test of the first character before any token matching. The low byte is the mode and the
// next three bytes are the characters: packFilter(OneLetter, 'T') is 6 + 84 * 256 = 21510.
bool QTextElementReg::filterPasses(quint32 filter, QChar c) {
    const ushort ch = c.unicode();
    const ushort c1 = (filter >> 8) & 0xFF, c2 = (filter >> 16) & 0xFF, c3 = (filter >> 24) & 0xFF;
    // Adding 32 turns an ASCII capital into its small letter ('T' 84, 't' 116), so the letter
    // modes need capitals in the filter.
    auto letter = [ch](ushort cap) { return ch == cap || ch == cap + 32; };
    switch (filter & 0xFF) {
    case AnyChar:
        return true;
    case DigitOrMinus:
        return (ch >= '0' && ch <= '9') || ch == '-';
    case OneChar:
        return ch == c1;
    case TwoChars:
        return ch == c1 || ch == c2;
    case ThreeChars:
        return ch == c1 || ch == c2 || ch == c3;
    case OneLetter:
        return letter(c1);
    case TwoLetters:
        return letter(c1) || letter(c2);
    case ThreeLetters:
        return letter(c1) || letter(c2) || letter(c3);
    default:
        return false;
    }
}

bool NameCmmReg::match(int index, const QElementToken &token) {
    // A line with code fails here on its first token, so a comment trailing a code line does not
    // become a name comment.
    if (token.type != QTextLexer::EndOfLine) return false;
    // Index 0 must carry comment text; the closing token after it is empty and is accepted.
    return index > 0 || !token.text.isEmpty();
}

QTextElement *NameCmmReg::create() {
    return QNameComment::pool().take();
}

// The filter comes from the first character of the key: "time" gives OneLetter with 'T', which
// lets both "time" and "Time" through to match.
ParamRegBase::ParamRegBase(const QString &name, int paramKind) : name(name), paramKind(paramKind) {
    const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
    if (first.isDigit())
        filter_ = DigitOrMinus;
    else
        filter_ = packFilter(OneLetter, char(first.toLatin1()));
}

// Kinds 1 and 2 fix the type of the value and allow nothing but end-of-line tokens after it, so a
// second value on the line is refused. Other kinds accept whatever follows the equals sign, even
// the closing token alone.
bool ParamRegBase::match(int index, const QElementToken &token) {
    switch (index) {
    case 0:
        return token.type == QTextLexer::Identifier && token.text.compare(name, Qt::CaseInsensitive) == 0;
    case 1:
        return token.type == QTextLexer::Equal;
    case 2:
        if (paramKind == 1) return token.type == QTextLexer::String;
        if (paramKind == 2) return token.type == QTextLexer::Integer;
        return true;
    default:
        if (paramKind == 1 || paramKind == 2) return token.type == QTextLexer::EndOfLine;
        return true;
    }
}

// ------------------------------------------------------------------ editor

QElementTextEditor::QElementTextEditor(bool parseChanges) : document_(new QTextDocument) {
    document_->setDocumentLayout(new QTextDocLayout(document_));
    cursor_ = QElementCursor(document_, this);
    // Without this connection, changes are parsed when made through a QElementCursor or by
    // reparseAll, as both call contentsChanged directly.
    if (parseChanges)
        connect(document_, &QTextDocument::contentsChange, this, &QElementTextEditor::contentsChanged);
    // The counter starts at 1 so that nothing is parsed during construction; from here on edits
    // count.
    internalEdits = 0;
}

QElementTextEditor::~QElementTextEditor() {
    // Disconnected first so that no change signal reaches the half-destroyed editor. The elements
    // go before the document because releasing them reads their blocks.
    document_->disconnect(this);
    releaseElements();
    delete document_;
}

// Takes the head until the chain is empty, without telling listeners. The element is still used
// after release, so release may return it to a pool but must not destroy it.
void QElementTextEditor::releaseElements() {
    while (QTextElement *e = firstElement_) {
        e->living = true;
        e->release();
        // Has to come before unlink, which resets the block.
        if (QTextEditorBlockData *d = blockDataOf(e->block))
            if (d->element == e) d->element = nullptr;
        unlink(e);
    }
}

// Registration order is priority: contentsChanged takes the first candidate that is left.
void QElementTextEditor::registerElement(QTextElementReg *reg) {
    registry().append(reg);
}

void QElementTextEditor::clearRegistrations() {
    qDeleteAll(registry());
    registry().clear();
}

// A count, not a flag: two listeners enabling a kind means two have to disable it before its lines
// are skipped.
void QElementTextEditor::enableElementKind(bool enable, int kind, int subtype) {
    enabledKinds[kindKey(kind, subtype)] += enable ? 1 : -1;
}

int QElementTextEditor::enabledCount(int kind, int subtype) const {
    return enabledKinds.value(kindKey(kind, subtype), 0);
}

void QElementTextEditor::reparseAll() {
    if (document_->isEmpty()) return;
    // The end position lies past the last block, so no limit block is found and the parse runs to
    // the end of the text. Lines that still fit keep their element and are reported as Parsed.
    contentsChanged(0, 0, document_->characterCount());
}

void QElementTextEditor::beginEdit() {
    // Only the outermost block resets the flag; nested ones add to it.
    if (++editDepth == 1) pendingCountChanged = false;
    cursor_.beginEditBlock();
}

void QElementTextEditor::endEdit() {
    if (editDepth == 0) return; // no edit block is open
    // Qt holds its change signal back until the edit block closes. Edits made through the element
    // cursor were parsed as they happened, so the late signal is muted.
    ++internalEdits;
    cursor_.endEditBlock();
    --internalEdits;
    if (--editDepth == 0) elementsRead(pendingCountChanged);
}

// The line feed goes in front, so an empty document keeps its empty first line and the text lands
// on the second.
void QElementTextEditor::appendLine(const QString &text) {
    cursor_.movePosition(QTextCursor::End);
    cursor_.insertText(QLatin1Char('\n') + text);
}

void QElementTextEditor::insertAfter(QTextElement *element, const QString &text, bool ownLine) {
    if (!element) {
        cursor_.movePosition(QTextCursor::End);
    } else if (ownLine) {
        const QTextBlock b = element->block;
        cursor_.setPosition(b.position() + b.length() - 1);
    } else {
        const QTextBlock b = document_->findBlockByNumber(element->lastLine());
        // A last line past the end of the document yields an invalid block, and the text then goes
        // to the very end.
        cursor_.setPosition(b.isValid() ? b.position() + b.length() - 1 : document_->characterCount() - 1);
    }
    cursor_.insertText(QLatin1Char('\n') + text);
}

// A null element, or one on the first line, puts the text at the top of the document.
void QElementTextEditor::insertBefore(QTextElement *element, const QString &text, bool ownLine) {
    QTextBlock line;
    if (element) line = ownLine ? element->block : document_->findBlockByNumber(element->firstLine());
    if (line.isValid() && line.blockNumber() > 0) {
        const QTextBlock above = line.previous();
        // Inserting at the end of the line above, line feed first, leaves the element's own block
        // unsplit, so its user data stays with it.
        cursor_.setPosition(above.position() + above.length() - 1);
        cursor_.insertText(QLatin1Char('\n') + text);
    } else {
        cursor_.setPosition(0);
        cursor_.insertText(text + QLatin1Char('\n'));
    }
}

void QElementTextEditor::notifyChanges(QList<QTextElementChange> &changes) {
    emit update(this, changes);
}

QTextElement *QElementTextEditor::elementOf(const QTextBlock &block) {
    const QTextEditorBlockData *d = blockDataOf(block);
    return d ? d->element : nullptr;
}

// Finds the chain position from the text: the nearest earlier block with an element becomes the
// predecessor, and without one the new element becomes the head.
void QElementTextEditor::link(QTextElement *e, const QTextBlock &block) {
    QTextElement *before = nullptr;
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous())
        if ((before = elementOf(b))) break;
    if (before) {
        e->previousElement = before;
        e->nextElement = before->nextElement;
        before->nextElement = e;
    } else {
        e->previousElement = nullptr;
        e->nextElement = firstElement_;
        firstElement_ = e;
    }
    if (e->nextElement)
        e->nextElement->previousElement = e;
    else
        lastElement_ = e;
}

// The head and tail are moved only if they point at this element, so an element that is not in the
// chain leaves them alone.
void QElementTextEditor::unlink(QTextElement *e) {
    if (e->previousElement)
        e->previousElement->nextElement = e->nextElement;
    else if (firstElement_ == e)
        firstElement_ = e->nextElement;
    if (e->nextElement)
        e->nextElement->previousElement = e->previousElement;
    else if (lastElement_ == e)
        lastElement_ = e->previousElement;
    e->editor = nullptr;
    e->previousElement = nullptr;
    e->nextElement = nullptr;
    e->block = QTextBlock();
}

// Expects the lexer to stand on the line's first token, whose type is t. Narrows the enabled
// recognisers token by token and returns the survivors in registry order. The caller owns the
// tokens added to the list.
QList<QTextElementReg *> QElementTextEditor::lineCandidates(const QTextBlock &block, QTextLexer &lx, int t,
                                                            QElementTokens &tokens) {
    QList<QTextElementReg *> candidates;
    const QString firstText = t != QTextLexer::End ? lx.text() : QString();
    if (firstText.isEmpty() && !lx.hasComment()) return candidates;
    // A comment-only line has no first character; the null character stands in for it, and an
    // AnyChar filter lets it pass.
    const QChar first = firstText.isEmpty() ? QChar() : firstText.at(0);
    for (QTextElementReg *reg : registry())
        if (enabledCount(reg->kind(), reg->subtype()) > 0 &&
            QTextElementReg::filterPasses(reg->filter(), first))
            candidates.append(reg);

    auto matchAll = [&candidates](int index, const QElementToken &token) {
        // Runs backwards so that removing an entry does not shift those still to be checked.
        for (int k = candidates.size() - 1; k >= 0; --k)
            if (!candidates.at(k)->match(index, token)) candidates.removeAt(k);
    };

    int i = 0;
    bool exhausted = false;
    while (t != QTextLexer::End) {
        // Once no recogniser is left, the rest of the line need not be lexed, and its comment is
        // not looked at either.
        if (candidates.isEmpty()) {
            exhausted = true;
            break;
        }
        auto *token = new QElementToken;
        token->type = t;
        switch (t) {
        case QTextLexer::Identifier:
        case QTextLexer::String:
            token->text = lx.text();
            break;
        case QTextLexer::Integer:
            token->text = QString::number(lx.toInt());
            break;
        case QTextLexer::Float:
            token->text = QString::number(double(lx.toFloat()), 'g', 6);
            break;
        default:
            break;
        }
        tokens.append(token);
        matchAll(i, *token);
        t = lx.next();
        ++i;
    }
    if (!exhausted && lx.hasComment()) {
        // A comment reaches the recognisers only when a section header follows.
        QTextBlock below = block.next();
        // A length of 1 is just the separator, so empty lines between comment and header are
        // skipped, but a line holding spaces is not.
        while (below.isValid() && below.length() <= 1)
            below = below.next();
        if (below.isValid() && below.text().startsWith(QLatin1Char('['))) {
            auto *token = new QElementToken;
            token->type = QTextLexer::EndOfLine;
            token->text = lx.comment();
            tokens.append(token);
            matchAll(i, *token);
            ++i;
        }
    }
    // A comment that no header follows produced no token and so becomes no element.
    if (tokens.isEmpty()) {
        candidates.clear();
        return candidates;
    }
    // The closing token lets a recogniser insist that the line ends: "key = 5" is matched at
    // indexes 0 to 2 and closed at 3.
    auto *token = new QElementToken;
    token->type = QTextLexer::EndOfLine;
    tokens.append(token);
    matchAll(i, *token);
    return candidates;
}

// Reads the change at p, where r characters went and a came. Removed elements are recorded first
// and kept in the chain until the listeners have seen the list, because linking still walks their
// neighbours.
void QElementTextEditor::contentsChanged(int p, int r, int a) {
    if (internalEdits > 0) return;
    const QTextBlock first = document_->findBlock(p);
    if (!first.isValid()) return;
    // After a removal one more character is covered, so the line behind the removed text is read
    // again too.
    const QTextBlock limitBlock = document_->findBlock(p + a + (r > 0 ? 1 : 0));
    const int end =
        limitBlock.isValid() ? limitBlock.position() + limitBlock.length() : document_->characterCount();

    QList<QTextElementChange> changes;
    bool countChanged = false;
    auto removed = [&](QTextElement *e) {
        changes.append(QTextElementChange{.change = QTextElementChange::Removed, .element = e});
        e->living = false;
        countChanged = true;
    };

    // Removal pass: the elements whose lines went away. It runs for insertions
    // too: Qt's redo of an edit block reports a net insertion even where lines
    // of the old text went away and came back as other blocks.
    if (firstElement_) {
        QTextBlock prevBlock;
        // The nearest blocks with elements before and after the change bound the walk; elements
        // outside them cannot have lost their line.
        for (QTextBlock b = first.previous(); b.isValid(); b = b.previous())
            if (elementOf(b)) {
                prevBlock = b;
                break;
            }
        QTextBlock stopBlock;
        if (limitBlock.isValid())
            for (QTextBlock b = limitBlock.next(); b.isValid(); b = b.next())
                if (elementOf(b)) {
                    stopBlock = b;
                    break;
                }
        // Without an element after the change the walk starts from the end of
        // the chain: the last block may hold an element whose followers' lines
        // were just deleted.
        QTextElement *e = stopBlock.isValid() ? elementOf(stopBlock) : lastElement_;
        if (!stopBlock.isValid()) stopBlock = document_->lastBlock();
        const int prevStart = prevBlock.isValid() ? prevBlock.position() : 0;
        QTextBlock b = stopBlock;
        // Walks blocks and chain backwards side by side. An element met in the chain before the
        // block's own one has no line left. With chain A, B, C and B's line deleted, C matches its
        // block, then B is passed on the way to A's block and recorded.
        for (; b.isValid() && b.position() >= prevStart; b = b.previous()) {
            QTextElement *holder = elementOf(b);
            if (!holder) continue;
            while (e) {
                if (e == holder) {
                    e = e->previousElement;
                    break;
                }
                // an element already found removed (by an edit this one is nested in) is not recorded again
                if (e->living) removed(e);
                e = e->previousElement;
            }
        }
        // The walk ran past the first block, so whatever is left of the chain has no line.
        if (!b.isValid())
            for (; e; e = e->previousElement)
                if (e->living) removed(e);
    }

    // Parse pass.
    for (QTextBlock b = first; b.isValid() && b.position() < end; b = b.next()) {
        QTextEditorBlockData *data = blockDataOf(b);
        if (!data) {
            data = new QTextEditorBlockData;
            b.setUserData(data);
        }
        QTextElement *old = data->element;
        const QString text = b.text();
        QTextLexer lx(text);
        const int t = lx.next();
        const bool blank = t == QTextLexer::End && !lx.hasComment();
        // The line was emptied or holds nothing but blanks now, so its element goes.
        if (old && (text.isEmpty() || blank)) {
            removed(old);
            data->element = nullptr;
            continue;
        }
        if (!old && blank) continue;
        QElementTokens tokens;
        const QList<QTextElementReg *> candidates = lineCandidates(b, lx, t, tokens);
        QTextElementReg *best = candidates.value(0);
        // An element cannot change its class, so a line of another kind or subtype gets a new one.
        if (old && (!best || best->kind() != old->kind() || best->subtype() != old->subtype())) {
            removed(old);
            data->element = nullptr;
            old = nullptr;
        }
        if (best) {
            if (old) {
                // The same object is kept, so pointers that listeners hold to it stay valid.
                old->parse(tokens);
                changes.append(QTextElementChange{.change = QTextElementChange::Parsed, .element = old});
            } else {
                QTextElement *e = best->create();
                // Editor and block are set before linking and parsing, so parse can already use
                // them.
                e->editor = this;
                e->block = b;
                link(e, b);
                data->element = e;
                e->parse(tokens);
                changes.append(QTextElementChange{.change = QTextElementChange::Added, .element = e});
                countChanged = true;
            }
        }
        // The tokens end with the line; parse has to copy what it wants to keep.
        qDeleteAll(tokens);
    }

    if (changes.isEmpty()) return;
    notifyChanges(changes);
    // Released only after the listeners ran, so a listener must drop its pointers to removed
    // elements during the notification.
    for (const QTextElementChange &c : qAsConst(changes)) {
        if (c.change != QTextElementChange::Removed) continue;
        QTextElement *e = c.element;
        e->living = true;
        e->release();
        unlink(e);
    }
    if (editDepth == 0)
        elementsRead(countChanged);
    else
        pendingCountChanged |= countChanged;
}

// ------------------------------------------------------------------ grouping links

void QElementTextEditor::linkElementChanges(const QList<QTextElementChange> &changes) {
    for (const QTextElementChange &c : changes)
        linkElementChange(c.change, c.element);
}

namespace {
// Name comments and headers point at each other or not at all, and only
// living elements are linked: a link to an element that goes back to its pool
// would outlive it.
void unlinkComment(QNameComment *comment) {
    // Clears the other side only if it points back here; the header may have been given another
    // comment meanwhile.
    if (comment->header && comment->header->nameComment == comment) comment->header->nameComment = nullptr;
    comment->header = nullptr;
}

void unlinkHeader(QGroupHeader *header) {
    if (header->nameComment && header->nameComment->header == header) header->nameComment->header = nullptr;
    header->nameComment = nullptr;
}

// Makes `comment` the name comment of `header`.
void joinNameComment(QNameComment *comment, QGroupHeader *header) {
    unlinkComment(comment);
    unlinkHeader(header);
    comment->header = header;
    header->nameComment = comment;
}

// The nearest living element after (before) e, as T; null when it is no T.
// Elements found removed in the same change list are passed over: they go.
template <class T> T *nextLivingAs(QTextElement *e) {
    QTextElement *n = e->nextElement;
    while (n && !n->living)
        n = n->nextElement;
    return dynamic_cast<T *>(n);
}

template <class T> T *previousLivingAs(QTextElement *e) {
    QTextElement *p = e->previousElement;
    while (p && !p->living)
        p = p->previousElement;
    return dynamic_cast<T *>(p);
}

// Takes the nearest header before e and gives null if that is no parameter group; it does not
// search past it.
QParamGroup *previousGroup(QTextElement *e) {
    return dynamic_cast<QParamGroup *>(e->previous(GroupHeaderBit, 0));
}
} // namespace

// Group headers are handled first, by class, and comments and parameters afterwards, by kind. A
// Parsed change alters no link.
void QElementTextEditor::linkElementChange(int change, QTextElement *e) {
    if (change == QTextElementChange::Removed) {
        if (auto *h = dynamic_cast<QGroupHeader *>(e)) {
            // Remembered before unlinkHeader clears it. If the comment stays, it passes to the
            // next header: with "; x", "[A]", "[B]", deleting the "[A]" line lets the comment name
            // B.
            QNameComment *comment = h->nameComment && h->nameComment->header == h ? h->nameComment : nullptr;
            unlinkHeader(h);
            if (comment && comment->living)
                if (auto *nextHeader = nextLivingAs<QGroupHeader>(e)) joinNameComment(comment, nextHeader);
        }
        if (auto *g = dynamic_cast<QParamGroup *>(e)) {
            // Looked up only for a parameter that stays: when a whole text goes,
            // no walk back over the removed elements.
            QParamGroup *to = nullptr;
            bool looked = false;
            // Parameters that stay move to the previous living group, or to none if there is none.
            // Those that go as well lose their group, so their own Removed entry finds nothing to
            // undo.
            for (QGroupParam *p : qAsConst(g->params)) {
                if (p->living && !looked) {
                    to = previousGroup(e);
                    looked = true;
                }
                if (p->living && to) {
                    p->group = to;
                    to->params.append(p);
                } else {
                    p->group = nullptr;
                }
            }
            g->params.clear();
        }
    } else if (change == QTextElementChange::Added) {
        if (auto *h = dynamic_cast<QGroupHeader *>(e))
            if (auto *comment = previousLivingAs<QNameComment>(e)) joinNameComment(comment, h);
        if (auto *g = dynamic_cast<QParamGroup *>(e)) {
            // Collects the parameters up to the first living element of another kind. A header
            // inserted amid a group's parameters thus takes over those below it.
            for (QTextElement *n = e->next(ParamElement, ~ParamElement); n;
                 n = n->next(ParamElement, ~ParamElement)) {
                auto *p = dynamic_cast<QGroupParam *>(n);
                if (!p) continue;
                if (p->group == g) continue;
                if (p->group) p->group->params.removeOne(p);
                p->group = g;
                g->params.append(p);
            }
        }
    }

    switch (e->kind()) {
    case NameCommentElement: {
        auto *comment = static_cast<QNameComment *>(e);
        if (change == QTextElementChange::Removed && comment->header) {
            QGroupHeader *h = comment->header;
            const bool named = h->nameComment == comment;
            unlinkComment(comment);
            // The header stays, so the comment that now stands directly before it in the chain
            // becomes its name.
            if (named && h->living)
                if (auto *above = previousLivingAs<QNameComment>(e)) joinNameComment(above, h);
        } else if (change == QTextElementChange::Added) {
            if (auto *h = nextLivingAs<QGroupHeader>(e)) joinNameComment(comment, h);
        }
        break;
    }
    case ParamElement: {
        auto *p = static_cast<QGroupParam *>(e);
        if (change == QTextElementChange::Removed) {
            // A group that is being removed as well empties its own list, so it is left alone
            // here.
            if (p->group && p->group->living) p->group->params.removeOne(p);
        } else if (change == QTextElementChange::Added && !p->group) {
            // Skipped when the group's own Added entry already collected this parameter. It is
            // appended, so params follows the order of joining, not necessarily that of the text.
            if (QParamGroup *g = previousGroup(e)) {
                p->group = g;
                g->params.append(p);
            }
        }
        break;
    }
    default:
        break;
    }
}

#include "moc_qtextelement.cpp"
