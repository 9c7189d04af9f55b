/*
 * Connects a project's definition, command and state documents to the code editor they share in
 * the text workspace. Constructing an editor registers its menu, action controls and outline tree;
 * setProject picks up the project's documents, and activate puts one into the workspace. From then
 * on cursor moves flow back into the shown document's stored position. The file commands settle
 * their questions before makeCurrent, then pass files to load and write, which report their own
 * failures. The states editor also keeps the tab bar and the project's state list in the same
 * order, so a tab index doubles as a state index.
 */
#include "editor/editors/text/qtextdocumenteditors.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTreeView>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/common/qorganizereditor.h"
#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/model/qarchiveio.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qtexteditor.h"

namespace {

// A null result is normal, for no document or one without a processor; passed to setModel, it
// empties the tree.
QSyntaxHierarchy *outlineOf(QSyntaxTextEditor *document) {
    return document && document->processor() ? document->processor()->hierarchy() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// What the three share.

void QTextFileEditor::build(const ActionRow *rows, int count, const char *treeName) {
    // The interface has to exist before an editor is constructed. Without it nothing is built and
    // menu_ stays null.
    QInterface *frame = QInterface::instance();
    if (!frame) return;
    QMenuBar *bar = frame->window()->menuBar();
    menu_ = new QMenu(bar);
    QList<QAction *> made;
    for (int i = 0; i < count; ++i) {
        const ActionRow &row = rows[i];
        // type() is virtual and resolves to the concrete editor only because build runs in that
        // editor's constructor body; called from a base constructor it would not reach the
        // override.
        QAction *a = frame->actions()->createAction({actionContextOf(type())}, row.name, row.textId,
                                                    row.checkable, this, row.slot, row.enabler);
        menu_->addAction(a);
        // An editor with just the four file commands gets the separator as its last entry, which
        // QMenu collapses by default.
        if (i == 3) menu_->addSeparator();
        made << a;
    }
    // With entries A B C D, at(4 - 2) is C, so the bar becomes A B menu C D. Editors built one
    // after another therefore line up in construction order, ahead of the same last two entries. A
    // bar with fewer than two entries gets the menu at its end.
    const QList<QAction *> entries = bar->actions();
    if (entries.size() >= 2)
        bar->insertMenu(entries.at(entries.size() - 2), menu_);
    else
        bar->addMenu(menu_);
    // made[i] belongs to rows[i], so each control is registered under the same name as its action.
    for (int i = 0; i < count; ++i)
        frame->addControl(rows[i].name, new QInterfaceControlAction(made[i]));
    frame->addControl(treeName, new QInterfaceControlWidget(11, QInterfaceControlWidgetBase::noText, this,
                                                            SLOT(viewSelItem(QModelIndex))));
    // The tree view is created by the interface and fetched back here. The cast gives null for any
    // other widget, which is why setProject and tabChanged test tree before using it.
    tree = qobject_cast<QTreeView *>(frame->controlWidget(treeName, 0));
}

void QTextFileEditor::retranslate(QTranslationUnit *unit) {
    if (unit) unit->translateMenu(menu_, textId());
}

void QTextFileEditor::viewSelItem(QModelIndex index) {
    // While this editor is inactive the code editor may hold another editor's document, where the
    // outline's line would mean nothing.
    if (!active) return;
    QSyntaxHierarchy *outline = outlineOf(document());
    QTextEditor *edit = textEditor();
    if (!outline || !edit) return;
    edit->goToLine(outline->lineOf(index) - 1, 1);
    edit->setFocus(Qt::OtherFocusReason);
}

// The base class gets each move first, including those that are not stored below.
void QTextFileEditor::cursorChanged(QPoint pos) {
    QTextDocumentEditor::cursorChanged(pos);
    QSyntaxTextEditor *doc = document();
    QTextEditor *edit = textEditor();
    // Only the document the code editor shows has this position.
    if (showing || !doc || !edit || edit->document() != doc->document()) return;
    // The point carries the line in y and the column in x; the scroll value is not part of it and
    // is read from the editor.
    doc->viewPosition.line = pos.y();
    doc->viewPosition.column = pos.x();
    doc->viewPosition.scroll = edit->verticalScrollBar()->value();
}

// A cursor signal raised while setDocument runs would overwrite the stored position that is about
// to be restored, so showing makes cursorChanged skip it. It is a plain flag, not a counter: a
// nested call would clear it too early.
void QTextFileEditor::showDocument(QSyntaxTextEditor *document) {
    if (!workspace) return;
    showing = true;
    workspace->setDocument(document);
    showing = false;
}

QString QTextFileEditor::askOpenName(unsigned captionId, const QString &filter) {
    const QString start = project_ ? project_->lastPath(QStringLiteral("proj_path")) : QString();
    return askOpenFileName(mainWindow(), QInterface::uiText(captionId), start, filter);
}

QString QTextFileEditor::askSaveName(QProjectFileType kind) {
    const QString start = project_ ? project_->lastPath(QStringLiteral("proj_path")) : QString();
    // the definitions' own Save as is titled for them (the project's Save as saves the project)
    const QString caption = kind == QProjectFileType::DefFile ? tr("Save definitions") : QString();
    // The interface's own question for a kind of project file, where it has one.
    QInterface *frame = QInterface::instance();
    // The method is looked up by its exact normalized signature, so renaming it or changing a
    // parameter type in the interface silently switches to the plain file dialog below.
    if (frame && frame->metaObject()->indexOfMethod("saveFileName(QProjectFileType,QString,QString)") >= 0) {
        QString name;
        // The direct connection runs the call before invokeMethod returns, so name is already
        // filled in; if the call fails it stays empty, which callers treat as cancelled.
        QMetaObject::invokeMethod(frame, "saveFileName", Qt::DirectConnection, Q_RETURN_ARG(QString, name),
                                  Q_ARG(QProjectFileType, kind), Q_ARG(QString, start),
                                  Q_ARG(QString, caption));
        return name;
    }
    // An unknown kind also ends as an empty name. Otherwise the caption is the explicit one if
    // set, then the record's interface text, then the record's own translated caption.
    const QProjectFileKind *record = projectFileKind(kind);
    if (!record) return QString();
    return askSaveFileName(mainWindow(),
                           !caption.isEmpty()    ? caption
                           : record->captionText ? QInterface::uiText(record->captionText)
                                                 : tr(record->caption),
                           start, QLatin1String(record->filter));
}

bool QTextFileEditor::load(QSyntaxTextEditor *document, const QString &path) {
    // The code page is read from the settings on every load, so a changed default applies from the
    // next file opened.
    const int codePage = tarkoModel()->settings["default_codepage"].toInt();
    if (document->open(path, QProjectFile::OpenOptions{.codePage = codePage}, nullptr)) return true;
    // a file its code page cannot read says so itself
    if (!document->errorString().isEmpty()) return false;
    const QFileInfo info(path);
    // The order of the tests matters: isFile is also false for a missing file, so existence comes
    // first. The shift turns bytes into megabytes, so a limit of 67108864 bytes would read as 64
    // MB.
    const QString reason = !info.exists()   ? tr("the file does not exist")
                           : !info.isFile() ? tr("it is not a regular file")
                           : info.size() > MaxWholeFile
                               ? tr("it is larger than %1 MB").arg(MaxWholeFile >> 20)
                               : tr("the file cannot be read");
    promptCritical(QInterface::uiText(66), tr("Cannot open \"%1\": %2.").arg(path, reason));
    return false;
}

bool QTextFileEditor::write(QSyntaxTextEditor *document, const QString &path) {
    // The UTF-8 question comes up only when the project has definitions with a version other than
    // 0 and an interface to ask through; in other cases UTF-8 is not forced.
    bool utf8 = false;
    if (project_ && project_->definitions() && project_->definitions()->version() != 0)
        if (QInterface *frame = QInterface::instance()) utf8 = frame->askSaveAsUtf8({document});
    // The name has to be taken before the save, which may give the document the new one;
    // followNewName needs both to tell what changed.
    const QString oldPath = document->fileName();
    // a file the definition cannot name is written as a copy: the project keeps its own
    QInterface *frame = QInterface::instance();
    // Without an interface there is nothing to choose the mode, and the document takes the new
    // name.
    const QProjectFile::SaveMode mode =
        frame ? frame->saveAsMode(project_, document, path) : QProjectFile::SaveMode::NewName;
    if (document->save(QProjectFile::SaveOptions{.mode = mode, .path = path, .forceUtf8 = utf8}, nullptr)) {
        // the box says which file the project loads from now on
        if (frame) frame->followNewName(project_, document, oldPath, path);
        return true;
    }
    // a text its code page cannot write keeping the lines not edited says so itself
    if (!document->errorString().isEmpty()) return false;
    promptCritical(QInterface::uiText(206),
                   tr("Cannot write \"%1\"; the document keeps its changes.").arg(path));
    return false;
}

// Stores the directory and not the file, so /a/b/x.def leaves /a/b. askOpenName and askSaveName
// start from this value; without a project nothing is kept.
void QTextFileEditor::rememberFolder(const QString &path) {
    if (!project_) return;
    const QString folder = QFileInfo(path).absolutePath();
    QMap<QString, QString> paths;
    setPathValue(paths, QStringLiteral("proj_path"), folder);
    project_->setLastPath(QStringLiteral("proj_path"), folder);
}

// ---------------------------------------------------------------------------
// Definitions.

QDefinitionsEditor::QDefinitionsEditor() {
    // The four file commands have to come first, because build places the separator by position.
    // The count passed to build must match the number of rows.
    static const ActionRow rows[] = {
        {.name = "def_new", .textId = 65, .checkable = false, .slot = SLOT(clear()), .enabler = nullptr},
        {.name = "def_open", .textId = 66, .checkable = false, .slot = SLOT(open()), .enabler = nullptr},
        {.name = "def_save", .textId = 67, .checkable = false, .slot = SLOT(save()), .enabler = nullptr},
        {.name = "def_saveas", .textId = 68, .checkable = false, .slot = SLOT(saveAs()), .enabler = nullptr},
    };
    build(rows, 4, "def_tree");
}

QSyntaxTextEditor *QDefinitionsEditor::document() {
    return doc;
}

// Only the outline follows the project here; the code editor gets the document in activate. A null
// project leaves doc null and empties the tree.
void QDefinitionsEditor::setProject(QProject *project) {
    project_ = project;
    doc = project ? project->definitions() : nullptr;
    if (tree) tree->setModel(outlineOf(doc));
}

void QDefinitionsEditor::activate(bool current) {
    QTextFileEditor::activate(current);
    // With no project doc is null, and the workspace is given no document.
    if (current) showDocument(doc);
}

void QDefinitionsEditor::clear() {
    // The question precedes makeCurrent, so a refusal leaves the screen as it was.
    if (!doc || !doc->confirmDiscard()) return;
    makeCurrent();
    doc->clear();
}

void QDefinitionsEditor::open() {
    if (!doc || !doc->confirmDiscard()) return;
    const QString name = askOpenName(66, QLatin1String(projectFileKind(QProjectFileType::DefFile)->filter));
    if (name.isEmpty()) return;
    // The folder is stored before the load and so is remembered even if the file then cannot be
    // read.
    rememberFolder(name);
    makeCurrent();
    load(doc, name);
}

void QDefinitionsEditor::save() {
    if (!doc) return;
    makeCurrent();
    // Any false result from save() leads to the question for a name; cancelling that leaves the
    // document as it is.
    if (!doc->save()) saveAs();
}

void QDefinitionsEditor::saveAs() {
    if (!doc) return;
    const QString name = askSaveName(QProjectFileType::DefFile);
    if (name.isEmpty()) return;
    rememberFolder(name);
    makeCurrent();
    write(doc, name);
}

// ---------------------------------------------------------------------------
// Commands.

QCommandsEditor::QCommandsEditor() {
    static const ActionRow rows[] = {
        {.name = "cmd_new", .textId = 204, .checkable = false, .slot = SLOT(clear()), .enabler = nullptr},
        {.name = "cmd_open", .textId = 205, .checkable = false, .slot = SLOT(open()), .enabler = nullptr},
        {.name = "cmd_save", .textId = 206, .checkable = false, .slot = SLOT(save()), .enabler = nullptr},
        {.name = "cmd_saveas", .textId = 207, .checkable = false, .slot = SLOT(saveAs()), .enabler = nullptr},
    };
    build(rows, 4, "cmd_tree");
}

QSyntaxTextEditor *QCommandsEditor::document() {
    return doc;
}

// The organizer is looked up on each call and may be null, without an interface or when the
// registered editor is of another type, so callers have to check.
QOrganizerEditor *QCommandsEditor::organizer() const {
    QInterface *frame = QInterface::instance();
    return frame ? dynamic_cast<QOrganizerEditor *>(frame->extraEditor(QExtraEditorType::Organizer))
                 : nullptr;
}

void QCommandsEditor::setProject(QProject *project) {
    project_ = project;
    doc = project ? project->commands() : nullptr;
    if (tree) tree->setModel(outlineOf(doc));
}

void QCommandsEditor::activate(bool current) {
    QTextFileEditor::activate(current);
    if (!current) return;
    showDocument(doc);
    if (doc) {
        reconnect(doc->notifier(), &QProjectFileNotifier::changed, this, &QCommandsEditor::commandsChanged);
        // setProject can replace doc while the editor is active. connectedDoc keeps the document
        // that was actually connected, so deactivate disconnects that one; as a QPointer it turns
        // null if the document is deleted first.
        connectedDoc = doc;
    }
    if (QOrganizerEditor *org = organizer()) {
        reconnect(org, SIGNAL(object(bool)), this, SLOT(orgObject(bool)));
        reconnect(org, SIGNAL(itemClicked(int)), this, SLOT(definePos(int)));
    }
    // The setting decides only whether the organizer is shown; the connections above are made
    // either way.
    if (QInterface *frame = QInterface::instance())
        frame->switchExtraEditor(tarkoModel()->settings["show_organizer"].toBool()
                                     ? QExtraEditorType::Organizer
                                     : QExtraEditorType::None);
}

void QCommandsEditor::deactivate() {
    QTextFileEditor::deactivate();
    if (connectedDoc)
        disconnect(connectedDoc->notifier(), &QProjectFileNotifier::changed, this,
                   &QCommandsEditor::commandsChanged);
    connectedDoc = nullptr;
    if (QOrganizerEditor *org = organizer()) {
        disconnect(org, SIGNAL(object(bool)), this, SLOT(orgObject(bool)));
        disconnect(org, SIGNAL(itemClicked(int)), this, SLOT(definePos(int)));
    }
}

QOrganizableObject *QCommandsEditor::orgObject(bool palettes) {
    Q_UNUSED(palettes);
    return doc ? doc->organizer() : nullptr;
}

void QCommandsEditor::commandsChanged(QProjectFileChanges what) {
    // Changes that do not touch the command items leave the organizer alone.
    if (!(what & QProjectFileChange::Items)) return;
    if (QOrganizerEditor *org = organizer()) org->refreshEnabled();
}

void QCommandsEditor::definePos(int row) {
    QTextEditor *edit = textEditor();
    QCommand *command = doc ? doc->commandAt(row) : nullptr;
    if (!edit || !command) return;
    // startPosition is a character offset. findBlock turns it into the text block containing it,
    // whose number is the line counted from 0.
    edit->goToLine(doc->document()->findBlock(command->startPosition()).blockNumber(), 1);
    edit->setFocus(Qt::OtherFocusReason);
}

void QCommandsEditor::clear() {
    if (!doc || !doc->confirmDiscard()) return;
    makeCurrent();
    doc->clear();
}

void QCommandsEditor::open() {
    if (!doc || !doc->confirmDiscard()) return;
    const QString name = askOpenName(205, QLatin1String(projectFileKind(QProjectFileType::CmdFile)->filter));
    if (name.isEmpty()) return;
    makeCurrent();
    load(doc, name);
}

void QCommandsEditor::save() {
    if (!doc) return;
    makeCurrent();
    if (!doc->save()) saveAs();
}

void QCommandsEditor::saveAs() {
    if (!doc) return;
    const QString name = askSaveName(QProjectFileType::CmdFile);
    if (name.isEmpty()) return;
    makeCurrent();
    write(doc, name);
}

// ---------------------------------------------------------------------------
// States.

// New state files are numbered for the whole run, across projects.
static int statesCounter = 0;

// The record becomes a child of the project, which owns and deletes it. Later calls find the same
// record, so each project keeps its own selected tab when projects are switched.
QStatesEditorData *QStatesEditorData::of(QProject *project) {
    if (!project) return nullptr;
    auto *data = project->findChild<QStatesEditorData *>(QString(), Qt::FindDirectChildrenOnly);
    if (!data) {
        data = new QStatesEditorData;
        data->setParent(project);
    }
    return data;
}

QStatesEditor::QStatesEditor() {
    // The five rows after the file commands follow the enabled signal, which updateEnabled emits
    // on activation and after a state is added or closed.
    static const ActionRow rows[] = {
        {.name = "st_new", .textId = 209, .checkable = false, .slot = SLOT(clear()), .enabler = nullptr},
        {.name = "st_open", .textId = 210, .checkable = false, .slot = SLOT(open()), .enabler = nullptr},
        {.name = "st_save", .textId = 211, .checkable = false, .slot = SLOT(save()), .enabler = nullptr},
        {.name = "st_saveas", .textId = 212, .checkable = false, .slot = SLOT(saveAs()), .enabler = nullptr},
        {.name = "st_var_list",
         .textId = 213,
         .checkable = true,
         .slot = SLOT(varList(bool)),
         .enabler = SIGNAL(enabled(bool))},
        {.name = "st_var_log",
         .textId = 214,
         .checkable = false,
         .slot = SLOT(varLog()),
         .enabler = SIGNAL(enabled(bool))},
        {.name = "st_palfx",
         .textId = 215,
         .checkable = false,
         .slot = SLOT(palFXEditor()),
         .enabler = SIGNAL(enabled(bool))},
        {.name = "st_offset",
         .textId = 216,
         .checkable = false,
         .slot = SLOT(offsetViewer()),
         .enabler = SIGNAL(enabled(bool))},
        {.name = "st_throw",
         .textId = 217,
         .checkable = false,
         .slot = SLOT(throwCreator()),
         .enabler = SIGNAL(enabled(bool))},
    };
    build(rows, 9, "st_tree");
}

int QStatesEditor::newCount() {
    return statesCounter;
}

// Takes just the project and its record; activate fills the tabs. The record is null without a
// project, hence the checks of data elsewhere.
void QStatesEditor::setProject(QProject *project) {
    project_ = project;
    data = QStatesEditorData::of(project);
}

void QStatesEditor::updateEnabled() {
    const bool any = project_ && project_->statesCount() > 0;
    emit enabled(any);
    // The tab bar belongs to the states editor only while it is the one shown.
    if (QTabBar *tabs = workspace ? workspace->tabBar() : nullptr)
        if (active) tabs->setVisible(any);
    QInterface *frame = QInterface::instance();
    // The code editor is shared, so its read-only state is touched only while the states editor is
    // the interface's current one. With no state file there is no document to type into.
    if (frame && frame->currentEditorType() == type())
        if (QTextEditor *edit = textEditor()) edit->setReadOnly(!any);
}

void QStatesEditor::connectTabs(bool on) {
    QTabBar *tabs = workspace ? workspace->tabBar() : nullptr;
    QTextEditor *edit = textEditor();
    if (!tabs || !edit) return;
    struct Wire {
        QObject *sender;
        const char *signal;
        const char *slot;
    };
    // String-based signals let senders of different classes share one table, so the same five
    // connections are made and broken together.
    const Wire wires[] = {
        {.sender = tabs, .signal = SIGNAL(currentChanged(int)), .slot = SLOT(tabChanged(int))},
        {.sender = tabs, .signal = SIGNAL(tabMoved(int, int)), .slot = SLOT(tabMoved(int, int))},
        {.sender = tabs, .signal = SIGNAL(tabCloseRequested(int)), .slot = SLOT(tabClosed(int))},
        {.sender = workspace, .signal = SIGNAL(modified()), .slot = SLOT(textChanged())},
        {.sender = edit, .signal = SIGNAL(textChanged()), .slot = SLOT(textChanged())},
    };
    for (const Wire &w : wires) {
        if (on)
            reconnect(w.sender, w.signal, this, w.slot);
        else
            disconnect(w.sender, w.signal, this, w.slot);
    }
}

static QString tabText(QSyntaxTextEditor *document) {
    return document->documentTitle() + (document->document()->isModified() ? QStringLiteral("*") : QString());
}

void QStatesEditor::activate(bool current) {
    QTextFileEditor::activate(current);
    updateEnabled();
    if (!current || !project_) return;
    QTabBar *tabs = workspace ? workspace->tabBar() : nullptr;
    if (!tabs) {
        // Without tabs the selected state file is still shown.
        tabChanged(data ? data->selectedTab : 0);
        return;
    }
    // The bar is refilled with its signals disconnected. Otherwise, with tab 2 recorded, adding
    // the first tab would emit currentChanged(0), and tabChanged would overwrite the record with 0
    // before it is read below.
    connectTabs(false);
    while (tabs->count() > 0)
        tabs->removeTab(0);
    for (int i = 0; i < project_->statesCount(); ++i)
        tabs->addTab(tabText(project_->states(i)));
    connectTabs(true);
    // A record left pointing past the last tab selects the first.
    int selected = data ? data->selectedTab : 0;
    if (selected < 0 || selected >= tabs->count()) selected = 0;
    tabs->setCurrentIndex(selected);
    // After refilling, the bar already stands at 0, so setCurrentIndex(0) emits nothing and
    // tabChanged is called by hand. For tab 2 the signal does it. With no states this call just
    // empties the tree.
    if (selected == 0) tabChanged(0);
}

bool QStatesEditor::isModified() {
    QSyntaxTextEditor *selected = current;
    if (!selected && project_ && project_->statesCount() > 0) {
        const int tab = data ? data->selectedTab : 0;
        // While inactive, current is null, so the recorded tab stands in for it, falling back to
        // the first state when it is out of range.
        selected = project_->states(tab >= 0 && tab < project_->statesCount() ? tab : 0);
    }
    return selected && selected->isModified();
}

// current is a plain pointer, so this has to run before the document it points to is removed from
// the project.
void QStatesEditor::dropCurrent() {
    if (current)
        disconnect(current->notifier(), &QProjectFileNotifier::changed, this,
                   &QStatesEditor::documentChanged);
    current = nullptr;
}

void QStatesEditor::deactivate() {
    dropCurrent();
    // Disconnecting comes before the tabs are emptied; otherwise each change of the current tab
    // would run tabChanged and overwrite the recorded selection.
    connectTabs(false);
    if (QTabBar *tabs = workspace ? workspace->tabBar() : nullptr) {
        tabs->hide();
        while (tabs->count() > 0)
            tabs->removeTab(0);
    }
    QTextFileEditor::deactivate();
    // The next editor uses the same code editor, so the read-only state set for a project without
    // states must not stay behind.
    if (QTextEditor *edit = textEditor()) edit->setReadOnly(false);
}

void QStatesEditor::tabChanged(int index) {
    dropCurrent();
    // QTabBar reports -1 once its last tab is gone. Such an index empties the tree and leaves the
    // recorded tab unchanged.
    if (!project_ || index < 0 || index >= project_->statesCount()) {
        if (tree) tree->setModel(nullptr);
        return;
    }
    if (data) data->selectedTab = index;
    current = project_->states(index);
    QSyntaxHierarchy *outline = outlineOf(current);
    // The view mode is applied each time a tab is selected, because varList sets it only on the
    // outline shown at that moment.
    if (outline) outline->setMode(varView ? 1 : 0);
    if (tree) tree->setModel(outline);
    showDocument(current);
    reconnect(current->notifier(), &QProjectFileNotifier::changed, this, &QStatesEditor::documentChanged);
}

void QStatesEditor::tabMoved(int from, int to) {
    if (!project_) return;
    // The bar has already moved the tab, and the project's list repeats the move to stay aligned.
    // Moving 0 to 2 in A B C gives B C A; if A was selected, the record becomes 2 while the shown
    // document stays the same.
    project_->moveState(from, to);
    QTabBar *tabs = workspace ? workspace->tabBar() : nullptr;
    if (tabs && data) data->selectedTab = tabs->currentIndex();
}

void QStatesEditor::tabClosed(int index) {
    QTabBar *tabs = workspace ? workspace->tabBar() : nullptr;
    QSyntaxTextEditor *doc = project_ ? project_->states(index) : nullptr;
    if (!tabs || !doc || !doc->confirmDiscard()) return;
    // The document is released here and by the code editor before removeState, so neither still
    // refers to it when it leaves the project.
    dropCurrent();
    if (QTextEditor *edit = textEditor()) edit->setDocument(nullptr);
    project_->removeState(index);
    // The tab that is selected afterwards is shown once, below.
    const bool blocked = tabs->blockSignals(true);
    tabs->removeTab(index);
    tabs->blockSignals(blocked);
    // Needed even if another tab was closed, since the code editor was emptied above. Closing A in
    // A B C with C selected moves C from index 2 to 1, and this shows it again and records 1.
    // After the last tab the index is -1.
    tabChanged(tabs->currentIndex());
    updateEnabled();
}

void QStatesEditor::refreshTabText() {
    QTabBar *tabs = workspace ? workspace->tabBar() : nullptr;
    if (current && tabs && tabs->currentIndex() >= 0)
        tabs->setTabText(tabs->currentIndex(), tabText(current));
}

void QStatesEditor::textChanged() {
    refreshTabText();
}

void QStatesEditor::varList(bool on) {
    varView = on;
    if (QSyntaxHierarchy *outline = outlineOf(current)) outline->setMode(on ? 1 : 0);
}

void QStatesEditor::navigateTo(int fileIndex, int index, int line) {
    // Selecting the tab first makes its document current through tabChanged, so the base class
    // then moves within the right file.
    if (QTabBar *tabs = workspace ? workspace->tabBar() : nullptr) tabs->setCurrentIndex(fileIndex);
    QTextFileEditor::navigateTo(fileIndex, index, line);
}

void QStatesEditor::replace(QString source, QString dest, QMap<QQuickFindOption, bool> options, bool all) {
    QTextFileEditor::replace(source, dest, options, all);
    if (all) refreshTabText();
}

void QStatesEditor::clear() {
    if (!project_) return;
    makeCurrent();
    // New adds a state file instead of emptying one. Numbers are not reused: after States 1 and
    // States 2, closing one still makes the next States 3.
    const QString name = tr("States %1").arg(++statesCounter);
    // The state has to be in the project before its tab appears, because tabChanged rejects an
    // index not below statesCount.
    project_->addState(name);
    if (QTabBar *tabs = workspace ? workspace->tabBar() : nullptr) {
        tabs->addTab(name);
        tabs->setCurrentIndex(tabs->count() - 1);
    } else if (active) {
        tabChanged(project_->statesCount() - 1);
    }
    updateEnabled();
}

void QStatesEditor::open() {
    if (!project_) return;
    const QString filter = QInterface::uiText(337) + QStringLiteral(" (*.cns *.st *.txt *.lua);;") +
                           QLatin1String(projectFileKind(QProjectFileType::StateFile)->filter);
    const QString name = askOpenName(210, filter);
    if (name.isEmpty()) return;
    makeCurrent();
    // The file is loaded into a state already added to the project, which a failed load takes out
    // again as the last one. The tab is made only after a successful load, so its text shows the
    // loaded title.
    QSyntaxTextEditor *doc = project_->addState(QString());
    // A file that cannot be read leaves no nameless state behind.
    if (!load(doc, name)) {
        project_->removeState(project_->statesCount() - 1);
        return;
    }
    if (QTabBar *tabs = workspace ? workspace->tabBar() : nullptr) {
        tabs->addTab(tabText(doc));
        tabs->setCurrentIndex(tabs->count() - 1);
    } else if (active) {
        tabChanged(project_->statesCount() - 1);
    }
    updateEnabled();
}

void QStatesEditor::save() {
    if (!current) return;
    makeCurrent();
    if (!current->save()) saveAs();
}

void QStatesEditor::saveAs() {
    if (!current) return;
    const QString start = project_ ? project_->lastPath(QStringLiteral("proj_path")) : QString();
    const QString name = askSaveFileName(mainWindow(), QInterface::uiText(211), start,
                                         QLatin1String(projectFileKind(QProjectFileType::StateFile)->filter));
    if (name.isEmpty()) return;
    makeCurrent();
    write(current, name);
    // The tab's text comes from the document's title, which may differ under the new name, and
    // from its modified mark.
    refreshTabText();
}

#include "moc_qtextdocumenteditors.cpp"
