/*
 * Assembles the editor window, connects its controls to the canvas, and carries out the tool,
 * layer property, undo, zoom and selection commands. The constructor builds the form first, then
 * the palette and the view, and the actions last, because each stage uses what the earlier ones
 * made. Commands act on the canvas held by the view and then tell the view or its host to refresh.
 * Between the layer list and the blend and opacity controls data flows both ways, and the flag
 * applyLayerProps keeps values shown for a layer from being written back to it.
 */
#include "editor/editors/image/imgedit.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedLayout>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>

#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/image/qimagerender.h"
#include "editor/editors/image/qimagetool.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/common/qrenderer.h"
#include "editor/settings/dialogowner.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qiconsetmanager.h"

namespace {

// The blend combo's items and the composition mode each stands for: index 0
// is SourceOver (0), index i above 0 is mode i + 11.
const char *const blendItems[] = {"Normal",     "Add",        "Multiply",    "Screen",     "Overlay",
                                  "Darken",     "Lighten",    "Color Dodge", "Color Burn", "Hard Light",
                                  "Soft Light", "Difference", "Exclusion"};

// Item 1 (Add) gives 12 and item 12 (Exclusion) gives 23, the values of QPainter's composition
// modes. The -1 of an empty combo counts as Normal.
int modeOfIndex(int index) {
    return index <= 0 ? 0 : index + 11;
}

// Inverse of modeOfIndex: 12 gives 1 and 23 gives 12. Only 0 and 12 to 23 have an item in the
// combo, so the mode has to be one of those.
int indexOfMode(int mode) {
    return mode == 0 ? 0 : mode - 11;
}

// One tool's action. The field tool is the index the view knows the tool by and the slot in
// toolActions; it can differ from the row, as the remap pen (7) stands before the eraser (6). The
// name is also the key by which the shortcut is attached later.
struct ToolAction {
    const char *name;
    quint32 textId;
    int tool;
    const char *keys;
};

// In tool-bar order.
const ToolAction toolTable[] = {
    {.name = "imgedit_canvasmove", .textId = 288, .tool = 0, .keys = "M"},
    {.name = "imgedit_selmove", .textId = 289, .tool = 1, .keys = "V"},
    {.name = "imgedit_rectsel", .textId = 290, .tool = 2, .keys = "S"},
    {.name = "imgedit_freesel", .textId = 291, .tool = 3, .keys = "F"},
    {.name = "imgedit_picker", .textId = 292, .tool = 4, .keys = "C"},
    {.name = "imgedit_pen", .textId = 293, .tool = 5, .keys = "P"},
    {.name = "imgedit_remap_pen", .textId = 295, .tool = 7, .keys = "R"},
    {.name = "imgedit_eraser", .textId = 294, .tool = 6, .keys = "E"},
    {.name = "imgedit_paintbucket", .textId = 296, .tool = 8, .keys = "B"},
};

// Default keys for an action that is not a tool. The name must be one that createActions
// registers, because the action is looked up by it; actions without a row, such as the flips, get
// no keys here.
struct Shortcut {
    const char *name;
    const char *keys;
};

const Shortcut shortcutTable[] = {
    {.name = "imgedit_new", .keys = "Ctrl+N"},
    {.name = "imgedit_open_file", .keys = "Ctrl+O"},
    {.name = "imgedit_open_prev", .keys = "Ctrl+Shift+Left"},
    {.name = "imgedit_open_next", .keys = "Ctrl+Shift+Right"},
    {.name = "imgedit_save", .keys = "Ctrl+S"},
    {.name = "imgedit_save_file", .keys = "Ctrl+Shift+S"},
    {.name = "imgedit_undo", .keys = "Ctrl+Z"},
    {.name = "imgedit_redo", .keys = "Ctrl+Y"},
    {.name = "imgedit_cut", .keys = "Ctrl+X"},
    {.name = "imgedit_copy", .keys = "Ctrl+C"},
    {.name = "imgedit_paste", .keys = "Ctrl+V"},
    {.name = "imgedit_view_original", .keys = "Ctrl+Shift+O"},
    {.name = "imgedit_zoom_actual", .keys = "Ctrl+0"},
    {.name = "imgedit_zoom_out", .keys = "Ctrl+-"},
    {.name = "imgedit_zoom_in", .keys = "Ctrl++"},
    {.name = "imgedit_image_properties", .keys = "Ctrl+P"},
    {.name = "imgedit_image_resize", .keys = "Ctrl+Shift+R"},
    {.name = "imgedit_image_rotate", .keys = "Ctrl+R"},
    {.name = "imgedit_image_crop", .keys = "Ctrl+Shift+C"},
    {.name = "imgedit_layer_add", .keys = "Ctrl+A"},
    {.name = "imgedit_layer_del", .keys = "Ctrl+Del"},
    {.name = "imgedit_layer_clone", .keys = "Ctrl+D"},
};

} // namespace

