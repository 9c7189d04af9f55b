/*
 * Parses a text of bracketed sections into two trees and serves one of them at a time as a
 * single-column Qt item model. rebuild() fills an outline of sections with their entries, and a
 * variable tree whose leaves point back at the outline nodes that set each variable. mode_ picks
 * the visible tree and so decides which record type an index's internal pointer holds. The hidden
 * flag makes the top level look empty while rows are swapped, so the announced changes match what
 * rowCount() reports. Records come from two pools shared by all instances, and the two trees must
 * be released together.
 */
#include "editor/language/qtarkosyntaxhierarchy.h"

#include <QIcon>
#include <QRegularExpression>

#include "editor/model/qobjectpool.h"
#include "editor/model/qtextlexer.h"

namespace {

// The pool of a tree's records: a record it hands out is as new, and the pool's records go at
// program exit.
template <class T> struct Pool : QObjectPool<T> {
    ~Pool() { this->deleteAll(); }

    T *take() {
        // Looked up before the base class takes a record, because afterwards the free list no
        // longer tells whether that record was reused. Resetting a reused one drops its old
        // children, parent and texts.
        const bool reused = !this->free.isEmpty();
        T *r = QObjectPool<T>::take();
        if (reused) *r = T();
        return r;
    }
    // Returns every record below root to the free list, deepest first.
    void releaseBelow(T *root) {
        // The recursion comes before put(), since a child's own list is the way to the records
        // below it. Root itself stays with the caller; only its list is emptied, so that it holds
        // no pointers to returned records.
        for (T *child : root->children) {
            releaseBelow(child);
            this->put(child);
        }
        root->children.clear();
    }
};

// Created on first use and shared by every hierarchy, so a record released by one can turn up in
// another.
Pool<OutlineNode> &outlinePool() {
    static Pool<OutlineNode> pool;
    return pool;
}

Pool<VariableItem> &variablePool() {
    static Pool<VariableItem> pool;
    return pool;
}

// Takes the row before appending, so row equals the child's position: the third child gets row 2.
// This holds because lists grow only at the end and are emptied as a whole.
template <class T> void appendChild(T *parent, T *child) {
    child->parent = parent;
    child->row = parent->children.size();
    parent->children.append(child);
}

// The value of a key line: the token's text and the raw rest of the line up to a comment.
QString lineValue(QTextLexer &lx, int &t) {
    // Expects the lexer to stand on the value's first token. For "320, 240" that token gives "320"
    // and the raw rest adds ", 240", so the spacing inside survives. On return t is the token that
    // ended the read, ready for endLine() in rebuild().
    QString value = lx.text();
    QString rest;
    t = lx.readUntil(rest, QLatin1Char('\n'));
    value += rest;
    while (!value.isEmpty() && value.back().isSpace())
        value.chop(1);
    return value;
}

} // namespace

QTarkoSyntaxHierarchy::QTarkoSyntaxHierarchy(QObject *parent)
    : QSyntaxHierarchy(parent), variableRoot(variablePool().take()), outlineRoot(outlinePool().take()) {}

QTarkoSyntaxHierarchy::~QTarkoSyntaxHierarchy() {
    // The trees go first, because releaseBelow() walks them from the roots; only then can the
    // roots themselves return to their pools.
    releaseTrees();
    variablePool().put(variableRoot);
    outlinePool().put(outlineRoot);
}

void QTarkoSyntaxHierarchy::purgePools() {
    outlinePool().purge();
    variablePool().purge();
}

void QTarkoSyntaxHierarchy::freePools() {
    outlinePool().deleteAll();
    variablePool().deleteAll();
}

// Both trees go together because variable leaves point at outline nodes. Releasing the outline
// alone would leave those targets on records that may be handed out again for something else.
void QTarkoSyntaxHierarchy::releaseTrees() {
    outlinePool().releaseBelow(outlineRoot);
    variablePool().releaseBelow(variableRoot);
}

