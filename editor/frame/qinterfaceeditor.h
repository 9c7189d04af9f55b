// The pluggable parts of the editor window: workspaces (the central page a
// group of editors shares), document editors (one per kind of project
// document) and extra editors (tools of the right panel), and the shared base
// of every document editor that edits a text document in the text workspace.
// The interface reaches them only through these operations and the slot
// connections it makes while an editor is current; they never own documents.
#ifndef PM3_FRAME_QINTERFACEEDITOR_H
#define PM3_FRAME_QINTERFACEEDITOR_H

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>

#include "editor/frame/qquickfind.h"
#include "editor/model/qprojectfile.h"

class QMenu;
class QProject;
class QRegExp;
class QSyntaxTextEditor;
class QTabBar;
class QTextEditor;
class QTranslationUnit;
class QTreeView;
class QWidget;

// The kinds of workspace: the key of each in the interface's registry and its
// page in the central stack. None: no workspace is current.
enum class QWorkspaceType : int { Text = 0, Graphic = 1, None = 3 };

// The kinds of extra editor, the tools of the right panel: the key of each in
// the interface's registry and its page in the right panel. None: none is shown.
enum class QExtraEditorType : int { Organizer = 0, Palettes = 1, Thumbnails = 2, None = 3 };

// The action context of an editor's own actions (QActionManager::createAction):
// the number of the kind of document it edits; None's number is no context, so
// no shortcut acts.
constexpr int actionContextOf(QProjectFileType type) {
    return static_cast<int>(type);
}

class QInterfaceWorkspace : public QObject {
    Q_OBJECT
  public:
    virtual QWorkspaceType type() = 0;
    // "text", "animsprites": the key of the workspace's tool bar contents.
    virtual const char *name() = 0;
    // The page shown in the central stack.
    virtual QWidget *widget() = 0;
    // Each time an editor of this workspace becomes current (also when the
    // workspace already was).
    virtual void activate() { active = true; }
    // When it stops being current, and for every workspace on a project change.
    virtual void deactivate() { active = false; }
    virtual void applyConfig() = 0;
    virtual void setProject(QProject *project) = 0;
    virtual void retranslate(QTranslationUnit *unit) = 0;

    bool isActive() const { return active; }

  public slots:
    // Clicks on the third status field while this workspace is current.
    virtual void statusClicked() {}

  protected:
    bool active = false;
};

// The text workspace as the text document editors see it: the one code editor
// in which each of them shows its document while it is current, and the tab
// bar above it (movable tabs with close buttons) that the states editor fills.
class QTextWorkspace : public QInterfaceWorkspace {
    Q_OBJECT
  public:
    virtual QTextEditor *textEditor() = 0;
    // Null for a workspace without one: then the state files show no tabs.
    virtual QTabBar *tabBar() { return nullptr; }
    // Shows the document in the code editor (null: none) and restores the
    // cursor and scroll position the document remembers.
    virtual void setDocument(QSyntaxTextEditor *document) = 0;

  signals:
    // The shown document changed: what it holds, whether it is modified or its file.
    void modified();
};

class QInterfaceEditor : public QObject {
    Q_OBJECT
  public:
    // Panel flags: what the frame shows while the editor is current.
    enum PanelFlag : unsigned { ExtraToolBar = 1, LeftPanel = 2, RightPanel = 4, StateControllerList = 8 };

