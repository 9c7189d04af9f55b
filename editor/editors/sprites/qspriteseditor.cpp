// The sprites editor: construction, activation, showing the current sprite,
// navigation, find, the status bar and the display options. The edit commands
// are in qspriteseditor_edits.cpp.
#include "editor/editors/sprites/qspriteseditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/common/editorparts.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/canvas/qgraphicworkspace.h"
#include "editor/editors/sprites/qpaletteseditor.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/frame/qinterface.h"
#include "editor/model/qimageutils.h"
#include "editor/model/sprcodecs.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"

namespace {

// The actions in creation order; the first twenty form the "Sprites" menu.
struct ActionDef {
    // Serves twice: createAction() gets it as the action's name, and addControl() registers the
    // action's control under it.
    const char *name;
    unsigned textId;
    // SLOT() only makes a string, so a misspelled or renamed slot still compiles and shows up as a
    // failed connection at run time.
    const char *slot;
    bool needsSprite;    // enabled through enabled(bool)
    bool separatorAfter; // in the menu
};
// The order of the rows matters, because the constructor uses a row's position to decide whether
// the action gets a menu entry. A new menu command has to go among the leading rows, and
// menuActions has to grow with it.
const ActionDef actionDefs[] = {
    {.name = "spr_new", .textId = 70, .slot = SLOT(clear()), .needsSprite = false, .separatorAfter = false},
    {.name = "spr_open", .textId = 71, .slot = SLOT(open()), .needsSprite = false, .separatorAfter = false},
    {.name = "spr_save", .textId = 72, .slot = SLOT(save()), .needsSprite = false, .separatorAfter = false},
    {.name = "spr_saveas",
     .textId = 73,
     .slot = SLOT(saveAs()),
     .needsSprite = false,
     .separatorAfter = true},
    {.name = "spr_add", .textId = 74, .slot = SLOT(add()), .needsSprite = false, .separatorAfter = false},
    {.name = "spr_delete", .textId = 75, .slot = SLOT(del()), .needsSprite = true, .separatorAfter = false},
    {.name = "spr_openimg",
     .textId = 76,
     .slot = SLOT(openImg()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_saveimg",
     .textId = 77,
     .slot = SLOT(saveImg()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_saveimg_aligned",
     .textId = 78,
     .slot = SLOT(saveImgAlign()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_crop", .textId = 79, .slot = SLOT(crop()), .needsSprite = true, .separatorAfter = false},
    {.name = "spr_duplicate",
     .textId = 80,
     .slot = SLOT(duplicate()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_delete_grp",
     .textId = 81,
     .slot = SLOT(delGroup()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_rename_grp",
     .textId = 82,
     .slot = SLOT(renameGroup()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_align",
     .textId = 83,
     .slot = SLOT(alignTools()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_edit_img",
     .textId = 84,
     .slot = SLOT(imgEditor()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_split_channels",
     .textId = 85,
     .slot = SLOT(splitRGB()),
     .needsSprite = true,
     .separatorAfter = true},
    {.name = "spr_export",
     .textId = 86,
     .slot = SLOT(fileExport()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_import",
     .textId = 87,
     .slot = SLOT(fileImport()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_import_proj",
     .textId = 88,
     .slot = SLOT(projImport()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_import_sheet",
     .textId = 89,
     .slot = SLOT(sheetImport()),
     .needsSprite = false,
     .separatorAfter = true},
    {.name = "spr_frame_spr",
     .textId = 90,
     .slot = SLOT(frameSpr(bool)),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_prev_grp",
     .textId = 95,
     .slot = SLOT(prevGrp()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_next_grp",
     .textId = 96,
     .slot = SLOT(nextGrp()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_pos_left",
     .textId = 97,
     .slot = SLOT(axisLeft()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_pos_up",
     .textId = 98,
     .slot = SLOT(axisUp()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_pos_right",
     .textId = 99,
     .slot = SLOT(axisRight()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_pos_down",
     .textId = 100,
     .slot = SLOT(axisDown()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_align_topleft",
     .textId = 105,
     .slot = SLOT(alignTopLeft()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_topright",
     .textId = 106,
     .slot = SLOT(alignTopRight()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_bottomleft",
     .textId = 107,
     .slot = SLOT(alignBotLeft()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_bottomright",
     .textId = 108,
     .slot = SLOT(alignBotRight()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_topcenter",
     .textId = 109,
     .slot = SLOT(alignTopCenter()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_bottomcenter",
     .textId = 110,
     .slot = SLOT(alignBotCenter()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_centercenter",
     .textId = 111,
     .slot = SLOT(alignCenterCenter()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_centerleft",
     .textId = 112,
     .slot = SLOT(alignCenterLeft()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_align_centerright",
     .textId = 113,
     .slot = SLOT(alignCenterRight()),
     .needsSprite = false,
     .separatorAfter = false},
    {.name = "spr_prev",
     .textId = 114,
     .slot = SLOT(prevSpr()),
     .needsSprite = true,
     .separatorAfter = false},
    {.name = "spr_next",
     .textId = 115,
     .slot = SLOT(nextSpr()),
     .needsSprite = true,
     .separatorAfter = false},
};
// Number of leading rows that get a menu entry, spr_new through spr_frame_spr. Rows from
// spr_prev_grp on become actions and controls but stay out of the menu, so their separatorAfter is
// not read.
constexpr int menuActions = 21;

// The table stores the address of this object as an untyped pointer, so it has to stay at
// namespace scope and keep the type that the spin box control expects.
const QInterfaceControlWidgetBase::SpinBoxRange axisRange{.minimum = -32768, .maximum = 32767};

// The side-panel widget controls.
struct ControlDef {
    const char *name;
    int kind; // 2 label, 3 scroll bar, 5 spin box, 7 check box
    // noText marks controls without a fixed caption. A label has either a text number here or a
    // signal that delivers its text, as spr_grp_lb and spr_sel_lb show.
    unsigned textId;
    const char *slot;
    // The editor's signal that carries a value to the control, the opposite direction of slot.
    // Null for labels whose text is fixed.
    const char *signal;
    bool enabledBySprite;
    // Selects QInterfaceControlWidget2 in the constructor. Such a control has two widgets, and
    // code that touches them directly must ask controlWidget() for index 0 and 1, as
    // refreshOnion() does.
    bool twoPanels;
    // The address of a range for spin boxes (kind 5), null for the other kinds. The compiler can't
    // check that it fits the kind.
    const void *params;
};
constexpr unsigned noText = QInterfaceControlWidgetBase::noText;
const ControlDef controlDefs[] = {
    {.name = "spr_sel",
     .kind = 3,
     .textId = noText,
     .slot = SLOT(selPosChanged(int)),
     .signal = SIGNAL(setSelPos(int)),
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_sel_lb",
     .kind = 2,
     .textId = noText,
     .slot = nullptr,
     .signal = SIGNAL(setPosText(QString)),
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_grp_lb",
     .kind = 2,
     .textId = 91,
     .slot = nullptr,
     .signal = nullptr,
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_grp",
     .kind = 5,
     .textId = noText,
     .slot = SLOT(grpChanged(int)),
     .signal = SIGNAL(setGroup(int)),
     .enabledBySprite = true,
     .twoPanels = false,
     .params = &numberRange},
    {.name = "spr_num_lb",
     .kind = 2,
     .textId = 92,
     .slot = nullptr,
     .signal = nullptr,
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_num",
     .kind = 5,
     .textId = noText,
     .slot = SLOT(numChanged(int)),
     .signal = SIGNAL(setNumber(int)),
     .enabledBySprite = true,
     .twoPanels = false,
     .params = &numberRange},
    {.name = "spr_xaxis_lb",
     .kind = 2,
     .textId = 93,
     .slot = nullptr,
     .signal = nullptr,
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_xaxis",
     .kind = 5,
     .textId = noText,
     .slot = SLOT(xChanged(int)),
     .signal = SIGNAL(setX(int)),
     .enabledBySprite = true,
     .twoPanels = false,
     .params = &axisRange},
    {.name = "spr_yaxis_lb",
     .kind = 2,
     .textId = 94,
     .slot = nullptr,
     .signal = nullptr,
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_yaxis",
     .kind = 5,
     .textId = noText,
     .slot = SLOT(yChanged(int)),
     .signal = SIGNAL(setY(int)),
     .enabledBySprite = true,
     .twoPanels = false,
     .params = &axisRange},
    {.name = "spr_dec_load",
     .kind = 7,
     .textId = 101,
     .slot = SLOT(decLoadChanged(bool)),
     .signal = SIGNAL(setDecLoad(bool)),
     .enabledBySprite = true,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_trans_color",
     .kind = 7,
     .textId = 102,
     .slot = SLOT(transChanged(bool)),
     .signal = SIGNAL(setTrans(bool)),
     .enabledBySprite = false,
     .twoPanels = true,
     .params = nullptr},
    {.name = "spr_switch_pal",
     .kind = 7,
     .textId = 103,
     .slot = SLOT(switchPalChanged(bool)),
     .signal = SIGNAL(setSwitchPal(bool)),
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_info_lb",
     .kind = 2,
     .textId = noText,
     .slot = nullptr,
     .signal = SIGNAL(setInfoText(QString)),
     .enabledBySprite = false,
     .twoPanels = false,
     .params = nullptr},
    {.name = "spr_onion_skin",
     .kind = 7,
     .textId = 104,
     .slot = SLOT(onionSkinChanged(bool)),
     .signal = SIGNAL(setOnionSkin(bool)),
     .enabledBySprite = true,
     .twoPanels = true,
     .params = nullptr},
    {.name = "spr_onion_sel",
     .kind = 3,
     .textId = noText,
     .slot = SLOT(onionSelPosChanged(int)),
     .signal = SIGNAL(setOnionSelPos(int)),
     .enabledBySprite = false,
     .twoPanels = true,
     .params = nullptr},
    {.name = "spr_onion_lb",
     .kind = 2,
     .textId = noText,
     .slot = nullptr,
     .signal = SIGNAL(setOnionText(QString)),
     .enabledBySprite = false,
     .twoPanels = true,
     .params = nullptr},
};

// Raises the busy counter for one scope.
struct Busy {
    // A counter and not a flag, so scopes can nest: when an inner scope ends, the count drops from
    // 2 to 1 and the outer one still holds. While it is above zero, selPosChanged(),
    // onionSelPosChanged() and similar slots return at once, so values written into the controls
    // are not taken for user input.
    explicit Busy(quint32 &counter) : counter(counter) { ++counter; }
    ~Busy() { --counter; }
    // A reference to the editor's own counter, so the guard must not outlive the editor.
    quint32 &counter;
};

} // namespace

// Needs a QInterface instance that already has its window, action manager and graphic workspace.
// Actions and controls are made from the two tables first; the check boxes can be set only
// afterwards, since they are looked up by control name.
QSpritesEditor::QSpritesEditor() {
    QInterface *ui = QInterface::instance();
    // Null when the workspace is of another class; canvas() then returns null too, and its callers
    // test for that.
    workspace = qobject_cast<QGraphicWorkspace *>(ui->workspace(QWorkspaceType::Graphic));
    imgEdit = new ImgEdit(ui->window());
    connect(imgEdit, SIGNAL(setSprite(QImage &)), this, SLOT(setSprite(QImage &)));
    connect(imgEdit, SIGNAL(closed()), this, SLOT(imgEditClosed()));
    QActionManager *manager = ui->actions();

    QMenuBar *bar = ui->window()->menuBar();
    menu_ = new QMenu(bar);
    const QList<QAction *> entries = bar->actions();
    // Inserts the menu before the last but one entry of the menu bar. With five entries, index 3
    // is chosen and the menu becomes the fourth. With fewer than two entries the null argument
    // makes Qt append it.
    bar->insertMenu(entries.size() >= 2 ? entries.at(entries.size() - 2) : nullptr, menu_);

    int i = 0;
    for (const ActionDef &def : actionDefs) {
        // spr_frame_spr is the only toggle among the actions, which is why its slot takes a bool.
        // The pointer is kept because activate(), registered() and the destructor read or set its
        // state.
        const bool checkable = qstrcmp(def.name, "spr_frame_spr") == 0;
        QAction *action = manager->createAction({actionContextOf(QProjectFileType::SffFile)},
                                                QString::fromLatin1(def.name), def.textId, checkable, this,
                                                def.slot, def.needsSprite ? SIGNAL(enabled(bool)) : nullptr);
        if (checkable) frameSprAction = action;
        if (i < menuActions) {
            menu_->addAction(action);
            if (def.separatorAfter) menu_->addSeparator();
        }
        ui->addControl(QString::fromLatin1(def.name), new QInterfaceControlAction(action));
        ++i;
    }

    for (const ControlDef &def : controlDefs) {
        const char *enabler = def.enabledBySprite ? SIGNAL(enabled(bool)) : nullptr;
        // The two classes give the conditional operator no common pointer type, so one branch is
        // cast to the base class and the other converts to it.
        QInterfaceControl *control =
            def.twoPanels ? static_cast<QInterfaceControl *>(new QInterfaceControlWidget2(
                                def.kind, def.textId, this, def.slot, def.signal, enabler, def.params))
                          : new QInterfaceControlWidget(def.kind, def.textId, this, def.slot, def.signal,
                                                        enabler, def.params);
        ui->addControl(QString::fromLatin1(def.name), control);
    }

    {
        // Ticking a box makes it signal its change. With the counter raised, switchPalChanged()
        // ignores that signal instead of storing the setting again and redrawing.
        Busy b(busy);
        if (auto *box = qobject_cast<QAbstractButton *>(ui->controlWidget("spr_trans_color", 0)))
            box->setChecked(setting("show_trans_color").toBool());
        if (auto *box = qobject_cast<QAbstractButton *>(ui->controlWidget("spr_switch_pal", 0)))
            box->setChecked(setting("switch_to_imgpal").toBool());
    }
}

QSpritesEditor::~QSpritesEditor() {
    // frameSpr() does not store the toggle, so its state is written to the settings here and read
    // back in registered().
    if (frameSprAction) setting("switch_frame_spr") = frameSprAction->isChecked();
    // Deleting a null pointer does nothing, so this also holds when the image editor is already
    // gone.
    delete imgEdit.data();
}

ImgEdit *QSpritesEditor::imageEditor() const {
    return imgEdit;
}

bool QSpritesEditor::isModified() {
    return sprites && sprites->isModified();
}

void QSpritesEditor::registered() {
    // Restoring the toggle must not look like a click: with the counter raised, frameSpr() does
    // not switch editors.
    Busy b(busy);
    if (frameSprAction) frameSprAction->setChecked(setting("switch_frame_spr").toBool());
}

void QSpritesEditor::applyConfig() {
    if (imgEdit) imgEdit->applyConfig();
}

void QSpritesEditor::retranslate(QTranslationUnit *unit) {
    unit->translateMenu(menu_, 69);
    if (imgEdit) imgEdit->retranslate();
}

// ------------------------------------------------------------------ helpers

QSprRender *QSpritesEditor::canvas() const {
    return workspace ? workspace->renderer() : nullptr;
}

// This is the sprite the canvas holds, not a lookup by the archive's current index. The two agree
// only after selPosChanged() has passed the index to the canvas, so code that moves the index must
// not read the sprite before that.
QSprite *QSpritesEditor::currentSprite() const {
    return canvas() ? canvas()->currentSprite() : nullptr;
}

// Returns 0 without an archive, and an empty archive can report 0 as well, so the result is not
// proof that a sprite exists. Callers compare it with count() first.
int QSpritesEditor::currentIndex() const {
    return sprites ? sprites->currentIndex() : 0;
}

QWidget *QSpritesEditor::mainWindow() const {
    return QInterface::instance() ? QInterface::instance()->window() : nullptr;
}

bool QSpritesEditor::workspaceActive() const {
    return workspace && workspace->isActive();
}

// Null when there is no interface or the registered panel is of another class, so each caller
// checks the result.
QPalettesEditor *QSpritesEditor::palettesEditor() const {
    QInterface *ui = QInterface::instance();
    return ui ? dynamic_cast<QPalettesEditor *>(ui->extraEditor(QExtraEditorType::Palettes)) : nullptr;
}

// Returned as a plain QObject because this editor reaches the panel only by signal and method
// names looked up at run time.
QObject *QSpritesEditor::organizer() const {
    QInterface *ui = QInterface::instance();
    return ui ? ui->extraEditor(QExtraEditorType::Organizer) : nullptr;
}

// ------------------------------------------------------------------ project and activation

void QSpritesEditor::setProject(QProject *p) {
    // Only swaps the pointers. Nothing is drawn or connected here; the new archive appears with
    // the next activate() or refresh(). A null project leaves sprites null, which the other
    // methods check.
    project = p;
    sprites = p ? p->sprites() : nullptr;
    data = QSpritesEditorData::of(sprites, true);
}

void QSpritesEditor::connectOrganizer(bool on) {
    // The organizer panel talks to the current editor through these signals when it has them.
    QObject *org = organizer();
    if (!org) return;
    // Signal and slot pairs shared by connecting and disconnecting, so the two directions can't
    // drift apart.
    static const char *const wires[3][2] = {{SIGNAL(changed(bool)), SLOT(orgChanged(bool))},
                                            {SIGNAL(object(bool)), SLOT(orgObject(bool))},
                                            {SIGNAL(itemClicked(int)), SLOT(definePos(int))}};
    for (const auto &w : wires) {
        // SIGNAL() puts a code digit in front of the signature, and indexOfSignal() expects it
        // without one, hence the + 1. A negative result means the panel lacks this signal, and the
        // pair is skipped instead of causing a failed connection.
        if (org->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(w[0] + 1)) < 0) continue;
        if (on)
            reconnect(org, w[0], this, w[1]);
        else
            disconnect(org, w[0], this, w[1]);
    }
}

// With current false, only the enabled state and the onion controls are brought up to date; canvas
// and connections stay untouched. With current true, the editor connects itself, takes over the
// shared canvas and shows the current sprite. The order of the steps in that part matters.
void QSpritesEditor::activate(bool current) {
    QInterfaceEditor::activate(current);
    QInterface *ui = QInterface::instance();
    if (!current) {
        // For an empty archive the test is 0 < 0, so the sprite commands are switched off, just as
        // without an archive.
        emit enabled(sprites && currentIndex() < sprites->count());
        Busy b(busy);
        // Because the counter is raised, the onionSelPosChanged() call at the end of
        // refreshOnion() returns at once. The bars get their range and position, but the canvas is
        // left alone.
        refreshOnion();
        emit setOnionSkin(data && data->onionEnabled);
        return;
    }
    emit enabled(sprites && currentIndex() < sprites->count());
    if (sprites) {
        reconnect(sprites->notifier(), &QProjectFileNotifier::changed, ui, &QInterface::updateEditorName);
        reconnect(sprites, SIGNAL(orderMustBeChanged(QList<uint>)), this,
                  SLOT(orderMustBeChanged(QList<uint>)));
        reconnect(sprites, SIGNAL(dataSharing(QList<uint> &)), this, SLOT(dataSharing(QList<uint> &)));
    }
    connectOrganizer(true);
    QSprRender *c = canvas();
    if (c) {
        reconnect(c, SIGNAL(axisChanged(QPoint)), this, SLOT(axisChanged(QPoint)));
        reconnect(c, SIGNAL(cursorChanged(QPoint)), this, SLOT(cursorChanged(QPoint)));
    }
    ui->switchExtraEditor(setting("show_organizer").toBool() ? QExtraEditorType::Organizer
                                                             : QExtraEditorType::Palettes);

    // The frame's sprite: the animations editor leaves its frame on the shared canvas.
    if (frameSprAction && frameSprAction->isChecked() && c && c->viewMode() == 1 && sprites) {
        if (QSprite *shown = c->currentSprite()) {
            // Looks the frame's sprite up by group and number, as the archive's own index may
            // point elsewhere. This has to come before the view mode is reset and before
            // refresh(), which clears the canvas. A result outside the archive leaves the current
            // index as it was.
            const int at = sprites->find(0, shown->itemGroup(), shown->itemIndex());
            if (at >= 0 && at < sprites->count()) sprites->setCurrentIndex(at);
        }
    }

    if (c) {
        c->setLocked(false);
        // Hides the content while mode, onion skin and sprite change one after another, so that no
        // half-changed state is painted. It is shown again at the end of this method.
        c->setContentHidden(true);
        // Must come before refresh(), which clears the canvas only in view mode 0.
        c->setViewMode(0);
        c->setOnion(data && data->onionEnabled, setting("onion_effect").toInt(),
                    setting("onion_opacity").toInt());
    }
    // Must not stand inside a Busy scope: selPosChanged() and onionSelPosChanged() would return
    // early and the canvas would stay empty.
    refresh();
    {
        // These signals only bring the check boxes in line with the stored state, so the slots
        // behind them should not treat them as clicks.
        Busy b(busy);
        emit setOnionSkin(data && data->onionEnabled);
        emit setSwitchPal(setting("switch_to_imgpal").toBool());
        emit setTrans(setting("show_trans_color").toBool());
    }
    if (c) {
        c->setContentHidden(false);
        c->update();
    }
    // The status bar shows this editor's texts from now on, not the ones the
    // editor before it left there.
    cursorChanged(QPoint());
}

// Takes back the connections made in activate(). It has to run while sprites is still the archive
// that was connected there, because the disconnect calls go to whatever sprites points to now.
void QSpritesEditor::deactivate() {
    QInterfaceEditor::deactivate();
    if (sprites) {
        disconnect(sprites->notifier(), &QProjectFileNotifier::changed, QInterface::instance(),
                   &QInterface::updateEditorName);
        disconnect(sprites, SIGNAL(orderMustBeChanged(QList<uint>)), this,
                   SLOT(orderMustBeChanged(QList<uint>)));
        disconnect(sprites, SIGNAL(dataSharing(QList<uint> &)), this, SLOT(dataSharing(QList<uint> &)));
    }
    connectOrganizer(false);
    if (QSprRender *c = canvas()) {
        disconnect(c, SIGNAL(axisChanged(QPoint)), this, SLOT(axisChanged(QPoint)));
        disconnect(c, SIGNAL(cursorChanged(QPoint)), this, SLOT(cursorChanged(QPoint)));
    }
}

// ------------------------------------------------------------------ showing the current sprite

void QSpritesEditor::showAxisX(int x) {
    // The sign changes for display only: with reverse_spr_axis on, a stored offset of 12 appears
    // as -12. Code that takes a value from the spin box has to turn it back.
    emit setX(setting("reverse_spr_axis").toBool() ? -x : x);
}

void QSpritesEditor::showAxisY(int y) {
    emit setY(setting("reverse_spr_axis").toBool() ? -y : y);
}

void QSpritesEditor::showAxis(int x, int y) {
    showAxisX(x);
    showAxisY(y);
}

void QSpritesEditor::selPosChanged(int position) {
    // Changes the code itself makes to the scroll bar end here. Callers that want the sprite shown
    // must call this method with the counter at zero.
    if (busy || !sprites) return;
    makeCurrent();
    sprites->setCurrentIndex(position);
    QSprRender *c = canvas();
    // The index goes to the canvas before currentSprite() is read below, since that method asks
    // the canvas. qMax keeps a negative position from turning into a huge unsigned index.
    if (c) c->setItem(uint(qMax(0, position)));
    QSprite *s = currentSprite();
    bool switchPalette = false;
    if (s) {
        // Filling the spin boxes and the check box makes them signal changes. The raised counter
        // marks those as display updates and not edits of the sprite.
        Busy b(busy);
        // Positions count from 0 but are shown from 1: position 4 of 10 sprites reads "5 / 10".
        emit setPosText(QStringLiteral("%1 / %2").arg(position + 1).arg(sprites->count()));
        emit setGroup(int(s->itemGroup()));
        emit setNumber(int(s->itemIndex()));
        showAxis(s->offsetX(), s->offsetY());
        emit setDecLoad(s->flags() & quint16(QSpriteFlag::DecompressOnLoad));
        const QImageInfo info = s->imageProperties();
        emit setInfoText(tr("%1 x %2 px (%3 bit) - %4")
                             .arg(info.width)
                             .arg(info.height)
                             .arg(imageFormatDepth(QImage::Format(info.format)))
                             .arg(s->imageIsShared() ? tr("shared") : tr("unique")));
        // Only decided here and carried out after the Busy scope has ended. It takes a sprite with
        // its own palette, an archive with at least one palette, and the setting switched on.
        switchPalette = s->palette() && sprites->paletteCount() > 0 && setting("switch_to_imgpal").toBool();
    } else {
        emit setPosText(QStringLiteral("0 / 0"));
        emit setGroup(0);
        emit setNumber(0);
        emit setX(0);
        emit setY(0);
        emit setDecLoad(false);
        emit setInfoText(tr("No image"));
    }
    // When following the sprite's palette, the palettes panel makes it current and no palette is
    // set here. Otherwise the canvas is painted with the archive's current palette. s can't be
    // null in the first case, as switchPalette is set only for an existing sprite.
    if (switchPalette && palettesEditor()) {
        palettesEditor()->selectPalette(s->palette()->index());
    } else if (c) {
        c->setPalette(sprites->currentPalette());
        c->update();
    }
}

// Brings everything in line with the archive after it changed: scroll bar range, current index,
// onion skin, enabled state, sprite, palettes panel and organizer. Does nothing without an
// archive.
void QSpritesEditor::refresh() {
    if (!sprites) return;
    QSprRender *c = canvas();
    // The canvas may still hold a sprite the change removed: it lets go of it
    // before anything below redraws.
    if (c && c->viewMode() == 0) {
        c->clear();
        // The onion sprite may be gone as well, so it is dropped with an index beyond any real
        // one; refreshOnion() sets a valid position later.
        c->setOnionSprite(uint(-1));
    }
    const int count = sprites->count();
    if (auto *bar = qobject_cast<QScrollBar *>(QInterface::instance()->controlWidget("spr_sel", 0))) {
        // Shrinking the range can move the bar and fire its change signal. Without the raised
        // counter, selPosChanged() would run halfway through, before the index is clamped.
        Busy b(busy);
        bar->setRange(0, qMax(0, count - 1));
        // If three of ten sprites are removed while index 9 is current, the range becomes 0 to 6
        // and the index 6. An empty archive gives 0.
        if (currentIndex() >= count) sprites->setCurrentIndex(qMax(0, count - 1));
        emit setSelPos(currentIndex());
    } else if (currentIndex() >= count) {
        // The same clamp for the case that the scroll bar does not exist.
        sprites->setCurrentIndex(qMax(0, count - 1));
    }
    refreshOnion();
    emit enabled(currentIndex() < count);
    // Called directly because the scroll bar was moved silently above. It needs the index already
    // clamped.
    selPosChanged(currentIndex());
    if (QPalettesEditor *p = palettesEditor()) p->refresh();
    // The organizer is refreshed only if it has an invokable refresh(), found by name at run time.
    if (QObject *org = organizer())
        if (org->metaObject()->indexOfMethod("refresh()") >= 0) QMetaObject::invokeMethod(org, "refresh");
}

void QSpritesEditor::refreshOnion() {
    if (!sprites || !data) return;
    const int count = sprites->count();
    {
        Busy b(busy);
        // The onion bar exists once in each of the two panels, and both need the same range.
        for (int i = 0; i < 2; ++i)
            if (auto *bar =
                    qobject_cast<QScrollBar *>(QInterface::instance()->controlWidget("spr_onion_sel", i)))
                bar->setRange(0, qMax(0, count - 1));
        // Clamped like the current index: position 9 becomes 6 when seven sprites remain, and 0 in
        // an empty archive.
        if (int(data->onionPosition) >= count) data->onionPosition = quint32(qMax(0, count - 1));
        emit setOnionSelPos(int(data->onionPosition));
    }
    // Outside the scope above, so the canvas and the onion text follow, unless the caller holds a
    // Busy of its own as the short path of activate() does.
    onionSelPosChanged(int(data->onionPosition));
}

// ------------------------------------------------------------------ navigation

void QSpritesEditor::prevSpr() {
    // Navigation only moves the scroll bar; its change signal then brings selPosChanged() in,
    // which sets the index and shows the sprite.
    if (currentIndex() != 0) emit setSelPos(currentIndex() - 1);
}

void QSpritesEditor::nextSpr() {
    if (sprites && currentIndex() < sprites->count()) emit setSelPos(currentIndex() + 1);
}

void QSpritesEditor::prevGrp() {
    makeCurrent();
    if (QSprite *s = currentSprite()) emit setSelPos(s->prevGroup());
}

void QSpritesEditor::nextGrp() {
    makeCurrent();
    if (QSprite *s = currentSprite()) emit setSelPos(s->nextGroup());
}

void QSpritesEditor::definePos(int position) {
    if (!sprites) return;
    if (position >= sprites->count()) position = sprites->count() - 1;
    // The index is noted before the signal, because moving the bar changes it. If the position was
    // already current, the bar does not move and stays silent, so selPosChanged() is called
    // directly to redraw.
    const int noted = currentIndex();
    emit setSelPos(position);
    if (position == noted) selPosChanged(position);
}

// Kind 1 leads to a palette, any other value to a sprite position.
void QSpritesEditor::navigateTo(int tab, int index, int kind) {
    Q_UNUSED(tab);
    if (kind == 1) {
        if (QPalettesEditor *p = palettesEditor()) p->selectPalette(index);
    } else {
        definePos(index);
    }
}

void QSpritesEditor::updateSel() {
    selPosChanged(currentIndex());
}

// After a reordering in the organizer, the shown item may sit at another position. It is looked up
// again by its group and number and selected there, so the user keeps seeing the same item.
void QSpritesEditor::orgChanged(bool palettes) {
    if (!sprites) return;
    if (palettes) {
        QPalettesEditor *p = palettesEditor();
        QSpritePalette *shown = p ? p->currentPalette() : nullptr;
        if (p && shown) p->selectPalette(sprites->findPalette(0, shown->itemGroup(), shown->itemIndex()));
    } else if (QSprite *s = currentSprite()) {
        definePos(sprites->find(0, s->itemGroup(), s->itemIndex()));
    }
}

// Used as the answer to the organizer's object(bool) signal: over a direct connection, Qt hands a
// slot's return value back to the emitter.
QObject *QSpritesEditor::orgObject(bool palettes) {
    if (!sprites) return nullptr;
    return palettes ? static_cast<QObject *>(sprites->palettes()) : sprites;
}

void QSpritesEditor::frameSpr(bool on) {
    Q_UNUSED(on);
    // The value of the toggle is not needed here, since activate() reads the action itself. The
    // counter check keeps registered() from causing a switch while it restores the state.
    if (busy == 0 && isActive()) QInterface::instance()->switchEditor(QProjectFileType::SffFile);
}

// ------------------------------------------------------------------ find

bool QSpritesEditor::findSprite(const QSprite *sprite, const QString &text, bool regExp) {
    if (!sprite) return false;
    if (regExp) return spriteedits::keyMatches(sprite, text, true);
    // Without a regular expression the whole text must match, in the form group, comma, number and
    // no space: "200,1" finds the sprite, while "200, 1" or "200" does not.
    return QStringLiteral("%1,%2").arg(sprite->itemGroup()).arg(sprite->itemIndex()) == text;
}

// Option 0 turns on regular expressions, 2 searches backward and 3 wraps around. An empty text or
// a missing archive ends in the same message as a search without a match.
void QSpritesEditor::find(QString text, QMap<QQuickFindOption, bool> options) {
    if (sprites && !text.isEmpty()) {
        const bool regExp = options.value(QQuickFindOption(0));
        const bool backward = options.value(QQuickFindOption(2));
        const bool circular = options.value(QQuickFindOption(3));
        const int count = sprites->count();
        const int current = currentIndex();
        // Both bounds are included. A start already past the end yields -1 without touching the
        // archive, which covers searching forward from the last sprite or backward from the first.
        auto search = [&](int from, int to) {
            const int step = backward ? -1 : 1;
            for (int i = from; backward ? i >= to : i <= to; i += step)
                if (findSprite(sprites->at(uint(i)), text, regExp)) return i;
            return -1;
        };
        // Starts next to the current sprite, so that repeating the search moves on to the next
        // match.
        int found = backward ? search(current - 1, 0) : search(current + 1, count - 1);
        // The wrapped search covers the whole archive, including the current sprite. With ten
        // sprites, index 7 current and a match only at 2, the first pass tries 8 and 9 and the
        // second reaches 2.
        if (found < 0 && circular) found = backward ? search(count - 1, 0) : search(0, count - 1);
        if (found >= 0) {
            emit setSelPos(found);
            return;
        }
    }
    QUserPrompt::current()->ask(QUserPrompt::Information, QInterface::uiText(339), tr("No sprite found!"),
                                QUserPrompt::Ok, QUserPrompt::Ok);
}

// ------------------------------------------------------------------ status bar and display options

void QSpritesEditor::cursorChanged(QPoint position) {
    QInterface *ui = QInterface::instance();
    ui->setStatusText(0, tr("Position: %1, %2").arg(position.x()).arg(position.y()));
    const QPoint guides = canvas() ? canvas()->guidePosition() : QPoint();
    // A horizontal guide is placed by its y coordinate and a vertical one by its x, hence the
    // swapped order.
    ui->setStatusText(1, tr("Horizontal guide: %1, Vertical guide: %2").arg(guides.y()).arg(guides.x()));
    // Four version parts are packed into one number, one byte each with the first part on top:
    // 0x02010003 reads as 2.1.0.3. Without an archive it shows zeros.
    const quint32 v = sprites ? sprites->version() : 0;
    ui->setStatusText(2, QStringLiteral("Version: %1.%2.%3.%4")
                             .arg(v >> 24)
                             .arg((v >> 16) & 0xFF)
                             .arg((v >> 8) & 0xFF)
                             .arg(v & 0xFF));
}

void QSpritesEditor::axisChanged(QPoint value) {
    // The canvas reports the new axis and the spin boxes only have to show it; the raised counter
    // marks their change signals as not coming from the user.
    Busy b(busy);
    showAxis(value.x(), value.y());
}

// Does not look at the busy counter. When activate() sets the box from the stored setting, the
// same value is written back.
void QSpritesEditor::transChanged(bool on) {
    setting("show_trans_color") = on;
    if (canvas()) canvas()->setShowTransColor(on);
}

void QSpritesEditor::switchPalChanged(bool on) {
    if (busy || !sprites) return;
    setting("switch_to_imgpal") = on;
    // Showing the sprite again applies the choice at once: either its own palette is selected or
    // the archive's current one is used. While the editor is inactive, only the setting is stored.
    if (isActive()) selPosChanged(currentIndex());
}

void QSpritesEditor::onionSkinChanged(bool on) {
    if (busy || !workspaceActive() || !data) return;
    data->onionEnabled = on;
    if (canvas()) canvas()->setOnion(on, setting("onion_effect").toInt(), setting("onion_opacity").toInt());
    // Moves the onion bar to the current sprite, so the comparison starts from there. The counter
    // is zero here, so a moved bar leads on to onionSelPosChanged().
    emit setOnionSelPos(currentIndex());
}

void QSpritesEditor::onionSelPosChanged(int position) {
    if (busy || !workspaceActive() || !data || !sprites) return;
    data->onionPosition = quint32(qMax(0, position));
    QSprRender *c = canvas();
    if (!c) return;
    // Must come before currentOnionSprite() is read, as the text below describes the sprite the
    // canvas then holds, for example "4 / 20 (200, 1)" for position 3.
    c->setOnionSprite(uint(qMax(0, position)));
    c->update();
    if (QSprite *onion = c->currentOnionSprite())
        emit setOnionText(QStringLiteral("%1 / %2 (%3, %4)")
                              .arg(sprites->count() ? position + 1 : 0)
                              .arg(sprites->count())
                              .arg(onion->itemGroup())
                              .arg(onion->itemIndex()));
    else
        emit setOnionText(QStringLiteral("0 / 0"));
}

// ------------------------------------------------------------------ the archive's questions

void QSpritesEditor::orderMustBeChanged(QList<uint> positions) {
    OrderDlg dialog(mainWindow(), sprites, positions);
    // The dialog's result is not used, and the positions came by value, so the archive gets no
    // answer through this signal.
    dialog.exec();
}

// The list is both question and answer: the archive passes positions by reference and finds the
// selected ones in it afterwards. This works only over a direct connection, where the emitting
// code waits until the modal dialog closes. Cancelling empties the list, so the archive sees no
// position selected.
void QSpritesEditor::dataSharing(QList<uint> &positions) {
    ShareDlg dialog(mainWindow(), sprites, positions);
    if (dialog.exec() == QDialog::Accepted)
        positions = dialog.selectedItems();
    else
        positions.clear();
}

#include "moc_qspriteseditor.cpp"
