// The registries of workspaces, editors, extra editors and side-panel
// controls, and the switching that makes one of each current.
#include <QAction>
#include <QDockWidget>
#include <QStackedLayout>
#include <QToolBar>

#include "editor/frame/qclickablelabel.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qquickfind.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qpanelwidget.h"

// switchEditor picks the page with setCurrentIndex(static_cast<int>(type)), so a workspace's
// widget has to land at the stack index equal to its type's number. Adding workspaces in another
// order would show the wrong page.
void QInterface::addWorkspace(QInterfaceWorkspace *workspace) {
    workspaces.insert(workspace->type(), workspace);
    workspaceStack->addWidget(workspace->widget());
    // A name registered again frees its former list; for a new name value() gives null, and
    // deleting null does nothing.
    delete toolBarContents.value(workspace->name());
    toolBarContents.insert(workspace->name(), new ToolBarList);
}

// Reads back the number that addEditor stored as the action's object name. A name that is not a
// number gives the type with value 0.
QProjectFileType QInterface::switchedType(const QAction *switchAction) {
    return static_cast<QProjectFileType>(switchAction->objectName().toInt());
}

// Null for a type that no editor was registered for, so callers check the result.
QAction *QInterface::groupAction(QProjectFileType type) const {
    return editorActions.value(type);
}

// The left page is filed under panelKey() for the code that fills it, and its scroll area under
// the type for switchEditor. That switch selects the area by widget, so unlike workspaces and
// extra editors, editors can be added in any order.
void QInterface::addEditor(QInterfaceEditor *editor) {
    const QProjectFileType type = editor->type();
    editors.insert(type, editor);
    QAction *action = interfaceActions.createAction({7}, editor->actionName(), editor->textId(), true);
    editorGroup.addAction(action);
    action->setObjectName(QString::number(static_cast<int>(type)));
    editorActions.insert(type, action);
    delete toolBarContents.value(editor->panelKey());
    toolBarContents.insert(editor->panelKey(), new ToolBarList);
    // each page scrolls when the window is too low for it
    auto *area = new QPanelPageArea(leftPanel);
    leftPages.insert(editor->panelKey(), area->page());
    leftAreas.insert(type, area);
    leftStack->addWidget(area);
    // Called last, so that the editor finds its action, tool bar list and left page already in
    // place.
    editor->registered();
}

// switchExtraEditor selects the page by the number of the type, so extra editors have to be added
// in the order that gives each one that index in rightStack.
void QInterface::addExtraEditor(QInterfaceExtraEditor *editor) {
    extraEditors.insert(editor->type(), editor);
    auto *area = new QPanelPageArea(rightPanel);
    rightPages.insert(editor->name(), area->page());
    rightStack->addWidget(area);
}

// The map owns its controls: one put under a taken name replaces and deletes the earlier one.
// Adding the same object again must not delete it, hence the comparison. The map is changed first,
// so it does not hold the deleted pointer.
void QInterface::addControl(const QString &name, QInterfaceControl *control) {
    QInterfaceControl *old = controlMap.value(name);
    controlMap.insert(name, control);
    if (old && old != control) delete old;
}

QWidget *QInterface::controlWidget(const QString &name, int index) {
    QInterfaceControl *control = controlMap.value(name);
    return control ? control->widget(index) : nullptr;
}

// The nine request pairs between the senders and the current editor.
struct EditorWire {
    int sender; // 0 the interface, 1 the find bar, 2 the multi-line find window
    const char *signal;
    const char *slot;
};
// These signatures are matched as text at run time: a signal or slot renamed in its class but not
// here still compiles, and its request then goes nowhere.
static const EditorWire editorWires[] = {
    {.sender = 0, .signal = SIGNAL(editUndo()), .slot = SLOT(undo())},
    {.sender = 0, .signal = SIGNAL(editRedo()), .slot = SLOT(redo())},
    {.sender = 0, .signal = SIGNAL(editCut()), .slot = SLOT(cut())},
    {.sender = 0, .signal = SIGNAL(editCopy()), .slot = SLOT(copy())},
    {.sender = 0, .signal = SIGNAL(editPaste()), .slot = SLOT(paste())},
    {.sender = 1,
     .signal = SIGNAL(doFind(QString, QMap<QQuickFindOption, bool>)),
     .slot = SLOT(find(QString, QMap<QQuickFindOption, bool>))},
    {.sender = 1,
     .signal = SIGNAL(doReplace(QString, QString, QMap<QQuickFindOption, bool>, bool)),
     .slot = SLOT(replace(QString, QString, QMap<QQuickFindOption, bool>, bool))},
    {.sender = 2,
     .signal = SIGNAL(find(QString, QMap<QQuickFindOption, bool>)),
     .slot = SLOT(find(QString, QMap<QQuickFindOption, bool>))},
    {.sender = 2,
     .signal = SIGNAL(replace(QString, QString, QMap<QQuickFindOption, bool>, bool)),
     .slot = SLOT(replace(QString, QString, QMap<QQuickFindOption, bool>, bool))},
};

