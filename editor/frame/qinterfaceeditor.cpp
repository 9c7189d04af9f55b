/*
 * Lets the text documents of a project be edited, searched and followed in the code editor of the
 * text workspace. The frame calls activate, which connects that widget and the document's notifier
 * to this object; caret, text and outline changes then flow into the status bar and the outline
 * tree. The widget is shared, so deactivate has to cut the connections and take the document out
 * before another editor uses it. Undo, paste, find and replace arrive as requests from the frame
 * and act on the widget, or do nothing where there is none.
 */
#include "editor/frame/qinterfaceeditor.h"

#include <QItemSelectionModel>
#include <QRegExp>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeView>

#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qtexteditor.h"

// Comes from the record of the file kind; a type without a record gives an empty name, not null.
const char *QInterfaceEditor::actionName() {
    const QProjectFileKind *kind = projectFileKind(type());
    return kind ? kind->editor : "";
}

// An editor marked active is left alone, because switchEditor would deactivate and activate it
// once more.
void QInterfaceEditor::makeCurrent() {
    if (!active && QInterface::instance()) QInterface::instance()->switchEditor(type());
}

// An option missing from the map counts as false, so the default is a literal search that ignores
// case: \"a.b\" then finds \"A.B\" but not \"axb\".
QRegExp findExpression(const QString &pattern, const QQuickFindOptions &options) {
    QRegExp rx(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    if (!options.value(QuickFindRegExp)) rx.setPatternSyntax(QRegExp::FixedString);
    rx.setCaseSensitivity(options.value(QuickFindCase) ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return rx;
}

// The workspace is looked up once, here, so the frame must already have it registered. Otherwise
// textEditor() gives null and the commands have nothing to act on.
QTextDocumentEditor::QTextDocumentEditor() {
    QInterface *frame = QInterface::instance();
    workspace = frame ? qobject_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text)) : nullptr;
}

QTextEditor *QTextDocumentEditor::textEditor() const {
    return workspace ? workspace->textEditor() : nullptr;
}

bool QTextDocumentEditor::isModified() {
    // The document the editor edits, whether the code editor shows it yet or
    // not: the heading is made as the editor becomes current, before it does.
    if (QSyntaxTextEditor *edited = document()) return edited->isModified();
    // The code editor shows a document of its own while no text document is set.
    QTextEditor *edit = textEditor();
    QTextDocument *shown = edit ? edit->document() : nullptr;
    // A document that carries no syntax data is not one of the project's texts and counts as
    // unmodified.
    if (!shown || !QSyntaxTextEditorData::of(shown)) return false;
    return shown->isModified();
}

// With current false only the base class is told; the shared code editor stays untouched, as
// rebindProject needs for editors in the background.
void QTextDocumentEditor::activate(bool current) {
    QInterfaceEditor::activate(current);
    if (!current) return;
    QTextEditor *edit = textEditor();
    if (!edit) return;
    reconnect(edit, SIGNAL(cursorChanged(QPoint)), this, SLOT(cursorChanged(QPoint)));
    reconnect(edit, SIGNAL(currentLineChanged(int)), this, SLOT(currLineChanged(int)));
    reconnect(edit, SIGNAL(textChanged()), this, SLOT(refreshStatus()));
    if (connectedDocument)
        disconnect(connectedDocument->notifier(), &QProjectFileNotifier::changed, this,
                   &QTextDocumentEditor::documentChanged);
    // Kept so that the next activate or deactivate disconnects from this very document, even if
    // document() returns another by then.
    connectedDocument = document();
    if (connectedDocument)
        reconnect(connectedDocument->notifier(), &QProjectFileNotifier::changed, this,
                  &QTextDocumentEditor::documentChanged);
    edit->setFocus(Qt::OtherFocusReason);
}

