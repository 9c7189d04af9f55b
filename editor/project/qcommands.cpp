/*
 * Turns the [Command] groups of a text document into a list and carries list operations back into
 * the text. Parsing fills QCommandParam with steps, and notifyChanges keeps the list of groups and
 * the rows of the organizer's model in step with what was added, removed or parsed. Control runs
 * the other way for a move, a sort or a removal: the organizer calls the document, the text is
 * edited, and the list changes only when that edit comes back through notifyChanges. The code that
 * moves groups depends on this, since it indexes the list again right after cutting text out.
 */
#include "editor/project/qcommands.h"
#include "editor/language/qsyntaxprocessor.h"

#include <QTextDocument>

#include <climits>

#include "editor/model/qtextlexer.h"

// ------------------------------------------------------------------ command values

namespace {
// The comparison minds letter case, which is what tells the direction "B" (0x4) from the button
// "b" (0x20). An unknown word gives 0, so or-ing the result into a step changes nothing.
quint32 inputBits(const QString &word) {
    static const struct {
        const char *token;
        quint32 bits;
    } table[] = {{.token = "U", .bits = CommandStep::Up},
                 {.token = "D", .bits = CommandStep::Down},
                 {.token = "B", .bits = CommandStep::Back},
                 {.token = "F", .bits = CommandStep::Forward},
                 {.token = "UB", .bits = CommandStep::Up | CommandStep::Back},
                 {.token = "UF", .bits = CommandStep::Up | CommandStep::Forward},
                 {.token = "DB", .bits = CommandStep::Down | CommandStep::Back},
                 {.token = "DF", .bits = CommandStep::Down | CommandStep::Forward},
                 {.token = "a", .bits = CommandStep::A},
                 {.token = "b", .bits = CommandStep::B},
                 {.token = "c", .bits = CommandStep::C},
                 {.token = "x", .bits = CommandStep::X},
                 {.token = "y", .bits = CommandStep::Y},
                 {.token = "z", .bits = CommandStep::Z},
                 {.token = "s", .bits = CommandStep::S}};
    for (const auto &entry : table)
        if (word == QLatin1String(entry.token)) return entry.bits;
    return 0;
}
} // namespace

QElementPool<QCommandParam> &QCommandParam::pool() {
    static QElementPool<QCommandParam> p;
    return p;
}

// Putting the object into the pool comes last, because from then on it may be handed out again and
// must not carry old steps.
void QCommandParam::release() {
    QGroupParam::release();
    steps.clear();
    pool().put(this);
}

// Collects inputs and modifiers into one step until a comma closes it. For "~30$a, >x" the first
// step gets modifiers 0x6 (Charge and Hold), charge time 30 and input 0x10; the second gets
// modifier 0x8 and input 0x80.
void QCommandParam::parse(const QElementTokens &tokens) {
    steps.clear();
    CommandStep step;
    for (int i = 0; i < tokens.size(); ++i) {
        const QElementToken *t = tokens.at(i);
        switch (t->type) {
        case QTextLexer::Identifier:
            step.inputs |= inputBits(t->text);
            break;
        case QTextLexer::Slash:
            step.modifiers |= CommandStep::Release;
            break;
        case QTextLexer::Dollar:
            step.modifiers |= CommandStep::Hold;
            break;
        case QTextLexer::Greater:
            step.modifiers |= CommandStep::Direct;
            break;
        case QTextLexer::Tilde:
            step.modifiers |= CommandStep::Charge;
            if (i + 1 < tokens.size() && tokens.at(i + 1)->type == QTextLexer::Integer) {
                // The field has 16 bits, so 70000 is held to 65535 instead of wrapping round. A
                // time of 0 is the same as none given, and text() then writes a bare "~".
                step.chargeTime = quint16(qBound(0, tokens.at(i + 1)->text.toInt(), 0xFFFF));
                ++i;
            }
            break;
        case QTextLexer::Comma:
            steps.append(step);
            step = CommandStep();
            break;
        // Other tokens are passed over, a "+" between buttons among them: "a+b" ends as inputs
        // 0x30 because both names land in the same step.
        default:
            break;
        }
    }
    // The last step has no comma after it and is stored here. There is therefore at least one step
    // after parsing, even from an empty line.
    steps.append(step);
}

