// The archive editors' small range and numbering dialogs: ExpDlg (export
// everything or one group), SaveItem (the current item, everything, or one
// group with an optional interval), RenGrp (rename a group or an interval of
// it) and AddSom (group, first index and numbering step of added items). They
// only collect values; the caller reads result() after exec() returns
// Accepted. The helpers below turn a result into the items it selects.
#ifndef PM3_EDITORS_COMMON_RANGEDIALOGS_H
#define PM3_EDITORS_COMMON_RANGEDIALOGS_H

#include <QDialog>
#include <QList>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

struct ExpDlgResult {
    bool all = true;
    qint32 group = 0;
};

struct SaveItemResult {
    enum Mode : quint8 { Current = 0, All = 1, Group = 2 };
    quint8 mode = Current;
    bool interval = false;
    qint32 group = 0, start = 0, end = 0;
};

struct RenGrpResult {
    qint32 group = 0, newGroup = 0, start = 0, end = 0;
    bool entireGroup = true;
};

struct AddSomResult {
    qint32 group = 0, index = 0;
    bool oneStep = true;
};

class ExpDlg : public QDialog {
    Q_OBJECT
  public:
    explicit ExpDlg(QWidget *parent);
    ExpDlgResult result() const;

    QRadioButton *all, *allgrp;
    QSpinBox *grp;
    QDialogButtonBox *buttonBox;
};

class SaveItem : public QDialog {
    Q_OBJECT
  public:
    SaveItem(QWidget *parent, int group);
    SaveItemResult result() const;

    QRadioButton *cur, *all, *grp;
    QSpinBox *grpNum, *start, *end;
    QCheckBox *interval;
    QLabel *label, *label_2;
    QDialogButtonBox *buttonBox;
};

class RenGrp : public QDialog {
    Q_OBJECT
  public:
    RenGrp(QWidget *parent, int group);
    RenGrpResult result() const;

    QLabel *label, *label_2, *label_3, *label_4;
    QSpinBox *Grp, *Start, *End, *Grp_2;
    QRadioButton *AllGroup, *Intervall;
    QDialogButtonBox *buttonBox;
};

class AddSom : public QDialog {
    Q_OBJECT
  public:
    AddSom(QWidget *parent, bool numbering);
    AddSomResult result() const;

    QLabel *label;
    QSpinBox *Grp, *Num;
    QGroupBox *groupBox;
    QRadioButton *OneInc, *TenInc;
    QDialogButtonBox *buttonBox;
};

// An item address for the selection helpers: its group and number.
struct RangeItem {
    int group = 0, number = 0;
};

// Positions (into `items`) that a save's result selects. `current` is the
// position of the current item, -1 when there is none.
QList<int> saveItemSelection(const SaveItemResult &r, const QList<RangeItem> &items, int current);
// The number the k-th added item (from 0) gets.
int addSomNumber(const AddSomResult &r, int k);

#endif
