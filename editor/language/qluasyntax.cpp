/*
 * Provides three parts of the Lua support: the function and class names read from an XML
 * definition, a tree model for an outline, and a highlighter that works line by line. For each
 * line highlightBlock() resumes a long string or comment left open above, then takes tokens from
 * nextToken() and colours them by type, looking plain names up in the definition. The lexing
 * methods share `column`, `level` and `openState`, and what is still open at the end of a line
 * travels on as the block state.
 */
#include "editor/language/qluasyntax.h"

#include <QFileInfo>
#include <QDomDocument>
#include <QFile>
#include <QIcon>

#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

// ------------------------------------------------------------------ definition

bool QLuaSyntaxProperties::load(const QString &fileName) {
    QFile file;
    if (!QFileInfo::exists(fileName) || !openKitReadFile(file, fileName)) return false;
    QDomDocument doc(QStringLiteral("ZWQSyntaxML"));
    if (!loadXmlDocument(doc, &file)) return false;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("syntax")) return false;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Names are appended, so a second load adds to the lists instead of replacing them.
        // Elements with other tags are skipped.
        if (e.tagName() == QLatin1String("function"))
            functions.append(e.attribute(QStringLiteral("name")));
        else if (e.tagName() == QLatin1String("class"))
            classes.append(e.attribute(QStringLiteral("name")));
    }
    return true;
}

// ------------------------------------------------------------------ outline

QLuaSyntaxHierarchy::~QLuaSyntaxHierarchy() {
    delete root;
}

QModelIndex QLuaSyntaxHierarchy::index(int row, int column, const QModelIndex &parent) const {
    // hasIndex() goes by rowCount(), which is 0 while there is no root, so `p` is not null below.
    if (!hasIndex(row, column, parent)) return QModelIndex();
    const Item *p = parent.isValid() ? static_cast<const Item *>(parent.internalPointer()) : root;
    return createIndex(row, column, p->children.at(row));
}

QModelIndex QLuaSyntaxHierarchy::parent(const QModelIndex &index) const {
    if (!index.isValid()) return QModelIndex();
    Item *p = static_cast<const Item *>(index.internalPointer())->parent;
    // Top-level items hang from a hidden root that views do not know, so their parent is the
    // invalid index.
    if (!p || p == root) return QModelIndex();
    return createIndex(p->parent ? p->parent->children.indexOf(p) : 0, 0, p);
}

int QLuaSyntaxHierarchy::rowCount(const QModelIndex &parent) const {
    if (!root || parent.column() > 0) return 0;
    const Item *p = parent.isValid() ? static_cast<const Item *>(parent.internalPointer()) : root;
    return p->children.size();
}

int QLuaSyntaxHierarchy::columnCount(const QModelIndex &) const {
    return 1;
}

Qt::ItemFlags QLuaSyntaxHierarchy::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant QLuaSyntaxHierarchy::headerData(int, Qt::Orientation, int) const {
    return QVariant();
}

QVariant QLuaSyntaxHierarchy::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return QVariant();
    const Item *item = static_cast<const Item *>(index.internalPointer());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return item->name;
    if (role == Qt::DecorationRole) return syntaxIcon(QStringLiteral("st_") + item->kind);
    return QVariant();
}

void QLuaSyntaxHierarchy::rebuild(const QString &text) {
    const int rows = rowCount();
    // The removal is announced while the items still exist, because indexes held by views point
    // straight at them; it is finished only once rowCount() gives 0.
    if (rows > 0) beginRemoveRows(QModelIndex(), 0, rows - 1);
    delete root;
    root = nullptr;
    itemCount = 0;
    if (rows > 0) endRemoveRows();
    if (!text.isEmpty()) root = new Item;
}

qint32 QLuaSyntaxHierarchy::lineOf(const QModelIndex &item) {
    return item.isValid() ? static_cast<const Item *>(item.internalPointer())->line : 0;
}

QModelIndex QLuaSyntaxHierarchy::indexOfLine(qint32 line) {
    if (!root) return QModelIndex();
    const Item *best = nullptr;
    int bestDistance = 999999;
    QList<const Item *> stack{root};
    while (!stack.isEmpty()) {
        const Item *item = stack.takeLast();
        if (item != root) {
            const int distance = line + 1 - item->line;
            if (distance >= 0 && distance <= bestDistance) {
                bestDistance = distance;
                best = item;
            }
        }
        for (const Item *c : item->children)
            stack.append(c);
    }
    if (!best) return QModelIndex();
    return createIndex(best->row, 0, const_cast<Item *>(best));
}

