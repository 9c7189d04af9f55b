// The states editor's authoring tools that write into the shown state file:
// the variable usage log with its options dialog, and the PalFX wizard.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "editor/editors/palettes/palfxdlg.h"
#include "editor/editors/text/qtextdocumenteditors.h"
#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/project/qcommands.h"
#include "editor/project/qproject.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qtexteditor.h"

namespace {

// Shared by all states editors: setTools replaces the whole set, and offsetViewer and throwCreator
// test their handler here first, so an unset one makes the action do nothing.
QStatesEditorTools installedTools;

// Gives null for a missing document, one without a processor, or one whose hierarchy is of another
// class, so callers just test the result.
QTarkoSyntaxHierarchy *engineOutline(QSyntaxTextEditor *document) {
    QSyntaxProcessor *p = document ? document->processor() : nullptr;
    return p ? qobject_cast<QTarkoSyntaxHierarchy *>(p->hierarchy()) : nullptr;
}

// A section header line: "[" first, after blanks.
bool isHeader(const QString &line) {
    return line.trimmed().startsWith(QLatin1Char('['));
}

// Where a new controller goes for a cursor in `at`: the state that holds the
// line (the number of its [Statedef]) and the end of the group the line is in
// (the start of the next header line with the comment lines right above it,
// or the end of the text). False for a line in no state (before the first
// [Statedef], or in a section of another kind).
bool controllerPlace(const QTextBlock &at, QString &state, QTextBlock &before) {
    // Captures the state up to a blank, comma, semicolon or closing bracket: "[Statedef 200, 1]"
    // gives "200" and "[statedef -1]" gives "-1".
    static const QRegularExpression statedef(QStringLiteral("^\\s*\\[\\s*statedef\\s+([^\\]\\s,;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The word boundary after "state" keeps this pattern from matching "[Statedef", so the two
    // kinds of header stay apart.
    static const QRegularExpression controller(QStringLiteral("^\\s*\\[\\s*state\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    state.clear();
    // Goes upwards with the cursor's own line included, so a cursor on the [Statedef] line counts
    // as inside the state. [State ...] headers are passed over, because they belong to the nearest
    // [Statedef] above them.
    for (QTextBlock b = at; b.isValid(); b = b.previous()) {
        const QString line = b.text();
        if (!isHeader(line)) continue;
        const QRegularExpressionMatch m = statedef.match(line);
        if (m.hasMatch()) {
            state = m.captured(1);
            break;
        }
        if (!controller.match(line).hasMatch()) return false;
    }
    if (state.isEmpty()) return false;
    // An invalid block after the search tells the caller that no header follows and the text goes
    // to the end. The walk back over comment lines stops at the cursor's line, so the place never
    // lies above it.
    before = at.next();
    while (before.isValid() && !isHeader(before.text()))
        before = before.next();
    // comment lines right above the next header are that header's
    if (before.isValid())
        while (before.previous().isValid() && before.previous().blockNumber() >= at.blockNumber() &&
               before.previous().text().trimmed().startsWith(QLatin1Char(';')))
            before = before.previous();
    return true;
}

QWidget *mainWindowOf() {
    QInterface *frame = QInterface::instance();
    return frame ? frame->window() : nullptr;
}

// Takes the part of each entry that o.format asks for: from "200 - Stand", 0 gives "200", 1 gives
// "Stand" and 2 the whole text. An entry the pattern does not match is kept whole, so a bare "200"
// still appears in formats 0 and 1.
QString joined(const QStringList &entries, const VarLogOptions &o) {
    static const QRegularExpression patterns[3] = {
        QRegularExpression(QStringLiteral("^\\s*(\\-?\\d+)\\s")),
        QRegularExpression(QStringLiteral("^\\s*\\-?\\d+\\s*\\-\\s*(.*)$")),
        QRegularExpression(QStringLiteral("^(.*)$")),
    };
    const QRegularExpression &re = patterns[std::min<int>(o.format, 2)];
    // Each continued line starts with its own semicolon, since the log goes into a state file,
    // where it has to stay a comment.
    const QString separator = o.oneLine ? QStringLiteral(", ") : QStringLiteral("\n;          ");
    QString out;
    for (int i = 0; i < entries.size(); ++i) {
        if (i) out += separator;
        const QRegularExpressionMatch m = re.match(entries.at(i), 0, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchoredMatchOption);
        out += m.hasMatch() ? m.captured(1) : entries.at(i);
    }
    return out;
}

} // namespace

// Writes the integer list before the float list and asks every outline about each variable, so one
// line gathers the uses from all files in the order of the outlines. Variable 5 used by state 200
// gives "; var(5):= 200" in format 0; the extra blank lines up one-digit with two-digit numbers.
QString variableLogText(const VarLogOptions &o, const QList<QTarkoSyntaxHierarchy *> &outlines) {
    QString text;
    struct List {
        bool on;
        bool floats;
        int count;
        const char *header;
        const char *name;
    };
    const List lists[] = {
        {.on = o.integer,
         .floats = false,
         .count = QTarkoSyntaxHierarchy::IntegerVariables,
         .header = ";---------------------- Integer variable list ----------------------\n\n",
         .name = "var"},
        {.on = o.floats,
         .floats = true,
         .count = QTarkoSyntaxHierarchy::FloatVariables,
         .header = ";---------------------- Float variable list ----------------------\n\n",
         .name = "fvar"},
    };
    for (const List &l : lists) {
        if (!l.on) continue;
        text += QLatin1String(l.header);
        for (int v = 0; v < l.count; ++v) {
            QStringList entries;
            for (QTarkoSyntaxHierarchy *h : outlines)
                entries += h->variableUsers(l.floats, v);
            if (o.onlyUsed && entries.isEmpty()) continue;
            // The entries go in with the last arg call, because a "%" in text put in earlier could
            // be read as a marker by the calls after it.
            text += QStringLiteral(";%1%2(%3):= %4\n")
                        .arg(v < 10 ? QStringLiteral(" ") : QString(), QLatin1String(l.name))
                        .arg(v)
                        .arg(joined(entries, o));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

// ---------------------------------------------------------------------------

VarDlg::VarDlg(QWidget *parent) : QDialog(parent) {
    auto tr = [](const char *t) { return QCoreApplication::translate("VarDlg", t); };
    setObjectName(QStringLiteral("VarDlg"));
    setWindowTitle(tr("Options"));
    resize(380, 160);
    setMinimumSize(380, 160);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("Format:"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *radios = new QVBoxLayout(group);
    // The buttons share the group box as parent, and Qt keeps just one of such siblings checked;
    // options() relies on that when it takes the third format as what is left.
    auto radio = [group, radios](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, group);
        r->setObjectName(QLatin1String(name));
        radios->addWidget(r);
        return r;
    };
    radioButton = radio("radioButton", tr("StateDef number"));
    radioButton_2 = radio("radioButton_2", tr("StateDef name"));
    radioButton_3 = radio("radioButton_3", tr("StateDef number and name"));
    radioButton->setChecked(true);
    layout->addWidget(group);
    auto *grid = new QGridLayout;
    auto check = [this, grid](const char *name, const QString &text, int row, int column, bool on) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        grid->addWidget(c, row, column);
        return c;
    };
    checkBox_3 = check("checkBox_3", tr("Only used variables"), 0, 0, true);
    checkBox_4 = check("checkBox_4", tr("One per line"), 0, 1, false);
    checkBox_2 = check("checkBox_2", tr("Float"), 1, 0, true);
    checkBox = check("checkBox", tr("Integer"), 1, 1, true);
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

VarLogOptions VarDlg::options() const {
    VarLogOptions o;
    o.format = radioButton->isChecked() ? 0 : radioButton_2->isChecked() ? 1 : 2;
    o.onlyUsed = checkBox_3->isChecked();
    // The box asks for one entry per line while oneLine means all entries on one line, so the
    // value is turned round: the unchecked default gives true.
    o.oneLine = !checkBox_4->isChecked();
    o.integer = checkBox->isChecked();
    o.floats = checkBox_2->isChecked();
    return o;
}

// ---------------------------------------------------------------------------

void QStatesEditor::varLog() {
    makeCurrent();
    VarDlg dialog(mainWindowOf());
    if (dialog.exec() != QDialog::Accepted) return;
    QTextEditor *edit = textEditor();
    if (!edit || !project_) return;
    QList<QTarkoSyntaxHierarchy *> outlines;
    // States files come in project order and the command file last, which is also the order of the
    // entries within a log line.
    for (int i = 0; i < project_->statesCount(); ++i)
        if (QTarkoSyntaxHierarchy *h = engineOutline(project_->states(i))) outlines << h;
    if (QTarkoSyntaxHierarchy *h = engineOutline(project_->commands())) outlines << h;
    QTextCursor cursor = edit->textCursor();
    // the whole log is one undo step
    cursor.beginEditBlock();
    cursor.insertText(variableLogText(dialog.options(), outlines));
    cursor.endEditBlock();
    edit->setTextCursor(cursor);
}

void QStatesEditor::palFXEditor() {
    if (!project_) return;
    PalFXDlg dialog(mainWindowOf(), project_->sprites(),
                    QCoreApplication::applicationDirPath() + QStringLiteral("/palFX"));
    if (dialog.exec() != QDialog::Accepted) return;
    makeCurrent();
    QTextEditor *edit = textEditor();
    if (!edit) return;
    const PalFXParams p = dialog.params();
    // A controller stands in a state, after the group the cursor is in, never
    // within it.
    QString state;
    QTextBlock before;
    if (!controllerPlace(edit->textCursor().block(), state, before)) {
        promptWarning(tr("PalFX"),
                      tr("Put the cursor into a state ([Statedef]) to insert the PalFX controller "
                         "there."));
        return;
    }
    // A cursor of its own, not a copy of the editor's, so the insertion does not replace what the
    // user has selected.
    QTextCursor cursor(edit->document());
    // These carry the line breaks that set the controller off from its neighbours by a blank line.
    // A blank line already above it is used, not doubled.
    QString lead, trail;
    if (before.isValid()) {
        cursor.setPosition(before.position());
        trail = QStringLiteral("\n");
        if (before.previous().isValid() && !before.previous().text().trimmed().isEmpty())
            lead = QStringLiteral("\n");
    } else {
        // The last line may lack its line break: after "x = 1" two are needed, one to end that
        // line and one for the blank line, while an empty last line below text needs one.
        cursor.movePosition(QTextCursor::End);
        const QTextBlock last = cursor.block();
        if (!last.text().isEmpty())
            lead = QStringLiteral("\n\n");
        else if (last.previous().isValid() && !last.previous().text().trimmed().isEmpty())
            lead = QStringLiteral("\n");
    }
    // started with the state and lasting a second, a value the user changes in the text
    cursor.insertText(
        lead +
        QStringLiteral("[State %13, PalFXWiz]\ntype = PalFX\ntrigger1 = Time = 0\ntime = 60\nadd = %1,%2,%3\n"
                       "mul = %4,%5,%6\nsinadd = %7,%8,%9,%10\ninvertall = %11\ncolor = %12\n")
            .arg(p.addR)
            .arg(p.addG)
            .arg(p.addB)
            .arg(p.mulR)
            .arg(p.mulG)
            .arg(p.mulB)
            .arg(p.sinR)
            .arg(p.sinG)
            .arg(p.sinB)
            .arg(p.period)
            .arg(p.invert ? 1 : 0)
            .arg(p.color)
            .arg(state) +
        trail);
    // The insertion leaves the cursor at the start of the next group. One step back puts it on the
    // blank line that still belongs to the new controller, so a second run of the wizard adds its
    // controller right after this one.
    if (!trail.isEmpty()) cursor.movePosition(QTextCursor::PreviousCharacter);
    edit->setTextCursor(cursor);
}

void QStatesEditor::setTools(const QStatesEditorTools &tools) {
    installedTools = tools;
}

void QStatesEditor::offsetViewer() {
    if (project_ && installedTools.offsetViewer) installedTools.offsetViewer(mainWindowOf(), project_);
}

// Hands over a callback instead of an editor pointer: each call makes this editor current and
// fetches its text editor at that moment, which can be null. The callback holds this, so it must
// not be called once the states editor is gone.
void QStatesEditor::throwCreator() {
    if (!project_ || !installedTools.throwCreator) return;
    installedTools.throwCreator(mainWindowOf(), project_, [this]() -> QPlainTextEdit * {
        makeCurrent();
        return textEditor();
    });
}
