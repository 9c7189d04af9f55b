// A main window with the interface over the real definitions, commands and
// states editors and the real organizer; the other editors and extra editors
// are the frame tests' placeholders. The text workspace is a stand-in with the
// code editor under the tab bar: it shows a document and restores the
// position the document remembers, and reports the document's modified state.
#ifndef PM3_TESTS_EDITOR_UI_TEXTEDITORS_SUPPORT_H
#define PM3_TESTS_EDITOR_UI_TEXTEDITORS_SUPPORT_H

#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "editor/editors/common/qorganizereditor.h"
#include "editor/editors/text/qtextdocumenteditors.h"
#include "editor/frame/qinterface.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-shell/interface_placeholders.h"

// Builds the window the text editor tests work in. The workspace class puts a tab bar and one code
// editor on a page and swaps documents in and out of that editor, following the shown document's
// modified signal. EditorsWindow registers it with a frame, beside real and placeholder editors,
// and offers short ways to the actions, tabs, code editor and current project. Tests call
// defaultSettings() to reset the settings and log that windows share.
class StandInTextWorkspace : public QTextWorkspace {
    Q_OBJECT
  public:
    StandInTextWorkspace() : page(new QWidget), tabs(new QTabBar(page)), editor(new QTextEditor(page)) {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        tabs->setMovable(true);
        tabs->setTabsClosable(true);
        tabs->setExpanding(false);
        tabs->hide();
        layout->addWidget(tabs);
        layout->addWidget(editor);
    }
    QWorkspaceType type() override { return QWorkspaceType::Text; }
    const char *name() override { return "text"; }
    QWidget *widget() override { return page; }
    void applyConfig() override {}
    void setProject(QProject *) override {}
    void retranslate(QTranslationUnit *) override {}
    QTextEditor *textEditor() override { return editor; }
    QTabBar *tabBar() override { return tabs; }
    void setDocument(QSyntaxTextEditor *document) override {
        // Without this a document no longer shown would go on emitting modified(), and one shown
        // again would do so twice for each change. The null receiver method drops whatever this
        // object connected to that signal.
        if (shown) disconnect(shown->document(), &QTextDocument::modificationChanged, this, nullptr);
        shown = document;
        editor->setDocument(document ? document->document() : nullptr);
        if (!document) return;
        connect(document->document(), &QTextDocument::modificationChanged, this, [this] { emit modified(); });
        // Restored only after the document is in the editor, since line, column and scroll refer
        // to its text. The position is read here but not written back.
        EditPosition at;
        at.line = document->viewPosition.line;
        at.column = document->viewPosition.column;
        at.scroll = document->viewPosition.scroll;
        editor->setEditPosition(at);
    }

    // Must stay declared before tabs and editor: members are initialised in this order, and both
    // take page as their parent, which also makes it their owner.
    QWidget *page;
    QTabBar *tabs;
    QTextEditor *editor;
    // Becomes null by itself when the document is deleted, as on closing a tab, so the next
    // setDocument() skips the disconnect.
    QPointer<QSyntaxTextEditor> shown;
};

struct EditorsWindow {
    QMainWindow *window;
    QInterface *frame;
    StandInTextWorkspace *text;
    QDefinitionsEditor *definitions;
    QCommandsEditor *commands;
    QStatesEditor *states;
    QOrganizerEditor *organizer;

    EditorsWindow() {
        QInterface::setProgramFolder(QDir::currentPath());
        window = new QMainWindow;
        window->setCentralWidget(new QWidget);
        // The editors' own menus are expected between View and Tools, so these titles and their
        // order matter to the menu test.
        for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
            window->menuBar()->addMenu(QString::fromLatin1(title));
        frame = new QInterface(window, nullptr, nullptr);
        frame->addWorkspace(text = new StandInTextWorkspace);
        frame->addWorkspace(new PlaceholderGraphicWorkspace);
        // The order of registration gives each editor its place: definitions 0, commands 3 and
        // states 4, with placeholders numbered 1, 2 and 5 filling the gaps. The extra editors
        // follow the same pattern from 0.
        frame->addEditor(definitions = new QDefinitionsEditor);
        frame->addEditor(new PlaceholderEditor(1));
        frame->addEditor(new PlaceholderTextEditor(2));
        frame->addEditor(commands = new QCommandsEditor);
        frame->addEditor(states = new QStatesEditor);
        frame->addEditor(new PlaceholderEditor(5));
        frame->addExtraEditor(organizer = new QOrganizerEditor);
        frame->addExtraEditor(new PlaceholderExtraEditor(1));
        frame->addExtraEditor(new PlaceholderExtraEditor(2));
        // Comes after the workspaces and editors are added, so that it finds them all.
        frame->init();
        frame->retranslate();
    }
    // The frame was built on the window and its menu bar, so it goes first, while they still
    // exist.
    ~EditorsWindow() {
        delete frame;
        delete window;
    }
    QAction *action(const char *name) const {
        return frame->actions()->findAction(QString::fromLatin1(name));
    }
    QTabBar *tabs() const { return text->tabs; }
    QTextEditor *code() const { return text->editor; }
    // Asked from the frame at each call, so it follows a switch to another project; keep the
    // pointer to stay with one.
    QProject *project() const { return frame->current(); }
    QStringList tabTexts() const {
        QStringList out;
        for (int i = 0; i < tabs()->count(); ++i)
            out << tabs()->tabText(i);
        return out;
    }
};

inline void defaultSettings() {
    tarkoModel()->loadDefaults();
    frameLog().clear();
}

#endif
