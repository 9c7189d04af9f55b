/*
 * Builds the dialog's widgets in code, gives them their texts and wires their signals. setupUi
 * makes five pages and a bottom row, has retranslateUi fill in the texts, and connects last, so no
 * value set on the way reaches a slot of the dialog. The widgets belong to their Qt parents, and
 * the form's fields point to them once setupUi has run. The order of combo items is part of the
 * settings' meaning, because the dialog stores several combo indexes as numbers.
 */
#include "editor/shell/optionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The parent deletes the widget, so callers keep a plain pointer. The name has a job:
// connectSlotsByName pairs the slot on_tarkoAdd_clicked with the object named "tarkoAdd", and the
// code still compiles when a changed name leaves a slot without its signal. A null parent is
// passed for the pages, which addTab adopts.
template <class W> W *make(QWidget *parent, const char *name) {
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Uses the context "Options", the one the dialog class's own tr() uses, so both find their texts
// in the same part of a translation. A text without a translation comes back unchanged.
QString tr(const char *text) {
    return QCoreApplication::translate("Options", text);
}

} // namespace

namespace Ui {

void Options::setupUi(QDialog *dialog) {
    // A name the caller has already given is kept.
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("Options"));
    auto *outer = new QVBoxLayout(dialog);
    tabWidget = make<QTabWidget>(dialog, "tabWidget");
    outer->addWidget(tabWidget);

    // --- General ------------------------------------------------------------
    tab = make<QWidget>(nullptr, "tab");
    auto *general = new QGridLayout(tab);
    confirmExit = make<QCheckBox>(tab, "confirmExit");
    confirmPalSave = make<QCheckBox>(tab, "confirmPalSave");
    confirmDelete = make<QCheckBox>(tab, "confirmDelete");
    backupLoad = make<QCheckBox>(tab, "backupLoad");
    fileW = make<QCheckBox>(tab, "fileW");
    sortFiles = make<QCheckBox>(tab, "sortFiles");
    general->addWidget(confirmExit, 0, 0);
    general->addWidget(confirmPalSave, 0, 1);
    general->addWidget(confirmDelete, 1, 0);
    general->addWidget(backupLoad, 1, 1);
    general->addWidget(fileW, 2, 0);
    general->addWidget(sortFiles, 3, 0);

    cache = make<QGroupBox>(tab, "cache");
    auto *cacheLayout = new QVBoxLayout(cache);
    cacheMode = make<QComboBox>(cache, "cacheMode");
    // Empty items hold the places that retranslateUi fills, as setItemText does nothing for an
    // item that does not exist. The index is stored as cache_type, so a new choice belongs after
    // these two.
    cacheMode->addItem(QString());
    cacheMode->addItem(QString());
    cacheCompression = make<QCheckBox>(cache, "cacheCompression");
    cacheLayout->addWidget(cacheMode);
    cacheLayout->addWidget(cacheCompression);
    general->addWidget(cache, 4, 0);

    language = make<QGroupBox>(tab, "language");
    auto *languageLayout = new QVBoxLayout(language);
    // Stays empty here; loadSettings fills it from the language manager, and the dialog's slot
    // writes the two labels below it.
    langName = make<QComboBox>(language, "langName");
    langAuthor = make<QLabel>(language, "langAuthor");
    langContact = make<QLabel>(language, "langContact");
    languageLayout->addWidget(langName);
    languageLayout->addWidget(langAuthor);
    languageLayout->addWidget(langContact);
    languageLayout->addStretch();
    // Spans rows 5 and 6. The engine group in the next column starts at row 2 and spans five rows,
    // so it ends at row 6 as well and the two columns close level.
    general->addWidget(language, 5, 0, 2, 1);

