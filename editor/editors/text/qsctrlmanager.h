// State-controller templates: snippets of the state language kept one per
// file "<name>.sctrl" in the program's "sctrls" folder. QSCtrlManager lists
// them as a one-column model of names, SCtrlEdit is the "State controller"
// dialog that edits one template in a highlighting code editor, and
// QSCtrlCommands carries what the text workspace does with them: remember
// the clicked template, insert a template at the code editor's cursor, and
// make, edit and delete templates.
#ifndef PM3_EDITORS_TEXT_QSCTRLMANAGER_H
#define PM3_EDITORS_TEXT_QSCTRLMANAGER_H

#include <QAbstractListModel>
#include <QDialog>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;
class QTarkoSyntaxProcessor;
class QTextEditor;

class QSCtrlManager : public QAbstractListModel {
  public:
    // `folder`: the absolute path of the template folder; the list is read at
    // once. The first manager made is the program's one (the main window's).
    explicit QSCtrlManager(const QString &folder);
    ~QSCtrlManager() override;

    // The program's manager; null when none was made.
    static QSCtrlManager *instance();

    // Rescans the folder: its readable regular files whose suffix is exactly
    // "sctrl", in the listing's name order. Every row is removed first, so
    // persistent indexes into the old list end.
    void refresh();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The decoded text of the row's file (the code page is the hint of the
    // charset detection); empty for an index not of this list, a file that
    // cannot be read or one too large to be a template.
    QString readTemplate(const QModelIndex &index, int codePage) const;
    QString folder() const { return folder_; }
    // The file of a row's template.
    QString path(int row) const;

  private:
    QString folder_;
    QStringList names;
};

class SCtrlEdit : public QDialog {
    Q_OBJECT
  public:
    struct Form {
        QPushButton *pushButton;   // Cancel
        QPushButton *pushButton_2; // OK
    };

    SCtrlEdit(QWidget *parent, const QString &text);
    ~SCtrlEdit() override;

    Form *form() const { return ui; }
    // Closing (Escape, its close button) with the text changed asks first: Save ends the dialog as
    // OK does (its caller writes the template), Discard drops the text, Cancel keeps it. Its own
    // Cancel button drops the text without a question.
    void reject() override;

    // The code editor: the caller configures it and takes its text.
    QTextEditor *editor;

  private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

  private:
    Form *ui;
    QTarkoSyntaxProcessor *processor;
};

class QSCtrlCommands : public QObject {
    Q_OBJECT
  public:
    // `manager` lists the templates, `window` parents the dialogs (neither owned).
    QSCtrlCommands(QSCtrlManager *manager, QWidget *window, QObject *parent = nullptr);

    // Applied to the dialog's code editor before it shows (the editor options).
    std::function<void(QTextEditor *)> editorOptions;

    // The template that edit and delete act on; invalid when none is
    // selected or the list was read again since.
    QModelIndex selected() const { return selection; }

  signals:
    // Whether a template is chosen for edit and delete: on every click, and
    // false once the list is read again.
    void chosen(bool any);

  public slots:
    // Remembers the clicked template.
    void select(const QModelIndex &index);
    // Inserts the template at the editor's cursor, in place of its selection:
    // only into an editor that has a document and is not read-only.
    void insert(const QModelIndex &index, QTextEditor *editor);
    // Asks for a new template in the dialog, then for its file; the list is
    // read again.
    void newTemplate();
    // Edits the selected template in the dialog and writes it back.
    void editSelected();
    // Deletes the selected template's file, after the question when
    // "confirm_delete" is set; the list is read again.
    void deleteSelected();

  private:
    bool runDialog(SCtrlEdit &dialog);

    QSCtrlManager *manager;
    QWidget *window;
    QPersistentModelIndex selection;
};

// Writes a template: the text in the system's 8-bit encoding with line feeds.
// The file is replaced only once the new one is complete, and a path that is
// not a regular file is left alone; false when nothing was written.
bool writeSCtrlTemplate(const QString &path, const QString &text, QString *why = nullptr);

#endif
