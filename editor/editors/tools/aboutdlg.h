// The about dialog: the program's name, version, rights notice and logo, and
// two tabs with the acknowledgements and the legal information about the
// libraries the editor is built with. Shown modally from Help, About.
#ifndef PM3_EDITORS_TOOLS_ABOUTDLG_H
#define PM3_EDITORS_TOOLS_ABOUTDLG_H

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

class AboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDlg(QWidget *parent = nullptr);

    // The version shown: four numbers joined by points.
    static QString versionText();

    QLabel *label_3, *ver, *label_2, *label_5, *label_6, *label_7, *label;
    QPlainTextEdit *plainTextEdit, *plainTextEdit_2;
    QTabWidget *tabWidget;
    QWidget *tab, *tab_2;
    QDialogButtonBox *buttonBox;
};

#endif
