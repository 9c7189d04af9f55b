// The clipboard container: a tool window keeping several named clipboard
// contents (text or images) in memory. It asks the current editor to cut,
// copy or paste through execAction, which the interface forwards.
#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QVariant>

#include "editor/frame/qinterface.h"

class QListView;
class QPushButton;

struct ClipboardItem {
    QString name;
    QVariant data; // a QString for text, else the clipboard's image data
};

class QClipboardManager : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    ~QClipboardManager() override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void addFromClipboard(const QString &name);
    void copyToClipboard(uint row);
    void removeItem(uint row);
    const QList<ClipboardItem *> &list() const { return items; }

  private:
    QList<ClipboardItem *> items;
};

class ClipDlg : public QDialog {
    Q_OBJECT
  public:
    explicit ClipDlg(QWidget *parent = nullptr);
    QClipboardManager *manager() { return &clips; }

  public slots:
    void retranslate();

  signals:
    void execAction(QClipboardAction action);

  private slots:
    void on_bCut_clicked();
    void on_bCopy_clicked();
    void on_bPaste_clicked();
    void on_bRemove_clicked();

  private:
    void store(QClipboardAction action);
    QClipboardManager clips;
    QPushButton *bCut, *bCopy, *bPaste, *bRemove;
    QListView *list;
};
