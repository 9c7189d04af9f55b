// The editor's settings store: the global map of setting names to values.
#ifndef PM3_SETTINGS_QTARKOMODEL_H
#define PM3_SETTINGS_QTARKOMODEL_H

#include <QMap>
#include <QString>
#include <QVariant>

// Reading a name that is not in the map inserts an invalid value under it
// (integer 0, false).
class QTarkoModel {
  public:
    QTarkoModel();
    // Restores the defaults ("undo_limit" 64, "cache_type" 0, "cache_compression" true).
    void setDefaults();
    QVariant value(const QString &name);
    void setValue(const QString &name, const QVariant &value);
    bool contains(const QString &name) const { return values.contains(name); }

    QMap<QString, QVariant> values;
};

// The one global settings store, created on first use.
QTarkoModel *tarkoModel();

#endif
