/*
 * Connects the organizer's list and move actions to the object the current editor supplies.
 * Activation asks for that object through the object() signal and makes it the list's model; a
 * move command then turns the selected rows into a plan, applies it and emits changed(). The
 * palette switch decides which object is asked for and is passed along with changed(). The object
 * is held by a QPointer, which turns null when the object is destroyed, so each command tests it
 * first.
 */
#include "editor/editors/common/qorganizereditor.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QToolButton>

#include "editor/frame/qinterface.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"

QOrganizerEditor::QOrganizerEditor() {
    QInterface *frame = QInterface::instance();
    // Without a frame, view and palettes stay null, which is why the other methods test them.
    if (!frame) return;
    QActionManager *actions = frame->actions();
    palettes = actions->createAction({actionContextOf(QProjectFileType::SffFile)}, "org_palette", 116, true,
                                     this, SLOT(palToggled(bool)));
    struct Row {
        const char *name;
        unsigned textId;
        const char *slot;
    };
    static const Row rows[] = {
        {.name = "org_up", .textId = 246, .slot = SLOT(moveUp())},
        {.name = "org_down", .textId = 247, .slot = SLOT(moveDown())},
        {.name = "org_up_10", .textId = 248, .slot = SLOT(moveUp10())},
        {.name = "org_down_10", .textId = 249, .slot = SLOT(moveDown10())},
        {.name = "org_top", .textId = 250, .slot = SLOT(moveTop())},
        {.name = "org_bottom", .textId = 251, .slot = SLOT(moveBottom())},
        {.name = "org_auto", .textId = 252, .slot = SLOT(moveAuto())},
    };
    QList<QAction *> moves;
    for (const Row &r : rows)
        moves << actions->createAction({7}, r.name, r.textId, false, this, r.slot, SIGNAL(enabled(bool)));

    static const QInterfaceControlWidgetBase::ListViewSettings listSettings = {
        .viewMode = QListView::ListMode, .uniformItemSizes = true, .multiSelection = true};
    frame->addControl("org_list", new QInterfaceControlWidget(10, QInterfaceControlWidgetBase::noText, this,
                                                              SLOT(itemDblClick(QModelIndex)), nullptr,
                                                              nullptr, &listSettings));
    // moves was filled from rows in order, so one index fits both.
    for (int i = 0; i < moves.size(); ++i)
        frame->addControl(rows[i].name, new QInterfaceControlAction(moves[i]));
    frame->addControl("org_palette", new QInterfaceControlAction(palettes));
    // Can only be looked up after addControl has registered org_list above. The filter brings the
    // list's key presses to eventFilter.
    view = qobject_cast<QListView *>(frame->controlWidget("org_list", 0));
    if (view) view->installEventFilter(this);
}

bool QOrganizerEditor::paletteMode() const {
    return palettes && palettes->isChecked();
}

void QOrganizerEditor::activate(bool current) {
    QInterfaceExtraEditor::activate(current);
    if (current) {
        QInterface *frame = QInterface::instance();
        const bool sprites = frame && frame->currentEditorType() == QProjectFileType::SffFile;
        if (palettes) palettes->setVisible(sprites);
        // A panel's tool button does not follow its action's visibility by itself.
        if (auto *control =
                frame ? dynamic_cast<QInterfaceControlAction *>(frame->control("org_palette")) : nullptr)
            for (QToolButton *button : control->buttons)
                button->setVisible(sprites);
        // An emitted signal returns the value of the slot called last, or a null pointer when none
        // is connected.
        shown = emit object(paletteMode());
        if (view) {
            QItemSelectionModel *old = view->selectionModel();
            view->setModel(shown);
            // setModel makes a new selection model but does not delete the previous one, so it
            // would pile up with each switch. When the model is unchanged the selection model
            // stays the same and must not be deleted, hence the comparison.
            if (old && old != view->selectionModel()) old->deleteLater();
        }
    }
    refreshEnabled();
}

void QOrganizerEditor::refreshEnabled() {
    emit enabled(tarkoModel()->settings["show_organizer"].toBool() && shown && shown->rowCount() >= 1);
}

void QOrganizerEditor::palToggled(bool on) {
    Q_UNUSED(on);
    // The action already has its new state, so activating again asks for the other object and
    // swaps the list's model.
    activate(true);
}

void QOrganizerEditor::itemDblClick(QModelIndex index) {
    emit itemClicked(index.row());
}

// The rows come in selection order, not sorted; the planning functions sort them.
QList<int> QOrganizerEditor::selectedRows() const {
    QList<int> rows;
    if (!view || !view->selectionModel()) return rows;
    for (const QModelIndex &i : view->selectionModel()->selectedRows(0))
        rows << i.row();
    return rows;
}

void QOrganizerEditor::run(OrganizerMove command) {
    if (!shown) return;
    const OrganizerPlan plan = planOrganizerMove(command, selectedRows(), shown->rowCount());
    // Leaving here keeps a command without effect from opening a change on the object or emitting
    // changed().
    if (plan.isEmpty()) return;
    applyOrganizerPlan(*shown, plan);
    if (view) view->scrollTo(shown->index(plan.scrollTo, 0));
    emit changed(paletteMode());
}

void QOrganizerEditor::moveAuto() {
    if (!shown) return;
    shown->autoOrganize();
    emit changed(paletteMode());
}

bool QOrganizerEditor::eventFilter(QObject *watched, QEvent *event) {
    // The event type is tested before the cast, as only a key press may be read as a QKeyEvent.
    if (watched != view || event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent *>(event)->key() != Qt::Key_Delete)
        return QInterfaceExtraEditor::eventFilter(watched, event);
    const QUserPrompt::Button answer = QUserPrompt::current()->ask(
        QUserPrompt::Question, tr("Delete"), tr("Do you really want to delete the selected item(s)?"),
        QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes);
    // False passes the key on to the list; true, below, ends its handling here.
    if (answer != QUserPrompt::Yes) return false;
    if (shown) {
        removeOrganizerRows(*shown, selectedRows());
        emit changed(paletteMode());
    }
    return true;
}

#include "moc_qorganizereditor.cpp"