// Modifiers are written in the fixed order "/", "~" with its time, "$", ">", whatever order was
// typed, so ">~30a" comes back as "~30>a".
QString QCommandParam::text() const {
    static const char *const directions[] = {"U", "D", "B", "F"};
    static const char *const buttons[] = {"a", "b", "c", "x", "y", "z"};
    QString out;
    for (int i = 0; i < steps.size(); ++i) {
        const CommandStep &s = steps.at(i);
        if (i > 0) out += QLatin1String(", ");
        if (s.modifiers & CommandStep::Release) out += QLatin1Char('/');
        if (s.modifiers & CommandStep::Charge) {
            out += QLatin1Char('~');
            if (s.chargeTime != 0) out += QString::number(s.chargeTime);
        }
        if (s.modifiers & CommandStep::Hold) out += QLatin1Char('$');
        if (s.modifiers & CommandStep::Direct) out += QLatin1Char('>');
        // Bit d of the inputs belongs to entry d of the table, so the order of the table must
        // follow the enum. Up with Back (0x5) gives "UB", one of the pairs inputBits knows.
        for (int d = 0; d < 4; ++d)
            if (s.inputs & (1u << d)) out += QLatin1String(directions[d]);
        bool button = false;
        for (int b = 0; b < 6; ++b) {
            // The button bits lie side by side from A upwards: A << 3 is 0x80, which is X, the
            // fourth entry of the table.
            if (!(s.inputs & (CommandStep::A << b))) continue;
            if (button) out += QLatin1Char('+');
            out += QLatin1String(buttons[b]);
            button = true;
        }
        if (s.inputs & CommandStep::S) out += QLatin1Char('s');
    }
    return out;
}

// For the steps of "~30$a, >x" this is 1 + 3 = 4. A line without any input still weighs 1, for its
// single empty step.
int QCommandParam::weight() const {
    int w = 0;
    for (const CommandStep &s : steps)
        w += (s.modifiers & CommandStep::Direct) ? 3 : 1;
    return w;
}

// ------------------------------------------------------------------ command groups

QElementPool<QCommand> &QCommand::pool() {
    static QElementPool<QCommand> p;
    return p;
}

void QCommand::release() {
    QParamGroup::release();
    pool().put(this);
}

QString QCommand::name(bool fromComment) const {
    if (fromComment && nameComment) return nameComment->text;
    // The cast gives null both for a missing parameter and for one of another class, and either
    // way the name is empty.
    if (auto *p = dynamic_cast<QStringParam *>(param(QStringLiteral("name")))) return p->value;
    return QString();
}

// An empty result does not tell a missing parameter from one whose only step is empty.
QString QCommand::command() const {
    if (auto *p = dynamic_cast<QCommandParam *>(param(QStringLiteral("command")))) return p->text();
    return QString();
}

// Checks the token at one position of the pattern "[", "command", "]", end of line. A further
// token after the bracket keeps the line from being a header.
bool CmdReg::match(int index, const QElementToken &token) {
    switch (index) {
    case 0:
        return token.type == QTextLexer::LBracket;
    case 1:
        return token.type == QTextLexer::Identifier &&
               token.text.compare(QLatin1String("command"), Qt::CaseInsensitive) == 0;
    case 2:
        return token.type == QTextLexer::RBracket;
    default:
        return token.type == QTextLexer::EndOfLine;
    }
}

// ------------------------------------------------------------------ organizer

QCommandsOrg::QCommandsOrg(QCommands *commands) : commands(commands) {}

// The list is flat, so a valid parent, which is a row, has no children.
int QCommandsOrg::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : commands->commandCount();
}

// The row is checked first because commandAt gives null past the end. The name shown is that of
// the parameter, not of the name comment, which is why notifyChanges reports new data just for
// that parameter.
QVariant QCommandsOrg::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= commands->commandCount() || role != Qt::DisplayRole)
        return QVariant();
    return commands->commandAt(index.row())->name(false);
}

