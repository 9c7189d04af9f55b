// The New Project command's choice of a template: one tab per folder of the
// "project" scripts, the folder's templates as large icons with their
// pictures; the interface runs the chosen template on the new project.
#ifndef PM3_SCRIPTING_PROJDLG_H
#define PM3_SCRIPTING_PROJDLG_H

#include <QDialog>
#include <QString>

namespace Ui {
class ProjDlg;
}

class ProjDlg : public QDialog {
    Q_OBJECT
  public:
    // Fills the tabs from the script manager's "project" scripts (each listed
    // as group/name); scripts outside a group folder are left out.
    explicit ProjDlg(QWidget *parent);
    ~ProjDlg() override;

    // "group/name" of the selection on the current tab; empty when nothing is
    // selected there or there is no tab.
    QString templateName() const;

  private:
    Ui::ProjDlg *ui;
};

// The New Project command's choice: shows ProjDlg over `mainWindow`; false
// when it was cancelled, else true with the chosen "group/name" in `name`
// (empty when nothing was selected).
bool chooseProjectTemplate(QWidget *mainWindow, QString *name);

#endif
