/*
 * Puts a placeholder in the frame for each document editor kind in one table. A PendingEditor
 * copies its row when built and answers the frame from that copy. Once registered it adds a label
 * to its left-panel page, and on becoming current a text kind also empties the shared text
 * workspace.
 */
#include "tests/editor-shell/standineditors.h"

#include <QCoreApplication>
#include <QLabel>

#include "editor/frame/qinterface.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/widgets/qtexteditor.h"

// The constructor indexes this table by position, so the row order must match the type numbers
// callers pass.
const PendingEditorKind pendingEditorKinds[6] = {
    {QEditorType::Definitions, "editor_def", "definitions", QWorkspaceType::Text, AllProjectTypes, 64,
     "Definitions editor"},
    {QEditorType::Sprites, "editor_sff", "sprites", QWorkspaceType::Graphic, AllProjectTypes, 69,
     "Sprites editor"},
    {QEditorType::Animations, "editor_air", "animations", QWorkspaceType::Graphic,
     QProjectType::Character | QProjectType::Storyboard | QProjectType::Stage, 140, "Animations editor"},
    {QEditorType::Commands, "editor_cmd", "commands", QWorkspaceType::Text, QProjectType::Character, 203,
     "Commands editor"},
    {QEditorType::States, "editor_st", "states", QWorkspaceType::Text, QProjectType::Character, 208,
     "States editor"},
    {QEditorType::Sounds, "editor_snd", "sounds", QWorkspaceType::Graphic, QProjectType::Character, 221,
     "Sounds editor"},
};

// The title is translated by itself, then put in place of %1: untranslated, "Sounds editor" gives
// "Sounds editor: not built yet".
QString notBuiltText(const char *title) {
    return QCoreApplication::translate("PendingEditor", "%1: not built yet")
        .arg(QCoreApplication::translate("PendingEditor", title));
}

// No range check: type must be 0 to 5, and 3 picks the Commands row.
PendingEditor::PendingEditor(int type) : kind(pendingEditorKinds[type]) {}

// Without a frame or a page for the panel key, no label is made.
void PendingEditor::registered() {
    QInterface *frame = QInterface::instance();
    QWidget *page = frame ? frame->panelPage(kind.panelKey, false) : nullptr;
    if (!page) return;
    // The page is the label's parent and deletes it.
    auto *label = new QLabel(notBuiltText(kind.title), page);
    label->setObjectName(QStringLiteral("notBuilt"));
    label->setWordWrap(true);
    // Below the rows of controls the presets put at the top of the page.
    label->setGeometry(8, 100, 200, 48);
}

// Graphic kinds, and any editor being left, stop after the base call, so the text workspace keeps
// its document.
void PendingEditor::activate(bool current) {
    QInterfaceEditor::activate(current);
    if (!current || kind.workspaceType != QWorkspaceType::Text) return;
    // The code editor shows nothing of this kind.
    if (QInterface *frame = QInterface::instance())
        if (auto *text = qobject_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text)))
            text->setDocument(nullptr);
}