    // The kind of project document it edits: the key of the editor in the
    // interface's registry, the object name of its switch action (the number),
    // its page in the left panel and the action context of its own actions.
    virtual QProjectFileType type() = 0;
    // The action id of the editor's switch action ("editor_def" ...): the one
    // the record of its kind of document names.
    virtual const char *actionName();
    // The key of its tool bar contents and of its left-panel page ("definitions" ...).
    virtual const char *panelKey() = 0;
    virtual bool isModified() = 0;
    // The editor's menu in the menu bar, or null.
    virtual QMenu *menu() = 0;
    virtual unsigned panelFlags() = 0;
    // The workspace that shows the editor.
    virtual QWorkspaceType workspaceType() = 0;
    // Once, as the last step of its registration.
    virtual void registered() {}
    // With true when it becomes the current editor; with false for every editor
    // right after a project change.
    virtual void activate(bool current) {
        if (current) active = true;
    }
    virtual void deactivate() { active = false; }
    virtual void applyConfig() = 0;
    // The project types in which it is available.
    virtual QProjectTypes projectTypes() = 0;
    virtual void setProject(QProject *project) = 0;
    // The UI text id of its name.
    virtual unsigned textId() = 0;
    virtual void retranslate(QTranslationUnit *unit) = 0;
    // Shows a position in one of its files (line zero-based, index the column).
    virtual void navigateTo(int fileIndex, int index, int line) {
        Q_UNUSED(fileIndex);
        Q_UNUSED(index);
        Q_UNUSED(line);
    }

    // Asks the interface to make this editor current unless it already is.
    void makeCurrent();
    bool isActive() const { return active; }

  public slots:
    virtual void clear() = 0;
    virtual void open() = 0;
    virtual void save() = 0;
    virtual void saveAs() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void find(QString text, QMap<QQuickFindOption, bool> options) = 0;
    virtual void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) = 0;

  protected:
    bool active = false;
};

class QInterfaceExtraEditor : public QObject {
  public:
    virtual QExtraEditorType type() = 0;
    // "organizer", "palettes", "thumbnails": the key of its right-panel page.
    virtual const char *name() = 0;
    virtual bool isModified() = 0;
    virtual void activate(bool current) {
        if (current) active = true;
    }
    virtual void deactivate() { active = false; }
    virtual void applyConfig() = 0;
    virtual void setProject(QProject *project) = 0;
    virtual unsigned textId() = 0;
    virtual void retranslate(QTranslationUnit *unit) = 0;

    bool isActive() const { return active; }

  protected:
    bool active = false;
};

// The document editors of text documents: edit commands, find and replace,
// navigation and the status fields, once for all of them, over the one code
// editor of the text workspace.
class QTextDocumentEditor : public QInterfaceEditor {
    Q_OBJECT
  public:
    // Takes the text workspace from the interface, which must have it registered.
    QTextDocumentEditor();

    bool isModified() override;
    unsigned panelFlags() override { return ExtraToolBar | LeftPanel; }
    QWorkspaceType workspaceType() override { return QWorkspaceType::Text; }
    void activate(bool current) override;
    void deactivate() override;
    void navigateTo(int fileIndex, int index, int line) override;

    // The text document edited now, or null.
    virtual QSyntaxTextEditor *document() = 0;

    QTextWorkspace *textWorkspace() const { return workspace; }

  public slots:
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void find(QString text, QMap<QQuickFindOption, bool> options) override;
    void replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) override;

  protected slots:
    virtual void cursorChanged(QPoint pos);
    virtual void currLineChanged(int line);

  protected slots:
    // Follows a change of the edited document: when its outline was made
    // again, the outline's selection and the status fields follow.
    void documentChanged(QProjectFileChanges what);

  private slots:
    // The status fields again after an edit: the counts change with the text
    // also where the cursor stays (a selection deleted from its start).
    void refreshStatus();

  protected:
    QTextEditor *textEditor() const;

    QTextWorkspace *workspace;
    // The outline tree of the editor's panel; set by the concrete editor.
    QTreeView *tree = nullptr;

  private:
    bool findText(const QString &text, const QString &pattern, const QQuickFindOptions &options);
    QSyntaxTextEditor *connectedDocument = nullptr;
};

// The expression of a find or replace request: a regular expression or a
// fixed string, with the case sensitivity of the options.
QRegExp findExpression(const QString &pattern, const QQuickFindOptions &options);

#endif
