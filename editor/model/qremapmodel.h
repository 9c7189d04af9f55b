// The palette remap table of a sprite archive: rows mapping a source palette
// (group, number) to a destination palette.
#ifndef PM3_MODEL_QREMAPMODEL_H
#define PM3_MODEL_QREMAPMODEL_H

#include <QAbstractTableModel>
#include <QList>

#include "editor/model/qsubitem.h"

class QRemapModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit QRemapModel(QObject *parent = nullptr);
    ~QRemapModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool add();
    bool insert(int position);
    bool remove(int row);
    void setItem(int row, const QSubItem &source, const QSubItem &destination);
    void clear();
    // The destination of the first row whose source is `source`; false when none.
    bool remap(const QSubItem &source, QSubItem &destination) const;

  private:
    struct Row {
        quint32 v[4] = {1, 1, 1, 1}; // source group, source number, destination group, number
    };
    bool validIndex(const QModelIndex &index) const;
    QList<Row *> rows;
};

#endif
