// The HTML export of a character's command list: the dialog ExpHtmlDlg picks
// a layout of the program's "layouts" folder, the commands that go onto the
// page (QCommandsList, a snapshot of the command document's [Command] groups
// that the user may rename) and an e-mail address, a home page and a free
// text under a title (the text's heading on the page); the export fills the layout's "!pm ...!" placeholders
// and writes the page with its pictures (portraits, the standing animation in the palettes 1,1 to 1,12, the
// command icons) into a folder "images" beside it.
//
// Every value put into the page is escaped for HTML (names, authors and
// command texts come from other people's files), and the command texts are
// turned into icon tags in one pass, longest token first.
#ifndef PM3_EDITORS_TOOLS_EXPHTMLDLG_H
#define PM3_EDITORS_TOOLS_EXPHTMLDLG_H

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QCommands;
class QDialogButtonBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProject;
class QTableView;
class QVBoxLayout;

class QCommandsList : public QAbstractTableModel {
  public:
    struct Row {
        bool checked;
        QString name;
        QString command;
    };

    QCommandsList(QObject *parent, QCommands *commands);
    ~QCommandsList() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const Row *row(int i) const { return rows.value(i); }

  private:
    QList<Row *> rows;
};

// The text for an HTML page: &, <, >, " and ' written as entities.
QString htmlEscaped(const QString &text);
// A command text as the page shows it: each token (the directions UB, UF, DB,
// DF, U, D, F, B and the buttons a, b, c, x, y, z, s) as the tag of its icon
// in "images/", the longest token first; every other character escaped.
QString commandHtml(const QString &command);
// The icons' file names in the export's "images" folder, without ".png".
extern const char *const commandIconNames[15];

class ExpHtmlDlg : public QDialog {
    Q_OBJECT
  public:
    struct Form {
        QVBoxLayout *verticalLayout;
        QHBoxLayout *horizontalLayout;
        QVBoxLayout *leftColumn, *rightColumn, *groupLayout;
        QLabel *label, *label_2, *label_3, *label_4, *label_5, *label_6;
        QComboBox *lay;
        QLineEdit *mail, *site, *title;
        QGroupBox *groupBox;
        QPlainTextEdit *text;
        QCheckBox *hline, *bold;
        QTableView *cmds;
        QDialogButtonBox *buttonBox;
    };

    ExpHtmlDlg(QWidget *parent, QProject *project);
    ~ExpHtmlDlg() override;

    Form *form() const { return ui; }
    QCommandsList *commandsList() const { return model; }
    // The file of the layout chosen in the list; empty when there is none.
    QString layoutPath() const;
    // Writes the page at `pagePath` from the chosen layout with its pictures.
    // False when the layout cannot be read (nothing written) or the page
    // cannot be written (the pictures stay).
    bool exportPage(const QString &pagePath);

  private slots:
    void on_buttonBox_accepted();

  private:
    void buildForm();
    void retranslateForm();
    void fillLayouts();

    Form *ui;
    QProject *project;
    QString layouts;
    QCommandsList *model;
};

#endif