// The signals are disconnected before the document is taken out, so that emptying the code editor
// does not run this object's slots.
void QTextDocumentEditor::deactivate() {
    QInterfaceEditor::deactivate();
    QTextEditor *edit = textEditor();
    if (edit) {
        disconnect(edit, SIGNAL(cursorChanged(QPoint)), this, SLOT(cursorChanged(QPoint)));
        disconnect(edit, SIGNAL(currentLineChanged(int)), this, SLOT(currLineChanged(int)));
        disconnect(edit, SIGNAL(textChanged()), this, SLOT(refreshStatus()));
    }
    if (connectedDocument)
        disconnect(connectedDocument->notifier(), &QProjectFileNotifier::changed, this,
                   &QTextDocumentEditor::documentChanged);
    // Cleared so that a later activate does not reach for a document that may be gone by then.
    connectedDocument = nullptr;
    if (edit) edit->setDocument(nullptr);
}

// The index counts characters from where goToLine leaves the caret; a negative one counts as 0,
// and one beyond the end of the line runs on into the next lines.
void QTextDocumentEditor::navigateTo(int fileIndex, int index, int line) {
    Q_UNUSED(fileIndex);
    QTextEditor *edit = textEditor();
    if (!edit) return;
    edit->goToLine(line, 2);
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, qMax(0, index));
    edit->setTextCursor(cursor);
}

void QTextDocumentEditor::undo() {
    if (QTextEditor *edit = textEditor()) edit->undo();
}
void QTextDocumentEditor::redo() {
    if (QTextEditor *edit = textEditor()) edit->redo();
}
void QTextDocumentEditor::cut() {
    if (QTextEditor *edit = textEditor()) edit->cut();
}
void QTextDocumentEditor::copy() {
    if (QTextEditor *edit = textEditor()) edit->copy();
}
void QTextDocumentEditor::paste() {
    if (QTextEditor *edit = textEditor()) edit->paste();
}

// The caller must have checked that there is a code editor, and text must be its plain text,
// because match offsets are used as document positions.
bool QTextDocumentEditor::findText(const QString &text, const QString &pattern,
                                   const QQuickFindOptions &options) {
    QTextEditor *edit = textEditor();
    QRegExp rx = findExpression(pattern, options);
    const bool backward = options.value(QuickFindBackward);
    QTextCursor cursor = edit->textCursor();
    int at;
    // The search starts at the edge of the selection, so a repeated one moves on: with a match at
    // 10 to 13 selected, forward starts at 13 and backward at 9. The qMax matters at the start of
    // the text, since lastIndexIn counts a negative offset from the end.
    if (backward)
        at = rx.lastIndexIn(text, qMax(0, cursor.selectionStart() - 1));
    else
        at = rx.indexIn(text, cursor.selectionEnd());
    if (at < 0) return false;
    const int length = rx.matchedLength();

    // the match in the middle of the view, with the lines around it
    cursor.setPosition(at);
    // Keeping the anchor selects the match; replace and the next search both work from that
    // selection.
    cursor.setPosition(at + length, QTextCursor::KeepAnchor);
    edit->jumpTo(cursor, 2);
    return true;
}

void QTextDocumentEditor::find(QString text, QMap<QQuickFindOption, bool> options) {
    QTextEditor *edit = textEditor();
    if (!edit) return;
    if (findText(edit->toPlainText(), text, options)) return;
    // The second try starts from the far end: in a text of 100 characters, backward puts the caret
    // at 100 and searches from 99. Moving the caret also drops the selection.
    if (options.value(QuickFindCircular)) {
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(options.value(QuickFindBackward) ? QTextCursor::End : QTextCursor::Start);
        edit->setTextCursor(cursor);
        if (findText(edit->toPlainText(), text, options)) return;
    }
    QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(339), tr("No text found!"),
                                QUserPrompt::Ok, QUserPrompt::NoButton);
}

