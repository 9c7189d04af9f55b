/*
 * Builds three dialog forms in their constructors and turns the state of their widgets into plain
 * values. Results are kept nowhere but in the widgets, so version(), options() and selection()
 * give what is set at the moment of the call, whether or not the dialog was accepted; a caller has
 * to check the dialog's result itself. SaveSpr and DelGrp send Ok and Cancel straight to accept
 * and reject, while AddSpr uses slots of its own, which also let either an axis preset or the two
 * axis numbers be in use.
 */
#include "editor/editors/canvas/spritedialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/model/qsprites.h"
#include "editor/settings/dialogowner.h"
#include "editor/settings/qkitsavefile.h"

// --- SaveSpr --------------------------------------------------------------------

static QString trSave(const char *text) {
    // A free function has no tr(), so the context is given by name; it must match the one the
    // dialog's translations are filed under.
    return QCoreApplication::translate("SaveSpr", text);
}

// What the pictures of a version become: a version-1 archive holds 8-bit pictures only, a
// version-2 archive 5- and 8-bit ones, and from 2.01 on true colour as well.
static QString pictureNote(quint32 version) {
    if (QSprites::versionBody(version) == 1)
        return trSave("8 bits only, other formats will be converted to 8 bits");
    if (!QSprites::versionHoldsTrueColour(version))
        return trSave("5 / 8 bits, other formats will be converted to 8 bits");
    return trSave("5 / 8 / 24 / 32 bits, other formats will be converted to 24 bits");
}