// Order matters throughout: the form must exist before the palette grid is put into its dock, the
// palette before the view that is built on it, and both before createActions, which places their
// swatches and option pages in the tool bar.
ImgEdit::ImgEdit(QWidget *parent)
    : QMainWindow(parent), manager(new QActionManager(this)), toolGroup(new QActionGroup(this)) {
    applyLayerProps = true;
    spriteMode = false;
    toolGroup->setExclusive(true);
    buildForm();
    retranslateForm();

    // Connected only now because filling the blend combo moves its index, which would call
    // layerBlending while render is still null.
    connect(blending, qOverload<int>(&QComboBox::currentIndexChanged), this, &ImgEdit::layerBlending);
    connect(opacity, qOverload<int>(&QSpinBox::valueChanged), this, &ImgEdit::layerOpacity);
    // The way back: layerChanged emits these two signals to show a layer's values. Setting a
    // control fires its own change signal in turn, and so calls layerBlending or layerOpacity.
    connect(this, &ImgEdit::setLayerBlending, blending, &QComboBox::setCurrentIndex);
    connect(this, &ImgEdit::setLayerOpacity, opacity, &QSpinBox::setValue);

    grid = new QPaletteWidget(palDockWid);
    grid->setGeometry(0, 0, 192, 192);
    pal = new ImgEditPalette(grid);
    pal->setBackground(0);
    pal->setForeground(255);

    render = new QImageRender(pal);
    // the image editor always paints in the raster host
    host = new QRenderWidget(render, this);
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centralWidget->layout()->addWidget(host);

    // The model comes first, since setModel gives the list a new selection model; a connection
    // made before it would stay with the old one.
    layersList->setModel(&render->imageCanvas().layers());
    connect(layersList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImgEdit::layerChanged);

    createActions();
    // Escape closes the window as its close button does (asking the same about
    // changes not saved), so that it can be left where no window manager gives
    // it a close button
    auto *leave = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(leave, &QShortcut::activated, this, &QWidget::close);
    // The signal reports only later changes, so fmtChanged is also called once by hand to match
    // the controls to the canvas's first format.
    connect(&render->imageCanvas(), &QImageCanvas::formatChanged, this, &ImgEdit::fmtChanged);
    fmtChanged();
    manager->setContext(actionContext);
}

ImgEdit::~ImgEdit() {
    // the tools' option pages live in the tool bar's holder, the view in its
    // host: take both down before the view and the palette they refer to
    render->widget = nullptr;
    // Left to QWidget's destructor, these children would go only after this body had deleted
    // render and pal. Deleting a child also takes it out of its parent's list, so it is not
    // deleted a second time.
    delete host;
    host = nullptr;
    delete toolBar;
    toolBar = nullptr;
    // The view goes before the palette because it was constructed with a pointer to it.
    delete render;
    delete pal;
}

