/*
 * Supplies the data and the one non-trivial method behind the test editor. The constructor copies
 * a table row into the object, and the getters answer from that copy; activating a text kind also
 * empties the frame's text workspace.
 */
#include "tests/editor-shell/testeditor.h"

#include "editor/frame/qinterface.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/widgets/qtexteditor.h"

const TestEditorKind testEditorKinds[6] = {
    {QProjectFileType::DefFile, "editor_def", "definitions", QWorkspaceType::Text, AllProjectTypes, 64},
    {QProjectFileType::SffFile, "editor_sff", "sprites", QWorkspaceType::Graphic, AllProjectTypes, 69},
    {QProjectFileType::AirFile, "editor_air", "animations", QWorkspaceType::Graphic,
     QProjectType::Character | QProjectType::Storyboard | QProjectType::Stage, 140},
    {QProjectFileType::CmdFile, "editor_cmd", "commands", QWorkspaceType::Text, QProjectType::Character, 203},
    {QProjectFileType::StateFile, "editor_st", "states", QWorkspaceType::Text, QProjectType::Character, 208},
    {QProjectFileType::SndFile, "editor_snd", "sounds", QWorkspaceType::Graphic, QProjectType::Character,
     221},
};

// The type's integer value is the row index, so it must lie in 0 to 5 and the rows must keep the
// enum's order.
TestEditor::TestEditor(QProjectFileType type) : kind(testEditorKinds[int(type)]) {}

void TestEditor::activate(bool current) {
    QInterfaceEditor::activate(current);
    // Only a text kind that becomes current goes on, so graphic kinds leave the text workspace's
    // document alone.
    if (!current || kind.workspaceType != QWorkspaceType::Text) return;
    // The code editor shows nothing of this kind.
    if (QInterface *frame = QInterface::instance())
        if (auto *text = qobject_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text)))
            text->setDocument(nullptr);
}
