/*
 * Builds four dialogs from number boxes and option buttons and turns the entries into plain values
 * and item positions. Each constructor lays out its widgets, sets a default choice and ties the
 * button box to accept() and reject(); result() then reads the widgets as they stand. The options
 * do not enable or disable the number boxes, so a result also carries numbers that the chosen
 * option does not use, and its reader must look at the choice first. saveItemSelection() and
 * addSomNumber() work on such results without needing a dialog.
 */
#include "editor/editors/common/rangedialogs.h"

#include "editor/editors/common/editorparts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The range is set before the value because a spin box clamps to its present range, 0 to 99 by
// default: the other way round, a group of 9000 would become 99. In this order 9000 stays, -1
// becomes 0 and 70000 becomes 65535.
QSpinBox *makeSpin(QWidget *parent, const char *name, int value) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 65535);
    s->setValue(value);
    return s;
}

// accept() and reject() close the dialog and decide what exec() returns, but leave the widgets
// alone, so result() still finds the entries afterwards.
QDialogButtonBox *makeButtons(QDialog *d, Qt::Orientation o) {
    auto *b = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, o, d), "buttonBox");
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

} // namespace

// --- ExpDlg ----------------------------------------------------------------------

ExpDlg::ExpDlg(QWidget *parent) : QDialog(parent) {
    // This local tr hides the inherited one and looks texts up in the context named here; another
    // name would cut them off from translations stored under this one.
    auto tr = [](const char *t) { return QCoreApplication::translate("ExpDlg", t); };
    setObjectName(QStringLiteral("ExpDlg"));
    setWindowTitle(tr("Export"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    all = named(new QRadioButton(tr("All"), this), "all");
    all->setChecked(true);
    allgrp = named(new QRadioButton(tr("Entire group"), this), "allgrp");
    grp = makeSpin(this, "grp", 0);
    left->addWidget(all);
    left->addWidget(allgrp);
    left->addWidget(grp);
    layout->addLayout(left);
    buttonBox = makeButtons(this, Qt::Vertical);
    layout->addWidget(buttonBox);
    adjustSize();
}

ExpDlgResult ExpDlg::result() const {
    // The two options exclude each other, so one flag tells both. The group is filled in even when
    // all is true.
    return {.all = all->isChecked(), .group = qint32(grp->value())};
}

// --- SaveItem --------------------------------------------------------------------

SaveItem::SaveItem(QWidget *parent, int group) : QDialog(parent) {
    auto tr = [](const char *t) { return QCoreApplication::translate("SaveItem", t); };
    setObjectName(QStringLiteral("SaveItem"));
    setWindowTitle(tr("Range"));
    auto *layout = new QVBoxLayout(this);
    // The three options exclude one another because they share the dialog as parent. Moving one
    // into the box below would let two be checked at once.
    cur = named(new QRadioButton(tr("Current"), this), "cur");
    cur->setChecked(true);
    all = named(new QRadioButton(tr("All"), this), "all");
    grp = named(new QRadioButton(tr("Group"), this), "grp");
    layout->addWidget(cur);
    layout->addWidget(all);
    layout->addWidget(grp);
    auto *box = new QGroupBox(this);
    auto *grid = new QGridLayout(box);
    grpNum = makeSpin(box, "grpNum", group);
    interval = named(new QCheckBox(tr("Interval"), box), "interval");
    label = named(new QLabel(tr("Start:"), box), "label");
    label_2 = named(new QLabel(tr("End:"), box), "label_2");
    start = makeSpin(box, "start", 0);
    end = makeSpin(box, "end", 0);
    grid->addWidget(grpNum, 0, 0, 1, 2);
    grid->addWidget(interval, 1, 0, 1, 2);
    grid->addWidget(label, 2, 0);
    grid->addWidget(label_2, 2, 1);
    grid->addWidget(start, 3, 0);
    grid->addWidget(end, 3, 1);
    layout->addWidget(box);
    buttonBox = makeButtons(this, Qt::Horizontal);
    layout->addWidget(buttonBox);
    adjustSize();
}

SaveItemResult SaveItem::result() const {
    SaveItemResult r;
    // One option is checked from the start and a click cannot clear it without checking another,
    // so if neither of the first two is checked, it is the group.
    r.mode = cur->isChecked()   ? SaveItemResult::Current
             : all->isChecked() ? SaveItemResult::All
                                : SaveItemResult::Group;
    r.interval = interval->isChecked();
    r.group = grpNum->value();
    r.start = start->value();
    r.end = end->value();
    return r;
}

// --- RenGrp ----------------------------------------------------------------------

RenGrp::RenGrp(QWidget *parent, int group) : QDialog(parent) {
    auto tr = [](const char *t) { return QCoreApplication::translate("RenGrp", t); };
    setObjectName(QStringLiteral("RenGrp"));
    setWindowTitle(tr("Rename group"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QGridLayout;
    label = named(new QLabel(tr("Group:"), this), "label");
    Grp = makeSpin(this, "Grp", group);
    AllGroup = named(new QRadioButton(tr("Entire group"), this), "AllGroup");
    // Checked at the start, so the dialog covers the entire group until the user picks the
    // interval.
    AllGroup->setChecked(true);
    Intervall = named(new QRadioButton(tr("Interval"), this), "Intervall");
    label_2 = named(new QLabel(tr("Start:"), this), "label_2");
    label_3 = named(new QLabel(tr("End:"), this), "label_3");
    Start = makeSpin(this, "Start", 0);
    End = makeSpin(this, "End", 0);
    left->addWidget(label, 0, 0, 1, 2);
    left->addWidget(Grp, 1, 0, 1, 2);
    left->addWidget(AllGroup, 2, 0, 1, 2);
    left->addWidget(Intervall, 3, 0, 1, 2);
    left->addWidget(label_2, 4, 0);
    left->addWidget(label_3, 4, 1);
    left->addWidget(Start, 5, 0);
    left->addWidget(End, 5, 1);
    layout->addLayout(left);
    auto *right = new QVBoxLayout;
    label_4 = named(new QLabel(tr("New group:"), this), "label_4");
    // Starts at 0 whatever group was passed in; only the source group is preset.
    Grp_2 = makeSpin(this, "Grp_2", 0);
    right->addWidget(label_4);
    right->addWidget(Grp_2);
    // Takes up the spare height, which keeps the buttons at the bottom of the column.
    right->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = makeButtons(this, Qt::Vertical);
    right->addWidget(buttonBox);
    layout->addLayout(right);
    adjustSize();
}

RenGrpResult RenGrp::result() const {
    // Start and end count only when entireGroup is false; they are copied either way.
    return {.group = qint32(Grp->value()),
            .newGroup = qint32(Grp_2->value()),
            .start = qint32(Start->value()),
            .end = qint32(End->value()),
            .entireGroup = AllGroup->isChecked()};
}

// --- AddSom ----------------------------------------------------------------------

AddSom::AddSom(QWidget *parent, bool numbering) : QDialog(parent) {
    auto tr = [](const char *t) { return QCoreApplication::translate("AddSom", t); };
    setObjectName(QStringLiteral("AddSom"));
    setWindowTitle(tr("Add"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    label = named(new QLabel(tr("Group:"), this), "label");
    Grp = makeSpin(this, "Grp", 0);
    left->addWidget(label);
    left->addWidget(Grp);
    left->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = makeButtons(this, Qt::Vertical);
    left->addWidget(buttonBox);
    layout->addLayout(left);
    groupBox = named(new QGroupBox(tr("Index:"), this), "groupBox");
    auto *box = new QVBoxLayout(groupBox);
    Num = makeSpin(groupBox, "Num", 0);
    OneInc = named(new QRadioButton(QStringLiteral("1,2,3,4,..."), groupBox), "OneInc");
    OneInc->setChecked(true);
    TenInc = named(new QRadioButton(QStringLiteral("10,20,30,..."), groupBox), "TenInc");
    // With numbering off, both steps are greyed out but the first stays checked, so result()
    // reports oneStep as true. The index box stays usable.
    OneInc->setEnabled(numbering);
    TenInc->setEnabled(numbering);
    box->addWidget(Num);
    box->addWidget(OneInc);
    box->addWidget(TenInc);
    layout->addWidget(groupBox);
    adjustSize();
}

AddSomResult AddSom::result() const {
    return {.group = qint32(Grp->value()), .index = qint32(Num->value()), .oneStep = OneInc->isChecked()};
}

// --- Selection helpers -----------------------------------------------------------

QList<int> saveItemSelection(const SaveItemResult &r, const QList<RangeItem> &items, int current) {
    // Positions are returned in ascending order and without repeats, since the list is walked once
    // from the front.
    QList<int> out;
    if (r.mode == SaveItemResult::Current) {
        // A current of -1, or one past the end, gives an empty list rather than a bad position.
        if (current >= 0 && current < items.size()) out.append(current);
        return out;
    }
    for (int i = 0; i < items.size(); ++i) {
        // Everything is taken here before the group and interval are looked at, so leftover
        // entries in those boxes have no effect.
        if (r.mode == SaveItemResult::All) {
            out.append(i);
            continue;
        }
        if (items[i].group != r.group) continue;
        // Both ends belong to the interval, and it is the item's number that is compared, not its
        // position. With group 5 and interval 2 to 9, the items (0,0), (5,1), (5,7) give position
        // 2 alone: the first has another group, the second a number below 2. A start above the end
        // matches nothing.
        if (r.interval && (items[i].number < r.start || items[i].number > r.end)) continue;
        out.append(i);
    }
    return out;
}

int addSomNumber(const AddSomResult &r, int k) {
    // The step is added to the first index as entered, without rounding to tens: index 5 gives 5,
    // 6, 7 with single steps and 5, 15, 25 with steps of ten.
    return r.index + k * (r.oneStep ? 1 : 10);
}

#include "moc_rangedialogs.cpp"