// Creates the widgets without any texts; retranslateForm supplies those and can run again when the
// language changes. Everything made here is therefore kept in a member if its text has to be set
// later.
void ImgEdit::buildForm() {
    setObjectName(QStringLiteral("ImgEdit"));
    resize(750, 615);
    makeModal(this, Qt::WindowModal);

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto *central = new QHBoxLayout(centralWidget);
    central->setObjectName(QStringLiteral("horizontalLayout"));
    central->setSpacing(0);
    central->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(centralWidget);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(status);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(22, 22));
    addToolBar(Qt::LeftToolBarArea, toolBar);

    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menubar"));
    setMenuBar(bar);
    auto menu = [bar](const char *name) {
        auto *m = new QMenu(bar);
        m->setObjectName(QLatin1String(name));
        bar->addMenu(m);
        return m;
    };
    menuFile = menu("menuFile");
    menuEdit = menu("menuEdit");
    menuView = menu("menuView");
    menuSelect = menu("menuSelect");
    menuImage = menu("menuImage");
    menuLayer = menu("menuLayer");
    menuPalette = menu("menuPalette");

    layerDock = new QDockWidget(this);
    layerDock->setObjectName(QStringLiteral("LayerDock"));
    layerDock->setFixedWidth(196);
    layerDock->setMinimumHeight(361);
    // DockWidgetClosable is left out, so the layer list can be moved or floated but has no close
    // button; the palette dock does the same.
    layerDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *layerDockWid = new QWidget(layerDock);
    layerDockWid->setObjectName(QStringLiteral("layerDockWid"));
    layerDockWid->setFixedWidth(192);
    auto *layerGrid = new QGridLayout(layerDockWid);
    layerGrid->setObjectName(QStringLiteral("gridLayout"));
    layerGrid->setSpacing(0);
    layerGrid->setContentsMargins(0, 0, 0, 0);
    blending = new QComboBox(layerDockWid);
    blending->setObjectName(QStringLiteral("blending"));
    opacity = new QSpinBox(layerDockWid);
    opacity->setObjectName(QStringLiteral("opacity"));
    // Whole percent; layerOpacity divides by 100 and layerChanged multiplies by 100 to get between
    // this box and the layer's 0 to 1.
    opacity->setRange(0, 100);
    opacity->setValue(100);
    layersList = new QListView(layerDockWid);
    layersList->setObjectName(QStringLiteral("layersList"));
    layersList->setDragEnabled(false);
    layersList->setDragDropMode(QAbstractItemView::NoDragDrop);
    // The grid has four columns: the combo takes three, the opacity box the fourth, and the list
    // below spans them all.
    layerGrid->addWidget(blending, 0, 0, 1, 3);
    layerGrid->addWidget(opacity, 0, 3);
    layerGrid->addWidget(layersList, 1, 0, 1, 4);
    layerDock->setWidget(layerDockWid);
    addDockWidget(Qt::RightDockWidgetArea, layerDock);

    palDock = new QDockWidget(this);
    palDock->setObjectName(QStringLiteral("palDock"));
    palDock->setFixedSize(196, 214);
    palDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    palDockWid = new QWidget(palDock);
    palDockWid->setObjectName(QStringLiteral("palDockWid"));
    palDockWid->setFixedSize(192, 192);
    palDock->setWidget(palDockWid);
    addDockWidget(Qt::RightDockWidgetArea, palDock);

    actionAll = new QAction(this);
    actionAll->setObjectName(QStringLiteral("actionAll"));
    actionDeselect = new QAction(this);
    actionDeselect->setObjectName(QStringLiteral("actionDeselect"));
    actionInvert = new QAction(this);
    actionInvert->setObjectName(QStringLiteral("actionInvert"));
}

void ImgEdit::retranslateForm() {
    setWindowTitle(tr("Image editor"));
    menuFile->setTitle(tr("File"));
    menuEdit->setTitle(tr("Edit"));
    menuView->setTitle(tr("View"));
    menuSelect->setTitle(tr("Select"));
    menuImage->setTitle(tr("Image"));
    menuLayer->setTitle(tr("Layer"));
    menuPalette->setTitle(tr("Palette"));
    layerDock->setWindowTitle(tr("Layers"));
    palDock->setWindowTitle(tr("Palette"));
    toolBar->setWindowTitle(tr("Tools"));
    actionAll->setText(tr("All"));
    actionDeselect->setText(tr("Deselect"));
    actionInvert->setText(tr("Invert"));
    // Refilling moves the current index to -1 and, with the first item added, to 0. Once the combo
    // is connected, that would set the current layer to Normal, so retranslate() clears
    // applyLayerProps around this call.
    blending->clear();
    for (const char *item : blendItems)
        blending->addItem(tr(item));
    blending->setToolTip(tr("Blend mode"));
    blending->setStatusTip(tr("Set the blending mode for all selected layers"));
    opacity->setToolTip(tr("Opacity"));
    opacity->setStatusTip(tr("Set the opacity for all selected layers"));
}