    tarkoPath = make<QGroupBox>(tab, "tarkoPath");
    auto *engines = new QGridLayout(tarkoPath);
    tarkoAdd = make<QPushButton>(tarkoPath, "tarkoAdd");
    tarkoDel = make<QPushButton>(tarkoPath, "tarkoDel");
    tarkoUp = make<QPushButton>(tarkoPath, "tarkoUp");
    // The two arrow buttons show a single character, so they are kept narrower than the text
    // buttons beside them.
    tarkoUp->setMaximumWidth(50);
    tarkoEdit = make<QPushButton>(tarkoPath, "tarkoEdit");
    tarkoClear = make<QPushButton>(tarkoPath, "tarkoClear");
    tarkoDown = make<QPushButton>(tarkoPath, "tarkoDown");
    tarkoDown->setMaximumWidth(50);
    tarkoList = make<QListView>(tarkoPath, "tarkoList");
    engines->addWidget(tarkoAdd, 0, 0);
    engines->addWidget(tarkoDel, 0, 1);
    engines->addWidget(tarkoUp, 0, 2);
    engines->addWidget(tarkoEdit, 1, 0);
    engines->addWidget(tarkoClear, 1, 1);
    engines->addWidget(tarkoDown, 1, 2);
    // One row by three columns: the list lies under both rows of buttons at their full width.
    engines->addWidget(tarkoList, 2, 0, 1, 3);
    general->addWidget(tarkoPath, 2, 1, 5, 1);
    // The page was made without a parent; from here on the tab widget owns it and its children.
    // The tab's text stays empty until retranslateUi.
    tabWidget->addTab(tab, QString());

    // --- Interface ----------------------------------------------------------
    tab_2 = make<QWidget>(nullptr, "tab_2");
    auto *interfaceRow = new QHBoxLayout(tab_2);
    auto *choices = new QVBoxLayout;
    // Puts a label above its combo in the left column. The pointers come in by reference, so the
    // form's own fields are set, and the order of the calls is the order on the page.
    auto labelled = [&](QLabel *&lab, const char *labelName, QComboBox *&combo, const char *comboName) {
        lab = make<QLabel>(tab_2, labelName);
        combo = make<QComboBox>(tab_2, comboName);
        choices->addWidget(lab);
        choices->addWidget(combo);
    };
    labelled(label, "label", preset, "preset");
    // The combos have no items yet that could give them a width, so the preset sets a minimum for
    // the column.
    preset->setMinimumWidth(150);
    labelled(label_2, "label_2", iconset, "iconset");
    labelled(label_3, "label_3", stylesheet, "stylesheet");
    labelled(label_14, "label_14", colorset, "colorset");
    choices->addStretch();
    interfaceRow->addLayout(choices);
    groupBox_2 = make<QGroupBox>(tab_2, "groupBox_2");
    auto *shortcutsLayout = new QVBoxLayout(groupBox_2);
    atalhos = make<QTableView>(groupBox_2, "atalhos");
    atalhos->verticalHeader()->setVisible(false);
    shortcutsLayout->addWidget(atalhos);
    // The stretch factor of 1 gives spare width to the shortcut table, while the column of choices
    // keeps its own.
    interfaceRow->addWidget(groupBox_2, 1);
    tabWidget->addTab(tab_2, QString());

    // --- Colors -------------------------------------------------------------
    tab_5 = make<QWidget>(nullptr, "tab_5");
    auto *colorRow = new QHBoxLayout(tab_5);
    colors = make<QListView>(tab_5, "colors");
    colorRow->addWidget(colors, 1);
    auto *colorColumn = new QVBoxLayout;
    bold = make<QCheckBox>(tab_5, "bold");
    // Both boxes wait for a click on a role: on_colors_clicked enables them for the text roles and
    // leaves them disabled for the area roles.
    bold->setEnabled(false);
    italic = make<QCheckBox>(tab_5, "italic");
    italic->setEnabled(false);
    setColor = make<QPushButton>(tab_5, "setColor");
    colorSave = make<QPushButton>(tab_5, "colorSave");
    colorColumn->addWidget(bold);
    colorColumn->addWidget(italic);
    colorColumn->addWidget(setColor);
    colorColumn->addStretch();
    colorColumn->addWidget(colorSave);
    colorRow->addLayout(colorColumn);
    tabWidget->addTab(tab_5, QString());

