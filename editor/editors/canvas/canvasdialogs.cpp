/*
 * Builds the canvas's small dialogs in code: the palette choice, two lists of sprites, the
 * position of the extra cross and a number prompt. The two sprite lists share QOrderModel, which
 * keeps archive positions and asks QSprites for the rest whenever a cell is drawn. Where
 * connectSlotsByName() is used, a slot finds its widget by object name, so the string given to
 * named() and the slot's name have to change together. ExAxisDlg differs from the others in
 * reporting by signals while it is open.
 */
#include "editor/editors/canvas/canvasdialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "editor/editors/common/editorparts.h"
#include "editor/model/qsprites.h"
#include "editor/settings/dialogowner.h"

namespace {

// Both sprite lists are read-only and select whole rows; the callers differ only in how many rows
// may be selected.
QTableView *orderTable(QWidget *parent, QAbstractItemView::SelectionMode mode) {
    auto *view = named(new QTableView(parent), "tableView");
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(mode);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setVisible(true);
    view->verticalHeader()->setVisible(false);
    return view;
}

} // namespace

// --- PalDlg ---------------------------------------------------------------------

PalDlg::PalDlg(QWidget *parent, int group, int index) : QDialog(parent) {
    setObjectName(QStringLiteral("PalDlg"));
    setWindowTitle(tr("Palette"));
    makeModal(this, Qt::WindowModal);
    auto *grid = new QGridLayout(this);
    reversed = named(new QCheckBox(tr("Reversed"), this), "reversed");
    pal = named(new QComboBox(this), "pal");
    pal->addItems({tr("Image's palette, if not already added"),
                   tr("Force the specified palette (adapt the image)"),
                   tr("Exchange with the specified palette")});
    label = named(new QLabel(tr("Group:"), this), "label");
    label_2 = named(new QLabel(tr("Index:"), this), "label_2");
    pGrp = named(new QSpinBox(this), "pGrp");
    pIdx = named(new QSpinBox(this), "pIdx");
    for (QSpinBox *s : {pGrp, pIdx}) {
        // The range has to be set before the values below: a fresh spin box ends at 99, and group
        // 9000 would be cut to that.
        s->setRange(0, 65535);
        // Disabled from the start because the first entry, the image's own palette, needs no group
        // or index. Filling the combo box has already selected that entry, before the slot was
        // connected.
        s->setEnabled(false);
    }
    buttonBox =
        named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Ignore, Qt::Horizontal, this),
              "buttonBox");
    grid->addWidget(reversed, 0, 0, 1, 2);
    grid->addWidget(pal, 1, 0, 1, 2);
    grid->addWidget(label, 2, 0);
    grid->addWidget(label_2, 2, 1);
    grid->addWidget(pGrp, 3, 0);
    grid->addWidget(pIdx, 3, 1);
    grid->addWidget(buttonBox, 4, 0, 1, 2);
    pGrp->setValue(group);
    pIdx->setValue(index);
    // Connects on_pal_currentIndexChanged() through the name "pal", so it must run after the
    // widgets have been created and named.
    QMetaObject::connectSlotsByName(this);
    // Listens to clicked() instead of accepted(), because Qt gives the Ignore button the accept
    // role and the two buttons would look the same.
    connect(buttonBox, &QDialogButtonBox::clicked, this, &PalDlg::clicked);
}

void PalDlg::on_pal_currentIndexChanged(int index) {
    // Entries 1 and 2 work with a specified palette, so they open the two boxes; entry 0 closes
    // them.
    pGrp->setEnabled(index > 0);
    pIdx->setEnabled(index > 0);
}

void PalDlg::clicked(QAbstractButton *button) {
    if (buttonBox->standardButton(button) == QDialogButtonBox::Ignore)
        reject();
    else
        accept();
}

PalDlgChoice PalDlg::choice() const {
    PalDlgChoice c;
    c.group = pGrp->value();
    c.index = pIdx->value();
    // The mode counts from 1: the three entries at rows 0, 1 and 2 give 1, 2 and 3.
    c.mode = pal->currentIndex() + 1;
    c.reversed = reversed->isChecked();
    return c;
}

// --- QOrderModel ----------------------------------------------------------------

