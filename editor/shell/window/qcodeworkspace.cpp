/*
 * Shows one text document at a time in a code editor, with a snippet and problem bar above it and
 * a list of state-controller templates beside it. The constructor builds the page and its actions
 * and puts the Code menu and the bar switches into the main window's menus. setDocument binds the
 * editor and the problem list to a document, while activate and deactivate decide whether its
 * changes are followed and which bars show. Commands that change the text first ask editable(),
 * and applyConfig carries new options to the documents of every open project.
 */
#include "editor/shell/window/qcodeworkspace.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/frame/encdlg.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/editors/text/qsctrlmanager.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/linecomments.h"
#include "editor/widgets/qinterfacecontrol.h"
#include "editor/widgets/qsnippetmanager.h"
#include "editor/widgets/qtexteditor.h"
#include "editor/widgets/snipdlg.h"
#include "editor/widgets/texteditoroptions.h"

namespace {

// Null without an interface; the dialogs given it then simply have no parent.
QWidget *mainWindow() {
    QInterface *frame = QInterface::instance();
    return frame ? frame->window() : nullptr;
}

// A question with Yes and No, Yes preselected: true for Yes.
bool askYesFirst(const QString &title, const QString &text) {
    // Any answer other than Yes counts as a refusal.
    return QUserPrompt::current()->ask(QUserPrompt::Question, title, text, QUserPrompt::Yes | QUserPrompt::No,
                                       QUserPrompt::Yes) == QUserPrompt::Yes;
}

// The layout has no parent yet; it gets one when it is added to the page's row.
QVBoxLayout *column() {
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// Works with or without an interface: without one the actions are plain children of this object
// and nothing is added to the window's menus.
QCodeWorkspace::QCodeWorkspace(QWidget *central) {
    active = false;
    QInterface *frame = QInterface::instance();
    QActionManager *actions = frame ? frame->actions() : nullptr;
    // Makes each command in one way for both cases. The interface's action manager creates it when
    // there is one, and can then find it by name.
    auto make = [&](const QList<int> &contexts, const char *name, unsigned textId, bool checkable,
                    const char *slot) -> QAction * {
        if (actions) return actions->createAction(contexts, name, textId, checkable, this, slot);
        // Without an interface the action still runs its command.
        auto *a = new QAction(this);
        a->setCheckable(checkable);
        // A checkable action reports toggled, which also fires when code changes the state; a
        // plain one reports triggered, which needs a user's click or an explicit trigger.
        connect(a, checkable ? SIGNAL(toggled(bool)) : SIGNAL(triggered()), this, slot);
        return a;
    };
    // Both switches lead to the same slot, since the visibility of the two bars is worked out
    // together in showBars.
    listAction = make({7}, "view_sctrl_list", 25, true, SLOT(showSctrlListTextBar(bool)));
    barAction = make({7}, "view_text_bar", 26, true, SLOT(showSctrlListTextBar(bool)));

    page = new QWidget(central);
    page->setObjectName(QStringLiteral("textWorkspace"));
    textBar_ = new QToolBar(page);
    textBar_->setObjectName(QStringLiteral("textBar"));
    snippets = new QComboBox;
    snippets->setObjectName(QStringLiteral("snippets"));
    textBar_->addWidget(snippets);
    textBar_->addAction(make({7}, "code_snippet_insert", 334, false, SLOT(snipInsert())));
    snippetNewAction = make({7}, "code_snippet_new", 335, false, SLOT(snipNew()));
    snippetEditAction = make({7}, "code_snippet_edit", 336, false, SLOT(snipEdit()));
    textBar_->addAction(snippetNewAction);
    textBar_->addAction(snippetEditAction);
    problems = new QComboBox;
    problems->setObjectName(QStringLiteral("problems"));
    noProblems = new QStandardItemModel(this);
    textBar_->addWidget(problems);

    snippets->setToolTip(tr("Code snippets"));
    snippets->setMinimumWidth(200);
    if (snippetManager) snippets->setModel(snippetManager);
    // The signal activated comes from a user's choice alone, so filling the box or changing its
    // index in code inserts no snippet.
    connect(snippets, SIGNAL(activated(int)), this, SLOT(snipActivated(int)));
    problems->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long message does not widen the window.
    problems->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    problems->setMinimumContentsLength(6);
    connect(problems, SIGNAL(activated(int)), this, SLOT(errorActivated(int)));

    tabs = new QTabBar(page);
    tabs->setObjectName(QStringLiteral("textTabs"));
    tabs->setExpanding(false);
    tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tabs->setMovable(true);
    tabs->setTabsClosable(true);
    tabs->hide();

    editor = new QTextEditor(page);
    editor->setObjectName(QStringLiteral("codeEditor"));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Makes the editor send customContextMenuRequested instead of opening its own menu, so that
    // showContextMenu can add the Code menu.
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    editor->loadCompletion(QInterface::programFolder() + QStringLiteral("/completer.xml"));
    connect(editor, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(showContextMenu(QPoint)));

    templateBar_ = new QToolBar(page);
    templateBar_->setObjectName(QStringLiteral("templateBar"));
    templateBar_->setFloatable(false);
    templateBar_->hide();
    templateBar_->addAction(make({4}, "st_sctrl_new", 218, false, SLOT(sCtrlNew())));
    QAction *editTemplate = make({4}, "st_sctrl_edit", 219, false, SLOT(sCtrlEdit()));
    QAction *deleteTemplate = make({4}, "st_sctrl_delete", 220, false, SLOT(sCtrlDel()));
    templateBar_->addAction(editTemplate);
    templateBar_->addAction(deleteTemplate);

    templates = new QListView(page);
    templates->setObjectName(QStringLiteral("templates"));
    // Equal limits fix the list at 125 pixels, and the editor gets the rest of the row.
    templates->setMinimumWidth(125);
    templates->setMaximumWidth(125);
    templates->setModel(QSCtrlManager::instance());
    // Holds the template commands and the chosen template; the slots further down just pass their
    // calls on to it.
    templateCommands = new QSCtrlCommands(QSCtrlManager::instance(), mainWindow(), this);
    templateCommands->editorOptions = applyTextEditorOptions;
    // Edit and Delete act on the template clicked: none at first
    for (QAction *onChosen : {editTemplate, deleteTemplate}) {
        onChosen->setEnabled(false);
        connect(templateCommands, &QSCtrlCommands::chosen, onChosen, &QAction::setEnabled);
    }
    connect(templates, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(insertSCtrl(QModelIndex)));
    connect(templates, SIGNAL(clicked(QModelIndex)), this, SLOT(selectSCtrl(QModelIndex)));

    QVBoxLayout *text = column();
    text->addWidget(tabs);
    text->addWidget(textBar_);
    text->addWidget(editor);
    QVBoxLayout *side = column();
    side->addWidget(templateBar_);
    side->addWidget(templates);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(text);
    row->addLayout(side);

    // Has no parent, because it is shown both in the Edit menu and in the editor's context menu;
    // the destructor deletes it.
    codeMenu_ = new QMenu;
    codeMenu_->setObjectName(QStringLiteral("codeMenu"));
    // The first five entries are the moves through the text; the sixth, which changes it, goes
    // below the separator, so the order of this array matters.
    QAction *codeActions[6] = {
        make({0, 3, 4}, "txt_goto", 58, false, SLOT(goToLine())),
        make({0, 3, 4}, "txt_prev_error", 59, false, SLOT(prevError())),
        make({0, 3, 4}, "txt_next_error", 60, false, SLOT(nextError())),
        make({0, 3, 4}, "txt_prev_deprecation", 61, false, SLOT(prevDepr())),
        make({0, 3, 4}, "txt_next_deprecation", 62, false, SLOT(nextDepr())),
        make({0, 3, 4}, "txt_comment", 63, false, SLOT(comment())),
    };
    for (int i = 0; i < 5; ++i)
        codeMenu_->addAction(codeActions[i]);
    codeMenu_->addSeparator();
    codeMenu_->addAction(codeActions[5]);

    if (frame) {
        // The menus are found by position: index 1 is Edit and index 2 is View, as the main
        // window's form adds them. With fewer menus the entries are left out.
        const QList<QAction *> menus = frame->window()->menuBar()->actions();
        if (QMenu *edit = menus.size() > 1 ? menus.at(1)->menu() : nullptr) {
            edit->addSeparator();
            edit->addMenu(codeMenu_);
        }
        if (QMenu *view = menus.size() > 2 ? menus.at(2)->menu() : nullptr) {
            view->addSeparator();
            view->addAction(listAction);
            view->addAction(barAction);
        }
        // These names must match those given to make() above, because each action is looked up by
        // name to build its control.
        static const char *const controls[8] = {
            "view_sctrl_list",      "view_text_bar",        "txt_goto",   "txt_next_error", "txt_prev_error",
            "txt_next_deprecation", "txt_prev_deprecation", "txt_comment"};
        for (const char *name : controls)
            frame->addControl(name, new QInterfaceControlAction(actions->findAction(name)));
    }

    QMap<QString, QVariant> &settings = tarkoModel()->settings;
    // Settings that were never stored read as false, which leaves the switch off.
    listAction->setChecked(settings["show_sctrl_list"].toBool());
    barAction->setChecked(settings["show_text_bar"].toBool());
    // Until the page is current the bars follow their actions alone.
    showBars(true);
}

// Puts the state of the switches back into the shared settings. They reach the file when the main
// window saves the configuration, so this object has to be destroyed before that.
QCodeWorkspace::~QCodeWorkspace() {
    QMap<QString, QVariant> &settings = tarkoModel()->settings;
    if (listAction) settings["show_sctrl_list"] = listAction->isChecked();
    if (barAction) settings["show_text_bar"] = barAction->isChecked();
    // Menus that list it do not own it, and deleting it also removes its entry from them.
    delete codeMenu_;
    // A page never put into the window is still ours.
    if (page && !page->parent()) delete page;
}

// ---------------------------------------------------------------------------
// Showing.

void QCodeWorkspace::showBars(bool anyEditor) {
    // Shows the tab bar, the text bar and the template list by their conditions. With `anyEditor`
    // true the kind of the current editor does not count and the switches decide alone.
    tabs->setVisible(tabs->count() > 0);
    textBar_->setVisible(barAction && barAction->isChecked());
    bool list = listAction && listAction->isChecked();
    if (!anyEditor) {
        QInterface *frame = QInterface::instance();
        // Without a current editor the list is hidden. With the switch on, it still shows just for
        // an editor whose flags ask for the state-controller list.
        QInterfaceEditor *current = frame ? frame->editor(frame->currentEditorType()) : nullptr;
        list = list && current && (current->panelFlags() & QInterfaceEditor::StateControllerList);
    }
    templateBar_->setVisible(list);
    templates->setVisible(list);
}

// The base class goes first, and then the bars are set for the editor that is current now.
void QCodeWorkspace::activate() {
    QTextWorkspace::activate();
    showBars(false);
    // setDocument links the same signal while the workspace is active. With two plain links one
    // edit would report modified twice.
    if (shown)
        reconnect(shown->notifier(), &QProjectFileNotifier::changed, this, &QCodeWorkspace::documentChanged);
}

// The reverse of activate: changes made while another workspace is current are not reported from
// here, and the bars go back to following their switches.
void QCodeWorkspace::deactivate() {
    QTextWorkspace::deactivate();
    if (shown)
        disconnect(shown->notifier(), &QProjectFileNotifier::changed, this, &QCodeWorkspace::documentChanged);
    showBars(true);
}

void QCodeWorkspace::documentChanged(QProjectFileChanges what) {
    // Changes of other kinds, without the Contents flag, leave the modified state and the editor's
    // name alone.
    if (!(what & QProjectFileChange::Contents)) return;
    emit modified();
    if (QInterface *frame = QInterface::instance()) frame->updateEditorName();
}

// The passed value is ignored, as showBars reads both switches itself; switching to the current
// editor again makes the interface refresh what is shown.
void QCodeWorkspace::showSctrlListTextBar(bool) {
    if (QInterface *frame = QInterface::instance()) frame->switchEditor(frame->currentEditorType());
}

void QCodeWorkspace::retranslate(QTranslationUnit *unit) {
    // Without a translation unit the menu keeps its present texts.
    if (unit) unit->translateMenu(codeMenu_, 57);
}

void QCodeWorkspace::setDocument(QSyntaxTextEditor *document) {
    // the shown document's changes are followed while the workspace is current
    if (shown)
        disconnect(shown->notifier(), &QProjectFileNotifier::changed, this, &QCodeWorkspace::documentChanged);
    shown = document;
    if (shown && active)
        reconnect(shown->notifier(), &QProjectFileNotifier::changed, this, &QCodeWorkspace::documentChanged);
    // The cast is needed because the two branches have different model types.
    problems->setModel(document ? static_cast<QAbstractItemModel *>(&document->messages) : noProblems);
    editor->setReadOnly(!document);
    editor->setDocument(document ? document->document() : nullptr);
    if (!document) return;
    // Puts the cursor and scroll position back where the document keeps them. This must follow the
    // editor's setDocument, because a line and column mean something just within the text being
    // shown.
    EditPosition position;
    position.line = document->viewPosition.line;
    position.column = document->viewPosition.column;
    position.scroll = document->viewPosition.scroll;
    editor->setEditPosition(position);
}

// True when a document is shown, the editor accepts changes and it really holds that document's
// text. The text commands test this first, so they do nothing in an empty view.
bool QCodeWorkspace::editable() const {
    return shown && !editor->isReadOnly() && editor->document() == shown->document();
}

// ---------------------------------------------------------------------------
// The Code menu.

void QCodeWorkspace::findNext(int kind) {
    // Goes forward from the cursor to a problem of this kind, first in the rest of the line and
    // then line by line. It stops at the end of the text and does not start over at the top.
    if (!editable()) return;
    QTextCursor cursor = editor->textCursor();
    QTextBlock block = cursor.block();
    // Starting one past the cursor keeps a problem at the cursor from being found again: at column
    // 4 the search begins at 5. Later lines are searched from 0.
    if (!findNextProblem(kind, block, cursor.positionInBlock() + 1, cursor))
        for (block = block.next(); block.isValid(); block = block.next())
            if (findNextProblem(kind, block, 0, cursor)) break;
    editor->jumpTo(cursor, 0);
}

void QCodeWorkspace::findPrevious(int kind) {
    // The mirror of findNext, going back to the first line without wrapping round.
    if (!editable()) return;
    QTextCursor cursor = editor->textCursor();
    QTextBlock block = cursor.block();
    // The cursor's own line is searched back from the cursor, earlier lines from their end. The
    // length of a block includes its separator, so a line of 10 characters is searched from 11.
    if (!findPreviousProblem(kind, block, cursor.positionInBlock(), cursor))
        for (block = block.previous(); block.isValid(); block = block.previous())
            if (findPreviousProblem(kind, block, block.length(), cursor)) break;
    editor->jumpTo(cursor, 0);
}

void QCodeWorkspace::nextError() {
    findNext(QTextProblem::Error);
}

void QCodeWorkspace::prevError() {
    findPrevious(QTextProblem::Error);
}

// Deprecations are stored as problems of the kind Warning, so these two commands stop at every
// warning.
void QCodeWorkspace::nextDepr() {
    findNext(QTextProblem::Warning);
}

void QCodeWorkspace::prevDepr() {
    findPrevious(QTextProblem::Warning);
}

// The dialog counts lines from 1 and the editor from 0, hence the added and subtracted ones.
void QCodeWorkspace::goToLine() {
    if (!editable()) return;
    GtoToDlg dialog(page ? page->parentWidget() : nullptr, editor->textCursor().blockNumber() + 1);
    if (dialog.exec() != QDialog::Accepted) return;
    const int n = dialog.value();
    int line = n - 1;
    const int count = editor->document()->blockCount();
    // In a text of 100 lines, entering 120 asks first; Yes goes to index 99, the last line, and No
    // leaves the cursor where it was.
    if (n > count) {
        if (!askYesFirst(QInterface::uiText(58), tr("Invalid line! Do you want go to the last line?")))
            return;
        line = count - 1;
    }
    editor->goToLine(line, 1);
}

// Jumps to the place of the problem picked in the box.
void QCodeWorkspace::errorActivated(int row) {
    auto *list = qobject_cast<QMessages *>(problems->model());
    if (!list || !shown || row < 0 || row >= list->rowCount()) return;
    const QMessage message = list->message(row);
    const QTextBlock block = editor->document()->findBlockByNumber(message.line);
    // The text may have lost lines since the message was made, so its line need not exist any
    // more.
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    // Keeps the cursor within the line: for "abc" the block length is 4, so a position of 9
    // becomes 3, just after the last character.
    cursor.setPosition(block.position() + qBound(0, int(message.position), block.length() - 1));
    editor->jumpTo(cursor, 2);
    editor->setFocus(Qt::OtherFocusReason);
}

void QCodeWorkspace::comment() {
    if (!editable()) return;
    // The returned cursor is set back into the editor, so the selection follows the changed text.
    editor->setTextCursor(toggleLineComments(editor->textCursor()));
}

void QCodeWorkspace::showContextMenu(QPoint pos) {
    // The editor makes a new menu for each call and leaves it to the caller. exec returns after
    // the menu has closed, so it can be deleted then, and the Code menu inside it survives because
    // addMenu does not take ownership.
    QMenu *menu = editor->createStandardContextMenu();
    menu->addSeparator();
    menu->addMenu(codeMenu_);
    menu->exec(editor->mapToGlobal(pos));
    delete menu;
}

// ---------------------------------------------------------------------------
// Snippets.

void QCodeWorkspace::snipActivated(int index) {
    if (!snippetManager || !editable()) return;
    insertSnippetCode(editor, snippetManager->snippetCode(index));
}

// Inserts the snippet already showing in the box, for which the user need not open the list again.
void QCodeWorkspace::snipInsert() {
    snipActivated(snippets->currentIndex());
}

void QCodeWorkspace::snipNew() {
    // The selected text is passed along as the start of the new snippet.
    newCodeSnippet(page ? page->parentWidget() : nullptr, editor->textCursor().selectedText());
}

void QCodeWorkspace::snipEdit() {
    // With no snippets there is nothing to edit, and the box has no valid current row.
    if (snippetManager && snippetManager->count() > 0)
        editCodeSnippet(page ? page->parentWidget() : nullptr, snippets->currentIndex());
}

// ---------------------------------------------------------------------------
// State-controller templates.

void QCodeWorkspace::selectSCtrl(QModelIndex index) {
    // A click just chooses the template, which enables Edit and Delete through the signal chosen;
    // a double click inserts it.
    templateCommands->select(index);
}

void QCodeWorkspace::insertSCtrl(QModelIndex index) {
    if (editable()) templateCommands->insert(index, editor);
}

// This command and the two after it change the list of templates and not the text, so they work
// without an editable document.
void QCodeWorkspace::sCtrlNew() {
    templateCommands->newTemplate();
}

void QCodeWorkspace::sCtrlEdit() {
    templateCommands->editSelected();
}

void QCodeWorkspace::sCtrlDel() {
    templateCommands->deleteSelected();
}

// ---------------------------------------------------------------------------
// Options and the code page.

void QCodeWorkspace::applyConfig() {
    // Brings the options into effect in two stages: first the editor and the shared text formats,
    // then the open documents, which are highlighted again from those formats.
    const int dpi = QApplication::desktop()->physicalDpiX();
    // Scales the 16-pixel icons with the screen's resolution: 96 dpi gives 16, 120 gives 20 and
    // 144 gives 24. Multiplying before the integer division keeps the steps between.
    const int size = 16 * dpi / 96;
    textBar_->setIconSize(QSize(size, size));
    applyTextEditorOptions(editor);

    QMap<QString, QVariant> &settings = tarkoModel()->settings;
    QFont font(settings["font_name"].toString(), settings["font_size"].toInt());
    font.setFixedPitch(true);
    QTextFormatSet *formats = textFormatSet();
    formats->setFont(font, false);
    QMap<QString, QColorsetColor> none;
    QColorsetManager *sets = QColorsetManager::instance();
    // Without a colour set manager an empty map is applied.
    formats->applyColorset(sets ? sets->colors : none);

    QInterface *frame = QInterface::instance();
    const int count = frame ? frame->projectCount() : 0;
    // With no project open the formats are already up to date, and no progress box appears.
    if (count == 0) return;
    QProgress progress(mainWindow(), tr("Applying new options..."), frame->taskbarButton());
    progress.setLimits(0, uint(count));
    progress.setValue(0);
    // Accepts null, so the calls below can pass on any document a project does not have.
    auto refresh = [&font](QSyntaxTextEditor *document) {
        if (!document) return;
        document->document()->setDefaultFont(font);
        if (QSyntaxProcessor *processor = document->processor()) processor->rehighlight();
    };
    for (int i = 0; i < count; ++i) {
        QProject *project = frame->project(i);
        if (!project) continue;
        refresh(project->definitions());
        refresh(project->commands());
        // The animations keep their text in a document of their own, which has to be fetched from
        // them when they exist.
        refresh(project->animations() ? project->animations()->document() : nullptr);
        for (int s = 0; s < project->statesCount(); ++s)
            refresh(project->states(s));
        progress.setValue(i);
    }
}

// Changes the code page of the text in the editor, either by reading its file again or by noting
// the new page for the document.
void QCodeWorkspace::statusClicked() {
    QSyntaxTextEditorData *data = QSyntaxTextEditorData::of(editor->document());
    if (!data || !data->editor) return;
    QSyntaxTextEditor *document = data->editor;
    EncDlg dialog(mainWindow(), uint(data->codePage));
    if (dialog.exec() != QDialog::Accepted) return;
    const int codePage = dialog.codePage();
    const QString path = document->fileName();
    // The tests run from left to right and stop at the first that fails, so the questions come up
    // just for a document whose file exists, and the one about unsaved changes after the user has
    // agreed to reload.
    if (!path.isEmpty() && QFileInfo(path).isFile() &&
        askYesFirst(tr("Reload"), tr("Do you want to reload the file using the specified encoding?")) &&
        // reading the file again replaces the text: unsaved changes go only when the user agrees
        document->confirmDiscard()) {
        document->reload(codePage, nullptr);
        return;
    }
    // Reached for a text without a file and also after a refusal of either question: the text
    // stays as it is and just the code page recorded for it changes.
    data->codePage = codePage;
}

#include "moc_qcodeworkspace.cpp"