// Counts the real top-level rows regardless of hidden, unlike rowCount(). setMode() and rebuild()
// need this number to announce changes while the model still reports an empty top level.
int QTarkoSyntaxHierarchy::topRows(bool variables) const {
    return variables ? variableRoot->children.size() : outlineRoot->children.size();
}

// ------------------------------------------------------------------ model

QModelIndex QTarkoSyntaxHierarchy::index(int row, int column, const QModelIndex &parent) const {
    // hasIndex() checks against rowCount() and columnCount(), so this also refuses top-level
    // indexes while the trees are hidden, and it keeps at(row) within range.
    if (!hasIndex(row, column, parent)) return QModelIndex();
    if (mode_ == VariablesView) {
        const VariableItem *p =
            parent.isValid() ? static_cast<const VariableItem *>(parent.internalPointer()) : variableRoot;
        // The index carries the bare record pointer. It can be cast back correctly only while the
        // same mode is active and the trees have not been rebuilt.
        return createIndex(row, column, p->children.at(row));
    }
    const OutlineNode *p =
        parent.isValid() ? static_cast<const OutlineNode *>(parent.internalPointer()) : outlineRoot;
    return createIndex(row, column, p->children.at(row));
}

QModelIndex QTarkoSyntaxHierarchy::parent(const QModelIndex &index) const {
    if (!index.isValid()) return QModelIndex();
    if (mode_ == VariablesView) {
        const auto *item = static_cast<const VariableItem *>(index.internalPointer());
        VariableItem *p = item->parent;
        // The root is not part of the model, so its direct children report an invalid parent, as
        // Qt expects of top-level items.
        if (!p || p == variableRoot || !p->parent) return QModelIndex();
        return createIndex(p->parent->children.indexOf(p), 0, p);
    }
    const auto *node = static_cast<const OutlineNode *>(index.internalPointer());
    OutlineNode *p = node->parent;
    if (!p || p == outlineRoot || !p->parent) return QModelIndex();
    return createIndex(p->parent->children.indexOf(p), 0, p);
}

int QTarkoSyntaxHierarchy::rowCount(const QModelIndex &parent) const {
    // By Qt convention only column 0 has children.
    if (parent.column() > 0) return 0;
    if (!parent.isValid()) return hidden ? 0 : topRows(mode_ == VariablesView);
    if (mode_ == VariablesView)
        return static_cast<const VariableItem *>(parent.internalPointer())->children.size();
    return static_cast<const OutlineNode *>(parent.internalPointer())->children.size();
}

int QTarkoSyntaxHierarchy::columnCount(const QModelIndex &) const {
    return 1;
}

Qt::ItemFlags QTarkoSyntaxHierarchy::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant QTarkoSyntaxHierarchy::headerData(int, Qt::Orientation, int) const {
    return QVariant();
}

QVariant QTarkoSyntaxHierarchy::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return QVariant();
    if (mode_ == VariablesView) {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return QVariant();
        const auto *item = static_cast<const VariableItem *>(index.internalPointer());
        // The depth in the tree tells what a record is: below the root come the two groups, below
        // a group the variables, shown by their row, so the record at row 5 reads "5". Anything
        // deeper is a user and shows the name of the outline node it points at.
        if (item->parent == variableRoot) return item->row == 0 ? tr("Integer") : tr("Float");
        if (item->parent && item->parent->parent == variableRoot) return QStringLiteral("%1").arg(item->row);
        return item->target ? item->target->name : QString();
    }
    const auto *node = static_cast<const OutlineNode *>(index.internalPointer());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return node->name;
    // The icon name is built from the node's kind, so a command asks for "st_command". Kinds taken
    // from the text are lower-cased in rebuild() and land here too.
    if (role == Qt::DecorationRole) return syntaxIcon(QStringLiteral("st_") + node->kind);
    return QVariant();
}

// ------------------------------------------------------------------ queries

