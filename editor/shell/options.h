// The editor's Options dialog: every option of the settings store on five
// pages (General, Interface, Colors, Image, Text). The dialog reads the store
// into its widgets when it opens and writes them back only on Apply, which
// then emits applied() so that the interface applies the configuration again.
// The engine list, the colour roles and the shortcut table are edited in
// place: the store's engine list, the colour set manager and the action
// manager show the changes at once. "Load defaults" and "Open..." change the
// store at once; "Save..." writes the store as it stands to a ".pmc3" file,
// the format of "config.xml".
#ifndef PM3_SHELL_OPTIONS_H
#define PM3_SHELL_OPTIONS_H

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <functional>

struct QTarkoEntry;
class QActionManager;

namespace Ui {
class Options;
}

class Options : public QDialog {
    Q_OBJECT
  public:
    // The dialog of one engine entry: shows `entry` (empty fields for a new
    // engine, `isNew` true), lets the user edit it, and returns true with the
    // edited fields in `entry` when the user confirms.
    using EntryDialog = std::function<bool(QWidget *parent, QTarkoEntry &entry, bool isNew)>;
    // Sets the engine entry dialog that Add and Edit open, for every Options
    // dialog built afterwards; without one, Add and Edit do nothing.
    static void setEntryDialog(EntryDialog dialog);

    // The Options command: builds the dialog on the program folder with the
    // main window as parent, shows the interface's actions in its shortcut
    // table, calls `applied` after each Apply, runs it modally and destroys it.
    static void open(QWidget *mainWindow, QActionManager *actions, const std::function<void()> &applied);

    // `appFolder` is the program folder: the presets are read below it.
    Options(const QString &appFolder, QWidget *parent);
    ~Options() override;

    // The action manager whose actions and shortcuts the shortcut table shows
    // (the interface's); none leaves the table empty.
    void setActionManager(QActionManager *manager) { actions = manager; }

    // Gives the views their models, fills the widgets from the store and runs
    // the dialog modally. True only when the dialog was accepted, which none of
    // its buttons does.
    bool showDialog();

    // Copies the store into the widgets.
    void loadSettings();
    // Copies the widgets into the store.
    void storeSettings();

    // The form, for the interface's tests and for views that grab its pages.
    Ui::Options *form() const { return ui; }

  signals:
    // After Apply wrote the widgets into the store.
    void applied();

  private slots:
    void on_langName_currentIndexChanged(int index);
    void on_colorSave_clicked();
    void on_colorset_currentIndexChanged(const QString &name);
    void on_setColor_clicked();
    void on_italic_toggled(bool on);
    void on_bold_toggled(bool on);
    void on_colors_clicked(const QModelIndex &index);
    void on_tarkoEdit_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_9_clicked();
    void on_bkDef1_toggled(bool on);
    void on_bkDef7_toggled(bool on);
    void on_bkDef4_toggled(bool on);
    void on_bkDef2_toggled(bool on);
    void on_pushButton_8_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_tarkoClear_clicked();
    void on_tarkoDel_clicked();
    void on_tarkoAdd_clicked();
    void on_preset_currentIndexChanged(const QString &name);
    void on_tarkoUp_clicked();
    void on_tarkoDown_clicked();

  private:
    void reloadColorset();
    void selectCustomColorset();
    void setRoleFlag(bool bold, bool on);
    int selectedEngine() const;

    Ui::Options *ui;
    QString appFolder;
    QString presetIconset;
    QString presetStylesheet;
    QString presetColorset;
    bool ready = false;
    // Whether the preset handler ran since it was last cleared.
    bool presetRead = false;
    QActionManager *actions = nullptr;
};

#endif
