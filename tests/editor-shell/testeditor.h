// A document editor for the window tests: it answers the frame with the type,
// names, keys, workspace, project types and text id of an editor kind, and
// edits nothing. Tests derive from it to record what the window asks.
#ifndef PM3_TESTS_EDITOR_SHELL_TESTEDITOR_H
#define PM3_TESTS_EDITOR_SHELL_TESTEDITOR_H

#include "editor/frame/qinterfaceeditor.h"

// What the frame needs to know of a document editor kind.
struct TestEditorKind {
    QProjectFileType type;
    const char *actionName;
    const char *panelKey;
    QWorkspaceType workspaceType;
    QProjectTypes projectTypes;
    unsigned textId;
};
// The six kinds, by type.
extern const TestEditorKind testEditorKinds[6];

class TestEditor : public QInterfaceEditor {
    Q_OBJECT
  public:
    explicit TestEditor(QProjectFileType type);
    QProjectFileType type() override { return kind.type; }
    const char *actionName() override { return kind.actionName; }
    const char *panelKey() override { return kind.panelKey; }
    bool isModified() override { return false; }
    QMenu *menu() override { return nullptr; }
    unsigned panelFlags() override { return LeftPanel; }
    QWorkspaceType workspaceType() override { return kind.workspaceType; }
    void activate(bool current) override;
    void applyConfig() override {}
    QProjectTypes projectTypes() override { return kind.projectTypes; }
    void setProject(QProject *) override {}
    unsigned textId() override { return kind.textId; }
    void retranslate(QTranslationUnit *) override {}

  public slots:
    void clear() override {}
    void open() override {}
    void save() override {}
    void saveAs() override {}
    void undo() override {}
    void redo() override {}
    void cut() override {}
    void copy() override {}
    void paste() override {}
    void find(QString, QMap<QQuickFindOption, bool>) override {}
    void replace(QString, QString, QMap<QQuickFindOption, bool>, bool) override {}

  private:
    TestEditorKind kind;
};

#endif