void QCommandsOrg::beginChange() {
    commands->beginEdit();
}

void QCommandsOrg::endChange() {
    commands->endEdit();
}

// Only the text is changed here; the row leaves the model when notifyChanges hears of the removal.
// A row past the end is ignored.
void QCommandsOrg::remove(uint row) {
    if (row < uint(commands->commandCount())) commands->commandAt(int(row))->remove(true);
}

void QCommandsOrg::move(uint from, uint to) {
    if (from > uint(INT_MAX) || to > uint(INT_MAX)) return;
    commands->moveCommand(int(from), int(to));
}

void QCommandsOrg::autoOrganize() {
    commands->sortByWeight();
}

// ------------------------------------------------------------------ document

const QProjectFileKind &QCommands::fileKind() {
    static const QProjectFileKind kind = {
        .type = QProjectFileType::CmdFile,
        .suffix = "cmd",
        .filter = "Commands (*.cmd)",
        .captionText = 206,
        .caption = nullptr,
        .isProject = false,
        .characterOnly = true,
        .many = false,
        .versioned = false,
        .openedKeepsName = false,
        .make = [](const QProjectFileOwner &owner) -> QProjectFile * { return new QCommands(owner.project); },
        .editor = "editor_cmd",
        .keys = {{"files", "cmd", false}},
        .namedOnce = 4,
        .what = QT_TRANSLATE_NOOP("QProject", "the commands"),
        .listedAs = QT_TRANSLATE_NOOP("QInterface", "commands"),
        .messageText = [](const QMessage &m,
                          int) { return QStringLiteral("CMD(%1): %2").arg(m.line + 1).arg(m.text); },
        .makeText = nullptr,
        .copyKey = nullptr,
    };
    return kind;
}

// The organizer is built before the list it presents, as the members are declared in that order,
// so its constructor may do no more than keep the pointer.
QCommands::QCommands(QProject *project)
    : QSyntaxTextEditor(project, QProjectFileType::CmdFile, true, kEngineVersion, true), organizer_(this) {
    enableElementKind(true, NameCommentElement, 0);
    enableElementKind(true, CommandElement, 0);
    enableElementKind(true, ParamElement, QStringParam::ParamKind);
    enableElementKind(true, ParamElement, QCommandParam::ParamKind);
}

// The text is cleared while the list and the organizer still exist, so removals that reach
// notifyChanges can use them. The purge follows, once the groups have been let go.
QCommands::~QCommands() {
    document()->clear();
    QCommand::pool().purge();
}

void QCommands::registerElements() {
    registerElement(new CmdReg);
    registerElement(new ParamReg<QStringParam>(QStringLiteral("name"), QStringParam::ParamKind));
    registerElement(new ParamReg<QCommandParam>(QStringLiteral("command"), QCommandParam::ParamKind));
}

void QCommands::freePools() {
    QCommand::pool().deleteAll();
}

QString QCommands::discardQuestion() {
    return tr("Do you really want to discard the changes made in the commands?");
}

