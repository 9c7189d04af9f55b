// The common ground of the editor's languages: the per-line data a processor
// leaves on each text block for the code editor, the processor base with its
// language kind and engine version, the outline-model base, the base of the
// syntax definitions read from XML, the processor used when no language
// applies, and the global set of nine text formats with the editor font.
#ifndef PM3_LANGUAGE_QSYNTAXPROCESSOR_H
#define PM3_LANGUAGE_QSYNTAXPROCESSOR_H

#include <QAbstractItemModel>
#include <QFont>
#include <QMap>
#include <QSyntaxHighlighter>
#include <QTextBlockUserData>
#include <QTextCharFormat>
#include <QVector>

#include "editor/settings/qcolorset.h"
#include "engine/support/version.h"

class QTextElement;

// The engine version pm3 writes and edits for (the engine's own, TK_ENGINE_VERSION): the version
// of a text that names none and of a new project's definition; the version whose animation
// frames know scale, angle and interpolation.
constexpr quint32 kEngineVersion = TK_ENGINE_VERSION;

// One problem of a line: kind 0 error, 1 warning, 2 notice. A column lies in
// the problem when start <= column <= end.
struct QTextProblem {
    enum Kind : quint32 { Error = 0, Warning = 1, Notice = 2 };
    quint32 kind = Error;
    qint32 start = 0;
    qint32 end = 0;
    QString message;
};

// One bracket of a line that takes part in bracket matching.
struct QTextBracket {
    quint32 closing = 0;
    QChar character;
    qint32 column = 0;
};

// Where a processor's lexer stands in the line it reads: the character under
// the cursor, its column, and whether the line's end (the null character
// after the last one) has been read.
struct QLineReader {
    const QChar *cursor = nullptr;
    qint32 column = 0;
    bool atEnd = false;

    // The character under the cursor, moving past it; at the line's end the
    // null character, staying there.
    QChar readChar() {
        const QChar c = *cursor;
        if (c.isNull()) {
            atEnd = true;
            return c;
        }
        ++cursor;
        ++column;
        return c;
    }
    // Steps back over the character read last, unless that was the line's end.
    void unreadChar() {
        if (atEnd) return;
        --cursor;
        --column;
    }
};

// What a processor leaves on a highlighted (or folded) block; owned by the block.
class QTextEditorBlockData : public QTextBlockUserData {
  public:
    bool header = false;     // the line is a section header
    bool sectionEnd = false; // the line ends a section
    qint32 folded = 0;       // written only by the code editor
    qint32 level = 0;        // fold level
    QVector<QTextProblem> problems;
    QVector<QTextBracket> brackets;
    QTextElement *element = nullptr; // the element whose line this is (element documents)
    // The bytes the line was read from (null for a line made since), with the
    // text they were read as: the lines they made, joined by line feeds (a
    // paragraph separator makes two; they are kept on the first). While the
    // lines read so, a save in the code page they were read in writes these
    // bytes.
    QByteArray source;
    QString sourceText;
    // The line end read after the line (on the last of the lines it made): its
    // bytes and what they read as ("\r\n", "\n" or "\r"); empty for the last
    // line of the file and a line made since. A save ends the line with it.
    QByteArray lineEnd;
    QString lineEndText;
};

// A syntax definition read from an XML file in the program folder.
class QSyntaxProperties {
  public:
    virtual ~QSyntaxProperties();
    virtual bool load(const QString &fileName) = 0;
};

// The outline of a document as an item model.
class QSyntaxHierarchy : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit QSyntaxHierarchy(QObject *parent = nullptr);

    virtual void rebuild(const QString &text) = 0;
    virtual qint32 lineOf(const QModelIndex &item) = 0;
    virtual QModelIndex indexOfLine(qint32 block) = 0;
    virtual bool sectionExists(const QString &name) = 0;
    virtual QString findValue(const QString &section, const QString &key) = 0;
    virtual void setMode(quint32 mode);

    void setTitle(const QString &title) { title_ = title; }
    QString title() const { return title_; }
    quint32 mode() const { return mode_; }

  signals:
    void updated();

  protected:
    quint32 mode_ = 0;
    QString title_;
};

// The language processor of one QTextDocument.
class QSyntaxProcessor : public QSyntaxHighlighter {
  public:
    enum Kind { NoLanguage = 0, EngineLanguage = 1, LuaLanguage = 2 };
    enum : quint32 { DefaultVersion = kEngineVersion };

    QSyntaxProcessor(QTextDocument *document, qint32 kind, QSyntaxProperties *properties);
    ~QSyntaxProcessor() override;

    qint32 kind() const { return kind_; }
    QSyntaxProperties *properties() const { return properties_; }
    quint32 version() const { return version_; }

    virtual QSyntaxHierarchy *hierarchy() = 0;
    // Called after the version changed.
    virtual void versionChanged(quint32 version);

    // Stores the version, then calls versionChanged.
    void setVersion(quint32 version);
    // Problems of kind 0 in the block data of every block of the document.
    qint32 errorCount() const;

    // Counts the changes of the document's text; it has moved on before the
    // changed lines are highlighted again, so what a processor found out about
    // the text stays good while it is the same.
    quint64 contentsRevision() const { return contentsRevision_; }

  protected:
    void highlightBlock(const QString &text) override;
    // The current block's data, attached when the block has none.
    QTextEditorBlockData *currentBlockData();

    qint32 kind_;
    QSyntaxProperties *properties_;
    quint32 version_ = DefaultVersion;

  private:
    quint64 contentsRevision_ = 0;
    QMetaObject::Connection revisionCounter;
};

// The outline of a document without language: no items.
class QNullSyntaxHierarchy : public QSyntaxHierarchy {
    Q_OBJECT
  public:
    using QSyntaxHierarchy::QSyntaxHierarchy;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void rebuild(const QString &text) override;
    qint32 lineOf(const QModelIndex &item) override;
    QModelIndex indexOfLine(qint32 block) override;
    bool sectionExists(const QString &name) override;
    QString findValue(const QString &section, const QString &key) override;
};

// The processor of documents without language: block state 0, empty lists.
class QNullSyntaxProcessor : public QSyntaxProcessor {
  public:
    explicit QNullSyntaxProcessor(QTextDocument *document);
    QSyntaxHierarchy *hierarchy() override { return &outline; }

  protected:
    void highlightBlock(const QString &text) override;

  private:
    QNullSyntaxHierarchy outline;
};

// The nine role formats every highlighter paints with, and the editor font.
class QTextFormatSet {
  public:
    enum Role { Comment = 0, Number, String, Keyword, Block, Controller, Trigger, Const, Value, RoleCount };

    QTextFormatSet();

    // The role's name, the key of a colour set.
    static QString roleName(int role);

    const QTextCharFormat &format(int role) const { return formats[role]; }
    QFont font() const { return font_; }
    // Stores the editor font; with keepStyles each role format takes the new
    // font with the weight and italic style its previous font had.
    void setFont(const QFont &font, bool keepStyles);
    // Rebuilds the role format from the editor font and the colour-set entry.
    void setRoleFormat(int role, const QColorsetColor &color);
    // setRoleFormat for every role with the set's entry; a missing entry is
    // first inserted as black, not bold, not italic.
    void applyColorset(QMap<QString, QColorsetColor> &colorset);

  private:
    QTextCharFormat formats[RoleCount];
    QFont font_;
};

// The one format set of the program (made on first use).
QTextFormatSet *textFormatSet();

// The icon of this name in the program's current icon set (QIconsetManager);
// an icon without image when the set has none or no manager was made.
QIcon syntaxIcon(const QString &name);

#endif
