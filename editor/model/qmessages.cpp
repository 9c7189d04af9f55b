#include "editor/model/qmessages.h"
#include "editor/settings/qkitsavefile.h"

#include <QIcon>

QMessages::QMessages(quint32 file, QMessageList *projectList, QObject *parent)
    : QAbstractListModel(parent), list(projectList), file(file) {
    if (list) list->lists.append(this);
}

QMessages::~QMessages() {
    if (list) list->lists.removeAll(this);
}

void QMessages::add(quint32 kind, const QString &text, qint32 position, qint32 line) {
    if (kind > 2) return; // only errors, warnings and notes have a counter
    QMessage m;
    m.kind = kind;
    m.file = file;
    m.position = position;
    m.line = line;
    m.text = text;
    beginInsertRows(QModelIndex(), messages.size(), messages.size());
    messages.append(m);
    endInsertRows();
    ++counts[kind];
    if (list && !holding) list->recount();
}

void QMessages::clear() {
    counts[0] = counts[1] = counts[2] = 0;
    if (!messages.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, messages.size() - 1);
        messages.clear();
        endRemoveRows();
        // The project's list counts this list's messages no more.
        if (list && !holding) list->recount();
    }
}

void QMessages::beginUpdate() {
    holding = true;
    clear();
}

void QMessages::endUpdate() {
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

void QMessageList::recount() {
    if (total > 0) {
        beginRemoveRows(QModelIndex(), 0, int(total) - 1);
        total = 0;
        endRemoveRows();
    }
    errorCount = warningCount = total = 0;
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
    return QMessage();
}

QString QMessageList::prefixedText(const QMessage &m, int documentIndex) {
    switch (m.file) {
    case 0:
        return QStringLiteral("DEF(%1): %2").arg(m.line + 1).arg(m.text);
    case 1: {
        QString place;
        if (m.position >= 0)
            place = QStringLiteral("(%1%2)")
                        .arg(m.line == 1 ? QStringLiteral("palette ") : QString())
                        .arg(m.position + 1);
        return QStringLiteral("SFF%1: %2").arg(place, m.text);
    }
    case 2:
        return QStringLiteral("AIR(%1): %2").arg(m.line + 1).arg(m.text);
    case 3:
        return QStringLiteral("CMD(%1): %2").arg(m.line + 1).arg(m.text);
    case 4:
        return QStringLiteral("ST %1(%2): %3").arg(documentIndex + 1).arg(m.line + 1).arg(m.text);
    case 5: {
        QString place;
        if (m.position >= 0) place = QStringLiteral("(%1)").arg(m.position + 1);
        return QStringLiteral("SND%1: %2").arg(place, m.text);
    }
    default:
        return QString();
    }
}

int QMessageList::rowCount(const QModelIndex &parent) const {
    if (parent.isValid()) return 0;
    return int(total);
}

QVariant QMessageList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(total)) return QVariant();
    int documentIndex = 0;
    QMessage m = message(index.row(), documentIndex);
    if (role == Qt::DisplayRole) return prefixedText(m, documentIndex);
    if (role == Qt::DecorationRole) return readKitIcon(QMessages::iconPath(m.kind));
    return QVariant();
}

#include "moc_qmessages.cpp"
