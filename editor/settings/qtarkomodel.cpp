#include "editor/settings/qtarkomodel.h"

QTarkoModel::QTarkoModel() {
    setDefaults();
}

void QTarkoModel::setDefaults() {
    values.clear();
    values.insert(QStringLiteral("undo_limit"), 64);
    values.insert(QStringLiteral("cache_type"), 0);
    values.insert(QStringLiteral("cache_compression"), true);
}

QVariant QTarkoModel::value(const QString &name) {
    auto it = values.find(name);
    if (it == values.end()) it = values.insert(name, QVariant());
    return it.value();
}

void QTarkoModel::setValue(const QString &name, const QVariant &value) {
    values.insert(name, value);
}

QTarkoModel *tarkoModel() {
    static QTarkoModel model;
    return &model;
}
