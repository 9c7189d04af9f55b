// Element text documents: a QTextDocument whose recognised lines (action
// headers, frames and collision boxes of animation text, [Command] groups and
// their parameters, name comments above section headers) live as QTextElement
// objects in a doubly linked chain in text order. Every change of the text
// re-parses the changed lines and tells the listeners which elements were
// added, removed or parsed again. Line recognisers sit in one global registry;
// a document parses only the kinds some listener has enabled.
#ifndef PM3_PROJECT_QTEXTELEMENT_H
#define PM3_PROJECT_QTEXTELEMENT_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>

#include "editor/model/qobjectpool.h"

class QTextDocument;
class QElementTextEditor;
class QTextElement;

// Element kinds: bit masks for searches; bit 2 marks group headers.
enum QTextElementKind {
    NameCommentElement = 1,
    ParamElement = 4,
    AnimationElement = 18,
    FrameElement = 32,
    CollisionDeclElement = 64,
    CollisionBoxElement = 128,
    InterFrameElement = 256,
    CommandElement = 514,
    GroupHeaderBit = 2
};

// One token of a line as recognisers and elements see it: the text lexer's
// type and, for identifiers and strings, their text; integers written back in
// decimal, floats in the shortest form of six significant digits; an
// end-of-line token carries a comment or nothing.
struct QElementToken {
    int type = 0;
    QString text;
};
typedef QList<QElementToken *> QElementTokens;

// One entry of a change list.
struct QTextElementChange {
    enum Change { Removed = 0, Added = 1, Parsed = 2 };
    int change = Removed;
    QTextElement *element = nullptr;
};

// Base of every file-backed text document, for the file watcher.
class QFileWatchObject : public QObject {
    Q_OBJECT
  public:
    explicit QFileWatchObject(QObject *parent = nullptr) : QObject(parent) {}

    // The document's file path; empty when it has none.
    virtual QString fileName() = 0;
    // Reads the file again, keeping the document's name.
    virtual bool reload(const QString &path) = 0;

    // Set right before the document writes its own file, so that the watcher
    // passes over the notification this write causes (the watcher clears it).
    bool ignoreNextChange = false;
};

// A text cursor whose insertions and removals are parsed at once.
class QElementCursor {
  public:
    QElementCursor() = default;
    QElementCursor(QTextDocument *document, QElementTextEditor *editor);

    // Inserts over the selection and parses the change.
    void insertText(const QString &text);
    // Removes the selection and parses the change.
    void removeSelectedText();

    QElementTextEditor *editor() const { return editor_; }
    const QTextCursor &textCursor() const { return cursor_; }

    int position() const { return cursor_.position(); }
    int anchor() const { return cursor_.anchor(); }
    void setPosition(int position, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor) {
        cursor_.setPosition(position, mode);
    }
    bool movePosition(QTextCursor::MoveOperation op, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor,
                      int n = 1) {
        return cursor_.movePosition(op, mode, n);
    }
    int selectionStart() const { return cursor_.selectionStart(); }
    int selectionEnd() const { return cursor_.selectionEnd(); }
    bool hasSelection() const { return cursor_.hasSelection(); }
    // The selected text with line feeds between its lines.
    QString selectedText() const;
    void clearSelection() { cursor_.clearSelection(); }
    QTextBlock block() const { return cursor_.block(); }
    void beginEditBlock() { cursor_.beginEditBlock(); }
    void endEditBlock() { cursor_.endEditBlock(); }

  private:
    friend class QTextElement;
    QTextCursor cursor_;
    QElementTextEditor *editor_ = nullptr;
};

// The pool of an element class: an element it hands out is living.
template <class T> struct QElementPool : QObjectPool<T> {
    T *take() {
        T *e = QObjectPool<T>::take();
        e->living = true;
        return e;
    }
};

// One recognised line. Elements are pooled per class and are no QObject
// children of anything.
class QTextElement : public QObject {
    Q_OBJECT
  public:
    virtual int kind() const = 0;
    // The parameter kind: 0 except for parameters.
    virtual int subtype() const { return 0; }
    virtual int firstLine() const;
    virtual int lastLine() const;
    // Deletes the element's text (from its first to its last line) and parses the change.
    virtual void remove(bool whole);
    // Clears the element's own links and puts it back on its class's free list.
    virtual void release() = 0;
    // Reads the element's fields from the tokens of its line.
    virtual void parse(const QElementTokens &tokens) = 0;

