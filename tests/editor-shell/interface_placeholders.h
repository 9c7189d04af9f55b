// Placeholders of the two workspaces, the six document editors and the three
// extra editors, with the types, names, keys, flags and text ids of the real
// ones, so that the frame is tested apart from them. Each records the calls the frame makes into one
// shared log ("sprites.deactivate", "text.setProject" ...), so the tests see
// the order of every switch and rebind. The text editors are real text
// document editors over the placeholder text workspace's code editor.
#ifndef PM3_TESTS_EDITOR_SHELL_INTERFACE_PLACEHOLDERS_H
#define PM3_TESTS_EDITOR_SHELL_INTERFACE_PLACEHOLDERS_H

#include <QLabel>
#include <QTabBar>
#include <QTreeView>
#include <QStringList>

#include "editor/frame/qinterface.h"
#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qsprites.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/widgets/qtexteditor.h"

// The one log of calls.
inline QStringList &frameLog() {
    // A local static of an inline function is one object for all source files that include this
    // header. It lives as long as the process, so entries pile up across tests until
    // freshSettings() or a test clears it.
    static QStringList log;
    return log;
}

// Reads the project the way a real view would, so that a project deleted
// under an object that still holds it shows as a use after free.
inline void touchProject(QProject *project) {
    // Calling type() is the read that matters. A null project logs nothing, which lets the
    // teardown test take the absence of "touch" as proof that every placeholder was given null
    // before its deletion.
    if (project) frameLog() << QStringLiteral("touch %1").arg(int(project->type()));
}

// Holds a real QTextEditor, into which the current text document editor puts its document through
// setDocument(). Tests can therefore compare the document shown with the one of the project.
class PlaceholderTextWorkspace : public QTextWorkspace {
    Q_OBJECT
  public:
    // The tab bar takes editor as its parent, so editor must stay declared before tabs: members
    // are initialised in the order of declaration. An explicitly hidden child also stays hidden
    // when its parent is shown.
    PlaceholderTextWorkspace() : editor(new QTextEditor), tabs(new QTabBar(editor)) { tabs->hide(); }
    ~PlaceholderTextWorkspace() override { touchProject(project); }
    QWorkspaceType type() override { return QWorkspaceType::Text; }
    const char *name() override { return "text"; }
    QWidget *widget() override { return editor; }
    void activate() override {
        QTextWorkspace::activate();
        frameLog() << "text.activate";
    }
    void deactivate() override {
        QTextWorkspace::deactivate();
        frameLog() << "text.deactivate";
    }
    void applyConfig() override {}
    // Keeps a plain pointer and takes no ownership. The last project given is the one the
    // destructor reads, so null must arrive before that project is deleted.
    void setProject(QProject *p) override {
        project = p;
        frameLog() << "text.setProject";
    }
    void retranslate(QTranslationUnit *) override {}
    QTextEditor *textEditor() override { return editor; }
    QTabBar *tabBar() override { return tabs; }
    void setDocument(QSyntaxTextEditor *document) override {
        // A text document editor without a project returns a null document, which is passed on as
        // null, not dereferenced.
        editor->setDocument(document ? document->document() : nullptr);
    }
    // The switch test clicks status field 2 once and expects 1 from the current workspace and 0
    // from the other.
    void statusClicked() override { ++statusClicks; }

    QTextEditor *editor;
    QTabBar *tabs;
    QProject *project = nullptr;
    int statusClicks = 0;
};

