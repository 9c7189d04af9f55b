#include "tests/editor-shell/testeditor.h"

#include "editor/frame/qinterface.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/widgets/qtexteditor.h"

const TestEditorKind testEditorKinds[6] = {
    {QEditorType::Definitions, "editor_def", "definitions", QWorkspaceType::Text, AllProjectTypes, 64},
    {QEditorType::Sprites, "editor_sff", "sprites", QWorkspaceType::Graphic, AllProjectTypes, 69},
    {QEditorType::Animations, "editor_air", "animations", QWorkspaceType::Graphic,
     QProjectType::Character | QProjectType::Storyboard | QProjectType::Stage, 140},
    {QEditorType::Commands, "editor_cmd", "commands", QWorkspaceType::Text, QProjectType::Character, 203},
    {QEditorType::States, "editor_st", "states", QWorkspaceType::Text, QProjectType::Character, 208},
    {QEditorType::Sounds, "editor_snd", "sounds", QWorkspaceType::Graphic, QProjectType::Character, 221},
};

TestEditor::TestEditor(QEditorType type) : kind(testEditorKinds[int(type)]) {}

void TestEditor::activate(bool current) {
    QInterfaceEditor::activate(current);
    if (!current || kind.workspaceType != QWorkspaceType::Text) return;
    // The code editor shows nothing of this kind.
    if (QInterface *frame = QInterface::instance())
        if (auto *text = qobject_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text)))
            text->setDocument(nullptr);
}
