// The graphic workspace (see qanimspriteworkspace.h).
#include "editor/editors/canvas/qanimspriteworkspace.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/common/editorparts.h"
#include "editor/editors/common/qrenderer.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qcolorset.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/widgets/qinterfacecontrol.h"

namespace {

// The zoom commands: name, UI text id, slot; each is also the key of its
// side-panel control.
struct ZoomAction {
    const char *name;
    quint32 textId;
    // SLOT() yields a plain string, so the compiler does not check that the named method exists: a
    // renamed slot has to be changed in these tables too.
    const char *slot;
};
const ZoomAction zoomActions[] = {
    {.name = "view_zoomreset", .textId = 54, .slot = SLOT(zoomActual())},
    {.name = "view_zoomout", .textId = 55, .slot = SLOT(zoomOut())},
    {.name = "view_zoomin", .textId = 56, .slot = SLOT(zoomIn())},
};

// The setting each toggle is kept in, in the order they are restored and written.
struct Kept {
    const char *setting;
    const char *action;
};
// The position in this table is also the index into the member array kept, which the constructor
// fills and the destructor reads. The extra crosshair's toggle has no row, so its state is not
// carried over to the next run.
const Kept keptToggles[QAnimSpriteWorkspace::keptCount] = {
    {.setting = "show_rulers", .action = "view_rulers"},
    {.setting = "show_guides", .action = "view_guide_lines"},
    {.setting = "show_spr_cross", .action = "view_spr_cross"},
    {.setting = "show_anim_cross", .action = "view_anim_cross"},
    {.setting = "show_clsn1", .action = "view_attack_clsn"},
    {.setting = "show_clsn2", .action = "view_collision_clsn"},
    {.setting = "show_clsn_def1", .action = "view_default_clsn1"},
    {.setting = "show_clsn_def2", .action = "view_default_clsn2"},
};

// A colour of the current colour set; a role the set lacks is added as black.
QColor roleColour(const char *key) {
    QColorsetManager *colours = QColorsetManager::instance();
    // Without a colour set manager the answer is black too, so callers need no check of their own.
    return colours ? colours->colors[QLatin1String(key)].color : QColor(Qt::black);
}

} // namespace