bool QLuaSyntaxHierarchy::sectionExists(const QString &name) {
    if (!root) return false;
    for (const Item *c : root->children)
        if (c->name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString QLuaSyntaxHierarchy::findValue(const QString &, const QString &) {
    return QString();
}

void QLuaSyntaxHierarchy::setMode(quint32) {}

// ------------------------------------------------------------------ processor

QLuaSyntaxProcessor::QLuaSyntaxProcessor(QTextDocument *document, QLuaSyntaxProperties *definition)
    : QSyntaxProcessor(document, LuaLanguage, definition), definition(definition) {
    tokenText.reserve(256);
}

void QLuaSyntaxProcessor::bracket(quint32 closing, QChar c, qint32 at) {
    QTextBracket b;
    b.closing = closing;
    b.character = c;
    b.column = at;
    brackets.append(b);
}

// Reads on to the long bracket that closes `level`, which is the number of "=" signs plus one:
// level 1 ends at "]]", level 3 at "]==]". False means the line ended first.
bool QLuaSyntaxProcessor::readLongBody() {
    for (;;) {
        QChar c = readChar();
        if (c.isNull()) return false;
        if (c != QLatin1Char(']')) continue;
        int equals = 0;
        for (c = readChar(); c == QLatin1Char('='); c = readChar())
            ++equals;
        // With level 3 and the text "]=]==]", the first try counts one "=" and fails on the next
        // "]"; put back, that "]" begins the try that succeeds.
        if (c == QLatin1Char(']') && equals == level - 1) return true;
        // The character after the "=" signs may start the closing bracket.
        unreadChar();
    }
}

// Called after a first "[" has been read. "[[" gives 0 and opened, "[==[" gives 2 and opened; for
// "[x" the x is put back, so the caller can treat the "[" as an ordinary bracket.
int QLuaSyntaxProcessor::longOpening(bool &opened) {
    int equals = 0;
    QChar c;
    for (c = readChar(); c == QLatin1Char('='); c = readChar())
        ++equals;
    opened = c == QLatin1Char('[');
    if (!opened && equals == 0) unreadChar();
    return equals;
}

LuaToken QLuaSyntaxProcessor::nextToken() {
    static const char *const keywords[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                           "for", "function", "if",     "in",   "local",  "nil",   "not",
                                           "or",  "repeat",   "return", "then", "true",   "until", "while"};
    LuaToken t;
    // The start stays here while blanks are skipped, so a token's range includes the blanks before
    // it: in "a  end" the keyword covers columns 1 to 5.
    t.start = t.end = column;
    tokenText.clear();
    level = 0;
    for (;;) {
        const QChar c = readChar();
        const qint32 at = column - 1;
        if (c.isNull() || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            t.type = End;
            return t;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            t.end = column;
            continue;
        }
        tokenText.append(c);
        if (c.isDigit()) {
            bool fraction = false;
            // Takes digits and at most one point: "1.2.3" gives the number 1.2, then a dot, then
            // the number 3.
            for (;;) {
                const QChar d = readChar();
                if (d.isDigit()) {
                    tokenText.append(d);
                } else if (d == QLatin1Char('.') && !fraction) {
                    fraction = true;
                    tokenText.append(d);
                } else {
                    unreadChar();
                    break;
                }
            }
            t.type = Number;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            for (;;) {
                const QChar d = readChar();
                if (d.isLetterOrNumber() || d == QLatin1Char('_')) {
                    tokenText.append(d);
                } else {
                    unreadChar();
                    break;
                }
            }
            t.type = Name;
            // The keyword's place in the table becomes its token type, "do" at index 2 being
            // FirstKeyword + 2, so the table and the LuaToken values must keep the same order, and
            // 21 must stay the table's length.
            for (int k = 0; k < 21; ++k)
                if (tokenText == QLatin1String(keywords[k])) t.type = FirstKeyword + k;
        } else if (c == QLatin1Char('-')) {
            if (readChar() != QLatin1Char('-')) {
                unreadChar();
                t.type = Minus;
            } else {
                bool opened = false;
                if (readChar() == QLatin1Char('[')) {
                    const int equals = longOpening(opened);
                    if (opened) {
                        level = equals + 1;
                        if (readLongBody()) {
                            // A long comment closed on its line: coloured, then lexing goes on.
                            setFormat(t.start, column - t.start,
                                      textFormatSet()->format(QTextFormatSet::Comment));
                            t.start = t.end = column;
                            tokenText.clear();
                            level = 0;
                            continue;
                        }
                        // Still open at the end of the line: the state carries the level on, so a
                        // comment begun with "--[==[" is closed further down only by "]==]".
                        openState = InLongComment + level;
                    }
                }
                while (!readChar().isNull()) {
                }
                setFormat(t.start, column - t.start, textFormatSet()->format(QTextFormatSet::Comment));
                t.end = column;
                t.type = End;
                return t;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (;;) {
                QChar d = readChar();
                // The character after a backslash is taken without comparing it to the quote, so
                // an escaped quote does not close the string.
                if (d == QLatin1Char('\\'))
                    d = readChar();
                else if (d == c)
                    break;
                if (d.isNull() || d == QLatin1Char('\n') || d == QLatin1Char('\r')) {
                    // An unclosed string counts as the end of the line, so it gets no String
                    // format.
                    t.type = End;
                    t.end = column;
                    return t;
                }
            }
            t.type = String;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('~') ||
                   c == QLatin1Char('=')) {
            const bool equal = readChar() == QLatin1Char('=');
            if (!equal) unreadChar();
            switch (c.unicode()) {
            case '<':
                t.type = equal ? LessEqual : Less;
                break;
            case '>':
                t.type = equal ? GreaterEqual : Greater;
                break;
            case '~':
                t.type = equal ? NotEqual : Other;
                break;
            default:
                t.type = equal ? EqualEqual : Assign;
                break;
            }
        } else if (c == QLatin1Char('.')) {
            // Up to two further dots are tried, and the first character that is no dot goes back:
            // "..x" gives Concat and leaves the x.
            if (readChar() == QLatin1Char('.')) {
                if (readChar() == QLatin1Char('.')) {
                    t.type = Ellipsis;
                } else {
                    unreadChar();
                    t.type = Concat;
                }
            } else {
                unreadChar();
                t.type = Dot;
            }
        } else if (c == QLatin1Char('[')) {
            bool opened = false;
            const int equals = longOpening(opened);
            if (opened) {
                level = equals + 1;
                // An unclosed long string is still returned as a String token, which colours this
                // line's part; openState makes the next line go on with it.
                if (!readLongBody()) openState = InLongString + level;
                t.type = String;
            } else if (equals > 0) {
                t.type = Other;
            } else {
                t.type = SquareBracket;
                // Brackets are recorded only where they are tokens of their own, so those inside
                // strings and comments stay out of the list.
                bracket(0, c, at);
            }
        } else {
            switch (c.unicode()) {
            case '+':
                t.type = Plus;
                break;
            case '*':
                t.type = Star;
                break;
            case '/':
                t.type = Slash;
                break;
            case '%':
                t.type = Percent;
                break;
            case '^':
                t.type = Caret;
                break;
            case '#':
                t.type = Hash;
                break;
            case ';':
                t.type = Semicolon;
                break;
            case ',':
                t.type = Comma;
                break;
            case ':':
                t.type = Colon;
                break;
            case '(':
                t.type = LParen;
                bracket(0, c, at);
                break;
            case ')':
                t.type = RParen;
                bracket(1, c, at);
                break;
            case '{':
                t.type = LBrace;
                bracket(0, c, at);
                break;
            case '}':
                t.type = RBrace;
                bracket(1, c, at);
                break;
            case ']':
                t.type = SquareBracket;
                bracket(1, c, at);
                break;
            default:
                t.type = Other;
                break;
            }
        }
        t.end = column;
        return t;
    }
}

void QLuaSyntaxProcessor::highlightBlock(const QString &text) {
    QTextEditorBlockData *data = currentBlockData();
    brackets.clear();
    problems.clear();
    openState = 0;
    const int previous = previousBlockState();
    // The top two bits tell what is open, 1 a long string and 3 a long comment, and the low 16
    // bits hold the level. -1 has both top bits set too, so without its own test it would pass for
    // an open comment.
    const quint32 top = quint32(previous) >> 30;
    const bool inside = previous != -1 && (top == 1 || top == 3);

    if (text.isEmpty()) {
        // A blank line inside a long string or comment keeps it open.
        if (inside) openState = previous;
    } else {
        cursor = text.constData();
        column = 0;
        atEnd = false;
        bool lexing = true;
        if (inside) {
            level = previous & 0xffff;
            const bool closed = readLongBody();
            // The format runs from the start of the line to where reading stopped, so it takes in
            // the closing bracket if there was one.
            setFormat(0, column,
                      textFormatSet()->format(top == 1 ? QTextFormatSet::String : QTextFormatSet::Comment));
            if (!closed) {
                openState = previous;
                lexing = false;
            }
        }
        while (lexing) {
            token = nextToken();
            if (token.type == End) break;
            // -1 leaves the default format, as for operators and for names the definition does not
            // list; without a definition names are not looked up.
            int role = -1;
            if (token.type == Number)
                role = QTextFormatSet::Number;
            else if (token.type == String)
                role = QTextFormatSet::String;
            else if (token.type >= FirstKeyword && token.type <= LastKeyword)
                role = QTextFormatSet::Keyword;
            else if (token.type == Name && definition) {
                // Functions are tested first, so a name in both lists gets the Trigger format.
                if (definition->functions.contains(tokenText))
                    role = QTextFormatSet::Trigger;
                else if (definition->classes.contains(tokenText))
                    role = QTextFormatSet::Controller;
            }
            if (role >= 0) setFormat(token.start, token.end - token.start, textFormatSet()->format(role));
        }
    }
    // Stored after lexing, because reading the tokens fills the bracket list; the block state
    // saved last is what previousBlockState() gives the next line.
    data->brackets = brackets;
    data->problems = problems;
    setCurrentBlockState(openState);
}

#include "moc_qluasyntax.cpp"
