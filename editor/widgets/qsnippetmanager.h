// Code snippets: small XML files (document type ZWQSnippetML) in the program's
// "snippets" folder, each a piece of code with fields that the user fills in
// through a small form every time the snippet is used; each "@" + field name in
// the code becomes the value entered. The manager is the one list model of the
// snippet files (the text workspace's snippet box shows it), makes the fill-in
// form and the finished code, and derives a translation source for a
// snippet's texts. `insertSnippetCode` puts finished code into a code editor
// at its cursor, leaving the cursor where the code's "CURSOR" marker stood.
//
// Layout of a snippet file:
//   <snippet>
//     <field name="n" title="Label" type="string|int|float|items"
//            value="v1,v2" value_title="t1,t2" column="0..9"/>
//     <code> one line per line; indentation is not kept </code>
//   </snippet>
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
    // Lists the snippets of `folder`; the fill-in forms are children of
    // `dialogParent` (not owned).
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
    // The snippet file of a row (folder + "/" + name + ".xml"); empty for a row
    // that does not exist.
    QString snippetFile(int row) const;

    // Reads the row's file, shows its fill-in form when it has fields and
    // returns the finished code; empty when the row does not exist, the file
    // cannot be read or is no snippet, or the form is cancelled.
    QString snippetCode(int row);
    // The same for snippet text given directly: the form is titled `title`.
    QString fillSnippet(const QString &xml, const QString &title);
    // The translation source (TS 2.0, context "QSnippetManager") of a snippet's
    // name, field titles and item titles, lines ended by a line feed except the
    // last.
    static QString translationSource(const QString &xml, const QString &name);

    // The code of a "code" element's text: one blank line dropped at each end,
    // every line stripped of white space at both ends and ended by a line feed.
    static QString codeText(const QString &text);
    // The translation of a snippet text in the context "QSnippetManager".
    static QString translate(const QString &text, const QString &snippet);

    // Row display texts: the translated names.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  private:
    QString folder_;
    QStringList names;
    QWidget *dialogParent;
};

// The one snippet manager of the program (made by the main window).
extern QSnippetManager *snippetManager;

// Inserts finished snippet code at the editor's cursor (replacing a
// selection) and gives the editor the focus. Every "CURSOR" in the code is
// dropped and the cursor is left where the first one stood (at the end of
// the inserted code without one). Nothing happens for empty code or a
// read-only editor. Returns whether the code was inserted.
bool insertSnippetCode(QPlainTextEdit *editor, const QString &code);

#endif