    // --- Image --------------------------------------------------------------
    tab_3 = make<QWidget>(nullptr, "tab_3");
    auto *imageRow = new QHBoxLayout(tab_3);
    auto *left = new QVBoxLayout;
    ogl = make<QCheckBox>(tab_3, "ogl");
    left->addWidget(ogl);
    crossGrp = make<QGroupBox>(tab_3, "crossGrp");
    auto *cross = new QGridLayout(crossGrp);
    crossDef = make<QRadioButton>(crossGrp, "crossDef");
    // Radio buttons under the same parent exclude one another. These three live in crossGrp and
    // the backgrounds in crossGrp_2, so the two choices do not disturb each other; a common parent
    // would join them into one.
    crossDef->setChecked(true);
    crossMod = make<QRadioButton>(crossGrp, "crossMod");
    crossCustom = make<QRadioButton>(crossGrp, "crossCustom");
    auto *crossKinds = new QHBoxLayout;
    crossKinds->addWidget(crossDef);
    crossKinds->addWidget(crossMod);
    crossKinds->addWidget(crossCustom);
    // The kinds take row 0 across three columns, so the picture rows start at 1.
    cross->addLayout(crossKinds, 0, 0, 1, 3);
    // Lays out a label, a field and a "..." button in one row: picker(2, ...) puts label_7,
    // crossAir and pushButton_6 in row 2. The references let it set the form's fields.
    auto picker = [&](int row, QLabel *&lab, const char *labelName, QLineEdit *&edit, const char *editName,
                      QPushButton *&button, const char *buttonName) {
        lab = make<QLabel>(crossGrp, labelName);
        edit = make<QLineEdit>(crossGrp, editName);
        button = make<QPushButton>(crossGrp, buttonName);
        button->setMaximumWidth(40);
        cross->addWidget(lab, row, 0);
        cross->addWidget(edit, row, 1);
        cross->addWidget(button, row, 2);
    };
    picker(1, label_6, "label_6", crossSpr, "crossSpr", pushButton_5, "pushButton_5");
    picker(2, label_7, "label_7", crossAir, "crossAir", pushButton_6, "pushButton_6");
    picker(3, label_13, "label_13", crossEx, "crossEx", pushButton_8, "pushButton_8");
    left->addWidget(crossGrp);
    auto *guides = new QHBoxLayout;
    sprGuides = make<QCheckBox>(tab_3, "sprGuides");
    clnsAxis = make<QCheckBox>(tab_3, "clnsAxis");
    guides->addWidget(sprGuides);
    guides->addWidget(clnsAxis);
    left->addLayout(guides);
    revAxis = make<QCheckBox>(tab_3, "revAxis");
    left->addWidget(revAxis);
    left->addStretch();
    imageRow->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *onion = new QGridLayout;
    label_5 = make<QLabel>(tab_3, "label_5");
    onionEffect = make<QComboBox>(tab_3, "onionEffect");
    // Four places that retranslateUi names. The index is stored as onion_effect, so their number
    // and order must match the texts there.
    for (int i = 0; i < 4; ++i)
        onionEffect->addItem(QString());
    onionEffect->setCurrentIndex(0);
    label_15 = make<QLabel>(tab_3, "label_15");
    onionOpac = make<QSlider>(tab_3, "onionOpac");
    onionOpac->setOrientation(Qt::Horizontal);
    // setValue clamps to this range: a stored 150 shows as 100. The value set next stands until
    // loadSettings runs.
    onionOpac->setRange(0, 100);
    onionOpac->setValue(100);
    onion->addWidget(label_5, 0, 0);
    onion->addWidget(onionEffect, 0, 1);
    onion->addWidget(label_15, 1, 0);
    onion->addWidget(onionOpac, 1, 1);
    right->addLayout(onion);

    crossGrp_2 = make<QGroupBox>(tab_3, "crossGrp_2");
    auto *back = new QGridLayout(crossGrp_2);
    bkDef2 = make<QRadioButton>(crossGrp_2, "bkDef2");
    // Checked while nothing is connected yet. on_bkDef2_toggled writes to bkX and bkY, which are
    // made further down, so a connection at this point would use pointers that are not set.
    bkDef2->setChecked(true);
    bkDef4 = make<QRadioButton>(crossGrp_2, "bkDef4");
    bkDef7 = make<QRadioButton>(crossGrp_2, "bkDef7");
    bkDef1 = make<QRadioButton>(crossGrp_2, "bkDef1");
    bkCustom = make<QRadioButton>(crossGrp_2, "bkCustom");
    // Stands last on the page but is stored as 0. The numbering comes from the arrays in the
    // dialog's load and store methods, not from the layout.
    bkNone = make<QRadioButton>(crossGrp_2, "bkNone");
    back->addWidget(bkDef2, 0, 0);
    back->addWidget(bkDef4, 0, 1);
    back->addWidget(bkDef7, 1, 0);
    back->addWidget(bkDef1, 1, 1);
    back->addWidget(bkCustom, 2, 0);
    back->addWidget(bkNone, 2, 1);
    auto *file = new QHBoxLayout;
    bkFile = make<QLineEdit>(crossGrp_2, "bkFile");
    pushButton_7 = make<QPushButton>(crossGrp_2, "pushButton_7");
    pushButton_7->setMaximumWidth(40);
    file->addWidget(bkFile);
    file->addWidget(pushButton_7);
    back->addLayout(file, 3, 0, 1, 2);
    auto *offsets = new QHBoxLayout;
    label_8 = make<QLabel>(crossGrp_2, "label_8");
    bkX = make<QSpinBox>(crossGrp_2, "bkX");
    // The range must be there before a value arrives: a QSpinBox starts with 0 to 99 and would
    // turn an offset of -213 into 0. The largest offset a default background sets, -960, fits well
    // inside.
    bkX->setRange(-2000, 2000);
    label_9 = make<QLabel>(crossGrp_2, "label_9");
    bkY = make<QSpinBox>(crossGrp_2, "bkY");
    bkY->setRange(-2000, 2000);
    offsets->addWidget(label_8);
    offsets->addWidget(bkX);
    offsets->addWidget(label_9);
    offsets->addWidget(bkY);
    back->addLayout(offsets, 4, 0, 1, 2);
    label_10 = make<QLabel>(crossGrp_2, "label_10");
    back->addWidget(label_10, 5, 0, 1, 2);
    right->addWidget(crossGrp_2);

