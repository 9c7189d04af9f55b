// The palettes editor: construction, showing a palette, navigation, colour
// edits through the grid and the list and file commands.
#include "editor/settings/dialogowner.h"
#include "editor/editors/sprites/qpaletteseditor.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/sprites/palettedialogs.h"
#include "editor/editors/canvas/qgraphicworkspace.h"
#include "editor/editors/common/qorganizereditor.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/sprites/qspriteseditor.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qprogress.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/qtranslationunit.h"
#include "editor/settings/shellhelpers.h"
#include "editor/widgets/qinterfacecontrol.h"

namespace {

// Raises a counter for the length of a scope, so guards may nest and an early return still lowers
// it. While it is above zero, slots such as selPosChanged(), grpChanged() and changed() return at
// once; values pushed into the controls are therefore not taken for user input and written back to
// the archive.
struct PaletteBusy {
    explicit PaletteBusy(int &counter) : counter(counter) { ++counter; }
    ~PaletteBusy() { --counter; }
    int &counter;
};

// The actions in creation order; `menu` 0 keeps an action out of the menu.
struct PalAction {
    const char *name;
    unsigned textId;
    // The SLOT() text is looked up when the connection is made, so a misspelt slot compiles and
    // fails at run time.
    const char *slot;
    bool checkable;
    bool follows; // enabled through enabled(bool)
    // Has an effect only together with inMenu.
    bool separatorAfter;
    bool inMenu;
};
// The order of the rows is the order in the menu. The names also serve as keys: the constructor
// registers each action as a control under its name and compares or looks up pal_remap,
// pal_advanced and pal_pick_color, so renaming a row means changing those places too.
const PalAction palActions[] = {
    {.name = "pal_clear",
     .textId = 117,
     .slot = SLOT(clear()),
     .checkable = false,
     .follows = false,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_clear_unused",
     .textId = 118,
     .slot = SLOT(clearUnused()),
     .checkable = false,
     .follows = false,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_add",
     .textId = 119,
     .slot = SLOT(add()),
     .checkable = false,
     .follows = false,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_delete",
     .textId = 120,
     .slot = SLOT(del()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_delete_duplicates",
     .textId = 121,
     .slot = SLOT(delDupl()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_open",
     .textId = 122,
     .slot = SLOT(open()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_save",
     .textId = 123,
     .slot = SLOT(save()),
     .checkable = false,
     .follows = true,
     .separatorAfter = true,
     .inMenu = true},
    {.name = "pal_switch_count",
     .textId = 124,
     .slot = SLOT(switchCount()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_remap",
     .textId = 125,
     .slot = SLOT(remap()),
     .checkable = true,
     .follows = true,
     .separatorAfter = true,
     .inMenu = true},
    {.name = "pal_undo",
     .textId = 126,
     .slot = SLOT(undo()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_redo",
     .textId = 127,
     .slot = SLOT(redo()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_switch_color",
     .textId = 128,
     .slot = SLOT(switchColor()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_pick_color",
     .textId = 129,
     .slot = SLOT(pickColor(bool)),
     .checkable = true,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_set_color",
     .textId = 130,
     .slot = SLOT(setColor()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_apply_sprite",
     .textId = 131,
     .slot = SLOT(setSprPal()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_apply_group",
     .textId = 132,
     .slot = SLOT(setGrpPal()),
     .checkable = false,
     .follows = true,
     .separatorAfter = true,
     .inMenu = true},
    {.name = "pal_advanced",
     .textId = 133,
     .slot = SLOT(advanced()),
     .checkable = false,
     .follows = false,
     .separatorAfter = false,
     .inMenu = true},
    {.name = "pal_prev_grp",
     .textId = 136,
     .slot = SLOT(prevGrp()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = false},
    {.name = "pal_next_grp",
     .textId = 137,
     .slot = SLOT(nextGrp()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = false},
    {.name = "pal_prev",
     .textId = 138,
     .slot = SLOT(prevPal()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = false},
    {.name = "pal_next",
     .textId = 139,
     .slot = SLOT(nextPal()),
     .checkable = false,
     .follows = true,
     .separatorAfter = false,
     .inMenu = false},
};

// 256 entries of opaque black: what a file load starts from.
QRGBPal blackTable() {
    QRGBPal pal;
    for (QRGBAColor &c : pal.colors)
        c = QRGBAColor(0, 0, 0, 255);
    return pal;
}

} // namespace

QPalettesEditor::QPalettesEditor() {
    QInterface *frame = QInterface::instance();
    workspace =
        frame ? qobject_cast<QGraphicWorkspace *>(frame->workspace(QWorkspaceType::Graphic)) : nullptr;
    QMainWindow *window = frame ? frame->window() : nullptr;
    QMenuBar *bar = window ? window->menuBar() : nullptr;
    menu_ = new QMenu(bar);
    menu_->setTitle(QInterface::uiText(116));
    // Created before the return below, so that setProject() can use the dialog even when there is
    // no interface.
    remapDlg = new RemapDlg(window);
    if (!frame) return;
    QActionManager *manager = frame->actions();
    for (const PalAction &a : palActions) {
        // Actions belong to the sprite context by default. The remap action is offered in two
        // contexts, which are the two editor types that remapChanged() handles.
        QList<int> contexts{actionContextOf(QProjectFileType::SffFile)};
        if (std::strcmp(a.name, "pal_remap") == 0)
            contexts = {actionContextOf(QProjectFileType::SffFile),
                        actionContextOf(QProjectFileType::AirFile)};
        if (std::strcmp(a.name, "pal_advanced") == 0) contexts = {7};
        QAction *action = manager->createAction(contexts, QLatin1String(a.name), a.textId, a.checkable, this,
                                                a.slot, a.follows ? SIGNAL(enabled(bool)) : nullptr);
        manager->translateAction(action);
        if (a.inMenu) {
            menu_->addAction(action);
            if (a.separatorAfter) menu_->addSeparator();
        }
        frame->addControl(QLatin1String(a.name), new QInterfaceControlAction(action));
    }
    pickAction = manager->findAction(QStringLiteral("pal_pick_color"));
    if (bar) {
        const QList<QAction *> entries = bar->actions();
        // Places the menu before the sixth entry of the bar. With fewer than six entries the null
        // position appends it at the end.
        bar->insertMenu(entries.size() >= 6 ? entries.at(5) : nullptr, menu_);
    }

    // The wiring runs both ways: setSelPos() moves the control, and the control reports a new
    // position to selPosChanged(). The previous and next commands rely on this round trip, as they
    // emit the signal and do nothing else. Code that must not trigger it holds a PaletteBusy.
    frame->addControl(QStringLiteral("pal_sel"),
                      new QInterfaceControlWidget(3, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(selPosChanged(int)), SIGNAL(setSelPos(int))));
    frame->addControl(QStringLiteral("pal_sel_lb"),
                      new QInterfaceControlWidget(2, QInterfaceControlWidgetBase::noText, this, nullptr,
                                                  SIGNAL(setPosText(QString))));
    frame->addControl(QStringLiteral("pal_grp_lb"), new QInterfaceControlWidget(2, 134));
    frame->addControl(QStringLiteral("pal_grp"),
                      new QInterfaceControlWidget(5, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(grpChanged(int)), SIGNAL(setGroup(int)),
                                                  SIGNAL(enabled(bool)), &numberRange));
    frame->addControl(QStringLiteral("pal_num_lb"), new QInterfaceControlWidget(2, 135));
    frame->addControl(QStringLiteral("pal_num"),
                      new QInterfaceControlWidget(5, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(numChanged(int)), SIGNAL(setNumber(int)),
                                                  SIGNAL(enabled(bool)), &numberRange));
    frame->addControl(QStringLiteral("pal_view"),
                      new QInterfaceControlWidget(12, QInterfaceControlWidgetBase::noText, this,
                                                  SLOT(changed()), SIGNAL(setColorCount(ushort))));
    // The cast gives null when the control is not a QPaletteWidget. grid and viewPal then both
    // stay unset, which is why the colour commands test grid before they use viewPal.
    grid = qobject_cast<QPaletteWidget *>(frame->controlWidget(QStringLiteral("pal_view"), 0));
    if (grid) {
        viewPal = grid->palette();
        connect(grid, SIGNAL(colorMoved(ushort, ushort)), this, SLOT(colorMoved(ushort, ushort)));
    }
}

QPalettesEditor::~QPalettesEditor() {
    delete remapDlg;
}

// ------------------------------------------------------------------ helpers

QSprRender *QPalettesEditor::canvas() const {
    return workspace ? workspace->renderer() : nullptr;
}

QWidget *QPalettesEditor::mainWindow() const {
    return QInterface::instance() ? QInterface::instance()->window() : nullptr;
}

int QPalettesEditor::currentIndex() const {
    // The 0 returned without an archive is not a usable position by itself; validIndex() tells the
    // two cases apart.
    return sprites ? sprites->currentPalette() : 0;
}

bool QPalettesEditor::validIndex() const {
    // In an empty archive position 0 fails as well, because 0 < 0 is false.
    return sprites && currentIndex() >= 0 && currentIndex() < sprites->paletteCount();
}

void QPalettesEditor::toSpritesEditor() {
    QInterface *frame = QInterface::instance();
    if (frame && frame->currentEditorType() != QProjectFileType::SffFile)
        frame->switchEditor(QProjectFileType::SffFile);
}

void QPalettesEditor::repaintCanvas() {
    if (QSprRender *c = canvas()) {
        // The canvas is given the position of the palette, not its colours.
        c->setPalette(currentIndex());
        c->update();
    }
}

void QPalettesEditor::showCurrentSprite() {
    QInterface *frame = QInterface::instance();
    auto *editor = frame ? qobject_cast<QSpritesEditor *>(frame->editor(QProjectFileType::SffFile)) : nullptr;
    if (editor && sprites) editor->definePos(sprites->currentIndex());
}

// The current palette takes the grid's colours (one undo step; the sharing
// question when its table is shared).
void QPalettesEditor::writeView() {
    // current is null whenever the position lies outside the list, so there is nothing to store
    // the colours in.
    if (!current || !viewPal) return;
    QRGBPal colours;
    viewPal->colors(&colours);
    current->setPal(&colours, QSpriteShareMode::AskToShare);
}

// Reads into a local table and copies it to the caller on success only, so a failed load leaves
// *out as it was. Entries that the file does not set keep the opaque black of blackTable(). The
// failure is reported here, and callers need no message of their own for a single file.
bool QPalettesEditor::loadPaletteFile(const QString &path, QRGBPal *out) {
    QRGBPal table = blackTable();
    QRGBPalette loader(&table);
    if (!loader.fromFile(path)) {
        promptWarning(tr("Palettes"),
                      tr("The palette file \"%1\" cannot be read.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    *out = table;
    return true;
}

// The result is a list in both modes: with several false it has one entry, or none when no file
// was chosen. Callers treat an empty list as a cancelled dialog.
QStringList QPalettesEditor::askPaletteFiles(const QString &caption, bool several) {
    const QString folder = project ? project->lastPath(QStringLiteral("proj_path")) : QString();
    if (several) return askOpenFileNames(mainWindow(), caption, folder, paletteFilter());
    const QString file = askOpenFileName(mainWindow(), caption, folder, paletteFilter());
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString QPalettesEditor::askSaveFile(const QString &caption) {
    const QString folder = project ? project->lastPath(QStringLiteral("proj_path")) : QString();
    return askSaveFileName(mainWindow(), caption, folder, QStringLiteral("ACT palette (*.act)"));
}

QColor QPalettesEditor::askColor(const QColor &initial) {
    // The leading :: is needed, because inside the class the plain name finds this method and not
    // the shared function.
    return ::askColor(mainWindow(), initial, tr("Color"), QColorDialog::ShowAlphaChannel);
}

int QPalettesEditor::runDialog(QDialog *dialog) {
    return dialog->exec();
}

// ------------------------------------------------------------------ frame

void QPalettesEditor::setProject(QProject *p) {
    project = p;
    sprites = p ? p->sprites() : nullptr;
    // The pointer belongs to the archive of the project that was set before. It stays null until
    // selPosChanged() runs again, for example through activate().
    current = nullptr;
    QRemapModel *model = sprites ? sprites->remap() : nullptr;
    remapDlg->setModel(model);
    // the view keeps its own connections; this editor's exists once
    if (model)
        reconnect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this,
                  SLOT(remapChanged(QModelIndex, QModelIndex)));
}

void QPalettesEditor::activate(bool on) {
    QInterfaceExtraEditor::activate(on);
    // Sent on switching on and off alike, so the controls follow the archive's state even when the
    // rest is skipped.
    emit enabled(validIndex());
    if (!on) return;
    if (QSprRender *c = canvas())
        reconnect(c, SIGNAL(colorCaptured(uchar)), this, SLOT(colorCaptured(uchar)));
    // refresh() comes first: it sets the control's range and brings the position into it, and
    // selectPalette() then reads a position that fits.
    refresh();
    selectPalette(currentIndex());
}

void QPalettesEditor::deactivate() {
    QInterfaceExtraEditor::deactivate();
    QSprRender *c = canvas();
    if (c) disconnect(c, SIGNAL(colorCaptured(uchar)), this, SLOT(colorCaptured(uchar)));
    if (pickAction) {
        // While busy is raised, pickColor() returns at once. Unchecking the action therefore
        // cannot reach toSpritesEditor() and switch editors in the middle of leaving this one.
        PaletteBusy b(busy);
        pickAction->setChecked(false);
    }
    // The canvas is told directly, since pickColor() was held back above.
    if (c) c->setColorPickMode(false);
}

void QPalettesEditor::retranslate(QTranslationUnit *unit) {
    if (unit) unit->translateMenu(menu_, 116);
}

// Moves the control silently and then calls selPosChanged() itself. A control that already stands
// at this index reports no change, so relying on its signal would leave the display stale after an
// edit of the same palette.
void QPalettesEditor::selectPalette(int index) {
    {
        PaletteBusy b(busy);
        emit setSelPos(index);
    }
    selPosChanged(index);
}

// Adapts the controls to the archive after a change of the list: first the range, then the
// position, then the display. It does not emit setSelPos() unguarded, so the half-updated control
// cannot call back.
void QPalettesEditor::refresh() {
    if (!sprites) {
        emit enabled(false);
        return;
    }
    const int count = sprites->paletteCount();
    {
        // Shrinking the range can make the scroll bar move its own value and report it; the guard
        // keeps that report from changing the position.
        PaletteBusy b(busy);
        if (auto *bar = qobject_cast<QScrollBar *>(QInterface::instance()->controlWidget("pal_sel", 0)))
            bar->setRange(0, qMax(0, count - 1));
        int index = currentIndex();
        // An empty list is handled apart because the upper bound would be -1, below the lower one.
        // Otherwise the position is clamped: with 3 palettes, position 5 becomes 2.
        if (count == 0)
            index = 0;
        else
            index = qBound(0, index, count - 1);
        sprites->setCurrentPalette(index);
        emit setSelPos(index);
    }
    emit enabled(validIndex());
    // Has to stand behind the guarded block, since selPosChanged() returns without doing anything
    // while busy is raised.
    selPosChanged(currentIndex());
    QInterface *frame = QInterface::instance();
    if (auto *org = frame ? dynamic_cast<QOrganizerEditor *>(frame->extraEditor(QExtraEditorType::Organizer))
                          : nullptr)
        org->refreshEnabled();
}

// ------------------------------------------------------------------ showing

void QPalettesEditor::selPosChanged(int index) {
    // Stops the echo of positions that the editor itself has just pushed into the control.
    if (busy || !sprites) return;
    sprites->setCurrentPalette(index);
    if (index >= 0 && index < sprites->paletteCount()) {
        current = sprites->paletteAt(uint(index));
        {
            PaletteBusy b(busy);
            // Positions count from 0 inside and from 1 on screen: index 0 of 4 palettes reads "1 /
            // 4".
            emit setPosText(QStringLiteral("%1 / %2").arg(index + 1).arg(sprites->paletteCount()));
            emit setGroup(int(current->itemGroup()));
            emit setNumber(int(current->itemIndex()));
            if (viewPal && current->rgbPalette()) viewPal->setColors(current->rgbPalette());
            // The grid's history holds steps of the palette shown before. Without the reset,
            // undo() could bring that palette's colours into this one.
            if (grid) grid->resetHistory();
            emit setColorCount(ushort(current->colorCount()));
        }
        repaintCanvas();
    } else {
        // No palette at this position: edits are switched off through the null pointer, and the
        // view becomes black from entry 0 to 255. The canvas is not repainted in this branch.
        current = nullptr;
        PaletteBusy b(busy);
        emit setPosText(QStringLiteral("0 / 0"));
        emit setGroup(0);
        emit setNumber(0);
        if (viewPal) viewPal->gradient(0, QRGBColor(0, 0, 0), 255, QRGBColor(0, 0, 0));
    }
}

// ------------------------------------------------------------------ navigation

void QPalettesEditor::prevPal() {
    if (currentIndex() > 0) emit setSelPos(currentIndex() - 1);
}

void QPalettesEditor::nextPal() {
    if (sprites && currentIndex() < sprites->paletteCount()) emit setSelPos(currentIndex() + 1);
}

void QPalettesEditor::prevGrp() {
    // A negative answer falls back to position 0.
    if (current) emit setSelPos(qMax(0, current->prevGroup()));
}

void QPalettesEditor::nextGrp() {
    if (current) emit setSelPos(qMax(0, current->nextGroup()));
}

void QPalettesEditor::grpChanged(int group) {
    // The guard matters when a palette is being shown: its group is sent to the control, and the
    // control's report must not come back as an edit.
    if (busy || !current) return;
    current->setItemGroup(quint32(group));
}

void QPalettesEditor::numChanged(int number) {
    if (busy || !current) return;
    current->setItemIndex(quint32(number));
}

// ------------------------------------------------------------------ colours

void QPalettesEditor::changed() {
    // Does nothing while a palette is being put on display or another editor is active, so that
    // colours loaded into the view are not stored as a user's change.
    if (busy || !isActive() || !current) return;
    writeView();
}

// The two entry numbers are not needed, because writeView() stores the complete table and not just
// the moved colours.
void QPalettesEditor::colorMoved(ushort from, ushort to) {
    Q_UNUSED(from);
    Q_UNUSED(to);
    if (!isActive() || !current) return;
    writeView();
    repaintCanvas();
}

void QPalettesEditor::switchColor() {
    if (!validIndex() || !grid) return;
    toSpritesEditor();
    viewPal->reverse(grid->selectionMask(), false);
    repaintCanvas();
}

void QPalettesEditor::setColor() {
    if (!validIndex() || !grid) return;
    toSpritesEditor();
    const QColor colour = askColor(Qt::white);
    // An invalid colour means that the dialog was cancelled; the palette is then left as it is.
    if (!colour.isValid()) return;
    {
        // With the guard up, changed() ignores whatever the fill reports. The explicit call behind
        // the block then stores the finished table once.
        PaletteBusy b(busy);
        viewPal->fill(grid->selectionMask(), QRGBAColor(colour));
    }
    changed();
    repaintCanvas();
}

void QPalettesEditor::undo() {
    if (!validIndex() || !grid) return;
    toSpritesEditor();
    // Steps back in the grid's own history, which covers the palette on display and starts anew
    // with each call of selPosChanged() that shows one.
    grid->undo();
    repaintCanvas();
}

void QPalettesEditor::redo() {
    if (!validIndex() || !grid) return;
    toSpritesEditor();
    grid->redo();
    repaintCanvas();
}

void QPalettesEditor::pickColor(bool on) {
    // The busy test serves deactivate(), which unchecks the action while the guard is up.
    if (busy || !validIndex()) return;
    toSpritesEditor();
    if (QSprRender *c = canvas()) c->setColorPickMode(on);
}

void QPalettesEditor::colorCaptured(uchar index) {
    if (!grid) return;
    // Writes into the grid's own mask, so a captured entry is added to the existing selection. The
    // uchar keeps the index between 0 and 255. The mask changes without notice to the widget,
    // hence the update() that follows.
    grid->selectionMask()[index] = 1;
    grid->update();
}

// ------------------------------------------------------------------ list commands

void QPalettesEditor::clear() {
    if (!sprites) return;
    // The question is skipped when the setting is off. Any answer but Yes, including a closed
    // prompt, keeps the palettes.
    if (setting("confirm_delete").toBool() &&
        QUserPrompt::current()->ask(QUserPrompt::Question, tr("Delete palette"),
                                    tr("Do you really want to delete all palettes?"),
                                    QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes) != QUserPrompt::Yes)
        return;
    toSpritesEditor();
    sprites->removeAllPalettes();
    refresh();
    // With no palette left, selPosChanged() takes the branch that leaves the canvas alone, so the
    // canvas is reset and repainted here.
    if (QSprRender *c = canvas()) {
        c->setPalette(0);
        c->update();
    }
}

void QPalettesEditor::clearUnused() {
    if (!sprites) return;
    toSpritesEditor();
    sprites->removeUnusedPalettes();
    refresh();
    if (QSprRender *c = canvas()) c->update();
}

void QPalettesEditor::delDupl() {
    if (!sprites) return;
    sprites->removeDuplicatePalettes();
    // The list may be shorter now; refresh() brings the position back into it before it is
    // selected again.
    refresh();
    selectPalette(currentIndex());
}

void QPalettesEditor::del() {
    if (!validIndex()) return;
    if (setting("confirm_delete").toBool() &&
        QUserPrompt::current()->ask(QUserPrompt::Question, tr("Delete palette"),
                                    tr("Do you really want to delete the palette?"),
                                    QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes) != QUserPrompt::Yes)
        return;
    toSpritesEditor();
    sprites->removePalette(uint(currentIndex()));
    // The position keeps its number, so the palette that followed the removed one moves into view.
    // After removing index 4 of 5, refresh() limits the position to 3.
    refresh();
    selectPalette(currentIndex());
}

// Inserts behind the current palette, either one blank palette (answer No) or one palette per
// chosen file (answer Yes). Any other answer ends the command. Files are added in list order, at
// consecutive positions.
void QPalettesEditor::add() {
    if (!sprites) return;
    toSpritesEditor();
    int position = sprites->paletteCount() == 0 ? 0 : currentIndex() + 1;
    const QUserPrompt::Button fromFiles = QUserPrompt::current()->ask(
        QUserPrompt::Question, tr("Add palette"), tr("Do you want to load the palettes from files?"),
        QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::Yes);
    if (fromFiles == QUserPrompt::No) {
        QRGBPal empty;
        // Sets every byte to zero, alpha included, unlike the opaque black of blackTable(). The
        // cast to void * tells the compiler that overwriting a class object bytewise is intended.
        std::memset(static_cast<void *>(&empty), 0, sizeof empty);
        sprites->insertRGBPalette(uint(position), &empty, false, 0, -1);
        refresh();
        selectPalette(position);
        return;
    }
    if (fromFiles != QUserPrompt::Yes) return;
    QStringList files = askPaletteFiles(tr("Add palettes"), true);
    if (files.isEmpty()) return;
    // Plain text order, in which pal10.act comes before pal2.act. It decides both the positions
    // and the numbers given below.
    if (setting("sort_file_names").toBool()) files.sort();

    AddPalValues values;
    const bool numbered = setting("show_addpalette_dialog").toBool();
    if (numbered) {
        AddPal dialog(mainWindow(), true, true);
        if (runDialog(&dialog) != QDialog::Accepted) return;
        values = dialog.result();
    }
    QStringList failed;
    quint32 number = values.index;
    for (const QString &file : qAsConst(files)) {
        QRGBPal table;
        // A file that cannot be read uses up neither a position nor a number, so the palettes that
        // do load stay consecutive.
        if (!loadPaletteFile(file, &table)) {
            failed << file;
            continue;
        }
        if (numbered) {
            // Reverses the local table before it is inserted; the file itself is not touched.
            if (values.reversed) QRGBPalette(&table).reverse(nullptr, true);
            sprites->insertRGBPalette(uint(position), &table, false, values.group, qint32(number));
            // Starting at 5, the numbers run 5, 6, 7 with oneInc and 5, 15, 25 without it.
            number += values.oneInc ? 1 : 10;
        } else {
            sprites->insertRGBPalette(uint(position), &table, true, 0, -1);
        }
        ++position;
    }
    // A single failed file was already reported by loadPaletteFile(), so the summary is for
    // several files.
    if (!failed.isEmpty() && files.size() > 1)
        promptWarning(tr("Add palettes"), tr("%1 of %2 failed").arg(failed.size()).arg(files.size()));
    refresh();
    // position already points behind the last inserted palette, hence the - 1. When no file could
    // be read there is nothing new to select.
    if (failed.size() < files.size()) selectPalette(position - 1);
}

void QPalettesEditor::open() {
    if (!current) return;
    const QStringList files = askPaletteFiles(QInterface::uiText(259), false);
    if (files.isEmpty()) return;
    toSpritesEditor();
    QRGBPal table;
    // Leaves before setPal(), so an unreadable file does not change the current palette.
    if (!loadPaletteFile(files.first(), &table)) return;
    current->setPal(&table, QSpriteShareMode::AskToShare);
    // The loaded table has 256 entries, so a palette that was switched to 32 colours goes back to
    // the full count.
    current->setColorCount(256);
    selectPalette(currentIndex());
}

// Works like the sounds editor's saveWav(): the mode Current writes to exactly the chosen name,
// the other modes use that name as a pattern and write one file per selected palette.
void QPalettesEditor::save() {
    if (!current) return;
    SaveItem range(mainWindow(), int(current->itemGroup()));
    if (runDialog(&range) != QDialog::Accepted) return;
    const SaveItemResult r = range.result();
    const QString path = askSaveFile(QInterface::uiText(260));
    if (path.isEmpty()) return;
    if (r.mode == SaveItemResult::Current) {
        QString why;
        if (!current->toFile(path, &why)) promptWarning(tr("Save palette"), why);
        return;
    }
    const QFileInfo chosen(path);
    // For a chosen /p/skin.act the palette 1,2 goes to /p/skin_1-2.act. The base name is cut at
    // the last dot, so skin.v2.act keeps skin.v2, and the ending is put back from the chosen name.
    const QString prefix =
        chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName() + QLatin1Char('_');
    QList<RangeItem> items;
    for (int i = 0; i < sprites->paletteCount(); ++i)
        items << RangeItem{.group = int(sprites->paletteAt(uint(i))->itemGroup()),
                           .number = int(sprites->paletteAt(uint(i))->itemIndex())};
    // items is built in archive order, so the numbers returned are palette positions.
    const QList<int> selected = saveItemSelection(r, items, currentIndex());
    QProgress progress(mainWindow(), tr("Saving palettes..."),
                       QInterface::instance() ? QInterface::instance()->taskbarButton() : nullptr);
    // Progress counts the palettes visited, not the ones written, so it reaches the end even when
    // few are selected.
    progress.setLimits(0, uint(sprites->paletteCount()));
    QStringList failed;
    int written = 0;
    for (int i = 0; i < sprites->paletteCount(); ++i) {
        if (selected.contains(i)) {
            const QSpritePalette *p = sprites->paletteAt(uint(i));
            const QString name =
                prefix +
                QStringLiteral("%1-%2.%3").arg(p->itemGroup()).arg(p->itemIndex()).arg(chosen.suffix());
            // Counts attempts, failed ones included. After an early stop the message thus compares
            // the failures with the files tried and not with the whole selection.
            ++written;
            QString why;
            if (!p->toFile(name, &why)) failed << why;
        }
        // A false answer stops the loop; files written up to then stay on disk.
        if (!progress.setProgress(uint(i + 1))) break;
    }
    if (!failed.isEmpty())
        promptWarning(
            tr("Saving palettes..."),
            tr("%1 of %2 failed:\n%3").arg(failed.size()).arg(written).arg(failed.join(QLatin1Char('\n'))));
}

void QPalettesEditor::switchCount() {
    if (!current) return;
    toSpritesEditor();
    // 32 becomes 256, and whatever else the count is becomes 32.
    current->setColorCount(current->colorCount() == 32 ? 256 : 32);
    selectPalette(currentIndex());
}

void QPalettesEditor::remap() {
    // Shown without blocking, so the table can stay open while the editors are used; its edits
    // arrive through remapChanged().
    remapDlg->show();
}

void QPalettesEditor::remapChanged(QModelIndex topLeft, QModelIndex bottomRight) {
    Q_UNUSED(topLeft);
    Q_UNUSED(bottomRight);
    QInterface *frame = QInterface::instance();
    if (!frame) return;
    // The changed cells do not matter, since the display is renewed as a whole. The sprites editor
    // gets its palette selected again; for the AirFile editor the frame is asked to switch to the
    // type that is already current. Other editor types are left alone.
    if (frame->currentEditorType() == QProjectFileType::SffFile)
        selectPalette(currentIndex());
    else if (frame->currentEditorType() == QProjectFileType::AirFile)
        frame->switchEditor(QProjectFileType::AirFile);
}

// ------------------------------------------------------------------ giving the palette to sprites

void QPalettesEditor::setSprPal() {
    if (!current) return;
    toSpritesEditor();
    // Read after toSpritesEditor(), so it is the sprite shown once that editor is in front. The
    // canvas hands it out as const, while setPalette() below has to change it. It may be null; the
    // dialog then starts with group 0 and the mode Current does nothing.
    QSprite *shown = canvas() ? const_cast<QSprite *>(canvas()->currentSprite()) : nullptr;
    SaveItem range(mainWindow(), shown ? int(shown->itemGroup()) : 0);
    if (runDialog(&range) != QDialog::Accepted) return;
    const SaveItemResult r = range.result();
    if (r.mode == SaveItemResult::Current) {
        if (shown) shown->setPalette(current);
    } else {
        QList<RangeItem> items;
        for (int i = 0; i < sprites->count(); ++i)
            items << RangeItem{.group = int(sprites->at(uint(i))->itemGroup()),
                               .number = int(sprites->at(uint(i))->itemIndex())};
        const QList<int> selected = saveItemSelection(r, items, sprites->currentIndex());
        // Groups the assignments into one change of the archive; nothing between this and
        // endChange() may return early.
        sprites->beginChange();
        for (int i : selected)
            sprites->at(uint(i))->setPalette(current);
        sprites->endChange();
    }
    // The sprite's position has not changed but its palette may have, so the sprites editor is
    // told to show it again.
    showCurrentSprite();
}

void QPalettesEditor::setGrpPal() {
    if (!current) return;
    toSpritesEditor();
    AppPalDlg dialog(mainWindow(), sprites);
    if (runDialog(&dialog) != QDialog::Accepted) return;
    // The dialog is closed but still exists here, so its selection can be read.
    const QList<int> groups = dialog.groups();
    if (!groups.isEmpty()) {
        sprites->beginChange();
        // Groups are compared as signed numbers on both sides: a stored 4294967295 is listed as
        // -1, parsed back as -1 and matches the cast here.
        for (int i = 0; i < sprites->count(); ++i)
            if (groups.contains(int(sprites->at(uint(i))->itemGroup())))
                sprites->at(uint(i))->setPalette(current);
        sprites->endChange();
    }
    showCurrentSprite();
}

// ------------------------------------------------------------------ advanced palette editor

void QPalettesEditor::advanced() {
    if (!sprites || !project) return;
    toSpritesEditor();
    PalEditor dialog(mainWindow(), &project->pathMap(), sprites);
    QInterface *frame = QInterface::instance();
    // The slot is found by name at run time in the actual editor object, so the base class pointer
    // is enough. The image is passed by reference, which needs a direct call.
    if (QInterfaceEditor *editor = frame ? frame->editor(QProjectFileType::SffFile) : nullptr)
        connect(&dialog, SIGNAL(setSprite(QImage &)), editor, SLOT(setSprite(QImage &)));
    connect(&dialog, SIGNAL(setPalette(QRGBPal *)), this, SLOT(setPalette(QRGBPal *)));
    // The dialog opens on the sprite and the palette that are current in the editors. Both
    // connections are made before this, so signals sent during the selection are not lost.
    dialog.selectImage(sprites->currentIndex());
    dialog.selectPalette(currentIndex());
    runDialog(&dialog);
    // While the dialog runs, setPalette() below can add to the list. The position is limited to
    // the last palette, and qMax keeps the limit at 0 when the list is empty.
    selectPalette(qMin(currentIndex(), qMax(0, sprites->paletteCount() - 1)));
}

// Called by the advanced editor's signal while that dialog is still running. It asks for a group
// and a number: a palette that already has them gets the new colours, otherwise a new palette is
// added under them.
void QPalettesEditor::setPalette(QRGBPal *pal) {
    if (!sprites || !pal) return;
    AddPal dialog(mainWindow(), false, false);
    if (runDialog(&dialog) == QDialog::Accepted) {
        const AddPalValues v = dialog.result();
        const int found = sprites->findPalette(0, v.group, v.index);
        if (found >= 0) {
            QSpritePalette *p = sprites->paletteAt(uint(found));
            // The same pair of calls as in open(): the colours first, then the full count of 256,
            // so that the whole table counts.
            p->setPal(pal, QSpriteShareMode::AskToShare);
            p->setColorCount(256);
        } else {
            sprites->addRGBPalette(pal, false, v.group, qint32(v.index));
        }
    }
    // Runs after a cancelled dialog too, where it just shows the unchanged palette again.
    refresh();
    selectPalette(currentIndex());
}

#include "moc_qpaletteseditor.cpp"