    // The start of line firstLine.
    int startPosition() const;
    // Just after line lastLine (its line feed included), or the end of the text.
    int endPosition() const;
    // The editor's element cursor selecting the element's text.
    QElementCursor cursor() const;
    // The element's text, from the start of its first line to the end of its last
    // line with that line's break (to the end of the document when that line is
    // the last one); line breaks as the paragraph separator U+2029.
    QString text() const;
    // Replaces exactly that range with `text` and parses the change.
    void replaceText(const QString &text);
    // The nearest living element before (after) this one whose kind shares a bit
    // with mask; null when one sharing a bit with stopMask comes first.
    QTextElement *previous(int mask, int stopMask = 0) const;
    QTextElement *next(int mask, int stopMask = 0) const;
    // Replaces the text of the element's own line (not parsed, no signal): the
    // caller has stored in the element what the new text says.
    void setText(const QString &text);

    QElementTextEditor *editor = nullptr;
    QTextElement *previousElement = nullptr;
    QTextElement *nextElement = nullptr;
    QTextBlock block;
    // False from the moment the element is found removed until the listeners saw it.
    bool living = true;
};

class QNameComment;

// Header of a group of lines (an action, a [Command] group).
class QGroupHeader : public QTextElement {
    Q_OBJECT
  public:
    // The topmost line of the comment lines directly above the header.
    int firstLine() const override;
    // The line before the next bracketed section (with one trailing blank or comment line).
    int lastLine() const override;

    // The name comment's text, or empty.
    QString name() const;
    // Writes, replaces or removes the name comment above the header.
    void setName(const QString &name);

    QNameComment *nameComment = nullptr;
};

// A comment line directly above a section header: the name of that group.
class QNameComment : public QTextElement {
    Q_OBJECT
  public:
    int kind() const override { return NameCommentElement; }
    void release() override;
    void parse(const QElementTokens &tokens) override;

    // Registers the name-comment recogniser.
    static void registerElement();
    static QElementPool<QNameComment> &pool();

    QGroupHeader *header = nullptr;
    QString text;
};

class QGroupParam;

// A group header whose parameter lines follow it.
class QParamGroup : public QGroupHeader {
    Q_OBJECT
  public:
    void release() override;
    // The first parameter whose registered key equals `name` exactly; null when none.
    QGroupParam *param(const QString &name) const;

    QList<QGroupParam *> params;
};

// A key = value line of a group.
class QGroupParam : public QTextElement {
    Q_OBJECT
  public:
    int kind() const override { return ParamElement; }
    int subtype() const override { return paramKind; }
    void release() override;

    QString name; // the key as registered
    int paramKind = 0;
    QParamGroup *group = nullptr;
};

// A parameter whose value is a quoted string.
class QStringParam : public QGroupParam {
    Q_OBJECT
  public:
    enum { ParamKind = 1 };
    QStringParam() { paramKind = ParamKind; }
    void release() override;
    void parse(const QElementTokens &tokens) override;
    static QElementPool<QStringParam> &pool();

    QString value;
};

// Deletes the free objects of the name-comment and parameter pools.
void purgeParamElementPools();
// Deletes every object of the name-comment and parameter pools (at program exit).
void freeParamElementPools();

// A line recogniser.
class QTextElementReg {
  public:
    // First-character filter modes (low byte of the packed filter).
    enum FilterMode {
        AnyChar = 1,
        DigitOrMinus = 2,
        OneChar = 3,
        TwoChars = 4,
        ThreeChars = 5,
        OneLetter = 6,
        TwoLetters = 7,
        ThreeLetters = 8
    };

    virtual ~QTextElementReg();
    virtual int kind() const = 0;
    virtual int subtype() const { return 0; }
    // Packed first-character filter: mode, then characters c1, c2, c3.
    virtual quint32 filter() const = 0;
    // Whether the token at that position of the line fits.
    virtual bool match(int index, const QElementToken &token) = 0;
    // A fresh element of its class, from the class's pool.
    virtual QTextElement *create() = 0;

