// Three small dialogs shared by several editors: GrpIdxDlg asks for a
// sprite's group and index, AddPal for the group, first index and numbering
// of palettes about to be added, ErrorDlg lists the current project's issues
// and asks to be taken to the place of one of them.
#ifndef PM3_EDITORS_COMMON_SHAREDDIALOGS_H
#define PM3_EDITORS_COMMON_SHAREDDIALOGS_H

#include <QDialog>
#include <QModelIndex>

#include "editor/model/qprojectfile.h"
#include "editor/model/qsubitem.h"

class QAbstractButton;
class QAbstractItemModel;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QListView;
class QRadioButton;
class QSpinBox;

class GrpIdxDlg : public QDialog {
    Q_OBJECT
  public:
    explicit GrpIdxDlg(QWidget *parent = nullptr);
    // The group ("wid") and index ("hei") entered.
    QSubItem result() const;

  private:
    QSpinBox *wid, *hei;
};

struct AddPalValues {
    quint32 group = 0;
    quint32 index = 0;
    bool oneInc = true;
    bool reversed = false;
};

class AddPal : public QDialog {
    Q_OBJECT
  public:
    // The numbering choice is enabled only with `enableIncrements`, the
    // "Reversed" box only with `enableReversed`.
    AddPal(QWidget *parent, bool enableIncrements, bool enableReversed);
    AddPalValues result() const;

  private slots:
    void on_buttonBox_clicked(QAbstractButton *button);

  private:
    QSpinBox *Grp, *Num;
    QCheckBox *rev;
    QRadioButton *OneInc, *TenInc;
    QDialogButtonBox *buttonBox;
};

class ErrorDlg : public QDialog {
    Q_OBJECT
  public:
    explicit ErrorDlg(QWidget *parent = nullptr);
    QListView *list() const { return listView; }

  public slots:
    // The list shown: a project's message list (QMessageList). While it holds
    // nothing, a text in its place says that there are no issues.
    void setModel(QAbstractItemModel *model);

  signals:
    // The place of a double-clicked issue: its file kind, the number of its
    // document and its two position values as the message stores them.
    void navigateTo(QProjectFileType kind, int fileIndex, int index, int line);

  private slots:
    void dblClick(const QModelIndex &index);
    void showListOrNone();

  private:
    QListView *listView;
    QLabel *noIssues;
};

#endif