// The page is a child of parent and can be destroyed by it, while the canvas has no parent here
// and lives until the destructor deletes it.
QAnimSpriteWorkspace::QAnimSpriteWorkspace(QWidget *parent)
    : render(new QSprRender), page(new QWidget(parent)) {
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs page, layout and render in place, because the new host is put into the layout at once.
    createRenderWidget();

    QInterface *frame = QInterface::instance();
    // Frame and manager may both be missing. Then no action is made, the action members stay null
    // and checked() answers false for them.
    QActionManager *manager = frame ? frame->actions() : nullptr;
    // Made even without a manager, since retranslate() uses it. It has no parent, and adding it to
    // the View menu does not hand over ownership, so the destructor deletes it.
    zoom = new QMenu;

    // The View menu's toggles and commands, with the members that keep them.
    struct Entry {
        const char *name;
        quint32 textId;
        bool checkable;
        const char *slot;
        // The key of the side-panel control, which can differ from the action's name
        // (view_attack_clsn goes under view_clsn1); null means the action gets no control.
        const char *control;
        // Where the new action is stored for later checked() calls; null for a plain command whose
        // state nobody asks for.
        QPointer<QAction> *member;
    };
    // The order here is the order in the View menu. Several toggles share one slot, which works
    // because showCross() and showCLSN() read the state of their whole group instead of the
    // argument.
    const Entry viewActions[] = {
        {.name = "view_center_axis",
         .textId = 27,
         .checkable = false,
         .slot = SLOT(centerAxis()),
         .control = "view_center_axis",
         .member = nullptr},
        {.name = "view_spr_cross",
         .textId = 28,
         .checkable = true,
         .slot = SLOT(showCross(bool)),
         .control = nullptr,
         .member = &sprCross},
        {.name = "view_anim_cross",
         .textId = 29,
         .checkable = true,
         .slot = SLOT(showCross(bool)),
         .control = nullptr,
         .member = &animCross},
        {.name = "view_extra_cross",
         .textId = 30,
         .checkable = true,
         .slot = SLOT(showExtraCross(bool)),
         .control = "view_extra_cross",
         .member = &extraCross},
        {.name = "view_rulers",
         .textId = 31,
         .checkable = true,
         .slot = SLOT(showCLSN(bool)),
         .control = "view_rulers",
         .member = &rulers},
        {.name = "view_guide_lines",
         .textId = 32,
         .checkable = true,
         .slot = SLOT(showGuideLns(bool)),
         .control = "view_guide_lines",
         .member = &guides},
        {.name = "view_attack_clsn",
         .textId = 33,
         .checkable = true,
         .slot = SLOT(showCLSN(bool)),
         .control = "view_clsn1",
         .member = &clsn1},
        {.name = "view_collision_clsn",
         .textId = 34,
         .checkable = true,
         .slot = SLOT(showCLSN(bool)),
         .control = "view_clsn2",
         .member = &clsn2},
        {.name = "view_default_clsn1",
         .textId = 35,
         .checkable = true,
         .slot = SLOT(showCLSN(bool)),
         .control = "view_default_clsn1",
         .member = &clsn1Default},
        {.name = "view_default_clsn2",
         .textId = 36,
         .checkable = true,
         .slot = SLOT(showCLSN(bool)),
         .control = "view_default_clsn2",
         .member = &clsn2Default},
    };

    QList<QPair<QString, QAction *>> controls;
    if (manager) {
        // Filled in the order of zoomActions; the loop that pairs names with entries by index
        // relies on that.
        QList<QAction *> zoomEntries;
        for (const ZoomAction &a : zoomActions) {
            QAction *action = manager->createAction(
                {actionContextOf(QProjectFileType::SffFile), actionContextOf(QProjectFileType::AirFile)},
                QLatin1String(a.name), a.textId, false, this, a.slot);
            zoom->addAction(action);
            zoomEntries << action;
        }
        QMenuBar *bar = frame->window() ? frame->window()->menuBar() : nullptr;
        // The View menu is found by its place, third in the menu bar, so moving the menus breaks
        // this. On a shorter bar value() gives null and the actions are made without being put in
        // a menu.
        QAction *viewEntry = bar ? bar->actions().value(2) : nullptr;
        QMenu *view = viewEntry ? viewEntry->menu() : nullptr;
        if (view) view->addSeparator();
        for (const Entry &e : viewActions) {
            QAction *action =
                manager->createAction({7}, QLatin1String(e.name), e.textId, e.checkable, this, e.slot);
            if (e.member) *e.member = action;
            if (view) view->addAction(action);
            if (e.control) controls.append({QLatin1String(e.control), action});
        }
        if (view) view->addMenu(zoom);
        for (int i = 0; i < 3; ++i)
            controls.append({QLatin1String(zoomActions[i].name), zoomEntries.at(i)});
        for (const auto &c : controls)
            frame->addControl(c.first, new QInterfaceControlAction(c.second));
    }

    // a tool window of the main window
    QWidget *owner = parent ? parent->window() : nullptr;
    // The owner may still be null; the dialog is then a window without a parent, and the
    // destructor deletes it either way.
    if (!owner && frame) owner = frame->window();
    crossDialog = new ExAxisDlg(owner);
    connect(crossDialog, SIGNAL(axisClose()), this, SLOT(extraCrossClosed()));

    // Restoring a toggle runs its slot as the user's toggle would. The canvas
    // starts with every box class shown, so it is told the restored states
    // once more: a toggle restored unchecked emits nothing.
    for (int i = 0; i < keptCount; ++i) {
        // Looks the actions up by name, so it must come after the loop that creates them.
        kept[i] = manager ? manager->findAction(QLatin1String(keptToggles[i].action)) : nullptr;
        // The slots run here while later toggles are not restored yet. With rulers and attack
        // boxes both saved as on, checking the rulers calls showCLSN() while clsn1 still reads as
        // off; the calls after the loop pass the final states.
        if (kept[i]) kept[i]->setChecked(setting(keptToggles[i].setting).toBool());
    }
    render->setClsnVisibility(checked(clsn1), checked(clsn2), checked(clsn1Default), checked(clsn2Default),
                              checked(rulers));
    render->setGuidesVisible(checked(guides));
    render->setAxisPos(setting("main_axis_x").toInt(), setting("main_axis_y").toInt());
    render->setZoomLevel(uchar(setting("zoom_level").toInt()));
    render->setCrossVisibility(checked(sprCross), checked(animCross));
}