// Registers the actions, fills the tool bar and menus with them, and puts the view into its
// starting state. It needs pal and render, and runs once, from the constructor.
void ImgEdit::createActions() {
    const QList<int> context{actionContext};
    // the tools, in tool-bar order
    for (int i = 0; i < 9; ++i) {
        const ToolAction &t = toolTable[i];
        QAction *a = manager->createAction(context, QLatin1String(t.name), t.textId, true);
        toolGroup->addAction(a);
        toolBar->addAction(a);
        // Stored by tool index rather than by row, so that selectTool and the setData loop below
        // can use the index directly.
        toolActions[t.tool] = a;
    }
    toolBar->addSeparator();
    toolBar->addWidget(pal->foregroundSwatch());
    toolBar->addWidget(pal->backgroundSwatch());
    toolBar->addSeparator();
    // A layout cannot be added to a tool bar by itself, so a plain widget carries the view's
    // option pages.
    auto *holder = new QWidget;
    holder->setLayout(render->optionsArea());
    toolBar->addWidget(holder);

    // The tools have to exist before setTool(0) and currentTool() are used further down.
    render->createTools();
    // The group's triggered signal comes from the user activating an action, not from
    // setChecked(), so code that checks an action must also switch the tool itself.
    connect(toolGroup, &QActionGroup::triggered, this, &ImgEdit::toolChanged);

    // Passes this window as receiver only when a slot is named. The slots are SLOT() strings,
    // matched at run time, so a misspelt one still compiles.
    auto make = [this, &context](const char *name, quint32 id, const char *slot = nullptr,
                                 bool checkable = false) {
        QAction *a =
            manager->createAction(context, QLatin1String(name), id, checkable, slot ? this : nullptr, slot);
        return a;
    };
    // File
    menuFile->addAction(make("imgedit_new", 297, SLOT(fileNew())));
    // The three submenus start without a title and get it in retranslate(). retranslateForm cannot
    // do it, because the constructor calls it before these menus exist.
    openFromMenu = menuFile->addMenu(QString());
    openFromMenu->addAction(make("imgedit_open_file", 298, SLOT(fileOpen())));
    openFromMenu->addAction(make("imgedit_open_prev", 300, SLOT(fileOpenPrev())));
    openFromMenu->addAction(make("imgedit_open_next", 301, SLOT(fileOpenNext())));
    openFromMenu->addAction(make("imgedit_open_grp", 299, SLOT(fileOpenGrp())));
    menuFile->addAction(make("imgedit_save", 302, SLOT(fileSave())));
    saveAsMenu = menuFile->addMenu(QString());
    saveAsMenu->addAction(make("imgedit_save_file", 303, SLOT(fileSaveAs())));
    saveAsMenu->addAction(make("imgedit_save_sprnew", 305, SLOT(fileSaveSprNew())));
    saveAsMenu->addAction(make("imgedit_save_sprgrp", 304, SLOT(fileSaveSprGrp())));
    // Edit
    menuEdit->addAction(make("imgedit_undo", 306, SLOT(editUndo())));
    menuEdit->addAction(make("imgedit_redo", 307, SLOT(editRedo())));
    menuEdit->addSeparator();
    menuEdit->addAction(make("imgedit_cut", 308, SLOT(editCut())));
    menuEdit->addAction(make("imgedit_copy", 309, SLOT(editCopy())));
    menuEdit->addAction(make("imgedit_paste", 310, SLOT(editPaste())));
    // View
    viewOriginal = make("imgedit_view_original", 311, SLOT(viewOrig(bool)), true);
    menuView->addAction(viewOriginal);
    menuView->addSeparator();
    menuView->addAction(make("imgedit_zoom_actual", 314, SLOT(viewZoomActual())));
    menuView->addAction(make("imgedit_zoom_out", 313, SLOT(viewZoomOut())));
    menuView->addAction(make("imgedit_zoom_in", 312, SLOT(viewZoomIn())));
    // Select
    menuSelect->addAction(make("imgedit_select_all", 321, SLOT(selAll())));
    menuSelect->addAction(make("imgedit_select_none", 322, SLOT(selNone())));
    menuSelect->addAction(make("imgedit_select_invert", 323, SLOT(selInv())));
    // Image
    menuImage->addAction(make("imgedit_image_properties", 315, SLOT(imgProps())));
    menuImage->addAction(make("imgedit_image_resize", 316, SLOT(imgSize())));
    rotationMenu = menuImage->addMenu(QString());
    rotationMenu->addAction(make("imgedit_image_rotate", 317, SLOT(imgRotate())));
    rotationMenu->addAction(make("imgedit_image_fliph", 318, SLOT(imgFlipH())));
    rotationMenu->addAction(make("imgedit_image_flipv", 319, SLOT(imgFlipV())));
    menuImage->addAction(make("imgedit_image_crop", 320, SLOT(imgCrop())));
    // Layer
    menuLayer->addAction(make("imgedit_layer_add", 324, SLOT(layerAdd())));
    menuLayer->addAction(make("imgedit_layer_addspr", 325, SLOT(layerAddSpr())));
    menuLayer->addAction(make("imgedit_layer_del", 326, SLOT(layerDel())));
    menuLayer->addAction(make("imgedit_layer_clone", 327, SLOT(layerClone())));
    menuLayer->addSeparator();
    menuLayer->addAction(make("imgedit_layer_mergevis", 328, SLOT(layerMergeVis())));
    menuLayer->addAction(make("imgedit_layer_mergeall", 329, SLOT(layerMergeAll())));
    // Palette
    menuPalette->addAction(make("imgedit_palette_new", 330, SLOT(palNew())));
    menuPalette->addAction(make("imgedit_palette_open", 331, SLOT(palOpen())));
    menuPalette->addAction(make("imgedit_palette_save", 332, SLOT(palSave())));
    menuPalette->addAction(make("imgedit_palette_edit", 333, SLOT(palEdit())));

    // toolChanged reads the tool index back from the action's data, so this has to be done before
    // a tool action can be triggered.
    for (int i = 0; i < 9; ++i)
        toolActions[i]->setData(i);

    viewOriginal->setChecked(false);
    render->setViewMode(false, true);
    // Checking the action does not report a trigger, so the view and the palette are given tool 0
    // explicitly.
    toolActions[0]->setChecked(true);
    render->setTool(0);
    pal->setTool(render->currentTool());

    // Shortcuts come last because findAction can only find actions that are already registered.
    for (const ToolAction &t : toolTable)
        manager->setShortcut(manager->findAction(QLatin1String(t.name)), QKeySequence(QLatin1String(t.keys)));
    for (const Shortcut &s : shortcutTable)
        manager->setShortcut(manager->findAction(QLatin1String(s.name)), QKeySequence(QLatin1String(s.keys)));
}

