// The palettes editor's two small dialogs: RemapDlg edits the sprite archive's
// palette remap table (add, delete and clear rows), AppPalDlg picks the sprite
// groups that get the current palette, listed by QSprGroupModel.
#ifndef PM3_EDITORS_SPRITES_PALETTEDIALOGS_H
#define PM3_EDITORS_SPRITES_PALETTEDIALOGS_H

#include <QAbstractListModel>
#include <QDialog>
#include <QList>

class QListView;
class QPushButton;
class QRemapModel;
class QSprites;
class QTableView;

class RemapDlg : public QDialog {
    Q_OBJECT
  public:
    explicit RemapDlg(QWidget *parent);
    // The table shown (not owned).
    void setModel(QRemapModel *model);
    QRemapModel *model() const { return remap; }
    QTableView *table() const { return tableView; }

  private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

  private:
    QTableView *tableView;
    QRemapModel *remap = nullptr;
};

// The distinct sprite groups of an archive, in order of first appearance.
class QSprGroupModel : public QAbstractListModel {
    Q_OBJECT
  public:
    QSprGroupModel(QObject *parent, QSprites *sprites);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

  private:
    QList<qint32> groups;
};

class AppPalDlg : public QDialog {
    Q_OBJECT
  public:
    AppPalDlg(QWidget *parent, QSprites *sprites);
    // The groups of the selected rows.
    QList<int> groups() const;
    QListView *list() const { return listView; }

  private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_5_clicked();

  private:
    QListView *listView;
};

#endif