QAnimSpriteWorkspace::~QAnimSpriteWorkspace() {
    // The canvas holds the current axis and zoom, so they are read before anything is deleted.
    const QPoint axis = render->axisPos();
    setting("main_axis_x") = axis.x();
    setting("main_axis_y") = axis.y();
    setting("zoom_level") = int(render->zoomLevel());
    // A toggle that was not found leaves its saved setting as it was.
    for (int i = 0; i < keptCount; ++i)
        if (kept[i]) setting(keptToggles[i].setting) = kept[i]->isChecked();
    delete crossDialog.data();
    // The menu does not own the zoom actions added to it, so they outlive it.
    delete zoom;
    // The host goes with the page, before the canvas it paints; the page may
    // already be gone with the window.
    delete host.data();
    delete page.data();
    delete render;
}

bool QAnimSpriteWorkspace::checked(QAction *action) const {
    return action && action->isChecked();
}

void QAnimSpriteWorkspace::createRenderWidget() {
    // On the first call host is null and the delete does nothing. Later it also takes the old
    // widget out of the layout, so the layout holds one host at a time.
    delete host.data();
    host = createRenderHost(render, page);
    layout->addWidget(host);
}

void QAnimSpriteWorkspace::applyConfig() {
    // Replaces the host widget on every call, so a pointer to the old host must not be kept across
    // it.
    createRenderWidget();
    render->setBackground(roleColour("back_start"), roleColour("back_end"),
                          uchar(setting("background_type").toInt()), setting("background_x").toInt(),
                          setting("background_y").toInt(), setting("background_file").toString());
    render->setClsnColors(roleColour("clsn1"), roleColour("clsn1def"), roleColour("clsn2"),
                          roleColour("clsn2def"), setting("clsn_opacity").toInt());
    render->setCrosshairImages(
        uchar(setting("crosshair_type").toInt()), setting("crosshair_sprite").toString(),
        setting("crosshair_animation").toString(), setting("crosshair_extra").toString());
    render->setDrawOrder(setting("clsn_over_axis").toBool(), setting("sprite_over_guides").toBool());
    render->setZoomMode(uchar(setting("zoom_mode").toInt()));
    render->setZoomCenter(setting("zoom_center").toInt());
    render->refresh();
}

void QAnimSpriteWorkspace::setProject(QProject *project) {
    // The project stays the caller's: it is not deleted here, and null detaches the canvas from
    // both its animations and its sprites.
    this->project = project;
    render->setAnimations(project ? project->animations() : nullptr);
    render->setSprites(project ? project->sprites() : nullptr);
    // what the canvas showed belongs to the old project
    render->setViewMode(render->viewMode());
}

void QAnimSpriteWorkspace::retranslate(QTranslationUnit *unit) {
    if (unit) unit->translateMenu(zoom, 53);
    if (crossDialog) crossDialog->retranslateUi();
}

void QAnimSpriteWorkspace::activate() {
    QGraphicWorkspace::activate();
    // The editor that was current has left its view mode on the canvas.
    const bool wanted = render->viewMode() == 1 && checked(extraCross);
    // In other view modes the crosshair is hidden but the toggle stays checked, so a later
    // activation in mode 1 brings it back.
    render->setExtraCrossVisible(wanted);
    showExtraCrossDialog(wanted, render->extraCrossPos());
}