// Leaves the icons as they are when there is no icon set manager.
void ImgEdit::applyConfig() {
    if (QIconsetManager *icons = QIconsetManager::instance()) icons->apply(QString(), manager, false);
}

// The flag is down only while the form's texts are replaced, because that refills the blend combo;
// without it, a change of language would alter the current layer's blend mode.
void ImgEdit::retranslate() {
    applyLayerProps = false;
    retranslateForm();
    applyLayerProps = true;
    manager->retranslate();
    openFromMenu->setTitle(tr("Open from"));
    saveAsMenu->setTitle(tr("Save as"));
    rotationMenu->setTitle(tr("Rotation"));
}

// An index outside 0 to 8 is ignored. toolChanged is called directly because setChecked() alone
// would move the check mark and leave the old tool in use.
void ImgEdit::selectTool(int index) {
    if (index < 0 || index >= 9) return;
    toolActions[index]->setChecked(true);
    toolChanged(toolActions[index]);
}

// Blend mode and opacity are offered only on an RGBA canvas. Hiding the controls does not touch
// the values of the layers.
void ImgEdit::fmtChanged() {
    const bool rgba = render->imageCanvas().format() == QImageCanvas::RGBA;
    blending->setVisible(rgba);
    opacity->setVisible(rgba);
}

// The view switches first, so that currentTool() already returns the new tool when the palette is
// told of it.
void ImgEdit::toolChanged(QAction *action) {
    render->setTool(action->data().toInt());
    pal->setTool(render->currentTool());
}