// The graphic counterpart has no document to show: a label stands for the canvas, and only
// activation, projects and status clicks are recorded.
class PlaceholderGraphicWorkspace : public QInterfaceWorkspace {
    Q_OBJECT
  public:
    PlaceholderGraphicWorkspace() : page(new QLabel(QStringLiteral("canvas"))) {}
    ~PlaceholderGraphicWorkspace() override { touchProject(project); }
    QWorkspaceType type() override { return QWorkspaceType::Graphic; }
    // The log entries of this class repeat this name as a literal, so a change here has to be made
    // in them too.
    const char *name() override { return "animsprites"; }
    QWidget *widget() override { return page; }
    void activate() override {
        QInterfaceWorkspace::activate();
        frameLog() << "animsprites.activate";
    }
    void deactivate() override {
        QInterfaceWorkspace::deactivate();
        frameLog() << "animsprites.deactivate";
    }
    void applyConfig() override {}
    void setProject(QProject *p) override {
        project = p;
        frameLog() << "animsprites.setProject";
    }
    void retranslate(QTranslationUnit *) override {}
    void statusClicked() override { ++statusClicks; }

    QLabel *page;
    QProject *project = nullptr;
    int statusClicks = 0;
};

// What every document editor placeholder gives the frame.
struct EditorTraits {
    QProjectFileType type;
    const char *actionName;
    const char *panelKey;
    // Tests rely on 3 and 11 keeping the right panel hidden even with its view action on. A value
    // of 7 does not show it by itself: animations has 7, requests no extra editor and gets no
    // right panel.
    unsigned panelFlags;
    QWorkspaceType workspaceType;
    // The project types for which the editor is offered. With a Stage project the rebind test
    // finds animations visible but commands and sounds hidden.
    QProjectTypes projectTypes;
    unsigned textId;
};
// The row number is the editor's number: PlaceholderEditor(5) reads row 5, sounds, and tests index
// the editors by int(type). Rows must keep the order of QProjectFileType.
inline const EditorTraits editorTraits[6] = {
    {QProjectFileType::DefFile, "editor_def", "definitions", 3, QWorkspaceType::Text, AllProjectTypes, 64},
    {QProjectFileType::SffFile, "editor_sff", "sprites", 7, QWorkspaceType::Graphic, AllProjectTypes, 69},
    {QProjectFileType::AirFile, "editor_air", "animations", 7, QWorkspaceType::Text,
     QProjectType::Character | QProjectType::Storyboard | QProjectType::Stage, 140},
    {QProjectFileType::CmdFile, "editor_cmd", "commands", 15, QWorkspaceType::Text, QProjectType::Character,
     203},
    {QProjectFileType::StateFile, "editor_st", "states", 11, QWorkspaceType::Text, QProjectType::Character,
     208},
    {QProjectFileType::SndFile, "editor_snd", "sounds", 7, QWorkspaceType::Graphic, QProjectType::Character,
     221},
};

// The counters of the requests an editor received.
struct EditorCalls {
    // Tests also reach these through pointers of type int EditorCalls::*, so a counter used that
    // way must stay a plain int member.
    int undo = 0, redo = 0, cut = 0, copy = 0, paste = 0, find = 0, replace = 0;
    int clear = 0, open = 0, save = 0, saveAs = 0;
};

// The sprites and sounds editors: plain document editors.
class PlaceholderEditor : public QInterfaceEditor {
    Q_OBJECT
  public:
    // Copies its row of the table without a range check, so type must be 0 to 5; the set passes 1
    // and 5.
    explicit PlaceholderEditor(int type) : traits(editorTraits[type]) {}
    ~PlaceholderEditor() override { touchProject(project); }
    QProjectFileType type() override { return traits.type; }
    const char *actionName() override { return traits.actionName; }
    const char *panelKey() override { return traits.panelKey; }
    // Set directly by tests; after updateEditorName() a true value turns the panel title "Sprites"
    // into "Sprites*".
    bool isModified() override { return modified; }
    QMenu *menu() override { return nullptr; }
    unsigned panelFlags() override { return traits.panelFlags; }
    QWorkspaceType workspaceType() override { return traits.workspaceType; }
    // The log entry comes before the extra editor is requested, so "sprites.activate(1)" stands
    // ahead of the entries that request causes. The bool is logged as 1 or 0. A rebind calls this
    // with false, which must not bring up an extra editor.
    void activate(bool current) override {
        QInterfaceEditor::activate(current);
        frameLog() << QStringLiteral("%1.activate(%2)").arg(traits.panelKey).arg(current);
        // The editors with an extra editor show it as they become current.
        if (current && QInterface::instance()) QInterface::instance()->switchExtraEditor(extraEditor);
    }
    void deactivate() override {
        QInterfaceEditor::deactivate();
        frameLog() << QStringLiteral("%1.deactivate").arg(traits.panelKey);
    }
    void applyConfig() override {}
    QProjectTypes projectTypes() override { return traits.projectTypes; }
    void setProject(QProject *p) override {
        project = p;
        frameLog() << QStringLiteral("%1.setProject").arg(traits.panelKey);
    }
    unsigned textId() override { return traits.textId; }
    void retranslate(QTranslationUnit *) override {}