QOrderModel::QOrderModel(QObject *parent, QSprites *sprites, QList<uint> items)
    : QAbstractTableModel(parent), sprites(sprites), items(std::move(items)) {}

int QOrderModel::rowCount(const QModelIndex &parent) const {
    // A table has no rows beneath its cells, so a valid parent answers 0.
    return parent.isValid() ? 0 : items.size();
}

int QOrderModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant QOrderModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= items.size()) return QVariant();
    // The items are positions in the sprite archive, not numbers of the sprites. Group and index
    // are read afresh on each call, so the list follows the archive, but a position goes stale if
    // the archive is reordered while the dialog is open.
    const uint item = items.at(index.row());
    if (index.column() == 0) return item;
    const QSprite *sprite = sprites ? sprites->at(item) : nullptr;
    // The position in column 0 is shown even if no sprite is found for it; the other two cells
    // then stay empty.
    if (!sprite) return QVariant();
    if (index.column() == 1) return sprite->itemGroup();
    if (index.column() == 2) return sprite->itemIndex();
    return QVariant();
}

QVariant QOrderModel::headerData(int section, Qt::Orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    // The orientation is ignored, which does not show because orderTable() hides the vertical
    // header.
    switch (section) {
    case 0:
        return QStringLiteral("#");
    case 1:
        return tr("Group");
    case 2:
        return tr("Index");
    default:
        return QVariant();
    }
}

// --- ShareDlg -------------------------------------------------------------------

ShareDlg::ShareDlg(QWidget *parent, QSprites *sprites, QList<uint> items) : QDialog(parent) {
    setObjectName(QStringLiteral("ShareDlg"));
    setWindowTitle(tr("Implicit sharing"));
    auto *grid = new QGridLayout(this);
    label =
        named(new QLabel(tr("The following items share the same data of the current. Define what you want "
                            "to continue to share the data."),
                         this),
              "label");
    label->setWordWrap(true);
    tableView = orderTable(this, QAbstractItemView::ExtendedSelection);
    // The table is the model's parent, so the model is deleted together with it; the view itself
    // would not take ownership.
    tableView->setModel(new QOrderModel(tableView, sprites, std::move(items)));
    tableView->setColumnWidth(0, 50);
    share = named(new QPushButton(tr("Share with selected"), this), "share");
    noShare = named(new QPushButton(tr("No sharing"), this), "noShare");
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(tableView, 1, 0, 1, 2);
    grid->addWidget(share, 2, 0);
    grid->addWidget(noShare, 2, 1);
    // The result code carries the answer: accepted means share with the selected items, rejected
    // means no sharing. Leaving the dialog with Esc therefore counts as no sharing.
    connect(share, &QPushButton::clicked, this, &QDialog::accept);
    connect(noShare, &QPushButton::clicked, this, &QDialog::reject);
}

QList<uint> ShareDlg::selectedItems() const {
    QList<uint> result;
    const QModelIndexList cells = tableView->selectionModel()->selectedIndexes();
    // Whichever cell of a row is selected, the value is read from column 0, where the model keeps
    // the archive position that callers expect.
    for (const QModelIndex &cell : cells)
        result << tableView->model()->index(cell.row(), 0).data().toUInt();
    return result;
}

// --- OrderDlg -------------------------------------------------------------------

OrderDlg::OrderDlg(QWidget *parent, QSprites *sprites, QList<uint> items)
    : QDialog(parent), sprites(sprites) {
    setObjectName(QStringLiteral("OrderDlg"));
    setWindowTitle(tr("Wrong sprite order"));
    setMinimumSize(275, 300);
    auto *grid = new QGridLayout(this);
    label = named(
        new QLabel(
            tr("Some sprites must be moved to another location to receive the character palette.\nAffected "
               "sprites:"),
            this),
        "label");
    label->setWordWrap(true);
    // The rows are there for information only: autoOrganize() is given no selection, so none can
    // be made.
    tableView = orderTable(this, QAbstractItemView::NoSelection);
    tableView->setModel(new QOrderModel(tableView, sprites, std::move(items)));
    tableView->setColumnWidth(0, 50);
    pushButton = named(new QPushButton(tr("Auto organize"), this), "pushButton");
    pushButton_2 = named(new QPushButton(tr("Ignore"), this), "pushButton_2");
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(tableView, 1, 0, 1, 2);
    grid->addWidget(pushButton, 2, 0);
    grid->addWidget(pushButton_2, 2, 1);
    QMetaObject::connectSlotsByName(this);
}