SaveSpr::SaveSpr(QWidget *parent, quint32 v) : QDialog(parent) {
    setObjectName(QStringLiteral("SaveSpr"));
    setWindowTitle(trSave("Format"));
    resize(400, 200);
    setMinimumSize(400, 200);
    auto *layout = new QVBoxLayout(this);
    label = new QLabel(trSave("Choose the format to be saved:"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    // A choice for each version the editor writes, with what its pictures become.
    for (quint32 version : QSprites::writableVersions()) {
        auto *choice = new QRadioButton(QSprites::versionName(version), this);
        choice->setObjectName(QString::fromLatin1(QSprites::scriptVersionName(version)));
        // The button carries its version itself, and version() and choiceOf() read it back from
        // this property; a choice without it would read as 0.
        choice->setProperty("version", version);
        auto *note = new QLabel(pictureNote(version), this);
        note->setWordWrap(true);
        note->setIndent(20);
        layout->addWidget(choice);
        layout->addWidget(note);
        choices.append(choice);
        notes.append(note);
    }
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (int i = 0; i + 1 < choices.size(); ++i)
        setTabOrder(choices.at(i), choices.at(i + 1));
    if (!choices.isEmpty()) setTabOrder(choices.last(), buttonBox);
    // The archive's version is chosen; another word chooses the newest.
    QRadioButton *chosen = choices.isEmpty() ? nullptr : choices.last();
    for (QRadioButton *choice : qAsConst(choices))
        if (choice->property("version").toUInt() == v) chosen = choice;
    if (chosen) chosen->setChecked(true);
    adjustSize();
}

QRadioButton *SaveSpr::choiceOf(quint32 version) const {
    for (QRadioButton *choice : choices)
        if (choice->property("version").toUInt() == version) return choice;
    return nullptr;
}

quint32 SaveSpr::version() const {
    for (QRadioButton *choice : choices)
        if (choice->isChecked()) return choice->property("version").toUInt();
    // Reached only when no button is checked: gives the last choice, which the constructor also
    // falls back on, or 2.01 when there are no choices at all.
    return choices.isEmpty() ? quint32(QSprites::Version_201) : choices.last()->property("version").toUInt();
}

// --- AddSpr ----------------------------------------------------------------------

static QString trAdd(const char *text) {
    return QCoreApplication::translate("AddSpr", text);
}

// Sets the range at once, because a fresh QSpinBox runs from 0 to 99 and clips what is set later:
// a palette group of 9000 would become 99.
static QSpinBox *spin(QWidget *parent, const char *name, int low, int high) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    return s;
}

// The axis presets' pictures live in the editors' resources.
static void initAxisImages() {
    // Qt needs this call when resources come from a static library, where the linker may otherwise
    // leave them out and the icon paths would not resolve. The macro declares a function, so it
    // has to stay outside a namespace.
    Q_INIT_RESOURCE(canvasimages);
}

AddSpr::AddSpr(QWidget *parent, const QSubItem &palette, const QPoint &axisPoint) : QDialog(parent) {
    initAxisImages();
    setObjectName(QStringLiteral("AddSpr"));
    setWindowTitle(trAdd("Add sprites..."));
    makeModal(this, Qt::WindowModal);
    resize(281, 360);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    Grp = spin(this, "Grp", 0, 65535);
    top->addRow(trAdd("Group:"), Grp);
    layout->addLayout(top);

    auto *indexBox = new QGroupBox(trAdd("Index:"), this);
    auto *indexLayout = new QHBoxLayout(indexBox);
    Img = spin(indexBox, "Img", 0, 65535);
    OneInc = new QRadioButton(QStringLiteral("1,2,3,4,..."), indexBox);
    OneInc->setObjectName(QStringLiteral("OneInc"));
    OneInc->setChecked(true);
    TenInc = new QRadioButton(QStringLiteral("10,20,30,..."), indexBox);
    TenInc->setObjectName(QStringLiteral("TenInc"));
    indexLayout->addWidget(Img);
    indexLayout->addWidget(OneInc);
    indexLayout->addWidget(TenInc);
    layout->addWidget(indexBox);

    auto *axisBox = new QGroupBox(trAdd("Axis:"), this);
    auto *axisLayout = new QHBoxLayout(axisBox);
    auto *grid = new QGridLayout;
    // The order matters: options() reports a preset as its place here plus one, and the icons
    // below run parallel to it.
    static const char *names[9] = {"AxisNO", "AxisN",  "AxisNL", "AxisO", "AxisC",
                                   "AxisL",  "AxisSO", "AxisS",  "AxisSL"};
    static const char *icons[9] = {":/imgs/Imgs/lt.png", ":/imgs/Imgs/tc.png", ":/imgs/Imgs/rt.png",
                                   ":/imgs/Imgs/lc.png", ":/imgs/Imgs/cc.png", ":/imgs/Imgs/rc.png",
                                   ":/imgs/Imgs/lb.png", ":/imgs/Imgs/bc.png", ":/imgs/Imgs/rb.png"};
    auto *buttons = new QWidget(axisBox);
    buttons->setLayout(grid);
    for (int i = 0; i < 9; ++i) {
        axis[i] = new QToolButton(buttons);
        axis[i]->setObjectName(QLatin1String(names[i]));
        axis[i]->setCheckable(true);
        // Exclusiveness is left to axisToggled, because an auto-exclusive group would not let the
        // user release the checked button and go back to typed numbers.
        axis[i]->setAutoExclusive(false);
        axis[i]->setIcon(readKitIcon(QLatin1String(icons[i])));
        // Fills the grid row by row: i = 7 gives row 2, column 1, the bottom centre.
        grid->addWidget(axis[i], i / 3, i % 3);
        connect(axis[i], &QToolButton::toggled, this, &AddSpr::axisToggled);
    }
    auto *values = new QFormLayout;
    AxisX = spin(axisBox, "AxisX", -32767, 32767);
    AxisY = spin(axisBox, "AxisY", -32767, 32767);
    values->addRow(trAdd("X:"), AxisX);
    values->addRow(trAdd("Y:"), AxisY);
    axisLayout->addWidget(buttons);
    axisLayout->addLayout(values);
    layout->addWidget(axisBox);

    auto *palBox = new QGroupBox(trAdd("Palette:"), this);
    auto *palLayout = new QFormLayout(palBox);
    pal = new QComboBox(palBox);
    pal->setObjectName(QStringLiteral("pal"));
    pal->addItems({trAdd("Image's palette, if not already added"),
                   trAdd("Force the specified palette (adapt the image)"),
                   trAdd("Exchange with the specified palette")});
    reversed = new QCheckBox(trAdd("Reversed"), palBox);
    reversed->setObjectName(QStringLiteral("reversed"));
    pGrp = spin(palBox, "pGrp", 0, 65535);
    pIdx = spin(palBox, "pIdx", 0, 65535);
    // Matches entry 0, which needs no palette numbers. The list's signal is connected only further
    // down, so the slot has not run for this first entry.
    pGrp->setEnabled(false);
    pIdx->setEnabled(false);
    palLayout->addRow(pal);
    palLayout->addRow(reversed);
    palLayout->addRow(trAdd("Group:"), pGrp);
    palLayout->addRow(trAdd("Index:"), pIdx);
    layout->addWidget(palBox);

    cropImg = new QComboBox(this);
    cropImg->setObjectName(QStringLiteral("cropImg"));
    cropImg->addItems({trAdd("Don't crop the image"), trAdd("Crop the image (before axis)"),
                       trAdd("Crop the image (after axis)")});
    layout->addWidget(cropImg);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(pal, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AddSpr::on_pal_currentIndexChanged);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &AddSpr::on_buttonBox_clicked);

    pGrp->setValue(int(palette.group));
    pIdx->setValue(int(palette.number));
    // Must come before a preset is checked: while the flag is true axisToggled returns at once,
    // and the axis boxes would stay enabled beside a pressed preset.
    inToggle = false;
    // An x of 65535 selects the AxisS preset, and y is then not looked at. No typed value can
    // equal it, since the axis boxes end at 32767.
    if (axisPoint.x() == 65535) {
        axis[7]->setChecked(true);
    } else {
        AxisX->setValue(axisPoint.x());
        AxisY->setValue(axisPoint.y());
    }
}