  public slots:
    // Each request just raises its counter: a double delivery shows as 2, and a request sent to
    // the wrong editor as a count on that one.
    void clear() override { ++calls.clear; }
    void open() override { ++calls.open; }
    void save() override { ++calls.save; }
    void saveAs() override { ++calls.saveAs; }
    void undo() override { ++calls.undo; }
    void redo() override { ++calls.redo; }
    void cut() override { ++calls.cut; }
    void copy() override { ++calls.copy; }
    void paste() override { ++calls.paste; }
    void find(QString, QMap<QQuickFindOption, bool>) override { ++calls.find; }
    void replace(QString, QString, QMap<QQuickFindOption, bool>, bool) override { ++calls.replace; }

  public:
    EditorTraits traits;
    QProject *project = nullptr;
    EditorCalls calls;
    bool modified = false;
    // Both plain editors start with the palettes; a test that wants another extra editor sets this
    // before the editor becomes current.
    QExtraEditorType extraEditor = QExtraEditorType::Palettes;
};

// The definitions, animations, commands and states editors: text document
// editors showing the project's document of their kind.
class PlaceholderTextEditor : public QTextDocumentEditor {
    Q_OBJECT
  public:
    explicit PlaceholderTextEditor(int type) : traits(editorTraits[type]) {}
    ~PlaceholderTextEditor() override { touchProject(project); }
    QProjectFileType type() override { return traits.type; }
    const char *actionName() override { return traits.actionName; }
    const char *panelKey() override { return traits.panelKey; }
    QMenu *menu() override { return nullptr; }
    unsigned panelFlags() override { return traits.panelFlags; }
    // The document goes to the workspace only when the editor becomes current. With false, as in a
    // rebind, the workspace keeps what it shows, so six editors activated in turn do not replace
    // each other's document.
    void activate(bool current) override {
        QTextDocumentEditor::activate(current);
        frameLog() << QStringLiteral("%1.activate(%2)").arg(traits.panelKey).arg(current);
        if (current && workspace) workspace->setDocument(document());
        // Of the text document editors only commands requests an extra editor; instance() is
        // checked because it may be null.
        if (current && traits.type == QProjectFileType::CmdFile && QInterface::instance())
            QInterface::instance()->switchExtraEditor(QExtraEditorType::Organizer);
    }
    void deactivate() override {
        QTextDocumentEditor::deactivate();
        frameLog() << QStringLiteral("%1.deactivate").arg(traits.panelKey);
    }
    void applyConfig() override {}
    QProjectTypes projectTypes() override { return traits.projectTypes; }
    // Storing the project does not change the text shown. The new document reaches the workspace
    // with the next activate(true), which a rebind brings about after all objects have the
    // project.
    void setProject(QProject *p) override {
        project = p;
        frameLog() << QStringLiteral("%1.setProject").arg(traits.panelKey);
    }
    unsigned textId() override { return traits.textId; }
    void retranslate(QTranslationUnit *) override {}
    QSyntaxTextEditor *document() override {
        // Null is a normal state here, before the first project arrives and during the teardown.
        if (!project) return nullptr;
        switch (traits.type) {
        case QProjectFileType::DefFile:
            return project->definitions();
        case QProjectFileType::AirFile:
            return project->animationText();
        case QProjectFileType::CmdFile:
            return project->commands();
        // Among the types the set creates with this class, only the states editor gets here; it
        // shows the states document at index 0.
        default:
            return project->states(0);
        }
    }

