// Code snippets: small XML files in the program's "snippets" folder, each a
// piece of code for the code editor. The manager is the one list model of the
// snippet files (the text workspace's snippet box shows it) and gives a
// snippet's code: the text of its "code" elements, each line trimmed, one
// blank line dropped at each end. `insertSnippetCode` puts the code into a
// code editor at its cursor, leaving the cursor where the code's "CURSOR"
// marker stood.
#ifndef PM3_WIDGETS_QSNIPPETMANAGER_H
#define PM3_WIDGETS_QSNIPPETMANAGER_H

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QWidget;

class QSnippetManager : public QAbstractListModel {
    Q_OBJECT
  public:
    // Lists the snippets of `folder`; `dialogParent` is kept for the dialogs
    // a snippet may show (not owned).
    QSnippetManager(QWidget *dialogParent, const QString &folder);
    ~QSnippetManager() override;

    // Rebuilds the list from the folder: every readable regular file that is
    // neither hidden nor a link, by name, listed by its name without its last
    // suffix. A missing folder lists nothing.
    void refresh();

    QString folder() const { return folder_; }
    int count() const { return names.size(); }
    // The name of a row; empty for a row that does not exist.
    QString snippetName(int row) const;
    // The code of the row's snippet file; empty when the row does not exist or
    // the file cannot be read or is no snippet.
    QString snippetCode(int row);

    // The code of a "code" element's text: one blank line dropped at each end,
    // every line stripped of white space at both ends and ended by a line feed.
    static QString codeText(const QString &text);

    // Row display texts: the names, translated in the context "QSnippetManager".
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  private:
    QString folder_;
    QStringList names;
    QWidget *dialogParent;
};

// The one snippet manager of the program (made by the main window).
extern QSnippetManager *snippetManager;

// Inserts snippet code at the editor's cursor (replacing a selection) and
// gives the editor the focus. Every "CURSOR" in the code is dropped and the
// cursor is left where the first one stood (at the end of the inserted code
// without one). Nothing happens for empty code or a read-only editor.
// Returns whether the code was inserted.
bool insertSnippetCode(QPlainTextEdit *editor, const QString &code);

#endif
