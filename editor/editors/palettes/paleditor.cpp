// The advanced palette editor: the form, the two sides, the live adjustments,
// the transfers between the palettes, the archive browsing and the commits.
// The palette operations, effects and file commands are in paleditor_ops.cpp.
#include "editor/settings/dialogowner.h"
#include "editor/editors/palettes/paleditor.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

#include "editor/editors/common/editorparts.h"
#include "editor/editors/palettes/qimagewidget.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/imaging/qoctreequantizer.h"
#include "editor/model/qsprites.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

namespace {

// One row per command. The constructor turns each into an action in context 7, adds it to the
// dialog and makes it the default action of the tool button with the given object name. A row
// without a slot is created with no receiver, so its action only holds a checked state that others
// read.
struct AdvAction {
    const char *name;
    unsigned textId;
    // Must equal the object name that buildForm() gives the button. The lookup goes by this
    // string, and a row whose button isn't found still gets its action, only without a button.
    const char *button;
    const char *slot; // null: none
    bool checkable;
};
// Action names must stay unique, because findAction() is called with them, but text ids may
// repeat: the three apply commands share 282 and the two reset commands share 283. The slot
// strings are matched by name at run time, so renaming a slot means changing its row too.
const AdvAction advActions[] = {
    {.name = "advpal_open", .textId = 259, .button = "openPal", .slot = SLOT(open()), .checkable = false},
    {.name = "advpal_save", .textId = 260, .button = "savePal", .slot = SLOT(save()), .checkable = false},
    {.name = "advpal_zoom_out",
     .textId = 261,
     .button = "zoomOut",
     .slot = SLOT(zoomOut()),
     .checkable = false},
    {.name = "advpal_zoom_in", .textId = 262, .button = "zoomIn", .slot = SLOT(zoomIn()), .checkable = false},
    {.name = "advpal_open_img",
     .textId = 263,
     .button = "openImg",
     .slot = SLOT(openImg()),
     .checkable = false},
    {.name = "advpal_save_img",
     .textId = 264,
     .button = "saveImg",
     .slot = SLOT(saveImg()),
     .checkable = false},
    {.name = "advpal_switch_pos",
     .textId = 265,
     .button = "swPos",
     .slot = SLOT(swPos()),
     .checkable = false},
    {.name = "advpal_gradient", .textId = 266, .button = "corGrad", .slot = SLOT(grad()), .checkable = false},
    {.name = "advpal_set_color",
     .textId = 130,
     .button = "setCor",
     .slot = SLOT(setCor()),
     .checkable = false},
    {.name = "advpal_del_duplicate",
     .textId = 267,
     .button = "delDupl",
     .slot = SLOT(delDupl()),
     .checkable = false},
    {.name = "advpal_add_diff",
     .textId = 268,
     .button = "addDiff",
     .slot = SLOT(addDiff()),
     .checkable = false},
    {.name = "advpal_optimize",
     .textId = 269,
     .button = "optPal",
     .slot = SLOT(optPal()),
     .checkable = false},
    {.name = "advpal_auto_sort",
     .textId = 270,
     .button = "autoOrg",
     .slot = SLOT(autoOrg()),
     .checkable = false},
    {.name = "advpal_grayscale",
     .textId = 271,
     .button = "grayScale",
     .slot = SLOT(grayScale()),
     .checkable = false},
    {.name = "advpal_gen_pal_imgs",
     .textId = 272,
     .button = "genPal",
     .slot = SLOT(genPal()),
     .checkable = false},
    {.name = "advpal_insert_pal_imgs",
     .textId = 273,
     .button = "insPal",
     .slot = SLOT(insPal()),
     .checkable = false},
    {.name = "advpal_undo", .textId = 274, .button = "undo", .slot = SLOT(undo()), .checkable = false},
    {.name = "advpal_redo", .textId = 275, .button = "redo", .slot = SLOT(redo()), .checkable = false},
    {.name = "advpal_adapt_image",
     .textId = 276,
     .button = "adaptImg",
     .slot = SLOT(adaptImg()),
     .checkable = false},
    {.name = "advpal_invert_all",
     .textId = 277,
     .button = "invPal",
     .slot = SLOT(invertAll()),
     .checkable = false},
    {.name = "advpal_save_grpidx",
     .textId = 278,
     .button = "savGrpIdx",
     .slot = SLOT(saveGrpIdx()),
     .checkable = false},
    {.name = "advpal_commit_changes",
     .textId = 279,
     .button = "commChanges",
     .slot = SLOT(commChanges()),
     .checkable = false},
    {.name = "advpal_commit_spr_changes",
     .textId = 280,
     .button = "commSprChanges",
     .slot = SLOT(commSprChanges()),
     .checkable = false},
    {.name = "advpal_pick_color", .textId = 281, .button = "pickCor", .slot = nullptr, .checkable = true},
    {.name = "advpal_effect_apply",
     .textId = 282,
     .button = "effApply",
     .slot = SLOT(effectApply()),
     .checkable = false},
    {.name = "advpal_huesat_reset",
     .textId = 283,
     .button = "hueNo",
     .slot = SLOT(hueSatNo()),
     .checkable = false},
    {.name = "advpal_huesat_apply",
     .textId = 282,
     .button = "hueYes",
     .slot = SLOT(hueSatYes()),
     .checkable = false},
    {.name = "advpal_rgb_reset", .textId = 283, .button = "rgbNo", .slot = SLOT(rgbNo()), .checkable = false},
    {.name = "advpal_rgb_apply",
     .textId = 282,
     .button = "rgbYes",
     .slot = SLOT(rgbYes()),
     .checkable = false},
    {.name = "advpal_selto_left",
     .textId = 284,
     .button = "selRL",
     .slot = SLOT(selToLeft()),
     .checkable = false},
    {.name = "advpal_selto_right",
     .textId = 285,
     .button = "selLR",
     .slot = SLOT(selToRight()),
     .checkable = false},
    {.name = "advpal_colto_left",
     .textId = 286,
     .button = "corRL",
     .slot = SLOT(corToLeft()),
     .checkable = false},
    {.name = "advpal_colto_right",
     .textId = 287,
     .button = "corLR",
     .slot = SLOT(corToRight()),
     .checkable = false},
};

// The tool buttons of the grid palFuncsLay, row by row.
const char *const funcButtons[] = {
    "openPal", "savePal",  "savGrpIdx", "zoomOut", "zoomIn",    "openImg",     "saveImg",       "undo",
    "redo",    "genPal",   "insPal",    "optPal",  "grayScale", "corGrad",     "setCor",        "delDupl",
    "addDiff", "adaptImg", "autoOrg",   "swPos",   "invPal",    "commChanges", "commSprChanges"};

// Makes a horizontal slider resting at 0, the neutral value of each adjustment. The ranges passed
// in are symmetric, so 0 is always inside them. No signal is connected yet at this point, so
// setting the value starts no adjustment.
QSlider *slider(QWidget *parent, const char *name, int minimum, int maximum) {
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(minimum, maximum);
    s->setValue(0);
    return s;
}

} // namespace