    static quint32 packFilter(int mode, char c1 = 0, char c2 = 0, char c3 = 0) {
        return quint32(mode & 0xFF) | quint32(uchar(c1)) << 8 | quint32(uchar(c2)) << 16 |
               quint32(uchar(c3)) << 24;
    }
    // Whether a line whose first token starts with `c` passes the filter.
    static bool filterPasses(quint32 filter, QChar c);
};

// Name comments: a comment-only line directly above a section header.
class NameCmmReg : public QTextElementReg {
  public:
    int kind() const override { return NameCommentElement; }
    quint32 filter() const override { return AnyChar; }
    bool match(int index, const QElementToken &token) override;
    QTextElement *create() override;
};

// Parameter lines of the form key, equals sign, value.
class ParamRegBase : public QTextElementReg {
  public:
    ParamRegBase(const QString &name, int paramKind);
    int kind() const override { return ParamElement; }
    int subtype() const override { return paramKind; }
    quint32 filter() const override { return filter_; }
    bool match(int index, const QElementToken &token) override;

    QString name;
    quint32 filter_;
    int paramKind;
};

// The recogniser of one parameter class; T offers T::pool().
template <class T> class ParamReg : public ParamRegBase {
  public:
    ParamReg(const QString &name, int paramKind) : ParamRegBase(name, paramKind), pool(&T::pool()) {}
    QTextElement *create() override {
        T *e = pool->take();
        e->name = name;
        return e;
    }
    QElementPool<T> *pool;
};

// The document that keeps the element chain of its text.
class QElementTextEditor : public QFileWatchObject {
    Q_OBJECT
  public:
    // With parseChanges every content change of the document is parsed.
    explicit QElementTextEditor(bool parseChanges);
    ~QElementTextEditor() override;

    static void registerElement(QTextElementReg *reg);
    static void clearRegistrations();

    QTextDocument *document() const { return document_; }
    QTextElement *firstElement() const { return firstElement_; }

    // Adds (or removes) one listener of the kind; does not re-parse.
    void enableElementKind(bool enable, int kind, int subtype);
    int enabledCount(int kind, int subtype) const;
    // Parses the whole text again.
    void reparseAll();
    // Everything up to the matching endEdit is one undo step and one elementsRead.
    void beginEdit();
    void endEdit();
    // A copy of the document's element cursor.
    QElementCursor cursor() const { return cursor_; }
    // Appends the text as a new last line.
    void appendLine(const QString &text);
    // Inserts the text as a new line after the element's own (ownLine) or last line.
    void insertAfter(QTextElement *element, const QString &text, bool ownLine);
    // Inserts the text as a new line directly above the element's own (ownLine) or first line.
    void insertBefore(QTextElement *element, const QString &text, bool ownLine);

    // Tells the listeners; the base emits `update`.
    virtual void notifyChanges(QList<QTextElementChange> &changes);

    // The grouping links of a change list (name comments, parameters), in list order.
    static void linkElementChanges(const QList<QTextElementChange> &changes);
    static void linkElementChange(int change, QTextElement *element);

    // The element whose line the block is, or null.
    static QTextElement *elementOf(const QTextBlock &block);

  signals:
    void update(QElementTextEditor *editor, QList<QTextElementChange> &changes);

  public slots:
    void contentsChanged(int position, int charsRemoved, int charsAdded);

  protected:
    // Releases every element of the chain (the document is going away).
    void releaseElements();
    // The elements were read again after an edit (outside an edit block, or as
    // the outermost one closes); `countChanged` when some were added or removed.
    virtual void elementsRead(bool countChanged) { Q_UNUSED(countChanged); }

  private:
    friend class QElementCursor;
    friend class QTextElement;

    QList<QTextElementReg *> lineCandidates(const QTextBlock &block, class QTextLexer &lexer, int type,
                                            QElementTokens &tokens);
    void link(QTextElement *element, const QTextBlock &block);
    void unlink(QTextElement *element);

    QTextDocument *document_;
    QElementCursor cursor_;
    int internalEdits = 1;
    int editDepth = 0;
    bool pendingCountChanged = false;
    QTextElement *firstElement_ = nullptr;
    QTextElement *lastElement_ = nullptr;
    QMap<quint64, int> enabledKinds;
};

#endif
