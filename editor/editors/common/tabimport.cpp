/*
 * Asks which part of another project to bring in and how to number it. The constructor fills the
 * project list once from the frame's projects, leaving out the destination, and connects the
 * number boxes at the end; from then on, changing a group limit or the value to add also ticks the
 * option it belongs to. result() gathers the entries into one struct with both ranges in ascending
 * order, and the import itself is left to the caller.
 */
#include "editor/editors/common/tabimport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>
#include <utility>

#include "editor/editors/common/editorparts.h"
#include "editor/frame/qinterface.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"

namespace {

QSpinBox *spin(QWidget *parent, const char *name, int maximum) {
    auto *s = named(new QSpinBox(parent), name);
    s->setRange(0, maximum);
    s->setValue(0);
    return s;
}

// The project's name as its definition outline shows it.
QString projectName(QProject *project) {
    // Any missing link on the way to the title gives an empty name. Such a project is still
    // listed, since entries are told apart by their stored pointer and not by their text.
    QDefinitions *def = project->definitions();
    if (def && def->processor() && def->processor()->hierarchy())
        return def->processor()->hierarchy()->title();
    return QString();
}

} // namespace

TabImport::TabImport(QWidget *parent, QProject *destination, const QString &groupText) : QDialog(parent) {
    setObjectName(QStringLiteral("TabImport"));
    setWindowTitle(tr("Import from another project"));
    auto *layout = new QVBoxLayout(this);
    const int maxInt = std::numeric_limits<qint32>::max();

    groupBox = named(new QGroupBox(tr("Source:"), this), "groupBox");
    auto *source = new QVBoxLayout(groupBox);
    label = named(new QLabel(tr("Project:"), groupBox), "label");
    projList = named(new QComboBox(groupBox), "projList");
    if (QInterface *frame = QInterface::instance())
        for (int i = 0; i < frame->projectCount(); ++i) {
            QProject *p = frame->project(i);
            // The pointer is stored as a QObject, the type result() asks for before casting back.
            // The list is not refreshed, so the projects must live as long as the dialog is in
            // use.
            if (p && p != destination) projList->addItem(projectName(p), QVariant::fromValue<QObject *>(p));
        }
    if (projList->count() > 0) projList->setCurrentIndex(0);
    source->addWidget(label);
    source->addWidget(projList);
    all = named(new QRadioButton(tr("All"), groupBox), "all");
    all->setChecked(true);
    grp = named(new QRadioButton(groupText, groupBox), "grp");
    source->addWidget(all);
    source->addWidget(grp);
    auto *groups = new QHBoxLayout;
    grpFrom = spin(groupBox, "grpFrom", maxInt);
    label_2 = named(new QLabel(tr("to"), groupBox), "label_2");
    grpTo = spin(groupBox, "grpTo", maxInt);
    groups->addWidget(grpFrom);
    groups->addWidget(label_2);
    groups->addWidget(grpTo);
    source->addLayout(groups);
    onlyIdx = named(new QCheckBox(tr("Only the indexes"), groupBox), "onlyIdx");
    source->addWidget(onlyIdx);
    auto *indexes = new QHBoxLayout;
    idxFrom = spin(groupBox, "idxFrom", 65535);
    label_3 = named(new QLabel(tr("to"), groupBox), "label_3");
    idxTo = spin(groupBox, "idxTo", 65535);
    indexes->addWidget(idxFrom);
    indexes->addWidget(label_3);
    indexes->addWidget(idxTo);
    source->addLayout(indexes);
    layout->addWidget(groupBox);

    groupBox_2 = named(new QGroupBox(tr("Destination:"), this), "groupBox_2");
    auto *dest = new QVBoxLayout(groupBox_2);
    // These two options have their own parent box, so they exclude each other without touching the
    // choice of source above.
    keepNum = named(new QRadioButton(tr("Keep numbering"), groupBox_2), "keepNum");
    keepNum->setChecked(true);
    reNum = named(new QRadioButton(tr("Renumber"), groupBox_2), "reNum");
    dest->addWidget(keepNum);
    dest->addWidget(reNum);
    auto *value = new QHBoxLayout;
    add = named(new QCheckBox(tr("Add"), groupBox_2), "add");
    addVal = spin(groupBox_2, "addVal", maxInt);
    value->addWidget(add);
    value->addWidget(addVal);
    dest->addLayout(value);
    layout->addWidget(groupBox_2);

    buttonBox =
        named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this),
              "buttonBox");
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttonBox);

    // The string form picks the int version of valueChanged. The names are matched only at run
    // time, so a renamed slot would still compile but no longer be called.
    connect(grpFrom, SIGNAL(valueChanged(int)), this, SLOT(grpFChanged(int)));
    connect(grpTo, SIGNAL(valueChanged(int)), this, SLOT(grpTChanged(int)));
    connect(addVal, SIGNAL(valueChanged(int)), this, SLOT(numChanged(int)));
    adjustSize();
}

void TabImport::grpFChanged(int value) {
    grp->setChecked(true);
    // Pulls the upper limit along: with 3 to 3, raising the start to 7 gives 7 to 7. Lowering the
    // start leaves the end as it is.
    if (grpTo->value() < value) grpTo->setValue(value);
}

void TabImport::grpTChanged(int) {
    // The start is not adjusted here, because typing 25 reports 2 first and would drag a start of
    // 10 down. result() puts the limits in order instead.
    grp->setChecked(true);
}

void TabImport::numChanged(int) {
    // The option stays ticked even if the value goes back to 0.
    add->setChecked(true);
}

TabImportResult TabImport::result() const {
    TabImportResult r;
    // With no other project the list is empty and this comes out null, so the caller must check
    // it.
    r.project = qobject_cast<QProject *>(projList->currentData().value<QObject *>());
    r.groupFilter = grp->isChecked();
    r.indexFilter = onlyIdx->isChecked();
    r.renumber = reNum->isChecked();
    r.add = add->isChecked();
    r.groupFrom = grpFrom->value();
    r.groupTo = grpTo->value();
    // Limits entered as 10 and 2 come out as 2 to 10. The range is filled in even when groupFilter
    // is false.
    if (r.groupFrom > r.groupTo) std::swap(r.groupFrom, r.groupTo);
    r.indexFrom = idxFrom->value();
    r.indexTo = idxTo->value();
    // The index boxes do not follow each other during entry, so this is the one place that orders
    // them.
    if (r.indexFrom > r.indexTo) std::swap(r.indexFrom, r.indexTo);
    r.value = addVal->value();
    return r;
}

#include "moc_tabimport.cpp"
