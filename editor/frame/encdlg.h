// The dialog in which the user picks the code page a text file is read again
// with (or written with at the next save). The list's item index is the code
// page number, 0 being the system code page.
#ifndef PM3_FRAME_ENCDLG_H
#define PM3_FRAME_ENCDLG_H

#include <QDialog>

class QComboBox;
class QDialogButtonBox;

class EncDlg : public QDialog {
    Q_OBJECT
  public:
    EncDlg(QWidget *parent, uint codePage);

    // The chosen code page number.
    int codePage() const;

  private:
    QComboBox *codePageBox;
    QDialogButtonBox *buttonBox;
};

#endif