    auto *zoom = new QGridLayout;
    label_16 = make<QLabel>(tab_3, "label_16");
    zoomMode = make<QComboBox>(tab_3, "zoomMode");
    // Two places here and two in zoomCenter below, stored by index as zoom_mode and zoom_center.
    zoomMode->addItem(QString());
    zoomMode->addItem(QString());
    label_18 = make<QLabel>(tab_3, "label_18");
    zoomCenter = make<QComboBox>(tab_3, "zoomCenter");
    zoomCenter->addItem(QString());
    zoomCenter->addItem(QString());
    label_17 = make<QLabel>(tab_3, "label_17");
    clsnOpc = make<QSlider>(tab_3, "clsnOpc");
    clsnOpc->setOrientation(Qt::Horizontal);
    clsnOpc->setRange(0, 100);
    // Page Up and Page Down move by 5 here, where a slider's default is 10.
    clsnOpc->setPageStep(5);
    clsnOpc->setValue(100);
    zoom->addWidget(label_16, 0, 0);
    zoom->addWidget(zoomMode, 0, 1);
    zoom->addWidget(label_18, 1, 0);
    zoom->addWidget(zoomCenter, 1, 1);
    zoom->addWidget(label_17, 2, 0);
    zoom->addWidget(clsnOpc, 2, 1);
    right->addLayout(zoom);
    right->addStretch();
    imageRow->addLayout(right);
    tabWidget->addTab(tab_3, QString());

    // --- Text ---------------------------------------------------------------
    tab_4 = make<QWidget>(nullptr, "tab_4");
    auto *textRow = new QHBoxLayout(tab_4);
    groupBox_3 = make<QGroupBox>(tab_4, "groupBox_3");
    auto *display = new QVBoxLayout(groupBox_3);
    lineNum = make<QCheckBox>(groupBox_3, "lineNum");
    foldMark = make<QCheckBox>(groupBox_3, "foldMark");
    highLine = make<QCheckBox>(groupBox_3, "highLine");
    highBlock = make<QCheckBox>(groupBox_3, "highBlock");
    parenMatch = make<QCheckBox>(groupBox_3, "parenMatch");
    lineNav = make<QCheckBox>(groupBox_3, "lineNav");
    // The order in the braces is the order from top to bottom. The Tab key follows the order of
    // creation, which is the same here, so a change to one calls for a change to the other.
    for (QCheckBox *box : {lineNum, foldMark, highLine, highBlock, parenMatch, lineNav})
        display->addWidget(box);
    display->addStretch();
    textRow->addWidget(groupBox_3);