// With all set, the whole text is exchanged in one pass. Otherwise a selection that matches is
// replaced and the next match is sought, so a first call with nothing selected only finds.
void QTextDocumentEditor::replace(QString source, QString dest, QMap<QQuickFindOption, bool> options,
                                  bool all) {
    QTextEditor *edit = textEditor();
    if (!edit) return;
    QRegExp rx = findExpression(source, options);
    if (all) {
        QString text = edit->toPlainText();
        // Nothing matches: the document stays as it is, unmodified.
        if (rx.indexIn(text) < 0) return;
        text.replace(rx, dest);
        QTextCursor cursor = edit->textCursor();
        // One edit block makes the whole replacement a single undo step.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.endEditBlock();
        edit->setTextCursor(cursor);
        return;
    }
    QTextCursor cursor = edit->textCursor();
    if (cursor.hasSelection()) {
        QString selected = cursor.selectedText();
        // The selection must match as a whole: for \"cat\", a selected \"cat\" is replaced, while
        // a selected \"cats\" is left and only the search goes on.
        if (rx.exactMatch(selected)) {
            selected.replace(rx, dest);
            cursor.insertText(selected);
            // textCursor() returned a copy, so the caret has to be set back. It now stands behind
            // the inserted text, and a forward search does not find a match inside it: \"a\"
            // replaced by \"aa\" moves on.
            edit->setTextCursor(cursor);
        }
    }
    find(source, options);
}

void QTextDocumentEditor::cursorChanged(QPoint pos) {
    QInterface *frame = QInterface::instance();
    QTextEditor *edit = textEditor();
    QSyntaxTextEditor *doc = document();
    if (!frame || !edit) return;
    // The code editor reports the column in x and the block number in y.
    frame->setStatusText(0, tr("Line: %1, Column: %2, Line count: %3")
                                .arg(pos.y() + 1)
                                .arg(pos.x() + 1)
                                .arg(edit->document()->blockCount()));
    if (!doc) {
        frame->setStatusText(1, QString());
        frame->setStatusText(2, QString());
        return;
    }
    QSyntaxProcessor *processor = doc->processor();
    QString errors = tr("Syntax error count: %1").arg(processor ? processor->errorCount() : 0);
    if (processor) {
        auto *outline = qobject_cast<QTarkoSyntaxHierarchy *>(processor->hierarchy());
        // The command count is added only for an outline of this class that has commands; for
        // other outlines the cast gives null and the error count stands alone.
        if (outline && outline->commandCount() != 0)
            errors = tr("%1, Unique commands: %2").arg(errors).arg(outline->commandCount());
    }
    frame->setStatusText(1, errors);
    frame->setStatusText(2, tr("Encoding: %1").arg(doc->codePageName()));
}

// Follows the caret in the outline tree, only with the setting on and the outline in mode 0.
void QTextDocumentEditor::currLineChanged(int line) {
    if (!tarkoModel()->settings["auto_expand_tree"].toBool()) return;
    QSyntaxTextEditor *doc = document();
    if (!doc || !tree || !doc->processor()) return;
    QSyntaxHierarchy *outline = doc->processor()->hierarchy();
    if (!outline || outline->mode() != 0) return;
    // Closing everything first leaves only the branch of the current line open, not a trail of
    // those visited before.
    tree->collapseAll();
    const QModelIndex index = outline->indexOfLine(line);
    if (tree->selectionModel()) tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    tree->expand(index);
    tree->scrollTo(index);
}

void QTextDocumentEditor::documentChanged(QProjectFileChanges what) {
    if (!(what & QProjectFileChange::Outline)) return;
    QTextEditor *edit = textEditor();
    if (!edit) return;
    // The outline can change while the caret stays on its line, and then no currentLineChanged
    // comes to select the entry again.
    currLineChanged(edit->textCursor().blockNumber());
    // the outline's refresh may have checked the text anew
    refreshStatus();
}

// Needed besides cursorChanged because an edit can alter the line or error count without a caret
// signal. The point is built as that slot expects it: column in x, block number in y.
void QTextDocumentEditor::refreshStatus() {
    QTextEditor *edit = textEditor();
    // an editor that shows a canvas keeps the canvas's status
    if (!edit || workspaceType() != QWorkspaceType::Text) return;
    const QTextCursor cursor = edit->textCursor();
    cursorChanged(QPoint(cursor.positionInBlock(), cursor.blockNumber()));
}

#include "moc_qinterfaceeditor.cpp"