// Builds the form first, since all connections and button lookups need its widgets. With an
// archive the two scroll bars browse its sprites and palettes. Without one (sprites null) they are
// hidden, and the dialog edits only what setImage() or the file commands bring in.
PalEditor::PalEditor(QWidget *parent, QMap<QString, QString> *paths, QSprites *sprites)
    : QDialog(parent), paths(paths), sprites(sprites) {
    // Gives the base colours a defined value until activate() reads the real ones from the left
    // palette at the end of this constructor.
    std::memset(static_cast<void *>(&base), 0, sizeof base);
    buildForm();
    imgSel->setMinimum(0);
    palSel->setMinimum(0);
    if (sprites) {
        // The maxima are set before the signals are connected, and an empty archive gives 0 rather
        // than -1, so the range stays 0 to 0. The slots check the index against the count again,
        // which covers that empty case.
        imgSel->setMaximum(qMax(0, sprites->count() - 1));
        palSel->setMaximum(qMax(0, sprites->paletteCount() - 1));
        connect(imgSel, SIGNAL(valueChanged(int)), this, SLOT(imgSelChanged(int)));
        connect(palSel, SIGNAL(valueChanged(int)), this, SLOT(palSelChanged(int)));
    } else {
        imgSel->hide();
        palSel->hide();
        imgSelLb->hide();
        palSelLb->hide();
    }
    connect(left, SIGNAL(changed()), this, SLOT(pal1Changed()));
    connect(left, SIGNAL(selectionChanged()), this, SLOT(pal1SelChanged()));
    connect(left, SIGNAL(colorDblClick(ushort)), this, SLOT(setCor1(ushort)));
    connect(right, SIGNAL(changed()), this, SLOT(pal2Changed()));
    connect(right, SIGNAL(selectionChanged()), this, SLOT(pal2SelChanged()));
    connect(right, SIGNAL(colorDblClick(ushort)), this, SLOT(setCor2(ushort)));
    connect(leftImg, SIGNAL(colorClicked(uchar, bool)), this, SLOT(colorClicked(uchar, bool)));
    connect(rightImg, SIGNAL(colorClicked(uchar, bool)), this, SLOT(colorClicked(uchar, bool)));
    connect(maskBox, SIGNAL(toggled(bool)), this, SLOT(maskToggled(bool)));
    connect(part<QToolButton>("maskCor"), SIGNAL(clicked()), this, SLOT(maskCl()));
    connect(charOpt, SIGNAL(toggled(bool)), this, SLOT(activeChar(bool)));
    connect(imgpalOpt, SIGNAL(toggled(bool)), this, SLOT(activeImgPal(bool)));
    connect(hueHue, SIGNAL(valueChanged(int)), this, SLOT(hueSatChanged(int)));
    connect(hueSat, SIGNAL(valueChanged(int)), this, SLOT(hueSatChanged(int)));
    connect(rgbR, SIGNAL(valueChanged(int)), this, SLOT(rgbChanged(int)));
    connect(rgbG, SIGNAL(valueChanged(int)), this, SLOT(rgbChanged(int)));
    connect(rgbB, SIGNAL(valueChanged(int)), this, SLOT(rgbChanged(int)));

    actions = new QActionManager(this);
    actions->setContext(7);
    for (const AdvAction &a : advActions) {
        // The receiver is null together with the slot, which happens for advpal_pick_color alone.
        // colorClicked() looks that action up and reads its checked state.
        QAction *action = actions->createAction({7}, QLatin1String(a.name), a.textId, a.checkable,
                                                a.slot ? this : nullptr, a.slot);
        addAction(action);
        if (auto *b = part<QToolButton>(a.button)) b->setDefaultAction(action);
    }
    // These two commands need an archive to write to. Commit changes stays enabled without one,
    // because commChanges() then accepts the dialog instead.
    if (!sprites) {
        actions->findAction(QStringLiteral("advpal_save_grpidx"))->setEnabled(false);
        actions->findAction(QStringLiteral("advpal_commit_spr_changes"))->setEnabled(false);
    }
    if (QIconsetManager *icons = QIconsetManager::instance()) icons->apply(QString(), actions, false);
    actions->retranslate();
    // The current side has to be set before the radio button is checked: toggling it runs
    // activeChar() and activate(), which read the left palette into base. keepCommitted() comes
    // last so that the dialog starts with no uncommitted changes.
    current = left;
    currentImg = leftImg;
    charOpt->setChecked(true);
    keepCommitted();
}