qint32 QTarkoSyntaxHierarchy::lineOf(const QModelIndex &item) {
    if (!item.isValid()) return 0;
    if (mode_ == VariablesView) {
        const auto *v = static_cast<const VariableItem *>(item.internalPointer());
        // Groups and variables have no target and give 0, which cannot be a real line because
        // lines count from 1.
        return v->target ? v->target->line : 0;
    }
    return static_cast<const OutlineNode *>(item.internalPointer())->line;
}

QModelIndex QTarkoSyntaxHierarchy::indexOfLine(qint32 block) {
    const int line = block + 1;
    OutlineNode *answer = nullptr;
    const QList<OutlineNode *> *list = &outlineRoot->children;
    for (;;) {
        OutlineNode *down = nullptr;
        for (int i = list->size() - 1; i >= 0; --i) {
            OutlineNode *n = list->at(i);
            if (n->line == line) {
                answer = n;
                // An exact hit ends the outer loop as well, so a section's header line gives the
                // section and not one of its entries.
                list = nullptr;
                break;
            }
            if (n->line < line) {
                down = n;
                break;
            }
        }
        if (!list || !down) break;
        answer = down;
        list = &down->children;
    }
    if (!answer) return QModelIndex();
    return createIndex(answer->row, 0, answer);
}

