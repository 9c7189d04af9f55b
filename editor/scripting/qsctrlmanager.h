// State-controller templates: the list of the "*.sctrl" files of the template
// folder (one row per template, named by the file's base name), the reading
// of a template's text, and SCtrlEdit, the small dialog in which a template
// is written, with a code editor that highlights the engine's language.
#ifndef PM3_SCRIPTING_QSCTRLMANAGER_H
#define PM3_SCRIPTING_QSCTRLMANAGER_H

#include <QAbstractListModel>
#include <QDialog>
#include <QStringList>

class QPushButton;
class QTarkoSyntaxProcessor;
class QTextEditor;

class QSCtrlManager : public QAbstractListModel {
  public:
    // Lists the folder. The first manager made is the program's one.
    explicit QSCtrlManager(const QString &folder);
    ~QSCtrlManager() override;
    // The program's manager; null when none was made.
    static QSCtrlManager *instance();

    // Rescans the folder: the readable regular files whose suffix is exactly
    // "sctrl", in name order.
    void refresh();
    // The decoded text of the row's template (the code page is the hint of the
    // detection); empty for an index outside the list or a file that cannot be
    // read.
    QString readTemplate(const QModelIndex &index, int codePage) const;
    QString folder() const { return folderPath; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  private:
    QString folderPath;
    QStringList names;
};

// The "State controller" dialog: OK accepts, Cancel rejects; the caller
// configures the editor and takes its text.
class SCtrlEdit : public QDialog {
    Q_OBJECT
  public:
    SCtrlEdit(QWidget *parent, const QString &text);
    ~SCtrlEdit() override;

    QTextEditor *editor;

  private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

  private:
    QTarkoSyntaxProcessor *processor;
};

#endif