// The order of senders has to agree with the sender numbers in editorWires, here and in
// unwireEditor. A find bar or find window that does not exist is skipped.
void QInterface::wireEditor(QInterfaceEditor *editor) {
    if (!editor) return;
    QObject *senders[3] = {this, quickFind, findDialog};
    for (const EditorWire &w : editorWires)
        if (senders[w.sender]) reconnect(senders[w.sender], w.signal, editor, w.slot);
}

// Has to undo exactly what wireEditor made; an editor left wired would go on answering undo, paste
// or replace after another one became current.
void QInterface::unwireEditor(QInterfaceEditor *editor) {
    if (!editor) return;
    QObject *senders[3] = {this, quickFind, findDialog};
    for (const EditorWire &w : editorWires)
        if (senders[w.sender]) disconnect(senders[w.sender], w.signal, editor, w.slot);
}

// A null key hands the holder no list, which is how switchEditor empties a tool bar. An empty key
// that is not null is still looked up.
void QInterface::fillToolBar(QToolbarHolder *holder, const QString &key, bool append) {
    if (holder) holder->fill(key.isNull() ? nullptr : toolBarContents.value(key), append);
}

// Leaves the old editor, settles the new one with its workspace, tool bars and panels, and
// activates it at the end. Called with the current type, it deactivates and activates that same
// editor again but keeps its wiring.
void QInterface::switchEditor(QProjectFileType type) {
    QInterfaceEditor *old = editors.value(currentEditor);
    if (old) {
        if (currentEditor != type) unwireEditor(old);
        // Must come before the new editor's activate: text editors share one code editor, and
        // their deactivate takes the document out of it.
        old->deactivate();
    }
    QInterfaceEditor *now = old;
    if (currentEditor != type) {
        now = editors.value(type);
        // A type without an editor leaves no editor current.
        currentEditor = now ? type : QProjectFileType::None;
        if (now) {
            wireEditor(now);
            // Reads currentEditor, so it can only run once the new type is stored there.
            updateEditorName();
            if (QAction *a = groupAction(type)) a->setChecked(true);
        }
    }

    // With no editor current nothing may stay half active: the workspace, the extra editor, both
    // tool bars and both side panels go too.
    if (!now) {
        if (QInterfaceWorkspace *w = workspaces.value(currentWorkspace)) {
            disconnect(statusLabels[2], SIGNAL(clicked()), w, SLOT(statusClicked()));
            w->deactivate();
        }
        currentWorkspace = QWorkspaceType::None;
        if (QInterfaceExtraEditor *e = extraEditors.value(currentExtraEditor)) e->deactivate();
        currentExtraEditor = QExtraEditorType::None;
        fillToolBar(extraToolBar, QString(), false);
        fillToolBar(workspaceToolBar, QString(), false);
        leftPanel->hide();
        rightPanel->hide();
    } else {
        const QWorkspaceType w = now->workspaceType();
        // Editors that share a workspace keep its page and the status label's connection; only a
        // real change moves the click on label 2 from one workspace to the next.
        if (currentWorkspace != w) {
            if (QInterfaceWorkspace *previous = workspaces.value(currentWorkspace)) {
                disconnect(statusLabels[2], SIGNAL(clicked()), previous, SLOT(statusClicked()));
                previous->deactivate();
            }
            workspaceStack->setCurrentIndex(static_cast<int>(w));
            if (QInterfaceWorkspace *next = workspaces.value(w))
                reconnect(statusLabels[2], SIGNAL(clicked()), next, SLOT(statusClicked()));
            currentWorkspace = w;
        }
        // Runs on each switch, also where the workspace stays the same.
        if (QInterfaceWorkspace *ws = workspaces.value(w)) ws->activate();

        const unsigned flags = now->panelFlags();
        fillToolBar(workspaceToolBar, now->panelKey(), false);
        // The list \"extra\" comes first and the workspace's own list is appended to it; a false
        // in the second call would replace the first.
        if (flags & QInterfaceEditor::ExtraToolBar) {
            fillToolBar(extraToolBar, "extra", false);
            QInterfaceWorkspace *ws = workspaces.value(currentWorkspace);
            fillToolBar(extraToolBar, ws ? QString(ws->name()) : QString(), true);
        } else {
            fillToolBar(extraToolBar, QString(), false);
        }
        // A panel shows only if the user's view action is checked and the editor's flags ask for
        // it; the right one also needs a current extra editor.
        leftPanel->setVisible(viewLeftPanelAction->isChecked() && (flags & QInterfaceEditor::LeftPanel));
        rightPanel->setVisible(currentExtraEditor != QExtraEditorType::None &&
                               viewRightPanelAction->isChecked() && (flags & QInterfaceEditor::RightPanel));
        leftStack->setCurrentWidget(leftAreas.value(type));
        // Activated last, when its workspace and left page are already the current ones.
        now->activate(true);
    }

    // Both the dock's list and the actions follow currentEditor rather than the type asked for,
    // since that type may have had no editor.
    if (actionDock) {
        interfaceActions.contextList()->setContext(actionContextOf(currentEditor));
        actionDock->setVisible(viewActionsAction->isChecked());
    }
    interfaceActions.setContext(actionContextOf(currentEditor));
}

