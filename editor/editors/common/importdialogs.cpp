/*
 * Extends the shared import dialog by inserting extra widgets above its button row once the base
 * constructor has built the form. Each options() starts from the base's result() and adds the
 * state of the extra widgets, so the common choices are worked out in one place. Both read the
 * widgets on each call and store nothing.
 */
#include "editor/editors/common/importdialogs.h"

#include "editor/editors/common/editorparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Group and index numbers of sprites and actions go up to 65535.
void limitNumbers(TabImport *d) {
    for (QSpinBox *s : {d->grpFrom, d->grpTo, d->idxFrom, d->idxTo, d->addVal})
        s->setRange(0, 65535);
}

// Puts a widget above the dialog's button row.
void insertAboveButtons(QDialog *d, QWidget *w) {
    auto *layout = static_cast<QVBoxLayout *>(d->layout());
    // Inserting at the button row's own position pushes that row down by one. The cast relies on
    // TabImport having a QVBoxLayout as its top layout, with a child named buttonBox directly in
    // it.
    layout->insertWidget(layout->indexOf(d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))), w);
}

} // namespace

sprimport::sprimport(QWidget *parent, QProject *destination) : TabImport(parent, destination, tr("Group")) {
    setObjectName(QStringLiteral("sprimport"));
    limitNumbers(this);
    groupBox_3 = named(new QGroupBox(tr("Palette:"), this), "groupBox_3");
    auto *grid = new QGridLayout(groupBox_3);
    pal = named(new QComboBox(groupBox_3), "pal");
    pal->addItems({tr("Image's palette, if not already added"),
                   tr("Force the specified palette (adapt the image)"),
                   tr("Exchange with the specified palette")});
    pal->setCurrentIndex(0);
    label_4 = named(new QLabel(tr("Group:"), groupBox_3), "label_4");
    label_5 = named(new QLabel(tr("Index:"), groupBox_3), "label_5");
    pGrp = named(new QSpinBox(groupBox_3), "pGrp");
    pIdx = named(new QSpinBox(groupBox_3), "pIdx");
    for (QSpinBox *s : {pGrp, pIdx})
        s->setRange(0, 65535);
    grid->addWidget(pal, 0, 0, 1, 4);
    grid->addWidget(label_4, 1, 0);
    grid->addWidget(pGrp, 1, 1);
    grid->addWidget(label_5, 1, 2);
    grid->addWidget(pIdx, 1, 3);
    insertAboveButtons(this, groupBox_3);
    adjustSize();
}

SprImportResult sprimport::options() const {
    SprImportResult r;
    // Assigns only the base part of r, so a field added to TabImportResult comes along by itself;
    // the palette fields are filled in below.
    static_cast<TabImportResult &>(r) = result();
    // Modes count from 1, so the first entry, index 0, gives 1.
    r.paletteMode = pal->currentIndex() + 1;
    r.paletteGroup = pGrp->value();
    r.paletteIndex = pIdx->value();
    return r;
}

animimport::animimport(QWidget *parent, QProject *destination) : TabImport(parent, destination, tr("Group")) {
    setObjectName(QStringLiteral("animimport"));
    limitNumbers(this);
    sprs = named(new QCheckBox(tr("Import sprites"), this), "sprs");
    insertAboveButtons(this, sprs);
    resize(360, 213);
}

// Copies the common result field by field under other names: the group range becomes the range of
// action numbers. Unlike in sprimport, a new field of TabImportResult has to be added here by
// hand.
AnimImportOptions animimport::options() const {
    const TabImportResult r = result();
    AnimImportOptions o;
    o.sourceProject = r.project;
    o.byRange = r.groupFilter;
    o.onlyIndexes = r.indexFilter;
    o.renumber = r.renumber;
    o.addValue = r.add;
    o.rangeFrom = r.groupFrom;
    o.rangeTo = r.groupTo;
    o.indexFrom = r.indexFrom;
    o.indexTo = r.indexTo;
    o.numberValue = r.value;
    o.importSprites = sprs->isChecked();
    return o;
}

#include "moc_importdialogs.cpp"