PalEditor::~PalEditor() {
    // The manager is a child of the dialog, but deleting it here ends it before the base class
    // destructor runs. A deleted child leaves its parent's list, so it isn't deleted twice.
    delete actions;
    actions = nullptr;
}

// Creates a flat button whose object name ties it to a row of advActions, which later supplies its
// action. With a null grid the row and column are ignored and the caller places the button itself.
QToolButton *PalEditor::toolButton(QGridLayout *grid, const char *name, int row, int column) {
    auto *b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setIconSize(QSize(25, 25));
    b->setAutoRaise(true);
    if (grid) grid->addWidget(b, row, column);
    return b;
}

// Creates the widgets and layouts without connecting anything, so setting up ranges and texts here
// can't reach a slot. The object names matter: the constructor finds the buttons by them, both for
// the action table and for maskCor.
void PalEditor::buildForm() {
    setObjectName(QStringLiteral("PalEditor"));
    setWindowTitle(tr("Advanced palette editor"));
    auto *outer = new QHBoxLayout(this);

    // left column: commands, effects, selection and adjustments
    auto *controls = new QVBoxLayout;
    auto *palFuncsLay = new QGridLayout;
    palFuncsLay->setObjectName(QStringLiteral("palFuncsLay"));
    const int columns = 6;
    // Fills the grid six to a row from the running index: entry 15, delDupl, lands in row 2,
    // column 3, and the last one, entry 22, in row 3, column 4. Adding or moving a name in
    // funcButtons shifts all that follow.
    for (int i = 0; i < int(sizeof funcButtons / sizeof *funcButtons); ++i)
        toolButton(palFuncsLay, funcButtons[i], i / columns, i % columns);
    controls->addLayout(palFuncsLay);

    auto *palEffLay = new QHBoxLayout;
    palEffLay->setObjectName(QStringLiteral("palEffLay"));
    effects = new QComboBox(this);
    effects->setObjectName(QStringLiteral("effects"));
    effects->addItems({tr("Blue to Red"), tr("Blue to Green"), tr("Green to Red"), tr("Green to Blue"),
                       tr("Red to Green"), tr("Red to Blue"), tr("Lighter"), tr("Darker"), tr("Monochrome"),
                       tr("Fire"), tr("Sapphire"), tr("Stone")});
    palEffLay->addWidget(effects, 1);
    palEffLay->addWidget(toolButton(nullptr, "effApply", 0, 0));
    controls->addLayout(palEffLay);

    auto *groupBox = new QGroupBox(tr("Color selection:"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setMinimumHeight(64);
    auto *selRow = new QHBoxLayout(groupBox);
    maskBox = new QCheckBox(tr("Mask"), groupBox);
    maskBox->setObjectName(QStringLiteral("mask"));
    auto *maskCor = new QToolButton(groupBox);
    maskCor->setObjectName(QStringLiteral("maskCor"));
    maskCor->setText(tr("Mask's color"));
    auto *pickCor = new QToolButton(groupBox);
    pickCor->setObjectName(QStringLiteral("pickCor"));
    pickCor->setMinimumSize(28, 28);
    pickCor->setAutoExclusive(true);
    selRow->addWidget(maskBox);
    selRow->addWidget(maskCor);
    selRow->addWidget(pickCor);
    controls->addWidget(groupBox);

    auto *groupBox_2 = new QGroupBox(tr("Hue / saturation:"), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setMinimumHeight(84);
    auto *hueGrid = new QGridLayout(groupBox_2);
    hueHue = slider(groupBox_2, "hueHue", -360, 360);
    hueSat = slider(groupBox_2, "hueSat", -100, 100);
    hueGrid->addWidget(label(groupBox_2, "label"), 0, 0);
    hueGrid->addWidget(hueHue, 0, 1);
    hueGrid->addWidget(label(groupBox_2, "label_2"), 1, 0);
    hueGrid->addWidget(hueSat, 1, 1);
    auto *hueButtons = new QVBoxLayout;
    hueButtons->addWidget(toolButton(nullptr, "hueNo", 0, 0));
    hueButtons->addWidget(toolButton(nullptr, "hueYes", 0, 0));
    // The reset and apply buttons share one cell in the third column that spans both slider rows.
    // The RGB group does the same over its three rows.
    hueGrid->addLayout(hueButtons, 0, 2, 2, 1);
    controls->addWidget(groupBox_2);

    auto *groupBox_3 = new QGroupBox(tr("RGB:"), this);
    groupBox_3->setObjectName(QStringLiteral("groupBox_3"));
    groupBox_3->setMinimumHeight(122);
    auto *rgbGrid = new QGridLayout(groupBox_3);
    rgbR = slider(groupBox_3, "rgbR", -255, 255);
    rgbG = slider(groupBox_3, "rgbG", -255, 255);
    rgbB = slider(groupBox_3, "rgbB", -255, 255);
    rgbGrid->addWidget(label(groupBox_3, "label_3"), 0, 0);
    rgbGrid->addWidget(rgbR, 0, 1);
    rgbGrid->addWidget(label(groupBox_3, "label_4"), 1, 0);
    rgbGrid->addWidget(rgbG, 1, 1);
    rgbGrid->addWidget(label(groupBox_3, "label_5"), 2, 0);
    rgbGrid->addWidget(rgbB, 2, 1);
    auto *rgbButtons = new QVBoxLayout;
    rgbButtons->addWidget(toolButton(nullptr, "rgbNo", 0, 0));
    rgbButtons->addWidget(toolButton(nullptr, "rgbYes", 0, 0));
    rgbGrid->addLayout(rgbButtons, 0, 2, 3, 1);
    controls->addWidget(groupBox_3);
    controls->addStretch();
    outer->addLayout(controls);

    // right: the two sides
    auto *sides = new QVBoxLayout;
    auto *radios = new QHBoxLayout;
    // Both radio buttons have the dialog as parent, so Qt keeps them mutually exclusive. The
    // checked one decides which side the adjustments and commands work on.
    charOpt = new QRadioButton(tr("Character"), this);
    charOpt->setObjectName(QStringLiteral("charOpt"));
    imgpalOpt = new QRadioButton(tr("Image or palette"), this);
    imgpalOpt->setObjectName(QStringLiteral("imgpalOpt"));
    radios->addWidget(charOpt);
    radios->addWidget(imgpalOpt);
    sides->addLayout(radios);

    auto *areas = new QHBoxLayout;
    charArea = new QScrollArea(this);
    charArea->setObjectName(QStringLiteral("charArea"));
    // The image widget keeps its own size instead of being stretched to the viewport, so an
    // enlarged image is scrolled.
    charArea->setWidgetResizable(false);
    imgpalArea = new QScrollArea(this);
    imgpalArea->setObjectName(QStringLiteral("imgpalArea"));
    imgpalArea->setWidgetResizable(false);
    // Created without a parent because setWidget() hands ownership to the scroll area.
    leftImg = new QImageWidget;
    rightImg = new QImageWidget;
    charArea->setWidget(leftImg);
    imgpalArea->setWidget(rightImg);
    areas->addWidget(charArea);
    areas->addWidget(imgpalArea);
    sides->addLayout(areas, 1);

    auto *bars = new QGridLayout;
    imgSel = new QScrollBar(Qt::Horizontal, this);
    imgSel->setObjectName(QStringLiteral("imgSel"));
    palSel = new QScrollBar(Qt::Horizontal, this);
    palSel->setObjectName(QStringLiteral("palSel"));
    imgSelLb = label(this, "imgSelLb");
    palSelLb = label(this, "palSelLb");
    bars->addWidget(imgSel, 0, 0);
    bars->addWidget(imgSelLb, 0, 1);
    bars->addWidget(palSel, 1, 0);
    bars->addWidget(palSelLb, 1, 1);
    sides->addLayout(bars);

    auto *palLay = new QHBoxLayout;
    palLay->setObjectName(QStringLiteral("palLay"));
    left = new QPaletteWidget(this);
    left->setObjectName(QStringLiteral("leftPalette"));
    left->setMinimumSize(192, 192);
    right = new QPaletteWidget(this);
    right->setObjectName(QStringLiteral("rightPalette"));
    right->setMinimumSize(192, 192);
    auto *palButsLay = new QVBoxLayout;
    palButsLay->setObjectName(QStringLiteral("palButsLay"));
    for (const char *name : {"corRL", "corLR", "selRL", "selLR"}) {
        QToolButton *b = toolButton(nullptr, name, 0, 0);
        b->setMinimumSize(48, 32);
        palButsLay->addWidget(b);
    }
    palButsLay->addStretch();
    palLay->addWidget(left);
    palLay->addLayout(palButsLay);
    palLay->addWidget(right);
    sides->addLayout(palLay);
    outer->addLayout(sides, 1);
}

// ------------------------------------------------------------------ helpers

QRGBPalette *PalEditor::currentPal() const {
    return current->palette();
}

QPaletteWidget *PalEditor::otherGrid() const {
    return current == left ? right : left;
}

bool PalEditor::isLeftCurrent() const {
    return current == left;
}

// Writes through the grid's own palette object, so a changed() signal from the grid leads back to
// gridChanged(), which redraws the image and takes the new colours as base unless the history is
// locked.
void PalEditor::setCurrentColors(const QRGBPal &colours) {
    currentPal()->setColors(&colours);
}

// Tries four places in turn and returns the first folder that isn't empty: the given key in the
// caller's map, the project folder in that map, the key in the settings, the project folder in the
// settings. Without a map only the settings are asked. The result may still be empty.
QString PalEditor::folderFor(const char *key) const {
    const QString k = QLatin1String(key);
    QString folder = paths ? paths->value(k) : QString();
    if (folder.isEmpty() && paths) folder = paths->value(QStringLiteral("proj_path"));
    if (folder.isEmpty()) folder = tarkoModel()->settings.value(k).toString();
    if (folder.isEmpty()) folder = tarkoModel()->settings.value(QStringLiteral("proj_path")).toString();
    return folder;
}

QString PalEditor::paletteFolder() const {
    return folderFor("pal_path");
}

QString PalEditor::imageFolder() const {
    return folderFor("spr_path");
}

// Stores the folder of a chosen file where folderFor() looks first: in the caller's map if there
// is one, otherwise in the settings. Only the directory is kept, so /a/b/c.act is stored as /a/b.
void PalEditor::rememberFolder(const QString &key, const QString &file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (paths)
        setPathValue(*paths, key, folder);
    else
        tarkoModel()->settings[key] = folder;
}

void PalEditor::warnUnreadable(const QString &title, const QString &file) {
    promptWarning(title, tr("The file \"%1\" cannot be read.").arg(QDir::toNativeSeparators(file)));
}

// The :: prefix is needed because this member hides the free function of the same name. An empty
// title selects the short form of that function, in which the alpha argument has no effect.
QColor PalEditor::askColor(const QColor &initial, const QString &title, bool alpha) {
    if (title.isEmpty()) return ::askColor(this, initial);
    return ::askColor(this, initial, title,
                      alpha ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions());
}

QString PalEditor::askOpenFile(const QString &caption, const QString &folder, const QString &filter) {
    return askOpenFileName(this, caption, folder, filter);
}

QStringList PalEditor::askOpenFiles(const QString &caption, const QString &folder, const QString &filter) {
    return askOpenFileNames(this, caption, folder, filter);
}

QString PalEditor::askSaveFile(const QString &caption, const QString &folder, const QString &filter) {
    return askSaveFileName(this, caption, folder, filter);
}

// Returns false once the user has cancelled, so a loop can stop on it. The value is set first
// because a modal QProgressDialog handles pending events in setValue(), which is when a click on
// Cancel gets noticed.
bool PalEditor::progressTo(QProgressDialog *progress, int value) {
    progress->setValue(value);
    return !progress->wasCanceled();
}

// ------------------------------------------------------------------ entry points

void PalEditor::setImage(const QRGBPal *palette, QImage image) {
    // A true-colour image is reduced to 256 colours, and toIndexed() writes its colour table into
    // the current palette on the way. This has to come before the given palette is loaded below,
    // or it could overwrite it.
    if (!image.isNull() && image.format() != QImage::Format_Indexed8) image = toIndexed(image);
    leftImg->setImage(image);
    // With a palette, the left side starts afresh: colours first, then the history, then the
    // committed copy, which must see the final colours. Without a palette the committed copy stays
    // as it was, so colours that toIndexed() placed on the left count as changes.
    if (palette) {
        left->palette()->setColors(palette);
        left->resetHistory();
        keepCommitted();
    }
}

// Always gives the Character side, whichever side is current. A null target is ignored.
void PalEditor::leftPalette(QRGBPal *out) const {
    if (out) left->palette()->colors(out);
}

// The slot is called directly as well because a scroll bar signals only a change of value.
// Selecting 0 while the bar already stands at 0 would otherwise show nothing.
void PalEditor::selectImage(int index) {
    imgSel->setValue(index);
    imgSelChanged(index);
}

// Calls the slot directly for the same reason as selectImage(): an unchanged scroll bar value
// sends no signal.
void PalEditor::selectPalette(int index) {
    palSel->setValue(index);
    palSelChanged(index);
}

// Reduces an image to at most 256 colours. The quantizer's table serves both as the current side's
// new palette and as the table for the conversion, so pixel indices and palette entries agree. A
// null image returns early and leaves the palette untouched.
QImage PalEditor::toIndexed(QImage image) {
    if (image.isNull()) return QImage();
    // Drops pending slider adjustments first. Otherwise the sliders would keep their offsets and
    // apply them to the new colours at the next move.
    resetEffect(true, true);
    QOctreeQuantizer quantizer(256, 8);
    quantizer.addImage(image);
    const QVector<QRgb> table = quantizer.palette();
    QRGBPal colours;
    colorTableToPal(table, &colours);
    setCurrentColors(colours);
    return image.convertToFormat(QImage::Format_Indexed8, table);
}

void PalEditor::preview(const QRGBPal *colours, bool force) {
    // Without the mask the image depends only on the colours, so a mere change of selection (force
    // false) needs no redraw.
    if (!maskBox->isChecked()) {
        if (force) currentImg->setPalette(colours);
        return;
    }
    // The mask colour goes into a copy, so selected entries stand out in the image while the
    // palette itself keeps its colours.
    QRGBPal marked = *colours;
    const quint8 *selection = current->selectionMask();
    const QRGBAColor markColour(quint8(mask.red()), quint8(mask.green()), quint8(mask.blue()), 255);
    for (int i = 0; i < 256; ++i)
        if (selection[i]) marked[i] = markColour;
    currentImg->setPalette(&marked);
}

// ------------------------------------------------------------------ adjustments

void PalEditor::resetEffect(bool hue, bool rgb) {
    // Zeroing the sliders below emits valueChanged. With live off, hueSatChanged() and
    // rgbChanged() return at once, so they can't apply half-reset values or set the pending flags
    // again.
    live = false;
    if (hue && hsPending) {
        hueHue->setValue(0);
        hueSat->setValue(0);
        hsPending = false;
    }
    if (rgb && rgbPending_) {
        rgbR->setValue(0);
        rgbG->setValue(0);
        rgbB->setValue(0);
        rgbPending_ = false;
    }
    live = true;
    // With nothing left pending the palette returns to base, under a locked history so that it
    // makes no undo step. Otherwise the remaining adjustment is rebuilt: with hue 30 and red 10
    // pending, resetting the hue leaves base with only red 10 applied.
    if (!hsPending && !rgbPending_) {
        current->lockHistory();
        currentPal()->setColors(&base);
        current->unlockHistory();
    } else if (hsPending) {
        hueSatChanged();
    } else {
        rgbChanged();
    }
}

// Recomputes the preview from base at every slider move, so moves don't add up: going from hue 10
// to hue 20 gives base shifted by 20, not 30. The locked history avoids an undo step per move and
// also stops gridChanged() from taking the preview as the new base.
void PalEditor::hueSatChanged(int) {
    if (!live) return;
    current->lockHistory();
    currentPal()->setColors(&base);
    currentPal()->adjustHSL(current->selectionMask(), qint16(hueHue->value()), qint16(hueSat->value()));
    // A pending RGB adjustment goes on top. rgbChanged() uses the same order, HSL before RGB, so
    // the result doesn't depend on which slider moved last.
    if (rgbPending_)
        currentPal()->adjustRGB(current->selectionMask(), qint16(rgbR->value()), qint16(rgbG->value()),
                                qint16(rgbB->value()));
    hsPending = true;
    current->unlockHistory();
}

// The RGB counterpart of hueSatChanged(): starts from base, reapplies a pending hue and saturation
// first, then adds the three offsets, all limited to the selected entries.
void PalEditor::rgbChanged(int) {
    if (!live) return;
    current->lockHistory();
    currentPal()->setColors(&base);
    if (hsPending)
        currentPal()->adjustHSL(current->selectionMask(), qint16(hueHue->value()), qint16(hueSat->value()));
    currentPal()->adjustRGB(current->selectionMask(), qint16(rgbR->value()), qint16(rgbG->value()),
                            qint16(rgbB->value()));
    rgbPending_ = true;
    current->unlockHistory();
}

void PalEditor::hueSatNo() {
    resetEffect(true, false);
}

void PalEditor::rgbNo() {
    resetEffect(false, true);
}

// Makes the hue and saturation preview permanent. The palette first goes back to base with the
// history locked, then the adjustment runs unlocked, so undo leads from the result straight to the
// colours before the preview. Being unlocked, the change also lets gridChanged() take the result
// as the new base.
void PalEditor::hueSatYes() {
    current->lockHistory();
    currentPal()->setColors(&base);
    current->unlockHistory();
    currentPal()->adjustHSL(current->selectionMask(), qint16(hueHue->value()), qint16(hueSat->value()));
    // The sliders return to neutral with live off. Otherwise zeroing them would start a new
    // preview on top of the colours just applied.
    live = false;
    hueHue->setValue(0);
    hueSat->setValue(0);
    live = true;
    hsPending = false;
}

// Works like hueSatYes() for the three RGB sliders: back to base under the lock, one recorded
// adjustment, then sliders zeroed without triggering a preview.
void PalEditor::rgbYes() {
    current->lockHistory();
    currentPal()->setColors(&base);
    current->unlockHistory();
    currentPal()->adjustRGB(current->selectionMask(), qint16(rgbR->value()), qint16(rgbG->value()),
                            qint16(rgbB->value()));
    live = false;
    rgbR->setValue(0);
    rgbG->setValue(0);
    rgbB->setValue(0);
    live = true;
    rgbPending_ = false;
}

// ------------------------------------------------------------------ following the grids

void PalEditor::gridChanged(QPaletteWidget *grid) {
    // Changes on the side that isn't current must not redraw the current image or replace base,
    // which belongs to the current palette.
    if (grid != current) return;
    QRGBPal colours;
    grid->palette()->colors(&colours);
    preview(&colours, true);
    // The lock tells a preview from a real edit. Slider previews change the palette while locked
    // and leave base alone; edits made unlocked become the new starting point for the sliders.
    if (!grid->historyLocked()) base = colours;
}

// The adjustments touch only selected entries, so a new selection means recomputing them from
// base: an entry just deselected gets its old colour back. hueSatChanged() also covers the case
// where both are pending. With nothing pending only the mask marking can change.
void PalEditor::gridSelChanged(QPaletteWidget *grid) {
    if (grid != current) return;
    if (hsPending) {
        hueSatChanged();
    } else if (rgbPending_) {
        rgbChanged();
    } else {
        QRGBPal colours;
        grid->palette()->colors(&colours);
        preview(&colours, false);
    }
}

void PalEditor::pal1Changed() {
    if (charOpt->isChecked()) gridChanged(left);
}

void PalEditor::pal2Changed() {
    if (imgpalOpt->isChecked()) gridChanged(right);
}

void PalEditor::pal1SelChanged() {
    if (charOpt->isChecked()) gridSelChanged(left);
}

void PalEditor::pal2SelChanged() {
    if (imgpalOpt->isChecked()) gridSelChanged(right);
}

// Switches the side that all commands work on. The sliders are zeroed with live off and before
// current changes, so neither palette is altered by it, and base is then read from the side that
// becomes current.
void PalEditor::activate(bool leftSide) {
    // the side that stops being current keeps a pending preview without a step
    live = false;
    hueHue->setValue(0);
    hueSat->setValue(0);
    rgbR->setValue(0);
    rgbG->setValue(0);
    rgbB->setValue(0);
    live = true;
    hsPending = false;
    rgbPending_ = false;
    current = leftSide ? left : right;
    currentImg = leftSide ? leftImg : rightImg;
    current->palette()->colors(&base);
    QRadioButton *other = leftSide ? imgpalOpt : charOpt;
    const bool was = other->blockSignals(true);
    other->setChecked(false);
    other->blockSignals(was);
}

// Reacts only to being checked. The toggled(false) that the other radio button's choice causes is
// handled by that button's own slot.
void PalEditor::activeChar(bool on) {
    if (on) activate(true);
}

void PalEditor::activeImgPal(bool on) {
    if (on) activate(false);
}

// ------------------------------------------------------------------ picking and transfers

void PalEditor::colorClicked(uchar index, bool leftButton) {
    QAction *pick = actions->findAction(QStringLiteral("advpal_pick_color"));
    // Clicks in the image count only while the pick action is checked.
    if (!pick || !pick->isChecked()) return;
    // A left click selects the entry and any other reported click deselects it. The index is a
    // uchar, so it always fits the 256 mask bytes. Both images report here, and the mark always
    // goes to the current palette.
    current->selectionMask()[index] = leftButton ? 1 : 0;
    // Writing through the mask pointer emits no signal, so the selection slot and the repaint are
    // called by hand.
    if (isLeftCurrent())
        pal1SelChanged();
    else
        pal2SelChanged();
    current->update();
}

// Copies the selection flags of all 256 entries. The raw copy sends no signal, hence the explicit
// repaint and slot call. The slot does nothing while the left side isn't the current one.
void PalEditor::selToLeft() {
    std::memcpy(left->selectionMask(), right->selectionMask(), 256);
    left->update();
    pal1SelChanged();
}

void PalEditor::selToRight() {
    std::memcpy(right->selectionMask(), left->selectionMask(), 256);
    right->update();
    pal2SelChanged();
}

// Copies selected colours in order: the first selected source entry goes to the first selected
// target entry, and so on until either side runs out. With 3, 7 and 9 selected in the source and
// 20 and 21 in the target, 3 goes to 20, 7 to 21, and 9 is dropped.
void PalEditor::colorsTo(QPaletteWidget *from, QPaletteWidget *to) {
    // Must run before the palettes are read, so that the unadjusted colours are transferred rather
    // than a slider preview.
    resetEffect(true, true);
    QRGBPal source, target;
    from->palette()->colors(&source);
    to->palette()->colors(&target);
    const quint8 *fromSel = from->selectionMask();
    const quint8 *toSel = to->selectionMask();
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        if (!fromSel[i]) continue;
        while (j < 256 && !toSel[j])
            ++j;
        if (j >= 256) break;
        target[j++] = source[i];
    }
    // All entries are written with one call, not one by one.
    to->palette()->setColors(&target);
}

void PalEditor::corToLeft() {
    colorsTo(right, left);
}

void PalEditor::corToRight() {
    colorsTo(left, right);
}

// Serves a double click on either grid, current or not. The signal carries a ushort, so values
// above 255 are refused before the cast to quint8. An invalid colour means the dialog was
// cancelled and changes nothing.
void PalEditor::setColourAt(QPaletteWidget *grid, ushort index) {
    if (index > 255) return;
    QColor initial;
    grid->palette()->color(quint8(index)).toQColor(initial);
    const QColor chosen = askColor(initial, tr("Color"), true);
    if (!chosen.isValid()) return;
    grid->palette()->setColor(quint8(index), QRGBAColor(chosen));
}

void PalEditor::setCor1(ushort index) {
    setColourAt(left, index);
}

void PalEditor::setCor2(ushort index) {
    setColourAt(right, index);
}

void PalEditor::maskToggled(bool on) {
    Q_UNUSED(on);
    QRGBPal colours;
    currentPal()->colors(&colours);
    // Forced, because unticking the mask has to bring the unmarked colours back, and an unforced
    // preview draws nothing while the mask is off. preview() reads the box itself, which is why
    // the argument is unused and maskCl() can pass any value.
    preview(&colours, true);
}

void PalEditor::maskCl() {
    const QColor chosen = askColor(mask, QString(), false);
    if (!chosen.isValid()) return;
    mask = chosen;
    maskToggled(true);
}

void PalEditor::zoomOut() {
    // Halves the zoom down to a quarter: from 1.0 it takes two steps, 0.5 and 0.25, and then
    // stops. zoomIn() doubles up to 8 in the same way.
    if (currentImg->zoom() > 0.25f) currentImg->setZoom(currentImg->zoom() / 2);
}

void PalEditor::zoomIn() {
    if (currentImg->zoom() < 8.0f) currentImg->setZoom(currentImg->zoom() * 2);
}

// ------------------------------------------------------------------ the archive

void PalEditor::imgSelChanged(int index) {
    if (!sprites || index < 0 || index >= sprites->count()) return;
    // the sprite's palette takes the Character side: its changes are asked about first
    if (index != shownImage && !mayDropChanges(tr("Sprite"))) {
        // The user kept the changes, so the bar goes back to the sprite on display. The signals
        // are blocked to keep this from calling the slot again, and qMax covers the time before
        // any sprite was shown.
        const QSignalBlocker still(imgSel);
        imgSel->setValue(qMax(0, shownImage));
        return;
    }
    shownImage = index;
    const QSprite *sprite = sprites->at(uint(index));
    QImage image = sprite->image(QSpriteImagePalette::Default);
    if (!image.isNull() && image.format() != QImage::Format_Indexed8) image = toIndexed(image);
    leftImg->setImage(image);
    // Loads the palette chosen by the other bar into the left side, so the new sprite appears in
    // those colours rather than in the ones left from before.
    palSelChanged(palSel->value());
    imgSelLb->setText(QStringLiteral("%1,%2").arg(sprite->itemGroup()).arg(sprite->itemIndex()));
}

void PalEditor::palSelChanged(int index) {
    if (!sprites || index < 0 || index >= sprites->paletteCount()) return;
    // Asks even when the index is unchanged, since the left colours are reloaded from the archive
    // either way and edits would be lost.
    if (!mayDropChanges(tr("Palette"))) {
        const QSignalBlocker still(palSel);
        palSel->setValue(qMax(0, shownPalette));
        return;
    }
    shownPalette = index;
    const QSpritePalette *p = sprites->paletteAt(uint(index));
    // The history is reset after loading, so the edits of the previous palette don't carry over. A
    // palette without a table leaves the left colours as they are.
    if (const QRGBPal *table = p->rgbPalette()) {
        left->palette()->setColors(table);
        left->resetHistory();
    }
    keepCommitted();
    // Group and index of the palette shown; changesQuestion() puts this text into its question.
    palSelLb->setText(QStringLiteral("%1,%2").arg(p->itemGroup()).arg(p->itemIndex()));
}

// Without an archive, accepting the dialog is the commit: the left colours stay readable through
// leftPalette(). With one, they go to the palette the bar points at.
void PalEditor::commChanges() {
    if (!sprites) {
        accept();
        return;
    }
    commitTo(palSel->value());
}

// Writes the left colours to the archive palette at the position. It returns without a word when
// there is no archive, the position is negative or the palette has no table, so callers that need
// to know check hasChanges() afterwards.
void PalEditor::commitTo(int position) {
    QSpritePalette *p = sprites && position >= 0 ? sprites->paletteAt(uint(position)) : nullptr;
    if (!p || !p->rgbPalette()) return;
    QRGBPal colours;
    left->palette()->colors(&colours);
    // through the archive: one undo step, and the sharing question when the
    // colours are shared with other palettes
    p->setPal(&colours, QSpriteShareMode::AskToShare);
    // Stores the palette as 32 colours when lastDistinctIndex() stays below 32 and as 256
    // otherwise: 31 gives 32, 40 gives 256.
    p->setColorCount(lastDistinctIndex(&colours) >= 32 ? 256 : 32);
    keepCommitted();
}

// Compares all 256 left entries with the committed copy. A slider preview on the left counts as a
// change too, since it sits in the palette; edits on the right side don't.
bool PalEditor::hasChanges() const {
    QRGBPal now;
    left->palette()->colors(&now);
    for (int i = 0; i < 256; ++i)
        if (now.colors[i] != committed.colors[i]) return true;
    return false;
}

// To be called whenever the left colours match their stored form: after loading, committing or
// saving. hasChanges() measures against this copy.
void PalEditor::keepCommitted() {
    left->palette()->colors(&committed);
}

// The wording follows where the colours would go, tested in the order saveChanges() and reject()
// use: an archive first, then the parent window, and a palette file if there is neither.
QString PalEditor::changesQuestion() const {
    QString text;
    if (sprites)
        text = tr("The Character palette has changes that are not committed to the palette %1. Commit them "
                  "first?")
                   .arg(palSelLb->text());
    else if (parentWidget())
        text = tr("The Character palette has changes that the image editor has not taken. Give them to it "
                  "first?");
    else
        text = tr("The Character palette has changes that are not saved. Save them to a palette file first?");
    return text;
}

bool PalEditor::saveChanges() {
    if (sprites) {
        // Uses the palette on display, not the bar's value. When this runs from palSelChanged()
        // the bar has already moved: going from palette 2 to 5, it reads 5 while the edits belong
        // to 2.
        commitTo(shownPalette);
        // commitTo() can return without writing, so success is judged by whether changes remain.
        return !hasChanges();
    }
    // the editor alone: a palette file
    const QString file =
        askSaveFile(tr("Save palette"), paletteFolder(), QStringLiteral("ACT palette (*.act)"));
    // A cancelled file dialog counts as not saved, so the command that asked doesn't go on and
    // drop the colours.
    if (file.isEmpty()) return false;
    rememberFolder(QStringLiteral("pal_path"), file);
    QString why;
    if (!left->palette()->toFile(file, &why)) {
        promptWarning(tr("Save palette"), why);
        return false;
    }
    keepCommitted();
    return true;
}

// To be asked before the left colours are replaced. False means the user backed out or the save
// failed, and the caller must leave everything as it is. After true, the left colours equal the
// committed ones.
bool PalEditor::mayDropChanges(const QString &command) {
    if (!hasChanges()) return true;
    if (!promptSaveChanges(command, changesQuestion(), [this] { return saveChanges(); })) return false;
    // discarded: the colours go back to those last committed (a save left none to undo)
    if (hasChanges()) left->palette()->setColors(&committed);
    return true;
}

// Closing the window and pressing Escape both end up here in a QDialog, so one question covers
// both.
void PalEditor::reject() {
    if (hasChanges() && !promptSaveChanges(tr("Close"), changesQuestion(), [this] {
            // the image editor that opened the dialog takes the palette as Commit changes gives it
            if (!sprites && parentWidget()) {
                // accept() already ends the dialog with a positive result. Returning false then
                // keeps QDialog::reject() from running and replacing that result.
                accept();
                return false;
            }
            return saveChanges();
        }))
        return;
    QDialog::reject();
}

void PalEditor::commSprChanges() {
    // An empty archive leaves the bar at 0 with a count of 0, so this check also stops that case.
    if (!sprites || imgSel->value() >= sprites->count()) return;
    const int remembered = sprites->currentIndex();
    QImage image = currentImg->image();
    // The archive's current index points at the chosen sprite only while the signal is sent and is
    // put back right after. A receiver relying on it must be connected directly, not queued. The
    // image sent is that of the current side, so either side can supply it.
    sprites->setCurrentIndex(imgSel->value());
    emit setSprite(image);
    sprites->setCurrentIndex(remembered);
    // The handler may have changed the number of palettes, so the bar's range is taken anew.
    palSel->setMaximum(qMax(0, sprites->paletteCount() - 1));
}

void PalEditor::saveGrpIdx() {
    QRGBPal colours;
    currentPal()->colors(&colours);
    // The signal carries the address of a local variable, so receivers must copy the colours
    // before they return, and a queued connection wouldn't work. The range update after it lets
    // the bar reach a palette the handler has added.
    emit setPalette(&colours);
    if (sprites) palSel->setMaximum(qMax(0, sprites->paletteCount() - 1));
}

#include "moc_paleditor.cpp"