// Type None deactivates the old extra editor and hides the panel. The current type again only
// repeats activate(true).
void QInterface::switchExtraEditor(QExtraEditorType type) {
    QInterfaceExtraEditor *old = extraEditors.value(currentExtraEditor);
    QInterfaceExtraEditor *now = old;
    const bool changed = currentExtraEditor != type;
    if (changed) {
        if (old) old->deactivate();
        const bool shown = type != QExtraEditorType::None;
        rightPanel->setVisible(shown);
        if (shown) rightStack->setCurrentIndex(static_cast<int>(type));
        now = extraEditors.value(type);
    }
    if (now) now->activate(true);
    // The type is stored after activate, so during that call currentExtraEditor still names the
    // previous one. The title reads the new value and has to follow it.
    if (changed) {
        currentExtraEditor = type;
        updateExtraEditorName();
    }
}

void QInterface::updateEditorName() {
    QInterfaceEditor *e = editors.value(currentEditor);
    if (!e) return;
    QString title = interfaceActions.texts.text(e->textId());
    if (e->isModified()) title += "*";
    leftPanel->setTitle(title);
}

void QInterface::updateExtraEditorName() {
    QInterfaceExtraEditor *e = extraEditors.value(currentExtraEditor);
    if (!e) return;
    QString title = interfaceActions.texts.text(e->textId());
    if (e->isModified()) title += "*";
    rightPanel->setTitle(title);
}

void QInterface::editorSwitch(QAction *action) {
    if (action) switchEditor(switchedType(action));
}

void QInterface::editorNew() {
    if (QInterfaceEditor *e = editors.value(currentEditor)) e->clear();
}
void QInterface::editorOpen() {
    if (QInterfaceEditor *e = editors.value(currentEditor)) e->open();
}
void QInterface::editorSave() {
    if (QInterfaceEditor *e = editors.value(currentEditor)) e->save();
}
void QInterface::editorSaveAs() {
    if (QInterfaceEditor *e = editors.value(currentEditor)) e->saveAs();
}

// Moves all workspaces and editors to the current project, which may be null. Each is deactivated
// before setProject, so that it lets go of the old project's documents while it still has them.
void QInterface::rebindProject() {
    QProject *p = currentProject;
    for (QInterfaceWorkspace *w : workspaces) {
        w->deactivate();
        w->setProject(p);
    }
    QInterfaceEditor *current = editors.value(currentEditor);
    // No edit or find request may reach the current editor while its project is exchanged; it is
    // wired again after the loops.
    unwireEditor(current);
    for (QInterfaceEditor *e : editors) {
        e->deactivate();
        e->setProject(p);
        // False marks a refresh in the background: a text editor then neither connects to the
        // shared code editor nor takes the focus.
        e->activate(false);
    }
    for (QInterfaceExtraEditor *e : extraEditors) {
        e->deactivate();
        e->setProject(p);
        e->activate(false);
    }
    wireEditor(current);
    projTypeChanged(p);
}
