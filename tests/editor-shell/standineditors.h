// A stand-in document editor for the window tests: it answers the frame with
// the type, names, keys, flags and text ids of the editor kind it replaces,
// edits nothing, and says on its left-panel page that it stands in.
#ifndef PM3_TESTS_EDITOR_SHELL_STANDINEDITORS_H
#define PM3_TESTS_EDITOR_SHELL_STANDINEDITORS_H

#include "editor/frame/qinterfaceeditor.h"

// What the frame needs to know of a document editor kind.
struct PendingEditorKind {
    QEditorType type;
    const char *actionName;
    const char *panelKey;
    QWorkspaceType workspaceType;
    QProjectTypes projectTypes;
    unsigned textId;
    const char *title; // shown with "not built yet"
};
// The six kinds, by type.
extern const PendingEditorKind pendingEditorKinds[6];

// The text shown by a stand-in: "<title>: not built yet".
QString notBuiltText(const char *title);

class PendingEditor : public QInterfaceEditor {
    Q_OBJECT
  public:
    explicit PendingEditor(int type);
    QEditorType type() override { return kind.type; }
    const char *actionName() override { return kind.actionName; }
    const char *panelKey() override { return kind.panelKey; }
    bool isModified() override { return false; }
    QMenu *menu() override { return nullptr; }
    unsigned panelFlags() override { return LeftPanel; }
    QWorkspaceType workspaceType() override { return kind.workspaceType; }
    QProjectFileType fileType() override { return QProjectFileType(kind.type); }
    void registered() override;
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
    PendingEditorKind kind;
};

#endif