    auto *textRight = new QVBoxLayout;
    label_11 = make<QLabel>(tab_4, "label_11");
    fontName = make<QFontComboBox>(tab_4, "fontName");
    // Starting values until loadSettings puts in font_name and font_size. The combo picks the
    // family and the size has a box of its own, so the 10 appears twice.
    QFont editorFont(QStringLiteral("Courier New"));
    editorFont.setPointSize(10);
    fontName->setCurrentFont(editorFont);
    label_12 = make<QLabel>(tab_4, "label_12");
    fontSize = make<QSpinBox>(tab_4, "fontSize");
    // No range is set, so the box keeps the QSpinBox default of 0 to 99: a stored 120 shows as 99.
    fontSize->setValue(10);
    fontSize->setMinimumWidth(100);
    auto *fontRow = new QGridLayout;
    fontRow->addWidget(label_11, 0, 0);
    fontRow->addWidget(fontName, 0, 1);
    fontRow->addWidget(label_12, 1, 0);
    fontRow->addWidget(fontSize, 1, 1, Qt::AlignLeft);
    textRight->addLayout(fontRow);
    groupBox = make<QGroupBox>(tab_4, "groupBox");
    auto *codePageLayout = new QVBoxLayout(groupBox);
    // The dialog's constructor fills this with codec names, so retranslateUi has no item texts for
    // it.
    codePage = make<QComboBox>(groupBox, "codePage");
    label_4 = make<QLabel>(groupBox, "label_4");
    // Lets the sentence break over lines, so that a long translation does not force the page
    // wider.
    label_4->setWordWrap(true);
    codePageLayout->addWidget(codePage);
    codePageLayout->addWidget(label_4);
    textRight->addWidget(groupBox);
    textRight->addStretch();
    textRow->addLayout(textRight, 1);
    tabWidget->addTab(tab_4, QString());

    // --- Bottom row ---------------------------------------------------------
    auto *buttons = new QHBoxLayout;
    // The numbers in these names give no hint of the function: 9 loads the defaults, 4 opens and 3
    // saves a configuration, 2 applies, and the one without a number closes. The slots hang on the
    // names. The buttons are children of the dialog and not of a page, so they stay in view
    // whichever page is shown.
    pushButton_9 = make<QPushButton>(dialog, "pushButton_9");
    pushButton_4 = make<QPushButton>(dialog, "pushButton_4");
    pushButton_3 = make<QPushButton>(dialog, "pushButton_3");
    pushButton_2 = make<QPushButton>(dialog, "pushButton_2");
    pushButton = make<QPushButton>(dialog, "pushButton");
    buttons->addWidget(pushButton_9);
    // Keeps "Load defaults" at the left edge, apart from the four buttons on the right.
    buttons->addStretch();
    buttons->addWidget(pushButton_4);
    buttons->addWidget(pushButton_3);
    buttons->addWidget(pushButton_2);
    buttons->addWidget(pushButton);
    // No button of the dialog accepts it on Enter.
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // The loop above also finds the buttons inside the pages, because addTab has made those part
    // of the dialog. It has to follow the last button made: a QPushButton in a QDialog is
    // auto-default from the start, and Enter in a text field could then click one.
    outer->addLayout(buttons);

    // Needs the finished form: it uses the widget pointers, the empty combo items and the
    // positions of the tabs.
    retranslateUi(dialog);
    tabWidget->setCurrentIndex(0);
    // Has to stay last. It searches the dialog's children by object name and joins each matching
    // slot to its signal, so a widget made later would stay unconnected, and a value set later
    // would already set off a slot.
    QMetaObject::connectSlotsByName(dialog);
}