void AddSpr::on_pal_currentIndexChanged(int index) {
    const bool on = index == 1 || index == 2;
    pGrp->setEnabled(on);
    pIdx->setEnabled(on);
}

// Keeps at most one preset pressed and lets the numbers be edited only while none is. With AxisS
// pressed, a click on AxisN releases AxisS and leaves the boxes disabled; a second click on AxisN
// releases that too and enables them.
void AddSpr::axisToggled(bool checked) {
    // Releasing the other buttons below emits toggled again and re-enters this slot; the flag
    // makes those nested calls return at once.
    if (inToggle) return;
    inToggle = true;
    // sender() is null when the slot is called directly; then only the boxes are updated.
    QToolButton *source = qobject_cast<QToolButton *>(sender());
    if (checked && source) {
        for (QToolButton *b :
             source->parentWidget()->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (b != source) b->setChecked(false);
    }
    bool any = false;
    for (QToolButton *b : axis)
        any = any || b->isChecked();
    AxisX->setEnabled(!any);
    AxisY->setEnabled(!any);
    inToggle = false;
}

void AddSpr::on_buttonBox_clicked(QAbstractButton *button) {
    // Only Cancel rejects; another button added to the box would accept the dialog.
    if (buttonBox->standardButton(button) == QDialogButtonBox::Cancel)
        reject();
    else
        accept();
}

// Numbers of disabled boxes are reported too, so axisPreset and paletteMode tell whether the axis
// and palette numbers count.
AddSprOptions AddSpr::options() const {
    AddSprOptions o;
    o.axisX = AxisX->value();
    o.axisY = AxisY->value();
    o.group = Grp->value();
    o.firstIndex = Img->value();
    o.paletteGroup = pGrp->value();
    o.paletteIndex = pIdx->value();
    // The list counts from 0, the modes from 1: the third entry, exchange, has index 2 and becomes
    // 3.
    o.paletteMode = pal->currentIndex() + 1;
    o.stepOfOne = OneInc->isChecked();
    // 0 means no preset; AxisNO to AxisSL give 1 to 9, so AxisS at index 7 becomes 8.
    o.axisPreset = 0;
    for (int i = 0; i < 9; ++i)
        if (axis[i]->isChecked()) {
            o.axisPreset = quint8(i + 1);
            break;
        }
    // Unlike the palette mode this is the bare index: 0 no crop, 1 before the axis, 2 after it.
    o.cropMode = quint8(cropImg->currentIndex());
    o.reversed = reversed->isChecked();
    return o;
}

// --- DelGrp -----------------------------------------------------------------------

static QString trDel(const char *text) {
    return QCoreApplication::translate("DelGrp", text);
}

DelGrp::DelGrp(QWidget *parent, unsigned group) : QDialog(parent) {
    setObjectName(QStringLiteral("DelGrp"));
    setWindowTitle(trDel("Delete group"));
    makeModal(this, Qt::WindowModal);
    resize(241, 162);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Grp = spin(this, "Grp", 0, 65535);
    form->addRow(trDel("Group:"), Grp);
    layout->addLayout(form);
    AllGroup = new QRadioButton(trDel("Entire group"), this);
    AllGroup->setObjectName(QStringLiteral("AllGroup"));
    AllGroup->setChecked(true);
    Intervall = new QRadioButton(trDel("Interval"), this);
    Intervall->setObjectName(QStringLiteral("Intervall"));
    layout->addWidget(AllGroup);
    layout->addWidget(Intervall);
    auto *range = new QFormLayout;
    Start = spin(this, "Start", 0, 65535);
    End = spin(this, "End", 0, 65535);
    range->addRow(trDel("Start:"), Start);
    range->addRow(trDel("End:"), End);
    layout->addLayout(range);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Grp->setValue(int(group));
}

// Reports the interval even when the entire group is chosen; wholeGroup decides which of the two
// holds.
DelGrpSelection DelGrp::selection() const {
    DelGrpSelection s;
    s.group = Grp->value();
    s.start = Start->value();
    s.end = End->value();
    s.wholeGroup = AllGroup->isChecked();
    return s;
}

#include "moc_spritedialogs.cpp"
