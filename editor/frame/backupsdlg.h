// The backups of a definition file and the dialog that picks one. Backups are
// folders named by the moment they were made ("yyyy-MM-dd HH-mm-ss", so that
// their names sort by time; a second one within the same second with " (2)"
// ...; older backups "dd-MM-yyyy h-m-s ap") in the folder "backup" beside the
// definition file; each holds the definition under its own name and the
// project's other files under the names the definition gives them.
#ifndef PM3_FRAME_BACKUPSDLG_H
#define PM3_FRAME_BACKUPSDLG_H

#include <QAbstractListModel>
#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QListView;
class QVBoxLayout;

// The backup folders of one definition file, oldest first by the time their
// names give (either way of naming them), folders with other names after them
// by name; read once when the list is made. Read-only, one column.
class QBakManager : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit QBakManager(const QString &definitionFile);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The backed-up definition file of a row.
    QString backupFile(int row) const;

    QStringList backups;
    QString folder;
    QString fileName;
};

class BakDlg : public QDialog {
    Q_OBJECT
  public:
    BakDlg(QWidget *parent, const QString &definitionFile);

    // The backed-up definition file of the current row; empty without one.
    QString selectedFile() const;

    QVBoxLayout *verticalLayout;
    QLabel *label;
    QListView *listView;
    QDialogButtonBox *buttonBox;

  private:
    QBakManager manager;
};

#endif