// Sets texts and no values, so checks, selections and numbers stay as they are. The lists that the
// dialog fills itself, such as languages, presets and code pages, are not touched.
void Options::retranslateUi(QDialog *dialog) {
    dialog->setWindowTitle(tr("Options"));

    confirmExit->setText(tr("Request confirmation on exit"));
    confirmPalSave->setText(tr("Ask to save palettes (File: Save / Save as)"));
    confirmDelete->setText(tr("Request confirmation on delete"));
    backupLoad->setText(tr("Make a backup on load"));
    fileW->setText(tr("Enable the file modification watcher"));
    sortFiles->setText(tr("Sort file names from the open dialog"));
    cache->setTitle(tr("Cache:"));
    // The position gives the text its meaning: cache_type 0 is memory and 1 the hard disk.
    cacheMode->setItemText(0, tr("Memory (maximum speed)"));
    cacheMode->setItemText(1, tr("Hard disk (low memory usage)"));
    cacheCompression->setText(tr("Enable compression"));
    language->setTitle(tr("Language:"));
    // The bare headings stand until a language is shown; on_langName_currentIndexChanged then
    // writes heading and name together. A second call of this method would put the bare headings
    // back.
    langAuthor->setText(tr("Author:"));
    langContact->setText(tr("Contact:"));
    tarkoPath->setTitle(tr("T.A.R.K.O."));
    tarkoAdd->setText(tr("Add"));
    tarkoDel->setText(tr("Remove"));
    // A Unicode arrowhead pointing up, with its downward partner U+02C5 a few lines below. Both
    // are signs, so they bypass translation.
    tarkoUp->setText(QString(QChar(0x02C4)));
    tarkoEdit->setText(tr("Edit"));
    tarkoClear->setText(tr("Clear"));
    tarkoDown->setText(QString(QChar(0x02C5)));
    // The page is found by its pointer, so each text stays with its page if the tabs are put in
    // another order.
    tabWidget->setTabText(tabWidget->indexOf(tab), tr("General"));

    label->setText(tr("Preset:"));
    label_2->setText(tr("Iconset:"));
    label_3->setText(tr("Stylesheet:"));
    label_14->setText(tr("Colorset:"));
    groupBox_2->setTitle(tr("Keyboard shortcuts:"));
    tabWidget->setTabText(tabWidget->indexOf(tab_2), tr("Interface"));

    bold->setText(tr("Bold"));
    italic->setText(tr("Italic"));
    setColor->setText(tr("Color"));
    colorSave->setText(tr("Save"));
    tabWidget->setTabText(tabWidget->indexOf(tab_5), tr("Colors"));

    ogl->setText(tr("Use OpenGL hardware acceleration"));
    crossGrp->setTitle(tr("Crosshair:"));
    crossDef->setText(tr("Default"));
    crossMod->setText(tr("Modern"));
    crossCustom->setText(tr("Custom"));
    label_6->setText(tr("Sprite:"));
    label_7->setText(tr("Animation:"));
    label_13->setText(tr("Extra:"));
    // The dots need no translation. The three crosshair buttons and the background button share
    // the loop.
    for (QPushButton *b : {pushButton_5, pushButton_6, pushButton_8, pushButton_7})
        b->setText(QStringLiteral("..."));
    sprGuides->setText(tr("Sprite over guide lines"));
    clnsAxis->setText(tr("CLSN over axis"));
    revAxis->setText(tr("Invert sprite axis"));
    label_5->setText(tr("Onion Skin effect:"));
    // Text and stored number meet here: onion_effect 2 is "Lighter". Swapping two lines would
    // change what an existing configuration shows.
    onionEffect->setItemText(0, tr("None"));
    onionEffect->setItemText(1, tr("Monochrome"));
    onionEffect->setItemText(2, tr("Lighter"));
    onionEffect->setItemText(3, tr("Darker"));
    label_15->setText(tr("Opacity:"));
    crossGrp_2->setTitle(tr("Background:"));
    // The heights go with the offsets that the dialog's slots set: choosing 480p, for example,
    // puts -426 and -416 into the two boxes.
    bkDef2->setText(tr("Default (240p)"));
    bkDef4->setText(tr("Default (480p)"));
    bkDef7->setText(tr("Default (720p)"));
    bkDef1->setText(tr("Default (1080p)"));
    bkCustom->setText(tr("Custom"));
    bkNone->setText(tr("None"));
    label_8->setText(tr("X:"));
    label_9->setText(tr("Y:"));
    label_10->setText(tr("The position above is based on the sprite axis."));
    label_16->setText(tr("Zoom mode:"));
    // zoom_mode 0 is the small range and 1 the large one; zoom_center below is tied to its texts
    // in the same way.
    zoomMode->setItemText(0, tr("Small range (up to 4X)"));
    zoomMode->setItemText(1, tr("Large range (up to 8X)"));
    label_18->setText(tr("Center of zoom:"));
    zoomCenter->setItemText(0, tr("Sprite's axis"));
    zoomCenter->setItemText(1, tr("Center of workspace"));
    label_17->setText(tr("CLSN opacity:"));
    tabWidget->setTabText(tabWidget->indexOf(tab_3), tr("Image"));

    groupBox_3->setTitle(tr("Display:"));
    lineNum->setText(tr("Line numbers"));
    foldMark->setText(tr("Folding markers"));
    highLine->setText(tr("Highlight current line"));
    highBlock->setText(tr("Highlight blocks"));
    parenMatch->setText(tr("Parenthesis matching"));
    lineNav->setText(tr("Current line navigation"));
    label_11->setText(tr("Editor font:"));
    label_12->setText(tr("Font size:"));
    groupBox->setTitle(tr("Default code page:"));
    label_4->setText(tr("Used when the code page can't be detected."));
    tabWidget->setTabText(tabWidget->indexOf(tab_4), tr("Text"));

    pushButton_9->setText(tr("Load defaults"));
    pushButton_4->setText(tr("Open..."));
    pushButton_3->setText(tr("Save..."));
    pushButton_2->setText(tr("Apply"));
    pushButton->setText(tr("Close"));
}

} // namespace Ui
