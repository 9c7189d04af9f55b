// The New Project command's choice of a template: one tab per folder of the
// "project" scripts, the folder's templates as large icons with their
// pictures, and the run of the chosen template on the new project.
#ifndef PM3_SCRIPTING_PROJDLG_H
#define PM3_SCRIPTING_PROJDLG_H

#include <QDialog>
#include <QString>

#include <functional>

class QProject;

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

// The New Project command with a template: shows ProjDlg over `mainWindow`;
// when a template was chosen and accepted, makes the new project with `create`
// and runs the template's `template` function on it through the script
// manager. Returns the project to open as a new tab (the caller owns it), or
// null: cancelled, the template returned false, or the template failed (then
// the "Template script error" box was shown). OK without a selection gives the
// new project as it was made.
QProject *projectFromTemplate(QWidget *mainWindow, const std::function<QProject *()> &create);

#endif