void QAnimSpriteWorkspace::deactivate() {
    QGraphicWorkspace::deactivate();
    if (crossDialog && crossDialog->isVisible()) {
        dialogPlace = crossDialog->geometry().topLeft();
        // hide() runs neither closeEvent() nor reject(), so this does not count as the user
        // closing the window: the toggle keeps its state for activate().
        crossDialog->hide();
    }
}

void QAnimSpriteWorkspace::showExtraCrossDialog(bool show, const QPoint &position) {
    if (!crossDialog) return;
    if (show) {
        // A window already on screen is left where it is, and the numbers in it are not set again.
        if (crossDialog->isVisible()) return;
        // (0, 0) is no place yet: the window system places the first showing
        if (!dialogPlace.isNull()) crossDialog->setGeometry(QRect(dialogPlace, crossDialog->size()));
        crossDialog->showPosition(position);
    } else if (crossDialog->isVisible()) {
        // geometry() leaves out the window frame, as setGeometry() does on the next showing.
        // Saving pos() instead would shift the window by its frame each time.
        dialogPlace = crossDialog->geometry().topLeft();
        crossDialog->hide();
    }
}

void QAnimSpriteWorkspace::statusClicked() {
    if (!project || render->viewMode() != 0) return;
    // The sounds editor shows the sprite view as well; the archive version
    // belongs to the sprites editor only.
    const QInterface *frame = QInterface::instance();
    if (!frame || frame->currentEditorType() != QProjectFileType::SffFile) return;
    QSprites *sprites = project->sprites();
    // The dialog starts from the archive's present version, and cancelling it leaves the archive
    // untouched.
    SaveSpr dialog(page ? page->window() : nullptr, sprites->version());
    if (dialog.exec() == QDialog::Accepted) sprites->setVersion(dialog.version());
}

void QAnimSpriteWorkspace::centerAxis() {
    if (!host) return;
    // Half the host's size in whole pixels: a host of 641 x 480 puts the axis at (320, 240).
    render->setAxisPos(host->width() / 2, host->height() / 2);
    render->refresh();
}

void QAnimSpriteWorkspace::showCross(bool) {
    // Both crosshair toggles end up here, so the argument does not tell which one changed; both
    // states are read anew.
    render->setCrossVisibility(checked(sprCross), checked(animCross));
    render->refresh();
}

void QAnimSpriteWorkspace::showExtraCross(bool on) {
    // in the sprite view the toggle only keeps its state
    if (render->viewMode() != 1) return;
    render->setExtraCrossVisible(on);
    render->refresh();
    showExtraCrossDialog(on, render->extraCrossPos());
}

void QAnimSpriteWorkspace::showCLSN(bool) {
    // Serves the rulers as well as the four box toggles, since the canvas takes the five states in
    // one call.
    render->setClsnVisibility(checked(clsn1), checked(clsn2), checked(clsn1Default), checked(clsn2Default),
                              checked(rulers));
    render->refresh();
}

void QAnimSpriteWorkspace::showGuideLns(bool on) {
    // One toggle uses this slot, so its argument is the whole state.
    render->setGuidesVisible(on);
    render->update();
}

void QAnimSpriteWorkspace::zoomActual() {
    render->zoomActual();
}

void QAnimSpriteWorkspace::zoomOut() {
    render->zoomOut();
}

void QAnimSpriteWorkspace::zoomIn() {
    render->zoomIn();
}

void QAnimSpriteWorkspace::extraCrossClosed() {
    // Unchecking runs showExtraCross(false), which takes the crosshair off the canvas in view mode
    // 1. If the toggle is already off, nothing is emitted, so closing and unchecking cannot call
    // each other endlessly.
    if (extraCross) extraCross->setChecked(false);
}

#include "moc_qanimspriteworkspace.cpp"
#include "moc_qgraphicworkspace.cpp"