    void setTree(QTreeView *view) { tree = view; }

  public slots:
    // These four are left empty because the tests count requests on the sprites and sounds editors
    // alone.
    void clear() override {}
    void open() override {}
    void save() override {}
    void saveAs() override {}

  public:
    EditorTraits traits;
    QProject *project = nullptr;
};

class PlaceholderExtraEditor : public QInterfaceExtraEditor {
  public:
    // The number is cast to QExtraEditorType and also indexes the names and text ids, three
    // entries each and unchecked, so it must be 0 to 2.
    explicit PlaceholderExtraEditor(int type) : type_(type) {}
    ~PlaceholderExtraEditor() override { touchProject(project); }
    QExtraEditorType type() override { return QExtraEditorType(type_); }
    const char *name() override {
        static const char *const names[3] = {"organizer", "palettes", "thumbnails"};
        // Used for the log as well: type 1 logs "palettes.activate(1)" when it becomes current,
        // where the 1 in brackets is the flag, not the type.
        return names[type_];
    }
    bool isModified() override { return false; }
    void activate(bool current) override {
        QInterfaceExtraEditor::activate(current);
        frameLog() << QStringLiteral("%1.activate(%2)").arg(name()).arg(current);
    }
    void deactivate() override {
        QInterfaceExtraEditor::deactivate();
        frameLog() << QStringLiteral("%1.deactivate").arg(name());
    }
    void applyConfig() override {}
    void setProject(QProject *p) override {
        project = p;
        frameLog() << QStringLiteral("%1.setProject").arg(name());
    }
    unsigned textId() override {
        // Same order as the names above; the two arrays must change together.
        static const unsigned ids[3] = {245, 116, 253};
        return ids[type_];
    }
    void retranslate(QTranslationUnit *) override {}

    int type_;
    QProject *project = nullptr;
};

// Registers the placeholders the way the main window registers the real ones.
struct PlaceholderSet {
    // The set keeps plain pointers and deletes nothing itself. TestWindow deletes the frame first
    // and then the set, so nothing should be reached through these once the frame is gone.
    PlaceholderTextWorkspace *text;
    PlaceholderGraphicWorkspace *graphic;
    QInterfaceEditor *editors[6];
    PlaceholderExtraEditor *extras[3];

    explicit PlaceholderSet(QInterface &frame) {
        // Workspaces, editors and extra editors are registered in the order in which the rebind
        // test expects them to receive the project.
        frame.addWorkspace(text = new PlaceholderTextWorkspace);
        frame.addWorkspace(graphic = new PlaceholderGraphicWorkspace);
        for (int t = 0; t < 6; ++t) {
            // Rows 1 and 5, sprites and sounds, are the ones on the graphic workspace; the other
            // four need a text document. plain() and textEditor() depend on this split.
            if (t == 1 || t == 5)
                editors[t] = new PlaceholderEditor(t);
            else
                editors[t] = new PlaceholderTextEditor(t);
            frame.addEditor(editors[t]);
        }
        for (int t = 0; t < 3; ++t)
            frame.addExtraEditor(extras[t] = new PlaceholderExtraEditor(t));
    }
    // The cast is unchecked and valid for 1 and 5 only; any other number would treat a text
    // document editor as a PlaceholderEditor.
    PlaceholderEditor *plain(int type) const { return static_cast<PlaceholderEditor *>(editors[type]); }
    // The reverse of plain(): valid for 0, 2, 3 and 4.
    PlaceholderTextEditor *textEditor(int type) const {
        return static_cast<PlaceholderTextEditor *>(editors[type]);
    }
};

#endif