// Makes the newly selected layer current and shows its properties. The argument holds only rows
// added to the selection, so it is empty when rows were merely deselected, which is the case
// handled at the end.
void ImgEdit::layerChanged(const QItemSelection &selected, const QItemSelection &) {
    QImageLayers &layers = render->imageCanvas().layers();
    if (!selected.indexes().isEmpty()) {
        // When several rows are added at once, the first index in the selection decides which
        // layer becomes current.
        QImageLayer *l = layers.layer(selected.indexes().first().row());
        render->setCurrentLayer(l);
        if (!l) return;
        // The signals reach the controls at once, and these call layerBlending and layerOpacity
        // before emit returns. With the flag down, both leave the layer alone, so merely selecting
        // it changes nothing. An opacity of 0.5 shows as 50.
        applyLayerProps = false;
        emit setLayerBlending(indexOfMode(l->blendMode()));
        emit setLayerOpacity(int(l->opacity() * 100));
        applyLayerProps = true;
        return;
    }
    // nothing selected while layers remain: row 0 shows selected, but no
    // layer is current until the user picks one
    if (layers.count() > 0) {
        // This select() calls layerChanged again before it returns, and that inner call makes
        // layer 0 current. Clearing the current layer must therefore come after it, or row 0 would
        // stay current.
        layersList->selectionModel()->select(layers.index(0), QItemSelectionModel::ClearAndSelect);
        render->setCurrentLayer(nullptr);
    } else {
        render->setCurrentLayer(nullptr);
    }
}

// Acts on the current layer when the user picks a mode. It does nothing while values are only
// being shown, without a current layer, or at index -1, which the combo reports when it is
// emptied.
void ImgEdit::layerBlending(int index) {
    QImageLayer *l = render->imageCanvas().currentLayer();
    if (!applyLayerProps || !l || index < 0) return;
    l->setBlendMode(modeOfIndex(index), true);
    host->update();
}

void ImgEdit::layerOpacity(int value) {
    QImageLayer *l = render->imageCanvas().currentLayer();
    if (!applyLayerProps || !l) return;
    // Percent to fraction: 75 in the box becomes 0.75.
    l->setOpacity(value / 100.0, true);
    host->update();
}

// Undoing works on the canvas alone, so the view is told afterwards that the layers may look
// different; redo follows the same pattern.
void ImgEdit::editUndo() {
    render->imageCanvas().undoStack().undo();
    render->layerChanged();
}

void ImgEdit::editRedo() {
    render->imageCanvas().undoStack().redo();
    render->layerChanged();
}

void ImgEdit::viewOrig(bool on) {
    render->setViewMode(on, true);
}

void ImgEdit::viewZoomActual() {
    render->imageCanvas().setZoom(1.0);
}

// Halves the zoom, as zooming in doubles it, so one step each way returns to exactly the same
// factor: 1.0, 0.5, 1.0. No bound is applied here.
void ImgEdit::viewZoomOut() {
    QImageCanvas &c = render->imageCanvas();
    c.setZoom(c.zoom() * 0.5);
}

void ImgEdit::viewZoomIn() {
    QImageCanvas &c = render->imageCanvas();
    c.setZoom(c.zoom() * 2.0);
}

void ImgEdit::selAll() {
    QImageCanvas &c = render->imageCanvas();
    // A QRect made from two points includes both corners, hence the - 1: a 64 x 32 canvas gives
    // (0, 0) to (63, 31), which is 64 wide and 32 high.
    c.selection().setRect(QRect(QPoint(0, 0), QPoint(c.width() - 1, c.height() - 1)));
    render->layerChanged();
}

void ImgEdit::selNone() {
    // A default QRect is null and covers no pixel, which stands for no selection.
    render->imageCanvas().selection().setRect(QRect());
    render->layerChanged();
}

// Inverts a copy of the mask, one byte per pixel. Zero becomes 1 and each other value becomes 0,
// so the result holds only 0 and 1 whatever nonzero values were there before.
void ImgEdit::selInv() {
    QImageSelection &sel = render->imageCanvas().selection();
    QImage mask = sel.mask();
    for (int y = 0; y < mask.height(); ++y) {
        // scanLine() gives this QImage its own data if it is still shared, so the selection does
        // not change until setMask() hands the result back.
        uchar *line = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            line[x] = line[x] == 0 ? 1 : 0;
    }
    sel.setMask(mask);
    render->layerChanged();
}

void ImgEdit::closeEvent(QCloseEvent *event) {
    // However the window is closed (Escape, its close button), changes not saved are saved,
    // dropped or kept with the window as the user chooses; a picture without them closes at once.
    if (!mayReplaceImage(tr("Close"))) {
        event->ignore();
        return;
    }
    // The layers may be cleared only after the question is settled, because saving needs them and
    // keeping the window must leave the picture whole. closed() goes out before the base class
    // handles the event, so receivers run while the window is not yet hidden and find the canvas
    // already emptied.
    render->imageCanvas().layers().clear();
    emit closed();
    QMainWindow::closeEvent(event);
}

#include "moc_imgedit.cpp"
