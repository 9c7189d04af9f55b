/*
 * An editable table of four numbers per row that maps a source group and number to a destination
 * group and number. Views edit it through the item-model methods, while other code fills it with
 * add, insert and setItem and queries it with remap. The column order is also the order of the
 * values in a row, so headers, setItem and remap must agree on it.
 */
#include "editor/model/qremapmodel.h"

QRemapModel::QRemapModel(QObject *parent) : QAbstractTableModel(parent) {}

QRemapModel::~QRemapModel() {
    // The list holds plain pointers and the model owns the rows, so each way of dropping one has
    // to delete it.
    qDeleteAll(rows);
}

int QRemapModel::rowCount(const QModelIndex &parent) const {
    // Only the root has rows; a cell has no children, as a flat table requires.
    return parent.isValid() ? 0 : rows.size();
}

int QRemapModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 4;
}

bool QRemapModel::validIndex(const QModelIndex &index) const {
    // Tested against the current row count, so an index kept from before a removal is refused once
    // its row number is gone.
    return index.row() >= 0 && index.column() >= 0 && index.model() && index.row() < rows.size() &&
           index.column() < 4;
}

QVariant QRemapModel::data(const QModelIndex &index, int role) const {
    if (!validIndex(index) || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    // Shown as signed: a stored 4294967295 appears as -1.
    return int(rows.at(index.row())->v[index.column()]);
}

bool QRemapModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!validIndex(index) || role != Qt::EditRole) return false;
    // The reverse of data(): -1 is stored as 4294967295. Text that is no number converts to 0.
    rows.at(index.row())->v[index.column()] = quint32(value.toInt());
    emit dataChanged(index, index);
    return true;
}

QVariant QRemapModel::headerData(int section, Qt::Orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    switch (section) {
    case 0:
        return tr("Src Grp");
    case 1:
        return tr("Src Num");
    case 2:
        return tr("Dst Grp");
    case 3:
        return tr("Dst Num");
    default:
        return QVariant();
    }
}

Qt::ItemFlags QRemapModel::flags(const QModelIndex &index) const {
    // The root is no item: it gets no flags, as item views and proxies expect.
    if (!index.isValid()) return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool QRemapModel::add() {
    // The new row's index equals the old count, and it must be announced before the list changes.
    beginInsertRows(QModelIndex(), rows.size(), rows.size());
    rows.append(new Row);
    endInsertRows();
    return true;
}

bool QRemapModel::insert(int position) {
    // Positions outside the table append, so the announced row is always the real one.
    if (position < 0 || position > rows.size()) position = rows.size();
    beginInsertRows(QModelIndex(), position, position);
    rows.insert(position, new Row);
    endInsertRows();
    return true;
}

bool QRemapModel::remove(int row) {
    if (row >= 0 && row < rows.size()) {
        beginRemoveRows(QModelIndex(), row, row);
        // Taken out of the list before it is deleted, so the list holds no dangling pointer.
        delete rows.takeAt(row);
        endRemoveRows();
    }
    // The removal signals already tell every view; a dataChanged with invalid
    // indexes would break the item-model contract, so none is sent.
    return true;
}

void QRemapModel::setItem(int row, const QSubItem &source, const QSubItem &destination) {
    if (row < 0 || row >= rows.size()) return;
    Row *r = rows.at(row);
    r->v[0] = source.group;
    r->v[1] = source.number;
    r->v[2] = destination.group;
    r->v[3] = destination.number;
}

void QRemapModel::clear() {
    // An empty table would announce the range 0 to -1, which is not a valid removal.
    if (rows.isEmpty()) return;
    beginRemoveRows(QModelIndex(), 0, rows.size() - 1);
    qDeleteAll(rows);
    rows.clear();
    endRemoveRows();
}

bool QRemapModel::remap(const QSubItem &source, QSubItem &destination) const {
    // The first matching row wins, so of duplicate sources the upper one counts. The result is not
    // looked up again: with 1 to 2 and 2 to 3, source 1 gives 2. Without a match the destination
    // stays as it was.
    for (const Row *r : rows) {
        if (r->v[0] == source.group && r->v[1] == source.number) {
            destination = QSubItem(r->v[2], r->v[3]);
            return true;
        }
    }
    return false;
}

#include "moc_qremapmodel.cpp"
