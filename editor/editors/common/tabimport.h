// The dialog of "Import from another project...": which open project the
// sounds come from, which of its groups and numbers, and how the imported
// sounds are numbered in the destination.
#ifndef PM3_EDITORS_COMMON_TABIMPORT_H
#define PM3_EDITORS_COMMON_TABIMPORT_H

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QProject;
class QRadioButton;
class QSpinBox;

struct TabImportResult {
    QProject *project = nullptr;
    bool groupFilter = false;
    bool indexFilter = false;
    bool renumber = false;
    bool add = false;
    // Each pair comes back with its smaller value first.
    qint32 groupFrom = 0, groupTo = 0;
    qint32 indexFrom = 0, indexTo = 0;
    qint32 value = 0;
};

class TabImport : public QDialog {
    Q_OBJECT
  public:
    // Lists the interface's open projects other than `destination`; `groupText`
    // is the text of the group choice.
    TabImport(QWidget *parent, QProject *destination, const QString &groupText);
    TabImportResult result() const;

    QGroupBox *groupBox, *groupBox_2;
    QLabel *label, *label_2, *label_3;
    QComboBox *projList;
    QRadioButton *all, *grp, *keepNum, *reNum;
    QSpinBox *grpFrom, *grpTo, *idxFrom, *idxTo, *addVal;
    QCheckBox *onlyIdx, *add;
    QDialogButtonBox *buttonBox;

  private slots:
    void grpFChanged(int value);
    void grpTChanged(int value);
    void numChanged(int value);
};

#endif