bool QTarkoSyntaxHierarchy::sectionExists(const QString &name) {
    for (const OutlineNode *n : outlineRoot->children)
        if (n->name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A section without the key does not end the search: later sections of the same name are tried
// too, and the first match wins. A missing key and a key without a value both give an empty
// string.
QString QTarkoSyntaxHierarchy::findValue(const QString &section, const QString &key) {
    for (const OutlineNode *n : outlineRoot->children) {
        if (n->name.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const OutlineNode *c : n->children)
            if (c->name.compare(key, Qt::CaseInsensitive) == 0) return c->value;
    }
    return QString();
}

QStringList QTarkoSyntaxHierarchy::variableUsers(bool floats, int variable) const {
    QStringList names;
    const int group = floats ? 1 : 0;
    // Before the first rebuild, or after one with empty text, the root has no groups, so the
    // answer is an empty list.
    if (!variableRoot || group >= variableRoot->children.size()) return names;
    const VariableItem *vars = variableRoot->children.at(group);
    if (variable < 0 || variable >= vars->children.size()) return names;
    for (const VariableItem *u : vars->children.at(variable)->children)
        if (u->target) names << u->target->name;
    return names;
}

// Presents the switch as removing all the old rows and then inserting the new ones, so views drop
// indexes whose pointers belong to the other record type. mode_ changes between the two steps,
// while the top level reports no rows.
void QTarkoSyntaxHierarchy::setMode(quint32 mode) {
    if (mode == mode_) return;
    const int removed = topRows(mode_ == VariablesView);
    // With no rows the last row would be -1, which is not a valid range for beginRemoveRows(), so
    // empty trees skip the announcement.
    if (removed > 0) beginRemoveRows(QModelIndex(), 0, removed - 1);
    hidden = true;
    if (removed > 0) endRemoveRows();
    mode_ = mode;
    const int inserted = topRows(mode_ == VariablesView);
    if (inserted > 0) beginInsertRows(QModelIndex(), 0, inserted - 1);
    hidden = false;
    if (inserted > 0) endInsertRows();
}

// ------------------------------------------------------------------ rebuild

void QTarkoSyntaxHierarchy::rebuild(const QString &text) {
    const int removed = topRows(mode_ == VariablesView);
    if (removed > 0) beginRemoveRows(QModelIndex(), 0, removed - 1);
    // Done between the begin and end calls, so views let go of their indexes around the release
    // and rowCount() is 0 when the removal ends.
    releaseTrees();
    if (removed > 0) endRemoveRows();
    if (text.isEmpty()) return;

    // The new trees stay out of sight until their insertion is announced.
    hidden = true;
    commandCount_ = 0;
    OutlineNode *statedef = nullptr;
    OutlineNode *commands = nullptr;
    Pool<OutlineNode> &nodes = outlinePool();
    Pool<VariableItem> &items = variablePool();

    // Group 0 holds the integers and group 1 the floats, an order that data() and variableUsers()
    // rely on. Every variable gets its record up front, used or not, so a variable's number is its
    // position in the group.
    for (int g = 0; g < 2; ++g) {
        VariableItem *group = items.take();
        appendChild(variableRoot, group);
        const int count = g == 0 ? IntegerVariables : FloatVariables;
        for (int i = 0; i < count; ++i) {
            VariableItem *v = items.take();
            appendChild(group, v);
        }
    }

    QTextLexer lx(text);
    // The first token of the next line that holds one.
    auto lineStart = [&]() {
        int t = lx.next();
        while (t == QTextLexer::EndOfLine)
            t = lx.next();
        return t;
    };
    // Finishes the line whose last token read was t; the first token of the next line.
    auto endLine = [&](int t) {
        if (t == QTextLexer::End) return t;
        // When t is already the end of the line, skipLine() would swallow the following one.
        if (t != QTextLexer::EndOfLine) lx.skipLine();
        return lineStart();
    };
    // Lines of key = value: a child per line that starts with an identifier; the
    // body ends at the first line that does not. infoName: "name" sets the title.
    auto keyLines = [&](OutlineNode *node, int t, bool infoName) {
        while (t == QTextLexer::Identifier) {
            OutlineNode *child = nodes.take();
            child->name = lx.text();
            child->line = lx.line();
            appendChild(node, child);
            t = lx.next();
            if (t == QTextLexer::Equal) {
                t = lx.next();
                // A quoted name goes to the title only, and the child keeps an empty value. A line
                // with nothing after the key or the equals sign also gets a child without a value.
                if (infoName && sameWord(child->name, "name") && t == QTextLexer::String) {
                    setTitle(lx.text());
                    t = lx.next();
                } else if (t != QTextLexer::EndOfLine && t != QTextLexer::End) {
                    child->value = lineValue(lx, t);
                }
            }
            t = endLine(t);
        }
        return t;
    };

    int t = lineStart();
    while (t != QTextLexer::End && t != QTextLexer::LBracket)
        t = endLine(t);

    static const QRegularExpression assignment(QStringLiteral("var\\s*\\(\\s*(\\d{1,3})\\s*\\)\\s*:="));

    while (t == QTextLexer::LBracket) {
        OutlineNode *node = nodes.take();
        node->line = lx.line();
        // Fetched before the lexer moves on into the header. It becomes a suffix unless the header
        // already ends with it: header "200" with remark "Light punch" gives "200 - Light punch".
        const QString comment = lx.remark();
        lx.next();
        const QString word = lx.text();
        QString headerText;
        lx.readUntil(headerText, QLatin1Char(']'));
        headerText = headerText.trimmed();
        if (!comment.isEmpty() && !headerText.endsWith(comment))
            headerText += QStringLiteral(" - ") + comment;
        lx.skipLine();
        t = lineStart();

        if (sameWord(word, "state")) {
            // A state belongs to the latest statedef read so far, or to the top level if there has
            // been none.
            OutlineNode *parent = statedef ? statedef : outlineRoot;
            node->name = headerText;
            appendChild(parent, node);
            // The type line sets the two setter flags, and they decide how the lines after it are
            // searched for a variable number.
            bool rangeSetter = false, varSetter = false, floats = false;
            QList<int> recorded;
            while (t == QTextLexer::Identifier) {
                const QString key = lx.text();
                t = lx.next();
                if (sameWord(key, "type") && t == QTextLexer::Equal) {
                    t = lx.next();
                    if (t == QTextLexer::Identifier) {
                        node->kind = lx.text().toLower();
                        rangeSetter = node->kind == QLatin1String("varrangeset");
                        varSetter = node->kind == QLatin1String("parentvaradd") ||
                                    node->kind == QLatin1String("parentvarset") ||
                                    node->kind == QLatin1String("varadd") ||
                                    node->kind == QLatin1String("varrandom") ||
                                    node->kind == QLatin1String("varset");
                        t = lx.next();
                    }
                } else if (rangeSetter && recorded.isEmpty()) {
                    if (sameWord(key, "first") && t == QTextLexer::Equal) {
                        t = lx.next();
                        if (t == QTextLexer::Integer) {
                            recorded.append(lx.toInt());
                            t = lx.next();
                        }
                    } else if (sameWord(key, "fvalue")) {
                        floats = true;
                    }
                } else if (varSetter && recorded.isEmpty()) {
                    // Two spellings name the variable: "var(3) = 1" carries the number in the key,
                    // "v = 3" in the value. Either records 3, and the forms starting with f select
                    // the float group. Once a number is recorded, this branch is no longer
                    // entered.
                    const bool indexed =
                        (sameWord(key, "var") || sameWord(key, "fvar")) && t == QTextLexer::LParen;
                    const bool assigned =
                        (sameWord(key, "v") || sameWord(key, "fv")) && t == QTextLexer::Equal;
                    if (indexed || assigned) {
                        t = lx.next();
                        if (t == QTextLexer::Integer) {
                            recorded.append(lx.toInt());
                            floats = key.startsWith(QLatin1Char('f'));
                            t = lx.next();
                        }
                    }
                }
                if (t != QTextLexer::EndOfLine && t != QTextLexer::End) {
                    QString rest;
                    t = lx.readUntil(rest, QLatin1Char('\n'));
                    // Assignments can also sit inside an expression, and one line may hold
                    // several. Setting rangeSetter lets them through the check after the loop even
                    // when the state's type sets no variable.
                    for (int from = 0;;) {
                        const QRegularExpressionMatch m = assignment.match(rest, from);
                        if (!m.hasMatch()) break;
                        recorded.append(m.captured(1).toInt());
                        rangeSetter = true;
                        // The shortest match, "var(1):=", has 8 characters, so moving on by 6
                        // passes the start of this match without jumping over the next one.
                        from = m.capturedStart() + 6;
                    }
                }
                t = endLine(t);
            }
            if ((rangeSetter || varSetter) && !recorded.isEmpty()) {
                VariableItem *group = variableRoot->children.at(floats ? 1 : 0);
                for (int n : recorded) {
                    // Numbers outside the group are dropped: the pattern accepts up to three
                    // digits, which may be more than there are variables.
                    if (n < 0 || n >= group->children.size()) continue;
                    VariableItem *var = group->children.at(n);
                    bool known = false;
                    // The user recorded is the enclosing section, not the single state, so several
                    // states of one statedef that set the same variable make one entry.
                    for (const VariableItem *u : var->children)
                        known = known || u->target == parent;
                    if (known) continue;
                    VariableItem *usage = items.take();
                    usage->target = parent;
                    // Linked by hand, without a row: usages are leaves shown by their target's
                    // name, so neither data() nor parent() needs it.
                    usage->parent = var;
                    var->children.append(usage);
                }
            }
        } else if (sameWord(word, "command")) {
            // All commands gather under one node, made at the first command header and carrying
            // its line, wherever later ones appear.
            if (!commands) {
                commands = nodes.take();
                commands->kind = QStringLiteral("commands");
                commands->name = tr("Commands");
                commands->line = node->line;
                appendChild(outlineRoot, commands);
            }
            node->kind = QStringLiteral("command");
            while (t != QTextLexer::End && t != QTextLexer::LBracket) {
                if (t == QTextLexer::Identifier && sameWord(lx.text(), "name")) {
                    t = lx.next();
                    if (t == QTextLexer::Equal) {
                        t = lx.next();
                        if (t == QTextLexer::String) node->name = lx.text();
                    }
                    t = endLine(t);
                    break;
                }
                t = endLine(t);
            }
            bool seen = false;
            // Checked before the node is appended, or it would find itself. Repeated names still
            // get a node but count once: "a", "b", "a" gives three children and a count of 2.
            for (const OutlineNode *c : commands->children)
                seen = seen || c->name == node->name;
            if (!seen) ++commandCount_;
            appendChild(commands, node);
        } else {
            appendChild(outlineRoot, node);
            if (sameWord(word, "info")) {
                node->kind = QStringLiteral("info");
                node->name = word;
                t = keyLines(node, t, true);
            } else if (sameWord(word, "begin")) {
                node->kind = QStringLiteral("anim");
                node->name = word + QLatin1Char(' ') + headerText;
            } else if (sameWord(word, "statedef")) {
                // This kind stays unless a type line with an identifier replaces it. The scan
                // stops at the first type line.
                node->kind = QStringLiteral("s");
                node->name = headerText;
                statedef = node;
                while (t != QTextLexer::End && t != QTextLexer::LBracket) {
                    if (t == QTextLexer::Identifier && sameWord(lx.text(), "type")) {
                        t = lx.next();
                        if (t == QTextLexer::Equal) {
                            t = lx.next();
                            if (t == QTextLexer::Identifier) node->kind = lx.text().toLower();
                        }
                        t = endLine(t);
                        break;
                    }
                    t = endLine(t);
                }
            } else if (sameWord(word, "data") || sameWord(word, "size") || sameWord(word, "velocity") ||
                       sameWord(word, "movement")) {
                node->kind = QStringLiteral("const");
                node->name = word;
                while (t != QTextLexer::End && t != QTextLexer::LBracket) {
                    if (t == QTextLexer::Identifier) {
                        OutlineNode *child = nodes.take();
                        child->name = lx.text();
                        child->line = lx.line();
                        appendChild(node, child);
                        t = lx.next();
                        if (t != QTextLexer::EndOfLine && t != QTextLexer::End) {
                            // Steps over the token after the key, without checking which it is, to
                            // reach the value. Unlike keyLines(), this loop runs on to the next
                            // header, passing over lines that do not start with an identifier.
                            t = lx.next();
                            if (t != QTextLexer::EndOfLine && t != QTextLexer::End)
                                child->value = lineValue(lx, t);
                        }
                    }
                    t = endLine(t);
                }
            } else if (word.endsWith(QLatin1String("quotes"), Qt::CaseInsensitive)) {
                node->kind = QStringLiteral("quote");
                node->name = word;
                while (t != QTextLexer::End && t != QTextLexer::LBracket) {
                    if (t == QTextLexer::Identifier) {
                        // Kept before reading on, so the child gets the line of its key. The child
                        // is named by the quoted text itself, and lines without a string get none.
                        const int line = lx.line();
                        t = lx.next();
                        if (t == QTextLexer::Equal) {
                            t = lx.next();
                            if (t == QTextLexer::String) {
                                OutlineNode *child = nodes.take();
                                child->name = lx.text();
                                child->line = line;
                                appendChild(node, child);
                                t = lx.next();
                            }
                        }
                    }
                    t = endLine(t);
                }
            } else {
                node->kind = word.toLower();
                node->name = word;
                t = keyLines(node, t, false);
            }
        }
        // The branches may stop partway through a section. This moves on to the next header or the
        // end; otherwise the outer loop would quit on an ordinary token and lose the remaining
        // sections.
        while (t != QTextLexer::End && t != QTextLexer::LBracket)
            t = endLine(t);
    }

    const int inserted = topRows(mode_ == VariablesView);
    if (inserted > 0) beginInsertRows(QModelIndex(), 0, inserted - 1);
    hidden = false;
    if (inserted > 0) endInsertRows();
    // Sent last, when the new rows are visible and the queries already answer from the new trees.
    emit updated();
}

#include "moc_qtarkosyntaxhierarchy.cpp"
