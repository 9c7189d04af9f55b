/*
 * Builds two dialogs in code, without form files, and the list model that feeds one of them.
 * Button clicks reach their slots through object names, so the names given to button() and the
 * on_..._clicked slot names have to match. RemapDlg passes its commands straight on to the model
 * it was given, so its edits take effect at once. AppPalDlg changes nothing itself: it gathers a
 * selection, and the caller reads groups() after the dialog was accepted. Its group list is a
 * snapshot taken when the dialog is built.
 */
#include "editor/editors/sprites/palettedialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/model/qremapmodel.h"
#include "editor/model/qsprites.h"

namespace {

// The object name is what connectSlotsByName() looks for. Auto-default is switched off because a
// QDialog otherwise lets the Enter key press such a button.
QPushButton *button(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ------------------------------------------------------------------ RemapDlg

RemapDlg::RemapDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RemapDlg"));
    setWindowTitle(tr("Remap"));
    resize(400, 240);
    setMinimumSize(400, 240);
    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    QPushButton *add = button(this, "pushButton", tr("Add"));
    QPushButton *del = button(this, "pushButton_2", tr("Delete"));
    QPushButton *clr = button(this, "pushButton_3", tr("Clear"));
    row->addWidget(add);
    row->addWidget(del);
    row->addWidget(clr);
    row->addStretch();
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->horizontalHeader()->setVisible(true);
    tableView->verticalHeader()->setVisible(false);
    column->addLayout(row);
    column->addWidget(tableView);
    setTabOrder(add, del);
    setTabOrder(del, clr);
    setTabOrder(clr, tableView);
    // Has to follow the creation and naming of the child widgets, since it searches the existing
    // children. An additional explicit connect() for one of these buttons would run its slot
    // twice.
    QMetaObject::connectSlotsByName(this);
}

void RemapDlg::setModel(QRemapModel *model) {
    remap = model;
    // A view creates a new selection model for a new model and does not delete the previous one,
    // so that is done here. Setting the same model again keeps the selection model in use, which
    // is why the two pointers are compared before the deletion.
    QItemSelectionModel *old = tableView->selectionModel();
    tableView->setModel(model);
    if (old && old != tableView->selectionModel()) old->deleteLater();
}

void RemapDlg::on_pushButton_clicked() {
    if (remap) remap->add();
}

void RemapDlg::on_pushButton_2_clicked() {
    if (!remap || !tableView->selectionModel()) return;
    // The selection is reported per cell, so a row with two selected cells appears twice. Without
    // the check for duplicates a second remove() would hit the row that moved up into its place.
    QList<int> rows;
    for (const QModelIndex &i : tableView->selectionModel()->selectedIndexes())
        if (!rows.contains(i.row())) rows << i.row();
    // highest first, so each removal leaves the other rows' numbers valid
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows)
        remap->remove(r);
}

void RemapDlg::on_pushButton_3_clicked() {
    if (remap) remap->clear();
}

// ------------------------------------------------------------------ QSprGroupModel

QSprGroupModel::QSprGroupModel(QObject *parent, QSprites *sprites) : QAbstractListModel(parent) {
    // A null archive gives an empty list.
    if (!sprites) return;
    // The set answers whether a group was met before, while the list keeps the order: sprites in
    // groups 5, 0, 5, 9 give the rows 5, 0, 9.
    QSet<qint32> seen;
    for (int i = 0; i < sprites->count(); ++i) {
        const qint32 g = qint32(sprites->at(uint(i))->itemGroup());
        if (seen.contains(g)) continue;
        seen.insert(g);
        groups << g;
    }
}

// A flat list has rows below the invalid root index and no children below a row.
int QSprGroupModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : groups.size();
}

QVariant QSprGroupModel::data(const QModelIndex &index, int role) const {
    if (index.row() < 0 || index.column() < 0 || index.row() >= groups.size() || role != Qt::DisplayRole)
        return QVariant();
    // The text has to stay a plain decimal number, because AppPalDlg::groups() parses it back with
    // toInt().
    return QStringLiteral("%1").arg(groups.at(index.row()), 0, 10);
}

// ------------------------------------------------------------------ AppPalDlg

AppPalDlg::AppPalDlg(QWidget *parent, QSprites *sprites) : QDialog(parent) {
    setObjectName(QStringLiteral("AppPalDlg"));
    setWindowTitle(tr("Apply palette"));
    resize(230, 232);
    setMinimumSize(230, 232);
    auto *row = new QHBoxLayout(this);
    listView = new QListView(this);
    listView->setObjectName(QStringLiteral("list"));
    listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *column = new QVBoxLayout;
    QPushButton *apply = button(this, "pushButton", tr("Apply"));
    QPushButton *close = button(this, "pushButton_2", tr("Close"));
    QPushButton *all = button(this, "pushButton_5", tr("Select all"));
    QPushButton *none = button(this, "pushButton_4", tr("Clear selection"));
    QPushButton *inverse = button(this, "pushButton_3", tr("Inverse"));
    for (QPushButton *b : {apply, close, all, none, inverse})
        column->addWidget(b);
    column->addStretch();
    row->addWidget(listView);
    row->addLayout(column);
    setTabOrder(listView, apply);
    setTabOrder(apply, close);
    setTabOrder(close, all);
    setTabOrder(all, none);
    setTabOrder(none, inverse);
    // The list view is the model's parent and deletes it. The model has copied the group numbers
    // and does not touch the archive again.
    listView->setModel(new QSprGroupModel(listView, sprites));
    QMetaObject::connectSlotsByName(this);
}

QList<int> AppPalDlg::groups() const {
    QList<int> out;
    for (const QModelIndex &i : listView->selectionModel()->selectedRows(0))
        out << i.data(Qt::DisplayRole).toString().toInt();
    return out;
}

void AppPalDlg::on_pushButton_clicked() {
    accept();
}

void AppPalDlg::on_pushButton_2_clicked() {
    reject();
}

void AppPalDlg::on_pushButton_5_clicked() {
    QAbstractItemModel *m = listView->model();
    // Without rows the last index would be built from row -1 and be invalid.
    if (m->rowCount() == 0) return;
    listView->selectionModel()->select(QItemSelection(m->index(0, 0), m->index(m->rowCount() - 1, 0)),
                                       QItemSelectionModel::Select);
}

void AppPalDlg::on_pushButton_4_clicked() {
    listView->selectionModel()->clearSelection();
}

void AppPalDlg::on_pushButton_3_clicked() {
    QAbstractItemModel *m = listView->model();
    if (m->rowCount() == 0) return;
    // Toggle flips each row on its own: of rows 0 to 3 with row 1 selected, rows 0, 2 and 3 are
    // selected afterwards.
    listView->selectionModel()->select(QItemSelection(m->index(0, 0), m->index(m->rowCount() - 1, 0)),
                                       QItemSelectionModel::Toggle);
}

#include "moc_palettedialogs.cpp"
