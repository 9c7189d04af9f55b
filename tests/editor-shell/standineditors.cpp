#include "tests/editor-shell/standineditors.h"

#include <QCoreApplication>
#include <QLabel>

#include "editor/frame/qinterface.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/widgets/qtexteditor.h"

const PendingEditorKind pendingEditorKinds[6] = {
    {0, "editor_def", "definitions", 0, 15, 64, "Definitions editor"},
    {1, "editor_sff", "sprites", 1, 15, 69, "Sprites editor"},
    {2, "editor_air", "animations", 1, 7, 140, "Animations editor"},
    {3, "editor_cmd", "commands", 0, 1, 203, "Commands editor"},
    {4, "editor_st", "states", 0, 1, 208, "States editor"},
    {5, "editor_snd", "sounds", 1, 1, 221, "Sounds editor"},
};

QString notBuiltText(const char *title) {
    return QCoreApplication::translate("PendingEditor", "%1: not built yet")
        .arg(QCoreApplication::translate("PendingEditor", title));
}

PendingEditor::PendingEditor(int type) : kind(pendingEditorKinds[type]) {}

void PendingEditor::registered() {
    QInterface *frame = QInterface::instance();
    QWidget *page = frame ? frame->panelPage(kind.panelKey, false) : nullptr;
    if (!page) return;
    auto *label = new QLabel(notBuiltText(kind.title), page);
    label->setObjectName(QStringLiteral("notBuilt"));
    label->setWordWrap(true);
    // Below the rows of controls the presets put at the top of the page.
    label->setGeometry(8, 100, 200, 48);
}

void PendingEditor::activate(bool current) {
    QInterfaceEditor::activate(current);
    if (!current || kind.workspaceType != 0) return;
    // The code editor shows nothing of this kind.
    if (QInterface *frame = QInterface::instance())
        if (auto *text = qobject_cast<QTextWorkspace *>(frame->workspace(0))) text->setDocument(nullptr);
}