void OrderDlg::on_pushButton_clicked() {
    // The archive is reordered before the dialog closes, so the new order is in place when exec()
    // returns.
    if (sprites) sprites->autoOrganize();
    accept();
}

void OrderDlg::on_pushButton_2_clicked() {
    // Ignoring accepts as well, so the result code does not tell the two buttons apart; the
    // difference is whether the archive was reordered.
    accept();
}

// --- ExAxisDlg ------------------------------------------------------------------

ExAxisDlg::ExAxisDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExAxisDlg"));
    setMinimumSize(200, 42);
    auto *row = new QHBoxLayout(this);
    label = named(new QLabel(this), "label");
    xVal = named(new QSpinBox(this), "xVal");
    label_2 = named(new QLabel(this), "label_2");
    yVal = named(new QSpinBox(this), "yVal");
    for (QSpinBox *s : {xVal, yVal})
        s->setRange(-30000, 30000);
    row->addWidget(label);
    row->addWidget(xVal);
    row->addWidget(label_2);
    row->addWidget(yVal);
    feedback = true;
    connect(xVal, QOverload<int>::of(&QSpinBox::valueChanged), this, &ExAxisDlg::valueChanged);
    connect(yVal, QOverload<int>::of(&QSpinBox::valueChanged), this, &ExAxisDlg::valueChanged);
    retranslateUi();
}

// Kept apart from the constructor so that the texts can be set again without rebuilding the
// widgets.
void ExAxisDlg::retranslateUi() {
    setWindowTitle(tr("Extra cross"));
    label->setText(tr("X:"));
    label_2->setText(tr("Y:"));
}

void ExAxisDlg::valueChanged(int) {
    if (feedback) emit axisChanged(QPoint(xVal->value(), yVal->value()));
}

void ExAxisDlg::setPosition(const QPoint &position) {
    // Silences axisChanged() while the position comes from the program. Without it, moving from
    // (0, 0) to (5, 7) would first report (5, 0), a point nobody chose, and then (5, 7).
    feedback = false;
    xVal->setValue(position.x());
    yVal->setValue(position.y());
    feedback = true;
}

void ExAxisDlg::showPosition(const QPoint &position) {
    // The values are filled in before the window appears, so the old position is not seen.
    setPosition(position);
    show();
}

// Esc, the Close button and the window's close all end here: the canvas hides its extra cross.
void ExAxisDlg::reject() {
    // The dialog is hidden first, so a receiver of axisClose() finds it already closed.
    QDialog::reject();
    emit axisClose();
}

void ExAxisDlg::closeEvent(QCloseEvent *event) {
    // Read before the base class runs, because that hides a shown dialog. Asked afterwards, it
    // would be false in both cases and axisClose() would be sent twice for a visible window.
    const bool shown = isVisible();
    QDialog::closeEvent(event); // a shown dialog is rejected, which tells
    if (!shown) emit axisClose();
}

// --- GtoToDlg -------------------------------------------------------------------

GtoToDlg::GtoToDlg(QWidget *parent, int value) : QDialog(parent) {
    setObjectName(QStringLiteral("GtoToDlg"));
    setWindowTitle(tr("Number"));
    setMinimumSize(172, 82);
    auto *column = new QVBoxLayout(this);
    spinBox = named(new QSpinBox(this), "spinBox");
    // Set before the value at the end of the constructor, which would otherwise be cut to the
    // default maximum of 99. A starting value of 0 or less becomes 1.
    spinBox->setRange(1, 99999999);
    buttonBox =
        named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this),
              "buttonBox");
    column->addWidget(spinBox);
    column->addWidget(buttonBox);
    setTabOrder(spinBox, buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    spinBox->setValue(value);
}

int GtoToDlg::value() const {
    return spinBox->value();
}

#include "moc_canvasdialogs.cpp"
