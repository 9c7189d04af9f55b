/*
 * Implements two list models: one holds the messages of a single document, the other shows those
 * of all registered documents as one list. The combined list copies nothing; it keeps pointers to
 * the document lists and finds a row by walking them in order of registration. Changes reach it
 * through recount(), which rebuilds its rows and sums. A document that replaces many messages
 * brackets the work with beginUpdate() and endUpdate(), so this happens once.
 */
#include "editor/model/qmessages.h"
#include "editor/settings/qkitsavefile.h"

#include <QIcon>

#include "editor/model/qprojectfile.h"

QMessages::QMessages(quint32 file, QMessageList *projectList, QObject *parent)
    : QAbstractListModel(parent), list(projectList), file(file) {
    if (list) list->lists.append(this);
}

// Unregisters, so the project's list keeps no pointer to a deleted object.
QMessages::~QMessages() {
    if (list) list->lists.removeAll(this);
}

void QMessages::add(quint32 kind, const QString &text, qint32 position, qint32 line) {
    addItem(kind, text, position, QString(), line);
}

void QMessages::addItem(quint32 kind, const QString &text, qint32 position, const QString &item,
                        qint32 line) {
    if (kind > 2) return; // only errors, warnings and notes have a counter
    QMessage m;
    m.kind = kind;
    m.file = file;
    m.position = position;
    m.line = line;
    m.text = text;
    m.item = item;
    beginInsertRows(QModelIndex(), messages.size(), messages.size());
    messages.append(m);
    endInsertRows();
    // Must come before recount(), which sums these counters.
    ++counts[kind];
    if (list && !holding) list->recount();
}

void QMessages::clear() {
    counts[0] = counts[1] = counts[2] = 0;
    // With no rows the last index would be -1, which is not a valid range for beginRemoveRows().
    if (!messages.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, messages.size() - 1);
        messages.clear();
        endRemoveRows();
        // The project's list counts this list's messages no more.
        if (list && !holding) list->recount();
    }
}

void QMessages::beginUpdate() {
    // Set before clear(), which would otherwise refresh the project's list at once.
    holding = true;
    clear();
}

void QMessages::endUpdate() {
    // Runs while `holding` is still set, so slots connected to updated() see isHolding() as true.
    if (list) list->recount();
    holding = false;
}

quint32 QMessages::count(quint32 kind) const {
    if (kind < 3) return counts[kind];
    if (kind == 3) return quint32(messages.size());
    return 0;
}

QMessage QMessages::message(int row) const {
    if (row < 0 || row >= messages.size()) return QMessage();
    return messages.at(row);
}

int QMessages::rowCount(const QModelIndex &parent) const {
    if (parent.isValid()) return 0;
    return messages.size();
}

// Kind 0 and any unknown kind get the error icon.
QString QMessages::iconPath(quint32 kind) {
    switch (kind) {
    case 1:
        return QStringLiteral(":/imgs/Imgs/warn.png");
    case 2:
        return QStringLiteral(":/imgs/Imgs/info.png");
    default:
        return QStringLiteral(":/imgs/Imgs/error.png");
    }
}

QVariant QMessages::data(const QModelIndex &index, int role) const {
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= messages.size())
        return QVariant();
    const QMessage &m = messages.at(index.row());
    if (role == Qt::DisplayRole) return m.text;
    if (role == Qt::DecorationRole) return readKitIcon(iconPath(m.kind));
    return QVariant();
}

// ---------------------------------------------------------------------------

QMessageList::QMessageList(QObject *parent) : QAbstractListModel(parent) {}

QMessageList::~QMessageList() {
    // The document lists outlive nothing here: they only forget this list.
    for (QMessages *m : qAsConst(lists))
        m->list = nullptr;
    lists.clear();
}

// Removes all rows and inserts them again, so views keep no selection across it. Lists with two
// errors and a note, and with one warning, give a total of 4, 2 errors and 1 warning.
void QMessageList::recount() {
    if (total > 0) {
        beginRemoveRows(QModelIndex(), 0, int(total) - 1);
        total = 0;
        endRemoveRows();
    }
    errorCount = warningCount = total = 0;
    // Summed apart from `total`, because rowCount() returns `total` and must stay 0 until
    // beginInsertRows() has been called.
    quint32 newTotal = 0;
    for (QMessages *m : qAsConst(lists)) {
        newTotal += quint32(m->messages.size());
        errorCount += m->counts[0];
        warningCount += m->counts[1];
    }
    if (newTotal > 0) {
        beginInsertRows(QModelIndex(), 0, int(newTotal) - 1);
        total = newTotal;
        endInsertRows();
    }
    emit updated();
}

// With lists of 3 and 2 messages, row 4 passes the first (start becomes 3) and gives message 1 of
// the second.
QMessage QMessageList::message(int row, int &documentIndex) const {
    if (row >= 0) {
        int start = 0;
        for (QMessages *m : lists) {
            int n = m->messages.size();
            if (row < start + n) {
                documentIndex = m->docIndex;
                return m->messages.at(row - start);
            }
            start += n;
        }
    }
    // Also reached between beginUpdate() and endUpdate(), when `total` may still count messages
    // already cleared.
    return QMessage();
}

QString QMessageList::prefixedText(const QMessage &m, int documentIndex) {
    const QProjectFileKind *kind = projectFileKind(QProjectFileType(m.file));
    if (!kind) return QString();
    // A kind without its own messageText function shows the plain text.
    return kind->messageText ? kind->messageText(m, documentIndex) : m.text;
}

int QMessageList::rowCount(const QModelIndex &parent) const {
    if (parent.isValid()) return 0;
    return int(total);
}

QVariant QMessageList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(total)) return QVariant();
    int documentIndex = 0;
    QMessage m = message(index.row(), documentIndex);
    // the whole line in the tooltip too, wherever a view cannot show all of it
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return prefixedText(m, documentIndex);
    if (role == Qt::DecorationRole) return readKitIcon(QMessages::iconPath(m.kind));
    return QVariant();
}

#include "moc_qmessages.cpp"