// Takes the changes in the order given and keeps three things equal: the list, the set of listed
// groups and the model's rows. Each change of the list stands between the begin and end calls that
// Qt's models require.
void QCommands::notifyChanges(QList<QTextElementChange> &changes) {
    QSyntaxTextEditor::notifyChanges(changes);
    for (const QTextElementChange &c : qAsConst(changes)) {
        QTextElement *e = c.element;
        if (c.change == QTextElementChange::Parsed && e->kind() == ParamElement) {
            auto *p = static_cast<QGroupParam *>(e);
            if (p->subtype() != QStringParam::ParamKind || p->name != QLatin1String("name") || !p->group ||
                p->group->kind() != CommandElement)
                continue;
            const int row = commands.indexOf(static_cast<QCommand *>(p->group));
            // A parameter can be parsed before its group is listed; there is no row to refresh
            // then.
            if (row < 0) continue;
            const QModelIndex index = organizer_.index(row);
            emit organizer_.dataChanged(index, index);
        } else if (c.change == QTextElementChange::Removed && e->kind() == CommandElement) {
            // removals come later ones first: search from the end
            const int row = commands.lastIndexOf(static_cast<QCommand *>(e));
            if (row < 0) continue;
            organizer_.beginRemoveRows(QModelIndex(), row, row);
            listed.remove(commands.takeAt(row));
            organizer_.endRemoveRows();
        } else if (c.change == QTextElementChange::Added && e->kind() == CommandElement) {
            // before the next command in the text that is listed: groups added by
            // the same edit come in text order and are not listed yet
            auto *n = static_cast<QCommand *>(e->next(CommandElement, 0));
            // With A and C listed, an edit that adds B1 and B2 between them first finds B2, skips
            // it as not listed, and puts B1 at C's row 1. B2 then goes to row 2, where C has
            // moved.
            while (n && !listed.contains(n))
                n = static_cast<QCommand *>(n->next(CommandElement, 0));
            const int row = n ? commands.indexOf(n) : commands.size();
            organizer_.beginInsertRows(QModelIndex(), row, row);
            commands.insert(row, static_cast<QCommand *>(e));
            listed.insert(static_cast<QCommand *>(e));
            organizer_.endInsertRows();
        }
    }
}

void QCommands::moveCommand(int from, int to) {
    const int count = commands.size();
    // Returning before beginEdit leaves no empty undo step. Past this point there are at least two
    // commands, so one remains after the cut.
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
    beginEdit();
    QElementCursor taken = commands.at(from)->cursor();
    QString text = taken.selectedText();
    taken.removeSelectedText();
    // A group at the very end of the text may lack its line end, and the next header would then be
    // joined to its last line.
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');

    QElementCursor c = cursor();
    // The list has already lost the moved entry here. Moving A in A B C D to 2 leaves B C D, and
    // inserting before entry 2, D, gives B C A D.
    if (to < count - 1) {
        c.setPosition(commands.at(to)->startPosition());
        c.insertText(text);
    } else {
        // On new lines after the last line of the last command. Its trailing
        // blank lines go before it, so that the groups stay apart.
        const int end = commands.last()->endPosition();
        QTextDocument *doc = document();
        // characterCount includes the final paragraph separator, so one less is the last position
        // in the text. Below that, something follows the last command and the group can go in
        // whole.
        if (end < doc->characterCount() - 1) {
            c.setPosition(end);
            c.insertText(text);
        } else {
            int newlines = 0;
            while (newlines < text.size() && text.at(text.size() - 1 - newlines) == QLatin1Char('\n'))
                ++newlines;
            const QString core = text.left(text.size() - newlines);
            // At least one newline was counted, as the text was made to end with one, so the
            // length cannot be negative. Two trailing newlines leave one blank line to put in
            // front.
            const QString blank(newlines - 1, QLatin1Char('\n'));
            c.setPosition(end);
            // A block's length counts its separator, so a length of 1 means the text already ends
            // with a new line and needs none in front.
            if (doc->lastBlock().length() <= 1)
                c.insertText(blank + core + QLatin1Char('\n'));
            else
                c.insertText(QLatin1Char('\n') + blank + core);
        }
    }
    endEdit();
}

// An insertion sort on the text: the first i commands are already in order, and command i goes
// before the first lighter one. Weights 1, 3a, 3b become 3a, 1, 3b and then 3a, 3b, 1. Equal
// weights are not passed, which keeps their order. A group without a "command" parameter weighs 0
// and sinks to the end.
void QCommands::sortByWeight() {
    auto weightOf = [](QCommand *command) {
        auto *p = dynamic_cast<QCommandParam *>(command->param(QStringLiteral("command")));
        return p ? p->weight() : 0;
    };
    // moveCommand opens its own edit inside this one, and the outer pair joins all moves into one
    // undo step.
    beginEdit();
    for (int i = 1; i < commands.size(); ++i) {
        const int w = weightOf(commands.at(i));
        for (int j = 0; j < i; ++j) {
            if (weightOf(commands.at(j)) < w) {
                moveCommand(i, j);
                break;
            }
        }
    }
    endEdit();
}

#include "moc_qcommands.cpp"
