#include "editor/settings/qactionmanager.h"

#include <QAction>

#include "editor/settings/qiconsetmanager.h"

QActionInfo::QActionInfo(QAction *action) : QObject(action) {}

QActionInfo *QActionInfo::of(const QAction *action) {
    return action ? action->findChild<QActionInfo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QActionManager::QActionManager(QObject *parent) : QAbstractTableModel(parent) {}

QActionManager::~QActionManager() {
    while (!actions.isEmpty())
        delete actions.takeFirst();
}

QAction *QActionManager::createAction(const QList<int> &contexts, const QString &name, quint32 textId,
                                      bool checkable, QObject *receiver, const char *slot,
                                      const char *enabler) {
    auto *action = new QAction(parent());
    auto *info = new QActionInfo(action);
    for (int id : contexts) {
        if (id < 0) break;
        if (id < 8) info->contexts[id] = true;
    }
    info->name = name;
    info->textId = textId;
    action->setCheckable(checkable);
    if (receiver) {
        if (slot) connect(action, checkable ? SIGNAL(toggled(bool)) : SIGNAL(triggered()), receiver, slot);
        if (enabler) connect(receiver, enabler, action, SLOT(setEnabled(bool)));
    }
    actions.append(action);
    return action;
}

QAction *QActionManager::findAction(const QString &name) const {
    for (QAction *action : actions) {
        const QActionInfo *info = QActionInfo::of(action);
        if (info && info->name == name) return action;
    }
    return nullptr;
}

int QActionManager::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : actions.size();
}

int QActionManager::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant QActionManager::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= actions.size() || index.column() != 0) return QVariant();
    const QAction *action = actions.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) return action->toolTip();
    if (role == Qt::DecorationRole) {
        const QIconsetManager *icons = QIconsetManager::instance();
        const QActionInfo *info = QActionInfo::of(action);
        return icons && info ? icons->icon(info->name) : QIcon();
    }
    return QVariant();
}
