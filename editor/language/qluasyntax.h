// Lua scripts: the syntax definition that lists the function and class names
// of the scripting interface ("syntax_lua.xml"), a line lexer for Lua tokens,
// a highlighter for keywords, numbers, strings, comments and the known names
// with bracket entries, and an outline that stays empty.
#ifndef PM3_LANGUAGE_QLUASYNTAX_H
#define PM3_LANGUAGE_QLUASYNTAX_H

#include <QStringList>

#include "editor/language/qsyntaxprocessor.h"

class QLuaSyntaxProperties : public QSyntaxProperties {
  public:
    // Appends the names of the file's "function" and "class" elements.
    bool load(const QString &fileName) override;

    QStringList functions;
    QStringList classes;
};

// One Lua token: its range [start, end) includes the blanks before it.
struct LuaToken {
    qint32 type = 0;
    qint32 start = 0;
    qint32 end = 0;
};

// The outline of a Lua document: never any rows.
class QLuaSyntaxHierarchy : public QSyntaxHierarchy {
    Q_OBJECT
  public:
    struct Item {
        QList<Item *> children;
        Item *parent = nullptr;
        QString kind;
        QString name;
        int line = 0;
        int row = 0;
        ~Item() { qDeleteAll(children); }
    };

    using QSyntaxHierarchy::QSyntaxHierarchy;
    ~QLuaSyntaxHierarchy() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void rebuild(const QString &text) override;
    qint32 lineOf(const QModelIndex &item) override;
    QModelIndex indexOfLine(qint32 block) override;
    bool sectionExists(const QString &name) override;
    QString findValue(const QString &section, const QString &key) override;
    void setMode(quint32 mode) override;

  private:
    Item *root = nullptr;
    int itemCount = 0;
};

class QLuaSyntaxProcessor : public QSyntaxProcessor, private QLineReader {
    Q_OBJECT
  public:
    enum TokenType {
        End = 0,
        Other = 1,
        Name = 2,
        Number = 3,
        String = 4,
        Plus = 5,
        Minus = 6,
        Star = 7,
        Slash = 8,
        Percent = 9,
        Caret = 10,
        EqualEqual = 11,
        Less = 12,
        Greater = 13,
        LessEqual = 14,
        GreaterEqual = 15,
        NotEqual = 16,
        FirstKeyword = 17, // "and" .. "while" in alphabetical order
        LastKeyword = 37,
        Assign = 38,
        Concat = 39,
        Hash = 40,
        Semicolon = 41,
        Comma = 42,
        LParen = 43,
        RParen = 44,
        LBrace = 45,
        RBrace = 46,
        SquareBracket = 48,
        Ellipsis = 49,
        Dot = 50,
        Colon = 51
    };
    // Block states of a line that ends inside a long string or comment (plus its level).
    enum : int { InLongString = 0x40000000, InLongComment = int(0xC0000000) };

    QLuaSyntaxProcessor(QTextDocument *document, QLuaSyntaxProperties *definition);

    QSyntaxHierarchy *hierarchy() override { return &outline; }
    // Reads one token of the current line.
    LuaToken nextToken();

  protected:
    void highlightBlock(const QString &text) override;

  private:
    // Tests drive the lexer of one line through it.
    friend struct QSyntaxLexerProbe;
    // Reads the body of a long bracket of the current level up to its closing
    // bracket; false when the line ends first.
    bool readLongBody();
    // After "[": the number of "=" signs and whether a second "[" follows.
    int longOpening(bool &opened);
    void bracket(quint32 closing, QChar c, qint32 column);

    QLuaSyntaxProperties *definition;
    QLuaSyntaxHierarchy outline;
    LuaToken token;
    QString tokenText;
    QVector<QTextBracket> brackets;
    QVector<QTextProblem> problems;
    qint32 level = 0;
    // The line's state once it ends inside a long bracket, else 0.
    int openState = 0;
};

#endif
