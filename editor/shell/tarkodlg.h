// The two small dialogs around the configured engines: TarkoDlg edits one
// engine entry (name, executable, icon, parameter line with a choice of
// ready-made lines, and the parameter line for stage projects), TarkoRunDlg
// picks the engine a project is tested in and remembers the choice in the
// setting "last_tarko".
#ifndef PM3_SHELL_TARKODLG_H
#define PM3_SHELL_TARKODLG_H

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include "editor/settings/qtarkomodel.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

class TarkoDlg : public QDialog {
    Q_OBJECT
  public:
    // Empty fields (the parameter line "%0 %0" and the default stage line) for
    // a new engine, or the fields of `entry`. The preset box shows the preset
    // whose line the parameter line is, and nothing while the line is one of
    // the user's own.
    explicit TarkoDlg(QWidget *parent = nullptr, const QTarkoEntry *entry = nullptr);
    ~TarkoDlg() override;

    // The entry made of the current texts.
    QTarkoEntry entry() const;

    // OK: an engine that cannot play in its folder (no program, or no game data
    // "data/tarko.cfg" beside it) is refused with the reason, and the dialog
    // stays open.
    void accept() override;

    // The ready-made parameter lines, in the order of the preset box.
    static int presetCount();
    static QString presetParameters(int index);

    struct Form;
    Form *form() const { return ui; }

  private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_tarkoParams_textChanged(const QString &line);

  private:
    Form *ui;
};

struct TarkoDlg::Form {
    QLabel *label, *label_2, *label_3, *label_4, *label_5;
    QLineEdit *tarkoName, *tarkoExe, *tarkoIcon, *tarkoParams, *tarkoStageParams;
    QPushButton *pushButton, *pushButton_2;
    QComboBox *comboBox;
    QDialogButtonBox *buttonBox;
};

// The engine entry dialog as the Options dialog's Add and Edit buttons open it
// (Options::setEntryDialog): runs TarkoDlg modally over `entry` (empty fields
// when `isNew`); true, with the dialog's fields in `entry`, when confirmed.
bool editEngineEntry(QWidget *parent, QTarkoEntry &entry, bool isNew);

// Registers the default engine icon (":/imgs/Imgs/tarko.png") for the engine
// lists; the dialogs do it themselves, a list shown without them calls it once.
void initEngineIcon();

class TarkoRunDlg : public QDialog {
    Q_OBJECT
  public:
    // Lists the store's engines and selects the one chosen last ("last_tarko";
    // a row that no longer exists selects nothing). The store is not owned.
    TarkoRunDlg(QWidget *parent, QTarkoModel *store);
    ~TarkoRunDlg() override;

    // The chosen engine's executable, remembering its row in "last_tarko";
    // empty, with no setting changed, when nothing is selected.
    QString executable();
    // The chosen engine's parameter line; empty when nothing is selected.
    QString parameters() const;
    // The chosen engine's parameter line for stage projects; empty when
    // nothing is selected.
    QString stageParameters() const;

    struct Form;
    Form *form() const { return ui; }

  private slots:
    void on_list_doubleClicked(const QModelIndex &index);

  private:
    int selectedRow() const;
    Form *ui;
    QTarkoModel *store;
};

struct TarkoRunDlg::Form {
    QLabel *label, *label_2;
    QListView *list;
    QDialogButtonBox *buttonBox;
};

#endif
