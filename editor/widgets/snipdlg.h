// The snippet editor, "Code snippet editor": the code of one snippet in a
// highlighting code editor beside its list of fields, saved as a snippet file
// (see qsnippetmanager.h). It previews the snippet's fill-in form, writes a
// translation source of its texts and puts a field's placeholder into the
// code. New fields come from the "Add field" dialog.
//
// Two ways in: a new snippet whose code is given text (the text is only ever
// code, even when it reads like a path), and the snippet file of one of the
// snippet manager's rows.
#ifndef PM3_WIDGETS_SNIPDLG_H
#define PM3_WIDGETS_SNIPDLG_H

#include <QAbstractListModel>
#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QSnippetManager;
class QSyntaxHighlighter;
class QTextDocument;

// One field of a snippet.
class QSnipField {
  public:
    virtual ~QSnipField();
    // The word of the "type" attribute.
    virtual QString type() const = 0;
    // The attributes written after the type, already escaped ("" for most).
    virtual QString extraAttributes() const = 0;

    QString name;
    QString title;
};

// A string, int or float field, or any other type word read from a file.
class QRegularSnipField : public QSnipField {
  public:
    explicit QRegularSnipField(const QString &typeWord) : typeWord(typeWord) {}
    QString type() const override { return typeWord; }
    QString extraAttributes() const override { return QString(); }
    QString typeWord;
};

// An items field: comma-separated values and their titles.
class QComboSnipField : public QSnipField {
  public:
    QComboSnipField(const QString &values, const QString &valueTitles)
        : values(values), valueTitles(valueTitles) {}
    QString type() const override { return QStringLiteral("items"); }
    QString extraAttributes() const override;
    QString values;
    QString valueTitles;
};

// The editor's field list; owns its fields. Rows show the titles.
class QSnipFieldsModel : public QAbstractListModel {
  public:
    ~QSnipFieldsModel() override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int count() const { return fields.size(); }
    QSnipField *at(int row) const { return fields.value(row); }
    // Takes the field and adds it as the last row.
    void append(QSnipField *field);
    // Deletes the field of a row; nothing for a row that does not exist.
    void remove(int row);
    // Moves the field of row `from` to row `to`; nothing unless both exist and differ.
    void move(int from, int to);

  private:
    QList<QSnipField *> fields;
};

class SnipDlg : public QDialog {
    Q_OBJECT
  public:
    // A new snippet whose code is `code`; no file is read.
    SnipDlg(QWidget *parent, const QString &code);
    // The snippet file of a row of the manager (opens empty, with the file
    // kept for Save, when the file is missing or unreadable).
    SnipDlg(QWidget *parent, QSnippetManager *manager, int row);
    ~SnipDlg() override;

    // The snippet file's text for the current fields and code.
    QString toXml() const;
    // Whether the snippet differs from what it was opened with or last saved: closing the editor
    // (Escape, its close button, Close) asks first to save it, drop the changes or keep it open.
    bool hasChanges() const { return toXml() != kept; }
    void reject() override;

    // The file Save writes to; empty for a new snippet.
    QString fileName() const { return file; }
    QString snippetName() const { return name; }
    QSnipFieldsModel *fieldsModel() { return &fields; }
    QPlainTextEdit *codeEditor() const { return snipEdit; }
    QListView *fieldList() const { return snipFields; }

  private slots:
    void on_saveBut_clicked();
    void on_previewBut_clicked();
    void on_saveTSBut_clicked();
    void on_insertBut_clicked();
    void on_add_clicked();
    void on_del_clicked();
    void on_up_clicked();
    void on_down_clicked();

  private:
    void build();
    void readFile();
    int selectedRow() const;
    void selectRow(int row);

    QTextDocument *document = nullptr;
    QSyntaxHighlighter *highlighter = nullptr;
    QString file;
    QString name;
    QString kept; // the snippet as opened or last saved
    QSnipFieldsModel fields;
    QPushButton *saveBut = nullptr, *previewBut = nullptr, *saveTSBut = nullptr, *insertBut = nullptr;
    QPushButton *addBut = nullptr, *delBut = nullptr, *upBut = nullptr, *downBut = nullptr;
    QPlainTextEdit *snipEdit = nullptr;
    QListView *snipFields = nullptr;
};

// The "Add field" dialog: name, title and type of a new field, and the
// values and their titles (one per line) of an items field.
class SnipFieldDlg : public QDialog {
    Q_OBJECT
  public:
    explicit SnipFieldDlg(QWidget *parent);
    // A new field made from the form; the caller owns it.
    QSnipField *field() const;

    QLineEdit *nameEdit() const { return nameLine; }
    QLineEdit *titleEdit() const { return titleLine; }
    QComboBox *typeBox() const { return typeCombo; }
    QPlainTextEdit *valuesEdit() const { return valuesText; }
    QPlainTextEdit *titlesEdit() const { return titlesText; }

  private slots:
    void on_type_currentIndexChanged(int index);

  private:
    QLineEdit *nameLine, *titleLine;
    QComboBox *typeCombo;
    QLabel *valuesLabel, *titlesLabel;
    QPlainTextEdit *valuesText, *titlesText;
};

// The text workspace's commands: a new snippet from the selected text, and
// the snippet of a row of the program's manager (nothing, answering false,
// without such a row). Each runs the editor modally over `parent`.
void newCodeSnippet(QWidget *parent, const QString &selectedText);
bool editCodeSnippet(QWidget *parent, int row);

#endif
